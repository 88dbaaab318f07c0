#pragma once
// The search window "Search": a list of database files, a list of criteria
// and the results of the last search, on three pages. It is set up on its
// first showing and only hidden by Done and Open Selected, so the next
// showing finds everything as it was left; a close through its frame unloads
// it. Each command reads the search model and calls one operation of it.
#include "search/resulttable.h"
#include "search/searchdb.h"

#include <QDialog>

class QLabel;
class QPushButton;
class QTabWidget;
class QTreeView;
class QTreeWidget;
class QTreeWidgetItem;

namespace korvath::search {

class frmSrch : public QDialog {
    Q_OBJECT
public:
    explicit frmSrch(QWidget* parent = nullptr);

    // Shows the window modally until Done, Open Selected or its frame's
    // close box hides it.
    void showModal();
    // True once the window was closed through its frame: its owner then
    // throws it away and the next showing sets up a new one.
    bool unloaded() const { return unloaded_; }
    // True while Open Selected opens units.
    bool opening() const { return opening_; }

    // Opens found units; the program's editors by default.
    void setOpener(UnitOpener* opener) { opener_ = opener; }

    QTabWidget* SSTab1() const { return tabs_; }
    QTreeWidget* lvDB() const { return lvDB_; }
    QTreeWidget* lvCriteria() const { return lvCriteria_; }
    // The result list reads its rows from resultModel().
    QTreeView* lvResult() const { return lvResult_; }
    ResultTableModel* resultModel() const { return results_; }
    QLabel* LMatchCount() const { return matchCount_; }
    QLabel* LSelectedCount() const { return selectedCount_; }
    QPushButton* PButDone() const { return done_; }
    QPushButton* PButAddDB() const { return addDB_; }
    QPushButton* PButRemoveDB() const { return removeDB_; }
    QPushButton* PButAddCrit() const { return addCrit_; }
    QPushButton* PButRemoveCrit() const { return removeCrit_; }
    QPushButton* PButSearch() const { return search_; }
    QPushButton* PButOpenSelected() const { return openSelected_; }
    const CriteriaList& criteria() const { return Criteria; }

    // The commands, as the controls run them.
    void PButAddDB_Click();
    // The rest of Add once a file was chosen (tests call it with a path).
    void addDatabase(const QString& path);
    void PButRemoveDB_Click();
    void PButAddCrit_Click();
    void PButRemoveCrit_Click();
    void PButSearch_Click();
    void lvResult_Click();
    void lvResult_ColumnClick(int column);
    void PButOpenSelected_Click();
    void PButDone_Click();

    // The result list's sort column (-1 while unsorted).
    int resultSortColumn() const { return results_->sortColumn(); }

    static constexpr int kPageDatabases = 0;
    static constexpr int kPageCriteria = 1;
    static constexpr int kPageResults = 2;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void SSTab1_Click(int previousTab);
    void zFillCritList();
    void layOutPages();
    // The positions of the selected results, in runs from first to last.
    std::vector<std::pair<int, int>> selectedResultRuns() const;

    SearchDatabases model_;
    CriteriaList Criteria;
    UnitOpener* opener_ = nullptr;

    QTabWidget* tabs_ = nullptr;
    QTreeWidget* lvDB_ = nullptr;
    QTreeWidget* lvCriteria_ = nullptr;
    QTreeView* lvResult_ = nullptr;
    ResultTableModel* results_ = nullptr;
    QLabel* matchCount_ = nullptr;
    QLabel* selectedCount_ = nullptr;
    QPushButton* done_ = nullptr;
    QPushButton* addDB_ = nullptr;
    QPushButton* removeDB_ = nullptr;
    QPushButton* addCrit_ = nullptr;
    QPushButton* removeCrit_ = nullptr;
    QPushButton* search_ = nullptr;
    QPushButton* openSelected_ = nullptr;

    int currentTab_ = kPageDatabases;
    bool guarding_ = false;
    bool unloaded_ = false;
    bool opening_ = false;
};

} // namespace korvath::search
