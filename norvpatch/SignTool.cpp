// norvpatch-sign: the publisher's side of the catalogue signature.
//   norvpatch-sign keygen PRIVATE.pem KEYS.txt   new Ed25519 key; PRIVATE.pem (mode 0600) and
//                                                 its public key as the one line of KEYS.txt
//   norvpatch-sign sign PRIVATE.pem FILE          writes FILE.sig (base64 of the signature)
//   norvpatch-sign pubkey PRIVATE.pem             prints the public key line for a keys file
// Exit status 0 on success, 1 with a message on standard error otherwise.
#include <QByteArray>
#include <QFile>
#include <cstdio>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <string>
#include <sys/stat.h>

namespace {
int Fail(const std::string& message) {
    std::fprintf(stderr, "norvpatch-sign: %s\n", message.c_str());
    return 1;
}

EVP_PKEY* ReadKey(const char* path) {
    FILE* f = std::fopen(path, "r");
    if (!f)
        return nullptr;
    EVP_PKEY* key = PEM_read_PrivateKey(f, nullptr, nullptr, nullptr);
    std::fclose(f);
    return key;
}

QByteArray PublicLine(EVP_PKEY* key) {
    unsigned char raw[32];
    size_t n = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key, raw, &n) != 1 || n != 32)
        return {};
    return QByteArray(reinterpret_cast<const char*>(raw), 32).toBase64() + "\n";
}

bool WriteFile(const char* path, const QByteArray& data) {
    QFile f(QString::fromLocal8Bit(path));
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(data) == data.size();
}

int Keygen(const char* privatePath, const char* keysPath) {
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key)
        return Fail("cannot make a key");
    const mode_t old = umask(077);
    FILE* f = std::fopen(privatePath, "w");
    umask(old);
    const bool written =
        f && PEM_write_PrivateKey(f, key, nullptr, nullptr, 0, nullptr, nullptr) == 1;
    if (f)
        std::fclose(f);
    const QByteArray line = PublicLine(key);
    EVP_PKEY_free(key);
    if (!written)
        return Fail(std::string("cannot write ") + privatePath);
    const QByteArray text = "# Ed25519 public keys trusted for catalogues fetched over http://\n"
                            "# (one base64 line each; made by norvpatch-sign keygen)\n" +
                            line;
    if (!WriteFile(keysPath, text))
        return Fail(std::string("cannot write ") + keysPath);
    return 0;
}

int Sign(const char* privatePath, const char* filePath) {
    EVP_PKEY* key = ReadKey(privatePath);
    if (!key)
        return Fail(std::string("cannot read the private key ") + privatePath);
    QFile in(QString::fromLocal8Bit(filePath));
    if (!in.open(QIODevice::ReadOnly)) {
        EVP_PKEY_free(key);
        return Fail(std::string("cannot read ") + filePath);
    }
    const QByteArray message = in.readAll();
    unsigned char sig[64];
    size_t n = sizeof sig;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok =
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestSign(ctx, sig, &n, reinterpret_cast<const unsigned char*>(message.data()),
                       size_t(message.size())) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    if (!ok)
        return Fail("cannot sign (is it an Ed25519 key?)");
    const std::string out = std::string(filePath) + ".sig";
    if (!WriteFile(out.c_str(),
                   QByteArray(reinterpret_cast<const char*>(sig), int(n)).toBase64() + "\n"))
        return Fail("cannot write " + out);
    return 0;
}

int PublicKey(const char* privatePath) {
    EVP_PKEY* key = ReadKey(privatePath);
    if (!key)
        return Fail(std::string("cannot read the private key ") + privatePath);
    const QByteArray line = PublicLine(key);
    EVP_PKEY_free(key);
    if (line.isEmpty())
        return Fail("not an Ed25519 key");
    std::fputs(line.constData(), stdout);
    return 0;
}
} // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "keygen" && argc == 4)
        return Keygen(argv[2], argv[3]);
    if (command == "sign" && argc == 4)
        return Sign(argv[2], argv[3]);
    if (command == "pubkey" && argc == 3)
        return PublicKey(argv[2]);
    std::fputs("usage: norvpatch-sign keygen PRIVATE.pem KEYS.txt\n"
               "       norvpatch-sign sign PRIVATE.pem FILE\n"
               "       norvpatch-sign pubkey PRIVATE.pem\n",
               stderr);
    return 1;
}
