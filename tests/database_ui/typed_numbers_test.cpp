// What the user types into the editors' number boxes and buttons, fast and
// in any focus state: a box shows the number its unit holds at every save,
// and a button's letter acts before the keys typed after it.
#include "real_editors.h"

#include "fighter/editorrules.h"
#include "fighter_editor/updown.h"
#include "vehicle/editorrules.h"
#include "vehicle_editor/updown.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>
#include <string>

using namespace korvath;

namespace {

class TypedNumbers : public test::RealEditors {
protected:
    QWidget* newEditor(const char* command)
    {
        openNew(command);
        return editorOf(command);
    }

    static QPushButton* saveButton(QWidget* editor)
    {
        if (auto* v = qobject_cast<frmVhl*>(editor))
            return v->PButSave;
        return static_cast<frmFtr*>(editor)->PButSave;
    }
};

// Keys as the window system delivers them to a window, or as the hand-on of
// keys typed after Create relays them to a window that is not active.
void keysTo(QWindow* window, const QString& text, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    for (const QChar ch : text) {
        const Qt::Key key = ch == QLatin1Char('\t') ? Qt::Key_Tab : static_cast<Qt::Key>(ch.toUpper().unicode());
        const QString typed = mods & Qt::AltModifier ? QString() : QString(ch);
        qt_handleKeyEvent(window, QEvent::KeyPress, key, mods, typed);
        qt_handleKeyEvent(window, QEvent::KeyRelease, key, mods, typed);
    }
}

void relayTo(QWindow* window, const QString& text)
{
    for (const QChar ch : text) {
        const Qt::Key key = ch == QLatin1Char('\t') ? Qt::Key_Tab : static_cast<Qt::Key>(ch.toUpper().unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(ch));
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, QString(ch));
        QCoreApplication::sendEvent(window, &press);
        QCoreApplication::sendEvent(window, &release);
    }
}

// A number box of an editor, the number its unit holds, and that number in
// the database once the unit was stored under name.
struct NumberBox {
    const char* what;
    std::function<QLineEdit*(QWidget*)> box;
    std::function<int(QWidget*)> held;
    std::function<std::optional<int>(const QString& name)> stored;
    bool armor = false;  // a ton of armor first, for the box to take points
    bool stores = true;  // the design as typed passes the save checks
};

template <class List, class Field>
std::optional<int> storedField(const List& list, const QString& name, Field field)
{
    for (int i = 0; i < list.count(); ++i)
        if (!list.isBlank(i) && list[i].Name == name)
            return field(list[i]);
    return std::nullopt;
}

const NumberBox kVehicleBoxes[] = {
    {"vehicle Tonnage", [](QWidget* w) { return static_cast<frmVhl*>(w)->TTonnage; },
     [](QWidget* w) { return int{static_cast<frmVhl*>(w)->vhl->Tonnage}; },
     [](const QString& n) { return storedField(gVehicles, n, [](const Vehicle& v) { return int{v.Tonnage}; }); }},
    {"vehicle Cruise", [](QWidget* w) { return static_cast<frmVhl*>(w)->TCruise; },
     [](QWidget* w) { return int{static_cast<frmVhl*>(w)->vhl->CruiseSpeed}; },
     [](const QString& n) {
         return storedField(gVehicles, n, [](const Vehicle& v) { return int{v.CruiseSpeed}; });
     },
     false, false},
    {"vehicle front armor", [](QWidget* w) { return static_cast<frmVhl*>(w)->TArmorLoc[0]; },
     [](QWidget* w) { return int{armorAt(*static_cast<frmVhl*>(w)->vhl, 0)}; },
     [](const QString& n) { return storedField(gVehicles, n, [](const Vehicle& v) { return int{armorAt(v, 0)}; }); },
     true},
};

const NumberBox kFighterBoxes[] = {
    {"fighter Tonnage", [](QWidget* w) { return static_cast<frmFtr*>(w)->TTonnage; },
     [](QWidget* w) { return int{static_cast<frmFtr*>(w)->FTR->Tonnage}; },
     [](const QString& n) { return storedField(gFighters, n, [](const Fighter& f) { return int{f.Tonnage}; }); }},
    {"fighter Thrust", [](QWidget* w) { return static_cast<frmFtr*>(w)->TThrust; },
     [](QWidget* w) { return int{static_cast<frmFtr*>(w)->FTR->CruiseSpeed}; },
     [](const QString& n) {
         return storedField(gFighters, n, [](const Fighter& f) { return int{f.CruiseSpeed}; });
     },
     false, false},
    {"fighter nose armor", [](QWidget* w) { return static_cast<frmFtr*>(w)->TArmorLoc[0]; },
     [](QWidget* w) { return int{ftredit::armorLocPoints(*static_cast<frmFtr*>(w)->FTR, 0)}; },
     [](const QString& n) {
         return storedField(gFighters, n, [](const Fighter& f) { return int{ftredit::armorLocPoints(f, 0)}; });
     },
     true},
};

// Digits typed into a number box, in the active editor or relayed to it
// while it is not active, with the box keeping the focus or a Tab moving on
// (unheard by the box in a window that is not active): at the save, by Save
// (as its letter does it, the focus staying in the box) or by Yes to the
// close question, the box shows the number the unit holds and the database
// stores. (Tonnage showed 525 while Save stored 5 t.)
TEST_F(TypedNumbers, EveryNumberBoxShowsWhatTheSaveStores)
{
    enum class Focus { ActiveKeepsIt, ActiveTabbedOn, NotActiveKeepsIt, NotActiveTabbedOn };
    const std::pair<Focus, const char*> focusStates[] = {
        {Focus::ActiveKeepsIt, "active, the box keeps the focus"},
        {Focus::ActiveTabbedOn, "active, Tab moves on"},
        {Focus::NotActiveKeepsIt, "not active, the box keeps the focus"},
        {Focus::NotActiveTabbedOn, "not active, Tab moves on"},
    };
    enum class Save { Button, CloseQuestion };
    int serial = 0;
    for (const char* command : {"mnuVhlNew", "mnuFIghterNew"}) {
        const bool vehicle = QLatin1String(command) == QLatin1String("mnuVhlNew");
        const auto& boxes = vehicle ? kVehicleBoxes : kFighterBoxes;
        for (const NumberBox& entry : boxes) {
            for (const auto& [focus, focusText] : focusStates) {
                for (const Save save : {Save::Button, Save::CloseQuestion}) {
                    const QString name = QStringLiteral("Shown %1").arg(++serial);
                    SCOPED_TRACE(std::string(entry.what) + ", " + focusText + ", "
                                 + (save == Save::Button ? "Save" : "Yes to the close question"));
                    QWidget* editor = newEditor(command);
                    ASSERT_NE(editor, nullptr);
                    ASSERT_TRUE(QTest::qWaitForWindowActive(editor, static_cast<int>(test::timeLimitMs(5000))));
                    nameBox(editor)->setText(name);
                    if (entry.armor) { // a ton of armor to place
                        if (vehicle)
                            static_cast<frmVhl*>(editor)->scrlArmorTonnage->setValue(2);
                        else
                            static_cast<frmFtr*>(editor)->scrlArmorTonnage->setValue(2);
                    }
                    QLineEdit* box = entry.box(editor);
                    const bool active = focus == Focus::ActiveKeepsIt || focus == Focus::ActiveTabbedOn;
                    const bool tab = focus == Focus::ActiveTabbedOn || focus == Focus::NotActiveTabbedOn;
                    if (!active) {
                        ASSERT_NO_FATAL_FAILURE(backToMain());
                    }
                    box->setFocus();
                    const QString before = box->text();
                    const QString keys = tab ? QStringLiteral("25\t") : QStringLiteral("25");
                    if (active)
                        keysTo(editor->windowHandle(), keys);
                    else
                        relayTo(editor->windowHandle(), keys);
                    ASSERT_NE(box->text(), before) << "the keys reached the box";
                    prompts.fake.answers = {UserPrompt::Answer::Yes, UserPrompt::Answer::Ok, UserPrompt::Answer::Ok};
                    if (save == Save::Button)
                        saveButton(editor)->click();
                    else
                        editor->close();
                    EXPECT_EQ(box->text(), QString::number(entry.held(editor)));
                    // A speed the chassis cannot carry is refused; the tonnage and
                    // the armor are stored.
                    const std::optional<int> stored = entry.stored(name);
                    EXPECT_EQ(stored.has_value(), entry.stores);
                    if (stored) {
                        EXPECT_EQ(QString::number(*stored), box->text()) << "stored";
                    }
                    delete editor;
                    QCoreApplication::processEvents();
                    ASSERT_NO_FATAL_FAILURE(backToMain());
                }
            }
        }
    }
}

// "Cd", Tab and "3" in either editor: the Tab into Tonnage selects its text,
// and "3" replaces it, whether the keys were typed into the active editor or
// handed to it while it was not active (the box heard nothing of the Tab
// then, and "3" after its "5" made 53).
TEST_F(TypedNumbers, TabIntoANumberBoxSelectsItsTextHoweverTheFocusArrived)
{
    for (const char* command : {"mnuVhlNew", "mnuFIghterNew"}) {
        for (const bool active : {true, false}) {
            SCOPED_TRACE(std::string(command) + (active ? ", active" : ", not active"));
            QWidget* editor = newEditor(command);
            ASSERT_NE(editor, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(editor, static_cast<int>(test::timeLimitMs(5000))));
            QLineEdit* tonnage = tonnageBox(editor);
            ASSERT_EQ(tonnage->text(), QStringLiteral("5"));
            nameBox(editor)->setFocus();
            if (!active) {
                ASSERT_NO_FATAL_FAILURE(backToMain());
                relayTo(editor->windowHandle(), QStringLiteral("Cd\t3"));
            } else {
                keysTo(editor->windowHandle(), QStringLiteral("Cd\t3"));
            }
            EXPECT_EQ(nameBox(editor)->text().toStdString(), "Cd");
            EXPECT_EQ(editor->focusWidget(), tonnage);
            EXPECT_EQ(tonnage->text().toStdString(), "3");
            delete editor;
            QCoreApplication::processEvents();
            ASSERT_NO_FATAL_FAILURE(backToMain());
        }
    }
}

// "Ab", Alt and a button's letter, then "xy", 15 ms apart, in either editor:
// the button acts before "xy" is typed (it acted 100 ms after its letter, and
// "xy" went into the name first). Every button the letter reaches on the
// page the editor opens on; what the button does is set aside, only when it
// acts is seen.
TEST_F(TypedNumbers, AButtonsLetterActsBeforeTheKeysTypedAfterIt)
{
    for (const char* command : {"mnuVhlNew", "mnuFIghterNew"}) {
        QWidget* probe = newEditor(command);
        ASSERT_NE(probe, nullptr);
        // The buttons shown with a letter of their own.
        std::vector<std::pair<QString, QChar>> buttons;
        std::map<QChar, int> uses;
        for (QAbstractButton* b : probe->findChildren<QAbstractButton*>()) {
            const qsizetype amp = b->text().indexOf(QLatin1Char('&'));
            if (!b->isVisible() || !b->isEnabled() || amp < 0 || amp + 1 >= b->text().size())
                continue;
            const QChar letter = b->text().at(amp + 1).toUpper();
            ++uses[letter];
            buttons.emplace_back(b->text(), letter);
        }
        delete probe;
        ASSERT_NO_FATAL_FAILURE(backToMain());
        ASSERT_GE(buttons.size(), 2u) << "Close and Save at least";
        for (const auto& [text, letter] : buttons) {
            if (uses[letter] != 1)
                continue;
            SCOPED_TRACE(std::string(command) + ": " + text.toStdString());
            QWidget* editor = newEditor(command);
            ASSERT_NE(editor, nullptr);
            ASSERT_TRUE(QTest::qWaitForWindowActive(editor, static_cast<int>(test::timeLimitMs(5000))));
            QAbstractButton* button = nullptr;
            for (QAbstractButton* b : editor->findChildren<QAbstractButton*>())
                if (b->text() == text)
                    button = b;
            ASSERT_NE(button, nullptr);
            QObject::disconnect(button, &QAbstractButton::clicked, nullptr, nullptr);
            std::vector<QString> nameWhenActed;
            QLineEdit* name = nameBox(editor);
            QObject::connect(button, &QAbstractButton::clicked, editor,
                             [&] { nameWhenActed.push_back(name->text()); });
            name->setFocus();
            QWindow* window = editor->windowHandle();
            keysTo(window, QStringLiteral("Ab"));
            keysTo(window, QString(letter.toLower()), Qt::AltModifier);
            QObject typist;
            int typed = 0;
            QTimer::singleShot(15, &typist, [window, &typed] {
                keysTo(window, QStringLiteral("x"));
                ++typed;
            });
            QTimer::singleShot(30, &typist, [window, &typed] {
                keysTo(window, QStringLiteral("y"));
                ++typed;
            });
            ASSERT_TRUE(QTest::qWaitFor([&] { return typed == 2; }, test::timeLimitMs(5000)));
            QCoreApplication::processEvents();
            EXPECT_EQ(nameWhenActed, std::vector<QString>{QStringLiteral("Ab")});
            EXPECT_EQ(name->text(), QStringLiteral("Abxy"));
            delete editor;
            QCoreApplication::processEvents();
            ASSERT_NO_FATAL_FAILURE(backToMain());
        }
    }
}

} // namespace
