// What the fighter sheet writes, before anything is drawn: the data block's
// captions, the dot rows and their caps, the weapon chart's slot texts and
// the text form of the armor circle table.
#include "fighter_sheet_fixture.h"
#include "printing/fighterblocks.h"

#include "test_support.h"

#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::printing;
using namespace korvath::test;

namespace {

struct CaptionCase {
    const char* what;
    int16_t type;
    int16_t techBase;
    int16_t config;
    int16_t heatSinkType;
    int16_t fuel;
    const char* name;
    const char* typeLine;
    const char* techLine;
    const char* heatLine;
    const char* fuelPoints;
};

} // namespace

TEST(FighterBlocks, CaptionFill)
{
    // The rows show how the caption is chosen: the config suffix (3 gives "B", 0 "Base", 1
    // "Primary", 5 "D") appears only for type 2, and tech bases 1 and 2 both print "Clan". Heat
    // sink type 1 adds the doubled count in brackets. Fuel points scale by type: aerospace 5 tons
    // gives 75, conventional and omni 5 tons give 150, and omni 30 tons gives 900.
    const CaptionCase cases[] = {
        {"clan aerospace", 1, 1, 0, 0, 5, "Hawk", "Type: Hawk", "Technology: Clan  Aerospace Fighter", "Heat Sinks: 12",
         "75"},
        {"conventional", 0, 0, 3, 0, 5, "Hawk", "Type: Hawk", "Technology: I.S.  Conventional Fighter",
         "Heat Sinks: 12", "150"},
        {"omni B", 2, 0, 3, 1, 5, "Hawk", "Type: Hawk - B", "Technology: I.S.  OmniFighter", "Heat Sinks: 12 (24)",
         "150"},
        {"omni base", 2, 2, 0, 1, 0, "Hawk", "Type: Hawk - Base", "Technology: Clan  OmniFighter",
         "Heat Sinks: 12 (24)", "0"},
        {"omni primary", 2, 1, 1, 0, 30, "Hawk", "Type: Hawk - Primary", "Technology: Clan  OmniFighter",
         "Heat Sinks: 12", "900"},
        {"omni delta", 2, 1, 5, 0, 1, "", "Type:  - D", "Technology: Clan  OmniFighter", "Heat Sinks: 12", "30"},
        {"unknown type", 7, 1, 3, 0, 1, "", "Type: ", "Technology: Clan ", "Heat Sinks: 12", "30"},
    };
    // Each case gets a fresh fighter so no value carries over from the previous row.
    for (const CaptionCase& c : cases) {
        Fighter f;
        f.Name = QString::fromLatin1(c.name);
        f.FighterType = c.type;
        f.TechBase = c.techBase;
        f.OmniCurrentConfig = c.config;
        f.HeatSinkType = c.heatSinkType;
        // These fixed values are checked after every row, so the thrust, structure and tonnage
        // lines must not depend on type, tech base or config.
        f.HeatSinks = 12;
        f.FuelTonnage = c.fuel;
        f.Tonnage = 45;
        f.CruiseSpeed = 6;
        f.FlankSpeed = 9;
        f.SIRating = 7;
        const FighterDataCaptions t = fighterDataCaptions(f);
        // The caption array is indexed by line: 0 type, 1 technology, 2 thrust, 3 structure, 4
        // heat sinks, 11 tonnage, 12 overthrust.
        EXPECT_EQ(t.data[0], QString::fromLatin1(c.typeLine)) << c.what;
        EXPECT_EQ(t.data[1], QString::fromLatin1(c.techLine)) << c.what;
        EXPECT_EQ(t.data[4], QString::fromLatin1(c.heatLine)) << c.what;
        EXPECT_EQ(t.fuel, QString::fromLatin1(c.fuelPoints)) << c.what;
        EXPECT_EQ(t.data[2], QStringLiteral("Thrust Rating: 6"));
        EXPECT_EQ(t.data[12], QStringLiteral("Overthrust Rating: 9"));
        EXPECT_EQ(t.data[3], QStringLiteral("Structural Integrity: 7"));
        EXPECT_EQ(t.data[11], QStringLiteral("Tonnage: 45"));
    }
    Fighter f;
    const FighterDataCaptions t = fighterDataCaptions(f);
    EXPECT_EQ(t.data[5], QStringLiteral("PILOT DATA"));
    EXPECT_EQ(t.data[6], QStringLiteral("Name: _______________________________________"));
    EXPECT_EQ(t.data[7], QStringLiteral("Gunnery Skill: ______________________________"));
    EXPECT_EQ(t.data[8], QStringLiteral("Pilot Skill: ________________________________"));
    // Each blank pilot line is padded with underscores to exactly 45 characters, so the three
    // lines end in the same column.
    for (int k : {6, 7, 8})
        EXPECT_EQ(t.data[k].size(), 45);
    EXPECT_EQ(t.data[9], QStringLiteral("Hits Taken:"));
    EXPECT_EQ(t.data[10], QStringLiteral("(3)  (5)  (7)  (10)  (11)   (Dead)"));
}

// Structure dots are spaced 135 apart along one row from the given origin, at most 31 of them; the
// rest are only counted. For example, SI 45 gives 31 dots and 14 unprinted.
TEST(FighterBlocks, StructureDotsRunRightAndStopAtTheirBox)
{
    struct Case { int si; int dots; int unprinted; };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 1, 0}, Case{7, 7, 0}, Case{31, 31, 0}, Case{32, 31, 1},
                          Case{45, 31, 14}}) {
        // Every case uses the same origin, so dot k sits at x = 525 + 135 * k.
        const DotRow r = structureDots(c.si, QPointF(525, 1860));
        ASSERT_EQ(static_cast<int>(r.centres.size()), c.dots) << c.si;
        EXPECT_EQ(r.unprinted, c.unprinted) << c.si;
        for (int k = 0; k < c.dots; ++k)
            EXPECT_EQ(r.centres[static_cast<size_t>(k)], QPointF(525 + 135 * k, 1860)) << c.si << ' ' << k;
    }
    // The last dot's ring stays inside the box that ends at 4755.
    EXPECT_LE(structureDots(45, QPointF(525, 1860)).centres.back().x() + kDataDotRadius, 4755);
    // The overflow note carries the unprinted count in brackets with a leading space, and is empty
    // when nothing overflows.
    EXPECT_EQ(unprintedNote(14), QStringLiteral(" (+14)"));
    EXPECT_EQ(unprintedNote(0), QString());
}

// Heat sink dots wrap after ten per row and stop after six rows, so a count of 100 draws 60 dots
// and reports 40 unprinted.
TEST(FighterBlocks, HeatSinkDotsTenToARowAndSixRowsAtMost)
{
    // Row tops below the first: the row begun by dot i lies (i + 1) * 15 down.
    const double rowOffset[] = {0, 165, 315, 465, 615, 765};
    struct Case { int count; int dots; int unprinted; };
    // Dot 25 lands in column 5 and row 2: x = 525 + 675 = 1200 and y = 2460 + 315 = 2775.
    for (const Case& c : {Case{0, 0, 0}, Case{10, 10, 0}, Case{24, 24, 0}, Case{60, 60, 0}, Case{61, 60, 1},
                          Case{100, 60, 40}}) {
        const DotRow r = heatSinkDots(c.count, QPointF(525, 2460));
        ASSERT_EQ(static_cast<int>(r.centres.size()), c.dots) << c.count;
        EXPECT_EQ(r.unprinted, c.unprinted) << c.count;
        for (int i = 0; i < c.dots; ++i)
            EXPECT_EQ(r.centres[static_cast<size_t>(i)], QPointF(525 + 135 * (i % 10), 2460 + rowOffset[i / 10]))
                << c.count << ' ' << i;
    }
    // The sixth row's rings end inside the heat-sink box (bottom 3390).
    EXPECT_LE(heatSinkDots(60, QPointF(525, 2460)).centres.back().y() + kDataDotRadius, 3390);

    // The dot count is the heat sink total when HeatSinkType is 0 and twice it when the type is 1,
    // so 12 becomes 24.
    Fighter f;
    f.HeatSinks = 12;
    EXPECT_EQ(heatSinkDotCount(f), 12);
    f.HeatSinkType = 1;
    EXPECT_EQ(heatSinkDotCount(f), 24);
}

namespace {

// The twenty chart lines in location order, for comparing.
QStringList flat(const std::array<QStringList, 4>& t)
{
    // The four locations hold 6, 6, 6 and 2 lines, so a slot's place in the flat list is location
    // * 6 + slot.
    return t[0] + t[1] + t[2] + t[3];
}

// A chart with every one of the twenty lines set to the empty-slot text; each slot case overwrites
// only the lines it expects.
QStringList emptyChart()
{
    QStringList l;
    for (int k = 0; k < 20; ++k)
        l << kEmptySlotText;
    return l;
}

} // namespace

TEST(FighterBlocks, SlotTexts)
{
    // The scope puts the sheet catalogue in place for the whole test, so ammunition has shots per
    // ton to total.
    CatalogueScope catalogue(sheetCatalogue());
    const QString ac = QStringLiteral("Autocannon/5 Ammo");
    struct Case {
        const char* what;
        std::vector<Placed> items;
        int16_t hasTC;
        int16_t tcLocation;
        int16_t armorType;
        std::vector<std::pair<int, QString>> lines; // (location * 6 + slot, text); the rest empty
    };
    // Stacked ammunition in one slot is shown once, with its shots summed: three AC loads give 60
    // and two LRM loads give 24. A weapon's name carries no sequence number. A targeting computer
    // takes slot 0 of its location, even over a weapon mounted there. Ferro-aluminum armor fills
    // slots 0 and 1 of both wings, and a computer in a wing joins slot 0's text with " / ".
    const Case cases[] = {
        {"nothing", {}, 0, 0, 0, {}},
        {"one weapon, no sequence number", {{kMediumLaser, 0, 2}}, 0, 0, 0, {{2, QStringLiteral("Medium Laser")}}},
        {"one ammunition", {{kACAmmo, 1, 4}}, 0, 0, 0, {{10, ac + QStringLiteral(" (20)")}}},
        {"three stacked ammunition",
         {{kACAmmo, 2, 3}, {kACAmmo, 2, 3}, {kACAmmo, 2, 3}},
         0, 0, 0, {{15, ac + QStringLiteral(" (60)")}}},
        {"two stacked of another",
         {{kLRMAmmo, 0, 0}, {kLRMAmmo, 0, 0}},
         0, 0, 0, {{0, QStringLiteral("LRM 10 Ammo (24)")}}},
        {"internal and unallocated items are not listed",
         {{kCargoSpace, ftrloc::Internal, -1}, {kLargeLaser, ftrloc::Unallocated, -1}, {kLargeLaser, 3, 1}},
         0, 0, 0, {{19, QStringLiteral("Large Laser")}}},
        {"computer in the rear wins over slot 0",
         {{kMediumLaser, 3, 0}},
         -1, 3, 0, {{18, QStringLiteral("Targeting Computer")}}},
        {"ferro-aluminum in both wings",
         {{kMediumLaser, 1, 2}},
         0, 0, 1,
         {{6, QStringLiteral("Ferro-Aluminum Armor")}, {7, QStringLiteral("Ferro-Aluminum Armor")},
          {8, QStringLiteral("Medium Laser")}, {12, QStringLiteral("Ferro-Aluminum Armor")},
          {13, QStringLiteral("Ferro-Aluminum Armor")}}},
        {"computer in a ferro-aluminum wing shares the first line",
         {},
         -1, 2, 1,
         {{6, QStringLiteral("Ferro-Aluminum Armor")}, {7, QStringLiteral("Ferro-Aluminum Armor")},
          {12, QStringLiteral("Ferro-Aluminum Armor / Targeting Computer")},
          {13, QStringLiteral("Ferro-Aluminum Armor")}}},
        {"computer in the nose of a ferro-aluminum fighter",
         {},
         -1, 0, 1,
         {{0, QStringLiteral("Targeting Computer")}, {6, QStringLiteral("Ferro-Aluminum Armor")},
          {7, QStringLiteral("Ferro-Aluminum Armor")}, {12, QStringLiteral("Ferro-Aluminum Armor")},
          {13, QStringLiteral("Ferro-Aluminum Armor")}}},
    };
    for (const Case& c : cases) {
        Fighter f;
        f.FighterType = ftrtype::Aerospace;
        for (const Placed& p : c.items)
            mount(f, {p});
        // HasTC is -1 in the computer cases; these values are set after mounting, before the texts
        // are built.
        f.HasTC = c.hasTC;
        f.TCLocation = c.tcLocation;
        f.ArmorType = c.armorType;
        QStringList want = emptyChart();
        for (const auto& [line, text] : c.lines)
            want[line] = text;
        EXPECT_EQ(flat(fighterSlotTexts(f)), want) << c.what;
    }
}

// Each bad placement must make the builder return false and raise exactly one "Error" prompt
// naming the function, even though the chart is not finished.
TEST(FighterBlocks, SlotTextFailuresAreReportedOnce)
{
    CatalogueScope catalogue(sheetCatalogue());
    struct Case { const char* what; Placed item; int16_t hasTC; int16_t tcLocation; };
    // The rear location holds only slots 0 and 1, and the chart has locations 0 to 3, so slot 2 in
    // the rear, location 4 and a computer at location 5 each fail.
    for (const Case& c : {Case{"slot outside its location", {kMediumLaser, 3, 2}, 0, 0},
                          Case{"location outside the chart", {kMediumLaser, 4, 0}, 0, 0},
                          Case{"computer outside the chart", {kMediumLaser, 0, 0}, -1, 5}}) {
        // A fresh prompt scope for each case, so the count of shown prompts belongs to that case
        // alone.
        PromptScope prompts;
        Fighter f;
        mount(f, {c.item});
        f.HasTC = c.hasTC;
        f.TCLocation = c.tcLocation;
        std::array<QStringList, 4> texts;
        EXPECT_FALSE(TGenFighterPrintWeapons(f, texts)) << c.what;
        ASSERT_EQ(prompts.fake.shown.size(), 1u) << c.what;
        EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Error")) << c.what;
        EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("Function: TGenFighterPrintWeapons"))) << c.what;
    }
}

// The text gives "x,y" for a location and dot index, and is empty past a location's last dot or
// for a location outside 0 to 5.
TEST(FighterBlocks, ArmorDotCoordText)
{
    struct Case { int16_t location; int16_t dot; const char* text; };
    // Dot 101 is the nose's last dot and dot 45 the engine's last, so 102 and 46 come back empty.
    for (const Case& c : {Case{0, 0, "180,7"}, Case{0, 101, "180,196"}, Case{0, 102, ""}, Case{1, 69, "81,241"},
                          Case{2, 69, "279,241"}, Case{3, 92, "252,304"}, Case{4, 36, "179,144"},
                          Case{5, 42, "162,268"}, Case{5, 45, "198,268"}, Case{5, 46, ""}, Case{6, 0, ""},
                          Case{-1, 0, ""}})
        EXPECT_EQ(GetArmorDotCoord(c.location, c.dot), QString::fromLatin1(c.text)) << c.location << ' ' << c.dot;
}
