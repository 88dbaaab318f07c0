// The cost window: its design state, and the vehicle's report written into
// it by the cost command.
#include "vehicle_fixture.h"

#include "captions.h"
#include "core/ui/costdialog.h"
#include "core/ui/widgetutil.h"
#include "gui_app.h"
#include "test_support.h"
#include "vehicle/ui/vehiclecostreport.h"
#include "vehicle/vehiclereports.h"

#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

// Flattens only the top-level items into "column0=column1" strings, so whole lists compare in
// order and child items are ignored.
QStringList rows(const QTreeWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        out << list->topLevelItem(i)->text(0) + QLatin1Char('=') + list->topLevelItem(i)->text(1);
    return out;
}

// A 50-ton tracked fusion vehicle with a turret, armor, a heavy laser in the
// turret, an autocannon and its ammunition.
Vehicle reportVehicle()
{
    Vehicle v = newVehicle(0, 50);
    v.SetEngineType(1);
    v.SetCruiseSpeed(4);
    v.CalcEngineRating();
    v.SetArmorTonnage(5);
    v.SetTurret(1);
    mount(v, HeavyLaser, 4);
    mount(v, Autocannon, 0);
    mount(v, AutocannonAmmo, 99);
    // The total tonnage is computed last so it counts the engine, armor, turret and every mounted
    // item.
    v.CalcTotalTonnage();
    return v;
}

} // namespace

// The window as constructed, before any report fills it.
TEST(CostWindow, DesignState)
{
    ensureGuiApp();
    frmCost dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Battle Stats and Cost"));
    ASSERT_EQ(dlg.SSTab1->count(), 4);
    EXPECT_EQ(dlg.SSTab1->tabText(0), QStringLiteral("Battle Statistics"));
    EXPECT_EQ(dlg.SSTab1->tabText(1), QStringLiteral("Structural Cost"));
    EXPECT_EQ(dlg.SSTab1->tabText(2), QStringLiteral("Weapon/Equipment Cost"));
    EXPECT_EQ(dlg.SSTab1->tabText(3), QStringLiteral("Ammunition Cost"));
    EXPECT_EQ(dlg.SSTab1->currentIndex(), 0);
    EXPECT_EQ(dlg.PButDone->text(), QStringLiteral("&Done"));
    EXPECT_FALSE(dlg.PButDone->isDefault());

    const std::pair<QLabel*, const char*> captions[] = {
        {dlg.Label14, "Damage per ton of weapons:"}, {dlg.lDamWeap, "0 / ton"}, {dlg.Label16, "Combat Value:"},
        {dlg.lCV, "0"}, {dlg.Label15, "Damage per ton of vehicle:"}, {dlg.lDamVhl, "0 / ton"},
        {dlg.Label21, "Cost Multiplier"}, {dlg.lVhlMultiplier, "x0"}, {dlg.Label26, "Vehicle Cost:"},
        {dlg.lTotalCost, ""}, {dlg.Label37, "Parts Subtotal:"}, {dlg.lPartsSubtotal, "0"},
        {dlg.Label44, "Weapons and Equipment Subtotal:"}, {dlg.lWeapSubtotal, "0"},
        {dlg.Label20, "Ammuntion Subtotal:"}, {dlg.lAmmoSubtotal, "0"},
    };
    for (auto [label, text] : captions)
        EXPECT_EQ(label->text(), QString::fromLatin1(text)) << text;
    EXPECT_EQ(dlg.SSPanel1->findChild<QLabel*>(QStringLiteral("SSPanel1Caption"))->text(),
              QStringLiteral("Maximum Damage by Range"));
    EXPECT_EQ(dlg.SSPanel1->findChild<QLabel*>(QStringLiteral("Label17"))->text(), QStringLiteral("100+"));

    // The first columns take what the cost column and 750 twips leave.
    for (QTreeWidget* list : {dlg.lvParts, dlg.lvWeapons, dlg.lvAmmo}) {
        // Each part is converted on its own, so rounding matches the window's own sizing: 6135 -
        // 1500 - 750 leaves 3885 twips, though it is not converted as one value.
        EXPECT_EQ(list->columnWidth(0), twipsToPixels(6135) - twipsToPixels(1500) - twipsToPixels(750));
        EXPECT_EQ(list->headerItem()->text(1), QStringLiteral("Cost"));
        EXPECT_EQ(list->topLevelItemCount(), 0);
    }
    EXPECT_EQ(dlg.lvParts->headerItem()->text(0), QStringLiteral("Weapon"));
    EXPECT_EQ(dlg.lvWeapons->headerItem()->text(0), QStringLiteral("Weapon"));
    EXPECT_EQ(dlg.lvAmmo->headerItem()->text(0), QStringLiteral("Ammo"));

    // The empty chart holds a single red bar 135 by 15 twips. Its bottom edge, 2160 + 15, sits on
    // the chart baseline.
    ASSERT_EQ(dlg.SSPanel1->shapeCount(), 1);
    const DamageChartPanel::Shape& s = dlg.SSPanel1->shape(0);
    EXPECT_EQ(s.twips, QRect(720, 2160, 135, 15));
    EXPECT_EQ(s.fillColor, QColor(255, 0, 0));
    EXPECT_TRUE(s.visible);

    // No cancel button: Escape leaves the window open; Done closes it.
    dlg.show();
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_TRUE(dlg.isVisible());
    dlg.PButDone->click();
    EXPECT_FALSE(dlg.isVisible());
}

TEST(CostWindow, VehicleReportFillsEveryControl)
{
    ensureGuiApp();
    CatalogueScope cat;
    const Vehicle v = reportVehicle();
    const VehicleCostReport report = vehicleCostReport(v, QStringLiteral("Fusion"), QStringLiteral("Normal"));

    frmCost dlg;
    dlg.Label16->hide(); // a fighter report hides these; the vehicle shows them
    dlg.lCV->hide();
    // Filling must show the two labels hidden above, as checked further down.
    zFillVehicleCost(dlg, report);

    EXPECT_EQ(rows(dlg.lvParts), QStringList({"200 power rated Fusion power plant=666667",
                                              "Control Components=20000", "Internal Structure=50000",
                                              "5 tons armor (Normal)=50000", "Main Turret=7500"}));
    // Sum of the five part rows: 666667 + 20000 + 50000 + 50000 + 7500 = 794167.
    EXPECT_EQ(dlg.lPartsSubtotal->text(), QStringLiteral("794167"));
    EXPECT_EQ(dlg.lVhlMultiplier->text(), QStringLiteral("x 1.5"));
    EXPECT_EQ(rows(dlg.lvWeapons), QStringList({"(1) Heavy Laser=100000", "(1) Autocannon/5=125000"}));
    EXPECT_EQ(rows(dlg.lvAmmo), QStringList({"(1) Ammo AC/5=4500"}));
    EXPECT_EQ(dlg.lWeapSubtotal->text(), QStringLiteral("225000"));
    EXPECT_EQ(dlg.lAmmoSubtotal->text(), QStringLiteral("4500"));
    // The total from the captions, as the window holds them.
    const double m = dlg.lVhlMultiplier->text().mid(1).toDouble();
    const int sum = dlg.lPartsSubtotal->text().toInt() + dlg.lWeapSubtotal->text().toInt()
        + dlg.lAmmoSubtotal->text().toInt();
    EXPECT_EQ(dlg.lTotalCost->text(), QString::number(static_cast<int>(std::nearbyint(m * sum))));
    EXPECT_EQ(dlg.lTotalCost->text(), QStringLiteral("1535500"));

    // items 20 + (10 + 50 x 1), motive 400, engine 150, armor 80, structure 200,
    // heat sinks 500, turret 25 + 200
    EXPECT_EQ(dlg.lCV->text(), QStringLiteral("1635"));
    EXPECT_FALSE(dlg.Label16->isHidden());
    EXPECT_FALSE(dlg.lCV->isHidden());
    EXPECT_EQ(dlg.lDamVhl->text(), QStringLiteral("0.3 points / ton")); // 15 at range 1 on 50 tons
    EXPECT_EQ(dlg.lDamWeap->text(), QStringLiteral("0.8 points / ton"));

    // Runs: 15 to range 9, 5 to range 18, the empty cell after it.
    ASSERT_EQ(dlg.SSPanel1->shapeCount(), 3);
    // Each run is 1080 twips wide, nine range steps of 120 twips. Heights scale at 18 twips per
    // damage point: 15 gives 270 and 5 gives 90. Both bottoms, 1890 + 270 and 2070 + 90, land on
    // the 2160 baseline.
    EXPECT_EQ(dlg.SSPanel1->shape(0).twips, QRect(720, 1890, 1080, 270));
    EXPECT_EQ(dlg.SSPanel1->shape(0).fillColor, QColor(0, 255, 255));
    EXPECT_EQ(dlg.SSPanel1->shape(1).twips, QRect(1800, 2070, 1080, 90));
    EXPECT_EQ(dlg.SSPanel1->shape(1).borderColor, QColor(0, 0, 0));
    EXPECT_TRUE(dlg.SSPanel1->shape(1).visible);
    // The trailing empty cell keeps a shape but hides it.
    EXPECT_FALSE(dlg.SSPanel1->shape(2).visible);
}

// Every caption and figure of the filled window shows whole, and the three
// page tabs fit side by side.
TEST(CostWindow, ShowsItsCaptionsWhole)
{
    ensureGuiApp();
    CatalogueScope cat;
    const Vehicle v = reportVehicle();
    frmCost dlg;
    zFillVehicleCost(dlg, vehicleCostReport(v, QStringLiteral("Fusion"), QStringLiteral("Normal")));
    dlg.show();
    EXPECT_TRUE(cutCaptions(&dlg).isEmpty()) << qPrintable(cutCaptions(&dlg).join(QStringLiteral("; ")));
    // Adds up the widths of every tab; if they exceed the tab widget, the tab bar would need
    // scroll buttons.
    const QTabBar* tabs = dlg.SSTab1->tabBar();
    int tabsWidth = 0;
    for (int t = 0; t < tabs->count(); ++t)
        tabsWidth += tabs->tabRect(t).width();
    EXPECT_LE(tabsWidth, dlg.SSTab1->width()) << "the tabs scroll";
}

// A bare vehicle with no items still reports zero subtotals and zero damage per ton. The chart
// keeps its single design-time bar instead of gaining runs.
TEST(CostWindow, VehicleWithoutItemsKeepsTheDesignBarAndSubtotals)
{
    ensureGuiApp();
    CatalogueScope cat;
    Vehicle v = newVehicle(0, 50);
    frmCost dlg;
    zFillVehicleCost(dlg, vehicleCostReport(v, QStringLiteral("I.C.E."), QStringLiteral("Normal")));
    EXPECT_EQ(dlg.lWeapSubtotal->text(), QStringLiteral("0"));
    EXPECT_EQ(dlg.lAmmoSubtotal->text(), QStringLiteral("0"));
    EXPECT_EQ(dlg.lDamVhl->text(), QStringLiteral("0 points / ton"));
    EXPECT_EQ(dlg.lDamWeap->text(), QStringLiteral("0 points / ton"));
    ASSERT_EQ(dlg.SSPanel1->shapeCount(), 1);
    EXPECT_EQ(dlg.SSPanel1->shape(0).twips, QRect(720, 2160, 135, 15));
}

TEST(CostWindow, CommandShowsTheFilledWindowModally)
{
    ensureGuiApp();
    CatalogueScope cat;
    const Vehicle v = reportVehicle();
    QString cv, title;
    // The handler closes whatever modal shows up, so a wrong window still lets PButCost_Click
    // return and the test fail instead of hanging.
    onNextModal([&](QWidget* w) {
        title = w->windowTitle();
        auto* dlg = qobject_cast<frmCost*>(w);
        if (dlg) {
            cv = dlg->lCV->text();
            dlg->PButDone->click();
        } else {
            w->close();
        }
    });
    PButCost_Click(v, QStringLiteral("Fusion"), QStringLiteral("Normal"));
    EXPECT_EQ(title, QStringLiteral("Battle Stats and Cost"));
    // The shown combat value must equal what vehicleCombatValue computes for the same vehicle.
    EXPECT_EQ(cv, QString::number(vehicleCombatValue(v)));
}

TEST(CostWindow, CommandReportsAFailureInsteadOfShowing)
{
    ensureGuiApp();
    CatalogueScope cat;
    PromptScope prompt;
    Vehicle v = newVehicle(0, 50);
    // Weapon number 300 has no catalogue entry, so building the report fails.
    v.UpdateWeapon(0, VhlWeaponEntry{300, 1, 0, -1}); // not in the catalogue
    bool shown = false;
    QTimer guard;
    // Timer callbacks only run while an event loop is active, such as a modal exec. Polling every
    // 10 ms records and closes any window the failing command might still open.
    QObject::connect(&guard, &QTimer::timeout, [&] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            shown = true;
            w->close();
        }
    });
    guard.start(10);
    PButCost_Click(v, QString(), QString());
    guard.stop();
    EXPECT_FALSE(shown);
    // The failure goes to the prompt captured by PromptScope as exactly one message. The message
    // names the function and the error.
    ASSERT_EQ(prompt.fake.shown.size(), 1u);
    EXPECT_TRUE(prompt.fake.shown[0].text.contains(QStringLiteral("Function: PButCost_Click")));
    EXPECT_TRUE(prompt.fake.shown[0].text.contains(QStringLiteral("Subscript out of range")));
}
