// The fighter record: sizes, field places, byte-exact round trips and failed
// reads reported to the caller.
#include "fighter_fixture.h"

#include "test_support.h"

#include "core/binio.h"

#include <QtEndian>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

// Uses EXPECT rather than ASSERT, so a failed save is reported and its bytes are still returned.
QByteArray save(Fighter& f)
{
    BinWriter w;
    EXPECT_TRUE(f.SaveData(w));
    return w.data();
}

// The record is little-endian. f64At moves the eight bytes into a double with memcpy, not a
// pointer cast.
int16_t i16At(const QByteArray& b, int offset) { return qFromLittleEndian<int16_t>(b.constData() + offset); }
double f64At(const QByteArray& b, int offset)
{
    const quint64 bits = qFromLittleEndian<quint64>(b.constData() + offset);
    double v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}

// An aerospace fighter with n items, some allocated.
void aerospace(Fighter& f, int n)
{
    // Type 1, 45 t; the record shows rating 135. Even entries are lasers and odd ones ammunition.
    // Only entry 0 is placed, at location 2, slot 3.
    newDesign(f, 1, 45, 5);
    f.Name = "Lancer";
    for (int i = 0; i < n; ++i)
        f.AddWeapon(i % 2 ? kACAmmo : kMediumLaser);
    if (n > 0)
        f.UpdateWeaponLocation(0, 2, 3);
    f.SetArmorTonnage(5.5);
    f.SetArmorLoc(0, 20);
    f.CalcTotalTonnage();
}

// A locked omni fighter with different items in Primary and Alpha.
void lockedOmni(Fighter& f)
{
    // Locks by setting the flag directly, with no prompt. Primary copies the base laser and adds a
    // large laser (2 items). Alpha, visited first after the lock, copies the base and adds two
    // ammunition (3 items). Alpha is the working configuration when saved.
    newDesign(f, 2, 60, 6);
    f.Name = "Corvenna";
    f.AddWeapon(kMediumLaser);
    f.UpdateWeaponLocation(0, 0, 0);
    f.SetFuelTonnage(5);
    f.SetHeatSinks(13);
    f.SetTCLocation(3);
    f.SetTCStatus(1);
    f.CalcTotalTonnage();
    f.OmniBaseLocked = kTrue;
    f.ChangeOmniConfig(1);
    f.AddWeapon(kLargeLaser);
    f.SetFuelTonnage(7);
    f.ChangeOmniConfig(2);
    f.AddWeapon(kACAmmo);
    f.AddWeapon(kACAmmo);
    f.SetHeatSinks(16);
}

class FighterRecord : public ::testing::Test {
protected:
    CatalogueScope catalogue;
    PromptScope prompts;
};

// Each item adds 12 bytes, six 16-bit fields. An empty aerospace record is 186 bytes, as
// NamesAreCut also shows.
TEST_F(FighterRecord, SizesGrowByTwelveBytesAnItem)
{
    for (int n : {0, 1, 5}) {
        Fighter f;
        aerospace(f, n);
        EXPECT_EQ(save(f).size(), kFighterRecordBase + 12 * n) << n << " items";
    }
    Fighter conv;
    newDesign(conv, 0, 30, 6);
    EXPECT_EQ(save(conv).size(), 186);

    Fighter emptyOmni;
    newDesign(emptyOmni, 2, 50, 5);
    EXPECT_EQ(save(emptyOmni).size(), 436);

    Fighter omni;
    lockedOmni(omni); // base 1, Primary 2, Alpha 3 items
    // 1 + 2 + 3 = 6 items over the stored lists.
    EXPECT_EQ(save(omni).size(), kOmniFighterRecordBase + 12 * 6);
}

TEST_F(FighterRecord, CommonAndConventionalFieldsStandAtTheirOffsets)
{
    Fighter f;
    aerospace(f, 2);
    f.HeatSinks = 11;
    f.HeatSinkTonnage = 1;
    f.FuelTonnage = 4;
    f.HasVTOLJets = kTrue;
    const QByteArray b = save(f);
    // The name field is 50 bytes, padded with blanks.
    EXPECT_EQ(b.left(6), "Lancer");
    EXPECT_EQ(b.mid(6, 44), QByteArray(44, ' '));
    EXPECT_EQ(i16At(b, 50), 1);
    EXPECT_EQ(i16At(b, 52), 45);
    EXPECT_EQ(i16At(b, 54), 5);
    EXPECT_EQ(f64At(b, 56), 3.0);
    EXPECT_EQ(i16At(b, 90), 135);
    EXPECT_EQ(f64At(b, 104), 5.5);
    EXPECT_EQ(i16At(b, 112), 88);
    EXPECT_EQ(i16At(b, 116), 20);
    EXPECT_EQ(i16At(b, 136), -1);
    EXPECT_EQ(i16At(b, 146), 11); // heat sinks, their weight, then fuel
    EXPECT_EQ(i16At(b, 148), 1);
    EXPECT_EQ(i16At(b, 150), 4);
    EXPECT_EQ(f64At(b, 176), 2.0);
    // Bound = count - 1: two items give 1, and no items give -1.
    EXPECT_EQ(i16At(b, 184), 1); // upper bound of two items
    // Entry 0 as written: laser, instance 1, not a base item, in use (-1), CritSlot 3, Location 2.
    // These match UpdateWeaponLocation(0, 2, 3) with slot and location swapped in storage order.
    const int16_t first[] = {kMediumLaser, 1, 0, -1, 3, 2};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(i16At(b, 186 + 2 * i), first[i]);
}

TEST_F(FighterRecord, OmniFieldsStandAtTheirOffsets)
{
    Fighter f;
    lockedOmni(f);
    const QByteArray b = save(f);
    const int end = b.size();
    // Offsets 146 and 148 hold omni fields here, where an aerospace record holds heat sinks and
    // their weight.
    EXPECT_EQ(i16At(b, 146), -1);          // locked
    EXPECT_EQ(i16At(b, 148), -1);          // the base has a computer
    EXPECT_EQ(f64At(b, 160), 1.0);         // of a ton
    EXPECT_EQ(i16At(b, 208), 3);           // in the rear
    // Each list is a bound plus 12 bytes an item: 2 + 12 = 14, 2 + 24 = 26, 2 + 36 = 38, then -1
    // for an empty list.
    EXPECT_EQ(i16At(b, 376), 0);           // base list: one item
    EXPECT_EQ(i16At(b, 376 + 14), 1);      // Primary: two
    EXPECT_EQ(i16At(b, 376 + 14 + 26), 2); // Alpha: three
    EXPECT_EQ(i16At(b, 376 + 14 + 26 + 38), -1);
    // The per-configuration values are read at fixed distances back from the end of the record.
    EXPECT_EQ(i16At(b, end - 48), 0);      // the base is never marked used
    EXPECT_EQ(i16At(b, end - 46), -1);
    EXPECT_EQ(i16At(b, end - 36 + 2), 7);  // Primary's fuel
    EXPECT_EQ(i16At(b, end - 24 + 4), 16); // Alpha's heat sinks
    EXPECT_EQ(i16At(b, end - 12 + 4), 6);
}

TEST_F(FighterRecord, RoundTripsAreByteExactAndRecomputeNothing)
{
    Fighter a;
    aerospace(a, 3);
    // Inconsistent values survive the trip only if LoadData recomputes none of them.
    a.FreeTonnage = -123.456; // inconsistent on purpose
    a.EngineRating = 999;
    Fighter o;
    lockedOmni(o);
    o.TotalTonnage = 77.7;
    for (Fighter* f : {&a, &o}) {
        const QByteArray first = save(*f);
        BinReader r(first);
        Fighter back;
        ASSERT_TRUE(back.LoadData(r));
        EXPECT_TRUE(r.atEnd());
        EXPECT_EQ(save(back), first);
        EXPECT_EQ(back.FreeTonnage, f->FreeTonnage);
        EXPECT_EQ(back.EngineRating, f->EngineRating);
        EXPECT_EQ(back.TotalTonnage, f->TotalTonnage);
        // A loaded locked omni fighter works on Primary's list, and other fighters on their one
        // list.
        EXPECT_EQ(entries(back), entries(*f, f->isOmni() ? OmniConfig(1) : std::nullopt));
    }
    EXPECT_TRUE(prompts.fake.shown.empty());
}

// Loading sets OmniCurrentConfig to 0 but takes Primary's list, together with the base's fuel,
// sinks (13 → 3 t) and computer. Primary's own 7 t of fuel stays only in its stored data.
TEST_F(FighterRecord, LockedOmniLoadsPrimaryListWithBaseValues)
{
    Fighter f;
    lockedOmni(f);
    const QByteArray bytes = save(f);
    BinReader r(bytes);
    Fighter back;
    ASSERT_TRUE(back.LoadData(r));
    EXPECT_EQ(back.OmniCurrentConfig, 0);
    EXPECT_EQ(entries(back), entries(f, 1));
    EXPECT_EQ(back.FuelTonnage, 5);
    EXPECT_EQ(back.HeatSinks, 13);
    EXPECT_EQ(back.HeatSinkTonnage, 3);
    EXPECT_EQ(back.HasTC, kTrue);
    EXPECT_EQ(back.TCLocation, 3);
    EXPECT_EQ(back.TCTonnage, 1);
    EXPECT_EQ(back.WeaponTonnage, 1);
    for (int16_t c = 0; c < kOmniConfigs; ++c) {
        EXPECT_EQ(entries(back, c), entries(f, c));
        for (int16_t i = 0; i <= 6; ++i)
            EXPECT_EQ(back.GetOmniData(i, c), f.GetOmniData(i, c)) << i << "/" << c;
        for (int16_t i = 7; i <= 10; ++i)
            EXPECT_EQ(back.GetOmniData2(i, c), f.GetOmniData2(i, c)) << i << "/" << c;
    }

    Fighter unlocked;
    newDesign(unlocked, 2, 50, 5);
    unlocked.AddWeapon(kLargeLaser);
    const QByteArray u = save(unlocked);
    BinReader ur(u);
    Fighter uback;
    ASSERT_TRUE(uback.LoadData(ur));
    // An unlocked omni fighter loads its base list.
    EXPECT_EQ(entries(uback), entries(unlocked, 0));
}

TEST_F(FighterRecord, NamesAreCutToFiftyAndLoseOuterBlanks)
{
    Fighter f;
    aerospace(f, 0);
    f.Name = QString(60, QLatin1Char('N'));
    QByteArray b = save(f);
    // Cutting the name to 50 characters keeps the record at its fixed 186 bytes.
    EXPECT_EQ(b.size(), 186);
    BinReader r(b);
    Fighter back;
    ASSERT_TRUE(back.LoadData(r));
    EXPECT_EQ(back.Name, QString(50, QLatin1Char('N')));

    f.Name = QString::fromUtf8("  Caf\u00e9 Racer  ");
    b = save(f);
    // The leading blanks are written, so é is byte 5: "  Caf" fills bytes 0–4.
    EXPECT_EQ(static_cast<uint8_t>(b[5]), 0xE9); // Windows-1252
    BinReader r2(b);
    ASSERT_TRUE(back.LoadData(r2));
    EXPECT_EQ(back.Name, QString::fromUtf8("Caf\u00e9 Racer"));
}

TEST_F(FighterRecord, EmptyListsReadBackAsTheEmptyList)
{
    Fighter f;
    aerospace(f, 0);
    const QByteArray b = save(f);
    EXPECT_EQ(i16At(b, 184), -1);
    BinReader r(b);
    Fighter back;
    // Loading replaces this item rather than appending to it.
    back.AddWeapon(kMediumLaser); // replaced by what the record holds
    ASSERT_TRUE(back.LoadData(r));
    EXPECT_EQ(back.WeaponCount(), 0);
    gCurFtrWeapon = {5, 5, 5, 5, 5, 5};
    // Index 0 of the empty list yields a blank entry and overwrites the global rather than
    // throwing.
    back.SetFighterWeaponIdxGlobal(0);
    EXPECT_EQ(gCurFtrWeapon, FtrWeaponEntry{});
}

TEST_F(FighterRecord, SavingDropsEntriesThatAreNotLive)
{
    Fighter f;
    aerospace(f, 0);
    // Two slots with only entry 0 filled. Saving writes one entry and compacts the working list to
    // it.
    f.SetWeaponsArraySize(2);
    gCurFtrWeapon = {kLargeLaser, 1, 0, -1, -1, -1};
    f.UpdateWeapon(0);
    EXPECT_EQ(save(f).size(), 186 + 12);
    EXPECT_EQ(f.WeaponCount(), 1);
}

TEST_F(FighterRecord, RecordsFollowOneAnother)
{
    Fighter a, o;
    aerospace(a, 2);
    lockedOmni(o);
    BinWriter w;
    ASSERT_TRUE(a.SaveData(w));
    ASSERT_TRUE(o.SaveData(w));
    BinReader r(w.data());
    Fighter a2, o2;
    ASSERT_TRUE(a2.LoadData(r));
    ASSERT_TRUE(o2.LoadData(r));
    // Each LoadData reads exactly one record, so the second starts where the first ended.
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(a2.Name, "Lancer");
    EXPECT_EQ(o2.Name, "Corvenna");
}

TEST_F(FighterRecord, FailedReadsAreReportedToTheCaller)
{
    Fighter a, o;
    aerospace(a, 2);
    lockedOmni(o);
    const QByteArray conv = save(a);
    const QByteArray omni = save(o);

    struct Bad {
        const char* what;
        QByteArray bytes;
    };
    // Bytes 0x30 0x75 read little-endian are 0x7530 = 30000.
    QByteArray hugeBound = conv.left(184);
    hugeBound.append("\x30\x75", 2); // 30000 items claimed, none there
    QByteArray badBound = conv.left(184);
    badBound.append("\xFE\xFF", 2); // -2
    const Bad cases[] = {
        {"nothing", QByteArray()},
        {"inside the name", conv.left(20)},
        {"inside the common part", conv.left(100)},
        {"inside the tail", conv.left(160)},
        {"inside the item list", conv.left(conv.size() - 1)},
        {"bound beyond the data", hugeBound},
        {"bound below -1", badBound},
        {"inside an omni list", omni.left(400)},
        {"inside the last omni arrays", omni.left(omni.size() - 2)},
    };
    for (const Bad& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.fake.shown.clear();
        BinReader r(c.bytes);
        Fighter back;
        // Every truncation or bad bound fails the load with one "Error" prompt naming
        // Fighter.LoadData.
        EXPECT_FALSE(back.LoadData(r));
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].title, "Error");
        EXPECT_TRUE(prompts.fake.shown[0].text.contains("Function: Fighter.LoadData"));
    }
}

} // namespace
