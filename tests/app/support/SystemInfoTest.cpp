// The system part of a saved report: its lines from given facts, this
// machine's facts, the drive list from a mount table, and secrets kept out.
#include "support/SystemInfo.h"

#include "platform/Application.h"
#include "platform/Format.h"

#include "../platform/QtPrinters.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cerrno>

#include <sys/utsname.h>

namespace {

// Separator passed to AddSystemInfo; the expected lists use the same value, so its length only has
// to match itself.
const QString Sep(56, u'-');

// Text with the user's thousands separator in place of each "_": Grouped("1_234_567").
QString Grouped(QString text)
{
    return text.replace(u'_', UserFormatLocale().groupSeparator());
}

// Sets an environment variable for the life of the object.
class ScopedEnv {
public:
    // FHad is read before qputenv, since after that call the variable is always set and the
    // destructor could no longer tell whether to restore it or unset it.
    ScopedEnv(const char* name, const QByteArray& value) : FName(name), FHad(qEnvironmentVariableIsSet(name))
    {
        FOld = qgetenv(name);
        qputenv(name, value);
    }
    // Restores the old value if there was one, else removes the variable, so each test leaves the
    // environment as it found it.
    ~ScopedEnv()
    {
        if (FHad)
            qputenv(FName, FOld);
        else
            qunsetenv(FName);
    }

private:
    // Keeps the caller's pointer, not a copy, so the name must outlive the object; the tests pass
    // string literals.
    const char* FName;
    bool FHad;
    QByteArray FOld;
};

// Facts chosen to reach every branch of the report: a directory lookup that failed with code 2, an
// environment entry to mask, each drive type once, and a fixed drive whose sizes are unknown.
TSystemFacts SampleFacts()
{
    TSystemFacts f;
    f.FileVersion = QStringLiteral("1.0.0.0");
    f.ProductVersion = QStringLiteral("1.0.2.0");
    // Platform, major, minor and build, printed as "Linux 6.02.7".
    f.OS = {QStringLiteral("Linux"), 6, 2, 7};
    f.WindowsDir = {QStringLiteral("/opt/meshwright/bin/"), 0};
    f.SystemDir = {std::nullopt, 2};
    f.TempDir = {QStringLiteral("/tmp/"), 0};
    // In report order: load percent, then total and free physical, page file and virtual memory.
    f.Memory = {37, 8589934592ull, 5368709120ull, 2147483648ull, 2147483648ull, 140737488355328ull, 140737000000000ull};
    f.Environment = {QStringLiteral("HOME=/home/ann"), QStringLiteral("GITHUB_TOKEN=ghp_abc"),
                     QStringLiteral("LANG=de_DE.UTF-8")};
    // Root, type, total and free bytes; only fixed drives get sizes in the report, so the other
    // entries leave them out.
    f.Drives = {{QStringLiteral("/"), TDriveType::Fixed, 500107862016, 123456789},
                {QStringLiteral("/data"), TDriveType::Fixed, -1, -1},
                {QStringLiteral("/media/cdrom"), TDriveType::CDRom},
                {QStringLiteral("/media/stick"), TDriveType::Removable},
                {QStringLiteral("/mnt/nas"), TDriveType::Remote},
                {QStringLiteral("/mnt/gone"), TDriveType::NoRootDir},
                {QStringLiteral("/mnt/odd"), TDriveType::Unknown},
                {QStringLiteral("/run"), TDriveType::RamDisk}};
    return f;
}

// AddSystemInfo appends to the given list, so "before" stays first; the byte counts are grouped
// with the user's separator.
TEST(SystemReport, EverySectionInItsPlaceWithItsFixedLayout)
{
    QStringList lines{QStringLiteral("before")};
    AddSystemInfo(lines, SampleFacts(), Sep);
    const QStringList expected{
        QStringLiteral("before"),
        QStringLiteral("Version Information:"),
        QStringLiteral("File Version: 1.0.0.0"),
        QStringLiteral("Product Version: 1.0.2.0"),
        Sep,
        QStringLiteral("Operating System: Linux 6.02.7"),
        Sep,
        QStringLiteral("Windows Directory: /opt/meshwright/bin/"),
        QStringLiteral("System Directory: Cannot get the required infomation. Error Code: 2."),
        QStringLiteral("Temporary Directory: /tmp/"),
        Sep,
        QStringLiteral("Memory Status:"),
        QStringLiteral("Memory in use: 37%"),
        Grouped(QStringLiteral("Total physical memory: 8_589_934_592 bytes")),
        Grouped(QStringLiteral("Free physical memory: 5_368_709_120 bytes")),
        Grouped(QStringLiteral("Total page file memory: 2_147_483_648 bytes")),
        Grouped(QStringLiteral("Free page file memory: 2_147_483_648 bytes")),
        Grouped(QStringLiteral("Total virtual memory: 140_737_488_355_328 bytes")),
        Grouped(QStringLiteral("Free virtual memory: 140_737_000_000_000 bytes")),
        Sep,
        QStringLiteral("Environment Information:"),
        QStringLiteral("HOME=/home/ann"),
        QStringLiteral("GITHUB_TOKEN=********"),
        QStringLiteral("LANG=de_DE.UTF-8"),
        Sep,
        QStringLiteral("Drive Information:"),
        Grouped(QStringLiteral("/, Fixed Drive, Total Disk Spaces: 500_107_862_016 bytes, Free Disk Spaces: "
                               "123_456_789 bytes.")),
        QStringLiteral("/data, Fixed Drive, Total Disk Spaces: -1 bytes, Free Disk Spaces: -1 bytes."),
        QStringLiteral("/media/cdrom, CD-ROM Drive"),
        QStringLiteral("/media/stick, Removable Drive"),
        QStringLiteral("/mnt/nas, Remote Network Drive"),
        QStringLiteral("/mnt/gone, Invalid Root Path"),
        QStringLiteral("/mnt/odd, Unknown Drive Type"),
        QStringLiteral("/run, RAM Disk"),
        Sep,
        QStringLiteral("End of System Information"),
        Sep,
    };
    EXPECT_EQ(lines, expected);
}

// The minor version is padded to two digits: 2 prints as "02", while 10 and 118 print as they are;
// in the last case the build prints as 0 although the facts say 3.
TEST(SystemReport, OperatingSystemLine)
{
    struct {
        TOSFacts OS;
        const char* Line;
    } const cases[] = {
        {{QStringLiteral("Linux"), 6, 2, 7}, "Operating System: Linux 6.02.7"},
        {{QStringLiteral("Linux"), 5, 10, 0}, "Operating System: Linux 5.10.0"},
        {{QStringLiteral("Linux"), 6, 118, 3}, "Operating System: Linux 6.118.3"},
        // An unknown system has no name and build 0.
        {{QString(), 1, 2, 3}, "Operating System:  1.02.0"},
    };
    for (const auto& c : cases) {
        TSystemFacts facts;
        facts.OS = c.OS;
        QStringList lines;
        AddSystemInfo(lines, facts, Sep);
        // With default facts the OS line is at index 4, after the heading, the two version lines
        // and a separator.
        EXPECT_EQ(lines.value(4), QString::fromUtf8(c.Line));
    }
}

// The release is read as dotted numbers up to the first non-numeric suffix: "6.18.44-fc-v1607"
// gives 6, 18, 44, a missing third part gives build 0, and text with no leading number gives all
// zeros; the platform passes through untouched.
TEST(SystemReport, KernelReleaseNumbers)
{
    struct {
        const char* Release;
        int Major, Minor, Build;
    } const cases[] = {
        {"6.1.0-13-amd64", 6, 1, 0},
        {"6.18.44-fc-v1607", 6, 18, 44},
        {"5.10", 5, 10, 0},
        {"4.19.0+", 4, 19, 0},
        {"", 0, 0, 0},
        {"rolling", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Release);
        const TOSFacts os = KernelVersionFacts(QStringLiteral("Linux"), QString::fromUtf8(c.Release));
        EXPECT_EQ(os.Platform, QStringLiteral("Linux"));
        EXPECT_EQ(os.Major, c.Major);
        EXPECT_EQ(os.Minor, c.Minor);
        EXPECT_EQ(os.Build, c.Build);
    }
}

// A name that looks secret, in any letter case, keeps its name and "=", and its whole value, even
// an empty one, is replaced by eight asterisks; other entries are reported verbatim, except that
// line breaks become the escapes backslash-n and backslash-r.
TEST(SystemReport, SecretLookingVariablesKeepTheirNameAndLoseTheirValue)
{
    struct {
        const char* Entry;
        const char* Line;
    } const cases[] = {
        {"GITHUB_TOKEN=ghp_1", "GITHUB_TOKEN=********"},
        {"client_secret=abc", "client_secret=********"},
        {"DB_PASSWORD=pw", "DB_PASSWORD=********"},
        {"Passwd=pw", "Passwd=********"},
        {"SMTP_PASS=pw", "SMTP_PASS=********"},
        {"AWS_ACCESS_KEY_ID=AKIA", "AWS_ACCESS_KEY_ID=********"},
        {"GOOGLE_APPLICATION_CREDENTIALS=/k.json", "GOOGLE_APPLICATION_CREDENTIALS=********"},
        {"SSH_AUTH_SOCK=/run/agent", "SSH_AUTH_SOCK=********"},
        {"cookie_jar=x", "cookie_jar=********"},
        {"XDG_SESSION_ID=3", "XDG_SESSION_ID=********"},
        {"GPG_PRIVATE=x", "GPG_PRIVATE=********"},
        // The value holds "=": the first one ends the name, the rest is masked whole.
        {"API_TOKEN=a=b=c", "API_TOKEN=********"},
        {"EMPTY_SECRET=", "EMPTY_SECRET=********"},
        // Ordinary variables appear whole, "=" in the value included.
        {"PATH=/usr/bin:/bin", "PATH=/usr/bin:/bin"},
        {"OPTS=a=b", "OPTS=a=b"},
        {"LANG=en_US.UTF-8", "LANG=en_US.UTF-8"},
        {"HOME=", "HOME="},
        // A value over several lines stays on one line.
        {"NOTE=one\ntwo\r\n", "NOTE=one\\ntwo\\r\\n"},
        // An entry without "=" has nothing to mask.
        {"ODDENTRY", "ODDENTRY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Entry);
        EXPECT_EQ(ReportEnvironmentEntry(QString::fromUtf8(c.Entry)), QString::fromUtf8(c.Line));
    }
}

// Flattens each drive to "root|type|total|free" so one list comparison checks every field; sizes
// that were never asked show as -1.
QStringList DriveLines(const QVector<TDriveFacts>& drives)
{
    QStringList lines;
    for (const TDriveFacts& d : drives)
        lines << QStringLiteral("%1|%2|%3|%4").arg(d.Root, DriveTypeName(d.Type)).arg(d.TotalBytes).arg(d.FreeBytes);
    return lines;
}

// Kernel interfaces under /proc, /sys and /dev, the per-user fuse mount under /run/user and a file
// mounted over /etc/hosts are dropped, and /home appears once though it is mounted twice; the rest
// come out sorted by mount point. The \040 escape becomes a space, tmpfs on /run is a RAM disk,
// overlay counts as fixed, an unknown fuse type is Unknown, a missing mount point is Invalid Root
// Path, and the malformed and empty lines are skipped.
TEST(DriveList, MountTableGivesTheDrivesPeopleKeepFilesOn)
{
    const QByteArray table
        = "/dev/sda1 / ext4 rw,relatime 0 0\n"
          "proc /proc proc rw 0 0\n"
          "sysfs /sys sysfs rw 0 0\n"
          "cgroup2 /sys/fs/cgroup cgroup2 rw 0 0\n"
          "tmpfs /sys/fs/cgroup tmpfs rw 0 0\n"
          "devtmpfs /dev devtmpfs rw 0 0\n"
          "tmpfs /dev/shm tmpfs rw 0 0\n"
          "tmpfs /run tmpfs rw 0 0\n"
          "/dev/sr0 /media/cdrom iso9660 ro 0 0\n"
          "/dev/sr1 /media/dvd udf ro 0 0\n"
          "/dev/sdb1 /media/usb\\040stick vfat rw 0 0\n"
          "server:/export /mnt/nfs nfs4 rw 0 0\n"
          "//nas/share /mnt/smb cifs rw 0 0\n"
          "ann@host:/ /mnt/ssh fuse.sshfs rw 0 0\n"
          "/dev/sdc1 /data xfs rw 0 0\n"
          "/dev/sda2 /home ext4 rw 0 0\n"
          "/dev/sda3 /home btrfs rw 0 0\n"
          "/dev/sda1 /etc/hosts ext4 rw 0 0\n"
          "gvfsd-fuse /run/user/1000/gvfs fuse.gvfsd-fuse rw 0 0\n"
          "/dev/sdd1 /mnt/gone ext4 rw 0 0\n"
          "mystery /mnt/odd fuse.mystery rw 0 0\n"
          "overlay /var/lib/box overlay rw 0 0\n"
          "broken line\n"
          "\n";
    // Records each mount point given to Kind, and each given to Space with a "$" prefix, so the
    // checks below can tell a type query from a size query.
    QStringList asked;
    TMountQueries q;
    // Only /dev/sdb1 is removable, which makes the vfat stick a removable drive.
    q.IsRemovable = [](const QString& device) { return device == QStringLiteral("/dev/sdb1"); };
    q.IsOptical = [](const QString&) { return false; };
    q.Kind = [&](const QString& mountPoint) {
        asked << mountPoint;
        if (mountPoint == QStringLiteral("/etc/hosts"))
            return TMountPointKind::OtherFile;
        if (mountPoint == QStringLiteral("/mnt/gone"))
            return TMountPointKind::Missing;
        return TMountPointKind::Folder;
    };
    q.Space = [&](const QString& mountPoint) -> std::optional<std::pair<int64_t, int64_t>> {
        asked << u'$' + mountPoint;
        // The size query for /data fails; that drive then reports -1 for both sizes while staying
        // Fixed.
        if (mountPoint == QStringLiteral("/data"))
            return std::nullopt;
        return std::pair<int64_t, int64_t>(1000, 400);
    };

    const QStringList drives = DriveLines(DrivesFromMountTable(table, q));
    EXPECT_EQ(drives,
              (QStringList{
                  QStringLiteral("/|Fixed Drive|1000|400"),
                  QStringLiteral("/data|Fixed Drive|-1|-1"),
                  QStringLiteral("/home|Fixed Drive|1000|400"),
                  QStringLiteral("/media/cdrom|CD-ROM Drive|-1|-1"),
                  QStringLiteral("/media/dvd|CD-ROM Drive|-1|-1"),
                  QStringLiteral("/media/usb stick|Removable Drive|-1|-1"),
                  QStringLiteral("/mnt/gone|Invalid Root Path|-1|-1"),
                  QStringLiteral("/mnt/nfs|Remote Network Drive|-1|-1"),
                  QStringLiteral("/mnt/odd|Unknown Drive Type|-1|-1"),
                  QStringLiteral("/mnt/smb|Remote Network Drive|-1|-1"),
                  QStringLiteral("/mnt/ssh|Remote Network Drive|-1|-1"),
                  QStringLiteral("/run|RAM Disk|-1|-1"),
                  QStringLiteral("/var/lib/box|Fixed Drive|1000|400"),
              }));
    // A server that does not answer would hang the save: network mounts are never asked.
    for (const QString& mountPoint : asked)
        EXPECT_FALSE(mountPoint.contains(QStringLiteral("/mnt/nfs")) || mountPoint.contains(QStringLiteral("/mnt/smb"))
                     || mountPoint.contains(QStringLiteral("/mnt/ssh")))
            << mountPoint.toStdString();
    // Sizes only of fixed drives.
    EXPECT_FALSE(asked.contains(QStringLiteral("$/media/cdrom")));
    EXPECT_FALSE(asked.contains(QStringLiteral("$/run")));
}

// IsOptical decides first: /dev/sr0 is a CD-ROM although its file system is vfat and IsRemovable
// says true for every device; Space is never set here, and the result has no sizes.
TEST(DriveList, AnOpticalDeviceIsACdRomWhateverItsFileSystem)
{
    TMountQueries q;
    q.IsOptical = [](const QString& device) { return device == QStringLiteral("/dev/sr0"); };
    q.IsRemovable = [](const QString&) { return true; };
    q.Kind = [](const QString&) { return TMountPointKind::Folder; };
    const QStringList drives = DriveLines(DrivesFromMountTable("/dev/sr0 /media/disc vfat ro 0 0\n", q));
    EXPECT_EQ(drives, QStringList{QStringLiteral("/media/disc|CD-ROM Drive|-1|-1")});
}

// Runs on the real machine, so only properties that hold on any host are checked.
class ThisMachine : public ::testing::Test {
protected:
    // This test program carries the build's version record, as the program does.
    static QString ProgramPath() { return QCoreApplication::applicationFilePath(); }
};

// The platform must match uname, the file version is the build's version with ".0" added, the
// program's folder with a trailing slash stands as the Windows directory, and the temporary
// directory matches SystemTempDirectory.
TEST_F(ThisMachine, FactsComeFromTheKernelAndTheProgram)
{
    const TSystemFacts facts = ReadThisSystemFacts(ProgramPath());
    struct utsname names {};
    ASSERT_EQ(::uname(&names), 0);
    EXPECT_EQ(facts.OS.Platform, QString::fromLocal8Bit(names.sysname));
    EXPECT_GT(facts.OS.Major, 0);
    EXPECT_EQ(facts.FileVersion, QStringLiteral(TARQ_VERSION ".0"));
    EXPECT_EQ(facts.WindowsDir.Path.value_or(QString()), QFileInfo(ProgramPath()).absolutePath() + u'/');
    ASSERT_TRUE(facts.SystemDir.Path.has_value());
    EXPECT_TRUE(QDir(*facts.SystemDir.Path).exists());
    EXPECT_TRUE(facts.SystemDir.Path->endsWith(u'/'));
    EXPECT_EQ(facts.TempDir.Path.value_or(QString()), SystemTempDirectory());

    // Memory is checked only for consistency: free never above total, load at most 100 percent.
    EXPECT_GT(facts.Memory.TotalPhys, 0u);
    EXPECT_LE(facts.Memory.FreePhys, facts.Memory.TotalPhys);
    EXPECT_LE(facts.Memory.LoadPercent, 100u);
    EXPECT_LE(facts.Memory.FreePageFile, facts.Memory.TotalPageFile);
    EXPECT_GT(facts.Memory.FreeVirtual, 0u);
    EXPECT_LT(facts.Memory.FreeVirtual, facts.Memory.TotalVirtual);

    // The root file system is where the program runs from; kernel interfaces are no drives.
    const auto root = std::find_if(facts.Drives.begin(), facts.Drives.end(),
                                   [](const TDriveFacts& d) { return d.Root == QStringLiteral("/"); });
    ASSERT_NE(root, facts.Drives.end());
    // Root sizes are checked only when root is a fixed drive, since the other types report none.
    if (root->Type == TDriveType::Fixed) {
        EXPECT_GT(root->TotalBytes, 0);
    }
    for (const TDriveFacts& d : facts.Drives)
        EXPECT_FALSE(d.Root == QStringLiteral("/proc") || d.Root.startsWith(QStringLiteral("/sys/"))
                     || d.Root.startsWith(QStringLiteral("/dev/")))
            << d.Root.toStdString();
}

// Uses the real queries on a temporary folder: a folder, a plain file and a missing path map to
// the three kinds, and a size comes only for an existing path, with free at most total.
TEST_F(ThisMachine, MountPointsAndSizesAreAskedOfTheFileSystem)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const TMountQueries q = ThisSystemMountQueries();
    EXPECT_EQ(q.Kind(dir.path()), TMountPointKind::Folder);
    EXPECT_EQ(q.Kind(file.fileName()), TMountPointKind::OtherFile);
    EXPECT_EQ(q.Kind(dir.filePath(QStringLiteral("missing"))), TMountPointKind::Missing);
    const auto space = q.Space(dir.path());
    ASSERT_TRUE(space.has_value());
    EXPECT_GT(space->first, 0);
    EXPECT_GE(space->second, 0);
    EXPECT_LE(space->second, space->first);
    EXPECT_FALSE(q.Space(dir.filePath(QStringLiteral("missing"))).has_value());
    // Not a block device: neither removable nor optical.
    EXPECT_FALSE(q.IsRemovable(file.fileName()));
    EXPECT_FALSE(q.IsOptical(file.fileName()));
}

TEST_F(ThisMachine, FoldersThatCannotBeReadGiveTheErrorLine)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // TMPDIR points at a missing folder and the program path lies in a missing folder, so both
    // lookups fail with ENOENT and give the error line with that code.
    const ScopedEnv tmp("TMPDIR", QFile::encodeName(dir.filePath(QStringLiteral("missing"))));
    const TSystemFacts facts = ReadThisSystemFacts(dir.filePath(QStringLiteral("nowhere/tarq")));
    QStringList lines;
    AddSystemInfo(lines, facts, Sep);
    const QString error = QStringLiteral("Cannot get the required infomation. Error Code: %1.").arg(ENOENT);
    EXPECT_TRUE(lines.contains(QStringLiteral("Windows Directory: ") + error)) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(lines.contains(QStringLiteral("Temporary Directory: ") + error));
    // A program file that cannot be read has no version.
    EXPECT_TRUE(lines.contains(QStringLiteral("File Version: ")));
    EXPECT_TRUE(lines.contains(QStringLiteral("Product Version: ")));
}

// The value of a secret-looking variable must not appear anywhere in the report, and both
// variables must come after the heading and before the drive list, in the order they were set.
TEST_F(ThisMachine, TheEnvironmentAppearsInOrderWithSecretsMasked)
{
    const ScopedEnv secret("MESHWRIGHT_TEST_API_Token", "hunter2-value");
    const ScopedEnv plain("MESHWRIGHT_TEST_PLAIN", "visible-value");
    QStringList lines;
    AddSystemInfo(lines, ReadThisSystemFacts(ProgramPath()), Sep);
    const QString text = lines.join(u'\n');
    EXPECT_FALSE(text.contains(QStringLiteral("hunter2-value")));
    const qsizetype masked = lines.indexOf(QStringLiteral("MESHWRIGHT_TEST_API_Token=********"));
    const qsizetype shown = lines.indexOf(QStringLiteral("MESHWRIGHT_TEST_PLAIN=visible-value"));
    ASSERT_GE(masked, 0);
    ASSERT_GE(shown, 0);
    // qputenv appends: the order of the environment is kept.
    EXPECT_LT(masked, shown);
    const qsizetype heading = lines.indexOf(QStringLiteral("Environment Information:"));
    const qsizetype drives = lines.indexOf(QStringLiteral("Drive Information:"));
    EXPECT_LT(heading, masked);
    EXPECT_LT(shown, drives);
}

}  // namespace
