// A long item list: the copy numbers and sums kept beside the working list,
// and the omni configuration's list grown with it, give step for step over
// random sequences of operations exactly what going through the list gives
// (copy numbers are stored in records); adding to it no longer goes through
// the list.
#include "fighter_fixture.h"

#include "listindex_support.h"
#include "test_support.h"

#include "core/numeric.h"

#include <gtest/gtest.h>

#include <random>
#include <stdexcept>

using namespace korvath;
using namespace korvath::test;

namespace {

enum OddWpn : int16_t {
    kTenthLaser = kFixtureCount, // energy, 0.1 t: sums that depend on their order
    kHotLaser,                   // energy, heat 9,000: four take the heat sums past 16 bits
    kOddCatalogueSize
};

std::vector<WeaponRec> oddCatalogue()
{
    std::vector<WeaponRec> c = fixtureCatalogue();
    c.push_back(fixtureWeapon("Tenth Laser", 0, 0.1, 2, 1, 1, 2, 3, 1000, 1));
    c.push_back(fixtureWeapon("Hot Laser", 0, 1.7, 9000, 1, 1, 2, 3, 1000, 0));
    return c;
}

// The working list entry by entry, blank entries too.
std::vector<FtrWeaponEntry> workingList(const Fighter& f)
{
    std::vector<FtrWeaponEntry> out;
    for (int16_t i = 0;; ++i) {
        try {
            f.SetFighterWeaponIdxGlobal(i);
        } catch (const std::out_of_range&) {
            return out;
        }
        out.push_back(gCurFtrWeapon);
    }
}

// Everything the item operations set: the working list, the values they
// compute, and of an omni fighter every configuration's values and (in its
// record) lists. Readable: lines of text, doubles with every digit.
std::string stateOf(Fighter& f, bool readable)
{
    QByteArray out;
    auto value = [&](double v) {
        out += readable ? ' ' + QByteArray::number(v, 'g', 17) : QByteArray(reinterpret_cast<const char*>(&v), sizeof v);
    };
    for (const FtrWeaponEntry& e : workingList(f))
        for (int16_t field : {e.WeaponIdx, e.Instance, e.BaseConfig, e.InUse, e.CritSlot, e.Location})
            value(field);
    out += "\nvalues";
    for (double v : {double(f.EnergyHeat), f.EnergyTonnage, double(f.WeaponHeat), f.WeaponTonnage,
                     double(f.HeatSinks), double(f.HeatSinkTonnage), f.PowerAmpTonnage, f.TCTonnage})
        value(v);
    if (f.isOmni()) {
        for (int16_t c = 0; c < kOmniConfigs; ++c) {
            out += "\nconfiguration";
            for (int16_t i = 0; i <= 6; ++i)
                value(f.GetOmniData(i, c));
            for (int16_t i = 7; i <= 10; ++i)
                value(f.GetOmniData2(i, c));
        }
        BinWriter w; // an omni record holds the lists as they stand
        value(f.SaveData(w));
        out += readable ? "\nrecord " + w.data().toHex() : w.data();
    }
    return out.toStdString();
}

RandomOp<Fighter> randomOp(std::mt19937& rng, const std::vector<FtrWeaponEntry>& list)
{
    auto pick = [&rng](int n) { return static_cast<int16_t>(std::uniform_int_distribution<int>(0, n - 1)(rng)); };
    const auto n = static_cast<int16_t>(list.size());
    const int roll = pick(100);
    if (roll < 50) {
        int16_t w = pick(kHotLaser);
        if (pick(40) == 0)
            w = pick(2) ? kOddCatalogueSize : -1; // unknown
        else if (pick(100) == 0)
            w = kHotLaser;
        else if (pick(3) == 0)
            w = kACAmmo;
        return {[w](Fighter& f) { f.AddWeapon(w); }, true};
    }
    if (roll < 66) {
        const int16_t index = pick(4) ? n - 1 : pick(n + 1);
        const int16_t location = pick(9) - 1; // 4 and 5 are no location
        const int16_t slot = pick(7) - 1;
        return {[=](Fighter& f) { f.UpdateWeaponLocation(index, location, slot); }};
    }
    if (roll < 76) {
        const FtrWeaponEntry e = list[static_cast<size_t>(pick(n))];
        return {[e](Fighter& f) { f.RemoveWeapon(e.WeaponIdx, e.Instance); }};
    }
    if (roll < 82) {
        const int16_t index = pick(n + 1);
        const FtrWeaponEntry e{pick(kOddCatalogueSize + 1), static_cast<int16_t>(pick(14) - 2), pick(2) ? kTrue : kFalse,
                               pick(4) ? kTrue : kFalse,     static_cast<int16_t>(pick(4) - 1),
                               static_cast<int16_t>(pick(5) - 1)};
        const OmniConfig config = pick(3) ? OmniConfig{} : OmniConfig{pick(kOmniConfigs)};
        return {[=](Fighter& f) {
            gCurFtrWeapon = e;
            f.UpdateWeapon(index, config);
        }};
    }
    if (roll >= 96 && pick(8) != 0)
        return {[](Fighter& f) { f.CalcWeaponTonnages(); }}; // lists are rarely emptied, so that they grow long
    switch (roll) {
    case 82: case 83: case 84: return {[](Fighter& f) { f.CalcWeaponTonnages(); }};
    case 85: case 86: return {[on = pick(2)](Fighter& f) { f.SetTCStatus(on); }};
    case 87: case 88: return {[type = pick(2)](Fighter& f) { f.SetArmorType(type); }};
    case 89: case 90: return {[](Fighter& f) { BinWriter w; f.SaveData(w); }}; // compacts a working list
    case 91: case 92: return {[c = pick(kOmniConfigs)](Fighter& f) { f.ChangeOmniConfig(c); }};
    case 93: return {[](Fighter& f) { f.UpdateCurrentConfigData(); }};
    case 94: return {[type = pick(3)](Fighter& f) { f.SetType(type); }};
    case 96: return {[k = pick(4)](Fighter& f) { f.SetWeaponsArraySize(k); }};
    case 97: return {[k = pick(4), c = pick(kOmniConfigs)](Fighter& f) { f.SetWeaponsArraySize(k, c); }};
    case 98: return {[](Fighter& f) { f.ClearWeapons(); }};
    default: return {};
    }
}

} // namespace

TEST(FighterItemIndex, KeptBesideTheListItGivesWhatGoingThroughTheListGives)
{
    PromptScope prompts;
    struct Design {
        const char* what;
        int16_t type, tonnage;
    };
    const Design designs[] = {{"conventional", ftrtype::Conventional, 40},
                              {"aerospace", ftrtype::Aerospace, 60},
                              {"omni", ftrtype::Omni, 80}};
    for (const Design& d : designs) {
        for (size_t indexFrom : {size_t(0), size_t(6), size_t(40)}) {
            for (unsigned seed = 1; seed <= 3; ++seed) {
                SCOPED_TRACE(testing::Message() << d.what << ", index from " << indexFrom << ", seed " << seed);
                CatalogueScope catalogue(oddCatalogue());
                std::mt19937 rng(seed);
                Fighter indexed, plain;
                for (Fighter* f : {&indexed, &plain}) {
                    newDesign(*f, d.type, d.tonnage, 5);
                    f->SetTCStatus(1);
                }
                compareStepByStep(indexed, plain, indexFrom, 2000, rng, workingList, randomOp, stateOf);
            }
        }
    }
}

// Adding to a long list, each item placed right after it is added as the
// import and the editor do, makes no pass through the list, for an omni
// fighter's configuration list too. Before, the n-th copy of an item cost n
// passes for its copy number alone: 12,800 copies of a line's ammunition
// took two minutes.
TEST(FighterItemIndex, AddingToALongListMakesNoPassThroughIt)
{
    struct Case {
        const char* what;
        int16_t type, config, weapon;
    };
    const Case cases[] = {{"aerospace, ammunition", ftrtype::Aerospace, 0, kACAmmo},
                          {"conventional, lasers", ftrtype::Conventional, 0, kMediumLaser},
                          {"omni base, lasers", ftrtype::Omni, 0, kMediumLaser},
                          {"omni Alpha, ammunition", ftrtype::Omni, 2, kACAmmo}};
    const int items = 4000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CatalogueScope catalogue;
        Fighter f;
        newDesign(f, c.type, 50, 5);
        f.SetTCStatus(1);
        if (c.config != 0)
            f.ChangeOmniConfig(c.config);
        uint64_t passes = 0;
        for (int i = 0; i < items; ++i) {
            if (i == 100) // a long list from here
                passes = gItemListPasses;
            ASSERT_TRUE(f.AddWeapon(c.weapon)) << i;
            f.UpdateWeaponLocation(static_cast<int16_t>(i), ftrloc::Nose, 1);
        }
        EXPECT_LE(gItemListPasses - passes, 2u);

        // Every value as a pass through the list gives it.
        const std::string kept = stateOf(f, true);
        f.CalcWeaponTonnages();
        EXPECT_EQ(kept, stateOf(f, true));
        const std::vector<FtrWeaponEntry> list = workingList(f);
        ASSERT_EQ(list.size(), static_cast<size_t>(items));
        for (int i = 0; i < items; ++i)
            ASSERT_EQ(list[static_cast<size_t>(i)].Instance, i + 1);
    }
}
