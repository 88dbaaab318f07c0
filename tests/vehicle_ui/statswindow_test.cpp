// The statistics window: the text it loads and its layout rule.
#include "vehicle_fixture.h"

#include "core/ui/widgetutil.h"
#include "gui_app.h"
#include "test_support.h"
#include "vehicle/ui/vehiclestats.h"
#include "vehicle/vehiclereports.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

// Form_Load fills the read-only text with the vehicle's statistics report and returns true on
// success.
TEST(StatsWindow, LoadsTheReportOfItsVehicle)
{
    ensureGuiApp();
    CatalogueScope cat;
    Vehicle v = newVehicle(2, 30);
    v.SetName(QStringLiteral("Skimmer"));
    v.AddWeapon(MediumLaser);
    v.AddWeapon(AutocannonAmmo);
    v.CalcTotalTonnage();

    frmVStat w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Vehicle Stats"));
    EXPECT_EQ(w.PButDone->text(), QStringLiteral("&Done"));
    EXPECT_TRUE(w.TStats->isReadOnly());
    w.vhl = &v;
    ASSERT_TRUE(w.Form_Load());
    // The expected text is built from a copy, because building the report changes the vehicle. The
    // AmmoItems check below then shows the update made by Form_Load itself.
    Vehicle copy = v;
    // The report is built with CRLF line ends, while the text widget hands back LF only, so the
    // expected text is converted first.
    EXPECT_EQ(w.TStats->toPlainText(), vehicleStatisticsText(copy).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    EXPECT_TRUE(w.TStats->toPlainText().startsWith(QStringLiteral("Unit type: Skimmer\n\n\tTonnage: 30\n")));
    EXPECT_EQ(v.AmmoItems, 1); // the report brings the split up to date

    // Loading again builds the text afresh from the vehicle as it is now.
    v.SetName(QStringLiteral("Renamed"));
    ASSERT_TRUE(w.Form_Load());
    EXPECT_TRUE(w.TStats->toPlainText().startsWith(QStringLiteral("Unit type: Renamed\n")));
}

// At the window's own size the report of a vehicle with a turret, special
// equipment and items reads without scrolling sideways.
TEST(StatsWindow, ReportFitsTheWindowsWidth)
{
    ensureGuiApp();
    CatalogueScope cat;
    Vehicle v = newVehicle(0, 60, 0, 3);
    v.SetName(QStringLiteral("Brigand"));
    v.SetTurret(1);
    v.SetArmorTonnage(8);
    for (int i = 0; i < 4; ++i)
        v.AddWeapon(MediumLaser);
    v.AddWeapon(HeavyLaser);
    v.AddWeapon(AutocannonAmmo);
    v.SetTargComp(1);
    v.CalcTotalTonnage();
    frmVStat w;
    w.vhl = &v;
    ASSERT_TRUE(w.Form_Load());
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    // The tab stop must be at least one space wide. A horizontal scroll maximum of 0 means no line
    // runs past the visible width.
    const qreal tab = w.TStats->tabStopDistance();
    EXPECT_GE(tab, w.TStats->fontMetrics().horizontalAdvance(QLatin1Char(' ')));
    EXPECT_EQ(w.TStats->horizontalScrollBar()->maximum(), 0) << "tab stop " << tab << w.TStats->toPlainText().toStdString();
}

TEST(StatsWindow, UnknownWeaponNumberIsReported)
{
    ensureGuiApp();
    CatalogueScope cat;
    PromptScope prompt;
    Vehicle v = newVehicle(0, 50);
    v.UpdateWeapon(0, VhlWeaponEntry{300, 1, 0, -1});
    // Setting NumItems to 1 makes Form_Load walk the unknown entry, so it reports the error and
    // returns false.
    v.NumItems = 1;
    frmVStat w;
    w.vhl = &v;
    EXPECT_FALSE(w.Form_Load());
    ASSERT_EQ(prompt.fake.shown.size(), 1u);
    EXPECT_TRUE(prompt.fake.shown[0].text.contains(QStringLiteral("Function: frmVStat.Form_Load")));
}

TEST(StatsWindow, LayoutFollowsTheSizeAndStopsAt2000Twips)
{
    ensureGuiApp();
    Vehicle v = newVehicle(0, 5);
    frmVStat w;
    w.vhl = &v;
    w.Form_Load();
    w.show();
    // The frame size is the gap between the outer and inner geometry. Layout rules are stated in
    // outer twips, so it is added back before converting.
    const QSize frame = w.frameGeometry().size() - w.geometry().size();
    const int outerW = 6000, outerH = 5000;
    w.resize(twipsToPixels(outerW) - frame.width(), twipsToPixels(outerH) - frame.height());
    QCoreApplication::processEvents();
    // The outer size is read back instead of reusing 6000 by 5000, because pixel rounding or the
    // window manager may not give the exact size.
    const int W = pixelsToTwips(w.width() + frame.width());
    const int H = pixelsToTwips(w.height() + frame.height());
    // Done sits 1335 + 240 twips from the right and 375 + 480 twips from the bottom. The text box
    // leaves 360 twips of width and 1095 twips of height to the margins; at W = 6000 it is 5640
    // twips wide.
    EXPECT_EQ(w.PButDone->pos(), QPoint(twipsToPixels(W - 1335 - 240), twipsToPixels(H - 375 - 480)));
    EXPECT_EQ(w.TStats->size(), QSize(twipsToPixels(W - 360), twipsToPixels(H - 375 - 720)));
    EXPECT_EQ(w.TStats->pos(), QPoint(twipsToPixels(120), twipsToPixels(120)));

    // Asks for 900 by 700 twips, below the 2000-twip floor. The checks accept 1990 to allow for
    // pixel rounding, and the text box is laid out for exactly 2000, giving 1640 twips of width.
    w.resize(twipsToPixels(900), twipsToPixels(700));
    QCoreApplication::processEvents();
    EXPECT_GE(pixelsToTwips(w.width() + frame.width()), 1990);
    EXPECT_GE(pixelsToTwips(w.height() + frame.height()), 1990);
    EXPECT_EQ(w.TStats->width(), twipsToPixels(2000 - 360));
    w.close();
}

TEST(StatsWindow, CommandShowsTheWindowModally)
{
    ensureGuiApp();
    Vehicle v = newVehicle(0, 5);
    v.SetName(QStringLiteral("Runabout"));
    QString text;
    onNextModal([&](QWidget* modal) {
        if (auto* w = qobject_cast<frmVStat*>(modal)) {
            text = w->TStats->toPlainText();
            w->PButDone->click();
        } else {
            modal->close();
        }
    });
    // The command shows the window modally; the handler above reads its text and clicks Done so
    // the call returns.
    PButShowStats_Click(v);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Unit type: Runabout\n")));
}
