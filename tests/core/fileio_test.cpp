#include "core/fileio.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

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

TEST(FileWriter, ReplacesTheFileKeepingItsPermissions)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    const QString path = dir.file(QStringLiteral("a.bin"));
    ErrorInfo e;
    ASSERT_TRUE(zWriteFileAtomically(path, "first", &e));
    EXPECT_EQ(readAll(path), QByteArray("first"));
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, mode));
    ASSERT_TRUE(zWriteFileAtomically(path, "second, longer", &e));
    EXPECT_EQ(readAll(path), QByteArray("second, longer"));
    const auto bits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
        | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(path) & bits, mode);
    ASSERT_TRUE(zWriteFileAtomically(path, QByteArray(), &e));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    // A link is followed: the file it names is replaced, the link stays.
    const QString link = dir.file(QStringLiteral("link.bin"));
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(zWriteFileAtomically(link, "through the link", &e));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(path), QByteArray("through the link"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

TEST(FileWriter, RefusesWhatItMustNotReplace)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    ErrorInfo e;
    EXPECT_FALSE(zWriteFileAtomically(dir.file(QStringLiteral("no/dir/a.bin")), "x", &e));
    EXPECT_EQ(e.number, err::PathNotFound);
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    EXPECT_FALSE(zWriteFileAtomically(dir.file(QStringLiteral("sub")), "x", &e));
    EXPECT_EQ(e.number, err::PathFileAccessError);
    const QString ro = dir.file(QStringLiteral("ro.bin"));
    dir.write(QStringLiteral("ro.bin"), "kept");
    ASSERT_TRUE(QFile::setPermissions(ro, QFile::ReadOwner));
    EXPECT_FALSE(zWriteFileAtomically(ro, "x", &e));
    EXPECT_EQ(e.number, err::PermissionDenied);
    EXPECT_EQ(readAll(ro), QByteArray("kept"));
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner);
}

TEST(MappedFile, MapsWhatIsThereAndNamesWhatIsNot)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    dir.write(QStringLiteral("a.bin"), "abc");
    dir.write(QStringLiteral("empty.bin"), "");
    MappedFile a;
    ErrorInfo e;
    ASSERT_TRUE(a.open(dir.file(QStringLiteral("a.bin")), &e));
    EXPECT_EQ(a.bytes(), QByteArray("abc"));
    MappedFile empty;
    ASSERT_TRUE(empty.open(dir.file(QStringLiteral("empty.bin")), &e));
    EXPECT_EQ(empty.size(), 0);
    EXPECT_TRUE(empty.bytes().isEmpty());
    MappedFile missing;
    EXPECT_FALSE(missing.open(dir.file(QStringLiteral("missing.bin")), &e));
    EXPECT_EQ(e.number, err::FileNotFound);
    EXPECT_TRUE(e.description.contains(QStringLiteral("missing.bin")));
}

} // namespace
