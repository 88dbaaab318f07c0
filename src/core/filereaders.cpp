#include "filereaders.h"
#include "fileerrors.h"
#include "readerbuffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <utility>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace korvath {

namespace {

// Opens path for reading without waiting on it (a named pipe with no
// writer would block an ordinary open for ever), and refuses anything but a
// regular file. The descriptor, or -1 with error set; st receives its status.
int openRegularFile(const QString& path, struct stat* st, ErrorInfo* error)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        // A socket, or a device without its driver, cannot be opened at all.
        if (errno == ENXIO) {
            if (error)
                *error = zFileError(err::PathFileAccessError, path);
        } else {
            zFailWithErrno(errno, path, error);
        }
        return -1;
    }
    if (::fstat(fd, st) != 0) {
        const int e = errno;
        ::close(fd);
        zFailWithErrno(e, path, error);
        return -1;
    }
    if (!S_ISREG(st->st_mode)) {
        ::close(fd);
        if (error)
            *error = zFileError(err::PathFileAccessError, path);
        return -1;
    }
    // O_NONBLOCK, there so that opening a FIFO cannot hang, has no effect
    // on reads of a regular file: nothing to switch off (two system calls
    // for every database the search reads).
    return fd;
}

// Reads up to n bytes into to; the count read (short at the file's end), or
// -1 with errno.
qint64 readFully(int fd, char* to, qint64 n)
{
    qint64 done = 0;
    while (done < n) {
        const ssize_t got = ::read(fd, to + done, static_cast<size_t>(std::min<qint64>(n - done, qint64(1) << 30)));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return -1;
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

} // namespace

bool zOpenForReading(QFile& f, const QString& path, ErrorInfo* error)
{
    struct stat st {};
    const int fd = openRegularFile(path, &st, error);
    if (fd < 0)
        return false;
    if (!f.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return zFailWithErrno(EIO, path, error);
    }
    return true;
}

MappedFile::~MappedFile()
{
    if (map_)
        ::munmap(map_, mapSize_);
    std::free(exact_);
}

bool MappedFile::open(const QString& path, ErrorInfo* error)
{
    struct stat st {};
    const int fd = openRegularFile(path, &st, error);
    if (fd < 0)
        return false;
    const qint64 size = st.st_size;
    if (size == 0) {
        ::close(fd);
        return true;
    }
    if (size <= kReadWholeBytes) {
        // One read of the whole file: far cheaper than a page fault per
        // page of a mapping, and the buffer can be kept without a copy.
        char* to = nullptr;
#ifdef KORVATH_EXACT_BUFFERS
        exact_ = static_cast<char*>(std::malloc(static_cast<size_t>(size)));
        to = exact_;
#else
        try {
            buffer_ = QByteArray(size, Qt::Uninitialized);
            to = buffer_.data();
        } catch (const std::bad_alloc&) {
        }
#endif
        if (!to) {
            ::close(fd);
            return zFailWithErrno(ENOMEM, path, error);
        }
        const qint64 got = readFully(fd, to, size);
        const int e = errno;
        ::close(fd);
        if (got < 0) {
            buffer_ = QByteArray();
            std::free(exact_);
            exact_ = nullptr;
            return zFailWithErrno(e, path, error);
        }
#ifdef KORVATH_EXACT_BUFFERS
        // A file that shrank while it was read: the buffer ends where it does.
        if (got < size && got > 0)
            exact_ = static_cast<char*>(std::realloc(exact_, static_cast<size_t>(got)));
        data_ = got > 0 ? exact_ : nullptr;
#else
        buffer_.truncate(got);
        data_ = buffer_.constData();
#endif
        size_ = got;
        return true;
    }
    void* m = ::mmap(nullptr, static_cast<size_t>(size), PROT_READ, MAP_PRIVATE, fd, 0);
    const int e = errno;
    ::close(fd);
    if (m == MAP_FAILED)
        return zFailWithErrno(e, path, error);
    map_ = m;
    mapSize_ = static_cast<size_t>(size);
    data_ = static_cast<const char*>(m);
    size_ = size;
    return true;
}

QByteArray MappedFile::bytes() const
{
    if (!buffer_.isNull())
        return buffer_;
    return data_ ? QByteArray::fromRawData(data_, size_) : QByteArray();
}

bool zReadFileStart(const QString& path, qsizetype n, QByteArray* start, ErrorInfo* error)
{
    struct stat st {};
    const int fd = openRegularFile(path, &st, error);
    if (fd < 0)
        return false;
    QByteArray bytes(std::clamp<qint64>(st.st_size, 0, n), Qt::Uninitialized);
    const qint64 got = readFully(fd, bytes.data(), bytes.size());
    const int e = errno;
    ::close(fd);
    if (got < 0)
        return zFailWithErrno(e, path, error);
    // A file that shrank meanwhile: the bytes end where it does.
    bytes.truncate(got);
    *start = std::move(bytes);
    return true;
}

QByteArray MappedFile::keep(qint64 n) const
{
    n = std::clamp<qint64>(n, 0, size_);
#ifdef KORVATH_EXACT_BUFFERS
    // A copy of exactly n bytes, as the readers' buffers are here: the
    // records kept are decoded later, and a read past their end must show.
    return exactlySizedCopy(data_, n);
#else
    if (!buffer_.isNull() && n == size_)
        return buffer_;
    if (n <= 0)
        return QByteArray();
    // A mapped file is large (kReadWholeBytes and more). Its copy's pages
    // are made all at once, before the copy (small pages, as the copy's
    // faults would make them: the same work without a fault per 4 KiB,
    // which costs most of the open where faults are dear, as in some
    // virtual machines). No huge pages are asked for: where the system
    // must first clear fresh ones, they cost several times what small pages
    // do. The request is a hint: a kernel without it answers EINVAL, and
    // the copy then faults its pages in as it goes.
    QByteArray copy(n, Qt::Uninitialized);
#ifdef MADV_POPULATE_WRITE
    {
        const auto page = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
        const auto start = reinterpret_cast<uintptr_t>(copy.data());
        const uintptr_t from = (start + page - 1) & ~(page - 1);
        const uintptr_t to = (start + static_cast<uintptr_t>(n)) & ~(page - 1);
        if (to > from)
            static_cast<void>(::madvise(reinterpret_cast<void*>(from), to - from, MADV_POPULATE_WRITE));
    }
#endif
    std::memcpy(copy.data(), data_, static_cast<size_t>(n));
    return copy;
#endif
}

} // namespace korvath
