// norvpatch-sign: the publisher's side of the catalogue signature.
//   norvpatch-sign keygen PRIVATE.pem KEYS.txt   new Ed25519 key; PRIVATE.pem (mode 0600) and
//                                                 its public key as the one line of KEYS.txt
//   norvpatch-sign sign [--serial N] [--expires DAYS] PRIVATE.pem FILE
//                                                 writes FILE.sig: the signed statement of
//                                                 FILE's SHA-256, the key's id, the serial
//                                                 (default: the UTC time as YYYYMMDDHHMMSS, or
//                                                 one more than FILE.sig's if that is higher)
//                                                 and the expiry (default 30 days from now)
//   norvpatch-sign pubkey PRIVATE.pem             prints the public key line for a keys file
// Exit status 0 on success, 1 with a message on standard error otherwise.
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <string>

#include "norvpatch/CatalogueSignature.h"
#include "norvpatch/LocalFile.h"

namespace {
constexpr int kDefaultExpiryDays = 30;
constexpr int kMaxExpiryDays = 3650;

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

std::string RawPublicKey(EVP_PKEY* key) {
    unsigned char raw[32];
    size_t n = sizeof raw;
    if (EVP_PKEY_get_raw_public_key(key, raw, &n) != 1 || n != 32)
        return {};
    return std::string(reinterpret_cast<const char*>(raw), 32);
}

QByteArray PublicLine(EVP_PKEY* key) {
    const std::string raw = RawPublicKey(key);
    if (raw.empty())
        return {};
    return QByteArray::fromStdString(raw).toBase64() + "\n";
}

// Readers see the old file or the new one, never half of it.
bool WriteFile(const char* path, const QByteArray& data) {
    QSaveFile f(QString::fromLocal8Bit(path));
    return f.open(QIODevice::WriteOnly) && f.write(data) == data.size() && f.commit();
}

// The PEM text goes through secure memory, cleared when it is freed; the file is the library's
// own replacement (0600, renamed over the name), so that an existing file's mode, owner or
// symbolic link cannot leave the private key readable by others. The folder must exist.
bool WritePrivateKey(const char* path, EVP_PKEY* key, std::string& error) {
    BIO* pem = BIO_new(BIO_s_secmem());
    char* data = nullptr;
    const long size =
        pem && PEM_write_bio_PrivateKey(pem, key, nullptr, nullptr, 0, nullptr, nullptr) == 1
            ? BIO_get_mem_data(pem, &data)
            : 0;
    const bool written =
        size > 0 && norvpatch::WriteFileAtomically(path, std::string_view(data, std::size_t(size)),
                                                   error, false);
    if (size <= 0)
        error = "cannot put the key in PEM form";
    BIO_free(pem);
    return written;
}

int Keygen(const char* privatePath, const char* keysPath) {
    if (QFileInfo(QString::fromLocal8Bit(privatePath)).absoluteFilePath() ==
        QFileInfo(QString::fromLocal8Bit(keysPath)).absoluteFilePath())
        return Fail("the private key and the keys file must be two files");
    EVP_PKEY* key = EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519");
    if (!key)
        return Fail("cannot make a key");
    std::string error;
    const bool written = WritePrivateKey(privatePath, key, error);
    const QByteArray line = PublicLine(key);
    EVP_PKEY_free(key);
    if (!written)
        return Fail(error);
    const QByteArray text = "# Ed25519 public keys trusted for catalogues fetched over http://\n"
                            "# (one base64 line each; made by norvpatch-sign keygen)\n" +
                            line;
    if (!WriteFile(keysPath, text))
        return Fail(std::string("cannot write ") + keysPath);
    return 0;
}

bool Number(const char* text, unsigned long long& value) {
    if (!text || !*text || *text < '0' || *text > '9')
        return false;
    errno = 0;
    char* end = nullptr;
    value = std::strtoull(text, &end, 10);
    return errno == 0 && *end == '\0';
}

// The folder being signed is served as it is: a key inside it (or below it) would be served
// too, and so would a key elsewhere that a link inside it leads to, since web servers follow
// links. So both where the key is and where the name given for it lies count.
bool Inside(const QString& file, const QString& folder) {
    const QString prefix = folder.endsWith('/') ? folder : folder + '/';
    const auto within = [&](const QString& path) {
        return !path.isEmpty() && !folder.isEmpty() && path.startsWith(prefix);
    };
    const QFileInfo given(file);
    const QString parent = QFileInfo(given.absolutePath()).canonicalFilePath();
    return within(given.canonicalFilePath()) ||
           (!parent.isEmpty() && within(QDir(parent).filePath(given.fileName())));
}

int Sign(int argc, char** argv) {
    unsigned long long serial = 0, days = kDefaultExpiryDays;
    bool serialGiven = false;
    int at = 2;
    for (; at + 1 < argc && std::strncmp(argv[at], "--", 2) == 0; at += 2) {
        const std::string option = argv[at];
        if (option == "--serial" && Number(argv[at + 1], serial) && serial > 0)
            serialGiven = true;
        else if (option == "--expires" && Number(argv[at + 1], days) && days >= 1 &&
                 days <= kMaxExpiryDays)
            continue;
        else
            return Fail("bad option " + option + " " + argv[at + 1] +
                        " (--serial takes a number from 1 up, --expires a number of days from 1 "
                        "to " +
                        std::to_string(kMaxExpiryDays) + ")");
    }
    if (argc - at != 2)
        return Fail("sign takes PRIVATE.pem FILE after its options");
    const char* privatePath = argv[at];
    const char* filePath = argv[at + 1];

    const QString folder = QFileInfo(QString::fromLocal8Bit(filePath)).canonicalPath();
    if (Inside(QString::fromLocal8Bit(privatePath), folder))
        return Fail(std::string("the private key ") + privatePath + " lies inside " +
                    folder.toStdString() +
                    ", the folder being signed, which is served as it is: keep the key outside "
                    "it");
    EVP_PKEY* key = ReadKey(privatePath);
    if (!key)
        return Fail(std::string("cannot read the private key ") + privatePath);
    QFile in(QString::fromLocal8Bit(filePath));
    if (!in.open(QIODevice::ReadOnly)) {
        EVP_PKEY_free(key);
        return Fail(std::string("cannot read ") + filePath);
    }
    const std::string sha256 =
        QCryptographicHash::hash(in.readAll(), QCryptographicHash::Sha256).toHex().toStdString();

    const std::string out = std::string(filePath) + ".sig";
    const std::int64_t now = std::int64_t(std::time(nullptr));
    QFile previous(QString::fromLocal8Bit(out.c_str()));
    std::uint64_t before = 0;
    if (previous.open(QIODevice::ReadOnly)) {
        const norvpatch::ParsedSignature p =
            norvpatch::ParseSignature(previous.read(64 * 1024).toStdString());
        if (p.form == norvpatch::ParsedSignature::Form::Statement)
            before = p.statement.serial;
    }
    if (serialGiven && serial < before) {
        EVP_PKEY_free(key);
        return Fail("serial " + std::to_string(serial) + " is lower than " +
                    std::to_string(before) + " in " + out +
                    ": readers that saw that one would refuse this catalogue");
    }
    if (!serialGiven) {
        serial = norvpatch::SerialOfTime(now);
        // Two signings within a second, or a clock set back, still make a higher serial.
        if (serial <= before) {
            if (before == UINT64_MAX) {
                EVP_PKEY_free(key);
                return Fail("the serial in " + out + " is the highest there is");
            }
            serial = before + 1;
        }
    }
    const std::string keyId = norvpatch::KeyId(RawPublicKey(key));
    const std::int64_t expires = now + std::int64_t(days) * 86400;
    const std::string statement = norvpatch::StatementText(keyId, serial, expires, sha256);

    unsigned char sig[64];
    size_t n = sizeof sig;
    EVP_MD_CTX* ctx = EVP_MD_CTX_new();
    const bool ok =
        EVP_DigestSignInit(ctx, nullptr, nullptr, nullptr, key) == 1 &&
        EVP_DigestSign(ctx, sig, &n, reinterpret_cast<const unsigned char*>(statement.data()),
                       statement.size()) == 1;
    EVP_MD_CTX_free(ctx);
    EVP_PKEY_free(key);
    if (!ok || keyId.size() != 16)
        return Fail("cannot sign (is it an Ed25519 key?)");
    const QByteArray text =
        QByteArray::fromStdString(statement) +
        "signature=" + QByteArray(reinterpret_cast<const char*>(sig), qsizetype(n)).toBase64() +
        "\n";
    if (!WriteFile(out.c_str(), text))
        return Fail("cannot write " + out);
    std::printf("%s: key %s, serial %llu, expires %s\n", out.c_str(), keyId.c_str(),
                static_cast<unsigned long long>(serial), norvpatch::UtcText(expires).c_str());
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
    if (command == "sign" && argc >= 4)
        return Sign(argc, argv);
    if (command == "pubkey" && argc == 3)
        return PublicKey(argv[2]);
    std::fputs("usage: norvpatch-sign keygen PRIVATE.pem KEYS.txt\n"
               "       norvpatch-sign sign [--serial N] [--expires DAYS] PRIVATE.pem FILE\n"
               "       norvpatch-sign pubkey PRIVATE.pem\n",
               stderr);
    return 1;
}
