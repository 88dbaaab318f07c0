// The unit list dialogs and the new-unit dialogs, driven through their
// controls on the offscreen platform.
#include "database/ui/newunitdialogs.h"
#include "database/ui/unitlistdialog.h"

#include "database/database.h"

#include "core/settings.h"
#include "core/ui/widgetutil.h"

#include "filebytes.h"
#include "gui_app.h"
#include "test_support.h"

#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <random>

namespace korvath {
namespace {

using test::onNextModal;
using test::PromptScope;
using test::ScratchProgramDir;

QStringList column(const QTreeWidget* list, int c)
{
    QStringList out;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        out << list->topLevelItem(r)->text(c);
    return out;
}

QPoint rowCentre(QTreeWidget* list, int row)
{
    return list->visualItemRect(list->topLevelItem(row)).center();
}

void clickRow(QTreeWidget* list, int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, rowCentre(list, row));
}

// Ends a modal dialog that a failed step left open, so that the test fails
// instead of waiting for ever.
void leaveIfOpen(QDialog& dialog)
{
    if (dialog.isVisible()) {
        ADD_FAILURE() << "dialog still open";
        dialog.done(QDialog::Rejected);
    }
}

// A database file holding the given vehicles (a blank name leaves a blank
// entry) and fighters, opened as the program's database.
class UnitDialogsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { test::ensureGuiApp(); }

    void openDatabase(const std::vector<std::tuple<QString, int16_t, int16_t>>& vehicles,
                      const std::vector<std::tuple<QString, int16_t, int16_t>>& fighters = {})
    {
        BinWriter w;
        w.fixedText(QStringLiteral("Korvath 3 Database"), 30);
        w.i16(2);
        w.i16(static_cast<int16_t>(vehicles.size()) - 1);
        for (const auto& [name, type, tons] : vehicles) {
            auto v = zCreateVehicle(0, 3, type);
            v->Name = name;
            v->Tonnage = tons;
            v->SaveData(w);
        }
        w.i16(static_cast<int16_t>(fighters.size()) - 1);
        for (const auto& [name, type, tons] : fighters) {
            auto f = zCreateFighter(type, type == 2 ? 1 : 0, 3);
            f->Name = name;
            f->Tonnage = tons;
            f->SaveData(w);
        }
        const QString path = dir.file(QStringLiteral("dialogs.krd"));
        ASSERT_TRUE(test::writeFile(path, w.data()));
        ASSERT_TRUE(zOpenDatabase(path));
    }

    ScratchProgramDir dir;
    PromptScope prompts;
};

TEST_F(UnitDialogsTest, VehicleListShowsNamedUnitsWithTheirIndexes)
{
    openDatabase({{QStringLiteral("Alpha"), 0, 25}, {QString(), 0, 5}, {QStringLiteral("Bravo"), 3, 100},
                  {QStringLiteral("Charlie"), 7, 5}});
    frmVOpen dialog;
    std::vector<int> chosen;
    onNextModal([&](QWidget*) {
        QTreeWidget* list = dialog.lvVHLs();
        EXPECT_EQ(column(list, 0), (QStringList{"Alpha", "Bravo", "Charlie"}));
        EXPECT_EQ(column(list, 1), (QStringList{"IS", "IS", "IS"}));
        EXPECT_EQ(column(list, 2), (QStringList{"Tracked", "V.T.O.L.", "Super Heavy Tank"}));
        EXPECT_EQ(list->topLevelItem(1)->text(4), QStringLiteral("%1/%2").arg(gVehicles[2].CruiseSpeed).arg(gVehicles[2].FlankSpeed));
        // Open stays disabled until a row is clicked; a double-click before
        // that, beside the rows, does nothing.
        EXPECT_FALSE(dialog.PButOpen()->isEnabled());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 3));
        EXPECT_FALSE(dialog.PButOpen()->isEnabled());
        EXPECT_TRUE(dialog.isVisible());
        clickRow(list, 1);
        EXPECT_TRUE(dialog.PButOpen()->isEnabled());
        clickRow(list, 2, Qt::ControlModifier);
        QTest::mouseClick(dialog.PButOpen(), Qt::LeftButton);
        leaveIfOpen(dialog);
    });
    ASSERT_TRUE(dialog.showModal());
    EXPECT_EQ(dialog.wCancel, kFalse);
    EXPECT_EQ(dialog.selectedIndexes(), (std::vector<int>{2, 3}));
    EXPECT_EQ(dialog.wIdxChosen, 3); // the current row
    EXPECT_FALSE(dialog.isVisible());

    // Shown again: Open is disabled again; Cancel answers a cancel.
    onNextModal([&](QWidget*) {
        EXPECT_FALSE(dialog.PButOpen()->isEnabled());
        QTest::mouseClick(dialog.PButCancel(), Qt::LeftButton);
    });
    EXPECT_FALSE(dialog.showModal());
    EXPECT_EQ(dialog.wCancel, kTrue);
}

TEST_F(UnitDialogsTest, ListsSortAscendingByTextOnly)
{
    openDatabase({{QStringLiteral("Mid"), 0, 25}, {QStringLiteral("Big"), 0, 100}, {QStringLiteral("Small"), 0, 5}});
    frmVOpen dialog;
    onNextModal([&](QWidget*) {
        QTreeWidget* list = dialog.lvVHLs();
        QHeaderView* header = list->header();
        const QPoint tonnage(header->sectionViewportPosition(3) + 5, header->height() / 2);
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, tonnage);
        EXPECT_EQ(column(list, 3), (QStringList{"100", "25", "5"}));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, tonnage);
        EXPECT_EQ(column(list, 3), (QStringList{"100", "25", "5"})); // no reversal
        // The key of a row still names its unit after sorting.
        clickRow(list, 2);
        QTest::mouseClick(dialog.PButOpen(), Qt::LeftButton);
        leaveIfOpen(dialog);
    });
    ASSERT_TRUE(dialog.showModal());
    EXPECT_EQ(gVehicles[dialog.wIdxChosen].Name, QStringLiteral("Small"));
    // The sort order holds for the next showing.
    onNextModal([&](QWidget*) {
        EXPECT_EQ(column(dialog.lvVHLs(), 0), (QStringList{"Big", "Mid", "Small"}));
        QTest::mouseClick(dialog.PButCancel(), Qt::LeftButton);
    });
    dialog.showModal();
    EXPECT_EQ(dialog.sortColumn(), 3);
}

// A showing that finds the rows of the last one keeps them in their order
// without sorting again (a sort of a full database took more than half a
// second); one that finds a change lists it in its sorted place.
TEST_F(UnitDialogsTest, TheSameRowsAreNotSortedAgain)
{
    openDatabase({{QStringLiteral("Mid"), 0, 25}, {QStringLiteral("Big"), 0, 100}, {QStringLiteral("Small"), 0, 5}});
    frmVOpen dialog;
    int sorts = 0;
    QObject::connect(dialog.lvVHLs()->model(), &QAbstractItemModel::layoutChanged, [&sorts] { ++sorts; });
    const auto clickName = [&dialog] {
        QHeaderView* header = dialog.lvVHLs()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
    };
    onNextModal([&](QWidget*) {
        clickName();
        EXPECT_EQ(column(dialog.lvVHLs(), 0), (QStringList{"Big", "Mid", "Small"}));
        clickRow(dialog.lvVHLs(), 1);
        QTest::mouseClick(dialog.PButCancel(), Qt::LeftButton);
    });
    dialog.showModal();
    EXPECT_EQ(sorts, 1);

    // Nothing changed: the same order, no sort, nothing chosen.
    onNextModal([&](QWidget*) {
        EXPECT_EQ(column(dialog.lvVHLs(), 0), (QStringList{"Big", "Mid", "Small"}));
        EXPECT_TRUE(dialog.lvVHLs()->selectedItems().isEmpty());
        EXPECT_FALSE(dialog.PButOpen()->isEnabled());
        QTest::mouseClick(dialog.PButCancel(), Qt::LeftButton);
    });
    dialog.showModal();
    EXPECT_EQ(sorts, 1);

    // A stored unit: listed again, in its place.
    auto added = zCreateVehicle(0, 3, 0);
    added->Name = QStringLiteral("Alpha");
    gVehicles.place(gVehicles.count(), std::move(added), nullptr);
    onNextModal([&](QWidget*) {
        EXPECT_EQ(column(dialog.lvVHLs(), 0), (QStringList{"Alpha", "Big", "Mid", "Small"}));
        clickRow(dialog.lvVHLs(), 0);
        QTest::mouseClick(dialog.PButOpen(), Qt::LeftButton);
        leaveIfOpen(dialog);
    });
    ASSERT_TRUE(dialog.showModal());
    EXPECT_EQ(dialog.wIdxChosen, 3);
}

// Rows whose texts are equal in the sort column stand in the order of the
// unit list, after a click on a header as after the list was made again or
// a row changed (after a click they followed the column sorted before).
TEST_F(UnitDialogsTest, RowsOfEqualTextsStandInListOrder)
{
    openDatabase({{QStringLiteral("Delta"), 0, 25}, {QStringLiteral("bravo"), 0, 25}, {QStringLiteral("Echo"), 0, 50},
                  {QStringLiteral("Alpha"), 0, 25}, {QStringLiteral("Charlie"), 0, 25}, {QStringLiteral("BRAVO"), 0, 5}});
    frmVOpen dialog;
    const auto clickHeader = [&dialog](int section) {
        QHeaderView* header = dialog.lvVHLs()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
    };
    const auto shownNames = [&dialog](const std::function<void()>& first) {
        QStringList names;
        onNextModal([&](QWidget*) {
            if (first)
                first();
            names = column(dialog.lvVHLs(), 0);
            QTest::mouseClick(dialog.PButCancel(), Qt::LeftButton);
        });
        dialog.showModal();
        return names;
    };
    // Names equal but for their letter case stand in list order too.
    EXPECT_EQ(shownNames([&] { clickHeader(0); }),
              (QStringList{"Alpha", "bravo", "BRAVO", "Charlie", "Delta", "Echo"}));
    // As text, "25" comes before "5", and "5" before "50".
    EXPECT_EQ(shownNames([&] { clickHeader(3); }), (QStringList{"Delta", "bravo", "Alpha", "Charlie", "BRAVO", "Echo"}));

    // Made again (a unit added), and one row changed in place.
    auto added = zCreateVehicle(0, 3, 0);
    added->Name = QStringLiteral("Foxtrot");
    added->Tonnage = 25;
    gVehicles.place(gVehicles.count(), std::move(added), nullptr);
    EXPECT_EQ(shownNames({}), (QStringList{"Delta", "bravo", "Alpha", "Charlie", "Foxtrot", "BRAVO", "Echo"}));
    auto renamed = zCopyVehicle(gVehicles[0]);
    renamed->Name = QStringLiteral("Delta II");
    gVehicles.place(0, std::move(renamed), nullptr);
    EXPECT_EQ(shownNames({}), (QStringList{"Delta II", "bravo", "Alpha", "Charlie", "Foxtrot", "BRAVO", "Echo"}));
}

// The same rule over a list long enough that a sort keeps no order by
// chance (up to 16 rows std::sort sorts by insertion, which keeps it): 48
// vehicles, each a different pair of one of four names (two of them equal
// but for their letter case) and one of twelve tonnages, in a shuffled
// order. After a click on each header in turn, and after the list was made
// again, the rows stand as a stable sort of the unit list by the column's
// text, letter case folded, puts them.
TEST_F(UnitDialogsTest, RowsOfEqualTextsStandInListOrderInALongList)
{
    const QString names[] = {QStringLiteral("Ashvarn"), QStringLiteral("ASHVARN"), QStringLiteral("Birchal"),
                             QStringLiteral("Cedrin")};
    std::vector<std::tuple<QString, int16_t, int16_t>> vehicles;
    for (const QString& name : names)
        for (int16_t tons = 5; tons <= 60; tons += 5)
            vehicles.emplace_back(name, 0, tons);
    std::mt19937 rng(11);
    std::shuffle(vehicles.begin(), vehicles.end(), rng);
    openDatabase(vehicles);
    frmVOpen dialog;
    QTreeWidget* list = dialog.lvVHLs();
    // A row by its unit: the name and the tonnage tell each one apart.
    const auto unitOf = [](const QTreeWidgetItem* row) { return row->text(0) + QLatin1Char('/') + row->text(3); };
    const auto check = [&](int column) {
        std::vector<const QTreeWidgetItem*> expected, shown;
        QHash<QString, const QTreeWidgetItem*> rows;
        for (int r = 0; r < list->topLevelItemCount(); ++r) {
            shown.push_back(list->topLevelItem(r));
            rows.insert(unitOf(list->topLevelItem(r)), list->topLevelItem(r));
        }
        for (int16_t k = 0; k < gVehicles.count(); ++k)
            expected.push_back(rows.value(gVehicles[k].Name + QLatin1Char('/') + QString::number(gVehicles[k].Tonnage)));
        std::stable_sort(expected.begin(), expected.end(), [column](const QTreeWidgetItem* a, const QTreeWidgetItem* b) {
            return a->text(column).toCaseFolded() < b->text(column).toCaseFolded();
        });
        ASSERT_EQ(shown.size(), expected.size());
        for (size_t r = 0; r < shown.size(); ++r)
            ASSERT_EQ(unitOf(shown[r]), unitOf(expected[r])) << "row " << r;
    };
    const int columns = list->columnCount();
    ASSERT_GE(columns, 4);
    for (int pass = 0; pass < 2; ++pass) {
        for (int c = 0; c < columns; ++c) {
            SCOPED_TRACE(testing::Message() << "column " << c << (pass ? ", clicked again" : ""));
            onNextModal([&](QWidget*) {
                QHeaderView* header = list->header();
                QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                                  QPoint(header->sectionViewportPosition(c) + 5, header->height() / 2));
                check(c);
                QTest::mouseClick(dialog.PButCancel(), Qt::LeftButton);
            });
            dialog.showModal();
            // Made again: a unit added to the list.
            auto added = zCreateVehicle(0, 3, 0);
            added->Name = QStringLiteral("Dunmoor %1").arg(pass * columns + c);
            added->Tonnage = static_cast<int16_t>(5 * (1 + (pass * columns + c) % 12));
            gVehicles.place(gVehicles.count(), std::move(added), nullptr);
            onNextModal([&](QWidget*) {
                check(c);
                QTest::mouseClick(dialog.PButCancel(), Qt::LeftButton);
            });
            dialog.showModal();
        }
    }
}

// A few rows whose texts changed (another program renamed a unit, read
// again) take their new texts and move to their sorted place; the other rows
// stay the items they were, and the list is not sorted again (making and
// sorting tens of thousands of rows anew took most of a second).
TEST_F(UnitDialogsTest, AChangedRowMovesWithoutTheListBeingMadeAgain)
{
    openDatabase({{QStringLiteral("Mid"), 0, 25}, {QStringLiteral("Big"), 0, 100}, {QStringLiteral("Small"), 0, 5}});
    frmVOpen dialog;
    int sorts = 0;
    QObject::connect(dialog.lvVHLs()->model(), &QAbstractItemModel::layoutChanged, [&sorts] { ++sorts; });
    onNextModal([&](QWidget*) {
        QHeaderView* header = dialog.lvVHLs()->header();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(0) + 5, header->height() / 2));
        QTest::mouseClick(dialog.PButCancel(), Qt::LeftButton);
    });
    dialog.showModal();
    ASSERT_EQ(column(dialog.lvVHLs(), 0), (QStringList{"Big", "Mid", "Small"}));
    const QTreeWidgetItem* big = dialog.lvVHLs()->topLevelItem(0);
    const QTreeWidgetItem* small = dialog.lvVHLs()->topLevelItem(2);
    ASSERT_EQ(sorts, 1);

    auto renamed = zCopyVehicle(gVehicles[0]);
    renamed->Name = QStringLiteral("Aardvark");
    gVehicles.place(0, std::move(renamed), nullptr);
    onNextModal([&](QWidget*) {
        EXPECT_EQ(column(dialog.lvVHLs(), 0), (QStringList{"Aardvark", "Big", "Small"}));
        EXPECT_EQ(dialog.lvVHLs()->topLevelItem(1), big);
        EXPECT_EQ(dialog.lvVHLs()->topLevelItem(2), small);
        EXPECT_EQ(sorts, 1);
        // The moved row still names its unit.
        clickRow(dialog.lvVHLs(), 0);
        QTest::mouseClick(dialog.PButOpen(), Qt::LeftButton);
        leaveIfOpen(dialog);
    });
    ASSERT_TRUE(dialog.showModal());
    EXPECT_EQ(dialog.wIdxChosen, 0);
}

TEST_F(UnitDialogsTest, BorrowedDialogGetsItsLabelsBack)
{
    openDatabase({{QStringLiteral("Alpha"), 0, 25}, {QStringLiteral("Bravo"), 1, 30}});
    frmVOpen dialog;
    {
        UnitListDialog::Relabel relabel(dialog, QStringLiteral("Delete Vehicle"), QStringLiteral("&Delete"), false);
        onNextModal([&](QWidget*) {
            EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Delete Vehicle"));
            EXPECT_EQ(dialog.PButOpen()->text(), QStringLiteral("&Delete"));
            // One choice only while deleting.
            clickRow(dialog.lvVHLs(), 0);
            clickRow(dialog.lvVHLs(), 1, Qt::ControlModifier);
            EXPECT_EQ(dialog.lvVHLs()->selectedItems().size(), 1);
            QTest::mouseClick(dialog.PButCancel(), Qt::LeftButton);
        });
        EXPECT_FALSE(dialog.showModal());
    }
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Open Vehicle"));
    EXPECT_EQ(dialog.PButOpen()->text(), QStringLiteral("&Open"));
    EXPECT_EQ(dialog.lvVHLs()->selectionMode(), QAbstractItemView::ExtendedSelection);
}

TEST_F(UnitDialogsTest, FighterListAndItsCloseBox)
{
    openDatabase({}, {{QStringLiteral("Sparrow"), 0, 20}, {QString(), 1, 5}, {QStringLiteral("Hawk"), 2, 55},
                      {QStringLiteral("Kite"), 1, 100}});
    frmFOpen dialog;
    onNextModal([&](QWidget*) {
        QTreeWidget* list = dialog.lvFTRs();
        EXPECT_EQ(column(list, 0), (QStringList{"Sparrow", "Hawk", "Kite"}));
        EXPECT_EQ(column(list, 1), (QStringList{"IS", "Clan", "IS"}));
        EXPECT_EQ(column(list, 2), (QStringList{"Conventional Fighter", "Omni-Fighter", "Aerospace Fighter"}));
        EXPECT_EQ(column(list, 3), (QStringList{"20", "55", "100"}));
        // A double-click: its first click enables Open, the second opens.
        clickRow(list, 2);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, rowCentre(list, 2));
        leaveIfOpen(dialog);
    });
    dialog.wIdxChosen = 0;
    ASSERT_TRUE(dialog.showModal());
    EXPECT_EQ(dialog.wIdxChosen, 3);

    // Closing with the close box counts as Cancel, whatever was chosen before.
    onNextModal([&](QWidget*) {
        dialog.close();
        leaveIfOpen(dialog);
    });
    EXPECT_FALSE(dialog.showModal());
    EXPECT_EQ(dialog.wCancel, kTrue);
}

// A row chosen from the keyboard is a row clicked: Open is enabled, and
// Return in the list does what a double click does.
TEST_F(UnitDialogsTest, ARowChosenByKeyboardOpensWithReturn)
{
    openDatabase({{QStringLiteral("Alpha"), 0, 25}, {QStringLiteral("Bravo"), 1, 30}, {QStringLiteral("Charlie"), 0, 35}},
                 {{QStringLiteral("Sparrow"), 0, 20}, {QStringLiteral("Hawk"), 2, 55}, {QStringLiteral("Kite"), 1, 60}});
    frmVOpen vehicles;
    frmFOpen fighters;
    struct Case {
        const char* what;
        UnitListDialog* dialog;
        const char* caption; // nullptr: the dialog as Open shows it
        bool multiSelect;
        std::vector<Qt::Key> keys;
        QString chosen;
    };
    const std::vector<Case> cases{
        {"open vehicle, Down", &vehicles, nullptr, true, {Qt::Key_Down}, QStringLiteral("Bravo")},
        {"open vehicle, Space", &vehicles, nullptr, true, {Qt::Key_Space}, QStringLiteral("Alpha")},
        {"open vehicle, End", &vehicles, nullptr, true, {Qt::Key_End}, QStringLiteral("Charlie")},
        {"delete vehicle, Down Down Up", &vehicles, "Delete Vehicle", false, {Qt::Key_Down, Qt::Key_Down, Qt::Key_Up},
         QStringLiteral("Bravo")},
        {"multi-print vehicles, Down", &vehicles, "Multi-Print", true, {Qt::Key_Down}, QStringLiteral("Bravo")},
        {"open fighter, Down", &fighters, nullptr, false, {Qt::Key_Down}, QStringLiteral("Hawk")},
        {"open fighter, Space", &fighters, nullptr, false, {Qt::Key_Space}, QStringLiteral("Sparrow")},
        {"delete fighter, End", &fighters, "Delete Fighter", false, {Qt::Key_End}, QStringLiteral("Kite")},
        {"multi-print fighters, Down", &fighters, "Multi-Print", true, {Qt::Key_Down}, QStringLiteral("Hawk")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        UnitListDialog& dialog = *c.dialog;
        std::optional<UnitListDialog::Relabel> relabel;
        if (c.caption)
            relabel.emplace(dialog, QLatin1String(c.caption), QStringLiteral("&Go"), c.multiSelect);
        onNextModal([&](QWidget*) {
            QTreeWidget* list = dialog.list();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            EXPECT_EQ(QApplication::focusWidget(), list);
            // Return before a row is chosen does nothing.
            QTest::keyClick(list, Qt::Key_Return);
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_FALSE(dialog.PButOpen()->isEnabled());
            for (Qt::Key key : c.keys)
                QTest::keyClick(list, key);
            EXPECT_TRUE(dialog.PButOpen()->isEnabled());
            QTest::keyClick(list, Qt::Key_Return);
            leaveIfOpen(dialog);
        });
        ASSERT_TRUE(dialog.showModal());
        EXPECT_EQ(dialog.wCancel, kFalse);
        const std::vector<int> selected = dialog.selectedIndexes();
        ASSERT_EQ(selected.size(), 1u);
        const QString name = dialog.objectName() == QLatin1String("frmVOpen") ? gVehicles[selected[0]].Name
                                                                              : gFighters[selected[0]].Name;
        EXPECT_EQ(name, c.chosen);
        EXPECT_EQ(selected[0], dialog.wIdxChosen);
    }
}

TEST_F(UnitDialogsTest, ListsSpringBackToTheirSmallestSize)
{
    openDatabase({{QStringLiteral("Alpha"), 0, 25}});
    frmVOpen dialog;
    onNextModal([&](QWidget*) {
        dialog.resize(50, 50);
        QTest::qWait(10);
        EXPECT_GE(pixelsToTwips(dialog.frameGeometry().width()), 6000 - 15);
        EXPECT_GE(pixelsToTwips(dialog.frameGeometry().height()), 2895 - 15);
        // Widened, Open keeps its distance from the right edge.
        dialog.resize(dialog.width() + 200, dialog.height());
        QTest::qWait(10);
        const int right = pixelsToTwips(dialog.width()) - pixelsToTwips(dialog.PButOpen()->geometry().right() + 1);
        EXPECT_NEAR(right, 240, 30);
        QTest::mouseClick(dialog.PButCancel(), Qt::LeftButton);
    });
    dialog.showModal();
}

// At their smallest size and when widened, both lists show every column
// (Tonnage and Speed too) side by side without scrolling, and the buttons
// sit at the bottom edge.
TEST_F(UnitDialogsTest, ListsShareTheirWidthAmongAllColumns)
{
    openDatabase({{QStringLiteral("A rather long vehicle name for a list"), 7, 100}},
                 {{QStringLiteral("A rather long fighter name for a list"), 1, 50}});
    frmVOpen vehicles;
    frmFOpen fighters;
    for (UnitListDialog* dialog : {static_cast<UnitListDialog*>(&vehicles), static_cast<UnitListDialog*>(&fighters)}) {
        SCOPED_TRACE(dialog->objectName().toStdString());
        QTreeWidget* list = dialog->findChild<QTreeWidget*>();
        ASSERT_NE(list, nullptr);
        onNextModal([&](QWidget*) {
            for (int grow : {0, 300}) {
                dialog->resize(dialog->minimumSize() + QSize(grow, 0));
                QTest::qWait(10);
                int sum = 0;
                for (int c = 0; c < list->columnCount(); ++c) {
                    const int header = list->header()->fontMetrics().horizontalAdvance(list->headerItem()->text(c));
                    EXPECT_GE(list->columnWidth(c), header) << "column " << c << " grow " << grow;
                    sum += list->columnWidth(c);
                }
                EXPECT_LE(sum, list->viewport()->width()) << grow;
                EXPECT_GE(sum, list->viewport()->width() - 1) << grow;
                const int below = dialog->height() - (dialog->PButOpen()->geometry().bottom() + 1);
                EXPECT_NEAR(pixelsToTwips(below), 120, 20) << grow;
            }
            QTest::mouseClick(dialog->PButCancel(), Qt::LeftButton);
        });
        dialog->showModal();
    }
}

struct Defaults {
    int16_t base, type, level;
    QString baseText, typeText, levelText;
};

TEST_F(UnitDialogsTest, NewVehicleDialogStartsFromTheDefaults)
{
    const Defaults cases[] = {
        {0, 0, 1, "Inner Sphere", "Tracked", "1"},
        {1, 3, 1, "Clan", "V.T.O.L.", "2"}, // no level 1 for the Clan: the first entry
        {1, 6, 3, "Clan", "Submarine", "3"},
        {5, 9, 7, "Inner Sphere", "Tracked", "1"}, // stored positions the lists do not have
    };
    for (const Defaults& c : cases) {
        gDefVhlBase = c.base;
        gDefVhlType = c.type;
        gDefVhlLevel = c.level;
        frmNVhl dialog;
        EXPECT_EQ(dialog.cmboBase()->currentText(), c.baseText);
        EXPECT_EQ(dialog.cmboType()->currentText(), c.typeText);
        EXPECT_EQ(dialog.cmboLevel()->currentText(), c.levelText);
    }
    gDefVhlBase = 0;
    gDefVhlType = 0;
    gDefVhlLevel = 1;
}

TEST_F(UnitDialogsTest, NewVehicleDialogLevelsFollowTheBase)
{
    frmNVhl dialog;
    dialog.cmboLevel()->setCurrentIndex(2);
    dialog.cmboBase()->setCurrentIndex(1);
    EXPECT_EQ(dialog.cmboLevel()->count(), 2);
    EXPECT_EQ(dialog.cmboLevel()->currentText(), QStringLiteral("2"));
    dialog.cmboBase()->setCurrentIndex(0);
    EXPECT_EQ(dialog.cmboLevel()->count(), 3);
    EXPECT_EQ(dialog.cmboLevel()->currentText(), QStringLiteral("1"));
}

TEST_F(UnitDialogsTest, NewVehicleCreationRule)
{
    struct Case {
        int base, level;
        const char* refusal;
    } cases[] = {
        {0, 1, "You must set the tech level to 3 if you want to create a Super Heavy Tank."},
        {1, 0, "You must set the tech level to 3 if you want to create a Super Heavy Tank."},
        {1, 1, "Clan Super Heavy Tanks are not allowed. This tank must be an Inner Sphere vehicle."},
        {0, 2, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refusal ? c.refusal : "created");
        frmNVhl dialog;
        dialog.cmboBase()->setCurrentIndex(c.base);
        dialog.cmboLevel()->setCurrentIndex(c.level);
        dialog.cmboType()->setCurrentIndex(7);
        prompts.fake.shown.clear();
        onNextModal([&](QWidget*) {
            QTest::mouseClick(dialog.PButCreate(), Qt::LeftButton);
            if (dialog.isVisible()) // refused: the choices stay, Cancel leaves
                QTest::mouseClick(dialog.PButCancel(), Qt::LeftButton);
        });
        const bool created = dialog.showModal();
        EXPECT_EQ(created, c.refusal == nullptr);
        if (c.refusal) {
            ASSERT_EQ(prompts.fake.shown.size(), 1u);
            EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Unable to create vehicle"));
            EXPECT_EQ(prompts.fake.shown[0].text, QString::fromLatin1(c.refusal));
            EXPECT_EQ(dialog.cmboType()->currentIndex(), 7);
        } else {
            EXPECT_EQ(dialog.techBase(), 0);
            EXPECT_EQ(dialog.techLevel(), 3);
            EXPECT_EQ(dialog.unitType(), 7);
        }
    }
}

// The window system's close request is refused; Cancel, clicked or typed
// as Escape, closes it with nothing made. (Escape did nothing at all.)
TEST_F(UnitDialogsTest, NewDialogsCloseOnlyThroughCancelClickedOrTypedAsEscape)
{
    for (const bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel clicked");
        frmNFtr dialog;
        onNextModal([&](QWidget*) {
            dialog.close();
            EXPECT_TRUE(dialog.isVisible());
            if (escape)
                QTest::keyClick(&dialog, Qt::Key_Escape);
            else
                QTest::mouseClick(dialog.PButCancel(), Qt::LeftButton);
            EXPECT_FALSE(dialog.isVisible());
            leaveIfOpen(dialog);
        });
        EXPECT_FALSE(dialog.showModal());
        EXPECT_EQ(dialog.wCancel, kTrue);
    }
}

TEST_F(UnitDialogsTest, NewFighterDialogListsFollowTheBase)
{
    gDefFtrBase = 1;
    gDefFtrType = 2;
    gDefFtrLevel = 3;
    {
        frmNFtr dialog;
        EXPECT_EQ(dialog.cmboBase()->currentText(), QStringLiteral("Clan"));
        EXPECT_EQ(dialog.cmboLevel()->currentText(), QStringLiteral("3"));
        EXPECT_EQ(dialog.cmboType()->currentText(), QStringLiteral("Omni-Fighter"));
        dialog.cmboBase()->setCurrentIndex(0);
        EXPECT_EQ(dialog.cmboType()->count(), 2);
        EXPECT_EQ(dialog.cmboType()->currentText(), QStringLiteral("Conventional"));
        EXPECT_EQ(dialog.cmboLevel()->currentText(), QStringLiteral("1"));
        dialog.cmboBase()->setCurrentIndex(1);
        EXPECT_EQ(dialog.cmboType()->currentText(), QStringLiteral("Conventional")); // not restored
        onNextModal([&](QWidget*) {
            QTest::mouseClick(dialog.PButCreate(), Qt::LeftButton);
            leaveIfOpen(dialog);
        });
        ASSERT_TRUE(dialog.showModal());
        EXPECT_EQ(dialog.techBase(), 1);
        EXPECT_EQ(dialog.techLevel(), 2);
        EXPECT_EQ(dialog.unitType(), 0);
    }
    gDefFtrLevel = 1;
    frmNFtr clanLevelOne;
    EXPECT_EQ(clanLevelOne.cmboLevel()->currentText(), QStringLiteral("2"));
    gDefFtrBase = 0;
    gDefFtrType = 0;
}

} // namespace
} // namespace korvath
