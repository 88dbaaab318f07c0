// The naval catalogues: reading the two tab-separated sources, the bytes of
// nvlwpns.bin and nvlitems.bin, the refusals that leave catalogue and file
// as they were, and the catalogues the build ships.
#include "authoring/navalauthoring.h"

#include "core/binio.h"
#include "core/errorreport.h"
#include "core/globals.h"
#include "core/navalcatalogue.h"
#include "core/version.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>
#include <set>

using namespace korvath;
using namespace korvath::authoring;
using korvath::test::FakePrompt;

namespace {

// One weapon line: number, base, name, class, then columns 4 to 11.
QByteArray weaponLine(int n, const char* name, const char* cls = "l", const char* range = "s",
                      const char* col11 = "-1", int base = 0)
{
    // QString::arg(int) fills the lowest free marker, so n goes to %1 and base to %2, and the four
    // texts then fill %3 to %6 in order. The fixed values fit their columns: 5 for 16-bit column
    // 4, and 90000 for column 9, which is the 32-bit one.
    return QStringLiteral("%1\t%2\t%3\t%4\t5\t1.5\t%5\t7.25\t8.5\t90000\t10\t%6\n")
        .arg(n)
        .arg(base)
        .arg(QLatin1String(name), QLatin1String(cls), QLatin1String(range), QLatin1String(col11))
        .toLatin1();
}

// A file that cannot be opened gives an empty array, so here a missing file compares equal to an
// empty one.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Each test starts from reset catalogues and gets back, in TearDown, the global catalogues that
// were there before, so tests that fill gNavalWeapons or gNavalItems leave nothing behind.
class NavalCatalogues : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals are copied before zResetNavalCatalogues, so TearDown restores what other
        // tests saw and not the reset state.
        savedWeapons_ = gNavalWeapons;
        savedItems_ = gNavalItems;
        zResetNavalCatalogues();
        // The Special menu commands read their tab-separated sources from the "new" folder under
        // the program folder, so the folder must exist before dir.write puts sources there.
        QDir(dir.path()).mkpath(QStringLiteral("new"));
    }
    void TearDown() override
    {
        gNavalWeapons = savedWeapons_;
        gNavalItems = savedItems_;
    }

    // Texts of the messages shown so far.
    QStringList texts() const
    {
        // Only the texts are kept, so tests can compare the whole sequence of messages with one
        // QStringList.
        QStringList t;
        for (const FakePrompt::Shown& s : prompts.fake.shown)
            t << s.text;
        return t;
    }

    // Catches every message box in prompts.fake.shown instead of showing it, so tests can count
    // and read them.
    korvath::test::PromptScope prompts;
    // Scratch folder for sources and catalogue files; zEnsureNavalCatalogues in
    // FirstUseLoadingReportsAProblemOnce reads the nvlwpns.bin written here.
    korvath::test::ScratchProgramDir dir;

private:
    // Copies of the two global catalogues, filled in SetUp and written back in TearDown.
    std::vector<NavalWeaponRec> savedWeapons_;
    std::vector<NavalItemRec> savedItems_;
};

TEST_F(NavalCatalogues, RecordNumbersPlaceTheWeapons)
{
    // Records go by their number and not by line order. Slot 2 has an empty name and drops out.
    // The second line numbered 4 replaces "first four". Reading positions 1 to 5 then gives A, C,
    // D, E.
    const NavalImport<NavalWeaponRec> r =
        parseNavalWeapons(weaponLine(3, "C") + weaponLine(1, "A") + weaponLine(5, "E") + weaponLine(2, "")
                          + weaponLine(4, "first four") + weaponLine(4, "D"));
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    QStringList names;
    for (const NavalWeaponRec& w : r.records)
        names << w.Name;
    EXPECT_EQ(names, (QStringList{"A", "C", "D", "E"})) << "gaps and empty names close up; the later 4 wins";
}

TEST_F(NavalCatalogues, WeaponColumnsGoToTheirFields)
{
    // Numbers and the name are trimmed of spaces. The line may end in "\r\n", and columns after
    // the twelfth are ignored. "lrm" is class 6, " m " is range 1, and "2, 4 ,6" is read piece by
    // piece with spaces around each piece.
    const NavalImport<NavalWeaponRec> r = parseNavalWeapons(
        "  1\t1\t Twin Mount \tlrm\t-3\t2.5\t m \t7.5\t8.25\t123456\t-9\t2, 4 ,6\textra\tcolumns\r\n");
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    NavalWeaponRec want;
    want.TechBase = 1;
    want.Name = QStringLiteral("Twin Mount");
    want.WpnClass = 6;
    want.Col4 = -3;
    want.Col5 = 2.5;
    want.RangeType = 1;
    want.Col7 = 7.5;
    want.Col8 = 8.25;
    want.Col9 = 123456;
    want.Col10 = -9;
    want.Col11 = {2, 4, 6};
    ASSERT_EQ(r.records.size(), 1u);
    EXPECT_EQ(r.records[0], want);
    // A line whose class and range are known shows no message.
    EXPECT_TRUE(prompts.fake.shown.empty());

    // Halves go to the even neighbour; "-1" is the list (-1), a single
    // number a list of one.
    const NavalImport<NavalWeaponRec> h =
        parseNavalWeapons("1\t0\tA\ta\t2.5\t1\tl\t1\t1\t3.5\t-0.5\t-1\n2\t0\tB\tammo\t1\t1\t-1\t1\t1\t1\t1\t7\n");
    ASSERT_TRUE(h.ok);
    EXPECT_EQ(h.records[0].Col4, 2);
    EXPECT_EQ(h.records[0].Col9, 4);
    EXPECT_EQ(h.records[0].Col10, 0);
    EXPECT_EQ(h.records[0].Col11, std::vector<int16_t>{-1});
    EXPECT_EQ(h.records[0].RangeType, 2);
    EXPECT_EQ(h.records[1].RangeType, -1);
    EXPECT_EQ(h.records[1].WpnClass, 8);
    EXPECT_EQ(h.records[1].Col11, std::vector<int16_t>{7});
}

TEST_F(NavalCatalogues, UnknownClassAndRangeTextsAreShownAndStored)
{
    // The line before has range l: the unknown text stores -1, not that.
    const NavalImport<NavalWeaponRec> r =
        parseNavalWeapons(weaponLine(1, "A", "srm", "l") + weaponLine(2, "B", "LRM", "S"));
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(texts(), (QStringList{"Invalid type: LRM", "Invalid range type:S"}));
    EXPECT_EQ(r.records[1].WpnClass, 0);
    EXPECT_EQ(r.records[1].RangeType, -1);
    EXPECT_EQ(prompts.fake.shown[0].title, appTitle());
}

TEST_F(NavalCatalogues, BadWeaponLinesAreFoundBeforeAnythingIsShown)
{
    struct Case {
        const char* what;
        QByteArray source;
        int line;
    };
    // Each case has the 1-based line expected in badLine. Record numbers must lie from 1 to 32767.
    // Column 4 is 16-bit and column 9 is 32-bit. A decimal comma such as "1,5" is not a number,
    // and column 11 must hold at least one valid piece.
    const Case cases[] = {
        {"too few columns", weaponLine(1, "A") + "2\t0\tB\tl\t5\t1\ts\n", 2},
        {"blank line", weaponLine(1, "A") + "   \n" + weaponLine(2, "B"), 2},
        {"record number 0", weaponLine(0, "A"), 1},
        {"record number 32768", weaponLine(32768, "A"), 1},
        {"16-bit column too large", "1\t0\tA\tl\t40000\t1\ts\t1\t1\t1\t1\t-1\n", 1},
        {"32-bit column too large", "1\t0\tA\tl\t1\t1\ts\t1\t1\t3000000000\t1\t-1\n", 1},
        {"not a number", "1\t0\tA\tl\t1\t1,5\ts\t1\t1\t1\t1\t-1\n", 1},
        {"bad list piece", weaponLine(1, "A", "LRM", "x", "2,x"), 1},
        {"empty list", weaponLine(1, "A", "l", "s", ""), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NavalImport<NavalWeaponRec> r = parseNavalWeapons(c.source);
        // Refused whole: no records are given to the caller, and badLine with a non-empty problem
        // text says why.
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.badLine, c.line);
        EXPECT_FALSE(r.problem.isEmpty());
    }
    // The "bad list piece" line also has class "LRM" and range "x", which would each show a
    // message if accepted. An empty list of messages shows that the whole source is checked before
    // any class or range message goes out.
    EXPECT_TRUE(prompts.fake.shown.empty()) << "no class or range message for a source that is refused";
}

TEST_F(NavalCatalogues, WeaponFileBytes)
{
    NavalWeaponRec w;
    w.TechBase = 1;
    w.Name = QStringLiteral("AB");
    w.WpnClass = 3;
    w.Col4 = 4;
    w.Col8 = 8.0;
    w.Col5 = 5.0;
    w.RangeType = 2;
    w.Col9 = 0x01020304;
    w.Col10 = 10;
    w.Col7 = 7.0;
    w.Col11 = {2, 4, 6};
    const QByteArray bytes = navalWeaponCatalogueBytes({w});
    // 45 header bytes, a 2-byte version and a 2-byte upper bound, then 52 fixed record bytes. The
    // name's 2 bytes "AB" and the three 2-byte list elements come on top. Summing the fields read
    // below without the name and the elements gives 2+2+2+2+8+8+2+4+2+8+2+2+4+4 = 52.
    ASSERT_EQ(bytes.size(), 45 + 2 + 2 + 52 + 2 + 6);
    EXPECT_EQ(bytes.left(45), QByteArray("Korvath 3 Naval Weapon Database").leftJustified(45, ' '));
    BinReader r(bytes.mid(45));
    EXPECT_EQ(r.i16(), 1); // version
    // The header stores the highest record index, count minus one, so one record gives 0.
    EXPECT_EQ(r.i16(), 0); // upper bound
    EXPECT_EQ(r.i16(), 1);
    EXPECT_EQ(r.u16(), 2);
    // The name is written as a 16-bit length followed by that many bytes, with no terminator.
    EXPECT_EQ(r.bytes(2), QByteArray("AB"));
    EXPECT_EQ(r.i16(), 3);
    EXPECT_EQ(r.i16(), 4);
    // The fields are written in the file's order, not column order. Column 8 comes before column
    // 5, and column 7 comes after column 10.
    EXPECT_EQ(r.f64(), 8.0) << "column 8 before column 5";
    EXPECT_EQ(r.f64(), 5.0);
    EXPECT_EQ(r.i16(), 2);
    EXPECT_EQ(r.i32(), 0x01020304);
    EXPECT_EQ(r.i16(), 10);
    EXPECT_EQ(r.f64(), 7.0) << "column 7 after column 10";
    EXPECT_EQ(r.i16(), 0);  // reserved
    // Column 11 is stored as a one-dimensional array: dimension count, element count, lower bound
    // 0, then each element as 16 bits.
    EXPECT_EQ(r.i16(), 1);  // dimensions
    EXPECT_EQ(r.i32(), 3);  // elements
    EXPECT_EQ(r.i32(), 0);  // lower bound
    EXPECT_EQ(r.i16(), 2);
    EXPECT_EQ(r.i16(), 4);
    EXPECT_EQ(r.i16(), 6);
    // ok() shows no read ran past the data, and atEnd() shows the writer added nothing after the
    // last element.
    EXPECT_TRUE(r.ok() && r.atEnd());
}

// The smallest records the loaders' count checks assume are what the writer
// makes of empty records; a count the file cannot hold is refused with the
// file named, before any record is made.
TEST_F(NavalCatalogues, CountsAreCheckedAgainstTheFileBeforeReading)
{
    // Size of what writeRecord makes of a record. For default records it must equal
    // minRecordBytes, which the loaders multiply by the count to refuse files too short to hold
    // it.
    auto written = [](const auto& rec) {
        BinWriter w;
        writeRecord(w, rec);
        return w.data().size();
    };
    EXPECT_EQ(written(NavalWeaponRec{}), minRecordBytes(static_cast<const NavalWeaponRec*>(nullptr)));
    EXPECT_EQ(written(NavalItemRec{}), minRecordBytes(static_cast<const NavalItemRec*>(nullptr)));

    const QByteArray weapons = navalWeaponCatalogueBytes({NavalWeaponRec{}});
    QByteArray claimsMore = weapons;
    // Bytes 47 and 48 are the upper bound, after 45 header bytes and 2 version bytes,
    // little-endian. 0x7fff claims 32768 records of at least 52 bytes each, far more than the file
    // holds.
    claimsMore[47] = '\xff'; // upper bound 32767 over one record's bytes
    claimsMore[48] = '\x7f';
    const QString path = dir.file(QStringLiteral("nvlwpns.bin"));
    dir.write(QStringLiteral("nvlwpns.bin"), claimsMore);
    // Two records beforehand, so a refused read can be seen to leave out exactly as it was.
    std::vector<NavalWeaponRec> out{NavalWeaponRec{}, NavalWeaponRec{}};
    ErrorInfo e;
    EXPECT_FALSE(zReadNavalWeapons(path, out, &e));
    EXPECT_EQ(out.size(), 2u) << "untouched";
    EXPECT_TRUE(e.description.contains(QDir::toNativeSeparators(path)));

    // A missing file is named with the platform's reason.
    EXPECT_FALSE(zReadNavalItems(dir.file(QStringLiteral("nvlitems.bin")), gNavalItems, &e));
    EXPECT_EQ(e.number, err::FileNotFound);
    EXPECT_TRUE(e.description.contains(QStringLiteral("nvlitems.bin")));

    // A good read replaces out's two records with the file's one.
    dir.write(QStringLiteral("nvlwpns.bin"), weapons);
    ASSERT_TRUE(zReadNavalWeapons(path, out, &e));
    EXPECT_EQ(out, std::vector<NavalWeaponRec>{NavalWeaponRec{}});

    // Bytes after the last record are passed over with a log line.
    const QString log = dir.file(QStringLiteral("test.log"));
    // Log lines go to the file named by gLogFile(). It is cleared again before any ASSERT, so a
    // failed assertion cannot leave later tests logging into this scratch file.
    gLogFile() = log;
    dir.write(QStringLiteral("nvlwpns.bin"), weapons + "xyz");
    out.clear();
    const bool read = zReadNavalWeapons(path, out, &e);
    gLogFile().clear();
    ASSERT_TRUE(read);
    EXPECT_EQ(out, std::vector<NavalWeaponRec>{NavalWeaponRec{}});
    // "xyz" is 3 bytes past the end of the one record; the read still succeeds.
    EXPECT_TRUE(readAll(log).contains("has 3 bytes after its last record"));
}

TEST_F(NavalCatalogues, EmptySourcesGiveOneBlankRecord)
{
    dir.write(QStringLiteral("new/naval weapons.txt"), QByteArray());
    dir.write(QStringLiteral("new/naval items.txt"), QByteArray());
    // The second argument says whether a dropship editor is open; false lets the command run.
    ASSERT_TRUE(mnuSpecialNavalWeapons_Click(dir.path(), false));
    ASSERT_TRUE(mnuSpecialNavalItems_Click(dir.path(), false));
    // The weapons command ends with "Data loaded and written..." and the items command with
    // "Operation complete...".
    EXPECT_EQ(texts(), (QStringList{"Data loaded and written...", "Operation complete..."}));

    // Byte 42 is the low byte of the list's dimension count. The offsets before it are tech base
    // 0, name length 2, class 4, column 4 at 6, column 8 at 8, column 5 at 16, range 24, column 9
    // at 26, column 10 at 30, column 7 at 32 and reserved 40.
    QByteArray blankWeapon(52, '\0');
    blankWeapon[42] = 1; // a list of one dimension, no elements, lower bound 0
    EXPECT_EQ(readAll(dir.file(QStringLiteral("nvlwpns.bin"))),
              QByteArray("Korvath 3 Naval Weapon Database").leftJustified(45, ' ') + QByteArray("\x01\0\0\0", 4)
                  + blankWeapon);
    // A blank item is 10 bytes: a zero name length and four 16-bit zeros.
    EXPECT_EQ(readAll(dir.file(QStringLiteral("nvlitems.bin"))),
              QByteArray("Korvath 3 Naval Item Database").leftJustified(45, ' ') + QByteArray("\x01\0\0\0", 4)
                  + QByteArray(10, '\0'));
    EXPECT_EQ(gNavalWeapons.size(), 1u);
    EXPECT_EQ(gNavalItems, std::vector<NavalItemRec>{NavalItemRec{}});

    // What was written reads back as it was made.
    std::vector<NavalWeaponRec> back;
    // A null error pointer is accepted when the caller needs no description.
    ASSERT_TRUE(zReadNavalWeapons(dir.file(QStringLiteral("nvlwpns.bin")), back, nullptr));
    EXPECT_EQ(back, gNavalWeapons);
}

TEST_F(NavalCatalogues, ItemsKeepLineOrderAndEmptyNames)
{
    // Items keep line order and have no record number. A line with an empty name is kept, unlike a
    // weapon. Categories bay, room and misc are 0, 1 and 2, and a sixth column is ignored.
    const NavalImport<NavalItemRec> r =
        parseNavalItems("Fighter Bay\tbay\t150\t-1\t-1\tignored\n\troom\t7\t2\t0\r\n Lifeboat \tmisc\t7\t1\t1\n");
    ASSERT_TRUE(r.ok) << r.problem.toStdString();
    EXPECT_EQ(r.records, (std::vector<NavalItemRec>{{"Fighter Bay", 0, 150, -1, -1},
                                                      {"", 1, 7, 2, 0},
                                                      {"Lifeboat", 2, 7, 1, 1}}));
    const QByteArray bytes = navalItemCatalogueBytes(r.records);
    // Version 1, then upper bound 2 for three records.
    EXPECT_EQ(bytes.mid(45, 4), QByteArray("\x01\0\x02\0", 4));
    // The first record starts at 45 + 4 = 49. It holds a length 11, the 11 name bytes, category 0,
    // 150 (0x96) and two fields of -1 (0xffff): 2+11+2+2+2+2 = 21 bytes.
    EXPECT_EQ(bytes.mid(49, 21), QByteArray("\x0b\0Fighter Bay\0\0\x96\0\xff\xff\xff\xff", 21));
    // The second record starts at 49 + 21 = 70, and its 10 bytes follow the source's column order:
    // 0, 1, 7, 2, 0.
    EXPECT_EQ(bytes.mid(70, 10), QByteArray("\0\0\x01\0\x07\0\x02\0\0\0", 10)) << "an empty name has length 0";
}

TEST_F(NavalCatalogues, AWeaponLineLongerThan64KiBIsABadLine)
{
    const NavalImport<NavalWeaponRec> r
        = parseNavalWeapons(weaponLine(1, "A") + weaponLine(2, QByteArray(70000, 'N').constData()));
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.badLine, 2);
    EXPECT_TRUE(r.problem.contains(QStringLiteral("longer than")));
}

TEST_F(NavalCatalogues, BadItemLines)
{
    struct Case {
        const char* what;
        QByteArray source;
        int line;
    };
    // Categories are matched with case, so "Bay" is unknown. A tech base must fit 16 bits, so
    // 70000 is refused.
    const Case cases[] = {
        {"unknown category", "A\tbay\t1\t1\t0\nB\tBay\t1\t1\t0\n", 2},
        {"name only", "Fighter Bay\n", 1},
        {"blank line", "A\tbay\t1\t1\t0\n\nB\tbay\t1\t1\t0\n", 2},
        {"limit not a number", "A\tbay\t1\tmany\t0\n", 1},
        {"tech base too large", "A\tbay\t1\t1\t70000\n", 1},
        // A name longer than its record field can hold, in a line over 64 KiB.
        {"line too long", "A\tbay\t1\t1\t0\n" + QByteArray(70000, 'N') + "\tbay\t1\t1\t0\n", 2},
        {"more items than the file can number", QByteArray("A\tbay\t1\t1\t0\n").repeated(32769), 32769},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const NavalImport<NavalItemRec> r = parseNavalItems(c.source);
        EXPECT_FALSE(r.ok);
        EXPECT_EQ(r.badLine, c.line);
    }
}

// A good import is made first and both catalogues and both files are snapshotted. Every refusal
// below is then checked against that snapshot at the end.
TEST_F(NavalCatalogues, RefusedImportsChangeNeitherCatalogueNorFile)
{
    const QByteArray goodWeapons = weaponLine(1, "Old");
    dir.write(QStringLiteral("new/naval weapons.txt"), goodWeapons);
    dir.write(QStringLiteral("new/naval items.txt"), "Old Bay\tbay\t1\t1\t0\n");
    ASSERT_TRUE(mnuSpecialNavalWeapons_Click(dir.path(), false));
    ASSERT_TRUE(mnuSpecialNavalItems_Click(dir.path(), false));
    const QByteArray weaponsFile = readAll(dir.file(QStringLiteral("nvlwpns.bin")));
    const QByteArray itemsFile = readAll(dir.file(QStringLiteral("nvlitems.bin")));
    const auto weapons = gNavalWeapons;
    const auto items = gNavalItems;
    // Clearing the messages from the good import leaves only the refusals' messages to count.
    prompts.fake.shown.clear();

    // A bad line: reported with file and line.
    dir.write(QStringLiteral("new/naval weapons.txt"), weaponLine(1, "New") + "2\tx\n");
    dir.write(QStringLiteral("new/naval items.txt"), "New Bay\tbay\t1\t1\t0\nX\thall\t1\t1\t0\n");
    EXPECT_FALSE(mnuSpecialNavalWeapons_Click(dir.path(), false));
    EXPECT_FALSE(mnuSpecialNavalItems_Click(dir.path(), false));
    ASSERT_EQ(prompts.fake.shown.size(), 2u);
    for (const FakePrompt::Shown& s : prompts.fake.shown) {
        EXPECT_EQ(s.title, QStringLiteral("Error"));
        EXPECT_TRUE(s.text.contains(QStringLiteral("Line 2 of "))) << s.text.toStdString();
    }
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("naval weapons.txt")));
    // The weapons message names the source file and the routine "MakeNavalWeapons". The items
    // message is only checked for its source file.
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("MakeNavalWeapons")));
    EXPECT_TRUE(prompts.fake.shown[1].text.contains(QStringLiteral("naval items.txt")));

    // A missing source.
    QFile::remove(dir.file(QStringLiteral("new/naval weapons.txt")));
    // The source file is gone, and the message carries the platform's "File not found".
    EXPECT_FALSE(mnuSpecialNavalWeapons_Click(dir.path(), false));
    EXPECT_TRUE(prompts.fake.shown.back().text.contains(QStringLiteral("File not found")));

    // An open dropship editor: refused before the source is read.
    dir.write(QStringLiteral("new/naval weapons.txt"), weaponLine(1, "New"));
    dir.write(QStringLiteral("new/naval items.txt"), "New Bay\tbay\t1\t1\t0\n");
    prompts.fake.shown.clear();
    // With an editor open, both commands are refused with one message each, although the sources
    // are now good.
    EXPECT_FALSE(mnuSpecialNavalWeapons_Click(dir.path(), true));
    EXPECT_FALSE(mnuSpecialNavalItems_Click(dir.path(), true));
    ASSERT_EQ(prompts.fake.shown.size(), 2u);
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("close every dropship editor")));

    // None of the refusals above touched the catalogues in memory or the files on disk.
    EXPECT_EQ(gNavalWeapons, weapons);
    EXPECT_EQ(gNavalItems, items);
    EXPECT_EQ(readAll(dir.file(QStringLiteral("nvlwpns.bin"))), weaponsFile);
    EXPECT_EQ(readAll(dir.file(QStringLiteral("nvlitems.bin"))), itemsFile);
}

TEST_F(NavalCatalogues, AFileThatCannotBeWrittenIsReported)
{
    // A directory where the file belongs cannot be replaced by it.
    QDir(dir.path()).mkpath(QStringLiteral("nvlwpns.bin/x"));
    // nvlwpns.bin is a folder holding x, so the file cannot take its place.
    dir.write(QStringLiteral("new/naval weapons.txt"), weaponLine(2, "B") + weaponLine(1, "A"));
    EXPECT_FALSE(mnuSpecialNavalWeapons_Click(dir.path(), false));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("MakeNavalWeapons.Write")));
    // The parsed catalogue is kept in memory even though writing failed, and it is ordered by
    // record number: A (1) before B (2).
    ASSERT_EQ(gNavalWeapons.size(), 2u) << "the catalogue read stays in effect";
    EXPECT_EQ(gNavalWeapons[0].Name, QStringLiteral("A"));
}

TEST_F(NavalCatalogues, FirstUseLoadingReportsAProblemOnce)
{
    // Version 1 and upper bound 5 claim 6 records, at least 6 × 52 = 312 bytes, but only 60
    // follow, so the count check refuses the file. nvlitems.bin is missing.
    dir.write(QStringLiteral("nvlwpns.bin"), QByteArray("Korvath 3 Naval Weapon Database").leftJustified(45, ' ')
                                                  + QByteArray("\x01\0\x05\0", 4) + QByteArray(60, '\0'));
    zEnsureNavalCatalogues();
    // The second call shows nothing more; a problem is reported only on the first call.
    zEnsureNavalCatalogues();
    ASSERT_EQ(prompts.fake.shown.size(), 2u) << "damaged weapons, missing items, each once";
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("zLoadNavalWeapons")));
    EXPECT_TRUE(prompts.fake.shown[1].text.contains(QStringLiteral("zLoadNavalItems")));
    // Both catalogues stay empty after a failed first load.
    EXPECT_TRUE(gNavalWeapons.empty());
    EXPECT_TRUE(gNavalItems.empty());

    // A catalogue the Special menu filled in this run is not loaded over.
    zResetNavalCatalogues();
    dir.write(QStringLiteral("new/naval items.txt"), "Only Bay\tbay\t1\t1\t0\n");
    ASSERT_TRUE(mnuSpecialNavalItems_Click(dir.path(), false));
    dir.write(QStringLiteral("nvlitems.bin"), "damaged");
    prompts.fake.shown.clear();
    zEnsureNavalCatalogues();
    ASSERT_EQ(gNavalItems.size(), 1u);
    EXPECT_EQ(gNavalItems[0].Name, QStringLiteral("Only Bay"));
    EXPECT_EQ(prompts.fake.shown.size(), 1u) << "only the weapons file is reported";
}

// ---- the catalogues the build ships ----

TEST_F(NavalCatalogues, ShippedCataloguesThroughTheFirstUseLoader)
{
    // The program folder points at the build's shipped files, which must load with no message.
    setProgramDir(QStringLiteral(KORVATH_PROGRAM_DIR));
    zEnsureNavalCatalogues();
    ASSERT_TRUE(prompts.fake.shown.empty());
    ASSERT_FALSE(gNavalWeapons.empty());

    // Every class holds entries of both tech bases.
    std::set<std::pair<int, int>> seen;
    for (const NavalWeaponRec& w : gNavalWeapons)
        seen.insert({w.WpnClass, w.TechBase});
    // All 18 pairs of class 0 to 8 and tech base 0 to 1 must appear.
    for (int cls = 0; cls <= 8; ++cls)
        for (int base = 0; base <= 1; ++base)
            EXPECT_TRUE(seen.count({cls, base})) << "class " << cls << " base " << base;

    // Record numbers run without gaps, so a number minus 1 is a position:
    // every weapon's ammunition is of its base and names it back.
    for (size_t i = 0; i < gNavalWeapons.size(); ++i) {
        const NavalWeaponRec& w = gNavalWeapons[i];
        SCOPED_TRACE(w.Name.toStdString());
        ASSERT_FALSE(w.Col11.empty());
        // Each ammunition entry of class 8 lists the weapon numbers that fire it. Each such
        // weapon's list must be exactly this ammunition's number, i + 1.
        if (w.WpnClass == 8) {
            for (int16_t n : w.Col11) {
                ASSERT_GE(n, 1);
                ASSERT_LE(static_cast<size_t>(n), gNavalWeapons.size());
                EXPECT_EQ(gNavalWeapons[static_cast<size_t>(n - 1)].Col11, std::vector<int16_t>{static_cast<int16_t>(i + 1)});
            }
            EXPECT_EQ(w.RangeType, -1);
        } else if (w.Col11 != std::vector<int16_t>{-1}) {
            ASSERT_EQ(w.Col11.size(), 1u);
            const NavalWeaponRec& ammo = gNavalWeapons[static_cast<size_t>(w.Col11[0] - 1)];
            EXPECT_EQ(ammo.WpnClass, 8);
            EXPECT_EQ(ammo.TechBase, w.TechBase);
        }
    }
    // Weapons of classes 3, 4, 6 and 7 must all name ammunition, never {-1}.
    for (int cls : {3, 4, 6, 7})
        for (const NavalWeaponRec& w : gNavalWeapons)
            if (w.WpnClass == cls) {
                EXPECT_NE(w.Col11, std::vector<int16_t>{-1}) << w.Name.toStdString() << " fires ammunition";
            }

    // Bays for each base and for any, with limits 1, 2 and none among them;
    // a room and a fitting.
    std::set<int> bayBases, bayLimits, categories;
    // Category 0 is a bay; only bays add their tech base and MaxCount to the sets.
    for (const NavalItemRec& it : gNavalItems) {
        categories.insert(it.Category);
        if (it.Category == 0) {
            bayBases.insert(it.TechBase);
            bayLimits.insert(it.MaxCount);
        }
    }
    // A bay tech base of -1 stands beside 0 and 1, and MaxCount -1 is the "none" limit.
    EXPECT_EQ(bayBases, (std::set<int>{-1, 0, 1}));
    EXPECT_TRUE(bayLimits.count(1) && bayLimits.count(2) && bayLimits.count(-1));
    EXPECT_EQ(categories, (std::set<int>{0, 1, 2}));
}

TEST_F(NavalCatalogues, SpecialCommandsOnTheShippedSourcesGiveTheShippedFiles)
{
    // The shipped sources are copied into the scratch folder, so the commands write there and not
    // over the build's files.
    const QDir built(QStringLiteral(KORVATH_PROGRAM_DIR));
    for (const char* name : {"naval weapons.txt", "naval items.txt"}) {
        const QByteArray text = readAll(built.filePath(QStringLiteral("new/") + QLatin1String(name)));
        ASSERT_FALSE(text.isEmpty()) << name;
        // A '#' anywhere in a shipped source fails the test.
        EXPECT_FALSE(text.contains('#')) << "comment lines stay in the repository";
        dir.write(QStringLiteral("new/") + QLatin1String(name), text);
    }
    ASSERT_TRUE(mnuSpecialNavalWeapons_Click(dir.path(), false));
    ASSERT_TRUE(mnuSpecialNavalItems_Click(dir.path(), false));
    // The commands' output must match the shipped files byte for byte.
    EXPECT_EQ(readAll(dir.file(QStringLiteral("nvlwpns.bin"))), readAll(built.filePath(QStringLiteral("nvlwpns.bin"))));
    EXPECT_EQ(readAll(dir.file(QStringLiteral("nvlitems.bin"))), readAll(built.filePath(QStringLiteral("nvlitems.bin"))));
    EXPECT_EQ(texts(), (QStringList{"Data loaded and written...", "Operation complete..."}));
}

} // namespace
