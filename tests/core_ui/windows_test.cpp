#include "core/prompt.h"
#include "core/ui/filedialogs.h"
#include "core/ui/messageboxprompt.h"
#include "core/ui/splash.h"
#include "core/ui/widgetutil.h"
#include "core/ui/windowregistry.h"
#include "gui_app.h"
#include "message_owners.h"

#include <QDialogButtonBox>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace korvath;
using korvath::test::onNextModal;

namespace {

TEST(Twips, FifteenPerPixelAtNinetySixDpi)
{
    test::ensureGuiApp();
    const double dpi = QGuiApplication::primaryScreen()->logicalDotsPerInch();
    EXPECT_EQ(twipsToPixels(1440), static_cast<int>(std::lround(dpi)));
    EXPECT_EQ(twipsToPixels(15 * 96), static_cast<int>(std::lround(dpi)));
    EXPECT_EQ(pixelsToTwips(twipsToPixels(1440)), 1440);
    EXPECT_EQ(twipsRect(120, 240, 1440, 15), QRect(twipsToPixels(120), twipsToPixels(240), twipsToPixels(1440),
                                                    twipsToPixels(15)));
}

TEST(MessageBoxPrompt, ShowsPlainTextWithTheRightIconAndAnswers)
{
    test::ensureGuiApp();
    MessageBoxPrompt boxes;
    struct Case {
        UserPrompt::Icon icon;
        UserPrompt::Buttons buttons;
        QMessageBox::Icon boxIcon;
        QMessageBox::StandardButton press;
        UserPrompt::Answer answer;
    };
    const Case cases[] = {
        {UserPrompt::Icon::Critical, UserPrompt::Buttons::Ok, QMessageBox::Critical, QMessageBox::Ok,
         UserPrompt::Answer::Ok},
        {UserPrompt::Icon::Question, UserPrompt::Buttons::YesNoCancel, QMessageBox::Question, QMessageBox::Cancel,
         UserPrompt::Answer::Cancel},
        {UserPrompt::Icon::Question, UserPrompt::Buttons::YesNo, QMessageBox::Question, QMessageBox::No,
         UserPrompt::Answer::No},
        {UserPrompt::Icon::Information, UserPrompt::Buttons::Ok, QMessageBox::Information, QMessageBox::Ok,
         UserPrompt::Answer::Ok},
        {UserPrompt::Icon::None, UserPrompt::Buttons::Ok, QMessageBox::NoIcon, QMessageBox::Ok,
         UserPrompt::Answer::Ok},
    };
    for (const Case& c : cases) {
        bool checked = false;
        onNextModal([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(box->textFormat(), Qt::PlainText);
            EXPECT_EQ(box->icon(), c.boxIcon);
            EXPECT_EQ(box->windowTitle(), "Save?");
            EXPECT_EQ(box->text(), "<b>Ossic</b> & co");
            checked = true;
            box->button(c.press)->click();
        });
        EXPECT_EQ(boxes.message(c.icon, "Save?", "<b>Ossic</b> & co", c.buttons), c.answer);
        EXPECT_TRUE(checked);
    }
}

// A message opens over the window it belongs to, also while no window is
// active: a window manager activates a window some time after it is shown or
// after a dialog over it closes, and a box without an owner opens in the
// middle of the screen, apart from the window it speaks of.
TEST(MessageBoxPrompt, OpensOverTheWindowTheMessageBelongsTo)
{
    test::ensureGuiApp();
    MessageBoxPrompt boxes;
    test::HomeAndEditor windows;
    QWidget& home = windows.home;
    QWidget& editor = windows.editor;

    // The parent of the next message box, which is then closed.
    const auto ownerOfMessage = [&] {
        QWidget* parent = nullptr;
        bool seen = false;
        std::function<void()> watch = [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box) {
                QTimer::singleShot(0, watch);
                return;
            }
            seen = true;
            parent = box->parentWidget();
            box->button(QMessageBox::Ok)->click();
        };
        QTimer::singleShot(0, watch);
        boxes.message(UserPrompt::Icon::Information, "Note", "Text", UserPrompt::Buttons::Ok);
        EXPECT_TRUE(seen);
        return parent;
    };

    struct Case {
        const char* what;
        QWidget* active;  // the active window when the message comes
        QWidget* command; // the window whose command runs, if any
        QWidget* owner;
    };
    const Case cases[] = {
        {"no window active, no command: the home window", nullptr, nullptr, &home},
        {"no window active, the editor's command", nullptr, &editor, &editor},
        {"the editor active", &editor, nullptr, &editor},
        {"the home window's command while the editor is active", &editor, &home, &home},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CommandWindowScope command(c.command);
        QApplication::setActiveWindow(c.active);
        EXPECT_EQ(ownerOfMessage(), c.owner);
    }

    // A dialog open over the editor owns the messages shown while it is up.
    QDialog dialog(&editor);
    QWidget* owner = nullptr;
    QTimer::singleShot(0, [&] {
        CommandWindowScope command(&home);
        owner = ownerOfMessage();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_EQ(owner, &dialog);
}

// The text a key types, for the keys of the cases below.
QString typedText(Qt::Key key)
{
    switch (key) {
    case Qt::Key_Return: return QStringLiteral("\r");
    case Qt::Key_Escape: return QStringLiteral("\x1b");
    default: return key < 0x100 ? QString(QChar(key)).toLower() : QString();
    }
}

// A key event as the window system sends it, at the time it gives (ms),
// as QTest sends one: a shortcut first, then the key.
void sendKeyAt(QWidget* to, bool press, Qt::Key key, Qt::KeyboardModifiers modifiers, bool repeat, quint64 at)
{
    QKeyEvent event(press ? QEvent::KeyPress : QEvent::KeyRelease, key, modifiers, typedText(key), repeat);
    event.setTimestamp(at);
    QSpontaneKeyEvent::setSpontaneous(&event);
    if (press && qt_sendShortcutOverrideEvent(to, static_cast<ulong>(at), key, modifiers, typedText(key), repeat))
        return;
    qApp->notify(to, &event);
}

// A question whose answer can discard or replace work takes no key pressed
// before the user could read it: the key is dropped with a beep and the
// question asks on; a click answers it at once, and a key pressed anew once
// it has been on the screen for kQuestionReadingMs. Escape is no exception
// (it would answer Cancel). A key held down answers nothing however long it
// is held: the window system's repeat of it is dropped, also where the
// window system does not mark it as a repeat (the release and the press it
// sends for it come at one time), and its release clicks nothing, also
// where it was down before the question came (its press went to another
// window). Another question takes keys at once.
TEST(MessageBoxPrompt, AQuestionAtStakeTakesNoKeyUntilItCouldBeRead)
{
    test::ensureGuiApp();
    test::BoxesCountingBeeps onScreen;
    const ScopedPrompt scope(&onScreen);
    enum class Then { Nothing, LetterN, Return, ClickNo };
    enum class Held {
        No,         // pressed and released as soon as the question is shown
        FromShown,  // pressed as soon as it is shown, held past the reading time
        FromBefore, // down before it was shown: only its repeats and release reach it
        // As FromShown, its repeats not marked as such: each a release and a
        // press at one time.
        FromShownUnmarked,
    };
    struct Case {
        const char* what;
        bool atStake;
        Qt::Key key; // pressed as soon as the question is shown
        Qt::KeyboardModifiers modifiers;
        Held held;
        int beeps;
        Then then; // where the question still asks
        bool waitToRead; // before it
        UserPrompt::Answer answer;
    };
    const Case cases[] = {
        {"a letter, then the letter once it could be read", true, Qt::Key_N, Qt::NoModifier, Held::No, 1,
         Then::LetterN, true, UserPrompt::Answer::No},
        {"Return, then a click at once", true, Qt::Key_Return, Qt::NoModifier, Held::No, 1, Then::ClickNo, false,
         UserPrompt::Answer::No},
        {"Alt and a letter, then Return once it could be read", true, Qt::Key_N, Qt::AltModifier, Held::No, 1,
         Then::Return, true, UserPrompt::Answer::Yes},
        {"a letter held past the reading time, then pressed anew", true, Qt::Key_N, Qt::NoModifier, Held::FromShown,
         1, Then::LetterN, false, UserPrompt::Answer::No},
        {"Alt and a letter held past the reading time, then Return", true, Qt::Key_N, Qt::AltModifier,
         Held::FromShown, 1, Then::Return, false, UserPrompt::Answer::Yes},
        {"Return held from before it was shown, then pressed anew", true, Qt::Key_Return, Qt::NoModifier,
         Held::FromBefore, 0, Then::Return, false, UserPrompt::Answer::Yes},
        {"a letter held from before it was shown, then Return", true, Qt::Key_N, Qt::NoModifier, Held::FromBefore, 0,
         Then::Return, false, UserPrompt::Answer::Yes},
        {"Space held from before it was shown: its release clicks no button", true, Qt::Key_Space, Qt::NoModifier,
         Held::FromBefore, 0, Then::ClickNo, false, UserPrompt::Answer::No},
        {"Space held past the reading time: its release clicks no button", true, Qt::Key_Space, Qt::NoModifier,
         Held::FromShown, 1, Then::ClickNo, false, UserPrompt::Answer::No},
        {"a letter held past the reading time, its repeats not marked, then pressed anew", true, Qt::Key_N,
         Qt::NoModifier, Held::FromShownUnmarked, 1, Then::LetterN, false, UserPrompt::Answer::No},
        {"Escape, then a click at once", true, Qt::Key_Escape, Qt::NoModifier, Held::No, 1, Then::ClickNo, false,
         UserPrompt::Answer::No},
        {"Escape held past the reading time, then Return", true, Qt::Key_Escape, Qt::NoModifier, Held::FromShown, 1,
         Then::Return, false, UserPrompt::Answer::Yes},
        {"Escape held from before it was shown, then Return", true, Qt::Key_Escape, Qt::NoModifier,
         Held::FromBefore, 0, Then::Return, false, UserPrompt::Answer::Yes},
        {"a question not at stake: the letter answers it", false, Qt::Key_N, Qt::NoModifier, Held::No, 0,
         Then::Nothing, false, UserPrompt::Answer::No},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        onScreen.beeps = 0;
        bool askingAfterTheKey = false;
        bool askingAfterItWasReleased = false;
        onNextModal([&](QWidget* w) {
            QPointer<QMessageBox> box = qobject_cast<QMessageBox*>(w);
            ASSERT_TRUE(box);
            const auto focus = [&]() -> QWidget* { return box->focusWidget() ? box->focusWidget() : box.data(); };
            // The window system's time of the key events sent with one.
            quint64 at = 1000;
            if (c.held == Held::No)
                QTest::keyClick(focus(), c.key, c.modifiers);
            else if (c.held == Held::FromShown)
                QTest::keyPress(focus(), c.key, c.modifiers);
            else if (c.held == Held::FromShownUnmarked)
                sendKeyAt(focus(), true, c.key, c.modifiers, false, at);
            // A button's letter presses it, and clicks it a moment later.
            QTest::qWait(200);
            askingAfterTheKey = box && box->isVisible();
            if (!askingAfterTheKey)
                return;
            if (c.held != Held::No) {
                // Held on past the reading time, the window system repeats
                // it (a release and a press, each marked as a repeat) until
                // it is let go.
                QTest::qWait(kQuestionReadingMs);
                const bool marked = c.held != Held::FromShownUnmarked;
                for (int i = 0; i < 10 && box && box->isVisible(); ++i) {
                    at += 30;
                    if (marked) {
                        QTest::simulateEvent(focus(), false, c.key, c.modifiers, typedText(c.key), true);
                        QTest::simulateEvent(focus(), true, c.key, c.modifiers, typedText(c.key), true);
                    } else {
                        sendKeyAt(focus(), false, c.key, c.modifiers, false, at);
                        if (box && box->isVisible())
                            sendKeyAt(focus(), true, c.key, c.modifiers, false, at);
                    }
                    QTest::qWait(30);
                }
                if (box && box->isVisible()) {
                    if (marked)
                        QTest::keyRelease(focus(), c.key, c.modifiers);
                    else
                        sendKeyAt(focus(), false, c.key, c.modifiers, false, at + 30);
                }
                QTest::qWait(200);
                askingAfterItWasReleased = box && box->isVisible();
                if (!askingAfterItWasReleased)
                    return;
            }
            if (c.waitToRead)
                QTest::qWait(kQuestionReadingMs);
            switch (c.then) {
            case Then::LetterN: QTest::keyClick(focus(), Qt::Key_N); break;
            case Then::Return: QTest::keyClick(focus(), Qt::Key_Return); break;
            case Then::ClickNo: QTest::mouseClick(box->button(QMessageBox::No), Qt::LeftButton); break;
            case Then::Nothing: box->button(QMessageBox::Cancel)->click(); break;
            }
        });
        std::optional<WorkAtStake> stake;
        if (c.atStake)
            stake.emplace();
        EXPECT_EQ(prompt().message(UserPrompt::Icon::Question, "Save?", "Not yet saved. Save it?",
                                   UserPrompt::Buttons::YesNoCancel),
                  c.answer);
        EXPECT_EQ(askingAfterTheKey, c.atStake);
        if (c.held != Held::No) {
            EXPECT_TRUE(askingAfterItWasReleased) << "the held key answered the question";
        }
        EXPECT_EQ(onScreen.beeps, c.beeps);
    }
}

// The time to read a question at stake runs from the moment it is on the
// screen, and is long enough to read it: a key a quarter of a second after
// the question came on the screen is dropped (with a beep), and so is one
// typed as it comes on the screen a second after the window system was asked
// to show it (a busy window system, a window manager that maps it late).
// Either way the question asks on, and a click answers it.
TEST(MessageBoxPrompt, AQuestionAtStakeIsReadFromWhenItIsOnTheScreen)
{
    test::ensureGuiApp();
    test::BoxesCountingBeeps onScreen;
    const ScopedPrompt scope(&onScreen);
    struct Case {
        const char* what;
        int exposedAfterMs; // after the box is shown
        int keyAfterMs;     // after it is on the screen
    };
    const Case cases[] = {
        {"a key a quarter of a second after the question came on the screen", 0, 250},
        {"a key as the question comes on the screen, a second after it was shown", 1000, 0},
    };
    // A key the machine sent later than this after the question came on the
    // screen proves nothing (it stalled meanwhile): the case is tried again.
    constexpr qint64 kConclusiveMs = 400;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool conclusive = false;
        for (int attempt = 0; attempt < 10 && !conclusive; ++attempt) {
            onScreen.beeps = 0;
            // Watches the next question: holds the window system back
            // before it puts the box on the screen, and types once it has.
            class Watch final : public QObject {
            public:
                explicit Watch(const Case& c) : c_(c) { qApp->installEventFilter(this); }
                ~Watch() override { qApp->removeEventFilter(this); }
                QPointer<QMessageBox> box;
                qint64 keySentAfterMs = -1; // after the question came on the screen
                bool askingAfterTheKey = false;

            protected:
                bool eventFilter(QObject* receiver, QEvent* event) override
                {
                    if (event->type() == QEvent::Show && !box && qobject_cast<QMessageBox*>(receiver)) {
                        box = static_cast<QMessageBox*>(receiver);
                        QThread::msleep(static_cast<unsigned long>(c_.exposedAfterMs));
                    } else if (event->type() == QEvent::Expose && box && !onScreen_.isValid()
                               && receiver == box->windowHandle() && box->windowHandle()->isExposed()) {
                        onScreen_.start();
                        QTimer::singleShot(c_.keyAfterMs, this, [this] { typeAndLook(); });
                    }
                    return false;
                }

            private:
                void typeAndLook()
                {
                    if (!box)
                        return;
                    QTest::keyClick(box->focusWidget() ? box->focusWidget() : box.data(), Qt::Key_N);
                    keySentAfterMs = onScreen_.elapsed();
                    // A button's letter presses it, and clicks it a moment
                    // later.
                    QTest::qWait(200);
                    askingAfterTheKey = box && box->isVisible();
                    if (askingAfterTheKey)
                        QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
                }

                const Case& c_;
                QElapsedTimer onScreen_;
            } watch(c);
            const WorkAtStake stake;
            const UserPrompt::Answer answer = prompt().message(
                UserPrompt::Icon::Question, "Save?", "Not yet saved. Save it?", UserPrompt::Buttons::YesNoCancel);
            ASSERT_GE(watch.keySentAfterMs, 0) << "the question never came on the screen";
            conclusive = watch.keySentAfterMs < kConclusiveMs;
            if (!conclusive)
                continue;
            EXPECT_TRUE(watch.askingAfterTheKey) << "the key, " << watch.keySentAfterMs
                                                 << " ms after the question came on the screen, answered it";
            EXPECT_EQ(answer, UserPrompt::Answer::Cancel);
            EXPECT_EQ(onScreen.beeps, 1);
        }
        EXPECT_TRUE(conclusive) << "the machine never sent the key in time";
    }
}

TEST(FileDialogs, CancelGivesAnEmptyTextAndAcceptGivesThePath)
{
    test::ensureGuiApp();
    QTemporaryDir dir;
    const QString existing = QDir(dir.path()).filePath("units.krd");
    QFile(existing).open(QIODevice::WriteOnly);

    onNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(zGetSaveFile(nullptr, "New Database", "Korvath Databases (*.krd)|*.krd", 1, "new.krd", dir.path()), "");

    onNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(zGetOpenFile(nullptr, "Open Database", "Korvath Databases (*.krd)|*.krd", 1, existing), "")
        << "a given file name is not answered on Cancel";

    onNextModal([](QWidget* w) { qobject_cast<QDialog*>(w)->reject(); });
    EXPECT_EQ(zGetOpenFile(nullptr, "Open Database"), "");

    onNextModal([&](QWidget* w) {
        auto* dlg = qobject_cast<QFileDialog*>(w);
        EXPECT_EQ(dlg->windowTitle(), "Open Database");
        EXPECT_EQ(dlg->selectedNameFilter(), "Korvath Databases (*.krd *.KRD)");
        dlg->selectFile(existing);
        QMetaObject::invokeMethod(dlg, "accept");
    });
    EXPECT_EQ(zGetOpenFile(nullptr, "Open Database", "Korvath Databases (*.krd)|*.krd", 1, QString(), dir.path()),
              existing);
}

// Open Database's dialog hands a name that holds a symbolic link that leads
// nowhere, or round in a loop, to the command, which tells what is there (the
// toolkit's own "File not found" would say nothing of the link), and so a
// name in a folder the user may not look into (the file may well be there,
// and the command tells the folder's refusal); a name that holds nothing at
// all is still refused by the dialog, which stays open, and so is every
// such name in the other commands' dialogs, which do not pass links on.
// Root may look into any folder: the shut folder's cases run for an
// ordinary user (the suite runs this test as nobody as well).
TEST(FileDialogs, OpenDatabaseTakesALinkThatLeadsNowhereAndRefusesANameThatHoldsNothing)
{
    test::ensureGuiApp();
    QTemporaryDir dir;
    const auto at = [&](const char* name) { return QDir(dir.path()).filePath(QString::fromLatin1(name)); };
    QFile(at("units.krd")).open(QIODevice::WriteOnly);
    ASSERT_EQ(::symlink("gone.krd", QFile::encodeName(at("dangling.krd")).constData()), 0);
    ASSERT_EQ(::symlink("loop.krd", QFile::encodeName(at("loop.krd")).constData()), 0);
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("shut")));
    QFile(at("shut/units.krd")).open(QIODevice::WriteOnly);
    ASSERT_EQ(::chmod(QFile::encodeName(at("shut")).constData(), 0), 0);
    struct Reopen {
        QString folder;
        ~Reopen() { ::chmod(QFile::encodeName(folder).constData(), 0755); }
    } reopen{at("shut")};
    struct Case {
        const char* name;
        bool passLinksOn; // Open Database's dialog
        bool answered;    // else refused by the dialog's own message
    } cases[] = {{"units.krd", true, true},     {"dangling.krd", true, true},   {"loop.krd", true, true},
                 {"missing.krd", true, false},  {"units.krd", false, true},     {"dangling.krd", false, false},
                 {"loop.krd", false, false},    {"missing.krd", false, false},  {"shut/units.krd", true, true},
                 {"shut/units.krd", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.passLinksOn ? ", Open Database" : ", another command"));
        if (::geteuid() == 0 && QByteArray(c.name).startsWith("shut/"))
            continue; // root looks into the shut folder; an ordinary user's case
        QString told;
        onNextModal([&](QWidget* w) {
            auto* dlg = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dlg, nullptr);
            dlg->selectFile(at(c.name));
            told = test::acceptReadingItsMessage(dlg);
        });
        const QString answer = zGetOpenFile(nullptr, "Open Database", "Korvath Databases (*.krd)|*.krd", 1, QString(),
                                            dir.path(), c.passLinksOn);
        EXPECT_EQ(answer.toStdString(), c.answered ? at(c.name).toStdString() : std::string());
        EXPECT_EQ(told.isEmpty(), c.answered) << told.toStdString();
    }
}

TEST(FileDialogs, FiltersMatchInAnyLetterCase)
{
    EXPECT_EQ(zNameFilters("All Files (*.*)|*.*"), QStringList{"All Files (*)"});
    EXPECT_EQ(zNameFilters("Korvath Databases (*.krd)|*.krd|Old Databases|*.vdt;*.VDT"),
              QStringList({"Korvath Databases (*.krd *.KRD)", "Old Databases (*.vdt *.VDT *.vdt *.VDT)"}));
}

TEST(Splash, ShowsItsTextsCentredOnTheScreen)
{
    test::ensureGuiApp();
    frmSplsh splash;
    splash.show();
    EXPECT_EQ(splash.size(), QSize(twipsToPixels(6720), twipsToPixels(4080)));
    EXPECT_EQ(splash.findChild<QLabel*>("Label1")->text(), "The Korvath");
    EXPECT_EQ(splash.LVersion()->text(), "3.0.18 - Beta");
    EXPECT_EQ(splash.findChild<QLabel*>("LCoName")->text(), "Drennick");
    EXPECT_EQ(splash.LInfo()->text(), "Loading data...");
    EXPECT_EQ(splash.PBarProg()->minimum(), 0);
    EXPECT_TRUE(splash.windowFlags() & Qt::FramelessWindowHint);
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_NEAR(splash.frameGeometry().center().x(), screen.center().x(), 1);
    EXPECT_NEAR(splash.frameGeometry().center().y(), screen.center().y(), 1);
}

TEST(WindowRegistry, KeepsLoadOrderAndDropsDestroyedWindows)
{
    test::ensureGuiApp();
    auto* a = new QWidget;
    auto* b = new QWidget;
    auto* c = new QWidget;
    registerWindow(a);
    registerWindow(b);
    registerWindow(c);
    registerWindow(a); // already there: keeps its place
    delete b;
    QList<QWidget*> mine;
    for (QWidget* w : loadedWindows())
        if (w == a || w == c)
            mine << w;
    EXPECT_EQ(mine, QList<QWidget*>({a, c}));
    EXPECT_FALSE(loadedWindows().contains(b));
    delete a;
    delete c;
}

} // namespace
