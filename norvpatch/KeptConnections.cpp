#include "norvpatch/KeptConnections.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "norvpatch/SteadyClock.h"
#include "norvpatch/TlsTrust.h"

namespace norvpatch {

namespace {
// Longer than a run's pauses between its transfers (but Select Host, which waits for a person),
// shorter than most servers keep an idle connection: one a server or a router between dropped
// without a word would cost its request the connect timeout.
constexpr std::int64_t kIdleMs = 15000;
// A run speaks to a handful of servers.
constexpr std::size_t kMaxKept = 8;

// How a key names a CA bundle's trust (the bundle's part), before the bundle's path.
const std::string kBundleTrust = "bundle ";

// The trust an https connection's certificate is verified under, as the TLS parts choose it.
std::string TrustKey() {
    if (const std::optional<NamedBundle> bundle = BundleFromEnvironment()) {
        struct stat st {};
        std::string stamp = "-";
        if (stat(bundle->path.c_str(), &st) == 0)
            stamp = std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
                    std::to_string(st.st_mtim.tv_nsec);
        return kBundleTrust + bundle->path + " " + stamp;
    }
    const char* folder = std::getenv("SSL_CERT_DIR");
    return std::string("store ") + (folder ? folder : "");
}

// Whether the connection can carry another request: idle, and nothing has arrived on it. The
// server's end of it, a reset or bytes beyond the last answer all make it readable.
bool Usable(int fd) {
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) == 0;
}

struct Entry {
    std::string key;
    KeptConnection connection;
    std::int64_t sinceMs = 0;
};

class Store {
public:
    KeptConnection Take(const std::string& key) {
        std::vector<Entry> dropped; // closed outside the lock
        KeptConnection found;
        {
            std::lock_guard lock(m_mutex);
            const std::int64_t now = NowMs();
            for (auto it = m_kept.begin(); it != m_kept.end();) {
                if (now - it->sinceMs > kIdleMs || !Usable(it->connection.fd)) {
                    dropped.push_back(std::move(*it));
                    it = m_kept.erase(it);
                } else if (found.fd < 0 && it->key == key) {
                    found = std::move(it->connection);
                    it = m_kept.erase(it);
                } else {
                    ++it;
                }
            }
        }
        return found;
    }

    void Keep(const std::string& key, KeptConnection connection) {
        std::optional<Entry> dropped;
        std::lock_guard lock(m_mutex);
        if (m_kept.size() >= kMaxKept) {
            dropped = std::move(m_kept.front()); // the oldest
            m_kept.erase(m_kept.begin());
        }
        m_kept.push_back({key, std::move(connection), NowMs()});
    }

    // Those whose key ends with a trust starting with prefix, closed.
    void CloseTrusting(const std::string& prefix) {
        std::vector<Entry> dropped; // closed outside the lock
        std::lock_guard lock(m_mutex);
        for (auto it = m_kept.begin(); it != m_kept.end();) {
            const std::size_t line = it->key.rfind('\n');
            if (it->key.compare(line + 1, prefix.size(), prefix) == 0) {
                dropped.push_back(std::move(*it));
                it = m_kept.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    std::mutex m_mutex;
    std::vector<Entry> m_kept; // oldest first
};

Store& TheStore() {
    // Never destroyed, like the TLS parts' state: a transfer may end during the process's exit.
    static auto& store = *new Store;
    return store;
}
} // namespace

KeptConnection& KeptConnection::operator=(KeptConnection&& other) noexcept {
    if (this != &other) {
        Close();
        fd = std::exchange(other.fd, -1);
        tls = std::move(other.tls);
    }
    return *this;
}

void KeptConnection::Close() {
    tls.reset(); // before its socket
    if (fd >= 0)
        close(fd);
    fd = -1;
}

std::string ConnectionKey(const std::string& scheme, const std::string& host, int port,
                          const std::string& proxyHost, int proxyPort,
                          const std::string& proxyUser) {
    std::string key = scheme + "://" + host + ":" + std::to_string(port) + "\n";
    if (!proxyHost.empty())
        key += "proxy " + proxyHost + ":" + std::to_string(proxyPort) + " " + proxyUser;
    key += "\n";
    if (scheme == "https")
        key += TrustKey();
    return key;
}

KeptConnection TakeKeptConnection(const std::string& key) {
    return TheStore().Take(key);
}

void CloseKeptBundleConnections() {
    TheStore().CloseTrusting(kBundleTrust);
}

void KeepConnection(const std::string& key, KeptConnection connection) {
    if (connection.fd >= 0)
        TheStore().Keep(key, std::move(connection));
}

} // namespace norvpatch
