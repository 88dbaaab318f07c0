// Where the log and the default database are kept, and the default database
// made from the sample: once, never over anything of the user's.
#include "core/settings.h"
#include "core/userfiles.h"
#include "test_support.h"
#include "../database/filebytes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>
#include <sys/stat.h>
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

} // namespace
