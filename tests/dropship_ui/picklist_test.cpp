// The pick list: sorted entries that answer their row's position, the
// search box, and the ways out (Done, Enter, double-click, Cancel, Escape).
#include "dropship_ui_fixture.h"

#include <QPushButton>

using namespace korvath;
using namespace korvath::test;

namespace {

// Makes the application before any member widget.
struct GuiApp {
    GuiApp() { ensureGuiApp(); }
};

class PickList : public ::testing::Test {
protected:
    PickList() { owner.show(); }
    std::vector<PickRow> rows(std::initializer_list<const char*> names)
    {
        std::vector<PickRow> r;
        int n = 0;
        for (const char* name : names)
            r.push_back({n++, QLatin1String(name)});
        return r;
    }
    GuiApp app;
    PromptScope prompts;
    QWidget owner;
};

// Runs the pick list over rows with the given steps done to its window.
int16_t pick(QWidget* owner, const std::vector<PickRow>& rows, const std::function<void(frmSel&)>& steps)
{
    onNextModal([steps](QWidget* modal) {
        auto* dlg = qobject_cast<frmSel*>(modal);
        if (!dlg) {
            ADD_FAILURE() << "no pick list";
            modal->hide();
            return;
        }
        steps(*dlg);
        // Whatever the steps left open is cancelled, so the test goes on.
        if (dlg->isVisible()) {
            ADD_FAILURE() << "still open";
            dlg->PButCancel_Click();
        }
    });
    return zSelectFromList(rows, 1, QStringLiteral("Select"), owner);
}

TEST_F(PickList, SortedRowsAnswerTheirPosition)
{
    const auto table = rows({"Mike", "alpha", "Zulu", "Bravo", "Bravo"});
    QStringList shown;
    QString title;
    EXPECT_EQ(pick(&owner, table,
                   [&](frmSel& d) {
                       shown = listTexts(d.LBoxSel);
                       title = d.windowTitle();
                       d.LBoxSel->setCurrentRow(0);
                       click(d.PButDone);
                   }),
              1);
    EXPECT_EQ(shown, (QStringList{"alpha", "Bravo", "Bravo", "Mike", "Zulu"}));
    EXPECT_EQ(title, QStringLiteral("Select"));
    // Two rows of the same text each answer their own position.
    std::set<int> bravos;
    for (int row : {1, 2})
        bravos.insert(pick(&owner, table, [&](frmSel& d) {
            const QPoint at = d.LBoxSel->visualItemRect(d.LBoxSel->item(row)).center();
            QTest::mouseClick(d.LBoxSel->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(d.LBoxSel->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        }));
    EXPECT_EQ(bravos, (std::set<int>{3, 4}));
}

TEST_F(PickList, SearchBoxHighlightsTheFirstMatch)
{
    const auto table = rows({"Cargo Bay", "Fighter Bay", "Fuel Tank", "cutter"});
    EXPECT_EQ(pick(&owner, table,
                   [](frmSel& d) {
                       EXPECT_EQ(d.focusWidget(), d.TSearch);
                       QTest::keyClicks(d.TSearch, QStringLiteral("FU"));
                       EXPECT_EQ(d.LBoxSel->currentItem()->text(), QStringLiteral("Fuel Tank"));
                       // A prefix nobody has keeps the highlight; Enter takes it.
                       QTest::keyClicks(d.TSearch, QStringLiteral("x"));
                       QTest::keyClick(d.TSearch, Qt::Key_Return);
                   }),
              2);
    // Enter in the list takes its entry; "cu" matches without regard to case.
    EXPECT_EQ(pick(&owner, table,
                   [](frmSel& d) {
                       EXPECT_TRUE(d.TSearch->text().isEmpty()) << "each use starts with an empty search";
                       EXPECT_EQ(d.LBoxSel->currentRow(), 0) << "clearing the last search highlights the first";
                       QTest::keyClicks(d.TSearch, QStringLiteral("CU"));
                       QTest::keyClick(d.LBoxSel, Qt::Key_Return);
                   }),
              3);
}

TEST_F(PickList, WaysOut)
{
    const auto table = rows({"A", "B", ""});
    // Done and Enter with nothing highlighted leave it open.
    EXPECT_EQ(pick(&owner, table,
                   [](frmSel& d) {
                       d.LBoxSel->clearSelection();
                       d.LBoxSel->setCurrentRow(-1);
                       click(d.PButDone);
                       QTest::keyClick(d.TSearch, Qt::Key_Return);
                       EXPECT_TRUE(d.isVisible());
                       d.LBoxSel->setCurrentRow(1);
                       click(d.PButCancel);
                   }),
              -1);
    frmSel& dlg = pickListDialog(&owner);
    const int32_t kept = dlg.lData;
    EXPECT_EQ(pick(&owner, table, [](frmSel& d) { QTest::keyClick(&d, Qt::Key_Escape); }), -1);
    EXPECT_EQ(dlg.lData, kept) << "Cancel keeps the last choice's data";
    // An entry with an empty text answers as a cancel does.
    EXPECT_EQ(pick(&owner, table,
                   [](frmSel& d) {
                       d.LBoxSel->setCurrentRow(0);
                       EXPECT_TRUE(d.LBoxSel->currentItem()->text().isEmpty());
                       click(d.PButDone);
                   }),
              -1);
    EXPECT_EQ(dlg.lData, 2);
    // No rows: an empty list that only Cancel leaves.
    EXPECT_EQ(pick(&owner, {},
                   [](frmSel& d) {
                       EXPECT_EQ(d.LBoxSel->count(), 0);
                       click(d.PButDone);
                       EXPECT_TRUE(d.isVisible());
                       click(d.PButCancel);
                   }),
              -1);
    EXPECT_EQ(&pickListDialog(&owner), &dlg) << "one dialog serves the run";
    EXPECT_FALSE(dlg.windowFlags() & Qt::WindowCloseButtonHint);
}

} // namespace
