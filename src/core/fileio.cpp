#include "fileio.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvath {
namespace {

FileWriteOps& writeOps()
{
    static FileWriteOps ops;
    return ops;
}

ssize_t doWrite(int fd, const char* data, size_t n)
{
    return writeOps().write ? writeOps().write(fd, data, n) : ::write(fd, data, n);
}

int doSync(int fd) { return writeOps().sync ? writeOps().sync(fd) : ::fsync(fd); }

// The permission bits a new file gets (0666 less the user's umask).
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

bool failWith(int errnum, const QString& path, ErrorInfo* error)
{
    if (error)
        *error = zFileErrorFromErrno(errnum, path);
    return false;
}

} // namespace

int32_t zErrorNumberFromErrno(int errnum)
{
    switch (errnum) {
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return err::DiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
        return err::PermissionDenied;
    case ENOENT:
        return err::FileNotFound;
    case ENOTDIR:
        return err::PathNotFound;
    case EEXIST:
        return err::FileAlreadyExists;
    case ENAMETOOLONG:
    case EINVAL:
        return err::BadFileNameOrNumber;
    case EISDIR:
    case EBUSY:
    case ELOOP:
        return err::PathFileAccessError;
    case EMFILE:
    case ENFILE:
        return err::TooManyFiles;
    case ENOMEM:
        return err::OutOfMemory;
    default:
        return err::DeviceIOError;
    }
}

ErrorInfo zFileError(int32_t number, const QString& path)
{
    return ErrorInfo(number, errorDescription(number) + QStringLiteral(" (") + QDir::toNativeSeparators(path)
                                 + QStringLiteral(")"));
}

ErrorInfo zFileErrorFromErrno(int errnum, const QString& path)
{
    int32_t number = zErrorNumberFromErrno(errnum);
    // A missing file in a directory that exists is "File not found"; a
    // missing directory on the way is "Path not found".
    if (errnum == ENOENT && !QFileInfo(QFileInfo(path).absolutePath()).isDir())
        number = err::PathNotFound;
    return zFileError(number, path);
}

void setFileWriteOps(FileWriteOps ops) { writeOps() = std::move(ops); }

bool zWriteFileAtomically(const QString& path, const QByteArray& bytes, ErrorInfo* error)
{
    // A link is followed: the file it points to is the one replaced.
    const QFileInfo given(path);
    const QFileInfo target(given.isSymLink() && given.exists() ? given.canonicalFilePath() : path);
    const QByteArray native = QFile::encodeName(target.absoluteFilePath());
    mode_t mode = newFileMode();
    struct stat st {};
    if (::stat(native.constData(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return failWith(EISDIR, path, error);
        // A file the user made read-only is left alone, even where the
        // directory (or running as root) would let it be replaced.
        if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(native.constData(), W_OK) != 0)
            return failWith(EACCES, path, error);
        mode = st.st_mode & 07777;
    } else if (errno != ENOENT) {
        return failWith(errno, path, error);
    }

    QByteArray tmp = QFile::encodeName(QDir(target.absolutePath()).filePath(QLatin1Char('.') + target.fileName()))
        + ".XXXXXX";
    const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
    if (fd < 0)
        return failWith(errno, path, error);
    auto abandon = [&](int errnum) {
        ::close(fd);
        ::unlink(tmp.constData());
        return failWith(errnum, path, error);
    };
    if (::fchmod(fd, mode) != 0)
        return abandon(errno);

    const char* p = bytes.constData();
    qsizetype left = bytes.size();
    while (left > 0) {
        const ssize_t n = doWrite(fd, p, static_cast<size_t>(std::min<qsizetype>(left, qsizetype(1) << 20)));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return abandon(errno);
        }
        if (n == 0) // no progress: the device takes nothing more
            return abandon(ENOSPC);
        p += n;
        left -= n;
    }
    // Space the file system only promised shows up missing here.
    if (doSync(fd) != 0)
        return abandon(errno);
    if (::close(fd) != 0) {
        const int e = errno;
        ::unlink(tmp.constData());
        return failWith(e, path, error);
    }
    if (::rename(tmp.constData(), native.constData()) != 0) {
        const int e = errno;
        ::unlink(tmp.constData());
        return failWith(e, path, error);
    }
    // The rename itself reaches the disk with the directory.
    const int dirFd = ::open(QFile::encodeName(target.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool zOpenForReading(QFile& f, const QString& path, ErrorInfo* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failWith(errno, path, error);
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        return failWith(EISDIR, path, error);
    }
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return failWith(EIO, path, error);
    }
    return true;
}

MappedFile::~MappedFile()
{
    if (map_)
        ::munmap(map_, mapSize_);
}

bool MappedFile::open(const QString& path, ErrorInfo* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return failWith(errno, path, error);
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int e = errno;
        ::close(fd);
        return failWith(e, path, error);
    }
    if (S_ISDIR(st.st_mode)) {
        ::close(fd);
        return failWith(EISDIR, path, error);
    }
    size_ = st.st_size;
    if (size_ > 0) {
        void* m = ::mmap(nullptr, static_cast<size_t>(size_), PROT_READ, MAP_PRIVATE, fd, 0);
        if (m == MAP_FAILED) {
            const int e = errno;
            ::close(fd);
            size_ = 0;
            return failWith(e, path, error);
        }
        map_ = m;
        mapSize_ = static_cast<size_t>(size_);
        data_ = static_cast<const char*>(m);
    }
    ::close(fd);
    return true;
}

QByteArray MappedFile::bytes() const { return data_ ? QByteArray::fromRawData(data_, size_) : QByteArray(); }

} // namespace korvath
