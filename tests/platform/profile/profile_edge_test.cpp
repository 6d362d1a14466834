// The profile functions where a careless layer goes wrong: writes whose parse kept in memory
// could drift from the file, names that would change the file's structure, null arguments, the
// default's blanks, and what a killed save leaves behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/profile.h"
#include "tests/support/TempFolder.h"

namespace {

using Lookup = std::pair<const char*, const char*>; // section, key
using Answers = std::vector<std::optional<std::string>>;

// What this process reads, through the parse it keeps between calls while the file is unchanged.
Answers CachedReads(const std::string& file, const std::vector<Lookup>& lookups) {
    Answers answers;
    for (const auto& [section, key] : lookups) {
        char buffer[260];
        GetPrivateProfileStringA(section, key, "\x01", buffer, 260, file.c_str());
        answers.push_back(std::string(buffer) == "\x01" ? std::nullopt
                                                        : std::optional<std::string>(buffer));
    }
    return answers;
}

// What another process reads: a parse of the bytes on disk, made from a copy of them under
// another name, which the parse kept for file cannot serve.
Answers FreshReads(const std::string& file, const std::vector<Lookup>& lookups) {
    const std::string copy = file + ".copy";
    WriteBytes(copy, ReadBytes(file).value_or(""));
    Answers answers = CachedReads(copy, lookups);
    std::filesystem::remove(copy);
    return answers;
}

struct Write {
    const char* section;
    const char* key;
    const char* value;
};

struct SequenceCase {
    const char* name;
    std::string before;
    std::vector<Write> writes;
    std::string after;
};

const SequenceCase kSequences[] = {
    {"KeyIntoALastHeaderWithoutEndingAfterASectionWasAdded",
     "[Other]\nKeep=1\n[A]",
     {{"New", "k", "v"}, {"A", "x", "2"}},
     "[Other]\nKeep=1\n[A]\nx=2\n[New]\nk=v\n"},
    {"KeysIntoALastLineWithoutEndingTwice",
     "[A]\nX=1",
     {{"A", "Y", "2"}, {"B", "Z", "3"}, {"A", "W", "4"}},
     "[A]\nX=1\nY=2\nW=4\n[B]\nZ=3\n"},
    {"LongerThenShorterValuesBeforeOtherSections",
     "[A]\r\nX=1\r\n[B]\r\nY=2\r\n",
     {{"A", "X", "a much longer value"}, {"B", "Y", ""}, {"A", "X", "s"}, {"B", "Z", "z"}},
     "[A]\r\nX=s\r\n[B]\r\nY=\r\nZ=z\r\n"},
    {"CrOnlyFileGrows",
     "[A]\rX=1\r[B]\rY=2",
     {{"B", "Z", "3"}, {"A", "X", "9"}, {"C", "W", "4"}},
     "[A]\rX=9\r[B]\rY=2\rZ=3\r[C]\rW=4\r"},
    {"KeyAfterALongerValueInTheSameSection",
     "[S]\rA=1\rk=old\r[T]\rB=2\r",
     {{"S", "k", "a longer value"}, {"S", "j", "v"}, {"T", "C", "3"}},
     "[S]\rA=1\rk=a longer value\rj=v\r[T]\rB=2\rC=3\r"},
    {"KeysIntoAnEmptySectionRightBeforeAnother",
     "[A]\n[B]\nY=2\n",
     {{"A", "X", "1"}, {"B", "Z", "3"}, {"A", "W", "4"}},
     "[A]\nX=1\nW=4\n[B]\nY=2\nZ=3\n"},
    {"SectionNameWithABracketReadsBack",
     "",
     {{"a]b", "K", "1"}, {"a]b", "J", "2"}},
     "[a]b]\nK=1\nJ=2\n"},
};

void PrintTo(const SequenceCase& c, std::ostream* out) {
    *out << c.name;
}

class ProfileWriteSequenceCase : public testing::TestWithParam<SequenceCase> {};

// After a run of writes, this process and any other read the same from the file.
TEST_P(ProfileWriteSequenceCase, CacheAgreesWithTheFileAfterTheWrites) {
    const SequenceCase& c = GetParam();
    TempFolder folder;
    const std::string file = folder / "p.ini";
    WriteBytes(file, c.before);
    // The writes follow one another with reads of this file only, so that the parse kept
    // from one write serves the next, as it does in a save.
    std::vector<Lookup> done;
    for (const Write& w : c.writes) {
        ASSERT_TRUE(WritePrivateProfileStringA(w.section, w.key, w.value, file.c_str()));
        done.emplace_back(w.section, w.key);
        for (const auto& answer : CachedReads(file, done))
            EXPECT_TRUE(answer) << "after writing " << w.section << "/" << w.key;
    }
    const Answers cached = CachedReads(file, done);
    EXPECT_EQ(FreshReads(file, done), cached);
    EXPECT_EQ(ReadBytes(file), c.after);
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileWriteSequenceCase, testing::ValuesIn(kSequences),
                         [](const auto& info) { return std::string(info.param.name); });

struct NameCase {
    const char* name;
    const char* section;
    const char* key;
};

// Each would change the file's structure if written as it stands: a new line, a section header
// made of a key, a key split at its '=', a comment.
const NameCase kRefusedNames[] = {
    {"LfInSection", "S\nT", "K"},
    {"CrInSection", "S\rT", "K"},
    {"LfInKey", "S", "K\nL"},
    {"CrInKey", "S", "K\rL"},
    {"KeyLooksLikeAHeader", "S", "[T]"},
    {"KeyStartsWithABracket", "S", " [T"},
    {"EqualsInKey", "S", "a=b"},
    {"KeyIsAComment", "S", ";K"},
    {"BlankThenCommentKey", "S", "\t;K"},
};

void PrintTo(const NameCase& c, std::ostream* out) {
    *out << c.name;
}

class ProfileRefusedName : public testing::TestWithParam<NameCase> {};

TEST_P(ProfileRefusedName, WritesNothingAndReadsTheSameAsTheFile) {
    const NameCase& c = GetParam();
    TempFolder folder;
    const std::string file = folder / "p.ini";
    const std::string before = "[S]\nK=1\n";
    WriteBytes(file, before);
    EXPECT_FALSE(WritePrivateProfileStringA(c.section, c.key, "x]", file.c_str()));
    EXPECT_EQ(ReadBytes(file), before);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.ini"});
    const std::vector<Lookup> lookups{{c.section, c.key}, {"S", "K"}, {"T", "K"}};
    EXPECT_EQ(CachedReads(file, lookups), FreshReads(file, lookups));
    EXPECT_EQ(CachedReads(file, {{"T", "K"}}), Answers{std::nullopt});
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileRefusedName, testing::ValuesIn(kRefusedNames),
                         [](const auto& info) { return std::string(info.param.name); });

struct NullCase {
    const char* name;
    const char* section;
    const char* key;
    const char* value;
    BOOL result;
    std::string after;
};

const std::string kTwoSections = "[S]\nK=1\nJ=2\n[T]\nK=3\n";

// A null key deletes the section, a null value the key; a null section has nothing to name.
const NullCase kNullCases[] = {
    {"NullValueDeletesTheKey", "S", "K", nullptr, TRUE, "[S]\nJ=2\n[T]\nK=3\n"},
    {"NullValueOfAMissingKey", "S", "X", nullptr, TRUE, kTwoSections},
    {"NullKeyDeletesTheSection", "S", nullptr, "v", TRUE, "[T]\nK=3\n"},
    {"NullKeyDeletesTheLastSection", "T", nullptr, nullptr, TRUE, "[S]\nK=1\nJ=2\n"},
    {"NullKeyOfAMissingSection", "X", nullptr, nullptr, TRUE, kTwoSections},
    {"NullSectionRefused", nullptr, "K", "v", FALSE, kTwoSections},
    {"AllNullRefused", nullptr, nullptr, nullptr, FALSE, kTwoSections},
};

void PrintTo(const NullCase& c, std::ostream* out) {
    *out << c.name;
}

class ProfileNullArgument : public testing::TestWithParam<NullCase> {};

TEST_P(ProfileNullArgument, WindowsMeaningOrRefusal) {
    const NullCase& c = GetParam();
    TempFolder folder;
    const std::string file = folder / "p.ini";
    WriteBytes(file, kTwoSections);
    EXPECT_EQ(WritePrivateProfileStringA(c.section, c.key, c.value, file.c_str()), c.result);
    EXPECT_EQ(ReadBytes(file), c.after);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.ini"});
    const std::vector<Lookup> lookups{{"S", "K"}, {"S", "J"}, {"T", "K"}, {"T", "J"}};
    EXPECT_EQ(CachedReads(file, lookups), FreshReads(file, lookups));
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileNullArgument, testing::ValuesIn(kNullCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileNullArgument, ReadsGiveAnEmptyTextAndWritesWithoutAFileFail) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    WriteBytes(file, kTwoSections);
    char buffer[16] = "XXXXXXXXXXXXXXX";
    EXPECT_EQ(GetPrivateProfileStringA(nullptr, "K", "dflt", buffer, 16, file.c_str()), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetPrivateProfileStringA("S", nullptr, "dflt", buffer, 16, file.c_str()), 0u);
    EXPECT_STREQ(buffer, "");
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", "dflt", buffer, 16, nullptr), 4u);
    EXPECT_STREQ(buffer, "dflt");
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "v", nullptr));
}

TEST(ProfileReadDefault, LosesItsTrailingBlanks) {
    TempFolder folder;
    char buffer[260];
    EXPECT_EQ(GetPrivateProfileStringA("S", "K", " dflt \t  ", buffer, 260,
                                       (folder / "none.ini").c_str()),
              5u);
    EXPECT_STREQ(buffer, " dflt");
}

// A save killed between taking its lock and renaming its temporary file leaves both beside the
// settings; nobody holds that lock any more, so the next save may clear them.
class ProfileStaleHelpers : public testing::Test {
protected:
    void SetUp() override {
        WriteBytes(file_, "[S]\nK=1\n");
        WriteBytes(folder_ / ".p.ini.lock", "");
        WriteBytes(folder_ / ".p.ini.tmp", "[S]\nK=half");
    }
    TempFolder folder_;
    const std::string file_ = folder_ / "p.ini";
};

TEST_F(ProfileStaleHelpers, ClearedByASaveThatChangesNothing) {
    ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "1", file_.c_str()));
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"p.ini"});
    EXPECT_EQ(ReadBytes(file_), "[S]\nK=1\n");
}

TEST_F(ProfileStaleHelpers, ClearedByASaveThatWrites) {
    ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "2", file_.c_str()));
    EXPECT_EQ(folder_.Names(), std::vector<std::string>{"p.ini"});
    EXPECT_EQ(ReadBytes(file_), "[S]\nK=2\n");
}

TEST_F(ProfileStaleHelpers, KeptWhileAWriterHoldsTheLock) {
    const int held = open((folder_ / ".p.ini.lock").c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "1", file_.c_str()));
    EXPECT_EQ(folder_.Names(), (std::vector<std::string>{".p.ini.lock", ".p.ini.tmp", "p.ini"}));
    close(held);
}

} // namespace
