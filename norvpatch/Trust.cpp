#include "norvpatch/Trust.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <cstdint>
#include <dlfcn.h>
// Nettle rather than OpenSSL: libcrypto alone cost every run of the driver about 1.5 MiB and
// 2 ms to load and relocate, and its first Ed25519 check another 2.4 MiB of configuration and
// provider tables. Nettle's SHA-256 uses the same SHA instructions (1.6 against 1.8 GB/s here).
#include <nettle/eddsa.h>
#include <nettle/sha2.h>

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

std::string LibraryFolder() {
    Dl_info info{};
    if (!dladdr(reinterpret_cast<void*>(&LibraryFolder), &info) || !info.dli_fname)
        return ".";
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath().toStdString();
}

std::string TrustedKeysPath() {
    return LibraryFolder() + "/" + kKeysFileName;
}

std::vector<std::string> LoadTrustedKeys(const std::string& path) {
    std::vector<std::string> keys;
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::ReadOnly)) {
        Log("trusted keys: cannot read " + Quoted(path));
        return keys;
    }
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        std::string key = FromBase64(line.toStdString());
        if (key.size() == 32)
            keys.push_back(std::move(key));
        else
            Log("trusted keys: skipped a line that is not an Ed25519 public key");
    }
    return keys;
}

bool VerifySignature(std::string_view message, std::string_view signatureText,
                     const std::vector<std::string>& keys) {
    const std::string sig = FromBase64(signatureText);
    if (sig.size() != ED25519_SIGNATURE_SIZE)
        return false;
    const auto bytes = [](std::string_view v) {
        return reinterpret_cast<const std::uint8_t*>(v.data());
    };
    for (const std::string& key : keys)
        if (key.size() == ED25519_KEY_SIZE &&
            ed25519_sha512_verify(bytes(key), message.size(), bytes(message), bytes(sig)) == 1)
            return true;
    return false;
}

} // namespace norvpatch
