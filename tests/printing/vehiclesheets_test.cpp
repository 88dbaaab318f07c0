// The vehicle sheets on the recording surface: pictures and their
// rectangles, circles per location, the critical-hit, data and item blocks,
// the step and cancel behaviour, and the failure reports.
#include "sheet_fixture.h"

#include "printing/vandrelsheet.h"
#include "printing/vehiclesheets.h"

#include "core/globals.h"
#include "core/indicators.h"
#include "core/loaders.h"
#include "gui_app.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::printing;
using test::sheetVehicle;

namespace {

// Prints vehicles onto a recording target and checks the pictures, rectangles, circles and texts
// recorded on the surface against the reference catalogues, which are loaded once for the suite.
// The fixture's record helper runs the full or the double (mini) print, keeps the outcome for the
// assertions and answers the last surface opened. Fake prompts collect every message shown, and
// indicators installed through IndicatorScope collect the progress updates. StepLog logs each
// update as "value info" and answers Cancel from a chosen update on, which drives the cancel
// tests. One test points the picture folder at a temporary copy and restores it afterwards.
class StepLog : public Indicators {
public:
    // -1 never cancels; 0 cancels at the very first update. Because the && short-circuits, updates
    // only advances while cancelAt is non-negative.
    int cancelAt = -1; // number of the update that first sees Cancel
    int updates = 0;
    QStringList steps;
    bool updateProgress(const QString& info, int16_t value) override
    {
        // Logged before the answer is decided, so the update that sees Cancel is in the log as
        // well.
        steps << QString::number(value) + " " + info;
        // With cancelAt 2, the updates counted 0 and 1 go on and the third cancels. Every later
        // update also cancels, since the counter only grows.
        return !(cancelAt >= 0 && updates++ >= cancelAt);
    }
};

// Installs the given indicators for the scope's lifetime and clears them to nullptr on exit, so a
// StepLog on the stack is not left installed after it is destroyed. It does not restore whatever
// was installed before.
struct IndicatorScope {
    explicit IndicatorScope(Indicators* i) { setIndicators(i); }
    ~IndicatorScope() { setIndicators(nullptr); }
};

class VehicleSheetsTest : public ::testing::Test {
protected:
    // Runs once before any test of the suite, so the GUI application and the reference data are
    // set up once rather than per test.
    static void SetUpTestSuite()
    {
        test::ensureGuiApp();
        test::loadReferenceData();
    }

    // Prints on a recording target and answers its one surface.
    const RecordingSurface& record(const Vehicle& v, bool mini = false, const CrewTexts& crew = {})
    {
        // Kept in the fixture so the tests can assert on it after record returns; mini selects the
        // double-sheet printer.
        outcome = mini ? PrintVehicleMini(v, crew, target) : PrintVehicle(v, crew, target);
        EXPECT_FALSE(target.surfaces().empty());
        // The target keeps every surface opened in a test, so back() is the sheet just printed
        // even when a test records several times.
        return *target.surfaces().back();
    }

    static std::vector<SurfaceOp> picturesNamed(const RecordingSurface& s, const QString& name)
    {
        // Copies the matching picture ops in drawing order. On double sheets each picture appears
        // twice, and index 0 is the upper copy.
        std::vector<SurfaceOp> out;
        for (const SurfaceOp& p : s.pictures())
            if (p.picture == name)
                out.push_back(p);
        return out;
    }

    // Catalogue positions of a layout's location (armor or internal).
    static int positions(const std::vector<LocDotRec>& cat, int16_t layout, int16_t loc)
    {
        // The first record for the layout and location decides the count of its X coordinates. A
        // location missing from the catalogue gives 0, so std::min with it expects no circles
        // there.
        for (const LocDotRec& r : cat)
            if (r.Layout == layout && r.Location == loc)
                return int(r.X.size());
        return 0;
    }

    // Collects every message shown, in order; tests that loop over cases clear it themselves.
    test::PromptScope prompts;
    // Accumulates surfaces across every record call in one test.
    RecordingTarget target;
    // Overwritten by each record call.
    SheetOutcome outcome = SheetOutcome::Failed;
};

int countCircles(const RecordingSurface& s) { return int(s.circles().size()); }

// Puts items straight into the list, past the editor's slot rules.
void setItems(Vehicle& v, const std::vector<std::pair<int16_t, int16_t>>& items)
{
    // Receives the last index, items.size() - 1, for example 2 for three items.
    v.SetWeaponsArraySize(int16_t(items.size()) - 1);
    for (size_t i = 0; i < items.size(); ++i)
        v.UpdateWeapon(int16_t(i), VhlWeaponEntry{items[i].first, int16_t(i + 1), items[i].second, -1});
}

// n items of n different kinds (no ammunition), spread over locations 0-4.
std::vector<std::pair<int16_t, int16_t>> distinctItems(int n, int locations)
{
    std::vector<std::pair<int16_t, int16_t>> out;
    // Walks the catalogue in order, so the same n always picks the same items. It answers fewer
    // than n if the catalogue runs out.
    for (size_t w = 0; w < gWeapons.size() && int(out.size()) < n; ++w)
        if (gWeapons[w].WpnType != 4)
            out.emplace_back(int16_t(w), int16_t(out.size() % size_t(locations)));
    return out;
}

} // namespace

TEST_F(VehicleSheetsTest, PicturesAndRectanglesByTypeFlagsAndSheet)
{
    // Each row gives the vehicle type, the turret flags, the sheet kind, the expected armor
    // picture and its size, and the data picture.
    struct Case {
        int16_t type;
        bool turret, sec, mini;
        QString armorFile;
        double w, h;
        QString data;
    } cases[] = {
        {0, false, false, false, "ad111.krp", 3585, 5505, "dt002.krp"},
        {0, true, false, false, "ad011.krp", 3585, 5505, "dt002.krp"},
        {0, true, true, false, "ad211.krp", 3600, 5745, "dt002.krp"},
        {1, true, true, false, "ad221.krp", 3600, 5745, "dt002.krp"},
        {2, false, false, false, "ad131.krp", 3585, 5505, "dt002.krp"},
        {4, true, false, false, "ad003.krp", 9870, 4965, "dt002.krp"},
        {5, true, true, false, "ad003.krp", 9870, 4965, "dt002.krp"},
        {3, false, false, false, "ad002.krp", 3465, 5295, "dt001.krp"},
        {3, true, false, false, "ad012.krp", 3465, 5715, "dt001.krp"},
        {6, true, false, false, "ad003.krp", 9870, 4965, "dt001.krp"},
        {2, false, false, true, "ad131.krp", 3585, 5505, "dt012.krp"},
        {0, true, true, true, "ad211.krp", 3600, 5745, "dt012.krp"},
        {3, true, false, true, "ad012.krp", 3465, 5715, "dt011.krp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("type %1 turret %2 sec %3 mini %4").arg(c.type).arg(c.turret).arg(c.sec).arg(c.mini).toStdString());
        // Types 4 and up are built at 100 tons and the others at 40.
        const Vehicle v = sheetVehicle("Case", c.type, c.type >= 4 ? 100 : 40, c.turret, c.sec);
        const RecordingSurface& s = record(v, c.mini);
        EXPECT_EQ(outcome, SheetOutcome::Printed);
        const auto armor = picturesNamed(s, c.armorFile);
        // The double sheet draws the armor diagram once for each of its two copies.
        ASSERT_EQ(armor.size(), c.mini ? 2u : 1u);
        EXPECT_EQ(armor[0].rect.size(), QSizeF(c.w, c.h));
        EXPECT_EQ(picturesNamed(s, c.data).size(), c.mini ? 2u : 1u);
        // The header picture appears once, even on the double sheet.
        EXPECT_EQ(picturesNamed(s, "lgmn001.krp").size(), 1u);
        EXPECT_EQ(picturesNamed(s, "crt001.krp").size(), c.mini ? 0u : 1u);
        // The recording target's width and height, in the same units as the rectangles.
        const double W = 11520, H = 15120;
        if (c.mini) {
            // The lower copy stands 6715 below the upper one, and both are flush with the right
            // edge.
            EXPECT_EQ(armor[1].rect.top() - armor[0].rect.top(), 6715);
            EXPECT_EQ(armor[0].rect.left(), W - c.w);
        } else if (c.armorFile == "ad003.krp") {
            // Centred around W / 2 - 4935, that is 5760 - 4935 = 825, and sitting on the bottom
            // edge at 15120 - 4965 = 10155.
            EXPECT_EQ(armor[0].rect.topLeft(), QPointF(std::nearbyint(W / 2 - 4935), H - 4965));
        } else if (c.type == 3) {
            EXPECT_EQ(armor[0].rect.left(), W - 3465); // against the right edge
        } else {
            // The other full sheets stand 25 in from the right edge, e.g. 11520 - 3585 - 25 = 7910
            // for ad111.
            EXPECT_EQ(armor[0].rect.left(), W - c.w - 25);
        }
    }
}

TEST_F(VehicleSheetsTest, CirclesPerLocationFollowTheLayout)
{
    // Internal-structure circles: tons / 10 rounded up on every drawn
    // location (as far as the catalogue has positions); armor circles: the
    // location's points as far as positions exist.
    struct Case {
        int16_t type, tons;
        bool turret, sec;
        int16_t layout;
        int16_t lastLoc;
    } cases[] = {
        {0, 35, false, false, 0, 3}, {0, 50, true, false, 0, 4}, {1, 100, true, true, 10, 5},
        {2, 30, true, true, 11, 5},  {4, 100, true, true, 4, 5}, {6, 100, true, false, 6, 4},
        {3, 30, true, false, 8, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("type %1 layout %2").arg(c.type).arg(c.layout).toStdString());
        Vehicle v = sheetVehicle("Case", c.type, c.tons, c.turret, c.sec);
        test::armor(v, {10, 8, 8, 6, 5, 4});
        const RecordingSurface& s = record(v);
        // Tons / 10 rounded up by integer division: 35 gives 4, 50 gives 5 and 100 gives 10.
        const int is = (c.tons + 9) / 10;
        int expected = 0;
        // Mirrors the armor set above. Only the locations up to lastLoc are summed, so a vehicle
        // without a secondary turret ignores the sixth value.
        const int16_t pts[] = {10, 8, 8, 6, 5, 4};
        for (int16_t loc = 0; loc <= c.lastLoc; ++loc) {
            // Each location adds its internal circles, capped at the catalogue's positions, and
            // then its armor circles under the same cap.
            expected += std::min(is, positions(gIntLoc, c.layout, loc));
            expected += std::min<int>(pts[loc], positions(gArmorLoc, c.layout, loc));
        }
        EXPECT_EQ(countCircles(s), expected);
        for (const SurfaceOp& op : s.circles())
            EXPECT_EQ(op.radius, 45);
    }
}

TEST_F(VehicleSheetsTest, ACircleStandsAtTheCataloguePositionFromTheDiagramOrigin)
{
    Vehicle v = sheetVehicle("Case", 0, 35);
    // With only one front armor point, the first circle recorded is the first internal-structure
    // position.
    test::armor(v, {1, 0, 0, 0});
    const RecordingSurface& s = record(v);
    const SurfaceOp diagram = picturesNamed(s, "ad111.krp").at(0);
    // The catalogue answers "x,y"; each part is scaled by 15 and added to the diagram's top-left.
    const QString first = GetInternalDotCoord(0, 0, 0);
    ASSERT_FALSE(first.isEmpty());
    const QPointF expected = diagram.rect.topLeft()
        + QPointF(first.section(',', 0, 0).toInt() * 15, first.section(',', 1, 1).toInt() * 15);
    EXPECT_EQ(QPointF(s.circles().at(0).x, s.circles().at(0).y), expected);
}

TEST_F(VehicleSheetsTest, VtolWithoutChinTurretCountsTheRotorArmorOnLayoutThree)
{
    Vehicle v = sheetVehicle("Kestrel", 3, 25);
    test::armor(v, {0, 0, 0, 0, 7, 2}); // turret points must not count
    const RecordingSurface& s = record(v);
    // 25 tons / 10 rounded up is 3.
    const int is = 3;
    int expected = 0;
    for (int16_t loc = 0; loc <= 4; ++loc)
        expected += std::min(is, positions(gIntLoc, 3, loc));
    // The sixth armor value, 2, is expected on location 4 of layout 3, while the fifth value, 7,
    // adds no circles.
    expected += std::min(2, positions(gArmorLoc, 3, 4));
    EXPECT_EQ(countCircles(s), expected);
}

TEST_F(VehicleSheetsTest, ArmorWithoutCirclesIsNotedBesideItsPointsWithOneMessage)
{
    // A submarine's secondary turret gets no circles; a front past its list
    // keeps the circles that exist.
    Vehicle v = sheetVehicle("Deep", 6, 100, true, true);
    // Front armor is set 3 above the positions that exist, so exactly 3 points stay unprinted
    // there.
    const int front = positions(gArmorLoc, 6, 0);
    test::armor(v, {int16_t(front + 3), 2, 2, 2, 2, 5});
    const RecordingSurface& s = record(v);
    // The unprinted excess is written after the location's full value, so a front of N + 3 reads
    // "N+3 (+3)".
    EXPECT_TRUE(s.findText(QString::number(front + 3) + " (+3)"));
    EXPECT_TRUE(s.findText("5 (+5)"));
    // Two locations have unprinted armor, yet only one message is shown.
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, "Unprinted armor");
    EXPECT_EQ(prompts.fake.shown[0].text, "Not all of the armor could be printed on the record sheet. Any unprinted "
                                          "armor is noted on the sheet next to the location.");
    EXPECT_EQ(outcome, SheetOutcome::Printed);
}

TEST_F(VehicleSheetsTest, CriticalHitLines)
{
    struct Case {
        int16_t type;
        bool turret;
        QString line5, result1, result6;
    } cases[] = {
        {0, false, "5  Fuel tank hit, Vehicle explodes", "_   Drive Damaged", ""},
        {1, true, "5  Fuel tank hit, Vehicle explodes", "_   Wheel Damaged", "_   Turret Locked"},
        {2, false, "5  Fuel tank hit, Vehicle explodes", "_   Airskirt Damaged", ""},
        {4, false, "5  Fuel tank hit, Ship explodes", "_   Lift Foils Damaged", ""},
        {5, true, "5  Fuel tank hit, Ship explodes", "_   Engine Room Damaged", "_   Turret Locked"},
        {6, true, "5  Fuel tank hit, Ship explodes", "_   Engine Room Damaged", "_   Turret Locked"},
        {3, true, "5  Fuel tank hit, VTOL explodes", "_   Rotor Destroyed", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // Ships (types 4 and up) are built at 100 tons and the others at 30.
        const RecordingSurface& s = record(sheetVehicle("Case", c.type, c.type >= 4 ? 100 : 30, c.turret));
        const SurfaceOp* table = s.findText("Critical Hit Table");
        ASSERT_TRUE(table);
        EXPECT_TRUE(table->bold);
        EXPECT_TRUE(s.findText("(1d6)       Result"));
        EXPECT_TRUE(s.findText(c.line5));
        EXPECT_TRUE(s.findText(c.result1));
        // "Turret Locked" appears only when the row expects a result 6. The V.T.O.L. row has a
        // turret but expects none.
        EXPECT_EQ(s.findText("_   Turret Locked") != nullptr, !c.result6.isEmpty());
        const SurfaceOp* results = s.findText("Critical Hit Results");
        ASSERT_TRUE(results);
        const SurfaceOp crt2 = picturesNamed(s, "crt002.krp").at(0);
        // The results heading stands at crt002's top-left plus (960, 120).
        EXPECT_EQ(QPointF(results->x, results->y), crt2.rect.topLeft() + QPointF(960, 120));
    }
}

TEST_F(VehicleSheetsTest, DataBlockLines)
{
    Vehicle v = sheetVehicle("Gorvane", 0, 50, true);
    test::armor(v, {38, 20, 32, 16, 24});
    v.SetArmorType(1);
    // -1 sets the flag; the same form is used for the other Has* flags below.
    v.HasSupercharger = -1;
    // The crew texts are pilot name, piloting skill and gunnery skill. The pilot name keeps its
    // surrounding spaces on the sheet.
    const RecordingSurface& s = record(v, false, {"  Mara ", "4", "3"});
    const SurfaceOp* data = nullptr;
    const std::vector<SurfaceOp> pictures = s.pictures();
    for (const SurfaceOp& p : pictures)
        if (p.picture == "dt002.krp")
            data = &p;
    ASSERT_TRUE(data);
    const QPointF o = data->rect.topLeft();
    auto at = [&](const QString& text) -> QPointF {
        const SurfaceOp* t = s.findText(text);
        EXPECT_TRUE(t) << text.toStdString();
        // A missing text answers (-1, -1), so the equality check fails instead of dereferencing
        // null.
        return t ? QPointF(t->x, t->y) - o : QPointF(-1, -1);
    };
    EXPECT_EQ(at("Unit Type:"), QPointF(120, 120));
    EXPECT_TRUE(s.findText("Unit Type:")->bold);
    EXPECT_EQ(at("Gorvane"), QPointF(480, 360));
    EXPECT_EQ(at("Movement: Tracked"), QPointF(120, 750));
    EXPECT_EQ(at("4 (8)"), QPointF(2080, 1140));
    EXPECT_EQ(at("Front: 2.25"), QPointF(120, 4440)); // 38 / 18, next quarter
    // Both sides' tons when they differ.
    EXPECT_EQ(at("Left/Right: 1.25/2"), QPointF(120, 4920));
    // 24 / 18 = 1.33 rounds up to the next quarter, 1.5.
    EXPECT_EQ(at("Main Turret: 1.5"), QPointF(120, 5840));
    EXPECT_EQ(at("Pilot Name:   Mara "), QPointF(120, 6630));
    EXPECT_EQ(at("Piloting Skill: 4"), QPointF(120, 7000));
    // Gunnery and crew share one text, separated by exactly 20 spaces.
    EXPECT_TRUE(s.findText(QString("Gunnery Skill: 3") + QString(20, ' ') + "# Crew: " + QString::number(v.NumCrew)));
    EXPECT_TRUE(s.findText(QString("Armor: %1 (Ferro)").arg(v.ArmorPoints)));
    EXPECT_TRUE(s.findText("Weapons and Ammo")->bold);
    EXPECT_EQ(at("Weapons and Ammo"), QPointF(3840, 120));

    // Clan ferro: 38 / 19 = 2; the one-turret tonnage line without turret.
    Vehicle clan = sheetVehicle("Clan", 2, 30, false, false, 1);
    test::armor(clan, {38, 20, 20, 10});
    clan.SetArmorType(1);
    const RecordingSurface& c = record(clan);
    EXPECT_TRUE(c.findText("Front: 2"));
    // Both sides hold 20 points, so one value is printed: 20 / 19 rounds up to 1.25.
    EXPECT_TRUE(c.findText("Left/Right: 1.25"));
    // A Main Turret line is printed even without a turret, but no Secondary Turret line is.
    EXPECT_TRUE(c.findText("Main Turret: 0"));
    EXPECT_FALSE(c.findText("Secondary Turret: 0"));
}

TEST_F(VehicleSheetsTest, ElevationAndDoubleDataLines)
{
    Vehicle vt = sheetVehicle("Skerra", 3, 30, true);
    // Rotor type 2 is expected to print as "Coaxial".
    vt.SetRotorType(2);
    test::armor(vt, {10, 8, 8, 6, 8, 2});
    const RecordingSurface& s = record(vt);
    const QString rotorTons = QString::number(vt.LiftEqTonnage);
    EXPECT_TRUE(s.findText("Rotor (Coaxial): " + rotorTons));
    EXPECT_TRUE(s.findText("Movement: V.T.O.L."));
    EXPECT_TRUE(s.findText("Rotor: 0.25"));
    EXPECT_TRUE(s.findText("Chin Turret: 0.5"));
    const SurfaceOp* track = s.findText("Turn - Elev.");
    ASSERT_TRUE(track);
    // The elevation track caption is plain 6-point text, while its "15" is bold 8-point.
    EXPECT_EQ(track->points, 6);
    EXPECT_FALSE(track->bold);
    const SurfaceOp* fifteen = s.findText("15");
    ASSERT_TRUE(fifteen);
    EXPECT_TRUE(fifteen->bold);
    EXPECT_EQ(fifteen->points, 8);

    Vehicle sub = sheetVehicle("Deep", 6, 100);
    const RecordingSurface& d = record(sub);
    EXPECT_TRUE(d.findText("Dive Equipment: " + QString::number(sub.LiftEqTonnage)));
    EXPECT_TRUE(d.findText("Movement: Sub"));
    // Unlike the hovercraft above, a submarine without a turret gets no Main Turret line and no
    // Turret Locked result.
    EXPECT_FALSE(d.findText("Main Turret: 0"));
    EXPECT_FALSE(d.findText("_   Turret Locked"));

    Vehicle t2 = sheetVehicle("Bastion", 0, 80, true, true);
    test::armor(t2, {40, 32, 32, 24, 36, 16});
    const RecordingSurface& m = record(t2, true);
    EXPECT_TRUE(m.findText(QString("Main/Secondary Turret: %1/%2").arg(t2.TurretTonnage).arg(t2.SecTurretTonnage)));
    // The main turret's 36 points show 2.25 tons and the secondary's 16 points show 1. The double
    // sheet has no elevation track.
    EXPECT_TRUE(m.findText("Main Turret: 2.25"));
    EXPECT_TRUE(m.findText("Secondary Turret: 1"));
    EXPECT_FALSE(m.findText("Turn - Elev."));
}

TEST_F(VehicleSheetsTest, ItemRowsGroupByLocationInListOrder)
{
    Vehicle v = sheetVehicle("Rows", 0, 60, true);
    // The turret laser is mounted first, yet the expected rows list Front before Main Turret.
    // Location 99 is expected to show under Body.
    test::mountNamed(v, "Medium Laser", 4);
    test::mountNamed(v, "Medium Laser", 0, 2);
    test::mountNamed(v, "AC/10 Ammo", 99, 3);
    const RecordingSurface& s = record(v);
    QStringList rows;
    for (const SurfaceOp& t : s.texts())
        if (t.x >= 3720 && t.x < 3720 + 1 && t.text != "Weapons and Ammo")
            rows << t.text + (t.bold ? "*" : "");
    // Three ammunition entries print as one row, with the catalogue's shots times 3.
    const int shots = gWeapons[size_t(test::weaponNamed("AC/10 Ammo"))].Shots * 3;
    EXPECT_EQ(rows, QStringList({"Front*", "   2 Medium Laser", "Main Turret*", "   1 Medium Laser", "Body*",
                                 QString("   AC/10 Ammo (%1)").arg(shots)}));
}

TEST_F(VehicleSheetsTest, RowLimitsOfTheFullAndDoubleSheets)
{
    // rows = items + headings; the limit is tested before every row.
    struct Case {
        bool mini;
        int16_t type;
        int lasers; // one heading per location used (0..3 and 4)
        bool message;
    } cases[] = {
        {false, 0, 25, false}, // 25 items in 5 locations: 30 rows
        {false, 0, 26, true},  {false, 3, 26, true}, {true, 0, 20, false}, {true, 0, 21, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("mini %1 items %2").arg(c.mini).arg(c.lasers).toStdString());
        prompts.fake.shown.clear();
        // The V.T.O.L. is built at 30 tons and the others at 100, all with a turret.
        Vehicle v = sheetVehicle("Rows", c.type, c.type == 3 ? 30 : 100, true);
        // Five locations, so every case adds 5 headings to its items.
        setItems(v, distinctItems(c.lasers, 5));
        const RecordingSurface& s = record(v, c.mini);
        EXPECT_EQ(outcome, SheetOutcome::Printed);
        // The full sheet stops at 30 rows and each double-sheet copy at 25.
        const int limit = c.mini ? 25 : 30;
        int rows = 0;
        for (const SurfaceOp& t : s.texts())
            if (t.x == 3720)
                ++rows;
        const int copies = c.mini ? 2 : 1;
        // For example 26 items plus 5 headings make 31 rows, capped at 30; on the double sheet 20
        // + 5 = 25 fits exactly and is drawn once per copy.
        EXPECT_EQ(rows, std::min(c.lasers + 5, limit) * copies);
        bool shown = false;
        for (const auto& m : prompts.fake.shown)
            shown = shown || m.title == "Too many items";
        EXPECT_EQ(shown, c.message);
    }
}

TEST_F(VehicleSheetsTest, SpecialEquipmentLines)
{
    Vehicle v = sheetVehicle("Special", 0, 60);
    v.HasBulldozer = -1;
    v.HasMobileHQ = -1;
    v.MobileHQTonnage = 3;
    v.HasTC = -1;
    v.TCLocation = 0;
    const RecordingSurface& s = record(v);
    const SurfaceOp* head = s.findText("Special Equipment");
    ASSERT_TRUE(head);
    EXPECT_TRUE(head->bold);
    EXPECT_EQ(head->points, 10);
    // The heading starts at the left edge in bold 10 point; each equipment line below it is
    // indented by five spaces.
    EXPECT_EQ(head->x, 0);
    const SurfaceOp* dozer = s.findText("     Bulldozer Blade");
    ASSERT_TRUE(dozer);
    EXPECT_GT(dozer->y, head->y);
    EXPECT_TRUE(s.findText("     Mobile HQ - 3 tons [+1 initiative]"));
    EXPECT_TRUE(s.findText("     Targetting Computer (Front)"));

    // A mast mount alone: a bare heading on the ground sheet, its line on
    // the elevation sheet; a V.T.O.L.'s supercharger is its jet boosters.
    Vehicle mast = sheetVehicle("Mast", 0, 40);
    mast.HasMastMount = -1;
    const RecordingSurface& g = record(mast);
    EXPECT_TRUE(g.findText("Special Equipment"));
    // The ground sheet prints the heading for a mast mount alone, but not its line.
    EXPECT_FALSE(g.findText("     Mast Mount"));
    Vehicle vt = sheetVehicle("Kestrel", 3, 25);
    vt.HasMastMount = -1;
    vt.HasSupercharger = -1;
    const RecordingSurface& e = record(vt);
    EXPECT_TRUE(e.findText("     Mast Mount"));
    EXPECT_TRUE(e.findText("     Jet Boosters"));
}

TEST_F(VehicleSheetsTest, ProgressStepsAndCancelByStep)
{
    const Vehicle v = sheetVehicle("Steps", 0, 40, true);
    StepLog all;
    {
        IndicatorScope scope(&all);
        record(v);
    }
    EXPECT_EQ(outcome, SheetOutcome::Printed);
    // Only the first eight updates are compared, since more updates may follow the last step.
    EXPECT_EQ(all.steps.mid(0, 8),
              QStringList({"5 Loading resources...", "15 Printing vehicle pictures...",
                           "45 Plotting and printing internal structure...", "55 Plotting and printing armor...",
                           "75 Filling Crit Tables...", "85 Filling Data Sheet...", "90 Building Mounted Item Data...",
                           "100 Finished printing..."}));
    // Cancel seen at update k: the page is discarded, nothing after the
    // step before it is drawn; seen at the re-read after the last step, the
    // page is still discarded.
    for (int k = 0; k <= 8; ++k) {
        StepLog log;
        log.cancelAt = k;
        IndicatorScope scope(&log);
        const RecordingSurface& s = record(v);
        EXPECT_EQ(outcome, SheetOutcome::Cancelled) << k;
        // A cancelled page is discarded and never ended.
        EXPECT_TRUE(s.discarded());
        EXPECT_FALSE(s.ended());
        // With k = 6, the six updates up to "85 Filling Data Sheet..." go on, so the data block
        // with "Unit Type:" is drawn; any smaller k cancels before it.
        EXPECT_EQ(s.findText("Unit Type:") != nullptr, k >= 6) << k;
    }
}

TEST_F(VehicleSheetsTest, FailuresNameTheirSheet)
{
    QTemporaryDir dir;
    // Copies every picture except crt002 and dt011, so each case below fails while loading its
    // pictures.
    for (const QString& f : QDir(gKrpPath).entryList(QDir::Files))
        if (f != "crt002.krp" && f != "dt011.krp")
            QFile::copy(QDir(gKrpPath).filePath(f), dir.filePath(f));
    const QString saved = gKrpPath;
    // The trailing '/' is kept because file names are appended straight to the path.
    gKrpPath = dir.path() + '/';
    struct Case {
        Vehicle v;
        bool mini;
        QString name;
    } cases[] = {{sheetVehicle("G", 0, 40), false, "PrintGroundVehicle"},
                 {sheetVehicle("V", 3, 30), false, "zPrintVTOL"},
                 {sheetVehicle("M", 3, 30), true, "PrintVehicleMini"}};
    for (const Case& c : cases) {
        prompts.fake.shown.clear();
        StepLog log;
        IndicatorScope scope(&log);
        const RecordingSurface& s = record(c.v, c.mini);
        EXPECT_EQ(outcome, SheetOutcome::Failed);
        EXPECT_TRUE(s.discarded());
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].title, "Error");
        // The report names the printing function that failed, which differs between the ground,
        // V.T.O.L. and double sheets.
        EXPECT_TRUE(prompts.fake.shown[0].text.contains("Function: " + c.name)) << c.name.toStdString();
        // Each failure ends its progress with the kill step.
        EXPECT_EQ(log.steps.last(), "100 Killing print job...");
    }
    gKrpPath = saved;
}

TEST_F(VehicleSheetsTest, EachSheetStartsFromTheDefinedCaptions)
{
    // The first sheet has a turret. The second, without one, must not carry over any turret
    // captions from it.
    record(sheetVehicle("Turret", 0, 40, true));
    const RecordingSurface& second = record(sheetVehicle("Plain", 0, 40));
    EXPECT_FALSE(second.findText("_   Turret Locked"));
    EXPECT_FALSE(second.findText("Turret"));
}

TEST_F(VehicleSheetsTest, TheLowerDoubleCopyStands6715Lower)
{
    Vehicle v = sheetVehicle("Twin", 3, 30, true);
    test::mountNamed(v, "Medium Laser", 0);
    test::armor(v, {10, 8, 8, 6, 4, 2});
    const RecordingSurface& s = record(v, true);
    std::map<QString, std::vector<double>> ys;
    // The title serves as the reference point; only texts more than 500 below it are compared.
    const SurfaceOp* title = s.findText("I.S. V.T.O.L. RECORD SHEET");
    ASSERT_TRUE(title);
    for (const SurfaceOp& t : s.texts())
        if (t.y > title->y + 500)
            ys[t.text + QString::number(t.x)].push_back(t.y);
    int pairs = 0;
    for (const auto& [key, list] : ys) {
        if (list.size() != 2)
            continue;
        EXPECT_EQ(list[1] - list[0], 6715) << key.toStdString();
        ++pairs;
    }
    // More than 40 pairs must match, so the check cannot pass on a handful of texts.
    EXPECT_GT(pairs, 40);
    std::vector<SurfaceOp> circles = s.circles();
    ASSERT_EQ(circles.size() % 2, 0u);
    // Circles come in upper/lower pairs one after the other: the same x, 6715 lower.
    for (size_t k = 0; k + 1 < circles.size(); k += 2) {
        EXPECT_EQ(circles[k + 1].y - circles[k].y, 6715);
        EXPECT_EQ(circles[k + 1].x, circles[k].x);
    }
}

TEST_F(VehicleSheetsTest, DoubleHeaderIsCentredOnThePaper)
{
    // A printable area 300 twips inside the paper: the header stands 300
    // right of the paper's centre, counted from the printable area's edge.
    target.paperWidth = 12240;
    const RecordingSurface& s = record(sheetVehicle("Twin", 0, 30), true);
    // 12240 / 2 - 3810 = 2310.
    EXPECT_EQ(picturesNamed(s, "lgmn001.krp").at(0).rect.left(), 12240 / 2 - 3810);
}

TEST_F(VehicleSheetsTest, DoubleSheetTestAndSuperHeavyTank)
{
    Vehicle naval = sheetVehicle("Ship", 5, 100);
    // doubleSheetTest answers false for a naval vehicle and shows why.
    EXPECT_FALSE(doubleSheetTest(naval));
    EXPECT_EQ(prompts.fake.shown.back().title, "Cannot Print Double");
    EXPECT_EQ(prompts.fake.shown.back().text, "Naval vehicles and superheavy tanks can not be printed in 'double "
                                              "sheet' format, reverting to normal format.");
    Vehicle many = sheetVehicle("Many", 0, 100, true, true);
    auto twenty = distinctItems(20, 6);
    setItems(many, twenty);
    EXPECT_FALSE(doubleSheetTest(many)); // 20 + 6 = 26
    EXPECT_EQ(prompts.fake.shown.back().title, "Too many weapons");
    EXPECT_EQ(prompts.fake.shown.back().text, "This vehicle has too many weapons mounted to fit on a print out in the "
                                              "'double sheet' format, reverting to normal format.");
    Vehicle fits = sheetVehicle("Fits", 0, 100, true, true);
    twenty.pop_back();
    setItems(fits, twenty);
    const size_t before = prompts.fake.shown.size();
    // One item fewer fits, and no message is added.
    EXPECT_TRUE(doubleSheetTest(fits)); // 19 + 6 = 25
    EXPECT_EQ(prompts.fake.shown.size(), before);

    // The super heavy tank's placeholder shows its two steps and discards
    // its empty page; type 8 does nothing at all.
    StepLog log;
    IndicatorScope scope(&log);
    // Type 7 opens a page, shows only the first and last steps, and ends Cancelled with nothing
    // drawn.
    const RecordingSurface& s = record(sheetVehicle("Colossus", 7, 150));
    EXPECT_EQ(outcome, SheetOutcome::Cancelled);
    EXPECT_TRUE(s.discarded());
    EXPECT_TRUE(s.texts().empty());
    EXPECT_EQ(log.steps, QStringList({"5 Loading resources...", "100 Finished printing..."}));
    Vehicle odd = sheetVehicle("Odd", 0, 40);
    // Type 8 opens no surface at all and still answers Cancelled.
    odd.VhlType = 8;
    const size_t opened = target.surfaces().size();
    EXPECT_EQ(PrintVehicle(odd, {}, target), SheetOutcome::Cancelled);
    EXPECT_EQ(target.surfaces().size(), opened);
}

TEST_F(VehicleSheetsTest, MessagesOfTheItemBlock)
{
    // An item the catalogue does not hold: the list cannot be built, the
    // failure is reported and the sheet is abandoned.
    Vehicle bad = sheetVehicle("Bad", 0, 40);
    // Index 30000 is taken to be past the catalogue's end.
    setItems(bad, {{int16_t(30000), 0}});
    const RecordingSurface& s = record(bad);
    // The failed item list ends as Cancelled, not Failed, after the report and the "Printing
    // Aborted" message.
    EXPECT_EQ(outcome, SheetOutcome::Cancelled);
    EXPECT_TRUE(s.discarded());
    ASSERT_EQ(prompts.fake.shown.size(), 2u);
    EXPECT_TRUE(prompts.fake.shown[0].text.contains("Function: TGetWeaponsPrintData"));
    EXPECT_EQ(prompts.fake.shown[1].title, "Printing Aborted");
    EXPECT_EQ(prompts.fake.shown[1].text, "Could not build mounted item data. Printing aborted.");
    EXPECT_EQ(prompts.fake.shown[1].icon, UserPrompt::Icon::Critical);

    // Too many rows: the full and double sheets' text, and the elevation's.
    struct Case {
        int16_t type;
        bool mini;
        QString text;
    } cases[] = {
        {0, false, "Your vehicle has more items than can be printed, please contact Drennick at " + supportEmail() + "."},
        {0, true, "Your vehicle has more items than can be printed, please contact Drennick at " + supportEmail() + "."},
        {3, false, "Your vehicle has more than 30 items on it. The Korvath does not support printing more than 30 "
                   "items. If you have a vehicle with more than 30 items, please contact Drennick at "
                       + supportEmail() + "."},
    };
    for (const Case& c : cases) {
        prompts.fake.shown.clear();
        Vehicle v = sheetVehicle("Many", c.type, 30, true);
        // 30 items over 5 locations make 35 rows, above every limit.
        setItems(v, distinctItems(30, 5));
        record(v, c.mini);
        // The sheet still prints; the message is an Information notice, not a failure.
        EXPECT_EQ(outcome, SheetOutcome::Printed);
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].title, "Too many items");
        EXPECT_EQ(prompts.fake.shown[0].text, c.text);
        EXPECT_EQ(prompts.fake.shown[0].icon, UserPrompt::Icon::Information);
    }
}

TEST_F(VehicleSheetsTest, VandrelSheetDrawsItsRuleAndBlackText)
{
    EXPECT_EQ(PrintVandrelSheet("Talon", target), SheetOutcome::Printed);
    const RecordingSurface& s = *target.surfaces().back();
    std::vector<SurfaceOp> lines;
    for (const SurfaceOp& op : s.ops())
        if (op.kind == SurfaceOp::Kind::Line)
            lines.push_back(op);
    ASSERT_EQ(lines.size(), 1u);
    // The single rule ends at (11520, 500).
    EXPECT_EQ(QPointF(lines[0].x2, lines[0].y2), QPointF(11520, 500));
    const SurfaceOp* test = s.findText("Test");
    ASSERT_TRUE(test);
    // "Test" stands at half of 11520, 200 down, in 14 point, and the page is ended.
    EXPECT_EQ(QPointF(test->x, test->y), QPointF(11520 / 2, 200));
    EXPECT_EQ(test->points, 14);
    EXPECT_TRUE(s.ended());
}

TEST_F(VehicleSheetsTest, AnArmorTypeWithoutPointsPerTonEndsTheSheetWithTheReport)
{
    Vehicle v = sheetVehicle("Odd Armor", 0, 40);
    v.ArmorType = 9; // Inner Sphere: no points per ton
    const RecordingSurface& s = record(v);
    EXPECT_EQ(outcome, SheetOutcome::Failed);
    EXPECT_TRUE(s.discarded());
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_TRUE(prompts.fake.shown[0].text.contains("Function: PrintGroundVehicle"));
    // The report carries the error number and the printing function's name.
    EXPECT_TRUE(prompts.fake.shown[0].text.contains("Error Number: 11"));
}

// Every message a vehicle sheet shows, its own and a failure's report, comes
// under the normal pointer; a sheet that goes on afterwards is busy again.
TEST_F(VehicleSheetsTest, EveryMessageIsShownUnderTheNormalPointer)
{
    // Serves as both the indicators and the prompt, so pointer changes and messages land in one
    // ordered log before the fake prompt answers.
    struct PointerLog : Indicators, test::FakePrompt {
        QStringList log;
        void mouseBusy() override { log << "busy"; }
        void mouseNormal() override { log << "normal"; }
        Answer message(Icon icon, const QString& title, const QString& text, Buttons buttons) override
        {
            log << "message " + title;
            return FakePrompt::message(icon, title, text, buttons);
        }
    };
    struct Case {
        const char* what;
        std::function<Vehicle()> make;
        std::function<void(RecordingSurface&)> arm;
        const char* message;
        SheetOutcome outcome;
    };
    // Each case names the message it expects and the outcome. arm, when set, makes the surface
    // fail.
    const Case cases[] = {
        {"unprinted armor",
         [] {
             Vehicle v = sheetVehicle("Deep", 6, 100, true, true);
             test::armor(v, {2, 2, 2, 2, 2, 5});
             return v;
         },
         {}, "message Unprinted armor", SheetOutcome::Printed},
        {"too many items",
         [] {
             Vehicle v = sheetVehicle("Many", 0, 30, true);
             setItems(v, distinctItems(30, 5));
             return v;
         },
         {}, "message Too many items", SheetOutcome::Printed},
        {"failure while drawing",
         [] {
             Vehicle v = sheetVehicle("Odd Armor", 0, 40);
             v.ArmorType = 9; // no points per ton: the data block fails
             return v;
         },
         {}, "message Error", SheetOutcome::Failed},
        {"printer failing at the end", [] { return sheetVehicle("Gorvane", 0, 50, true); },
         [](RecordingSurface& s) { s.failAt(SurfaceOp::Kind::End, [] { throw PrinterNotReady("stopped"); }); },
         "message Error 482", SheetOutcome::Failed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PointerLog log;
        IndicatorScope indicators(&log);
        const ScopedPrompt prompt(&log);
        // A fresh target for each case; onOpen arms each surface it opens.
        RecordingTarget failing;
        failing.onOpen = c.arm;
        EXPECT_EQ(PrintVehicle(c.make(), {}, failing), c.outcome);
        const int at = int(log.log.indexOf(c.message));
        // The message must exist and must not be the log's first entry, so that the entry before
        // it can be checked.
        ASSERT_GT(at, 0) << log.log.join(", ").toStdString();
        // The pointer must turn normal right before each message is shown.
        EXPECT_EQ(log.log[at - 1].toStdString(), "normal") << log.log.join(", ").toStdString();
        EXPECT_EQ(log.log.back().toStdString(), "normal");
        if (c.outcome == SheetOutcome::Printed) {
            // After a non-fatal message the sheet goes on, so the pointer must turn busy again
            // before the final normal.
            EXPECT_TRUE(log.log.mid(at).contains("busy")) << "busy again while the sheet goes on";
        }
    }
}
