// Stored units opened from the keyboard alone, in the real editors: the
// menu by its letter, the entry by its letter, Down and Return in the list;
// and what the user types right after New's Create, which is meant for the
// new editor.
#include "real_editors.h"

#include "test_support.h"

#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace korvath;

namespace {

class KeyboardOpen : public test::RealEditors {
protected:
    // Opens the menu with Alt and its letter, moving on with Right while
    // another menu of the same letter comes up first; then presses the
    // entry's letter. Down and Return go to the list that has the focus.
    // Answers the name of the row Return opened.
    QString openByKeyboard(const char* menuName, Qt::Key entryLetter)
    {
        QMenu* menu = main->menu(QLatin1String(menuName));
        EXPECT_NE(menu, nullptr);
        if (!menu)
            return {};
        QString chosen;
        test::onNextModal([&](QWidget* dialog) {
            // Where the focus is, offscreen cannot tell reliably here (the
            // fake-editor test of the commands checks it): the keys go to
            // the dialog's list.
            auto* list = dialog->findChild<QTreeWidget*>();
            ASSERT_NE(list, nullptr);
            QWidget* focus = list;
            QTest::keyClick(focus, Qt::Key_Down);
            if (list && list->currentItem())
                chosen = list->currentItem()->text(0);
            QTest::keyClick(focus, Qt::Key_Return);
            if (dialog->isVisible()) {
                ADD_FAILURE() << "Return left the list open";
                static_cast<QDialog*>(dialog)->done(QDialog::Rejected);
            }
        });
        const QString title = menu->title();
        const int letter = title.at(title.indexOf(QLatin1Char('&')) + 1).toUpper().unicode();
        QTest::keyClick(main.get(), static_cast<Qt::Key>(letter), Qt::AltModifier);
        for (int i = 0; i < 6 && QApplication::activePopupWidget() && QApplication::activePopupWidget() != menu; ++i)
            QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
        EXPECT_EQ(QApplication::activePopupWidget(), menu);
        if (QApplication::activePopupWidget() != menu)
            return {};
        QTest::keyClick(menu, entryLetter);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !chosen.isEmpty(); }, test::timeLimitMs(3000)));
        return chosen;
    }

};

TEST_F(KeyboardOpen, VehicleMenuOpenDownReturnOpensTheVehicleInItsEditor)
{
    const QString chosen = openByKeyboard("mnuVhl", Qt::Key_O);
    ASSERT_FALSE(chosen.isEmpty());
    const auto opened = editors<frmVhl>();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->vhl->Name, chosen);
    EXPECT_TRUE(opened[0]->isVisible());
    EXPECT_TRUE(prompts.fake.shown.empty());
}

TEST_F(KeyboardOpen, FighterMenuOpenDownReturnOpensTheFighterInItsEditor)
{
    const QString chosen = openByKeyboard("mnuFighter", Qt::Key_O);
    ASSERT_FALSE(chosen.isEmpty());
    const auto opened = editors<frmFtr>();
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0]->FTR->Name, chosen);
    EXPECT_TRUE(opened[0]->isVisible());
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// Where the keys typed right after Create arrive before the editor is up:
// the New dialog (still focused until its window has left the screen), the
// main window the window manager hands the focus to meanwhile, or either of
// them through the event queue, after the editor was built.
enum class Arrival { Dialog, MainWindow, QueuedToMain };

void typeInto(QWidget* to, const QString& text, Arrival how)
{
    for (const QChar ch : text) {
        const auto key = static_cast<Qt::Key>(ch.toUpper().unicode());
        const Qt::KeyboardModifiers mods = ch.isUpper() ? Qt::ShiftModifier : Qt::NoModifier;
        if (how == Arrival::QueuedToMain) {
            QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyPress, key, mods, QString(ch)));
            QCoreApplication::postEvent(to, new QKeyEvent(QEvent::KeyRelease, key, mods, QString(ch)));
        } else {
            QTest::sendKeyEvent(QTest::Press, to, key, QString(ch), mods);
            QTest::sendKeyEvent(QTest::Release, to, key, QString(ch), mods);
        }
    }
}

// Nothing typed after Create is lost: every key reaches the new editor's
// Name, in the order typed, and none changes the dialog's choices on its
// way (a "c" in the base list would choose Clan).
TEST_F(KeyboardOpen, KeysTypedRightAfterCreateReachTheNewEditorsName)
{
    struct Case {
        const char* what;
        bool byLetter; // Create by Alt+R instead of a click
        Arrival first; // where "Ab" arrives
        Arrival second; // where "cD" arrives
    };
    const Case cases[] = {
        {"click, keys to the dialog", false, Arrival::Dialog, Arrival::Dialog},
        {"click, keys to the main window", false, Arrival::MainWindow, Arrival::MainWindow},
        {"click, keys to the dialog then queued to the main window", false, Arrival::Dialog, Arrival::QueuedToMain},
        {"Alt+R, keys to the dialog", true, Arrival::Dialog, Arrival::Dialog},
    };
    for (const char* command : {"mnuVhlNew", "mnuFIghterNew"}) {
        const bool vehicle = QLatin1String(command) == QLatin1String("mnuVhlNew");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(command) + ": " + c.what);
            bool created = false;
            test::onNextModal([&](QWidget* dialog) {
                auto* create = dialog->findChild<QPushButton*>(QStringLiteral("PButCreate"));
                auto* base = dialog->findChild<QComboBox*>(QStringLiteral("cmboBase"));
                ASSERT_NE(create, nullptr);
                ASSERT_NE(base, nullptr);
                base->setFocus();
                if (c.byLetter) {
                    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog, static_cast<int>(test::timeLimitMs(5000))));
                    QTest::keyClick(dialog, Qt::Key_R, Qt::AltModifier);
                    if (dialog->isVisible() && !create->isDown()) {
                        ADD_FAILURE() << "Alt+R did not reach Create";
                        create->click();
                    }
                } else
                    QTest::mouseClick(create, Qt::LeftButton);
                created = true;
                const auto to = [&](Arrival a) { return a == Arrival::Dialog ? static_cast<QWidget*>(base) : main.get(); };
                typeInto(to(c.first), QStringLiteral("Ab"), c.first);
                typeInto(to(c.second), QStringLiteral("cD"), c.second);
            });
            main->command(QLatin1String(command))->trigger();
            ASSERT_TRUE(created);
            QLineEdit* name = nullptr;
            int16_t techBase = -1;
            if (vehicle) {
                const auto opened = editors<frmVhl>();
                ASSERT_EQ(opened.size(), 1u);
                name = opened[0]->TName;
                techBase = opened[0]->vhl->TechBase;
            } else {
                const auto opened = editors<frmFtr>();
                ASSERT_EQ(opened.size(), 1u);
                name = opened[0]->TName;
                techBase = opened[0]->FTR->TechBase;
            }
            EXPECT_TRUE(QTest::qWaitFor([&] { return name->text().size() >= 4; }, test::timeLimitMs(2000)));
            EXPECT_EQ(name->text(), QStringLiteral("AbcD"));
            EXPECT_EQ(techBase, 0) << "the dialog's choice stays Inner Sphere";
            EXPECT_TRUE(prompts.fake.shown.empty());
            delete name->window();
            QCoreApplication::processEvents();
        }
    }
}

// The hand-on ends once the editor takes keys itself: later keys for the
// main window stay the main window's.
TEST_F(KeyboardOpen, AfterTheEditorTookKeysItselfOtherWindowsKeepTheirs)
{
    test::onNextModal([](QWidget* dialog) {
        auto* create = dialog->findChild<QPushButton*>(QStringLiteral("PButCreate"));
        ASSERT_NE(create, nullptr);
        QTest::mouseClick(create, Qt::LeftButton);
        QTest::keyClicks(dialog, QStringLiteral("ab"));
    });
    main->command(QStringLiteral("mnuVhlNew"))->trigger();
    const auto opened = editors<frmVhl>();
    ASSERT_EQ(opened.size(), 1u);
    QLineEdit* name = opened[0]->TName;
    ASSERT_TRUE(QTest::qWaitFor([&] { return name->text() == QStringLiteral("ab"); }, test::timeLimitMs(2000)))
        << name->text().toStdString();
    QTest::keyClicks(name, QStringLiteral("c"));
    QLineEdit other(main.get());
    other.show();
    QTest::keyClicks(&other, QStringLiteral("xy"));
    QCoreApplication::processEvents();
    EXPECT_EQ(name->text(), QStringLiteral("abc"));
    EXPECT_EQ(other.text(), QStringLiteral("xy"));
}

// What a window manager does to a new editor: the main window keeps the
// focus for a while after the New dialog closed, and the editor is activated
// lagMs after it asked for it (none: at once, as offscreen does).
class WindowManagerLag : public QObject {
public:
    // Never: the editor is not activated at all; each time the window system
    // gives it the focus, the main window takes it back at once.
    static constexpr int kNever = -1;

    WindowManagerLag(QWidget* home, int lagMs)
    {
        if (lagMs == kNever) {
            connect(qApp, &QGuiApplication::focusWindowChanged, this, [home](QWindow* w) {
                if (!w || !isEditor(w))
                    return;
                QApplication::setActiveWindow(home);
                home->windowHandle()->requestActivate();
            });
            return;
        }
        if (lagMs <= 0)
            return;
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [this, home, lagMs](QWindow* w) {
            if (!w || lagged_ || !isEditor(w))
                return;
            lagged_ = true;
            home->windowHandle()->requestActivate();
            QPointer<QWindow> editor(w);
            QTimer::singleShot(lagMs, this, [editor] {
                if (editor)
                    editor->requestActivate();
            });
        });
    }

private:
    static bool isEditor(const QWindow* w)
    {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->windowHandle() == w)
                return qobject_cast<frmVhl*>(top) || qobject_cast<frmFtr*>(top);
        return false;
    }

    bool lagged_ = false;
};

// A key as the user types it, some time after Create.
struct TimedKey {
    int atMs;
    Qt::Key key;
    const char* text;
    Qt::KeyboardModifiers mods = Qt::NoModifier;
};

// Where the window system sends a key: the window that has the focus, else
// the main window, which the window manager hands it to. Straight into the
// window system's delivery, without the event loop QTest runs after each key.
void typeKey(QWidget* main, const TimedKey& k)
{
    QWindow* to = QGuiApplication::focusWindow() ? QGuiApplication::focusWindow() : main->windowHandle();
    qt_handleKeyEvent(to, QEvent::KeyPress, k.key, k.mods, QString::fromLatin1(k.text));
    qt_handleKeyEvent(to, QEvent::KeyRelease, k.key, k.mods, QString::fromLatin1(k.text));
}

using test::typedState;

// Keys typed right after Create, letters, Tab and digits mixed, reach the
// control that would have had the focus at that moment, in the order typed:
// the editor ends as if the user had typed them into it once it was up,
// whenever the typing starts (while the editor is built, as it is shown, or
// after) and however long the window manager takes to activate it. (A Tab
// handed to the editor before it was active moved on into Tonnage without
// selecting its "5", and "25" made 525.)
TEST_F(KeyboardOpen, MixedKeysTypedAfterCreateReachTheControlThatHadTheFocus)
{
    struct Key {
        Qt::Key key;
        const char* text;
        Qt::KeyboardModifiers mods;
    };
    const Key keys[] = {{Qt::Key_A, "A", Qt::ShiftModifier}, {Qt::Key_B, "b", Qt::NoModifier},
                        {Qt::Key_Tab, "\t", Qt::NoModifier},  {Qt::Key_2, "2", Qt::NoModifier},
                        {Qt::Key_5, "5", Qt::NoModifier},      {Qt::Key_Tab, "\t", Qt::NoModifier}};
    const int keyCount = static_cast<int>(std::size(keys));
    // Where the window system sends a key: the window that has the focus,
    // else the main window, which the window manager hands it to.
    const auto type = [this](const Key& k) { typeKey(main.get(), {0, k.key, k.text, k.mods}); };
    const int typingStartsMs[] = {0, 10, 50};
    const int activationLagsMs[] = {0, 30, 120};
    const int runs = 3;
    for (const char* command : {"mnuVhlNew", "mnuFIghterNew"}) {
        // The same keys typed into the editor once it is up and active.
        openNew(command);
        QWidget* reference = editorOf(command);
        ASSERT_NE(reference, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(reference, static_cast<int>(test::timeLimitMs(5000))));
        for (const Key& k : keys)
            type(k);
        QCoreApplication::processEvents();
        const auto expected = typedState(reference);
        delete reference;
        backToMain();
        {
            SCOPED_TRACE(command);
            // "Ab" in Name, "25" in Tonnage.
            const auto holds = [&expected](const char* text) {
                return std::any_of(expected.begin(), expected.end(),
                                   [text](const std::string& box) { return box.ends_with(text); });
            };
            ASSERT_TRUE(holds("=Ab"));
            ASSERT_TRUE(holds("=25"));
        }

        for (const int startMs : typingStartsMs) {
            for (const int lagMs : activationLagsMs) {
                for (int run = 0; run < runs; ++run) {
                    SCOPED_TRACE(std::string(command) + ": typing " + std::to_string(startMs) + " ms after Create, "
                                 + "activation lag " + std::to_string(lagMs) + " ms, run " + std::to_string(run));
                    WindowManagerLag windowManager(main.get(), lagMs);
                    int typed = 0;
                    QObject typist;
                    test::onNextModal([&](QWidget* dialog) {
                        auto* create = dialog->findChild<QPushButton*>(QStringLiteral("PButCreate"));
                        ASSERT_NE(create, nullptr);
                        QTest::mouseClick(create, Qt::LeftButton);
                        // A fast typist: one key every 8 ms from the start.
                        for (int i = 0; i < keyCount; ++i)
                            QTimer::singleShot(startMs + 8 * i, &typist, [&, i] {
                                type(keys[i]);
                                ++typed;
                            });
                    });
                    main->command(QLatin1String(command))->trigger();
                    QWidget* editor = editorOf(command);
                    ASSERT_NE(editor, nullptr);
                    ASSERT_TRUE(QTest::qWaitFor(
                        [&] { return typed == keyCount && QGuiApplication::focusWindow() == editor->windowHandle(); },
                        test::timeLimitMs(5000)));
                    QCoreApplication::processEvents();
                    EXPECT_EQ(typedState(editor), expected);
                    delete editor;
                    backToMain();
                }
            }
        }
    }
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// A window manager that keeps the keyboard with the main window: whatever
// other window the window system gives it to, it takes back at once, before
// the program has heard a key there.
class KeyboardStaysWithMain : public QObject {
public:
    explicit KeyboardStaysWithMain(QWidget* home)
    {
        connect(qApp, &QGuiApplication::focusWindowChanged, this, [home](QWindow* w) {
            if (!w || w == home->windowHandle())
                return;
            QApplication::setActiveWindow(home);
            home->windowHandle()->requestActivate();
            QCoreApplication::processEvents();
        });
    }
};

// Keys held for a new editor that the window manager has not activated are
// dropped, with one beep, as soon as a modal window comes up (a message, a
// progress window), though the window manager never gives it the keyboard
// and it goes again by itself: a click into the editor afterwards hands it
// nothing typed before that window.
TEST_F(KeyboardOpen, KeysHeldForANewEditorAreDroppedWhenAModalWindowComesUp)
{
    for (const char* command : {"mnuVhlNew", "mnuFIghterNew"}) {
        SCOPED_TRACE(command);
        std::unique_ptr<KeyboardStaysWithMain> windowManager;
        test::onNextModal([&](QWidget* dialog) {
            auto* create = dialog->findChild<QPushButton*>(QStringLiteral("PButCreate"));
            ASSERT_NE(create, nullptr);
            QTest::mouseClick(create, Qt::LeftButton);
            windowManager = std::make_unique<KeyboardStaysWithMain>(main.get());
            typeKey(main.get(), {0, Qt::Key_A, "A", Qt::ShiftModifier});
            typeKey(main.get(), {0, Qt::Key_B, "b"});
        });
        main->command(QLatin1String(command))->trigger();
        QPointer<QWidget> editor = editorOf(command);
        ASSERT_TRUE(editor);
        QLineEdit* name = nameBox(editor);
        QCoreApplication::processEvents();
        EXPECT_EQ(QGuiApplication::focusWindow(), main->windowHandle());
        EXPECT_EQ(name->text().toStdString(), "") << "held";
        const int beepsBefore = prompts.fake.beeps;

        QDialog progress(main.get());
        progress.setModal(true);
        progress.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(QGuiApplication::modalWindow(), progress.windowHandle());
        EXPECT_EQ(QGuiApplication::focusWindow(), main->windowHandle());
        EXPECT_EQ(prompts.fake.beeps, beepsBefore + 1);
        progress.hide();
        QCoreApplication::processEvents();

        QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(1, 1));
        QCoreApplication::processEvents();
        ASSERT_TRUE(editor);
        EXPECT_EQ(name->text().toStdString(), "");
        EXPECT_EQ(prompts.fake.beeps, beepsBefore + 1);
        delete editor;
        QCoreApplication::processEvents();
        ASSERT_NO_FATAL_FAILURE(backToMain());
    }
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// Every window the keys must not reach: a modal dialog (a second New dialog
// opened by Alt+V, N in the main window) or a popup (a menu) that comes up
// is noted and closed at once.
class StrayWindows : public QObject {
public:
    StrayWindows()
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this] {
            if (QWidget* popup = QApplication::activePopupWidget()) {
                seen.push_back("popup " + popup->objectName().toStdString());
                popup->close();
            }
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                seen.push_back("dialog " + dialog->objectName().toStdString());
                dialog->done(QDialog::Rejected);
            }
        });
        timer->start(10);
    }
    std::vector<std::string> seen;
};

// Keys typed for a new editor land in it as if typed there once it is
// active, however late the window manager activates it (0 ms to 3 s, past
// any time limit), and never in another window: Alt+V, N typed 2.3 s after
// Create opened a second New Vehicle dialog from the main window, and keys
// handed to the editor after 2 s while it was not active made Tonnage show
// 525. Where the editor is never activated, the keys land nowhere while
// nothing ends the wait; closing it, clicking into the main window or
// activating another window drops them with one beep, and a click into the
// editor makes it active and hands them on.
class LateEditor : public KeyboardOpen {
protected:
    void typeForALateEditor(const char* command);
};

TEST_F(LateEditor, KeysForALateVehicleEditorLandInItOrNowhereNeverElsewhere) { typeForALateEditor("mnuVhlNew"); }

TEST_F(LateEditor, KeysForALateFighterEditorLandInItOrNowhereNeverElsewhere)
{
    typeForALateEditor("mnuFIghterNew");
}

void LateEditor::typeForALateEditor(const char* command)
{
    struct Sequence {
        const char* what;
        std::vector<TimedKey> keys;
    };
    const Sequence sequences[] = {
        {"Ab, Tab, 25, Tab right after Create",
         {{0, Qt::Key_A, "A", Qt::ShiftModifier},
          {8, Qt::Key_B, "b"},
          {16, Qt::Key_Tab, "\t"},
          {24, Qt::Key_2, "2"},
          {32, Qt::Key_5, "5"},
          {40, Qt::Key_Tab, "\t"}}},
        {"Ab right after Create, Alt+V, N and 7 2.3 s later",
         {{0, Qt::Key_A, "A", Qt::ShiftModifier},
          {8, Qt::Key_B, "b"},
          {2300, Qt::Key_V, "", Qt::AltModifier},
          {2316, Qt::Key_N, "n"},
          {2332, Qt::Key_7, "7"}}},
    };
    // How the wait for an editor never activated ends.
    enum class End { None, CloseEditor, ClickMain, ActivateOther, ClickEditor };
    const char* const endNames[] = {"nothing", "the editor closed", "a click into the main window",
                                    "another window activated", "a click into the editor"};
    struct Timing {
        int lagMs;
        End end;
    };
    const Timing timings[] = {{0, End::None},
                              {120, End::None},
                              {2500, End::None},
                              {3000, End::None},
                              {WindowManagerLag::kNever, End::CloseEditor},
                              {WindowManagerLag::kNever, End::ClickMain},
                              {WindowManagerLag::kNever, End::ActivateOther},
                              {WindowManagerLag::kNever, End::ClickEditor}};
    {
        // The editor as it opens, and as the keys typed into it once it is
        // up and active leave it.
        openNew(command);
        QWidget* untouched = editorOf(command);
        ASSERT_NE(untouched, nullptr);
        ASSERT_TRUE(QTest::qWaitForWindowActive(untouched, static_cast<int>(test::timeLimitMs(5000))));
        const auto fresh = typedState(untouched);
        delete untouched;
        ASSERT_NO_FATAL_FAILURE(backToMain());
        std::vector<std::vector<std::string>> typedThere;
        std::vector<int> beepsThere;
        for (const Sequence& sequence : sequences) {
            openNew(command);
            QWidget* reference = editorOf(command);
            ASSERT_NE(reference, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(reference, static_cast<int>(test::timeLimitMs(5000))));
            const int beepsBefore = prompts.fake.beeps;
            for (const TimedKey& k : sequence.keys)
                typeKey(main.get(), k);
            QCoreApplication::processEvents();
            typedThere.push_back(typedState(reference));
            beepsThere.push_back(prompts.fake.beeps - beepsBefore);
            delete reference;
            ASSERT_NO_FATAL_FAILURE(backToMain());
        }

        for (size_t s = 0; s < std::size(sequences); ++s) {
            const Sequence& sequence = sequences[s];
            for (const Timing& timing : timings) {
                SCOPED_TRACE(std::string(command) + ": " + sequence.what + ", activation "
                             + (timing.lagMs == WindowManagerLag::kNever ? std::string("never")
                                                                         : std::to_string(timing.lagMs) + " ms")
                             + ", then " + endNames[static_cast<int>(timing.end)]);
                const size_t shownBefore = prompts.fake.shown.size();
                const int beepsBefore = prompts.fake.beeps;
                WindowManagerLag windowManager(main.get(), timing.lagMs);
                size_t typed = 0;
                QObject typist;
                QElapsedTimer sinceCreate;
                test::onNextModal([&](QWidget* dialog) {
                    auto* create = dialog->findChild<QPushButton*>(QStringLiteral("PButCreate"));
                    ASSERT_NE(create, nullptr);
                    sinceCreate.start();
                    QTest::mouseClick(create, Qt::LeftButton);
                    for (size_t i = 0; i < sequence.keys.size(); ++i)
                        QTimer::singleShot(sequence.keys[i].atMs, &typist, [&, i] {
                            typeKey(main.get(), sequence.keys[i]);
                            ++typed;
                        });
                });
                main->command(QLatin1String(command))->trigger();
                StrayWindows strays;
                QPointer<QWidget> editor = editorOf(command);
                ASSERT_NE(editor, nullptr);
                const bool never = timing.lagMs == WindowManagerLag::kNever;
                ASSERT_TRUE(QTest::qWaitFor(
                    [&] {
                        return typed == sequence.keys.size()
                               && (never || QGuiApplication::focusWindow() == editor->windowHandle());
                    },
                    test::timeLimitMs(10000)));
                QCoreApplication::processEvents();
                if (never) {
                    // Past the last key and past 2 s from Create: nothing has
                    // landed anywhere yet.
                    QTest::qWait(static_cast<int>(std::max<qint64>(100, 2600 - sinceCreate.elapsed())));
                    EXPECT_EQ(typedState(editor), fresh);
                    EXPECT_EQ(prompts.fake.beeps, beepsBefore);
                }
                QWidget other;
                other.setObjectName(QStringLiteral("another window"));
                std::vector<std::string> expected = typedThere[s];
                int expectedBeeps = beepsThere[s];
                switch (timing.end) {
                case End::None:
                    break;
                case End::CloseEditor:
                    prompts.fake.answers = {UserPrompt::Answer::No};
                    editor->close();
                    expected.clear();
                    expectedBeeps = 1;
                    break;
                case End::ClickMain:
                    QTest::mouseClick(main.get(), Qt::LeftButton, {}, QPoint(2, main->height() - 2));
                    expected = fresh;
                    expectedBeeps = 1;
                    break;
                case End::ActivateOther:
                    // Another window of the program, chosen by the user (the
                    // window manager's Alt+Tab).
                    other.show();
                    other.activateWindow();
                    EXPECT_TRUE(QTest::qWaitForWindowActive(&other, static_cast<int>(test::timeLimitMs(5000))));
                    expected = fresh;
                    expectedBeeps = 1;
                    break;
                case End::ClickEditor:
                    // On the window itself, beside its controls: the click
                    // moves no focus.
                    QTest::mouseClick(editor, Qt::LeftButton, {}, QPoint(1, 1));
                    break;
                }
                QCoreApplication::processEvents();
                if (timing.end == End::CloseEditor)
                    EXPECT_TRUE(QTest::qWaitFor([&] { return editor.isNull(); }, test::timeLimitMs(2000)));
                else
                    EXPECT_EQ(typedState(editor), expected);
                EXPECT_EQ(prompts.fake.beeps - beepsBefore, expectedBeeps);
                EXPECT_EQ(strays.seen, std::vector<std::string>());
                // Only the close asks its question.
                EXPECT_EQ(prompts.fake.shown.size() - shownBefore, timing.end == End::CloseEditor ? 1u : 0u);
                delete editor;
                QCoreApplication::processEvents();
                ASSERT_NO_FATAL_FAILURE(backToMain());
            }
        }
    }
}

} // namespace
