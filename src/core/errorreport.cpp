#include "errorreport.h"

#include "cp1252.h"
#include "fileio.h"
#include "prompt.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvath {

QString errorDescription(int32_t number)
{
    switch (number) {
    case err::Overflow: return QStringLiteral("Overflow");
    case err::OutOfMemory: return QStringLiteral("Out of memory");
    case err::SubscriptOutOfRange: return QStringLiteral("Subscript out of range");
    case err::TypeMismatch: return QStringLiteral("Type mismatch");
    case err::BadFileNameOrNumber: return QStringLiteral("Bad file name or number");
    case err::FileNotFound: return QStringLiteral("File not found");
    case err::BadFileMode: return QStringLiteral("Bad file mode");
    case err::FileAlreadyOpen: return QStringLiteral("File already open");
    case err::DeviceIOError: return QStringLiteral("Device I/O error");
    case err::FileAlreadyExists: return QStringLiteral("File already exists");
    case err::DiskFull: return QStringLiteral("Disk full");
    case err::InputPastEndOfFile: return QStringLiteral("Input past end of file");
    case err::BadRecordNumber: return QStringLiteral("Bad record number");
    case err::TooManyFiles: return QStringLiteral("Too many files");
    case err::PermissionDenied: return QStringLiteral("Permission denied");
    case err::PathFileAccessError: return QStringLiteral("Path/File access error");
    case err::PathNotFound: return QStringLiteral("Path not found");
    case err::InvalidData: return QStringLiteral("Invalid property value");
    case err::CancelError: return QStringLiteral("Cancel was selected.");
    default: return QStringLiteral("Application-defined or object-defined error");
    }
}

QString supportEmail() { return QStringLiteral("support@korvath.example"); }
QString supportWebsite() { return QStringLiteral("https://www.korvath.example/"); }

QString& gLogFile()
{
    static QString path;
    return path;
}

namespace {

// The log this program holds locked while it runs, or -1. Closing it (at the
// next zCreateLog, or when the program ends) releases the lock. The lock is
// a flock() lock, which belongs to this open file: opening and closing the
// log again for each entry leaves it in force.
int& heldLog()
{
    static int fd = -1;
    return fd;
}

void releaseLog()
{
    if (heldLog() >= 0)
        ::close(heldLog());
    heldLog() = -1;
}

// "Korvath.Log", "Korvath-2.Log", "Korvath-3.Log", ...
QString numberedLog(const QString& path, int n)
{
    if (n == 1)
        return path;
    const QFileInfo info(path);
    QString name = info.completeBaseName() + QLatin1Char('-') + QString::number(n);
    if (!info.suffix().isEmpty())
        name += QLatin1Char('.') + info.suffix();
    return info.dir().filePath(name);
}

// Opens the log at path with flags (O_CREAT among them), never through a
// symbolic link, never waiting (a named pipe or a device at the name), and
// only when it is a regular file of this one name: the log is cut and
// written, which must never reach a file of the user's that a link or a
// second name leads to. -1 when the name holds anything else or cannot be
// opened.
int openLogFile(const QString& path, int flags)
{
    const int fd = ::open(QFile::encodeName(path).constData(),
                          flags | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0)
        return -1;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink > 1) {
        ::close(fd);
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    return fd;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        data += n;
        left -= n;
    }
    return true;
}

} // namespace

bool zCreateLog(const QString& path, const QString& versionText)
{
    releaseLog();
    gLogFile().clear();
    const QString date = QLocale::system().toString(QDate::currentDate(), QStringLiteral("dddd, MMMM dd, yyyy"));
    const QByteArray line = toCp1252(QStringLiteral("Logging initialized for The Korvath v") + versionText
                                     + QStringLiteral(" on ") + date + QStringLiteral("\r\n"));
    // The log of a program still running is locked by it and left alone,
    // and so is anything at the log's name that this program cannot use as
    // its log (a symbolic link, a named pipe, a folder, another user's log it
    // may not open): this program takes the first numbered log beside it
    // that it can. Where the file system has no locks, the log is used
    // without one.
    int fd = -1;
    for (int n = 1; n <= kMaxLogs && fd < 0; ++n) {
        const QString candidate = numberedLog(path, n);
        fd = openLogFile(candidate, O_RDWR | O_CREAT);
        if (fd < 0) {
            // A missing folder, a read-only file system: no numbered log
            // beside it fares better.
            if (errno == ENOENT || errno == ENOTDIR || errno == EROFS || errno == ENOSPC || errno == EDQUOT)
                return false;
            continue;
        }
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
            ::close(fd);
            fd = -1;
            continue;
        }
        gLogFile() = candidate;
    }
    if (fd < 0)
        return false; // every log is in use or unusable: none is written over
    heldLog() = fd;
    // The earlier run's log is overwritten in place and then cut to the new
    // header. Emptying the file first would make the file system write it
    // out at once when it is closed, which costs start-up more than the
    // rest of the log's work.
    if (::pwrite(fd, line.constData(), static_cast<size_t>(line.size()), 0) == line.size()
        && ::ftruncate(fd, line.size()) == 0)
        return true;
    (void)::ftruncate(fd, 0); // no earlier run's entries under a broken header
    return false;
}

void zWriteLog(const QString& entry)
{
    const QString& path = gLogFile();
    if (!path.isEmpty()) {
        // A log that cannot be written is passed over: logging never fails
        // the operation that logs. Only a regular file is appended to (see
        // openLogFile); one replaced since by a link or a pipe is left alone.
        const int fd = openLogFile(path, O_WRONLY | O_APPEND | O_CREAT);
        if (fd >= 0) {
            (void)writeAll(fd, toCp1252(entry + QStringLiteral("\r\n")));
            ::close(fd);
        }
    }
    zDoEvents();
}

QString zErrorReportText(const QString& sFunction, const ErrorInfo& e)
{
    return QStringLiteral("A problem has occurred. Your application may now be unstable. "
                          "Please contact Drennick by sending email ")
        + QStringLiteral("to: ") + supportEmail()
        + QStringLiteral(". Please include the following information:")
        + QStringLiteral("\r\n\r\n")
        + QStringLiteral("\tFunction: ") + sFunction + QStringLiteral("\r\n")
        + QStringLiteral("\tError Number: ") + QString::number(e.number) + QStringLiteral("\r\n")
        + QStringLiteral("\tError Description: ") + e.description;
}

void zHandleError(const QString& sFunction, int16_t bShow, int16_t bLog, const ErrorInfo& e)
{
    if (!e.explanation.isEmpty()) {
        zReportRefusal(sFunction,
                       e.savedUnconfirmed ? QStringLiteral("Saved, not confirmed") : QStringLiteral("Not saved"), e,
                       bShow, bLog);
        return;
    }
    const QString text = zErrorReportText(sFunction, e);
    if (bShow == -1)
        prompt().message(UserPrompt::Icon::Critical, QStringLiteral("Error"), text);
    if (bLog == -1)
        zWriteLog(text);
}

QString zRefusalText(const QString& path, const QString& action, const QString& why, NotDone notDone,
                     const QString& unchanged)
{
    const QFileInfo file(path);
    QString text = QLatin1Char('\'') + file.fileName() + QStringLiteral("' cannot be ") + action + QStringLiteral(" in '")
        + QDir::toNativeSeparators(file.absolutePath()) + QStringLiteral("': ") + why + QStringLiteral(". Nothing was ");
    switch (notDone) {
    case NotDone::Saved: text += QStringLiteral("saved"); break;
    case NotDone::Imported: text += QStringLiteral("imported"); break;
    case NotDone::Upgraded: text += QStringLiteral("upgraded"); break;
    case NotDone::Opened: text += QStringLiteral("opened"); break;
    }
    if (unchanged.isEmpty())
        return text + QLatin1Char('.');
    if (unchanged == path)
        return text + QStringLiteral("; the file is as it was.");
    return text + QStringLiteral("; '") + QFileInfo(unchanged).fileName() + QStringLiteral("' is as it was.");
}

void zSetRefusal(ErrorInfo& e, RefusalParts parts)
{
    e.explanation = zRefusalText(parts.path, parts.action, parts.why, NotDone::Saved, parts.unchanged);
    e.refusal = std::move(parts);
}

int zWriteRefusedFor(const QByteArray& native, const struct stat& st)
{
    if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0)
        return EACCES;
    if (zAccessFile(native.constData(), W_OK) == 0)
        return 0;
    const int e = errno;
    return e == EPERM ? EACCES : e;
}

QString zRefusalReason(int errnum, const QString& path)
{
    switch (errnum) {
    case EACCES:
    case EPERM: {
        // The file itself, where it is there and this user may not write
        // it (a file without any write bit is never replaced, not even by
        // root); else something on the way to it.
        const QByteArray native = QFile::encodeName(path);
        struct stat st {};
        if (::stat(native.constData(), &st) == 0) {
            const int refused = zWriteRefusedFor(native, st);
            if (refused == EACCES)
                return QStringLiteral("the file is read-only for you");
            // What the write test met: a disk turned read-only, say.
            if (refused != 0)
                if (const QString why = zRefusalReason(refused, path); !why.isEmpty())
                    return why;
        }
        // A folder on the way this user may not search: told as the open
        // tells it.
        if (const QString hidden = zFolderSearchRefusal(zReplacedFilePath(path)); !hidden.isEmpty())
            return hidden;
        return QStringLiteral("you may not write there");
    }
    case EROFS: return QStringLiteral("the disk is read-only");
    case ENOSPC: return QStringLiteral("the disk is full");
    case EDQUOT: return QStringLiteral("your disk quota is used up");
    case EIO: return QStringLiteral("the disk reported an error");
    default: return QString();
    }
}

QString zRefusalWhy(const ErrorInfo& e, const QString& path)
{
    if (e.refusal)
        return e.refusal->why;
    return zRefusalReason(e.osError, path);
}

bool zExplainRefusal(ErrorInfo& e, const QString& path, NotDone notDone)
{
    if (!e.explanation.isEmpty()) {
        if (const std::optional<RefusalParts>& r = e.refusal)
            e.explanation = zRefusalText(r->path, r->action, r->why, notDone, r->unchanged);
        return true;
    }
    const QString why = zRefusalReason(e.osError, path);
    if (why.isEmpty())
        return false;
    // Nothing changed on disk: a file there is the one that was there.
    const QString written = zReplacedFilePath(path);
    const bool fileThere = QFileInfo::exists(written);
    e.explanation = zRefusalText(written, QStringLiteral("saved"), why, notDone, fileThere ? written : QString());
    return true;
}

void zHandleWriteFailure(const QString& sFunction, ErrorInfo e, const QString& path, NotDone notDone)
{
    zExplainRefusal(e, path, notDone);
    zHandleError(sFunction, e);
}

void zReportRefusal(const QString& sFunction, const QString& title, const ErrorInfo& e, int16_t bShow, int16_t bLog)
{
    if (bShow == -1)
        prompt().message(UserPrompt::Icon::Warning, title, e.explanation);
    if (bLog == -1)
        zWriteLog(sFunction + (e.savedUnconfirmed ? QStringLiteral(" not confirmed: ") : QStringLiteral(" refused: "))
                  + e.explanation
                  + (e.description.isEmpty() ? QString() : QStringLiteral(" [") + e.description + QLatin1Char(']')));
}

} // namespace korvath
