#pragma once
// The one writer for every file the program writes, the bounded reader view
// of a file, and the mapping of the platform's file errors onto the error
// report's numbers.
//
// Writing: the bytes go to a temporary file in the target's own directory,
// every write is checked (a short write is retried, a write that makes no
// progress is a full disk), the file is synced to disk and closed, and only
// then renamed over the target. On any failure the temporary file is
// removed, the target stays byte-identical and the failure is answered with
// the platform's error. A target the user made read-only is never replaced.
//
// Reading: a file is mapped, not read, so that a reader looks only at the
// bytes it has checked and allocates nothing for a file it refuses.
#include "errorreport.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>
#include <functional>
#include <sys/types.h>

namespace korvath {

// The error report's number for a platform error (errno): no space is
// "Disk full", no permission "Permission denied", a missing directory "Path
// not found", and so on. Anything not listed is "Device I/O error".
int32_t zErrorNumberFromErrno(int errnum);

// The report for a failure on the file at path: the error's description with
// the file named, e.g. "Disk full (/home/x/Korvath.KRD)".
ErrorInfo zFileError(int32_t number, const QString& path);
ErrorInfo zFileErrorFromErrno(int errnum, const QString& path);

// Writes bytes to path atomically (see above). False on failure, with error
// (when given) naming the file and the platform's error.
bool zWriteFileAtomically(const QString& path, const QByteArray& bytes, ErrorInfo* error);

// The system calls the writer makes on its temporary file. Tests put in a
// file system that runs out of space; an empty member is the real call.
// Each answers as the system call does (-1 and errno on failure).
struct FileWriteOps {
    std::function<ssize_t(int fd, const char* data, size_t n)> write;
    std::function<int(int fd)> sync;
};
void setFileWriteOps(FileWriteOps ops);

// Opens path for reading into f (which reads it line by line or in pieces);
// false with error naming the file and the platform's reason.
bool zOpenForReading(QFile& f, const QString& path, ErrorInfo* error);

// A file mapped read-only. An empty file maps to no bytes. The view is
// valid while the object lives.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    // Maps path; false with error (naming the file) when it cannot be opened
    // or mapped.
    bool open(const QString& path, ErrorInfo* error);

    const char* data() const { return data_; }
    qint64 size() const { return size_; }
    // The mapping as a byte array that does not copy it; valid while the
    // object lives.
    QByteArray bytes() const;

private:
    const char* data_ = nullptr;
    qint64 size_ = 0;
    void* map_ = nullptr;
    size_t mapSize_ = 0;
};

} // namespace korvath
