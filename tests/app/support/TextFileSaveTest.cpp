// Saving text files: exact bytes, replacing through a complete temporary file,
// and failures that leave the previous file whole with the system's reason.
#include "support/TextFileSave.h"

#include "../platform/QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cerrno>
#include <csignal>
#include <cstring>

#include <sys/resource.h>
#include <sys/stat.h>

namespace {

// An unreadable file yields a marker text, so a comparison fails with a readable difference
// instead of an empty array.
QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

void WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

QString Reason(int error)
{
    // The expected reason is the system's message text for that error number, so each failure is
    // checked against the exact text SaveTextFile reports.
    return QString::fromLocal8Bit(std::strerror(error));
}

class TextFileSaveTest : public ::testing::Test {
protected:
    // Every test writes inside FDir, so a folder that failed to be created stops the test first.
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    QString Path(const QString& name) const { return FDir.filePath(name); }
    QStringList Entries() const
    {
        // Hidden entries are listed too, so a leftover temporary file, even one with a leading
        // dot, makes the list differ.
        return QDir(FDir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
    }
    QTemporaryDir FDir;
};

TEST(TextFileBytes, EveryLineEndedInUtf8AndNothingElse)
{
    struct {
        QStringList Lines;
        QByteArray Bytes;
    } const cases[] = {
        {{}, ""},
        {{QString()}, "\n"},
        {{QStringLiteral("a"), QString(), QStringLiteral("b")}, "a\n\nb\n"},
        {{QStringLiteral("Größe: 5 µm"), QStringLiteral("模型")},
         "Gr\xC3\xB6\xC3\x9F"
         "e: 5 \xC2\xB5m\n\xE6\xA8\xA1\xE5\x9E\x8B\n"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextFileBytes(c.Lines), c.Bytes) << c.Lines.join(u'|').toStdString();
}

TEST_F(TextFileSaveTest, ANewFileTakesTheUsualPermissionsAndNoTemporaryFileStays)
{
    // A 022 umask makes the expected 0644 mode fixed, whatever mask the test process had; the old
    // mask is restored right after the call.
    const mode_t old = ::umask(022);
    // A stale value checks that success clears the reason.
    QString reason = QStringLiteral("stale");
    const bool saved
        = SaveTextFile(Path(QStringLiteral("new.log")), {QStringLiteral("one"), QStringLiteral("two")}, reason);
    ::umask(old);
    ASSERT_TRUE(saved) << reason.toStdString();
    EXPECT_TRUE(reason.isEmpty());
    EXPECT_EQ(ReadAll(Path(QStringLiteral("new.log"))), QByteArray("one\ntwo\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(Path(QStringLiteral("new.log"))).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0644u);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("new.log")});
}

TEST_F(TextFileSaveTest, AnExistingFileIsReplacedWholeAndKeepsItsPermissions)
{
    const QString path = Path(QStringLiteral("old.log"));
    // A previous file longer than the new text checks that nothing of the old content is left past
    // the new end.
    WriteBytes(path, QByteArray(10000, 'x'));
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0600), 0);
    QString reason;
    ASSERT_TRUE(SaveTextFile(path, {QStringLiteral("short")}, reason)) << reason.toStdString();
    EXPECT_EQ(ReadAll(path), QByteArray("short\n"));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("old.log")});
}

TEST_F(TextFileSaveTest, ALinkStaysALinkAndTheFileItNamesIsReplaced)
{
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("real"))));
    const QString real = Path(QStringLiteral("real/target.log"));
    WriteBytes(real, "before\n");
    const QString link = Path(QStringLiteral("link.log"));
    ASSERT_TRUE(QFile::link(real, link));
    QString reason;
    ASSERT_TRUE(SaveTextFile(link, {QStringLiteral("after")}, reason)) << reason.toStdString();
    // The link itself is kept and the file it names gets the new text; the target folder holds no
    // leftover temporary file.
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(ReadAll(real), QByteArray("after\n"));
    EXPECT_EQ(QDir(Path(QStringLiteral("real"))).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("target.log")});
}

TEST_F(TextFileSaveTest, FailuresGiveTheSystemsReasonAndChangeNothing)
{
    ASSERT_TRUE(QDir().mkpath(Path(QStringLiteral("folder.log"))));
    struct {
        const char* Name;
        int Error;
    } const cases[] = {
        {"missing/new.log", ENOENT},
        {"folder.log", EISDIR},
        {"", ENOENT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        QString reason;
        // An empty name is passed as an empty path, which must fail with ENOENT like a missing
        // folder.
        const QString name = *c.Name ? Path(QString::fromUtf8(c.Name)) : QString();
        EXPECT_FALSE(SaveTextFile(name, {QStringLiteral("line")}, reason));
        EXPECT_EQ(reason, Reason(c.Error));
        // After each failure the folder still holds only the directory made above.
        EXPECT_EQ(Entries(), QStringList{QStringLiteral("folder.log")});
    }
}

// A write that the system refuses halfway (a full disk, a size limit) leaves
// the previous file as it was. The file size limit refuses writes past it for
// this process alone, as a full disk would.
TEST_F(TextFileSaveTest, AWriteRefusedHalfwayLeavesThePreviousFileWhole)
{
    const QString path = Path(QStringLiteral("report.log"));
    const QByteArray previous("previous report\nsecond line\n");
    WriteBytes(path, previous);

    struct rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Past the limit the system raises SIGXFSZ, which would end the process; ignoring it makes the
    // write fail with EFBIG instead. Both settings are restored after the save.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // 64 bytes are enough for the setup but far less than 100 lines of new text, so the save is
    // refused partway through.
    small.rlim_cur = 64;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QString reason;
    const bool ok = SaveTextFile(path, QStringList(100, QStringLiteral("a line of the new report")), reason);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(reason, Reason(EFBIG));
    EXPECT_EQ(ReadAll(path), previous);
    EXPECT_EQ(Entries(), QStringList{QStringLiteral("report.log")});
}

}  // namespace
