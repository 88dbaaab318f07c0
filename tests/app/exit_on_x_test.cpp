// The program's exit asked for with the user's own mouse and keyboard while
// a Multi-Print of 500 vehicles into PDF files runs, on a real X server
// under openbox: a click on the close box openbox drew on the main window's
// title bar, Alt+F4 typed once a click on that title bar gave the main
// window the keyboard (openbox's binding closes the active window), and
// File -> Exit chosen with the mouse in the menu bar. Each stops the print
// at once: no sheet is started after the program took the exit (one at
// most, should the exit come in between two), the sheets saved before stay
// whole, the log says how many of how many were saved, and the program ends
// without a message to answer. (The print went on after the exit through
// every remaining vehicle, a progress window for each, which closed the File
// menu the user had opened, and then waited for an OK to its closing
// message: 30 s and a click for 16,000 vehicles.)
//
// Each parent test starts Xvfb and openbox (with support/openbox-rc.xml)
// and runs its child half (ExitDuringMultiPrintOnXChild, kept out of the
// list of tests) on that display in a process of its own: the program's
// start-up, its main window and its main loop, the print started from the
// Vehicle menu, and the user's input through the X server.
#include "core/errorreport.h"
#include "core/ui/progressdialog.h"
#include "core/ui/widgetindicators.h"
#include "database/ui/mainwindow.h"
#include "gui_app.h"
#include "print_watch.h"
#include "printing/ui/printdialogs.h"
#include "program_case.h"
#include "programstartup.h"
#include "progress_watch.h"
#include "settings_scope.h"
#include "test_support.h"
#include "x_session.h"
#include "x_window.h"
#include "../database/filebytes.h"

#include <QAction>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace korvath;
using namespace korvath::test;

namespace {

// ---- the parent halves --------------------------------------------------------

void runOnOpenbox(const char* child)
{
    ensureGuiApp();
    runChildHalf(XSession::Manager::Openbox, QStringLiteral("ExitDuringMultiPrintOnXChild.") + QLatin1String(child),
                 180000);
}

TEST(ExitDuringMultiPrintOnX, TheCloseBoxClickedStopsThePrintAndEndsTheProgram) { runOnOpenbox("CloseBox"); }

TEST(ExitDuringMultiPrintOnX, AltF4TypedStopsThePrintAndEndsTheProgram) { runOnOpenbox("AltF4"); }

TEST(ExitDuringMultiPrintOnX, FileExitClickedStopsThePrintAndEndsTheProgram) { runOnOpenbox("FileExit"); }

// ---- the child halves -----------------------------------------------------------

#if KORVATH_HAVE_XCB

constexpr int kVehicles = 500;
// The exit is asked for once this many sheets have started; File -> Exit
// clicked once this many more have started with the File menu open.
constexpr int kSheetsBeforeTheExit = 3;
constexpr int kSheetsWithTheMenuOpen = 2;

QPoint globalCentre(const QWidget* w, const QRect& r) { return w->mapToGlobal(r.center()); }

enum class How { CloseBox, AltF4, FileExit };

void exitDuringMultiPrint(How how)
{
    if (!onXSession())
        GTEST_SKIP() << "the child half of an ExitDuringMultiPrintOnX test, run on a display of its own";
    ensureGuiApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString units = folder.filePath(QStringLiteral("units.krd"));
    const QString pdf = folder.filePath(QStringLiteral("sheets.pdf"));
    ASSERT_TRUE(writeFile(units, vehicleColumns(kVehicles)));
    StartedProgram program(pdf);
    ASSERT_TRUE(program.start());
    ProgramStartup& windows = program.windows();
    PromptScope& prompts = program.prompts(); // a message would be answered with its first button, and recorded
    frmMain* main = program.main();
    main->zOpenDatabase(units);
    QMenu* file = main->menu(QStringLiteral("mnuFile"));
    QAction* exit = main->command(QStringLiteral("mnuFileExit"));
    ASSERT_TRUE(file && exit);
    bool exitTriggered = false;
    QObject::connect(exit, &QAction::triggered, [&] { exitTriggered = true; });

    PrintWatch watch(main);
    // The user's input, once the print has started its sheets: a click (or
    // two) through the X server, each as soon as what it needs is on the
    // screen.
    enum class Step { Waiting, Second, Done };
    Step step = Step::Waiting;
    qint64 inputAtMs = -1;
    int sheetsAtInput = -1;
    QString missed; // why the input could not be made
    int sheetsAtMenu = -1; // File -> Exit: the sheets started when the menu was first seen open
    std::unique_ptr<QProcess> typist;
    const auto inputMade = [&] {
        inputAtMs = watch.clock.elapsed();
        sheetsAtInput = static_cast<int>(watch.sheets.size());
        step = Step::Done;
    };
    const auto miss = [&](const QString& why) {
        missed = why;
        step = Step::Done;
        main->close(); // the program's own exit, to end the case
    };
    XTitleBar title; // where openbox drew the main window's title bar and close box
    std::unique_ptr<WhileProgressShows> look;
    const auto atSheet = [&](frmProg& progress) {
        if (step == Step::Done || watch.sheets.size() < kSheetsBeforeTheExit
            || !progress.windowHandle()->isExposed() || !main->windowHandle()->isExposed())
            return;
        if (step == Step::Waiting) {
            title = xTitleBar(main);
            if (title.closeBox.isEmpty())
                return miss(QStringLiteral("openbox drew no close box on the main window"));
            // Nothing of the program's covers the frame the clicks go to.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w != main && w->isVisible() && w->frameGeometry().intersects(title.bar))
                    return miss(w->objectName() + QStringLiteral(" covers the main window's title bar"));
            // Where the toolkit says the window manager's frame is.
            if (!main->frameGeometry().contains(title.bar))
                return miss(QStringLiteral("the title bar lies outside the main window's frame"));
        }
        switch (how) {
        case How::CloseBox:
            EXPECT_TRUE(xClick(title.closeBox.center()));
            inputMade();
            break;
        case How::AltF4:
            // A click on the title bar gives the main window the keyboard
            // (the progress dialog took it); Alt+F4 once it has it.
            if (step == Step::Waiting) {
                EXPECT_TRUE(xClick(title.bar.center()));
                step = Step::Second;
            } else if (xFocus() == xWindow(main)) {
                typist = xType(0, QStringLiteral("{Alt+F4}"));
                inputMade();
            }
            break;
        case How::FileExit: {
            // File in the menu bar, then Exit in the menu it opens, once the
            // print has gone on to further sheets with the menu open (the
            // user's hand takes its time): a menu open while the work runs
            // stays open.
            const bool menuOpen = QApplication::activePopupWidget() == file && file->windowHandle()
                                  && file->windowHandle()->isExposed();
            if (step == Step::Waiting) {
                EXPECT_TRUE(xClick(globalCentre(main->menuBar(), main->menuBar()->actionGeometry(file->menuAction()))));
                step = Step::Second;
            } else if (sheetsAtMenu < 0) {
                if (menuOpen)
                    sheetsAtMenu = static_cast<int>(watch.sheets.size());
            } else if (!menuOpen) {
                return miss(QStringLiteral("the File menu closed while the print ran"));
            } else if (watch.sheets.size() >= sheetsAtMenu + kSheetsWithTheMenuOpen) {
                EXPECT_TRUE(xClick(globalCentre(file, file->actionGeometry(exit))));
                inputMade();
            }
            break;
        }
        }
    };
    startMultiPrintOfEveryVehicle(*main, [&] { look = std::make_unique<WhileProgressShows>(atSheet); });
    const int result = runMainLoop(windows);
    const qint64 endedAtMs = watch.clock.elapsed();
    look.reset();
    if (typist)
        typist->waitForFinished();

    ASSERT_TRUE(missed.isEmpty()) << missed.toStdString();
    ASSERT_GE(inputAtMs, 0) << "the print ended before the input: " << watch.sheets.size() << " sheets";
    ASSERT_GE(watch.sheetsAtClose, 0) << "the input never reached the main window";
    const qsizetype startedAfterExit = watch.sheets.size() - watch.sheetsAtClose;
    const QStringList saved = QDir(folder.path()).entryList({QStringLiteral("*.pdf")}, QDir::Files, QDir::Name);
    std::printf("measured: %d sheets started before the input, %d more until the program took the exit %lld ms "
                "after it, %d after that; the program ended %lld ms after the input; %d of %d sheets saved\n",
                sheetsAtInput, watch.sheetsAtClose - sheetsAtInput, watch.closeAtMs - inputAtMs,
                static_cast<int>(startedAfterExit), endedAtMs - inputAtMs, static_cast<int>(saved.size()), kVehicles);

    // The exit came from the input: the window system's close for the close
    // box and Alt+F4 (openbox's WM_DELETE_WINDOW), the menu's Exit clicked.
    if (how == How::FileExit) {
        EXPECT_TRUE(exitTriggered);
    } else {
        EXPECT_TRUE(watch.closeFromWindowSystem) << "the main window was closed, but not by the window system";
    }
    // The print stopped: no sheet started after the program took the exit
    // (one at most, the exit coming in between two sheets).
    EXPECT_LE(startedAfterExit, 1) << "sheets started after the exit: " << startedAfterExit << " of " << kVehicles;
    // A guard only (the bound is the count above): the program ended.
    EXPECT_LT(endedAtMs - inputAtMs, timeLimitMs(10000));
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(main->isVisible());
    EXPECT_EQ(widgetIndicators().progressDialog(), nullptr) << "the progress dialog went with the print";
    EXPECT_FALSE(widgetIndicators().cancellingEveryProgress());
    // Without a message to answer.
    EXPECT_TRUE(watch.dialogs.isEmpty()) << "shown: " << watch.dialogs.join(QStringLiteral(", ")).toStdString();
    EXPECT_TRUE(prompts.fake.shown.empty()) << prompts.fake.shown.front().text.toStdString();

    // The sheets saved before the exit stay, whole, under their numbered
    // names and nothing else: the one stopped by the exit left no file, nor
    // any name it claimed. The log says how many of how many were saved.
    const int savedCount = static_cast<int>(saved.size());
    EXPECT_GE(savedCount, kSheetsBeforeTheExit - 1);
    EXPECT_GE(savedCount, watch.sheetsAtClose - 1);
    EXPECT_LE(savedCount, watch.sheetsAtClose);
    QStringList expected;
    for (int n = 1; n <= savedCount; ++n) {
        const QString path = printing::numberedPdfPath(pdf, n);
        expected << QFileInfo(path).fileName();
        EXPECT_TRUE(readFile(path).trimmed().endsWith("%%EOF")) << path.toStdString();
    }
    expected.sort();
    EXPECT_EQ(saved, expected);
    const QString log = QString::fromLatin1(readFile(gLogFile()));
    EXPECT_TRUE(log.contains(QStringLiteral("The Multi-Print was stopped after %1 of %2 record sheets had been saved.")
                                 .arg(savedCount)
                                 .arg(kVehicles)))
        << log.toStdString();
}

TEST(ExitDuringMultiPrintOnXChild, CloseBox) { exitDuringMultiPrint(How::CloseBox); }

TEST(ExitDuringMultiPrintOnXChild, AltF4) { exitDuringMultiPrint(How::AltF4); }

TEST(ExitDuringMultiPrintOnXChild, FileExit) { exitDuringMultiPrint(How::FileExit); }

#endif

} // namespace
