/*
 * Gathers the machine facts for the log report on Linux and writes them as text. ReadSystemFacts
 * goes through a replaceable reader held in a function-local static and falls back to
 * ReadThisSystemFacts. That function reads the version texts, uname, the folders, memory from
 * sysinfo and /proc, the environment and /proc/self/mounts. DrivesFromMountTable turns a mount
 * table into drive facts through the callbacks in TMountQueries, so its classification can run on
 * made-up answers. AddSystemInfo writes the facts in fixed sections and masks secret environment
 * values through ReportEnvironmentEntry.
 */
#include "support/SystemInfo.h"

#include "platform/Application.h"
#include "platform/Format.h"
#include "support/TarqInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include <dlfcn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysinfo.h>
#include <sys/sysmacros.h>
#include <sys/utsname.h>
#include <unistd.h>

extern char** environ;

const QString SecretMask = QStringLiteral("********");

namespace {

TSystemFactsReader& InstalledReader()
{
    // Created on first use, so SetSystemFactsReader and ReadSystemFacts share one object however
    // early they are called.
    static TSystemFactsReader reader;
    return reader;
}

QString WithTrailingSlash(QString path)
{
    if (!path.endsWith(u'/'))
        path += u'/';
    return path;
}

TDirectoryFact FolderFact(const QString& path)
{
    // An empty path reports ENOENT without asking the system.
    if (path.isEmpty())
        return {std::nullopt, ENOENT};
    struct stat st {};
    // stat follows symbolic links, so a link to a folder counts as a folder; on failure, errno
    // gives the reason.
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return {std::nullopt, errno};
    if (!S_ISDIR(st.st_mode))
        return {std::nullopt, ENOTDIR};
    return {WithTrailingSlash(path), 0};
}

TDirectoryFact InstallationFolder(const QString& programPath)
{
    if (programPath.isEmpty())
        return {std::nullopt, ENOENT};
    // The program file's folder; for example, /opt/app/bin/app gives /opt/app/bin/.
    return FolderFact(QFileInfo(programPath).absolutePath());
}

TDirectoryFact SystemLibraryFolder()
{
    Dl_info info{};
    // Any function of the C library tells where the system's libraries are loaded from.
    if (::dladdr(reinterpret_cast<void*>(&::fopen), &info) == 0 || !info.dli_fname || !*info.dli_fname)
        return {std::nullopt, ENOENT};
    return FolderFact(QFileInfo(QFile::decodeName(info.dli_fname)).absolutePath());
}

TDirectoryFact TemporaryFolder()
{
    const QString temp = SystemTempDirectory();
    // A folder from SystemTempDirectory is reported as it is given.
    if (!temp.isEmpty())
        return {temp, 0};
    // Tell why the configured folder is unusable.
    const QByteArray configured = qgetenv("TMPDIR");
    // TMPDIR, or /tmp when it is unset or empty, is examined only to get an error number.
    TDirectoryFact fact = FolderFact(configured.isEmpty() ? QStringLiteral("/tmp") : QFile::decodeName(configured));
    // A folder that stat accepts after all still yields no path, and is reported with ENOENT.
    return fact.Path ? TDirectoryFact{std::nullopt, ENOENT} : fact;
}

// Values of /proc/meminfo in bytes, by name.
QMap<QByteArray, uint64_t> MemInfo()
{
    QMap<QByteArray, uint64_t> values;
    QFile file(QStringLiteral("/proc/meminfo"));
    if (!file.open(QIODevice::ReadOnly))
        return values;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const qsizetype colon = line.indexOf(':');
        // A colon at position 0 or none at all means the line has no name.
        if (colon <= 0)
            continue;
        // For example, "MemTotal:  16303148 kB" splits into 16303148 and kB, and is stored as
        // 16694423552 bytes.
        const QList<QByteArray> parts = line.mid(colon + 1).simplified().split(' ');
        bool ok = false;
        const uint64_t number = parts.value(0).toULongLong(&ok);
        if (!ok)
            continue;
        // Values without a kB unit, such as page counts, are stored as they are.
        values.insert(line.left(colon), parts.value(1) == "kB" ? number * 1024 : number);
    }
    return values;
}

uint64_t ProcessVirtualSize()
{
    QFile file(QStringLiteral("/proc/self/status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n'))
        if (line.startsWith("VmSize:"))
            return line.mid(7).simplified().split(' ').value(0).toULongLong() * 1024;
    return 0;
}

TMemoryFacts MemoryFacts()
{
    TMemoryFacts memory;
    struct sysinfo si {};
    const QMap<QByteArray, uint64_t> info = MemInfo();
    if (::sysinfo(&si) == 0) {
        // A zero unit is taken as 1, so the products below stay the raw counts.
        const uint64_t unit = si.mem_unit ? si.mem_unit : 1;
        memory.TotalPhys = uint64_t(si.totalram) * unit;
        // Buffers count as free until MemAvailable, when present, replaces this value.
        memory.FreePhys = (uint64_t(si.freeram) + uint64_t(si.bufferram)) * unit;
        memory.TotalPageFile = uint64_t(si.totalswap) * unit;
        memory.FreePageFile = uint64_t(si.freeswap) * unit;
    }
    // Memory the kernel can hand out without swapping counts as free, caches included.
    if (info.contains("MemAvailable"))
        memory.FreePhys = std::min(info.value("MemAvailable"), memory.TotalPhys ? memory.TotalPhys : UINT64_MAX);
    if (memory.TotalPhys == 0 && info.contains("MemTotal"))
        memory.TotalPhys = info.value("MemTotal");
    if (memory.TotalPhys > 0)
        memory.LoadPercent = static_cast<uint32_t>(
            ((memory.TotalPhys - std::min(memory.FreePhys, memory.TotalPhys)) * 100 + memory.TotalPhys / 2)
            / memory.TotalPhys);

    struct rlimit limit {};
    // An address-space limit counts as the total; without one, 2^47 bytes (128 TiB) is used on
    // 64-bit builds and 3 GiB on 32-bit ones.
    if (::getrlimit(RLIMIT_AS, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
        memory.TotalVirtual = limit.rlim_cur;
    else
        memory.TotalVirtual = sizeof(void*) >= 8 ? (uint64_t(1) << 47) : (uint64_t(3) << 30);
    const uint64_t used = ProcessVirtualSize();
    // Clamped at 0 when the process already uses more than the total.
    memory.FreeVirtual = memory.TotalVirtual > used ? memory.TotalVirtual - used : 0;
    return memory;
}

QStringList EnvironmentEntries()
{
    QStringList entries;
    // environ ends with a null entry; the first test also covers a null environ.
    for (char** entry = environ; entry && *entry; ++entry)
        entries << QString::fromLocal8Bit(*entry);
    return entries;
}

// /proc/self/mounts writes blanks, tabs, newlines and backslashes as "\ooo".
QString UnescapeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape needs three more characters; a backslash nearer the end is copied as it is.
        if (field[i] == '\\' && i + 3 < field.size()) {
            bool ok = false;
            const int code = field.mid(i + 1, 3).toInt(&ok, 8);
            // Three octal digits can reach 511, so only codes below 256 are decoded; for example,
            // "\040" becomes a blank.
            if (ok && code >= 0 && code < 256) {
                out += static_cast<char>(code);
                i += 3;
                continue;
            }
        }
        out += field[i];
    }
    // Decoded with the local file name encoding, as the other paths are.
    return QFile::decodeName(out);
}

bool OneOf(const QString& value, std::initializer_list<const char*> names)
{
    // Exact, case-sensitive match against each name.
    return std::any_of(names.begin(), names.end(), [&](const char* n) { return value == QLatin1String(n); });
}

bool IsKernelInterface(const QString& fsType)
{
    return OneOf(fsType, {"proc",       "sysfs",    "devtmpfs",  "devpts",          "cgroup",     "cgroup2",
                          "securityfs", "debugfs",  "tracefs",   "mqueue",          "hugetlbfs",  "pstore",
                          "bpf",        "configfs", "fusectl",   "binfmt_misc",     "autofs",     "efivarfs",
                          "rpc_pipefs", "nsfs",     "selinuxfs", "fuse.gvfsd-fuse", "fuse.portal"});
}

bool IsBelow(const QString& mountPoint, const char* folder)
{
    const QString f = QLatin1String(folder);
    // The slash keeps /process from counting as below /proc.
    return mountPoint == f || mountPoint.startsWith(f + u'/');
}

bool IsNetworkFileSystem(const QString& fsType)
{
    return OneOf(fsType, {"nfs",   "nfs4",        "cifs", "smb3",       "smbfs",       "ncpfs",          "afs",
                          "ceph",  "glusterfs",   "9p",   "fuse.sshfs", "fuse.rclone", "fuse.glusterfs", "fuse.s3fs",
                          "davfs", "fuse.davfs2", "coda", "lustre",     "gfs2",        "ocfs2",          "beegfs"});
}

bool IsDiskFileSystem(const QString& fsType)
{
    return OneOf(fsType, {"ext2",    "ext3",   "ext4",     "xfs",     "btrfs",    "vfat",     "msdos", "exfat",
                          "ntfs",    "ntfs3",  "fuseblk",  "f2fs",    "jfs",      "reiserfs", "zfs",   "hfs",
                          "hfsplus", "nilfs2", "bcachefs", "overlay", "squashfs", "erofs",    "ufs",   "minix"});
}

// The whole disk a partition's block device belongs to, as sysfs names it.
QString SysfsBlockFolder(const QString& device)
{
    struct stat st {};
    // Only block devices have a sysfs entry under /sys/dev/block.
    if (::stat(QFile::encodeName(device).constData(), &st) != 0 || !S_ISBLK(st.st_mode))
        return QString();
    // Resolves the major:minor link, for example 8:1, to the device's real sysfs folder; the
    // result is empty when the link is missing.
    QString dev = QFileInfo(QStringLiteral("/sys/dev/block/%1:%2").arg(major(st.st_rdev)).arg(minor(st.st_rdev)))
                      .canonicalFilePath();
    if (dev.isEmpty())
        return QString();
    // A partition's folder lies inside its disk's folder.
    if (QFileInfo::exists(dev + QStringLiteral("/partition")))
        dev = QFileInfo(dev).absolutePath();
    return dev;
}

QByteArray ReadSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    // Reads at most 64 bytes and trims the trailing newline, so "1\n" compares equal to "1".
    return file.read(64).trimmed();
}

}  // namespace

TSystemFacts ReadSystemFacts(const QString& ProgramPath)
{
    // A std::function converts to false when empty, so the machine's own reader is used then.
    if (const TSystemFactsReader& reader = InstalledReader())
        return reader(ProgramPath);
    return ReadThisSystemFacts(ProgramPath);
}

TSystemFactsReader SetSystemFactsReader(TSystemFactsReader reader)
{
    // The old reader is moved out before the new one is stored; passing an empty reader restores
    // the ReadThisSystemFacts path.
    TSystemFactsReader previous = std::move(InstalledReader());
    InstalledReader() = std::move(reader);
    return previous;
}

TOSFacts KernelVersionFacts(const QString& SysName, const QString& Release)
{
    TOSFacts os;
    os.Platform = SysName;
    // Missing groups capture empty text, which toInt reads as 0; for example, "5.15" gives 5, 15,
    // 0, and a release that does not start with a digit leaves all three at 0.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch m = numbers.match(Release);
    if (m.hasMatch()) {
        os.Major = m.captured(1).toInt();
        os.Minor = m.captured(2).toInt();
        os.Build = m.captured(3).toInt();
    }
    return os;
}

TMountQueries ThisSystemMountQueries()
{
    TMountQueries q;
    q.IsRemovable = [](const QString& device) {
        const QString folder = SysfsBlockFolder(device);
        return !folder.isEmpty() && ReadSmallFile(folder + QStringLiteral("/removable")) == "1";
    };
    q.IsOptical = [](const QString& device) {
        // Devices named sr… count as optical without a sysfs lookup.
        if (QFileInfo(device).fileName().startsWith(QStringLiteral("sr")))
            return true;
        const QString folder = SysfsBlockFolder(device);
        // SCSI peripheral type 5 is a CD/DVD drive.
        return !folder.isEmpty() && ReadSmallFile(folder + QStringLiteral("/device/type")) == "5";
    };
    q.Kind = [](const QString& mountPoint) {
        struct stat st {};
        // A mount point that stat cannot reach is reported as Missing.
        if (::stat(QFile::encodeName(mountPoint).constData(), &st) != 0)
            return TMountPointKind::Missing;
        return S_ISDIR(st.st_mode) ? TMountPointKind::Folder : TMountPointKind::OtherFile;
    };
    q.Space = [](const QString& mountPoint) -> std::optional<std::pair<int64_t, int64_t>> {
        struct statvfs vfs {};
        if (::statvfs(QFile::encodeName(mountPoint).constData(), &vfs) != 0)
            return std::nullopt;
        // Block counts are in fragment-size units, with f_bsize used when that size is 0; f_bavail
        // counts what an unprivileged user may use.
        const uint64_t unit = vfs.f_frsize ? vfs.f_frsize : vfs.f_bsize;
        return std::pair<int64_t, int64_t>(static_cast<int64_t>(uint64_t(vfs.f_blocks) * unit),
                                           static_cast<int64_t>(uint64_t(vfs.f_bavail) * unit));
    };
    return q;
}

QVector<TDriveFacts> DrivesFromMountTable(const QByteArray& Table, const TMountQueries& Queries)
{
    QMap<QString, TDriveFacts> byMountPoint;  // sorted by mount point
    for (const QByteArray& line : Table.split('\n')) {
        // simplified collapses runs of blanks; blanks inside a field are escaped, so splitting on
        // a blank keeps fields whole.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3)
            continue;
        const QString source = UnescapeMountField(fields[0]);
        const QString mountPoint = UnescapeMountField(fields[1]);
        const QString fsType = UnescapeMountField(fields[2]);
        // Lines whose mount point is not an absolute path are ignored.
        if (!mountPoint.startsWith(u'/'))
            continue;
        if (IsKernelInterface(fsType) || IsBelow(mountPoint, "/proc") || IsBelow(mountPoint, "/sys")
            || IsBelow(mountPoint, "/dev")) {
            // A kernel interface mounted later hides an earlier drive at the same point, so that
            // drive is removed too.
            byMountPoint.remove(mountPoint);
            continue;
        }
        const bool blockDevice = source.startsWith(QStringLiteral("/dev/"));
        TDriveFacts drive;
        drive.Root = mountPoint;
        // The first matching test decides, so a network mount is never taken as a CD or fixed
        // drive; the nfs prefix also covers nfs variants not in the list.
        if (IsNetworkFileSystem(fsType) || fsType.startsWith(QStringLiteral("nfs")))
            drive.Type = TDriveType::Remote;
        else if (OneOf(fsType, {"iso9660", "udf"}) || (blockDevice && Queries.IsOptical && Queries.IsOptical(source)))
            drive.Type = TDriveType::CDRom;
        else if (OneOf(fsType, {"tmpfs", "ramfs"}) || source.startsWith(QStringLiteral("/dev/ram"))
                 || source.startsWith(QStringLiteral("/dev/zram")))
            drive.Type = TDriveType::RamDisk;
        else if (blockDevice && Queries.IsRemovable && Queries.IsRemovable(source))
            drive.Type = TDriveType::Removable;
        else if (blockDevice || IsDiskFileSystem(fsType))
            drive.Type = TDriveType::Fixed;
        else
            drive.Type = TDriveType::Unknown;

        // Network mounts are never touched: an unreachable server would hang the save.
        if (drive.Type != TDriveType::Remote && Queries.Kind) {
            // The mount point is examined only when Kind is set; otherwise every entry is kept
            // with its type.
            const TMountPointKind kind = Queries.Kind(mountPoint);
            // A single file mounted over another is no drive.
            if (kind == TMountPointKind::OtherFile) {
                byMountPoint.remove(mountPoint);
                continue;
            }
            if (kind == TMountPointKind::Missing)
                drive.Type = TDriveType::NoRootDir;
        }
        // Only fixed drives get sizes; all others keep -1 for both.
        if (drive.Type == TDriveType::Fixed && Queries.Space) {
            if (const auto space = Queries.Space(mountPoint)) {
                drive.TotalBytes = space->first;
                drive.FreeBytes = space->second;
            }
        }
        // insert replaces an earlier entry for the same mount point, so the last mount wins.
        byMountPoint.insert(mountPoint, drive);
    }
    // The map yields its entries sorted by mount point.
    return QVector<TDriveFacts>(byMountPoint.cbegin(), byMountPoint.cend());
}

TSystemFacts ReadThisSystemFacts(const QString& ProgramPath)
{
    TSystemFacts facts;
    facts.FileVersion = GetFileVersionText(ProgramPath, 2);
    facts.ProductVersion = GetFileVersionText(ProgramPath, 5);
    struct utsname names {};
    // When uname fails, OS keeps an empty platform and zero numbers.
    if (::uname(&names) == 0)
        facts.OS = KernelVersionFacts(QString::fromLocal8Bit(names.sysname), QString::fromLocal8Bit(names.release));
    facts.WindowsDir = InstallationFolder(ProgramPath);
    facts.SystemDir = SystemLibraryFolder();
    facts.TempDir = TemporaryFolder();
    facts.Memory = MemoryFacts();
    facts.Environment = EnvironmentEntries();
    QFile mounts(QStringLiteral("/proc/self/mounts"));
    if (mounts.open(QIODevice::ReadOnly))
        facts.Drives = DrivesFromMountTable(mounts.readAll(), ThisSystemMountQueries());
    return facts;
}

bool IsSecretVariableName(const QString& Name)
{
    static const char* const words[] = {"TOKEN",      "SECRET", "PASSWORD", "PASSWD",  "PASS",   "KEY",
                                        "CREDENTIAL", "AUTH",   "COOKIE",   "SESSION", "PRIVATE"};
    // Case-insensitive substring match; for example, XDG_SESSION_ID matches SESSION.
    return std::any_of(std::begin(words), std::end(words),
                       [&](const char* word) { return Name.contains(QLatin1String(word), Qt::CaseInsensitive); });
}

QString ReportEnvironmentEntry(const QString& Entry)
{
    // A name may not hold "=", so the first one ends it.
    const qsizetype eq = Entry.indexOf(u'=');
    // An entry without "=" is all name and keeps no value.
    const QString name = eq < 0 ? Entry : Entry.left(eq);
    QString value = eq < 0 ? QString() : Entry.mid(eq + 1);
    if (IsSecretVariableName(name))
        return eq < 0 ? name : name + u'=' + SecretMask;
    // One entry stays one line of the report.
    value.replace(u'\r', QStringLiteral("\\r"));
    value.replace(u'\n', QStringLiteral("\\n"));
    return eq < 0 ? name : name + u'=' + value;
}

QString DriveTypeName(TDriveType Type)
{
    switch (Type) {
    case TDriveType::Unknown: return QStringLiteral("Unknown Drive Type");
    case TDriveType::NoRootDir: return QStringLiteral("Invalid Root Path");
    case TDriveType::Removable: return QStringLiteral("Removable Drive");
    case TDriveType::Fixed: return QStringLiteral("Fixed Drive");
    case TDriveType::Remote: return QStringLiteral("Remote Network Drive");
    case TDriveType::CDRom: return QStringLiteral("CD-ROM Drive");
    case TDriveType::RamDisk: return QStringLiteral("RAM Disk");
    }
    // Reached only for a value outside the enumerators.
    return QStringLiteral("Unknown Drive Type");
}

namespace {

QString DirectoryText(const TDirectoryFact& fact)
{
    if (fact.Path)
        return *fact.Path;
    // Used when a folder could not be read; the line carries the errno value.
    return Format(QStringLiteral("Cannot get the required infomation. Error Code: %d."), fact.ErrorCode);
}

}  // namespace

void AddSystemInfo(QStringList& Lines, const TSystemFacts& Facts, const QString& Separator)
{
    Lines << QStringLiteral("Version Information:");
    Lines << Format(QStringLiteral("File Version: %s"), Facts.FileVersion);
    Lines << Format(QStringLiteral("Product Version: %s"), Facts.ProductVersion);
    Lines << Separator;

    const TOSFacts& os = Facts.OS;
    // %.2d pads the minor number to two digits, so 6.1.0 prints as 6.01.0.
    Lines << Format(QStringLiteral("Operating System: %s %d.%.2d.%d"), os.Platform, os.Major, os.Minor,
                    os.Platform.isEmpty() ? 0 : os.Build);
    Lines << Separator;

    Lines << Format(QStringLiteral("Windows Directory: %s"), DirectoryText(Facts.WindowsDir));
    Lines << Format(QStringLiteral("System Directory: %s"), DirectoryText(Facts.SystemDir));
    Lines << Format(QStringLiteral("Temporary Directory: %s"), DirectoryText(Facts.TempDir));
    Lines << Separator;

    const TMemoryFacts& m = Facts.Memory;
    Lines << QStringLiteral("Memory Status:");
    Lines << Format(QStringLiteral("Memory in use: %u%%"), m.LoadPercent);
    Lines << Format(QStringLiteral("Total physical memory: %.0n bytes"), m.TotalPhys);
    Lines << Format(QStringLiteral("Free physical memory: %.0n bytes"), m.FreePhys);
    Lines << Format(QStringLiteral("Total page file memory: %.0n bytes"), m.TotalPageFile);
    Lines << Format(QStringLiteral("Free page file memory: %.0n bytes"), m.FreePageFile);
    Lines << Format(QStringLiteral("Total virtual memory: %.0n bytes"), m.TotalVirtual);
    Lines << Format(QStringLiteral("Free virtual memory: %.0n bytes"), m.FreeVirtual);
    Lines << Separator;

    Lines << QStringLiteral("Environment Information:");
    for (const QString& entry : Facts.Environment)
        Lines << ReportEnvironmentEntry(entry);
    Lines << Separator;

    Lines << QStringLiteral("Drive Information:");
    for (const TDriveFacts& drive : Facts.Drives) {
        // Only fixed drives print sizes; these are -1 when they could not be read.
        if (drive.Type == TDriveType::Fixed)
            Lines << Format(QStringLiteral("%s, %s, Total Disk Spaces: %.0n bytes, Free Disk Spaces: %.0n bytes."),
                            drive.Root, DriveTypeName(drive.Type), drive.TotalBytes, drive.FreeBytes);
        else
            Lines << Format(QStringLiteral("%s, %s"), drive.Root, DriveTypeName(drive.Type));
    }
    Lines << Separator;
    Lines << QStringLiteral("End of System Information");
    Lines << Separator;
}
