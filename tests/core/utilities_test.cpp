/*
 * Tests of the core helpers. zCheckParm matches an option against the lines of parm.txt in the
 * program folder. zFileExists and zFindIgnoringCase look up files and directories. The remaining
 * tests cover the path, replace and word-splitting text functions and the zNotImplemented message.
 * Each file test makes its own ScratchProgramDir, and the case tables spell out exact rules with
 * their edge cases. A PromptScope, where used, shows that a missing or empty parm.txt brings up no
 * message.
 */
#include "core/errorreport.h"
#include "core/utilities.h"
#include "test_support.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::test;

namespace {

TEST(CheckParm, MatchesWholeLinesIgnoringLetterCase)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    PromptScope prompt;
    struct Case {
        const char* file;
        bool special;
    };
    // A match needs the whole line, in any letter case, with either line end. The last line counts
    // even without a line end, while blanks around the text or a line break inside it prevent a
    // match.
    const Case cases[] = {
        {"special menu\n", true},
        {"SPECIAL MENU", true},                       // last line without a line end
        {"Ignore Version\r\nSpecial Menu\r\n", true}, // CR LF line ends
        {"Special Menu \n", false},                   // a trailing blank is part of the line
        {" Special Menu\n", false},
        {"Special Menus\n", false},
        {"Special\nMenu\n", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        dir.write("parm.txt", c.file);
        EXPECT_EQ(zCheckParm("Special Menu"), c.special);
    }
    QFile::remove(dir.file("parm.txt"));
    EXPECT_FALSE(zCheckParm("Special Menu"));
    EXPECT_TRUE(prompt.fake.shown.empty());
}

// The cases show that a line longer than the cap is skipped but the line after it is still read,
// and that nothing past the first 64 KiB (65,536 bytes, fewer than the 70,000 line ends in the
// last case) is looked at.
TEST(CheckParm, IgnoresLinesLongerThanTheCap)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    // "Special Menu" is 12 characters, so 1024 - 12 of padding makes a line of exactly 1,024
    // characters.
    const QByteArray option = "Special Menu";
    struct Case {
        const char* what;
        QByteArray file;
        bool special;
    } cases[] = {
        {"option padded to 1,024 characters, last line", option + QByteArray(1024 - 12, ' '), false},
        {"line of 1,024 characters ending in the option", QByteArray(1024 - 12, 'x') + option + "\n" + option, true},
        {"long line, then the option", QByteArray(5000, 'x') + "\r\n" + option + "\r\n", true},
        {"long line holding the option at the cap", QByteArray(1025, 'x') + "\n" + option + "\n", true},
        {"the option inside a long line", QByteArray(1030, 'x') + "\n" + QByteArray(1020, 'x') + option, false},
        {"the option after the first 64 KiB", QByteArray(70000, '\n') + option + "\n", false},
    };
    // The same parm.txt name is rewritten for each case, so every call reads the new content.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("parm.txt", c.file);
        EXPECT_EQ(zCheckParm("Special Menu"), c.special);
    }
}

TEST(CheckParm, AHugeFileCostsNothing)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    // 2 GiB without a line end (sparse: no disk space used).
    if (!writeSparseFile(dir.file("parm.txt"), "Special Menu", qint64(2) << 30))
        GTEST_SKIP() << "no sparse files here";
    // Two lookups in a 2 GiB file with no line end must finish within the limit from
    // timeLimitMs(100), so neither may read the whole file.
    QElapsedTimer t;
    t.start();
    EXPECT_FALSE(zCheckParm("Special Menu"));
    EXPECT_FALSE(zCheckParm("Ignore Version"));
    EXPECT_LT(t.elapsed(), test::timeLimitMs(100));
    QFile::remove(dir.file("parm.txt"));
}

// The first call must not be cached, since the second sees the line added after it.
TEST(CheckParm, ReadsTheFileAnewAtEachCall)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    dir.write("parm.txt", "Use Standard Print Dialog\n");
    EXPECT_FALSE(zCheckParm("Ignore Version"));
    dir.write("parm.txt", "Use Standard Print Dialog\nignore version\n");
    EXPECT_TRUE(zCheckParm("Ignore Version"));
}

TEST(FileExists, AnswersWhetherTheFileIsReallyThere)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    dir.write("db.krd", "x");
    QDir(dir.path()).mkdir("sub");
    dir.write("locked.krd", "x");
    // All permission bits are cleared, yet the file must still count as existing.
    QFile::setPermissions(dir.file("locked.krd"), QFileDevice::Permissions());

    EXPECT_TRUE(zFileExists(dir.file("db.krd")));
    EXPECT_TRUE(zFileExists(dir.file("locked.krd"))) << "a file that cannot be opened still exists";
    EXPECT_FALSE(zFileExists(dir.file("missing.krd")));
    EXPECT_FALSE(zFileExists(dir.file("nodir/db.krd"))) << "a missing directory is not a file";
    EXPECT_FALSE(zFileExists(dir.file("sub"))) << "a directory is not a file";
    // An empty path is answered false.
    EXPECT_FALSE(zFileExists(QString()));
}

// With only KORVATH.KRD present, the case-different name is returned. Once Korvath.KRD exists too,
// the exact spelling wins. No match, or a missing folder, gives an empty string.
TEST(FindIgnoringCase, PrefersTheExactName)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    dir.write("KORVATH.KRD", "x");
    EXPECT_EQ(zFindIgnoringCase(dir.path(), "Korvath.KRD"), dir.file("KORVATH.KRD"));
    dir.write("Korvath.KRD", "x");
    EXPECT_EQ(zFindIgnoringCase(dir.path(), "Korvath.KRD"), dir.file("Korvath.KRD"));
    EXPECT_TRUE(zFindIgnoringCase(dir.path(), "other.krd").isEmpty());
    EXPECT_TRUE(zFindIgnoringCase(dir.file("nodir"), "Korvath.KRD").isEmpty());
}

TEST(FindIgnoringCase, FilesAndDirectoriesAreToldApart)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    // A directory under a catalogue's name is passed over for a file lookup, while the QDir::Dirs
    // filter looks only at directories. ".." and a name holding a separator give empty.
    QDir(dir.path()).mkdir("weapons.bin"); // a directory under a catalogue's name
    dir.write("WEAPONS.BIN", "x");
    QDir(dir.path()).mkdir("KRP");
    dir.write("krp", "a file, not the picture directory");

    EXPECT_EQ(zFindIgnoringCase(dir.path(), "weapons.bin"), dir.file("WEAPONS.BIN"));
    EXPECT_EQ(zFindIgnoringCase(dir.path(), "krp", QDir::Dirs), dir.file("KRP"));
    EXPECT_EQ(zFindIgnoringCase(dir.path(), "krp"), dir.file("krp"));
    EXPECT_TRUE(zFindIgnoringCase(dir.path(), "..", QDir::Dirs).isEmpty());
    EXPECT_TRUE(zFindIgnoringCase(dir.path(), "KRP/x", QDir::Dirs).isEmpty());
}

TEST(GetFileFromPath, TakesTheTextAfterTheLastSeparator)
{
    // Both "/" and "\" count as separators. A name with no separator gives an empty string, not
    // the name.
    EXPECT_EQ(zGetFileFromPath("/home/user/units/Korvath.KRD"), "Korvath.KRD");
    EXPECT_EQ(zGetFileFromPath("C:\\Games\\Korvath.KRD"), "Korvath.KRD");
    EXPECT_EQ(zGetFileFromPath("/home/user/units/"), "");
    EXPECT_EQ(zGetFileFromPath("Korvath.KRD"), "");
}

TEST(Replace, ReplacesEveryOccurrenceWithoutLooping)
{
    EXPECT_EQ(zReplace("\"Ossic\" \"II\"", "\"", ""), "Ossic II");
    // The inserted text is not searched again. "aaa" with "aa" gives "ba" because the search goes
    // on after the replaced part.
    EXPECT_EQ(zReplace("a-b-c", "-", "--"), "a--b--c") << "a replacement holding the searched text";
    EXPECT_EQ(zReplace("aaa", "aa", "b"), "ba");
    EXPECT_EQ(zReplace("Abc", "a", "x"), "Abc") << "letter case counts";
    EXPECT_EQ(zReplace("abc", "", "x"), "abc") << "an empty searched text changes nothing";
}

TEST(TextSplitters, CountWords)
{
    struct Case {
        const char* text;
        const char* delimiter;
        int16_t count;
    };
    // The count is the number of delimiter hits after blanks are trimmed from both ends, so
    // "a\tb\tc" gives 2 and text with no delimiter gives 0. "aaa" with "aa" hits at 0 and at 1.
    const Case cases[] = {
        {"a\tb\tc", "\t", 2},
        {"  a b c  ", " ", 2}, // the outer blanks are no delimiters
        {"", "\t", 0},
        {"   ", " ", 0},
        {"one", ",", 0},
        {"aaa", "aa", 2}, // each search starts one character after the last hit
        {"a,,b", ",", 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zCountWords(c.text, c.delimiter), c.count) << '"' << c.text << '"';
    EXPECT_EQ(zCountWords("a b"), 1) << "the delimiter defaults to a blank";
}

TEST(TextSplitters, GetWord)
{
    struct Case {
        int16_t index;
        const char* text;
        const char* delimiter;
        const char* word;
    };
    // Indexes start at 0, each field has its blanks trimmed, and two delimiters side by side give
    // an empty field. An index past the end returns an error text quoting the trimmed string.
    const Case cases[] = {
        {0, "Medium Laser\t1\t3", "\t", "Medium Laser"},
        {2, "Medium Laser\t1\t3", "\t", "3"},
        {1, "a\t\tb", "\t", ""},
        {2, "a\t\tb", "\t", "b"},
        {1, " a , b ", ",", "b"},
        {0, "solo", "\t", "solo"},
        {1, "a\t \tb", "\t", ""},
        {0, " \ta ", ",", "\ta"}, // blanks are trimmed, tabs are not
        {3, "a\tb\tc", "\t", "Word index(3) is invalid for string 'a\tb\tc'"},
        {1, "  solo  ", "\t", "Word index(1) is invalid for string 'solo'"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(zGetWord(c.index, c.text, c.delimiter), c.word) << c.index << " of \"" << c.text << '"';
    EXPECT_EQ(zGetWord(1, "x,y"), "y") << "the delimiter defaults to a comma";
}

TEST(TextSplitters, GetCSVField)
{
    struct Case {
        int16_t index;
        const char* line;
        const char* field;
    };
    // Quotes are removed but do not protect commas, blanks are kept, and an index past the end
    // gives the last field (5 on "a,b,c" gives "c").
    const Case cases[] = {
        {0, "1,\"Ossic OS4-K\",100", "1"},
        {1, "1,\"Ossic OS4-K\",100", "Ossic OS4-K"},
        {1, "1,\"Tarn, Edrik\",3", "Tarn"}, // quotes do not protect commas
        {2, "1,\"Tarn, Edrik\",3", " Edrik"},
        {5, "a,b,c", "c"},                   // past the last field: the last one
        {0, "no commas", "no commas"},
        {2, "a, b ,c", "c"},
        {1, "a, b ,c", " b "}, // blanks remain
    };
    for (const Case& c : cases)
        EXPECT_EQ(zGetCSVField(c.index, c.line), c.field) << c.index << " of \"" << c.line << '"';
}

TEST(NotImplemented, SaysSo)
{
    PromptScope prompt;
    // One Information prompt with fixed title and text is shown.
    zNotImplemented();
    ASSERT_EQ(prompt.fake.shown.size(), 1u);
    EXPECT_EQ(prompt.fake.shown[0].icon, UserPrompt::Icon::Information);
    EXPECT_EQ(prompt.fake.shown[0].title, "Not Implemented");
    EXPECT_EQ(prompt.fake.shown[0].text, "This feature is not yet implemented.");
}

} // namespace
