// Reading a text file line by line, as the lists and FILE_ID.DIZ files are
// read: the line ends of DOS, Unix and old Macs, and the Ctrl-Z end mark.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Reads a text file line by line: a line ends at LF, at CR LF, or at a CR
// alone (a run of CRs before an LF counts as one line end); a Ctrl-Z ends the
// file. A line longer than the bound is cut there and the rest of it is
// skipped; what the reader met is kept for its caller.
constexpr std::size_t TextLineBound = 65536;
class TextReader {
public:
    explicit TextReader(std::string_view dosPath, std::size_t lineBound = TextLineBound);
    ~TextReader();
    TextReader(const TextReader&) = delete;
    TextReader& operator=(const TextReader&) = delete;
    bool isOpen() const { return file_ >= 0; }
    int descriptor() const { return file_; }   // the open file; -1 when it is not open
    // Why the file could not be opened: an errno value (ENOENT: it does not
    // exist; EISDIR: a directory; EINVAL: another kind of file, not a regular one).
    int openError() const { return openError_; }
    // The next line without its line end; false at the end of the file.
    // hadLineEnd tells whether a line end followed it. The view stays valid
    // until the next call.
    bool readLine(std::string_view& line, bool* hadLineEnd = nullptr) {
        // The usual line lies whole in the buffer, holds no zero byte, CR or
        // Ctrl-Z and ends in LF or CR LF: it is taken here, at once. Other
        // control characters (a tab) are passed over.
        if (carriageReturns_ == 0 && !ended_) {
            std::size_t stop = nextControlByte(position_);
            while (stop < length_ && buffer_[stop] != '\n' && buffer_[stop] != '\r' && buffer_[stop] != '\0' &&
                   buffer_[stop] != EndMark)
                stop = nextControlByte(stop + 1);
            std::size_t take = stop - position_;
            if (stop < length_ && take <= lineBound_ &&
                (buffer_[stop] == '\n' || (buffer_[stop] == '\r' && stop + 1 < length_ && buffer_[stop + 1] == '\n'))) {
                line = std::string_view(buffer_ + position_, take);
                lineHoldsZero_ = false;
                position_ = stop + (buffer_[stop] == '\n' ? 1 : 2);
                if (hadLineEnd) *hadLineEnd = true;
                return true;
            }
        }
        return readLineSlowly(line, hadLineEnd);
    }
    bool readLine(std::string& line, bool* hadLineEnd = nullptr);
    // Hands the lines that readLine would take at once, from the reading
    // place on to the end of the buffer, to takeLine (a view of each line
    // without its line end), each as readLine would give it: lines that lie
    // whole in the buffer, hold no zero byte, CR or Ctrl-Z, are no longer
    // than the bound and end in LF or CR LF. It stops before the first other
    // line, which readLine then reads, and after a line takeLine returns
    // false for. The line ends are taken from the map of the buffer's
    // control bytes in order, bit by bit (the LF of a CR LF with its CR), so
    // that no line waits for the end of the one before it to be found.
    template <typename LineTaker>
    void readPlainLines(LineTaker&& takeLine) {
        if (carriageReturns_ != 0 || ended_ || position_ >= length_) return;
        // What stays the same while the lines are taken, kept at hand.
        const char* const buffer = buffer_;
        std::uint64_t* const marks = controlBytes_;
        const std::size_t words = (length_ + 63) / 64, bound = lineBound_;
        lineHoldsZero_ = false;
        std::size_t start = position_, word = start / 64;
        std::uint64_t bits = marks[word] & (~std::uint64_t{0} << (start % 64));
        for (;;) {
            while (bits == 0) {
                if (++word == words) {
                    position_ = start;   // the last line runs over the buffer's end
                    return;
                }
                bits = marks[word];
            }
            std::size_t at = word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
            bits &= bits - 1;
            std::size_t next;
            char ch = buffer[at];
            if (ch == '\r') {
                // The byte after the buffer's text is never an LF.
                if (buffer[at + 1] != '\n') break;
                // The LF's mark is passed over with the CR: the next one in
                // this word, or the first of the next, which then goes (the
                // slow reading looks at the byte after a CR itself).
                bits &= bits - 1;
                if (at % 64 == 63) marks[word + 1] &= ~std::uint64_t{1};
                next = at + 2;
            } else if (ch == '\n') {
                next = at + 1;
            } else if (ch == '\0' || ch == EndMark) {
                break;
            } else {
                continue;   // any other control byte (a tab) is text
            }
            if (at - start > bound) break;
            if (!takeLine(std::string_view(buffer + start, at - start))) {
                start = next;
                break;
            }
            start = next;
        }
        position_ = start;
    }
    bool lineCut() const { return lineCut_; }                    // a line was longer than the bound
    bool dataAfterEndMark() const { return dataAfterEndMark_; }  // more than Ctrl-Z bytes after the first Ctrl-Z
    bool readFailed() const { return readFailed_; }              // reading stopped at an error
    bool lineHoldsZero() const { return lineHoldsZero_; }        // the last line read holds a zero byte
private:
    static constexpr char EndMark = 0x1A;   // Ctrl-Z
    // Large enough that most lists are read in one or two calls.
    static constexpr std::size_t BufferSize = 262144;
    // The place of the first byte from `from` on that is below 0x1B (LF, CR,
    // a zero byte, Ctrl-Z, but also a tab or another control character), as
    // marked in controlBytes_ when the buffer was filled; length_ when none.
    std::size_t nextControlByte(std::size_t from) const {
        if (from >= length_) return length_;   // the words past it are those of an earlier read
        std::size_t word = from / 64;
        std::uint64_t bits = controlBytes_[word] & (~std::uint64_t{0} << (from % 64));
        while (bits == 0) {
            if (++word * 64 >= length_) return length_;
            bits = controlBytes_[word];
        }
        return word * 64 + static_cast<std::size_t>(__builtin_ctzll(bits));
    }
    void markControlBytes();
    std::size_t findLineBreak(std::size_t from) const;
    bool readLineSlowly(std::string_view& line, bool* hadLineEnd);
    bool fillBuffer();
    bool takeLineEndRun();
    void lookPastEndMark();
    int file_ = -1;   // the open file's descriptor
    int openError_ = 0;
    std::size_t lineBound_;
    bool ended_ = false;
    bool lineCut_ = false, dataAfterEndMark_ = false, readFailed_ = false;
    int carriageReturns_ = 0;   // CRs of the line end being read
    char buffer_[BufferSize + 1];   // and a zero byte after the text read
    // Bit k % 64 of word k / 64: byte k of the buffer is below 0x1B. A line
    // is found from bit to bit, not byte by byte. (The LF of a CR LF that
    // readPlainLines took may have lost its bit: no reading starts there, and
    // each looks at the byte after a CR itself.)
    std::uint64_t controlBytes_[BufferSize / 64];
    std::string pending_;   // a line that runs over the end of the buffer
    std::size_t position_ = 0, length_ = 0;
    bool lineHoldsZero_ = false;
};
