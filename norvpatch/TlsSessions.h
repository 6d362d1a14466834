// The TLS sessions servers let the client resume, kept for the rest of the process, so that the
// next connection to the same server skips the certificate exchange: a run fetches the
// catalogue, its signature, the host list and the patch over one connection each, and only the
// first needs a full handshake. Header only, for both TLS parts (each keeps its own).
//
// A session is kept only after a handshake whose certificate was verified, and under a key made
// of the host name it was verified for, the socket's peer (the server, or the proxy of a tunnel)
// and the trust it was verified under (the part's context for that bundle or folder, which is
// made anew when a bundle's file changes): a session is never offered to another name, nor after
// the trust changed. Each is taken when offered, as a TLS 1.3 ticket is meant for one use; the
// connection that resumes keeps the newer ticket the server gives it. Their bytes hold the
// session's resumption secret and are wiped when let go.
#pragma once

#include <arpa/inet.h>
#include <map>
#include <mutex>
#include <netinet/in.h>
#include <string.h>
#include <string>
#include <sys/socket.h>
#include <utility>

namespace norvpatch {

class TlsSessions {
public:
    static TlsSessions& Get() { return *Slot(); }

    // Frees the store with what it keeps, when the part holding it is about to be unloaded and
    // no connection can ask it again; Get must not be called after.
    static void Destroy() {
        if (TlsSessions* s = std::exchange(Slot(), nullptr)) {
            s->Clear();
            delete s;
        }
    }

    // The key for a connection on fd to host under trust (what the part's context for it is
    // kept under: the bundle or folder, and the bundle file's stamp); "" when the peer cannot be
    // named, and then nothing is kept or offered.
    static std::string Key(int fd, const std::string& host, const std::string& trust) {
        sockaddr_storage peer{};
        socklen_t size = sizeof peer;
        if (getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &size) != 0)
            return "";
        char address[INET6_ADDRSTRLEN] = {};
        unsigned port = 0;
        if (peer.ss_family == AF_INET) {
            const auto* in = reinterpret_cast<const sockaddr_in*>(&peer);
            inet_ntop(AF_INET, &in->sin_addr, address, sizeof address);
            port = ntohs(in->sin_port);
        } else if (peer.ss_family == AF_INET6) {
            const auto* in = reinterpret_cast<const sockaddr_in6*>(&peer);
            inet_ntop(AF_INET6, &in->sin6_addr, address, sizeof address);
            port = ntohs(in->sin6_port);
        } else {
            return "";
        }
        return host + '\n' + address + '\n' + std::to_string(port) + '\n' + trust;
    }

    // The session kept under key, removed from the store; "" when there is none.
    std::string Take(const std::string& key) {
        std::lock_guard lock(m_mutex);
        const auto it = m_kept.find(key);
        if (key.empty() || it == m_kept.end())
            return "";
        std::string data = std::move(it->second);
        m_kept.erase(it);
        return data;
    }

    void Keep(const std::string& key, std::string data) {
        if (key.empty() || data.empty())
            return;
        std::lock_guard lock(m_mutex);
        // A process talks to a handful of servers; a bound keeps a long one from growing.
        if (m_kept.size() >= kMaxKept && !m_kept.count(key))
            Clear();
        std::string& slot = m_kept[key];
        Wipe(slot);
        slot = std::move(data);
    }

    static void Wipe(std::string& s) {
        if (!s.empty())
            explicit_bzero(s.data(), s.size());
        s.clear();
    }

private:
    static constexpr std::size_t kMaxKept = 32;

    static TlsSessions*& Slot() {
        // Not destroyed at exit, like the TLS library's own state: a transfer may end during
        // exit. Only Destroy frees it.
        static TlsSessions* sessions = new TlsSessions;
        return sessions;
    }

    void Clear() {
        for (auto& [key, data] : m_kept)
            Wipe(data);
        m_kept.clear();
    }

    std::mutex m_mutex;
    std::map<std::string, std::string> m_kept;
};

} // namespace norvpatch
