// The catalogues and pictures the build puts in the program directory, read
// back the way the program reads them at start-up.
#include "authoring/catalogueauthoring.h"
#include "authoring/dotpositions.h"
#include "authoring/sheetpictures.h"
#include "core/globals.h"
#include "core/loaders.h"
#include "core/numeric.h"
#include "vehicle/editorrules.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <gtest/gtest.h>
#include <algorithm>
#include <map>

using namespace korvath;
using namespace korvath::authoring;

namespace {

// Builds an absolute path by joining the name to the program directory fixed at compile time, so
// tests read the files the build placed there, not a copy.
QString programFile(const QString& name) { return QDir(QStringLiteral(KORVATH_PROGRAM_DIR)).filePath(name); }

QByteArray readAll(const QString& path)
{
    QFile f(path);
    // Returns an empty array when the file cannot be opened, so a missing file appears as an empty
    // source or a byte mismatch rather than an exception.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Loads every catalogue once for the whole suite and keeps only the outcome flags and the prompt
// count; the tests then read the loaded globals such as gWeapons, gArmorLoc and gIntLoc.
class BuiltData : public ::testing::Test {
protected:
    // Runs once before the first test. The loaders resolve files against the program directory, so
    // it is set first and cleared at the end so later suites start without it.
    static void SetUpTestSuite()
    {
        test::ensureCoreApp();
        setProgramDir(QStringLiteral(KORVATH_PROGRAM_DIR));
        // Captures any prompt the loaders would show, so a load problem becomes a counted message
        // instead of a dialog waiting for input.
        test::PromptScope prompts;
        // An empty optional and any value other than kTrue both count as a failed load.
        weaponsLoaded = zLoadWeapons() == std::optional<int16_t>(kTrue);
        armorLoaded = zLoadArmor() == std::optional<int16_t>(kTrue);
        internalLoaded = zLoadInternal() == std::optional<int16_t>(kTrue);
        picturesFound = zCheckFiles() == kTrue;
        // Read before the scope ends, while the fake prompter still holds what was shown.
        messages = static_cast<int>(prompts.fake.shown.size());
        setProgramDir(QString());
    }

    // Scans the whole catalogue rather than stopping at the first match, so a name listed twice in
    // one tech base gives nullptr, exactly as a missing name does.
    static const WeaponRec* find(int16_t techBase, const QString& name)
    {
        const WeaponRec* hit = nullptr;
        for (const WeaponRec& w : gWeapons)
            if (w.TechBase == techBase && w.Name == name) {
                if (hit)
                    return nullptr; // looked-up names must be unique within a tech base
                hit = &w;
            }
        return hit;
    }

    // Returns a static default-constructed record when no entry matches, so callers always get a
    // reference, even for a layout or location the catalogue lacks.
    static const LocDotRec& record(const std::vector<LocDotRec>& cat, int layout, int location)
    {
        static const LocDotRec none;
        for (const LocDotRec& r : cat)
            if (r.Layout == layout && r.Location == location)
                return r;
        return none;
    }

    // Static and shared by every test in the suite; tests that depend on one of them assert it
    // first, so a failed load is reported instead of being read as an empty catalogue.
    static inline bool weaponsLoaded = false, armorLoaded = false, internalLoaded = false, picturesFound = false;
    // Starts at -1 so the zero check fails if set-up never reached the count.
    static inline int messages = -1;
};

TEST_F(BuiltData, StartUpLoadsEveryCatalogueAndFindsEveryPicture)
{
    EXPECT_TRUE(weaponsLoaded);
    EXPECT_TRUE(armorLoaded);
    EXPECT_TRUE(internalLoaded);
    EXPECT_TRUE(picturesFound);
    EXPECT_EQ(messages, 0);
    // The weapon file only has an upper size bound here; the two dot files must match their exact
    // sizes.
    EXPECT_LT(QFileInfo(programFile(QStringLiteral("weapons.bin"))).size(), 32768);
    EXPECT_EQ(QFileInfo(programFile(QStringLiteral("armorloc.bin"))).size(), 25209);
    EXPECT_EQ(QFileInfo(programFile(QStringLiteral("intloc.bin"))).size(), 4913);
}

TEST_F(BuiltData, TheNamesTheRulesLookUpArePresentOncePerTechBase)
{
    ASSERT_TRUE(weaponsLoaded);
    // Each row gives a tech base, a name that must appear exactly once in that base, and the
    // category it must carry.
    struct Lookup { int16_t base; const char* name; int16_t type; };
    const Lookup lookups[] = {
        {0, "Cargo Space", 3}, {0, "Passengers", 3}, {1, "Cargo Space", 3}, {1, "Passengers", 3},
        {0, "Beagle Active Probe", 3}, {0, "Bloodhound Active Probe", 3}, {0, "C(3) Slave", 3},
        {1, "Active Probe", 3}, {1, "Watchdog System", 3}};
    for (const Lookup& l : lookups) {
        const WeaponRec* w = find(l.base, QString::fromLatin1(l.name));
        ASSERT_NE(w, nullptr) << l.name << " of tech base " << l.base;
        EXPECT_EQ(w->WpnType, l.type) << l.name;
        // Mast mount items and cargo go on V.T.O.L.s: never naval-only.
        EXPECT_NE(w->Restriction, 2) << l.name;
        EXPECT_LE(w->TechLevel, 3) << l.name;
    }
    // Cargo Space is the fighter's internal item too: offered to fighters.
    EXPECT_EQ(find(0, QStringLiteral("Cargo Space"))->Restriction, 0);
    EXPECT_EQ(find(1, QStringLiteral("Cargo Space"))->Restriction, 0);

    // Every name the mast mount accepts, as the vehicle rules list them, is
    // an item of that tech base that a V.T.O.L. is offered.
    for (int16_t base = 0; base <= 1; ++base)
        for (const QString& name : zMastMountItems(base)) {
            // find gives nullptr for both absent and duplicated names, so this one check covers
            // both faults.
            const WeaponRec* w = find(base, name);
            ASSERT_NE(w, nullptr) << name.toStdString() << " of tech base " << base;
            EXPECT_NE(w->Restriction, 2) << name.toStdString();
            // Items the mast mount accepts must not be category 4, the category this file's tests
            // treat as ammunition.
            EXPECT_NE(w->WpnType, 4) << name.toStdString();
        }
    // A fighter takes an item whose name starts with "Cargo" as internal
    // cargo: only Cargo Space may.
    for (const WeaponRec& w : gWeapons)
        if (w.Name.startsWith(QStringLiteral("Cargo"))) {
            // Any other name with this prefix would also be taken as fighter cargo.
            EXPECT_EQ(w.Name, QStringLiteral("Cargo Space"));
        }
}

TEST_F(BuiltData, EntryZeroIsAnOrdinaryWeapon)
{
    ASSERT_TRUE(weaponsLoaded);
    ASSERT_FALSE(gWeapons.empty());
    // The first entry must be none of the special items the rules look up by name.
    const WeaponRec& w = gWeapons[0];
    EXPECT_NE(w.WpnType, 4);
    EXPECT_NE(w.Name, QStringLiteral("Cargo Space"));
    EXPECT_NE(w.Name, QStringLiteral("Passengers"));
    EXPECT_FALSE(w.Name.startsWith(QStringLiteral("Cargo")));
}

TEST_F(BuiltData, TheCatalogueCoversBothTechBasesEveryLevelAndCategory)
{
    ASSERT_TRUE(weaponsLoaded);
    // The maps count entries per tech base and category, and per tech base and level; operator[]
    // inserts zero for a missing pair, so the checks below fail on it rather than throw.
    std::map<std::pair<int, int>, int> byBaseAndType;
    std::map<std::pair<int, int>, int> byBaseAndLevel;
    for (const WeaponRec& w : gWeapons) {
        SCOPED_TRACE(w.Name.toStdString());
        ASSERT_FALSE(w.Name.isEmpty());
        ASSERT_TRUE(w.TechBase == 0 || w.TechBase == 1);
        // The floor depends on the base: level 1 is accepted for base 0, but base 1 must be at
        // least 2.
        ASSERT_GE(w.TechLevel, w.TechBase == 0 ? 1 : 2); // Clan units are level 2 or 3
        ASSERT_LE(w.TechLevel, 3);
        ASSERT_GE(w.WpnType, 0);
        ASSERT_LE(w.WpnType, 5);
        ++byBaseAndType[{w.TechBase, w.WpnType}];
        ++byBaseAndLevel[{w.TechBase, w.TechLevel}];
        // Ammunition carries shots per ton and nothing of a weapon.
        if (w.WpnType == 4) {
            EXPECT_GT(w.Shots, 0);
            EXPECT_EQ(w.Damage, -1);
        } else {
            // -1 marks "not applicable": non-ammunition has no shots, and ammunition has no
            // damage.
            EXPECT_EQ(w.Shots, -1);
        }
        EXPECT_TRUE(w.Restriction >= 0 && w.Restriction <= 2);
        // The range unit is "Map" exactly when the category is 5, in both directions.
        EXPECT_EQ(w.RangeUnit == QStringLiteral("Map"), w.WpnType == 5);
        EXPECT_GE(w.Tonnage, 0.0);
        // A volley weapon names its unit and its full damage.
        EXPECT_EQ(w.DamageUnit.isEmpty(), w.TotalDamage == -1);
    }
    // All twelve base-and-category pairs, 2 times 6, must be present.
    for (int base = 0; base <= 1; ++base)
        for (int type = 0; type <= 5; ++type)
            EXPECT_GT((byBaseAndType[{base, type}]), 0) << "base " << base << " type " << type;
    for (int level = 1; level <= 3; ++level)
        EXPECT_GT((byBaseAndLevel[{0, level}]), 0) << level;
    EXPECT_GT((byBaseAndLevel[{1, 2}]), 0);
    EXPECT_GT((byBaseAndLevel[{1, 3}]), 0);
}

// Values that the construction rules tie together: a torpedo launcher is its
// missile launcher fired under water (same heat, damage, ranges, tonnage,
// cost and combat value, its ammunition the same shots per ton), offered to
// naval units only and never before its launcher's tech level; and a Clan item never weighs more than the Inner Sphere
// item of the same name, Clan CASE nothing at all.
TEST_F(BuiltData, RelatedEntriesAgree)
{
    ASSERT_TRUE(weaponsLoaded);
    // Takes both records by value, so overwriting the three fields allowed to differ leaves the
    // catalogue unchanged; operator== then compares everything else.
    auto sameBut = [](WeaponRec a, WeaponRec b) {
        a.Name = b.Name;
        a.Restriction = b.Restriction;
        a.TechLevel = b.TechLevel;
        return a == b;
    };
    int torpedoes = 0;
    for (int16_t base = 0; base <= 1; ++base)
        for (const char* kind : {"LRT", "SRT"})
            for (int size : {2, 4, 5, 6, 10, 15, 20})
                for (const char* suffix : {"", " Ammo"}) {
                    // Tries 2 bases, 2 kinds, 7 sizes and 2 suffixes, 56 names in all; names that
                    // are absent are skipped.
                    const QString torpedo = QStringLiteral("%1 %2%3").arg(QLatin1String(kind)).arg(size).arg(QLatin1String(suffix));
                    const WeaponRec* t = find(base, torpedo);
                    if (!t)
                        continue;
                    ++torpedoes;
                    QString launcher = torpedo;
                    // Only the "RT " followed by a space changes, so "LRT 10 Ammo" becomes "LRM 10
                    // Ammo" and "SRT 4" becomes "SRM 4".
                    launcher.replace(QStringLiteral("RT "), QStringLiteral("RM "));
                    const WeaponRec* l = find(base, launcher);
                    ASSERT_NE(l, nullptr) << launcher.toStdString();
                    EXPECT_TRUE(sameBut(*t, *l)) << torpedo.toStdString() << " of tech base " << base;
                    EXPECT_EQ(t->Restriction, 2) << torpedo.toStdString();
                    EXPECT_GE(t->TechLevel, l->TechLevel) << torpedo.toStdString();
                }
    // Exactly 28 of the 56 candidate names must exist, which pins down the torpedo set.
    EXPECT_EQ(torpedoes, 28);

    for (const WeaponRec& clan : gWeapons) {
        if (clan.TechBase != 1)
            continue;
        // Compared only when base 0 has exactly one item of that name; Clan-only items are
        // skipped.
        if (const WeaponRec* is = find(0, clan.Name)) {
            EXPECT_LE(clan.Tonnage, is->Tonnage) << clan.Name.toStdString();
        }
    }
    ASSERT_NE(find(1, QStringLiteral("CASE")), nullptr);
    EXPECT_EQ(find(1, QStringLiteral("CASE"))->Tonnage, 0.0);
}

// The shipped import source numbers its records 1, 2, 3 ... without gaps, so
// a weapon number is the record number less one, and importing it gives the
// catalogue that start-up loads.
TEST_F(BuiltData, TheShippedSourceImportsToTheShippedCatalogue)
{
    ASSERT_TRUE(weaponsLoaded);
    // An unreadable source gives an empty array, which the next assertion rejects.
    const QByteArray source = readAll(tabbedDataPath(QStringLiteral(KORVATH_PROGRAM_DIR)));
    ASSERT_FALSE(source.isEmpty());
    // Splitting on '\n' leaves the '\r' of each CRLF line in place, and a trailing newline yields
    // one empty piece, which the loop skips.
    const QList<QByteArray> lines = source.split('\n');
    int n = 0;
    for (const QByteArray& line : lines) {
        if (line.isEmpty())
            continue;
        ASSERT_TRUE(line.endsWith('\r'));
        // Takes the text before the first tab as the record number. The pre-increment means the
        // first non-empty line must be 1, and each later line must be one more than the last.
        EXPECT_EQ(line.left(line.indexOf('\t')).toInt(), ++n);
    }
    // The import has to match both the loaded records and the exact bytes written for weapons.bin,
    // so parsing and writing agree with start-up loading.
    const TabbedImport imported = parseTabbedWeapons(source);
    ASSERT_TRUE(imported.ok) << imported.problem.toStdString();
    EXPECT_EQ(imported.weapons, gWeapons);
    EXPECT_EQ(weaponCatalogueBytes(imported.weapons), readAll(programFile(QStringLiteral("weapons.bin"))));
}

TEST_F(BuiltData, CircleCataloguesHoldSixtySixRecordsInLayoutOrder)
{
    ASSERT_TRUE(armorLoaded);
    ASSERT_TRUE(internalLoaded);
    for (const std::vector<LocDotRec>* cat : {&gArmorLoc, &gIntLoc}) {
        // 66 records means 11 layouts of 6 locations each, in both catalogues.
        ASSERT_EQ(cat->size(), 66u);
        for (size_t k = 0; k < 66; ++k) {
            const LocDotRec& r = (*cat)[k];
            // Record k belongs to layout entry k / 6 at location k % 6; for example, k = 13 is the
            // third listed layout, location 1.
            EXPECT_EQ(r.Layout, kCatalogueLayouts[k / 6]) << k;
            EXPECT_EQ(r.Location, static_cast<int16_t>(k % 6)) << k;
            EXPECT_EQ(r.X.size(), r.Y.size()) << k;
            // Layout 7 never appears, matching the gap between layouts 6 and 8 in the sheet table
            // below.
            EXPECT_NE(r.Layout, 7);
            // Location 5 on layouts 0 to 6 is the placeholder (0,0).
            if (r.Location == 5 && r.Layout <= 6) {
                EXPECT_EQ(r.X, std::vector<int16_t>{0}) << k;
                EXPECT_EQ(r.Y, std::vector<int16_t>{0}) << k;
            }
        }
    }
    // Record 0 of armorloc.bin: layout 0, location 0, 124 points, 520 bytes.
    const QByteArray armor = readAll(programFile(QStringLiteral("armorloc.bin")));
    // Record 0 starts at byte 49 and is 520 bytes long, so the file must reach at least byte 569
    // before record 1 is inspected.
    ASSERT_GE(armor.size(), 49 + 520);
    EXPECT_EQ(static_cast<uint8_t>(armor[47]), 65);
    EXPECT_EQ(armor.mid(49, 4), QByteArray("\0\0\0\0", 4));
    // X: one dimension, 124 elements, lower bound 0.
    EXPECT_EQ(armor.mid(53, 10), QByteArray("\x01\x00\x7c\x00\x00\x00\x00\x00\x00\x00", 10));
    // Record 1 (layout 0, location 1) follows 520 bytes after record 0.
    EXPECT_EQ(armor.mid(49 + 520, 4), QByteArray("\x00\x00\x01\x00", 4));
    // The 124 points read from the raw header must match what the loader produced.
    EXPECT_EQ(gArmorLoc[0].X.size(), 124u);
}

TEST_F(BuiltData, ListLengthsAreThoseOfTheSheets)
{
    ASSERT_TRUE(armorLoaded);
    ASSERT_TRUE(internalLoaded);
    struct Row { int layouts[3]; int armor[6]; int internal[6]; };
    // Each row lists the layouts that share one set of list lengths, given per location from 0 to
    // 5 for armor and for internal points.
    const Row rows[] = {{{0, 1, 2}, {124, 111, 111, 78, 60, 1}, {10, 10, 10, 10, 10, 1}},
                        {{3, 3, 3}, {38, 30, 30, 21, 2, 1}, {3, 3, 3, 3, 3, 1}},
                        {{4, 5, 6}, {118, 192, 177, 109, 116, 1}, {30, 30, 30, 30, 30, 1}},
                        {{8, 8, 8}, {65, 74, 74, 36, 22, 2}, {3, 3, 3, 3, 3, 3}},
                        {{9, 10, 11}, {108, 123, 123, 118, 91, 72}, {10, 10, 10, 10, 10, 10}}};
    int armorPoints = 0, internalPoints = 0;
    for (const LocDotRec& r : gArmorLoc)
        armorPoints += static_cast<int>(r.X.size());
    for (const LocDotRec& r : gIntLoc)
        internalPoints += static_cast<int>(r.X.size());
    // Totals across all 66 records of each catalogue, checked before the per-location lengths.
    EXPECT_EQ(armorPoints, 5894);
    EXPECT_EQ(internalPoints, 820);
    for (const Row& row : rows)
        for (int layout : row.layouts)
            for (int loc = 0; loc < 6; ++loc) {
                EXPECT_EQ(record(gArmorLoc, layout, loc).X.size(), static_cast<size_t>(row.armor[loc]))
                    << "armor layout " << layout << " location " << loc;
                EXPECT_EQ(record(gIntLoc, layout, loc).X.size(), static_cast<size_t>(row.internal[loc]))
                    << "internal layout " << layout << " location " << loc;
            }
}

TEST_F(BuiltData, TellingRowsMirrorsAndRanges)
{
    ASSERT_TRUE(armorLoaded);
    ASSERT_TRUE(internalLoaded);
    // at() throws on an index past the end, so a list that is too short fails the test instead of
    // being read out of bounds.
    auto pt = [](const LocDotRec& r, size_t i) { return QPoint(r.X.at(i), r.Y.at(i)); };
    const LocDotRec& front = record(gArmorLoc, 0, 0);
    // The first 81 points form 9 rows of 9, 8 apart vertically starting at y 25; for example, i =
    // 10 lands at (111, 33).
    const int mid[9] = {119, 111, 127, 103, 135, 95, 143, 87, 151};
    for (int i = 0; i < 81; ++i)
        EXPECT_EQ(pt(front, i), QPoint(mid[i % 9], 25 + 8 * (i / 9))) << i;
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(pt(front, 81 + i), QPoint(mid[i], 97)) << i;
    // Points 88 to 123 come in 18 pairs: the even point lies at x 47 to 79, and the odd one
    // mirrors it to x 238 minus that value, so x 47 pairs with 191.
    for (int i = 88; i < 124; i += 2) {
        EXPECT_GE(front.X[i], 47);
        EXPECT_LE(front.X[i], 79);
        EXPECT_EQ(pt(front, i + 1), QPoint(238 - front.X[i], front.Y[i]));
    }
    // Single points fixed at chosen indexes in other layouts and in both catalogues.
    EXPECT_EQ(pt(record(gArmorLoc, 0, 1), 6), QPoint(34, 104));
    EXPECT_EQ(pt(record(gArmorLoc, 3, 0), 7), QPoint(136, 35));
    EXPECT_EQ(pt(record(gArmorLoc, 3, 4), 1), QPoint(216, 124));
    EXPECT_EQ(pt(record(gArmorLoc, 8, 5), 1), QPoint(215, 156));
    EXPECT_EQ(pt(record(gArmorLoc, 4, 1), 34), QPoint(223, 71));
    EXPECT_EQ(pt(record(gArmorLoc, 4, 1), 35), QPoint(529, 80));
    EXPECT_EQ(pt(record(gIntLoc, 0, 0), 9), QPoint(134, 128));
    EXPECT_EQ(pt(record(gIntLoc, 3, 4), 2), QPoint(164, 124));
    EXPECT_EQ(pt(record(gIntLoc, 8, 4), 0), QPoint(110, 26));
    EXPECT_EQ(pt(record(gIntLoc, 8, 5), 2), QPoint(169, 156));
    EXPECT_EQ(pt(record(gIntLoc, 4, 0), 29), QPoint(544, 219));
    EXPECT_EQ(pt(record(gArmorLoc, 9, 1), 0), QPoint(37, 86));
    EXPECT_EQ(pt(record(gArmorLoc, 9, 2), 0), QPoint(205, 86));
    EXPECT_EQ(pt(record(gArmorLoc, 9, 2), 122), QPoint(163, 184));

    struct Mirror { int layout; bool armor; bool inY; int sum; };
    const Mirror mirrors[] = {{0, true, false, 238}, {0, false, false, 237}, {3, true, false, 232},
                              {3, false, false, 232}, {8, true, false, 232}, {8, false, false, 232},
                              {9, true, false, 242}, {9, false, false, 242}, {4, true, true, 330},
                              {4, false, true, 328}};
    for (const Mirror& m : mirrors) {
        const auto& cat = m.armor ? gArmorLoc : gIntLoc;
        const LocDotRec& l = record(cat, m.layout, 1);
        const LocDotRec& r = record(cat, m.layout, 2);
        // Only the indexes of the right-hand list are compared, so it may be the shorter of the
        // two.
        ASSERT_LE(r.X.size(), l.X.size());
        for (size_t i = 0; i < r.X.size(); ++i) {
            // Location 2 mirrors location 1 either left-right (x becomes sum minus x) or, for
            // layout 4, top-bottom (y becomes sum minus y); for example, with sum 238, x 34 on the
            // left becomes 204 on the right.
            const QPoint want = m.inY ? QPoint(l.X[i], m.sum - l.Y[i]) : QPoint(m.sum - l.X[i], l.Y[i]);
            EXPECT_EQ(pt(r, i), want) << "layout " << m.layout << " index " << i;
        }
    }

    // Coordinate ranges over all lists of a sheet, exactly.
    struct Range { int layout; bool armor; int x0, x1, y0, y1; };
    const Range ranges[] = {{0, true, 26, 212, 17, 340},   {0, false, 54, 183, 120, 301},
                            {3, true, 16, 216, 27, 327},   {3, false, 62, 164, 87, 232},
                            {4, true, 37, 621, 62, 268},   {4, false, 141, 544, 111, 219},
                            {8, true, 16, 215, 45, 360},   {8, false, 63, 169, 26, 269},
                            {9, true, 30, 212, 19, 359},   {9, false, 49, 193, 86, 319}};
    for (const Range& rg : ranges) {
        // The sentinels are beyond any coordinate on the sheets, so the first list scanned sets
        // all four bounds.
        int x0 = 10000, x1 = -1, y0 = 10000, y1 = -1;
        for (const LocDotRec& r : rg.armor ? gArmorLoc : gIntLoc) {
            // Skips the single (0,0) placeholder; the two-point and 72-point location-5 lists of
            // layouts 8 and 9 still count toward the range.
            if (r.Layout != rg.layout || (r.Location == 5 && r.X.size() == 1 && r.X[0] == 0))
                continue;
            x0 = std::min<int>(x0, *std::min_element(r.X.begin(), r.X.end()));
            x1 = std::max<int>(x1, *std::max_element(r.X.begin(), r.X.end()));
            y0 = std::min<int>(y0, *std::min_element(r.Y.begin(), r.Y.end()));
            y1 = std::max<int>(y1, *std::max_element(r.Y.begin(), r.Y.end()));
        }
        EXPECT_EQ(QList<int>({x0, x1, y0, y1}), QList<int>({rg.x0, rg.x1, rg.y0, rg.y1}))
            << (rg.armor ? "armor" : "internal") << " layout " << rg.layout;
    }
}

// Rebuilds both dot catalogues from the position functions and requires the bytes to match the
// shipped files exactly, so any change in a position or in the writer shows up here.
TEST_F(BuiltData, TwoBuildsGiveTheSameBytes)
{
    EXPECT_EQ(writeCatalogue(catalogue::Armor, buildDotCatalogue(&zGetArmorDotPos)),
              readAll(programFile(QStringLiteral("armorloc.bin"))));
    EXPECT_EQ(writeCatalogue(catalogue::Internal, buildDotCatalogue(&zGetInternalDotPos)),
              readAll(programFile(QStringLiteral("intloc.bin"))));
}

TEST_F(BuiltData, PicturesArePngAtTheirPaintedSize)
{
    for (const QString& name : sheetPictureNames()) {
        // The pictures carry a .krp extension, but their bytes must be PNG.
        const QString path = programFile(QStringLiteral("krp/") + name + QStringLiteral(".krp"));
        const QByteArray bytes = readAll(path);
        ASSERT_TRUE(bytes.startsWith("\x89PNG")) << path.toStdString();
        QImage img;
        ASSERT_TRUE(img.loadFromData(bytes)) << path.toStdString();
        const QSize tw = sheetPictureTwips(name);
        // The expected pixel size is each twip dimension times kPixelsPerTwip, rounded to the
        // nearest whole pixel.
        EXPECT_EQ(img.size(), QSize(qRound(tw.width() * kPixelsPerTwip), qRound(tw.height() * kPixelsPerTwip)))
            << path.toStdString();
    }
}

} // namespace
