// The quoted point lists of the armor array creator and the sheet point
// tools, checked against the circle position table they feed.
#include "authoring/dotpositions.h"
#include "authoring/pointlists.h"

#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace korvath;
using namespace korvath::authoring;
using namespace korvath::test;

namespace {

// The quoted texts of a list, without the quotes ("xxx" and an empty tail
// after a final comma are kept as they are).
QStringList pointsOf(const QString& list)
{
    // Every comma splits, including the one inside each "x,y" point.
    QStringList out;
    for (const QString& p : list.split(QLatin1Char(',')))
        out << p;
    // Each point text holds a comma itself: join the halves back.
    QStringList joined;
    // The pieces are joined back in pairs and the quotes dropped. For "\"10,20\",\"17,20\"" the
    // pieces "\"10", "20\"", "\"17", "20\"" become "10,20" and "17,20".
    for (qsizetype i = 0; i + 1 < out.size(); i += 2) {
        QString p = out[i] + QLatin1Char(',') + out[i + 1];
        joined << p.remove(QLatin1Char('"'));
    }
    // An odd piece left over is the part after the last point's comma: "xxx", or "" when the list
    // ends with a comma.
    if (out.size() % 2 == 1)
        joined << out.last();
    return joined;
}

// A table list as point texts.
QStringList tableList(int16_t location, int16_t layout)
{
    // The list ends at the first index where zGetArmorDotPos gives no value or an empty text.
    QStringList out;
    for (int16_t i = 0;; ++i) {
        const std::optional<QString> p = zGetArmorDotPos(location, i, layout);
        if (!p || p->isEmpty())
            return out;
        out << *p;
    }
}

// The lengths come before the offsets here, while GridEntries takes the offsets first. The
// defaults give one point and a spacing of 7.
GridEntries grid(const char* x, const char* y, const char* xLen = "1", const char* yLen = "1",
                 const char* xOff = "7", const char* yOff = "7", bool walkY = false)
{
    return {QString::fromLatin1(x),   QString::fromLatin1(y),    QString::fromLatin1(xOff),
            QString::fromLatin1(yOff), QString::fromLatin1(xLen), QString::fromLatin1(yLen), walkY};
}

TEST(ArmorArrayCreator, GoBuildsTheGridInEitherWalkingOrder)
{
    struct Case {
        const char* name;
        GridEntries entries;
        const char* list;
    };
    // Walk X varies X first within a row; walk Y varies Y first within a column. A length below 1
    // gives an empty list. The last index is length minus one rounded half to even: 2.5 − 1 = 1.5
    // gives 2, and 3.5 − 1 = 2.5 also gives 2, so both give three points. The beginning entries
    // are trimmed and rounded the same way, so " 2.5" gives 2 and "3.5 " gives 4.
    const Case cases[] = {
        {"initial entries", grid("10", "20"), "\"10,20\""},
        {"walk X", grid("10", "20", "3", "2"), "\"10,20\",\"17,20\",\"24,20\",\"10,27\",\"17,27\",\"24,27\""},
        {"walk Y", grid("10", "20", "3", "2", "7", "7", true),
         "\"10,20\",\"10,27\",\"17,20\",\"17,27\",\"24,20\",\"24,27\""},
        {"X length 0", grid("10", "20", "0", "2"), ""},
        {"negative Y length", grid("10", "20", "2", "-3"), ""},
        {"X length 2.5: last index 2", grid("0", "0", "2.5", "1"), "\"0,0\",\"7,0\",\"14,0\""},
        {"X length 3.5: last index 2", grid("0", "0", "3.5", "1"), "\"0,0\",\"7,0\",\"14,0\""},
        {"fractional offset in the C locale", grid("10", "20", "2", "1", "7.5"), "\"10,20\",\"17.5,20\""},
        {"offset 0 repeats", grid("10", "20", "1", "3", "7", "0"), "\"10,20\",\"10,20\",\"10,20\""},
        {"negative offset", grid("10", "20", "3", "1", "-4"), "\"10,20\",\"6,20\",\"2,20\""},
        {"beginning rounded half to even", grid(" 2.5", "3.5 "), "\"2,4\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GridOutcome out = gridPointList(c.entries);
        ASSERT_TRUE(out.ok) << out.refusal.toStdString();
        EXPECT_EQ(out.list, QString::fromLatin1(c.list));
    }
}

// Entries "GO!" cannot use are refused with a message naming the field.
TEST(ArmorArrayCreator, GoRefusesEntriesItCannotUse)
{
    struct Case {
        GridEntries entries;
        const char* refusal;
    };
    // Beginnings must be integers in 16 bits after rounding, so "32768" and the decimal comma
    // "47,5" are refused. A grid of 1000 × 1000 gives 1000000 points, over the 100000 limit.
    const Case cases[] = {
        {grid("", "20"), "Beginning X needs a number from -32768 to 32767."},
        {grid("10", "abc"), "Beginning Y needs a number from -32768 to 32767."},
        {grid("32768", "0"), "Beginning X needs a number from -32768 to 32767."},
        {grid("47,5", "0"), "Beginning X needs a number from -32768 to 32767."},
        {grid("0", "0", "1", "1", ""), "X Offset needs a number."},
        {grid("0", "0", "1", "1", "7", "seven"), "Y Offset needs a number."},
        {grid("0", "0", "40000"), "X Length needs a number from -32767 to 32768."},
        {grid("0", "0", "1", ""), "Y Length needs a number from -32767 to 32768."},
        {grid("0", "0", "1000", "1000"), "The grid would hold 1000000 points; a list holds at most 100000."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal);
        const GridOutcome out = gridPointList(c.entries);
        EXPECT_FALSE(out.ok);
        EXPECT_EQ(out.refusal, QString::fromLatin1(c.refusal));
        EXPECT_TRUE(out.list.isEmpty());
    }
}

// "Make Mid": the fixed list is the table's left side for layouts 9 to 11,
// and its result the right side, point for point, then "xxx".
TEST(ArmorArrayCreator, MakeMidIsTheRightSideOfTheSecondTurretSheet)
{
    // The fixed points are written "x,y", the same way as the table texts.
    QStringList fixed;
    for (const QPoint& p : makeMidFixedList())
        fixed << QStringLiteral("%1,%2").arg(p.x()).arg(p.y());
    const QString list = makeMidPointList();
    ASSERT_TRUE(list.endsWith(QStringLiteral(",xxx")));
    QStringList mirrored = pointsOf(list);
    ASSERT_EQ(mirrored.takeLast(), "xxx");
    // There are 123 quoted points; "xxx" has no quotes, so the count of '"' is exactly twice that.
    EXPECT_EQ(mirrored.size(), 123);
    EXPECT_EQ(list.count(QLatin1Char('"')), 2 * 123);
    // The same two lists must match the table's location 1 (fixed) and location 2 (mirrored) for
    // each of layouts 9, 10 and 11.
    for (int16_t layout : {9, 10, 11}) {
        SCOPED_TRACE(layout);
        EXPECT_EQ(fixed, tableList(1, layout));
        EXPECT_EQ(mirrored, tableList(2, layout));
    }
    EXPECT_TRUE(list.startsWith(QStringLiteral("\"205,86\",\"198,86\",\"191,86\",\"184,86\",\"177,86\",\"205,93\",")));
    EXPECT_TRUE(list.endsWith(QStringLiteral("\"170,184\",\"163,184\",xxx")));
}

TEST(SheetPointTools, OppositeMirrorsTheFighterLeftWing)
{
    // The list ends with a comma, so pointsOf gives a final empty text after the 70 points.
    const QString list = oppositePointList();
    ASSERT_TRUE(list.endsWith(QLatin1Char(',')));
    QStringList points = pointsOf(list);
    ASSERT_EQ(points.takeLast(), "");
    ASSERT_EQ(points.size(), 70);
    EXPECT_EQ(points.mid(0, 6), QStringList({"225,160", "243,169", "234,169", "225,169", "216,169", "252,178"}));
    EXPECT_EQ(points.last(), "279,241");
    // Right-wing positions the fighter diagram's outline is drawn around.
    for (const char* p : {"296,214", "206,214", "306,241"})
        EXPECT_TRUE(points.contains(QString::fromLatin1(p))) << p;
}

TEST(SheetPointTools, AlternateIsTheVtolNoseList)
{
    // 38 points, equal point for point to the table's location 0 in layout 3.
    const QString list = alternatePointList();
    QStringList points = pointsOf(list);
    ASSERT_EQ(points.takeLast(), "");
    EXPECT_EQ(points.size(), 38);
    EXPECT_EQ(points, tableList(0, 3));
    EXPECT_TRUE(list.startsWith(QStringLiteral("\"112,27\",\"120,27\",\"112,35\",\"120,35\",\"104,35\",\"128,35\",")));
    EXPECT_TRUE(list.endsWith(QStringLiteral("\"104,75\",\"128,75\",")));
}

TEST(SheetPointTools, ChunksMergesTheEngineBlocksRowByRow)
{
    // Two blocks of 20 points and one of 41; each total adds one to its block's count.
    const ChunksResult r = chunksPointList();
    EXPECT_EQ(r.counts, "1: 20\r\n2: 20\r\n3: 41\r\n\r\nTotal from 1: 21\r\nTotal from 2: 21");
    // 7 rows, y from 275 to 317 in steps of 7, and 6 columns, whose x steps are 7, 7, 8, 7, 7: 42
    // points, row by row.
    QStringList expected;
    for (int y = 275; y <= 317; y += 7)
        for (int x : {162, 169, 176, 184, 191, 198})
            expected << QStringLiteral("%1,%2").arg(x).arg(y);
    EXPECT_EQ(pointsOf(r.list), expected);
    EXPECT_FALSE(r.list.endsWith(QLatin1Char(',')));
    EXPECT_TRUE(r.list.startsWith(QStringLiteral("\"162,275\",\"169,275\",\"176,275\",\"184,275\",\"191,275\",\"198,275\",")));
}

// A scripted input box: answers in order, records every prompt.
class ScriptedInput : public InputBox {
public:
    // Answers are given back in order. Once they run out, each question gets an empty text.
    explicit ScriptedInput(QStringList answers) : answers_(std::move(answers)) {}
    QString ask(const QString& prompt, const QString& defaultText) override
    {
        // Each prompt and its default text are kept, so tests can check the questions asked and
        // the data shown.
        asked << prompt;
        defaults << defaultText;
        return answers_.isEmpty() ? QString() : answers_.takeFirst();
    }
    QStringList asked;
    QStringList defaults;

private:
    QStringList answers_;
};

// A missing file reads as "<missing>", so it cannot pass for an expected empty or one-line
// content.
QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

TEST(SheetPointTools, OppositeAndAlternateWriteOneLineAnewAndSayDone)
{
    ScratchProgramDir dir;
    PromptScope prompts;
    // Each command runs twice. The file checks below show that each write replaces the file with
    // one line and does not add to it.
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(opposite(dir.path()));
        ASSERT_TRUE(alternate(dir.path()));
    }
    EXPECT_EQ(fileBytes(dir.file("output.txt")), oppositePointList().toLatin1() + "\r\n");
    EXPECT_EQ(fileBytes(dir.file("alter.txt")), alternatePointList().toLatin1() + "\r\n");
    // Each of the four runs ends with a single "Done" box with an OK button.
    ASSERT_EQ(prompts.fake.shown.size(), 4u);
    for (const auto& s : prompts.fake.shown) {
        EXPECT_EQ(s.text, "Done");
        EXPECT_EQ(s.title, "The Korvath 3.0");
        EXPECT_EQ(s.buttons, UserPrompt::Buttons::Ok);
    }
}

TEST(SheetPointTools, MakeBlockAsksForEachRunAndWritesTheNamedFile)
{
    struct Case {
        const char* name;
        QStringList answers;
        const char* file; // nullptr: nothing written
        QByteArray content;
        int prompts;      // questions asked, "Here's the data" included
        int messages;     // refusals and "Done"
        const char* firstMessage = nullptr;
    };
    // A run asks X, Y, dots across and dots down, and dots are 9 apart. Runs 1, X 10, Y 20, 2 by 2
    // give (10,20), (19,20), (10,29), (19,29). The prompts count as one for the run count, four
    // per run, one for the file name and one for "Here's the data": 7 for one run, 11 for two.
    const Case cases[] = {
        {"one run", {"1", "10", "20", "2", "2", "block.txt"}, "block.txt",
         "\"10,20\",\"19,20\",\"10,29\",\"19,29\",\r\n", 7, 1},
        {"two runs in one line", {"2", "10", "20", "2", "1", "0", "0", "1", "1", "two.txt"}, "two.txt",
         "\"10,20\",\"19,20\",\"0,0\",\r\n", 11, 1},
        {"no runs", {"0", "empty.txt"}, "empty.txt", "\r\n", 3, 1},
        {"no dots across", {"1", "5", "5", "0", "3", "none.txt"}, "none.txt", "\r\n", 7, 1},
        {"empty file name", {"1", "10", "20", "2", "2", ""}, nullptr, {}, 6, 0},
        {"bad numbers are asked again", {"x", "1", "4.5", ""}, nullptr, {}, 4, 1,
         "Please enter a number from -32768 to 32767."},
        {"a rounded answer", {"1", "4.5", "20", "1.5", "1", "round.txt"}, "round.txt", "\"4,20\",\"13,20\",\r\n", 7, 1},
        // 32760 + 9 would leave the 16-bit range: 3 across is refused.
        {"a dot that would leave the 16-bit range", {"1", "32760", "0", "3", "1", "1", "edge.txt"}, "edge.txt",
         "\"32760,0\",\r\n", 8, 2, "Please enter a number from -32768 to 1."},
        {"a name with a folder is asked again", {"1", "0", "0", "1", "1", "../up.txt", "sub/x.txt", "ok.txt"}, "ok.txt",
         "\"0,0\",\r\n", 9, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchProgramDir dir;
        PromptScope prompts;
        ScriptedInput input(c.answers);
        // The result is true only when a file was written.
        const bool wrote = makeBlock(dir.path(), input);
        EXPECT_EQ(wrote, c.file != nullptr);
        EXPECT_EQ(input.asked.size(), c.prompts) << input.asked.join(" | ").toStdString();
        EXPECT_EQ(static_cast<int>(prompts.fake.shown.size()), c.messages);
        if (c.firstMessage && !prompts.fake.shown.empty()) {
            EXPECT_EQ(prompts.fake.shown.front().text, c.firstMessage);
        }
        if (c.file) {
            EXPECT_EQ(fileBytes(dir.file(QString::fromLatin1(c.file))), c.content);
            EXPECT_EQ(input.asked.last(), "Here's the data");
            // The data box shows the written line without its closing "\r\n".
            EXPECT_EQ(input.defaults.last().toLatin1() + "\r\n", c.content);
            EXPECT_EQ(prompts.fake.shown.back().text, "Done");
        } else {
            // An abandoned command leaves the scratch folder with no files.
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files).size(), 0);
        }
    }
}

TEST(SheetPointTools, MakeBlockPromptsInOrder)
{
    ScratchProgramDir dir;
    PromptScope prompts;
    ScriptedInput input({"1", "10", "20", "1", "1", "a.txt"});
    ASSERT_TRUE(makeBlock(dir.path(), input));
    EXPECT_EQ(input.asked, QStringList({"How many runs do you want?", "Starting X coordinate please...",
                                        "Starting Y coordinate please...", "Number of dots across...",
                                        "Number of dots down...", "Filename please...", "Here's the data"}));
}

// A file that cannot be written is reported under the command's name; the
// old content stays.
TEST(SheetPointTools, AFileThatCannotBeWrittenIsReported)
{
    ScratchProgramDir dir;
    PromptScope prompts;
    // A folder under each file's name makes the write fail; "taken" does the same for MakeBlock
    // with zero runs.
    ASSERT_TRUE(QDir(dir.path()).mkdir("output.txt"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("alter.txt"));
    ASSERT_TRUE(QDir(dir.path()).mkdir("taken"));
    EXPECT_FALSE(opposite(dir.path()));
    EXPECT_FALSE(alternate(dir.path()));
    ScriptedInput input({"0", "taken"});
    EXPECT_FALSE(makeBlock(dir.path(), input));
    // One error box per command, whose text names the command after "Function: ".
    ASSERT_EQ(prompts.fake.shown.size(), 3u);
    const char* ops[] = {"Opposite", "Alternate", "MakeBlock"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(prompts.fake.shown[static_cast<size_t>(i)].title, "Error");
        EXPECT_TRUE(prompts.fake.shown[static_cast<size_t>(i)].text.contains(QStringLiteral("Function: ") + ops[i]));
    }
    // A failed write ends MakeBlock before the data box is shown.
    EXPECT_FALSE(input.asked.contains("Here's the data"));
}

TEST(SheetPointTools, ChunksShowsTheCountsThenTheData)
{
    PromptScope prompts;
    ScriptedInput input({});
    // Chunks asks nothing and writes no file. It shows the counts in a message, then the list as
    // the default text of one "Here's the data" box.
    chunks(input);
    ASSERT_EQ(prompts.fake.shown.size(), 1u);
    EXPECT_EQ(prompts.fake.shown[0].text, chunksPointList().counts);
    EXPECT_EQ(input.asked, QStringList({"Here's the data"}));
    EXPECT_EQ(input.defaults, QStringList({chunksPointList().list}));
}

} // namespace
