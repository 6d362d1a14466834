// Cutting 8-bit text to fit a fixed buffer. This platform's 8-bit code page is UTF-8, so a cut
// that falls inside a character would hand the caller a broken character; the cut moves back to
// the start of that character instead.
#pragma once

#include <cstddef>

// The number of bytes of text[0..length) that fit into limit bytes without splitting a UTF-8
// character at the end: length itself when it fits, else limit or a little less (at most three
// bytes less). Bytes that are not well-formed UTF-8 are counted as single characters.
std::size_t Utf8FitLength(const char* text, std::size_t length, std::size_t limit);

// Copies at most size - 1 bytes of text[0..length), cut as above, and a terminating zero into
// buffer (size bytes, size > 0). Returns the number of bytes copied, the zero not counted.
std::size_t CopyCut(const char* text, std::size_t length, char* buffer, std::size_t size);
