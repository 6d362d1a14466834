// libNorvPatchTlsBundle.so: TLS for the library's own HTTP client (TlsPart.h) when the user
// names a CA bundle (CURL_CA_BUNDLE, SSL_CERT_FILE), on GnuTLS, loaded by libNorvPatch.so only
// when the first such https URL is fetched. GnuTLS shares Nettle with the library (already in
// the process) and costs about a third of OpenSSL's loading time and half its memory, and parses
// a bundle of the system's size in a third of the time (bench/README.md). It has no lazy look-up
// of the system's hashed folder, so the system's store stays with the OpenSSL part.
//
// One set of credentials per bundle, made on first use and kept while the file is unchanged, until
// the library lets the part go (norvpatch_release_tls) when no connection is left.
#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <gnutls/gnutls.h>
#include <gnutls/x509.h>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

#include "norvpatch/TlsPart.h"
#include "norvpatch/TlsSessions.h"
#include "norvpatch/TlsTrust.h"

namespace norvpatch {

namespace {

std::string Stamp(const std::string& path) {
    struct stat st {};
    if (stat(path.c_str(), &st) != 0)
        return "-";
    return std::to_string(st.st_size) + ":" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

struct Kept {
    std::string stamp;
    gnutls_certificate_credentials_t credentials = nullptr;
    // Those made for the file's earlier contents, which transfers may still be using.
    std::vector<gnutls_certificate_credentials_t> retired;
};

std::mutex g_mutex;
// Not destroyed at exit, as GnuTLS's own state (a transfer may end during exit): the process's
// end frees them, or Release when the part is let go.
std::map<std::string, Kept>* g_kept = new std::map<std::string, Kept>;
// Streams not yet destroyed: the credentials stay while any is.
std::atomic<int> g_streams{0};

// The credentials trusting that bundle; null with *error when they cannot be made. A bundle that
// cannot be read trusts nothing: the handshake then fails as untrusted.
// *stamp: the bundle's stamp they were made for.
gnutls_certificate_credentials_t CredentialsFor(const std::string& bundle, std::string* stamp,
                                                std::string* error) {
    *stamp = Stamp(bundle);
    std::lock_guard lock(g_mutex);
    Kept& k = (*g_kept)[bundle];
    if (k.credentials && k.stamp == *stamp)
        return k.credentials;
    gnutls_certificate_credentials_t c = nullptr;
    if (gnutls_certificate_allocate_credentials(&c) != GNUTLS_E_SUCCESS) {
        *error = "TLS cannot be set up";
        return nullptr;
    }
    gnutls_certificate_set_x509_trust_file(c, bundle.c_str(), GNUTLS_X509_FMT_PEM);
    // The older credentials may be in use by a running transfer: they are kept, not freed.
    if (k.credentials)
        k.retired.push_back(k.credentials);
    k.credentials = c;
    k.stamp = *stamp;
    return c;
}

class Stream final : public TlsStream {
public:
    // GnuTLS keeps the host's name by its address, for as long as the session lasts: the
    // stream holds it.
    Stream(gnutls_session_t session, std::string host, std::string trust, std::string sessionKey)
        : m_session(session), m_host(std::move(host)), m_trust(std::move(trust)),
          m_sessionKey(std::move(sessionKey)) {
        // The certificate checked against the host's name, or its address (GnuTLS matches an
        // address against the certificate's IP addresses).
        gnutls_session_set_verify_cert(m_session, m_host.c_str(), 0);
        ++g_streams;
    }
    ~Stream() override {
        KeepSession();
        gnutls_deinit(m_session);
        --g_streams;
    }

    long Handshake() override {
        const int r = gnutls_handshake(m_session);
        if (r == GNUTLS_E_SUCCESS) {
            m_verified = true;
            return 1;
        }
        if (r == GNUTLS_E_CERTIFICATE_VERIFICATION_ERROR) {
            m_rejected = true;
            gnutls_datum_t text{};
            if (gnutls_certificate_verification_status_print(
                    gnutls_session_get_verify_cert_status(m_session), GNUTLS_CRT_X509, &text, 0) ==
                GNUTLS_E_SUCCESS) {
                m_error.assign(reinterpret_cast<const char*>(text.data), text.size);
                gnutls_free(text.data);
            }
            return kFailed;
        }
        return Outcome(r);
    }
    long Read(char* into, std::size_t room) override {
        const ssize_t n = gnutls_record_recv(m_session, into, room);
        return n >= 0 ? long(n) : Outcome(int(n));
    }
    long Write(const char* data, std::size_t size) override {
        const ssize_t n = gnutls_record_send(m_session, data, size);
        return n >= 0 ? long(n) : Outcome(int(n));
    }
    bool Pending() const override { return gnutls_record_check_pending(m_session) > 0; }
    bool CertificateRejected() const override { return m_rejected; }
    std::string Error() const override { return m_error; }
    std::string Trust() const override { return m_trust; }

private:
    // After TLS 1.2, a session can be resumed only once the server has sent a ticket, which it
    // does after the handshake: by the connection's end the client has read it, if it came.
    void KeepSession() {
        if (!m_verified || (gnutls_protocol_get_version(m_session) == GNUTLS_TLS1_3 &&
                            !(gnutls_session_get_flags(m_session) & GNUTLS_SFLAGS_SESSION_TICKET)))
            return;
        gnutls_datum_t data{};
        if (gnutls_session_get_data2(m_session, &data) != GNUTLS_E_SUCCESS)
            return;
        std::string kept(reinterpret_cast<const char*>(data.data), data.size);
        explicit_bzero(data.data, data.size);
        gnutls_free(data.data);
        TlsSessions::Get().Keep(m_sessionKey, std::move(kept));
    }

    long Outcome(int r) {
        if (r == GNUTLS_E_AGAIN || r == GNUTLS_E_INTERRUPTED)
            return gnutls_record_get_direction(m_session) == 0 ? kWantRead : kWantWrite;
        if (r == GNUTLS_E_PREMATURE_TERMINATION)
            m_error = "closed";
        else if ((r == GNUTLS_E_PULL_ERROR || r == GNUTLS_E_PUSH_ERROR) && errno == ECONNRESET)
            m_error = "reset";
        else
            m_error = gnutls_strerror(r);
        return kFailed;
    }

    gnutls_session_t m_session;
    const std::string m_host;
    std::string m_trust;
    const std::string m_sessionKey;
    bool m_verified = false;
    bool m_rejected = false;
    std::string m_error;
};

TlsStream* Open(int fd, const std::string& host, std::string* error) {
    const std::optional<NamedBundle> bundle = BundleFromEnvironment();
    if (!bundle) {
        *error = "no CA bundle is named";
        return nullptr;
    }
    std::string stamp;
    gnutls_certificate_credentials_t credentials = CredentialsFor(bundle->path, &stamp, error);
    if (!credentials)
        return nullptr;
    gnutls_session_t session = nullptr;
    if (gnutls_init(&session, GNUTLS_CLIENT | GNUTLS_NONBLOCK) != GNUTLS_E_SUCCESS) {
        *error = "TLS cannot be set up";
        return nullptr;
    }
    // The system's priorities, without what is older than TLS 1.2.
    const char* failed = nullptr;
    if (gnutls_set_default_priority_append(session, "-VERS-SSL3.0:-VERS-TLS1.0:-VERS-TLS1.1",
                                           &failed, 0) != GNUTLS_E_SUCCESS ||
        gnutls_credentials_set(session, GNUTLS_CRD_CERTIFICATE, credentials) != GNUTLS_E_SUCCESS ||
        (!IsAddress(host) && gnutls_server_name_set(session, GNUTLS_NAME_DNS, host.data(),
                                                    host.size()) != GNUTLS_E_SUCCESS)) {
        gnutls_deinit(session);
        *error = "TLS cannot be set up for " + host;
        return nullptr;
    }
    gnutls_transport_set_int(session, fd);
    std::string key = TlsSessions::Key(fd, host, bundle->path + '\n' + stamp);
    std::string resume = TlsSessions::Get().Take(key);
    // A session the server no longer knows is simply not resumed: the handshake is a full one.
    if (!resume.empty())
        gnutls_session_set_data(session, resume.data(), resume.size());
    TlsSessions::Wipe(resume);
    return new Stream(session, host, bundle->described, std::move(key));
}

// Frees the credentials and the kept sessions, so that nothing of the part's is left when it is
// unloaded; false, freeing nothing, while a stream is still open.
bool Release() {
    std::lock_guard lock(g_mutex);
    if (g_streams.load() != 0)
        return false;
    for (auto& [bundle, k] : *g_kept) {
        for (gnutls_certificate_credentials_t c : k.retired)
            gnutls_certificate_free_credentials(c);
        if (k.credentials)
            gnutls_certificate_free_credentials(k.credentials);
    }
    delete std::exchange(g_kept, nullptr);
    TlsSessions::Destroy();
    return true;
}

} // namespace

} // namespace norvpatch

extern "C" __attribute__((visibility("default"))) norvpatch::TlsStream*
norvpatch_open_tls(int fd, const std::string& host, std::string* error) {
    return norvpatch::Open(fd, host, error);
}

// Whether the part may be unloaded: true once its state is freed, when no stream is open. Called
// with no transfer running; nothing of the part's is used after it returns true.
extern "C" __attribute__((visibility("default"))) bool norvpatch_release_tls() {
    return norvpatch::Release();
}
