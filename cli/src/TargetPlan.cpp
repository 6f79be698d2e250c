/*
 * Works out, before anything is written, which file each source is repaired to and every reason
 * the run must be refused. PlanRepair names each target, checks that both paths are strict UTF-8,
 * that the source is a readable regular file and that the target's folder exists or can be made.
 * It then compares targets with every source and with each other, by device and inode as well as
 * by normalized spelling, and last checks a target that already exists. Refusals are gathered
 * rather than stopping at the first; folders are only listed, and CreatePlannedFolders makes them
 * afterwards.
 */
#include "TargetPlan.h"

#include "Display.h"
#include "common/Utf.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace meshwright {
namespace fs = std::filesystem;

namespace {

std::string ErrnoText(int error)
{
    return std::strerror(error);
}

// Device and inode name one file however its path is spelled, so links and hard links to the same
// file compare equal.
struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId&) const = default;
};

// stat follows links; nullopt when the path cannot be stat'ed, as for a target not yet made, which
// then takes part in no identity comparison.
std::optional<FileId> IdOf(const std::string& path)
{
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return std::nullopt;
    return FileId{st.st_dev, st.st_ino};
}

// The folder a target lands in, as the engine will create it there.
std::string FolderOf(const std::string& path)
{
    const fs::path parent = fs::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

// An absolute, lexically normal spelling, to catch two targets written differently.
std::string NormalPath(const std::string& path)
{
    std::error_code ec;
    // weakly_canonical resolves the part of the path that exists; on error the spelling is
    // normalized without the file system, so "out/./a.stl" and "out/a.stl" still match.
    fs::path p = fs::weakly_canonical(fs::absolute(path, ec), ec);
    if (ec)
        p = fs::absolute(path, ec).lexically_normal();
    return p.string();
}

// A readable regular file, or the reason it cannot be repaired.
std::optional<std::string> CheckSource(const std::string& source, PlannedJob& job)
{
    struct stat st;
    if (::stat(source.c_str(), &st) != 0)
        return "cannot read source " + Quoted(source) + ": " + ErrnoText(errno);
    if (S_ISDIR(st.st_mode))
        return "source " + Quoted(source) + " is a folder, not a file";
    if (!S_ISREG(st.st_mode))
        return "source " + Quoted(source) + " is not a regular file";
    // Opening proves read permission, which stat alone does not.
    const int fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return "cannot read source " + Quoted(source) + ": " + ErrnoText(errno);
    job.sourceBytes = static_cast<std::uint64_t>(st.st_size);
    unsigned char count[4];
    // A binary STL holds an 80-byte header and then the facet count as a little-endian 32-bit
    // number: bytes 10 00 00 00 give 16. The top byte is widened before its shift so a value of
    // 128 or more does not land in an int's sign bit. A shorter file or a failed read leaves
    // storedCount empty.
    if (st.st_size >= 84 && ::pread(fd, count, 4, 80) == 4)
        job.storedCount = static_cast<std::uint32_t>(count[0] | count[1] << 8 | count[2] << 16
                                                     | static_cast<std::uint32_t>(count[3]) << 24);
    ::close(fd);
    return std::nullopt;
}

// The target's folder: it must exist (or be creatable with --mkdir) and take a new file.
std::optional<std::string> CheckFolder(const std::string& folder, bool makeDirs, std::vector<std::string>& toCreate)
{
    struct stat st;
    if (::stat(folder.c_str(), &st) == 0) {
        if (!S_ISDIR(st.st_mode))
            return "target folder " + Quoted(folder) + " is not a folder";
        if (::access(folder.c_str(), W_OK | X_OK) != 0)
            return "cannot write in target folder " + Quoted(folder) + ": " + ErrnoText(errno);
        return std::nullopt;
    }
    // stat failed for a reason other than absence, such as search permission denied on a parent:
    // refused even with --mkdir.
    if (errno != ENOENT)
        return "cannot use target folder " + Quoted(folder) + ": " + ErrnoText(errno);
    if (!makeDirs)
        return "target folder " + Quoted(folder) + " does not exist (use --mkdir to create it)";
    // The nearest folder that exists is where the new ones will be made.
    fs::path ancestor = fs::path(folder);
    // Walks up one parent at a time: for "out/a/b" with only "out" present, "out/a" is missing and
    // "out" is checked for write and search permission. A relative folder ends at ".", an absolute
    // one at the root.
    for (;;) {
        ancestor = ancestor.parent_path();
        const std::string name = ancestor.empty() ? std::string(".") : ancestor.string();
        if (::stat(name.c_str(), &st) == 0) {
            if (!S_ISDIR(st.st_mode))
                return "cannot create target folder " + Quoted(folder) + ": " + Quoted(name) + " is not a folder";
            if (::access(name.c_str(), W_OK | X_OK) != 0)
                return "cannot create target folder " + Quoted(folder) + ": " + ErrnoText(errno);
            break;
        }
        if (errno != ENOENT)
            return "cannot create target folder " + Quoted(folder) + ": " + ErrnoText(errno);
        if (ancestor.empty() || ancestor == ancestor.root_path())
            break;
    }
    // Several jobs can share a folder; it is listed once, and create_directories makes the missing
    // intermediate folders as well.
    for (const std::string& planned : toCreate)
        if (planned == folder)
            return std::nullopt;
    toCreate.push_back(folder);
    return std::nullopt;
}

std::optional<std::string> CheckExistingTarget(const std::string& target, bool overwrite)
{
    struct stat lst;
    // lstat, so a link whose file is gone still counts as an existing target; stat then fails, and
    // only the overwrite rule applies to it.
    if (::lstat(target.c_str(), &lst) != 0)
        return std::nullopt;  // a new file
    struct stat st;
    const bool resolves = ::stat(target.c_str(), &st) == 0;
    if (resolves && S_ISDIR(st.st_mode))
        return "target " + Quoted(target) + " is a folder";
    if (resolves && !S_ISREG(st.st_mode))
        return "target " + Quoted(target) + " is not a regular file";
    if (!overwrite)
        return "target " + Quoted(target) + " already exists (use --overwrite to replace it)";
    if (resolves && ::access(target.c_str(), W_OK) != 0)
        return "cannot replace target " + Quoted(target) + ": " + ErrnoText(errno);
    return std::nullopt;
}

}  // namespace

std::string ProposedTarget(const std::string& source)
{
    // The last '.' or '/': a '/' or none means the final name has no extension, and ".hidden"
    // gives "_fixed.hidden".
    const std::size_t mark = source.find_last_of("./");
    if (mark == std::string::npos || source[mark] != '.')
        return source + "_fixed";
    return source.substr(0, mark) + "_fixed" + source.substr(mark);
}

RepairPlan PlanRepair(const RepairOptions& options)
{
    RepairPlan plan;
    std::vector<std::optional<FileId>> sourceIds;

    for (const std::string& source : options.sources) {
        PlannedJob job;
        job.source = source;
        // One output name serves every source, so with two sources the clash check below refuses
        // the second job.
        if (options.output)
            job.target = *options.output;
        else if (options.outDir)
            job.target = (fs::path(*options.outDir) / fs::path(ProposedTarget(source)).filename()).string();
        else
            job.target = ProposedTarget(source);

        bool pathsOk = true;
        // Each path is converted strictly and its UTF-16 copy kept in the job; a path that fails
        // skips the source and folder checks.
        for (const auto& [path, utf16, role] :
             {std::tuple{&job.source, &job.source16, "source"}, std::tuple{&job.target, &job.target16, "target"}}) {
            const auto converted = common::Utf8ToUtf16Strict(*path);
            if (!converted) {
                plan.refusals.push_back(std::string(role) + " path " + Quoted(*path)
                                        + " is not valid UTF-8; rename the file or pass a UTF-8 name");
                pathsOk = false;
            } else if (converted->find(u'\0') != std::u16string::npos) {
                pathsOk = false;  // cannot come from argv, but the engine would read a shorter path
            } else {
                *utf16 = *converted;
            }
        }
        // "out/" has an empty file name and is refused here rather than in the folder checks.
        if (pathsOk && fs::path(job.target).filename().empty()) {
            plan.refusals.push_back("target " + Quoted(job.target) + " names a folder, not a file");
            pathsOk = false;
        }
        if (pathsOk) {
            if (auto refusal = CheckSource(source, job))
                plan.refusals.push_back(*refusal);
            if (auto refusal = CheckFolder(FolderOf(job.target), options.makeDirs, plan.foldersToCreate))
                plan.refusals.push_back(*refusal);
        }
        // Pushed for every job, refused or not, so sourceIds[k] stays paired with plan.jobs[k].
        sourceIds.push_back(IdOf(source));
        plan.jobs.push_back(std::move(job));
    }

    // Targets against every source and every other target of the run: the engine
    // would empty a source it is about to read, or one job would undo another.
    for (std::size_t i = 0; i < plan.jobs.size(); ++i) {
        const PlannedJob& job = plan.jobs[i];
        const std::optional<FileId> targetId = IdOf(job.target);
        bool clash = false;
        // Every source, this job's own included, is compared; a target that does not exist yet has
        // no identity and skips this loop.
        for (std::size_t k = 0; k < plan.jobs.size() && targetId; ++k) {
            if (sourceIds[k] && *sourceIds[k] == *targetId) {
                plan.refusals.push_back(k == i ? "target " + Quoted(job.target) + " is the source " + Quoted(job.source)
                                                + " itself"
                                               : "target " + Quoted(job.target) + " of " + Quoted(job.source)
                                                + " is the source " + Quoted(plan.jobs[k].source) + " of this run");
                clash = true;
                break;
            }
        }
        // Only earlier targets are compared, so each clashing pair is reported once; the spelling
        // catches two new files with one name, the identity two names of one existing file.
        for (std::size_t k = 0; k < i && !clash; ++k) {
            const std::optional<FileId> otherId = IdOf(plan.jobs[k].target);
            if (NormalPath(plan.jobs[k].target) == NormalPath(job.target)
                || (targetId && otherId && *targetId == *otherId)) {
                plan.refusals.push_back("sources " + Quoted(plan.jobs[k].source) + " and " + Quoted(job.source)
                                        + " would both be repaired to " + Quoted(job.target));
                clash = true;
            }
        }
        // A target already refused for a clash gets no second refusal.
        if (!clash)
            if (auto refusal = CheckExistingTarget(job.target, options.overwrite))
                plan.refusals.push_back(*refusal);
    }
    return plan;
}

bool CreatePlannedFolders(const RepairPlan& plan, std::string& error)
{
    for (const std::string& folder : plan.foldersToCreate) {
        std::error_code ec;
        // Stops at the first failure; folders made before it are left in place.
        fs::create_directories(folder, ec);
        if (ec) {
            error = "cannot create target folder " + Quoted(folder) + ": " + ec.message();
            return false;
        }
    }
    return true;
}

}  // namespace meshwright
