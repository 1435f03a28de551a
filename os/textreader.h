// Reading a text file line by line, as the lists and FILE_ID.DIZ files are
// read: the line ends of DOS, Unix and old Macs, and the Ctrl-Z end mark.
#pragma once
#include <cstddef>
#include <cstdio>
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
    bool isOpen() const { return file_ != nullptr; }
    // Why the file could not be opened: an errno value (ENOENT: it does not
    // exist; EISDIR: a directory; EINVAL: another kind of file, not a regular one).
    int openError() const { return openError_; }
    // The next line without its line end; false at the end of the file.
    // hadLineEnd tells whether a line end followed it. The view stays valid
    // until the next call.
    bool readLine(std::string_view& line, bool* hadLineEnd = nullptr);
    bool readLine(std::string& line, bool* hadLineEnd = nullptr);
    bool lineCut() const { return lineCut_; }                    // a line was longer than the bound
    bool dataAfterEndMark() const { return dataAfterEndMark_; }  // more than Ctrl-Z bytes after the first Ctrl-Z
    bool readFailed() const { return readFailed_; }              // reading stopped at an error
    bool lineHoldsZero() const { return lineHoldsZero_; }        // the last line read holds a zero byte
private:
    bool fillBuffer();
    const char* findLineBreak(const char* from) const;
    bool takeLineEndRun();
    void lookPastEndMark();
    void findZeroByte(std::size_t from);
    FILE* file_ = nullptr;
    int openError_ = 0;
    std::size_t lineBound_;
    bool ended_ = false;
    bool lineCut_ = false, dataAfterEndMark_ = false, readFailed_ = false;
    int carriageReturns_ = 0;   // CRs of the line end being read
    char buffer_[65536];
    std::string pending_;   // a line that runs over the end of the buffer
    std::size_t position_ = 0, length_ = 0;
    std::size_t endMark_ = 0;   // the first Ctrl-Z of the buffer, or its length
    std::size_t zeroByte_ = 0;  // the next zero byte of the buffer, or its length
    bool lineHoldsZero_ = false;
};
