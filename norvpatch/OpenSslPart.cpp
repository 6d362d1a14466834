// libNorvPatchTls.so: TLS for the library's own HTTP client (TlsPart.h), on OpenSSL's libssl,
// for the system's store (looked up lazily, issuer by issuer, in its hashed folder); loaded by
// libNorvPatch.so only when the first such https URL is fetched. A named bundle goes to the
// GnuTLS part (GnuTlsPart.cpp), which loads and parses one in a third of the time.
//
// One SSL_CTX per trust source, made on first use and kept: a bundle file is parsed once (and
// again only when its size or modification time changes); the system's store is a hashed folder
// (X509_LOOKUP_hash_dir), where the verification reads only the files of the issuers it needs.
#include <arpa/inet.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>

#include "norvpatch/TlsPart.h"
#include "norvpatch/TlsSessions.h"
#include "norvpatch/TlsTrust.h"

namespace norvpatch {

namespace {

struct TrustSource {
    std::string bundle; // a PEM file, or "" for the folder
    std::string folder;
    std::string described;
};

std::string Env(const char* name) {
    const char* v = std::getenv(name);
    return v ? v : "";
}

// The bundle named in the environment, else the system's store.
TrustSource TrustFromEnvironment() {
    TrustSource t;
    if (const std::optional<NamedBundle> bundle = BundleFromEnvironment()) {
        t.bundle = bundle->path;
        t.described = bundle->described;
        return t;
    }
    const std::string dir = Env(X509_get_default_cert_dir_env());
    t.folder = dir.empty() ? X509_get_default_cert_dir() : dir;
    t.described =
        "the system's store " + t.folder +
        (dir.empty() ? "" : std::string(" (from ") + X509_get_default_cert_dir_env() + ")");
    return t;
}

std::string Stamp(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return "-";
    return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

struct CtxFree {
    void operator()(SSL_CTX* c) const { SSL_CTX_free(c); }
};

// The context for that trust, made once; null with *error when it cannot be made. *keptAs: what
// it is kept under (the source and the bundle's stamp).
SSL_CTX* ContextFor(const TrustSource& trust, std::string* keptAs, std::string* error) {
    static std::mutex mutex;
    struct Kept {
        std::string stamp;
        std::unique_ptr<SSL_CTX, CtxFree> ctx;
    };
    // Never destroyed: OpenSSL cleans up at exit on its own, and a context freed after that
    // would be freed into a library that is gone.
    static auto& contexts = *new std::map<std::string, Kept>;
    const std::string key = trust.bundle.empty() ? "dir:" + trust.folder : "file:" + trust.bundle;
    const std::string stamp = trust.bundle.empty() ? "" : Stamp(trust.bundle);
    *keptAs = key + '\n' + stamp;
    std::lock_guard lock(mutex);
    Kept& kept = contexts[key];
    if (kept.ctx && kept.stamp == stamp)
        return kept.ctx.get();
    std::unique_ptr<SSL_CTX, CtxFree> ctx(SSL_CTX_new(TLS_client_method()));
    if (!ctx) {
        *error = "TLS cannot be set up";
        return nullptr;
    }
    SSL_CTX_set_min_proto_version(ctx.get(), TLS1_2_VERSION);
    SSL_CTX_set_verify(ctx.get(), SSL_VERIFY_PEER, nullptr);
    // Sessions are resumed through TlsSessions, not OpenSSL's own cache.
    SSL_CTX_set_session_cache_mode(ctx.get(), SSL_SESS_CACHE_OFF);
    // A bundle that cannot be read trusts nothing: the handshake then fails as untrusted.
    if (!trust.bundle.empty())
        SSL_CTX_load_verify_file(ctx.get(), trust.bundle.c_str());
    else
        SSL_CTX_load_verify_dir(ctx.get(), trust.folder.c_str());
    ERR_clear_error();
    kept.stamp = stamp;
    kept.ctx = std::move(ctx);
    return kept.ctx.get();
}

class Stream final : public TlsStream {
public:
    Stream(SSL* ssl, TrustSource trust, std::string sessionKey)
        : m_ssl(ssl), m_trust(std::move(trust)), m_sessionKey(std::move(sessionKey)) {}
    ~Stream() override {
        KeepSession();
        SSL_free(m_ssl);
    }

    long Handshake() override {
        ERR_clear_error();
        const int r = SSL_connect(m_ssl);
        if (r != 1)
            return Outcome(r, true);
        m_verified = SSL_get_verify_result(m_ssl) == X509_V_OK;
        return 1;
    }
    long Read(char* into, std::size_t room) override {
        ERR_clear_error();
        std::size_t n = 0;
        const int r = SSL_read_ex(m_ssl, into, room, &n);
        if (r == 1)
            return long(n);
        if (SSL_get_error(m_ssl, r) == SSL_ERROR_ZERO_RETURN)
            return 0;
        return Outcome(r, false);
    }
    long Write(const char* data, std::size_t size) override {
        ERR_clear_error();
        std::size_t n = 0;
        const int r = SSL_write_ex(m_ssl, data, size, &n);
        return r == 1 ? long(n) : Outcome(r, false);
    }
    bool Pending() const override { return SSL_has_pending(m_ssl) == 1; }
    bool CertificateRejected() const override { return m_rejected; }
    std::string Error() const override { return m_error; }
    std::string Trust() const override { return m_trust.described; }

private:
    // A TLS 1.3 server sends its ticket after the handshake: by the connection's end the client
    // has read it, if it came.
    void KeepSession() {
        SSL_SESSION* session = m_verified ? SSL_get1_session(m_ssl) : nullptr;
        if (!session)
            return;
        const int size = SSL_SESSION_is_resumable(session) ? i2d_SSL_SESSION(session, nullptr) : 0;
        if (size > 0) {
            std::string kept(std::size_t(size), '\0');
            auto* out = reinterpret_cast<unsigned char*>(kept.data());
            if (i2d_SSL_SESSION(session, &out) == size)
                TlsSessions::Get().Keep(m_sessionKey, std::move(kept));
            else
                TlsSessions::Wipe(kept);
        }
        SSL_SESSION_free(session);
    }

    long Outcome(int r, bool handshake) {
        switch (SSL_get_error(m_ssl, r)) {
        case SSL_ERROR_WANT_READ:
            return kWantRead;
        case SSL_ERROR_WANT_WRITE:
            return kWantWrite;
        case SSL_ERROR_SYSCALL:
            m_error = errno == ECONNRESET ? "reset" : errno ? std::strerror(errno) : "closed";
            break;
        default: {
            const unsigned long e = ERR_peek_last_error();
            if (ERR_GET_REASON(e) == SSL_R_UNEXPECTED_EOF_WHILE_READING) {
                m_error = "closed";
                break;
            }
            char text[256];
            ERR_error_string_n(e, text, sizeof text);
            m_error = e ? text : "the TLS connection failed";
            break;
        }
        }
        m_rejected = handshake && SSL_get_verify_result(m_ssl) != X509_V_OK;
        if (m_rejected)
            m_error = X509_verify_cert_error_string(SSL_get_verify_result(m_ssl));
        return kFailed;
    }

    SSL* m_ssl;
    TrustSource m_trust;
    const std::string m_sessionKey;
    bool m_verified = false;
    bool m_rejected = false;
    std::string m_error;
};

TlsStream* Open(int fd, const std::string& host, std::string* error) {
    TrustSource trust = TrustFromEnvironment();
    std::string trustKey;
    SSL_CTX* ctx = ContextFor(trust, &trustKey, error);
    if (!ctx)
        return nullptr;
    SSL* ssl = SSL_new(ctx);
    if (!ssl || SSL_set_fd(ssl, fd) != 1) {
        SSL_free(ssl);
        *error = "TLS cannot be set up";
        return nullptr;
    }
    X509_VERIFY_PARAM* param = SSL_get0_param(ssl);
    X509_VERIFY_PARAM_set_hostflags(param, X509_CHECK_FLAG_NO_PARTIAL_WILDCARDS);
    const bool address = IsAddress(host);
    if ((address ? X509_VERIFY_PARAM_set1_ip_asc(param, host.c_str())
                 : X509_VERIFY_PARAM_set1_host(param, host.c_str(), 0)) != 1 ||
        (!address && SSL_set_tlsext_host_name(ssl, host.c_str()) != 1)) {
        SSL_free(ssl);
        *error = "TLS cannot be set up for " + host;
        return nullptr;
    }
    SSL_set_connect_state(ssl);
    std::string key = TlsSessions::Key(fd, host, trustKey);
    std::string resume = TlsSessions::Get().Take(key);
    if (!resume.empty()) {
        // A session the server no longer knows is simply not resumed: the handshake is a full one.
        const auto* in = reinterpret_cast<const unsigned char*>(resume.data());
        if (SSL_SESSION* session = d2i_SSL_SESSION(nullptr, &in, long(resume.size()))) {
            SSL_set_session(ssl, session);
            SSL_SESSION_free(session);
        }
        TlsSessions::Wipe(resume);
    }
    return new Stream(ssl, std::move(trust), std::move(key));
}

} // namespace

} // namespace norvpatch

extern "C" __attribute__((visibility("default"))) norvpatch::TlsStream*
norvpatch_open_tls(int fd, const std::string& host, std::string* error) {
    return norvpatch::Open(fd, host, error);
}
