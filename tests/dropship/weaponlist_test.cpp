// The dropship's weapon list: copy numbers, the tree handed to the window,
// and the failures that leave the list as it was.
#include "dropship/dropship.h"

#include "core/navalcatalogue.h"

#include <gtest/gtest.h>
#include <stdexcept>

using namespace korvath;
using namespace korvath::dropship;

namespace {

// Records the last tree handed to the window and counts the calls, so a test can see both what was
// shown and how often.
class FakeWindow : public DropshipEditorLink {
public:
    std::vector<DSLocationNode> tree;
    int calls = 0;
    void showSelectedWeapons(const std::vector<DSLocationNode>& t) override
    {
        tree = t;
        ++calls;
    }
};

class WeaponList : public ::testing::Test {
protected:
    // Saves the global catalogue and replaces it with eight entries named "Weapon 0" to "Weapon
    // 7". Valid indices are then 0 to 7. It also attaches the fake window that
    // UpdateSelectedWeapons needs. TearDown puts the saved catalogue back.
    void SetUp() override
    {
        saved_ = gNavalWeapons;
        gNavalWeapons.clear();
        for (int i = 0; i < 8; ++i) {
            NavalWeaponRec w;
            w.Name = QStringLiteral("Weapon %1").arg(i);
            gNavalWeapons.push_back(w);
        }
        ds.frm = &window;
    }
    void TearDown() override { gNavalWeapons = saved_; }

    Dropship ds;
    FakeWindow window;

private:
    std::vector<NavalWeaponRec> saved_;
};

TEST_F(WeaponList, CopiesAreNumberedPerWeapon)
{
    EXPECT_TRUE(ds.AddWeapon(5));
    ASSERT_EQ(ds.weapons().size(), 1u);
    // The second field counts copies per catalogue index: the second weapon 5 gets 2 and the first
    // weapon 3 gets 1. Adding a weapon leaves WeaponTonnage at 0.
    EXPECT_EQ(ds.weapons()[0], (DSWeaponEntry{5, 1, -1, -1}));
    EXPECT_TRUE(ds.AddWeapon(5));
    EXPECT_TRUE(ds.AddWeapon(3));
    ASSERT_EQ(ds.weapons().size(), 3u);
    EXPECT_EQ(ds.weapons()[1], (DSWeaponEntry{5, 2, -1, -1}));
    EXPECT_EQ(ds.weapons()[2], (DSWeaponEntry{3, 1, -1, -1}));
    EXPECT_EQ(ds.WeaponTonnage, 0);
}

TEST_F(WeaponList, TreeShowsTheUnallocatedWeapons)
{
    ds.UpdateSelectedWeapons();
    EXPECT_EQ(window.calls, 1);
    // A new design holds one blank entry, yet the tree it shows has no node.
    EXPECT_TRUE(window.tree.empty()) << "a new design shows no node";

    ds.AddWeapon(5);
    ds.AddWeapon(5);
    ds.AddWeapon(3);
    ds.UpdateSelectedWeapons();
    const std::vector<DSLocationNode> first = window.tree;
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(first[0].text, QStringLiteral("Unallocated"));
    // Each weapon node's key is "w<index>-<copy>" and its text is the catalogue name with
    // "(#copy)".
    EXPECT_EQ(first[0].weapons, (std::vector<DSWeaponNode>{{QStringLiteral("w5-1"), QStringLiteral("Weapon 5 (#1)")},
                                                             {QStringLiteral("w5-2"), QStringLiteral("Weapon 5 (#2)")},
                                                             {QStringLiteral("w3-1"), QStringLiteral("Weapon 3 (#1)")}}));
    ds.UpdateSelectedWeapons();
    EXPECT_EQ(window.tree, first) << "a second refresh gives the same tree";
}

TEST_F(WeaponList, FailuresLeaveTheListAsItWas)
{
    ds.AddWeapon(2);
    // Index 8 equals the catalogue's size, so it throws, and so does -1. The list keeps its single
    // entry.
    EXPECT_THROW(ds.AddWeapon(8), std::out_of_range);
    EXPECT_THROW(ds.AddWeapon(-1), std::out_of_range);
    EXPECT_EQ(ds.weapons().size(), 1u);

    gNavalWeapons.clear();
    Dropship fresh;
    EXPECT_THROW(fresh.AddWeapon(0), std::out_of_range) << "an empty catalogue holds no weapon";

    Dropship alone;
    // Refreshing without an attached window throws logic_error.
    EXPECT_THROW(alone.UpdateSelectedWeapons(), std::logic_error) << "a design without a window";
}

TEST_F(WeaponList, AnEntryTheCatalogueLostStopsTheTreeWhereItWas)
{
    ds.AddWeapon(1);
    ds.AddWeapon(7);
    gNavalWeapons.resize(5);
    // Weapon 7 is past the shrunken catalogue. The window still received the tree built up to that
    // entry: one node holding only weapon 1.
    EXPECT_THROW(ds.UpdateSelectedWeapons(), std::out_of_range);
    ASSERT_EQ(window.tree.size(), 1u);
    EXPECT_EQ(window.tree[0].weapons.size(), 1u);
}

} // namespace
