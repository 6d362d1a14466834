// Writers in several processes at once, and writers killed part way: the file must come out
// whole, with every finished write in it.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/profile.h"
#include "tests/support/TempFolder.h"

namespace {

constexpr const char* kForeign = "; written by hand\n[Other]\nKeep=this line\n\n";

std::string Read(const std::string& file, const std::string& section, const std::string& key) {
    char buffer[260];
    GetPrivateProfileStringA(section.c_str(), key.c_str(), "MISSING", buffer, 260, file.c_str());
    return buffer;
}

std::vector<std::string> Lines(const std::string& bytes) {
    std::vector<std::string> lines;
    std::istringstream in(bytes);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(ProfileConcurrency, TwoProcessesLoseNoWrite) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    WriteBytes(file, kForeign);
    constexpr int kWriters = 2, kWrites = 150;

    int start[2];
    ASSERT_EQ(pipe(start), 0);
    std::vector<pid_t> writers;
    for (int w = 0; w < kWriters; ++w) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            close(start[1]);
            char go;
            if (read(start[0], &go, 1) < 0) // both begin when the pipe closes
                _exit(3);
            bool ok = true;
            for (int i = 0; i < kWrites; ++i) {
                const std::string section = "Writer" + std::to_string(w);
                const std::string key = "Key" + std::to_string(i);
                ok = WritePrivateProfileStringA(section.c_str(), key.c_str(),
                                                std::to_string(i * 7 + w).c_str(), file.c_str()) &&
                     ok;
                // Both also keep changing one shared key, so that they edit the same line.
                ok = WritePrivateProfileStringA("Shared", "Last", section.c_str(), file.c_str()) &&
                     ok;
            }
            _exit(ok ? 0 : 1);
        }
        writers.push_back(pid);
    }
    close(start[0]);
    close(start[1]);
    for (pid_t pid : writers) {
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "every write succeeds";
    }

    const std::string after = ReadBytes(file).value();
    EXPECT_TRUE(after.starts_with(kForeign)) << "the foreign lines survive";
    for (int w = 0; w < kWriters; ++w)
        for (int i = 0; i < kWrites; ++i)
            ASSERT_EQ(Read(file, "Writer" + std::to_string(w), "Key" + std::to_string(i)),
                      std::to_string(i * 7 + w))
                << "writer " << w << " write " << i;
    const std::string last = Read(file, "Shared", "Last");
    EXPECT_TRUE(last == "Writer0" || last == "Writer1") << last;
    // Sections, keys and the foreign lines, and nothing else.
    EXPECT_EQ(Lines(after).size(), 4u + kWriters * (1u + kWrites) + 2u);
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.ini"});
}

constexpr int kKeys = 15;

// The values are generations times this, so that a value torn by a broken write would show.
constexpr long kStep = 997;

// The generation g of the file's last key, every key holding g or g + 1 with the keys before
// some point at g + 1 (a save killed part way); -1 when the file is not as written.
long Generation(const std::string& bytes, const std::string& foreignBytes) {
    const std::vector<std::string> lines = Lines(bytes);
    const std::vector<std::string> foreign = Lines(foreignBytes);
    if (!bytes.starts_with(foreignBytes) || !bytes.ends_with('\n') ||
        lines.size() != foreign.size() + 1 + kKeys || lines[foreign.size()] != "[ApplicationInfo]")
        return -1;
    std::vector<long> values;
    for (int k = 0; k < kKeys; ++k) {
        const std::string prefix = "Key" + std::to_string(k) + "=";
        const std::string& line = lines[foreign.size() + 1 + std::size_t(k)];
        if (!line.starts_with(prefix) || line.size() == prefix.size() ||
            line.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            return -1;
        const long value = std::stol(line.substr(prefix.size()));
        if (value % kStep != 0)
            return -1;
        values.push_back(value / kStep);
    }
    for (int k = 1; k < kKeys; ++k)
        if (values[std::size_t(k)] != values[std::size_t(k) - 1] &&
            values[std::size_t(k)] != values[std::size_t(k) - 1] - 1)
            return -1;
    return values.back();
}

TEST(ProfileConcurrency, KilledWriterLeavesAWholeFile) {
    TempFolder folder;
    const std::string file = folder / "p.ini";
    // A megabyte of foreign lines make each write long enough for a kill to land inside it.
    std::string initial = kForeign;
    for (int i = 0; initial.size() < (1u << 20); ++i)
        initial += "Line" + std::to_string(i) + "=some foreign text that must survive\n";
    const std::string foreign = initial;
    initial += "[ApplicationInfo]\n";
    for (int k = 0; k < kKeys; ++k)
        initial += "Key" + std::to_string(k) + "=0\n";
    WriteBytes(file, initial);

    std::mt19937 random(7);
    long generation = 0;
    for (int round = 0; round < 25; ++round) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            // Saves in a loop, each generation longer in digits now and then, so that the file's
            // size changes too.
            for (long g = generation + 1;; ++g)
                for (int k = 0; k < kKeys; ++k)
                    WritePrivateProfileStringA("ApplicationInfo",
                                               ("Key" + std::to_string(k)).c_str(),
                                               std::to_string(g * kStep).c_str(), file.c_str());
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5 + random() % 60));
        ASSERT_EQ(kill(pid, SIGKILL), 0);
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status));

        const std::string bytes = ReadBytes(file).value();
        const long found = Generation(bytes, foreign);
        ASSERT_GE(found, 0) << "round " << round << ": the file is broken, " << bytes.size()
                            << " bytes";
        EXPECT_GE(found, generation) << "no finished write is undone";
        generation = found;
        EXPECT_EQ(Read(file, "ApplicationInfo", "Key14"), std::to_string(found * kStep));
    }
    // A writer after the killed ones cleans up what they left behind.
    ASSERT_TRUE(WritePrivateProfileStringA("ApplicationInfo", "Key0", "1", file.c_str()));
    EXPECT_EQ(folder.Names(), std::vector<std::string>{"p.ini"});
}

} // namespace
