#include "database/ui/unitlistdialog.h"

#include "database/database.h"

#include "core/names.h"
#include "core/ui/widgetutil.h"
#include "core/ui/windowregistry.h"

#include <QHash>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QTreeWidget>

#include <algorithm>
#include <numeric>
#include <utility>

namespace korvath {
namespace {

constexpr int kKeyRole = Qt::UserRole;

// The key a row sorts by: its text in the sort column with the letter case
// folded, so that rows compare as text regardless of case ("100" comes
// before "25"), as bytes that compare in the order of the text's characters
// (each character's code, high byte first). Rows of equal texts keep the
// order of the unit list, after a click on a header as after a refill.
QByteArray sortKey(const QString& text)
{
    const QString folded = text.toCaseFolded();
    QByteArray key(folded.size() * 2, Qt::Uninitialized);
    char* out = key.data();
    for (const QChar c : folded) {
        *out++ = static_cast<char>(c.unicode() >> 8);
        *out++ = static_cast<char>(c.unicode() & 0xff);
    }
    return key;
}

// The outer size the dialogs cannot be made smaller than, in twips.
constexpr int kMinWidthTwips = 6000;
constexpr int kMinHeightTwips = 2895;

QString baseText(int16_t techBase) { return techBase == 0 ? QStringLiteral("IS") : QStringLiteral("Clan"); }

// The texts of one load's rows, each made once: thousands of rows share a
// few dozen tonnages, speeds and types.
class SharedTexts {
public:
    const QString& number(int n)
    {
        auto it = numbers_.find(n);
        if (it == numbers_.end())
            it = numbers_.insert(n, QString::number(n));
        return *it;
    }
    const QString& speed(int16_t cruise, int16_t flank)
    {
        const quint32 key = (quint32(quint16(cruise)) << 16) | quint16(flank);
        auto it = speeds_.find(key);
        if (it == speeds_.end())
            it = speeds_.insert(key, QString::number(cruise) + QLatin1Char('/') + QString::number(flank));
        return *it;
    }
    const QString& vehicleType(int16_t type)
    {
        auto it = types_.find(type);
        if (it == types_.end())
            it = types_.insert(type, zVehicleTypeName(type));
        return *it;
    }

private:
    QHash<int, QString> numbers_;
    QHash<quint32, QString> speeds_;
    QHash<int, QString> types_;
};

} // namespace

// A row of a unit list: its texts and its unit's list index. It holds its
// texts and answers its alignments and its key itself instead of holding
// them as item data (thousands of rows are made at a time), and keeps the
// sort key of the column last sorted by.
class UnitListDialog::Item : public QTreeWidgetItem {
public:
    Item(int index, const QStringList& texts, const QList<Qt::Alignment>* alignments)
        : index_(index), texts_(texts), alignments_(alignments)
    {
    }

    int index() const { return index_; }
    const QStringList& texts() const { return texts_; }

    void setTexts(const QStringList& texts)
    {
        texts_ = texts;
        keyColumn_ = -1;
        emitDataChanged();
    }

    // The row sorts by key in column.
    void setKey(int column, QByteArray key) const
    {
        keyColumn_ = column;
        key_ = std::move(key);
    }

    // Orders by the sort column's text, then by list index.
    bool before(const Item& other, int column) const
    {
        const int byText = key(column).compare(other.key(column));
        return byText != 0 ? byText < 0 : index_ < other.index_;
    }

    bool operator<(const QTreeWidgetItem& other) const override
    {
        return before(static_cast<const Item&>(other), treeWidget() ? treeWidget()->sortColumn() : 0);
    }

    QVariant data(int column, int role) const override
    {
        if (column < 0 || column >= texts_.size())
            return QTreeWidgetItem::data(column, role);
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return texts_.at(column);
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(int(alignments_->value(column) | Qt::AlignVCenter));
        case kKeyRole:
            if (column == 0)
                return QStringLiteral("v%1").arg(index_);
            break;
        default:
            break;
        }
        return QTreeWidgetItem::data(column, role);
    }

    void setData(int column, int role, const QVariant& value) override
    {
        if ((role == Qt::DisplayRole || role == Qt::EditRole) && column >= 0 && column < texts_.size()) {
            texts_[column] = value.toString();
            keyColumn_ = -1;
            emitDataChanged();
            return;
        }
        QTreeWidgetItem::setData(column, role, value);
    }

private:
    const QByteArray& key(int column) const
    {
        if (keyColumn_ != column)
            setKey(column, sortKey(texts_.value(column)));
        return key_;
    }

    int index_;
    QStringList texts_;
    const QList<Qt::Alignment>* alignments_;
    mutable int keyColumn_ = -1;
    mutable QByteArray key_;
};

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
    for (const Column& c : columns)
        alignments_ << c.alignment;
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
    // The busy pointer held for a showing ends once the rows are painted.
    list_->viewport()->installEventFilter(this);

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
            out.push_back(static_cast<const Item*>(item)->index());
    }
    return out;
}

void UnitListDialog::addRow(int index, const QStringList& texts) { loaded_.push_back(Row{index, texts}); }

void UnitListDialog::fillList()
{
    list_->clear();
    // The rows are put in the sort order before they become items, all in
    // one insertion.
    std::vector<size_t> order(shown_.size());
    std::iota(order.begin(), order.end(), size_t(0));
    std::vector<QByteArray> keys(shown_.size());
    const int column = sortColumn_;
    if (column >= 0) {
        for (size_t k = 0; k < shown_.size(); ++k)
            keys[k] = sortKey(shown_[k].texts.value(column));
        std::sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const int byText = keys[a].compare(keys[b]);
            return byText != 0 ? byText < 0 : shown_[a].index < shown_[b].index;
        });
    }
    QList<QTreeWidgetItem*> items;
    items.reserve(static_cast<qsizetype>(order.size()));
    items_.assign(shown_.size(), nullptr);
    for (size_t k : order) {
        auto* item = new Item(shown_[k].index, shown_[k].texts, &alignments_);
        if (column >= 0)
            item->setKey(column, std::move(keys[k]));
        items_[k] = item;
        items << item;
    }
    list_->addTopLevelItems(items);
}

bool UnitListDialog::updateRows()
{
    // The same units in the same list places: the rows whose texts changed
    // take their new texts and move to their place in the sort order. When
    // many changed, the list is made again.
    constexpr size_t kMostMoved = 64;
    if (loaded_.size() != shown_.size() || items_.size() != shown_.size())
        return false;
    std::vector<size_t> changed;
    for (size_t k = 0; k < shown_.size(); ++k) {
        if (loaded_[k].index != shown_[k].index)
            return false;
        if (loaded_[k].texts != shown_[k].texts) {
            changed.push_back(k);
            if (changed.size() > kMostMoved)
                return false;
        }
    }
    for (size_t k : changed) {
        Item* item = items_[k];
        shown_[k].texts = loaded_[k].texts;
        item->setTexts(shown_[k].texts);
        if (sortColumn_ < 0)
            continue;
        // Out of the list, then back in before the first row it sorts before.
        list_->takeTopLevelItem(list_->indexOfTopLevelItem(item));
        int low = 0;
        int high = list_->topLevelItemCount();
        while (low < high) {
            const int mid = low + (high - low) / 2;
            if (static_cast<const Item*>(list_->topLevelItem(mid))->before(*item, sortColumn_))
                low = mid + 1;
            else
                high = mid;
        }
        list_->insertTopLevelItem(low, item);
    }
    return true;
}

void UnitListDialog::refresh()
{
    // When they are the rows shown last time, the list keeps its rows in
    // their order.
    loaded_.clear();
    zLoadData();
    const bool same = loaded_ == shown_ && list_->topLevelItemCount() == static_cast<int>(shown_.size());
    if (!same && !updateRows()) {
        shown_ = std::move(loaded_);
        fillList();
    }
    loaded_ = {};
}

void UnitListDialog::showEvent(QShowEvent* event)
{
    // Every showing lists the units as they are now, with Open disabled
    // until a row is chosen. When they are the rows shown last time, the
    // list keeps its rows in their order and only drops the selection.
    refresh();
    list_->clearSelection();
    list_->scrollToTop();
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
    // The busy pointer held for the showing stays on until the rows are
    // painted: the window is not on the screen yet (the window system maps
    // it, and only then does it paint).
}

void UnitListDialog::hideEvent(QHideEvent* event)
{
    // Gone before it was painted: nothing is left to wait for.
    releaseBusyPointer();
    QDialog::hideEvent(event);
}

void UnitListDialog::holdBusyPointerUntilShown()
{
    zMouseBusy();
    busyHeld_ = true;
}

void UnitListDialog::releaseBusyPointer()
{
    if (std::exchange(busyHeld_, false))
        zMouseNormal();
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
    // The rows' first paint of a showing: the pointer held for it ends once
    // the paint is done and on its way to the screen.
    if (watched == list_->viewport() && event->type() == QEvent::Paint && busyHeld_ && !releaseQueued_) {
        releaseQueued_ = true;
        QTimer::singleShot(0, this, [this] {
            releaseQueued_ = false;
            releaseBusyPointer();
        });
    }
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
    wIdxChosen = static_cast<int16_t>(static_cast<const Item*>(item)->index());
    wCancel = kFalse;
    QDialog::done(Accepted);
}

void UnitListDialog::columnClicked(int column)
{
    sortColumn_ = column;
    // Each row's key is made once for the sort, not at every comparison.
    for (Item* item : items_)
        item->setKey(column, sortKey(item->texts().value(column)));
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
    SharedTexts texts;
    for (int i = 0; i < gVehicles.count(); ++i) {
        // A vehicle memory ran out for (told) has no row.
        const std::shared_ptr<const Vehicle> kept = gVehicles.isBlank(i) ? nullptr : gVehicles.keep(i);
        if (!kept)
            continue;
        const Vehicle& v = *kept;
        addRow(i, {v.Name, baseText(v.TechBase), texts.vehicleType(v.VhlType), texts.number(v.Tonnage),
                   texts.speed(v.CruiseSpeed, v.FlankSpeed)});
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
    SharedTexts texts;
    for (int i = 0; i < gFighters.count(); ++i) {
        // A fighter memory ran out for (told) has no row.
        const std::shared_ptr<const Fighter> kept = gFighters.isBlank(i) ? nullptr : gFighters.keep(i);
        if (!kept)
            continue;
        const Fighter& f = *kept;
        QString type;
        switch (f.FighterType) {
        case ftrtype::Conventional: type = QStringLiteral("Conventional Fighter"); break;
        case ftrtype::Aerospace: type = QStringLiteral("Aerospace Fighter"); break;
        case ftrtype::Omni: type = QStringLiteral("Omni-Fighter"); break;
        default: break;
        }
        addRow(i, {f.Name, baseText(f.TechBase), type, texts.number(f.Tonnage),
                   texts.speed(f.CruiseSpeed, f.FlankSpeed)});
    }
}

} // namespace korvath
