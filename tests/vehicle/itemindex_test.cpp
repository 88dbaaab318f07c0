// A long equipment list: the copy numbers, sums and slot count kept beside
// it give, step for step over random sequences of operations, exactly what
// going through the list gives (copy numbers are stored in records), and
// adding an entry to it no longer goes through the others.
#include "vehicle_fixture.h"

#include "listindex_support.h"
#include "test_support.h"

#include "core/globals.h"
#include "core/itemindex.h"
#include "core/numeric.h"
#include "core/prompt.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <utility>

using namespace korvath;
using namespace korvath::test;

namespace {

enum OddWpn : int16_t {
    TenthLaser = CatalogueSize, // energy, 0.1 t: sums that depend on their order
    OddGun,                     // ballistic, 0.3 t
    HotLaser,                   // energy, heat 9,000: four take the heat sum past 16 bits
    OddCatalogueSize
};

std::vector<WeaponRec> oddCatalogue()
{
    std::vector<WeaponRec> c = fixtureCatalogue();
    WeaponRec tenth = entry(QStringLiteral("Tenth Laser"), 0, 0.1);
    tenth.Heat = 2;
    tenth.TCWeapon = 1;
    WeaponRec odd = entry(QStringLiteral("Odd Gun"), 1, 0.3);
    odd.TCWeapon = 1;
    WeaponRec hot = entry(QStringLiteral("Hot Laser"), 0, 1.7);
    hot.Heat = 9000;
    c.insert(c.end(), {tenth, odd, hot});
    return c;
}

// Everything the item operations set, to the bit: the list as it stands,
// the values they compute, and the record of a copy. Readable: lines of
// text, doubles with every digit.
std::string stateOf(const Vehicle& v, bool readable = false)
{
    QByteArray out;
    auto put = [&out](const auto& x) { out.append(reinterpret_cast<const char*>(&x), sizeof x); };
    auto line = [&](const char* name, double value) {
        if (readable)
            out += '\n' + QByteArray(name) + ' ' + QByteArray::number(value, 'g', 17);
        else
            put(value);
    };
    for (const VhlWeaponEntry& e : v.itemList()) {
        for (int16_t field : {e.WeaponIdx, e.Instance, e.Location, e.InUse})
            readable ? void(out += QByteArray::number(field) + '/') : put(field);
        if (readable)
            out += ' ';
    }
    const std::pair<const char*, double> values[] = {
        {"energy", v.EnergyTonnage},     {"turret weapons", v.TurretWeaponTonnage},
        {"weapons", v.WeaponTonnage},    {"turret", v.TurretTonnage},
        {"second turret", v.SecTurretTonnage}, {"sponsons", v.SponsonTurretTonnage},
        {"power amplifiers", v.PowerAmpTonnage}, {"computer", v.TCTonnage},
        {"heat", v.EnergyHeat},          {"heat sinks", v.HeatSinks},
        {"heat sink tons", v.HeatSinkTonnage}, {"slots", v.NumItems}};
    for (const auto& [name, value] : values)
        line(name, value);
    Vehicle copy = v;
    BinWriter w;
    line("saved", copy.SaveData(w));
    out += readable ? "\nrecord " + w.data().toHex() : w.data();
    return out.toStdString();
}

constexpr int16_t kLocations[] = {vloc::Unallocated, 0, 1, 2, 3, vloc::MainTurret, vloc::SecondTurret,
                                  vloc::LeftSponson, vloc::RightSponson, vloc::Body};

// One random operation on a vehicle with the list given.
RandomOp<Vehicle> randomOp(std::mt19937& rng, const std::vector<VhlWeaponEntry>& list)
{
    auto pick = [&rng](int n) { return static_cast<int16_t>(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const auto n = static_cast<int16_t>(list.size());
    const int roll = pick(100);
    if (roll < 50) {
        int16_t w = pick(HotLaser);
        if (pick(40) == 0)
            w = OddCatalogueSize; // unknown
        else if (pick(100) == 0)
            w = HotLaser;
        else if (pick(3) == 0)
            w = pick(2) ? AutocannonAmmo : CargoSpace; // shares a slot
        if (pick(3) == 0) // added where it goes, as the import adds it
            return {[w, location = kLocations[pick(std::size(kLocations))]](Vehicle& v) { v.AddWeapon(w, location); },
                    true};
        return {[w](Vehicle& v) { v.AddWeapon(w); }, true};
    }
    if (roll < 66) {
        const int16_t index = pick(4) ? n - 1 : pick(n + 1);
        const int16_t location = kLocations[pick(std::size(kLocations))];
        return {[=](Vehicle& v) { v.UpdateWeaponLocation(index, location); }};
    }
    if (roll < 76) {
        const VhlWeaponEntry e = list[static_cast<size_t>(pick(n))];
        return {[e](Vehicle& v) { v.RemoveWeapon(e.WeaponIdx, e.Instance); }};
    }
    if (roll < 81) {
        const int16_t index = pick(n);
        const VhlWeaponEntry e{pick(OddCatalogueSize), static_cast<int16_t>(pick(14) - 2),
                               kLocations[pick(std::size(kLocations))], pick(4) ? kTrue : kFalse};
        return {[=](Vehicle& v) { v.UpdateWeapon(index, e); }};
    }
    if (roll >= 96 && roll <= 97 && pick(8) != 0)
        return {[](Vehicle& v) { v.CalcItemCount(); }}; // lists are rarely emptied, so that they grow long
    switch (roll) {
    case 81: case 82: case 83: return {[](Vehicle& v) { v.CalcWeaponTonnages(); }};
    case 84: case 85: case 86: return {[](Vehicle& v) { v.CalcItemCount(); }};
    case 87: return {[on = pick(2)](Vehicle& v) { v.SetTurret(on); }};
    // The second turret's location is the mast mount's too: each of them
    // mounted or removed unallocates it.
    case 88:
        if (pick(2))
            return {[on = pick(2)](Vehicle& v) { v.SetSecTurret(on); }};
        return {[on = pick(2)](Vehicle& v) { v.SetMastMount(on); }};
    case 89: case 90: return {[on = pick(2)](Vehicle& v) { v.SetSponsonTurrets(on); }};
    case 91: case 92: return {[on = pick(2)](Vehicle& v) { v.SetTargComp(on); }};
    case 93: case 94: case 95: return {[](Vehicle& v) { BinWriter w; v.SaveData(w); }}; // compacts the list
    case 96: return {[k = pick(4)](Vehicle& v) { v.SetWeaponsArraySize(k); }};
    case 97: return {[](Vehicle& v) { v.ClearWeapons(); }};
    default: return {};
    }
}

} // namespace

TEST(VehicleItemIndex, KeptBesideTheListItGivesWhatGoingThroughTheListGives)
{
    PromptScope prompts; // "Cannot add item" once the slots are taken
    for (size_t indexFrom : {size_t(0), size_t(7), size_t(40)}) {
        for (unsigned seed = 1; seed <= 4; ++seed) {
            SCOPED_TRACE(testing::Message() << "index from " << indexFrom << ", seed " << seed);
            CatalogueScope catalogue(oddCatalogue());
            std::mt19937 rng(seed);
            Vehicle indexed = newVehicle(0, 100);
            indexed.SetTurret(1);
            Vehicle plain = indexed;
            compareStepByStep(indexed, plain, indexFrom, 2000, rng, [](const Vehicle& v) { return v.itemList(); },
                              randomOp, stateOf);
        }
    }
}

// Adding to a long list, each item placed right after it is added as the
// import and the editor do, makes no pass through the list; each item made
// three or more before (for its copy number, its sums and its slot count),
// 10^9 entry visits for 32,000 items. The sums, slot count and copy numbers
// are still those a pass gives.
TEST(VehicleItemIndex, AddingToALongListMakesNoPassThroughIt)
{
    struct Case {
        const char* what;
        int16_t weapon, location;
    };
    const Case cases[] = {{"ammunition beyond the slots, to the body", AutocannonAmmo, vloc::Body},
                          {"cargo space, into the turret", CargoSpace, vloc::MainTurret},
                          {"lasers while slots are free, into the turret", MediumLaser, vloc::MainTurret}};
    const int items = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CatalogueScope catalogue;
        PromptScope prompts;
        Vehicle v = newVehicle(0, 100);
        v.SetTurret(1);
        v.MaxItems = 32000; // room for the lasers
        uint64_t passes = 0;
        for (int i = 0; i < items; ++i) {
            if (i == 100) // a long list from here
                passes = gItemListPasses;
            ASSERT_TRUE(v.AddWeapon(c.weapon)) << i;
            v.UpdateWeaponLocation(static_cast<int16_t>(v.itemList().size() - 1), c.location);
        }
        EXPECT_LE(gItemListPasses - passes, 2u);
        ASSERT_EQ(v.itemList().size(), static_cast<size_t>(items));
        EXPECT_EQ(v.itemList().back().Instance, items);

        Vehicle counted = v; // without the index: every value from a pass through the list
        counted.CalcWeaponTonnages();
        counted.CalcItemCount();
        EXPECT_EQ(v.WeaponTonnage, counted.WeaponTonnage);
        EXPECT_EQ(v.NumItems, counted.NumItems);
        v.AddWeapon(c.weapon); // the last item's sums as it was placed
        counted.AddWeapon(c.weapon);
        EXPECT_EQ(v.TurretWeaponTonnage, counted.TurretWeaponTonnage);
        EXPECT_EQ(v.TurretTonnage, counted.TurretTonnage);

        v.RemoveWeapon(c.weapon, 77);
        const uint64_t afterRemoval = gItemListPasses;
        EXPECT_TRUE(v.AddWeapon(c.weapon));
        EXPECT_EQ(v.itemList().back().Instance, 77);
        EXPECT_EQ(gItemListPasses, afterRemoval);
    }
}

// An item added where it goes (the import's way) makes the list that
// adding it and then placing it makes, with the sums and slot count a pass
// through the list gives, step for step over random sequences that refuse
// items once the slots are taken, remove some and name unknown weapon
// numbers. On a long list it is taken into the sums once; added, then
// placed, it is taken in again.
TEST(VehicleItemIndex, AnItemAddedWhereItGoesIsTheItemAddedThenPlaced)
{
    PromptScope prompts; // "Cannot add item" once the slots are taken
    for (unsigned seed = 1; seed <= 4; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        CatalogueScope catalogue(oddCatalogue());
        std::mt19937 rng(seed);
        auto pick = [&rng](int n) { return static_cast<int16_t>(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
        Vehicle atOnce = newVehicle(0, 100);
        atOnce.SetTurret(1);
        atOnce.SetSponsonTurrets(1);
        Vehicle placed = atOnce;
        for (int step = 0; step < 1500; ++step) {
            const int16_t weapon = pick(30) == 0 ? int16_t(OddCatalogueSize) : pick(HotLaser);
            const int16_t location = kLocations[pick(std::size(kLocations))];
            if (pick(8) == 0) { // a removal, alike for both
                const auto& list = atOnce.itemList();
                const VhlWeaponEntry e = list[static_cast<size_t>(pick(static_cast<int>(list.size())))];
                atOnce.RemoveWeapon(e.WeaponIdx, e.Instance);
                placed.RemoveWeapon(e.WeaponIdx, e.Instance);
                continue;
            }
            const std::string a = outcomeOf(gItemIndexFromLength, [&] { atOnce.AddWeapon(weapon, location); });
            const std::string b = outcomeOf(gItemIndexFromLength, [&] {
                if (placed.AddWeapon(weapon))
                    placed.UpdateWeaponLocation(static_cast<int16_t>(placed.itemList().size() - 1), location);
            });
            ASSERT_EQ(a, b) << "step " << step;
            Vehicle counted = placed; // its values from a pass through the list
            counted.CalcWeaponTonnages();
            counted.CalcItemCount();
            if (stateOf(atOnce) != stateOf(counted)) {
                ASSERT_EQ(stateOf(atOnce, true), stateOf(counted, true)) << "step " << step;
            }
        }
        EXPECT_GT(atOnce.itemList().size(), 20u);
    }

    CatalogueScope catalogue;
    for (const bool together : {true, false}) {
        SCOPED_TRACE(together ? "added where it goes" : "added, then placed");
        Vehicle v = newVehicle(0, 100);
        v.SetTurret(1);
        v.MaxItems = 32000;
        const int items = 1000;
        uint64_t steps = 0;
        for (int i = 0; i < items; ++i) {
            if (i == 100) // a long list from here
                steps = gItemSumSteps;
            const int16_t weapon = i % 2 ? MediumLaser : AutocannonAmmo;
            if (together) {
                ASSERT_TRUE(v.AddWeapon(weapon, vloc::MainTurret));
            } else {
                ASSERT_TRUE(v.AddWeapon(weapon));
                v.UpdateWeaponLocation(static_cast<int16_t>(v.itemList().size() - 1), vloc::MainTurret);
            }
        }
        steps = gItemSumSteps - steps;
        if (together)
            EXPECT_EQ(steps, static_cast<uint64_t>(items - 100));
        else
            EXPECT_EQ(steps, 2u * (items - 100)); // the one before placed, then the new one
    }
}

// Under a CatalogueHold (the import holds it while it builds a unit), the
// catalogue facts a long list's sums and slot count were taken with are
// compared once, and again only after events ran or the user was asked:
// adding thousands of items of many weapon numbers then compares no fact
// for each item (it compared every weapon number the list holds, twice,
// for each). A catalogue changed in place where events ran, or while a
// message stood, is still seen at the next item, in the sums and the slot
// count alike.
TEST(VehicleItemIndex, AHeldCatalogueIsComparedAgainOnlyAfterEventsOrAMessage)
{
    constexpr int kKinds = 40;
    std::vector<WeaponRec> many = fixtureCatalogue();
    for (int k = 0; k < kKinds; ++k)
        many.push_back(entry(QStringLiteral("Laser %1").arg(k), 0, 0.5));
    CatalogueScope catalogue(std::move(many));
    PromptScope prompts;
    const auto kind = [](int i) { return static_cast<int16_t>(CatalogueSize + i % kKinds); };
    // The unit's values as a pass through its list gives them.
    const auto passed = [](const Vehicle& v) {
        Vehicle counted = v;
        counted.CalcWeaponTonnages();
        counted.CalcItemCount();
        return std::pair(counted.WeaponTonnage, counted.NumItems);
    };
    const auto add = [&](Vehicle& v, int i) { ASSERT_TRUE(v.AddWeapon(kind(i))) << i; };
    const int items = 2000;

    for (const bool held : {false, true}) {
        SCOPED_TRACE(held ? "held" : "not held");
        std::optional<CatalogueHold> hold;
        if (held)
            hold.emplace();
        Vehicle v = newVehicle(0, 100);
        v.MaxItems = 32000;
        for (int i = 0; i < 100; ++i)
            add(v, i);
        const uint64_t checks = gCatalogueFactChecks;
        for (int i = 100; i < items; ++i)
            add(v, i);
        if (held)
            EXPECT_LE(gCatalogueFactChecks - checks, 2u * kKinds);
        else
            EXPECT_GE(gCatalogueFactChecks - checks, static_cast<uint64_t>(items - 100) * kKinds);
        EXPECT_EQ(std::pair(v.WeaponTonnage, v.NumItems), passed(v));
    }

    // Changed in place, where events ran and where a message stood.
    class ChangingPrompt final : public UserPrompt {
    public:
        Answer message(Icon, const QString&, const QString&, Buttons) override
        {
            gWeapons[static_cast<size_t>(CatalogueSize + 1)].Tonnage += 0.25;
            return Answer::Ok;
        }
    } changing;
    const std::function<void()> changes[] = {
        [] {
            gWeapons[static_cast<size_t>(CatalogueSize)].Tonnage += 0.5;
            zDoEvents();
        },
        [&] {
            ScopedPrompt scope(&changing);
            prompt().message(UserPrompt::Icon::Information, QStringLiteral("Note"), QStringLiteral("A message"));
        },
        [] {
            gWeapons[static_cast<size_t>(CatalogueSize + 2)].Name = QStringLiteral("Cargo Space");
            zDoEvents();
        },
    };
    const CatalogueHold hold;
    Vehicle v = newVehicle(0, 100);
    v.MaxItems = 32000;
    for (int i = 0; i < 200; ++i)
        add(v, i);
    for (size_t c = 0; c < std::size(changes); ++c) {
        SCOPED_TRACE(testing::Message() << "change " << c);
        changes[c]();
        add(v, static_cast<int>(c));
        EXPECT_EQ(std::pair(v.WeaponTonnage, v.NumItems), passed(v));
    }
}
