// The program's exit (its close box, Alt+F4, File -> Exit) and the progress
// window's Cancel made with the user's own mouse and keyboard on a real X
// server under openbox while work that ends by opening another database
// runs: File -> Open V2 Database (an import over an older database file the
// user agreed to overwrite) and File -> Upgrade Existing v3 Database (of a
// version-1 file), with two unsaved New Vehicle editors open.
//
// The work is held where it stands at each of its last moments, through the
// program's seams, while the input is made and reaches the program (the
// window manager has handled it and sent its close request on, and the X
// server has sent everything to the program): as the progress window
// closes; while the database's lock, which another program holds, is waited
// for (the other program letting go after a while, or never: the wait ends
// in "Database in use"), also once the wait shows its own window ("Database
// in use", with a Cancel); as the new file takes its place; and while the
// new file is read to be opened. Whatever the moment, the database the user
// works in stays open and the exit's "Save?" stores both editors' units
// there; the exit goes through; a complete new file that was not opened is
// named ("Not opened"), and nothing unfinished is left. (Before, the input
// made while the new file was read was taken once it had been opened: the
// exit stored the editors' units in the new file, and nothing was said. An
// exit asked during the lock's wait was taken once the wait ended: the new
// file was written and opened and took the editors' units, or, where the
// wait ended in "Database in use", the message swallowed the exit and the
// program stayed. The wait showed nothing but the busy pointer, and a
// command chosen meanwhile was refused naming a Cancel in a progress window
// that was not there.)
//
// Each parent test starts Xvfb and openbox (with support/openbox-rc.xml) and
// runs its child half (StopBeforeOpenOnXChild, kept out of the list of
// tests) on that display in a process of its own. The child's "measured:"
// line tells what the case came to.
#include "core/fileio.h"
#include "core/indicators.h"
#include "core/ui/messageboxprompt.h"
#include "core/ui/progressdialog.h"
#include "core/ui/widgetindicators.h"
#include "core/errorreport.h"
#include "core/work.h"
#include "database/database.h"
#include "database/ui/editorfactory.h"
#include "database/ui/mainwindow.h"
#include "gui_app.h"
#include "clicks_on_x.h"
#include "print_watch.h"
#include "program_case.h"
#include "programstartup.h"
#include "progress_watch.h"
#include "test_support.h"
#include "vehicle_editor/frmvhl.h"
#include "widget_indicators_seams.h"
#include "x_session.h"
#include "x_window.h"
#include "../database/filebytes.h"
#include "../legacy/legacy_support.h"

#include <QAction>
#include <QDir>
#include <QFileDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvath;
using namespace korvath::test;

namespace {

// ---- the parent halves --------------------------------------------------------

void runOnOpenbox(const char* child)
{
    ensureGuiApp();
    runChildHalf(XSession::Manager::Openbox, QStringLiteral("StopBeforeOpenOnXChild.") + QLatin1String(child), 120000);
}

#define KORVATH_ON_X(name) \
    TEST(StopBeforeOpenOnX, name) { runOnOpenbox(#name); }
KORVATH_ON_X(ImportCloseBoxAsTheProgressWindowCloses)
KORVATH_ON_X(ImportCancelAsTheProgressWindowCloses)
KORVATH_ON_X(ImportAltF4WhileTheLockIsWaitedFor)
KORVATH_ON_X(ImportFileExitWhileTheLockIsWaitedFor)
KORVATH_ON_X(ImportAltF4WhileTheLockIsWaitedForInVain)
KORVATH_ON_X(ImportAltF4AsTheNewFileTakesItsPlace)
KORVATH_ON_X(ImportCloseBoxWhileTheNewFileIsRead)
KORVATH_ON_X(ImportAltF4WhileTheNewFileIsRead)
KORVATH_ON_X(ImportFileExitWhileTheNewFileIsRead)
KORVATH_ON_X(UpgradeCloseBoxWhileTheLockIsWaitedFor)
KORVATH_ON_X(UpgradeAltF4WhileTheLockIsWaitedForInVain)
KORVATH_ON_X(UpgradeCloseBoxAsTheNewFileTakesItsPlace)
KORVATH_ON_X(UpgradeAltF4WhileTheNewFileIsRead)
KORVATH_ON_X(ImportCancelWhileTheWaitShows)
KORVATH_ON_X(ImportAltF4WhileTheWaitShows)
KORVATH_ON_X(ImportCommandThenCancelWhileTheWaitShows)
KORVATH_ON_X(UpgradeCancelWhileTheWaitShows)
KORVATH_ON_X(UpgradeCloseBoxWhileTheWaitShows)
KORVATH_ON_X(UpgradeCommandThenCancelWhileTheWaitShows)
#undef KORVATH_ON_X

// ---- the child halves -----------------------------------------------------------

#if KORVATH_HAVE_XCB

enum class Work { Import, Upgrade };
// The moments at which the work is held while the input is made.
enum class Moment {
    ProgressCloses, // the import's progress window closes once every unit converted
    LockWait,       // another program holds the database's lock, and lets go a while after the input
    LockWaitInVain, // another program holds the lock past the wait's limit
    NewFileInPlace, // the new file has just taken its place
    NewFileRead,    // the new file is read, to be opened
    WaitShows,      // the wait for the lock, which another program holds past its limit, shows its window
};
// Command: a command of the main window (New Vehicle, on its toolbar), then,
// with its refusal up, the Cancel the refusal names.
enum class Way { CloseBox, AltF4, FileExit, Cancel, Command };

struct Case {
    Work work;
    Moment moment;
    Way way;
};

const char* momentName(Moment m)
{
    switch (m) {
    case Moment::ProgressCloses: return "as the progress window closes";
    case Moment::LockWait: return "while the lock is waited for";
    case Moment::LockWaitInVain: return "while the lock is waited for in vain";
    case Moment::NewFileInPlace: return "as the new file takes its place";
    case Moment::NewFileRead: return "while the new file is read";
    case Moment::WaitShows: return "while the wait for the lock shows";
    }
    return "";
}

const char* wayName(Way w)
{
    switch (w) {
    case Way::CloseBox: return "the close box";
    case Way::AltF4: return "Alt+F4";
    case Way::FileExit: return "File -> Exit";
    case Way::Cancel: return "Cancel";
    case Way::Command: return "New Vehicle, then the Cancel its refusal names,";
    }
    return "";
}

// Whether the way stops the work with its Cancel, not the program's exit.
bool cancels(Way w) { return w == Way::Cancel || w == Way::Command; }

// The units of each kind of the V2 database: a few, or, where File -> Exit
// is chosen from the File menu opened while the units convert, enough for
// the menu to open meanwhile.
constexpr int kFewUnits = 20;
constexpr int kUnitsForTheMenu = 3000;
// How long the other program holds the lock after the input (where it lets
// go), and the wait's limit where it does not.
constexpr int kLockHeldAfterTheInputMs = 1500;
constexpr int kWaitLimitMs = 3000;
// The wait's limit once its window shows: far longer than a stop takes to
// end it.
constexpr int kShownWaitLimitMs = 20000;

// The progress calls passed on to the program's own indicators, with the
// seams the moments are found at: the conversion's progress window closing,
// the busy pointer of a file being read, and the wait's window for the lock
// shown and gone.
class SeamIndicators final : public WidgetIndicatorsSeams {
public:
    std::function<void()> conversionCloses;
    std::function<void()> busy;
    std::function<void(frmProg&)> waitShows;
    std::function<void()> waitEnds;

    void mouseBusy() override
    {
        if (busy)
            busy();
        WidgetIndicatorsSeams::mouseBusy();
    }
    void openProgress(const QString& title, const QString& info, int16_t maximum) override
    {
        title_ = title;
        WidgetIndicatorsSeams::openProgress(title, info, maximum);
        if (frmProg* shown = widgetIndicators().progressDialog(); shown && waitShows && isWait())
            waitShows(*shown);
    }
    void closeProgress() override
    {
        if (conversionCloses && title_ == QLatin1String("Converting"))
            std::exchange(conversionCloses, nullptr)();
        if (waitEnds && isWait())
            waitEnds();
        title_.clear();
        WidgetIndicatorsSeams::closeProgress();
    }

private:
    bool isWait() const { return title_ == QLatin1String("Database in use"); }
    QString title_;
};

// Messages that ask nothing come up on the screen, as the program shows
// them, and are answered by a click on their button through the X server
// once they are there (a message that waits is a window of its own, with
// the events it lets run); questions (the editors' "Save?", "Overwrite?")
// are answered Yes at once. Every one is recorded.
class MessagesOnScreen final : public UserPrompt {
public:
    explicit MessagesOnScreen(FakePrompt& fake) : fake_(fake), scope_(this) {}
    Answer message(Icon icon, const QString& title, const QString& text, Buttons buttons) override
    {
        if (buttons != Buttons::Ok)
            return fake_.message(icon, title, text, buttons);
        fake_.shown.push_back({icon, title, text, buttons, zWorkAtStake()});
        return boxes_.message(icon, title, text, buttons);
    }
    void beep() override {}

private:
    FakePrompt& fake_;
    MessageBoxPrompt boxes_;
    ScopedPrompt scope_;
};

bool onScreen(const QWidget* w) { return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

// Clicks the button of a message box through the X server once the box is
// on the screen.
void clickWhenShown(QPointer<QMessageBox> box)
{
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [box, timer] {
        if (!box) {
            timer->deleteLater();
            return;
        }
        QAbstractButton* button = box->buttons().value(0);
        if (!onScreen(box) || !button)
            return;
        const QPoint place = button->mapToGlobal(button->rect().center());
        if (!xShowsAt(box, place))
            return;
        timer->stop();
        timer->deleteLater();
        xClick(place);
    });
    timer->start();
}

// While the work is held: the window manager has handled the input and sent
// on what it sends for it; a round trip on the program's own connection
// then has the X server's events to the program read in, and the toolkit's
// reader thread is given the moment it takes to hand them on.
QString settle()
{
    if (!xWindowManagerSettled(static_cast<int>(timeLimitMs(10000))))
        return QStringLiteral("the window manager did not settle");
    (void)xFocus();
    QThread::msleep(static_cast<unsigned long>(timeLimitMs(200)));
    return QString();
}

// The main window given the keyboard by a click on its title bar (clear of
// other windows), waited for as the X server tells it.
QString focusMain(frmMain& main)
{
    const XTitleBar title = xTitleBar(&main);
    if (title.bar.isEmpty())
        return QStringLiteral("openbox drew no title bar on the main window");
    const QPoint place(title.bar.left() + title.bar.width() / 4, title.bar.center().y());
    if (!xShowsAt(&main, place))
        return QStringLiteral("another window covers the main window's title bar");
    if (!xClick(place))
        return QStringLiteral("the X server did not take the click on the title bar");
    for (int i = 0; i < 500; ++i) {
        if (xFocus() == xWindow(&main))
            return QString();
        QThread::msleep(10);
    }
    return QStringLiteral("the main window did not get the keyboard");
}

// What a case came to, as one line.
struct Outcome {
    bool written = false;     // the target holds the new database
    QString openAfter;        // the database open once the work returned
    QString savedIn[2];       // where each editor's unit is
    QString told;             // the messages from the work's end on, by title: text
    bool cancel = false;          // the user's Cancel, and the test's exit after it
    bool exitWentThrough = false; // the user's exit ended the program
    bool stoppedLogged = false;   // the log says what the exit stopped
    QString waitShown;            // the wait's window, where it showed: its title, then its text
    QString refusal;              // the refusal of the command chosen while the wait showed
    qint64 waitedMs = -1;         // from the first try for the lock to the wait's end (where it showed)
    QString line() const
    {
        QString wait;
        if (!waitShown.isEmpty())
            wait = QStringLiteral("; the wait showed '%1' and ended %2 ms after its first try").arg(waitShown).arg(waitedMs);
        if (!refusal.isEmpty())
            wait += QStringLiteral("; refused: '%1'").arg(refusal);
        return QStringLiteral("written %1, opened %2; 'Held Tank A' saved in %3; 'Held Tank B' saved in %4; told: "
                              "%5; %6%7")
            .arg(written ? QStringLiteral("yes") : QStringLiteral("no"), openAfter, savedIn[0], savedIn[1],
                 told.isEmpty() ? QStringLiteral("-") : told,
                 cancel            ? QStringLiteral("the test's exit after it")
                 : exitWentThrough ? QStringLiteral("the exit went through")
                                   : QStringLiteral("the exit was lost (the test's own ended the program)"),
                 wait);
    }
};

void stopOnX(const Case c)
{
    if (!onXSession())
        GTEST_SKIP() << "the child half of a StopBeforeOpenOnX test, run on a display of its own";
    ensureGuiApp();
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb"));
    const bool import = c.work == Work::Import;
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString units = folder.filePath(QStringLiteral("units.krd"));
    const QString source = folder.filePath(QStringLiteral("old.vdt"));
    const QString target = folder.filePath(import ? QStringLiteral("Imp.KRD") : QStringLiteral("old.krd"));
    ASSERT_TRUE(writeFile(units, vehicleColumns(5)));
    const int count = c.way == Way::FileExit ? kUnitsForTheMenu : kFewUnits;
    ASSERT_TRUE(writeFile(source, v2Source(count, count)));
    // The import's target: an older database the user agrees to overwrite.
    const QByteArray targetBefore = import ? namedVehicles(QStringLiteral("Old"), 3) : v1Database({}, {});
    ASSERT_TRUE(writeFile(target, targetBefore));
    StartedProgram program(folder.filePath(QStringLiteral("sheets.pdf")));
    ASSERT_TRUE(program.start());
    ProgramStartup& windows = program.windows();
    FakePrompt& prompts = program.prompts().fake;
    MessagesOnScreen messages(prompts);
    frmMain* main = program.main();
    main->zOpenDatabase(units);
    QMenu* file = main->menu(QStringLiteral("mnuFile"));
    QAction* exit = main->command(QStringLiteral("mnuFileExit"));
    ASSERT_TRUE(file && exit);

    // Two unsaved New Vehicle editors, in the screen's lower right corner,
    // clear of the main window and of the progress window over it.
    std::vector<QPointer<QWidget>> editors;
    const QRect screen = main->screen()->geometry();
    for (const char* name : {"Held Tank A", "Held Tank B"}) {
        QWidget* w = vehicleEditorFactory()->createVehicleEditor(zCreateVehicle(0, 1, 0), true);
        static_cast<frmVhl*>(w)->TName->setText(QLatin1String(name));
        const int back = static_cast<int>(editors.size()) * 40;
        w->move(screen.right() - w->width() - 40 + back, screen.bottom() - w->height() - 60 + back);
        w->show();
        editors.emplace_back(w);
    }
    for (const QPointer<QWidget>& w : editors)
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.data(), static_cast<int>(timeLimitMs(10000))));

    PrintWatch watch(main);
    watch.fromStart = true;
    std::function<void(QPointer<QMessageBox>)> refused; // the refusal of a command, once it shows
    // The file dialogs of the command: the V2 database and the new file's
    // name, or the file to upgrade. Messages are clicked once on the screen.
    watch.answer = [&](QDialog* d) {
        if (auto* files = qobject_cast<QFileDialog*>(d)) {
            files->selectFile(!import || files->acceptMode() == QFileDialog::AcceptSave ? target : source);
            QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
            return true;
        }
        if (auto* box = qobject_cast<QMessageBox*>(d)) {
            if (box->windowTitle() == workRunningTitle())
                refused(box);
            else
                clickWhenShown(box);
            return true;
        }
        return false;
    };

    // The input, made while the work is held at the moment.
    QString missed;
    bool held = false;
    size_t toldFrom = 0; // the messages from the moment on
    Outcome got;
    // The wait's window's Cancel, clicked where the X server shows it.
    const auto cancelTheWait = [&] {
        frmProg* progress = widgetIndicators().progressDialog();
        if (!progress)
            return QStringLiteral("no progress window at the moment");
        // The window manager maps the progress window whatever the
        // program does meanwhile: a quick conversion ends before it is on
        // the screen.
        QPushButton* cancel = progress->PButCancel();
        const QPoint place = cancel->mapToGlobal(cancel->rect().center());
        for (int i = 0; i < 500 && !xShowsAt(progress, place); ++i)
            QThread::msleep(10);
        return clickCancel(*progress);
    };
    // The refusal of the command chosen while the wait shows: once it is on
    // the screen (left up, as a user may leave it), the Cancel it names.
    refused = [&](QPointer<QMessageBox> box) {
        got.refusal = box->text();
        auto* timer = new QTimer;
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [&, box, timer] {
            if (box && !onScreen(box))
                return;
            timer->stop();
            timer->deleteLater();
            if (c.way == Way::Command) {
                missed = cancelTheWait();
                if (missed.isEmpty())
                    missed = settle();
            }
        });
        timer->start();
    };
    const auto hold = [&] {
        if (held)
            return;
        held = true;
        toldFrom = prompts.shown.size();
        switch (c.way) {
        case Way::CloseBox:
            missed = clickCloseBox(*main);
            break;
        case Way::AltF4:
            missed = focusMain(*main);
            if (missed.isEmpty()) {
                const std::unique_ptr<QProcess> typist = xType(0, QStringLiteral("{Alt+F4}"));
                typist->waitForFinished(static_cast<int>(timeLimitMs(10000)));
            }
            break;
        case Way::FileExit:
            if (QApplication::activePopupWidget() != file || !onScreen(file))
                missed = QStringLiteral("the File menu was not open at the moment");
            else if (!xClick(file->mapToGlobal(file->actionGeometry(exit).center())))
                missed = QStringLiteral("the X server did not take the click on Exit");
            break;
        case Way::Cancel:
            missed = cancelTheWait();
            break;
        case Way::Command: {
            // The wait's window comes up where it opens, clear of the
            // toolbar; the refusal then comes over the main window.
            QAction* newVehicle = main->command(QStringLiteral("butVHLNew"));
            QWidget* button = newVehicle ? main->TBarMain()->widgetForAction(newVehicle) : nullptr;
            if (!button) {
                missed = QStringLiteral("no New Vehicle on the toolbar");
                break;
            }
            CommandClick click(*main, *button);
            click.step();
            missed = click.missed();
            break;
        }
        }
        if (missed.isEmpty())
            missed = settle();
    };

    // File -> Exit: the File menu, opened with the mouse while the units
    // convert, stays open through the work's end.
    std::unique_ptr<WhileProgressShows> look;
    bool menuClicked = false;
    if (c.way == Way::FileExit)
        look = std::make_unique<WhileProgressShows>([&](frmProg& progress) {
            if (menuClicked || !progress.windowTitle().startsWith(QLatin1String("Converting")) || !onScreen(main))
                return;
            menuClicked = true;
            if (!xClick(main->menuBar()->mapToGlobal(main->menuBar()->actionGeometry(file->menuAction()).center())))
                missed = QStringLiteral("the X server did not take the click on File");
        });

    // The seams: the progress window's close, the database lock, the new
    // file's move into place, the busy pointer of its reading.
    SeamIndicators seams;
    setIndicators(&seams);
    bool inPlace = false;
    if (c.moment == Moment::ProgressCloses)
        seams.conversionCloses = hold;
    // The wait for the lock, from its first try to its window's end.
    QElapsedTimer sinceStart;
    sinceStart.start();
    qint64 firstTryMs = -1;
    seams.waitShows = [&](frmProg& wait) {
        got.waitShown = wait.windowTitle() + QStringLiteral(": ") + wait.LInfo()->text();
        if (c.moment == Moment::WaitShows)
            hold();
    };
    seams.waitEnds = [&] {
        if (got.waitedMs < 0 && firstTryMs >= 0)
            got.waitedMs = sinceStart.elapsed() - firstTryMs;
    };
    seams.busy = [&] {
        if (c.moment == Moment::NewFileRead && inPlace)
            hold();
    };
    // Another program holds the lock on the target from the start, and
    // lets go a while after the input (or never).
    const QByteArray targetName = QFile::encodeName(target);
    int otherProgram = -1;
    const bool waitShows = c.moment == Moment::WaitShows;
    const qint64 waitLimitMs = timeLimitMs(waitShows ? kShownWaitLimitMs : kWaitLimitMs);
    if (c.moment == Moment::LockWait || c.moment == Moment::LockWaitInVain || waitShows) {
        otherProgram = ::open(targetName.constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(otherProgram, 0);
        ASSERT_EQ(::flock(otherProgram, LOCK_EX | LOCK_NB), 0);
        DatabaseLock::setWaitLimit(static_cast<int>(waitLimitMs));
    }
    const auto letGo = [&] {
        if (otherProgram >= 0)
            ::close(std::exchange(otherProgram, -1));
    };
    FileWriteOps ops;
    ops.lock = [&](int fd, int operation) {
        const int r = ::flock(fd, operation);
        const int e = errno;
        struct stat locked {};
        struct stat named {};
        if (r != 0 && e == EWOULDBLOCK && otherProgram >= 0 && firstTryMs < 0 && ::fstat(fd, &locked) == 0
            && ::stat(targetName.constData(), &named) == 0 && zSameFile(locked, named)) {
            firstTryMs = sinceStart.elapsed();
            if (!waitShows) {
                hold();
                if (c.moment == Moment::LockWait)
                    QTimer::singleShot(static_cast<int>(timeLimitMs(kLockHeldAfterTheInputMs)), letGo);
            }
        }
        errno = e;
        return r;
    };
    ops.rename = [&](int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
        const int r = ::renameat2(fromDir, from, toDir, to, flags);
        const int e = errno;
        if (r == 0 && !inPlace && QFileInfo(QFile::decodeName(to)).fileName() == QFileInfo(target).fileName()) {
            inPlace = true;
            if (c.moment == Moment::NewFileInPlace)
                hold();
        }
        errno = e;
        return r;
    };
    setFileWriteOps(ops);

    // The command from the main window once its main loop runs; then the
    // program is left as the user leaves it: where the user's exit does not
    // end it (a Cancel, or an exit that was lost), the test's own exit does,
    // after a while.
    bool testsExit = false;
    QTimer::singleShot(0, [&] {
        main->command(QLatin1String(import ? "mnuFileOpenV2" : "mnuFileUpgDB"))->trigger();
        look.reset();
        setFileWriteOps({});
        setIndicators(nullptr);
        got.openAfter = QFileInfo(gOpenDBFile).fileName();
        QTimer::singleShot(cancels(c.way) ? 0 : static_cast<int>(timeLimitMs(5000)), main, [&] {
            testsExit = true;
            main->close();
        });
    });
    const int result = runMainLoop(windows);
    letGo();
    DatabaseLock::setWaitLimit(10000);
    setFileWriteOps({});
    setIndicators(nullptr);
    EXPECT_EQ(result, 0);

    const QByteArray targetAfter = readFile(target);
    got.written = import ? targetAfter.contains("Vdt 1") : targetAfter.mid(30, 2) == QByteArray::fromHex("0200");
    const QByteArray unitsAfter = readFile(units);
    for (int i = 0; i < 2; ++i) {
        const QByteArray name = i == 0 ? "Held Tank A" : "Held Tank B";
        QStringList in;
        if (unitsAfter.contains(name))
            in << QStringLiteral("units.krd");
        if (targetAfter.contains(name))
            in << QFileInfo(target).fileName();
        got.savedIn[i] = in.isEmpty() ? QStringLiteral("nothing") : in.join(QLatin1Char('+'));
    }
    QStringList told;
    for (size_t i = toldFrom; i < prompts.shown.size(); ++i) {
        const auto& m = prompts.shown[i];
        if (m.buttons == UserPrompt::Buttons::Ok)
            told << m.title + QStringLiteral(": ") + m.text;
    }
    got.told = told.join(QStringLiteral(" | ")).replace(QDir::toNativeSeparators(folder.path()), QStringLiteral("<folder>"));
    got.cancel = cancels(c.way);
    got.exitWentThrough = !got.cancel && !testsExit;
    const QString log = QString::fromLatin1(readFile(gLogFile()));
    got.stoppedLogged = log.contains(import ? QStringLiteral("The import was stopped") : QStringLiteral("The upgrade was stopped"));
    const std::string line = got.line().toStdString();
    std::printf("measured: %s, %s %s: %s%s\n", import ? "import" : "upgrade", wayName(c.way), momentName(c.moment),
                line.c_str(), got.stoppedLogged ? "; the log says what the exit stopped" : "");

    ASSERT_TRUE(missed.isEmpty()) << missed.toStdString();
    ASSERT_TRUE(held) << "the work never came to the moment";
    // The new file is written whole where the input came once it was in
    // place; never before.
    const bool written = c.moment == Moment::NewFileInPlace || c.moment == Moment::NewFileRead;
    EXPECT_EQ(got.written, written);
    if (!written) {
        EXPECT_EQ(targetAfter, targetBefore) << "the target is not as it was";
    }
    // The database the user works in stays open, and takes both editors'
    // units at the exit.
    EXPECT_EQ(got.openAfter, QStringLiteral("units.krd"));
    EXPECT_EQ(got.savedIn[0], QStringLiteral("units.krd"));
    EXPECT_EQ(got.savedIn[1], QStringLiteral("units.krd"));
    // The user's exit ended the program; a complete new file that was not
    // opened is named, and nothing else is said.
    if (!got.cancel) {
        EXPECT_TRUE(got.exitWentThrough) << "the program stayed after the user's exit";
        EXPECT_TRUE(watch.closeAtMs >= 0);
    }
    const QString notOpened = (import ? QStringLiteral("Not opened: The new database '")
                                      : QStringLiteral("Not opened: The upgraded database '"))
        + QStringLiteral("<folder>") + QDir::separator() + QFileInfo(target).fileName()
        + QStringLiteral("' was written whole before you asked to stop; it was not opened. The database open is still "
                         "'<folder>")
        + QDir::separator() + QStringLiteral("units.krd'.");
    EXPECT_EQ(got.told, written ? notOpened : QString());
    // An exit that stopped the work before anything was written says so in
    // the log (and would have said so, had an editor's "Save?" kept the
    // program open).
    if (!written && !got.cancel) {
        EXPECT_TRUE(got.stoppedLogged) << log.toStdString();
    }
    // The wait says what it waits for, and a stop ends it at once, far from
    // its limit; a command chosen meanwhile is refused naming the Cancel
    // that is there.
    if (waitShows) {
        EXPECT_EQ(got.waitShown,
                  QStringLiteral("Database in use: Another program is using the database. Waiting until it has "
                                 "finished..."));
        EXPECT_GE(got.waitedMs, 0) << "the wait never ended";
        EXPECT_LT(got.waitedMs, waitLimitMs / 2) << "the wait went on toward its limit after the stop";
    }
    if (c.way == Way::Command) {
        EXPECT_EQ(got.refusal, (import ? QStringLiteral("Open V2 Database") : QStringLiteral("Upgrade Existing v3 Database"))
                                   + QStringLiteral(" is running. Wait until it has finished, or stop it with Cancel in "
                                                    "its progress window, and then try again."));
    }
    // Nothing of the work's is left beside the files.
    QStringList others = QDir(folder.path()).entryList(QDir::Files | QDir::Hidden | QDir::System);
    for (const char* kept : {"units.krd", "old.vdt", "Imp.KRD", "old.krd", "sheets.pdf"})
        others.removeAll(QLatin1String(kept));
    if (!import && written)
        others.removeAll(QStringLiteral("old.krd.v1.bak"));
    EXPECT_TRUE(others.isEmpty()) << others.join(QStringLiteral(", ")).toStdString();
}

TEST(StopBeforeOpenOnXChild, ImportCloseBoxAsTheProgressWindowCloses)
{
    stopOnX({Work::Import, Moment::ProgressCloses, Way::CloseBox});
}
TEST(StopBeforeOpenOnXChild, ImportCancelAsTheProgressWindowCloses)
{
    stopOnX({Work::Import, Moment::ProgressCloses, Way::Cancel});
}
TEST(StopBeforeOpenOnXChild, ImportAltF4WhileTheLockIsWaitedFor) { stopOnX({Work::Import, Moment::LockWait, Way::AltF4}); }
TEST(StopBeforeOpenOnXChild, ImportFileExitWhileTheLockIsWaitedFor)
{
    stopOnX({Work::Import, Moment::LockWait, Way::FileExit});
}
TEST(StopBeforeOpenOnXChild, ImportAltF4WhileTheLockIsWaitedForInVain)
{
    stopOnX({Work::Import, Moment::LockWaitInVain, Way::AltF4});
}
TEST(StopBeforeOpenOnXChild, ImportAltF4AsTheNewFileTakesItsPlace)
{
    stopOnX({Work::Import, Moment::NewFileInPlace, Way::AltF4});
}
TEST(StopBeforeOpenOnXChild, ImportCloseBoxWhileTheNewFileIsRead)
{
    stopOnX({Work::Import, Moment::NewFileRead, Way::CloseBox});
}
TEST(StopBeforeOpenOnXChild, ImportAltF4WhileTheNewFileIsRead) { stopOnX({Work::Import, Moment::NewFileRead, Way::AltF4}); }
TEST(StopBeforeOpenOnXChild, ImportFileExitWhileTheNewFileIsRead)
{
    stopOnX({Work::Import, Moment::NewFileRead, Way::FileExit});
}
TEST(StopBeforeOpenOnXChild, UpgradeCloseBoxWhileTheLockIsWaitedFor)
{
    stopOnX({Work::Upgrade, Moment::LockWait, Way::CloseBox});
}
TEST(StopBeforeOpenOnXChild, UpgradeAltF4WhileTheLockIsWaitedForInVain)
{
    stopOnX({Work::Upgrade, Moment::LockWaitInVain, Way::AltF4});
}
TEST(StopBeforeOpenOnXChild, UpgradeCloseBoxAsTheNewFileTakesItsPlace)
{
    stopOnX({Work::Upgrade, Moment::NewFileInPlace, Way::CloseBox});
}
TEST(StopBeforeOpenOnXChild, UpgradeAltF4WhileTheNewFileIsRead)
{
    stopOnX({Work::Upgrade, Moment::NewFileRead, Way::AltF4});
}
TEST(StopBeforeOpenOnXChild, ImportCancelWhileTheWaitShows) { stopOnX({Work::Import, Moment::WaitShows, Way::Cancel}); }
TEST(StopBeforeOpenOnXChild, ImportAltF4WhileTheWaitShows) { stopOnX({Work::Import, Moment::WaitShows, Way::AltF4}); }
TEST(StopBeforeOpenOnXChild, ImportCommandThenCancelWhileTheWaitShows)
{
    stopOnX({Work::Import, Moment::WaitShows, Way::Command});
}
TEST(StopBeforeOpenOnXChild, UpgradeCancelWhileTheWaitShows) { stopOnX({Work::Upgrade, Moment::WaitShows, Way::Cancel}); }
TEST(StopBeforeOpenOnXChild, UpgradeCloseBoxWhileTheWaitShows)
{
    stopOnX({Work::Upgrade, Moment::WaitShows, Way::CloseBox});
}
TEST(StopBeforeOpenOnXChild, UpgradeCommandThenCancelWhileTheWaitShows)
{
    stopOnX({Work::Upgrade, Moment::WaitShows, Way::Command});
}

#endif

} // namespace
