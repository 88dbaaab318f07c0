#include "database/krdfile.h"

#include "core/cp1252.h"
#include "core/utilities.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvath {

QString zDatabaseFilter() { return QStringLiteral("Korvath Databases (*.krd)|*.krd"); }

QString zWithDatabaseExtension(const QString& path)
{
    return QFileInfo(path).suffix().isEmpty() ? path + QStringLiteral(".KRD") : path;
}

QString zResolveExistingFile(const QString& path)
{
    if (path.isEmpty())
        return {};
    const QString name = zGetFileFromPath(path);
    if (name.isEmpty())
        return {};
    return zFindIgnoringCase(QFileInfo(path).absolutePath(), name, QDir::Files);
}

bool zSamePathIgnoringCase(const QString& a, const QString& b)
{
    const QString ca = QDir::cleanPath(QFileInfo(a).absoluteFilePath());
    const QString cb = QDir::cleanPath(QFileInfo(b).absoluteFilePath());
    return ca.compare(cb, Qt::CaseInsensitive) == 0;
}

bool zIsDatabaseHeader(const QByteArray& data)
{
    if (data.size() < kDatabaseHeaderBytes)
        return false;
    return zTrimBlanks(fromCp1252(data.constData(), kDatabaseHeaderBytes)) == QLatin1String(kDatabaseHeader);
}

namespace {

std::atomic<int> gLockWaitMs{10000};

qint64 nanoseconds(const struct timespec& t) { return qint64(t.tv_sec) * 1000000000 + t.tv_nsec; }

// The folder the writer replaces the file in: that of the file a symbolic
// link names, else that of the path itself.
QString lockFolder(const QString& path)
{
    const QFileInfo file(path);
    const QString real = file.canonicalFilePath();
    if (!real.isEmpty())
        return QFileInfo(real).absolutePath();
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return folder.isEmpty() ? file.absolutePath() : folder;
}

} // namespace

DatabaseFileStamp zDatabaseFileStamp(const QString& path)
{
    DatabaseFileStamp stamp;
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return stamp;
    stamp.exists = true;
    stamp.device = static_cast<quint64>(st.st_dev);
    stamp.inode = static_cast<quint64>(st.st_ino);
    stamp.size = static_cast<qint64>(st.st_size);
    stamp.modifiedNs = nanoseconds(st.st_mtim);
    stamp.changedNs = nanoseconds(st.st_ctim);
    return stamp;
}

bool DatabaseLock::acquire(const QString& path, ErrorInfo* error)
{
    release();
    const int fd = ::open(QFile::encodeName(lockFolder(path)).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // A folder that cannot be opened cannot be written in either: the
    // writer reports that with its own error.
    if (fd < 0)
        return true;
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            fd_ = fd;
            return true;
        }
        const int e = errno;
        if (e == EINTR)
            continue;
        if (e != EWOULDBLOCK) {
            // No locking on this file system.
            ::close(fd);
            return true;
        }
        if (waited.elapsed() >= gLockWaitMs.load()) {
            ::close(fd);
            if (error)
                *error = zFileError(err::PermissionDenied, path);
            return false;
        }
        QThread::msleep(10);
    }
}

void DatabaseLock::release()
{
    if (fd_ >= 0)
        ::close(fd_); // closing the folder lets the lock go
    fd_ = -1;
}

void DatabaseLock::setWaitLimit(int milliseconds) { gLockWaitMs.store(milliseconds); }

} // namespace korvath
