// The reports of a failure on a file: the platform's error becomes the
// report's own number and description, with the file named.
#include "core/fileerrors.h"
#include "test_support.h"

#include <QDir>
#include <QString>

#include <cerrno>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

TEST(FileErrors, PlatformErrorsBecomeTheReportsOwnNumbersAndNameTheFile)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    struct Case {
        int errnum;
        int32_t number;
        const char* text;
    } cases[] = {
        {ENOSPC, 61, "Disk full"},
        {EDQUOT, 61, "Disk full"},
        {EFBIG, 61, "Disk full"},
        {EACCES, 70, "Permission denied"},
        {EPERM, 70, "Permission denied"},
        {EROFS, 70, "Permission denied"},
        {ENOTDIR, 76, "Path not found"},
        {EEXIST, 58, "File already exists"},
        {EISDIR, 75, "Path/File access error"},
        {EMFILE, 67, "Too many files"},
        {ENOMEM, 7, "Out of memory"},
        {EIO, 57, "Device I/O error"},
        {ENAMETOOLONG, 52, "Bad file name or number"},
    };
    const QString path = dir.file(QStringLiteral("units.krd"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ErrorInfo e = zFileErrorFromErrno(c.errnum, path);
        EXPECT_EQ(e.number, c.number);
        EXPECT_EQ(e.description, QLatin1String(c.text) + QStringLiteral(" (") + QDir::toNativeSeparators(path)
                                     + QStringLiteral(")"));
    }
    // A missing file is "File not found"; a missing directory on its way
    // is "Path not found".
    EXPECT_EQ(zFileErrorFromErrno(ENOENT, path).number, err::FileNotFound);
    EXPECT_EQ(zFileErrorFromErrno(ENOENT, dir.file(QStringLiteral("gone/units.krd"))).number, err::PathNotFound);
}

} // namespace
