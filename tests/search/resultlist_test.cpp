// The result list's rows and its sort: each column ordered as the list
// view orders texts (regardless of letter case, numbers by their
// characters), rows of equal texts in the order they stood, and the table
// the view reads.
#include "search/resulttable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <random>

namespace korvath::search {
namespace {

ResultList sampleRows()
{
    const QString a = QStringLiteral("/data/b.krd");
    const QString b = QStringLiteral("/data/A.krd");
    const QString c = QStringLiteral("/data/a.krd");
    using K = UnitKindCode;
    const std::vector<ResultRow> rows{
        {QStringLiteral("bravo"), a, K::Vehicle, 0, 2, 0, 1, 100, 4},
        {QStringLiteral("Alpha"), a, K::Vehicle, 1, 0, 1, 2, 45, 10},
        {QStringLiteral("BRAVO"), b, K::Fighter, 0, 1, 1, 3, 50, 6},
        {QStringLiteral("alpha 2"), c, K::Vehicle, 7, 7, 0, 1, 5, 4},
        {QStringLiteral("Ärger"), b, K::Vehicle, 3, 1, 0, 2, 100, 12},
        {QStringLiteral("ärger"), c, K::Fighter, 2, 2, 1, 1, 45, 3},
        {QStringLiteral("Zulu"), a, K::Vehicle, 4, 12, 0, 3, -5, 0},
        {QStringLiteral("alpha"), b, K::Fighter, 5, 9, 0, 1, 75, 4},
        {QString(), c, K::Vehicle, 6, 3, 1, 2, 100, 5},
        {QStringLiteral("Œuvre"), a, K::Vehicle, 8, 4, 0, 1, 1000, 4},
        {QStringLiteral("œuvre"), a, K::Vehicle, 9, 5, 1, 1, 10, 40},
    };
    ResultList list;
    for (const ResultRow& r : rows)
        list.append(r);
    return list;
}

// The order the list view gives: rows stably sorted by the column's texts,
// compared regardless of letter case.
std::vector<int> byTexts(const ResultList& list, std::vector<int> rows, int column)
{
    std::stable_sort(rows.begin(), rows.end(), [&](int x, int y) {
        return list.text(x, column).compare(list.text(y, column), Qt::CaseInsensitive) < 0;
    });
    return rows;
}

TEST(ResultList, RowsKeepTheirValuesAndTexts)
{
    const ResultList list = sampleRows();
    ASSERT_EQ(list.size(), 11);
    EXPECT_EQ(list[2].texts(), (QStringList{"BRAVO", "Aerospace Fighter", "1", "3", "50", "6", "/data/A.krd"}));
    EXPECT_EQ(list[2].key(), QStringLiteral("/data/A.krdF0"));
    EXPECT_EQ(list.key(3), QStringLiteral("/data/a.krd7"));
    EXPECT_EQ(list.text(6, 1), QString()); // a type outside the table
    EXPECT_EQ(list.text(6, 4), QStringLiteral("-5"));
    EXPECT_EQ(list.path(1), QStringLiteral("/data/b.krd"));
    EXPECT_EQ(list.name(4), QStringLiteral("Ärger"));
    int n = 0;
    for (const ResultRow& r : list)
        EXPECT_EQ(r.texts(), list[n++].texts());
    EXPECT_EQ(n, list.size());
}

TEST(ResultList, EveryColumnSortsAsTheTextsCompareAndKeepsTheOrderOfEqualTexts)
{
    const ResultList list = sampleRows();
    std::vector<int> identity(static_cast<size_t>(list.size()));
    std::iota(identity.begin(), identity.end(), 0);
    std::vector<int> shuffled = identity;
    std::shuffle(shuffled.begin(), shuffled.end(), std::mt19937(7));
    for (const std::vector<int>& start : {identity, shuffled}) {
        for (int column = 0; column < ResultList::kColumns; ++column) {
            SCOPED_TRACE(column);
            std::vector<int> rows = start;
            list.sortByColumn(rows, column);
            EXPECT_EQ(rows, byTexts(list, start, column));
        }
    }
    // Numbers as text: "100" before "45".
    std::vector<int> rows = identity;
    list.sortByColumn(rows, 4);
    QStringList tonnage;
    for (int r : rows)
        tonnage << list.text(r, 4);
    EXPECT_EQ(tonnage, (QStringList{"-5", "10", "100", "100", "100", "1000", "45", "45", "5", "50", "75"}));
}

// The names lie in chunks of 65,536 units. A name, the empty one included,
// is found where it was put whatever the chunk before it holds: an empty
// name right after a chunk filled to its last unit (with no name after it
// that would start the next chunk), a name longer than a chunk (cut to
// 65,535 units), names after them. The sanitizer build sees any read
// outside the chunks.
TEST(ResultList, EveryNameIsFoundAgainWhereverTheChunksEnd)
{
    const QString half(32768, QLatin1Char('a'));
    const struct Case {
        const char* what;
        QStringList names;
    } cases[] = {
        {"an empty name right after a full chunk", {half, half, QString()}},
        {"a full chunk of a long and a short name, then empty names",
         {QString(65535, QLatin1Char('x')), QStringLiteral("y"), QString(), QString()}},
        {"a name longer than a chunk, then one unit, then an empty name", {QString(70000, QLatin1Char('c')), QStringLiteral("d"), QString()}},
        {"an empty name first and after a second full chunk", {QString(), half, half, half, half, QString()}},
        {"names after an empty one that follows a full chunk", {half, half, QString(), QStringLiteral("after"), half}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResultList list;
        for (const QString& name : c.names)
            list.append(ResultRow{name, QStringLiteral("/data/x.krd"), UnitKindCode::Vehicle, 0, 0, 0, 1, 20, 4});
        ASSERT_EQ(list.size(), c.names.size());
        std::vector<int> rows;
        for (int i = 0; i < list.size(); ++i) {
            const QString stored = c.names.at(i).left(65535);
            EXPECT_EQ(list.name(i), stored) << i;
            EXPECT_EQ(list.text(i, 0), stored) << i;
            EXPECT_EQ(list[i].name, stored) << i;
            rows.push_back(i);
        }
        const std::vector<int> expected = byTexts(list, rows, 0);
        list.sortByColumn(rows, 0);
        EXPECT_EQ(rows, expected);
    }
}

TEST(ResultList, ClearGivesTheMemoryBack)
{
    ResultList list;
    for (int i = 0; i < 10000; ++i)
        list.append(ResultRow{QStringLiteral("Vehicle number %1").arg(i), QStringLiteral("/data/x.krd"),
                              UnitKindCode::Vehicle, int16_t(i), 0, 0, 1, 20, 4});
    list.squeeze();
    // A row is its values and its name's characters: far below a widget
    // item's kilobyte and more.
    EXPECT_LT(list.bytesHeld() / 10000, 64u);
    list.clear();
    EXPECT_EQ(list.size(), 0);
    EXPECT_LT(list.bytesHeld(), 100u);
}

TEST(ResultTableModel, ShowsTheRowsInTheirSortOrderAndSortsAgainAfterANewSearch)
{
    ResultTableModel model;
    model.setResults(sampleRows());
    ASSERT_EQ(model.rowCount(), 11);
    ASSERT_EQ(model.columnCount(), 7);
    EXPECT_EQ(model.headerData(6, Qt::Horizontal).toString(), QStringLiteral("Database"));
    EXPECT_EQ(model.index(0, 0).data().toString(), QStringLiteral("bravo"));
    EXPECT_EQ(model.sortColumn(), -1);

    // A selected row, held as the view holds it, follows its result.
    const QPersistentModelIndex zulu = model.index(6, 2);
    model.sort(0);
    EXPECT_EQ(model.sortColumn(), 0);
    EXPECT_EQ(model.index(0, 0).data().toString(), QString());
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("Alpha"));
    EXPECT_EQ(zulu.row(), 6);
    EXPECT_EQ(zulu.column(), 2);
    EXPECT_EQ(model.index(zulu.row(), 0).data().toString(), QStringLiteral("Zulu"));
    EXPECT_EQ(model.index(zulu.row(), 0).data(ResultTableModel::kKeyRole).toString(), QStringLiteral("/data/b.krd4"));

    // The next search is sorted by the same column.
    model.setResults(sampleRows());
    EXPECT_EQ(model.index(1, 0).data().toString(), QStringLiteral("Alpha"));
    model.clear();
    EXPECT_EQ(model.rowCount(), 0);
}

} // namespace
} // namespace korvath::search
