// The program's exit chosen while an import runs: the import stops as its
// Cancel would stop it, nothing it was writing stays, and the program ends.
//
// Each case runs the program's start-up, its main window and its main loop
// in a process of its own (this test program run again for the one case),
// so that what is checked is that the process ends, within a bound, as the
// program's own process would.
#include "core/ui/progressdialog.h"
#include "core/ui/widgetindicators.h"
#include "database/ui/mainwindow.h"
#include "devdata.h"
#include "gui_app.h"
#include "programstartup.h"
#include "settings_scope.h"
#include "test_support.h"
#include "../database/filebytes.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>

using namespace korvath;
using namespace korvath::test;

namespace {

// The stage of the import at which the exit is asked for, and how.
struct ExitCase {
    const char* stage;    // the progress dialog's title
    const char* info;     // its text (empty: any)
    const char* how;      // "menu": File -> Exit; "close box": the window manager's close
};

const ExitCase kCases[] = {
    {"Reading", "", "menu"},
    {"Reading", "", "close box"},
    {"Converting", "Converting vehicles...", "menu"},
    {"Converting", "Converting Fighters...", "menu"},
    {"Converting", "Converting Fighters...", "close box"},
};

const char* const kCaseVariable = "KORVATH_EXIT_CASE";
const char* const kFolderVariable = "KORVATH_EXIT_FOLDER";

// A source of some MiB: vehicles, a stretch of ignored lines, fighters.
QByteArray sizeableSource()
{
    QByteArray vdt = "Korvath Database, Certified\r\n";
    for (int i = 0; i < 3000; ++i)
        vdt += "Vhl,0,0,0,Ridgecrawler " + QByteArray::number(i) + ",20,4,1,1,4,4,4,4,0,0,\r\n";
    const QByteArray note = "Note," + QByteArray(60000, 'n') + "\r\n";
    for (int i = 0; i < 80; ++i)
        vdt += note;
    for (int i = 0; i < 2000; ++i)
        vdt += "Fighter,0,0,0,Skylance " + QByteArray::number(i) + ",50,6,1,5,20,15,25,10,5,0,5,10,0,0,\r\n";
    return vdt;
}

// Answers the next file dialog with path.
void answerFileDialog(const QString& path, const std::function<void()>& then)
{
    onNextModal([path, then](QWidget* w) {
        auto* dialog = qobject_cast<QFileDialog*>(w);
        if (!dialog) {
            std::fprintf(stderr, "expected a file dialog, found %s\n", qPrintable(w->objectName()));
            QCoreApplication::exit(3);
            return;
        }
        dialog->selectFile(path);
        QMetaObject::invokeMethod(dialog, "accept", Qt::QueuedConnection);
        if (then)
            then();
    });
}

// The case itself, in the process of its own: the program's start-up, the
// import started from the File menu, the exit asked for at the case's stage,
// and the main loop, which must return.
TEST(ExitDuringAnImport, RunsOneCase)
{
    if (!qEnvironmentVariableIsSet(kCaseVariable))
        GTEST_SKIP() << "run by ExitDuringAnImport.StopsTheImportAndEndsTheProgram in a process of its own";
    const ExitCase& c = kCases[qEnvironmentVariableIntValue(kCaseVariable)];
    const QDir folder(qEnvironmentVariable(kFolderVariable));
    const QString source = folder.filePath(QStringLiteral("old.vdt"));
    const QString target = folder.filePath(QStringLiteral("new.krd"));

    ensureGuiApp();
    ScratchProgramDir dir;
    SettingsScope settings;
    ASSERT_TRUE(writeDevData(dir.path()));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KORVATH_PROGRAM_DIR "/convdata.bin"), dir.file(QStringLiteral("convdata.bin"))));
    ProgramStartup windows;
    ASSERT_TRUE(startProgram(windows));
    PromptScope prompts; // "Please select the name for the new database..." answered with OK
    frmMain* main = windows.mainWindow();
    ASSERT_TRUE(main && main->isVisible());

    bool asked = false;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        frmProg* progress = widgetIndicators().progressDialog();
        if (!progress || !progress->isVisible() || progress->windowTitle() != QLatin1String(c.stage)
            || (*c.info && progress->LInfo()->text() != QLatin1String(c.info)))
            return;
        watch.stop();
        asked = true;
        if (QLatin1String(c.how) == QLatin1String("menu"))
            main->command(QStringLiteral("mnuFileExit"))->trigger();
        else
            main->windowHandle()->close();
    });
    QTimer::singleShot(0, [&] {
        answerFileDialog(source, [&] { answerFileDialog(target, [&] { watch.start(); }); });
        main->command(QStringLiteral("mnuFileOpenV2"))->trigger();
    });
    const int result = runMainLoop(windows);

    EXPECT_TRUE(asked) << "the import reached its stage";
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(widgetIndicators().progressDialog(), nullptr) << "the progress dialog went with the import";
    EXPECT_FALSE(widgetIndicators().cancellingEveryProgress());
    // Nothing of the new database: neither the file nor its temporary.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden | QDir::System), QStringList{QStringLiteral("old.vdt")});
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("Please select the name for the new database..."));
}

// Every case in a process of its own, which must end within the bound
// however the exit came and at whichever stage of the import.
TEST(ExitDuringAnImport, StopsTheImportAndEndsTheProgram)
{
    if (qEnvironmentVariableIsSet(kCaseVariable))
        GTEST_SKIP() << "the case's own process";
    ensureGuiApp();
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const ExitCase& c = kCases[i];
        SCOPED_TRACE(std::string(c.stage) + " " + c.info + " by " + c.how);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        ASSERT_TRUE(writeFile(QDir(folder.path()).filePath(QStringLiteral("old.vdt")), sizeableSource()));
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kCaseVariable), QString::number(i));
        env.insert(QString::fromLatin1(kFolderVariable), folder.path());
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ExitDuringAnImport.RunsOneCase")});
        ASSERT_TRUE(run.waitForStarted());
        const bool ended = run.waitForFinished(static_cast<int>(timeLimitMs(60000)));
        if (!ended) {
            run.kill();
            run.waitForFinished();
        }
        const QString output = QString::fromLocal8Bit(run.readAll());
        ASSERT_TRUE(ended) << "the program did not end\n" << output.toStdString();
        EXPECT_EQ(run.exitStatus(), QProcess::NormalExit) << output.toStdString();
        EXPECT_EQ(run.exitCode(), 0) << output.toStdString();
        EXPECT_TRUE(output.contains(QStringLiteral("[  PASSED  ] 1 test"))) << output.toStdString();
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
                  QStringList{QStringLiteral("old.vdt")});
    }
}

} // namespace
