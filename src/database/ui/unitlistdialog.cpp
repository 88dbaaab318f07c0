#include "database/ui/unitlistdialog.h"

#include "database/database.h"

#include "core/names.h"
#include "core/ui/widgetutil.h"
#include "core/ui/windowregistry.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTreeWidget>

#include <algorithm>
#include <numeric>

namespace korvath {
namespace {

// A row compares by the text of the sort column, as text: "100" comes
// before "25". It keeps its texts beside the item's own, so that a sort
// compares them where they lie instead of copying both out of the item for
// every comparison.
class TextItem : public QTreeWidgetItem {
public:
    explicit TextItem(const QStringList& texts) : QTreeWidgetItem(texts), texts_(texts) {}
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        const QStringList& theirs = static_cast<const TextItem&>(other).texts_;
        if (column < 0 || column >= texts_.size() || column >= theirs.size())
            return false;
        return texts_.at(column).compare(theirs.at(column), Qt::CaseInsensitive) < 0;
    }
private:
    QStringList texts_;
};

constexpr int kKeyRole = Qt::UserRole;

// The outer size the dialogs cannot be made smaller than, in twips.
constexpr int kMinWidthTwips = 6000;
constexpr int kMinHeightTwips = 2895;

QString speedText(int16_t cruise, int16_t flank) { return QStringLiteral("%1/%2").arg(cruise).arg(flank); }
QString baseText(int16_t techBase) { return techBase == 0 ? QStringLiteral("IS") : QStringLiteral("Clan"); }

} // namespace

void zSetUpUnitListView(QTreeView* view, const QString& name, bool multiSelect)
{
    view->setObjectName(name);
    view->setRootIsDecorated(false);
    view->setUniformRowHeights(true);
    view->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    view->setSortingEnabled(false);
    view->header()->setSortIndicatorShown(false);
    view->header()->setStretchLastSection(false);
}

QTreeWidget* zMakeUnitListView(QWidget* parent, const QString& name, const QList<UnitListColumn>& columns,
                               bool multiSelect)
{
    auto* list = new QTreeWidget(parent);
    zSetUpUnitListView(list, name, multiSelect);
    list->setColumnCount(static_cast<int>(columns.size()));
    QStringList headers;
    for (const UnitListColumn& c : columns)
        headers << c.header;
    list->setHeaderLabels(headers);
    for (int i = 0; i < columns.size(); ++i) {
        list->setColumnWidth(i, twipsToPixels(columns[i].widthTwips));
        list->headerItem()->setTextAlignment(i, columns[i].alignment | Qt::AlignVCenter);
    }
    return list;
}

UnitListDialog::UnitListDialog(const QString& name, const QString& caption, const QString& listName,
                               const QList<Column>& columns, int clientHeightTwips, bool closeBox, bool multiSelect,
                               QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | (closeBox ? Qt::WindowCloseButtonHint : Qt::WindowType(0))),
      columns_(columns), closeBox_(closeBox)
{
    setObjectName(name);
    setWindowTitle(caption);
    setModal(true);

    list_ = zMakeUnitListView(this, listName, columns, multiSelect);
    // The list sorts only when a header is clicked, always ascending: a
    // second click on the same column keeps the order.
    list_->header()->setSectionsClickable(true);
    list_->header()->setSectionResizeMode(QHeaderView::Fixed);
    // The columns share the list's width: nothing to scroll sideways.
    list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    connect(list_->header(), &QHeaderView::sectionClicked, this, &UnitListDialog::columnClicked);
    // A row chosen from the keyboard (arrow keys, Space, Home, End, ...)
    // counts as a row clicked: every change of the current row or of the
    // selection enables Open once a row is chosen. The current row alone,
    // which the list sets when it takes the focus, chooses nothing.
    connect(list_, &QTreeWidget::itemClicked, this, [this] { open_->setEnabled(true); });
    connect(list_, &QTreeWidget::currentItemChanged, this, &UnitListDialog::rowChosen);
    connect(list_, &QTreeWidget::itemSelectionChanged, this, &UnitListDialog::rowChosen);
    connect(list_, &QTreeWidget::itemDoubleClicked, this, &UnitListDialog::openChosen);
    list_->installEventFilter(this);

    open_ = new QPushButton(QStringLiteral("&Open"), this);
    open_->setObjectName(QStringLiteral("PButOpen"));
    cancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    cancel_->setObjectName(QStringLiteral("PButCancel"));
    for (QPushButton* b : {open_, cancel_}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(open_, &QPushButton::clicked, this, &UnitListDialog::zOpen);
    connect(cancel_, &QPushButton::clicked, this, [this] {
        wCancel = kTrue;
        QDialog::done(Rejected);
    });

    resize(twipsToPixels(5880), twipsToPixels(clientHeightTwips));
    layOut();
    zCenterForm(this);
    registerWindow(this);
}

bool UnitListDialog::showModal()
{
    wCancel = kTrue;
    return exec() == Accepted && wCancel == kFalse;
}

std::vector<int> UnitListDialog::selectedIndexes() const
{
    std::vector<int> out;
    for (int r = 0; r < list_->topLevelItemCount(); ++r) {
        const QTreeWidgetItem* item = list_->topLevelItem(r);
        if (item->isSelected())
            out.push_back(item->data(0, kKeyRole).toString().mid(1).toInt());
    }
    return out;
}

void UnitListDialog::addRow(int index, const QStringList& texts) { loaded_.push_back(Row{index, texts}); }

void UnitListDialog::fillList()
{
    list_->clear();
    // The rows are put in the sort order before they become items, all in
    // one insertion: rows of equal texts keep the order of the unit list.
    std::vector<size_t> order(shown_.size());
    std::iota(order.begin(), order.end(), size_t(0));
    const int column = sortColumn_;
    if (column >= 0) {
        const auto text = [this, column](size_t k) -> QStringView {
            const QStringList& texts = shown_[k].texts;
            return column < texts.size() ? QStringView(texts.at(column)) : QStringView();
        };
        std::stable_sort(order.begin(), order.end(), [&text](size_t a, size_t b) {
            return text(a).compare(text(b), Qt::CaseInsensitive) < 0;
        });
    }
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(order.size()));
    for (size_t k : order) {
        auto* item = new TextItem(shown_[k].texts);
        item->setData(0, kKeyRole, QStringLiteral("v%1").arg(shown_[k].index));
        for (int i = 0; i < columns_.size(); ++i)
            item->setTextAlignment(i, columns_[i].alignment | Qt::AlignVCenter);
        items << item;
    }
    list_->addTopLevelItems(items);
}

void UnitListDialog::showEvent(QShowEvent* event)
{
    // Every showing lists the units as they are now, with Open disabled
    // until a row is chosen. When they are the rows shown last time, the
    // list keeps its rows in their order and only drops the selection.
    loaded_.clear();
    zLoadData();
    if (loaded_ == shown_ && list_->topLevelItemCount() == static_cast<int>(shown_.size())) {
        list_->clearSelection();
        list_->scrollToTop();
    } else {
        shown_ = std::move(loaded_);
        fillList();
    }
    loaded_ = {};
    // A column needs its design width, or that of its widest text.
    needed_.clear();
    for (int i = 0; i < columns_.size(); ++i) {
        list_->resizeColumnToContents(i);
        needed_ << std::max(list_->columnWidth(i), twipsToPixels(columns_[i].widthTwips));
    }
    // The first showing makes the window wide enough for its columns; from
    // then on it keeps the size the user gives it.
    if (!shownOnce_) {
        shownOnce_ = true;
        int columnsWidth = 0;
        for (int w : needed_)
            columnsWidth += w;
        const int missing = columnsWidth + list_->verticalScrollBar()->sizeHint().width() + 2 * list_->frameWidth()
            - list_->width();
        if (missing > 0) {
            resize(width() + missing, height());
            zCenterForm(this);
        }
    }
    shareColumns();
    // The keyboard starts in the list, at its first row, with nothing
    // chosen: Down chooses the second row, Space the first, at every
    // showing alike.
    if (list_->topLevelItemCount() > 0)
        list_->selectionModel()->setCurrentIndex(list_->model()->index(0, 0), QItemSelectionModel::NoUpdate);
    list_->setFocus(Qt::OtherFocusReason);
    open_->setEnabled(false);
    zSetFullRowSelect(list_);
    QDialog::showEvent(event);
    // The smallest outer size, less what the window frame takes.
    const QSize frame = frameGeometry().size() - size();
    setMinimumSize(twipsToPixels(kMinWidthTwips) - frame.width(), twipsToPixels(kMinHeightTwips) - frame.height());
}

void UnitListDialog::rowChosen()
{
    if (!list_->selectedItems().isEmpty())
        open_->setEnabled(true);
}

void UnitListDialog::openChosen()
{
    // A double click, or Return in the list: what Open does, once Open is
    // enabled.
    if (open_->isEnabled())
        zOpen();
}

bool UnitListDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Return and Enter in the list do what a double click does.
    if (watched == list_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            openChosen();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void UnitListDialog::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    layOut();
}

void UnitListDialog::reject()
{
    // Escape and the close box (the fighter list has one) count as Cancel;
    // without a close box only the buttons leave the dialog.
    if (!closeBox_)
        return;
    wCancel = kTrue;
    QDialog::reject();
}

void UnitListDialog::layOut()
{
    // Laid out in the window's own area: the list fills it but for the
    // button row at the bottom; Open stays at the right edge.
    const int margin = twipsToPixels(120);
    const QSize button(twipsToPixels(1215), twipsToPixels(375));
    const int buttonTop = height() - margin - button.height();
    list_->setGeometry(margin, margin, width() - 2 * margin, buttonTop - 2 * margin);
    cancel_->setGeometry(QRect(QPoint(2 * margin, buttonTop), button));
    open_->setGeometry(QRect(QPoint(width() - 2 * margin - button.width(), buttonTop), button));
    shareColumns();
}

void UnitListDialog::shareColumns()
{
    const int n = static_cast<int>(needed_.size());
    if (n != columns_.size() || n == 0)
        return;
    const int available = list_->viewport()->width();
    if (available <= 0)
        return;
    // Every column keeps room for its heading as long as there is room for
    // all headings; the rest of the width goes to the columns in proportion
    // to what their texts need beyond that.
    QList<long long> least, more;
    long long leastTotal = 0, moreTotal = 0;
    for (int i = 0; i < n; ++i) {
        const int heading = std::min(needed_[i], list_->header()->sectionSizeHint(i));
        least << heading;
        more << needed_[i] - heading;
        leastTotal += heading;
        moreTotal += needed_[i] - heading;
    }
    QList<long long> widths;
    if (available >= leastTotal) {
        const long long spare = available - leastTotal;
        const long long over = std::max<long long>(0, spare - moreTotal);
        const long long total = leastTotal + moreTotal;
        for (int i = 0; i < n; ++i) {
            const long long grow = moreTotal > 0 ? more[i] * std::min(spare, moreTotal) / moreTotal : 0;
            widths << least[i] + grow + (total > 0 ? over * (least[i] + more[i]) / total : 0);
        }
    } else {
        for (int i = 0; i < n; ++i)
            widths << (leastTotal > 0 ? least[i] * available / leastTotal : 0);
    }
    // The last column takes what the rounding leaves.
    long long used = 0;
    for (int i = 0; i + 1 < n; ++i) {
        list_->setColumnWidth(i, static_cast<int>(widths[i]));
        used += widths[i];
    }
    list_->setColumnWidth(n - 1, static_cast<int>(available - used));
}

void UnitListDialog::zOpen()
{
    QTreeWidgetItem* item = list_->currentItem();
    if (!item || !item->isSelected()) {
        const QList<QTreeWidgetItem*> selected = list_->selectedItems();
        item = selected.isEmpty() ? nullptr : selected.first();
    }
    if (!item)
        return;
    wIdxChosen = static_cast<int16_t>(item->data(0, kKeyRole).toString().mid(1).toInt());
    wCancel = kFalse;
    QDialog::done(Accepted);
}

void UnitListDialog::columnClicked(int column)
{
    sortColumn_ = column;
    list_->sortItems(column, Qt::AscendingOrder);
}

UnitListDialog::Relabel::Relabel(UnitListDialog& dialog, const QString& caption, const QString& button,
                                 bool multiSelect)
    : dialog_(dialog), caption_(dialog.windowTitle()), button_(dialog.open_->text()),
      mode_(dialog.list_->selectionMode())
{
    dialog_.setWindowTitle(caption);
    dialog_.open_->setText(button);
    dialog_.list_->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection
                                                : QAbstractItemView::SingleSelection);
}

UnitListDialog::Relabel::~Relabel()
{
    dialog_.setWindowTitle(caption_);
    dialog_.open_->setText(button_);
    dialog_.list_->setSelectionMode(static_cast<QAbstractItemView::SelectionMode>(mode_));
}

frmVOpen::frmVOpen(QWidget* parent)
    : UnitListDialog(QStringLiteral("frmVOpen"), QStringLiteral("Open Vehicle"), QStringLiteral("lvVHLs"),
                     {{QStringLiteral("Name"), 2800, Qt::AlignLeft},
                      {QStringLiteral("Base"), 400, Qt::AlignLeft},
                      {QStringLiteral("Type"), 700, Qt::AlignRight},
                      {QStringLiteral("Tonnage"), 500, Qt::AlignRight},
                      {QStringLiteral("Speed"), 400, Qt::AlignRight}},
                     2520, false, true, parent)
{
    setTabOrder(lvVHLs(), PButOpen());
    setTabOrder(PButOpen(), PButCancel());
}

void frmVOpen::zLoadData()
{
    for (int i = 0; i < gVehicles.count(); ++i) {
        if (gVehicles.isBlank(i))
            continue;
        const Vehicle& v = gVehicles[i];
        addRow(i, {v.Name, baseText(v.TechBase), zVehicleTypeName(v.VhlType), QString::number(v.Tonnage),
                   speedText(v.CruiseSpeed, v.FlankSpeed)});
    }
}

frmFOpen::frmFOpen(QWidget* parent)
    : UnitListDialog(QStringLiteral("frmFOpen"), QStringLiteral("Open Fighter"), QStringLiteral("lvFTRs"),
                     {{QStringLiteral("Name"), 2200, Qt::AlignLeft},
                      {QStringLiteral("Base"), 400, Qt::AlignLeft},
                      {QStringLiteral("Type"), 900, Qt::AlignRight},
                      {QStringLiteral("Tonnage"), 700, Qt::AlignRight},
                      {QStringLiteral("Speed"), 400, Qt::AlignRight}},
                     2490, true, false, parent)
{
    setTabOrder(lvFTRs(), PButCancel());
    setTabOrder(PButCancel(), PButOpen());
}

void frmFOpen::zLoadData()
{
    for (int i = 0; i < gFighters.count(); ++i) {
        if (gFighters.isBlank(i))
            continue;
        const Fighter& f = gFighters[i];
        QString type;
        switch (f.FighterType) {
        case ftrtype::Conventional: type = QStringLiteral("Conventional Fighter"); break;
        case ftrtype::Aerospace: type = QStringLiteral("Aerospace Fighter"); break;
        case ftrtype::Omni: type = QStringLiteral("Omni-Fighter"); break;
        default: break;
        }
        addRow(i, {f.Name, baseText(f.TechBase), type, QString::number(f.Tonnage),
                   speedText(f.CruiseSpeed, f.FlankSpeed)});
    }
}

} // namespace korvath
