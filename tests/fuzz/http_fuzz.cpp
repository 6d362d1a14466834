// The plain-http client's parsers (norvpatch/HttpParse.h). Input: the answer's bytes. Invariants:
// nothing crashes; a head is found whole or not from its own bytes alone (what follows it never
// changes its length or its fields, and no shorter prefix is a whole head); what is refused
// stays refused however many bytes follow; every field has a token name and a value with no
// blank at either end and no line end, all inside the buffer; a chunk size line parses the same
// whatever follows it, and never beyond its limit.
#include <string>
#include <string_view>

#include "norvpatch/HttpParse.h"
#include "tests/fuzz/Fields.h"

namespace {

using namespace norvpatch::http;

bool Inside(std::string_view part, std::string_view whole) {
    return part.empty() || (part.data() >= whole.data() &&
                            part.data() + part.size() <= whole.data() + whole.size());
}

bool IsTokenChar(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    static ResponseHead head, again;
    const long used = ParseResponse(bytes, head);
    FUZZ_CHECK(used == kBad || used == kIncomplete || (used > 0 && std::size_t(used) <= size));
    const std::string more = std::string(bytes) + "\r\n\r\nHTTP/1.1 200 OK\r\n\r\n";
    const long longer = ParseResponse(more, again);
    if (used == kBad)
        FUZZ_CHECK(longer == kBad);
    if (used > 0) {
        FUZZ_CHECK(longer == used && again.status == head.status &&
                   again.fieldCount == head.fieldCount);
        FUZZ_CHECK(head.status >= 100 && head.status <= 999);
        FUZZ_CHECK(head.minorVersion >= 0 && head.minorVersion <= 9);
        for (std::size_t i = 0; i < head.fieldCount; ++i) {
            const Field& f = head.fields[i];
            FUZZ_CHECK(!f.name.empty() && Inside(f.name, bytes) && Inside(f.value, bytes));
            for (const char c : f.name)
                FUZZ_CHECK(IsTokenChar(c));
            FUZZ_CHECK(f.value.find_first_of("\r\n") == std::string_view::npos);
            FUZZ_CHECK(f.value.empty() || (f.value.front() != ' ' && f.value.back() != ' ' &&
                                           f.value.front() != '\t' && f.value.back() != '\t'));
            FUZZ_CHECK(again.fields[i].name == f.name && again.fields[i].value == f.value);
        }
        // The head ends at its first blank line: no shorter prefix is one.
        ResponseHead shorter;
        FUZZ_CHECK(ParseResponse(bytes.substr(0, std::size_t(used) - 1), shorter) < 0);
        Framing framing;
        if (ReadFraming(head, framing)) {
            FUZZ_CHECK(framing.toTheEnd == (!framing.chunked && framing.contentLength < 0));
            FUZZ_CHECK(Inside(framing.location, bytes) && Inside(framing.contentRange, bytes));
        }
    }

    std::uint64_t chunk = 0, chunkAgain = 0;
    const long line = ParseChunkSize(bytes, chunk);
    FUZZ_CHECK(line == kBad || line == kIncomplete ||
               (line > 0 && std::size_t(line) <= size && std::size_t(line) <= kMaxChunkLine &&
                bytes[std::size_t(line) - 1] == '\n'));
    const long lineAgain = ParseChunkSize(more, chunkAgain);
    if (line != kIncomplete)
        FUZZ_CHECK(lineAgain == line && (line < 0 || chunkAgain == chunk));
    const long end = ParseChunkEnd(bytes);
    FUZZ_CHECK(end == kBad || end == kIncomplete || end == 1 || end == 2);
    return 0;
}
