// The Preferences window, driven through its controls offscreen, over a
// settings store in a temporary directory.
#include "core/settings.h"
#include "core/ui/preferences.h"
#include "core/ui/widgetutil.h"

#include "captions.h"
#include "gui_app.h"
#include "settings_scope.h"
#include "test_support.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

// Gives a combo box's entries in list order, so a whole list can be compared in one check.
QStringList entries(const QComboBox* c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out;
}

// Every key the window writes, as section/key with its stored text.
QMap<QString, QString> storedKeys()
{
    // Only keys the store holds go into the map, so an empty map means the window wrote none of
    // the fourteen.
    QMap<QString, QString> out;
    for (const char* k : {"General/OpenLast", "General/GiftMessage", "General/AeroPrintHeader", "General/ExpandSel",
                          "Vehicle/Type", "Vehicle/Base", "Vehicle/Level", "Fighter/Type", "Fighter/Base",
                          "Fighter/Level", "General/ActiveEdit", "General/ActiveText", "General/DeActiveEdit",
                          "General/DeActiveText"})
        if (SettingsScope::has(QString::fromLatin1(k)))
            out.insert(QString::fromLatin1(k), SettingsScope::get(QString::fromLatin1(k)).toString());
    return out;
}

// The members give each test its own settings store and prompt handling. SetUp loads the empty
// store's defaults into the globals, and TearDown reloads them because several tests assign
// globals such as gDefVhlBase directly.
class Preferences : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureGuiApp();
        zReadSettings(); // the empty store's defaults
    }
    void TearDown() override { zReadSettings(); }

    SettingsScope settings;
    PromptScope prompts;
};

TEST_F(Preferences, OpensAtItsDesignPlaceWithTheDefaultsOfAnEmptyStore)
{
    frmSet w;
    EXPECT_EQ(w.windowTitle(), "Preferences");
    // The window's design place and size are given in twips and converted by twipsRect.
    EXPECT_EQ(w.geometry(), twipsRect(3225, 2520, 5280, 3000));
    ASSERT_EQ(w.SSTab1->count(), 4);
    EXPECT_EQ(w.SSTab1->tabText(0), "General");
    EXPECT_EQ(w.SSTab1->tabText(1), "Vehicle");
    EXPECT_EQ(w.SSTab1->tabText(2), "Fighter");
    EXPECT_EQ(w.SSTab1->tabText(3), "Colors");
    EXPECT_EQ(w.SSTab1->currentIndex(), 0);

    for (QCheckBox* b : {w.CBoxOpenLast, w.CBoxSuppressGift, w.CBoxUseAltAeroHeader, w.CBoxExpandSel})
        EXPECT_FALSE(b->isChecked()) << b->objectName().toStdString();
    EXPECT_EQ(w.CBoxOpenLast->text(), "Open last database on startup");
    EXPECT_EQ(w.CBoxSuppressGift->text(), "Suppress 'Gift' message");
    EXPECT_EQ(w.CBoxUseAltAeroHeader->text(), "Use 'printer friendly' fighter header");
    EXPECT_EQ(w.CBoxExpandSel->text(), "Always expand \"selected\" equipment");

    EXPECT_EQ(entries(w.cmboDefVHL), QStringList({"Tracked", "Wheeled", "Hover", "V.T.O.L.", "Hydrofoil",
                                                   "Naval Ship", "Submarine", "Super Heavy Tank"}));
    EXPECT_EQ(entries(w.cmboDefVHLBase), QStringList({"Inner Sphere", "Clan"}));
    EXPECT_EQ(entries(w.cmboDefVHLLevel), QStringList({"1", "2", "3"}));
    EXPECT_EQ(entries(w.cmboDefFTR), QStringList({"Conventional", "Aerospace"}));
    for (QComboBox* c : {w.cmboDefVHL, w.cmboDefVHLBase, w.cmboDefVHLLevel, w.cmboDefFTR, w.cmboDefFTRBase,
                         w.cmboDefFTRLevel}) {
        EXPECT_EQ(c->currentIndex(), 0) << c->objectName().toStdString();
        EXPECT_FALSE(c->isEditable());
    }
    // The panels stand for ActiveEdit, ActiveText, DeActiveEdit and DeActiveText in that order, as
    // the Done test shows: panel 0 writes ActiveEdit and panel 3 writes DeActiveText.
    const QColor expected[] = {Qt::white, Qt::black, Qt::white, Qt::black};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(w.pnlColor[i]->colour(), expected[i]) << i;

    // Neither button is the default or the cancel button.
    for (QPushButton* b : {w.PButDone, w.PButCancel}) {
        EXPECT_FALSE(b->isDefault());
        EXPECT_FALSE(b->autoDefault());
    }
    w.show();
    // Tab order is checked only after show(), from the tabs straight to Done and then to Cancel.
    EXPECT_EQ(nextTabStop(w.SSTab1), w.PButDone);
    EXPECT_EQ(nextTabStop(w.PButDone), w.PButCancel);
    for (int page = 0; page < 4; ++page) {
        w.SSTab1->setCurrentIndex(page);
        // Each page is made current before its captions are checked, so only the shown page is
        // measured; a non-empty list names the cut captions in the failure message.
        EXPECT_TRUE(cutCaptions(w.SSTab1->currentWidget()).isEmpty())
            << cutCaptions(w.SSTab1->currentWidget()).join(", ").toStdString();
    }
}

// Stored values the window cannot produce load without failing: the first
// entry, or an unticked box.
TEST_F(Preferences, LoadsStoredValuesAndFallsBackToTheFirstEntry)
{
    // Each case holds the six stored defaults and the open-last flag, then the text each combo box
    // should show and whether the box should be ticked.
    struct Case {
        const char* name;
        int16_t vhlBase, vhlType, vhlLevel, ftrBase, ftrType, ftrLevel, openLast;
        const char *vhlBaseText, *vhlTypeText, *vhlLevelText, *ftrBaseText, *ftrTypeText, *ftrLevelText;
        bool openLastTicked;
    };
    // Case 1: type 2 with the Clan base shows Omni-Fighter. Case 2: the Clan level list starts at
    // "2", so a stored level 1 shows "2". Case 3: out-of-range values fall back to the first
    // entry, and an open-last value of 2 leaves the box unticked. Case 4: without the Clan base
    // there is no third fighter type, so type 2 shows Conventional.
    const Case cases[] = {
        {"stored values", 1, 7, 3, 1, 2, 3, 1, "Clan", "Super Heavy Tank", "3", "Clan", "Omni-Fighter", "3", true},
        {"level 1 with the Clan base", 1, 2, 1, 1, 1, 1, 0, "Clan", "Hover", "2", "Clan", "Aerospace", "2", false},
        {"values no list holds", 5, 9, 7, -1, 2, 0, 2, "Inner Sphere", "Tracked", "1", "Inner Sphere",
         "Conventional", "1", false},
        {"omni type with the Inner Sphere base", 0, 3, 2, 0, 2, 2, -1, "Inner Sphere", "V.T.O.L.", "2",
         "Inner Sphere", "Conventional", "2", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gDefVhlBase = c.vhlBase;
        gDefVhlType = c.vhlType;
        gDefVhlLevel = c.vhlLevel;
        gDefFtrBase = c.ftrBase;
        gDefFtrType = c.ftrType;
        gDefFtrLevel = c.ftrLevel;
        gOpenLast = c.openLast;
        // The window is built after the globals are set, because it takes its starting choices
        // from them when it is made.
        frmSet w;
        EXPECT_EQ(w.cmboDefVHLBase->currentText(), c.vhlBaseText);
        EXPECT_EQ(w.cmboDefVHL->currentText(), c.vhlTypeText);
        EXPECT_EQ(w.cmboDefVHLLevel->currentText(), c.vhlLevelText);
        EXPECT_EQ(w.cmboDefFTRBase->currentText(), c.ftrBaseText);
        EXPECT_EQ(w.cmboDefFTR->currentText(), c.ftrTypeText);
        EXPECT_EQ(w.cmboDefFTRLevel->currentText(), c.ftrLevelText);
        EXPECT_EQ(w.CBoxOpenLast->isChecked(), c.openLastTicked);
    }
}

TEST_F(Preferences, ChangingABaseResetsItsLevelAndFighterType)
{
    frmSet w;
    // Index 2 is "3". Switching to Clan drops "1" from the list and resets the choice to the first
    // entry, "2", rather than keeping "3".
    w.cmboDefVHLLevel->setCurrentIndex(2);
    w.cmboDefVHLBase->setCurrentIndex(1);
    EXPECT_EQ(entries(w.cmboDefVHLLevel), QStringList({"2", "3"}));
    EXPECT_EQ(w.cmboDefVHLLevel->currentText(), "2");

    // The Clan base adds a third fighter type. Switching back to the Inner Sphere base removes it,
    // resets the type to Conventional and resets the level to "1", though "2" had been chosen.
    w.cmboDefFTRBase->setCurrentIndex(1);
    EXPECT_EQ(entries(w.cmboDefFTR), QStringList({"Conventional", "Aerospace", "Omni-Fighter"}));
    w.cmboDefFTR->setCurrentIndex(2);
    w.cmboDefFTRLevel->setCurrentIndex(1);
    w.cmboDefFTRBase->setCurrentIndex(0);
    EXPECT_EQ(entries(w.cmboDefFTR), QStringList({"Conventional", "Aerospace"}));
    EXPECT_EQ(w.cmboDefFTR->currentText(), "Conventional");
    EXPECT_EQ(entries(w.cmboDefFTRLevel), QStringList({"1", "2", "3"}));
    EXPECT_EQ(w.cmboDefFTRLevel->currentText(), "1");
}

TEST_F(Preferences, DoneWritesAllFourteenKeysAndTheValuesInMemory)
{
    QPointer<frmSet> w = new frmSet;
    w->show();
    w->CBoxOpenLast->setChecked(true);
    w->CBoxSuppressGift->setChecked(true);
    w->CBoxExpandSel->setChecked(true);
    w->cmboDefVHLBase->setCurrentIndex(1);
    // Under the Clan base the level list is {"2","3"}, so index 1 is "3". Vehicle index 5 is Naval
    // Ship, and fighter index 2 is Omni-Fighter.
    w->cmboDefVHLLevel->setCurrentIndex(1); // "3"
    w->cmboDefVHL->setCurrentIndex(5);
    w->cmboDefFTRBase->setCurrentIndex(1);
    w->cmboDefFTR->setCurrentIndex(2);
    w->pnlColor[0]->setColour(QColor(255, 0, 0));
    w->pnlColor[3]->setColour(QColor(0, 0, 255));
    QTest::mouseClick(w->PButDone, Qt::LeftButton);
    // Done leaves the deletion to the event loop, so the deferred deletes are run here before the
    // QPointer is checked for null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull()) << "Done unloads the window";

    // Fighter/Level is "2" because the Clan base made "2" the first level. Colours are stored as
    // integers with red in the low byte: red is 255, blue is 16711680 and the untouched white is
    // 16777215.
    const QMap<QString, QString> expected = {
        {"General/OpenLast", "1"},      {"General/GiftMessage", "1"}, {"General/AeroPrintHeader", "0"},
        {"General/ExpandSel", "1"},     {"Vehicle/Type", "5"},        {"Vehicle/Base", "1"},
        {"Vehicle/Level", "3"},         {"Fighter/Type", "2"},        {"Fighter/Base", "1"},
        {"Fighter/Level", "2"},         {"General/ActiveEdit", "255"}, {"General/ActiveText", "0"},
        {"General/DeActiveEdit", "16777215"}, {"General/DeActiveText", "16711680"},
    };
    EXPECT_EQ(storedKeys(), expected);
    // The last database key is not among the keys Done writes.
    EXPECT_FALSE(SettingsScope::has("General/LastDB"));
    EXPECT_EQ(gOpenLast, 1);
    EXPECT_EQ(gGiftMessage, 1);
    EXPECT_EQ(gAeroPrintHeader, 0);
    EXPECT_EQ(gExpandSel, 1);
    EXPECT_EQ(gDefVhlType, 5);
    EXPECT_EQ(gDefVhlBase, 1);
    EXPECT_EQ(gDefVhlLevel, 3);
    EXPECT_EQ(gDefFtrType, 2);
    EXPECT_EQ(gDefFtrBase, 1);
    EXPECT_EQ(gDefFtrLevel, 2);
    EXPECT_EQ(gActiveEditColor, 255); // red in the low byte
    EXPECT_EQ(gActiveTextColor, 0);
    EXPECT_EQ(gDeActiveEditColor, 16777215);
    EXPECT_EQ(gDeActiveTextColor, 16711680);

    // What was written is what the next start reads, and the next opening
    // starts from it.
    zReadSettings();
    EXPECT_EQ(gDefFtrType, 2);
    frmSet again;
    EXPECT_EQ(again.cmboDefFTR->currentText(), "Omni-Fighter");
    EXPECT_EQ(again.cmboDefVHL->currentText(), "Naval Ship");
    EXPECT_EQ(again.pnlColor[0]->colour(), QColor(255, 0, 0));
}

// The store is set and read before the window opens, because the window takes its choices from the
// globals, not from the store.
TEST_F(Preferences, DoneWithoutAChangeRewritesEveryKeyAsItWas)
{
    // A stored Clan level 1 is shown as "2" and written back as "2".
    SettingsScope::set("Vehicle/Base", "1");
    SettingsScope::set("Vehicle/Level", "1");
    SettingsScope::set("General/ActiveEdit", "255");
    zReadSettings();
    frmSet w;
    w.PButDone_Click();
    const QMap<QString, QString> stored = storedKeys();
    // All fourteen keys are written even with no change, with the defaults filling the rest:
    // Fighter/Level "1" and black DeActiveText "0".
    EXPECT_EQ(stored.size(), 14);
    EXPECT_EQ(stored.value("Vehicle/Level"), "2");
    EXPECT_EQ(stored.value("Vehicle/Base"), "1");
    EXPECT_EQ(stored.value("General/ActiveEdit"), "255");
    EXPECT_EQ(stored.value("Fighter/Level"), "1");
    EXPECT_EQ(stored.value("General/DeActiveText"), "0");
}

TEST_F(Preferences, CancelTheCloseBoxAndEscapeWriteNothing)
{
    // Road 0 clicks Cancel, road 1 closes the window, and road 2 presses Escape and then closes
    // it.
    for (int road = 0; road < 3; ++road) {
        SCOPED_TRACE(road);
        QPointer<frmSet> w = new frmSet;
        w->show();
        w->CBoxOpenLast->setChecked(true);
        w->cmboDefVHL->setCurrentIndex(3);
        if (road == 0) {
            QTest::mouseClick(w->PButCancel, Qt::LeftButton);
        } else if (road == 1) {
            w->close();
        } else {
            // Escape is not the window's cancel key: the window stays.
            QTest::keyClick(w.data(), Qt::Key_Escape);
            EXPECT_TRUE(w->isVisible());
            w->close();
        }
        // On each road the window is deleted, the store gets no key, and the globals keep the
        // empty store's defaults.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(w.isNull());
        EXPECT_TRUE(storedKeys().isEmpty());
        EXPECT_EQ(gOpenLast, 0);
        EXPECT_EQ(gDefVhlType, 0);
    }
}

// The colour dialog: a choice colours the panel; Cancel leaves the panel and
// the dialog's colour as they were; the dialog starts from the last choice.
TEST_F(Preferences, ColourDialogChoosesAndCancelKeepsThePanel)
{
    frmSet w;
    w.show();
    QColor startedWith;
    // This callback handles the colour dialog that the panel click opens. A failed ASSERT_NE here
    // returns only from the lambda.
    onNextModal([&](QWidget* d) {
        auto* dlg = qobject_cast<QColorDialog*>(d);
        ASSERT_NE(dlg, nullptr);
        startedWith = dlg->currentColor();
        dlg->setCurrentColor(QColor(0, 128, 0));
        dlg->accept();
    });
    QTest::mouseClick(w.pnlColor[1], Qt::LeftButton);
    // The first dialog starts from black, the colour of panel 1.
    EXPECT_EQ(startedWith, QColor(Qt::black));
    EXPECT_EQ(w.pnlColor[1]->colour(), QColor(0, 128, 0));

    onNextModal([&](QWidget* d) {
        auto* dlg = qobject_cast<QColorDialog*>(d);
        ASSERT_NE(dlg, nullptr);
        startedWith = dlg->currentColor();
        dlg->setCurrentColor(QColor(10, 20, 30));
        dlg->reject();
    });
    QTest::mouseClick(w.pnlColor[2], Qt::LeftButton);
    // The second dialog starts from the last accepted choice, green, not from panel 2's own white.
    // The cancelled choice leaves panel 2 white.
    EXPECT_EQ(startedWith, QColor(0, 128, 0));
    EXPECT_EQ(w.pnlColor[2]->colour(), QColor(Qt::white));

    onNextModal([&](QWidget* d) {
        startedWith = qobject_cast<QColorDialog*>(d)->currentColor();
        qobject_cast<QColorDialog*>(d)->reject();
    });
    QTest::mouseClick(w.pnlColor[0], Qt::LeftButton);
    // The choice cancelled on panel 2 is not carried over, so the dialog again starts from green.
    EXPECT_EQ(startedWith, QColor(0, 128, 0)) << "a cancelled choice is not remembered";
    EXPECT_EQ(w.pnlColor[0]->colour(), QColor(Qt::white));

    // Only panel 1 was changed, so ActiveText becomes green and the other colours stay white.
    w.PButDone_Click();
    EXPECT_EQ(gActiveTextColor, 0x008000);
    EXPECT_EQ(gDeActiveEditColor, 0xFFFFFF);
    EXPECT_EQ(gActiveEditColor, 0xFFFFFF);
}

TEST_F(Preferences, SettingColourKeepsRedInTheLowByte)
{
    // The integer holds red in the low byte and blue in the high byte: 0x123456 gives red 0x56,
    // green 0x34 and blue 0x12. The value converts back the same way.
    EXPECT_EQ(zSettingColor(255), QColor(255, 0, 0));
    EXPECT_EQ(zSettingColor(0x123456), QColor(0x56, 0x34, 0x12));
    EXPECT_EQ(zSettingColorValue(QColor(0x56, 0x34, 0x12)), 0x123456);
    EXPECT_EQ(zSettingColorValue(Qt::white), 16777215);
}

// A store that cannot be written: the failure is reported, the window stays
// open, and the keys before the failure keep their new values.
TEST_F(Preferences, AStoreThatCannotBeWrittenIsReported)
{
    // The store's file is a directory.
    QTemporaryDir dir;
    // Both the native and the INI store are pointed at the temporary directory, and a directory is
    // made where the store's file would go, so writing settings fails.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Drennick/Korvath 3.0.conf")));
    QPointer<frmSet> w = new frmSet;
    w->show();
    w->CBoxOpenLast->setChecked(true);
    QTest::mouseClick(w->PButDone, Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The failure keeps the window open, so it must still exist after the deferred deletes run.
    ASSERT_FALSE(w.isNull());
    EXPECT_TRUE(w->isVisible());
    // Exactly one error prompt appears, and it names zSaveSettings as the failing function.
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, "Error");
    EXPECT_TRUE(prompts.fake.shown[0].text.contains("Function: zSaveSettings"));
    // The first key written fails, so gOpenLast keeps its old value of 0 even though the box was
    // ticked.
    EXPECT_EQ(gOpenLast, 0) << "the failing first key leaves its value";
    // The window was not unloaded, so the test deletes it itself.
    delete w.data();
}

} // namespace
