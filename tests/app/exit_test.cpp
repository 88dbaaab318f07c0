// The program's exit chosen while an import or a print runs: the work stops
// as its Cancel would stop it, nothing it was writing stays, and the program
// ends.
//
// Each case runs the program's start-up, its main window and its main loop
// in a process of its own (this test program run again for the one case),
// so that what is checked is that the process ends, within a bound, as the
// program's own process would.
#include "core/ui/progressdialog.h"
#include "core/ui/widgetindicators.h"
#include "database/database.h"
#include "database/ui/mainwindow.h"
#include "gui_app.h"
#include "printing/ui/printdialogs.h"
#include "program_case.h"
#include "programstartup.h"
#include "progress_watch.h"
#include "settings_scope.h"
#include "test_support.h"
#include "../database/filebytes.h"

#include <QAction>
#include <QCloseEvent>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QtTest/qtestspontaneevent.h>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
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

// The work, its stage at which the exit is asked for, and how.
struct ExitCase {
    const char* work;     // "import": Open V2 Database; "print": Multi-Print of every vehicle to a PDF file
    const char* stage;    // how the progress dialog's title starts
    const char* info;     // its text (empty: any)
    // "menu": File -> Exit triggered; "close box": the window's close;
    // "mouse": a click on File in the menu bar as the work reaches `opened`,
    // and one on Exit in the menu it opens at the stage; "window system":
    // the close event the window system sends for the close box.
    const char* how;
    const char* opened = "";
    int sheetsSaved = 0; // of a print: the sheets saved before the exit, which stay
};

const ExitCase kCases[] = {
    {"import", "Reading", "", "menu"},
    {"import", "Reading", "", "close box"},
    {"import", "Converting", "Converting vehicles...", "menu"},
    {"import", "Converting", "Converting Fighters...", "menu"},
    {"import", "Converting", "Converting Fighters...", "close box"},
    {"print", "Printing ", "", "menu"},
    {"print", "Printing ", "", "close box"},
    {"import", "Converting", "Converting vehicles...", "mouse", "Reading"},
    {"import", "Reading", "", "window system"},
    {"print", "Printing Column 4", "", "mouse", "Printing Column 2", 3},
    {"print", "Printing Column 3", "", "window system", "", 2},
};

// The folder's files once a case has run: those there before, and the
// sheets the print saved before the exit.
QStringList filesAfter(const ExitCase& c, QStringList before)
{
    for (int n = 1; n <= c.sheetsSaved; ++n)
        before << QFileInfo(printing::numberedPdfPath(QStringLiteral("sheets.pdf"), n)).fileName();
    before.sort();
    return before;
}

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
// work started from its menu, the exit asked for at the case's stage, and
// the main loop, which must return.
TEST(ExitDuringWork, RunsOneCase)
{
    if (!qEnvironmentVariableIsSet(kCaseVariable))
        GTEST_SKIP() << "run by ExitDuringWork.StopsTheWorkAndEndsTheProgram in a process of its own";
    const ExitCase& c = kCases[qEnvironmentVariableIntValue(kCaseVariable)];
    const bool import = QLatin1String(c.work) == QLatin1String("import");
    const QDir folder(qEnvironmentVariable(kFolderVariable));
    const QString source = folder.filePath(QStringLiteral("old.vdt"));
    const QString target = folder.filePath(QStringLiteral("new.krd"));
    const QString units = folder.filePath(QStringLiteral("units.krd"));
    const QStringList before = folder.entryList(QDir::Files | QDir::Hidden | QDir::System);

    ensureGuiApp();
    StartedProgram program(folder.filePath(QStringLiteral("sheets.pdf")));
    ASSERT_TRUE(program.start());
    ProgramStartup& windows = program.windows();
    PromptScope& prompts = program.prompts(); // every message answered with its first button
    frmMain* main = program.main();
    if (!import)
        main->zOpenDatabase(units);

    bool asked = false;
    const QLatin1String how(c.how);
    QMenu* file = main->menu(QStringLiteral("mnuFile"));
    QAction* exit = main->command(QStringLiteral("mnuFileExit"));
    bool fileClicked = false;
    std::unique_ptr<WhileProgressShows> watch;
    const auto look = [&](frmProg& dialog) {
        frmProg* progress = &dialog;
        // File opened with the mouse first, where the case says.
        if (how == QLatin1String("mouse") && !fileClicked) {
            // Once the dialog's own activation has come in: the window
            // system closes a menu opened before it.
            if (progress->windowTitle().startsWith(QLatin1String(c.opened)) && QApplication::activeWindow() == progress) {
                fileClicked = true;
                QTest::mouseClick(main->menuBar(), Qt::LeftButton, {},
                                  main->menuBar()->actionGeometry(file->menuAction()).center());
            }
            return;
        }
        if (!progress->windowTitle().startsWith(QLatin1String(c.stage))
            || (*c.info && progress->LInfo()->text() != QLatin1String(c.info)))
            return;
        watch->stop();
        asked = true;
        if (how == QLatin1String("menu")) {
            exit->trigger();
        } else if (how == QLatin1String("mouse")) {
            // Exit is clicked only in the menu still open: a click where
            // a closed menu stood chooses nothing, and the work goes on.
            if (QApplication::activePopupWidget() == file)
                QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(exit).center());
            else
                std::fprintf(stderr, "the File menu closed while the work ran\n");
        } else if (how == QLatin1String("window system")) {
            QCloseEvent request;
            QSpontaneKeyEvent::setSpontaneous(&request);
            qApp->notify(main->windowHandle(), &request); // (sendEvent would clear the mark)
        } else {
            main->windowHandle()->close();
        }
    };
    if (import) {
        QTimer::singleShot(0, [&] {
            answerFileDialog(source, [&] { answerFileDialog(target, [&] { watch = std::make_unique<WhileProgressShows>(look); }); });
            main->command(QStringLiteral("mnuFileOpenV2"))->trigger();
        });
    } else {
        startMultiPrintOfEveryVehicle(*main, [&] { watch = std::make_unique<WhileProgressShows>(look); });
    }
    const int result = runMainLoop(windows);

    EXPECT_TRUE(asked) << "the work reached its stage";
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(widgetIndicators().progressDialog(), nullptr) << "the progress dialog went with the work";
    EXPECT_FALSE(widgetIndicators().cancellingEveryProgress());
    // Nothing of what the work was writing: neither the file nor its
    // temporary. The sheets a print saved before the exit stay, whole.
    EXPECT_EQ(folder.entryList(QDir::Files | QDir::Hidden | QDir::System), filesAfter(c, before));
    for (int n = 1; n <= c.sheetsSaved; ++n)
        EXPECT_TRUE(readFile(printing::numberedPdfPath(folder.filePath(QStringLiteral("sheets.pdf")), n))
                        .trimmed()
                        .endsWith("%%EOF"))
            << n;
    if (import) {
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("Please select the name for the new database..."));
    }
}

// Every case in a process of its own, which must end within the bound
// however the exit came and at whichever stage of the work.
TEST(ExitDuringWork, StopsTheWorkAndEndsTheProgram)
{
    if (qEnvironmentVariableIsSet(kCaseVariable))
        GTEST_SKIP() << "the case's own process";
    ensureGuiApp();
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const ExitCase& c = kCases[i];
        SCOPED_TRACE(std::string(c.work) + ", " + c.stage + " " + c.info + ", by " + c.how);
        QTemporaryDir folder;
        ASSERT_TRUE(folder.isValid());
        const QDir dir(folder.path());
        if (QLatin1String(c.work) == QLatin1String("import"))
            ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("old.vdt")), sizeableSource()));
        else
            ASSERT_TRUE(writeFile(dir.filePath(QStringLiteral("units.krd")), vehicleColumns(12)));
        const QStringList before = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
        QProcess run;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kCaseVariable), QString::number(i));
        env.insert(QString::fromLatin1(kFolderVariable), folder.path());
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--gtest_filter=ExitDuringWork.RunsOneCase")});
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
        EXPECT_EQ(dir.entryList(QDir::Files | QDir::Hidden | QDir::System), filesAfter(c, before));
    }
}

} // namespace
