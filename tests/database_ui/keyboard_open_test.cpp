// Stored units opened from the keyboard alone, in the real editors: the
// menu by its letter, the entry by its letter, Down and Return in the list.
#include "database/database.h"
#include "database/ui/databasecommands.h"
#include "database/ui/editorfactory.h"
#include "database/ui/mainwindow.h"
#include "fighter_editor/fightereditorfactory.h"
#include "fighter_editor/frmftr.h"
#include "vehicle_editor/frmvhl.h"
#include "vehicle_editor/vehicleeditorfactory.h"

#include "core/globals.h"
#include "core/loaders.h"
#include "core/ui/windowregistry.h"

#include "gui_app.h"
#include "test_support.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace korvath;

namespace {

class KeyboardOpen : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureGuiApp();
        QApplication::setQuitOnLastWindowClosed(false);
        setProgramDir(QStringLiteral(KORVATH_PROGRAM_DIR));
        ASSERT_EQ(zLoadWeapons(), kTrue);
        registerVehicleEditor();
        registerFighterEditor();
        main = std::make_unique<frmMain>();
        new DatabaseCommands(*main);
        // A copy of the sample database, so that nothing writes the build's.
        const QString copy = QDir(scratch.path()).filePath(QStringLiteral("Keyboard.KRD"));
        ASSERT_TRUE(QFile::copy(test::builtSampleDatabase(), copy));
        main->zOpenDatabase(copy);
        ASSERT_FALSE(gVehicles.isBlank(0));
        ASSERT_FALSE(gFighters.isBlank(0));
        main->show();
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }

    void TearDown() override
    {
        for (QWidget* w : loadedWindows())
            if (qobject_cast<frmVhl*>(w) || qobject_cast<frmFtr*>(w))
                delete w;
        main.reset();
        setVehicleEditorFactory(nullptr);
        setFighterEditorFactory(nullptr);
        gOpenDBFile.clear();
        gVehicles.clear();
        gFighters.clear();
        setProgramDir(QString());
    }

    template <class Editor>
    static std::vector<Editor*> editors()
    {
        std::vector<Editor*> out;
        for (QWidget* w : loadedWindows())
            if (auto* e = qobject_cast<Editor*>(w))
                out.push_back(e);
        return out;
    }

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

    QTemporaryDir scratch;
    test::PromptScope prompts;
    std::unique_ptr<frmMain> main;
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

} // namespace
