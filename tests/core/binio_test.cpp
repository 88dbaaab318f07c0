#include "core/binio.h"
#include "core/catalogue.h"
#include "core/cp1252.h"

#include <gtest/gtest.h>

using namespace korvath;

namespace {

TEST(Cp1252, RoundTripsEveryByte)
{
    QByteArray all(256, Qt::Uninitialized);
    for (int i = 0; i < 256; ++i)
        all[i] = static_cast<char>(i);
    EXPECT_EQ(toCp1252(fromCp1252(all)), all);
    EXPECT_EQ(fromCp1252(QByteArray("\x80\x93", 2)), QString::fromUtf8("\u20AC\u201C"));
    EXPECT_EQ(toCp1252(QString::fromUtf8("\u4E2D")), QByteArray("?"));
}

TEST(BinReader, RefusesReadsPastTheEnd)
{
    BinWriter w;
    w.i16(-2);
    w.u16(5); // a text claiming 5 bytes with only 2 left
    w.bytes("ab");
    BinReader r(w.data());
    EXPECT_EQ(r.i16(), -2);
    EXPECT_TRUE(r.text().isEmpty());
    EXPECT_FALSE(r.ok());
    EXPECT_EQ(r.i32(), 0);
}

TEST(BinReader, RefusesHugeListCounts)
{
    BinWriter w;
    w.i16(1);
    w.i32(0x7FFFFFFF);
    w.i32(0);
    w.i16(7);
    BinReader r(w.data());
    EXPECT_TRUE(r.intList().empty());
    EXPECT_FALSE(r.ok());

    BinWriter w2;
    w2.intList({1, -2, 3}, 0);
    BinReader r2(w2.data());
    EXPECT_EQ(r2.intList(), (std::vector<int16_t>{1, -2, 3}));
    EXPECT_TRUE(r2.ok());
    EXPECT_TRUE(r2.atEnd());
}

TEST(Catalogue, WeaponRecordLayoutAndRoundTrip)
{
    WeaponRec rec;
    rec.Name = "Medium Laser";
    rec.WpnType = 0;
    rec.TechLevel = 1;
    rec.Tonnage = 1.0;
    rec.Heat = 3;
    rec.Damage = 5;
    rec.MinRange = -1;
    rec.ShortRange = 3;
    rec.MedRange = 6;
    rec.LongRange = 9;
    rec.RangeUnit = "Hex";
    rec.Cost = 40000;
    rec.CombatValue = 46;
    rec.Shots = -1;
    rec.TotalDamage = -1;
    rec.TCWeapon = 1;
    BinWriter w;
    writeRecord(w, rec);
    // 42 fixed bytes plus three texts with their counts.
    EXPECT_EQ(w.data().size(), 42 + 2 + 12 + 2 + 3 + 2 + 0);
    BinReader r(w.data());
    WeaponRec back;
    readRecord(r, back);
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(back, rec);

    const QByteArray file = writeCatalogue(catalogue::Weapons, std::vector<WeaponRec>{rec, rec});
    EXPECT_EQ(file.left(45), QByteArray("Korvath 3 Weapon Database").leftJustified(45, ' '));
    BinReader fr(file);
    auto head = readCatalogueHead(fr, 45);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->header, "Korvath 3 Weapon Database");
    EXPECT_EQ(head->version, 2);
    EXPECT_EQ(head->upperBound, 1);
    std::vector<WeaponRec> recs;
    EXPECT_TRUE(readCatalogueRecords(fr, head->upperBound, recs));
    EXPECT_EQ(recs.size(), 2u);

    BinReader cut(file.left(file.size() - 1));
    head = readCatalogueHead(cut, 45);
    EXPECT_FALSE(readCatalogueRecords(cut, head->upperBound, recs));
    EXPECT_TRUE(recs.empty());
}

} // namespace
