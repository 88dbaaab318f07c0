// The conversion table: its loader and lookups, the built table against its
// source and the catalogue, and the two authoring commands behind it.
#include "authoring/conversiontable.h"

#include "core/catalogue.h"
#include "core/convdata.h"
#include "core/version.h"

#include "legacy_support.h"

#include <QSaveFile>
#include <gtest/gtest.h>

#include <random>

namespace korvath {
namespace {

// Builds the bytes of a conversion catalogue. The header and version can be overridden so a test
// can write files the loader must refuse; the defaults give a file it accepts, as the Lookups test
// shows.
QByteArray table(const std::vector<ConvRec>& recs, int16_t version = 1, const char* header = "Korvath 3 Conversion Data")
{
    CatalogueKind kind = catalogue::Conversion;
    kind.header = header;
    kind.version = version;
    return writeCatalogue(kind, recs);
}

// The closing sentence every refusal message carries, built from supportWebsite() and
// supportEmail(), so the expected text follows whatever those return.
QString getNew()
{
    return QStringLiteral(" You will need to get a new conversion database from Drennick. Please go to the Drennick "
                          "web site at ")
        + supportWebsite() + QStringLiteral(" or send an email message to ") + supportEmail() + QLatin1Char('.');
}

// Runs each test with a scratch program directory and a prompt scope whose fake records every
// message shown instead of displaying it.
class ConvDataTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        test::ensureCoreApp();
        // One known entry is seeded so a test can check that a failed load leaves the previous
        // table in place. TearDown clears it so the global does not reach other tests.
        gConvData = {ConvRec{QStringLiteral("kept"), 1}};
    }
    void TearDown() override { gConvData.clear(); }
    test::ScratchProgramDir dir;
    test::PromptScope prompts;
};

// Each case starts with the lowercase file removed and ends with the uppercase one removed, so it
// begins with no conversion file; only the "missing" case then writes nothing. All three are
// refusals before any record is read, so the seeded "kept" entry must survive each one.
TEST_F(ConvDataTest, RefusalsShowTheirMessagesAndKeepTheTable)
{
    struct Case {
        const char* what;
        QByteArray file;
        QString title, text;
    };
    // The three refusals: no file, a file carrying the weapon catalogue's header, and a conversion
    // file of version 2 when the loader accepts only version 1.
    const Case cases[] = {
        {"missing", {}, QStringLiteral("Unable to find file"),
         QStringLiteral("Unable to find V2 conversion database.") + getNew()},
        {"other header", table({ConvRec{}}, 1, "Korvath 3 Weapon Database"), QStringLiteral("Unable to certify file"),
         QStringLiteral("Unable to certify the V2 conversion database.") + getNew()},
        {"version 2", table({ConvRec{}}, 2), QStringLiteral("Unable to certify file"),
         QStringLiteral("Unable to certify the V2 conversion database since your file is of the wrong version number. "
                        "This EXE is looking for a file of version 1 but your file is a version 2.")
             + getNew()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        prompts.fake.shown.clear();
        QFile::remove(dir.file(QStringLiteral("convdata.bin")));
        if (!c.file.isEmpty())
            dir.write(QStringLiteral("CONVDATA.BIN"), c.file); // found in any letter case
        EXPECT_FALSE(TLoadConversionData());
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].icon, UserPrompt::Icon::Critical);
        EXPECT_EQ(prompts.fake.shown[0].title, c.title);
        EXPECT_EQ(prompts.fake.shown[0].text, c.text);
        // Still 1: the seeded "kept" entry, not a record of the refused file.
        EXPECT_EQ(gConvData.size(), 1u);
        QFile::remove(dir.file(QStringLiteral("CONVDATA.BIN")));
    }
}

TEST_F(ConvDataTest, ATruncatedTableIsAnErrorReportAndKeepsTheTable)
{
    // Cutting 3 bytes breaks the last record, so the load fails part-way through. The error must
    // name the loader and the file's native path, and the old table must stay.
    QByteArray bytes = table({ConvRec{QStringLiteral("Gun"), 3}, ConvRec{QStringLiteral("Gun ammo (20)"), 4}});
    bytes.chop(3);
    dir.write(QStringLiteral("convdata.bin"), bytes);
    EXPECT_FALSE(TLoadConversionData());
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Error"));
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("TLoadConversionData")));
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QDir::toNativeSeparators(dir.file(QStringLiteral("convdata.bin")))));
    EXPECT_EQ(gConvData[0].Name, QStringLiteral("kept"));
}

// Bytes after the last record are passed over with a log line naming the
// file and their number, as for every catalogue.
TEST_F(ConvDataTest, BytesAfterTheLastRecordAreLoggedAndPassedOver)
{
    // The log is pointed at the scratch file only for the load and is cleared before any assertion
    // can return early. "junk" is the 4 extra bytes the logged line reports.
    const QString log = dir.file(QStringLiteral("test.log"));
    gLogFile() = log;
    dir.write(QStringLiteral("convdata.bin"), table({ConvRec{QStringLiteral("Gun"), 3}}) + "junk");
    const bool loaded = TLoadConversionData();
    gLogFile().clear();
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(prompts.fake.shown.empty());
    EXPECT_EQ(gConvData, (std::vector<ConvRec>{ConvRec{QStringLiteral("Gun"), 3}}));
    const QByteArray logged = test::readFile(log);
    EXPECT_TRUE(logged.contains("convdata.bin"));
    EXPECT_TRUE(logged.contains("has 4 bytes after its last record"));
}

TEST_F(ConvDataTest, Lookups)
{
    // "Gun" is given twice (ids 3 and 8), and "Gun ammo (10)" is the first ammunition entry of the
    // stem "Gun ammo ".
    dir.write(QStringLiteral("convdata.bin"),
              table({ConvRec{QStringLiteral("Gun"), 3}, ConvRec{QStringLiteral("Gun ammo (10)"), 5},
                     ConvRec{QStringLiteral("Gun ammo (99)"), 6}, ConvRec{QStringLiteral("Rocket Ammo (5)"), 7},
                     ConvRec{QStringLiteral("Gun"), 8}}));
    ASSERT_TRUE(TLoadConversionData());
    EXPECT_EQ(gConvData.size(), 5u);
    // The weapon lookup is an exact, case-sensitive match. The first "Gun" has id 3, and the
    // lookup returns id minus one, so 2.
    EXPECT_EQ(zFindConvWeapon(QStringLiteral("Gun")), 2); // the first of two
    EXPECT_EQ(zFindConvWeapon(QStringLiteral("gun")), -1);
    EXPECT_EQ(zFindConvWeapon(QStringLiteral("Gun ")), -1);
    // The stem "Gun ammo " (the text before '(') matches "Gun ammo (10)", id 5, so 4. The shot
    // count in the item plays no part in this lookup.
    EXPECT_EQ(zFindConvAmmo(QStringLiteral("Gun ammo (15)")), 4);
    EXPECT_EQ(zFindConvAmmo(QStringLiteral("Gun ammo(15)")), -1); // the blank is part of the stem
    // The entry's name must contain lowercase "ammo", and "Rocket Ammo (5)" does not.
    EXPECT_EQ(zFindConvAmmo(QStringLiteral("Rocket Ammo (5)")), -1); // "Ammo" is no ammunition entry
    EXPECT_EQ(zFindConvAmmo(QStringLiteral("Gun ammo")), -1);
    // Tons are the item's shots over the entry's shots per ton, rounded up: 15 shots at 10 a ton
    // give (15+9)/10 = 2, and 3 shots give 1. A non-number, zero shots, no parenthesis or an
    // unknown stem give -1.
    struct Tons {
        const char* item;
        int16_t tons;
    };
    // Shots against the first entry's 10 a ton, rounded up to whole tons.
    for (const Tons& t : {Tons{"Gun ammo (15)", 2}, Tons{"Gun ammo (25)", 3}, Tons{"Gun ammo (10)", 1},
                          Tons{"Gun ammo (3)", 1}, Tons{"Gun ammo (x)", -1}, Tons{"Gun ammo (0)", -1},
                          Tons{"Gun ammo", -1}, Tons{"Cannon ammo (10)", -1}})
        EXPECT_EQ(zConvAmmoTons(QLatin1String(t.item)), t.tons) << t.item;
}

// The lookups as they were, a pass through the table entry by entry each:
// what the indexed lookups must give for every name.
namespace bypass {

// Reads the number between the first '(' and the last character, dropping that character whatever
// it is. For "Gun ammo (15)", open is 9 and size 13, so mid(10, 2) is "15". Any text that is not a
// number from 1 to 32767 gives 0.
int shotsIn(const QString& name)
{
    const qsizetype open = name.indexOf(QLatin1Char('('));
    if (open < 0 || name.size() - open < 2)
        return 0;
    bool ok = false;
    const int shots = name.mid(open + 1, name.size() - open - 2).toInt(&ok);
    return ok && shots > 0 && shots <= INT16_MAX ? shots : 0;
}

// The stem is everything before the item's first '(', its blank included. The result is the first
// entry whose name has a '(', contains lowercase "ammo", and has the same text before its own
// first '('.
const ConvRec* ammoEntry(const QString& item)
{
    const qsizetype open = item.indexOf(QLatin1Char('('));
    if (open < 0)
        return nullptr;
    const QStringView stem = QStringView(item).left(open);
    for (const ConvRec& c : gConvData)
        if (c.Name.contains(QLatin1Char('(')) && c.Name.contains(QLatin1String("ammo"))
            && QStringView(c.Name).left(c.Name.indexOf(QLatin1Char('('))) == stem)
            return &c;
    return nullptr;
}

// A plain pass in table order, so duplicates resolve to the first. WeaponId is one-based, and the
// result is an index into gWeapons.
int16_t findWeapon(const QString& name)
{
    for (const ConvRec& c : gConvData)
        if (c.Name == name)
            return static_cast<int16_t>(c.WeaponId - 1);
    return -1;
}

int16_t findAmmo(const QString& item)
{
    const ConvRec* c = ammoEntry(item);
    return c ? static_cast<int16_t>(c->WeaponId - 1) : int16_t(-1);
}

// Ceiling division of the item's shots by the entry's. For example, 25 shots at 10 a ton give
// (25+9)/10 = 3. Either count being 0 means -1.
int16_t ammoTons(const QString& item)
{
    const ConvRec* c = ammoEntry(item);
    if (!c)
        return -1;
    const int shots = shotsIn(item), perTon = shotsIn(c->Name);
    if (shots <= 0 || perTon <= 0)
        return -1;
    return static_cast<int16_t>((shots + perTon - 1) / perTon);
}

} // namespace bypass

// Names to look up in the table loaded: every name of it, each in other
// letter cases, with blanks and characters added or cut, its stem with
// other shots and with "ammo" in other places, pieces of two names joined,
// and random names of the characters the rules look at.
QStringList namesAround(std::mt19937& rng)
{
    // Fixed edge names: the empty string, a lone parenthesis, "ammo" alone and fragments of the
    // stem rules.
    QStringList names{QString(), QStringLiteral("("), QStringLiteral("ammo"), QStringLiteral("ammo ("),
                      QStringLiteral("X(ammo"), QStringLiteral("X;0;")};
    // Shot parts covering zero, one, the 16-bit maximum, a value above it, a non-number, empty
    // parentheses, a negative and unclosed parentheses.
    const QStringList shots{QStringLiteral("(0)"), QStringLiteral("(1)"), QStringLiteral("(7)"), QStringLiteral("(45)"),
                            QStringLiteral("(32767)"), QStringLiteral("(40000)"), QStringLiteral("(x)"),
                            QStringLiteral("()"), QStringLiteral("(-3)"), QStringLiteral("(5"), QStringLiteral("5)")};
    for (const ConvRec& c : gConvData) {
        const QString& n = c.Name;
        // With no '(', indexOf gives -1 and left(-1) returns the whole name, so the stem is the
        // name itself.
        const QString stem = n.left(n.indexOf(QLatin1Char('(')));
        // chopped is given at most the name's size, so an empty name is not chopped past its
        // start.
        names << n << n.toUpper() << n.toLower() << n + QLatin1Char(' ') << QLatin1Char(' ') + n << n.chopped(std::min<qsizetype>(1, n.size()))
              << n.mid(1) << stem << stem + QStringLiteral("ammo") << stem + QStringLiteral("(ammo")
              << stem + QStringLiteral(" ammo (12)") << stem + QStringLiteral("Ammo (12)");
        for (const QString& s : shots)
            names << stem + s << stem.trimmed() + s << stem + QStringLiteral("ammo ") + s;
    }
    // The count is taken before joining, so joined names are built only from the names listed
    // above.
    const qsizetype count = names.size();
    std::uniform_int_distribution<qsizetype> anyName(0, count - 1);
    for (int i = 0; i < 2000; ++i) {
        const QString& a = names[anyName(rng)];
        const QString& b = names[anyName(rng)];
        // The cut points run from 0 to the full length, so either half may be empty or whole.
        names << a.left(static_cast<qsizetype>(rng() % (a.size() + 1))) + b.mid(static_cast<qsizetype>(rng() % (b.size() + 1)));
    }
    // Random names of length 0 to 13 drawn from the characters the lookups depend on.
    const QString alphabet = QStringLiteral("Gunamo() 15A-");
    for (int i = 0; i < 5000; ++i) {
        QString n;
        for (int k = static_cast<int>(rng() % 14); k > 0; --k)
            n += alphabet[static_cast<qsizetype>(rng() % alphabet.size())];
        names << n;
    }
    return names;
}

// Every lookup finds by a hash of the name what a pass through the table
// finds (the first entry of the name; the first ammunition entry of the
// stem, its case and blanks counting), for the built table and for one of
// names alike but for case, blanks and parentheses, of entries given twice,
// and of "Ammo" entries that are no ammunition entries; and none goes
// through the table.
TEST(ConvDataLookups, EveryNameFindsWhatAPassThroughTheTableFinds)
{
    test::BuiltProgramDir dir;
    ASSERT_TRUE(dir.loaded);
    test::PromptScope prompts;
    ASSERT_TRUE(TLoadConversionData());
    const std::vector<ConvRec> built = gConvData.entries();
    // Names that differ only by case, duplicates ("Gun", "Gun ammo (10)"), "Ammo" that does not
    // count, zero and non-number shots per ton, an empty name, blanks inside the parentheses and
    // an unclosed '('.
    const std::vector<ConvRec> crafted = {
        {QStringLiteral("Gun"), 3},           {QStringLiteral("gun"), 4},
        {QStringLiteral("Gun ammo (10)"), 5}, {QStringLiteral("Gun ammo (99)"), 6},
        {QStringLiteral("Gun"), 7},           {QStringLiteral("Gun Ammo (5)"), 8},
        {QStringLiteral("Gun (ammo)"), 9},    {QStringLiteral("Gun(ammo)"), 10},
        {QStringLiteral("(ammo)"), 11},       {QStringLiteral("ammo"), 12},
        {QStringLiteral("Gun ammo"), 13},     {QStringLiteral("Gun ammo (0)"), 14},
        {QStringLiteral("Gun ammo (10)"), 15}, {QStringLiteral("Rocket ammo (x)"), 16},
        {QStringLiteral("Rocket ammo (4)"), 17}, {QStringLiteral(""), 18},
        {QStringLiteral("Gun ammo ( 10 )"), 19}, {QStringLiteral("Twin ( ammo"), 20},
    };
    // The fixed seed makes the names reproducible. The one generator is shared, so the second
    // table gets different random names from the first.
    std::mt19937 rng(7);
    for (const auto* entries : {&built, &crafted}) {
        gConvData = *entries;
        const QStringList names = namesAround(rng);
        uint64_t passes = 0; // by the lookups (the passes of the reference count too)
        int found = 0, ammo = 0;
        for (const QString& name : names) {
            SCOPED_TRACE(name.toStdString());
            // The counter is read just around the three lookups because, per the note above, the
            // reference's passes would be counted as well.
            const uint64_t before = gConvTablePasses;
            const int16_t weapon = zFindConvWeapon(name), ammoWeapon = zFindConvAmmo(name), tons = zConvAmmoTons(name);
            passes += gConvTablePasses - before;
            ASSERT_EQ(weapon, bypass::findWeapon(name));
            ASSERT_EQ(ammoWeapon, bypass::findAmmo(name));
            ASSERT_EQ(tons, bypass::ammoTons(name));
            found += weapon >= 0 ? 1 : 0;
            ammo += tons > 0 ? 1 : 0;
        }
        EXPECT_EQ(passes, 0u);
        // The names reach every rule, not only "not found".
        EXPECT_GE(found, static_cast<int>(entries->size()));
        EXPECT_GT(ammo, 20);
    }
    // Cleared so the built or crafted table does not stay in the global after the test.
    gConvData.clear();
}

// The table the build writes beside the program reads back, and every row
// names the catalogue entry of its third column; ammunition rows an
// ammunition entry of the shots they carry.
TEST(BuiltConvData, EveryRowNamesItsCatalogueEntry)
{
    test::BuiltProgramDir dir;
    ASSERT_TRUE(dir.loaded);
    test::PromptScope prompts;
    ASSERT_TRUE(TLoadConversionData());
    // The source has one line per entry, and the entries match the Inner Sphere (TechBase 0)
    // catalogue one for one. Distinct ids equal to that count means each such catalogue entry is
    // named exactly once.
    const QByteArray source = test::readFile(QStringLiteral(KORVATH_SOURCE_DIR "/data/convdata.tsv"));
    const QList<QByteArray> lines = source.trimmed().split('\n');
    ASSERT_EQ(gConvData.size(), static_cast<size_t>(lines.size()));
    size_t innerSphere = 0;
    for (const WeaponRec& w : gWeapons)
        innerSphere += w.TechBase == 0 ? 1 : 0;
    EXPECT_EQ(gConvData.size(), innerSphere);
    std::set<int> ids;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QList<QByteArray> cols = lines[i].split('\t');
        ASSERT_EQ(cols.size(), 3) << i;
        const ConvRec& c = gConvData[static_cast<size_t>(i)];
        EXPECT_EQ(c.Name, QString::fromLatin1(cols[0]));
        ASSERT_TRUE(validWeapon(c.WeaponId - 1)) << c.Name.toStdString();
        const WeaponRec& w = gWeapons[static_cast<size_t>(c.WeaponId - 1)];
        EXPECT_EQ(w.Name, QString::fromLatin1(cols[2])) << c.Name.toStdString();
        EXPECT_EQ(w.TechBase, 0);
        ids.insert(c.WeaponId);
        if (w.WpnType == 4) {
            // Takes the text after the last '(' and drops the final ')': "X ammo (20)" gives "20".
            const QString shots = c.Name.section(QLatin1Char('('), -1).chopped(1);
            EXPECT_TRUE(c.Name.contains(QLatin1String(" ammo ")) && c.Name.endsWith(QLatin1Char(')')))
                << c.Name.toStdString();
            EXPECT_EQ(shots.toInt(), w.Shots) << c.Name.toStdString();
            // The older name finds its entry both ways.
            EXPECT_EQ(zFindConvAmmo(c.Name), c.WeaponId - 1) << c.Name.toStdString();
            // The row's shots equal its own entry's shots per ton, so the tons are exactly 1.
            EXPECT_EQ(zConvAmmoTons(c.Name), 1);
        }
        EXPECT_EQ(zFindConvWeapon(c.Name), c.WeaponId - 1);
    }
    EXPECT_EQ(ids.size(), innerSphere);
}

class ConversionTableCommand : public ::testing::Test {
protected:
    void SetUp() override { test::ensureCoreApp(); }
    // Writes the text to source.txt in the scratch directory and returns that path for the
    // commands to read.
    QString source(const QByteArray& text)
    {
        const QString path = dir.file(QStringLiteral("source.txt"));
        test::writeFile(path, text);
        return path;
    }
    test::ScratchProgramDir dir;
    test::PromptScope prompts;
};

TEST_F(ConversionTableCommand, BuildsTheTableInSourceOrder)
{
    // Blanks around fields are trimmed, a third column is ignored, "4.5" is stored as 4, and order
    // and duplicates are kept.
    ASSERT_TRUE(authoring::createConversionTable(dir.path(),
                                                 source("  Twin Gun \t 12 \tignored\r\nGun\t3\r\nGun\t4.5\r\n")));
    const QByteArray bytes = test::readFile(dir.file(QStringLiteral("convdata.bin")));
    EXPECT_EQ(bytes, writeCatalogue(catalogue::Conversion, std::vector<ConvRec>{{QStringLiteral("Twin Gun"), 12},
                                                                                  {QStringLiteral("Gun"), 3},
                                                                                  {QStringLiteral("Gun"), 4}}));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].title, appTitle());
    EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("Conversion file created..."));

    // An empty source still writes a table, holding one default record rather than none.
    ASSERT_TRUE(authoring::createConversionTable(dir.path(), source("")));
    EXPECT_EQ(test::readFile(dir.file(QStringLiteral("convdata.bin"))),
              writeCatalogue(catalogue::Conversion, std::vector<ConvRec>{ConvRec{}}));
}

TEST_F(ConversionTableCommand, ABadLineIsNamedAndNothingIsWritten)
{
    const QByteArray before("old table");
    dir.write(QStringLiteral("convdata.bin"), before);
    for (const QByteArray& text : {QByteArray("Gun\t3\r\n\r\nCannon\t4\r\n"), QByteArray("Gun\t3\r\nCannon\tfour\r\n"),
                                   QByteArray("Gun\t3\r\nCannon\t70000\r\n"),
                                   // a line over 64 KiB: a name no record can hold
                                   "Gun\t3\r\n" + QByteArray(70000, 'N') + "\t4\r\n"}) {
        prompts.fake.shown.clear();
        EXPECT_FALSE(authoring::createConversionTable(dir.path(), source(text))) << text.left(40).constData();
        EXPECT_EQ(test::readFile(dir.file(QStringLiteral("convdata.bin"))), before);
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("ConversionTableCreation")));
        EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("Line 2"))) << text.left(40).constData();
    }
    // More entries than the file's 16-bit upper bound can count.
    prompts.fake.shown.clear();
    // 32769 lines: the message names the last one, and the old table is again untouched.
    EXPECT_FALSE(authoring::createConversionTable(dir.path(), source(QByteArray("Gun\t3\r\n").repeated(32769))));
    EXPECT_EQ(test::readFile(dir.file(QStringLiteral("convdata.bin"))), before);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("Line 32769")));
    // A missing source also fails and writes nothing.
    EXPECT_FALSE(authoring::createConversionTable(dir.path(), dir.file(QStringLiteral("missing.txt"))));
    EXPECT_EQ(test::readFile(dir.file(QStringLiteral("convdata.bin"))), before);
}

TEST(OldWeaponsList, NamesEachWeaponAndEveryKindOfItsAmmunition)
{
    // Fields 1 (name), 11 (shots) and 14 (kinds) of a 15-field line.
    const auto line = [](const char* name, const char* shots, const char* kinds) {
        return QByteArray("0,") + name + ",0,0,0,0,0,0,0,0,0," + shots + ",0,0," + kinds + "\r\n";
    };
    struct Case {
        QByteArray line;
        QStringList out;
    };
    // "Normal" gives the plain ammo name. Any other kind adds " - " plus the kind's text before
    // its '(', keeping its blanks, so "Alpha (A)" leaves a double blank and " Normal" is not
    // "Normal". The two empty kinds of "Normal;;" yield one line.
    const Case cases[] = {
        {line("Gun", "20", ""), {"Gun,Gun"}},
        {line("Gun", "20", "Normal"), {"Gun,Gun", "Gun ammo (20),Gun Ammo"}},
        {line("Fish", "6", "Torpedo"), {"Fish,Fish", "Fish ammo (6),Fish Ammo"}},
        {line("Gun", "20", "Normal;Alpha (A)"),
         {"Gun,Gun", "Gun ammo (20),Gun Ammo", "Gun ammo - Alpha  (20),Gun Ammo - Alpha "}},
        {line("Gun", "20", "Alpha (A);Normal"),
         {"Gun,Gun", "Gun ammo - Alpha  (20),Gun Ammo - Alpha ", "Gun ammo (20),Gun Ammo"}},
        {line("Gun", "20", " Normal"), {"Gun,Gun", "Gun ammo -  Normal (20),Gun Ammo -  Normal"}},
        {line("Gun", "20", "Normal;;"), {"Gun,Gun", "Gun ammo (20),Gun Ammo", "Gun ammo -  (20),Gun Ammo - "}},
        {line("Gun", "20", "A)"), {"Gun,Gun", "Gun ammo -  (20),Gun Ammo - "}},
        // Quotes do not protect a comma here: the later fields move on by one.
        {line("\"Gun, Twin\"", "20", ""), {"Gun,Gun", "Gun ammo - 0 (0),Gun Ammo - 0"}},
        {"0,Short,2,3,4,5,6,7,8,Last\r\n", {"Short,Short", "Short ammo - Last (Last),Short Ammo - Last"}},
        {"\r\n", {","}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(authoring::oldWeaponLines("heading\r\n" + c.line), c.out) << c.line.constData();
    EXPECT_TRUE(authoring::oldWeaponLines("heading only\r\n").isEmpty());
}

TEST_F(ConversionTableCommand, OldWeaponsDatIsWrittenWholeOrNotAtAll)
{
    // Writes wpnold.dat as CRLF lines and reports "Done" once.
    ASSERT_TRUE(authoring::importOldWeapons(dir.path(), source("heading\r\n0,Gun,0,0,0,0,0,0,0,0,0,20,0,0,Normal\r\n")));
    EXPECT_EQ(test::readFile(dir.file(QStringLiteral("wpnold.dat"))), QByteArray("Gun,Gun\r\nGun ammo (20),Gun Ammo\r\n"));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].text, QStringLiteral("Done"));
    EXPECT_EQ(prompts.fake.shown[0].title, appTitle());

    prompts.fake.shown.clear();
    EXPECT_FALSE(authoring::importOldWeapons(dir.path(), source("heading\r\n" + QByteArray(70000, 'G') + ",x\r\n")));
    EXPECT_EQ(test::readFile(dir.file(QStringLiteral("wpnold.dat"))), QByteArray("Gun,Gun\r\nGun ammo (20),Gun Ammo\r\n"));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("Line 2")));

    prompts.fake.shown.clear();
    // A missing source names the import command in its message and again leaves the file alone.
    EXPECT_FALSE(authoring::importOldWeapons(dir.path(), dir.file(QStringLiteral("missing.csv"))));
    EXPECT_EQ(test::readFile(dir.file(QStringLiteral("wpnold.dat"))), QByteArray("Gun,Gun\r\nGun ammo (20),Gun Ammo\r\n"));
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_TRUE(prompts.fake.shown[0].text.contains(QStringLiteral("ImportOldWeapons")));
}

} // namespace
} // namespace korvath
