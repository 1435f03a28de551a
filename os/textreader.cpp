#include "os/files.h"
#include "os/textreader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cerrno>
#include <cstring>


TextReader::TextReader(std::string_view dosPath, std::size_t lineBound) : lineBound_(lineBound) {
    file_ = openFile(dosPath, "rb");
    if (!file_) openError_ = errno;
}

TextReader::~TextReader() {
    if (file_) std::fclose(file_);
}

bool TextReader::fillBuffer() {
    length_ = std::fread(buffer_, 1, sizeof buffer_, file_);
    position_ = 0;
    if (length_ == 0 && std::ferror(file_)) readFailed_ = true;
    const void* mark = std::memchr(buffer_, 0x1A, length_);
    endMark_ = mark ? static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_) : length_;
    findZeroByte(0);
    return length_ > 0;
}

// Zero bytes are rare: the buffer is searched for the next one only when a
// line has passed the one found before.
void TextReader::findZeroByte(std::size_t from) {
    const void* zero = std::memchr(buffer_ + from, '\0', length_ - from);
    zeroByte_ = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - buffer_) : length_;
}

// The first byte from `from` on that ends a line or the file: LF, CR, or the
// Ctrl-Z found when the buffer was filled; the end of the buffer when none.
const char* TextReader::findLineBreak(const char* from) const {
    const char* end = buffer_ + endMark_;
#if defined(__SSE2__)
    // Sixteen bytes at a time, looking for both line-end bytes in one pass.
    const __m128i lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
    for (; end - from >= 16; from += 16) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
        int found = _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, lf), _mm_cmpeq_epi8(bytes, cr)));
        if (found != 0) return from + __builtin_ctz(static_cast<unsigned>(found));
    }
#endif
    for (; from < end; ++from)
        if (*from == '\n' || *from == '\r') return from;
    return end;
}

// Reads on over the CRs after the one that ended a line. CRs followed by an LF
// are one line end together with it; CRs followed by anything else each end a
// line, so true is returned while empty lines are still owed.
bool TextReader::takeLineEndRun() {
    for (;;) {
        if (position_ == length_ && !fillBuffer()) break;
        char ch = buffer_[position_];
        if (ch == '\r') {
            ++carriageReturns_;
            ++position_;
        } else if (ch == '\n') {
            ++position_;
            carriageReturns_ = 0;
            return false;
        } else {
            break;
        }
    }
    return --carriageReturns_ > 0;
}

// After the Ctrl-Z that ends the file: more Ctrl-Z bytes are padding, anything
// else is text that was cut off.
void TextReader::lookPastEndMark() {
    do {
        for (; position_ < length_; ++position_) {
            if (buffer_[position_] != 0x1A) {
                dataAfterEndMark_ = true;
                return;
            }
        }
    } while (fillBuffer());
}

bool TextReader::readLine(std::string_view& line, bool* hadLineEnd) {
    // The usual line lies whole in the buffer, holds no zero byte and ends in
    // LF or CR LF: it is taken at once.
    if (!ended_ && carriageReturns_ == 0 && position_ < endMark_) {
        const char* start = buffer_ + position_;
        const char* stop = findLineBreak(start);
        std::size_t at = static_cast<std::size_t>(stop - buffer_);
        std::size_t take = at - position_;
        bool endsHere = at < endMark_ && (*stop == '\n' || (at + 1 < length_ && stop[1] == '\n'));
        if (endsHere && take <= lineBound_ && zeroByte_ > at) {
            line = std::string_view(start, take);
            lineHoldsZero_ = false;
            position_ = at + (*stop == '\n' ? 1 : 2);
            if (hadLineEnd) *hadLineEnd = true;
            return true;
        }
    }
    line = {};
    lineHoldsZero_ = false;
    if (hadLineEnd) *hadLineEnd = false;
    if (!file_ || ended_) return false;
    if (carriageReturns_ > 0 && takeLineEndRun()) {
        if (hadLineEnd) *hadLineEnd = true;
        return true;   // an empty line between two CRs
    }
    // A line that lies whole in the buffer is handed out where it lies; one
    // that runs on into the next buffer is gathered in `pending_`.
    pending_.clear();
    bool gathered = false, cut = false;
    for (;;) {
        if (position_ == length_ && !fillBuffer()) {
            ended_ = true;
            line = pending_;
            return gathered || cut;
        }
        const char* start = buffer_ + position_;
        const char* end = buffer_ + length_;
        const char* stop = findLineBreak(start);
        std::size_t take = static_cast<std::size_t>(stop - start);
        std::size_t room = lineBound_ - pending_.size();
        if (take > room) {
            cut = lineCut_ = true;
            take = room;
        }
        position_ = static_cast<std::size_t>(stop - buffer_);
        if (zeroByte_ < position_) {
            lineHoldsZero_ = lineHoldsZero_ || zeroByte_ < static_cast<std::size_t>(start - buffer_) + take;
            findZeroByte(position_);
        }
        if (stop == end || *stop == 0x1A || gathered) {
            pending_.append(start, take);
            gathered = gathered || take > 0;
            line = pending_;
        } else {
            line = std::string_view(start, take);
        }
        if (stop == end) continue;
        ++position_;
        if (*stop == 0x1A) {
            ended_ = true;
            lookPastEndMark();   // reads on: the line is in pending_ by now
            return gathered || cut;
        }
        if (*stop == '\r') {
            if (position_ < length_ && buffer_[position_] == '\n')
                ++position_;   // CR LF, the usual line end, taken at once
            else
                carriageReturns_ = 1;
        }
        if (hadLineEnd) *hadLineEnd = true;
        return true;
    }
}

bool TextReader::readLine(std::string& line, bool* hadLineEnd) {
    std::string_view view;
    bool read = readLine(view, hadLineEnd);
    line.assign(view);
    return read;
}
