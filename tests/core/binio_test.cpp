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

namespace {

// Records laid out by hand, field by field, with a distinct value in every
// field: a reader and writer that agreed on a wrong field order would still
// read back what they wrote, but not these bytes.
TEST(Catalogue, RecordsReadFromTheirFileLayout)
{
    BinWriter w;
    w.u16(5);
    w.bytes("AC/20");
    for (int16_t v : {1, 2, 1})        // WpnType, TechLevel, TechBase
        w.i16(v);
    w.f64(14.0);                       // Tonnage
    for (int16_t v : {7, 20, -1, 3, 6, 9}) // Heat, Damage, MinRange, Short, Med, Long
        w.i16(v);
    w.u16(3);
    w.bytes("Hex");
    w.i16(42);                         // Spare
    w.i32(300000);                     // Cost
    for (int16_t v : {178, 5})         // CombatValue, Shots
        w.i16(v);
    w.u16(4);
    w.bytes("Shot");
    for (int16_t v : {-1, 2, 1})       // TotalDamage, Restriction, TCWeapon
        w.i16(v);
    const QByteArray bytes = w.data();
    ASSERT_EQ(bytes.size(), 42 + 2 + 5 + 2 + 3 + 2 + 4);

    BinReader r(bytes);
    WeaponRec rec;
    readRecord(r, rec);
    ASSERT_TRUE(r.ok());
    EXPECT_TRUE(r.atEnd());
    EXPECT_EQ(rec.Name, "AC/20");
    EXPECT_EQ(rec.WpnType, 1);
    EXPECT_EQ(rec.TechLevel, 2);
    EXPECT_EQ(rec.TechBase, 1);
    EXPECT_EQ(rec.Tonnage, 14.0);
    EXPECT_EQ(rec.Heat, 7);
    EXPECT_EQ(rec.Damage, 20);
    EXPECT_EQ(rec.MinRange, -1);
    EXPECT_EQ(rec.ShortRange, 3);
    EXPECT_EQ(rec.MedRange, 6);
    EXPECT_EQ(rec.LongRange, 9);
    EXPECT_EQ(rec.RangeUnit, "Hex");
    EXPECT_EQ(rec.Spare, 42);
    EXPECT_EQ(rec.Cost, 300000);
    EXPECT_EQ(rec.CombatValue, 178);
    EXPECT_EQ(rec.Shots, 5);
    EXPECT_EQ(rec.DamageUnit, "Shot");
    EXPECT_EQ(rec.TotalDamage, -1);
    EXPECT_EQ(rec.Restriction, 2);
    EXPECT_EQ(rec.TCWeapon, 1);
    BinWriter back;
    writeRecord(back, rec);
    EXPECT_EQ(back.data(), bytes);

    // Circle positions: layout, location, then the X and Y lists, each with
    // its dimension count, element count and lower bound.
    BinWriter d;
    d.i16(9);
    d.i16(4);
    d.i16(1);
    d.i32(2);
    d.i32(1); // a list stored with lower bound 1 reads the same elements
    d.i16(112);
    d.i16(-3);
    d.i16(1);
    d.i32(2);
    d.i32(0);
    d.i16(27);
    d.i16(30);
    BinReader dr(d.data());
    LocDotRec dots;
    readRecord(dr, dots);
    ASSERT_TRUE(dr.ok());
    EXPECT_TRUE(dr.atEnd());
    EXPECT_EQ(dots.Layout, 9);
    EXPECT_EQ(dots.Location, 4);
    EXPECT_EQ(dots.X, (std::vector<int16_t>{112, -3}));
    EXPECT_EQ(dots.Y, (std::vector<int16_t>{27, 30}));

    // A list of two dimensions is not a catalogue list.
    QByteArray twoDims = d.data();
    twoDims[4] = 2;
    BinReader bad(twoDims);
    readRecord(bad, dots);
    EXPECT_FALSE(bad.ok());

    BinWriter c;
    c.u16(16);
    c.bytes("LRM 10 ammo (12)");
    c.i16(57);
    BinReader cr(c.data());
    ConvRec conv;
    readRecord(cr, conv);
    ASSERT_TRUE(cr.ok());
    EXPECT_TRUE(cr.atEnd());
    EXPECT_EQ(conv.Name, "LRM 10 ammo (12)");
    EXPECT_EQ(conv.WeaponId, 57);
}

TEST(Catalogue, ConversionHeaderIsNarrower)
{
    const QByteArray file = writeCatalogue(catalogue::Conversion, std::vector<ConvRec>{{"Medium Laser", 4}});
    EXPECT_EQ(file.left(35), QByteArray("Korvath 3 Conversion Data").leftJustified(35, ' '));
    BinReader r(file);
    const auto head = readCatalogueHead(r, 35);
    ASSERT_TRUE(head);
    EXPECT_EQ(head->header, "Korvath 3 Conversion Data");
    EXPECT_EQ(head->version, 1);
    EXPECT_EQ(head->upperBound, 0);
    std::vector<ConvRec> recs;
    ASSERT_TRUE(readCatalogueRecords(r, head->upperBound, recs));
    EXPECT_EQ(recs, (std::vector<ConvRec>{{"Medium Laser", 4}}));
}

// The smallest records the count checks assume are the records a writer
// makes with every text and list empty.
TEST(Catalogue, SmallestRecordsAreWhatTheWriterMakesOfEmptyRecords)
{
    auto written = [](const auto& rec) {
        BinWriter w;
        writeRecord(w, rec);
        return w.data().size();
    };
    EXPECT_EQ(written(WeaponRec{}), minRecordBytes(static_cast<const WeaponRec*>(nullptr)));
    EXPECT_EQ(written(LocDotRec{}), minRecordBytes(static_cast<const LocDotRec*>(nullptr)));
    EXPECT_EQ(written(ConvRec{}), minRecordBytes(static_cast<const ConvRec*>(nullptr)));
    // A count the rest of the data cannot hold is refused as data cut
    // short, before the list is made.
    BinReader r(QByteArray(47, '\0'));
    std::vector<WeaponRec> recs;
    EXPECT_FALSE(readCatalogueRecords(r, 0, recs));
    EXPECT_TRUE(r.cut());
    EXPECT_EQ(r.pos(), 0);
}

} // namespace

#if defined(KORVATH_EXACT_BUFFERS) && defined(__has_feature)
#if __has_feature(address_sanitizer)
namespace {

// The bytes a decoder takes from a reader (a record's fixed part, its item
// list) end at their last byte in sanitizer builds: a read of the one after
// them is reported, also where the reader's own data goes on past them, of
// every length a record part has.
TEST(BinReaderDeathTest, SanitizerSeesAReadPastTheBytesTaken)
{
    QByteArray data(600, 'x');
    for (qsizetype n : {1, 2, 8, 12, 96, 186, 436, 512}) {
        SCOPED_TRACE(n);
        BinReader r(data);
        r.i16();
        const QByteArray taken = r.bytes(n);
        ASSERT_EQ(taken, data.mid(2, n));
        EXPECT_DEATH(
            {
                volatile char past = taken.constData()[taken.size()];
                (void)past;
            },
            "heap-buffer-overflow");
    }
}

} // namespace
#endif
#endif
