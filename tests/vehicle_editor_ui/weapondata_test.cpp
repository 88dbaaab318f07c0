// The weapon data window: its texts for catalogue entries, and opening it
// from the editor's trees.
#include "editor_ui_fixture.h"

#include "vehicle_editor/frmveq.h"

#include "core/ui/weapondata.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

using namespace korvath;
using namespace korvath::test;

namespace {

// Builds a "Gun" catalogue entry where only the three range limits and the range unit vary; a
// limit of -1 marks a bracket that does not apply.
WeaponRec ranged(int16_t s, int16_t m, int16_t l, const char* unit = "Hex")
{
    WeaponRec w = editorEntry(QStringLiteral("Gun"), 1, 2.5);
    w.ShortRange = s;
    w.MedRange = m;
    w.LongRange = l;
    w.RangeUnit = QString::fromLatin1(unit);
    return w;
}

TEST(WeaponDataTexts, RangeBrackets)
{
    struct Case {
        WeaponRec w;
        const char *s, *m, *l;
    };
    // Each bracket starts one past the previous upper limit: 3, 6, 9 gives 1-3, 4-6, 7-9. A
    // bracket whose two ends are equal is printed as one number: 1, 2, 5 gives "1", "2", "3-5". A
    // -1 bracket prints "-" and the next one starts at 1. With the "Map" unit, the long limit is
    // printed as a count of maps, not as a bracket.
    const Case cases[] = {
        {ranged(3, 6, 9), "1-3", "4-6", "7-9"},
        {ranged(1, 2, 5), "1", "2", "3-5"},
        {ranged(-1, 5, 8), "-", "1-5", "6-8"},
        {ranged(-1, -1, 20, "Map"), "-", "-", "20 maps"},
        {ranged(-1, -1, 17, "Hex"), "-", "-", "1-17"},
        {ranged(-1, -1, -1), "-", "-", "-"},
    };
    for (const Case& c : cases) {
        // The C locale fixes the number format, so the expected strings hold on any machine.
        const WeaponDataTexts t = zWeaponDataTexts(c.w, QLocale::c());
        EXPECT_EQ(t.shortRange, QString::fromLatin1(c.s));
        EXPECT_EQ(t.medRange, QString::fromLatin1(c.m));
        EXPECT_EQ(t.longRange, QString::fromLatin1(c.l));
    }
}

// Values of -1 print differently per field: cost prints "0", heat prints "-" and the combat value
// prints "-1" as it stands.
TEST(WeaponDataTexts, ValuesThatDoNotApply)
{
    WeaponRec w = editorEntry(QStringLiteral("Rack"), 2, 0.5, 2, 1);
    w.Cost = -1;
    w.Heat = -1;
    w.CombatValue = -1;
    w.Damage = 1;
    w.TotalDamage = 10;
    w.DamageUnit = QStringLiteral("Msl");
    WeaponDataTexts t = zWeaponDataTexts(w, QLocale::c());
    EXPECT_EQ(t.cost, QStringLiteral("0"));
    EXPECT_EQ(t.heat, QStringLiteral("-"));
    EXPECT_EQ(t.cv, QStringLiteral("-1"));
    // With a total damage set, damage prints as the per-unit value followed by the damage unit.
    EXPECT_EQ(t.damage, QStringLiteral("1/Msl"));
    EXPECT_EQ(t.tonnage, QStringLiteral("0.5"));
    EXPECT_EQ(t.type, QStringLiteral("Missile"));
    EXPECT_EQ(t.base, QStringLiteral("Clan"));
    EXPECT_EQ(t.level, QStringLiteral("2"));
    EXPECT_EQ(t.shots, QStringLiteral("-"));
    // With both damage fields at -1 the text is "-". With only Damage set it prints as a bare
    // number with no unit.
    w.TotalDamage = -1;
    w.Damage = -1;
    EXPECT_EQ(zWeaponDataTexts(w, QLocale::c()).damage, QStringLiteral("-"));
    w.Damage = 7;
    EXPECT_EQ(zWeaponDataTexts(w, QLocale::c()).damage, QStringLiteral("7"));
    // Tonnage follows the locale passed in: the German locale writes the decimal comma.
    EXPECT_EQ(zWeaponDataTexts(w, QLocale(QLocale::German)).tonnage, QStringLiteral("0,5"));
}

TEST_F(EditorWindowTest, DoubleClickShowsTheCatalogueEntry)
{
    frmVhl* w = openNew(0, 0, 3);
    w->SSTab1->setCurrentIndex(1);
    ASSERT_TRUE(selectCatalogueEntry(w, QStringLiteral("Medium Laser")));

    QString name, shortRange, cost, title;
    // The zero timer fires inside the dialog's modal event loop, which the double-click call
    // enters. The lambda reads the labels there and clicks Done to end that loop so the call
    // returns.
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frmWData*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        title = d->windowTitle();
        name = d->LWpnName->text();
        shortRange = d->LShort->text();
        cost = d->LCost->text();
        QTest::mouseClick(d->PButDone, Qt::LeftButton);
    });
    w->tvAvailEQ_DblClick();
    EXPECT_EQ(title, QStringLiteral("Weapon Data"));
    EXPECT_EQ(name, QStringLiteral("Medium Laser"));
    EXPECT_EQ(shortRange, QStringLiteral("1-3"));
    EXPECT_EQ(cost, QStringLiteral("40000"));
    EXPECT_TRUE(frmWData::loaded()); // Done only hides it

    // A mounted item's node shows its entry; a location node does nothing.
    ASSERT_TRUE(w->vhl->AddWeapon(MediumLaser));
    w->zUpdateWeapons();
    QTreeWidgetItem* loc = w->tvSelEQ->topLevelItem(0);
    w->tvSelEQ->setCurrentItem(loc);
    w->tvSelEQ_DblClick();
    // No timer is armed here, so the call must come back without a modal dialog, since nothing
    // would close one.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    w->tvSelEQ->setCurrentItem(loc->child(0));
    name.clear();
    QTimer::singleShot(0, [&] {
        auto* d = qobject_cast<frmWData*>(QApplication::activeModalWidget());
        ASSERT_NE(d, nullptr);
        name = d->LWpnName->text();
        // Unlike the first case, this one closes the window with close() instead of Done, which is
        // the path the check at the end expects to unload it.
        d->close();
    });
    w->tvSelEQ_DblClick();
    EXPECT_EQ(name, QStringLiteral("Medium Laser"));
    // Flushes pending deferred deletions so the closed window is really gone before loaded() is
    // read.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(frmWData::loaded()); // the close box unloads it
}

TEST_F(EditorWindowTest, WindowsShowTheirCaptionsWhole)
{
    // The shared weapon data window, filled with the ArrowIV entry, is checked for captions cut
    // short by their labels.
    frmWData& data = frmWData::instance();
    data.zGetWpnData(ArrowIV);
    EXPECT_TRUE(cutCaptions(&data).isEmpty()) << qPrintable(cutCaptions(&data).join(QStringLiteral("; ")));

    // Covers every type 0 to 7 at levels 1 to 3, which is 24 fresh editor windows.
    for (int16_t type = 0; type < 8; ++type) {
        for (int16_t level = 1; level <= 3; ++level) {
            frmVhl* w = openNew(type, 0, level);
            EXPECT_TRUE(cutCaptions(w).isEmpty()) << type << " level " << level << ": "
                                                 << qPrintable(cutCaptions(w).join(QStringLiteral("; ")));
            w->wSaved = kTrue;
            w->close();
        }
    }

    frmVhl* w = openNew(0, 0, 3);
    // The equipment dialog only borrows the vehicle pointer; the editor window w keeps ownership,
    // so w must outlive the dialog. zReloadData runs after vhl is set.
    frmVEQ dialog(w);
    dialog.vhl = w->vhl.get();
    dialog.zReloadData();
    EXPECT_TRUE(cutCaptions(&dialog).isEmpty()) << qPrintable(cutCaptions(&dialog).join(QStringLiteral("; ")));
}

} // namespace
