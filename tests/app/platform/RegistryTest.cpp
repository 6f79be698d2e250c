/*
 * Tests TRegistryIniFile, a settings store addressed by registry-style key paths and kept in an
 * INI file, against a file inside a temporary folder. SetUp points XDG_CONFIG_HOME and HOME into a
 * fresh QTemporaryDir and TearDown puts both back, so each test starts with no store file. The
 * helpers write raw bytes into the store, read it back, and list the folder's files, so tests can
 * check both what the class reads and what it leaves on disk. The cases cover round trips of each
 * value type, defaults for missing values, the parsing of hand-written lines, damaged files,
 * merging with values saved by other instances, names the format cannot hold, and saves that fail
 * partway.
 */
#include "platform/Registry.h"

#include "QtPrinters.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <csignal>
#include <sys/resource.h>

namespace {

class Registry : public ::testing::Test {
protected:
    void SetUp() override
    {
        // If the temporary folder could not be made, the test stops here instead of touching the
        // real configuration folder.
        ASSERT_TRUE(FDir.isValid());
        // The old values are kept so TearDown can restore them for later tests in the same
        // process.
        FOldXdg = qgetenv("XDG_CONFIG_HOME");
        FOldHome = qgetenv("HOME");
        qputenv("XDG_CONFIG_HOME", FDir.filePath("config").toLocal8Bit());
        // HOME is redirected as well, so the fallback path under HOME/.config also lands inside
        // the temporary folder.
        qputenv("HOME", FDir.path().toLocal8Bit());
    }
    void TearDown() override
    {
        qputenv("XDG_CONFIG_HOME", FOldXdg);
        qputenv("HOME", FOldHome);
    }

    // This is where the store is expected to live when XDG_CONFIG_HOME is an absolute path.
    QString StoreFile() const { return FDir.filePath("config/meshwright/registry.ini"); }

    void WriteStore(const QByteArray& content) const
    {
        // The folder does not exist until something saves, so it is created before writing raw
        // content.
        QDir().mkpath(FDir.filePath("config/meshwright"));
        QFile file(StoreFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    QByteArray ReadStore() const
    {
        QFile file(StoreFile());
        // A missing file reads as an empty array, so tests can compare contents without checking
        // existence first.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Only files are listed, so a leftover temporary file from a save would show up next to
    // registry.ini.
    QStringList FilesInStoreFolder() const { return QDir(FDir.filePath("config/meshwright")).entryList(QDir::Files); }

    QTemporaryDir FDir;
    QByteArray FOldXdg;
    QByteArray FOldHome;
};

// XDG_CONFIG_HOME is honoured only when it is absolute; a relative value and an unset variable
// both fall back to HOME/.config.
TEST_F(Registry, StoreLivesUnderXdgConfigHome)
{
    EXPECT_EQ(RegistryFilePath(), StoreFile());
    qputenv("XDG_CONFIG_HOME", "relative/dir");
    EXPECT_EQ(RegistryFilePath(), FDir.filePath(".config/meshwright/registry.ini"));
    qunsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(RegistryFilePath(), FDir.filePath(".config/meshwright/registry.ini"));
}

TEST_F(Registry, RoundTripKeepsTypesAndTexts)
{
    // The text has leading and trailing spaces, quotes, a backslash, a newline, a tab, non-ASCII
    // letters and a control character, which covers every case an escaping scheme has to carry.
    const QString awkward = QStringLiteral("  lead and trail  \"q\" back\\slash\nline\ttab \u00e9\u4e2d\x01");
    {
        // The inner scope destroys this instance before the second one opens, so the reads below
        // come from the file and not from memory.
        TRegistryIniFile reg(QStringLiteral("\\Software\\tarq"));
        reg.WriteString("Misc", "OpenDirectory", "/home/ann/models/");
        reg.WriteString("Misc", "Awkward", awkward);
        reg.WriteString("Misc", "Empty", "");
        reg.WriteInteger("Misc", "BufSize", 512);
        reg.WriteInteger("Misc", "Negative", -3);
        reg.WriteBool("Misc", "AutoUpdate", true);
        reg.WriteBool("Misc", "OpenFixed", false);
        ASSERT_TRUE(reg.UpdateFile());
    }
    // A new instance has only the file to go on, so every expectation below checks the stored
    // form.
    TRegistryIniFile reg(QStringLiteral("\\Software\\tarq"));
    EXPECT_EQ(reg.ReadString("Misc", "OpenDirectory", "x"), "/home/ann/models/");
    EXPECT_EQ(reg.ReadString("Misc", "Awkward", "x"), awkward);
    EXPECT_EQ(reg.ReadString("Misc", "Empty", "x"), "");
    EXPECT_EQ(reg.ReadInteger("Misc", "BufSize", 1), 512);
    EXPECT_EQ(reg.ReadInteger("Misc", "Negative", 1), -3);
    EXPECT_TRUE(reg.ReadBool("Misc", "AutoUpdate", false));
    EXPECT_FALSE(reg.ReadBool("Misc", "OpenFixed", true));
    // Names compare without regard to case, as registry names do.
    EXPECT_EQ(reg.ReadInteger("misc", "BUFSIZE", 1), 512);

    // On disk the section name is the key path without its leading backslash joined to the
    // section, integers are stored as dword hex (512 is 0x200, written 00000200), and booleans are
    // stored as the quoted text "1".
    const QByteArray disk = ReadStore();
    EXPECT_TRUE(disk.contains("[Software\\tarq\\Misc]")) << disk.constData();
    EXPECT_TRUE(disk.contains("BufSize=dword:00000200")) << disk.constData();
    EXPECT_TRUE(disk.contains("AutoUpdate=\"1\"")) << disk.constData();
}

TEST_F(Registry, MissingValuesGiveDefaults)
{
    TRegistryIniFile reg(QStringLiteral("\\Software\\tarq"));
    EXPECT_EQ(reg.ReadString("Misc", "Language", "ENU"), "ENU");
    EXPECT_EQ(reg.ReadInteger("Misc", "BufSize", 512), 512);
    EXPECT_TRUE(reg.ReadBool("Misc", "AutoUpdate", true));
    // Returning a default does not make the value exist.
    EXPECT_FALSE(reg.ValueExists("Misc", "Language"));
    // Reading creates nothing.
    EXPECT_FALSE(QFile::exists(StoreFile()));
}

// One raw stored line, together with what each typed reader should return for it.
struct TStoredCase {
    const char* Name;
    // Written verbatim under the Misc section, so the parser is tested without the writer.
    const char* Line;
    // The integer default is 1, so a result of 1 means the text could not be read as a number.
    int32_t AsInteger;  // default 1
    bool AsBool;        // default false
    // The string default is "default", so that result means the line was rejected outright, not
    // read as text.
    const char* AsString;
};

// Reuses the Registry fixture, so each parameter gets its own redirected environment.
class RegistryStoredValues : public Registry, public ::testing::WithParamInterface<TStoredCase> {};

TEST_P(RegistryStoredValues, ReadAsEachType)
{
    const TStoredCase& c = GetParam();
    WriteStore(QByteArray("[Software\\tarq\\Misc]\n") + c.Line + "\n");
    TRegistryIniFile reg(QStringLiteral("\\Software\\tarq"));
    EXPECT_EQ(reg.ReadInteger("Misc", "V", 1), c.AsInteger);
    EXPECT_EQ(reg.ReadBool("Misc", "V", false), c.AsBool);
    EXPECT_EQ(reg.ReadString("Misc", "V", "default"), QString::fromUtf8(c.AsString));
}

// Quoted text reads as an integer only when the whole text fits in 32 bits, so "2" and "-5" pass
// while "2x" and "99999999999" fall back to 1. A boolean is true only for a nonzero integer. A
// dword is read as 32 bits, so ffffffff gives -1. Bare values are trimmed. A broken dword, an
// unterminated quote or an unknown escape rejects the line, and then all three readers return
// their defaults.
INSTANTIATE_TEST_SUITE_P(Values, RegistryStoredValues,
                         ::testing::Values(TStoredCase{"TextTwo", "V=\"2\"", 2, true, "2"},
                                           TStoredCase{"TextAbc", "V=\"abc\"", 1, false, "abc"},
                                           TStoredCase{"TextZero", "V=\"0\"", 0, false, "0"},
                                           TStoredCase{"TextNegative", "V=\"-5\"", -5, true, "-5"},
                                           TStoredCase{"TextTooLarge", "V=\"99999999999\"", 1, false, "99999999999"},
                                           TStoredCase{"TextNumberWithJunk", "V=\"2x\"", 1, false, "2x"},
                                           TStoredCase{"TextEmpty", "V=\"\"", 1, false, ""},
                                           TStoredCase{"BareNumber", "V=7", 7, true, "7"},
                                           TStoredCase{"BareText", "V = hello world ", 1, false, "hello world"},
                                           TStoredCase{"DWord", "V=dword:0000000a", 10, true, "10"},
                                           TStoredCase{"DWordAllBits", "V=dword:ffffffff", -1, true, "-1"},
                                           TStoredCase{"DWordBroken", "V=dword:xyz", 1, false, "default"},
                                           TStoredCase{"QuoteUnterminated", "V=\"abc", 1, false, "default"},
                                           TStoredCase{"QuoteBadEscape", "V=\"a\\qb\"", 1, false, "default"}),
                         [](const ::testing::TestParamInfo<TStoredCase>& info) {
                             // The case name becomes the test's name, so a failure points straight
                             // at the case.
                             return std::string(info.param.Name);
                         });

TEST_F(Registry, DamagedFileReadsAsEmpty)
{
    // The inputs are binary bytes, a valid section followed by bytes that are not valid UTF-8, and
    // an empty file; in the second one the good Language line is lost too, so one bad byte
    // discards the whole file.
    const QByteArray garbage[] = {
        QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16),
        QByteArray("[Software\\tarq\\Misc]\nLanguage=\"DEU\"\n\xff\xfe\xfd"),
        QByteArray(),
    };
    // Each pass overwrites the store and opens a new instance, so the passes do not affect each
    // other.
    for (const QByteArray& content : garbage) {
        WriteStore(content);
        TRegistryIniFile reg(QStringLiteral("\\Software\\tarq"));
        EXPECT_EQ(reg.ReadString("Misc", "Language", "ENU"), "ENU");
        EXPECT_EQ(reg.ReadSection("Misc"), QStringList());
    }
}

TEST_F(Registry, SenselessLinesAreSkippedOthersKept)
{
    // Dropped lines: the value before any section, the unclosed section header together with the
    // value under it, the comment, the line with no '=', and the line with an empty name. Only
    // Language survives.
    WriteStore(
        "Orphan=\"before any section\"\n"
        "[broken section\n"
        "Lost=\"1\"\n"
        "[Software\\tarq\\Misc]\n"
        "; a comment\n"
        "no equals sign\n"
        "=\"no name\"\n"
        "Language=\"DEU\"\n");
    TRegistryIniFile reg(QStringLiteral("\\Software\\tarq"));
    EXPECT_EQ(reg.ReadSection("Misc"), QStringList{"Language"});
    EXPECT_EQ(reg.ReadString("Misc", "Language", "ENU"), "DEU");
}

TEST_F(Registry, SaveKeepsOtherKeysAndValuesWrittenMeanwhile)
{
    {
        // There is no UpdateFile call here, so this value reaches the file only through the
        // instance's destruction; the read at the end of the test depends on that.
        TRegistryIniFile reg(QStringLiteral("\\Software\\tarq64"));
        reg.WriteString("Misc", "Epsilon", "1e-7");
    }
    // This instance loads the file before the instance below saves, so its own save has to merge
    // with what is on disk at save time, not with what it loaded.
    TRegistryIniFile mine(QStringLiteral("\\Software\\tarq"));
    mine.WriteString("Misc", "Language", "FRA");
    {
        // Another instance saves after this one opened the key.
        TRegistryIniFile other(QStringLiteral("\\Software\\tarq"));
        other.WriteString("Misc", "TrackingCode", "abc");
    }
    ASSERT_TRUE(mine.UpdateFile());
    // Forward slashes and no leading separator name the same key as the backslash form.
    TRegistryIniFile check(QStringLiteral("Software/tarq"));
    EXPECT_EQ(check.ReadString("Misc", "Language", ""), "FRA");
    EXPECT_EQ(check.ReadString("Misc", "TrackingCode", ""), "abc");
    TRegistryIniFile product(QStringLiteral("\\Software\\tarq64"));
    EXPECT_EQ(product.ReadString("Misc", "Epsilon", ""), "1e-7");
}

TEST_F(Registry, DeleteAndEraseReachTheFile)
{
    {
        TRegistryIniFile reg(QStringLiteral("\\Software\\tarq"));
        reg.WriteString("Misc", "A", "1");
        reg.WriteString("Misc", "B", "2");
        reg.WriteString("Other", "C", "3");
    }
    {
        TRegistryIniFile reg(QStringLiteral("\\Software\\tarq"));
        // Deleting a value and erasing a section are both pending changes that reach the file when
        // the instance is destroyed.
        reg.DeleteKey("Misc", "A");
        reg.EraseSection("Other");
        EXPECT_FALSE(reg.ValueExists("Misc", "A"));
    }
    TRegistryIniFile reg(QStringLiteral("\\Software\\tarq"));
    EXPECT_EQ(reg.ReadSection("Misc"), QStringList{"B"});
    EXPECT_EQ(reg.ReadSection("Other"), QStringList());
}

TEST_F(Registry, NamesThatWouldBreakTheFileAreRefused)
{
    TRegistryIniFile reg(QStringLiteral("\\Software\\tarq"));
    // Each name contains '=' or a newline, starts with '[' or a space, or is empty. Any of these
    // would change how the line parses on reading, so each write throws.
    for (const QString& name : {QStringLiteral("a=b"), QStringLiteral("two\nlines"), QStringLiteral("[x"),
                                QStringLiteral(" padded"), QString()})
        EXPECT_THROW(reg.WriteString("Misc", name, "v"), std::invalid_argument) << name.toStdString();
    // Nothing refused stays pending, so the save succeeds and creates no file.
    EXPECT_TRUE(reg.UpdateFile());
    EXPECT_FALSE(QFile::exists(StoreFile()));
}

// A byte-order mark opens a file only; inside the file it is part of a name, and
// a name that starts with one must neither lose it nor hide the values after it.
TEST_F(Registry, NamesBeginningWithAByteOrderMarkSurviveASave)
{
    // U+FEFF, the byte-order mark, used here as a character inside names.
    const QString bom(QChar(0xFEFF));
    const QStringList names = {bom + QStringLiteral("Plain"), bom + QStringLiteral("[Bracket"),
                               bom + QStringLiteral(";Semicolon"), QStringLiteral("In") + bom + QStringLiteral("side")};
    {
        TRegistryIniFile reg(QStringLiteral("\\Software\\tarq"));
        for (int i = 0; i < names.size(); ++i)
            reg.WriteString("Misc", names[i], QString::number(i));
        reg.WriteString("Misc", "After", "kept");
        ASSERT_TRUE(reg.UpdateFile());
    }
    TRegistryIniFile reg(QStringLiteral("\\Software\\tarq"));
    for (int i = 0; i < names.size(); ++i)
        EXPECT_EQ(reg.ReadString("Misc", names[i], "lost"), QString::number(i)) << i;
    EXPECT_EQ(reg.ReadString("Misc", "After", "lost"), "kept");
    // The mark is kept as part of the name, so the bare name without it does not exist.
    EXPECT_FALSE(reg.ValueExists("Misc", "Plain"));
    // All four marked names and After are stored as separate names, five in all.
    EXPECT_EQ(reg.ReadSection("Misc").size(), names.size() + 1);
}

TEST_F(Registry, AByteOrderMarkAtTheStartOfTheFileIsSkipped)
{
    // A UTF-8 byte-order mark before the first section header is skipped, so the header is still
    // recognised.
    WriteStore("\xEF\xBB\xBF[Software\\tarq\\Misc]\nLanguage=\"DEU\"\n");
    TRegistryIniFile reg(QStringLiteral("\\Software\\tarq"));
    EXPECT_EQ(reg.ReadString("Misc", "Language", "ENU"), "DEU");
}

// A write that fails halfway (here: the file-size limit) must leave the old
// store whole and no temporary file behind.
TEST_F(Registry, FailedSaveLeavesPreviousFileWhole)
{
    {
        TRegistryIniFile reg(QStringLiteral("\\Software\\tarq"));
        reg.WriteString("Misc", "Language", "DEU");
        ASSERT_TRUE(reg.UpdateFile());
    }
    const QByteArray before = ReadStore();
    ASSERT_FALSE(before.isEmpty());

    TRegistryIniFile reg(QStringLiteral("\\Software\\tarq"));
    reg.WriteString("Misc", "Language", "FRA");
    reg.WriteString("Misc", "Big", QString(20000, u'x'));

    // Lowering the file-size limit to 4096 bytes makes writing the 20000-character value fail.
    // SIGXFSZ is ignored so that the write returns an error instead of ending the process.
    rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limited = old;
    limited.rlim_cur = 4096;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
    const bool saved = reg.UpdateFile();
    // The limit and the handler are restored before any check, so the reads and the second save
    // below run normally.
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(saved);
    EXPECT_EQ(ReadStore(), before);
    // Only the store itself remains, with no temporary file left beside it.
    EXPECT_EQ(FilesInStoreFolder(), QStringList{"registry.ini"});

    // The writes are still pending and reach the file once saving works again.
    ASSERT_TRUE(reg.UpdateFile());
    TRegistryIniFile check(QStringLiteral("\\Software\\tarq"));
    EXPECT_EQ(check.ReadString("Misc", "Language", ""), "FRA");
    EXPECT_EQ(FilesInStoreFolder(), QStringList{"registry.ini"});
}

TEST_F(Registry, UnwritableFolderReportsFailure)
{
    WriteStore("");
    // A file where the folder should be cannot be worked around by any user, root included.
    qputenv("XDG_CONFIG_HOME", FDir.filePath("config/meshwright/registry.ini").toLocal8Bit());
    TRegistryIniFile reg(QStringLiteral("\\Software\\tarq"));
    reg.WriteString("Misc", "Language", "DEU");
    EXPECT_FALSE(reg.UpdateFile());
}

}  // namespace
