// What the user types right after New's Create, and right after Close, on a
// real X server: the keys land where the window system puts the keyboard, or
// nowhere. Under a window manager that never grants the new editor an
// activation (the stand-in of support/x_standin.cpp, as one that prevents
// focus stealing may refuse it), the keys wait until the user clicks into the
// editor, or are dropped with a beep when the user clicks into the main
// window, which then takes what is typed; under openbox, which activates the
// editor, they land in it as if typed there. (The toolkit took its own
// request for the activation for the activation itself: "Ab", Tab, "25", Tab
// showed Name "Ab" and Tonnage 525 in an editor the X server never gave the
// keyboard, and the Save question took "n" typed before it was shown.)
//
// Each parent test starts a virtual X server with its window manager and
// runs its child half (WindowSystemFocusChild, kept out of the list of tests)
// on it in a process of its own; the child half clicks and types through the
// X server.
#include "real_editors_on_x.h"

#include "message_owners.h"

#include "core/ui/messageboxprompt.h"
#include "database/ui/unitlistdialog.h"
#include "vehicle_editor/updown.h"
#include "../database/filebytes.h"

#include <QElapsedTimer>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace korvath;
using namespace korvath::test;

namespace {

// ---- the parent halves --------------------------------------------------------

void runOnXServer(XSession::Manager manager, const char* child, const char* suite = "WindowSystemFocusChild")
{
    ensureGuiApp();
    runChildHalf(manager, QLatin1String(suite) + QLatin1Char('.') + QLatin1String(child), 180000);
}

TEST(WindowSystemFocus, KeysForAnEditorNeverActivatedWaitForTheUsersClick)
{
    runOnXServer(XSession::Manager::StandIn, "KeysForAnEditorNeverActivatedWaitForTheUsersClick");
}

TEST(WindowSystemFocus, KeysAfterCreateLandInTheEditorTheWindowManagerActivates)
{
    runOnXServer(XSession::Manager::Openbox, "KeysAfterCreateLandInTheEditorTheWindowManagerActivates");
}

TEST(WindowSystemFocus, TheSaveQuestionTakesNoKeyTypedBeforeItHadTheKeyboard)
{
    runOnXServer(XSession::Manager::StandIn, "TheSaveQuestionTakesNoKeyTypedBeforeItHadTheKeyboard");
}

// A question whose answer can discard or replace work, under openbox, which
// gives it the keyboard a few ms after the key that asks it: the keys typed
// on answer nothing before the user could read it.
void runQuestionOnOpenbox(const char* child)
{
    runOnXServer(XSession::Manager::Openbox, child, "QuestionsAtStakeChild");
}

TEST(QuestionsAtStake, TheSaveQuestionOfAltCTakesNoKeyPressedBeforeItCouldBeRead)
{
    runQuestionOnOpenbox("TheSaveQuestionOfAltCTakesNoKeyPressedBeforeItCouldBeRead");
}

TEST(QuestionsAtStake, TheSaveQuestionOfAltF4TakesNoKeyPressedBeforeItCouldBeRead)
{
    runQuestionOnOpenbox("TheSaveQuestionOfAltF4TakesNoKeyPressedBeforeItCouldBeRead");
}

TEST(QuestionsAtStake, TheOverwriteQuestionTakesNoKeyPressedBeforeItCouldBeRead)
{
    runQuestionOnOpenbox("TheOverwriteQuestionTakesNoKeyPressedBeforeItCouldBeRead");
}

// A key held down past the time to read the question, the X server
// repeating it, answers nothing; pressed anew it does.
TEST(QuestionsAtStake, TheSaveQuestionOfAltCTakesNoKeyHeldDown)
{
    runQuestionOnOpenbox("TheSaveQuestionOfAltCTakesNoKeyHeldDown");
}

TEST(QuestionsAtStake, TheOverwriteQuestionTakesNoKeyHeldDown)
{
    runQuestionOnOpenbox("TheOverwriteQuestionTakesNoKeyHeldDown");
}

TEST(QuestionsAtStake, TheDeleteQuestionTakesNoReturnHeldFromTheList)
{
    runQuestionOnOpenbox("TheDeleteQuestionTakesNoReturnHeldFromTheList");
}

// ---- the child halves -----------------------------------------------------------

#if KORVATH_HAVE_XCB

class WindowSystemFocusChild : public RealEditorsOnX {
protected:
    // The toolbar button of a New command.
    QWidget* newButton(const char* command) const
    {
        const bool vehicle = QLatin1String(command) == QLatin1String("mnuVhlNew");
        auto* bar = main->findChild<QToolBar*>(QStringLiteral("TBarMain"));
        return bar ? bar->widgetForAction(main->command(vehicle ? QStringLiteral("butVHLNew")
                                                                 : QStringLiteral("butNewFtr")))
                   : nullptr;
    }

    // Waits until the typist is through and the X server has sent the
    // program every key it typed, then lets the program take them.
    void waitForTheKeys(QProcess& typist, const XKeyPresses& presses, int expected)
    {
        ASSERT_TRUE(QTest::qWaitFor(
            [&] { return typist.state() == QProcess::NotRunning && presses.count >= expected; }, timeLimitMs(20000)))
            << presses.count << " of " << expected << " key presses";
        EXPECT_EQ(typist.exitCode(), 0);
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    // The New command's dialog opened by a click on its toolbar button, left
    // by a click on Create, and keys typed right after, 8 ms apart. Answers
    // the editor made, once the program has taken every key typed.
    QPointer<QWidget> createAndType(const char* command, const QString& keys)
    {
        XKeyPresses presses;
        std::unique_ptr<QProcess> typist;
        QObject typing; // ends the typist's start with this call
        onNextModal([&](QWidget* dialog) {
            auto* create = dialog->findChild<QPushButton*>(QStringLiteral("PButCreate"));
            ASSERT_NE(create, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowExposed(dialog, static_cast<int>(timeLimitMs(10000))));
            // The keys follow the click once the program has taken all of
            // it, as a user's do: the button let go and the dialog gone (a
            // window manager that gives the keyboard by a click holds the
            // click until it has given it, and a key typed between the
            // press and the release goes to the dialog, which still has the
            // keyboard). The dialog's own handler of the click, connected
            // before this one, has hidden it; the round trip to the X
            // server puts that before the first key.
            QObject::connect(create, &QPushButton::clicked, &typing, [&, dialog] {
                if (typist)
                    return;
                EXPECT_NE(xFocus(), xWindow(dialog)) << "the dialog still has the keyboard";
                typist = xType(8, keys);
            });
            ASSERT_TRUE(xClick(centreOf(create)));
        });
        QWidget* button = newButton(command);
        EXPECT_NE(button, nullptr);
        if (!button)
            return nullptr;
        EXPECT_TRUE(xClick(centreOf(button)));
        EXPECT_TRUE(QTest::qWaitFor([&] { return typist && editorOf(command); }, timeLimitMs(20000)));
        if (!typist)
            return nullptr;
        waitForTheKeys(*typist, presses, xKeyPresses(keys));
        return editorOf(command);
    }

    // What the keys make of a new editor typed into it once it has the
    // keyboard, and the editor as it opens.
    struct Reference {
        std::vector<std::string> fresh;
        std::vector<std::string> typed;
    };
    Reference reference(const char* command, const QString& keys)
    {
        Reference r;
        openNew(command);
        QWidget* editor = editorOf(command);
        EXPECT_NE(editor, nullptr);
        if (!editor)
            return r;
        makeActive(editor);
        r.fresh = typedState(editor);
        XKeyPresses presses;
        std::unique_ptr<QProcess> typist = xType(8, keys);
        waitForTheKeys(*typist, presses, xKeyPresses(keys));
        r.typed = typedState(editor);
        delete editor;
        backToMain();
        return r;
    }
};

const QString kTyped = QStringLiteral("Ab{Tab}25{Tab}");

// Under a window manager that never grants the new editor an activation, the
// X server keeps the keyboard with the main window: what is typed after
// Create lands nowhere until the user clicks into the editor, where it lands
// as if typed there ("25" in Tonnage, not 525), or into the main window,
// which drops it with a beep and takes what is typed from then on (Alt+V
// opens its Vehicle menu).
TEST_F(WindowSystemFocusChild, KeysForAnEditorNeverActivatedWaitForTheUsersClick)
{
    enum class End { ClickEditor, ClickMain };
    for (const char* command : {"mnuVhlNew", "mnuFIghterNew"}) {
        const Reference expected = reference(command, kTyped);
        ASSERT_NE(expected.typed, expected.fresh);
        for (const End end : {End::ClickEditor, End::ClickMain}) {
            SCOPED_TRACE(std::string(command) + (end == End::ClickEditor ? ", then a click into the editor"
                                                                          : ", then a click into the main window"));
            const int beepsBefore = prompts.fake.beeps;
            QPointer<QWidget> editor;
            ASSERT_NO_FATAL_FAILURE(editor = createAndType(command, kTyped));
            ASSERT_TRUE(editor);
            // Nothing has landed anywhere: the X server still gives the
            // keyboard to the main window, and the program agrees.
            EXPECT_EQ(xFocus(), xWindow(main.get())) << keyboardState(editor);
            EXPECT_EQ(QGuiApplication::focusWindow(), main->windowHandle());
            EXPECT_EQ(typedState(editor), expected.fresh);
            EXPECT_EQ(QApplication::activePopupWidget(), nullptr);
            EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
            EXPECT_EQ(prompts.fake.beeps, beepsBefore);

            if (end == End::ClickEditor) {
                const QPoint place = clickPlace(editor);
                clickInto(editor);
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return editor && typedState(editor) == expected.typed && xFocus() == xWindow(editor); },
                    timeLimitMs(30000)));
                ASSERT_TRUE(editor);
                EXPECT_EQ(typedState(editor), expected.typed) << keyboardState(editor, place);
                EXPECT_EQ(xFocus(), xWindow(editor));
                EXPECT_EQ(prompts.fake.beeps, beepsBefore);
            } else {
                const QPoint place = clickPlace(main.get());
                clickInto(main.get());
                EXPECT_TRUE(QTest::qWaitFor([&] { return prompts.fake.beeps > beepsBefore; }, timeLimitMs(30000)))
                    << keyboardState(editor, place);
                EXPECT_EQ(prompts.fake.beeps, beepsBefore + 1);
                ASSERT_TRUE(editor);
                EXPECT_EQ(typedState(editor), expected.fresh);
                // What is typed now goes where the X server sends it.
                EXPECT_EQ(xFocus(), xWindow(main.get()));
                std::unique_ptr<QProcess> alt = xType(8, QStringLiteral("{Alt+v}"));
                EXPECT_TRUE(QTest::qWaitFor(
                    [&] { return QApplication::activePopupWidget() == main->menu(QStringLiteral("mnuVhl")); },
                    timeLimitMs(10000)));
                alt->waitForFinished(static_cast<int>(timeLimitMs(30000)));
                if (QWidget* popup = QApplication::activePopupWidget())
                    popup->close();
                EXPECT_EQ(typedState(editor), expected.fresh);
            }
            delete editor;
            QCoreApplication::processEvents();
            ASSERT_NO_FATAL_FAILURE(backToMain());
        }
    }
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// Under openbox, which activates the new editor, what is typed right after
// Create lands in it as if typed there.
TEST_F(WindowSystemFocusChild, KeysAfterCreateLandInTheEditorTheWindowManagerActivates)
{
    for (const char* command : {"mnuVhlNew", "mnuFIghterNew"}) {
        SCOPED_TRACE(command);
        const Reference expected = reference(command, kTyped);
        const int beepsBefore = prompts.fake.beeps;
        QPointer<QWidget> editor;
        ASSERT_NO_FATAL_FAILURE(editor = createAndType(command, kTyped));
        ASSERT_TRUE(editor);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return editor && typedState(editor) == expected.typed && xFocus() == xWindow(editor); },
            timeLimitMs(30000)));
        ASSERT_TRUE(editor);
        EXPECT_EQ(typedState(editor), expected.typed) << keyboardState(editor);
        EXPECT_EQ(xFocus(), xWindow(editor));
        EXPECT_EQ(prompts.fake.beeps, beepsBefore);
        delete editor;
        QCoreApplication::processEvents();
        ASSERT_NO_FATAL_FAILURE(backToMain());
    }
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// "Ab", Alt+C and "no", 15 ms apart, in an editor that has the keyboard: the
// Save question comes up, and neither the "n" typed before it was on the
// screen nor one typed while it is on the screen without the keyboard (the
// window manager never gives it the keyboard) answers it: No discarded the
// design. The user's click on Cancel answers it, and the design stays.
TEST_F(WindowSystemFocusChild, TheSaveQuestionTakesNoKeyTypedBeforeItHadTheKeyboard)
{
    MessageBoxPrompt boxes;
    ScopedPrompt onScreen(&boxes);
    struct Timing {
        const char* what;
        QString first;  // typed at once
        QString second; // typed once the question is on the screen
    };
    const Timing timings[] = {
        {"\"no\" right after Alt+C", QStringLiteral("Ab{Alt+c}no"), QString()},
        {"\"no\" with the question on the screen", QStringLiteral("Ab{Alt+c}"), QStringLiteral("no")},
    };
    for (const char* command : {"mnuVhlNew", "mnuFIghterNew"}) {
        for (const Timing& timing : timings) {
            SCOPED_TRACE(std::string(command) + ", " + timing.what);
            openNew(command);
            QPointer<QWidget> editor = editorOf(command);
            ASSERT_TRUE(editor);
            ASSERT_NO_FATAL_FAILURE(makeActive(editor));
            XKeyPresses presses;
            std::unique_ptr<QProcess> typist = xType(15, timing.first);
            int expected = xKeyPresses(timing.first);
            // Once every key has reached the program: the question still
            // asks, and the user clicks its Cancel.
            QString asking;
            std::vector<std::string> pressed;
            bool secondTyped = timing.second.isEmpty();
            bool done = false;
            int clicks = 0;
            QElapsedTimer clock;
            clock.start();
            qint64 clickedAtMs = -1;
            qint64 doneAtMs = -1;
            QTimer watch;
            QObject::connect(&watch, &QTimer::timeout, [&] {
                auto* up = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (done) {
                    QAbstractButton* cancel = up ? up->button(QMessageBox::Cancel) : nullptr;
                    if (!cancel || (clickedAtMs >= 0 && clock.elapsed() - clickedAtMs <= timeLimitMs(2000)))
                        return;
                    // The user clicks Cancel where the X server shows it, and
                    // where a click was not passed on (on a busy machine),
                    // again, a few times. Where the question still asks
                    // after that, or Cancel is not shown in time, it is
                    // answered here, and the test fails saying why, as below.
                    const bool shown = xShowsAt(up, centreOf(cancel));
                    if (clicks >= 3 || (!shown && clock.elapsed() - doneAtMs > timeLimitMs(20000))) {
                        ADD_FAILURE() << "the question still asks after " << clicks
                                      << " clicks on its Cancel, which the X server "
                                      << (shown ? "shows" : "does not show") << " there; "
                                      << keyboardState(editor, centreOf(cancel));
                        up->done(QMessageBox::Cancel);
                        return;
                    }
                    if (!shown)
                        return;
                    EXPECT_TRUE(xClick(centreOf(cancel)));
                    ++clicks;
                    clickedAtMs = clock.elapsed();
                    return;
                }
                // The question asks in a loop of its own, which no wait of
                // this test ends: where it never came to its click, it is
                // answered here, and the test fails saying why.
                if (up && clock.elapsed() > timeLimitMs(20000)) {
                    ADD_FAILURE() << "the question still asks: " << presses.count << " of " << expected
                                  << " key presses came, the typist "
                                  << (typist->state() == QProcess::NotRunning ? "through" : "still typing")
                                  << ", the box " << (up->windowHandle() && up->windowHandle()->isExposed() ? "" : "not ")
                                  << "on the screen";
                    done = true;
                    up->done(QMessageBox::Cancel);
                    return;
                }
                if (typist->state() != QProcess::NotRunning || presses.count < expected)
                    return;
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box) {
                    done = !editor; // answered by a key: the editor went
                    return;
                }
                if (!box->windowHandle() || !box->windowHandle()->isExposed())
                    return;
                if (!secondTyped) {
                    secondTyped = true;
                    typist = xType(15, timing.second);
                    expected += xKeyPresses(timing.second);
                    return;
                }
                done = true;
                doneAtMs = clock.elapsed();
                for (int i = 0; i < 3; ++i)
                    QCoreApplication::processEvents();
                box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                if (!box)
                    return;
                asking = box->windowTitle();
                // A button's letter presses the button at once and clicks it
                // a moment later. The user's click on Cancel comes above.
                for (QAbstractButton* button : box->buttons())
                    if (button->isDown())
                        pressed.push_back(button->text().toStdString());
            });
            watch.start(10);
            EXPECT_TRUE(
                QTest::qWaitFor([&] { return done && !QApplication::activeModalWidget(); }, timeLimitMs(30000)));
            watch.stop();
            if (clicks > 1)
                std::printf("measured: %s: Cancel answered after %d clicks\n", timing.what, clicks);
            EXPECT_EQ(asking, QStringLiteral("Save?"));
            EXPECT_EQ(pressed, std::vector<std::string>()) << "a key answered the question";
            ASSERT_TRUE(editor) << "the question was answered No: the design is gone";
            EXPECT_TRUE(editor->isVisible());
            EXPECT_EQ(nameBox(editor)->text(), QStringLiteral("Ab"));
            delete editor;
            QCoreApplication::processEvents();
            ASSERT_NO_FATAL_FAILURE(backToMain());
        }
    }
}

// ---- questions whose answer can discard or replace work, under openbox --------

QString buttonName(QMessageBox::StandardButton button)
{
    switch (button) {
    case QMessageBox::Yes: return QStringLiteral("Yes");
    case QMessageBox::No: return QStringLiteral("No");
    case QMessageBox::Cancel: return QStringLiteral("Cancel");
    default: return QStringLiteral("another button");
    }
}

// The next message box shown: when it was shown, when the X server put it on
// the screen, and which button answered it and when.
class NextQuestion final : public QObject {
public:
    NextQuestion()
    {
        clock.start();
        qApp->installEventFilter(this);
    }
    ~NextQuestion() override { qApp->removeEventFilter(this); }
    NextQuestion(const NextQuestion&) = delete;
    NextQuestion& operator=(const NextQuestion&) = delete;

    bool asking() const { return box && box->isVisible(); }

    QElapsedTimer clock;
    QPointer<QMessageBox> box;
    QString title;
    qint64 shownAtMs = -1;
    qint64 onScreenAtMs = -1; // -1: not yet
    QString answer; // the button that answered it; empty while none did
    qint64 answeredAtMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Expose && box && onScreenAtMs < 0 && watched == box->windowHandle()
            && box->windowHandle()->isExposed())
            onScreenAtMs = clock.elapsed();
        auto* shown = event->type() == QEvent::Show && !box ? qobject_cast<QMessageBox*>(watched) : nullptr;
        if (!shown)
            return false;
        box = shown;
        title = shown->windowTitle();
        shownAtMs = clock.elapsed();
        connect(shown, &QDialog::finished, this, [this] {
            answeredAtMs = clock.elapsed();
            QAbstractButton* clicked = box ? box->clickedButton() : nullptr;
            answer = clicked ? buttonName(box->standardButton(clicked)) : QStringLiteral("none (closed)");
        });
        return false;
    }
};

// A question asked by a key in a new vehicle editor named "Ab", and the keys
// the user types on.
struct Asking {
    const char* what;
    QString key;     // the key that asks it
    QString typedOn; // typed on after it, one key at a time
    QString title;
    QString answeredBy; // the button the first key typed on stands for
    int takenByTheWindowManager = 0; // key presses openbox keeps (its Alt+F4's F4)
    bool overStoredAb = false; // a vehicle named "Ab" is stored first
};

const Asking kSaveByAltC{"Save? (Alt+C)", QStringLiteral("{Alt+c}"), QStringLiteral("no"), QStringLiteral("Save?"),
                         QStringLiteral("No")};
const Asking kSaveByAltF4{"Save? (Alt+F4)", QStringLiteral("{Alt+F4}"), QStringLiteral("n"), QStringLiteral("Save?"),
                          QStringLiteral("No"), 1};
const Asking kOverwriteByAltS{"Overwrite? (Alt+S over a stored name)", QStringLiteral("{Alt+s}"), QStringLiteral("y"),
                              QStringLiteral("Overwrite?"), QStringLiteral("Yes"), 0, true};

// What the keys did.
struct KeysOnQuestion {
    QString title;                // the question asked
    QString answeredByTheKeys;    // the button the keys typed on answered (empty: none)
    qint64 answeredAfterMs = -1;  // after the question was shown
    bool askingAfterTheKeys = false;
    bool designKept = false;      // the editor open with its name as typed
    QString editor;               // how it was: "closed", or shown or hidden with its name
    bool storedUnchanged = false; // the database file as it was
    int beeps = 0;
    QString answeredLater; // the button a key pressed a second after the question came answered
    int repeats = 0; // the key presses the X server sent besides those typed: a held key's repeats

    std::string report() const
    {
        QString r = answeredByTheKeys.isEmpty()
            ? QStringLiteral("still asking, %1 beep(s)").arg(beeps)
            : QStringLiteral("answered %1 %2 ms after it was shown").arg(answeredByTheKeys).arg(answeredAfterMs);
        r += designKept ? QStringLiteral(", the design kept")
                        : QStringLiteral(", the design gone (the editor ") + editor + QLatin1Char(')');
        r += storedUnchanged ? QStringLiteral(", the stored vehicles unchanged")
                             : QStringLiteral(", the stored vehicles changed");
        if (!answeredLater.isEmpty())
            r += QStringLiteral("; a key a second after it was shown answered ") + answeredLater;
        if (repeats > 0)
            r += QStringLiteral("; %1 repeat(s) of the held key").arg(repeats);
        return r.toStdString();
    }
};

class QuestionsAtStakeChild : public WindowSystemFocusChild {
protected:
    // The time between the keys that come before the question.
    static constexpr int kTyping = 15;

    // A vehicle named "Ab" in the database, another design than a new
    // editor's (stored over the one a case before may have stored).
    void storeAb()
    {
        openNew("mnuVhlNew");
        auto* editor = qobject_cast<frmVhl*>(editorOf("mnuVhlNew"));
        ASSERT_NE(editor, nullptr);
        editor->TName->setText(QStringLiteral("Ab"));
        editor->scrlTonnage->setValue(10);
        editor->PButSave->click();
        ASSERT_TRUE(editor->wSaved);
        ASSERT_GE(gVehicles.find({QStringLiteral("Ab"), editor->vhl->TechBase, editor->vhl->VhlType}), 0);
        delete editor;
        QCoreApplication::processEvents();
        ASSERT_NO_FATAL_FAILURE(backToMain());
    }

    // What the keys typed by start (it sets typist, typing expected key
    // presses besides the repeats of a held key) do to the question they
    // ask: once the X server has sent the program every key and a moment
    // has passed, whether the question asks on and what state() finds of
    // the work at stake; then, where it still asks, lateKeys pressed a
    // second after it came up, and what they answered (where they answer
    // nothing, the user's click on No does). start runs in the event loop
    // and may hold it (a command's modal windows).
    // Where later is given, it is typed once the question has been on the
    // screen for laterAfterMs (a user who reads it first: on a busy
    // machine that may be long after the key that asked it).
    KeysOnQuestion follow(const std::function<void()>& start, std::unique_ptr<QProcess>& typist, int& expected,
                          const QString& lateKeys, const std::function<void(KeysOnQuestion&)>& state,
                          QString later = QString(), int laterAfterMs = 0)
    {
        KeysOnQuestion seen;
        BoxesCountingBeeps onScreen;
        ScopedPrompt boxes(&onScreen);
        NextQuestion question;
        XKeyPresses presses;
        enum class Stage { Typing, Settling, Reading, Late, Done };
        Stage stage = Stage::Typing;
        qint64 since = 0;
        QTimer watch;
        QObject::connect(&watch, &QTimer::timeout, [&] {
            const qint64 now = question.clock.elapsed();
            switch (stage) {
            case Stage::Typing:
                if (!typist || typist->state() != QProcess::NotRunning || presses.count < expected)
                    return;
                if (!later.isEmpty()) {
                    if (question.onScreenAtMs < 0 || now - question.onScreenAtMs < laterAfterMs)
                        return;
                    typist = xType(kTyping, later);
                    expected += xKeyPresses(later);
                    later.clear();
                    return;
                }
                stage = Stage::Settling;
                since = now;
                return;
            case Stage::Settling: {
                // A button's letter presses it, and clicks it a moment later.
                // On a busy machine the question may come up after the last
                // key: the moment is counted from then.
                if (now - since < 300 || (question.shownAtMs < 0 && now - since < timeLimitMs(5000))
                    || (question.shownAtMs >= 0 && now - question.shownAtMs < 300))
                    return;
                seen.title = question.title;
                seen.askingAfterTheKeys = question.asking();
                seen.answeredByTheKeys = question.answer;
                if (!question.answer.isEmpty())
                    seen.answeredAfterMs = question.answeredAtMs - question.shownAtMs;
                state(seen);
                seen.beeps = onScreen.beeps;
                stage = seen.askingAfterTheKeys ? Stage::Reading : Stage::Done;
                return;
            }
            case Stage::Reading:
                if (question.onScreenAtMs < 0 || now - question.onScreenAtMs < 1000)
                    return;
                typist = xType(0, lateKeys);
                expected += xKeyPresses(lateKeys);
                stage = Stage::Late;
                since = now;
                return;
            case Stage::Late:
                if (!question.asking()) {
                    seen.answeredLater = question.answer;
                    stage = Stage::Done;
                } else if (now - since > timeLimitMs(5000)) {
                    // The key did not answer: the user's click does.
                    stage = Stage::Done;
                    if (QAbstractButton* no = question.box->button(QMessageBox::No)) {
                        EXPECT_TRUE(xClick(centreOf(no)));
                    }
                }
                return;
            case Stage::Done:
                return;
            }
        });
        watch.start(10);
        QTimer::singleShot(0, start);
        EXPECT_TRUE(QTest::qWaitFor([&] { return stage == Stage::Done && !QApplication::activeModalWidget(); },
                                    timeLimitMs(20000)));
        watch.stop();
        if (typist)
            typist->waitForFinished(static_cast<int>(timeLimitMs(30000)));
        seen.repeats = presses.count - expected;
        return seen;
    }

    // In a new vehicle editor that has the keyboard: "Ab", the key that
    // asks, and typedOn (keys for xType), or later once the question has
    // been on the screen for laterAfterMs; then, where the question is still
    // asking, lateKeys a second after it came on the screen.
    KeysOnQuestion typeOn(const Asking& asking, const QString& typedOn, const QString& lateKeys,
                          const QString& later = QString(), int laterAfterMs = 0)
    {
        KeysOnQuestion seen;
        if (asking.overStoredAb)
            storeAb();
        if (HasFatalFailure())
            return seen;
        openNew("mnuVhlNew");
        QPointer<QWidget> editor = editorOf("mnuVhlNew");
        EXPECT_TRUE(editor);
        if (!editor)
            return seen;
        makeActive(editor);
        if (HasFatalFailure())
            return seen;
        const QByteArray stored = readFile(gOpenDBFile);
        const QString keys = QStringLiteral("Ab") + asking.key + typedOn;
        std::unique_ptr<QProcess> typist;
        int expected = xKeyPresses(keys) - asking.takenByTheWindowManager;
        seen = follow(
            [&] { typist = xType(kTyping, keys); }, typist, expected, lateKeys,
            [&](KeysOnQuestion& now) {
                // The design is there as typed: "Ab", and where the window
                // manager passed its close on only after the next keys had
                // come (Alt+F4 on a busy machine), those keys as well, typed
                // into the editor before any question was there.
                const QString typed = QStringLiteral("Ab") + asking.typedOn;
                const QString name = editor ? nameBox(editor)->text() : QString();
                now.designKept = editor && editor->isVisible() && name.startsWith(QStringLiteral("Ab"))
                    && typed.startsWith(name);
                now.editor = !editor ? QStringLiteral("closed")
                                     : (editor->isVisible() ? QStringLiteral("shown") : QStringLiteral("hidden"))
                        + QStringLiteral(", named \"") + name + QLatin1Char('"');
                now.storedUnchanged = readFile(gOpenDBFile) == stored;
            },
            later, laterAfterMs);
        delete editor;
        QCoreApplication::processEvents();
        backToMain();
        return seen;
    }

    // The keys typed on, one at a time, gapMs apart (with a wait before the
    // first as well, unless first is false).
    static QString apart(const QString& typedOn, int gapMs, bool first = true)
    {
        QString keys;
        for (const QChar key : typedOn) {
            if (gapMs > kTyping && (first || !keys.isEmpty()))
                keys += QStringLiteral("{wait %1}").arg(gapMs - kTyping);
            keys += key;
        }
        return keys;
    }

    // The Delete Vehicle list, its first row chosen by a click and Return
    // held down for holdMs to leave it; then, where "Delete Vehicle?" is
    // still asking, Return pressed anew a second after it came up.
    KeysOnQuestion holdReturnOnDelete(int holdMs)
    {
        const QByteArray stored = readFile(gOpenDBFile);
        const int vehicles = gVehicles.count();
        std::unique_ptr<QProcess> typist;
        const QString keys = QStringLiteral("{hold Return %1}").arg(holdMs);
        int expected = xKeyPresses(keys);
        onNextModal([&](QWidget* w) {
            auto* dialog = qobject_cast<UnitListDialog*>(w);
            QTreeWidgetItem* row = dialog ? dialog->list()->topLevelItem(0) : nullptr;
            const bool chosen = row && QTest::qWaitForWindowExposed(dialog, static_cast<int>(timeLimitMs(10000)))
                                && xClick(dialog->list()->viewport()->mapToGlobal(
                                    dialog->list()->visualItemRect(row).center()))
                                && QTest::qWaitFor(
                                    [&] {
                                        return xFocus() == xWindow(dialog) && dialog->list()->currentItem() == row;
                                    },
                                    timeLimitMs(10000));
            EXPECT_TRUE(chosen) << "the list's first row chosen by a click";
            if (chosen)
                typist = xType(0, keys);
            else if (w)
                static_cast<QDialog*>(w)->reject();
        });
        const KeysOnQuestion seen = follow([&] { main->command(QStringLiteral("mnuVHlDel"))->trigger(); }, typist,
                                           expected, QStringLiteral("{Return}"), [&](KeysOnQuestion& now) {
                                               now.designKept = gVehicles.count() == vehicles;
                                               now.storedUnchanged = readFile(gOpenDBFile) == stored;
                                           });
        backToMain();
        return seen;
    }

    // The keys typed on 15, 40 and 100 ms apart answer nothing: the design
    // and the stored vehicles stay, the question asks on, and a key pressed
    // a second after it came up answers it; typed on a second apart, the
    // first answers it.
    void keysOn(const Asking& asking)
    {
        for (const int gapMs : {15, 40, 100, 1000}) {
            SCOPED_TRACE(std::string(asking.what) + ", " + std::to_string(gapMs) + " ms between keys");
            // A second or more apart, as a user who reads it: the first key
            // that long after the question came on the screen.
            const bool reading = gapMs >= 1000;
            const KeysOnQuestion seen = reading
                ? typeOn(asking, QString(), QStringLiteral("n"), apart(asking.typedOn, gapMs, false), gapMs)
                : typeOn(asking, apart(asking.typedOn, gapMs), QStringLiteral("n"));
            std::printf("measured: %s, %d ms between keys: %s\n", asking.what, gapMs, seen.report().c_str());
            EXPECT_EQ(seen.title, asking.title);
            if (gapMs < 1000) {
                EXPECT_EQ(seen.answeredByTheKeys, QString()) << "a key pressed before the question could be read";
                EXPECT_TRUE(seen.askingAfterTheKeys);
                EXPECT_TRUE(seen.designKept);
                EXPECT_TRUE(seen.storedUnchanged);
                EXPECT_EQ(seen.answeredLater, QStringLiteral("No"));
            } else {
                EXPECT_EQ(seen.answeredByTheKeys, asking.answeredBy);
            }
        }
    }

    // What a held key did to the question; the held key and the key pressed
    // anew answer nothing and the given button.
    static void expectHeldAnsweredNothing(const KeysOnQuestion& seen, const Asking& asking, const QString& anew)
    {
        std::printf("measured: %s: %s\n", asking.what, seen.report().c_str());
        EXPECT_GT(seen.repeats, 0) << "the X server did not repeat the held key: the case shows nothing";
        EXPECT_EQ(seen.title, asking.title);
        EXPECT_EQ(seen.answeredByTheKeys, QString()) << "the held key answered the question";
        EXPECT_TRUE(seen.askingAfterTheKeys);
        EXPECT_TRUE(seen.designKept);
        EXPECT_TRUE(seen.storedUnchanged);
        EXPECT_EQ(seen.answeredLater, anew) << "the key pressed anew once the held one was let go";
    }

    // key pressed 15 ms after the key that asks and held down a second, the
    // X server repeating it meanwhile, answers nothing; the key pressed anew
    // once it is let go answers, as the button anew stands for.
    void heldOn(const Asking& asking, const QString& key, const QString& anew)
    {
        const QString held = QStringLiteral("{hold %1 1000}").arg(key);
        const KeysOnQuestion seen = typeOn(asking, held, key);
        expectHeldAnsweredNothing(seen, asking, anew);
    }
};

TEST_F(QuestionsAtStakeChild, TheSaveQuestionOfAltCTakesNoKeyPressedBeforeItCouldBeRead) { keysOn(kSaveByAltC); }

TEST_F(QuestionsAtStakeChild, TheSaveQuestionOfAltCTakesNoKeyHeldDown)
{
    heldOn(kSaveByAltC, QStringLiteral("n"), QStringLiteral("No"));
}

TEST_F(QuestionsAtStakeChild, TheOverwriteQuestionTakesNoKeyHeldDown)
{
    heldOn(kOverwriteByAltS, QStringLiteral("y"), QStringLiteral("Yes"));
}

// Return held down to leave the Delete Vehicle list, a row chosen, 1 and 2.5
// s: "Delete Vehicle?" comes up while it is down, and neither it nor its
// repeats answer; Return pressed anew answers Yes.
TEST_F(QuestionsAtStakeChild, TheDeleteQuestionTakesNoReturnHeldFromTheList)
{
    const Asking deleting{"Delete Vehicle? (Return held in the list)", QString(), QString(),
                          QStringLiteral("Delete Vehicle?"), QStringLiteral("Yes")};
    for (const int holdMs : {1000, 2500}) {
        SCOPED_TRACE(std::to_string(holdMs) + " ms held");
        std::printf("measured: Return held %d ms\n", holdMs);
        expectHeldAnsweredNothing(holdReturnOnDelete(holdMs), deleting, QStringLiteral("Yes"));
    }
}

TEST_F(QuestionsAtStakeChild, TheSaveQuestionOfAltF4TakesNoKeyPressedBeforeItCouldBeRead) { keysOn(kSaveByAltF4); }

TEST_F(QuestionsAtStakeChild, TheOverwriteQuestionTakesNoKeyPressedBeforeItCouldBeRead) { keysOn(kOverwriteByAltS); }

#endif


} // namespace
