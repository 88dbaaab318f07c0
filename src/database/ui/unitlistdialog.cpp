#include "database/ui/unitlistdialog.h"

#include "database/database.h"

#include "core/names.h"
#include "core/ui/widgetutil.h"
#include "core/ui/windowregistry.h"

#include <QHeaderView>
#include <QPushButton>
#include <QScrollBar>
#include <QShowEvent>
#include <QTreeWidget>

namespace korvath {
namespace {

// A row compares by the text of the sort column, as text: "100" comes
// before "25".
class TextItem : public QTreeWidgetItem {
public:
    using QTreeWidgetItem::QTreeWidgetItem;
    bool operator<(const QTreeWidgetItem& other) const override
    {
        const int column = treeWidget() ? treeWidget()->sortColumn() : 0;
        return text(column).compare(other.text(column), Qt::CaseInsensitive) < 0;
    }
};

constexpr int kKeyRole = Qt::UserRole;

// The outer size the dialogs cannot be made smaller than, in twips.
constexpr int kMinWidthTwips = 6000;
constexpr int kMinHeightTwips = 2895;

QString speedText(int16_t cruise, int16_t flank) { return QStringLiteral("%1/%2").arg(cruise).arg(flank); }
QString baseText(int16_t techBase) { return techBase == 0 ? QStringLiteral("IS") : QStringLiteral("Clan"); }

} // namespace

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

    list_ = new QTreeWidget(this);
    list_->setObjectName(listName);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    list_->setColumnCount(static_cast<int>(columns.size()));
    QStringList headers;
    for (const Column& c : columns)
        headers << c.header;
    list_->setHeaderLabels(headers);
    for (int i = 0; i < columns.size(); ++i) {
        list_->setColumnWidth(i, twipsToPixels(columns[i].widthTwips));
        list_->headerItem()->setTextAlignment(i, columns[i].alignment | Qt::AlignVCenter);
    }
    // The list sorts only when a header is clicked, always ascending: a
    // second click on the same column keeps the order.
    list_->setSortingEnabled(false);
    list_->header()->setSectionsClickable(true);
    list_->header()->setSortIndicatorShown(false);
    list_->header()->setStretchLastSection(false);
    connect(list_->header(), &QHeaderView::sectionClicked, this, &UnitListDialog::columnClicked);
    connect(list_, &QTreeWidget::itemClicked, this, [this] { open_->setEnabled(true); });
    connect(list_, &QTreeWidget::itemDoubleClicked, this, [this] {
        if (open_->isEnabled())
            zOpen();
    });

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

void UnitListDialog::addRow(int index, const QStringList& texts)
{
    auto* item = new TextItem(list_, texts);
    item->setData(0, kKeyRole, QStringLiteral("v%1").arg(index));
    for (int i = 0; i < columns_.size(); ++i)
        item->setTextAlignment(i, columns_[i].alignment | Qt::AlignVCenter);
}

void UnitListDialog::showEvent(QShowEvent* event)
{
    // Every showing lists the units as they are now, with Open disabled
    // until a row is clicked.
    list_->clear();
    zLoadData();
    // A column is as wide as its design gives it, or as its widest text.
    for (int i = 0; i < columns_.size(); ++i) {
        list_->resizeColumnToContents(i);
        list_->setColumnWidth(i, std::max(list_->columnWidth(i), twipsToPixels(columns_[i].widthTwips)));
    }
    if (sortColumn_ >= 0)
        list_->sortItems(sortColumn_, Qt::AscendingOrder);
    // The first showing makes the window wide enough for its columns; from
    // then on it keeps the size the user gives it.
    if (!shownOnce_) {
        shownOnce_ = true;
        int columnsWidth = 0;
        for (int i = 0; i < columns_.size(); ++i)
            columnsWidth += list_->columnWidth(i);
        const int missing = columnsWidth + list_->verticalScrollBar()->sizeHint().width() + 2 * list_->frameWidth()
            - list_->width();
        if (missing > 0) {
            resize(width() + missing, height());
            zCenterForm(this);
        }
    }
    open_->setEnabled(false);
    zSetFullRowSelect(list_);
    QDialog::showEvent(event);
    // The smallest outer size, less what the window frame takes.
    const QSize frame = frameGeometry().size() - size();
    setMinimumSize(twipsToPixels(kMinWidthTwips) - frame.width(), twipsToPixels(kMinHeightTwips) - frame.height());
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
    // Laid out from the outer size, in twips: the list fills the window but
    // for the button row, Open stays at the right edge.
    const int w = pixelsToTwips(frameGeometry().width());
    const int h = pixelsToTwips(frameGeometry().height());
    const int listHeight = h - 1070;
    list_->setGeometry(twipsRect(120, 120, w - 360, listHeight));
    cancel_->setGeometry(twipsRect(240, listHeight + 240, 1215, 375));
    open_->setGeometry(twipsRect(w - 1215 - 360, listHeight + 240, 1215, 375));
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
