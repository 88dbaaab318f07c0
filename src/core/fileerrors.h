#pragma once
// The mapping of the platform's file errors onto the error report's numbers,
// and the reports of a failure on a file: what the readers and the writer
// answer, naming the file.
#include "errorreport.h"

#include <QString>

#include <cstdint>

namespace korvath {

// The error report's number for a platform error (errno): no space is
// "Disk full", no permission "Permission denied", a missing directory "Path
// not found", and so on. Anything not listed is "Device I/O error".
int32_t zErrorNumberFromErrno(int errnum);

// The report for a failure on the file at path: the error's description with
// the file named, e.g. "Disk full (/home/x/Korvath.KRD)". The one from errno
// keeps it too (ErrorInfo::osError).
ErrorInfo zFileError(int32_t number, const QString& path);
ErrorInfo zFileErrorFromErrno(int errnum, const QString& path);
// The report for a damaged file: the error's description, the file and the
// part that is wrong, e.g. "Input past end of file in '/x/a.krd' (version)".
ErrorInfo zDamagedFileError(int32_t number, const QString& path, const QString& what);

// Sets *error (where given) to zFileErrorFromErrno(errnum, path) and answers
// false: the last step of a file operation that failed.
bool zFailWithErrno(int errnum, const QString& path, ErrorInfo* error);

} // namespace korvath
