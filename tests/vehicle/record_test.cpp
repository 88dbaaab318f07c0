// The vehicle record: byte offsets, the item list, round trips and failed
// reads.
#include "vehicle_fixture.h"

#include "core/binio.h"
#include "test_support.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehiclerecord.h"

#include <QtEndian>
#include <gtest/gtest.h>

#include <cstring>

using namespace korvath;
using namespace korvath::test;

namespace {

// Saves through SaveData, expects success and returns the bytes written. The Vehicle is not const
// because saving can change the list (see SaveCompactsTheList).
QByteArray save(Vehicle& v)
{
    BinWriter w;
    EXPECT_TRUE(v.SaveData(w));
    return w.data();
}

// Reads a little-endian 16-bit integer at a byte offset in the record.
int16_t i16At(const QByteArray& b, qsizetype off) { return qFromLittleEndian<int16_t>(b.constData() + off); }

double f64At(const QByteArray& b, qsizetype off)
{
    // Reads the 8 little-endian bytes as an integer, then copies the bits into a double, so the
    // comparison below is exact to the bit.
    const uint64_t bits = qFromLittleEndian<uint64_t>(b.constData() + off);
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Every stored value set to a value of its own, so a field at the wrong
// offset shows.
Vehicle distinctVehicle()
{
    Vehicle v;
    // Integers count 1, 2, 3 and so on. Doubles start at 0.125 and step by 0.25, so every value is
    // an exact binary fraction and no two fields share a value.
    int16_t n = 1;
    double t = 0.125;
    auto i = [&n](int16_t& f) { f = n++; };
    auto r = [&t](double& f) { f = t; t += 0.25; };
    v.Name = QStringLiteral("Distinct");
    i(v.VhlType); i(v.Tonnage); r(v.ISTonnage); r(v.TotalTonnage); r(v.FreeTonnage); i(v.TechBase);
    i(v.TechLevel); i(v.MovementType); i(v.CruiseSpeed); i(v.FlankSpeed); i(v.EngineType); i(v.EngineRating);
    r(v.EngineTonnage); i(v.SuspensionFactor); i(v.HeatSinks); i(v.HeatSinkTonnage); i(v.ArmorType);
    r(v.ArmorTonnage); i(v.ArmorPoints); i(v.ArmorAllocated); i(v.FrontArmor); i(v.LeftArmor);
    i(v.RightArmor); i(v.RearArmor); i(v.TurretArmor); i(v.SecTurretArmor); i(v.FrontLeftArmor);
    i(v.FrontRightArmor); i(v.RearLeftArmor); i(v.RearRightArmor); i(v.HasTurret); r(v.TurretTonnage);
    i(v.HasSecTurret); r(v.SecTurretTonnage); i(v.HasSponsonTurrets); r(v.SponsonTurretTonnage);
    i(v.HasSupercharger); r(v.SuperchargerTonnage); i(v.HasMastMount); r(v.MastMountTonnage);
    i(v.BaseCrew); i(v.NumCrew); r(v.CrewTonnage); i(v.HasBridgeLayer); i(v.BridgeLayerType);
    r(v.BridgeLayerTonnage); i(v.HasBulldozer); r(v.BulldozerTonnage); i(v.HasMinesweeper);
    r(v.MinesweeperTonnage); i(v.HasMASHUnit); i(v.MASHTheatres); r(v.MASHTonnage); i(v.HasAmphibEquip);
    r(v.AmphibTonnage); i(v.HasDuneBuggyEquip); r(v.DuneBuggyTonnage); i(v.HasSnowmobileEquip);
    r(v.SnowmobileTonnage); i(v.HasCoolantSystem); r(v.CoolantSystemTonnage); i(v.HasJumpJet);
    i(v.NumJumpJets); r(v.JumpJetTonnage); i(v.HasMobileHQ); r(v.MobileHQTonnage); r(v.ControlTonnage);
    r(v.PowerAmpTonnage); r(v.LiftEqTonnage); i(v.MaxItems); i(v.NumItems); i(v.RotorConfig); i(v.HasTC);
    r(v.TCTonnage); i(v.EnergyHeat); r(v.EnergyTonnage); r(v.TurretWeaponTonnage); r(v.WeaponTonnage);
    return v;
}

} // namespace

// Layout: a 50-byte name, then 2-byte integers and 8-byte doubles in this order. For example,
// VhlType is at 50, Tonnage at 52, ISTonnage at 54 and TotalTonnage at 62.
TEST(VehicleRecordLayout, FieldOffsets)
{
    Vehicle v = distinctVehicle();
    const QByteArray b = save(v);
    // A record with no item entries is 376 bytes. Each entry adds 8.
    ASSERT_EQ(b.size(), VehicleRecord::size(0));
    // A short name is padded with spaces to 50 bytes: 8 letters plus 42 spaces.
    EXPECT_EQ(b.left(50), QByteArray("Distinct") + QByteArray(42, ' '));

    const struct {
        qsizetype offset;
        int16_t Vehicle::*field;
    } ints[] = {
        {50, &Vehicle::VhlType}, {52, &Vehicle::Tonnage}, {78, &Vehicle::TechBase}, {80, &Vehicle::TechLevel},
        {82, &Vehicle::MovementType}, {84, &Vehicle::CruiseSpeed}, {86, &Vehicle::FlankSpeed},
        {88, &Vehicle::EngineType}, {90, &Vehicle::EngineRating}, {100, &Vehicle::SuspensionFactor},
        {102, &Vehicle::HeatSinks}, {104, &Vehicle::HeatSinkTonnage}, {106, &Vehicle::ArmorType},
        {116, &Vehicle::ArmorPoints}, {118, &Vehicle::ArmorAllocated}, {120, &Vehicle::FrontArmor},
        {122, &Vehicle::LeftArmor}, {124, &Vehicle::RightArmor}, {126, &Vehicle::RearArmor},
        {128, &Vehicle::TurretArmor}, {130, &Vehicle::SecTurretArmor}, {132, &Vehicle::FrontLeftArmor},
        {134, &Vehicle::FrontRightArmor}, {136, &Vehicle::RearLeftArmor}, {138, &Vehicle::RearRightArmor},
        {140, &Vehicle::HasTurret}, {150, &Vehicle::HasSecTurret}, {160, &Vehicle::HasSponsonTurrets},
        {170, &Vehicle::HasSupercharger}, {180, &Vehicle::HasMastMount}, {190, &Vehicle::BaseCrew},
        {192, &Vehicle::NumCrew}, {202, &Vehicle::HasBridgeLayer}, {204, &Vehicle::BridgeLayerType},
        {214, &Vehicle::HasBulldozer}, {224, &Vehicle::HasMinesweeper}, {234, &Vehicle::HasMASHUnit},
        {236, &Vehicle::MASHTheatres}, {246, &Vehicle::HasAmphibEquip}, {256, &Vehicle::HasDuneBuggyEquip},
        {266, &Vehicle::HasSnowmobileEquip}, {276, &Vehicle::HasCoolantSystem}, {286, &Vehicle::HasJumpJet},
        {288, &Vehicle::NumJumpJets}, {298, &Vehicle::HasMobileHQ}, {332, &Vehicle::MaxItems},
        {334, &Vehicle::NumItems}, {336, &Vehicle::RotorConfig}, {338, &Vehicle::HasTC},
        {348, &Vehicle::EnergyHeat},
    };
    for (const auto& f : ints)
        EXPECT_EQ(i16At(b, f.offset), v.*f.field) << "offset " << f.offset;

    const struct {
        qsizetype offset;
        double Vehicle::*field;
    } reals[] = {
        {54, &Vehicle::ISTonnage}, {62, &Vehicle::TotalTonnage}, {70, &Vehicle::FreeTonnage},
        {92, &Vehicle::EngineTonnage}, {108, &Vehicle::ArmorTonnage}, {142, &Vehicle::TurretTonnage},
        {152, &Vehicle::SecTurretTonnage}, {162, &Vehicle::SponsonTurretTonnage},
        {172, &Vehicle::SuperchargerTonnage}, {182, &Vehicle::MastMountTonnage}, {194, &Vehicle::CrewTonnage},
        {206, &Vehicle::BridgeLayerTonnage}, {216, &Vehicle::BulldozerTonnage},
        {226, &Vehicle::MinesweeperTonnage}, {238, &Vehicle::MASHTonnage}, {248, &Vehicle::AmphibTonnage},
        {258, &Vehicle::DuneBuggyTonnage}, {268, &Vehicle::SnowmobileTonnage},
        {278, &Vehicle::CoolantSystemTonnage}, {290, &Vehicle::JumpJetTonnage},
        {300, &Vehicle::MobileHQTonnage}, {308, &Vehicle::ControlTonnage}, {316, &Vehicle::PowerAmpTonnage},
        {324, &Vehicle::LiftEqTonnage}, {340, &Vehicle::TCTonnage}, {350, &Vehicle::EnergyTonnage},
        {358, &Vehicle::TurretWeaponTonnage}, {366, &Vehicle::WeaponTonnage},
    };
    for (const auto& f : reals)
        EXPECT_EQ(f64At(b, f.offset), v.*f.field) << "offset " << f.offset;
    // The last field, at 374, is the highest item index. It is -1 when there are no items.
    EXPECT_EQ(i16At(b, 374), -1);
}

TEST(VehicleRecordLayout, CornerArmorIsStoredLeftBeforeRight)
{
    Vehicle v;
    // Right is set before left so that the stored order cannot come from the order of assignment.
    v.FrontRightArmor = 5;
    v.FrontLeftArmor = 7;
    const QByteArray b = save(v);
    EXPECT_EQ(i16At(b, 132), 7);
    EXPECT_EQ(i16At(b, 134), 5);
}

TEST(VehicleRecordLayout, VehicleWithoutItems)
{
    Vehicle v;
    const QByteArray b = save(v);
    ASSERT_EQ(b.size(), 376);
    // FF FF is -1 as a little-endian 16-bit integer, the highest index of an empty list.
    EXPECT_EQ(b.right(2), QByteArray("\xFF\xFF", 2));
    Vehicle back;
    BinReader r(b);
    EXPECT_TRUE(back.LoadData(r));
    EXPECT_TRUE(r.atEnd());
    // Loading reads every byte and turns the -1 into a single default entry.
    EXPECT_EQ(back.itemList(), std::vector<VhlWeaponEntry>(1));
}

TEST(VehicleRecordLayout, ItemEntriesFollowTheUpperBound)
{
    CatalogueScope cat;
    Vehicle v = newVehicle(0, 50);
    mount(v, MediumLaser, 2);
    mount(v, AutocannonAmmo, 99);
    const QByteArray b = save(v);
    ASSERT_EQ(b.size(), VehicleRecord::size(2));
    // The highest index is 1, followed by four 16-bit values per entry: weapon number, copy
    // number, location and -1.
    const int16_t expected[] = {1, MediumLaser, 1, 2, -1, AutocannonAmmo, 1, 99, -1};
    for (int k = 0; k < 9; ++k)
        EXPECT_EQ(i16At(b, 374 + 2 * k), expected[k]) << k;
}

TEST(VehicleRecordLayout, SaveCompactsTheList)
{
    Vehicle v;
    v.SetWeaponsArraySize(3);
    // Only entry 2 of the four is filled. Saving drops the empty ones, stores a highest index of 0
    // and also compacts the vehicle's own list.
    v.UpdateWeapon(2, VhlWeaponEntry{4, 1, 0, -1});
    const QByteArray b = save(v);
    EXPECT_EQ(b.size(), VehicleRecord::size(1));
    EXPECT_EQ(i16At(b, 374), 0);
    EXPECT_EQ(v.itemList(), (std::vector<VhlWeaponEntry>{{4, 1, 0, -1}}));
}

TEST(VehicleRecordLayout, NameIsWindows1252CutOrPaddedTo50Bytes)
{
    Vehicle v;
    v.Name = QString(60, QLatin1Char('A'));
    QByteArray b = save(v);
    // 60 characters are cut to 50, so the record stays at 376 bytes.
    EXPECT_EQ(b.left(50), QByteArray(50, 'A'));
    EXPECT_EQ(b.size(), 376);

    v.Name = QStringLiteral("  Bergstr\u00f6m \u20ac   ");
    b = save(v);
    // Windows-1252 encodes the o with umlaut as F6 and the euro sign as 80, and the leading spaces
    // are kept when saving.
    EXPECT_EQ(b.left(14), QByteArray("  Bergstr\xF6m \x80 "));
    Vehicle back;
    BinReader r(b);
    back.LoadData(r);
    // Loading trims the spaces at both ends of the name.
    EXPECT_EQ(back.Name, QStringLiteral("Bergstr\u00f6m \u20ac"));
}

TEST(VehicleRecordRoundTrip, EveryStoredValueComesBackBitForBit)
{
    CatalogueScope cat;
    Vehicle v = newVehicle(2, 50, 0, 3);
    v.SetName(QStringLiteral("Hover Test"));
    v.SetEngineType(2);
    v.SetCruiseSpeed(6);
    v.CalcEngineRating();
    v.SetArmorType(1);
    v.SetArmorTonnage(5.5);
    v.SetArmorLoc(0, 20);
    v.SetArmorLoc(4, 13);
    v.SetTurret(1);
    v.SetSpecialEQ(special::JumpJets, 1);
    v.SetJumpJets(3);
    v.SetSupercharger(1);
    v.SetCrew(6);
    v.SetTargComp(1);
    v.SetTCLocation(3);
    mount(v, MediumLaser, 4);
    mount(v, Autocannon, 0);
    mount(v, AutocannonAmmo, 99);
    v.CalcTotalTonnage();
    v.CalcIndividualItems();
    // 0.1 + 0.2 is not the same double as 0.3, so an exact match after loading shows that the
    // stored value is read back and not recalculated.
    v.TotalTonnage = 0.1 + 0.2; // no longer what the rules give: kept as it stands

    const QByteArray first = save(v);
    Vehicle back;
    BinReader r(first);
    ASSERT_TRUE(back.LoadData(r));
    EXPECT_TRUE(r.atEnd());
    // Saving the loaded vehicle gives the same bytes, so every stored value survived the round
    // trip exactly.
    EXPECT_EQ(save(back), first);
    EXPECT_EQ(back.TotalTonnage, 0.1 + 0.2);
    EXPECT_EQ(back.itemList(), v.itemList());
    // The targeting computer location and the item split are not in the record, so they come back
    // as 0 even though they were set.
    EXPECT_EQ(back.TCLocation, 0);
    EXPECT_EQ(back.WeaponItems, 0);
    EXPECT_EQ(back.AmmoItems, 0);
    EXPECT_TRUE(back.InteractiveMode());
}

TEST(VehicleRecordRoundTrip, RecordsFollowOneAnother)
{
    Vehicle a = distinctVehicle();
    Vehicle b;
    b.Name = QStringLiteral("Second");
    BinWriter w;
    a.SaveData(w);
    b.SaveData(w);
    BinReader r(w.data());
    Vehicle x, y;
    // Each load consumes exactly its own record and leaves the reader at the start of the next
    // one.
    EXPECT_TRUE(x.LoadData(r));
    EXPECT_TRUE(y.LoadData(r));
    EXPECT_EQ(x.WeaponTonnage, a.WeaponTonnage);
    EXPECT_EQ(y.Name, QStringLiteral("Second"));
    EXPECT_TRUE(r.atEnd());
}

TEST(VehicleRecordLoad, ShortRecordIsReportedAndKeepsWhatWasRead)
{
    Vehicle src = distinctVehicle();
    const QByteArray full = save(src);
    const struct {
        qsizetype length;
        bool tonnageRead;
    } cases[] = {{20, false}, {60, true}, {374, true}, {375, true}};
    for (const auto& c : cases) {
        PromptScope prompt;
        Vehicle v;
        v.WeaponTonnage = 99.0;
        BinReader r(full.left(c.length));
        EXPECT_FALSE(v.LoadData(r)) << c.length;
        ASSERT_EQ(prompt.fake.shown.size(), 1u) << c.length;
        EXPECT_EQ(prompt.fake.shown[0].title, QStringLiteral("Error"));
        EXPECT_TRUE(prompt.fake.shown[0].text.contains(QStringLiteral("Vehicle.LoadData")));
        EXPECT_EQ(v.Tonnage, c.tonnageRead ? src.Tonnage : 0) << c.length;
        // WeaponTonnage sits at 366 to 373, so it is read only when at least 374 bytes are
        // present. Otherwise the preset 99.0 stays.
        EXPECT_EQ(v.WeaponTonnage, c.length >= 374 ? src.WeaponTonnage : 99.0) << c.length;
    }
}

TEST(VehicleRecordLoad, BadItemCountsAreRefusedBeforeAllocating)
{
    // -2 and -32768 are below the -1 of an empty list. 5 and 32767 need 48 and about 262,000 bytes
    // of entries, but only 8 follow.
    for (int16_t upper : {int16_t{-2}, int16_t{-32768}, int16_t{5}, int16_t{32767}}) {
        PromptScope prompt;
        Vehicle src;
        QByteArray b = save(src);
        qToLittleEndian<int16_t>(upper, b.data() + 374);
        b.append(QByteArray(8, '\0')); // room for one entry only
        Vehicle v;
        BinReader r(b);
        EXPECT_FALSE(v.LoadData(r)) << upper;
        EXPECT_EQ(prompt.fake.shown.size(), 1u) << upper;
        // Each bad count is refused with one prompt, and the list stays a single default entry, so
        // no memory is sized from the bad count.
        EXPECT_EQ(v.itemList(), std::vector<VhlWeaponEntry>(1)) << upper;
    }
}

TEST(VehicleCrew, LoadedVehicleKeepsItsStoredCrew)
{
    Vehicle v = newVehicle(0, 31, 0, 3);
    v.SetCrew(5);
    const QByteArray bytes = save(v);
    Vehicle back;
    BinReader r(bytes);
    ASSERT_TRUE(back.LoadData(r));
    back.SetTonnage(100);
    // Changing the tonnage of a loaded vehicle changes its crew to 7 at 100 tons. Back at 31 tons
    // the crew is 5 again, with 1.0 ton of crew.
    EXPECT_EQ(back.NumCrew, 7);
    back.SetTonnage(31);
    EXPECT_EQ(back.NumCrew, 5);
    EXPECT_DOUBLE_EQ(back.CrewTonnage, 1.0);
}
