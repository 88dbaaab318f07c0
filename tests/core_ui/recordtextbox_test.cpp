// Name boxes take only what a Windows-1252 record can store: typed keys,
// pasted and dropped text holding any other character are refused with a
// beep; the length limit still refuses its keys without one.
#include "core/ui/recordtextbox.h"

#include "gui_app.h"
#include "test_support.h"

#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QDropEvent>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

namespace korvath::test {
namespace {

// Types one key per character as the keyboard (or an input method) delivers
// it: the key's text, whatever its key code.
void typeCharacters(QLineEdit* box, const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QTest::sendKeyEvent(QTest::Click, box, Qt::Key_unknown, text.mid(i, n), Qt::NoModifier);
        i += n - 1;
    }
}

class StorableTextBoxTest : public ::testing::Test {
protected:
    StorableTextBoxTest()
    {
        box.setMaxLength(50);
        zAcceptStorableTextOnly(&box);
        box.show();
        box.setFocus();
    }

    struct App {
        App() { ensureGuiApp(); }
    } app; // before any widget
    PromptScope prompts;
    QLineEdit box;
};

TEST_F(StorableTextBoxTest, TypedCharactersWithoutAFormAreRefusedWithABeep)
{
    const struct {
        const char* typed; // UTF-8
        const char* kept;
        int beeps;
    } cases[] = {
        {"Grün \"Q\" 漢字 Tank", "Grün \"Q\"  Tank", 2},
        {"€uro – “Œuvre” Ÿ", "€uro – “Œuvre” Ÿ", 0},
        {"Łódź", "ód", 2},
        {"Tank 🚀", "Tank ", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        box.clear();
        prompts.fake.beeps = 0;
        typeCharacters(&box, QString::fromUtf8(c.typed));
        EXPECT_EQ(box.text(), QString::fromUtf8(c.kept));
        EXPECT_EQ(prompts.fake.beeps, c.beeps);
    }
}

TEST_F(StorableTextBoxTest, PastedTextHoldingOneIsRefusedWhole)
{
    box.setText(QStringLiteral("Tank"));
    box.setCursorPosition(0);
    QApplication::clipboard()->setText(QString::fromUtf8("Grün 漢字 "));
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QStringLiteral("Tank"));
    EXPECT_EQ(prompts.fake.beeps, 1);

    QApplication::clipboard()->setText(QString::fromUtf8("Grün "));
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QString::fromUtf8("Grün Tank"));
    EXPECT_EQ(prompts.fake.beeps, 1);
}

TEST_F(StorableTextBoxTest, DroppedTextHoldingOneIsRefused)
{
    box.setText(QStringLiteral("Tank"));
    QMimeData data;
    data.setText(QString::fromUtf8("漢字"));
    const QPointF at(2, box.height() / 2.0);
    QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &enter);
    QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &drop);
    EXPECT_EQ(box.text(), QStringLiteral("Tank"));
}

// A refused drop is reported to the drag source as ignored, not done: a
// source that moves its text would otherwise delete its copy. The box does
// not take the drag when it enters or moves (the drag shows that it cannot
// drop here, and the drop is not delivered); a text the box takes is
// dropped as before.
TEST_F(StorableTextBoxTest, ARefusedDropIsReportedAsIgnored)
{
    struct Case {
        const char* text;
        bool taken;
    };
    const Case cases[] = {{"漢字", false}, {"Grey\tWolf", false}, {"Grey\nWolf", false}, {"Grey Wolf", true}};
    const QPoint at(2, box.height() / 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        box.setText(QStringLiteral("Tank"));
        QMimeData data;
        data.setText(QString::fromUtf8(c.text));
        QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&box, &enter);
        EXPECT_EQ(enter.isAccepted(), c.taken);
        QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&box, &move);
        EXPECT_EQ(move.isAccepted(), c.taken);
        QDropEvent drop(QPointF(at), Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&box, &drop);
        EXPECT_EQ(drop.isAccepted(), c.taken);
        if (c.taken) {
            EXPECT_EQ(drop.dropAction(), Qt::MoveAction);
        }
        EXPECT_EQ(box.text(), c.taken ? QString::fromUtf8(c.text) + QStringLiteral("Tank") : QStringLiteral("Tank"));
    }

    // A drop that brings a refused text after its drag entered with one the
    // box takes is ignored at the drop, with a beep.
    box.setText(QStringLiteral("Tank"));
    prompts.fake.beeps = 0;
    QMimeData fine;
    fine.setText(QStringLiteral("Grey Wolf"));
    QDragEnterEvent enter(at, Qt::MoveAction, &fine, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QMimeData refused;
    refused.setText(QStringLiteral("Grey\tWolf"));
    QDropEvent drop(QPointF(at), Qt::MoveAction, &refused, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&box, &drop);
    EXPECT_FALSE(drop.isAccepted());
    EXPECT_EQ(drop.dropAction(), Qt::IgnoreAction);
    EXPECT_EQ(box.text(), QStringLiteral("Tank"));
    EXPECT_EQ(prompts.fake.beeps, 1);
}

// The toolkit ends a drag the box does not take without a drop and tells
// the box nothing more: its window hears the drag leave, with the pointer
// still on the box and the button up. That refused drop beeps as a refused
// key does; a drag that moves on, one cancelled with the button still down,
// and one whose text the box takes, make no sound. The drag events go to the
// box's window, as the window system sends them.
//
// The button state is the window system's: during a drag that another
// program runs, the toolkit hears no button event and its own record still
// says no button is down, also while the user holds the button and cancels
// with Escape (that beeped). Here a fake window system tells the state.
TEST_F(StorableTextBoxTest, ARefusedDropBeeps)
{
    QWidget elsewhere;
    elsewhere.show();
    QWindow* window = box.windowHandle();
    ASSERT_NE(window, nullptr);
    bool heldInWindowSystem = false;
    struct FakeWindowSystem {
        explicit FakeWindowSystem(const bool& held)
        {
            setPointerButtonsReader([&held] { return held ? Qt::MouseButtons(Qt::LeftButton) : Qt::NoButton; });
        }
        ~FakeWindowSystem() { setPointerButtonsReader({}); }
    } windowSystem(heldInWindowSystem);
    struct Case {
        const char* what;
        const char* text;
        bool pointerOnBox;
        bool buttonDown;
        bool taken;
        int beeps;
    };
    const Case cases[] = {
        {"released over the box", "Grey\tWolf", true, false, false, 1},
        {"released over the box, no form", "漢字", true, false, false, 1},
        {"moved on", "Grey\tWolf", false, false, false, 0},
        {"cancelled with Escape", "Grey\tWolf", true, true, false, 0},
        {"a text the box takes, left", "Grey Wolf", true, false, true, 0},
    };
    const QPoint at(2, box.height() / 2);
    for (const bool otherProgram : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (otherProgram ? ", another program's drag" : ", this program's drag"));
            box.setText(QStringLiteral("Tank"));
            prompts.fake.beeps = 0;
            QMimeData data;
            data.setText(QString::fromUtf8(c.text));
            QCursor::setPos(box.mapToGlobal(at));
            QDragEnterEvent enter(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window, &enter);
            QDragMoveEvent move(at, Qt::MoveAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(window, &move);
            EXPECT_EQ(move.isAccepted(), c.taken);
            if (!c.pointerOnBox)
                QCursor::setPos(box.mapToGlobal(QPoint(box.width() + 40, box.height() + 40)));
            heldInWindowSystem = c.buttonDown;
            // The toolkit sees the button only in a drag of its own.
            const bool toolkitSees = c.buttonDown && !otherProgram;
            if (toolkitSees)
                QTest::mousePress(&elsewhere, Qt::LeftButton);
            QDragLeaveEvent leave;
            QApplication::sendEvent(window, &leave);
            if (toolkitSees)
                QTest::mouseRelease(&elsewhere, Qt::LeftButton);
            heldInWindowSystem = false;
            EXPECT_EQ(prompts.fake.beeps, c.beeps);
            EXPECT_EQ(box.text(), QStringLiteral("Tank"));
        }
    }
}

// Tabs and line breaks (pasted from a table or a text with several lines)
// are refused as the characters the record cannot store are: the lists show
// a unit's name on one line.
TEST_F(StorableTextBoxTest, ControlCharactersAreRefusedWithABeep)
{
    const char* const pasted[] = {"Grey\tWolf", "Grey\nWolf", "Grey\r\nWolf", "Wolf\x7f", "\x1b"};
    for (const char* text : pasted) {
        SCOPED_TRACE(QString::fromUtf8(text).toUtf8().toPercentEncoding().toStdString());
        box.setText(QStringLiteral("Tank"));
        prompts.fake.beeps = 0;
        QApplication::clipboard()->setText(QString::fromUtf8(text));
        QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box.text(), QStringLiteral("Tank"));
        EXPECT_EQ(prompts.fake.beeps, 1);
    }

    // A name stored with a tab before they were refused stays editable: only
    // more of them are refused.
    box.setText(QStringLiteral("Old\tName"));
    box.end(false);
    prompts.fake.beeps = 0;
    typeCharacters(&box, QStringLiteral("s"));
    EXPECT_EQ(box.text(), QStringLiteral("Old\tNames"));
    QApplication::clipboard()->setText(QStringLiteral("\t"));
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QStringLiteral("Old\tNames"));
    EXPECT_EQ(prompts.fake.beeps, 1);

    // Once the user deleted the tab, none comes back in its place: neither
    // pasted where it stood nor put in for another character.
    box.setCursorPosition(4);
    QTest::keyClick(&box, Qt::Key_Backspace);
    ASSERT_EQ(box.text(), QStringLiteral("OldNames"));
    prompts.fake.beeps = 0;
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QStringLiteral("OldNames"));
    box.setSelection(3, 1);
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QStringLiteral("OldNames"));
    EXPECT_EQ(prompts.fake.beeps, 2);

    // A tab of the stored name is not replaced by another control character
    // either, while other characters around it still go in.
    box.setText(QStringLiteral("Old\tName"));
    prompts.fake.beeps = 0;
    box.setSelection(3, 1);
    QApplication::clipboard()->setText(QStringLiteral("\n"));
    QTest::keyClick(&box, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(box.text(), QStringLiteral("Old\tName"));
    box.setCursorPosition(0);
    typeCharacters(&box, QStringLiteral("B"));
    EXPECT_EQ(box.text(), QStringLiteral("BOld\tName"));
    EXPECT_EQ(prompts.fake.beeps, 1);
}

qsizetype controlCount(const QString& text)
{
    return std::count_if(text.cbegin(), text.cend(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

// Undoes (or redoes) through the box's own menu, as a right click shows it.
void stepByMenu(QLineEdit* box, bool undo)
{
    QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(2, 2), box->mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(box, &menuEvent);
    auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    ASSERT_NE(menu, nullptr);
    const QString label = undo ? QStringLiteral("&Undo") : QStringLiteral("&Redo");
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions())
        if (action->text().startsWith(label))
            chosen = action;
    ASSERT_NE(chosen, nullptr);
    chosen->trigger();
    menu->close();
    QCoreApplication::processEvents();
}

// An undo never brings back a control character the user deleted: it is
// refused with a beep, the text staying as it was before the undo (it came
// back, with a beep, and only the save refused it). By Ctrl+Z and by the
// box's menu.
TEST_F(StorableTextBoxTest, AnUndoThatWouldBringBackADeletedControlCharacterIsRefused)
{
    for (const bool byMenu : {false, true}) {
        SCOPED_TRACE(byMenu ? "the menu's Undo" : "Ctrl+Z");
        box.setText(QStringLiteral("Old\tName"));
        box.end(false);
        typeCharacters(&box, QStringLiteral("s"));
        box.setCursorPosition(4);
        QTest::keyClick(&box, Qt::Key_Backspace);
        ASSERT_EQ(box.text(), QStringLiteral("OldNames"));
        prompts.fake.beeps = 0;
        int changes = 0;
        const auto counting = QObject::connect(&box, &QLineEdit::textChanged, [&changes] { ++changes; });
        if (byMenu)
            stepByMenu(&box, true);
        else
            QTest::keyClick(&box, Qt::Key_Z, Qt::ControlModifier);
        QObject::disconnect(counting);
        EXPECT_EQ(box.text(), QStringLiteral("OldNames"));
        EXPECT_EQ(box.cursorPosition(), 3);
        EXPECT_EQ(prompts.fake.beeps, 1);
        EXPECT_EQ(changes, 0) << "the refused text was never shown to the editor";
    }
}

// The invariant over random edits of stored names that hold control
// characters: no undo or redo adds one (such a step is refused with one
// beep and changes nothing); every other step does what it does in a plain
// box, so the user's own undo works as before.
TEST_F(StorableTextBoxTest, NoUndoOrRedoAddsAControlCharacter)
{
    std::mt19937 random(20261215);
    const auto below = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const QChar controls[] = {QLatin1Char('\t'), QLatin1Char('\n'), QLatin1Char('\r'), QChar(0x1b), QChar(0x7f)};
    QLineEdit plain;
    plain.setMaxLength(box.maxLength());
    int refusedSteps = 0;
    int steps = 0;
    for (int sequence = 0; sequence < 150; ++sequence) {
        QString stored;
        for (int i = 0, n = 3 + below(10); i < n; ++i)
            stored += below(4) == 0 ? controls[below(5)] : QChar(QLatin1Char('a' + below(26)));
        box.setText(stored);
        plain.setText(stored);
        prompts.fake.beeps = 0;
        for (int op = 0; op < 25; ++op) {
            SCOPED_TRACE(QStringLiteral("sequence %1, step %2, text %3")
                             .arg(sequence)
                             .arg(op)
                             .arg(QString::fromLatin1(box.text().toUtf8().toPercentEncoding()))
                             .toStdString());
            ASSERT_EQ(box.text(), plain.text());
            const int at = below(static_cast<int>(box.text().size()) + 1);
            switch (below(7)) {
            case 0:
            case 1: { // a letter typed somewhere, over a selection now and then
                const bool over = below(2) == 0 && at < box.text().size();
                for (QLineEdit* b : {&box, &plain}) {
                    b->setCursorPosition(at);
                    if (over)
                        b->setSelection(at, 1);
                    typeCharacters(b, QStringLiteral("x"));
                }
                break;
            }
            case 2:
            case 3: { // a character deleted before or after the cursor
                const Qt::Key key = below(2) == 0 ? Qt::Key_Backspace : Qt::Key_Delete;
                for (QLineEdit* b : {&box, &plain}) {
                    b->setCursorPosition(at);
                    QTest::keyClick(b, key);
                }
                break;
            }
            default: { // undo (by key or menu) or redo
                const bool undo = below(3) != 0;
                const bool byMenu = below(2) == 0;
                const QString before = box.text();
                const int beeps = prompts.fake.beeps;
                const QKeyCombination key = QKeySequence(undo ? QKeySequence::Undo : QKeySequence::Redo)[0];
                QTest::keyClick(&plain, key.key(), key.keyboardModifiers());
                if (byMenu) {
                    ASSERT_NO_FATAL_FAILURE(stepByMenu(&box, undo));
                } else {
                    QTest::keyClick(&box, key.key(), key.keyboardModifiers());
                }
                ++steps;
                EXPECT_LE(controlCount(box.text()), controlCount(before));
                if (controlCount(plain.text()) > controlCount(before)) {
                    // Refused: the two boxes' histories part here.
                    EXPECT_EQ(box.text(), before);
                    EXPECT_EQ(prompts.fake.beeps, beeps + 1);
                    ++refusedSteps;
                    op = 25;
                } else {
                    EXPECT_EQ(box.text(), plain.text());
                    EXPECT_EQ(prompts.fake.beeps, beeps);
                }
                break;
            }
            }
        }
    }
    // The sequences reach both kinds of step.
    EXPECT_GT(refusedSteps, 10);
    EXPECT_GT(steps - refusedSteps, 100);
}

TEST_F(StorableTextBoxTest, TheLengthLimitStaysSilent)
{
    typeCharacters(&box, QString(60, QLatin1Char('x')));
    EXPECT_EQ(box.text().size(), 50);
    EXPECT_EQ(prompts.fake.beeps, 0);
}

} // namespace
} // namespace korvath::test
