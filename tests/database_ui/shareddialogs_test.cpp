// The main window's Preferences and About commands, and the new-unit dialogs
// that preselect what Preferences made the defaults.
#include "core/globals.h"
#include "core/settings.h"
#include "core/ui/about.h"
#include "core/ui/preferences.h"
#include "database/ui/mainwindow.h"
#include "database/ui/newunitdialogs.h"

#include "gui_app.h"
#include "settings_scope.h"
#include "test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

// Each test gets a scratch program folder, scoped settings and a fake prompt; zReadSettings runs
// before and after each test, so what one test changed through Preferences is read afresh and does
// not reach the next.
class SharedDialogs : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApp();
        // Closing the dialogs or a main window must not quit the application that all tests share.
        QApplication::setQuitOnLastWindowClosed(false);
        zReadSettings();
    }
    void TearDown() override { zReadSettings(); }

    ScratchProgramDir dir;
    SettingsScope settings;
    PromptScope prompt;
};

TEST_F(SharedDialogs, PreferencesAndAboutAreEnabledAndOpenTheirWindowsOverTheMainWindow)
{
    frmMain w;
    w.show();
    for (const char* name : {"mnuSettings", "mnuAboutKR"}) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(w.command(name)->isEnabled());
        QString shown;
        QWidget* parent = nullptr;
        // The handler records the dialog's name and parent before closing it, since the dialog is
        // unloaded once closed; closing it here is what lets trigger return.
        onNextModal([&](QWidget* d) {
            shown = d->objectName();
            parent = d->parentWidget();
            d->close();
        });
        w.command(name)->trigger();
        EXPECT_EQ(shown, QLatin1String(name) == QLatin1String("mnuSettings") ? "frmSet" : "frmAbout");
        EXPECT_EQ(parent, &w);
    }
    // Each window is unloaded when closed.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The deferred deletions have just run, so a dialog still found here was kept after being
    // closed.
    EXPECT_EQ(w.findChild<frmSet*>(), nullptr);
    EXPECT_EQ(w.findChild<frmAbout*>(), nullptr);
}

// Done in Preferences takes effect at once: the next New Vehicle and New
// Fighter dialogs preselect the new defaults.
TEST_F(SharedDialogs, NewUnitDialogsPreselectTheDefaultsPreferencesChanged)
{
    frmMain w;
    w.show();
    onNextModal([&](QWidget* d) {
        auto* set = qobject_cast<frmSet*>(d);
        ASSERT_NE(set, nullptr);
        // Base index 1 shows as "Clan" in both new-unit dialogs below.
        set->cmboDefVHLBase->setCurrentIndex(1);
        set->cmboDefVHLLevel->setCurrentIndex(1); // "3"
        // Type index 3 is "V.T.O.L.", stored as the setting Vehicle/Type "3"; the fighter level is
        // left alone and stays "2".
        set->cmboDefVHL->setCurrentIndex(3);
        set->cmboDefFTRBase->setCurrentIndex(1);
        set->cmboDefFTR->setCurrentIndex(2);
        // Done closes the dialog, so the trigger below returns with the new defaults in force.
        QTest::mouseClick(set->PButDone, Qt::LeftButton);
    });
    w.command("mnuSettings")->trigger();

    // Built after Preferences closed, each dialog reads the defaults as it is made.
    frmNVhl vehicle(&w);
    EXPECT_EQ(vehicle.cmboBase()->currentText(), "Clan");
    EXPECT_EQ(vehicle.cmboLevel()->currentText(), "3");
    EXPECT_EQ(vehicle.cmboType()->currentText(), "V.T.O.L.");
    frmNFtr fighter(&w);
    EXPECT_EQ(fighter.cmboBase()->currentText(), "Clan");
    EXPECT_EQ(fighter.cmboLevel()->currentText(), "2");
    EXPECT_EQ(fighter.cmboType()->currentText(), "Omni-Fighter");
    EXPECT_EQ(SettingsScope::get("Vehicle/Type").toString(), "3");
}

// Ticking "Open last database on startup" takes effect at the next exit.
TEST_F(SharedDialogs, OpenLastTickedInPreferencesStoresTheDatabaseAtExit)
{
    frmMain w;
    w.show();
    onNextModal([&](QWidget* d) {
        auto* set = qobject_cast<frmSet*>(d);
        ASSERT_NE(set, nullptr);
        set->CBoxOpenLast->setChecked(true);
        QTest::mouseClick(set->PButDone, Qt::LeftButton);
    });
    w.command("mnuSettings")->trigger();
    // Ticking the box alone stores no database; only the exit does.
    EXPECT_FALSE(SettingsScope::has("General/LastDB"));
    gOpenDBFile = dir.file("units.krd");
    EXPECT_FALSE(w.Form_Unload());
    EXPECT_EQ(SettingsScope::get("General/LastDB").toString(), dir.file("units.krd"));
    // No open database is left behind for later tests.
    gOpenDBFile.clear();
}

} // namespace
