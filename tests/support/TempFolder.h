// What the tests share for files: a fresh folder for one test, removed with its contents
// afterwards, and whole files read and written byte for byte.
#pragma once

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

// The bytes of the file at path, or nullopt when it cannot be opened.
inline std::optional<std::string> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Replaces the file at path with bytes; false when that failed.
inline bool WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    out.close();
    return bool(out);
}

// lstat of path (a link itself, not its target), or nullopt when there is nothing there.
inline std::optional<struct stat> StatOf(const std::string& path) {
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return st;
}

class TempFolder {
public:
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "pd-test-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a temporary folder";
            std::abort(); // every later step would work on a folder that is not there
        }
        path_ = pattern;
    }
    ~TempFolder() {
        // A test may have taken the folder's rights away; give them back so that it all goes.
        std::error_code ignored;
        std::filesystem::permissions(path_, std::filesystem::perms::all, ignored);
        std::filesystem::remove_all(path_, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::filesystem::path& Path() const { return path_; }
    std::string operator/(const std::string& name) const { return (path_ / name).string(); }

    // Writes a file in the folder (name relative to it) and gives it mode.
    void Write(const std::string& name, const std::string& bytes,
               std::filesystem::perms mode = std::filesystem::perms(0644)) const {
        if (!WriteBytes(*this / name, bytes))
            ADD_FAILURE() << "cannot write " << name;
        std::filesystem::permissions(*this / name, mode);
    }

    // The names in the folder, sorted.
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(path_))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::filesystem::path path_;
};
