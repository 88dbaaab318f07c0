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
// Each parent test starts Xvfb and openbox and runs its child half
// (OpenManyOnXChild, kept out of the list of tests) on that display in a
// process of its own.
#include "real_editors_on_x.h"

#include "core/indicators.h"
#include "core/ui/messageboxprompt.h"
#include "core/ui/progressdialog.h"
#include "core/ui/widgetindicators.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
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

// ---- the child halves -----------------------------------------------------------

#if KORVATH_HAVE_XCB

constexpr int kUnits = 150;

enum class Stop { ClickCancel, TypeEscape };

// What one try saw.
struct Try {
    int atQuestion = -1; // editors open when the question came
    int atInput = -1;    // when the X server took the click or the key
    int atEnd = -1;      // when the opening ended
    qint64 endedAfterMs = -1; // after the input
    bool belongsToMain = false;     // the progress window transient for the main window
    bool cancelShown = false;       // the X server showed Cancel where it was clicked
    bool keyboardWithProgress = false; // the X server gave the progress window the keyboard
    bool lastEditorHasKeyboard = false; // once the opening ended
    int editorsGivenTheKeyboard = 0;    // by the X server while the progress window was up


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
        const QPoint lower = main->pos() + QPoint(0, 450);
        main->move(lower);
        ASSERT_TRUE(QTest::qWaitFor([&] { return main->pos() == lower; }, timeLimitMs(5000)));
    }
    void TearDown() override
    {
        setIndicators(nullptr);
        RealEditorsOnX::TearDown();
    }

    static int vehicleEditors() { return static_cast<int>(editors<frmVhl>().size()); }

    // Vehicle -> Open with every row chosen; Yes clicked on the screenful
    // question; delayMs after the progress window came up, the opening
    // stopped as stop says.
    Try stopAfterYes(Stop stop, int delayMs)
    {
        Try seen;
        MessageBoxPrompt boxes;
        const ScopedPrompt onScreen(&boxes);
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
        QElapsedTimer clock;
        clock.start();
        enum class Stage { Question, Progress, Done };
        Stage stage = Stage::Question;
        qint64 upAt = -1, inputAt = -1, visibleAt = -1, yesAt = -1;
        std::unique_ptr<QProcess> typist;
        EditorsGivenTheKeyboard keyboard;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            switch (stage) {
            case Stage::Question: {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box || !box->windowHandle() || !box->windowHandle()->isExposed())
                    return;
                seen.atQuestion = vehicleEditors();
                for (const frmVhl* editor : editors<frmVhl>())
                    keyboard.before.insert(editor);
                stage = Stage::Progress;
                EXPECT_TRUE(xClick(centreOf(box->button(QMessageBox::Yes))));
                yesAt = clock.elapsed();
                return;
            }
            case Stage::Progress: {
                frmProg* progress = widgetIndicators().progressDialog();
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
                if (upAt < 0) {
                    if ((!xShowsAt(progress, centreOf(progress->PButCancel())) || xFocus() != xWindow(progress))
                        && clock.elapsed() - visibleAt < timeLimitMs(5000))
                        return;
                    upAt = clock.elapsed();
                }
                if (clock.elapsed() - upAt < delayMs)
                    return;
                stage = Stage::Done;
                seen.belongsToMain = xTransientFor(progress) == xWindow(main.get());
                seen.keyboardWithProgress = xFocus() == xWindow(progress);
                const QPoint cancel = centreOf(progress->PButCancel());
                seen.cancelShown = xShowsAt(progress, cancel);
                if (stop == Stop::ClickCancel) {
                    EXPECT_TRUE(xClick(cancel));
                } else {
                    typist = xType(0, QStringLiteral("{Escape}"));
                    EXPECT_TRUE(typist->waitForFinished());
                }
                seen.atInput = vehicleEditors();
                inputAt = clock.elapsed();
                return;
            }
            case Stage::Done:
                return;
            }
        });
        watch.start(5);
        main->command(QStringLiteral("mnuVhlOpen"))->trigger();
        watch.stop();
        seen.editorsGivenTheKeyboard = keyboard.count;
        seen.atEnd = vehicleEditors();
        if (inputAt >= 0)
            seen.endedAfterMs = clock.elapsed() - inputAt;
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

    // activates: whether the window manager grants the program's request to
    // activate a window (the last editor, once the work has ended).
    void stopsTheOpening(Stop stop, std::initializer_list<int> delaysMs, bool activates = true)
    {
        for (const int delayMs : delaysMs) {
            SCOPED_TRACE(std::to_string(delayMs) + " ms after the progress window came up");
            const Try t = stopAfterYes(stop, delayMs);
            std::printf("measured: %s %d ms after the progress window came up: %d editors opened after it (%d at "
                        "the question, %d at the input, %d at the end, of %d), the opening ended %lld ms after it; "
                        "Cancel %s, the keyboard %s; an editor given the keyboard %d times\n",
                        stop == Stop::ClickCancel ? "Cancel clicked" : "Escape typed", delayMs, t.openedAfterInput(),
                        t.atQuestion, t.atInput, t.atEnd, kUnits, t.endedAfterMs,
                        t.cancelShown ? "on top" : "covered", t.keyboardWithProgress ? "with it" : "elsewhere",
                        t.editorsGivenTheKeyboard);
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

#endif

} // namespace
