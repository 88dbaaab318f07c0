// Vehicle -> Open with every row chosen, on a real X server under openbox:
// after Yes to "… fill the screen. Open the other … as well?" the progress
// window stays above the editors the work opens, with the keyboard, so that
// its Cancel clicked 0.2 to 1.5 s after it came up, or Escape typed then,
// stops the opening at once; the editors take the keyboard only once the
// work has ended, the last one opened. The progress window belongs to the
// main window (openbox keeps it over the main window), not to the program's
// hidden leader window. (Each new editor came up over the progress window
// and took the keyboard: the click meant for Cancel landed in an editor, and
// the opening went on through every vehicle.)
//
// While the editors open after Yes, an editor's Print clicked is refused with
// the non-modal message that names the opening: no sheet is printed, and the
// opening keeps its progress window: its Cancel clicked then still stops it,
// and the main window's close box clicked then ends the opening at once and
// the program as soon as it has. The close box clicked before the question
// (no progress window yet) stops the opening as well: no editor opens after
// it, and the program ends. (The Print took the opening's progress window
// over and deleted it once its sheet was saved: the opening went on with no
// window and no Cancel, and the close box ended the program only once every
// editor was open. The close box before the question closed the main window
// and the editors at once and the opening went on without them.)
//
// Each parent test starts Xvfb and openbox and runs its child half
// (OpenManyOnXChild, kept out of the list of tests) on that display in a
// process of its own.
#include "real_editors_on_x.h"

#include "core/indicators.h"
#include "core/ui/messageboxprompt.h"
#include "core/ui/progressdialog.h"
#include "core/ui/widgetindicators.h"
#include "printing/ui/printdialogs.h"
#include "printing/ui/registerprinting.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <optional>
#include <set>
#include <string>

using namespace korvath;
using namespace korvath::test;

namespace {

// ---- the parent halves --------------------------------------------------------

void runOnXServer(XSession::Manager manager, const char* child)
{
    ensureGuiApp();
    runChildHalf(manager, QStringLiteral("OpenManyOnXChild.") + QLatin1String(child), 180000);
}

void runOnOpenbox(const char* child) { runOnXServer(XSession::Manager::Openbox, child); }

TEST(OpenManyOnX, CancelClickedAfterYesStopsTheOpening) { runOnOpenbox("CancelClickedAfterYesStopsTheOpening"); }

TEST(OpenManyOnX, EscapeTypedAfterYesStopsTheOpening) { runOnOpenbox("EscapeTypedAfterYesStopsTheOpening"); }

// Openbox gives no new window the keyboard while the user works in another
// one; a window manager that activates every new window (the stand-in's
// second mode) leaves it only where the window asks it to: the editors the
// work opens must ask, or each takes the keyboard from the progress window
// and comes up over its Cancel.
TEST(OpenManyOnX, TheEditorsTheWorkOpensAskToBeShownWithoutTheKeyboard)
{
    runOnXServer(XSession::Manager::StandInActivatingNewWindows, "TheEditorsTheWorkOpensAskToBeShownWithoutTheKeyboard");
}

TEST(OpenManyOnX, AnEditorsPrintIsRefusedAndTheOpeningsCancelStillStopsIt)
{
    runOnOpenbox("AnEditorsPrintIsRefusedAndTheOpeningsCancelStillStopsIt");
}

TEST(OpenManyOnX, AnEditorsPrintIsRefusedAndTheCloseBoxEndsTheOpeningAndTheProgram)
{
    runOnOpenbox("AnEditorsPrintIsRefusedAndTheCloseBoxEndsTheOpeningAndTheProgram");
}

TEST(OpenManyOnX, TheCloseBoxBeforeTheQuestionStopsTheOpeningAndEndsTheProgram)
{
    runOnOpenbox("TheCloseBoxBeforeTheQuestionStopsTheOpeningAndEndsTheProgram");
}

// ---- the child halves -----------------------------------------------------------

#if KORVATH_HAVE_XCB

constexpr int kUnits = 150;
// The units chosen where the user's input meets other work (an editor's
// Print, the program's exit): KORVATH_OPEN_MANY_UNITS where that is set,
// else 400.
int unitsChosenForMany()
{
    const int asked = qEnvironmentVariableIntValue("KORVATH_OPEN_MANY_UNITS");
    return asked > 0 ? asked : 400;
}
// The close box before the question is clicked as this editor comes up.
constexpr int kEditorsBeforeTheCloseBox = 3;

// How the user stops the opening.
enum class Stop { ClickCancel, TypeEscape, ClickCloseBox };

struct Scenario {
    Stop stop = Stop::ClickCancel;
    int delayMs = 0;            // after Yes
    bool printFirst = false;    // an editor's Print clicked first, after Yes
    bool beforeQuestion = false; // the input comes before the screenful question
};

// What one try saw.
struct Try {
    int atQuestion = -1; // editors open when the question came
    int atInput = -1;    // when the X server took the click or the key
    int atEnd = -1;      // when the opening ended
    qint64 endedAfterMs = -1; // after the input
    qint64 unloadedAfterMs = -1; // the program's exit made, after the input (close box)
    bool belongsToMain = false;     // the progress window transient for the main window
    bool cancelShown = false;       // the X server showed Cancel where it was clicked
    bool keyboardWithProgress = false; // the X server gave the progress window the keyboard
    bool lastEditorHasKeyboard = false; // once the opening ended
    int editorsGivenTheKeyboard = 0;    // by the X server while the progress window was up
    bool printClicked = false;          // an editor's Print took the click
    QString refusal;                    // the message shown for it, on the screen
    bool progressAfterPrint = false;    // the opening's progress window still up after it
    int sheets = 0;                     // sheet files written
    bool askedAfterInput = false;       // a question came after the input
    QStringList messages;               // other windows that waited for an answer
    QString missed;                     // why the input could not be made

    int openedAfterInput() const { return atEnd - atInput; }
};

// The times the X server gave the keyboard to an editor the work opened
// while its progress window was on the screen (an editor that takes it, even
// for a moment before the window manager hands it back, takes the keys meant
// for the progress window's Cancel and Escape). The editors of the first
// screenful, opened before the question, are not the work's: the program
// takes the word of the X server about them late on a busy machine.
class EditorsGivenTheKeyboard final : public QAbstractNativeEventFilter {
public:
    EditorsGivenTheKeyboard() { qApp->installNativeEventFilter(this); }
    ~EditorsGivenTheKeyboard() override { qApp->removeNativeEventFilter(this); }
    EditorsGivenTheKeyboard(const EditorsGivenTheKeyboard&) = delete;
    EditorsGivenTheKeyboard& operator=(const EditorsGivenTheKeyboard&) = delete;

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        const auto* event = static_cast<const xcb_generic_event_t*>(message);
        if (type != "xcb_generic_event_t" || (event->response_type & 0x7f) != XCB_FOCUS_IN)
            return false;
        const auto* in = reinterpret_cast<const xcb_focus_in_event_t*>(event);
        frmProg* progress = widgetIndicators().progressDialog();
        if (in->detail == XCB_NOTIFY_DETAIL_POINTER || !progress || !progress->isVisible())
            return false;
        for (const QWidget* window : loadedWindows())
            if (qobject_cast<const frmVhl*>(window) && window->internalWinId()
                && in->event == static_cast<xcb_window_t>(window->internalWinId()) && !before.contains(window))
                ++count;
        return false;
    }

    int count = 0;
    QSet<const QWidget*> before; // the editors open when the question came
};

// Every sheet into a PDF file in a folder of the test's own.
class SheetsInto final : public printing::PrintDialogs {
public:
    explicit SheetsInto(const QString& folder) : folder_(folder) { printing::setPrintDialogs(this); }
    ~SheetsInto() override { printing::setPrintDialogs(nullptr); }
    SheetsInto(const SheetsInto&) = delete;
    SheetsInto& operator=(const SheetsInto&) = delete;
    std::optional<printing::SystemPrintChoice> systemPrintDialog(QWidget*, const QString&) override
    {
        printing::SystemPrintChoice choice;
        choice.pdfFile = QDir(folder_).filePath(QStringLiteral("sheet.pdf"));
        return choice;
    }
    QString pdfFileName(QWidget*, const QString&) override { return QDir(folder_).filePath(QStringLiteral("sheet.pdf")); }
    int written() const { return static_cast<int>(QDir(folder_).entryList({QStringLiteral("*.pdf")}, QDir::Files).size()); }

private:
    QString folder_;
};

bool onScreen(const QWidget* w) { return w && w->isVisible() && w->windowHandle() && w->windowHandle()->isExposed(); }

class OpenManyOnXChild : public RealEditorsOnX {
protected:
    void SetUp() override
    {
        RealEditorsOnX::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        ASSERT_NO_FATAL_FAILURE(openManyUnits(kUnits));
        setIndicators(&widgetIndicators());
        // The main window halfway down the screen: a screenful below it is a
        // dozen editors, not seventy, and a try takes a moment.
        atTop = main->pos();
        const QPoint lower = atTop + QPoint(0, 450);
        main->move(lower);
        ASSERT_TRUE(QTest::qWaitFor([&] { return main->pos() == lower; }, timeLimitMs(5000)));
    }
    QPoint atTop; // where the main window was put first
    void TearDown() override
    {
        setIndicators(nullptr);
        frmVhl::setPrintFunction({});
        frmFtr::setPrintRoutine({});
        RealEditorsOnX::TearDown();
    }

    static int vehicleEditors() { return static_cast<int>(editors<frmVhl>().size()); }

    // The refusal on the screen ("Work in progress"), if any.
    static QMessageBox* refusalShown()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w);
                box && box->windowTitle() == QLatin1String("Work in progress") && onScreen(box))
                return box;
        return nullptr;
    }

    // Vehicle -> Open with every row chosen; the user's input as scenario
    // says: Yes clicked on the screenful question, delayMs after the progress
    // window came up an editor's Print clicked first where it says so, then
    // the opening stopped as it says (the close box: also before the
    // question).
    Try openAndStop(const Scenario& scenario)
    {
        Try seen;
        MessageBoxPrompt boxes;
        const ScopedPrompt onScreenPrompt(&boxes);
        std::optional<SheetsInto> sheets;
        if (scenario.printFirst) {
            sheets.emplace(scratch.path());
            printing::registerPrinting(*main);
        }
        bool unloaded = false;
        QElapsedTimer clock;
        clock.start();
        qint64 yesAt = -1, visibleAt = -1, upAt = -1, inputAt = -1, unloadedAt = -1, printAt = -1;
        EditorsGivenTheKeyboard keyboard;
        QObject::connect(main.get(), &frmMain::unloaded, main.get(), [&] {
            unloaded = true;
            unloadedAt = clock.elapsed();
        });
        onNextModal([](QWidget* dialog) {
            auto* list = dialog->findChild<QTreeWidget*>();
            ASSERT_NE(list, nullptr);
            list->selectAll();
            QTest::keyClick(list, Qt::Key_Return);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "Return left the list open";
                static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
            }
        });
        std::set<frmVhl*> watched; // the editors whose Print was clicked
        enum class Stage { Question, Up, Print, Refusal, Stop, Done };
        Stage stage = scenario.beforeQuestion ? Stage::Stop : Stage::Question;
        std::unique_ptr<QProcess> typist;
        const auto stopNow = [&] {
            frmProg* progress = widgetIndicators().progressDialog();
            if (scenario.stop == Stop::ClickCloseBox) {
                const XTitleBar title = xTitleBar(main.get());
                if (title.closeBox.isEmpty() || !xShowsAt(main.get(), title.closeBox.center())) {
                    seen.missed = QStringLiteral("the main window's close box is not on the screen");
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (w->isVisible() && w->frameGeometry().contains(title.closeBox.center()))
                            seen.missed += QStringLiteral(" (%1 \"%2\" covers it)").arg(QString::fromLatin1(w->metaObject()->className()), w->windowTitle());
                    return;
                }
                EXPECT_TRUE(xClick(title.closeBox.center()));
            } else if (!progress || !progress->isVisible()) {
                seen.missed = QStringLiteral("the opening has no progress window to stop it with");
                return;
            } else {
                seen.belongsToMain = xTransientFor(progress) == xWindow(main.get());
                seen.keyboardWithProgress = xFocus() == xWindow(progress);
                const QPoint cancel = centreOf(progress->PButCancel());
                seen.cancelShown = xShowsAt(progress, cancel);
                if (scenario.stop == Stop::ClickCancel) {
                    EXPECT_TRUE(xClick(cancel));
                } else {
                    typist = xType(0, QStringLiteral("{Escape}"));
                    EXPECT_TRUE(typist->waitForFinished());
                }
            }
            seen.atInput = vehicleEditors();
            inputAt = clock.elapsed();
        };
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            // A question after the input (the opening went on to it) is
            // answered No, and another window that waits for an answer after
            // the Print's click is closed (noted), so that the try ends.
            if (auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                onScreen(modal) && !qobject_cast<frmProg*>(modal) && (inputAt >= 0 || printAt >= 0)) {
                auto* box = qobject_cast<QMessageBox*>(modal);
                if (QAbstractButton* no = box ? box->button(QMessageBox::No) : nullptr; no && inputAt >= 0) {
                    seen.askedAfterInput = true;
                    no->click();
                } else if (!no) {
                    seen.messages << modal->windowTitle();
                    modal->done(QDialog::Rejected);
                }
                return;
            }
            frmProg* progress = widgetIndicators().progressDialog();
            switch (stage) {
            case Stage::Question: {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!onScreen(box))
                    return;
                seen.atQuestion = vehicleEditors();
                for (const frmVhl* editor : editors<frmVhl>())
                    keyboard.before.insert(editor);
                stage = Stage::Up;
                EXPECT_TRUE(xClick(centreOf(box->button(QMessageBox::Yes))));
                yesAt = clock.elapsed();
                return;
            }
            case Stage::Up: {
                if (!progress || !progress->isVisible()) {
                    // The question asks in a loop of its own, which no wait
                    // of this test ends: a click on Yes that the window
                    // system did not pass on (on a busy machine) is given
                    // again.
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    if (box && clock.elapsed() - yesAt > 3000) {
                        EXPECT_TRUE(xClick(centreOf(box->button(QMessageBox::Yes))));
                        yesAt = clock.elapsed();
                    }
                    return;
                }
                if (visibleAt < 0)
                    visibleAt = clock.elapsed();
                // The user acts delayMs after the progress window came up:
                // once the X server shows its Cancel and gives it the
                // keyboard (on a busy machine the window manager takes its
                // time over that, while the editors open). From then on,
                // no editor the work opens may cover it or take the
                // keyboard.
                // (A window that never comes up so is acted on after a
                // while all the same, and the test fails below, rather than
                // waiting for every editor.)
                if ((!xShowsAt(progress, centreOf(progress->PButCancel())) || xFocus() != xWindow(progress))
                    && clock.elapsed() - visibleAt < timeLimitMs(5000))
                    return;
                upAt = clock.elapsed();
                stage = scenario.printFirst ? Stage::Print : Stage::Stop;
                return;
            }
            case Stage::Print: {
                // The Print of the editor opened last of those whose Print
                // the X server shows; tried again should a new editor have
                // come over it before the click.
                if (!progress || !progress->isVisible() || clock.elapsed() - upAt < scenario.delayMs)
                    return;
                if (seen.printClicked) {
                    stage = Stage::Refusal;
                    return;
                }
                if (printAt >= 0 && clock.elapsed() - printAt < 300)
                    return;
                const auto opened = editors<frmVhl>();
                const auto shown = std::find_if(opened.rbegin(), opened.rend(), [](frmVhl* e) {
                    return onScreen(e) && xShowsAt(e, centreOf(e->PButPrint));
                });
                if (shown == opened.rend())
                    return;
                frmVhl* editor = *shown;
                if (watched.insert(editor).second)
                    QObject::connect(editor->PButPrint, &QPushButton::clicked, editor, [&] { seen.printClicked = true; });
                EXPECT_TRUE(xClick(centreOf(editor->PButPrint)));
                printAt = clock.elapsed();
                return;
            }
            case Stage::Refusal:
                // The refusal on the screen; where none comes, the Print's
                // own work had its way (a limit, for that failure only).
                if (QMessageBox* box = refusalShown()) {
                    seen.refusal = box->text();
                } else if (clock.elapsed() - printAt < timeLimitMs(3000)) {
                    return;
                }
                seen.progressAfterPrint = progress && progress->isVisible();
                seen.sheets = sheets ? sheets->written() : 0;
                stage = Stage::Stop;
                return;
            case Stage::Stop:
                if (scenario.beforeQuestion ? vehicleEditors() < kEditorsBeforeTheCloseBox || !onScreen(main.get())
                                            : clock.elapsed() - upAt < scenario.delayMs)
                    return;
                stage = Stage::Done;
                stopNow();
                return;
            case Stage::Done:
                return;
            }
        });
        watch.start(5);
        main->command(QStringLiteral("mnuVhlOpen"))->trigger();
        const qint64 endedAt = clock.elapsed();
        seen.editorsGivenTheKeyboard = keyboard.count;
        seen.atEnd = vehicleEditors();
        if (inputAt >= 0)
            seen.endedAfterMs = endedAt - inputAt;
        if (scenario.stop == Stop::ClickCloseBox) {
            // The program's exit, once the work has returned.
            QTest::qWaitFor([&] { return unloaded; }, timeLimitMs(30000));
            watch.stop();
            if (unloaded && inputAt >= 0)
                seen.unloadedAfterMs = unloadedAt - inputAt;
            return seen;
        }
        watch.stop();
        const auto opened = editors<frmVhl>();
        if (!opened.empty()) {
            QWidget* last = opened.back();
            seen.lastEditorHasKeyboard =
                QTest::qWaitFor([&] { return xFocus() == xWindow(last); }, timeLimitMs(5000));
        }
        for (frmVhl* e : opened)
            delete e;
        QCoreApplication::processEvents();
        backToMain();
        return seen;
    }

    static const char* stopName(Stop stop)
    {
        switch (stop) {
        case Stop::ClickCancel:
            return "Cancel clicked";
        case Stop::TypeEscape:
            return "Escape typed";
        case Stop::ClickCloseBox:
            return "the close box clicked";
        }
        return "";
    }

    void measured(const Scenario& scenario, const Try& t, int units)
    {
        QString what = QStringLiteral("%1 %2: %3 editors opened after it (%4 at the question, %5 at the input, %6 at "
                                      "the end, of %7), the opening ended %8 ms after it")
                           .arg(QLatin1String(stopName(scenario.stop)),
                                scenario.beforeQuestion ? QStringLiteral("before the question")
                                                        : QStringLiteral("%1 ms after the progress window came up")
                                                              .arg(scenario.delayMs))
                           .arg(t.openedAfterInput())
                           .arg(t.atQuestion)
                           .arg(t.atInput)
                           .arg(t.atEnd)
                           .arg(units)
                           .arg(t.endedAfterMs);
        if (scenario.stop == Stop::ClickCloseBox)
            what += QStringLiteral(", the program's exit made %1 ms after it").arg(t.unloadedAfterMs);
        else
            what += QStringLiteral("; Cancel %1, the keyboard %2; an editor given the keyboard %3 times")
                        .arg(QLatin1String(t.cancelShown ? "on top" : "covered"),
                             QLatin1String(t.keyboardWithProgress ? "with the progress window" : "elsewhere"))
                        .arg(t.editorsGivenTheKeyboard);
        if (scenario.printFirst)
            what = QStringLiteral("an editor's Print %1 (%2, %3 sheets, the opening's progress window %4 after it), then ")
                       .arg(QLatin1String(t.printClicked ? "clicked" : "never clicked"),
                            t.refusal.isEmpty() ? QStringLiteral("no refusal")
                                                : QStringLiteral("refused: \"") + t.refusal + QLatin1Char('"'))
                       .arg(t.sheets)
                       .arg(QLatin1String(t.progressAfterPrint ? "up" : "gone"))
                   + what;
        if (t.askedAfterInput)
            what += QStringLiteral("; a question came after the input");
        if (!t.messages.isEmpty())
            what += QStringLiteral("; windows that waited: ") + t.messages.join(QStringLiteral(", "));
        if (!t.missed.isEmpty())
            what += QStringLiteral("; ") + t.missed;
        std::printf("measured: %s\n", qPrintable(what));
    }

    // activates: whether the window manager grants the program's request to
    // activate a window (the last editor, once the work has ended).
    void stopsTheOpening(Stop stop, std::initializer_list<int> delaysMs, bool activates = true)
    {
        for (const int delayMs : delaysMs) {
            SCOPED_TRACE(std::to_string(delayMs) + " ms after the progress window came up");
            const Scenario scenario{stop, delayMs};
            const Try t = openAndStop(scenario);
            measured(scenario, t, kUnits);
            ASSERT_TRUE(t.missed.isEmpty()) << t.missed.toStdString();
            ASSERT_GT(t.atQuestion, 0) << "no question";
            ASSERT_GE(t.atInput, 0) << "the opening ended before the input";
            EXPECT_TRUE(t.belongsToMain);
            EXPECT_TRUE(t.cancelShown) << "an editor covers Cancel";
            EXPECT_TRUE(t.keyboardWithProgress) << "an editor took the keyboard";
            EXPECT_EQ(t.editorsGivenTheKeyboard, 0) << "an editor opened by the work took the keyboard";
            // Stopped at once: the editor being opened as the input came
            // may still open.
            EXPECT_LE(t.openedAfterInput(), 1);
            if (activates) {
                EXPECT_TRUE(t.lastEditorHasKeyboard);
            }
        }
    }

    // The input where another piece of work, or the exit, meets the opening
    // of many editors.
    void stopsTheOpeningOfMany(const Scenario& scenario)
    {
        const int units = unitsChosenForMany();
        ASSERT_NO_FATAL_FAILURE(openManyUnits(units));
        // The main window at the top of the screen, where the editors,
        // cascading below it and starting again below it once they reach
        // the screen's foot, leave its title bar and close box free.
        main->move(atTop);
        ASSERT_TRUE(QTest::qWaitFor([&] { return main->pos() == atTop; }, timeLimitMs(5000)));
        const Try t = openAndStop(scenario);
        measured(scenario, t, units);
        ASSERT_TRUE(t.missed.isEmpty()) << t.missed.toStdString();
        if (scenario.printFirst) {
            // The Print refused with the message that names the opening,
            // which does not wait: no sheet, and the opening keeps its
            // progress window.
            ASSERT_TRUE(t.printClicked) << "the editor's Print never took the click";
            EXPECT_EQ(t.refusal, QStringLiteral("Open Vehicle is running. Wait until it has finished, or stop it "
                                                "with Cancel in its progress window, and then try again."));
            EXPECT_EQ(t.sheets, 0);
            EXPECT_TRUE(t.progressAfterPrint) << "the Print took the opening's progress window";
        }
        if (!scenario.beforeQuestion)
            ASSERT_GT(t.atQuestion, 0) << "no question";
        else
            EXPECT_EQ(t.atQuestion, -1) << "the question came before the input";
        ASSERT_GE(t.atInput, 0) << "the opening ended before the input";
        if (scenario.stop == Stop::ClickCancel)
            EXPECT_TRUE(t.cancelShown) << "another window covers Cancel";
        // Stopped at once: the editor being opened as the input came may
        // still open; nothing more is asked.
        EXPECT_LE(t.openedAfterInput(), 1);
        EXPECT_FALSE(t.askedAfterInput);
        EXPECT_TRUE(t.messages.isEmpty()) << t.messages.join(QStringLiteral(", ")).toStdString();
        if (scenario.stop == Stop::ClickCloseBox) {
            // The program ends as soon as the opening has (a guard only: the
            // bound is the count above).
            EXPECT_GE(t.unloadedAfterMs, 0) << "the program did not end";
            EXPECT_LT(t.unloadedAfterMs, timeLimitMs(15000));
        }
    }
};

TEST_F(OpenManyOnXChild, CancelClickedAfterYesStopsTheOpening)
{
    stopsTheOpening(Stop::ClickCancel, {200, 800, 1500});
}

TEST_F(OpenManyOnXChild, EscapeTypedAfterYesStopsTheOpening) { stopsTheOpening(Stop::TypeEscape, {500}); }

// Under the stand-in that activates new windows and grants no request.
TEST_F(OpenManyOnXChild, TheEditorsTheWorkOpensAskToBeShownWithoutTheKeyboard)
{
    stopsTheOpening(Stop::ClickCancel, {800}, false);
}

TEST_F(OpenManyOnXChild, AnEditorsPrintIsRefusedAndTheOpeningsCancelStillStopsIt)
{
    stopsTheOpeningOfMany({.stop = Stop::ClickCancel, .delayMs = 300, .printFirst = true});
}

TEST_F(OpenManyOnXChild, AnEditorsPrintIsRefusedAndTheCloseBoxEndsTheOpeningAndTheProgram)
{
    stopsTheOpeningOfMany({.stop = Stop::ClickCloseBox, .delayMs = 300, .printFirst = true});
}

TEST_F(OpenManyOnXChild, TheCloseBoxBeforeTheQuestionStopsTheOpeningAndEndsTheProgram)
{
    stopsTheOpeningOfMany({.stop = Stop::ClickCloseBox, .beforeQuestion = true});
}

#endif

} // namespace
