// The fighter's item lists, the transfer record and the targeting computer.
#include "fighter_fixture.h"

#include "test_support.h"

#include "core/errorreport.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

class FighterWeapons : public ::testing::Test {
protected:
    // SetUp runs before every test body, so each test starts from a newly made design of 50 tons,
    // thrust 5, with nothing carried over from the test before it.
    void SetUp() override { newDesign(f, 1, 50, 5); }
    // Declared before f, so the catalogue scope is built before the fighter and destroyed after
    // it.
    CatalogueScope catalogue;
    Fighter f;
};

TEST_F(FighterWeapons, AddingFillsTheEmptyEntryThenAppends)
{
    // An empty list holds one blank entry, and the first add overwrites it instead of appending,
    // which is why the count goes from 0 to 1.
    EXPECT_TRUE(f.AddWeapon(kMediumLaser));
    EXPECT_EQ(f.WeaponCount(), 1);
    // The second argument picks an omni configuration's list, so the working list keeps one entry
    // and the next add appends at index 1.
    f.SetWeaponsArraySize(0, 3); // unrelated list, to show the working list is its own
    EXPECT_TRUE(f.AddWeapon(kLargeLaser));
    EXPECT_EQ(f.WeaponCount(), 2);
    const auto e = entries(f);
    // A new item is copy 1, not a base item, with slot and location both -1 (unallocated).
    EXPECT_EQ(e[0], (FtrWeaponEntry{kMediumLaser, 1, 0, -1, -1, -1}));
    EXPECT_EQ(e[1], (FtrWeaponEntry{kLargeLaser, 1, 0, -1, -1, -1}));
    // The totals are a medium laser's 1 ton and 3 heat plus a large laser's 5 tons and 8 heat: 6
    // tons and 11 heat.
    EXPECT_EQ(f.WeaponTonnage, 6);
    EXPECT_EQ(f.WeaponHeat, 11);
}

TEST_F(FighterWeapons, CopyNumbersReuseTheLowestFreeNumber)
{
    for (int i = 0; i < 3; ++i)
        f.AddWeapon(kMediumLaser);
    // After removing copy 2 of three, copies 1 and 3 remain, so the next add takes the free number
    // 2 but is appended at the end (index 2); the add after that takes 4.
    f.RemoveWeapon(kMediumLaser, 2);
    auto e = entries(f);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].Instance, 1);
    EXPECT_EQ(e[1].Instance, 3);
    f.AddWeapon(kMediumLaser);
    e = entries(f);
    ASSERT_EQ(e.size(), 3u);
    EXPECT_EQ(e[2].Instance, 2);
    f.AddWeapon(kMediumLaser);
    EXPECT_EQ(entries(f)[3].Instance, 4);
    EXPECT_EQ(f.WeaponTonnage, 4);
}

TEST_F(FighterWeapons, CargoByExactNameGoesInside)
{
    // Only the exact catalogue name places an item inside: cargo space goes to Internal with slot
    // -1, while the cargo net stays unallocated and is the one counted.
    f.AddWeapon(kCargoSpace);
    f.AddWeapon(kCargoNet);
    const auto e = entries(f);
    EXPECT_EQ(e[0].Location, ftrloc::Internal);
    EXPECT_EQ(e[0].CritSlot, -1);
    EXPECT_EQ(e[1].Location, ftrloc::Unallocated);
    EXPECT_EQ(f.WcUnallocatedWeapons(), 1);
}

TEST_F(FighterWeapons, UnknownWeaponNumbersAreRefusedAndCountForNothing)
{
    // kFixtureCount is one past the last catalogue number, and -1 is negative; both adds fail and
    // leave the blank list alone.
    EXPECT_FALSE(f.AddWeapon(kFixtureCount));
    EXPECT_FALSE(f.AddWeapon(-1));
    EXPECT_EQ(f.WeaponCount(), 0);

    // A list read from a record may hold a number the catalogue lacks.
    f.SetWeaponsArraySize(1);
    // A size bound of 1 means indexes 0 and 1; each entry is staged in the transfer record and
    // then written with UpdateWeapon, mimicking a record read.
    gCurFtrWeapon = {kLargeLaser, 1, 0, -1, 0, 0};
    f.UpdateWeapon(0);
    gCurFtrWeapon = {500, 1, 0, -1, 0, 0};
    f.UpdateWeapon(1);
    f.SetTCStatus(1);
    // Number 500 adds no tons or heat, so the totals are the large laser's 5 and 8, and the
    // targeting computer costs 1 ton.
    f.CalcWeaponTonnages();
    EXPECT_EQ(f.WeaponTonnage, 5);
    EXPECT_EQ(f.WeaponHeat, 8);
    EXPECT_EQ(f.TCTonnage, 1);
    // The unknown entry is also left out of the selected tree, which holds one group with only the
    // large laser.
    const auto tree = f.SelectedWeaponNodes();
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].items.size(), 1u);
}

TEST_F(FighterWeapons, RemovingTheLastItemLeavesTheEmptyList)
{
    f.AddWeapon(kMediumLaser);
    f.RemoveWeapon(kMediumLaser, 1);
    EXPECT_EQ(f.WeaponCount(), 0);
    EXPECT_EQ(f.WeaponTonnage, 0);
    // The all-9 record shows whether anything was written: on the blank list
    // SetFighterWeaponGlobal returns 0 and copies nothing out.
    gCurFtrWeapon = {9, 9, 9, 9, 9, 9};
    EXPECT_EQ(f.SetFighterWeaponGlobal(0), 0);
    EXPECT_EQ(gCurFtrWeapon, (FtrWeaponEntry{9, 9, 9, 9, 9, 9}));
    f.RemoveWeapon(kMediumLaser, 7); // absent: nothing
    EXPECT_EQ(f.WeaponCount(), 0);
}

TEST_F(FighterWeapons, SetWeaponsArraySizeGivesBlankEntries)
{
    f.AddWeapon(kMediumLaser);
    // A bound of -1 or 0 both leave a single blank entry at index 0 and nothing counted; index 1
    // is then out of range.
    for (int16_t bound : {-1, 0}) {
        f.SetWeaponsArraySize(bound);
        EXPECT_EQ(f.WeaponCount(), 0);
        gCurFtrWeapon = {};
        f.SetFighterWeaponIdxGlobal(0);
        EXPECT_EQ(gCurFtrWeapon, FtrWeaponEntry{});
        EXPECT_THROW(f.SetFighterWeaponIdxGlobal(1), std::out_of_range);
    }
    // Bound 2 gives indexes 0 to 2, all blank; index 3 throws.
    f.SetWeaponsArraySize(2);
    f.SetFighterWeaponIdxGlobal(2);
    EXPECT_EQ(gCurFtrWeapon, FtrWeaponEntry{});
    EXPECT_THROW(f.UpdateWeapon(3), std::out_of_range);
    // A configuration outside 0 to 5 does nothing and counts nothing.
    f.SetWeaponsArraySize(4, 6);
    f.UpdateWeapon(9, -1);
    EXPECT_EQ(f.WeaponCount(6), 0);
    EXPECT_EQ(f.SetFighterWeaponGlobal(0, 7), 0);
}

TEST_F(FighterWeapons, TransferLookups)
{
    // After these steps the list is laser, ammo copy 2, ammo copy 3, ammo copy 1, since removing
    // copy 1 frees its number and the re-add appends it.
    f.AddWeapon(kACAmmo);
    f.AddWeapon(kMediumLaser);
    f.AddWeapon(kACAmmo);
    f.AddWeapon(kACAmmo);
    f.RemoveWeapon(kACAmmo, 1);
    f.AddWeapon(kACAmmo); // copy 1 again, now last in the list

    // Copy 3 sits at index 2, which is what the lookup returns; copy 9 is absent, so the result is
    // -1 and the record stays blank.
    EXPECT_EQ(f.SetFighterWeaponRefGlobal(kACAmmo, 3), 2);
    EXPECT_EQ(gCurFtrWeapon.Instance, 3);
    gCurFtrWeapon = {};
    EXPECT_EQ(f.SetFighterWeaponRefGlobal(kACAmmo, 9), -1);
    EXPECT_EQ(gCurFtrWeapon, FtrWeaponEntry{});

    // Ammunition ordinals count from 1 in list order, not by copy number.
    f.SetFighterAmmoGlobal(1, kACAmmo);
    // Ordinal 1 is the first ammunition in list order, copy 2, and ordinal 3 is copy 1.
    EXPECT_EQ(gCurFtrWeapon.Instance, 2);
    f.SetFighterAmmoGlobal(3, kACAmmo);
    EXPECT_EQ(gCurFtrWeapon.Instance, 1);
    f.SetFighterAmmoGlobal(4, kACAmmo); // none: unchanged
    EXPECT_EQ(gCurFtrWeapon.Instance, 1);

    // Index 1 holds ammo copy 2.
    EXPECT_EQ(f.SetFighterWeaponGlobal(1), 1);
    EXPECT_EQ(gCurFtrWeapon.WeaponIdx, kACAmmo);
}

TEST_F(FighterWeapons, WriteBackThroughTheTransferRecord)
{
    f.AddWeapon(kMediumLaser);
    f.AddWeapon(kLargeLaser);
    // A read, edit, write round trip: index 1 is copied out to the record, its place changed, then
    // written back whole.
    f.SetFighterWeaponGlobal(1);
    FtrWeaponEntry e = gCurFtrWeapon;
    e.Location = 2;
    e.CritSlot = 4;
    gCurFtrWeapon = e;
    f.UpdateWeapon(1);
    EXPECT_EQ(entries(f)[1], e);
    // UpdateWeaponLocation sets location and slot together; with both items placed, nothing is
    // unallocated, and index 2 lies past the end.
    f.UpdateWeaponLocation(0, 3, 1);
    EXPECT_EQ(entries(f)[0].Location, 3);
    EXPECT_EQ(entries(f)[0].CritSlot, 1);
    EXPECT_EQ(f.WcUnallocatedWeapons(), 0);
    EXPECT_THROW(f.UpdateWeaponLocation(2, 0, 0), std::out_of_range);
}

TEST_F(FighterWeapons, TargetingComputerTakesSlotZeroOfItsLocation)
{
    // The items go to (1,0), (1,1), (0,0) and (0,3); only the items in slot 0 of the computer's
    // location are displaced.
    const std::pair<int16_t, int16_t> places[] = {{1, 0}, {1, 1}, {0, 0}, {0, 3}};
    for (size_t i = 0; i < std::size(places); ++i) {
        f.AddWeapon(kMediumLaser);
        f.UpdateWeaponLocation(static_cast<int16_t>(i), places[i].first, places[i].second);
    }
    // Setting the location frees slot 0 even before the computer is switched on, so item 0 is put
    // back there to show that switching on frees it again.
    f.SetTCLocation(1);
    EXPECT_EQ(entries(f)[0].Location, -1); // SetTCLocation frees slot 0 too
    f.UpdateWeaponLocation(0, 1, 0);

    f.SetTCStatus(1);
    EXPECT_EQ(f.HasTC, kTrue);
    EXPECT_EQ(f.GetTCStatus(), kTrue);
    auto e = entries(f);
    EXPECT_EQ(e[0].Location, -1);
    EXPECT_EQ(e[1].Location, 1);
    EXPECT_EQ(e[2].Location, 0);

    // Moving the computer to location 0 frees item 2 at (0,0), resetting its slot to -1; item 3 in
    // slot 3 stays, and item 1 keeps slot 1 of location 1.
    f.SetTCLocation(0);
    e = entries(f);
    EXPECT_EQ(e[2].Location, -1);
    EXPECT_EQ(e[2].CritSlot, -1);
    EXPECT_EQ(e[3].Location, 0);
    EXPECT_EQ(e[1].Location, 1);

    // Switching off clears both the flag and the computer's tonnage.
    f.SetTCStatus(0);
    EXPECT_EQ(f.HasTC, 0);
    EXPECT_EQ(f.TCTonnage, 0);
}

TEST_F(FighterWeapons, TargetingComputerLeavesTheBlankEntryBlank)
{
    // An empty list's blank entry sits at location 0, slot 0.
    f.SetTCLocation(0);
    f.SetTCStatus(1);
    gCurFtrWeapon = {1, 1, 1, 1, 1, 1};
    // Even with the computer on at (0,0), the blank entry reads back as an all-default record.
    f.SetFighterWeaponIdxGlobal(0);
    EXPECT_EQ(gCurFtrWeapon, FtrWeaponEntry{});
}

TEST_F(FighterWeapons, CheckValidRemoveRefusesBaseItemsOnly)
{
    Fighter omni;
    // Items added while an omni design is in its base configuration become base items; after
    // switching to configuration 1 they do not.
    newDesign(omni, 2, 50, 5);
    omni.AddWeapon(kMediumLaser); // in Base: a base item
    omni.ChangeOmniConfig(1);
    omni.AddWeapon(kMediumLaser);
    // Only the base copy is refused; a copy added later, or a weapon not in the list at all, may
    // be removed.
    EXPECT_FALSE(omni.CheckValidRemove(kMediumLaser, 1));
    EXPECT_TRUE(omni.CheckValidRemove(kMediumLaser, 2));
    EXPECT_TRUE(omni.CheckValidRemove(kLargeLaser, 1));
    const auto e = entries(omni);
    EXPECT_EQ(e[0].BaseConfig, kTrue);
    EXPECT_EQ(e[1].BaseConfig, 0);

    f.AddWeapon(kMediumLaser); // an aerospace fighter has no base items
    EXPECT_EQ(entries(f)[0].BaseConfig, 0);
}

TEST_F(FighterWeapons, SelectedTreeGroupsByLocationAndSortsByName)
{
    FakeEditorLink link;
    f.frm = &link;
    f.AddWeapon(kMediumLaser);
    f.AddWeapon(kCargoSpace);
    f.AddWeapon(kAutocannon);
    f.AddWeapon(kMediumLaser);
    // Moves the second medium laser (index 3) to location 0, leaving one laser and the autocannon
    // unallocated and the cargo space inside.
    f.UpdateWeaponLocation(3, 0, 0);
    f.UpdateSelectedWeapons();
    ASSERT_EQ(link.tree.size(), 3u);
    EXPECT_EQ(link.tree[0].text, "Not Allocated");
    ASSERT_EQ(link.tree[0].items.size(), 2u);
    // Keys are "w", catalogue number, "-", copy number; within a group items sort by name, so the
    // autocannon comes before the medium laser.
    EXPECT_EQ(link.tree[0].items[0], (SelectedItemNode{"w2-1", "Autocannon/5 (#1)"}));
    EXPECT_EQ(link.tree[0].items[1], (SelectedItemNode{"w0-1", "Medium Laser (#1)"}));
    EXPECT_EQ(link.tree[1].text, "Nose");
    EXPECT_EQ(link.tree[1].items[0].key, "w0-2");
    EXPECT_EQ(link.tree[2].text, "Internal");

    Fighter headless;
    headless.UpdateSelectedWeapons(); // no window: nothing to do
    EXPECT_TRUE(headless.SelectedWeaponNodes().empty());
}

// Writes a whole list (the working list, or an omni configuration's) through
// the transfer record, as the record reader does.
void putList(Fighter& f, const std::vector<FtrWeaponEntry>& list, OmniConfig config = std::nullopt)
{
    // The size argument is the highest index, so a three-entry list passes 2; the record must be
    // set before each UpdateWeapon, which reads it.
    f.SetWeaponsArraySize(static_cast<int16_t>(list.size() - 1), config);
    for (size_t i = 0; i < list.size(); ++i) {
        gCurFtrWeapon = list[i];
        f.UpdateWeapon(static_cast<int16_t>(i), config);
    }
}

QStringList logLines(const QString& path)
{
    QFile f(path);
    // A log that was never written cannot be opened and gives an empty list.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Splitting on CRLF and dropping empty pieces keeps a trailing line end from adding an empty
    // line.
    return QString::fromLatin1(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
}

// Writes the log into a scratch file for the fixture's lifetime.
class LogScope {
public:
    // dir is declared before path, so the scratch directory exists when path is built, and the
    // constructor body runs after both.
    LogScope() { gLogFile() = path; }
    ~LogScope() { gLogFile().clear(); }
    ScratchProgramDir dir;
    const QString path = dir.file(QStringLiteral("test.log"));
};

// An item stored where the editor can neither list nor move it (a code no
// location has, or the internal location for anything but cargo) is made
// unallocated, with a log line naming it; every other place stays.
TEST_F(FighterWeapons, MisplacedItemsBecomeUnallocatedWithALogLine)
{
    LogScope log;
    f.Name = QStringLiteral("Tern");
    const struct {
        int16_t weapon;
        int16_t location;
        int16_t slot;
        bool kept;
    } cases[] = {
        {kMediumLaser, -1, -1, true}, {kMediumLaser, 0, 2, true},   {kLargeLaser, 1, 0, true},
        {kACAmmo, 2, 5, true},        {kACAmmo, 3, 1, true},        {kCargoSpace, 6, -1, true},
        {kMediumLaser, 6, -1, false}, {kACAmmo, 6, 0, false},       {kCargoNet, 6, -1, false}, // "Cargo" only, exact case
        {kLargeLaser, 4, 0, false},   {kLargeLaser, 5, 0, false},   {kAutocannon, 7, 0, false},
        {kAutocannon, 99, 0, false},  {kHeatSink, -2, 0, false},
    };
    std::vector<FtrWeaponEntry> stored;
    std::vector<FtrWeaponEntry> expected;
    std::vector<MisplacedItem> moved;
    for (const auto& c : cases) {
        // Computed before push_back, so each entry's copy number equals its 1-based position; the
        // log texts name copies 7 and 13 because of this.
        const auto copy = static_cast<int16_t>(stored.size() + 1);
        stored.push_back({c.weapon, copy, 0, -1, c.slot, c.location});
        // A moved entry keeps its weapon and copy but gets slot and location -1.
        expected.push_back(c.kept ? stored.back() : FtrWeaponEntry{c.weapon, copy, 0, -1, -1, -1});
        if (!c.kept)
            moved.push_back({c.weapon, copy, c.location});
    }
    putList(f, stored);
    EXPECT_EQ(f.UnallocateMisplacedItems(), moved);
    EXPECT_EQ(entries(f), expected);
    // The first case is already unallocated, so the count is 1 plus the 8 moved entries: 9.
    EXPECT_EQ(f.WcUnallocatedWeapons(), 1 + static_cast<int>(moved.size()));

    const QStringList lines = logLines(log.path);
    ASSERT_EQ(lines.size(), static_cast<qsizetype>(moved.size()));
    EXPECT_EQ(lines[0], QStringLiteral("Open Fighter: 'Medium Laser (#7)' of 'Tern' is not allocated: location 6 "
                                       "(internal) holds only cargo."));
    EXPECT_EQ(lines[6],
              QStringLiteral("Open Fighter: 'Autocannon/5 (#13)' of 'Tern' is not allocated: location 99 is unknown."));

    // Nothing left to move: no more lines.
    EXPECT_TRUE(f.UnallocateMisplacedItems().empty());
    EXPECT_EQ(logLines(log.path).size(), lines.size());
}

// An omni fighter's configurations are mended too, so that switching to one
// never brings a misplaced item back; an item in several lists is named once.
TEST_F(FighterWeapons, MisplacedItemsOfEveryOmniConfigurationAreNamedOnce)
{
    LogScope log;
    Fighter g;
    newDesign(g, ftrtype::Omni, 50, 5);
    const FtrWeaponEntry baseLaser{kMediumLaser, 1, -1, -1, -1, ftrloc::Internal};
    const FtrWeaponEntry alphaLaser{kLargeLaser, 1, 0, -1, 0, 9};
    const FtrWeaponEntry cargo{kCargoSpace, 1, -1, -1, -1, ftrloc::Internal};
    // Configuration 0 holds the base laser and cargo; configuration 2 and the working list also
    // carry the large laser at location 9.
    putList(g, {baseLaser, cargo}, 0);
    putList(g, {baseLaser, cargo, alphaLaser}, 2);
    putList(g, {baseLaser, cargo, alphaLaser});
    // The base laser is placed inside but is not cargo, and location 9 is unknown; each is
    // reported once although it appears in several lists.
    EXPECT_EQ(g.UnallocateMisplacedItems(),
              (std::vector<MisplacedItem>{{kMediumLaser, 1, ftrloc::Internal}, {kLargeLaser, 1, 9}}));
    FtrWeaponEntry laser = baseLaser;
    laser.Location = ftrloc::Unallocated;
    FtrWeaponEntry large = alphaLaser;
    large.Location = ftrloc::Unallocated;
    // Being moved resets the slot as well, from 0 to -1.
    large.CritSlot = -1;
    EXPECT_EQ(entries(g, 0), (std::vector<FtrWeaponEntry>{laser, cargo}));
    EXPECT_EQ(entries(g, 2), (std::vector<FtrWeaponEntry>{laser, cargo, large}));
    EXPECT_EQ(entries(g), entries(g, 2));
    // One log line for each reported item, not one per list.
    EXPECT_EQ(logLines(log.path).size(), 2);
}

} // namespace
