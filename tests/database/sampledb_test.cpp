// The sample database the build puts beside the program: every kind of
// unit is there, and every design passes the checks an editor runs before
// it saves.
#include "database/database.h"
#include "database/sampledb.h"

#include "core/loaders.h"

#include "filebytes.h"
#include "test_support.h"

#include <QDir>
#include <gtest/gtest.h>

#include <set>

namespace korvath {
namespace {

class SampleDatabaseTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureCoreApp();
        setProgramDir(QStringLiteral(KORVATH_PROGRAM_DIR));
        ASSERT_EQ(zLoadWeapons(), kTrue);
        ASSERT_TRUE(db.open(test::builtSampleDatabase()));
        EXPECT_TRUE(prompts.fake.shown.empty());
    }
    void TearDown() override { setProgramDir(QString()); }

    test::PromptScope prompts;
    UnitList<Vehicle> vehicles;
    UnitList<Fighter> fighters;
    QString openPath;
    KorvathDatabase db{vehicles, fighters, openPath};
};

TEST_F(SampleDatabaseTest, HoldsEveryKindOfUnit)
{
    std::set<int16_t> types, bases;
    for (int i = 0; i < vehicles.count(); ++i) {
        types.insert(vehicles[i].VhlType);
        bases.insert(vehicles[i].TechBase);
        if (vehicles[i].VhlType == 7) {
            EXPECT_EQ(vehicles[i].TechBase, 0);
            EXPECT_EQ(vehicles[i].TechLevel, 3);
        }
    }
    EXPECT_EQ(types, (std::set<int16_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(bases, (std::set<int16_t>{0, 1}));

    std::set<int16_t> fighterTypes;
    for (int i = 0; i < fighters.count(); ++i) {
        const Fighter& f = fighters[i];
        fighterTypes.insert(f.FighterType);
        if (!f.isOmni())
            continue;
        EXPECT_EQ(f.OmniBaseLocked, kTrue) << f.Name.toStdString();
        int used = 0;
        for (int16_t c = 1; c < kOmniConfigs; ++c)
            used += f.GetOmniData(3, c) == kTrue ? 1 : 0;
        EXPECT_GE(used, 2) << f.Name.toStdString();
        EXPECT_NE(f.WeaponCount(int16_t(1)), f.WeaponCount(int16_t(2)));
    }
    EXPECT_EQ(fighterTypes, (std::set<int16_t>{0, 1, 2}));
}

TEST_F(SampleDatabaseTest, EveryDesignPassesTheSaveChecks)
{
    for (int i = 0; i < vehicles.count(); ++i) {
        const Vehicle& v = vehicles[i];
        SCOPED_TRACE(v.Name.toStdString());
        EXPECT_EQ(zSaveRefusals(v), QStringList());
        EXPECT_EQ(v.ArmorAllocated, v.ArmorPoints);
        // The stored tonnage is what the rules give: recomputing changes
        // nothing.
        auto again = zCopyVehicle(v);
        again->CalcTotalTonnage();
        EXPECT_EQ(again->TotalTonnage, v.TotalTonnage);
        EXPECT_LE(v.TotalTonnage, v.Tonnage);
    }
    for (int i = 0; i < fighters.count(); ++i) {
        SCOPED_TRACE(fighters[i].Name.toStdString());
        // As an editor opens it: an omni fighter on its Primary
        // configuration, then every configuration it uses in turn.
        auto f = zCopyFighter(fighters[i]);
        std::vector<int16_t> shown{0};
        if (f->isOmni()) {
            shown.clear();
            for (int16_t c = 1; c < kOmniConfigs; ++c)
                if (f->GetOmniData(3, c) == kTrue)
                    shown.push_back(c);
        }
        ASSERT_FALSE(shown.empty());
        for (int16_t c : shown) {
            if (f->isOmni())
                f->ChangeOmniConfig(c);
            const double stored = f->TotalTonnage;
            f->CalcTotalTonnage();
            EXPECT_EQ(f->TotalTonnage, stored) << "configuration " << c;
            EXPECT_EQ(zSaveRefusals(*f), QStringList()) << "configuration " << c;
        }
    }
}

// Every sample design opened in an editor (a copy of the stored unit) and
// saved into an empty database gives back the sample file byte for byte:
// nothing is lost between reading a record, copying it and writing it.
TEST_F(SampleDatabaseTest, OpenedCopiesSaveBackToTheSameFile)
{
    test::ScratchProgramDir scratch;
    UnitList<Vehicle> v2;
    UnitList<Fighter> f2;
    QString p2;
    KorvathDatabase copies{v2, f2, p2};
    const QString path = scratch.file(QStringLiteral("copies.krd"));
    ASSERT_TRUE(copies.create(path));
    for (int i = 0; i < vehicles.count(); ++i) {
        auto v = zCopyVehicle(vehicles[i]);
        ASSERT_TRUE(copies.store(*v)) << vehicles[i].Name.toStdString();
    }
    for (int i = 0; i < fighters.count(); ++i) {
        auto f = zCopyFighter(fighters[i]);
        ASSERT_TRUE(copies.store(*f)) << fighters[i].Name.toStdString();
    }
    EXPECT_TRUE(prompts.fake.shown.empty());
    EXPECT_EQ(test::readFile(path), test::readFile(openPath));
}

TEST(SaveChecks, RefuseWhatTheEditorsRefuse)
{
    Vehicle v;
    v.Name = QStringLiteral("   ");
    v.Tonnage = 20;
    v.TotalTonnage = 21; // a ton over
    v.ArmorPoints = 10;
    v.ArmorAllocated = 9;
    EXPECT_EQ(zSaveRefusals(v), (QStringList{"No name", "Overweight", "Armor remaining"}));
    v.Name = QStringLiteral("Named");
    v.TotalTonnage = 20.75; // the gift tonnage
    v.ArmorAllocated = 10;
    EXPECT_EQ(zSaveRefusals(v), QStringList());

    Fighter f;
    f.Name = QStringLiteral("Vesk");
    f.Tonnage = 20;
    f.TotalTonnage = 20.25; // a fighter gets no gift
    f.ArmorPoints = 32;
    f.ArmorAllocated = 33; // more than available passes
    EXPECT_EQ(zSaveRefusals(f), (QStringList{"Overweight"}));
}

} // namespace
} // namespace korvath
