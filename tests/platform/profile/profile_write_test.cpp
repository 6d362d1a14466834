#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>
#include <string>

#include "platform/profile.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr const char* kBom = "\xEF\xBB\xBF";

struct WriteCase {
    const char* name;
    std::optional<std::string> before; // nullopt: no file
    const char* section;
    const char* key;
    const char* value;
    std::string after;
};

const WriteCase kWriteCases[] = {
    {"NewFile", std::nullopt, "S", "K", "v", "[S]\nK=v\n"},
    {"EmptyFile", "", "S", "K", "v", "[S]\nK=v\n"},
    {"ValueReplacedKeepingSpellingBlanksAndEnding", "[S]\r\n \tkEy = old \t\r\nX=1\r\n", "S", "KEY",
     "new", "[S]\r\n \tkEy = new\r\nX=1\r\n"},
    {"QuotedValueReplaced", "[S]\nK=\"old\"\n", "S", "K", "new", "[S]\nK=new\n"},
    {"LongerValueMovesLaterSections", "[S]\nK=1\n[T]\nK=2\n", "S", "K", "12345",
     "[S]\nK=12345\n[T]\nK=2\n"},
    {"EmptyValueKeepsTheKey", "[S]\nK=old\nJ=2\n", "S", "K", "", "[S]\nK=\nJ=2\n"},
    {"OnlyTheFirstOfTwoKeys", "[S]\nK=1\nk=2\n", "S", "K", "9", "[S]\nK=9\nk=2\n"},
    {"KeyAddedToTheFirstOfTwoSections", "[S]\nA=1\n[S]\nK=2\n", "S", "K", "9",
     "[S]\nA=1\nK=9\n[S]\nK=2\n"},
    {"KeyAddedAfterTheLastNonBlankLine", "[S]\nA=1\n; note\nodd line\n\n \t\n[T]\nB=2\n", "S", "K",
     "v", "[S]\nA=1\n; note\nodd line\nK=v\n\n \t\n[T]\nB=2\n"},
    {"KeyAddedToAnEmptySection", "[S]\n\n[T]\n", "S", "K", "v", "[S]\nK=v\n\n[T]\n"},
    {"KeyAddedAfterALastLineWithoutEnding", "[S]\nA=1", "S", "K", "v", "[S]\nA=1\nK=v\n"},
    {"KeyAddedAfterAHeaderWithoutEnding", "[S]", "S", "K", "v", "[S]\nK=v\n"},
    {"KeyAddedWithTheFilesCrLf", "[S]\r\nA=1\r\n", "S", "K", "v", "[S]\r\nA=1\r\nK=v\r\n"},
    {"KeyInTheLastSectionOfMany", "[A]\nX=1\n[S]\nA=1\n", "S", "K", "v",
     "[A]\nX=1\n[S]\nA=1\nK=v\n"},
    {"SectionAddedAtTheEnd", "; top\n[A]\nX=1\n\n", "S", "K", "v", "; top\n[A]\nX=1\n\n[S]\nK=v\n"},
    {"SectionAddedAfterALastLineWithoutEnding", "[A]\nX=1", "S", "K", "v", "[A]\nX=1\n[S]\nK=v\n"},
    {"SectionAddedWithTheFilesCrLf", "[A]\r\nX=1\r\n", "S", "K", "v",
     "[A]\r\nX=1\r\n[S]\r\nK=v\r\n"},
    {"LoneCrAtTheEndCompleted", "[A]\r\nX=1\r", "S", "K", "v", "[A]\r\nX=1\r\n[S]\r\nK=v\r\n"},
    {"KeyAddedWithTheFilesCr", "[S]\rA=1\r", "S", "K", "v", "[S]\rA=1\rK=v\r"},
    {"ValueReplacedInACrFile", "[S]\rK=1\rJ=2\r", "S", "K", "9", "[S]\rK=9\rJ=2\r"},
    {"SectionAddedWithTheFilesCr", "[A]\rX=1", "S", "K", "v", "[A]\rX=1\r[S]\rK=v\r"},
    {"KeyAddedAfterALastHeaderWithoutEnding", "[Other]\nKeep=1\n[A]", "A", "x", "2",
     "[Other]\nKeep=1\n[A]\nx=2\n"},
    {"FirstLineEndingDecides", "[A]\nX=1\r\n", "S", "K", "v", "[A]\nX=1\r\n[S]\nK=v\n"},
    {"KeyBeforeTheFirstSectionIsLeftAlone", "K=1\n[S]\n", "S", "K", "2", "K=1\n[S]\nK=2\n"},
    {"SectionAndKeyFoundWithoutCase", "[ s ]\n k = 1\n", "S", "K", "2", "[ s ]\n k = 2\n"},
    {"ByteOrderMarkKept", std::string(kBom) + "[S]\nK=1\n", "S", "K", "2",
     std::string(kBom) + "[S]\nK=2\n"},
    {"ByteOrderMarkAlone", kBom, "S", "K", "v", std::string(kBom) + "[S]\nK=v\n"},
    {"CrAndLfInAValueBecomeSpaces", "[S]\nK=1\nJ=2\n", "S", "K", "a\r\nb\nc\rd",
     "[S]\nK=a  b c d\nJ=2\n"},
    {"NewKeyWithCrLfInTheValue", "[S]\n", "S", "K", "[T]\nX=1", "[S]\nK=[T] X=1\n"},
    {"OddLinesSurvive", "junk before\n=\n[S]\n  ]]] [[\nA=1\n;;\n[T]\n\tB = 2 ; x\n", "S", "A", "3",
     "junk before\n=\n[S]\n  ]]] [[\nA=3\n;;\n[T]\n\tB = 2 ; x\n"},
    {"Utf8Value", "[S]\nK=1\n", "S", "K", "Größe €", "[S]\nK=Größe €\n"},
};

void PrintTo(const WriteCase& c, std::ostream* out) {
    *out << c.name;
}

class ProfileWrite : public testing::TestWithParam<WriteCase> {};

TEST_P(ProfileWrite, ChangesOnlyWhatItMust) {
    const WriteCase& c = GetParam();
    TempFolder folder;
    const std::string file = folder / "p.ini";
    if (c.before)
        WriteBytes(file, *c.before);
    ASSERT_TRUE(WritePrivateProfileStringA(c.section, c.key, c.value, file.c_str()));
    EXPECT_EQ(ReadBytes(file), c.after);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.ini"}) << "no helper file is left";

    std::string written = c.value;
    for (char& ch : written)
        if (ch == '\r' || ch == '\n')
            ch = ' ';
    char buffer[260];
    GetPrivateProfileStringA(c.section, c.key, "DEFAULT", buffer, 260, file.c_str());
    EXPECT_EQ(std::string(buffer), written) << "reads back";
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileWrite, testing::ValuesIn(kWriteCases),
                         [](const auto& info) { return std::string(info.param.name); });

struct SameValueCase {
    const char* name;
    std::string file;
    const char* value;
};

const SameValueCase kSameValueCases[] = {
    {"Plain", "[S]\nK=v\n", "v"},
    {"WithBlanks", "[s]\n k = v \t\n", "v"},
    {"Quoted", "[S]\nK=\"v\"\n", "v"},
    {"Empty", "[S]\nK=\n", ""},
    {"WithoutLineEnding", "[S]\nK=v", "v"},
    {"ValueWithTheSameBlanksAroundIt", "[S]\nK=v  \n", "v  "},
    {"ValueWithOtherBlanksAroundIt", "[S]\nK=v\n", " v \t"},
    {"ValueInQuotesWrittenWithBlanks", "[S]\nK=\"v\"\n", "v "},
};

void PrintTo(const SameValueCase& c, std::ostream* out) {
    *out << c.name;
}

class ProfileWriteSameValue : public testing::TestWithParam<SameValueCase> {};

TEST_P(ProfileWriteSameValue, DoesNotTouchTheFile) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    WriteBytes(file, GetParam().file);
    const auto before = StatOf(file);
    const auto folderBefore = StatOf(folder.Path());
    ASSERT_TRUE(WritePrivateProfileStringA("S", "K", GetParam().value, file.c_str()));
    const auto after = StatOf(file);
    EXPECT_EQ(StatOf(folder.Path())->st_mtim.tv_nsec, folderBefore->st_mtim.tv_nsec)
        << "no helper file was made either";
    EXPECT_EQ(ReadBytes(file), GetParam().file);
    EXPECT_EQ(after->st_ino, before->st_ino) << "not replaced";
    EXPECT_EQ(after->st_mtim.tv_nsec, before->st_mtim.tv_nsec);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.ini"});
}

INSTANTIATE_TEST_SUITE_P(Table, ProfileWriteSameValue, testing::ValuesIn(kSameValueCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ProfileWriteSequence, FifteenWritesBuildTheFileInOrder) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    WriteBytes(file, "; hand-written\n[Other]\nA=1\n");
    const char* keys[] = {"ProductName", "DisplayName", "PatchFolder", "CurrentVersion"};
    for (const char* key : keys)
        ASSERT_TRUE(WritePrivateProfileStringA("ApplicationInfo", key, key, file.c_str()));
    EXPECT_EQ(ReadBytes(file), "; hand-written\n[Other]\nA=1\n[ApplicationInfo]\n"
                               "ProductName=ProductName\nDisplayName=DisplayName\n"
                               "PatchFolder=PatchFolder\nCurrentVersion=CurrentVersion\n");
    ASSERT_TRUE(WritePrivateProfileStringA("ApplicationInfo", "DisplayName", "", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("Other", "B", "2", file.c_str()));
    EXPECT_EQ(ReadBytes(file), "; hand-written\n[Other]\nA=1\nB=2\n[ApplicationInfo]\n"
                               "ProductName=ProductName\nDisplayName=\n"
                               "PatchFolder=PatchFolder\nCurrentVersion=CurrentVersion\n");
}

TEST(ProfileWriteFile, KeepsThePermissionBits) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    WriteBytes(file, "[S]\nK=1\n");
    ASSERT_EQ(chmod(file.c_str(), 0640), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "2", file.c_str()));
    EXPECT_EQ(StatOf(file)->st_mode & 07777, 0640u);
}

TEST(ProfileWriteFile, NewFileGetsTheUsualPermissions) {
    TempFolder folder;
    const mode_t old = umask(027);
    const bool written = WritePrivateProfileStringA("S", "K", "1", (folder / "p.ini").c_str());
    umask(old);
    ASSERT_TRUE(written);
    EXPECT_EQ(StatOf(folder / "p.ini")->st_mode & 07777, 0640u);
}

TEST(ProfileWriteFile, WritesThroughALinkToItsTarget) {
    TempFolder folder;
    std::filesystem::create_directory(folder.Path() / "real");
    WriteBytes(folder / "real/p.ini", "[S]\nK=1\n");
    ASSERT_EQ(symlink("real/p.ini", (folder / "link.ini").c_str()), 0);
    ASSERT_EQ(symlink("link.ini", (folder / "link2.ini").c_str()), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "2", (folder / "link2.ini").c_str()));
    EXPECT_TRUE(S_ISLNK(StatOf(folder / "link.ini")->st_mode));
    EXPECT_TRUE(S_ISLNK(StatOf(folder / "link2.ini")->st_mode));
    EXPECT_EQ(ReadBytes(folder / "real/p.ini"), "[S]\nK=2\n");
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"link.ini", "link2.ini", "real"}));
}

TEST(ProfileWriteFile, LinkToAMissingFileCreatesIt) {
    TempFolder folder;
    ASSERT_EQ(symlink("target.ini", (folder / "link.ini").c_str()), 0);
    ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "1", (folder / "link.ini").c_str()));
    EXPECT_TRUE(S_ISLNK(StatOf(folder / "link.ini")->st_mode));
    EXPECT_EQ(ReadBytes(folder / "target.ini"), "[S]\nK=1\n");
}

TEST(ProfileWriteFile, LongPath) {
    TempFolder folder;
    std::filesystem::path deep = folder.Path();
    while (deep.string().size() < 600)
        deep /= "a-folder-with-a-long-name";
    std::filesystem::create_directories(deep);
    const std::string file = (deep / "p.ini").string();
    ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "deep", file.c_str()));
    char buffer[260];
    GetPrivateProfileStringA("S", "K", "", buffer, 260, file.c_str());
    EXPECT_EQ(std::string(buffer), "deep");
}

// The parse kept from one call to the next must never hide a change made by someone else.
TEST(ProfileCache, SeesAFileReplacedWithTheSameSize) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    WriteBytes(file, "[S]\nK=1\n");
    char buffer[260];
    GetPrivateProfileStringA("S", "K", "", buffer, 260, file.c_str());
    ASSERT_EQ(std::string(buffer), "1");
    WriteBytes(folder / "new", "[S]\nK=2\n");
    ASSERT_EQ(rename((folder / "new").c_str(), file.c_str()), 0);
    GetPrivateProfileStringA("S", "K", "", buffer, 260, file.c_str());
    EXPECT_EQ(std::string(buffer), "2");
}

TEST(ProfileCache, SeesAFileChangedInPlace) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    WriteBytes(file, "[S]\nK=1\n");
    char buffer[260];
    GetPrivateProfileStringA("S", "K", "", buffer, 260, file.c_str());
    WriteBytes(file, "[S]\nK=22\n");
    GetPrivateProfileStringA("S", "K", "", buffer, 260, file.c_str());
    EXPECT_EQ(std::string(buffer), "22");
}

TEST(ProfileCache, WriteKeepsWhatAnotherWriterAdded) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "1", file.c_str()));
    WriteBytes(file, "[S]\nK=1\nByHand=yes\n");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "J", "2", file.c_str()));
    EXPECT_EQ(ReadBytes(file), "[S]\nK=1\nByHand=yes\nJ=2\n");
}

TEST(ProfileCache, TwoFilesInTurn) {
    TempFolder folder;
    const std::string a = folder / "a.ini", b = folder / "b.ini";
    WriteBytes(a, "[S]\nK=a\n");
    WriteBytes(b, "[S]\nK=b\n");
    char buffer[260];
    for (int round = 0; round < 3; ++round) {
        GetPrivateProfileStringA("S", "K", "", buffer, 260, a.c_str());
        EXPECT_EQ(std::string(buffer), "a");
        GetPrivateProfileStringA("S", "K", "", buffer, 260, b.c_str());
        EXPECT_EQ(std::string(buffer), "b");
    }
    ASSERT_TRUE(WritePrivateProfileStringA("S", "J", "1", a.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("S", "J", "2", b.c_str()));
    EXPECT_EQ(ReadBytes(a), "[S]\nK=a\nJ=1\n");
    EXPECT_EQ(ReadBytes(b), "[S]\nK=b\nJ=2\n");
}

} // namespace
