#include "core/errorreport.h"
#include "core/numeric.h"
#include "test_support.h"

#include <QDate>
#include <QFile>
#include <QLocale>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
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

} // namespace
