#include "norvpatch/Trust.h"

#include <QByteArray>
#include <QFileInfo>
#include <cstdint>
#include <dlfcn.h>
// Nettle rather than OpenSSL: libcrypto alone cost every run of the driver about 1.5 MiB and
// 2 ms to load and relocate, and its first Ed25519 check another 2.4 MiB of configuration and
// provider tables. Nettle's SHA-256 uses the same SHA instructions (1.6 against 1.8 GB/s here).
#include <nettle/eddsa.h>
#include <nettle/sha2.h>

#include "norvpatch/LocalFile.h"
#include "norvpatch/Log.h"

namespace norvpatch {

namespace {
constexpr const char* kKeysFileName = "norvpatch-trusted-keys.txt";

std::string FromBase64(std::string_view text) {
    const auto r =
        QByteArray::fromBase64Encoding(QByteArray(text.data(), qsizetype(text.size())).trimmed(),
                                       QByteArray::AbortOnBase64DecodingErrors);
    return r ? r.decoded.toStdString() : std::string();
}
} // namespace

struct Sha256::State {
    sha256_ctx ctx;
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {
    sha256_init(&m_state->ctx);
}

Sha256::~Sha256() = default;

void Sha256::Update(const void* data, std::size_t size) {
    sha256_update(&m_state->ctx, size, static_cast<const std::uint8_t*>(data));
}

std::string Sha256::Hex() {
    std::uint8_t digest[SHA256_DIGEST_SIZE];
    sha256_digest(&m_state->ctx, SHA256_DIGEST_SIZE, digest);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < SHA256_DIGEST_SIZE; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string FolderOfLoadedFile(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname || !*info.dli_fname)
        return "";
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath().toStdString();
}

std::string LibraryFolder() {
    return FolderOfLoadedFile(reinterpret_cast<const void*>(&LibraryFolder));
}

std::string TrustedKeysPath() {
    const std::string folder = LibraryFolder();
    // Never the working folder's keys instead: whoever chose it would choose what is trusted.
    return folder.empty() ? "" : folder + "/" + kKeysFileName;
}

TrustedKeys LoadTrustedKeys(const std::string& path) {
    TrustedKeys out;
    if (path.empty()) {
        out.problem = "the library's own folder cannot be found, so no key is trusted";
        Log("trusted keys: " + out.problem);
        return out;
    }
    const LocalRead file = ReadRegularFile(path, kTrustedKeysLimit);
    if (!file.ok) {
        out.problem = "the trusted keys " + Quoted(path) + " cannot be read: " +
                      (file.missing ? std::string("no such file") : file.error);
        Log("trusted keys: " + out.problem);
        return out;
    }
    std::string_view text = file.text;
    while (!text.empty()) {
        const std::size_t eol = text.find('\n');
        const std::string line =
            QByteArray::fromStdString(std::string(text.substr(0, eol))).trimmed().toStdString();
        text.remove_prefix(eol == std::string_view::npos ? text.size() : eol + 1);
        if (line.empty() || line[0] == '#')
            continue;
        std::string key = FromBase64(line);
        if (key.size() == ED25519_KEY_SIZE)
            out.keys.push_back(std::move(key));
        else
            Log("trusted keys: skipped a line that is not an Ed25519 public key");
    }
    return out;
}

bool VerifySignature(std::string_view message, std::string_view signature, std::string_view key) {
    if (signature.size() != ED25519_SIGNATURE_SIZE || key.size() != ED25519_KEY_SIZE)
        return false;
    const auto bytes = [](std::string_view v) {
        return reinterpret_cast<const std::uint8_t*>(v.data());
    };
    return ed25519_sha512_verify(bytes(key), message.size(), bytes(message), bytes(signature)) == 1;
}

} // namespace norvpatch
