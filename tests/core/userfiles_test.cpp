// Where the log and the default database are kept, and the default database
// made from the sample: once, never over anything of the user's.
#include "core/fileerrors.h"
#include "core/fileio.h"
#include "core/settings.h"
#include "core/userfiles.h"
#include "test_support.h"
#include "../database/filebytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <cerrno>
#include <functional>
#include <grp.h>
#include <pwd.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace korvath;
using namespace korvath::test;

namespace {


class UserFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureCoreApp();
        QDir(dir.path()).mkdir(QStringLiteral("sample"));
        dir.write(QStringLiteral("sample/Korvath.KRD"), sample);
    }
    const QByteArray sample = QByteArray("Korvath 3 Database").leftJustified(30, ' ') + QByteArray::fromHex("02000000");
    ScratchProgramDir dir;
    UserFoldersScope folders;
};

TEST_F(UserFiles, WritableProgramDirectoryKeepsEverythingBesideTheProgram)
{
    EXPECT_TRUE(zProgramDirIsWritable());
    EXPECT_EQ(zLogFolder(), dir.path());
    EXPECT_EQ(zDefaultDatabase(), dir.file(QStringLiteral("Korvath.KRD")));
    ErrorInfo error;
    ASSERT_TRUE(zMakeDefaultDatabase(&error)) << error.description.toStdString();
    EXPECT_EQ(readFile(dir.file(QStringLiteral("Korvath.KRD"))), sample);
    EXPECT_FALSE(QFileInfo::exists(folders.path() + QStringLiteral("/data"))) << "nothing in the user's folders";
}

// Whatever stands under the default database's name is the user's and stays
// as it is: a database with designs of their own (in any letter case), a
// link to a file elsewhere that is gone, a folder.
TEST_F(UserFiles, DefaultDatabaseIsMadeOnlyWhereNothingIsThere)
{
    struct Case {
        const char* what;
        const char* name;
        bool folder;
        bool link;
        bool isDatabase;
    } cases[] = {
        {"the user's database", "Korvath.KRD", false, false, true},
        {"the user's database in other letters", "KORVATH.krd", false, false, true},
        {"a dangling link", "Korvath.KRD", false, true, false},
        {"a folder", "Korvath.KRD", true, false, false},
        {"a folder in other letters", "korvath.krd", true, false, false},
        {"a dangling link in other letters", "KORVATH.KRD", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString existing = dir.file(QLatin1String(c.name));
        const QString linkTarget = dir.file(QStringLiteral("gone.krd"));
        if (c.folder)
            ASSERT_TRUE(QDir(dir.path()).mkdir(QLatin1String(c.name)));
        else if (c.link)
            ASSERT_EQ(::symlink(QFile::encodeName(linkTarget).constData(), QFile::encodeName(existing).constData()), 0);
        else
            dir.write(QLatin1String(c.name), "the user's designs");
        ErrorInfo error;
        EXPECT_EQ(zMakeDefaultDatabase(&error), c.isDatabase);
        EXPECT_EQ(error.number, 0);
        if (!c.folder && !c.link) {
            EXPECT_EQ(readFile(existing), "the user's designs");
        }
        EXPECT_FALSE(QFileInfo::exists(linkTarget)) << "the link is not followed";
        EXPECT_EQ(QDir(dir.path()).entryList({QStringLiteral("*.krd")}, QDir::AllEntries | QDir::System).size(), 1);
        if (c.folder)
            QDir(existing).removeRecursively();
        else
            QFile::remove(existing);
    }
}

TEST_F(UserFiles, NoSampleMakesNothing)
{
    QFile::remove(dir.file(QStringLiteral("sample/Korvath.KRD")));
    ErrorInfo error;
    EXPECT_FALSE(zMakeDefaultDatabase(&error));
    EXPECT_EQ(error.number, 0);
    EXPECT_FALSE(QFileInfo::exists(zDefaultDatabase()));
}

// The copy of the sample is the default database only once its close has
// answered: a close that fails (a network file system reports there a write
// it could not make) fails the copy, naming the file and the error, and
// leaves no file under the name, whether the copy got its name from an
// unnamed file or was made under it at once (a file system without unnamed
// files). The next start makes it.
TEST_F(UserFiles, ACopyWhoseCloseFailsIsNoDefaultDatabase)
{
    struct Reset {
        ~Reset() { setFileWriteOps({}); }
    } reset;
    const QString target = dir.file(QStringLiteral("Korvath.KRD"));
    for (const bool unnamed : {true, false}) {
        for (const int errnum : {EIO, ENOSPC}) {
            SCOPED_TRACE(std::string(unnamed ? "an unnamed file, then named" : "made under its name")
                         + (errnum == EIO ? ", EIO" : ", ENOSPC"));
            bool closeFailed = false;
            FileWriteOps ops;
            if (!unnamed)
                ops.openUnnamed = [](const char*, int, mode_t) {
                    errno = EOPNOTSUPP;
                    return -1;
                };
            ops.close = [&](int fd) {
                struct stat st {};
                const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
                const int closed = ::close(fd);
                if (!regular)
                    return closed;
                closeFailed = true;
                errno = errnum;
                return -1;
            };
            setFileWriteOps(ops);
            ErrorInfo error;
            EXPECT_FALSE(zMakeDefaultDatabase(&error)) << "made";
            setFileWriteOps({});
            EXPECT_TRUE(closeFailed) << "never closed through the writer's close";
            EXPECT_EQ(error.description, zFileErrorFromErrno(errnum, target).description);
            EXPECT_FALSE(QFileInfo::exists(target));
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
                      QStringList{QStringLiteral("sample")});
            ASSERT_TRUE(zMakeDefaultDatabase(&error)) << error.description.toStdString();
            EXPECT_EQ(readFile(target), sample);
            QFile::remove(target);
        }
    }
}

// A program directory the user cannot write (an installed or shared copy):
// the log goes to the user's state folder and the default database to the
// user's data folder, made from the sample there; the program directory is
// never written. A relative XDG folder is passed over for the one below the
// home folder.
TEST_F(UserFiles, ReadOnlyProgramDirectorySendsThemToTheUsersFolders)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root may write any folder: run as an unprivileged user";
    ReadOnlyFolderScope readOnly(dir.path());
    ASSERT_TRUE(readOnly.made());
    EXPECT_FALSE(zProgramDirIsWritable());
    EXPECT_EQ(zLogFolder(), folders.stateFolder());
    EXPECT_EQ(zDefaultDatabase(), QDir(folders.dataFolder()).filePath(QStringLiteral("Korvath.KRD")));
    ErrorInfo error;
    ASSERT_TRUE(zMakeDefaultDatabase(&error)) << error.description.toStdString();
    EXPECT_EQ(readFile(zDefaultDatabase()), sample);
    EXPECT_EQ(QFileInfo(folders.dataFolder()).permissions() & (QFile::ReadOther | QFile::ReadGroup), 0)
        << "a new folder of the user's own";
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("sample")});

    const QByteArray home = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(folders.path()));
    qputenv("XDG_STATE_HOME", "relative/state");
    qputenv("XDG_DATA_HOME", "");
    EXPECT_EQ(zLogFolder(), folders.path() + QStringLiteral("/.local/state/korvath"));
    EXPECT_EQ(zDefaultDatabaseFolder(), folders.path() + QStringLiteral("/.local/share/korvath"));
    qputenv("HOME", home);
}

// A program folder shared by several users, which this user may write
// (mode 777 here) and in which another user's default database stands. One
// that this user may not write would fail at every save: this user's
// default database is then made from the sample in their data folder, and
// the other user's is left as it is. One the user may write (shared with
// their group) is theirs to use, and so is one they made read-only
// themselves. Needs root to give a file to another user; the check runs as
// nobody.
TEST_F(UserFiles, AnotherUsersDatabaseThatCannotBeWrittenIsLeftForTheUsersOwn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to give a file to another user; the suite runs this as root";
    const passwd* daemonUser = ::getpwnam("daemon");
    const uid_t other = daemonUser ? daemonUser->pw_uid : 1;
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0);
    struct Case {
        const char* what;
        bool anotherUsers;
        mode_t mode;
        bool keptBesideTheProgram;
    } cases[] = {
        {"another user's, read-only for this one", true, 0644, false},
        {"another user's, shared for writing", true, 0666, true},
        {"the user's own, made read-only", false, 0444, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString theirs = dir.file(QStringLiteral("korvath.krd"));
        dir.write(QStringLiteral("korvath.krd"), "their designs");
        const passwd* nobody = ::getpwnam("nobody");
        ASSERT_NE(nobody, nullptr);
        ASSERT_EQ(::chown(QFile::encodeName(theirs).constData(), c.anotherUsers ? other : nobody->pw_uid, 0), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(theirs).constData(), c.mode), 0);
        const std::string found = asNobody([&]() -> std::string {
            char data[] = "/tmp/korvath-data.XXXXXX";
            if (!::mkdtemp(data))
                return "no data folder";
            qputenv("XDG_DATA_HOME", data);
            const QString own = QDir(QFile::decodeName(data)).filePath(QStringLiteral("korvath/Korvath.KRD"));
            const QString expected = c.keptBesideTheProgram ? theirs : own;
            if (zDefaultDatabase() != expected)
                return "the default database is " + zDefaultDatabase().toStdString();
            if (zDefaultDatabaseFolder() != QFileInfo(expected).absolutePath())
                return "New and Open start in " + zDefaultDatabaseFolder().toStdString();
            ErrorInfo error;
            if (!zMakeDefaultDatabase(&error))
                return "no default database: " + error.description.toStdString();
            if (!c.keptBesideTheProgram && readFile(own) != sample)
                return "the user's own was not made from the sample";
            QDir(QFile::decodeName(data)).removeRecursively();
            return {};
        });
        EXPECT_EQ(found, "");
        EXPECT_EQ(readFile(theirs), "their designs");
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("korvath.krd")});
        QFile::remove(theirs);
    }
}

} // namespace
