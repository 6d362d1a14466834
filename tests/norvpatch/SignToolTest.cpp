// norvpatch-sign, run as a publisher runs it: the key it makes, the statement it writes, and the
// folders it refuses to sign.
#include <QByteArray>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <ctime>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "norvpatch/CatalogueSignature.h"
#include "norvpatch/Trust.h"

using namespace norvpatch;

namespace {

struct ToolRun {
    int status = -1;
    std::string out, err;
};

ToolRun SignTool(const QStringList& arguments) {
    QProcess p;
    p.start(NORVPATCH_SIGN_TOOL, arguments);
    ToolRun r;
    if (!p.waitForFinished(20000)) {
        p.kill();
        p.waitForFinished();
        r.err = "norvpatch-sign did not end within 20 s";
        return r;
    }
    r.status = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput().toStdString();
    r.err = p.readAllStandardError().toStdString();
    return r;
}

class SignToolTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString Path(const QString& name) const { return QDir(dir.path()).filePath(name); }
    static std::string Read(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll().toStdString() : std::string();
    }
    static void Write(const QString& path, const std::string& text) {
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.data(), qint64(text.size()));
    }
    static mode_t Mode(const QString& path) {
        struct stat st {};
        return lstat(path.toLocal8Bit().constData(), &st) == 0 ? st.st_mode : 0;
    }
    // A key made by the tool; its raw public key from the keys file it wrote.
    std::string MakeKey(const QString& privatePath) {
        const ToolRun r = SignTool({"keygen", privatePath, Path("keys.txt")});
        EXPECT_EQ(r.status, 0) << r.err;
        const TrustedKeys keys = LoadTrustedKeys(Path("keys.txt").toStdString());
        EXPECT_EQ(keys.keys.size(), 1u) << keys.problem;
        return keys.keys.empty() ? "" : keys.keys[0];
    }
};

TEST_F(SignToolTest, KeygenLeavesThePrivateKeyForItsOwnerOnlyWhateverWasThere) {
    // A world-readable file in its place.
    Write(Path("publisher.pem"), "old\n");
    chmod(Path("publisher.pem").toLocal8Bit().constData(), 0644);
    MakeKey(Path("publisher.pem"));
    EXPECT_TRUE(S_ISREG(Mode(Path("publisher.pem"))));
    EXPECT_EQ(Mode(Path("publisher.pem")) & 0777, 0600u);
    EXPECT_NE(Read(Path("publisher.pem")).find("PRIVATE KEY"), std::string::npos);

    // A symbolic link in its place is replaced; what it pointed to is not written.
    Write(Path("target.txt"), "shared\n");
    chmod(Path("target.txt").toLocal8Bit().constData(), 0644);
    ASSERT_EQ(symlink(Path("target.txt").toLocal8Bit().constData(),
                      Path("linked.pem").toLocal8Bit().constData()),
              0);
    MakeKey(Path("linked.pem"));
    EXPECT_TRUE(S_ISREG(Mode(Path("linked.pem"))));
    EXPECT_EQ(Mode(Path("linked.pem")) & 0777, 0600u);
    EXPECT_EQ(Read(Path("target.txt")), "shared\n");
    EXPECT_EQ(QDir(dir.path()).entryList(QStringList{".*.pem.*"}, QDir::Files | QDir::Hidden),
              QStringList{}); // no temporary file left
}

TEST_F(SignToolTest, SignWritesAStatementOfTheCatalogueThatItsKeyVerifies) {
    const std::string key = MakeKey(Path("publisher.pem"));
    const std::string catalogue = "[NorvDemo]\nversion=1.1\n";
    Write(Path("feed/catalogue.ini"), catalogue);
    const std::int64_t before = std::int64_t(std::time(nullptr));
    const ToolRun r = SignTool({"sign", Path("publisher.pem"), Path("feed/catalogue.ini")});
    const std::int64_t after = std::int64_t(std::time(nullptr));
    ASSERT_EQ(r.status, 0) << r.err;

    const ParsedSignature p = ParseSignature(Read(Path("feed/catalogue.ini.sig")));
    ASSERT_EQ(int(p.form), int(ParsedSignature::Form::Statement)) << p.problem;
    const SignatureStatement& s = p.statement;
    EXPECT_EQ(s.keyId, KeyId(key));
    EXPECT_EQ(s.sha256, QCryptographicHash::hash(QByteArray::fromStdString(catalogue),
                                                 QCryptographicHash::Sha256)
                            .toHex()
                            .toStdString());
    EXPECT_TRUE(VerifySignature(s.signedText, s.signature, key));
    EXPECT_GE(s.serial, SerialOfTime(before));
    EXPECT_LE(s.serial, SerialOfTime(after));
    EXPECT_GE(s.expires, before + 30 * 86400); // the default: 30 days
    EXPECT_LE(s.expires, after + 30 * 86400);
    EXPECT_NE(r.out.find("serial " + std::to_string(s.serial)), std::string::npos) << r.out;

    // Signed again at once, the serial still grows; a lower one asked for is refused.
    ASSERT_EQ(SignTool({"sign", Path("publisher.pem"), Path("feed/catalogue.ini")}).status, 0);
    const ParsedSignature again = ParseSignature(Read(Path("feed/catalogue.ini.sig")));
    EXPECT_GT(again.statement.serial, s.serial);
    const ToolRun lower =
        SignTool({"sign", "--serial", "5", Path("publisher.pem"), Path("feed/catalogue.ini")});
    EXPECT_EQ(lower.status, 1);
    EXPECT_NE(lower.err.find("lower than"), std::string::npos) << lower.err;
    EXPECT_EQ(ParseSignature(Read(Path("feed/catalogue.ini.sig"))).statement.serial,
              again.statement.serial);

    // Options set both.
    const ToolRun chosen =
        SignTool({"sign", "--serial", QString::number(qulonglong(again.statement.serial + 10)),
                  "--expires", "2", Path("publisher.pem"), Path("feed/catalogue.ini")});
    ASSERT_EQ(chosen.status, 0) << chosen.err;
    const ParsedSignature last = ParseSignature(Read(Path("feed/catalogue.ini.sig")));
    EXPECT_EQ(last.statement.serial, again.statement.serial + 10);
    EXPECT_LE(last.statement.expires, std::int64_t(std::time(nullptr)) + 2 * 86400);
    EXPECT_GE(last.statement.expires, before + 2 * 86400);
    for (const QStringList& bad : {QStringList{"--expires", "0"}, QStringList{"--expires", "3651"},
                                   QStringList{"--serial", "0"}, QStringList{"--serial", "-3"},
                                   QStringList{"--colour", "1"}})
        EXPECT_EQ(SignTool(QStringList{"sign"} + bad +
                           QStringList{Path("publisher.pem"), Path("feed/catalogue.ini")})
                      .status,
                  1)
            << bad.join(' ').toStdString();
}

// The folder being signed is served as it is, so a key anywhere in it would be served too.
struct KeyPlace {
    const char* name;
    const char* key; // relative to the test's folder; the catalogue is feed/catalogue.ini
    const char* link = nullptr; // when set, key is given by this link to it
    bool refused;
};
void PrintTo(const KeyPlace& c, std::ostream* os) {
    *os << c.name;
}

class SignedFolder : public SignToolTest, public ::testing::WithParamInterface<KeyPlace> {};

TEST_P(SignedFolder, AKeyInsideTheFolderBeingSignedIsRefused) {
    const KeyPlace& c = GetParam();
    MakeKey(Path("made.pem"));
    Write(Path("feed/catalogue.ini"), "[NorvDemo]\n");
    QDir().mkpath(QFileInfo(Path(c.key)).absolutePath());
    ASSERT_TRUE(QFile::rename(Path("made.pem"), Path(c.key)));
    QString given = Path(c.key);
    if (c.link) {
        ASSERT_EQ(
            symlink(Path(c.key).toLocal8Bit().constData(), Path(c.link).toLocal8Bit().constData()),
            0);
        given = Path(c.link);
    }
    const ToolRun r = SignTool({"sign", given, Path("feed/catalogue.ini")});
    if (c.refused) {
        EXPECT_EQ(r.status, 1);
        EXPECT_NE(r.err.find("the folder being signed"), std::string::npos) << r.err;
        EXPECT_FALSE(QFile::exists(Path("feed/catalogue.ini.sig")));
    } else {
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(QFile::exists(Path("feed/catalogue.ini.sig")));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Table, SignedFolder,
    ::testing::Values(
        KeyPlace{"BesideTheCatalogue", "feed/publisher.pem", nullptr, true},
        KeyPlace{"BelowTheFolder", "feed/keys/publisher.pem", nullptr, true},
        KeyPlace{"ThroughALinkFromOutside", "feed/publisher.pem", "outside.pem", true},
        // A web server follows the link and serves what it leads to.
        KeyPlace{"ThroughALinkInsideTheFolder", "keys/publisher.pem", "feed/publisher.pem", true},
        KeyPlace{"BesideTheFolder", "publisher.pem", nullptr, false},
        KeyPlace{"InAFolderWhoseNameStartsTheSame", "feed-keys/publisher.pem", nullptr, false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
