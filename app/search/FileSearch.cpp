/*
 * Finds regular files under start folders, and sorts the mount table into local disks and the
 * rest. Each Execute builds a TWalk that compiles the ';'-separated masks and reads the mount
 * table once. It then walks each start folder depth first on an explicit stack, entering a folder
 * at most once by device and inode and skipping subfolder mounts that are not local disks. For
 * each folder it reports OnDirChange and runs ProcessMessages, then filters entries by mask, size,
 * attributes and dates and reports each match through OnFound. Cancel sets a flag the walk checks
 * throughout; Execute ends with OnCancel or OnFinished, then OnEnd.
 */
#include "search/FileSearch.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

constexpr long NtfsKernelMagic = 0x7366746e;  // the kernel's own NTFS driver

// Attribute bits FAT and NTFS share (read-only and hidden come from the mode
// and the name instead).
constexpr uint32_t DosSystem = 0x04;
constexpr uint32_t DosArchive = 0x20;

// The mount table writes some bytes as a backslash and three octal digits, and each such run
// becomes one byte: "my\040disk" becomes "my disk". A backslash without three octal digits after
// it is kept. The bytes are then decoded as a local file name.
QString DecodeMountField(const QByteArray& field)
{
    QByteArray out;
    out.reserve(field.size());
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field[i];
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (char d : digits)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                out += static_cast<char>(digits.toInt(nullptr, 8));
                i += 3;
                continue;
            }
        }
        out += c;
    }
    return QFile::decodeName(out);
}

// Any type starting with "fuse." and plain "fuse" count as network. "fuseblk" has no dot, so it
// stays a disk type.
bool IsNetworkFileSystem(const QString& type)
{
    static const QStringList types{
        QStringLiteral("nfs"),       QStringLiteral("nfs4"),     QStringLiteral("cifs"),   QStringLiteral("smb3"),
        QStringLiteral("smbfs"),     QStringLiteral("ncpfs"),    QStringLiteral("afs"),    QStringLiteral("ceph"),
        QStringLiteral("glusterfs"), QStringLiteral("9p"),       QStringLiteral("lustre"), QStringLiteral("davfs"),
        QStringLiteral("coda"),      QStringLiteral("virtiofs"),
    };
    // FUSE file systems other than block-device ones (sshfs, desktop shares, ...).
    return types.contains(type) || (type.startsWith(QLatin1String("fuse.")) || type == QLatin1String("fuse"));
}

// A glob match over already case-folded sequences; "*" runs backtrack to the
// last star only, which is enough for these masks.
template <typename C> bool GlobMatch(const C* s, size_t n, const C* p, size_t m)
{
    // '?' matches one unit and '*' matches any run, including an empty one. On a mismatch, the
    // last star takes one more unit of s and matching resumes right after it. For example, "*.stl"
    // over "a.b.stl" retries until the star has taken "a.b".
    size_t si = 0, pi = 0;
    size_t starP = size_t(-1), starS = 0;
    while (si < n) {
        if (pi < m && (p[pi] == C('?') || p[pi] == s[si])) {
            ++si;
            ++pi;
        } else if (pi < m && p[pi] == C('*')) {
            starP = pi++;
            starS = si;
        } else if (starP != size_t(-1)) {
            pi = starP + 1;
            si = ++starS;
        } else {
            return false;
        }
    }
    // Trailing stars match an empty rest, so "abc*" matches "abc". An empty pattern matches only
    // an empty name.
    while (pi < m && p[pi] == C('*'))
        ++pi;
    return pi == m;
}

// A byte with the high bit set sends the name down the slower Unicode path in
// TCompiledMask::Match.
bool IsAscii(std::string_view s)
{
    for (unsigned char c : s)
        if (c >= 0x80)
            return false;
    return true;
}

// Only A to Z change and the locale is not consulted. For ASCII this gives the same result as case
// folding.
char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// A mask prepared once per search.
struct TCompiledMask {
    // Ascii is true when the mask is pure ASCII, and AsciiFolded then holds its lowercased bytes.
    // Folded is set for every mask and serves names that need the Unicode path.
    bool Ascii = true;
    std::string AsciiFolded;
    std::u32string Folded;

    explicit TCompiledMask(const QString& mask)
    {
        QString m = mask;
        // "*.*" names every file, with or without a dot, as users of masks expect.
        if (m == QLatin1String("*.*"))
            m = QStringLiteral("*");
        const QString folded = m.toCaseFolded();
        const QList<uint> ucs = folded.toUcs4();
        Folded.assign(ucs.begin(), ucs.end());
        const QByteArray utf8 = m.toUtf8();
        Ascii = IsAscii(std::string_view(utf8.constData(), utf8.size()));
        if (Ascii) {
            AsciiFolded.assign(utf8.constData(), utf8.size());
            for (char& c : AsciiFolded)
                c = AsciiLower(c);
        }
    }

    // When both mask and name are ASCII, the name is lowercased into the caller's reused scratch
    // string, so "*.STL" matches "part.stl" without decoding. Otherwise the name is decoded as a
    // local file name, case folded and compared by code point.
    bool Match(std::string_view name, std::string& scratch) const
    {
        if (Ascii && IsAscii(name)) {
            scratch.assign(name);
            for (char& c : scratch)
                c = AsciiLower(c);
            return GlobMatch(scratch.data(), scratch.size(), AsciiFolded.data(), AsciiFolded.size());
        }
        const QList<uint> ucs
            = QFile::decodeName(QByteArray(name.data(), qsizetype(name.size()))).toCaseFolded().toUcs4();
        const std::u32string s(ucs.begin(), ucs.end());
        return GlobMatch(s.data(), s.size(), Folded.data(), Folded.size());
    }
};

// The result is days since 1899-12-30 in local time. tm_gmtoff is the offset in force at that
// instant, so daylight saving is applied per time stamp. For example, tv_sec 86400 in a UTC zone
// gives 25570.0. If localtime_r fails, the result is 0.
TDateTime LocalDateTime(const struct statx_timestamp& ts)
{
    const time_t seconds = static_cast<time_t>(ts.tv_sec);
    struct tm local;
    if (!localtime_r(&seconds, &local))
        return 0;
    constexpr double UnixEpochDays = 25569.0;  // 1970-01-01 as days since 1899-12-30
    const double localSeconds = static_cast<double>(ts.tv_sec + local.tm_gmtoff) + ts.tv_nsec / 1e9;
    return UnixEpochDays + localSeconds / 86400.0;
}

// Identifies a folder however it was reached, so FVisited can refuse a second visit through
// another path or a later start folder.
struct TDevIno {
    dev_t Dev;
    ino_t Ino;
    bool operator==(const TDevIno&) const = default;
};

struct TDevInoHash {
    size_t operator()(const TDevIno& k) const noexcept
    {
        return std::hash<uint64_t>()(static_cast<uint64_t>(k.Dev) * 0x9E3779B97F4A7C15ull
                                     ^ static_cast<uint64_t>(k.Ino));
    }
};

// A slash is added only when dir lacks one, so "/" and "a" give "/a". An empty dir gives "/a".
std::string JoinPath(const std::string& dir, std::string_view name)
{
    std::string path;
    path.reserve(dir.size() + 1 + name.size());
    path = dir;
    if (path.empty() || path.back() != '/')
        path += '/';
    path += name;
    return path;
}

// A typed start folder as an absolute path without trailing slashes; "~" is
// the home folder.
std::string NormalizeStartFolder(const QString& typed)
{
    QString path = typed;
    // Only "~" on its own or "~/..." is expanded. "~user" stays as typed and is then taken
    // relative to the working folder.
    if (path == QLatin1String("~") || path.startsWith(QLatin1String("~/")))
        path = QDir::homePath() + path.mid(1);
    std::string s = QFile::encodeName(path).toStdString();
    // Empty input stays empty, and SearchStart skips it. A failing getcwd also returns empty.
    if (s.empty())
        return s;
    if (s.front() != '/') {
        char cwd[PATH_MAX];
        if (!getcwd(cwd, sizeof cwd))
            return std::string();
        s = JoinPath(cwd, s);
    }
    std::string out;
    out.reserve(s.size());
    // Repeated slashes collapse and trailing ones drop, while "." and ".." parts are kept. So
    // "/a//b/" becomes "/a/b", and "/" stays "/".
    for (char c : s)
        if (!(c == '/' && !out.empty() && out.back() == '/'))
            out += c;
    while (out.size() > 1 && out.back() == '/')
        out.pop_back();
    return out;
}

}  // namespace

// ---- mount table ----------------------------------------------------------------

std::vector<TMountEntry> ParseMountTable(const QByteArray& Text)
{
    // Each line gives source, mount point and type as its first three fields. simplified()
    // collapses runs of whitespace, so no empty fields appear between them. Lines with fewer than
    // three fields are skipped.
    std::vector<TMountEntry> entries;
    for (const QByteArray& line : Text.split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() < 3 || fields[0].isEmpty())
            continue;
        entries.push_back({DecodeMountField(fields[0]), DecodeMountField(fields[1]), DecodeMountField(fields[2])});
    }
    return entries;
}

// An unreadable table gives an empty list. LocalDiskMountPoints then returns no roots, and a walk
// has no mounts to close off.
std::vector<TMountEntry> ReadMountTable()
{
    QFile file(QStringLiteral("/proc/self/mounts"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A proc file reports no size: read until its end.
    return ParseMountTable(file.readAll());
}

// Only exact type names match; any type not listed is not treated as pseudo.
bool IsSystemPseudoFileSystem(const QString& Type)
{
    static const QStringList types{
        QStringLiteral("proc"),       QStringLiteral("sysfs"),      QStringLiteral("devtmpfs"),
        QStringLiteral("devpts"),     QStringLiteral("cgroup"),     QStringLiteral("cgroup2"),
        QStringLiteral("securityfs"), QStringLiteral("debugfs"),    QStringLiteral("tracefs"),
        QStringLiteral("pstore"),     QStringLiteral("bpf"),        QStringLiteral("mqueue"),
        QStringLiteral("configfs"),   QStringLiteral("fusectl"),    QStringLiteral("binfmt_misc"),
        QStringLiteral("efivarfs"),   QStringLiteral("rpc_pipefs"), QStringLiteral("nsfs"),
        QStringLiteral("autofs"),     QStringLiteral("hugetlbfs"),  QStringLiteral("selinuxfs"),
        QStringLiteral("nfsd"),       QStringLiteral("sockfs"),     QStringLiteral("pipefs"),
    };
    return types.contains(Type);
}

// The checks run in order: pseudo or network, then overlay, then known disk types, then media that
// are not fixed, then the source. So an unlisted type from "/dev/sdb1" counts as a local disk, and
// the same type from "none" does not.
bool IsLocalDiskFileSystem(const TMountEntry& Entry)
{
    const QString& type = Entry.Type;
    if (IsSystemPseudoFileSystem(type) || IsNetworkFileSystem(type))
        return false;
    // A container's root; elsewhere union mounts repeat files of other disks.
    if (type == QLatin1String("overlay"))
        return Entry.MountPoint == QLatin1String("/");
    static const QStringList diskTypes{
        QStringLiteral("ext2"),     QStringLiteral("ext3"),   QStringLiteral("ext4"),     QStringLiteral("xfs"),
        QStringLiteral("btrfs"),    QStringLiteral("zfs"),    QStringLiteral("f2fs"),     QStringLiteral("jfs"),
        QStringLiteral("reiserfs"), QStringLiteral("vfat"),   QStringLiteral("msdos"),    QStringLiteral("exfat"),
        QStringLiteral("ntfs"),     QStringLiteral("ntfs3"),  QStringLiteral("fuseblk"),  QStringLiteral("hfs"),
        QStringLiteral("hfsplus"),  QStringLiteral("nilfs2"), QStringLiteral("bcachefs"), QStringLiteral("ufs"),
    };
    if (diskTypes.contains(type))
        return true;
    // Disc images and optical media are not fixed disks.
    static const QStringList notFixed{QStringLiteral("squashfs"), QStringLiteral("iso9660"), QStringLiteral("udf"),
                                      QStringLiteral("erofs"),    QStringLiteral("tmpfs"),   QStringLiteral("ramfs")};
    if (notFixed.contains(type))
        return false;
    return Entry.Source.startsWith(QLatin1String("/dev/"));
}

// Mount points keep the order in which they first appear, but each is judged by its last entry.
// For example, "/mnt" mounted first as ext4 and then as nfs is dropped. "/" is moved to the front,
// and an empty IsFolder skips the folder test.
QStringList LocalDiskMountPoints(const std::vector<TMountEntry>& Mounts,
                                 const std::function<bool(const QString&)>& IsFolder)
{
    // A later mount on the same point hides the earlier one.
    std::unordered_map<QString, const TMountEntry*> last;
    QStringList order;
    for (const TMountEntry& entry : Mounts) {
        if (!last.count(entry.MountPoint))
            order << entry.MountPoint;
        // These pointers point into Mounts, which stays unchanged for the whole call.
        last[entry.MountPoint] = &entry;
    }
    QStringList roots;
    for (const QString& point : order) {
        // The local-disk test comes first, so IsFolder is only called for local disk points and
        // never touches a network mount.
        if (!IsLocalDiskFileSystem(*last[point]) || (IsFolder && !IsFolder(point)))
            continue;
        if (point == QLatin1String("/"))
            roots.prepend(point);
        else
            roots << point;
    }
    return roots;
}

// Keeps points that stat as folders. stat follows links, and a point that fails to stat is left
// out.
QStringList LocalDiskMountPoints()
{
    return LocalDiskMountPoints(ReadMountTable(), [](const QString& path) {
        struct stat st;
        return ::stat(QFile::encodeName(path).constData(), &st) == 0 && S_ISDIR(st.st_mode);
    });
}

// Compiles the mask for this single call. The walk instead compiles each mask once and reuses it
// for every name.
bool MatchesFileMask(const QString& Name, const QString& Mask)
{
    std::string scratch;
    const QByteArray name = QFile::encodeName(Name);
    return TCompiledMask(Mask).Match(std::string_view(name.constData(), name.size()), scratch);
}

// ---- the walk ---------------------------------------------------------------------

class TFileSearch::TWalk {
public:
    // Masks are split on ';' and blank ones dropped; with none left, every name matches.
    // owner.MountTable replaces the live table when set. Each point's last entry decides: points
    // that are not local disks are marked closed, and every point's type is kept for MountTypeOf.
    explicit TWalk(TFileSearch& owner) : FOwner(owner)
    {
        for (const QString& mask : owner.FileMasks.split(u';')) {
            const QString trimmed = mask.trimmed();
            if (!trimmed.isEmpty())
                FMasks.emplace_back(trimmed);
        }
        const std::vector<TMountEntry> mounts = owner.MountTable ? owner.MountTable() : ReadMountTable();
        std::unordered_map<std::string, const TMountEntry*> last;
        for (const TMountEntry& entry : mounts)
            last[QFile::encodeName(entry.MountPoint).toStdString()] = &entry;
        for (const auto& [point, entry] : last) {
            if (!IsLocalDiskFileSystem(*entry))
                FClosedMounts.insert(point);
            FMountTypes[point] = entry->Type;
        }
    }

    // Start folders are searched in the order given, and cancellation is checked between them.
    // FVisited lasts the whole run, so a folder reachable from two starts is searched only once.
    void Run()
    {
        for (const QString& dir : FOwner.Dirs.split(u';')) {
            const QString trimmed = dir.trimmed();
            if (trimmed.isEmpty())
                continue;
            if (FOwner.FCancelled)
                return;
            SearchStart(trimmed);
        }
    }

private:
    struct TPending {
        std::string Path;       // as reported
        std::string Canonical;  // with links resolved, to recognise mount points
    };

    // Type is d_type from readdir. It is DT_UNKNOWN on file systems that do not fill it in, and
    // statx resolves it later.
    struct TEntry {
        std::string Name;
        unsigned char Type;
    };

    // "/home/u/x" tries "/home/u/x", "/home/u", "/home" and then "/". An empty result comes only
    // when not even "/" is in the table.
    QString MountTypeOf(const std::string& canonical) const
    {
        // The longest mount point that is a prefix of the path.
        std::string probe = canonical;
        while (true) {
            const auto it = FMountTypes.find(probe);
            if (it != FMountTypes.end())
                return it->second;
            if (probe == "/" || probe.empty())
                return QString();
            const size_t slash = probe.rfind('/');
            probe = slash == 0 ? std::string("/") : probe.substr(0, slash);
        }
    }

    // Mount types are compared against canonical, which realpath resolves, while Path keeps the
    // user's spelling for reports. Only a start inside a pseudo file system is refused, so a start
    // folder on a network mount is still walked, minus its closed submounts.
    void SearchStart(const QString& typed)
    {
        const std::string path = NormalizeStartFolder(typed);
        if (path.empty())
            return;
        char resolved[PATH_MAX];
        if (!realpath(path.c_str(), resolved))
            return;
        const std::string canonical = resolved;
        if (IsSystemPseudoFileSystem(MountTypeOf(canonical)))
            return;

        // The depth of the tree is bounded by this vector rather than by the thread's call stack.
        std::vector<TPending> stack;
        // The start folder may itself be a link that the user named.
        SearchFolder({path, canonical}, true, stack);
        while (!stack.empty() && !FOwner.FCancelled) {
            TPending next = std::move(stack.back());
            stack.pop_back();
            SearchFolder(next, false, stack);
        }
    }

    void SearchFolder(const TPending& folder, bool isStart, std::vector<TPending>& stack)
    {
        if (FOwner.FCancelled)
            return;
        // Below the start, O_NOFOLLOW makes open fail on a link, so a folder swapped for a link
        // after listing is not entered.
        const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (isStart ? 0 : O_NOFOLLOW);
        const int fd = ::open(folder.Path.c_str(), flags);
        if (fd < 0)
            return;  // unreadable or gone: skipped quietly
        struct stat st;
        // The device and inode are recorded before reading. A folder reached again, or a loop back
        // up the tree, is dropped here.
        if (::fstat(fd, &st) != 0 || !FVisited.insert({st.st_dev, st.st_ino}).second) {
            ::close(fd);
            return;
        }
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return;
        }
        const QString directory = QFile::decodeName(QByteArray(folder.Path.data(), qsizetype(folder.Path.size())));
        // OnDirChange and ProcessMessages run before the listing, so a Cancel raised by a handled
        // event stops the walk before this folder's files are reported.
        if (FOwner.OnDirChange)
            FOwner.OnDirChange(FOwner, directory);
        if (FOwner.ProcessMessages)
            FOwner.ProcessMessages();
        if (FOwner.FCancelled) {
            ::closedir(dir);
            return;
        }

        // All entries are read and sorted by byte order before any is examined, so results within
        // a folder come in name order whatever the file system's order. "." and ".." are skipped.
        std::vector<TEntry> entries;
        while (const dirent* e = ::readdir(dir)) {
            const char* name = e->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            entries.push_back({name, e->d_type});
        }
        std::sort(entries.begin(), entries.end(), [](const TEntry& a, const TEntry& b) { return a.Name < b.Name; });

        struct statfs fs;
        // When fstatfs fails, fsType is 0, which matches no magic in DosAttributes. Files then get
        // only the default fmArchive.
        const long fsType = ::fstatfs(fd, &fs) == 0 ? static_cast<long>(fs.f_type) : 0;
        std::vector<const TEntry*> subfolders;
        for (const TEntry& entry : entries) {
            if (FOwner.FCancelled)
                break;
            unsigned char type = entry.Type;
            // A folder needs no mask match. Entries that are not regular files, links or of
            // unknown type are dropped before any stat call.
            if (type == DT_DIR) {
                subfolders.push_back(&entry);
                continue;
            }
            if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN)
                continue;
            if (!NameMatches(entry.Name))
                continue;
            struct statx sx;
            const unsigned mask = STATX_BASIC_STATS | STATX_BTIME;
            // AT_SYMLINK_NOFOLLOW describes the link itself, and AT_NO_AUTOMOUNT keeps the stat
            // from triggering an automount. An entry whose stat fails is skipped.
            if (::statx(fd, entry.Name.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, mask, &sx) != 0)
                continue;
            if (S_ISDIR(sx.stx_mode)) {
                subfolders.push_back(&entry);
                continue;
            }
            if (S_ISLNK(sx.stx_mode)) {
                // A link counts as the file it names; links to folders are not followed.
                if (::statx(fd, entry.Name.c_str(), AT_NO_AUTOMOUNT, mask, &sx) != 0 || !S_ISREG(sx.stx_mode))
                    continue;
            } else if (!S_ISREG(sx.stx_mode)) {
                continue;  // devices, pipes and sockets are no files to repair
            }
            // For a link, sx now describes the target, so size, dates and attributes come from the
            // file it names.
            Consider(fd, fsType, folder.Path, directory, entry.Name, sx);
        }
        ::closedir(dir);

        if (!FOwner.RecurseSubDirs || FOwner.FCancelled)
            return;
        // Children are pushed in reverse name order, so they pop in name order and each level is
        // walked sorted. Subfolders are real folders, so joining a name onto Canonical keeps it
        // resolved.
        for (auto it = subfolders.rbegin(); it != subfolders.rend(); ++it) {
            TPending child{JoinPath(folder.Path, (*it)->Name), JoinPath(folder.Canonical, (*it)->Name)};
            // Pseudo and network file systems are not entered; checked by name
            // so that an unreachable server is never asked.
            if (FClosedMounts.count(child.Canonical))
                continue;
            stack.push_back(std::move(child));
        }
    }

    // With no masks every name passes; otherwise any one mask is enough. FScratch is reused across
    // calls.
    bool NameMatches(const std::string& name)
    {
        if (FMasks.empty())
            return true;
        for (const TCompiledMask& mask : FMasks)
            if (mask.Match(name, FScratch))
                return true;
        return false;
    }

    // The FAT or NTFS attributes of a file, when its file system keeps them.
    static bool DosAttributes(int dirFd, long fsType, const std::string& path, const std::string& name, uint32_t& attrs)
    {
        // On FAT, the attribute word comes from the vfat ioctl on the opened file. O_NONBLOCK and
        // O_NOCTTY keep that open from waiting or taking a terminal.
        if (fsType == MSDOS_SUPER_MAGIC) {
            const int fd = ::openat(dirFd, name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
            if (fd < 0)
                return false;
            uint32_t value = 0;
            const bool ok = ::ioctl(fd, FAT_IOCTL_GET_ATTRIBUTES, &value) == 0;
            ::close(fd);
            attrs = value;
            return ok;
        }
        // FUSE_SUPER_MAGIC covers every FUSE file system. On non-NTFS ones both getxattr calls
        // fail, and the result is false.
        if (fsType == FUSE_SUPER_MAGIC || fsType == NtfsKernelMagic) {
            const std::string full = JoinPath(path, name);
            unsigned char raw[4];
            // The "_be" value arrives most significant byte first and is assembled by hand. The
            // other name is read in host order. Consider then tests the 0x04 and 0x20 bits.
            if (::getxattr(full.c_str(), "system.ntfs_attrib_be", raw, sizeof raw) == sizeof raw) {
                attrs = (uint32_t(raw[0]) << 24) | (uint32_t(raw[1]) << 16) | (uint32_t(raw[2]) << 8) | raw[3];
                return true;
            }
            uint32_t value = 0;
            if (::getxattr(full.c_str(), "system.ntfs_attrib", &value, sizeof value) == sizeof value) {
                attrs = value;
                return true;
            }
        }
        return false;
    }

    void Consider(int dirFd, long fsType, const std::string& path, const QString& directory, const std::string& name,
                  const struct statx& sx)
    {
        // MaxSize 0 means no upper limit, while MinSize always applies. With MinSize 100 and
        // MaxSize 0, a 5 GB file is kept and a 99-byte file is dropped.
        const int64_t size = static_cast<int64_t>(sx.stx_size);
        if (size < FOwner.MinSize || (FOwner.MaxSize != 0 && size > FOwner.MaxSize))
            return;

        TFileAttrs attrs;
        // Read-only means no write bit for anyone in the mode, not whether this user can write.
        // Hidden means the name starts with a dot.
        if ((sx.stx_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
            attrs.Include(TFileAttr::fmReadOnly);
        if (!name.empty() && name[0] == '.')
            attrs.Include(TFileAttr::fmHidden);
        uint32_t dos = 0;
        if (DosAttributes(dirFd, fsType, path, name, dos)) {
            if (dos & DosSystem)
                attrs.Include(TFileAttr::fmSystem);
            if (dos & DosArchive)
                attrs.Include(TFileAttr::fmArchive);
        } else {
            attrs.Include(TFileAttr::fmArchive);
        }

        const TFileAttrs& want = FOwner.Attributes;
        // Unless fmAnyfile is set, each attribute asked for must be present, and hidden or system
        // files are dropped unless asked for. Read-only and archive files pass either way. For
        // example, asking for {fmReadOnly} keeps a read-only "a.stl" but drops ".a.stl".
        if (!want.Contains(TFileAttr::fmAnyfile)) {
            for (TFileAttr a : {TFileAttr::fmReadOnly, TFileAttr::fmHidden, TFileAttr::fmSystem, TFileAttr::fmArchive})
                if (want.Contains(a) && !attrs.Contains(a))
                    return;
            for (TFileAttr a : {TFileAttr::fmHidden, TFileAttr::fmSystem})
                if (attrs.Contains(a) && !want.Contains(a))
                    return;
        }

        TFoundFileData data;
        // Some file systems report a birth time of 0 for files they got without one.
        const bool hasBirth = (sx.stx_mask & STATX_BTIME) && (sx.stx_btime.tv_sec != 0 || sx.stx_btime.tv_nsec != 0);
        // Without a usable birth time, the change time stands in for creation.
        data.CreateDate = LocalDateTime(hasBirth ? sx.stx_btime : sx.stx_ctime);
        data.LastAccess = LocalDateTime(sx.stx_atime);
        data.LastModified = LocalDateTime(sx.stx_mtime);
        const TSearchDateChecks& checks = FOwner.CheckDates;
        // A threshold of 0 or below turns its check off even when the check flag is set. A stamp
        // equal to the threshold passes.
        const auto tooOld = [](TDateTime stamp, TDateTime threshold) { return threshold > 0 && stamp < threshold; };
        if ((checks.Contains(TSearchDateCheck::scdCreateAfter) && tooOld(data.CreateDate, FOwner.CreatedAfter))
            || (checks.Contains(TSearchDateCheck::scdAccessedAfter) && tooOld(data.LastAccess, FOwner.AccessedAfter))
            || (checks.Contains(TSearchDateCheck::scdModifiedAfter) && tooOld(data.LastModified, FOwner.ModifiedAfter)))
            return;

        // Directory is the path as reported from the start folder the user typed, not the
        // canonical one.
        data.Directory = directory;
        data.FileName = QFile::decodeName(QByteArray(name.data(), qsizetype(name.size())));
        data.Attributes = attrs;
        data.FileSize = size;
        if (FOwner.OnFound)
            FOwner.OnFound(FOwner, data);
    }

    TFileSearch& FOwner;
    std::vector<TCompiledMask> FMasks;
    std::string FScratch;
    std::unordered_set<TDevIno, TDevInoHash> FVisited;
    std::unordered_set<std::string> FClosedMounts;
    std::unordered_map<std::string, QString> FMountTypes;
};

// ---- the component ----------------------------------------------------------------

TFileSearch::TFileSearch()
{
    // Handles pending events at each folder so the interface stays responsive, and does nothing
    // without an application object. A caller may replace or clear it.
    ProcessMessages = [] {
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    };
}

TFileSearch::~TFileSearch() = default;

// Outside a run this does nothing, so it cannot cancel the next run.
void TFileSearch::Cancel()
{
    if (FExecuting)
        FCancelled = true;
}

bool TFileSearch::Execute()
{
    // A nested call, for example from an event handled by ProcessMessages during the walk, returns
    // false at once and leaves the running search alone.
    if (FExecuting)
        return false;
    FExecuting = true;
    FCancelled = false;
    // TReset clears FExecuting if the walk throws, so later calls to Execute are not refused.
    struct TReset {
        bool& Flag;
        ~TReset() { Flag = false; }
    } reset{FExecuting};

    // Each run builds a fresh walk: masks, the mount table and the visited set are rebuilt, so
    // folders from an earlier run are searched again.
    TWalk(*this).Run();

    // Cleared before the end callbacks, so a handler may start another search, which then runs
    // nested inside this call.
    FExecuting = false;
    // A cancelled run is reported through OnCancel even if it found files. OnFinished is called
    // only for an uncancelled run, and OnEnd follows either way.
    if (FCancelled) {
        if (OnCancel)
            OnCancel(*this);
    } else if (OnFinished) {
        OnFinished(*this);
    }
    if (OnEnd)
        OnEnd(*this);
    // True means a run took place, whether cancelled or not.
    return true;
}
