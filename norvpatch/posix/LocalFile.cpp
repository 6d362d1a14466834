#include "norvpatch/LocalFile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

#include "norvpatch/OpenFile.h"
#include "norvpatch/UrlReference.h"
#include "norvpatch/posix/UniqueFd.h"

namespace norvpatch {

namespace {
bool Absolute(const char* path) {
    return path && path[0] == '/';
}

// The home folder as $HOME says, "/" when it is unset or empty.
std::string Home() {
    const char* home = std::getenv("HOME");
    return home && *home ? CleanPath(home) : "/";
}
} // namespace

std::string CleanPath(std::string_view path) {
    const bool rooted = !path.empty() && path[0] == '/';
    std::vector<std::string_view> parts;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view part = path.substr(0, slash);
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
        if (part.empty() || part == ".")
            continue;
        if (part == ".." && !parts.empty() && parts.back() != "..")
            parts.pop_back();
        else if (part != ".." || !rooted)
            parts.push_back(part);
    }
    std::string out = rooted ? "/" : "";
    for (std::size_t i = 0; i < parts.size(); ++i)
        out.append(i ? "/" : "").append(parts[i]);
    return out.empty() ? "." : out;
}

std::string SystemSpelling(std::string path) {
    return path;
}

std::string AbsolutePath(const std::string& path) {
    if (Absolute(path.c_str()))
        return CleanPath(path);
    std::string here(256, '\0');
    while (!getcwd(here.data(), here.size())) {
        if (errno != ERANGE)
            return CleanPath(path);
        here.resize(here.size() * 2);
    }
    here.resize(std::strlen(here.c_str()));
    return CleanPath(here + "/" + path);
}

std::string UserBaseFolder(UserFolder which) {
    const char* variable = which == UserFolder::Config ? "XDG_CONFIG_HOME" : "XDG_STATE_HOME";
    const char* belowHome = which == UserFolder::Config ? ".config" : ".local/state";
    const char* base = std::getenv(variable);
    // The base directory rules ignore a relative value.
    if (!Absolute(base))
        return Home() + "/" + belowHome;
    return base;
}

LocalRead ReadRegularFile(const std::string& path, std::size_t limit) {
    LocalRead r;
    OpenedRegularFile opened = OpenRegularFile(path);
    if (!opened.file.IsOpen()) {
        r.missing = opened.missing;
        r.error = opened.error;
        return r;
    }
    if (opened.size > limit) {
        r.error = "larger than " + std::to_string(limit) + " bytes";
        return r;
    }
    r.text.resize(std::size_t(opened.size));
    std::size_t have = 0;
    char extra = 0;
    for (;;) {
        // One byte past the size seen: a file that grew since is caught, not cut.
        const bool full = have == r.text.size();
        const std::int64_t n =
            full ? opened.file.ReadAt(have, &extra, 1, r.error)
                 : opened.file.ReadAt(have, r.text.data() + have, r.text.size() - have, r.error);
        if (n < 0)
            break;
        if (n == 0) {
            r.text.resize(have);
            r.ok = true;
            break;
        }
        if (full) {
            r.error = "changed while it was read";
            break;
        }
        have += std::size_t(n);
    }
    if (!r.ok)
        r.text.clear();
    return r;
}

namespace {
std::string Reason(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

// Makes folder and the folders above it that are missing, each for its owner only. mkdir's own
// mode rather than a narrower umask: the umask is the whole process's, other threads included.
std::string MakeFolders(const std::string& folder) {
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        struct stat st {};
        if (stat(part.c_str(), &st) != 0 && mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return "cannot make the folder " + Reason(part, errno);
        if (end == std::string::npos)
            return "";
    }
}

// A temporary file beside the one it replaces, removed on every way out unless it took its name.
class TempFile {
public:
    explicit TempFile(std::string pattern) : m_path(std::move(pattern)) {
        m_fd.Reset(mkostemp(m_path.data(), O_CLOEXEC)); // 0600 whatever the umask, a fresh name
        m_made = m_fd.Valid();
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        m_fd.Reset();
        if (m_made && !m_renamed)
            unlink(m_path.c_str());
    }
    bool Opened() const { return m_fd.Valid(); }
    const std::string& Path() const { return m_path; }

    bool Write(std::string_view text) {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = write(m_fd.Get(), text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            done += std::size_t(n);
        }
        return fsync(m_fd.Get()) == 0;
    }
    bool Close() { return m_fd.Close(); }
    // rename() replaces the name itself: a symbolic link there is replaced, not followed.
    bool RenameTo(const std::string& path) {
        m_renamed = rename(m_path.c_str(), path.c_str()) == 0;
        return m_renamed;
    }

private:
    std::string m_path;
    posix::UniqueFd m_fd;
    bool m_made = false;
    bool m_renamed = false;
};
} // namespace

bool WriteFileAtomically(const std::string& path, std::string_view text, std::string& error,
                         bool makeFolders) {
    const std::string whole = AbsolutePath(path);
    const std::size_t slash = whole.rfind('/');
    const std::string folder = slash == 0 ? "/" : whole.substr(0, slash);
    const std::string name = path.substr(path.rfind('/') + 1);
    if (makeFolders) {
        error = MakeFolders(folder);
        if (!error.empty())
            return false;
    }
    TempFile file((folder == "/" ? "" : folder) + "/." + name + ".XXXXXX");
    if (!file.Opened())
        error = "cannot make a file in " + Reason(folder, errno);
    else if (!file.Write(text) || !file.Close())
        error = "cannot write " + Reason(file.Path(), errno);
    else if (!file.RenameTo(path))
        error = "cannot replace " + Reason(path, errno);
    else
        return true;
    return false;
}

PathLook LookAt(const std::string& path) {
    PathLook look;
    struct stat st {};
    if (path.empty() || stat(path.c_str(), &st) != 0)
        return look;
    look.exists = true;
    look.folder = S_ISDIR(st.st_mode);
    look.writable = access(path.c_str(), W_OK) == 0;
    return look;
}

std::string TempFolder() {
    const char* tmp = std::getenv("TMPDIR");
    const std::string folder = AbsolutePath(tmp && *tmp ? tmp : "/tmp");
    return folder.size() > 1 && folder.back() == '/' ? folder.substr(0, folder.size() - 1) : folder;
}

bool MakeFolderPath(const std::string& folder) {
    const std::string whole = AbsolutePath(folder);
    for (std::size_t end = whole.find('/', 1);; end = whole.find('/', end + 1)) {
        const std::string part = whole.substr(0, end);
        if (mkdir(part.c_str(), 0777) != 0 && errno != EEXIST && !LookAt(part).folder)
            return false;
        if (end == std::string::npos)
            return LookAt(whole).folder;
    }
}

std::optional<std::string> LocalPathOfFileUrl(std::string_view url) {
    const std::optional<FileUrlParts> parts = SplitFileUrl(url);
    if (!parts)
        return std::nullopt;
    return parts->host.empty() ? parts->path : "//" + parts->host + parts->path;
}

namespace {
std::int64_t Nanoseconds(const timespec& t) {
    return std::int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}
} // namespace

std::optional<FileStatus> StatusOf(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return std::nullopt;
    FileStatus s;
    s.regular = S_ISREG(st.st_mode);
    s.device = std::uint64_t(st.st_dev);
    s.file = std::uint64_t(st.st_ino);
    s.size = std::uint64_t(st.st_size);
    s.modifiedNs = Nanoseconds(st.st_mtim);
    s.changedNs = Nanoseconds(st.st_ctim);
    return s;
}

std::vector<std::string> NamesInFolder(const std::string& folder) {
    std::vector<std::string> names;
    DIR* dir = opendir(folder.c_str());
    if (!dir)
        return names;
    while (const dirent* e = readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..")
            names.emplace_back(name);
    }
    closedir(dir);
    return names;
}

bool RemoveFile(const std::string& path) {
    return unlink(path.c_str()) == 0;
}

} // namespace norvpatch
