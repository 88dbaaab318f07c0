#pragma once
// The unit list dialogs: frmVOpen lists the vehicles of the open database,
// frmFOpen its fighters. Each lists the named entries of its unit list in a
// table sorted by the column last clicked (rows of equal texts there in the
// order of the unit list), and answers the chosen entry's index or a cancel.
//
// Each dialog is created once and then hidden between uses, so it keeps its
// size, place and sort order. It is refilled at every showing. A command
// that borrows it under another name (delete, multi-print) relabels it
// through a Relabel guard, which puts the labels back however the command
// ends.
#include <QDialog>
#include <QList>
#include <QPointer>

#include <cstdint>
#include <vector>

class QPushButton;
class QTreeView;
class QTreeWidget;

namespace korvath {

// One column of a unit list: heading, width in twips, alignment.
struct UnitListColumn {
    QString header;
    int widthTwips;
    Qt::Alignment alignment = Qt::AlignLeft;
};

class UnitListDialog : public QDialog {
    Q_OBJECT
public:
    // True (-1) when the dialog was left with Cancel, False (0) with Open.
    int16_t wCancel = 0;
    // The list index of the chosen entry when left with Open.
    int16_t wIdxChosen = 0;

    QTreeWidget* list() const { return list_; }
    QPushButton* PButOpen() const { return open_; }
    QPushButton* PButCancel() const { return cancel_; }

    // Shows the dialog modally; answers true when it was left with Open.
    bool showModal();

    // Brings the rows up to the unit list now (every showing does it too,
    // at little cost once they are).
    void refresh();

    // The busy pointer, on now, stays on until the list is on the screen
    // (its rows painted at its showing, the column widths set), or until
    // releaseBusyPointer: a command that brings the rows up to date shows it
    // from the click to the list. Messages shown meanwhile pause it as ever
    // (zMouseNormal, then zMouseBusy again).
    void holdBusyPointerUntilShown();
    // Ends a busy pointer held for the showing: for a command that shows a
    // message instead of the list, or a list already on view. Nothing
    // otherwise.
    void releaseBusyPointer();

    // Ends the busy pointer the dialog holds for its showing when the
    // command that holds this goes, by whatever way it leaves (a refusal,
    // a message in place of the list, the list shown and closed before it
    // was painted, an exception).
    class BusyPointerRelease {
    public:
        explicit BusyPointerRelease(UnitListDialog& dialog) : dialog_(&dialog) {}
        ~BusyPointerRelease()
        {
            if (dialog_)
                dialog_->releaseBusyPointer();
        }
        BusyPointerRelease(const BusyPointerRelease&) = delete;
        BusyPointerRelease& operator=(const BusyPointerRelease&) = delete;
    private:
        QPointer<UnitListDialog> dialog_;
    };

    // The list indexes of the selected rows, from the first row shown to the
    // last.
    std::vector<int> selectedIndexes() const;

    // The column the list is sorted by (-1: not sorted yet).
    int sortColumn() const { return sortColumn_; }

    // Gives the dialog another caption, Open button text and selection mode
    // for the time a command uses it; the destructor restores them.
    class Relabel {
    public:
        Relabel(UnitListDialog& dialog, const QString& caption, const QString& button, bool multiSelect);
        ~Relabel();
        Relabel(const Relabel&) = delete;
        Relabel& operator=(const Relabel&) = delete;
    private:
        UnitListDialog& dialog_;
        QString caption_;
        QString button_;
        int mode_;
    };

protected:
    using Column = UnitListColumn;
    UnitListDialog(const QString& name, const QString& caption, const QString& listName, const QList<Column>& columns,
                   int clientHeightTwips, bool closeBox, bool multiSelect, QWidget* parent);

    // Fills the list from the unit list (zLoadData).
    virtual void zLoadData() = 0;
    // Adds a row for list index i with the column texts.
    void addRow(int index, const QStringList& texts);

    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void reject() override;

private:
    void layOut();
    // Shares the list's width among all columns in proportion to what each
    // needs, so that every column shows at every size.
    void shareColumns();
    void zOpen();
    // A row chosen by mouse or keyboard enables Open.
    void rowChosen();
    // Double click or Return: Open, when it is enabled.
    void openChosen();
    void columnClicked(int column);
    // Makes the list's rows from shown_, sorted by the sort column.
    void fillList();
    // Brings the list to loaded_ by changing the rows that changed, when
    // loaded_ holds the units of shown_ with a few texts changed; false
    // leaves the list for fillList.
    bool updateRows();

    // One row: its unit's list index and its texts.
    struct Row {
        int index;
        QStringList texts;
        bool operator==(const Row&) const = default;
    };
    std::vector<Row> loaded_; // the rows zLoadData gave this showing
    std::vector<Row> shown_;  // the rows the list holds, in list order
    class Item;
    std::vector<Item*> items_; // the item of each row of shown_

    QTreeWidget* list_ = nullptr;
    QPushButton* open_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QList<Column> columns_;
    QList<Qt::Alignment> alignments_; // each column's
    QList<int> needed_; // each column's width for its widest text
    bool closeBox_ = false;
    bool shownOnce_ = false;
    bool busyHeld_ = false;
    bool releaseQueued_ = false; // the release after the rows' paint is on its way
    int sortColumn_ = -1;
};

// The vehicles of gVehicles: name, base, type, tonnage and speeds.
class frmVOpen : public UnitListDialog {
    Q_OBJECT
public:
    explicit frmVOpen(QWidget* parent = nullptr);
    QTreeWidget* lvVHLs() const { return list(); }
protected:
    void zLoadData() override;
};

// The fighters of gFighters. Its close box counts as Cancel.
class frmFOpen : public UnitListDialog {
    Q_OBJECT
public:
    explicit frmFOpen(QWidget* parent = nullptr);
    QTreeWidget* lvFTRs() const { return list(); }
protected:
    void zLoadData() override;
};

// A list view set up as the unit lists are: flat rows, headers with their
// widths (in twips) and alignments, no sorting of its own, no stretched last
// column. Used by the unit list dialogs and the search window.
QTreeWidget* zMakeUnitListView(QWidget* parent, const QString& name, const QList<UnitListColumn>& columns,
                               bool multiSelect);
// The same settings for a list view that reads its rows from a model.
void zSetUpUnitListView(QTreeView* view, const QString& name, bool multiSelect);

} // namespace korvath
