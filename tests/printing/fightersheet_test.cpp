// The fighter sheet on the recording surface: where its pictures and texts
// stand, its dots and armor circles, the unprinted-armor note, the progress
// steps with Cancel, and its failures.
#include "fighter_sheet_fixture.h"
#include "printing/fighterblocks.h"
#include "printing/fightersheet.h"

#include "core/indicators.h"
#include "core/loaders.h"
#include "core/settings.h"
#include "gui_app.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <map>

using namespace korvath;
using namespace korvath::printing;
using namespace korvath::test;

namespace {

// Progress and pointer calls and messages in one log. A Cancel click made
// while step clickDuring draws is handled in the next update, after that
// update has read the flag.
struct SheetLog : Indicators, FakePrompt {
    // Every pointer, progress and message call is appended here in call order, so a test can check
    // what came before what, such as "normal" just before a message.
    QStringList log;
    // Progress value of the step during which a Cancel click is simulated; -1 means no click is
    // ever made.
    int clickDuring = -1;
    // The Cancel flag that the next update reads; once set it stays set until a test clears it.
    bool flag = false;
    // Value passed to the previous update, used to tell which step has just finished drawing.
    int16_t last = -1;

    void mouseBusy() override { log << "busy"; }
    void mouseNormal() override { log << "normal"; }
    // Logged as "open <title> <max>", so a test can check both the title and the range given to
    // the progress bar.
    void openProgress(const QString& title, const QString&, int16_t max) override
    {
        log << "open " + title + " " + QString::number(max);
    }
    // Each update logs "<info> <value>". Trace with clickDuring 20: the update at 20 returns true;
    // the update at 30 sees last == 20, sets the flag, but still returns true; the update at 40
    // returns false, which cancels the job.
    bool updateProgress(const QString& info, int16_t value) override
    {
        log << info + " " + QString::number(value);
        // The answer is taken before the flag changes, which lets the step after the click still
        // draw.
        const bool go = !flag;
        // The clickDuring >= 0 test keeps the start value last == -1 from counting as a click when
        // no click is wanted.
        if (last == clickDuring && clickDuring >= 0)
            flag = true;
        last = value;
        return go;
    }
    void closeProgress() override { log << "close"; }
    // Logs the title, then lets FakePrompt record the message and give its queued answer, so both
    // log and shown stay filled.
    Answer message(Icon icon, const QString& title, const QString& text, Buttons buttons) override
    {
        log << "message " + title;
        return FakePrompt::message(icon, title, text, buttons);
    }
};

class FighterSheetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A GUI application object must exist before the sheet code measures fonts or loads
        // pictures.
        ensureGuiApp();
        // Both globals are saved so TearDown can put back whatever another test or the program had
        // set.
        savedKrp_ = gKrpPath;
        savedHeader_ = gAeroPrintHeader;
        gKrpPath = QStringLiteral(KORVATH_PROGRAM_DIR "/krp/");
        // Setting 0 selects alg001.krp as the header picture. Tests that expect a different header
        // change this value themselves.
        gAeroPrintHeader = 0;
        // The same SheetLog serves as indicators and prompt, so progress calls and messages land
        // in one ordered log.
        setIndicators(&log);
        setPrompt(&log);
    }
    void TearDown() override
    {
        // The hooks are cleared before the globals are restored, so the sheet code is never left
        // holding a pointer to this fixture's log.
        setIndicators(nullptr);
        setPrompt(nullptr);
        gKrpPath = savedKrp_;
        gAeroPrintHeader = savedHeader_;
    }

    // A Clan aerospace fighter with weapons in three locations.
    void makeHawk()
    {
        setValues(f, {"Hawk", ftrtype::Aerospace, 1, 50, 6, 9, 6, 12, 1, 5});
        // The six values total 88 armor points. Each is below its location's table size, so every
        // point gets a circle and no note appears.
        armorAll(f, {20, 15, 15, 20, 8, 10});
        // The two LRM ammo items share rear slot 1 and print as one line, which is why 3 weapon
        // lines are filled and 17 stay empty.
        mount(f, {{kMediumLaser, ftrloc::Nose, 0}, {kLargeLaser, ftrloc::RightWing, 2},
                  {kLRMAmmo, ftrloc::Rear, 1}, {kLRMAmmo, ftrloc::Rear, 1}});
    }

    // Every call prints through the shared target, which keeps each surface it opened; page()
    // reads the newest one.
    SheetOutcome print()
    {
        const SheetOutcome o = PrintFighter(f, target);
        return o;
    }
    // The surface of the latest print call; only valid once print() has run at least once.
    const RecordingSurface& page() const { return *target.surfaces().back(); }

    // The recording surface's printable area and the origins on it: the
    // header centred, the armor diagram and heat chart 25 twips in from the
    // right edge, the charts at the foot.
    static SheetArea area() { return RecordingSurface().area(); }
    // Centres the 10830-twip header on the printable width, rounded as the sheet rounds it.
    static double headerX() { return SheetJob::whole(area().W / 2 - 10830 / 2.0); }
    // The armor diagram and heat chart have their right edges 25 twips in from the printable right
    // edge.
    static double armorX() { return SheetJob::whole(area().W - 4845 - 25); }
    static double heatX() { return SheetJob::whole(area().W - 5775 - 25); }
    // The velocity and heat charts are each 7800 twips high and sit at the foot of the area.
    static double chartY() { return SheetJob::whole(area().H - 7800); }

    // The middle row starts below the product line at y 800, plus that line's height at 8 points,
    // plus a 100-twip gap.
    double middleRow() const
    {
        RecordingSurface probe;
        probe.setFont(chooseSheetFamily(probe.families()), 8, false);
        return SheetJob::whole(800 + probe.textHeight(productLine()) + 100);
    }

    // The catalogue scope lasts as long as the fixture, so every weapon that mount() names
    // resolves during each print.
    CatalogueScope catalogue{sheetCatalogue()};
    SheetLog log;
    RecordingTarget target;
    Fighter f;

private:
    QString savedKrp_;
    int16_t savedHeader_ = 0;
};

const SurfaceOp* textOp(const RecordingSurface& s, const QString& text)
{
    return s.findText(text);
}

} // namespace

TEST_F(FighterSheetTest, PicturesStandAtTheirOriginsAndTheHeatChartIsLaidOver)
{
    makeHawk();
    const double m = middleRow(), ax = armorX(), hx = heatX(), cy = chartY();
    struct Header { int16_t setting; const char* picture; };
    // Settings 1 and 2 both choose alg002.krp, so only setting 0 keeps the dark alg001.krp header.
    for (const Header& h : {Header{0, "alg001.krp"}, Header{1, "alg002.krp"}, Header{2, "alg002.krp"}}) {
        gAeroPrintHeader = h.setting;
        ASSERT_EQ(print(), SheetOutcome::Printed);
        const std::vector<SurfaceOp> pics = page().pictures();
        struct Want { const char* name; QRectF rect; Blend blend; };
        // The expected order is the drawing order. The heat chart alone uses Blend::And, so dark
        // marks already on the page show through it.
        const Want want[] = {{h.picture, {headerX(), 0, 10830, 750}, Blend::Copy},
                             {"dt003.krp", {0, m, 5115, 5535}, Blend::Copy},
                             {"avl001.krp", {0, cy, 5115, 7800}, Blend::Copy},
                             {"ad004.krp", {ax, m, 4845, 5325}, Blend::Copy},
                             {"ahw001.krp", {hx, cy, 5775, 7800}, Blend::And}};
        ASSERT_EQ(pics.size(), std::size(want));
        for (size_t k = 0; k < pics.size(); ++k) {
            EXPECT_EQ(pics[k].picture, QString::fromLatin1(want[k].name)) << h.setting;
            EXPECT_EQ(pics[k].rect, want[k].rect) << want[k].name;
            EXPECT_EQ(pics[k].blend, want[k].blend) << want[k].name;
        }
    }
    // The heat scale is printed before the chart is laid over it.
    const auto& ops = page().ops();
    const auto heatChart = std::find_if(ops.begin(), ops.end(), [](const SurfaceOp& o) { return o.picture == "ahw001.krp"; });
    const auto lastHeatRow = std::find_if(ops.begin(), ops.end(), [](const SurfaceOp& o) { return o.text == "00"; });
    // Comparing indices into the op list shows that the last heat row, "00", is drawn before the
    // chart picture covers it.
    EXPECT_LT(lastHeatRow - ops.begin(), heatChart - ops.begin());

    // The product line: centred on the printable width at 6 points, 50 below
    // the header; M allows for its height at 8 points.
    const SurfaceOp* product = textOp(page(), productLine());
    ASSERT_TRUE(product);
    EXPECT_EQ(product->points, 6);
    EXPECT_FALSE(product->bold);
    EXPECT_EQ(product->y, 800);
    RecordingSurface probe;
    probe.setFont(chooseSheetFamily(probe.families()), 6, false);
    // The product line is drawn at 6 points, so its centred x is measured with a 6-point probe.
    EXPECT_EQ(product->x, SheetJob::whole(area().W / 2 - probe.textWidth(productLine()) / 2));
    // Uses the 6-point height, while middleRow uses 8 points, so m must come out larger.
    EXPECT_GT(m, 800 + probe.textHeight(productLine()) + 100) << "8-point height, not 6";
}

TEST_F(FighterSheetTest, TextsStandAtTheCanvasOffsets)
{
    makeHawk();
    ASSERT_EQ(print(), SheetOutcome::Printed);
    const double m = middleRow(), ax = armorX(), hx = heatX(), cy = chartY();
    struct Want { const char* text; double x; double y; bool bold; };
    const Want want[] = {
        {"Type: Hawk", 480, m + 240, true},
        {"Tonnage: 50", 480, m + 600, false},
        {"Technology: Clan  Aerospace Fighter", 480, m + 840, false},
        {"Thrust Rating: 6", 480, m + 1080, false},
        {"Overthrust Rating: 9", 480, m + 1320, false},
        {"Structural Integrity: 6", 480, m + 1560, false},
        {"Heat Sinks: 12 (24)", 480, m + 2160, false},
        {"PILOT DATA", 480, m + 3480, true},
        {"Hits Taken:", 480, m + 4680, false},
        {"Fuel", 4080, cy + 420, true},
        {"75", 4080, cy + 840, false},
        {"Turn #", 480, cy + 840, true},
        {"15", 480, cy + 7095, true},
        {"30    Automatic Shutdown", hx + 420, cy + 585, false},
        {"00", hx + 420, cy + 7350, false},
        {"Nose Weapons", hx + 3480, cy + 720, true},
        {"Right Wing Weapons", hx + 3480, cy + 2760, true},
        {"Left Wing Weapons", hx + 3480, cy + 4800, true},
        {"Rear Weapons", hx + 3480, cy + 6720, true},
        {"Medium Laser", hx + 3120, cy + 960, false},
        {"Large Laser", hx + 3120, cy + 3480, false}, // right wing slot 2: line 8
        {"LRM 10 Ammo (24)", hx + 3120, cy + 7200, false},
        {"Nose", ax + 3360, m + 600, false},
        {"Left Wing", ax + 840, m + 1950, false},
        {"Right Wing", ax + 3480, m + 1920, false},
        {"Fuselage", ax + 840, m + 4920, false},
        {"Cockpit", ax + 960, m + 600, false},
        {"Engine", ax + 2460, m + 5300, false},
        {"Armor Diagram", ax + 240, m + 120, true},
    };
    // Every listed text must match exactly in position, weight and size. The 8-point check shows
    // that only the product line uses another size.
    for (const Want& w : want) {
        const SurfaceOp* t = textOp(page(), QString::fromLatin1(w.text));
        ASSERT_TRUE(t) << w.text;
        EXPECT_EQ(t->x, w.x) << w.text;
        EXPECT_EQ(t->y, w.y) << w.text;
        EXPECT_EQ(t->bold, w.bold) << w.text;
        EXPECT_EQ(t->points, 8) << w.text;
    }
    // All 31 heat rows, none bold; 20 weapon lines, the empty ones hyphens.
    int heatRows = 0, emptyLines = 0;
    for (const SurfaceOp& t : page().texts()) {
        // Heat rows are found by their shared x origin, not by their text, because their texts
        // vary.
        if (t.x == hx + 420) {
            ++heatRows;
            EXPECT_FALSE(t.bold) << t.text.toStdString();
        }
        if (t.text == kEmptySlotText) {
            ++emptyLines;
            EXPECT_EQ(t.x, hx + 3120);
            EXPECT_FALSE(t.bold);
        }
    }
    // The rows run from 30 down to 00, which makes 31 rows.
    EXPECT_EQ(heatRows, 31);
    // 20 weapon lines minus the 3 filled ones (medium laser, large laser, stacked LRM ammo) leaves
    // 17.
    EXPECT_EQ(emptyLines, 17);
}

TEST_F(FighterSheetTest, DotsAndArmorCircles)
{
    makeHawk();
    ASSERT_EQ(print(), SheetOutcome::Printed);
    const double m = middleRow(), ax = armorX();
    std::vector<QPointF> dots, armor;
    for (const SurfaceOp& c : page().circles())
        (c.radius == 60 ? dots : armor).push_back({c.x, c.y});
    for (const SurfaceOp& c : page().circles())
        EXPECT_TRUE(c.radius == 60 || c.radius == 45) << c.radius;
    // 6 structural integrity dots plus 24 heat sink dots, matching the "Heat Sinks: 12 (24)" line.
    ASSERT_EQ(dots.size(), 6u + 24u);
    // The integrity dots form a single row at m + 1860, 135 twips apart.
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(dots[size_t(k)], QPointF(525 + 135 * k, m + 1860));
    EXPECT_EQ(dots[6], QPointF(525, m + 2460));
    // Heat sink dots wrap after 10 per row. Dot 16 opens the second row 165 lower, and dot 26
    // opens the third 315 lower, so 24 dots make rows of 10, 10 and 4.
    EXPECT_EQ(dots[16], QPointF(525, m + 2460 + 165));
    EXPECT_EQ(dots[26], QPointF(525, m + 2460 + 315));
    EXPECT_EQ(dots[29], QPointF(525 + 135 * 3, m + 2460 + 315));

    ASSERT_EQ(armor.size(), 20u + 15 + 15 + 20 + 8 + 10);
    // Table coordinates are scaled by 15 twips: nose entry (180, 7) lands 2700 and 105 twips from
    // the diagram origin.
    EXPECT_EQ(armor[0], QPointF(ax + 180 * 15, m + 7 * 15));
    // Equal wings give mirror images: left wing circles 20 to 34, right 35 to 49.
    for (size_t i = 0; i < 15; ++i) {
        // Mirrored about 2700 twips from the diagram origin (table x 180), with equal heights.
        EXPECT_EQ(armor[20 + i].x() - ax, 360 * 15 - (armor[35 + i].x() - ax)) << i;
        EXPECT_EQ(armor[20 + i].y(), armor[35 + i].y()) << i;
    }
    EXPECT_FALSE(log.log.contains("message Unprinted armor"));
}

TEST_F(FighterSheetTest, ArmorAndDotsPastTheirPlacesAreNoted)
{
    makeHawk();
    // An integrity of 45 and 40 double heat sinks (80 dots) are more dots than their boxes can
    // hold.
    f.SIRating = 45;
    f.HeatSinks = 40; // double: 80 dots
    struct Case { const char* what; std::array<int16_t, 6> armor; std::map<int, int> notes; };
    // Each notes map gives the location index and its overflow. The full-table values are the
    // table sizes (418 in all), so they cause no note.
    const Case cases[] = {
        {"none", {0, 0, 0, 0, 0, 0}, {}},
        {"full table", {102, 70, 70, 93, 37, 46}, {}},
        {"nose past its table", {110, 0, 0, 0, 0, 0}, {{0, 8}}},
        {"two locations", {102, 71, 0, 0, 37, 50}, {{1, 1}, {5, 4}}},
    };
    const char* names[6] = {"Nose", "Left Wing", "Right Wing", "Fuselage", "Cockpit", "Engine"};
    for (const Case& c : cases) {
        armorAll(f, c.armor);
        log.log.clear();
        ASSERT_EQ(print(), SheetOutcome::Printed) << c.what;
        int expected = 0;
        for (int loc = 0; loc < 6; ++loc) {
            // Circles are drawn only up to the size of the location's table; anything above it
            // shows only in the caption.
            expected += std::min<int>(c.armor[size_t(loc)], int(kFighterArmorDots[size_t(loc)].size()));
            const auto note = c.notes.find(loc);
            // A location that overflows is captioned with its name plus " (+n)". Left wing 71
            // against a 70-place table reads "Left Wing (+1)".
            const QString caption = QString::fromLatin1(names[loc])
                + (note == c.notes.end() ? QString() : QStringLiteral(" (+%1)").arg(note->second));
            EXPECT_TRUE(textOp(page(), caption)) << c.what << ' ' << caption.toStdString();
        }
        int circles = 0;
        for (const SurfaceOp& op : page().circles())
            circles += op.radius == 45;
        EXPECT_EQ(circles, expected) << c.what;
        // One message per print at most, no matter how many locations overflow.
        EXPECT_EQ(log.log.count("message Unprinted armor"), c.notes.empty() ? 0 : 1) << c.what;
        if (!c.notes.empty()) {
            EXPECT_EQ(log.shown.back().text, "Not all of the armor could be printed on the record sheet. Any "
                                             "unprinted armor is noted on the sheet next to the location.");
            EXPECT_EQ(log.shown.back().icon, UserPrompt::Icon::Information);
            // Under the normal pointer, and the sheet still prints.
            EXPECT_EQ(log.log[log.log.indexOf("message Unprinted armor") - 1], "normal");
            EXPECT_TRUE(page().ended());
        }
        // Dots stop at their boxes and their overflow is noted after the line.
        EXPECT_TRUE(textOp(page(), "Structural Integrity: 45 (+14)")) << c.what;
        EXPECT_TRUE(textOp(page(), "Heat Sinks: 40 (80) (+20)")) << c.what;
        const double m = middleRow();
        int dots = 0;
        for (const SurfaceOp& op : page().circles())
            if (op.radius == 60) {
                ++dots;
                // The dots must stay left of x 4755 and above the PILOT DATA heading.
                EXPECT_LE(op.x + 60, 4755);
                EXPECT_LE(op.y + 60, m + 3390) << "clear of PILOT DATA";
            }
        EXPECT_EQ(dots, 31 + 60);
    }
    EXPECT_EQ(GetArmorDotCoord(0, 0), "180,7");
}

TEST_F(FighterSheetTest, ProgressStepsAndCancel)
{
    makeHawk();
    const QStringList steps{"Loading resources... 20",          "Printing resources... 30",
                            "Printing data... 40",              "Printing velocity chart... 50",
                            "Printing heat/weapon chart... 60", "Printing weapon description data... 70",
                            "Printing weapon data... 80",       "Printing armor... 90",
                            "Finished printing... 100"};
    ASSERT_EQ(print(), SheetOutcome::Printed);
    QStringList seen;
    for (const QString& l : log.log)
        if (steps.contains(l))
            seen << l;
    // The last update is read again before the page is handed over.
    EXPECT_EQ(seen, steps + QStringList{"Finished printing... 100"});
    EXPECT_EQ(log.log.first(), "busy");
    // The busy pointer is set before the progress window opens, whose title names the fighter and
    // whose range is 100.
    EXPECT_EQ(log.log[1], "open Printing Hawk 100");

    // A click while a step draws: the next step still draws, the job is
    // discarded at the one after; a click during the last drawing step still
    // discards the page.
    struct Case { int clickDuring; const char* drawn; const char* notDrawn; };
    // Click at 90: the flag is set at the first 100 update, and the repeated 100 read returns
    // false, so even the finished page is discarded.
    for (const Case& c : {Case{20, "avl001.krp", "Type: Hawk"}, Case{40, "Fuel", "30    Automatic Shutdown"},
                          Case{70, "Medium Laser", "Nose"}, Case{80, "Nose", nullptr},
                          Case{90, "Nose", nullptr}}) {
        // The log and click state are reset so each case starts as a fresh print.
        log.log.clear();
        log.flag = false;
        log.last = -1;
        log.clickDuring = c.clickDuring;
        EXPECT_EQ(print(), SheetOutcome::Cancelled) << c.clickDuring;
        const RecordingSurface& s = page();
        // A cancelled page is discarded and never ended, so nothing is handed to the printer.
        EXPECT_TRUE(s.discarded());
        EXPECT_FALSE(s.ended());
        const QString drawn = QString::fromLatin1(c.drawn);
        const std::vector<SurfaceOp> pictures = s.pictures();
        const bool found = s.findText(drawn) || std::any_of(pictures.begin(), pictures.end(),
                                                            [&](const SurfaceOp& p) { return p.picture == drawn; });
        EXPECT_TRUE(found) << c.clickDuring << ' ' << c.drawn;
        if (c.notDrawn) {
            EXPECT_FALSE(s.findText(QString::fromLatin1(c.notDrawn))) << c.clickDuring;
        }
        // On every cancel the progress window closes and the pointer ends on normal.
        EXPECT_EQ(log.log.last(), "normal");
        EXPECT_TRUE(log.log.contains("close"));
    }
}

TEST_F(FighterSheetTest, FailuresAreReportedUnderTheNormalPointer)
{
    makeHawk();
    // A missing data block picture.
    QTemporaryDir krp;
    // A copy of the picture folder with only dt003.krp left out, so a single load fails.
    for (const QString& n : QDir(gKrpPath).entryList(QDir::Files))
        if (n != QLatin1String("dt003.krp"))
            QFile::copy(QDir(gKrpPath).filePath(n), QDir(krp.path()).filePath(n));
    const QString saved = gKrpPath;
    // The trailing slash is kept because gKrpPath is used as a folder prefix.
    gKrpPath = krp.path() + QLatin1Char('/');
    EXPECT_EQ(print(), SheetOutcome::Failed);
    gKrpPath = saved;
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].title, "Error");
    EXPECT_TRUE(log.shown[0].text.contains("Function: zPrintFighter"));
    // The error report is shown after the pointer is back to normal, and the kill step is logged
    // at 100.
    EXPECT_EQ(log.log[log.log.indexOf("message Error") - 1], "normal");
    EXPECT_TRUE(log.log.contains("Killing print job... 100"));
    EXPECT_TRUE(page().discarded());

    // A printer that cannot print.
    log.shown.clear();
    log.log.clear();
    // Every surface this target opens throws PrinterNotReady when the page is ended, so drawing
    // succeeds and only the hand-over fails.
    target.onOpen = [](RecordingSurface& s) { s.failAt(SurfaceOp::Kind::End, [] { throw PrinterNotReady("stopped"); }); };
    EXPECT_EQ(print(), SheetOutcome::Failed);
    ASSERT_EQ(log.shown.size(), 1u);
    EXPECT_EQ(log.shown[0].title, "Error 482");
    // A printer failure shows the fixed printer error text under title "Error 482", not the
    // function report.
    EXPECT_EQ(log.shown[0].text, printerErrorText());
    EXPECT_EQ(log.log[log.log.indexOf("message Error 482") - 1], "normal");
    EXPECT_TRUE(page().discarded());
    // The hook is cleared so the weapon case below prints to an ordinary surface.
    target.onOpen = nullptr;

    // Weapon texts that cannot be built: the report, then "Error", then the
    // cancel path with the headings drawn and no weapon line.
    log.shown.clear();
    log.log.clear();
    // Added to makeHawk's weapons. This rear slot makes weapon text building fail, which ends the
    // job as Cancelled, not Failed.
    mount(f, {{kMediumLaser, ftrloc::Rear, 2}});
    EXPECT_EQ(print(), SheetOutcome::Cancelled);
    ASSERT_EQ(log.shown.size(), 2u);
    EXPECT_TRUE(log.shown[0].text.contains("Function: TGenFighterPrintWeapons"));
    EXPECT_EQ(log.shown[1].title, "Error");
    EXPECT_EQ(log.shown[1].text, "There was an error while generating the fighter weapons. Aborting printing");
    EXPECT_EQ(log.shown[1].icon, UserPrompt::Icon::Critical);
    EXPECT_TRUE(page().findText("Rear Weapons"));
    EXPECT_FALSE(page().findText("Medium Laser"));
    EXPECT_TRUE(page().discarded());
    // The job stops before the weapon-data step reports 80.
    EXPECT_FALSE(log.log.contains("Printing weapon data... 80"));
}

// Multi-print prints a copy of the stored fighter. A stored omni fighter
// keeps the list it was showing but not its configuration number: the copy
// shows that configuration, so the suffix and the items agree.
TEST_F(FighterSheetTest, PrintCopyShowsTheConfigurationStoredWithItsItems)
{
    newDesign(f, ftrtype::Omni, 50, 5);
    f.Name = QStringLiteral("Veyra");
    f.AddWeapon(kMediumLaser);
    f.UpdateWeaponLocation(0, ftrloc::Nose, 0);
    f.CalcTotalTonnage();
    // LockOmniBase asks a question; the queued Yes lets it lock the base.
    log.answers.push_back(UserPrompt::Answer::Yes);
    ASSERT_TRUE(f.LockOmniBase(0, f.Name));
    f.ChangeOmniConfig(3);
    // Two ammo items stacked in one left wing slot print as one line, "(40)".
    mount(f, {{kACAmmo, ftrloc::LeftWing, 4}, {kACAmmo, ftrloc::LeftWing, 4}});
    // Stores the configuration's items before the configuration is switched away and back.
    f.UpdateCurrentConfigData();
    f.ChangeOmniConfig(4); // visited, then back to B before saving
    f.ChangeOmniConfig(3);

    Fighter stored; // what the database keeps: a copy on configuration 0
    // The stored fighter gets the items but is left on configuration 0.
    zRemapFighterObjects(stored, f);
    ASSERT_EQ(stored.OmniCurrentConfig, 0);

    const std::unique_ptr<Fighter> copy = zFighterPrintCopy(stored);
    // The print copy goes back to configuration 3, so the "- B" suffix matches the stored items.
    EXPECT_EQ(copy->OmniCurrentConfig, 3);
    ASSERT_EQ(PrintFighter(*copy, target), SheetOutcome::Printed);
    EXPECT_TRUE(page().findText("Type: Veyra - B"));
    EXPECT_TRUE(page().findText("Autocannon/5 Ammo (40)"));
    EXPECT_TRUE(page().findText("Medium Laser"));

    // An unlocked omni fighter is its base; other fighters copy as they are.
    Fighter base;
    newDesign(base, ftrtype::Omni, 50, 5);
    base.Name = QStringLiteral("Lance");
    // An unlocked omni fighter copies on configuration 0.
    EXPECT_EQ(zFighterPrintCopy(base)->OmniCurrentConfig, 0);
    // makeHawk refills f as a non-omni fighter, whose copy keeps name, weapons and armor.
    makeHawk();
    const std::unique_ptr<Fighter> hawk = zFighterPrintCopy(f);
    EXPECT_EQ(hawk->Name, "Hawk");
    EXPECT_EQ(hawk->WeaponCount(), f.WeaponCount());
    EXPECT_EQ(hawk->FrontArmor, 20);
}

// On Letter and on A4 the five pictures stand inside the printable area
// without overlapping one another.
TEST_F(FighterSheetTest, PicturesFitLetterAndA4)
{
    makeHawk();
    struct Paper { const char* name; SheetArea area; double width; };
    // Each paper gives its printable area and full paper width in twips, e.g. Letter 11520 by
    // 15120 inside 12240.
    for (const Paper& p : {Paper{"Letter", {0, 0, 11520, 15120}, 12240}, Paper{"A4", {0, 0, 11180, 16118}, 11900}}) {
        // The target keeps its surfaces after the job ends.
        RecordingTarget paper;
        paper.area = p.area;
        paper.paperWidth = p.width;
        ASSERT_EQ(PrintFighter(f, paper), SheetOutcome::Printed) << p.name;
        ASSERT_FALSE(paper.surfaces().empty());
        const std::vector<SurfaceOp> pics = paper.surfaces().back()->pictures();
        ASSERT_EQ(pics.size(), 5u);
        const QRectF page(0, 0, p.area.W, p.area.H);
        for (size_t i = 0; i < pics.size(); ++i) {
            // Each picture must lie inside the printable area and overlap none of the others,
            // checked over every pair.
            EXPECT_TRUE(page.contains(pics[i].rect)) << p.name << ' ' << pics[i].picture.toStdString();
            for (size_t k = i + 1; k < pics.size(); ++k)
                EXPECT_FALSE(pics[i].rect.intersects(pics[k].rect))
                    << p.name << ' ' << pics[i].picture.toStdString() << " and " << pics[k].picture.toStdString();
        }
    }
}
