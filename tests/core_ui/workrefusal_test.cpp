// One long work at a time: a window that would wait for an answer over
// running work, opened through the window events the work lets run (another
// window's command), is refused as it shows, with the non-modal refusal that
// names the work; the work's own windows come as usual; a message of another
// window waits for nothing, and a question of one is refused and answered
// with what changes nothing. (Such a window's modal loop held the work, its
// Cancel and the program's exit until it was closed.)
#include "core/prompt.h"
#include "core/indicators.h"
#include "core/ui/messageboxprompt.h"
#include "core/ui/widgetindicators.h"
#include "core/ui/workrefusal.h"
#include "core/work.h"
#include "gui_app.h"
#include "message_owners.h"
#include "test_support.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace korvath;

namespace {

// No progress window is up in these tests: the refusal names no Cancel.
const QString kRefusal = QStringLiteral("Multi-Print is running. Wait until it has finished, and then try again.");
const QString kRefusalWithCancel = QStringLiteral(
    "Multi-Print is running. Wait until it has finished, or stop it with Cancel in its progress window, and then try "
    "again.");

// The refusal on the screen, if any.
QMessageBox* refusalShown()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(w);
            box && box->isVisible() && box->windowTitle() == workRunningTitle())
            return box;
    return nullptr;
}

// Runs what inside the window events that work lets run, as a command of
// another window runs there.
void duringWorkEvents(const std::function<void()>& what)
{
    bool ran = false;
    QTimer::singleShot(0, qApp, [&] {
        what();
        ran = true;
    });
    QElapsedTimer t;
    t.start();
    while (!ran && t.elapsed() < test::timeLimitMs(5000))
        zDoEvents();
    ASSERT_TRUE(ran);
}

// A modal dialog run to its end, noting whether it came on the screen.
struct ModalDialog {
    int result = -1;
    bool onScreen = false;
    void run(QWidget* owner)
    {
        QDialog dialog(owner);
        dialog.setWindowTitle(QStringLiteral("A dialog"));
        dialog.setModal(true);
        QTimer::singleShot(50, &dialog, [&] {
            onScreen = dialog.isVisible() && dialog.windowHandle() && dialog.windowHandle()->isVisible();
            dialog.accept();
        });
        result = dialog.exec();
        // Whole again for another use.
        EXPECT_FALSE(dialog.testAttribute(Qt::WA_DontShowOnScreen));
    }
};

struct WorkGuardFixture : ::testing::Test {
    void SetUp() override { installWorkGuard(); }
    void TearDown() override
    {
        if (QMessageBox* box = refusalShown())
            box->close();
        QApplication::processEvents();
    }
    bool gui = (test::ensureGuiApp(), true); // before the windows
    test::HomeAndEditor windows;
};

using OneWorkAtATime = WorkGuardFixture;

TEST_F(OneWorkAtATime, AWindowThatWouldWaitOverTheWorkIsRefusedAsItShows)
{
    struct Case {
        const char* name;
        bool work;        // long work runs
        bool fromEvents;  // opened through the work's window events
        bool refused;
    };
    const Case cases[] = {
        {"no work: any window", false, true, false},
        {"the work's own window", true, false, false},
        {"another window's, through the work's events", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModalDialog dialog;
        {
            std::optional<LongWork> work;
            if (c.work)
                work.emplace(QStringLiteral("Multi-Print"));
            if (c.fromEvents)
                duringWorkEvents([&] { dialog.run(&windows.editor); });
            else
                dialog.run(&windows.editor);
            EXPECT_EQ(dialog.onScreen, !c.refused);
            EXPECT_EQ(dialog.result, c.refused ? QDialog::Rejected : QDialog::Accepted);
            QTest::qWait(10); // the refusal is shown once the show is over
            QMessageBox* refusal = refusalShown();
            ASSERT_EQ(refusal != nullptr, c.refused);
            if (refusal) {
                EXPECT_EQ(refusal->text(), kRefusal);
                EXPECT_FALSE(refusal->isModal()) << "the work would wait for its answer";
                EXPECT_EQ(refusal->parentWidget(), &windows.home);
            }
        }
        // Once the work has ended, the refusal goes: what it says no longer
        // holds.
        if (c.refused) {
            EXPECT_TRUE(QTest::qWaitFor([] { return refusalShown() == nullptr; }, 2000))
                << "the refusal still says the work runs";
        }
    }
}

TEST_F(OneWorkAtATime, AnotherWindowsMessageWaitsForNothingAndItsQuestionIsRefused)
{
    MessageBoxPrompt boxes;
    struct Case {
        UserPrompt::Buttons buttons;
        UserPrompt::Answer answer; // what leaves everything as it is
        bool refused;
    };
    const Case cases[] = {
        {UserPrompt::Buttons::Ok, UserPrompt::Answer::Ok, false},
        {UserPrompt::Buttons::YesNo, UserPrompt::Answer::No, true},
        {UserPrompt::Buttons::YesNoCancel, UserPrompt::Answer::Cancel, true},
        {UserPrompt::Buttons::OkCancel, UserPrompt::Answer::Cancel, true},
    };
    const LongWork work(QStringLiteral("Multi-Print"));
    // A box that waited all the same is answered after a while, so that
    // the case fails instead of hanging.
    QTimer watchdog;
    QObject::connect(&watchdog, &QTimer::timeout, [] {
        if (auto* waiting = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            waiting->done(QDialog::Accepted);
    });
    watchdog.start(2000);
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.buttons));
        std::optional<UserPrompt::Answer> answer;
        // Answered at once, without a loop of its own: no timer here ends
        // a box that waited.
        duringWorkEvents([&] {
            answer = boxes.message(UserPrompt::Icon::Question, QStringLiteral("Asked"), QStringLiteral("Well?"),
                                   c.buttons);
        });
        ASSERT_TRUE(answer);
        EXPECT_EQ(*answer, c.answer);
        QMessageBox* refusal = refusalShown();
        EXPECT_EQ(refusal != nullptr, c.refused);
        if (refusal) {
            EXPECT_EQ(refusal->text(), kRefusal);
            refusal->close();
        }
        QPointer<QMessageBox> told;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible() && box->windowTitle() == "Asked")
                told = box;
        // A message is on the screen, told, and waits for nothing.
        EXPECT_EQ(told != nullptr, !c.refused);
        if (told) {
            EXPECT_FALSE(told->isModal());
            EXPECT_EQ(told->text(), QStringLiteral("Well?"));
            told->close();
        }
        QApplication::processEvents();
    }
}

// The refusal sends the user to a Cancel only while the work's progress
// window is on the screen, and follows it while it stays up: work may be
// between two progress windows, or wait in one of its own (an import's wait
// for another program's lock). (It named the progress window's Cancel for
// the whole of any work said to have one, while none was there.)
TEST_F(OneWorkAtATime, TheRefusalNamesACancelOnlyWhileTheProgressWindowIsUp)
{
    setIndicators(&widgetIndicators());
    const LongWork work(QStringLiteral("Multi-Print"));
    const auto refusalSays = [](const QString& text) {
        return QTest::qWaitFor(
            [&] {
                const QMessageBox* refusal = refusalShown();
                return refusal && refusal->text() == text;
            },
            static_cast<int>(test::timeLimitMs(5000)));
    };
    duringWorkEvents([] { EXPECT_TRUE(zRefuseWhileWorkRuns()); });
    EXPECT_TRUE(refusalSays(kRefusal)) << "no progress window, yet a Cancel named";
    zOpenProgress(QStringLiteral("Converting"), QStringLiteral("Converting vehicles..."), 10);
    EXPECT_TRUE(refusalSays(kRefusalWithCancel)) << "the progress window came, and its Cancel was not named";
    zCloseProgress();
    EXPECT_TRUE(refusalSays(kRefusal)) << "the progress window went, and its Cancel was still named";
    // A command refused while the window is up says so at once.
    zOpenProgress(QStringLiteral("Database in use"), QStringLiteral("Waiting..."), 0);
    refusalShown()->close();
    duringWorkEvents([] { EXPECT_TRUE(zRefuseWhileWorkRuns()); });
    ASSERT_TRUE(refusalShown());
    EXPECT_EQ(refusalShown()->text(), kRefusalWithCancel);
    zCloseProgress();
    setIndicators(nullptr);
}

} // namespace
