#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <random>
#include <string>

#include "platform/profile.h"
#include "tests/support/TempFolder.h"

namespace {

std::string Read(const std::string& file, const char* key = "K") {
    char buffer[260];
    GetPrivateProfileStringA("S", key, "DEFAULT", buffer, 260, file.c_str());
    return buffer;
}

// Runs body in a child process, as the unprivileged user nobody when the test runs as root
// (whom no permission bit stops), and returns what it reports: empty when all went well.
std::string InChild(const std::function<std::string()>& body, bool unprivileged) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0)
        return "no pipe";
    const pid_t pid = fork();
    if (pid == 0) {
        close(pipeFds[0]);
        std::string report;
        if (unprivileged && geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0))
            report = "cannot become nobody";
        if (report.empty())
            report = body();
        if (!report.empty() && write(pipeFds[1], report.data(), report.size()) < 0)
            _exit(2);
        _exit(0);
    }
    close(pipeFds[1]);
    std::string report;
    char chunk[256];
    for (ssize_t n; (n = read(pipeFds[0], chunk, sizeof chunk)) > 0;)
        report.append(chunk, std::size_t(n));
    close(pipeFds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        report += " (child failed)";
    return report;
}

// A folder the unprivileged user owns.
void GiveToNobody(const std::string& path) {
    if (geteuid() == 0) {
        ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
}

// The checks of a write that must fail: FALSE, the file as it was, nothing left beside it.
std::string ExpectRefused(const TempFolder& folder, const std::string& file,
                          const std::optional<std::string>& bytes) {
    const auto namesBefore = folder.Names();
    if (WritePrivateProfileStringA("S", "K", "new", file.c_str()))
        return "the write succeeded";
    if (ReadBytes(file) != bytes)
        return "the file changed";
    if (folder.Names() != namesBefore)
        return "a file was left in the folder";
    return {};
}

TEST(ProfileFailure, ReadOnlyFile) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    WriteBytes(file, "[S]\nK=old\n");
    GiveToNobody(folder.Path());
    GiveToNobody(file);
    ASSERT_EQ(chmod(file.c_str(), 0444), 0);
    EXPECT_EQ(InChild(
                  [&] {
                      if (Read(file) != "old")
                          return std::string("a read-only file is not read");
                      return ExpectRefused(folder, file, "[S]\nK=old\n");
                  },
                  true),
              "");
}

TEST(ProfileFailure, FileWithoutRights) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    WriteBytes(file, "[S]\nK=old\n");
    ASSERT_EQ(chmod(file.c_str(), 0), 0);
    GiveToNobody(folder.Path());
    EXPECT_EQ(InChild(
                  [&] {
                      if (Read(file) != "DEFAULT")
                          return std::string("an unreadable file gave no default");
                      if (WritePrivateProfileStringA("S", "K", "new", file.c_str()))
                          return std::string("the write succeeded");
                      if (folder.Names() != std::vector<std::string>{"p.ini"})
                          return std::string("a file was left in the folder");
                      return std::string();
                  },
                  true),
              "");
    EXPECT_EQ(ReadBytes(file), "[S]\nK=old\n");
}

TEST(ProfileFailure, FolderNotWritable) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    WriteBytes(file, "[S]\nK=old\n");
    GiveToNobody(folder.Path());
    GiveToNobody(file);
    ASSERT_EQ(chmod(folder.Path().c_str(), 0555), 0);
    EXPECT_EQ(InChild([&] { return ExpectRefused(folder, file, "[S]\nK=old\n"); }, true), "");
}

TEST(ProfileFailure, DiskFull) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    const std::string bytes = "[S]\nK=old\nPadding=" + std::string(8000, 'x') + "\n";
    WriteBytes(file, bytes);
    EXPECT_EQ(InChild(
                  [&] {
                      // A file size limit makes the temporary file's write fail part way, as a
                      // full disk does.
                      signal(SIGXFSZ, SIG_IGN);
                      const rlimit limit{4096, 4096};
                      setrlimit(RLIMIT_FSIZE, &limit);
                      return ExpectRefused(folder, file, bytes);
                  },
                  false),
              "");
    EXPECT_EQ(Read(file), "old");
}

TEST(ProfileFailure, MissingFolder) {
    TempFolder folder;
    const std::string file = folder / "missing/p.ini";
    EXPECT_EQ(Read(file), "DEFAULT");
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "new", file.c_str()));
    EXPECT_TRUE(folder.Names().empty());
}

TEST(ProfileFailure, PathIsAFolder) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    std::filesystem::create_directory(file);
    EXPECT_EQ(Read(file), "DEFAULT");
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "new", file.c_str()));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.ini"});
    EXPECT_TRUE(std::filesystem::is_empty(file));
}

TEST(ProfileFailure, PathIsAFifo) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    ASSERT_EQ(mkfifo(file.c_str(), 0644), 0);
    EXPECT_EQ(Read(file), "DEFAULT");
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "new", file.c_str()));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.ini"});
}

TEST(ProfileFailure, LinksInALoop) {
    TempFolder folder;
    ASSERT_EQ(symlink("b.ini", (folder / "a.ini").c_str()), 0);
    ASSERT_EQ(symlink("a.ini", (folder / "b.ini").c_str()), 0);
    EXPECT_EQ(Read(folder / "a.ini"), "DEFAULT");
    EXPECT_FALSE(WritePrivateProfileStringA("S", "K", "new", (folder / "a.ini").c_str()));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"a.ini", "b.ini"}));
}

std::string Garbage(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = char(random() & 0xFF);
    return bytes;
}

TEST(ProfileGarbage, SectionAddedAfterEveryByte) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    const std::string garbage = Garbage(1 << 20, 1);
    WriteBytes(file, garbage);
    EXPECT_EQ(Read(file), "DEFAULT");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "v", file.c_str()));
    const std::string after = ReadBytes(file).value();
    EXPECT_TRUE(after.starts_with(garbage)) << "the garbage is kept byte for byte";
    EXPECT_LE(after.size() - garbage.size(), std::string("\r\n[S]\r\nK=v\r\n").size());
    EXPECT_EQ(Read(file), "v");
}

TEST(ProfileGarbage, KeyAmidGarbageEditedInPlace) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    const std::string head = Garbage(300000, 2), tail = Garbage(300000, 3);
    WriteBytes(file, head + "\n[S]\nK=old\n" + tail);
    EXPECT_EQ(Read(file), "old");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "newer", file.c_str()));
    EXPECT_TRUE(ReadBytes(file) == head + "\n[S]\nK=newer\n" + tail);
    EXPECT_EQ(Read(file), "newer");
}

TEST(ProfileHugeFile, ReadAndEdit) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    std::string head, tail;
    for (int i = 0; head.size() < (16u << 20); ++i)
        head += "[Section " + std::to_string(i) + "]\nName=value of line " + std::to_string(i) +
                "\nOther = \"quoted\"\n\n";
    tail = head;
    WriteBytes(file, head + "[S]\nK=old\n" + tail);
    EXPECT_EQ(Read(file), "old");
    EXPECT_EQ(Read(file, "Other"), "DEFAULT");
    ASSERT_TRUE(WritePrivateProfileStringA("S", "J", "added", file.c_str()));
    ASSERT_TRUE(WritePrivateProfileStringA("S", "K", "new", file.c_str()));
    EXPECT_TRUE(ReadBytes(file) == head + "[S]\nK=new\nJ=added\n" + tail);
    EXPECT_EQ(Read(file, "J"), "added");
}

} // namespace
