// The New Dropship dialog and the main window's creator of dropships, which
// nothing in the program calls: the dropship buttons still answer that the
// feature is not there.
#include "dropship_ui_fixture.h"

#include "dropship/ui/frmnds.h"

#include "core/ui/widgetutil.h"
#include "database/ui/mainwindow.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QPushButton>

using namespace korvath;
using namespace korvath::dropship;
using namespace korvath::test;

namespace {

using NewDropship = DropshipWindowTest;

// Answers the next New Dropship dialog: the three list positions, then Done
// (or Cancel, or Escape).
enum class Leave { Done, Cancel, Escape };
// It hooks the next modal window. Anything but a New Dropship dialog fails the test and is hidden
// so the modal loop ends.
void answerNewDropship(int base, int type, int use, Leave leave, QStringList* shown = nullptr)
{
    onNextModal([=](QWidget* modal) {
        auto* dlg = qobject_cast<frmNDS*>(modal);
        if (!dlg) {
            ADD_FAILURE() << "no New Dropship dialog";
            modal->hide();
            return;
        }
        // The texts and the focused widget are read before the indexes are set, so they report the
        // dialog's presets.
        if (shown)
            *shown = {dlg->cmboBase->currentText(), dlg->cmboType->currentText(), dlg->cmboUsage->currentText(),
                      dlg->focusWidget() ? dlg->focusWidget()->objectName() : QString()};
        dlg->cmboBase->setCurrentIndex(base);
        dlg->cmboType->setCurrentIndex(type);
        dlg->cmboUsage->setCurrentIndex(use);
        if (leave == Leave::Done)
            click(dlg->PButDone);
        else if (leave == Leave::Cancel)
            click(dlg->PButCancel);
        else
            QTest::keyClick(dlg, Qt::Key_Escape);
    });
}

// Only visible top-level editors count; an editor that is hidden or closed is not listed.
std::vector<frmDS*> dropshipWindows()
{
    std::vector<frmDS*> found;
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* d = qobject_cast<frmDS*>(top); d && d->isVisible())
            found.push_back(d);
    return found;
}

TEST_F(NewDropship, DialogLayout)
{
    frmNDS dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("New Dropship"));
    EXPECT_EQ(dlg.cmboType->itemText(0), QStringLiteral("Spheriod"));
    EXPECT_EQ(dlg.cmboUsage->itemText(1), QStringLiteral("Civilian"));
    // The dialog has no title-bar close button, so only Cancel and Escape leave it unchosen.
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
    dlg.show();
    QApplication::setActiveWindow(&dlg);
    QCoreApplication::processEvents();
    EXPECT_EQ(dlg.focusWidget(), dlg.PButCancel);
    const std::vector<QWidget*> order{dlg.PButDone, dlg.cmboBase, dlg.cmboType, dlg.cmboUsage};
    QWidget* at = dlg.PButCancel;
    for (QWidget* next : order) {
        at = at->nextInFocusChain();
        // Widgets that take no focus are skipped, so only the tab stops are compared.
        while (at->focusPolicy() == Qt::NoFocus)
            at = at->nextInFocusChain();
        EXPECT_EQ(at, next) << next->objectName().toStdString();
    }
}

TEST_F(NewDropship, TheCreatorMakesTheChosenDesign)
{
    frmMain main;
    main.show();
    QStringList shown;
    answerNewDropship(0, 0, 0, Leave::Done, &shown);
    main.zNewDropship();
    // Focus starts on Cancel, as DialogLayout checks.
    EXPECT_EQ(shown, (QStringList{"Inner Sphere", "Spheriod", "Military", "PButCancel"}));
    std::vector<frmDS*> windows = dropshipWindows();
    ASSERT_EQ(windows.size(), 1u);
    frmDS* first = windows[0];
    EXPECT_EQ(first->DS->TechBase, 0);
    EXPECT_EQ(first->DS->DSType, 0);
    EXPECT_EQ(first->DS->DSUse, 0);
    EXPECT_EQ(first->DS->Tonnage, 100);
    EXPECT_EQ(first->DS->SafeThrust, 1);
    // The creator computes the engine, but the labels still read 0.
    EXPECT_EQ(first->DS->EngineTonnage, 7) << "the engine of 100 tons at thrust 1";
    EXPECT_EQ(first->DS->FreeHeatSinks, 7);
    EXPECT_EQ(first->lblEngineTonnage->text(), QStringLiteral("0")) << "labels wait for the first change";
    // The design points back to the window that shows it.
    EXPECT_EQ(first->DS->frm, first);
    EXPECT_EQ(first->SSTab1->currentIndex(), 0);
    EXPECT_EQ(first->LDSType->text(), QStringLiteral("Spheriod"));
    // The window is placed 500 twips right of the main window's left edge and 120 twips below its
    // bottom, then converted to pixels.
    EXPECT_EQ(first->pos(), QPoint(twipsToPixels(main.leftTwips() + 500),
                                   twipsToPixels(main.topTwips() + main.heightTwips() + 120)));

    // The dialog starts from its presets again; the second window lies on
    // top of the first.
    answerNewDropship(1, 1, 1, Leave::Done, &shown);
    main.zNewDropship();
    // Each dialog starts from the same presets, not from the last choice.
    EXPECT_EQ(shown.mid(0, 3), (QStringList{"Inner Sphere", "Spheriod", "Military"}));
    windows = dropshipWindows();
    ASSERT_EQ(windows.size(), 2u);
    // The order of top-level widgets is not fixed, so the window that is not the first one is
    // taken as the second.
    frmDS* second = windows[0] == first ? windows[1] : windows[0];
    EXPECT_EQ(second->DS->TechBase, 1);
    EXPECT_EQ(second->DS->DSType, 1);
    EXPECT_EQ(second->DS->DSUse, 1);
    EXPECT_EQ(second->DS->EngineTonnage, 7);
    EXPECT_EQ(second->DS->FreeHeatSinks, 1) << "a Civilian Aerodyne's 7 engine tons / 60, up";
    EXPECT_EQ(second->LTechBase->text(), QStringLiteral("Clan"));
    // Both windows take the same spot because the main window has not moved.
    EXPECT_EQ(second->pos(), first->pos());
}

TEST_F(NewDropship, CancelAndEscapeMakeNothing)
{
    frmMain main;
    answerNewDropship(1, 1, 1, Leave::Cancel);
    main.zNewDropship();
    answerNewDropship(1, 1, 1, Leave::Escape);
    main.zNewDropship();
    EXPECT_TRUE(dropshipWindows().empty());
    // Neither way of leaving keeps a dialog child under the main window.
    EXPECT_EQ(main.findChildren<frmNDS*>().size(), 0u) << "the dialog is unloaded";
}

TEST_F(NewDropship, NoCommandReachesTheDropship)
{
    frmMain main;
    QMenu* menu = main.menu(QStringLiteral("mnuDropship"));
    ASSERT_NE(menu, nullptr);
    // The Dropship menu is hidden and has no actions.
    EXPECT_FALSE(menu->menuAction()->isVisible());
    EXPECT_TRUE(menu->actions().isEmpty());
    // All three toolbar buttons give the same single prompt and open no window.
    for (const char* key : {"butNewDS", "butOpenDS", "butDelDS"}) {
        prompts.fake.shown.clear();
        main.TBarMain_ButtonClick(main.command(QLatin1String(key)));
        ASSERT_EQ(prompts.fake.shown.size(), 1u) << key;
        EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Not Implemented"));
        EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("This feature is not yet implemented."));
    }
    EXPECT_TRUE(dropshipWindows().empty());
}

TEST_F(NewDropship, TheMainWindowsExitClosesDropshipEditors)
{
    frmMain main;
    newEditor();
    typeAndEnter(w->TTonnage, QStringLiteral("300")); // unsaved, but never asked about
    prompts.fake.shown.clear();
    // Form_Unload returns false and asks nothing, though the editor holds an unsaved change.
    EXPECT_FALSE(main.Form_Unload());
    EXPECT_TRUE(prompts.fake.shown.empty());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The editor was closed and is deleted once deferred deletes run.
    EXPECT_TRUE(w.isNull());
}

} // namespace
