#include "userfiles.h"

#include "fileerrors.h"
#include "fileio.h"
#include "filereaders.h"
#include "globals.h"
#include "settings.h"
#include "utilities.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvath {
namespace {

// A base folder of the XDG layout: the variable's value when it is an
// absolute path (a relative one is ignored, as the layout asks), else the
// fallback below the home folder.
QString xdgFolder(const char* variable, const char* fallback)
{
    const QString value = qEnvironmentVariable(variable);
    if (!value.isEmpty() && QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::cleanPath(QDir(QDir::homePath()).filePath(QLatin1String(fallback)));
}

QString userFolder(const char* variable, const char* fallback)
{
    return QDir(xdgFolder(variable, fallback)).filePath(QLatin1String(kUserFolderName));
}

bool writeAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, static_cast<size_t>(size));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            if (n == 0)
                errno = ENOSPC;
            return false;
        }
        data += n;
        size -= n;
    }
    return ::fsync(fd) == 0;
}

enum class Made { Made, Exists, Failed, Unsupported };

// Writes the bytes into an unnamed file in the folder and gives it the
// target's name only when complete; link() never replaces a file, so one
// that another program made meanwhile stays as it is.
Made makeUnnamedThenLink(const QString& folder, const QString& target, const QByteArray& bytes)
{
    const int fd = zOpenUnnamed(QFile::encodeName(folder).constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? Made::Unsupported : Made::Failed;
    Made result = Made::Failed;
    if (writeAll(fd, bytes.constData(), bytes.size())) {
        const QByteArray self = "/proc/self/fd/" + QByteArray::number(fd);
        if (::linkat(AT_FDCWD, self.constData(), AT_FDCWD, QFile::encodeName(target).constData(), AT_SYMLINK_FOLLOW)
            == 0)
            result = Made::Made;
        else if (errno == EEXIST)
            result = Made::Exists;
        else if (errno == ENOENT || errno == EPERM || errno == EOPNOTSUPP || errno == EXDEV)
            result = Made::Unsupported; // no /proc, or a file system without links
    }
    int saved = errno;
    // A close that fails (a network file system reports a write it could
    // not make there) fails the copy, and the name given to it is taken back.
    if (zCloseFile(fd) != 0 && result == Made::Made) {
        saved = errno;
        ::unlink(QFile::encodeName(target).constData());
        result = Made::Failed;
    }
    errno = saved;
    return result;
}

// Where an unnamed file cannot be had: the file is created exclusively and
// removed again when it cannot be written whole.
Made makeExclusive(const QString& target, const QByteArray& bytes)
{
    const QByteArray name = QFile::encodeName(target);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno == EEXIST ? Made::Exists : Made::Failed;
    bool written = writeAll(fd, bytes.constData(), bytes.size());
    int saved = errno;
    if (zCloseFile(fd) != 0 && written) {
        written = false;
        saved = errno;
    }
    if (written)
        return Made::Made;
    ::unlink(name.constData());
    errno = saved;
    return Made::Failed;
}

} // namespace

bool zMakeUserFolder(const QString& path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    if (QFileInfo(clean).isDir())
        return true;
    const QString parent = QFileInfo(clean).absolutePath();
    if (parent != clean && !zMakeUserFolder(parent))
        return false;
    if (::mkdir(QFile::encodeName(clean).constData(), 0700) != 0 && errno != EEXIST)
        return false;
    if (!QFileInfo(clean).isDir()) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

bool zProgramDirIsWritable()
{
    if (programDirIsInstalled())
        return false;
    const QString dir = programDir();
    return !dir.isEmpty() && ::access(QFile::encodeName(dir).constData(), W_OK | X_OK) == 0;
}

QString zUserLogFolder()
{
    return userFolder("XDG_STATE_HOME", ".local/state");
}

QString zLogFolder()
{
    return zProgramDirIsWritable() ? programDir() : zUserLogFolder();
}

namespace {

// True when the program directory holds another user's default database
// that this user may not write.
bool programDirHoldsAnotherUsersDatabase()
{
    const QString found = zFindIgnoringCase(programDir(), QLatin1String(kDefaultDatabaseName));
    if (found.isEmpty())
        return false;
    const QByteArray name = QFile::encodeName(found);
    struct stat st {};
    return ::stat(name.constData(), &st) == 0 && st.st_uid != ::geteuid() && ::access(name.constData(), W_OK) != 0;
}

} // namespace

QString zDefaultDatabaseFolder()
{
    // A database of another user's beside the program that this user may
    // not write could only fail at every save: this user's default database
    // is then their own, in their data folder, as for a program folder they
    // cannot write. One of their own that they made read-only stays theirs.
    if (zProgramDirIsWritable() && !programDirHoldsAnotherUsersDatabase())
        return programDir();
    return userFolder("XDG_DATA_HOME", ".local/share");
}

QString zSampleDatabase()
{
    const QString folder = zFindIgnoringCase(programDir(), QStringLiteral("sample"), QDir::Dirs);
    return folder.isEmpty() ? QString() : zFindIgnoringCase(folder, QLatin1String(kDefaultDatabaseName));
}

bool zMakeDefaultDatabase(ErrorInfo* error)
{
    ErrorInfo ignored;
    ErrorInfo& e = error ? *error : ignored;
    e = ErrorInfo();
    const QString target = zDefaultDatabase();
    const QFileInfo targetInfo(target);
    // Anything of that name in any letter case, even a dangling link or a
    // folder, is the user's. The exact name is looked at on its own as well,
    // for a folder that may be searched but not listed.
    struct stat st {};
    if (::lstat(QFile::encodeName(target).constData(), &st) == 0)
        return targetInfo.isFile();
    const QString existing = zFindIgnoringCase(targetInfo.absolutePath(), targetInfo.fileName(),
                                               QDir::Files | QDir::Dirs | QDir::System);
    if (!existing.isEmpty())
        return QFileInfo(existing).isFile();
    const QString sample = zSampleDatabase();
    if (sample.isEmpty())
        return false;
    MappedFile file;
    if (!file.open(sample, &e))
        return false;
    const QByteArray bytes(file.data(), static_cast<qsizetype>(file.size()));
    const QString folder = targetInfo.absolutePath();
    if (!zMakeUserFolder(folder)) {
        e = zFileErrorFromErrno(errno, folder);
        return false;
    }
    Made made = makeUnnamedThenLink(folder, target, bytes);
    if (made == Made::Unsupported)
        made = makeExclusive(target, bytes);
    if (made == Made::Failed) {
        e = zFileErrorFromErrno(errno, target);
        return false;
    }
    return true;
}

} // namespace korvath
