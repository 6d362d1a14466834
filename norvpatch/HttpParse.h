// The HTTP/1.1 answer as the library's own client reads it, parsed from the caller's buffer: no
// socket, no state kept between calls, nothing allocated. Each parser says how many bytes it
// took when what it reads is whole, kBad (-1) when the bytes cannot be that, and kIncomplete
// (-2) when they could still become it with more bytes; the caller then reads on and calls
// again with the whole buffer.
//
// The rules, strictly where a lenient reading would let two readers see different answers:
// - status line: "HTTP/1.<digit> <3 digits>", then a blank and any reason phrase, or the line's
//   end; an interim status (1xx) is parsed like any other.
// - lines end in CR LF or in LF alone (a CR elsewhere in a line is refused).
// - a field is a name of token characters, a colon right after it (a blank before the colon is
//   refused), and a value of visible characters, blanks and tabs; a line folded onto the next
//   (it starts with a blank) is refused, as is a control character in a value.
// - at most kMaxFields fields.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace norvpatch::http {

constexpr long kBad = -1;
constexpr long kIncomplete = -2;
constexpr std::size_t kMaxFields = 128;

struct Field {
    std::string_view name;  // as sent (compare without case)
    std::string_view value; // without the blanks around it
};

struct ResponseHead {
    int minorVersion = 0; // HTTP/1.x
    int status = 0;
    std::string_view reason;
    Field fields[kMaxFields];
    std::size_t fieldCount = 0;
};

// The status line and header fields up to and including the blank line that ends them. The
// views in head point into buffer.
long ParseResponse(std::string_view buffer, ResponseHead& head);

// What a head says about its body and where to go next.
struct Framing {
    std::int64_t contentLength = -1; // -1: none, or a transfer coding overrides it
    bool chunked = false;            // the chunked coding is the last one applied
    bool toTheEnd = false;           // neither: the body lasts until the connection closes
    std::string_view location;
    std::string_view contentRange;
};

// False when the fields contradict one another (two different Content-Length values) or one
// that matters is malformed (a Content-Length that is not a number).
bool ReadFraming(const ResponseHead& head, Framing& framing);

// A chunk's size line ("1a2b;name=value" and its line end): the bytes of the line, its size in
// *size. Extensions are passed over; a size line longer than kMaxChunkLine is refused.
constexpr std::size_t kMaxChunkLine = 4096;
long ParseChunkSize(std::string_view buffer, std::uint64_t& size);

// The line end that follows a chunk's data: 1 or 2 bytes (LF, or CR LF).
long ParseChunkEnd(std::string_view buffer);

// Name comparison without case, as field names are compared.
bool SameName(std::string_view a, std::string_view b);

} // namespace norvpatch::http
