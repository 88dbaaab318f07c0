// The version-1 record sheets on the recording surface: the item list, the
// special-equipment test, the data block's engine and crew lines, the item
// row limit, the placements from the page's edges, the double sheet's page
// test and the failure report.
#include "legacy/vehiclev1sheets.h"

#include "printing/sheetcanvas.h"
#include "printing/sheetjob.h"

#include "core/globals.h"
#include "core/indicators.h"
#include "core/numeric.h"

#include "gui_app.h"
#include "sheet_fixture.h"
#include "test_support.h"

#include <gtest/gtest.h>

namespace korvath::legacy {
namespace {

using printing::RecordingSurface;
using printing::RecordingTarget;
using printing::SheetOutcome;
using printing::SurfaceOp;
using printing::WeaponPrintEntry;

class V1Sheets : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureGuiApp();
        test::loadReferenceData();
    }

    // A version-1 vehicle of a type with its items given as (weapon name,
    // location) in list order; free entries between them are kept.
    VehicleV1 vehicle(int16_t type, std::initializer_list<std::pair<const char*, int16_t>> items = {},
                      bool freeFirst = false)
    {
        VehicleV1 v;
        v.Name = QStringLiteral("Old Timer");
        v.VhlType = type;
        v.Tonnage = 30;
        v.CruiseSpeed = 5;
        v.FlankSpeed = 8;
        v.EngineType = 1;
        v.EngineRating = 150;
        v.EngineTonnage = 8.25;
        v.ArmorTonnage = 2;
        v.ArmorPoints = 32;
        v.NumCrew = 4;
        int16_t upper = static_cast<int16_t>(items.size() + (freeFirst ? 1 : 0)) - 1;
        v.SetWeaponsArraySize(upper);
        int16_t at = freeFirst ? 1 : 0;
        int16_t copy = 1;
        for (const auto& [name, loc] : items) {
            gCurVhlWeapon = {test::weaponNamed(QLatin1String(name)), copy++, loc, -1};
            v.UpdateWeapon(at++);
        }
        return v;
    }

    RecordingSurface& print(const VehicleV1& v, bool mini = false)
    {
        outcome = mini ? PrintVehicleMini(v, target) : PrintVehicle(v, target);
        return *target.surfaces().back();
    }

    // The y of the first text equal to s; -1 when not printed.
    static double textY(const RecordingSurface& s, const QString& text)
    {
        const SurfaceOp* op = s.findText(text);
        return op ? op->y : -1;
    }

    static const SurfaceOp* picture(const RecordingSurface& s, const QString& file)
    {
        for (const SurfaceOp& op : s.ops())
            if (op.kind == SurfaceOp::Kind::Picture && op.picture == file)
                return &op;
        return nullptr;
    }

    test::PromptScope prompts;
    RecordingTarget target;
    SheetOutcome outcome = SheetOutcome::Failed;
};

TEST_F(V1Sheets, ItemListHoldsTheItemsInUseByLocation)
{
    std::vector<WeaponPrintEntry> list;
    ASSERT_TRUE(TGetWeaponsPrintData(vehicle(0), list));
    EXPECT_EQ(list, (std::vector<WeaponPrintEntry>{{-1, 0, 0, 0}}));

    const int16_t laser = test::weaponNamed(QStringLiteral("Medium Laser"));
    const int16_t ammo = test::weaponNamed(QStringLiteral("SRM 6 Ammo"));
    ASSERT_TRUE(TGetWeaponsPrintData(
        vehicle(0, {{"Medium Laser", 4}, {"Medium Laser", 0}, {"Medium Laser", 0}, {"SRM 6 Ammo", 99},
                    {"SRM 6 Ammo", 99}, {"SRM 6 Ammo", 99}},
                true), // a free entry first: only the entries in use count
        list));
    EXPECT_EQ(list, (std::vector<WeaponPrintEntry>{{laser, 0, 2, -1}, {laser, 4, 1, -1}, {ammo, 99, -1, 45}}));

    const int16_t a = test::weaponNamed(QStringLiteral("Small Laser"));
    const int16_t b = test::weaponNamed(QStringLiteral("Large Laser"));
    const int16_t c = test::weaponNamed(QStringLiteral("PPC"));
    ASSERT_TRUE(TGetWeaponsPrintData(vehicle(0, {{"Small Laser", 4}, {"Large Laser", 0}, {"PPC", 4}}), list));
    EXPECT_EQ(list, (std::vector<WeaponPrintEntry>{{b, 0, 1, -1}, {a, 4, 1, -1}, {c, 4, 1, -1}}));
}

TEST_F(V1Sheets, SpecialEquipmentLeavesTheTargetingComputerOut)
{
    VehicleV1 v = vehicle(0);
    v.HasTC = kTrue;
    EXPECT_FALSE(HasSpecialEquipment(v));
    v.HasSupercharger = kTrue;
    EXPECT_TRUE(HasSpecialEquipment(v));
    v.HasSupercharger = 1;
    EXPECT_FALSE(HasSpecialEquipment(v));

    VehicleV1 vtol = vehicle(3);
    vtol.HasTC = kTrue;
    RecordingSurface& plain = print(vtol);
    EXPECT_EQ(outcome, SheetOutcome::Printed);
    EXPECT_FALSE(plain.findText(QStringLiteral("Special Equipment")));
    vtol.HasJumpJet = kTrue;
    vtol.NumJumpJets = 3;
    RecordingSurface& jets = print(vtol);
    const std::vector<SurfaceOp> texts = jets.texts();
    ASSERT_TRUE(jets.findText(QStringLiteral("Special Equipment")));
    EXPECT_EQ(texts.back().text, QStringLiteral("     Jump Jets (3)"));
    EXPECT_FALSE(jets.allText().contains(QStringLiteral("Targetting")));
}

TEST_F(V1Sheets, EngineAndCrewLines)
{
    struct Case {
        int16_t engine;
        const char* ends;
    };
    for (const Case& c : {Case{0, " (I.C.E.)"}, Case{1, " (Fusion)"}, Case{2, " (Fusion XL)"},
                          Case{3, " (Large I.C.E.)"}, Case{7, " (Large Fusion)"}}) {
        VehicleV1 v = vehicle(c.engine == 3 ? 6 : 0);
        v.EngineType = c.engine;
        RecordingSurface& s = print(v);
        ASSERT_EQ(outcome, SheetOutcome::Printed);
        bool found = false;
        for (const SurfaceOp& op : s.texts())
            found = found || (op.text.startsWith(QStringLiteral("Engine: 150  Tonnage: ")) && op.text.endsWith(QLatin1String(c.ends)));
        EXPECT_TRUE(found) << c.engine;
        // The crew lines: the layout's captions, and the crew count.
        EXPECT_TRUE(s.findText(QStringLiteral("Pilot Name:")));
        EXPECT_TRUE(s.findText(QStringLiteral("Driving Skill:")));
        EXPECT_TRUE(s.findText(QStringLiteral("Gunnery Skill:") + QString(21, QLatin1Char(' ')) + QStringLiteral("# Crew: 4")));
    }
    RecordingSurface& mini = print(vehicle(0), true);
    ASSERT_EQ(outcome, SheetOutcome::Printed);
    int pilots = 0;
    for (const SurfaceOp& op : mini.texts())
        pilots += op.text == QLatin1String("Pilot Name:") ? 1 : 0;
    EXPECT_EQ(pilots, 2);
}

TEST_F(V1Sheets, ItemRowsStopAtThirtyWithAMessage)
{
    // Seven kinds in each of four locations: four headings and 26 items fit.
    static const char* const kinds[] = {"Small Laser", "Medium Laser", "Large Laser", "PPC",
                                        "Flamer",      "Machine Gun",  "SRM 2"};
    VehicleV1 v = vehicle(3);
    int16_t upper = 27;
    v.SetWeaponsArraySize(upper);
    int16_t at = 0;
    for (int16_t loc = 0; loc < 4; ++loc)
        for (const char* k : kinds) {
            gCurVhlWeapon = {test::weaponNamed(QLatin1String(k)), static_cast<int16_t>(loc + 1), loc, -1};
            v.UpdateWeapon(at++);
        }
    RecordingSurface& s = print(v);
    EXPECT_EQ(outcome, SheetOutcome::Printed);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Too many items"));
    int rows = 0;
    for (const SurfaceOp& op : s.texts())
        rows += op.text.startsWith(QLatin1String("   ")) && !op.text.startsWith(QLatin1String("    ")) ? 1 : 0;
    EXPECT_EQ(rows, 26);
}

TEST_F(V1Sheets, DiagramsStandFromThePageEdges)
{
    target.area = printing::SheetArea{300, 200, 11520, 15120};
    RecordingSurface& vtol = print(vehicle(3));
    ASSERT_EQ(outcome, SheetOutcome::Printed);
    const SurfaceOp* rotorDiagram = picture(vtol, QStringLiteral("ad002.krp"));
    ASSERT_TRUE(rotorDiagram);
    EXPECT_EQ(rotorDiagram->rect.left(), 11520 - 3465 - 25);
    const SurfaceOp* data = picture(vtol, QStringLiteral("dt001.krp"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->rect.left(), 300);

    RecordingSurface& sub = print(vehicle(6));
    ASSERT_EQ(outcome, SheetOutcome::Printed);
    const SurfaceOp* hull = picture(sub, QStringLiteral("ad003.krp"));
    ASSERT_TRUE(hull);
    EXPECT_EQ(hull->rect.left(), 11520 / 2 - 9870 / 2);
    EXPECT_EQ(hull->rect.top(), 15120 - 4965);
    const SurfaceOp* table = picture(sub, QStringLiteral("crt001.krp"));
    ASSERT_TRUE(table);
    EXPECT_EQ(table->rect.left(), 11520 - 3570 - 25);

    RecordingSurface& mini = print(vehicle(0), true);
    ASSERT_EQ(outcome, SheetOutcome::Printed);
    std::vector<double> tops;
    for (const SurfaceOp& op : mini.pictures())
        if (op.picture == QLatin1String("dt012.krp"))
            tops.push_back(op.rect.top());
    ASSERT_EQ(tops.size(), 2u);
    EXPECT_EQ(tops[1], 15120 - 6615);
    EXPECT_LE(tops[0] + 6615, tops[1]);
}

TEST_F(V1Sheets, ADoubleSheetThatCannotHoldBothCopiesIsRefused)
{
    target.area = printing::SheetArea{0, 0, 11520, 13000};
    RecordingSurface& s = print(vehicle(0), true);
    EXPECT_EQ(outcome, SheetOutcome::Cancelled);
    EXPECT_TRUE(s.discarded());
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, printing::pageTooShortTitle());
    EXPECT_EQ(prompts.fake.shown[0].text, printing::pageTooShortText());
}

TEST_F(V1Sheets, APrinterFailureIsTheStandardReportUnderTheSheetsName)
{
    for (auto [type, name] : {std::pair<int16_t, const char*>{3, "zPrintVTOL"}, {0, "PrintGroundVehicle"}}) {
        prompts.fake.shown.clear();
        target.onOpen = [](RecordingSurface& s) {
            s.failAt(SurfaceOp::Kind::Circle, [] { throw printing::PrinterNotReady("printer not ready"); });
        };
        RecordingSurface& s = print(vehicle(type));
        EXPECT_EQ(outcome, SheetOutcome::Failed);
        EXPECT_TRUE(s.discarded());
        ASSERT_FALSE(prompts.fake.shown.empty());
        EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Error"));
        EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("Function: ") + QLatin1String(name)));
        EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("Error Number: 482")));
    }
}

// The header measured as the ground sheet measures it: the title's width
// after bold is set, not rounded; the product line 200 below the logo plus
// the title's height at 6 points; the data 200 below the logo plus both
// lines' heights at 8 points, rounded. The fake's own metrics are the
// measure.
TEST_F(V1Sheets, TheElevationHeaderIsMeasuredAsTheGroundSheetsIs)
{
    target.area = printing::SheetArea{300, 200, 11520, 15120};
    RecordingSurface& s = print(vehicle(3));
    ASSERT_EQ(outcome, SheetOutcome::Printed);
    const QString title = QStringLiteral("I.S. V.T.O.L. RECORD SHEET");
    const QString product = printing::productLine();
    const double titlePoints = printing::SheetCanvas().lLOGODesc.FontSize;
    RecordingSurface m;
    const QString family = printing::chooseSheetFamily(target.families);
    m.setFont(family, titlePoints, true);
    const double titleWidth = m.textWidth(title);
    m.setFont(family, 6, false);
    const double productWidth = m.textWidth(product);
    const double title6 = m.textHeight(title);
    m.setFont(family, 8, false);
    const double dataTop = printing::SheetJob::whole(200 + 810 + 200 + m.textHeight(title) + m.textHeight(product));

    const SurfaceOp* t = s.findText(title);
    ASSERT_TRUE(t);
    EXPECT_DOUBLE_EQ(t->x, 300 + 3810 - titleWidth / 2);
    EXPECT_DOUBLE_EQ(t->y, 200 + 810 + 50);
    const SurfaceOp* p = s.findText(product);
    ASSERT_TRUE(p);
    EXPECT_DOUBLE_EQ(p->x, 300 + 3810 - productWidth / 2);
    EXPECT_DOUBLE_EQ(p->y, 200 + 810 + 200 + title6);
    const SurfaceOp* data = picture(s, QStringLiteral("dt001.krp"));
    ASSERT_TRUE(data);
    EXPECT_EQ(data->rect.top(), dataTop);
}

TEST_F(V1Sheets, TheSuperHeavyTankPrintsNothing)
{
    const SheetOutcome o = PrintVehicle(vehicle(7), target);
    EXPECT_EQ(o, SheetOutcome::Cancelled);
    EXPECT_TRUE(target.surfaces().empty());
    EXPECT_TRUE(prompts.fake.shown.empty());
}

} // namespace
} // namespace korvath::legacy
