/*
 * Builds and runs the Search window, with the database list, the criteria list and the result list
 * on three tab pages laid out in twips relative to the tab control. Add takes database files that
 * pass the model's check and criteria from a fresh frmCriteria. Search runs the search model over
 * every listed path with the current criteria and loads the result model. Open Selected hands the
 * selected results to a UnitOpener, by default EditorOpener, which opens them in the program's
 * editor windows. A tab guard keeps the user on the database page while no database is listed, and
 * off the results page while there are no criteria or no results. Search and Open Selected start
 * disabled and are switched on and off as criteria are added and removed and as results are
 * selected.
 */
#include "search/ui/frmsrch.h"

#include "search/ui/frmcriteria.h"
#include "search/ui/searchwidgets.h"

#include "database/ui/databasecommands.h"
#include "database/ui/unitlistdialog.h"

#include "core/globals.h"
#include "core/indicators.h"
#include "core/prompt.h"
#include "core/userfiles.h"
#include "core/ui/filedialogs.h"
#include "core/ui/widgetutil.h"
#include "core/ui/windowregistry.h"

#include <QCloseEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <memory>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <algorithm>

namespace korvath::search {
namespace {

// Each list row keeps its key in column 0 under this role, apart from the texts it shows.
constexpr int kKeyRole = Qt::UserRole;

// Opens found units in the program's editor windows, as Open Vehicle and
// Open Fighter do.
class EditorOpener final : public UnitOpener {
public:
    void openVehicle(const Vehicle& vhl) override
    {
        // With no command instance nothing opens, and openSelected's loop still runs through every
        // unit.
        if (DatabaseCommands* c = DatabaseCommands::instance())
            opened(c->zDoVehicleOpen(vhl));
    }
    void openFighter(const Fighter& ftr) override
    {
        if (DatabaseCommands* c = DatabaseCommands::instance())
            opened(c->zDoFighterOpen(ftr));
    }
    void afterEach() override { zDoEvents(); }
    // A screenful of editors at a time, as Open Vehicle opens them.
    bool goOn(int handled, int total) override
    {
        // goOn runs before units are opened, so the first call creates the batch handler with the
        // total; opened() only records windows once it exists.
        DatabaseCommands* c = DatabaseCommands::instance();
        // Without command instances there is nothing to batch, so opening carries on.
        if (!c)
            return true;
        if (!editors_)
            editors_ = std::make_unique<DatabaseCommands::ManyEditors>(
                *c, QStringLiteral("Open Selected"), QStringLiteral("units"), QStringLiteral("Opening units..."),
                total, true);
        // The batch handler decides from the count handled so far whether opening continues.
        return editors_->goOn(handled);
    }

private:
    void opened(QWidget* window)
    {
        if (editors_)
            editors_->opened(window);
    }

    std::unique_ptr<DatabaseCommands::ManyEditors> editors_;
};

using Column = UnitListColumn;

// Design widths of the database list's columns.
const QList<int> kDatabaseColumnTwips{1440, 500, 500, 500, 500};

// Makes a unit list view and switches it to whole-row selection, for both the database and the
// criteria lists.
QTreeWidget* listView(QWidget* page, const QString& name, const QList<Column>& columns, bool multiSelect)
{
    QTreeWidget* list = zMakeUnitListView(page, name, columns, multiSelect);
    zSetFullRowSelect(list);
    return list;
}

// The new row copies each header cell's alignment, so the Vehicles and Fighters counts sit to the
// right like their headers.
void addRow(QTreeWidget* list, const QStringList& texts, const QString& key)
{
    auto* item = new QTreeWidgetItem(list, texts);
    item->setData(0, kKeyRole, key);
    for (int i = 0; i < texts.size(); ++i)
        item->setTextAlignment(i, Qt::Alignment(list->headerItem()->textAlignment(i)));
}


// The result list: the unit list view's settings, reading its rows from
// the results.
QTreeView* resultView(QWidget* page, ResultTableModel* results)
{
    // The result list is a model view, not a QTreeWidget: its rows come from the ResultTableModel,
    // which sorts them itself.
    auto* view = new QTreeView(page);
    zSetUpUnitListView(view, QStringLiteral("lvResult"), true);
    view->setModel(results);
    for (int i = 0; i < ResultList::kColumns; ++i)
        view->setColumnWidth(i, twipsToPixels(1440));
    zSetFullRowSelect(view);
    return view;
}

// Gives the memory that the search let go of back to the system.
void returnFreedMemory()
{
#ifdef __GLIBC__
    // malloc_trim(0) hands free heap pages back to the system; on other C libraries this does
    // nothing.
    malloc_trim(0);
#endif
}

// A column is as wide as its design gives it, or as its widest text.
void fitColumns(QTreeView* list, const QList<int>& designTwips)
{
    // Fits each column to its contents first, then widens it to the design width if the fit came
    // out narrower; for example, a column whose texts fit in less than 1440 twips stays at 1440
    // twips.
    for (int i = 0; i < designTwips.size(); ++i) {
        list->resizeColumnToContents(i);
        list->setColumnWidth(i, std::max(list->columnWidth(i), twipsToPixels(designTwips[i])));
    }
}

// The removal questions: Yes throws away what the user put in a list.
bool ask(const QString& title, const QString& text)
{
    const WorkAtStake stake;
    return prompt().message(UserPrompt::Icon::Question, title, text, UserPrompt::Buttons::YesNo)
        == UserPrompt::Answer::Yes;
}

} // namespace

// The window has a title and a close box but no minimise or maximise buttons, and a fixed design
// size of 7395 by 3435 twips.
frmSrch::frmSrch(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSrch"));
    setWindowTitle(QStringLiteral("Search"));
    setModal(true);
    setFont(designFont());
    setFixedSize(twipsToPixels(7395), twipsToPixels(3435));

    tabs_ = new QTabWidget(this);
    tabs_->setObjectName(QStringLiteral("SSTab1"));
    tabs_->setGeometry(twipsRect(120, 120, 7215, 2775));
    fitTabsToDesign(tabs_);
    auto* dbPage = new QWidget;
    auto* critPage = new QWidget;
    auto* resultPage = new QWidget;
    tabs_->addTab(dbPage, QStringLiteral("Database List"));
    tabs_->addTab(critPage, QStringLiteral("Criteria"));
    tabs_->addTab(resultPage, QStringLiteral("Results"));

    // Five columns, matching the five design widths in kDatabaseColumnTwips.
    lvDB_ = listView(dbPage, QStringLiteral("lvDB"),
                     {{QStringLiteral("Database"), 1440},
                      {QStringLiteral("Vehicles"), 500, Qt::AlignRight},
                      {QStringLiteral("IS/Clan"), 500},
                      {QStringLiteral("Fighters"), 500, Qt::AlignRight},
                      {QStringLiteral("IS/Clan"), 500}},
                     false);
    // The headers show whole from the first showing, before any row.
    fitColumns(lvDB_, kDatabaseColumnTwips);
    addDB_ = plainButton(dbPage, QStringLiteral("PButAddDB"), QStringLiteral("Add"));
    removeDB_ = plainButton(dbPage, QStringLiteral("PButRemoveDB"), QStringLiteral("Remove"));

    QList<Column> critColumns;
    // Six criteria columns of 1440 twips each; zFillCritList refits them with the same widths.
    for (const char* h : {"Movement Type", "Tech Base", "Tech Level", "Tonnage", "Speed", "Other"})
        critColumns.push_back({QLatin1String(h), 1440});
    lvCriteria_ = listView(critPage, QStringLiteral("lvCriteria"), critColumns, false);
    addCrit_ = plainButton(critPage, QStringLiteral("PButAddCrit"), QStringLiteral("Add"));
    removeCrit_ = plainButton(critPage, QStringLiteral("PButRemoveCrit"), QStringLiteral("Remove"));
    search_ = plainButton(critPage, QStringLiteral("PButSearch"), QStringLiteral("Search"));

    results_ = new ResultTableModel(this);
    lvResult_ = resultView(resultPage, results_);
    matchCount_ = new QLabel(QStringLiteral("Total Matches: 0"), resultPage);
    matchCount_->setObjectName(QStringLiteral("LMatchCount"));
    selectedCount_ = new QLabel(QStringLiteral("Total Selected: 0"), resultPage);
    selectedCount_->setObjectName(QStringLiteral("LSelectedCount"));
    openSelected_ = plainButton(resultPage, QStringLiteral("PButOpenSelected"), QStringLiteral("Open Selected"));

    done_ = plainButton(this, QStringLiteral("PButDone"), QStringLiteral("&Done"));
    done_->setGeometry(twipsRect(5880, 3000, 1215, 375));

    // Tab moves through the controls in this order; each setTabOrder call links one control to the
    // next.
    const QList<QWidget*> order{tabs_, lvDB_, done_, addDB_, removeDB_, lvCriteria_, addCrit_, removeCrit_,
                                search_, lvResult_, openSelected_};
    for (int i = 0; i + 1 < order.size(); ++i)
        setTabOrder(order[i], order[i + 1]);

    connect(addDB_, &QPushButton::clicked, this, &frmSrch::PButAddDB_Click);
    connect(removeDB_, &QPushButton::clicked, this, &frmSrch::PButRemoveDB_Click);
    connect(addCrit_, &QPushButton::clicked, this, &frmSrch::PButAddCrit_Click);
    connect(removeCrit_, &QPushButton::clicked, this, &frmSrch::PButRemoveCrit_Click);
    connect(search_, &QPushButton::clicked, this, &frmSrch::PButSearch_Click);
    connect(openSelected_, &QPushButton::clicked, this, &frmSrch::PButOpenSelected_Click);
    connect(done_, &QPushButton::clicked, this, &frmSrch::PButDone_Click);
    // Any change of selection, by mouse or by keyboard, updates the selected count and Open
    // Selected.
    connect(lvResult_->selectionModel(), &QItemSelectionModel::selectionChanged, this, &frmSrch::lvResult_Click);
    lvResult_->header()->setSectionsClickable(true);
    connect(lvResult_->header(), &QHeaderView::sectionClicked, this, &frmSrch::lvResult_ColumnClick);
    connect(tabs_, &QTabWidget::currentChanged, this, [this](int) {
        // The guard needs the page that was left; its own re-selection of
        // a page is not guarded again.
        const int previous = currentTab_;
        // currentTab_ is updated even while guarding, so after the guard sends the user back it
        // holds the page returned to.
        currentTab_ = tabs_->currentIndex();
        if (!guarding_)
            SSTab1_Click(previous);
    });

    // Setting up: centred on its owner, the placeholder criterion, the database page,
    // Search and Open Selected disabled.
    search_->setEnabled(false);
    openSelected_->setEnabled(false);
    Criteria.reset();
    tabs_->setCurrentIndex(kPageDatabases);
    layOutPages();
    zCenterOnOwner(this);
    registerWindow(this);
}

void frmSrch::showModal()
{
    if (!isVisible())
        exec();
}

// Lays out every page's controls; it runs again on each showing and after a search, because the
// label sizes and the pages' offsets inside the tab control can change.
void frmSrch::layOutPages()
{
    // Positions are given relative to the tab control; a page starts below
    // the tabs.
    const auto placeOn = [this](QWidget* w, int left, int top, int width, int height) {
        // A page's child is positioned in page coordinates, so the page's offset within the tab
        // control is taken off the design rectangle.
        const QPoint origin = w->parentWidget()->mapTo(tabs_, QPoint(0, 0));
        const QRect r = twipsRect(left, top, width, height);
        w->setGeometry(r.translated(-origin));
    };
    for (QTreeView* list : {static_cast<QTreeView*>(lvDB_), static_cast<QTreeView*>(lvCriteria_), lvResult_})
        placeOn(list, 120, 480, 6975, 1695);
    placeOn(addDB_, 5760, 2280, 1215, 375);
    placeOn(removeDB_, 4440, 2280, 1215, 375);
    placeOn(addCrit_, 5760, 2280, 1215, 375);
    placeOn(removeCrit_, 4440, 2280, 1215, 375);
    placeOn(search_, 240, 2280, 1215, 375);
    placeOn(openSelected_, 5040, 2280, 1935, 375);
    // Labels are sized to their current text before being placed, so a longer count such as "Total
    // Matches: 1234" is not clipped.
    matchCount_->adjustSize();
    selectedCount_->adjustSize();
    placeOn(matchCount_, 240, 2280, pixelsToTwips(matchCount_->width()), pixelsToTwips(matchCount_->height()));
    placeOn(selectedCount_, 2160, 2280, pixelsToTwips(selectedCount_->width()), pixelsToTwips(selectedCount_->height()));
}

void frmSrch::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    layOutPages();
}

void frmSrch::closeEvent(QCloseEvent* event)
{
    // A close through the frame unloads the window.
    unloaded_ = true;
    QDialog::closeEvent(event);
}

void frmSrch::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    // Done or Open Selected: the units read are let go after every command;
    // what they took goes back to the system now.
    returnFreedMemory();
}

void frmSrch::keyPressEvent(QKeyEvent* event)
{
    // Enter and Escape, when the helper takes them, never reach QDialog, whose default handling
    // would accept or reject and so hide the window.
    if (!ignoreEnterAndEscape(event))
        QDialog::keyPressEvent(event);
}

void frmSrch::PButAddDB_Click()
{
    // Where Open Database starts: the default database's folder.
    // As Open Database's: a name behind a folder the user may not look
    // into, or a link that leads nowhere, is told by the check that follows.
    const QString path = zGetOpenFile(this, QStringLiteral("Open"), QStringLiteral("Database Files (*.krd)|*.krd"), 0,
                                      QString(), zDefaultDatabaseFolder(), true);
    if (!path.isEmpty())
        addDatabase(path);
}

void frmSrch::addDatabase(const QString& path)
{
    // The model checks the file first and reports any problem itself; nothing is added when the
    // check fails.
    if (!model_.TValidDatabase(path))
        return;
    for (int r = 0; r < lvDB_->topLevelItemCount(); ++r) {
        // Paths are compared as files, so a second spelling of a listed file is turned away.
        if (SearchDatabases::sameFile(lvDB_->topLevelItem(r)->text(0), path)) {
            prompt().message(UserPrompt::Icon::Information, QStringLiteral("Database on list"),
                             QStringLiteral("That database is already on your list."));
            return;
        }
    }
    DatabaseRow row;
    // The model fills the row's path and count cells; only a successful add puts a row on the
    // list, keyed by its path.
    if (model_.zAddDBToList(path, &row)) {
        addRow(lvDB_, QStringList{row.path} + row.cells, row.path);
        fitColumns(lvDB_, kDatabaseColumnTwips);
    }
}

void frmSrch::PButRemoveDB_Click()
{
    if (!ask(QStringLiteral("Remove from list?"),
             QStringLiteral("Are you sure you want to remove the select databases from the search list?")))
        return;
    // Rows are removed from the last to the first, so taking a row out never shifts a row still to
    // be checked.
    for (int r = lvDB_->topLevelItemCount() - 1; r >= 0; --r)
        if (lvDB_->topLevelItem(r)->isSelected())
            delete lvDB_->takeTopLevelItem(r);
}

void frmSrch::PButAddCrit_Click()
{
    // A new dialog for every use, so that each starts from its loading state.
    frmCriteria dialog(this);
    dialog.showModal();
    // wCancel is -1 after Cancel, and then no criterion is added.
    if (dialog.wCancel != 0)
        return;
    Criteria.add(dialog.criterion());
    zFillCritList();
    // A criterion now exists, so Search can run.
    search_->setEnabled(true);
}

void frmSrch::PButRemoveCrit_Click()
{
    if (!ask(QStringLiteral("Remove?"),
             QStringLiteral("Are you sure you want to remove the select search criteria from the list?"))) {
        return;
    }
    for (int r = lvCriteria_->topLevelItemCount() - 1; r >= 0; --r) {
        // The list is rebuilt after each removal and can come back shorter, so an index past its
        // end is skipped.
        if (r >= lvCriteria_->topLevelItemCount() || !lvCriteria_->topLevelItem(r)->isSelected())
            continue;
        // The criterion's number is read from the row key, skipping its first three characters;
        // marking it is followed by compacting the list and rebuilding the rows from it.
        Criteria.markRemoved(lvCriteria_->topLevelItem(r)->data(0, kKeyRole).toString().mid(3).toInt());
        Criteria.zCompactCriteria();
        zFillCritList();
    }
    // Search stays enabled only while at least one criterion row is left.
    search_->setEnabled(lvCriteria_->topLevelItemCount() > 0);
}

void frmSrch::zFillCritList()
{
    // Rows are rebuilt from the CriteriaList in full, so the list always shows the criteria in
    // their current order and numbering.
    lvCriteria_->clear();
    for (const CriteriaRow& row : search::zFillCritList(Criteria))
        addRow(lvCriteria_, row.texts, row.key);
    fitColumns(lvCriteria_, QList<int>(6, 1440));
}

void frmSrch::PButSearch_Click()
{
    // Both lists must be non-empty; the empty criteria case also switches Search off again.
    if (lvDB_->topLevelItemCount() == 0) {
        prompt().beep();
        prompt().message(UserPrompt::Icon::Critical, QStringLiteral("No Databases"),
                         QStringLiteral("You have no databases selected."));
        return;
    }
    if (lvCriteria_->topLevelItemCount() == 0) {
        prompt().beep();
        prompt().message(UserPrompt::Icon::Critical, QStringLiteral("No Criteria"),
                         QStringLiteral("You have not defined any search criteria."));
        search_->setEnabled(false);
        return;
    }
    QStringList paths;
    for (int r = 0; r < lvDB_->topLevelItemCount(); ++r)
        paths << lvDB_->topLevelItem(r)->text(0);
    // The work runs in an inner block so that the busy pointer is back before the "no units"
    // message appears.
    int found = 0;
    {
        // Busy until the result list is filled and laid out.
        BusyPointerScope busy;
        // The rows of the last search go first, so that they are never held
        // together with the new ones.
        results_->clear();
        returnFreedMemory();
        // Every listed database path is searched with all current criteria, and the result model
        // takes the rows.
        results_->setResults(model_.search(paths, Criteria));
        found = results_->rowCount();
        fitColumns(lvResult_, QList<int>(ResultList::kColumns, 1440));
        // Every search starts the counts and Open Selected afresh.
        matchCount_->setText(QStringLiteral("Total Matches: ") + QString::number(found));
        // A new result set has no selection yet, so this sets the selected count to 0 and disables
        // Open Selected.
        lvResult_Click();
        layOutPages();
        // Switching to the results page passes the tab guard, since criteria and results both
        // exist at this point.
        if (found > 0)
            tabs_->setCurrentIndex(kPageResults);
    }
    if (found == 0)
        prompt().message(UserPrompt::Icon::Information, QStringLiteral("Search result empty"),
                         QStringLiteral("There were no units that fit your search criteria in the selected databases."));
}

std::vector<std::pair<int, int>> frmSrch::selectedResultRuns() const
{
    // The selection's ranges, in order and merged where they meet.
    std::vector<std::pair<int, int>> ranges;
    // The selection's ranges are sorted by first row and merged when they touch or overlap: (5,7),
    // (0,2) and (3,3) become (0,2), (3,3), (5,7), then (0,3) and (5,7).
    for (const QItemSelectionRange& r : lvResult_->selectionModel()->selection())
        if (r.isValid())
            ranges.emplace_back(r.top(), r.bottom());
    std::sort(ranges.begin(), ranges.end());
    std::vector<std::pair<int, int>> runs;
    for (const auto& r : ranges) {
        if (!runs.empty() && r.first <= runs.back().second + 1)
            runs.back().second = std::max(runs.back().second, r.second);
        else
            runs.push_back(r);
    }
    return runs;
}

void frmSrch::lvResult_Click()
{
    // The runs do not overlap, so summing their lengths counts each row once; the runs above give
    // 4 + 3 = 7.
    long long n = 0;
    for (const auto& [first, last] : selectedResultRuns())
        n += last - first + 1;
    openSelected_->setEnabled(n != 0);
    selectedCount_->setText(QStringLiteral("Total Selected: ") + QString::number(n));
    selectedCount_->adjustSize();
}

void frmSrch::lvResult_ColumnClick(int column)
{
    // Always ascending: a second click on the same column keeps the order.
    BusyPointerScope busy;
    results_->sort(column, Qt::AscendingOrder);
}

void frmSrch::PButOpenSelected_Click()
{
    // Events are processed while units open, so a second click during opening is ignored.
    if (opening_)
        return;
    std::vector<SearchSelRec> SelUnits;
    const ResultList& found = results_->results();
    for (const auto& [first, last] : selectedResultRuns()) {
        for (int position = first; position <= last; ++position) {
            // The view position is mapped to the row in the result list, which keeps its own order
            // when the view is sorted.
            const int r = results_->resultAt(position);
            SearchSelRec sel;
            // Rows the selection cannot be built from are left out; when none is left, the user is
            // told and Open Selected is disabled.
            if (selectionFromRow(found.key(r), found.path(r), found.name(r), found.text(r, 1), &sel))
                SelUnits.push_back(sel);
        }
    }
    if (SelUnits.empty()) {
        prompt().message(UserPrompt::Icon::Information, QStringLiteral("Nothing selected"),
                         QStringLiteral("You have not selected anything."));
        openSelected_->setEnabled(false);
        return;
    }
    opening_ = true;
    // The window hides before any unit opens, which ends the modal run and lets the editors come
    // up in its place.
    hide();
    zDoEvents();
    EditorOpener editors;
    // An opener set through setOpener takes the place of the editor opener.
    model_.openSelected(SelUnits, opener_ ? *opener_ : editors);
    opening_ = false;
}

void frmSrch::PButDone_Click() { hide(); }

void frmSrch::SSTab1_Click(int previousTab)
{
    // Beeps and moves back to the given page; guarding_ keeps that move from running this check
    // again.
    const auto back = [this](int page) {
        prompt().beep();
        guarding_ = true;
        tabs_->setCurrentIndex(page);
        guarding_ = false;
    };
    // With no database listed, every page but the database page is refused.
    if (lvDB_->topLevelItemCount() == 0) {
        if (tabs_->currentIndex() != kPageDatabases)
            back(kPageDatabases);
        return;
    }
    // The results page is reachable only while criteria and results both exist; otherwise the user
    // goes back to the page that was left.
    if (tabs_->currentIndex() == kPageResults
        && (lvCriteria_->topLevelItemCount() == 0 || results_->rowCount() == 0))
        back(previousTab);
}

} // namespace korvath::search
