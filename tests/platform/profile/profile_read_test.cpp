#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "platform/profile.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace std::string_literals;

constexpr const char* kDefault = "DEFAULT";

struct ReadCase {
    const char* name;
    std::optional<std::string> file; // nullopt: no file
    const char* section;
    const char* key;
    std::string expected;
};

const std::string k300(300, 'a');

const ReadCase kReadCases[] = {
    {"Plain", "[S]\nK=v\n", "S", "K", "v"},
    {"SectionIgnoresCaseAndBlanks", " \t[ s\t]  \nK=v\n", "S", "K", "v"},
    {"KeyIgnoresCaseAndBlanks", "[S]\n \tkEy \t= v\n", "S", "KEY", "v"},
    {"QueryNamesAreTrimmedToo", "[S]\nK=v\n", " S ", "\tK", "v"},
    {"ValueLosesSpacesAndTabs", "[S]\nK= \t v w \t \n", "S", "K", "v w"},
    {"DoubleQuotesRemoved", "[S]\nK= \" a b \" \n", "S", "K", " a b "},
    {"SingleQuotesRemoved", "[S]\nK='x'\n", "S", "K", "x"},
    {"EmptyQuotesGiveEmpty", "[S]\nK=\"\"\n", "S", "K", ""},
    {"MixedQuotesKept", "[S]\nK=\"x'\n", "S", "K", "\"x'"},
    {"LoneQuoteKept", "[S]\nK=\"\n", "S", "K", "\""},
    {"InnerQuotesKept", "[S]\nK=a\"b\"\n", "S", "K", "a\"b\""},
    {"EmptyValueIsNotTheDefault", "[S]\nK=\n", "S", "K", ""},
    {"BlankValueIsEmpty", "[S]\nK= \t \n", "S", "K", ""},
    {"LaterEqualsSignsBelongToTheValue", "[S]\nK=a=b\n", "S", "K", "a=b"},
    {"MissingFileGivesDefault", std::nullopt, "S", "K", kDefault},
    {"EmptyFileGivesDefault", "", "S", "K", kDefault},
    {"MissingSectionGivesDefault", "[T]\nK=v\n", "S", "K", kDefault},
    {"MissingKeyGivesDefault", "[S]\nJ=v\n", "S", "K", kDefault},
    {"SectionNameMatchesWhole", "[SS]\nK=v\n[S S]\nK=w\n", "S", "K", kDefault},
    {"KeyOfAnotherSection", "[A]\nK=a\n[S]\nK=s\n[B]\nK=b\n", "S", "K", "s"},
    {"FirstKeyWins", "[S]\nK=1\nk=2\n", "S", "K", "1"},
    {"FirstSectionWins", "[S]\nA=1\n[s]\nK=2\n", "S", "K", kDefault},
    {"CommentIsNoKey", "[S]\n;K=1\n \t; K=2\nK=3\n", "S", "K", "3"},
    {"LineWithoutEqualsIsNoKey", "[S]\nK\nK v\n", "S", "K", kDefault},
    {"KeyBeforeFirstSectionBelongsToNone", "K=1\n[S]\nJ=2\n", "S", "K", kDefault},
    {"CrLf", "[S]\r\nK=v\r\n", "S", "K", "v"},
    {"MixedLineEndings", "[A]\r\nK=a\n[S]\nJ=j\r\nK=v\r\n", "S", "K", "v"},
    {"LastLineWithoutEnding", "[S]\nK=v", "S", "K", "v"},
    {"LastLineEndingInLoneCr", "[S]\nK=v\r", "S", "K", "v"},
    {"CrOnlyLineEnds", "[S]\rk=v\r", "S", "K", "v"},
    {"CrOnlyLineEndsAfterOtherSections", "[A]\rK=a\r[S]\rJ=j\rK=v", "S", "K", "v"},
    {"CrOnlyValueEndsAtTheCr", "[S]\rK=v\r[T]\r", "S", "K", "v"},
    {"ByteOrderMarkIsNoPartOfTheFirstLine", "\xEF\xBB\xBF[S]\nK=v\n", "S", "K", "v"},
    {"TextAfterTheHeaderIgnored", "[S] ; the main one\nK=v\n", "S", "K", "v"},
    {"NameUpToTheLastBracket", "[a]b]\nK=v\n", "a]b", "K", "v"},
    {"OpenBracketWithoutCloseIsNoHeader", "[S]\n[T\nK=v\n", "S", "K", "v"},
    {"NulBytesInOtherLines", "[S]\nX=\0\0\n\0\nK=v\n"s, "S", "K", "v"},
    {"ValueCutTo259", "[S]\nK=" + k300 + "\n", "S", "K", std::string(259, 'a')},
    // The buffer of 260 bytes: a value that fills it to its terminator, and one byte more.
    {"ValueOf259BytesWhole", "[S]\nK=" + std::string(259, 'a') + "\n", "S", "K",
     std::string(259, 'a')},
    {"ValueOf260BytesCut", "[S]\nK=" + std::string(259, 'a') + "b\n", "S", "K",
     std::string(259, 'a')},
    {"CutBeforeA2ByteCharacter", "[S]\nK=" + std::string(258, 'a') + "\xC3\xA9\n", "S", "K",
     std::string(258, 'a')},
    {"CutBeforeA3ByteCharacter", "[S]\nK=" + std::string(257, 'a') + "\xE2\x82\xAC\n", "S", "K",
     std::string(257, 'a')},
    {"CutBeforeA4ByteCharacter", "[S]\nK=" + std::string(256, 'a') + "\xF0\x9F\x98\x80\n", "S", "K",
     std::string(256, 'a')},
    {"CharacterThatFitsIsKept", "[S]\nK=" + std::string(257, 'a') + "\xC3\xA9\n", "S", "K",
     std::string(257, 'a') + "\xC3\xA9"},
    {"StrayContinuationBytesCutAsBytes", "[S]\nK=" + std::string(300, '\x80') + "\n", "S", "K",
     std::string(259, '\x80')},
};

void PrintTo(const ReadCase& c, std::ostream* out) {
    *out << c.name;
}

class ProfileRead : public testing::TestWithParam<ReadCase> {};

TEST_P(ProfileRead, GivesTheValue) {
    const ReadCase& c = GetParam();
    TempFolder folder;
    const std::string file = folder / "p.ini";
    if (c.file)
        WriteBytes(file, *c.file);
    char buffer[260];
    std::memset(buffer, 'X', sizeof buffer);
    const DWORD n = GetPrivateProfileStringA(c.section, c.key, kDefault, buffer, 260, file.c_str());
    EXPECT_EQ(std::string(buffer), c.expected);
    EXPECT_EQ(n, c.expected.size());
    // Reading never changes the file.
    EXPECT_EQ(ReadBytes(file), c.file);
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileRead, testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileReadBuffer, DefaultIsCutLikeAValue) {
    TempFolder folder;
    char buffer[260];
    const std::string def = std::string(258, 'd') + "\xC3\xA9";
    EXPECT_EQ(
        GetPrivateProfileStringA("S", "K", def.c_str(), buffer, 260, (folder / "none.ini").c_str()),
        258u);
    EXPECT_EQ(std::string(buffer), std::string(258, 'd'));
}

TEST(ProfileReadBuffer, SmallAndZeroSizes) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    WriteBytes(file, "[S]\nK=value\n");
    char buffer[8] = "XXXXXXX";
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", buffer, 0, file.c_str()), 0u);
    EXPECT_EQ(buffer[0], 'X') << "a zero-sized buffer is not written";
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", buffer, 1, file.c_str()), 0u);
    EXPECT_EQ(std::string(buffer), "");
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "", buffer, 4, file.c_str()), 3u);
    EXPECT_EQ(std::string(buffer), "val");
}

} // namespace
