#include "support/TextFileSave.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString SystemReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The file a chain of links ends at; the name itself when it is no link.
QString FollowLinks(const QString& fileName)
{
    QString path = QFileInfo(fileName).absoluteFilePath();
    for (int hops = 0; hops < 40; ++hops) {
        const QFileInfo info(path);
        if (!info.isSymLink())
            break;
        path = info.symLinkTarget();
    }
    return path;
}

bool WriteAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        left -= n;
    }
    return true;
}

mode_t NewFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

}  // namespace

QByteArray TextFileBytes(const QStringList& Lines)
{
    QByteArray bytes;
    for (const QString& line : Lines) {
        bytes += line.toUtf8();
        bytes += '\n';
    }
    return bytes;
}

bool SaveTextFile(const QString& FileName, const QStringList& Lines, QString& Reason)
{
    Reason.clear();
    if (FileName.isEmpty()) {
        Reason = SystemReason(ENOENT);
        return false;
    }
    const QString target = FollowLinks(FileName);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat existing {};
    const bool exists = ::stat(targetName.constData(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        Reason = SystemReason(EISDIR);
        return false;
    }

    const QFileInfo targetInfo(target);
    QByteArray temp = QFile::encodeName(targetInfo.absolutePath() + QStringLiteral("/.") + targetInfo.fileName()
                                        + QStringLiteral(".XXXXXX"));
    const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) {
        Reason = SystemReason(errno);
        return false;
    }
    // The temporary file is private until it is complete; then it takes the
    // mode the saved file should have.
    const mode_t mode = exists ? (existing.st_mode & 07777) : NewFileMode();
    if (exists && (existing.st_uid != ::geteuid() || existing.st_gid != ::getegid())) {
        // The file keeps its owner where we may give it; where we may not, it becomes ours.
        (void)!::fchown(fd, existing.st_uid, existing.st_gid);
    }

    int error = 0;
    if (!WriteAll(fd, TextFileBytes(Lines)) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.constData(), targetName.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.constData());
        Reason = SystemReason(error);
        return false;
    }
    // Make the rename itself durable; failing to is no reason to report failure.
    const int dir
        = ::open(QFile::encodeName(targetInfo.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}
