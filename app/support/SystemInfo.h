// The facts a saved log report carries about the machine (program version,
// operating system, folders, memory, environment, drives) and their text.
// Reading and writing are apart: the facts come through one replaceable reader,
// so tests put their own machine under the report.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <functional>
#include <optional>

struct TOSFacts {
    QString Platform;  // empty when the system cannot be told
    int Major = 0;
    int Minor = 0;
    int Build = 0;
};

// A folder, or the error number that kept it from being read.
struct TDirectoryFact {
    std::optional<QString> Path;
    int ErrorCode = 0;
};

struct TMemoryFacts {
    uint32_t LoadPercent = 0;
    uint64_t TotalPhys = 0;
    uint64_t FreePhys = 0;
    uint64_t TotalPageFile = 0;
    uint64_t FreePageFile = 0;
    uint64_t TotalVirtual = 0;
    uint64_t FreeVirtual = 0;
};

enum class TDriveType { Unknown, NoRootDir, Removable, Fixed, Remote, CDRom, RamDisk };

struct TDriveFacts {
    QString Root;
    TDriveType Type = TDriveType::Unknown;
    int64_t TotalBytes = -1;  // -1: could not be read
    int64_t FreeBytes = -1;   // free to this user; -1: could not be read
};

struct TSystemFacts {
    QString FileVersion;
    QString ProductVersion;
    TOSFacts OS;
    TDirectoryFact WindowsDir;  // the program's installation folder
    TDirectoryFact SystemDir;   // the folder of the system's C library
    TDirectoryFact TempDir;
    TMemoryFacts Memory;
    QStringList Environment;  // "name=value", in the system's order
    QVector<TDriveFacts> Drives;
};

// --- reading ---

using TSystemFactsReader = std::function<TSystemFacts(const QString& ProgramPath)>;

// The facts of this machine, through the installed reader.
TSystemFacts ReadSystemFacts(const QString& ProgramPath);
// Installs reader (an empty one restores this machine's); returns the previous one.
TSystemFactsReader SetSystemFactsReader(TSystemFactsReader reader);
// This machine's facts, whatever reader is installed.
TSystemFacts ReadThisSystemFacts(const QString& ProgramPath);

// "6.1.0-13-amd64" gives 6, 1, 0; missing numbers are 0.
TOSFacts KernelVersionFacts(const QString& SysName, const QString& Release);

enum class TMountPointKind { Folder, OtherFile, Missing };

// What the drive list asks the system about a mounted file system.
struct TMountQueries {
    // Whether the block device (a /dev path) holds removable or optical media.
    std::function<bool(const QString& Device)> IsRemovable;
    std::function<bool(const QString& Device)> IsOptical;
    // What the mount point is: a folder, a file mounted on a file, or unreachable.
    std::function<TMountPointKind(const QString& MountPoint)> Kind;
    // Total and free-to-user bytes; none when they cannot be read.
    std::function<std::optional<std::pair<int64_t, int64_t>>(const QString& MountPoint)> Space;
};

// The drives of a mount table in the /proc/self/mounts form: file systems
// people keep files on, each mount point once (the last mount wins, as it hides
// the earlier ones), sorted by mount point. Kernel interfaces (proc, sysfs,
// cgroups, ...) and anything mounted below /proc, /sys and /dev are left out.
// Sizes are asked only of fixed drives, never of network ones, which may hang.
QVector<TDriveFacts> DrivesFromMountTable(const QByteArray& Table, const TMountQueries& Queries);
TMountQueries ThisSystemMountQueries();

// --- text ---

// Whether an environment variable's name suggests a secret.
bool IsSecretVariableName(const QString& Name);
// What a secret value is written as.
extern const QString SecretMask;
// Entry ("name=value") as the report writes it: one line, a secret's value masked.
QString ReportEnvironmentEntry(const QString& Entry);

QString DriveTypeName(TDriveType Type);

// Appends the system part of the report, every section closed by Separator.
void AddSystemInfo(QStringList& Lines, const TSystemFacts& Facts, const QString& Separator);
