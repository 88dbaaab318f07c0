#include "core/errorreport.h"
#include "core/fileerrors.h"
#include "core/fileio.h"
#include "core/numeric.h"
#include "test_support.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cerrno>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <functional>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvath;
using namespace korvath::test;

namespace {

QByteArray readBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Log : public ::testing::Test {
protected:
    void SetUp() override { ensureCoreApp(); }
    void TearDown() override { gLogFile().clear(); }
    QString path() const { return dir.file("Korvath.Log"); }
    ScratchProgramDir dir;
    PromptScope prompt;
};

TEST_F(Log, IsCreatedAnewWithItsHeaderLine)
{
    const QString date = QLocale::system().toString(QDate::currentDate(), "dddd, MMMM dd, yyyy");
    const QString header = "Logging initialized for The Korvath v3.0.18 on " + date + "\r\n";
    // No earlier log, a shorter one and a longer one: each run's log holds
    // only its own header.
    const QByteArray earlier[] = {QByteArray(), QByteArray("old\r\n"), QByteArray(5000, 'x') + "\r\n"};
    for (const QByteArray& old : earlier) {
        SCOPED_TRACE(old.size());
        QFile::remove(path());
        if (!old.isEmpty())
            dir.write("Korvath.Log", old);
        ASSERT_TRUE(zCreateLog(path(), "3.0.18"));
        EXPECT_EQ(QString::fromLatin1(readBytes(path())), header);
        EXPECT_EQ(gLogFile(), path());
    }
}

TEST_F(Log, ReportLoggedButNotShownIsFiveLines)
{
    ASSERT_TRUE(zCreateLog(path(), "3.0.18"));
    const QByteArray header = readBytes(path());
    zHandleError("zCheckFiles", kFalse, kTrue, ErrorInfo(err::FileNotFound));
    EXPECT_TRUE(prompt.fake.shown.empty());
    const QByteArray entry = readBytes(path()).mid(header.size());
    EXPECT_EQ(entry,
              "A problem has occurred. Your application may now be unstable. Please contact Drennick by sending "
              "email to: " + supportEmail().toLatin1() + ". Please include the following information:\r\n"
              "\r\n"
              "\tFunction: zCheckFiles\r\n"
              "\tError Number: 53\r\n"
              "\tError Description: File not found\r\n");
    EXPECT_EQ(entry.count("\r\n"), 5);
}

TEST_F(Log, ShownReportIsCriticalAndKeepsTheNumbersSign)
{
    zCreateLog(path(), "3.0.18");
    zHandleError("Main.Unload", kTrue, kFalse, ErrorInfo(-2147024891, "Access is denied."));
    ASSERT_EQ(prompt.fake.shown.size(), 1u);
    EXPECT_EQ(prompt.fake.shown[0].icon, UserPrompt::Icon::Critical);
    EXPECT_EQ(prompt.fake.shown[0].title, "Error");
    EXPECT_TRUE(prompt.fake.shown[0].text.endsWith("\tError Number: -2147024891\r\n\tError Description: Access is denied."));
    EXPECT_EQ(readBytes(path()).count("\r\n"), 1) << "not logged";
}

// A failure to write a file after which nothing changed on disk is told as
// a refusal where its cause is one the user can act on (the file read-only
// for them, the disk read-only or full, an error the disk reported): which
// file, why, what was not done and that the file is as it was, in a warning,
// and one log line saying the same with the platform's error. Any other
// failure (no platform error, one that is a fault of the program) keeps the
// problem report, shown and logged as ever.
TEST_F(Log, AWriteTheFileOrDiskRefusedIsToldAsARefusal)
{
    ASSERT_TRUE(zCreateLog(path(), "3.0.18"));
    const QString kept = dir.file("kept.krd");
    dir.write("kept.krd", "units");
    ASSERT_TRUE(QFile::setPermissions(kept, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    const QString missing = dir.file("new.krd");
    const QString writable = dir.file("open.krd");
    dir.write("open.krd", "units");
    const QString folder = QDir::toNativeSeparators(dir.path());
    struct Case {
        const char* what;
        int errnum;
        QString path;
        NotDone notDone;
        QString told; // empty: the problem report
        // The disk turned read-only since the refusal: its write test
        // answers EROFS.
        bool diskTurnedReadOnly = false;
    } cases[] = {
        {"a file read-only for you", EACCES, kept, NotDone::Saved,
         "'kept.krd' cannot be saved in '" + folder + "': the file is read-only for you. Nothing was saved; the file "
                                                      "is as it was."},
        {"a file you may not replace", EPERM, kept, NotDone::Imported,
         "'kept.krd' cannot be saved in '" + folder + "': the file is read-only for you. Nothing was imported; the "
                                                      "file is as it was."},
        {"no file, and no access on the way", EACCES, missing, NotDone::Saved,
         "'new.krd' cannot be saved in '" + folder + "': you may not write there. Nothing was saved."},
        {"a full disk, no file there", ENOSPC, missing, NotDone::Imported,
         "'new.krd' cannot be saved in '" + folder + "': the disk is full. Nothing was imported."},
        {"a full quota", EDQUOT, kept, NotDone::Saved,
         "'kept.krd' cannot be saved in '" + folder + "': your disk quota is used up. Nothing was saved; the file is "
                                                      "as it was."},
        {"a disk error", EIO, kept, NotDone::Upgraded,
         "'kept.krd' cannot be saved in '" + folder + "': the disk reported an error. Nothing was upgraded; the file "
                                                      "is as it was."},
        {"a read-only disk", EROFS, kept, NotDone::Saved,
         "'kept.krd' cannot be saved in '" + folder + "': the disk is read-only. Nothing was saved; the file is as it "
                                                      "was."},
        {"a file you may write, on a disk turned read-only", EACCES, writable, NotDone::Saved,
         "'open.krd' cannot be saved in '" + folder + "': the disk is read-only. Nothing was saved; the file is as it "
                                                      "was.",
         true},
        {"a bad descriptor (a fault)", EBADF, kept, NotDone::Saved, QString()},
        {"a bad argument (a fault)", EINVAL, kept, NotDone::Saved, QString()},
        {"no platform error", 0, kept, NotDone::Saved, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        struct ReadOnlyDisk {
            explicit ReadOnlyDisk(bool on)
            {
                FileWriteOps ops;
                if (on)
                    ops.access = [](const char*, int) {
                        errno = EROFS;
                        return -1;
                    };
                setFileWriteOps(std::move(ops));
            }
            ~ReadOnlyDisk() { setFileWriteOps({}); }
        } readOnly(c.diskTurnedReadOnly);
        prompt.fake.shown.clear();
        const qsizetype logged = readBytes(path()).size();
        const ErrorInfo e = c.errnum != 0 ? zFileErrorFromErrno(c.errnum, c.path)
                                          : ErrorInfo(err::DeviceIOError, QStringLiteral("Device I/O error"));
        ErrorInfo explained = e;
        EXPECT_EQ(zExplainRefusal(explained, c.path, c.notDone), !c.told.isEmpty());
        EXPECT_EQ(explained.explanation, c.told);
        zHandleWriteFailure("zSaveDatabase", e, c.path, c.notDone);
        ASSERT_EQ(prompt.fake.shown.size(), 1u);
        const QString entry = QString::fromLatin1(readBytes(path()).mid(logged));
        if (c.told.isEmpty()) {
            EXPECT_EQ(prompt.fake.shown[0].title, "Error");
            EXPECT_EQ(prompt.fake.shown[0].text, zErrorReportText("zSaveDatabase", e));
            EXPECT_EQ(entry, zErrorReportText("zSaveDatabase", e) + "\r\n");
            continue;
        }
        EXPECT_EQ(prompt.fake.shown[0].icon, UserPrompt::Icon::Warning);
        EXPECT_EQ(prompt.fake.shown[0].title, "Not saved");
        EXPECT_EQ(prompt.fake.shown[0].text, c.told);
        EXPECT_EQ(entry, "zSaveDatabase refused: " + c.told + " [" + e.description + "]\r\n");
    }
    // An explanation it has already (a folder's refusal) stays, and a
    // refusal logged but not shown is logged as a refusal too.
    prompt.fake.shown.clear();
    ErrorInfo folderRefusal = zFileErrorFromErrno(EACCES, missing);
    folderRefusal.explanation = "'new.krd' cannot be saved in '" + folder
        + "': the folder does not let you make files in it. Nothing was saved.";
    ErrorInfo copy = folderRefusal;
    EXPECT_TRUE(zExplainRefusal(copy, missing, NotDone::Saved));
    EXPECT_EQ(copy.explanation, folderRefusal.explanation);
    const qsizetype logged = readBytes(path()).size();
    zHandleError("zNewDB", kFalse, kTrue, folderRefusal);
    EXPECT_TRUE(prompt.fake.shown.empty());
    EXPECT_EQ(QString::fromLatin1(readBytes(path()).mid(logged)),
              "zNewDB refused: " + folderRefusal.explanation + " [" + folderRefusal.description + "]\r\n");
    QFile::setPermissions(kept, QFile::ReadOwner | QFile::WriteOwner);
}

TEST_F(Log, DeletedLogIsCreatedAgainWithoutHeader)
{
    zCreateLog(path(), "3.0.18");
    QFile::remove(path());
    zWriteLog("Unable to find file");
    EXPECT_EQ(readBytes(path()), "Unable to find file\r\n");
}

TEST_F(Log, UnwritableLogNeverFailsItsCaller)
{
    const QString nowhere = dir.file("missing-dir/Korvath.Log");
    EXPECT_FALSE(zCreateLog(nowhere, "3.0.18"));
    zWriteLog("entry");
    zHandleError("zLoadWeapons", ErrorInfo(err::InputPastEndOfFile));
    ASSERT_EQ(prompt.fake.shown.size(), 1u) << "the report is still shown";
    EXPECT_FALSE(QFile::exists(nowhere));
}

// A program that is running holds its log locked; a second program started
// from the same folder writes a numbered log of its own beside it and
// leaves the running program's log as it is. A log whose program has ended
// is taken again.
TEST_F(Log, RunningProgramsLogIsNeverErased)
{
    // Another program's run, holding its log open and locked.
    const auto running = [&](const QString& name) {
        dir.write(name, "a running program's entries\r\n");
        const int fd = ::open(QFile::encodeName(dir.file(name)).constData(), O_RDWR | O_CLOEXEC);
        EXPECT_GE(fd, 0);
        EXPECT_EQ(::flock(fd, LOCK_EX | LOCK_NB), 0);
        return fd;
    };
    const int first = running("Korvath.Log");
    ASSERT_TRUE(zCreateLog(path(), "3.0.18"));
    EXPECT_EQ(gLogFile(), dir.file("Korvath-2.Log"));
    zWriteLog("second program");
    EXPECT_EQ(readBytes(path()), "a running program's entries\r\n");
    EXPECT_TRUE(readBytes(dir.file("Korvath-2.Log")).endsWith("\r\nsecond program\r\n"));

    // This program starts again while a third holds the second log.
    const int third = running("Korvath-3.Log");
    ASSERT_TRUE(zCreateLog(path(), "3.0.18"));
    EXPECT_EQ(gLogFile(), dir.file("Korvath-2.Log")) << "its own earlier log is free again";
    EXPECT_EQ(readBytes(dir.file("Korvath-3.Log")), "a running program's entries\r\n");

    ::close(first);
    ::close(third);
    ASSERT_TRUE(zCreateLog(path(), "3.0.18"));
    EXPECT_EQ(gLogFile(), path()) << "the first log, once its program ended";
    EXPECT_TRUE(readBytes(path()).startsWith("Logging initialized for The Korvath v3.0.18 on "));
}

// Anything at the log's name that is not a regular file of this one name
// that this user may open is passed over for the next numbered log: a
// symbolic link (the file it leads to is never cut or written), a named
// pipe (the program would wait on it for ever), a folder, a second name of
// another file, a file of another user's that this user may not open.
TEST_F(Log, NothingButARegularFileOfItsOwnIsTakenAsTheLog)
{
    const QString notes = dir.file("notes.txt");
    const QByteArray notesText = "the user's notes, which no log may cut\n";
    const auto link = [&](const QString& at, const QString& to) {
        return ::symlink(QFile::encodeName(to).constData(), QFile::encodeName(at).constData()) == 0;
    };
    struct Case {
        const char* what;
        std::function<bool(const QString& log)> make;
        bool needsAnOrdinaryUser;
    } cases[] = {
        {"a symbolic link to the user's file", [&](const QString& log) { return link(log, notes); }, false},
        {"a dangling symbolic link", [&](const QString& log) { return link(log, dir.file("gone.txt")); }, false},
        {"a named pipe", [](const QString& log) { return ::mkfifo(QFile::encodeName(log).constData(), 0666) == 0; },
         false},
        {"a folder", [](const QString& log) { return QDir().mkdir(log); }, false},
        {"a second name of the user's file",
         [&](const QString& log) { return ::link(QFile::encodeName(notes).constData(), QFile::encodeName(log).constData()) == 0; },
         false},
        {"a log this user may not open",
         [](const QString& log) {
             QFile f(log);
             return f.open(QIODevice::WriteOnly) && f.write("another user's log\r\n") > 0
                 && f.setPermissions(QFileDevice::Permissions());
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needsAnOrdinaryUser && ::geteuid() == 0)
            continue; // root may open any file
        dir.write("notes.txt", notesText);
        ASSERT_TRUE(c.make(path()));
        ASSERT_TRUE(zCreateLog(path(), "3.0.18"));
        ASSERT_EQ(gLogFile(), dir.file("Korvath-2.Log"));
        // More than a pipe holds: a log that waited on one would stop here.
        const QString entry(1000, QLatin1Char('x'));
        for (int i = 0; i < 100; ++i)
            zWriteLog(entry);
        EXPECT_EQ(readBytes(dir.file("Korvath-2.Log")).count("\r\n"), 101);
        EXPECT_EQ(readBytes(notes), notesText);
        EXPECT_FALSE(QFileInfo::exists(dir.file("gone.txt")));
        gLogFile().clear();
        QFile::remove(dir.file("Korvath-2.Log"));
        QFile(path()).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        if (QFileInfo(path()).isDir())
            QDir(path()).removeRecursively();
        else
            QFile::remove(path());
    }
}

// The log's name replaced while the program runs, by a symbolic link or a
// named pipe with a reader: no entry goes through it.
TEST_F(Log, AnEntryIsNeverWrittenThroughWhatTookTheLogsPlace)
{
    const QString notes = dir.file("notes.txt");
    dir.write("notes.txt", "notes\n");
    ASSERT_TRUE(zCreateLog(path(), "3.0.18"));
    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_EQ(::symlink(QFile::encodeName(notes).constData(), QFile::encodeName(path()).constData()), 0);
    zWriteLog("through the link");
    EXPECT_EQ(readBytes(notes), "notes\n");

    ASSERT_TRUE(QFile::remove(path()));
    ASSERT_EQ(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
    const int reader = ::open(QFile::encodeName(path()).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    zWriteLog("into the pipe");
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0) << "an entry went into the pipe";
    ::close(reader);
}

} // namespace
