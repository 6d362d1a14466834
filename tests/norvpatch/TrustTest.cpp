// The parts of the library's trust that need no window or server: the signature statement and
// its times, the record of serials, and how the trusted keys and the user's files are read and
// written.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include "norvpatch/CatalogueSignature.h"
#include "norvpatch/LocalFile.h"
#include "norvpatch/NetworkPart.h"
#include "norvpatch/SerialStore.h"
#include "norvpatch/Trust.h"

using namespace norvpatch;

namespace {

// ---- the statement ----

const std::string kSha = std::string(64, 'a');
const std::string kSignatureLine =
    "signature=" + QByteArray(64, 'S').toBase64().toStdString() + "\n";

std::string ValidStatement() {
    return StatementText("0123456789abcdef", 42, 1893456000, kSha) + kSignatureLine;
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

struct ParseCase {
    const char* name;
    std::function<std::string()> text;
    ParsedSignature::Form form;
};
void PrintTo(const ParseCase& c, std::ostream* os) {
    *os << c.name;
}

class SignatureParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SignatureParsing, OnlyTheExactSixLinesOrOneBareSignatureAreRead) {
    const ParsedSignature p = ParseSignature(GetParam().text());
    EXPECT_EQ(int(p.form), int(GetParam().form)) << p.problem;
    if (p.form == ParsedSignature::Form::Unreadable) {
        EXPECT_FALSE(p.problem.empty());
    }
}

using Form = ParsedSignature::Form;
INSTANTIATE_TEST_SUITE_P(
    Table, SignatureParsing,
    ::testing::Values(
        ParseCase{"Statement", ValidStatement, Form::Statement},
        ParseCase{
            "HighestSerial",
            [] { return Replaced(ValidStatement(), "serial=42", "serial=18446744073709551615"); },
            Form::Statement},
        ParseCase{
            "SerialPastTheHighest",
            [] { return Replaced(ValidStatement(), "serial=42", "serial=18446744073709551616"); },
            Form::Unreadable},
        ParseCase{"SerialZero", [] { return Replaced(ValidStatement(), "serial=42", "serial=0"); },
                  Form::Unreadable},
        ParseCase{"SerialWithALeadingZero",
                  [] { return Replaced(ValidStatement(), "serial=42", "serial=042"); },
                  Form::Unreadable},
        ParseCase{"SerialWithASign",
                  [] { return Replaced(ValidStatement(), "serial=42", "serial=+42"); },
                  Form::Unreadable},
        ParseCase{"LeapDay", [] { return Replaced(ValidStatement(), "2030-01-01", "2028-02-29"); },
                  Form::Statement},
        ParseCase{"NoSuchDay",
                  [] { return Replaced(ValidStatement(), "2030-01-01", "2027-02-29"); },
                  Form::Unreadable},
        ParseCase{"TimeWithoutZone",
                  [] { return Replaced(ValidStatement(), "00:00:00Z", "00:00:00"); },
                  Form::Unreadable},
        ParseCase{"UpperCaseDigest",
                  [] { return Replaced(ValidStatement(), kSha, std::string(64, 'A')); },
                  Form::Unreadable},
        ParseCase{"ShortKeyId",
                  [] { return Replaced(ValidStatement(), "key=0123456789abcdef", "key=0123"); },
                  Form::Unreadable},
        ParseCase{"LinesOutOfOrder",
                  [] {
                      return "norvpatch-catalogue-signature 1\nserial=42\nkey=0123456789abcdef\n"
                             "expires=2030-01-01T00:00:00Z\nsha256=" +
                             kSha + "\n" + kSignatureLine;
                  },
                  Form::Unreadable},
        ParseCase{"ALineMissing", [] { return Replaced(ValidStatement(), "serial=42\n", ""); },
                  Form::Unreadable},
        ParseCase{"TextAfterTheSignature", [] { return ValidStatement() + "serial=99\n"; },
                  Form::Unreadable},
        ParseCase{"SignatureLineNotEnded",
                  [] { return ValidStatement().substr(0, ValidStatement().size() - 1); },
                  Form::Unreadable},
        ParseCase{"CrLfLines",
                  [] {
                      std::string t = ValidStatement();
                      for (std::size_t at = t.find('\n'); at != std::string::npos;
                           at = t.find('\n', at + 2))
                          t.insert(at, "\r");
                      return t;
                  },
                  Form::Unreadable},
        ParseCase{"SignatureOfTheWrongSize",
                  [] {
                      return Replaced(ValidStatement(), kSignatureLine,
                                      "signature=" + QByteArray(63, 'S').toBase64().toStdString() +
                                          "\n");
                  },
                  Form::Unreadable},
        ParseCase{"Bare", [] { return QByteArray(64, 'S').toBase64().toStdString() + "\n"; },
                  Form::Bare},
        ParseCase{"BareWithBlanksAround",
                  [] { return " \t" + QByteArray(64, 'S').toBase64().toStdString() + " \r\n\n"; },
                  Form::Bare},
        ParseCase{"BareOfTheWrongSize",
                  [] { return QByteArray(32, 'S').toBase64().toStdString() + "\n"; },
                  Form::Unreadable},
        ParseCase{"Garbage", [] { return std::string("not a signature\n"); }, Form::Unreadable},
        ParseCase{"Empty", [] { return std::string(); }, Form::Unreadable}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SignatureStatement, FieldsReadAreTheFieldsWrittenAndTheSignedTextIsTheFirstFiveLines) {
    const std::string text = ValidStatement();
    const ParsedSignature p = ParseSignature(text);
    ASSERT_EQ(int(p.form), int(Form::Statement)) << p.problem;
    EXPECT_EQ(p.statement.keyId, "0123456789abcdef");
    EXPECT_EQ(p.statement.serial, 42u);
    EXPECT_EQ(p.statement.expires, 1893456000); // 2030-01-01T00:00:00Z
    EXPECT_EQ(p.statement.sha256, kSha);
    EXPECT_EQ(p.statement.signature, std::string(64, 'S'));
    EXPECT_EQ(p.statement.signedText, text.substr(0, text.find("signature=")));
}

TEST(SignatureStatement, TimesAreUtcAndTheDefaultSerialIsTheTimeSpelledOut) {
    const std::pair<std::int64_t, const char*> known[] = {
        {0, "1970-01-01T00:00:00Z"},
        {951782400, "2000-02-29T00:00:00Z"},
        {1798761599, "2026-12-31T23:59:59Z"},
        {253402300799, "9999-12-31T23:59:59Z"},
    };
    for (const auto& [seconds, text] : known) {
        EXPECT_EQ(UtcText(seconds), text);
        EXPECT_EQ(ParseUtc(text), seconds) << text;
    }
    for (std::int64_t t = 0; t < 4102444800; t += 86399 * 37 + 17)
        ASSERT_EQ(ParseUtc(UtcText(t)), t) << UtcText(t);
    EXPECT_EQ(SerialOfTime(1798761599), 20261231235959u);
    EXPECT_LT(SerialOfTime(1798761599), SerialOfTime(1798761600));
}

TEST(SignatureStatement, KeyIdIsTheStartOfTheKeysSha256) {
    // SHA-256 of 32 zero bytes begins 66687aadf862bd77.
    EXPECT_EQ(KeyId(std::string(32, '\0')), "66687aadf862bd77");
}

// ---- files read without waiting: a FIFO in a file's place ----

// Runs read on a thread and says whether it returned within seconds; if not, it is released by
// opening the FIFO for writing, so that the test fails instead of hanging.
bool ReturnsAtOnce(const std::string& fifo, const std::function<void()>& read) {
    std::packaged_task<void()> task(read);
    std::future<void> done = task.get_future();
    std::thread reader(std::move(task));
    const bool prompt = done.wait_for(std::chrono::seconds(5)) == std::future_status::ready;
    if (!prompt) {
        const int fd = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0)
            close(fd);
    }
    reader.join();
    return prompt;
}

class LocalFiles : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::string Path(const std::string& name) const {
        return QDir(dir.path()).filePath(QString::fromStdString(name)).toStdString();
    }
    void Write(const std::string& name, const std::string& text, mode_t mode = 0644) const {
        const int fd = open(Path(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, mode);
        ASSERT_GE(fd, 0);
        ASSERT_EQ(write(fd, text.data(), text.size()), ssize_t(text.size()));
        close(fd);
        chmod(Path(name).c_str(), mode);
    }
};

TEST_F(LocalFiles, TrustedKeysInAFifoAreRefusedWithoutWaiting) {
    const std::string fifo = Path("norvpatch-trusted-keys.txt");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    TrustedKeys keys;
    EXPECT_TRUE(ReturnsAtOnce(fifo, [&] { keys = LoadTrustedKeys(fifo); }))
        << "reading the trusted keys waited on a FIFO";
    EXPECT_TRUE(keys.keys.empty());
    EXPECT_NE(keys.problem.find("not a regular file"), std::string::npos) << keys.problem;
}

TEST_F(LocalFiles, TrustedKeysAreReadOnlyFromARegularFileOfSensibleSize) {
    const std::string key = QByteArray(32, 'k').toBase64().toStdString();
    Write("keys.txt", "# comment\n\n  " + key + "  \r\nnot a key\n" + key + "\n");
    const TrustedKeys good = LoadTrustedKeys(Path("keys.txt"));
    EXPECT_EQ(good.keys, (std::vector<std::string>{std::string(32, 'k'), std::string(32, 'k')}));
    EXPECT_EQ(good.problem, "");

    Write("big.txt", std::string(kTrustedKeysLimit + 1, '#'));
    EXPECT_NE(LoadTrustedKeys(Path("big.txt")).problem.find("larger than"), std::string::npos);
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("folder"))));
    EXPECT_NE(LoadTrustedKeys(Path("folder")).problem.find("not a regular file"),
              std::string::npos);
    EXPECT_NE(LoadTrustedKeys(Path("missing")).problem.find("no such file"), std::string::npos);
}

// ---- nothing taken from the working folder when the library's own is unknown ----

TEST_F(LocalFiles, NoFolderIsFoundForAnAddressOutsideEveryLoadedFile) {
    const long page = sysconf(_SC_PAGESIZE);
    void* anonymous = mmap(nullptr, std::size_t(page), PROT_READ | PROT_WRITE,
                           MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(anonymous, MAP_FAILED);
    EXPECT_EQ(FolderOfLoadedFile(anonymous), "");
    munmap(anonymous, std::size_t(page));
    // The test program's own code is in a file, whose folder is found.
    EXPECT_EQ(FolderOfLoadedFile(reinterpret_cast<const void*>(&FolderOfLoadedFile)),
              QDir(QString::fromStdString(LibraryFolder())).absolutePath().toStdString());
    EXPECT_FALSE(LibraryFolder().empty());

    // With no folder there is no keys file, even when the working folder holds one.
    Write("norvpatch-trusted-keys.txt", QByteArray(32, 'k').toBase64().toStdString() + "\n");
    const std::string before = QDir::currentPath().toStdString();
    ASSERT_EQ(chdir(dir.path().toLocal8Bit().constData()), 0);
    const TrustedKeys keys = LoadTrustedKeys("");
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_TRUE(keys.keys.empty());
    EXPECT_NE(keys.problem.find("own folder cannot be found"), std::string::npos);
}

TEST_F(LocalFiles, TheNetworkPartIsLoadedOnlyFromTheFolderGivenAndNeverFromTheWorkingOne) {
    const QFileInfo part(QStringLiteral(NORVPATCH_NETWORK_PART));
    // A working copy of the part in the working folder, where a wrong fallback would find it.
    ASSERT_TRUE(QFile::copy(part.absoluteFilePath(), dir.filePath(part.fileName())));
    const std::string before = QDir::currentPath().toStdString();
    ASSERT_EQ(chdir(dir.path().toLocal8Bit().constData()), 0);
    const LoadedNetworkPart none = LoadNetworkPart("");
    ASSERT_EQ(chdir(before.c_str()), 0);
    EXPECT_EQ(none.run, nullptr) << "the working folder's network part was loaded";
    EXPECT_NE(none.error.find("own folder cannot be found"), std::string::npos) << none.error;

    // The same copy is loaded when its folder is the one given.
    const LoadedNetworkPart given = LoadNetworkPart(dir.path().toStdString());
    EXPECT_NE(given.run, nullptr) << given.error;
}

// ---- the record of serials ----

class Serials : public LocalFiles {
protected:
    void SetUp() override { setenv("XDG_STATE_HOME", dir.path().toLocal8Bit().constData(), 1); }
    void TearDown() override { unsetenv("XDG_STATE_HOME"); }
    std::string Record() const { return Path("norvpatch/catalogue-serials"); }
};

TEST_F(Serials, TheRecordOnlyRisesAndIsKeptPerServerAndKey) {
    EXPECT_EQ(SerialStorePath(), Record());
    std::string error;
    {
        SerialStore store;
        ASSERT_TRUE(store.Ok()) << store.Error();
        EXPECT_EQ(store.Seen("http://a/", "k1"), std::nullopt);
        ASSERT_TRUE(store.Record("http://a/", "k1", 5, error)) << error;
        ASSERT_TRUE(store.Record("http://a/", "k1", 3, error)) << error;
        ASSERT_TRUE(store.Record("http://a/", "k2", 7, error)) << error;
        ASSERT_TRUE(store.Record("http://b/ with blanks/", "k1", 9, error)) << error;
        EXPECT_FALSE(store.Record("http://a/\nforged line", "k1", 1, error));
    }
    const SerialStore later; // as the next run reads it
    EXPECT_EQ(later.Seen("http://a/", "k1"), 5u);
    EXPECT_EQ(later.Seen("http://a/", "k2"), 7u);
    EXPECT_EQ(later.Seen("http://b/ with blanks/", "k1"), 9u);
    EXPECT_EQ(later.Seen("http://b/", "k1"), std::nullopt);
    EXPECT_EQ(later.Seen("forged line", "k1"), std::nullopt);
}

TEST_F(Serials, TheRecordIsWrittenForItsOwnerOnlyAndALinkInItsPlaceIsReplaced) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("norvpatch"))));
    Write("elsewhere", "not the record\n");
    ASSERT_EQ(symlink(Path("elsewhere").c_str(), Record().c_str()), 0);
    std::string error;
    SerialStore store;
    ASSERT_TRUE(store.Record("http://a/", "k1", 5, error)) << error;
    struct stat st {};
    ASSERT_EQ(lstat(Record().c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(QDir(QString::fromStdString(Path("norvpatch"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{"catalogue-serials"}); // no temporary file left
    std::string held;
    {
        QFile f(QString::fromStdString(Path("elsewhere")));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        held = f.readAll().toStdString();
    }
    EXPECT_EQ(held, "not the record\n");

    // Over a world-readable file of its own it is 0600 as well.
    chmod(Record().c_str(), 0644);
    ASSERT_TRUE(store.Record("http://a/", "k1", 6, error)) << error;
    ASSERT_EQ(lstat(Record().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(Serials, ARecordThatCannotBeReadIsNotWrittenOverNorWaitedOn) {
    ASSERT_TRUE(QDir().mkpath(QString::fromStdString(Path("norvpatch"))));
    ASSERT_EQ(mkfifo(Record().c_str(), 0600), 0);
    std::optional<SerialStore> store;
    ASSERT_TRUE(ReturnsAtOnce(Record(), [&] { store.emplace(); }))
        << "reading the record waited on a FIFO";
    EXPECT_FALSE(store->Ok());
    EXPECT_EQ(store->Error(), "not a regular file");
    std::string error;
    EXPECT_FALSE(store->Record("http://a/", "k1", 5, error));
    struct stat st {};
    ASSERT_EQ(lstat(Record().c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
}

} // namespace
