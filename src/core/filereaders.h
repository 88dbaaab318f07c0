#pragma once
// The readers' view of a file: a file the user names is opened without
// blocking, and anything but a regular file is refused at once. A file of
// normal size is read whole with one read(); a larger one is mapped, so that
// a damaged huge file is refused after looking at its first bytes. Builds
// with KORVATH_EXACT_BUFFERS (sanitizers, fuzzing) hand every reader a heap
// buffer of exactly the file's size, so that a read past its end is seen.
#include "errorreport.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstddef>

namespace korvath {

// Opens path for reading into f (which reads it line by line or in pieces);
// false with error naming the file and the platform's reason. Never blocks:
// a named pipe, a device or a directory is refused at once.
bool zOpenForReading(QFile& f, const QString& path, ErrorInfo* error);

// The first n bytes of the file at path (fewer when the file is shorter),
// opened as a reader opens it (without blocking, a regular file only);
// nothing beyond them is read. False with error naming the file.
bool zReadFileStart(const QString& path, qsizetype n, QByteArray* start, ErrorInfo* error);

// Files up to this size are read whole; larger ones are mapped.
inline constexpr qint64 kReadWholeBytes = qint64(64) << 20;

// The bytes of a file for a reader that checks them before it keeps any:
// read whole (up to kReadWholeBytes) or mapped read-only. An empty file has
// no bytes. The view is valid while the object lives.
class MappedFile {
public:
    MappedFile() = default;
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;
    ~MappedFile();

    // Reads or maps path; false with error (naming the file) when it cannot
    // be opened, read or mapped, or is not a regular file.
    bool open(const QString& path, ErrorInfo* error);

    const char* data() const { return data_; }
    qint64 size() const { return size_; }
    // The bytes as a byte array that does not copy them; valid while the
    // object lives.
    QByteArray bytes() const;
    // The first n bytes as an array that owns them and outlives this
    // object: the buffer itself when the file was read whole (no copy),
    // else a copy (with KORVATH_EXACT_BUFFERS always a copy in a heap block
    // of exactly n bytes). May throw std::bad_alloc.
    QByteArray keep(qint64 n) const;

private:
    const char* data_ = nullptr;
    qint64 size_ = 0;
    void* map_ = nullptr;
    size_t mapSize_ = 0;
    QByteArray buffer_; // the file read whole
    char* exact_ = nullptr; // the file read whole into exactly its size
};

} // namespace korvath
