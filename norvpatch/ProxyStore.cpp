#include "norvpatch/ProxyStore.h"

#include <QDir>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

#include "norvpatch/IniText.h"
#include "norvpatch/Log.h"

namespace norvpatch {

namespace {
constexpr const char* kSection = "proxy";

struct ModeName {
    ProxySettings::Mode mode;
    const char* name;
};
constexpr ModeName kModes[] = {
    {ProxySettings::Mode::None, "none"},
    {ProxySettings::Mode::System, "system"},
    {ProxySettings::Mode::Manual, "manual"},
};

// A line-based file must not let a value start a line of its own.
std::string OneLine(const std::string& value) {
    std::string out;
    for (char c : value)
        if (static_cast<unsigned char>(c) >= 0x20)
            out += c;
    return out;
}

// A descriptor closed on every way out.
struct Descriptor {
    int fd = -1;
    Descriptor() = default;
    explicit Descriptor(int d) : fd(d) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd >= 0)
            close(fd);
    }
};

std::string Reason(const std::string& path, int error) {
    return path + ": " + std::strerror(error);
}

// The file's bytes, read as the feed readers read theirs: looked at before it is opened, opened
// without blocking, a regular file only, and no more than the limit. Nothing (with *why set,
// empty when there simply is no file) otherwise.
std::optional<std::string> ReadStore(const std::string& path, std::string* why) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0) {
        *why = errno == ENOENT ? "" : std::strerror(errno);
        return std::nullopt;
    }
    const auto tooLarge = "larger than " + std::to_string(kProxyFileLimit) + " bytes";
    if (!S_ISREG(st.st_mode)) {
        *why = "not a regular file";
        return std::nullopt;
    }
    if (std::uint64_t(st.st_size) > kProxyFileLimit) {
        *why = tooLarge;
        return std::nullopt;
    }
    // Non-blocking too, in case the name was swapped for something else since the look.
    const Descriptor file(open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (file.fd < 0) {
        *why = std::strerror(errno);
        return std::nullopt;
    }
    if (fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        *why = "not a regular file";
        return std::nullopt;
    }
    std::string text(kProxyFileLimit + 1, '\0');
    std::size_t got = 0;
    while (got < text.size()) {
        const ssize_t n = read(file.fd, text.data() + got, text.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *why = std::strerror(errno);
            return std::nullopt;
        }
        if (n == 0)
            break;
        got += std::size_t(n);
    }
    if (got > kProxyFileLimit) { // it grew since the look
        *why = tooLarge;
        return std::nullopt;
    }
    text.resize(got);
    return text;
}

// Makes folder and the folders above it that are missing, each for its owner only.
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

// A temporary file beside the store, removed on every way out unless it took the store's name.
class TempFile {
public:
    explicit TempFile(const std::string& folder) : m_path(folder + "/.proxy.ini-XXXXXX") {
        m_fd = mkostemp(m_path.data(), O_CLOEXEC); // 0600, a name nobody else holds
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (m_fd >= 0)
            close(m_fd);
        if (!m_renamed)
            unlink(m_path.c_str());
    }
    bool Opened() const { return m_fd >= 0; }
    const std::string& Path() const { return m_path; }

    bool Write(const std::string& text) {
        for (std::size_t done = 0; done < text.size();) {
            const ssize_t n = write(m_fd, text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            done += std::size_t(n);
        }
        return fsync(m_fd) == 0;
    }
    bool Close() {
        const int fd = m_fd;
        m_fd = -1;
        return close(fd) == 0;
    }
    // rename() replaces the name itself: a symbolic link there is replaced, not followed.
    bool RenameTo(const std::string& path) {
        m_renamed = rename(m_path.c_str(), path.c_str()) == 0;
        return m_renamed;
    }

private:
    std::string m_path;
    int m_fd = -1;
    bool m_renamed = false;
};
} // namespace

std::string ProxyFilePath() {
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // The base directory rules ignore a relative value.
    if (base.isEmpty() || QDir::isRelativePath(base))
        base = QDir::homePath() + "/.config";
    return (base + "/norvpatch/proxy.ini").toStdString();
}

ProxySettings LoadProxy() {
    ProxySettings proxy;
    const std::string path = ProxyFilePath();
    std::string why;
    const std::optional<std::string> text = ReadStore(path, &why);
    if (!text) {
        if (!why.empty())
            Log("proxy settings not read from " + Quoted(path) + ": " + why +
                "; the defaults are used");
        return proxy;
    }
    for (const IniSection& s : ParseIni(*text)) {
        if (s.name != kSection)
            continue;
        const std::string mode = s.Get("mode").value_or("");
        for (const ModeName& m : kModes)
            if (mode == m.name)
                proxy.mode = m.mode;
        proxy.host = s.Get("host").value_or("");
        bool ok = false;
        const int port = QString::fromStdString(s.Get("port").value_or("")).toInt(&ok);
        if (ok && port >= 1 && port <= 65535)
            proxy.port = port;
        proxy.user = s.Get("user").value_or("");
    }
    Log("proxy settings read from " + Quoted(path) + ": " + proxy.Describe());
    return proxy;
}

std::string SaveProxy(const ProxySettings& proxy) {
    const std::string path = ProxyFilePath();
    const std::string folder = path.substr(0, path.rfind('/'));
    std::string mode;
    for (const ModeName& m : kModes)
        if (proxy.mode == m.mode)
            mode = m.name;
    const std::string text = "; The patch library's proxy choice. The password is never stored.\n"
                             "[proxy]\nmode=" +
                             mode + "\nhost=" + OneLine(proxy.host) +
                             "\nport=" + std::to_string(proxy.port) +
                             "\nuser=" + OneLine(proxy.user) + "\n";
    std::string failure = MakeFolders(folder);
    if (failure.empty()) {
        TempFile file(folder);
        if (!file.Opened())
            failure = "cannot make a file in " + Reason(folder, errno);
        else if (!file.Write(text) || !file.Close())
            failure = "cannot write " + Reason(file.Path(), errno);
        else if (!file.RenameTo(path))
            failure = "cannot replace " + Reason(path, errno);
    }
    Log(failure.empty() ? "proxy settings saved to " + Quoted(path)
                        : "proxy settings not saved: " + failure);
    return failure;
}

} // namespace norvpatch
