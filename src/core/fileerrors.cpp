/*
 * Maps platform errors (errno) onto the report's error numbers and builds reports that name the
 * file concerned. zFileErrorFromErrno joins that mapping to zFileError's description and stores
 * errno in osError, which zExplainRefusal later uses to tell a refusal from a fault.
 * zFailWithErrno wraps this as the last step of a failed file operation.
 */
#include "fileerrors.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

namespace korvath {

// Unlisted values, including 0, fall to "Device I/O error"; EROFS and ETXTBSY count as "Permission
// denied", EFBIG as "Disk full".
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

ErrorInfo zDamagedFileError(int32_t number, const QString& path, const QString& what)
{
    return ErrorInfo(number, errorDescription(number) + QStringLiteral(" in '") + QDir::toNativeSeparators(path)
                                 + QStringLiteral("' (") + what + QStringLiteral(")"));
}

ErrorInfo zFileErrorFromErrno(int errnum, const QString& path)
{
    // For ENOENT on "/x/y/a.krd": where /x/y is a folder the number stays "File not found"; where
    // it is missing, it becomes "Path not found".
    int32_t number = zErrorNumberFromErrno(errnum);
    // A missing file in a directory that exists is "File not found"; a
    // missing directory on the way is "Path not found".
    if (errnum == ENOENT && !QFileInfo(QFileInfo(path).absolutePath()).isDir())
        number = err::PathNotFound;
    ErrorInfo e = zFileError(number, path);
    e.osError = errnum; // for the telling of refusals (zExplainRefusal)
    return e;
}

// The error may be null; the answer is always false, so a caller can return it as it is.
bool zFailWithErrno(int errnum, const QString& path, ErrorInfo* error)
{
    if (error)
        *error = zFileErrorFromErrno(errnum, path);
    return false;
}

} // namespace korvath
