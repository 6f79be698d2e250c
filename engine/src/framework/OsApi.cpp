/*
 * Holds the table of real system calls and the pointer that selects the table in force. Current
 * reads that pointer on each call, so a table a test installs governs every later file operation
 * until Install(nullptr) restores the real one.
 */
#include "framework/OsApi.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace kalvo::os {
namespace {

int RealOpen(const char* path, int flags, mode_t mode)
{
    return ::open(path, flags, mode);
}
int RealLock(int fd, int command, struct flock* lock)
{
    return ::fcntl(fd, command, lock);
}
int RealStatusFlags(int fd, int command, int flags)
{
    return ::fcntl(fd, command, flags);
}

unsigned ReadSysfsNumber(const std::string& path)
{
    std::ifstream in(path);
    unsigned long value = 0;
    // Accepts only a positive size up to 2^20. A missing file, a non-number or an out-of-range
    // value all give 0, the "unknown" answer.
    if (in >> value && value > 0 && value <= (1u << 20))
        return static_cast<unsigned>(value);
    return 0;
}

// The logical block size of the device that holds the file, from sysfs; a
// partition's own folder has no queue/, its disk's folder (the parent) does.
unsigned RealSectorSize(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return 0;
    // For a block device, the device the node stands for is the one wanted, not the one holding
    // its inode.
    const dev_t dev = S_ISBLK(st.st_mode) ? st.st_rdev : st.st_dev;
    const std::string base = "/sys/dev/block/" + std::to_string(major(dev)) + ":" + std::to_string(minor(dev));
    if (unsigned size = ReadSysfsNumber(base + "/queue/logical_block_size"))
        return size;
    return ReadSysfsNumber(base + "/../queue/logical_block_size");
}

const Api kReal = {
    RealOpen, ::close,  ::read,         ::write,     ::lseek,   ::fstat,         ::ftruncate,
    ::fsync,  RealLock, RealSectorSize, std::malloc, std::free, RealStatusFlags,
};

const Api* g_current = &kReal;

}  // namespace

const Api& Current()
{
    return *g_current;
}
const Api& Real()
{
    return kReal;
}
void Install(const Api* api)
{
    g_current = api ? api : &kReal;
}

}  // namespace kalvo::os
