#include "norvpatch/Trust.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <dlfcn.h>
// SHA256_Init and its kin are deprecated in favour of EVP, but EVP's first digest loads
// OpenSSL's configuration and provider tables (about 2 MiB and 1.5 ms); the low-level calls run
// the same assembly without them, and a folder feed then needs no EVP at all.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/evp.h>
#include <openssl/sha.h>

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
    SHA256_CTX ctx;
};

Sha256::Sha256() : m_state(std::make_unique<State>()) {
    SHA256_Init(&m_state->ctx);
}

Sha256::~Sha256() = default;

void Sha256::Update(const void* data, std::size_t size) {
    SHA256_Update(&m_state->ctx, data, size);
}

std::string Sha256::Hex() {
    unsigned char digest[SHA256_DIGEST_LENGTH];
    SHA256_Final(digest, &m_state->ctx);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < SHA256_DIGEST_LENGTH; ++i) {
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
    if (sig.size() != 64)
        return false;
    for (const std::string& key : keys) {
        EVP_PKEY* pkey = EVP_PKEY_new_raw_public_key(
            EVP_PKEY_ED25519, nullptr, reinterpret_cast<const unsigned char*>(key.data()),
            key.size());
        if (!pkey)
            continue;
        EVP_MD_CTX* ctx = EVP_MD_CTX_new();
        const bool ok =
            EVP_DigestVerifyInit(ctx, nullptr, nullptr, nullptr, pkey) == 1 &&
            EVP_DigestVerify(ctx, reinterpret_cast<const unsigned char*>(sig.data()), sig.size(),
                             reinterpret_cast<const unsigned char*>(message.data()),
                             message.size()) == 1;
        EVP_MD_CTX_free(ctx);
        EVP_PKEY_free(pkey);
        if (ok)
            return true;
    }
    return false;
}

} // namespace norvpatch
