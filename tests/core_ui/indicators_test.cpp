#include "core/indicators.h"
#include "core/numeric.h"
#include "core/ui/messageboxprompt.h"
#include "core/ui/miniprog.h"
#include "core/ui/progressdialog.h"
#include "core/ui/widgetindicators.h"
#include "core/ui/widgetutil.h"
#include "gui_app.h"
#include "message_owners.h"

#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWindow>
#include <QCloseEvent>
#include <QtTest/qtestspontaneevent.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace korvath;

namespace {

class Indicators : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureGuiApp();
        setIndicators(&widgetIndicators());
    }
    void TearDown() override
    {
        zCloseProgress();
        zHideMiniProg();
        setIndicators(nullptr);
    }
};

TEST_F(Indicators, CancelStopsEveryLaterUpdateUntilTheNextOpen)
{
    zOpenProgress("Printing Ossic", "Page 1", 10);
    frmProg* dlg = widgetIndicators().progressDialog();
    ASSERT_NE(dlg, nullptr);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_FALSE(dlg->isModal());
    EXPECT_EQ(dlg->windowTitle(), "Printing Ossic");
    EXPECT_EQ(zUpdateProgress("Page 2", 4), kTrue);
    EXPECT_EQ(dlg->LInfo()->text(), "Page 2");
    EXPECT_EQ(dlg->PBarProg()->value(), 4);

    QTest::mouseClick(dlg->PButCancel(), Qt::LeftButton);
    QTest::mouseClick(dlg->PButCancel(), Qt::LeftButton);
    EXPECT_EQ(dlg->wCancel, kTrue);
    EXPECT_TRUE(dlg->isVisible()) << "Cancel does not close the dialog";
    EXPECT_TRUE(dlg->PButCancel()->isEnabled());
    EXPECT_EQ(zUpdateProgress("Page 3", 6), kFalse);
    EXPECT_EQ(zUpdateProgress("Page 4", 8), kFalse);
    EXPECT_EQ(dlg->LInfo()->text(), "Page 2") << "the last text stays";
    EXPECT_EQ(dlg->PBarProg()->value(), 4) << "the last value stays";

    // Opened again without a close: Cancel is cleared, title, text and
    // maximum are new, the bar keeps its value until the first update.
    zOpenProgress("Converting", "Converting vehicles...", 20);
    EXPECT_EQ(widgetIndicators().progressDialog(), dlg);
    EXPECT_EQ(dlg->wCancel, kFalse);
    EXPECT_EQ(dlg->windowTitle(), "Converting");
    EXPECT_EQ(dlg->PBarProg()->maximum(), 20);
    EXPECT_EQ(dlg->PBarProg()->value(), 4);
    EXPECT_EQ(zUpdateProgress("Converting vehicles...", 1), kTrue);

    zCloseProgress();
    EXPECT_EQ(widgetIndicators().progressDialog(), nullptr) << "closing unloads the dialog";
    zOpenProgress("Again", "x", 5);
    EXPECT_EQ(widgetIndicators().progressDialog()->PBarProg()->value(), 0) << "a new dialog starts from its design";
}

// A press of Cancel made while a step of the work ran waits among the
// pending window events: the update after the step, and a question asked
// within the step, see it. The update once looked at Cancel before it let
// the events run, so a Cancel pressed during the last step was lost.
TEST_F(Indicators, ACancelPressedDuringAStepCountsAtOnce)
{
    struct Case {
        const char* what;
        std::function<bool()> ask; // true when it answers Cancel
    };
    const Case cases[] = {
        {"the update after the step", [] { return zUpdateProgress("Converting fighters...", 2) == kFalse; }},
        {"a question within the step", [] { return zProgressCancelled(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zOpenProgress("Converting", "Converting fighters...", 2);
        frmProg* dlg = widgetIndicators().progressDialog();
        ASSERT_NE(dlg, nullptr);
        EXPECT_FALSE(zProgressCancelled());
        EXPECT_EQ(zUpdateProgress("Converting fighters...", 1), kTrue);
        // The press, queued as the window system queues it while the
        // program works.
        QMetaObject::invokeMethod(dlg->PButCancel(), &QPushButton::click, Qt::QueuedConnection);
        // A question lets the events run only every so often (40 ms); the
        // step lasts longer than that.
        QThread::msleep(50);
        EXPECT_EQ(dlg->wCancel, kFalse);
        EXPECT_TRUE(c.ask());
        EXPECT_EQ(dlg->wCancel, kTrue);
        EXPECT_TRUE(zProgressCancelled());
        EXPECT_EQ(zUpdateProgress("Converting fighters...", 2), kFalse);
        zCloseProgress();
        EXPECT_FALSE(zProgressCancelled()) << "no dialog, no Cancel";
    }
}

// The Cancel question, which an import asks millions of times (before its
// lines and its items), costs a count while the questions come fast: the
// clock is read only every so many of them. However the time between the
// questions changes, the window's events still run within 40 ms and a few
// questions. A table of runs of questions, each a number of questions and
// the time before each, on a clock of the test's own.
TEST_F(Indicators, TheCancelQuestionReadsTheClockSeldomAndStillLetsEventsRunEvery40Ms)
{
    using Run = std::pair<int, qint64>; // questions, nanoseconds before each
    struct Case {
        const char* what;
        std::vector<Run> runs;
    };
    const Case cases[] = {
        {"10 ns apart", {{2'000'000, 10}}},
        {"1 us apart", {{200'000, 1'000}}},
        {"100 us apart", {{4'000, 100'000}}},
        {"5 ms apart", {{100, 5'000'000}}},
        {"fast, then 1 ms apart", {{1'000'000, 10}, {200, 1'000'000}}},
        {"3 ms apart, then fast", {{50, 3'000'000}, {1'000'000, 10}}},
        {"in turn fast and slow", {{10'000, 20}, {30, 2'000'000}, {10'000, 20}, {30, 2'000'000}, {10'000, 20}}},
    };
    constexpr qint64 kMs = 1'000'000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        qint64 now = 0;
        widgetIndicators().setClock([&now] { return now; });
        zOpenProgress("Converting", "Converting vehicles...", 10);
        const quint64 readingsBefore = widgetIndicators().clockReadings();
        quint64 runs = widgetIndicators().eventRuns();
        qint64 lastRun = 0, longestWithout = 0, slowest = 0;
        long questions = 0;
        for (const auto& [count, gap] : c.runs) {
            slowest = std::max(slowest, gap);
            for (int k = 0; k < count; ++k) {
                now += gap;
                EXPECT_FALSE(zProgressCancelled());
                ++questions;
                if (widgetIndicators().eventRuns() != runs) {
                    runs = widgetIndicators().eventRuns();
                    longestWithout = std::max(longestWithout, now - lastRun);
                    lastRun = now;
                }
            }
        }
        longestWithout = std::max(longestWithout, now - lastRun);
        const quint64 readings = widgetIndicators().clockReadings() - readingsBefore;
        // A reading every 32 questions at most while they come within a
        // millisecond, else at most a few per millisecond.
        EXPECT_LE(readings, static_cast<quint64>(questions / 32 + 8 * (now / kMs) + 16)) << questions << " questions";
        EXPECT_LE(longestWithout, 40 * kMs + std::max(2 * kMs, 64 * slowest) + slowest);
        zCloseProgress();
        widgetIndicators().setClock({});
    }
}

// Escape and the window manager's close leave the dialog up; the program's
// own close (the orderly exit's walk over the windows) closes it. The
// program's close once went to the dialog's Escape handling and did
// nothing, and the dialog outlived the main window.
// Escape presses Cancel, which asks the work to stop and closes nothing.
TEST_F(Indicators, ProgressDialogCannotBeClosedByTheUserButByTheProgram)
{
    struct Case {
        const char* way;
        std::function<void(frmProg*)> close;
        bool closes;
        bool cancels = false;
    };
    const Case cases[] = {
        {"Escape", [](frmProg* d) { QTest::keyClick(d, Qt::Key_Escape); }, false, true},
        {"the window manager's close",
         [](frmProg* d) {
             // What the window system delivers for a close box: a
             // spontaneous close event.
             QCloseEvent request;
             QSpontaneKeyEvent::setSpontaneous(&request);
             // (sendEvent would clear the mark)
             qApp->notify(d, &request);
             if (request.isAccepted())
                 d->hide();
         },
         false},
        {"the program's close", [](frmProg* d) { d->close(); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        zOpenProgress("Printing", "Page 1", 10);
        frmProg* dlg = widgetIndicators().progressDialog();
        ASSERT_TRUE(dlg && dlg->isVisible());
        EXPECT_FALSE(dlg->windowFlags() & Qt::WindowCloseButtonHint);
        c.close(dlg);
        EXPECT_EQ(dlg->isVisible(), !c.closes);
        EXPECT_EQ(zUpdateProgress("Page 2", 2), c.cancels ? kFalse : kTrue) << "closing is no Cancel";
        zCloseProgress();
    }
}

// The progress dialog belongs to the window whose work it shows: the window
// whose command runs, else the main window. The window manager keeps it over
// that window (a dialog of no window belongs to the program's hidden leader
// window, and the windows the work opens over the main window covered it).
TEST_F(Indicators, TheProgressDialogBelongsToTheWindowWhoseWorkItShows)
{
    test::HomeAndEditor windows;
    struct Case {
        const char* what;
        QWidget* command; // the window whose command runs, if any
        QWidget* owner;
    };
    const Case cases[] = {
        {"a command of the main window, or none", nullptr, &windows.home},
        {"the editor's command (its print)", &windows.editor, &windows.editor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandWindowScope command(c.command);
        zOpenProgress("Printing", "Page 1", 10);
        frmProg* dlg = widgetIndicators().progressDialog();
        ASSERT_TRUE(dlg && dlg->windowHandle());
        EXPECT_EQ(dlg->windowHandle()->transientParent(), c.owner->windowHandle());
        zCloseProgress();
    }
}

// While the program's exit waits for running work, every progress dialog
// answers Cancel: the one open when the exit came (also one that was asked
// a moment before) and any the work opens after it, until the exit turns it
// off.
TEST_F(Indicators, CancelForTheExitHoldsForEveryDialogUntilTurnedOff)
{
    zOpenProgress("Reading", "", 10);
    EXPECT_FALSE(zProgressCancelled());
    widgetIndicators().cancelEveryProgress(true);
    EXPECT_TRUE(zProgressCancelled()) << "the dialog open at the exit";
    EXPECT_EQ(zUpdateProgress("", 1), kFalse);
    zCloseProgress();
    zOpenProgress("Converting", "", 10);
    EXPECT_TRUE(zProgressCancelled()) << "a dialog opened after the exit";
    EXPECT_EQ(zUpdateProgress("", 1), kFalse);
    zCloseProgress();
    // Work whose window is gone (or never came) stops as well.
    EXPECT_TRUE(zProgressCancelled()) << "work without a window";
    EXPECT_EQ(zUpdateProgress("", 1), kFalse);
    widgetIndicators().cancelEveryProgress(false);
    EXPECT_FALSE(zProgressCancelled());
    EXPECT_EQ(zUpdateProgress("", 1), kTrue);
    zOpenProgress("Converting", "", 10);
    EXPECT_FALSE(zProgressCancelled());
    EXPECT_EQ(zUpdateProgress("", 1), kTrue);
}

// Work that keeps one progress dialog for all its operations
// (ProgressForWholeWork, as Multi-Print's sheets): a Cancel pressed during
// one operation holds between the operations and through the next one's
// open, so the work stops there. Once the work ends, the next dialog starts
// without it.
TEST_F(Indicators, ACancelHoldsAcrossTheOperationsOfOneWork)
{
    {
        const ProgressForWholeWork oneDialog;
        zOpenProgress("Printing", "Sheet 1", 2);
        frmProg* dlg = widgetIndicators().progressDialog();
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(zUpdateProgress("Sheet 1", 1), kTrue);
        QTest::mouseClick(dlg->PButCancel(), Qt::LeftButton);
        EXPECT_EQ(zUpdateProgress("Sheet 1", 2), kFalse);
        zCloseProgress();
        EXPECT_EQ(widgetIndicators().progressDialog(), dlg) << "the dialog stays for the whole work";
        EXPECT_TRUE(zProgressCancelled()) << "between two operations";
        zOpenProgress("Printing", "Sheet 2", 2);
        EXPECT_EQ(widgetIndicators().progressDialog(), dlg);
        EXPECT_TRUE(zProgressCancelled()) << "the next operation";
        EXPECT_EQ(zUpdateProgress("Sheet 2", 1), kFalse);
        zCloseProgress();
    }
    EXPECT_EQ(widgetIndicators().progressDialog(), nullptr) << "the dialog goes with the work";
    zOpenProgress("Printing", "Sheet 1", 2);
    EXPECT_FALSE(zProgressCancelled());
    EXPECT_EQ(zUpdateProgress("Sheet 1", 1), kTrue);
}

TEST_F(Indicators, BusyPointerDoesNotNest)
{
    zMouseBusy();
    zMouseBusy();
    zMouseBusy();
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    zMouseNormal();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "one normal ends any number of busy calls";

    // Overrides set by others are ended too.
    QGuiApplication::setOverrideCursor(Qt::IBeamCursor);
    QGuiApplication::setOverrideCursor(Qt::CrossCursor);
    zMouseNormal();
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(Indicators, BusyWindowGrowsToTheRightOfWhereItWasCentred)
{
    zShowMiniProg("Reading...");
    MiniProg* w = widgetIndicators().miniProg();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->lMiniProgInfo()->text(), "Reading...");
    EXPECT_TRUE(w->lMiniProgInfo()->font().bold());
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    EXPECT_EQ(w->width(), w->lMiniProgInfo()->width() + twipsToPixels(360));
    EXPECT_EQ(w->pnlMiniProg()->width(), w->width() - twipsToPixels(95));
    const QRect first = w->frameGeometry();

    zHideMiniProg();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Centred with the width the last text gave it, then widened on its
    // right side only.
    zShowMiniProg("Reading old database, please wait while it is read...");
    EXPECT_EQ(widgetIndicators().miniProg(), w) << "the busy window is created once";
    const QRect second = w->frameGeometry();
    const int screenWidth = QGuiApplication::primaryScreen()->geometry().width();
    EXPECT_NEAR(second.left(), screenWidth / 2 - first.width() / 2, 1);
    EXPECT_GT(second.width(), first.width());
    EXPECT_GT(second.right(), screenWidth / 2 + first.width() / 2 + 1);
}

TEST_F(Indicators, MainWindowBarAndLabel)
{
    QWidget host;
    auto* bar = new QProgressBar(&host);
    auto* label = new QLabel("Label1", &host);
    label->setGeometry(twipsRect(7440, 120, 480, 195));
    bar->setRange(0, 100);
    bar->hide();
    label->hide();
    widgetIndicators().setMainProgressControls(bar, label);
    const int right = label->geometry().right();

    zStartMainProgress(40, "Loading valid weapons...");
    EXPECT_FALSE(bar->isHidden());
    EXPECT_FALSE(label->isHidden());
    EXPECT_EQ(bar->maximum(), 40);
    EXPECT_EQ(label->text(), "Loading valid weapons...");
    EXPECT_EQ(label->geometry().right(), right) << "the right-aligned label grows to the left";
    zStepMainProgress(25);
    EXPECT_EQ(bar->value(), 25);

    // A second start replaces text and maximum; the value stays until a step.
    zStartMainProgress(30, "Building");
    EXPECT_EQ(label->text(), "Building");
    EXPECT_EQ(bar->maximum(), 30);
    EXPECT_EQ(bar->value(), 25);

    zEndMainProgress();
    EXPECT_TRUE(bar->isHidden());
    EXPECT_TRUE(label->isHidden());
    zEndMainProgress();
    EXPECT_TRUE(bar->isHidden());

    // A new maximum below the bar's value is accepted.
    zStartMainProgress(10, "Less");
    EXPECT_EQ(bar->maximum(), 10);
    zStepMainProgress(3);
    EXPECT_EQ(bar->value(), 3);
    widgetIndicators().setMainProgressControls(nullptr, nullptr);
}

TEST(IndicatorsHeadless, WithoutWindowsNothingHappensAndUpdatesGoOn)
{
    setIndicators(nullptr);
    zOpenProgress("t", "i", 5);
    EXPECT_EQ(zUpdateProgress("i", 1), kTrue);
    zCloseProgress();
    zStartMainProgress(5, "x");
    zEndMainProgress();
}

} // namespace
