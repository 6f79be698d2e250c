// The file-search component of the search window: walks folders on the
// calling thread, reports each folder it enters and each file that passes the
// name, size, attribute and date criteria, and lets the application process
// pending events at every folder so that its windows stay usable meanwhile.
//
// What the criteria mean on Linux:
//  - hidden: the name begins with "."; read-only: no write permission bit;
//  - system and archive: the real attributes where the file system keeps them
//    (FAT and NTFS volumes), elsewhere archive for every regular file and
//    system for none;
//  - creation time: the birth time where the file system records one, else
//    the status-change time. Times are local date-times.
// Only regular files (or links to them) are reported. Links to folders are
// never followed, folders that cannot be read are skipped, pseudo and network
// file systems are never entered from a parent folder, and a folder reached
// twice (overlapping start folders, bind mounts) is searched once.
#pragma once

#include "platform/DateTimeFormat.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <initializer_list>
#include <vector>

// A small set over an enumeration of at most 32 members.
template <typename E> class TEnumSet {
public:
    TEnumSet() = default;
    TEnumSet(std::initializer_list<E> members)
    {
        for (E m : members)
            Include(m);
    }
    void Include(E m) { FBits |= Bit(m); }
    void Exclude(E m) { FBits &= ~Bit(m); }
    bool Contains(E m) const { return (FBits & Bit(m)) != 0; }
    bool Empty() const { return FBits == 0; }
    bool operator==(const TEnumSet&) const = default;

private:
    static uint32_t Bit(E m) { return uint32_t(1) << static_cast<unsigned>(m); }
    uint32_t FBits = 0;
};

enum class TFileAttr { fmReadOnly, fmHidden, fmSystem, fmArchive, fmAnyfile };
using TFileAttrs = TEnumSet<TFileAttr>;

enum class TSearchDateCheck { scdCreateAfter, scdAccessedAfter, scdModifiedAfter };
using TSearchDateChecks = TEnumSet<TSearchDateCheck>;

// One file found.
struct TFoundFileData {
    QString Directory;  // the folder, without a trailing "/" (except the root)
    QString FileName;
    TFileAttrs Attributes;  // fmReadOnly, fmHidden, fmSystem, fmArchive as they apply
    int64_t FileSize = 0;
    TDateTime CreateDate = 0;  // local date-times
    TDateTime LastAccess = 0;
    TDateTime LastModified = 0;
};

// A mounted file system as the mount table lists it.
struct TMountEntry {
    QString Source;
    QString MountPoint;
    QString Type;
};

// The entries of a mount table in the format of /proc/self/mounts (octal
// escapes such as \040 decoded).
std::vector<TMountEntry> ParseMountTable(const QByteArray& Text);
std::vector<TMountEntry> ReadMountTable();

// Whether a file system of this type on this source is a local disk: a block
// device's file system (not a disc image or optical medium), or the union
// file system a container's root lives on.
bool IsLocalDiskFileSystem(const TMountEntry& Entry);
// Kernel and virtual file systems that hold no user files; never searched.
bool IsSystemPseudoFileSystem(const QString& Type);

// Mount points of local disks that are folders, the root first, each once.
QStringList LocalDiskMountPoints(const std::vector<TMountEntry>& Mounts,
                                 const std::function<bool(const QString&)>& IsFolder);
QStringList LocalDiskMountPoints();

// Whether Name matches the "?" and "*" mask, ignoring letter case.
bool MatchesFileMask(const QString& Name, const QString& Mask);

class TFileSearch {
public:
    TFileSearch();
    ~TFileSearch();
    TFileSearch(const TFileSearch&) = delete;
    TFileSearch& operator=(const TFileSearch&) = delete;

    // ";"-separated masks with "?" and "*"; empty matches every name.
    QString FileMasks;
    // ";"-separated start folders; entries are trimmed, empty ones skipped.
    QString Dirs;
    bool RecurseSubDirs = true;
    // Byte bounds: size >= MinSize and, unless MaxSize is 0, size <= MaxSize.
    int64_t MinSize = 0;
    int64_t MaxSize = 0;
    TFileAttrs Attributes{TFileAttr::fmAnyfile};
    TSearchDateChecks CheckDates;
    // Local date-times; a threshold of 0 or less is not checked.
    TDateTime CreatedAfter = 0;
    TDateTime AccessedAfter = 0;
    TDateTime ModifiedAfter = 0;

    std::function<void(TFileSearch& Sender, const QString& Name)> OnDirChange;
    std::function<void(TFileSearch& Sender, const TFoundFileData& FileData)> OnFound;
    std::function<void(TFileSearch& Sender)> OnFinished;
    std::function<void(TFileSearch& Sender)> OnCancel;
    std::function<void(TFileSearch& Sender)> OnEnd;
    // Runs at every folder; by default processes the application's pending events.
    std::function<void()> ProcessMessages;
    // The mount table the walk consults; by default the system's, read at each Execute.
    std::function<std::vector<TMountEntry>()> MountTable;

    // Runs the whole search and returns when it has ended (OnFinished or
    // OnCancel, then OnEnd). False, without any event, when a search of this
    // component is already running.
    bool Execute();
    // Asks the running search to stop at the next entry or folder.
    void Cancel();
    bool Executing() const { return FExecuting; }
    bool Cancelled() const { return FCancelled; }

private:
    class TWalk;
    bool FExecuting = false;
    bool FCancelled = false;
};
