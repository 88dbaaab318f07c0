#pragma once
// The result list as a table that a list view reads row by row: it makes
// the texts of the rows the view shows, and nothing for the others. The
// order shown is a list of row numbers, sorted by the column last chosen.
#include "search/resultlist.h"

#include <QAbstractTableModel>

#include <vector>

namespace korvath::search {

class ResultTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    // The key of a row (ResultRow::key), under column 0.
    static constexpr int kKeyRole = Qt::UserRole;

    explicit ResultTableModel(QObject* parent = nullptr);

    // Lists the results of a search in their order, sorted by the sort
    // column once one was chosen.
    void setResults(ResultList results);
    // Empties the list and gives its memory back.
    void clear();

    const ResultList& results() const { return results_; }
    // The result shown at position (a row number of results()).
    int resultAt(int position) const { return order_.at(static_cast<size_t>(position)); }

    // The column the rows are sorted by; -1 while unsorted.
    int sortColumn() const { return sortColumn_; }
    // Sorts ascending by the texts of column (see ResultList::sortByColumn);
    // rows of equal texts keep their order. The order is always ascending.
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    ResultList results_;
    std::vector<int> order_;
    int sortColumn_ = -1;
};

} // namespace korvath::search
