#include "platform/utf8cut.h"

#include <cstring>

namespace {

bool IsContinuation(unsigned char c) {
    return (c & 0xC0) == 0x80;
}

// The length a lead byte announces, or 0 when the byte cannot start a multi-byte character.
std::size_t SequenceLength(unsigned char c) {
    if ((c & 0xE0) == 0xC0)
        return 2;
    if ((c & 0xF0) == 0xE0)
        return 3;
    if ((c & 0xF8) == 0xF0)
        return 4;
    return 0;
}

} // namespace

std::size_t Utf8FitLength(const char* text, std::size_t length, std::size_t limit) {
    if (length <= limit)
        return length;
    // Only a character that starts at most three bytes before the cut can straddle it.
    for (std::size_t back = 1; back <= 3 && back <= limit; ++back) {
        const auto c = static_cast<unsigned char>(text[limit - back]);
        if (IsContinuation(c))
            continue;
        const std::size_t need = SequenceLength(c);
        if (need > back) {
            // The cut lies inside this character when the bytes up to it are its continuations.
            bool whole = true;
            for (std::size_t i = 1; i < need && limit - back + i < length; ++i)
                whole = whole && IsContinuation(static_cast<unsigned char>(text[limit - back + i]));
            if (whole)
                return limit - back;
        }
        break;
    }
    return limit;
}

std::size_t CopyCut(const char* text, std::size_t length, char* buffer, std::size_t size) {
    const std::size_t n = Utf8FitLength(text, length, size - 1);
    std::memcpy(buffer, text, n);
    buffer[n] = '\0';
    return n;
}
