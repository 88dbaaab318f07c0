// Stored units opened from the keyboard alone, in the real editors: the
// menu by its letter, the entry by its letter, Down and Return in the list;
// and what the user types right after New's Create, which is meant for the
// new editor.
#include "real_editors.h"

#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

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
        (void)QTest::qWaitFor([&] { return !chosen.isEmpty(); }, 3000);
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
                    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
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
            (void)QTest::qWaitFor([&] { return name->text().size() >= 4; }, 2000);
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
    ASSERT_TRUE(QTest::qWaitFor([&] { return name->text() == QStringLiteral("ab"); }, 2000)) << name->text().toStdString();
    QTest::keyClicks(name, QStringLiteral("c"));
    QLineEdit other(main.get());
    other.show();
    QTest::keyClicks(&other, QStringLiteral("xy"));
    QCoreApplication::processEvents();
    EXPECT_EQ(name->text(), QStringLiteral("abc"));
    EXPECT_EQ(other.text(), QStringLiteral("xy"));
}

} // namespace
