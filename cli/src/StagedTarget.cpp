/*
 * Stages a job's output in a hidden temporary file beside the target, carrying the mode the target
 * should end with, and renames it over the target on Commit. When no temporary file can be
 * created, nothing is staged and the target itself is written. Commit or Discard ends the staging;
 * the destructor removes whatever is still staged.
 */
#include "StagedTarget.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace meshwright {
namespace {

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NameOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

mode_t CurrentUmask()
{
    // The mask can only be read by setting it, so it is set to 0 and put straight back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return mask;
}

}  // namespace

StagedTarget::StagedTarget(const std::string& target) : m_target(target)
{
    struct stat st;
    if (::stat(target.c_str(), &st) == 0) {
        m_existed = true;
        m_mode = st.st_mode & 07777;
        // A link keeps pointing where it did: the file it names is replaced.
        char resolved[PATH_MAX];
        if (::realpath(target.c_str(), resolved))
            m_target = resolved;
    } else {
        // A new target gets the mode a plain create would give it: with umask 022, 0666 & ~022 =
        // 0644.
        m_mode = 0666 & ~CurrentUmask();
    }
    std::string pattern = FolderOf(m_target) + "/." + NameOf(m_target) + ".XXXXXX";
    // mkostemp fills in the XXXXXX of "dir/.part.stl.XXXXXX" in place and creates the file with
    // mode 0600, hence the fchmod.
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return;
    ::fchmod(fd, m_mode);
    ::close(fd);
    m_temp = pattern;
    m_staged = true;
}

StagedTarget::~StagedTarget()
{
    if (m_fd >= 0)
        ::close(m_fd);
    if (m_staged)
        ::unlink(m_temp.c_str());
}

void StagedTarget::StartWriteback()
{
    if (!m_staged)
        return;
    if (m_fd < 0)
        m_fd = ::open(m_temp.c_str(), O_RDONLY | O_CLOEXEC);
    if (m_fd >= 0)
        ::sync_file_range(m_fd, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool StagedTarget::Commit(std::string& error)
{
    if (!m_staged)
        return true;
    // The bytes reach the disk before the name does, so a crash cannot leave
    // an empty file under the target's name.
    const int fd = m_fd >= 0 ? m_fd : ::open(m_temp.c_str(), O_RDONLY | O_CLOEXEC);
    // Cleared first so that neither Discard nor the destructor closes the descriptor a second
    // time.
    m_fd = -1;
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
    // On failure m_staged stays true, so the destructor still removes the temporary file.
    if (::rename(m_temp.c_str(), m_target.c_str()) != 0) {
        error = std::strerror(errno);
        return false;
    }
    m_staged = false;
    return true;
}

void StagedTarget::Discard()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
    if (m_staged)
        ::unlink(m_temp.c_str());
    m_staged = false;
}

}  // namespace meshwright
