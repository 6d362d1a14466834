// The plain-http client's parsers on their own, from a buffer: what a head is, where it ends,
// what it says about its body, and the chunk lines; every row a single call, no socket.
#include <gtest/gtest.h>
#include <string>

#include "norvpatch/HttpParse.h"

using namespace norvpatch::http;

namespace {

struct HeadCase {
    const char* name;
    std::string bytes;
    long result; // the head's length, kBad or kIncomplete
    int status = 0;
    std::size_t fields = 0;
};
void PrintTo(const HeadCase& c, std::ostream* os) {
    *os << c.name;
}

class Head : public ::testing::TestWithParam<HeadCase> {};

TEST_P(Head, IsParsedFromTheBufferAlone) {
    const HeadCase& c = GetParam();
    ResponseHead head;
    ASSERT_EQ(ParseResponse(c.bytes, head), c.result);
    if (c.result > 0) {
        EXPECT_EQ(head.status, c.status);
        EXPECT_EQ(head.fieldCount, c.fields);
    }
}

const std::string kOk = "HTTP/1.1 200 OK\r\n";
const std::string k128Fields = [] {
    std::string s;
    for (int i = 0; i < 128; ++i)
        s += "X-" + std::to_string(i) + ": v\r\n";
    return s;
}();

INSTANTIATE_TEST_SUITE_P(
    Table, Head,
    ::testing::Values(HeadCase{"Whole", kOk + "Content-Length: 3\r\nServer: x\r\n\r\nabc", 49, 200,
                               2},
                      HeadCase{"LineEndsInLfAlone", "HTTP/1.0 404 Not Found\nA: b\n\n", 29, 404, 1},
                      HeadCase{"NoReasonPhrase", "HTTP/1.1 204\r\n\r\n", 16, 204, 0},
                      HeadCase{"EmptyReasonPhrase", "HTTP/1.1 204 \r\n\r\n", 17, 204, 0},
                      HeadCase{"InterimAnswer", "HTTP/1.1 100 Continue\r\n\r\n", 25, 100, 0},
                      HeadCase{"EmptyValue", kOk + "X-Empty:\r\n\r\n", 29, 200, 1},
                      HeadCase{"ObsTextInValue", kOk + "X: caf\xc3\xa9\r\n\r\n", 29, 200, 1},
                      HeadCase{"AtTheFieldLimit", kOk + k128Fields + "\r\n",
                               long(kOk.size() + k128Fields.size() + 2), 200, 128},
                      // More bytes may still make these an answer.
                      HeadCase{"Nothing", "", kIncomplete},
                      HeadCase{"APrefixOfTheVersion", "HTT", kIncomplete},
                      HeadCase{"StatusLineOnly", kOk, kIncomplete},
                      HeadCase{"CrAtTheEnd", kOk + "A: b\r", kIncomplete},
                      HeadCase{"NoBlankLineYet", kOk + "A: b\r\n", kIncomplete},
                      // Never an answer, however many bytes follow.
                      HeadCase{"NotHttp", "SSH-2.0-Server\r\n", kBad},
                      HeadCase{"NotHttpBeforeTheLineEnds", "SSH-2", kBad},
                      HeadCase{"OtherMajorVersion", "HTTP/2.0 200 OK\r\n\r\n", kBad},
                      HeadCase{"TwoDigitStatus", "HTTP/1.1 20 OK\r\n\r\n", kBad},
                      HeadCase{"FourDigitStatus", "HTTP/1.1 2000 OK\r\n\r\n", kBad},
                      HeadCase{"StatusBelow100", "HTTP/1.1 099 Odd\r\n\r\n", kBad},
                      HeadCase{"TwoBlanksBeforeTheStatus", "HTTP/1.1  200 OK\r\n\r\n", kBad},
                      HeadCase{"BlankBeforeTheColon", kOk + "Content-Length : 3\r\n\r\n", kBad},
                      HeadCase{"TabBeforeTheColon", kOk + "Content-Length\t: 3\r\n\r\n", kBad},
                      HeadCase{"NoColon", kOk + "Content-Length 3\r\n\r\n", kBad},
                      HeadCase{"EmptyName", kOk + ": 3\r\n\r\n", kBad},
                      HeadCase{"SeparatorInTheName", kOk + "Content/Length: 3\r\n\r\n", kBad},
                      HeadCase{"FoldedLine", kOk + "X: a\r\n b\r\n\r\n", kBad},
                      HeadCase{"NulInAValue", kOk + std::string("X: a\0b\r\n\r\n", 10), kBad},
                      HeadCase{"CrInsideALine", kOk + "X: a\rb\r\n\r\n", kBad},
                      HeadCase{"OverTheFieldLimit", kOk + k128Fields + "X-Last: v\r\n\r\n", kBad}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Head, ViewsPointIntoTheBuffer) {
    const std::string bytes = kOk + "Location:   /next \t\r\n\r\n";
    ResponseHead head;
    ASSERT_GT(ParseResponse(bytes, head), 0);
    ASSERT_EQ(head.fieldCount, 1u);
    EXPECT_EQ(head.reason, "OK");
    EXPECT_EQ(head.fields[0].name, "Location");
    EXPECT_EQ(head.fields[0].value, "/next");
    EXPECT_EQ(head.fields[0].value.data(), bytes.data() + bytes.find("/next"));
}

// ---- what the fields say about the body ----

struct FramingCase {
    const char* name;
    std::string fields; // header lines, each ending in CR LF
    bool ok;
    std::int64_t contentLength = -1;
    bool chunked = false;
    bool toTheEnd = false;
};
void PrintTo(const FramingCase& c, std::ostream* os) {
    *os << c.name;
}

class Framed : public ::testing::TestWithParam<FramingCase> {};

TEST_P(Framed, AsTheFieldsSay) {
    const FramingCase& c = GetParam();
    const std::string bytes = kOk + c.fields + "\r\n";
    ResponseHead head;
    ASSERT_EQ(ParseResponse(bytes, head), long(bytes.size()));
    Framing framing;
    ASSERT_EQ(ReadFraming(head, framing), c.ok);
    if (!c.ok)
        return;
    EXPECT_EQ(framing.contentLength, c.contentLength);
    EXPECT_EQ(framing.chunked, c.chunked);
    EXPECT_EQ(framing.toTheEnd, c.toTheEnd);
}

INSTANTIATE_TEST_SUITE_P(
    Table, Framed,
    ::testing::Values(
        FramingCase{"Length", "Content-Length: 42\r\n", true, 42},
        FramingCase{"NameInAnyCase", "content-LENGTH: 7\r\n", true, 7},
        FramingCase{"SameLengthTwice", "Content-Length: 5\r\nContent-Length: 5\r\n", true, 5},
        FramingCase{"DifferentLengths", "Content-Length: 5\r\nContent-Length: 6\r\n", false},
        FramingCase{"LengthNotANumber", "Content-Length: 5x\r\n", false},
        FramingCase{"NegativeLength", "Content-Length: -1\r\n", false},
        FramingCase{"LengthTooLong", "Content-Length: 9999999999999999\r\n", false},
        FramingCase{"Chunked", "Transfer-Encoding: chunked\r\n", true, -1, true},
        FramingCase{"ChunkedBeatsLength", "Content-Length: 9\r\nTransfer-Encoding: chunked\r\n",
                    true, -1, true},
        FramingCase{"ChunkedLastOfTwo", "Transfer-Encoding: gzip, chunked\r\n", true, -1, true},
        FramingCase{"ChunkedNotLast", "Transfer-Encoding: chunked, gzip\r\n", true, -1, false,
                    true},
        FramingCase{"Neither", "Server: x\r\n", true, -1, false, true}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- chunk lines ----

struct ChunkCase {
    const char* name;
    std::string bytes;
    long result;
    std::uint64_t size = 0;
};
void PrintTo(const ChunkCase& c, std::ostream* os) {
    *os << c.name;
}

class ChunkSize : public ::testing::TestWithParam<ChunkCase> {};

TEST_P(ChunkSize, IsReadFromItsLine) {
    const ChunkCase& c = GetParam();
    std::uint64_t size = 12345;
    ASSERT_EQ(ParseChunkSize(c.bytes, size), c.result);
    if (c.result > 0) {
        EXPECT_EQ(size, c.size);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, ChunkSize,
    ::testing::Values(
        ChunkCase{"Hexadecimal", "1aF\r\ndata", 5, 0x1af}, ChunkCase{"Last", "0\r\n", 3, 0},
        ChunkCase{"LfAlone", "10\n", 3, 16},
        ChunkCase{"Extensions", "5;name=value ; x=\"y\"\r\n", 22, 5},
        ChunkCase{"BlanksAroundTheSize", " 5 \r\n", 5, 5},
        ChunkCase{"NotYetWhole", "1a", kIncomplete}, ChunkCase{"NotHexadecimal", "zz\r\n", kBad},
        ChunkCase{"NoSize", ";x\r\n", kBad}, ChunkCase{"SizeTooLong", "1000000000000000\r\n", kBad},
        ChunkCase{"LineAtItsLimit", "1;" + std::string(kMaxChunkLine - 4, 'x') + "\r\n",
                  long(kMaxChunkLine), 1},
        ChunkCase{"LineOverItsLimit", "1;" + std::string(kMaxChunkLine - 3, 'x') + "\r\n", kBad},
        ChunkCase{"EndlessLine", "1;" + std::string(kMaxChunkLine, 'x'), kBad}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ChunkEnd, IsCrLfOrLf) {
    EXPECT_EQ(ParseChunkEnd("\r\n5\r\n"), 2);
    EXPECT_EQ(ParseChunkEnd("\n"), 1);
    EXPECT_EQ(ParseChunkEnd(""), kIncomplete);
    EXPECT_EQ(ParseChunkEnd("\r"), kIncomplete);
    EXPECT_EQ(ParseChunkEnd("x\r\n"), kBad);
    EXPECT_EQ(ParseChunkEnd("\r\r"), kBad);
}

} // namespace
