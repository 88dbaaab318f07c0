/*
 * Presents a ResultList to Qt's item views as a flat table. order_ maps each shown position to a
 * row number of results_, and a cell's text is made by the ResultList only when data() asks for
 * it. setResults and clear replace the whole content inside a model reset and rebuild order_.
 * setResults also sorts it again once a column was chosen. sort only permutes order_ and moves the
 * view's persistent indexes, so selected and current rows follow their results.
 */
#include "search/resulttable.h"

#include <numeric>

namespace korvath::search {

ResultTableModel::ResultTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void ResultTableModel::setResults(ResultList results)
{
    beginResetModel();
    results_ = std::move(results);
    // order_ starts as the identity, so position p shows result p: three results give {0,1,2}.
    order_.assign(static_cast<size_t>(results_.size()), 0);
    std::iota(order_.begin(), order_.end(), 0);
    if (sortColumn_ >= 0)
        results_.sortByColumn(order_, sortColumn_);
    endResetModel();
}

void ResultTableModel::clear()
{
    beginResetModel();
    results_.clear();
    std::vector<int>().swap(order_);
    endResetModel();
}

void ResultTableModel::sort(int column, Qt::SortOrder)
{
    // The SortOrder argument is ignored, so every sort is ascending.
    if (column < 0 || column >= ResultList::kColumns)
        return;
    sortColumn_ = column;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // The old order is kept so that each persistent index's shown row can still be traced to its
    // result after the permutation.
    const std::vector<int> before = order_;
    results_.sortByColumn(order_, column);
    // Selected and current rows move with their results.
    std::vector<int> positionOf(order_.size());
    // positionOf inverts the new order: if order_ becomes {2,0,1}, result 2 sits at position 0, so
    // positionOf is {1,2,0}.
    for (size_t p = 0; p < order_.size(); ++p)
        positionOf[static_cast<size_t>(order_[p])] = static_cast<int>(p);
    const QModelIndexList from = persistentIndexList();
    QModelIndexList to;
    to.reserve(from.size());
    // An index at old position r showed result before[r]; its new position is that result's entry
    // in positionOf.
    for (const QModelIndex& i : from)
        to << index(positionOf[static_cast<size_t>(before[static_cast<size_t>(i.row())])], i.column());
    changePersistentIndexList(from, to);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

int ResultTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(order_.size());
}

int ResultTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ResultList::kColumns;
}

QVariant ResultTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = resultAt(index.row());
    switch (role) {
    case Qt::DisplayRole: return results_.text(row, index.column());
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    // The key is offered only under column 0; other columns answer an empty value for this role.
    case kKeyRole: return index.column() == 0 ? QVariant(results_.key(row)) : QVariant();
    default: return {};
    }
}

QVariant ResultTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section < 0 || section >= ResultList::kColumns)
        return {};
    if (role == Qt::DisplayRole)
        return ResultList::captions().at(section);
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    return {};
}

} // namespace korvath::search
