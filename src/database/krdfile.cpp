#include "database/krdfile.h"

#include "core/cp1252.h"
#include "core/fileerrors.h"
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
#include <optional>
#include <utility>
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

namespace {

// Why the name at path cannot be opened, where it is no fault of the
// program (see zRefuseOpeningNonFile); empty for a file that may be read,
// or where nothing is there. readError: the platform's error of the read
// that failed, 0 for none; writtenWhole: path is a file the command has
// just written.
QString whatIsThere(const QString& path, int readError, bool writtenWhole)
{
    const QByteArray native = QFile::encodeName(path);
    struct stat named {};
    if (::lstat(native.constData(), &named) != 0) {
        // A folder on the way that the user may not look into hides what is
        // there: the file may well be there, and is never taken as missing.
        if (errno == EACCES)
            return zFolderSearchRefusal(path);
        return QString();
    }
    struct stat st {};
    if (::stat(native.constData(), &st) != 0) {
        if (S_ISLNK(named.st_mode) && errno == ELOOP)
            return QStringLiteral("it is a symbolic link that leads round in a loop");
        if (!S_ISLNK(named.st_mode) || (errno != ENOENT && errno != ENOTDIR))
            return QString();
        QByteArray target(static_cast<qsizetype>(named.st_size > 0 ? named.st_size : 255) + 1, Qt::Uninitialized);
        const ssize_t n = ::readlink(native.constData(), target.data(), static_cast<size_t>(target.size()));
        if (n <= 0 || n >= target.size())
            return QStringLiteral("it is a symbolic link that leads nowhere");
        return QStringLiteral("it is a symbolic link to '") + QDir::toNativeSeparators(QFile::decodeName(target.left(n)))
            + QStringLiteral("', which does not exist");
    }
    // Another user's file that this user may not read (mode 0600 in a
    // shared folder, say).
    if (S_ISREG(st.st_mode)) {
        if (readError == EACCES || readError == EPERM)
            return QStringLiteral("you may not read it");
        // Too little memory to hold it (an address-space limit, say): the
        // file is sound, and no reading changes it.
        if (readError == ENOMEM)
            return writtenWhole ? QStringLiteral("there is not enough memory to open it, though it was written whole")
                                : QStringLiteral("there is not enough memory to open it");
        return QString();
    }
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("it is a folder, not a file");
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("it is a named pipe, not a file");
    if (S_ISSOCK(st.st_mode))
        return QStringLiteral("it is a socket, not a file");
    return QStringLiteral("it is a device, not a file");
}

} // namespace

bool zRefuseOpeningNonFile(const QString& path, const QString& operation, const ErrorInfo& error, bool writtenWhole,
                           NotDone notDone)
{
    const QString named = zReplacedFilePath(path);
    const QString what = whatIsThere(named, error.osError, writtenWhole);
    if (what.isEmpty())
        return false;
    ErrorInfo told = error.number != 0 ? error : zFileError(err::PathFileAccessError, path);
    // A file too large for the memory left is named as it is: intact (one
    // just written is said to be whole instead).
    const bool intact = error.osError == ENOMEM && !writtenWhole;
    told.explanation = zRefusalText(named, QStringLiteral("opened"), what, notDone, intact ? named : QString());
    zReportRefusal(operation, QStringLiteral("Not opened"), told);
    return true;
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
// path itself, in the folder the links on the way lead to.
QFileInfo replacedFile(const QString& path) { return QFileInfo(zReplacedFilePath(path)); }

} // namespace

std::optional<SaveRefusal> zDatabaseSaveRefusal(const QString& path)
{
    const QString folder = replacedFile(path).absolutePath();
    // A folder behind one the user may not search is refused as that (the
    // writer's check tells it), never taken as missing.
    if (!QFileInfo(folder).isDir() && zFolderSearchRefusal(folder).isEmpty()) {
        SaveRefusal refusal{QStringLiteral("Folder not found"), zFileError(err::PathNotFound, path), path};
        zSetRefusal(refusal.error, {folder + QLatin1Char('/') + QFileInfo(path).fileName(), QStringLiteral("saved"),
                                    QStringLiteral("the folder does not exist"), QString()});
        return refusal;
    }
    ErrorInfo error;
    if (!zCheckFileCanBeWritten(path, &error))
        return SaveRefusal{QString(), error, path};
    return std::nullopt;
}

void zReportSaveRefusal(const SaveRefusal& refusal, const QString& operation, NotDone notDone)
{
    if (refusal.title.isEmpty()) {
        zHandleWriteFailure(operation, refusal.error, refusal.path, notDone);
        return;
    }
    ErrorInfo told = refusal.error;
    zExplainRefusal(told, refusal.path, notDone);
    zReportRefusal(operation, refusal.title, told);
}

namespace {

// Removes the empty file a lock made in place of a database that was not
// there yet, when path still leads to it (no save replaced it).
void removeMadeFile(int fd, const QByteArray& path)
{
    struct stat held {};
    struct stat named {};
    if (::fstat(fd, &held) == 0 && held.st_size == 0 && ::lstat(path.constData(), &named) == 0 && zSameFile(named, held))
        ::unlink(path.constData());
}

// The one log line of a save that goes on without a lock.
void logNoLock(const QString& path, int errnum)
{
    zWriteLog(QStringLiteral("zSaveDatabase: no lock could be taken for '") + QDir::toNativeSeparators(path)
              + QStringLiteral("' (") + QString::fromLocal8Bit(std::strerror(errnum))
              + QStringLiteral("); it is written without one."));
}

// Shows the busy pointer while a lock is waited for, and keeps the windows
// painted meanwhile; the user's input waits. A stoppable wait lets every
// event run instead, and asks whether the user asked the work to stop; it
// shows what it waits for in a progress window of its own, whose Cancel
// (as the program's exit) ends it.
class Waiting {
public:
    explicit Waiting(bool stoppable) : stoppable_(stoppable) {}
    ~Waiting()
    {
        if (!started_)
            return;
        if (stoppable_)
            zCloseProgress();
        zMouseNormal();
    }
    // False once the user asked the work to stop.
    bool tick()
    {
        if (!started_) {
            started_ = true;
            zMouseBusy();
            // No measurable progress: the bar shows only that the wait goes on.
            if (stoppable_)
                zOpenProgress(QStringLiteral("Database in use"),
                              QStringLiteral("Another program is using the database. Waiting until it has "
                                             "finished..."),
                              0);
        }
        if (stoppable_) {
            if (stopAsked())
                return false;
        } else if (QCoreApplication::instance()) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        }
        QThread::msleep(10);
        return true;
    }
    // At the wait's limit: a request made in its last moments still counts.
    bool stopAsked() const
    {
        if (!stoppable_)
            return false;
        zDoEvents();
        return zStopAsked();
    }

private:
    const bool stoppable_;
    bool started_ = false;
};

} // namespace

bool zDatabaseCanBeSavedAt(const QString& path, const QString& operation, NotDone notDone)
{
    const std::optional<SaveRefusal> refusal = zDatabaseSaveRefusal(path);
    if (refusal)
        zReportSaveRefusal(*refusal, operation, notDone);
    return !refusal;
}

DatabaseFileStamp zDatabaseFileStamp(const QString& path)
{
    struct stat st {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &st) != 0)
        return DatabaseFileStamp();
    return zDatabaseFileStamp(st);
}

DatabaseFileStamp zDatabaseFileStamp(const struct stat& st)
{
    DatabaseFileStamp stamp;
    // An empty file holds no database (it may be the one a lock stands in
    // place of a database not written yet): its stamp is that of no file.
    if (st.st_size == 0)
        return stamp;
    stamp.exists = true;
    stamp.device = static_cast<quint64>(st.st_dev);
    stamp.inode = static_cast<quint64>(st.st_ino);
    stamp.size = static_cast<qint64>(st.st_size);
    stamp.modifiedNs = nanoseconds(st.st_mtim);
    stamp.changedNs = nanoseconds(st.st_ctim);
    return stamp;
}

bool DatabaseLock::acquire(const QString& path, bool stoppable)
{
    release();
    refusal_.reset();
    heldAsKept_ = false;
    stopped_ = false;
    const QByteArray file = QFile::encodeName(replacedFile(path).absoluteFilePath());
    const auto refuse = [&](const ErrorInfo& error) {
        refusal_ = SaveRefusal{QString(), error, path};
        return false;
    };
    const auto refuseErrno = [&](int errnum) {
        // A socket, or a device without its driver, cannot be opened at all.
        return refuse(errnum == ENXIO ? zFileError(err::PathFileAccessError, path) : zFileErrorFromErrno(errnum, path));
    };
    QElapsedTimer waited;
    waited.start();
    Waiting waiting(stoppable);
    // The wait's limit passed, or the user asked the work to stop.
    const auto waitEnds = [&] {
        if (waited.elapsed() < gLockWaitMs.load())
            return false;
        stopped_ = waiting.stopAsked();
        return true;
    };
    const int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    for (;;) {
        bool made = false;
        int fd = ::open(file.constData(), flags);
        if (fd < 0 && errno == ENOENT) {
            // No database there yet: an empty file in its place holds the
            // lock, so that a second program saving a new database of that
            // name waits as well.
            fd = ::open(file.constData(), flags | O_CREAT | O_EXCL, 0666);
            made = fd >= 0;
            if (fd < 0 && errno == EEXIST) {
                // Another program made it meanwhile: its lock is waited for.
                if (waitEnds())
                    return false;
                continue;
            }
            // The folder is gone, or does not let the user make files in
            // it: the save could not be made, and the user is told why as
            // the writer would tell it.
            if (fd < 0) {
                const int e = errno;
                if (std::optional<SaveRefusal> refusal = zDatabaseSaveRefusal(path)) {
                    refusal_ = std::move(refusal);
                    return false;
                }
                return refuseErrno(e);
            }
        }
        if (fd < 0)
            return refuseErrno(errno);
        struct stat held {};
        if (::fstat(fd, &held) != 0) {
            const int e = errno;
            ::close(fd);
            return refuseErrno(e);
        }
        // A folder, a named pipe, a device: nothing a database is written
        // over.
        if (!S_ISREG(held.st_mode)) {
            ::close(fd);
            return refuse(zFileError(err::PathFileAccessError, path));
        }
        for (;;) {
            if (zLockFile(fd, LOCK_EX | LOCK_NB) == 0)
                break;
            const int e = errno;
            if (e == EINTR)
                continue;
            if (e != EWOULDBLOCK) {
                if (made)
                    removeMadeFile(fd, file);
                ::close(fd);
                if (!zLockingUnsupported(e))
                    return refuseErrno(e);
                // A file system without locks: the save goes on without one.
                if (!loggedUnlocked_)
                    logNoLock(path, e);
                loggedUnlocked_ = true;
                return true;
            }
            // This program's own hold on a previous version it kept, which
            // the user has moved here since, where that hold meets this lock
            // (see zLetGoOfKeptVersion): no other program's lock.
            if (zLetGoOfKeptVersion(fd))
                continue;
            const bool ended = waitEnds();
            stopped_ = stopped_ || (!ended && !waiting.tick());
            if (ended || stopped_) {
                heldAsKept_ = !stopped_ && zHeldAsKeptVersion(fd);
                // Stopped, nothing is written: the empty file this lock
                // made in place of a database not there yet goes again.
                if (stopped_ && made)
                    removeMadeFile(fd, file);
                ::close(fd);
                return false;
            }
        }
        // A save replaced the file (or it was removed) while this program
        // waited: the lock is on a file nobody else meets. Try again on the
        // one the name leads to now.
        struct stat named {};
        if (::lstat(file.constData(), &named) == 0 && zSameFile(named, held)) {
            fd_ = fd;
            lockedPath_ = file;
            made_ = made;
            return true;
        }
        ::close(fd);
    }
}

void DatabaseLock::release()
{
    if (fd_ < 0)
        return;
    if (made_)
        removeMadeFile(fd_, lockedPath_);
    ::close(fd_);
    fd_ = -1;
    made_ = false;
}

bool DatabaseLock::replaceFile(const QString& path, const QByteArray& bytes, ErrorInfo* error)
{
    if (fd_ < 0)
        return zWriteFileAtomically(path, bytes, error);
    int written = -1;
    // The empty file this lock made in place of a database not there yet
    // is no previous version of it.
    const bool replaced = zWriteFileAtomically(path, bytes, error, &written, made_ ? fd_ : -1, fd_);
    // The file replaced is out of every other program's reach now (also
    // where the disk did not confirm it); the lock the writer holds on the
    // new one is kept instead.
    if (written >= 0) {
        ::close(fd_);
        fd_ = written;
        made_ = false;
    }
    return replaced;
}

void DatabaseLock::setWaitLimit(int milliseconds) { gLockWaitMs.store(milliseconds); }

void DatabaseLock::reportNotTaken(const QString& path, const QString& operation, NotDone notDone)
{
    if (refusal_) {
        zReportSaveRefusal(*std::exchange(refusal_, std::nullopt), operation, notDone);
        return;
    }
    const QString database = QStringLiteral("The database '") + QDir::toNativeSeparators(path);
    prompt().message(UserPrompt::Icon::Warning, QStringLiteral("Database in use"),
                     std::exchange(heldAsKept_, false)
                         ? database
                             + QStringLiteral("' is a previous version that a program still running (this one, or "
                                              "another) keeps from removal, as the disk did not confirm a save; on "
                                              "this file system that keeps every save of it out. Nothing was "
                                              "changed; quit that program (or, where this one kept it, save it "
                                              "under another name), then try again.")
                         : database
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
