#include "database/krdfile.h"

#include "core/cp1252.h"
#include "core/indicators.h"
#include "core/utilities.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

#include <atomic>
#include <cerrno>
#include <cstring>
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

// The file the writer replaces: the one a symbolic link names, else the
// path itself (in its real folder).
QFileInfo replacedFile(const QString& path)
{
    const QFileInfo file(path);
    const QString real = file.canonicalFilePath();
    if (!real.isEmpty())
        return QFileInfo(real);
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return QFileInfo(QDir(folder.isEmpty() ? file.absolutePath() : folder), file.fileName());
}

bool sameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// The one log line of a save that goes on without a lock.
void logNoLock(const QString& path, int errnum)
{
    zWriteLog(QStringLiteral("zSaveDatabase: no lock could be taken for '") + QDir::toNativeSeparators(path)
              + QStringLiteral("' (") + QString::fromLocal8Bit(std::strerror(errnum))
              + QStringLiteral("); it is written without one."));
}

// Shows the busy pointer while a lock is waited for, and keeps the windows
// painted meanwhile; the user's input waits.
class Waiting {
public:
    ~Waiting()
    {
        if (started_)
            zMouseNormal();
    }
    void tick()
    {
        if (!started_) {
            started_ = true;
            zMouseBusy();
        }
        if (QCoreApplication::instance())
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        QThread::msleep(10);
    }

private:
    bool started_ = false;
};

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

QString DatabaseLock::lockFilePath(const QString& path)
{
    const QFileInfo file = replacedFile(path);
    return QDir(file.absolutePath()).filePath(QLatin1Char('.') + file.fileName() + QStringLiteral(".korvath-lock"));
}

bool DatabaseLock::acquire(const QString& path)
{
    release();
    const QByteArray lockPath = QFile::encodeName(lockFilePath(path));
    QElapsedTimer waited;
    waited.start();
    Waiting waiting;
    for (;;) {
        const int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
        int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT | flags, 0666);
        // A lock file another user left, that this one may not write: a
        // local file system locks it read-only as well.
        if (fd < 0 && (errno == EACCES || errno == EPERM))
            fd = ::open(lockPath.constData(), O_RDONLY | flags);
        if (fd < 0) {
            logNoLock(path, errno);
            return true;
        }
        struct stat held {};
        if (::fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            ::close(fd);
            logNoLock(path, EINVAL);
            return true;
        }
        for (;;) {
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
                break;
            const int e = errno;
            if (e == EINTR)
                continue;
            if (e != EWOULDBLOCK) {
                ::close(fd);
                logNoLock(path, e);
                return true;
            }
            if (waited.elapsed() >= gLockWaitMs.load()) {
                ::close(fd);
                return false;
            }
            waiting.tick();
        }
        // The holder before removed the file as it let go: this lock is on
        // a file nobody else meets. Try again on the one the name leads to.
        struct stat named {};
        if (::lstat(lockPath.constData(), &named) == 0 && sameFile(named, held)) {
            fd_ = fd;
            lockPath_ = lockPath;
            return true;
        }
        ::close(fd);
    }
}

void DatabaseLock::release()
{
    if (fd_ < 0)
        return;
    // Removed while still held, so that no lock file stays beside the
    // database; a program waiting on this file finds the name gone.
    struct stat held {};
    struct stat named {};
    if (::fstat(fd_, &held) == 0 && ::lstat(lockPath_.constData(), &named) == 0 && sameFile(named, held))
        ::unlink(lockPath_.constData());
    ::close(fd_);
    fd_ = -1;
}

void DatabaseLock::setWaitLimit(int milliseconds) { gLockWaitMs.store(milliseconds); }

void reportDatabaseInUse(const QString& path)
{
    prompt().message(UserPrompt::Icon::Warning, QStringLiteral("Database in use"),
                     QStringLiteral("The database '") + QDir::toNativeSeparators(path)
                         + QStringLiteral("' is being saved by another program. Nothing was changed; please try "
                                          "again in a moment."),
                     UserPrompt::Buttons::Ok);
}

UnlockBeforeMessages::UnlockBeforeMessages(DatabaseLock& lock) : lock_(lock), outer_(prompt()), scope_(this) {}

UnlockBeforeMessages::~UnlockBeforeMessages() = default;

UserPrompt::Answer UnlockBeforeMessages::message(Icon icon, const QString& title, const QString& text, Buttons buttons)
{
    if (lock_.held()) {
        lock_.release();
        dropped_ = true;
    }
    return outer_.message(icon, title, text, buttons);
}

} // namespace korvath
