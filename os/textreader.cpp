#include "os/textreader.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "os/files.h"

TextReader::TextReader(std::string_view dosPath, std::size_t lineBound) : lineBound_(lineBound) {
    file_ = openFileToRead(dosPath);
    if (file_ < 0) openError_ = errno;
}

TextReader::~TextReader() {
    if (file_ >= 0) ::close(file_);
}

bool TextReader::fillBuffer() {
    ssize_t read;
    do {
        read = ::read(file_, buffer_, BufferSize);
    } while (read < 0 && errno == EINTR);
    if (read < 0) readFailed_ = true;
    length_ = read > 0 ? static_cast<std::size_t>(read) : 0;
    buffer_[length_] = '\0';
    position_ = 0;
    markControlBytes();
    return length_ > 0;
}

namespace {

constexpr char HighestControl = 0x1A;   // Ctrl-Z

#if defined(__SSE2__)
// Bit k: byte k of the 64 at `at` is below 0x1B, sixteen bytes at a time: a
// byte is below 0x1B when the smaller of it and 0x1A is the byte itself.
std::uint64_t controlBitsOf64(const char* at) {
    const __m128i highest = _mm_set1_epi8(HighestControl);
    std::uint64_t bits = 0;
    for (int part = 0; part < 4; ++part) {
        __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
        unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(bytes, highest), bytes)));
        bits |= static_cast<std::uint64_t>(found) << (16 * part);
    }
    return bits;
}
#endif

#if defined(__x86_64__) && defined(__GNUC__)
// The same thirty-two bytes at a time, for the whole words of the buffer, on
// a processor that has AVX2.
[[gnu::target("avx2")]] void markWholeWordsWithAvx2(const char* buffer, std::size_t words, std::uint64_t* bits) {
    const __m256i highest = _mm256_set1_epi8(HighestControl);
    for (std::size_t word = 0; word < words; ++word) {
        const char* at = buffer + word * 64;
        __m256i low = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at));
        __m256i high = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + 32));
        unsigned lowFound =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(low, highest), low)));
        unsigned highFound =
            static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_min_epu8(high, highest), high)));
        bits[word] = static_cast<std::uint64_t>(highFound) << 32 | lowFound;
    }
}

// Sixty-four bytes at a time, one comparison to a word, on a processor that
// has AVX-512 for bytes.
[[gnu::target("avx512f,avx512bw")]] void markWholeWordsWithAvx512(const char* buffer, std::size_t words,
                                                                   std::uint64_t* bits) {
    const __m512i highest = _mm512_set1_epi8(HighestControl);
    for (std::size_t word = 0; word < words; ++word)
        bits[word] = _mm512_cmple_epu8_mask(_mm512_loadu_si512(buffer + word * 64), highest);
}

const bool hasAvx2 = __builtin_cpu_supports("avx2");
const bool hasAvx512 = __builtin_cpu_supports("avx512bw");
#endif

}  // namespace

// Sets the bit of every byte of the buffer below 0x1B, sixty-four bytes to a
// word; the bits past the end of what was read stay clear.
void TextReader::markControlBytes() {
    std::size_t whole = length_ / 64;
    std::size_t word = 0;
#if defined(__x86_64__) && defined(__GNUC__)
    if (hasAvx512) {
        markWholeWordsWithAvx512(buffer_, whole, controlBytes_);
        word = whole;
    } else if (hasAvx2) {
        markWholeWordsWithAvx2(buffer_, whole, controlBytes_);
        word = whole;
    }
#endif
#if defined(__SSE2__)
    for (; word < whole; ++word) controlBytes_[word] = controlBitsOf64(buffer_ + word * 64);
#endif
    for (; word * 64 < length_; ++word) {
        std::uint64_t bits = 0;
        for (std::size_t k = 0; k < 64 && word * 64 + k < length_; ++k)
            if (static_cast<unsigned char>(buffer_[word * 64 + k]) <= static_cast<unsigned char>(EndMark))
                bits |= std::uint64_t{1} << k;
        controlBytes_[word] = bits;
    }
}

// The place of the first LF, CR or Ctrl-Z from `from` on, passing over every
// other byte (zero bytes too); length_ when there is none.
std::size_t TextReader::findLineBreak(std::size_t from) const {
    for (;; ++from) {
        from = nextControlByte(from);
        if (from == length_ || buffer_[from] == '\n' || buffer_[from] == '\r' || buffer_[from] == EndMark) return from;
    }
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
            if (buffer_[position_] != EndMark) {
                dataAfterEndMark_ = true;
                return;
            }
        }
    } while (fillBuffer());
}

// The lines that readLine does not take at once: a line that runs over the
// end of the buffer, holds a zero byte, ends in a CR alone or at the end
// mark, or is longer than the bound; the empty lines of a run of CRs; the end.
bool TextReader::readLineSlowly(std::string_view& line, bool* hadLineEnd) {
    line = {};
    lineHoldsZero_ = false;
    if (hadLineEnd) *hadLineEnd = false;
    if (file_ < 0 || ended_) return false;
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
        const char* stop = buffer_ + findLineBreak(position_);
        std::size_t take = static_cast<std::size_t>(stop - start);
        std::size_t room = lineBound_ - pending_.size();
        if (take > room) {
            cut = lineCut_ = true;
            take = room;
        }
        position_ = static_cast<std::size_t>(stop - buffer_);
        // Only a zero byte in what is kept of the line counts.
        if (!lineHoldsZero_ && std::memchr(start, '\0', take) != nullptr) lineHoldsZero_ = true;
        if (stop == end || *stop == EndMark || gathered) {
            pending_.append(start, take);
            gathered = gathered || take > 0;
            line = pending_;
        } else {
            line = std::string_view(start, take);
        }
        if (stop == end) continue;
        ++position_;
        if (*stop == EndMark) {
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
