/*
 * Tests the three catalogue loaders (weapons, armor, internal structure) and the start-up check of
 * the KRP picture folder, using files written into a scratch program folder. Each loader test runs
 * the same checks over every entry of loaderCases(), which pairs a loader with its file name,
 * header, version, message texts and table. The Loaders fixture seeds each table with one record
 * and points the log at the scratch folder, so a refusal can be seen leaving the table alone. A
 * fake prompt records every message, and LogWatchingPrompt also records the log at that moment,
 * which shows the log was written before the message appeared.
 */
#include "catalogue_files.h"
#include "core/errorreport.h"
#include "core/globals.h"
#include "core/loaders.h"
#include "core/numeric.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace korvath;
using namespace korvath::test;

namespace {

// Gives an empty string when the file cannot be opened, so a missing log reads as empty rather
// than failing; bytes are taken as Latin-1.
QString readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromLatin1(f.readAll()) : QString();
}

// Records, with each message, what the log held when it was shown.
class LogWatchingPrompt : public FakePrompt {
public:
    // One entry per message, in the same order as the prompt's shown list, so index 0 here belongs
    // to shown[0].
    std::vector<QString> logAtMessage;
    Answer message(Icon icon, const QString& title, const QString& text, Buttons buttons) override
    {
        // Reads the log before handing on to the fake prompt, so the snapshot holds only what was
        // written before the message appeared.
        logAtMessage.push_back(readAll(gLogFile()));
        return FakePrompt::message(icon, title, text, buttons);
    }
};

// notFound, badHeader and outOfDate are only the openings of the texts; each test appends
// closing(word) to build the full message.
struct LoaderCase {
    const char* loader;
    // Gives kTrue on success, kFalse on a refusal the loader explains itself, and std::nullopt
    // when it ends in an error report.
    std::function<std::optional<int16_t>()> load;
    const char* file;
    const char* header;
    int16_t version;
    const char* notFound;
    const char* badHeader;
    const char* outOfDate;
    const char* word;
    // Reads the size of the loader's global table, so each test can check whether a load replaced
    // or kept it.
    std::function<size_t()> tableSize;
    // Builds a valid file of three records; the bad files in the tests are cut or patched copies
    // of it.
    std::function<QByteArray()> goodFile;
};

const std::vector<LoaderCase>& loaderCases()
{
    // Built once and returned by reference, so the lambdas and strings are shared by every test.
    static const std::vector<LoaderCase> cases = {
        {"zLoadWeapons", [] { return zLoadWeapons(); }, "weapons.bin", "Korvath 3 Weapon Database", 2,
         "Unable to find the weapons database file. ", "Unable to certify weapon database file. ",
         "You weapon database is out of date. This program is looking for a database of version ", "weapon",
         [] { return gWeapons.size(); },
         [] { return catalogueBytes(QStringLiteral("Korvath 3 Weapon Database"), 2, sampleWeapons(3)); }},
        {"zLoadArmor", [] { return zLoadArmor(); }, "armorloc.bin", "Korvath 3 Armor Database", 1,
         "Unable to find the armor database file. ", "Unable to certify armor database file. ",
         "Your armor database is out of date. This program is looking for a database of version ", "armor",
         [] { return gArmorLoc.size(); },
         [] { return catalogueBytes(QStringLiteral("Korvath 3 Armor Database"), 1, sampleDotTable(3)); }},
        {"zLoadInternal", [] { return zLoadInternal(); }, "intloc.bin", "Korvath 3 Internal Database", 1,
         "Unable to find the internal structure database file. ",
         "Unable to certify internal structure database file. ",
         "Your internal structure database is out of date. This program is looking for a database of version ",
         "internal structure", [] { return gIntLoc.size(); },
         [] { return catalogueBytes(QStringLiteral("Korvath 3 Internal Database"), 1, sampleDotTable(3)); }},
    };
    return cases;
}

// Gives the closing sentence shared by each loader message, e.g. word "armor" ends it with "to get
// a new armor database."
QString closing(const char* word)
{
    return QStringLiteral("Please goto the Drennick website at ") + supportWebsite() + QStringLiteral(" to get a new ")
        + QLatin1String(word) + QStringLiteral(" database.");
}

class Loaders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ensureCoreApp();
        gLogFile() = dir.file(QStringLiteral("Korvath.Log"));
        // A very large maximum keeps progress steps away from the clamp, so only the progress test
        // sees clamping.
        gLoadMax = 1000000;
        gLoadPos = 0;
        // A one-record table that no successful load here would produce, so a size of 1 afterwards
        // shows the table was left alone.
        gWeapons = {sampleWeapon(99)};
        gArmorLoc = {sampleDots(9, 9, 1)};
        gIntLoc = {sampleDots(9, 9, 1)};
    }
    void TearDown() override
    {
        // Clears the log path so nothing after the test writes into the scratch folder once it is
        // gone.
        gLogFile().clear();
        gWeapons.clear();
        gArmorLoc.clear();
        gIntLoc.clear();
    }
    QString log() const { return readAll(gLogFile()); }

    ScratchProgramDir dir;
    LogWatchingPrompt prompt;
    // Declared after prompt, so it is built after and destroyed before the prompt it points to.
    ScopedPrompt scope{&prompt};
};

TEST_F(Loaders, MissingFileIsRefusedLoggedBeforeShownAndLeavesTheTable)
{
    for (const LoaderCase& c : loaderCases()) {
        SCOPED_TRACE(c.loader);
        prompt.shown.clear();
        prompt.logAtMessage.clear();
        // kFalse rather than std::nullopt: a missing file is a refusal with its own message, not
        // an error report.
        EXPECT_EQ(c.load(), kFalse);
        const QString text = QLatin1String(c.notFound) + closing(c.word);
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].icon, UserPrompt::Icon::Critical);
        EXPECT_EQ(prompt.shown[0].title, "Unable to find file");
        EXPECT_EQ(prompt.shown[0].text, text);
        // Checks the snapshot taken when the message was shown, so the log line must already be
        // there; the log ends each line with CRLF.
        EXPECT_TRUE(prompt.logAtMessage[0].endsWith(text + "\r\n"));
        EXPECT_EQ(c.tableSize(), 1u) << "a refused catalogue leaves its table alone";
    }
}

TEST_F(Loaders, FindsTheFileWhateverItsLetterCase)
{
    // Both names differ in letter case from the expected weapons.bin and armorloc.bin, yet both
    // load and no message appears.
    dir.write("WEAPONS.BIN", loaderCases()[0].goodFile());
    dir.write("ArmorLoc.Bin", loaderCases()[1].goodFile());
    EXPECT_EQ(zLoadWeapons(), kTrue);
    EXPECT_EQ(gWeapons, sampleWeapons(3));
    EXPECT_EQ(zLoadArmor(), kTrue);
    EXPECT_EQ(gArmorLoc, sampleDotTable(3));
    EXPECT_TRUE(prompt.shown.empty());
}

TEST_F(Loaders, HeaderIsComparedExactlyAfterTrimmingBlanks)
{
    for (const LoaderCase& c : loaderCases()) {
        SCOPED_TRACE(c.loader);
        prompt.shown.clear();
        // The three records of the good file follow its 49-byte head.
        const QByteArray good = c.goodFile();
        // The head's last argument is the upper bound, the last record index, so 2 gives three
        // records; leading blanks are trimmed before the header is compared.
        dir.write(c.file, catalogueHead(QStringLiteral("   ") + c.header, c.version, 2).data() + good.mid(49));
        EXPECT_EQ(c.load(), kTrue);
        EXPECT_EQ(c.tableSize(), 3u);

        // Only the letter case differs, and it is refused, so the comparison is exact apart from
        // blanks.
        dir.write(c.file, catalogueHead(QString::fromLatin1(c.header).toLower(), c.version, 0).data() + good.mid(49));
        EXPECT_EQ(c.load(), kFalse);
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].title, "Unable to certify file");
        EXPECT_EQ(prompt.shown[0].text, QLatin1String(c.badHeader) + closing(c.word));
        EXPECT_TRUE(log().endsWith(prompt.shown[0].text + "\r\n"));
        // The table still holds the three records from the accepted load above, not the one seeded
        // record.
        EXPECT_EQ(c.tableSize(), 3u) << "a refused catalogue leaves its table alone";
    }
}

TEST_F(Loaders, WrongVersionNamesBothVersions)
{
    for (const LoaderCase& c : loaderCases()) {
        SCOPED_TRACE(c.loader);
        prompt.shown.clear();
        // A version that differs from the expected one, e.g. expected 2 gives 1 and expected 1
        // gives 3.
        const int16_t found = c.version == 2 ? 1 : 3;
        QByteArray bytes = c.goodFile();
        // The version sits at offset 45 of the 49-byte head, after the header text and before the
        // two-byte upper bound.
        bytes[45] = static_cast<char>(found);
        // The whole file, and one that ends after its version: the version
        // is tested before anything after it is read.
        for (const QByteArray& file : {bytes, bytes.left(47)}) {
            prompt.shown.clear();
            dir.write(c.file, file);
            EXPECT_EQ(c.load(), kFalse);
            ASSERT_EQ(prompt.shown.size(), 1u);
            EXPECT_EQ(prompt.shown[0].icon, UserPrompt::Icon::Critical);
            EXPECT_EQ(prompt.shown[0].title, "Wrong file version");
            EXPECT_EQ(prompt.shown[0].text, QLatin1String(c.outOfDate) + QString::number(c.version)
                                                + " but your database is of version " + QString::number(found)
                                                + ". " + closing(c.word));
            EXPECT_TRUE(log().endsWith(prompt.shown[0].text + "\r\n"));
        }
    }
    // The weapon text keeps its wording.
    dir.write("weapons.bin", catalogueBytes(QStringLiteral("Korvath 3 Weapon Database"), 1, sampleWeapons(1)));
    prompt.shown.clear();
    zLoadWeapons();
    EXPECT_EQ(prompt.shown.at(0).text,
              "You weapon database is out of date. This program is looking for a database of version 2 but your "
              "database is of version 1. Please goto the Drennick website at "
                  + supportWebsite() + " to get a new weapon database.");
}

TEST_F(Loaders, UpperBoundZeroReadsExactlyOneRecord)
{
    // One record written with upper bound 0, which is read as the last index, not as a count.
    dir.write("weapons.bin", catalogueBytes(QStringLiteral("Korvath 3 Weapon Database"), 2, sampleWeapons(1)));
    EXPECT_EQ(zLoadWeapons(), kTrue);
    ASSERT_EQ(gWeapons.size(), 1u);
    EXPECT_EQ(gWeapons[0], sampleWeapon(0));
}

TEST_F(Loaders, DamagedFilesEndInTheLoadersErrorReport)
{
    const QByteArray weapons = loaderCases()[0].goodFile();
    const QByteArray armor = loaderCases()[1].goodFile();
    // An armor head with upper bound 0, then the fields of one record with a list whose element
    // count is far too large.
    BinWriter hugeList = catalogueHead(QStringLiteral("Korvath 3 Armor Database"), 1, 0);
    hugeList.i16(0);
    hugeList.i16(0);
    hugeList.i16(1);
    hugeList.i32(0x7FFFFFFF); // element count far past the end of the file
    hugeList.i32(0);
    hugeList.i16(1);
    // A text length of 0xFFFF with only the twelve bytes of a weapon name after it.
    BinWriter hugeText = catalogueHead(QStringLiteral("Korvath 3 Weapon Database"), 2, 0);
    hugeText.u16(0xFFFF);
    hugeText.bytes("Medium Laser");
    // An upper bound of 32767 asks for 32768 records where only one was written.
    BinWriter hugeCount = catalogueHead(QStringLiteral("Korvath 3 Weapon Database"), 2, 32767);
    writeRecord(hugeCount, sampleWeapon(0));

    BinWriter twoDimensions = catalogueHead(QStringLiteral("Korvath 3 Armor Database"), 1, 0);
    twoDimensions.i16(0);
    twoDimensions.i16(0);
    twoDimensions.i16(2); // a list of two dimensions: no writer makes one
    twoDimensions.i32(0);
    twoDimensions.i32(0);
    twoDimensions.bytes(QByteArray(20, '\0')); // room for a whole record
    // Like twoDimensions but with one dimension and a count of -5, which is refused as invalid
    // data rather than read.
    BinWriter negativeCount = catalogueHead(QStringLiteral("Korvath 3 Internal Database"), 1, 0);
    negativeCount.i16(0);
    negativeCount.i16(0);
    negativeCount.i16(1);
    negativeCount.i32(-5);
    negativeCount.i32(0);
    negativeCount.bytes(QByteArray(20, '\0'));

    struct Damaged {
        const char* what;
        int loader; // index into loaderCases()
        QByteArray bytes;
        int number; // the error the report gives
    };
    const Damaged cases[] = {
        {"upper bound -1", 0, catalogueHead(QStringLiteral("Korvath 3 Weapon Database"), 2, -1).data(), err::SubscriptOutOfRange},
        {"last record cut short", 0, weapons.left(weapons.size() - 3), err::InputPastEndOfFile},
        {"file shorter than its header", 0, weapons.left(20), err::InputPastEndOfFile},
        {"upper bound cut off", 0, weapons.left(46), err::InputPastEndOfFile},
        {"list count past the end", 1, hugeList.data(), err::InputPastEndOfFile},
        {"list cut short", 1, armor.left(armor.size() - 1), err::InputPastEndOfFile},
        {"text length past the end", 0, hugeText.data(), err::InputPastEndOfFile},
        {"upper bound far beyond the records", 0, hugeCount.data(), err::InputPastEndOfFile},
        {"list of two dimensions", 1, twoDimensions.data(), err::InvalidData},
        {"list count below zero", 2, negativeCount.data(), err::InvalidData},
    };
    for (const Damaged& d : cases) {
        SCOPED_TRACE(d.what);
        const LoaderCase& c = loaderCases()[static_cast<size_t>(d.loader)];
        prompt.shown.clear();
        dir.write(c.file, d.bytes);
        // std::nullopt, not kFalse: each damaged file ends in the error report, not in a loader's
        // own message.
        EXPECT_EQ(c.load(), std::nullopt);
        ASSERT_EQ(prompt.shown.size(), 1u);
        EXPECT_EQ(prompt.shown[0].title, "Error");
        EXPECT_EQ(prompt.shown[0].icon, UserPrompt::Icon::Critical);
        // The report names the loader's function on a tab-indented line ending in CRLF.
        EXPECT_TRUE(prompt.shown[0].text.contains(QStringLiteral("\tFunction: ") + c.loader + "\r\n"));
        EXPECT_TRUE(prompt.shown[0].text.contains(QStringLiteral("Error Number: %1\r\n").arg(d.number)))
            << prompt.shown[0].text.toStdString();
        // The report names the file.
        EXPECT_TRUE(prompt.shown[0].text.contains(QDir::toNativeSeparators(dir.file(c.file))));
        EXPECT_TRUE(log().endsWith(prompt.shown[0].text + "\r\n"));
        // Allows the table to be either left with its seeded record or emptied by the failed load.
        EXPECT_LE(c.tableSize(), 1u);
    }
}

TEST_F(Loaders, BytesAfterTheLastRecordAreLoggedWithTheFileAndPassedOver)
{
    for (const LoaderCase& c : loaderCases()) {
        SCOPED_TRACE(c.loader);
        prompt.shown.clear();
        // Five extra bytes after the last record are not an error: the load succeeds without a
        // message and the excess is only logged.
        dir.write(c.file, c.goodFile() + "12345");
        EXPECT_EQ(c.load(), kTrue);
        EXPECT_TRUE(prompt.shown.empty());
        EXPECT_EQ(c.tableSize(), 3u);
        EXPECT_TRUE(log().contains(QStringLiteral("%1: '%2' has 5 bytes after its last record")
                                       .arg(c.loader, QDir::toNativeSeparators(dir.file(c.file)))))
            << log().toStdString();
    }
}

class RecordingBar : public LoadProgress {
public:
    std::vector<int> positions;
    // Records each position in call order, so the test can check the count, the start, the
    // ordering and the clamp.
    void setLoadPosition(int p) override { positions.push_back(p); }
};

TEST_F(Loaders, SplashBarStaysWithinItsMaximumAndContinuesAcrossLoaders)
{
    dir.write("weapons.bin", catalogueBytes(QStringLiteral("Korvath 3 Weapon Database"), 2, sampleWeapons(60)));
    dir.write("armorloc.bin", catalogueBytes(QStringLiteral("Korvath 3 Armor Database"), 1, sampleDotTable(12)));
    // Sets gLoadMax from the sizes of the files written above.
    zCalcLoadSize();
    RecordingBar bar;
    ASSERT_EQ(zLoadWeapons(&bar), kTrue);
    // One position per record: 60 weapons give 60 steps.
    ASSERT_EQ(bar.positions.size(), 60u);
    // Starting from gLoadPos 0, the first step is 5; starting from 100, the armor loader's first
    // step is 105.
    EXPECT_EQ(bar.positions.front(), 5);
    EXPECT_TRUE(std::is_sorted(bar.positions.begin(), bar.positions.end()));
    EXPECT_LE(bar.positions.back(), gLoadMax);
    // The loader leaves gLoadPos at its last step, so the next loader carries on from there.
    EXPECT_EQ(gLoadPos, bar.positions.back());

    // The armor loader starts five tenths of the head further on.
    gLoadPos = 100;
    bar.positions.clear();
    ASSERT_EQ(zLoadArmor(&bar), kTrue);
    ASSERT_EQ(bar.positions.size(), 12u);
    EXPECT_EQ(bar.positions.front(), 105);
    EXPECT_TRUE(std::is_sorted(bar.positions.begin(), bar.positions.end()));

    // Started near the end, its steps would pass the maximum: they stop there.
    gLoadPos = gLoadMax - 2;
    bar.positions.clear();
    ASSERT_EQ(zLoadArmor(&bar), kTrue);
    for (int p : bar.positions)
        EXPECT_EQ(p, gLoadMax);
    EXPECT_EQ(gLoadPos, gLoadMax);
}

TEST_F(Loaders, LoadSizeCountsPresentFilesAndRoundsHalfToEven)
{
    dir.write("weapons.bin", QByteArray(100, 'x'));
    dir.write("NVLWPNS.BIN", QByteArray(25, 'x'));
    zCalcLoadSize();
    // NVLWPNS.BIN is counted along with the catalogues, and absent files count as zero.
    EXPECT_EQ(gWeaponsSize, 100);
    EXPECT_EQ(gNvlWpnsSize, 25);
    EXPECT_EQ(gArmorLocSize, 0);
    EXPECT_EQ(gIntLocSize, 0);
    // The maximum is the byte total over ten: (100 + 25) / 10 = 12.5.
    EXPECT_EQ(gLoadMax, 12); // 12.5 goes to the even neighbour

    dir.write("intloc.bin", QByteArray(10, 'x'));
    zCalcLoadSize();
    // Adding intloc.bin gives (100 + 25 + 10) / 10 = 13.5, which rounds up to the even 14.
    EXPECT_EQ(gLoadMax, 14); // 13.5

    // Sizes beyond 16 bits are held whole.
    dir.write("armorloc.bin", QByteArray(40000, 'x'));
    zCalcLoadSize();
    EXPECT_EQ(gArmorLocSize, 40000);
    // (40000 + 135) / 10 = 4013.5, which rounds to the even 4014.
    EXPECT_EQ(gLoadMax, 4014);
}

class CheckFiles : public ::testing::Test {
protected:
    void SetUp() override { ensureCoreApp(); }
    // Creates the folder sub and writes each name in it either as NAME.KRP or as name.krp,
    // depending on upper.
    void writePictures(const QString& sub, const QStringList& names, bool upper)
    {
        QDir(dir.path()).mkpath(sub);
        for (const QString& n : names)
            dir.write(sub + "/" + (upper ? n.toUpper() + ".KRP" : n + ".krp"), "pic");
    }
    ScratchProgramDir dir;
    PromptScope prompt;
};

TEST_F(CheckFiles, PicturesNamedInCapitalsCount)
{
    writePictures("krp", krpNames(), true);
    EXPECT_EQ(zCheckFiles(), kTrue);
    EXPECT_TRUE(prompt.fake.shown.empty());
    // gKrpFiles follows the order of krpNames(), whatever letter case the files have on disk.
    EXPECT_EQ(gKrpFiles, krpNames());
    // gKrpPath keeps the folder name as it is on disk and ends with a '/'.
    EXPECT_EQ(gKrpPath, QDir(dir.path()).filePath("krp") + "/");
}

TEST_F(CheckFiles, MissingPicturesAreListedInListOrder)
{
    QStringList present = krpNames();
    present.removeAll("ad003");
    present.removeAll("alg002");
    present.removeAll("lgmn001");
    // Lower-case files in a folder named "KRP" with three names removed; the message lists the
    // missing ones in the order of krpNames().
    writePictures("KRP", present, false);
    EXPECT_EQ(zCheckFiles(), kFalse);
    ASSERT_EQ(prompt.fake.shown.size(), 1u);
    EXPECT_EQ(prompt.fake.shown[0].icon, UserPrompt::Icon::Critical);
    EXPECT_EQ(prompt.fake.shown[0].title, "Missing KRP files");
    EXPECT_EQ(prompt.fake.shown[0].text,
              "Some of the needed printing resource files could not be located. Please make sure all *.KRP file "
              "are in the KRP directory before The Korvath is started.\r\n"
              "The following is a list of all the missing files:\r\n\r\n"
              "\tad003.krp\r\n\talg002.krp\r\n\tlgmn001.krp\r\n");
    // The path takes the "KRP" spelling found on disk, even though the check failed.
    EXPECT_EQ(gKrpPath, QDir(dir.path()).filePath("KRP") + "/");
}

TEST_F(CheckFiles, MissingDirectoryIsNamedAndThePathIsStillSet)
{
    // A plain file named krp stands where the folder should be, so the folder check fails.
    dir.write("krp", "a file, not a directory");
    EXPECT_EQ(zCheckFiles(), kFalse);
    ASSERT_EQ(prompt.fake.shown.size(), 1u);
    EXPECT_EQ(prompt.fake.shown[0].title, "Missing KRP directory");
    EXPECT_EQ(prompt.fake.shown[0].text,
              "Unable to locate the KRP directory. This directory needs to exist and contain the *.KRP printing "
              "resource files.");
    EXPECT_EQ(gKrpPath, QDir(dir.path()).filePath("krp") + "/");
    // The name list is still set to its 24 entries, even though no folder was found.
    EXPECT_EQ(gKrpFiles.size(), 24);
}

} // namespace
