// The previous generation's text database: lines, fields, numbers, lines
// refused and item lists.
#include "legacy/vdtfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>

#include <unistd.h>

namespace korvath::legacy {
namespace {

const QByteArray kHead = "Korvath Database, Certified\r\n";

// The file read as the import reads it, and every line listed read again
// into its record.
struct Parsed : VdtRead {
    struct {
        std::vector<V2VehicleRec> vehicles;
        std::vector<V2FighterRec> fighters;
    } db;
};

const QString kSource = QStringLiteral("/x/old.vdt");

Parsed parse(QIODevice& in)
{
    Parsed p;
    static_cast<VdtRead&>(p) = readVdt(in);
    QString problem;
    for (const VdtLine& line : p.vehicles) {
        EXPECT_TRUE(readVehicleLine(in, kSource, line, &p.db.vehicles.emplace_back(), &problem))
            << problem.toStdString();
    }
    for (const VdtLine& line : p.fighters) {
        EXPECT_TRUE(readFighterLine(in, kSource, line, &p.db.fighters.emplace_back(), &problem))
            << problem.toStdString();
    }
    return p;
}

Parsed parse(const QByteArray& bytes)
{
    QBuffer in;
    in.setData(bytes);
    in.open(QIODevice::ReadOnly);
    return parse(in);
}

// A file that hands out at most a few bytes a read, as a device may: every
// read is short.
class ShortReads : public QIODevice {
public:
    ShortReads(QByteArray bytes, qint64 most) : bytes_(std::move(bytes)), most_(most) { open(ReadOnly | Unbuffered); }
    qint64 size() const override { return bytes_.size(); }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = std::min({max, most_, qint64(bytes_.size()) - pos()});
        if (n <= 0)
            return 0;
        std::memcpy(data, bytes_.constData() + pos(), static_cast<size_t>(n));
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray bytes_;
    qint64 most_;
};

TEST(VdtLines, CrLfAndALoneCrEndALineALoneLfDoesNot)
{
    EXPECT_EQ(vdtLines("a\r\nb\rc\nd\r\n"), (QStringList{"a", "b", "c\nd"}));
    EXPECT_EQ(vdtLines("last"), QStringList{"last"});
    EXPECT_EQ(vdtLines(""), QStringList());
    // Windows-1252 text.
    EXPECT_EQ(vdtLines("Caf\xe9\r\n"), QStringList{QStringLiteral("Caf\u00e9")});
}

// Only a quote that opens a field groups (up to the next quote); a quote
// anywhere else groups nothing. Every quote is removed.
TEST(VdtFields, AQuoteOpeningAFieldGroupsCommasAndEveryQuoteIsRemoved)
{
    const std::pair<const char*, QStringList> cases[] = {
        {"Vhl,\"Skimmer, Mk II\",3", {"Vhl", "Skimmer, Mk II", "3"}},
        {"a,\"\"quoted\"\" name ,", {"a", "quoted name ", ""}},
        {"no comma", {"no comma"}},
        // an inch mark inside a name
        {"Vhl,Long Tom 6\" Gun,20", {"Vhl", "Long Tom 6 Gun", "20"}},
        {"Vhl,Gun 6\",Other 8\",20", {"Vhl", "Gun 6", "Other 8", "20"}},
        // a quoted field that goes on after its closing quote
        {"\"Big\" Gun, 6\",x", {"Big Gun", " 6", "x"}},
        // a quote after a blank does not open the field
        {"a, \"b,c\"", {"a", " b", "c"}},
        {"\"a,b", {"a,b"}},
    };
    for (const auto& [line, fields] : cases)
        EXPECT_EQ(vdtFields(QString::fromLatin1(line)), fields) << line;
}

TEST(VdtRead, ANameWithAnInchMarkReadsWithTheMarkRemoved)
{
    const Parsed r = parse(kHead + "Vhl,0,0,0,Long Tom 6\" Gun,20,4,1,1,4,4,4,4,0,0,Medium Laser;0;\r\n");
    ASSERT_EQ(r.outcome, VdtRead::Outcome::Ok) << r.problem.toStdString();
    ASSERT_EQ(r.db.vehicles.size(), 1u);
    EXPECT_EQ(r.db.vehicles[0].Name, QStringLiteral("Long Tom 6 Gun"));
    EXPECT_EQ(r.db.vehicles[0].ItemList, QStringLiteral("Medium Laser;0;"));
}

// The reader takes the file a piece at a time: lines that straddle its
// pieces, ended by CR LF or by a lone CR, are found where they stand and
// read again from there.
TEST(VdtRead, LinesAcrossPiecesAreFoundAgainWhereTheyStand)
{
    QByteArray file = kHead;
    QStringList names;
    for (int i = 0; file.size() < (5 << 20); ++i) {
        const QByteArray name = "V" + QByteArray::number(i) + QByteArray((i * 37) % 3001, 'N');
        names << QString::fromLatin1(name);
        file += "Vhl,0,0,0," + name + ",20,4,1,1,4,4,4,4,0,0,\r" + (i % 3 ? "\n" : "");
    }
    const Parsed r = parse(file);
    ASSERT_EQ(r.outcome, VdtRead::Outcome::Ok) << r.problem.toStdString();
    ASSERT_EQ(r.db.vehicles.size(), static_cast<size_t>(names.size()));
    for (size_t i = 0; i < r.db.vehicles.size(); ++i) {
        ASSERT_EQ(r.db.vehicles[i].Name, names[static_cast<qsizetype>(i)]) << i;
        ASSERT_EQ(r.db.vehicles[i].line, static_cast<int>(i) + 2);
    }
}

// Each piece of a file is read at the offset where the previous one ended,
// whatever moves the descriptor's position meanwhile (here: to the start,
// to the end, anywhere, at every question): the lines found are the lines
// of the file, each at its offset. progress is told the offset reached
// before the first line, before every unit line, before any other line that
// starts kVdtProgressBytes or more past where it was last told, and at the
// end; answering false stops the reading there.
TEST(VdtRead, EachPieceIsReadAtTheOffsetTheReaderExpects)
{
    QByteArray file = kHead;
    for (int i = 0; file.size() < (3 << 20) + 12345; ++i)
        file += (i % 4 ? "Note," + QByteArray((i * 131) % 9000, 'n')
                       : "Vhl,0,0,0,V" + QByteArray::number(i) + ",20,4,1,1,4,4,4,4,0,0,") + "\r\n";
    const VdtRead expected = readVdt(file);
    ASSERT_EQ(expected.outcome, VdtRead::Outcome::Ok);
    // Where progress must be told, and the line each question comes before.
    std::vector<qint64> asks;
    std::vector<int> askLines;
    for (qint64 at = kHead.size(), told = -1, number = 2; at < file.size(); ++number) {
        if (file.mid(at, 4) == "Vhl," || told < 0 || at - told >= kVdtProgressBytes) {
            asks.push_back(told = at);
            askLines.push_back(static_cast<int>(number));
        }
        at = file.indexOf("\r\n", at) + 2;
    }
    asks.push_back(file.size());
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("pieces.vdt"));
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write(file) == file.size());
    }
    for (const off_t where : {off_t(0), off_t(-1), off_t(777777)}) {
        SCOPED_TRACE(where);
        QFile in(path);
        ASSERT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Unbuffered));
        std::vector<qint64> told;
        const VdtRead read = readVdt(in, [&](qint64 done) {
            told.push_back(done);
            ::lseek(in.handle(), where < 0 ? 0 : where, where < 0 ? SEEK_END : SEEK_SET);
            return true;
        });
        ASSERT_EQ(read.outcome, VdtRead::Outcome::Ok) << read.problem.toStdString();
        EXPECT_EQ(told, asks);
        ASSERT_EQ(read.vehicles.size(), expected.vehicles.size());
        for (size_t i = 0; i < read.vehicles.size(); ++i) {
            EXPECT_EQ(read.vehicles[i].offset, expected.vehicles[i].offset);
            EXPECT_EQ(read.vehicles[i].checksum, expected.vehicles[i].checksum);
        }
    }
    // Stopped at the n-th question: no further line is read.
    for (int stopAt : {1, 2, 200}) {
        SCOPED_TRACE(stopAt);
        int calls = 0;
        QBuffer in;
        in.setData(file);
        in.open(QIODevice::ReadOnly);
        const VdtRead stopped = readVdt(in, [&](qint64) { return ++calls < stopAt; });
        EXPECT_EQ(stopped.outcome, VdtRead::Outcome::Cancelled);
        EXPECT_EQ(calls, stopAt);
        EXPECT_EQ(stopped.badLine, askLines[static_cast<size_t>(stopAt - 1)]);
        EXPECT_TRUE(stopped.vehicles.empty());
    }
}

// A line is a unit's by its first field as the fields are cut (a quote
// that opens the field groups up to the next quote, every quote removed),
// though the reader cuts no other line into fields: over first fields made
// from "Vhl" and "Fighter" with quotes, commas and letters put in, the
// reader lists a line, or refuses it for its field count, exactly as its
// fields read.
TEST(VdtRead, AUnitLineIsKnownByItsFirstFieldAsTheFieldsAreCut)
{
    std::mt19937 random(20261215);
    const QByteArray bases[] = {"Vhl", "Fighter", "Vh", "Fightr", "Vhll", "F", ""};
    const QByteArray insertable = "\"\",, Vxl";
    const QByteArray vehicleTail = ",0,0,0,Name,20,4,1,1,4,4,4,4,0,0,";
    const QByteArray fighterTail = ",0,0,0,Name,20,4,0,2,8,6,6,3,3,0,2,0,0,0,";
    int units = 0;
    for (int i = 0; i < 20000; ++i) {
        QByteArray first = bases[random() % std::size(bases)];
        for (int k = static_cast<int>(random() % 4); k > 0; --k)
            first.insert(static_cast<qsizetype>(random() % (first.size() + 1)), insertable.at(random() % insertable.size()));
        const QString cut = vdtFields(QString::fromLatin1(first + ",x")).first();
        const QByteArray line = first + (cut == QLatin1String("Fighter") ? fighterTail : vehicleTail);
        const QStringList fields = vdtFields(QString::fromLatin1(line));
        const bool vehicle = fields.first() == QLatin1String("Vhl"), fighter = fields.first() == QLatin1String("Fighter");
        const bool counted = fields.size() == (vehicle ? 16 : 20);
        const VdtRead read = readVdt(kHead + line + "\r\n");
        SCOPED_TRACE(line.toStdString());
        ASSERT_EQ(read.outcome, (vehicle || fighter) && !counted ? VdtRead::Outcome::Bad : VdtRead::Outcome::Ok);
        ASSERT_EQ(read.vehicles.size(), vehicle && counted ? 1u : 0u);
        ASSERT_EQ(read.fighters.size(), fighter && counted ? 1u : 0u);
        units += (vehicle || fighter) && counted;
    }
    EXPECT_GT(units, 1000); // the table reaches both kinds often
}

// Lines are read whole however few bytes a read hands out, when the file
// is scanned and when each line is read again.
TEST(VdtRead, ShortReadsStillGiveWholeLines)
{
    const QByteArray file = kHead + "Vhl,0,0,0,Tank,20,4,1,1,4,4,4,4,0,0,Medium Laser;0;\r\n"
        + "Fighter,0,0,0,Vesk,20,4,0,2,8,6,6,3,3,0,2,0,0,0,\r\n";
    for (const qint64 most : {1, 3, 64}) {
        SCOPED_TRACE(most);
        ShortReads in(file, most);
        const Parsed r = parse(in);
        ASSERT_EQ(r.outcome, VdtRead::Outcome::Ok) << r.problem.toStdString();
        ASSERT_EQ(r.db.vehicles.size(), 1u);
        ASSERT_EQ(r.db.fighters.size(), 1u);
        EXPECT_EQ(r.db.vehicles[0].ItemList, QStringLiteral("Medium Laser;0;"));
        EXPECT_EQ(r.db.fighters[0].Name, QStringLiteral("Vesk"));
    }
}

// A line read again that is not byte for byte what was read (the file
// changed between the reading and the conversion) refuses the import with
// the file named, never a unit made of whatever stands there now: an edit
// of the same length, a line put in or taken out before it, a line of the
// other kind in its place, the file cut short, a last line without an end
// that goes on.
TEST(VdtRead, ALineThatChangedSinceItWasReadIsRefused)
{
    const QByteArray line = "Vhl,0,0,0,Tank 01,20,4,1,1,4,4,4,4,0,0,MG;0\r\n";
    const QByteArray second = "Vhl,0,0,0,Tank 02,20,4,1,1,4,4,4,4,0,0,MG;0";
    const QByteArray file = kHead + line + second;
    const struct Case {
        const char* what;
        QByteArray now;
        bool firstStands; // the first line still reads as it did
    } cases[] = {
        {"an edit of the same length", kHead + line + "Vhl,0,0,0,Tank 03,20,4,1,1,4,4,4,4,0,0,MG;0", true},
        {"a line put in at the top", kHead + line + line + second, true},
        {"a line put in before the first", kHead + "Vhl,0,0,0,Tank 00,20,4,1,1,4,4,4,4,0,0,MG;0\r\n" + line + second,
         false},
        {"the first line taken out", kHead + second, false},
        {"a fighter line in its place", kHead + line + "Fighter,0,0,0,Tank 02,20,4,1,1,4,4,4,4,0,0", true},
        {"the file cut short", kHead + line + second.left(20), true},
        {"the file cut before the line", kHead + line, true},
        {"the last line goes on", file + ";MG;0", true},
    };
    QBuffer in;
    in.setData(file);
    in.open(QIODevice::ReadOnly);
    const VdtRead r = readVdt(in);
    ASSERT_EQ(r.outcome, VdtRead::Outcome::Ok);
    ASSERT_EQ(r.vehicles.size(), 2u);
    in.close();
    V2VehicleRec rec;
    QString problem;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        in.setData(c.now);
        in.open(QIODevice::ReadOnly);
        EXPECT_EQ(readVehicleLine(in, kSource, r.vehicles[0], &rec, &problem), c.firstStands);
        EXPECT_FALSE(readVehicleLine(in, kSource, r.vehicles[1], &rec, &problem));
        EXPECT_EQ(problem, QStringLiteral("'%1' changed while it was being imported; nothing was written (line 3 is "
                                          "no longer as it was read).")
                               .arg(QDir::toNativeSeparators(kSource)));
        in.close();
    }
    // Unchanged, both read again as they were.
    in.setData(file);
    in.open(QIODevice::ReadOnly);
    ASSERT_TRUE(readVehicleLine(in, kSource, r.vehicles[1], &rec, &problem)) << problem.toStdString();
    EXPECT_EQ(rec.Name, QStringLiteral("Tank 02"));
    EXPECT_EQ(rec.line, 3);
}

TEST(VdtRead, CertificationIsTheExactFirstLine)
{
    for (const QByteArray& head : {QByteArray("Korvath Database, Certified \r\n"),
                                  QByteArray("korvath database, certified\r\n"), QByteArray(""),
                                  QByteArray("Korvath Database, Certified\n"), QByteArray("\r\n")}) {
        EXPECT_EQ(readVdt(head + "Vhl,0").outcome, VdtRead::Outcome::NotCertified) << head.constData();
    }
    EXPECT_EQ(readVdt(kHead).outcome, VdtRead::Outcome::Ok);
    // A file without any line is not a file that fails its certification.
    EXPECT_EQ(readVdt(QByteArray()).outcome, VdtRead::Outcome::Empty);
}

// A line longer than 64 KiB is refused with its number, whatever it holds:
// no name that long fits its record.
TEST(VdtRead, ALineLongerThan64KiBIsABadLine)
{
    const QByteArray plain = "Vhl,0,0,0,Plain,20,4,1,1,4,4,4,4,0,0,\r\n";
    for (const QByteArray& line : {"Vhl,0,0,0," + QByteArray(70000, 'N') + ",20,4,1,1,4,4,4,4,0,0,\r\n",
                                   "Note," + QByteArray(70000, 'x') + "\r\n"}) {
        const Parsed r = parse(kHead + plain + line + plain);
        EXPECT_EQ(r.outcome, VdtRead::Outcome::Bad);
        EXPECT_EQ(r.badLine, 3);
        EXPECT_TRUE(r.db.vehicles.empty());
    }
    EXPECT_EQ(readVdt(kHead + plain + "Vhl,0,0,0," + QByteArray(60000, 'N') + ",20,4,1,1,4,4,4,4,0,0,\r\n").outcome,
              VdtRead::Outcome::Ok);
}

// The 32,768th unit of a kind is refused as soon as its line is reached,
// with nothing kept; the other kind and ignored lines do not count.
TEST(VdtRead, NoMoreThan32767UnitsOfAKindAreKept)
{
    const QByteArray vehicle = "Vhl,0,0,0,V,20,4,1,1,4,4,4,4,0,0,\r\n";
    const QByteArray fighter = "Fighter,0,0,0,F,20,4,0,2,8,6,6,3,3,0,2,0,0,0,\r\n";
    const auto repeated = [](const QByteArray& line, int n) {
        QByteArray b;
        b.reserve(line.size() * n);
        for (int i = 0; i < n; ++i)
            b += line;
        return b;
    };
    const QByteArray full = kHead + repeated(vehicle, 32767) + repeated(fighter, 32767) + "Note,1\r\n";
    const Parsed atLimit = parse(full);
    ASSERT_EQ(atLimit.outcome, VdtRead::Outcome::Ok) << atLimit.problem.toStdString();
    EXPECT_EQ(atLimit.db.vehicles.size(), 32767u);
    EXPECT_EQ(atLimit.db.fighters.size(), 32767u);

    struct Case {
        QByteArray bytes;
        int line;
        const char* problem;
    };
    const Case cases[] = {
        {full + vehicle, 2 + 2 * 32767 + 1, "more than 32767 vehicles"},
        {full + fighter + vehicle, 2 + 2 * 32767 + 1, "more than 32767 fighters"},
        // everything after the refused line, however much, is never read
        {kHead + repeated(vehicle, 40000) + "Vhl,not even a vehicle line", 2 + 32767, "more than 32767 vehicles"},
    };
    for (const Case& c : cases) {
        const Parsed r = parse(c.bytes);
        EXPECT_EQ(r.outcome, VdtRead::Outcome::TooMany) << c.problem;
        EXPECT_EQ(r.badLine, c.line);
        EXPECT_EQ(r.problem, QLatin1String(c.problem));
        EXPECT_TRUE(r.db.vehicles.empty() && r.db.fighters.empty());
    }
}

TEST(VdtRead, VehicleAndFighterLinesFieldByField)
{
    const Parsed r = parse(kHead
                              + "vhl,ignored\r\n\r\nOther,1\r\n"
                                "Vhl, 7 ,2,3,\"Rotor, One\",25,9,1,2.5, 8 ,8,6,2,1,0,MG;0\r\n"
                                "Fighter,0,0,0,Hawk,30,6,2,5,20,15,25,10,5,1,5,10,1,1,X;1-0\r"
                                "Fighter,0,1,2,Crop,20,4,0,2,8,6,6,3,3,0,2,0,0,0,\r\n");
    ASSERT_EQ(r.outcome, VdtRead::Outcome::Ok) << r.problem.toStdString();
    ASSERT_EQ(r.db.vehicles.size(), 1u);
    const V2VehicleRec& v = r.db.vehicles[0];
    EXPECT_EQ(v.F1, 7);
    EXPECT_EQ(v.TechLevel, 3);
    EXPECT_EQ(v.VhlType, 3);
    EXPECT_EQ(v.Name, QStringLiteral("Rotor, One"));
    EXPECT_EQ(v.Tonnage, 25);
    EXPECT_EQ(v.ArmorTonnage, 2.5);
    EXPECT_EQ(v.FrontArmor, 8);
    EXPECT_EQ(v.TurretArmor, 2);
    EXPECT_EQ(v.ArmorType, 1);
    EXPECT_EQ(v.ItemList, QStringLiteral("MG;0"));
    EXPECT_EQ(v.line, 5);
    ASSERT_EQ(r.db.fighters.size(), 2u);
    const V2FighterRec& f = r.db.fighters[0];
    EXPECT_EQ(f.FighterType, 1); // 0 in the file: aerospace
    EXPECT_EQ(f.EngineType, 2);
    EXPECT_EQ(f.NoseArmor, 20);
    EXPECT_EQ(f.WingArmor, 15);
    EXPECT_EQ(f.FuselageArmor, 25);
    EXPECT_EQ(f.CockpitArmor, 10);
    EXPECT_EQ(f.EngineArmor, 5);
    EXPECT_EQ(f.ArmorType, 1);
    EXPECT_EQ(f.FuelTonnage, 5);
    EXPECT_EQ(f.HeatSinks, 10);
    EXPECT_EQ(f.HeatSinkType, 1);
    EXPECT_EQ(f.HasVTOLJets, 1);
    EXPECT_EQ(r.db.fighters[1].FighterType, 0);
    EXPECT_EQ(r.db.fighters[1].TechLevel, 2);
}

TEST(VdtRead, NumbersRoundHalfToEvenInTheCLocaleWhateverTheUserLocale)
{
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::German));
    const Parsed r = parse(kHead + "Vhl,0,0,0,A,2.5,3.5,0,1.25,0,0,0,0,0,0,\r\n");
    QLocale::setDefault(saved);
    ASSERT_EQ(r.outcome, VdtRead::Outcome::Ok) << r.problem.toStdString();
    EXPECT_EQ(r.db.vehicles[0].Tonnage, 2);
    EXPECT_EQ(r.db.vehicles[0].CruiseSpeed, 4);
    EXPECT_EQ(r.db.vehicles[0].ArmorTonnage, 1.25);
}

TEST(VdtRead, ABadLineRefusesTheFileWithItsNumber)
{
    struct Case {
        const char* line;
        const char* problem;
    };
    const Case cases[] = {
        {"Vhl,0,0,0,A,heavy,4,0,1,0,0,0,0,0,0,", "tonnage"},
        {"Vhl,0,0,0,A,40000,4,0,1,0,0,0,0,0,0,", "out of range"},
        {"Vhl,0,0,0,A,,4,0,1,0,0,0,0,0,0,", "tonnage"},
        {"Vhl,0,0,0,A,20,4,0,1", "fields"},                     // a short line
        {"Vhl,0,0,0,A,B,20,4,0,1,0,0,0,0,0,0,", "fields"},      // an unquoted comma in the name
        {"Vhl,0,3,0,A,20,4,0,1,0,0,0,0,0,0,", "tech level"},
        {"Vhl,0,0,8,A,20,4,0,1,0,0,0,0,0,0,", "vehicle type"},
        {"Vhl,0,0,0,A,20,4,9,1,0,0,0,0,0,0,", "engine type"},
        {"Vhl,0,0,0,A,20,4,0,1,0,0,0,0,6,0,", "armor type"},
        {"Fighter,0,0,x,A,20,4,0,1,0,0,0,0,0,0,0,0,0,0,", "fighter type"},
        {"Fighter,0,0,0,A,20,4,3,1,0,0,0,0,0,0,0,0,0,0,", "engine type"},
        {"Fighter,0,0,0,A,20,4,0,1,0,0,0,0,0,2,0,0,0,0,", "armor type"},
    };
    for (const Case& c : cases) {
        const Parsed r = parse(kHead + "Vhl,0,0,0,Good,20,4,0,1,0,0,0,0,0,0,\r\n" + c.line + "\r\n");
        EXPECT_EQ(r.outcome, VdtRead::Outcome::Bad) << c.line;
        EXPECT_EQ(r.badLine, 3) << c.line;
        EXPECT_TRUE(r.problem.contains(QLatin1String(c.problem))) << c.line << " -> " << r.problem.toStdString();
        EXPECT_TRUE(r.db.vehicles.empty());
    }
}

TEST(VdtItems, VehicleListsCutIntoNameAndLocation)
{
    std::vector<V2Item> items;
    QString problem;
    const std::vector<V2Item> ab{{"A", 0, -1}, {"B", 1, -1}};
    ASSERT_TRUE(cutVehicleItems(QStringLiteral("A;0;B;1"), &items, &problem));
    EXPECT_EQ(items, ab);
    ASSERT_TRUE(cutVehicleItems(QStringLiteral("A;0;B;1;"), &items, &problem));
    EXPECT_EQ(items, ab);
    ASSERT_TRUE(cutVehicleItems(QString(), &items, &problem));
    EXPECT_TRUE(items.empty());
    EXPECT_FALSE(cutVehicleItems(QStringLiteral("A;0;B"), &items, &problem));
    EXPECT_FALSE(cutVehicleItems(QStringLiteral("A;front;"), &items, &problem));
    EXPECT_FALSE(cutVehicleItems(QStringLiteral("A"), &items, &problem));
}

TEST(VdtItems, FighterListsCarryASlotAndSkipTheArmorEntry)
{
    std::vector<V2Item> items;
    QString problem;
    ASSERT_TRUE(cutFighterItems(QStringLiteral("X;2-3;"), &items, &problem));
    EXPECT_EQ(items, (std::vector<V2Item>{{"X", 2, 3}}));
    ASSERT_TRUE(cutFighterItems(QStringLiteral("X;2-34"), &items, &problem));
    EXPECT_EQ(items, (std::vector<V2Item>{{"X", 2, 3}}));
    ASSERT_TRUE(cutFighterItems(QStringLiteral("Ferro Aluminum;0-0;X;1-2"), &items, &problem));
    EXPECT_EQ(items, (std::vector<V2Item>{{"X", 1, 2}}));
    for (const char* bad : {"X;2;", "X;2-a;", "X;b-1;", "X;2-"})
        EXPECT_FALSE(cutFighterItems(QLatin1String(bad), &items, &problem)) << bad;
}

} // namespace
} // namespace korvath::legacy
