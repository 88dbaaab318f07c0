/*
 * Runs the Equipment Allocation dialog. Pressing a row in the available list starts a drag, and
 * each location list accepts only drags in that format and signals a drop. The dialog answers a
 * drop by reading the available list's selected row, not the drag's data, and asks its
 * FighterCritAllocation model to place that item. A double-click asks the model to take a slot's
 * item out. After every change, both sides are rebuilt from the model. FTR must be set and
 * zReloadData called before drops or double-clicks do anything, and only Done passes the moves to
 * the model's done().
 */
#include "fighter_editor/frmfeq.h"
#include "fighter_editor/drawings.h"

#include "core/ui/widgetutil.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <algorithm>

namespace korvath {

namespace fighterui {

namespace {

// Each available row carries its item number under this role. showAvailable writes it, and the
// drag and the drop handler read it back.
constexpr int ItemRole = Qt::UserRole;

// The small card the pointer carries while an item is dragged.
QPixmap dragCard(const QListWidget* list, const QString& text)
{
    // The card is the text's width plus 12 by the font height plus 6. For example, text 80 pixels
    // wide in a 14-pixel font gives a 92 by 20 card.
    const QFontMetrics fm = list->fontMetrics();
    QPixmap card(fm.horizontalAdvance(text) + 12, fm.height() + 6);
    card.fill(QColor(128, 128, 255));
    QPainter p(&card);
    p.setPen(Qt::white);
    // Shrinking the rectangle by one pixel keeps the right and bottom border lines inside the
    // pixmap.
    p.drawRect(card.rect().adjusted(0, 0, -1, -1));
    p.drawText(card.rect(), Qt::AlignCenter, text);
    return card;
}

} // namespace

QString AvailListBox::dragFormat()
{
    return QStringLiteral("application/x-korvath-fighter-item");
}

void AvailListBox::mousePressEvent(QMouseEvent* event)
{
    // The base handler runs first so the pressed row becomes current and selected. A press on
    // empty space leaves nothing selected, and no drag starts.
    QListWidget::mousePressEvent(event);
    QListWidgetItem* row = currentItem();
    if (!row || !row->isSelected())
        return;
    auto* data = new QMimeData;
    // The payload is the item number as decimal text. Drop targets only check its format; the
    // dialog reads the item from this list's selection.
    data->setData(dragFormat(), QByteArray::number(row->data(ItemRole).toInt()));
    auto* drag = new QDrag(this);
    drag->setMimeData(data);
    drag->setPixmap(dragCard(this, row->text()));
    // exec runs until the drag ends, so the drop on a location list, and the dialog's refresh that
    // follows it, happen before this handler returns.
    drag->exec(Qt::MoveAction);
}

CritListBox::CritListBox(QWidget* parent) : QListWidget(parent)
{
    setAcceptDrops(true);
    // Drop-only: slot rows cannot be dragged out of a location list, only dropped onto it.
    setDragDropMode(QAbstractItemView::DropOnly);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setBackground(frmFEQ::locationColor());
    QPalette p = palette();
    // Black text, since the base colour is the light red of locationColor.
    p.setColor(QPalette::Text, Qt::black);
    setPalette(p);
}

void CritListBox::setBackground(const QColor& c)
{
    QPalette p = palette();
    p.setColor(QPalette::Base, c);
    setPalette(p);
}

void CritListBox::dragEnterEvent(QDragEnterEvent* event)
{
    // Drags in any other format, such as files or plain text, are refused, so the list neither
    // turns green nor takes them.
    if (!event->mimeData()->hasFormat(AvailListBox::dragFormat())) {
        event->ignore();
        return;
    }
    setBackground(frmFEQ::dragOverColor());
    event->acceptProposedAction();
}

void CritListBox::dragMoveEvent(QDragMoveEvent* event)
{
    // Each move must be accepted as well, or the pointer stops showing that a drop is allowed
    // while it travels over the list.
    if (event->mimeData()->hasFormat(AvailListBox::dragFormat()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CritListBox::dragLeaveEvent(QDragLeaveEvent* event)
{
    setBackground(frmFEQ::locationColor());
    event->accept();
}

void CritListBox::dropEvent(QDropEvent* event)
{
    // The resting colour is restored first, so even a refused drop leaves no green behind.
    setBackground(frmFEQ::locationColor());
    if (!event->mimeData()->hasFormat(AvailListBox::dragFormat())) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    // The signal carries no data; the dialog takes the item from the available list's current row.
    emit dropped();
}

void CritListBox::focusOutEvent(QFocusEvent* event)
{
    // A slot row stays selected only while its list has focus, and LBoxLoc_DblClick acts only on a
    // selected row.
    clearSelection();
    QListWidget::focusOutEvent(event);
}

} // namespace fighterui

using fighterui::AvailListBox;
using fighterui::CritListBox;

namespace {
// The same role as the one used by AvailListBox, so the item numbers written by showAvailable are
// the ones its drag sends.
constexpr int ItemRole = Qt::UserRole;
} // namespace

QColor frmFEQ::locationColor()
{
    return QColor(255, 128, 128);
}

QColor frmFEQ::dragOverColor()
{
    return QColor(0, 255, 0);
}

frmFEQ::frmFEQ(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmFEQ"));
    fighterui::loadFighterDrawings();
    setWindowTitle(QStringLiteral("Equipment Allocation"));
    setModal(true);

    // Places are twips of the dialog's design, drawn at a scale that fits
    // six rows of the user's font into a location list.
    const int rowHeight = fontMetrics().height() + 4;
    // The value 1230 is the design height of a location list. With a 16-pixel font, rowHeight is
    // 20, scale is 126/1230, about 0.1024, and the dialog is 774 by 539 pixels. The 0.1 floor
    // keeps a tiny font from shrinking it further.
    const double scale = std::max(0.1, (6.0 * rowHeight + 6.0) / 1230.0);
    auto at = [scale](int left, int top, int width, int height) {
        return QRect(qRound(left * scale), qRound(top * scale), qRound(width * scale), qRound(height * scale));
    };
    setFixedSize(at(0, 0, 7560, 5265).size());

    Image1 = new QLabel(this);
    Image1->setScaledContents(true);
    // This works only because loadFighterDrawings ran above and registered the ":/fighter/"
    // resources.
    Image1->setPixmap(QPixmap(QStringLiteral(":/fighter/feq-topview.png")));
    Image1->setGeometry(at(1440, 120, 4680, 5055));

    LHowTo = new QLabel(this);
    LHowTo->setWordWrap(true);
    LHowTo->setAlignment(Qt::AlignCenter);
    QPalette red = LHowTo->palette();
    red.setColor(QPalette::WindowText, QColor(255, 0, 0));
    LHowTo->setPalette(red);
    LHowTo->setGeometry(at(120, 120, 2415, 1575));

    const char* names[4] = {"Nose", "Left Wing", "Right Wing", "Rear"};
    const QRect places[4] = {at(2640, 240, 2295, 1230), at(120, 2400, 2295, 1230), at(5160, 2400, 2295, 1230),
                             at(2640, 4320, 2295, 450)};
    QFont bold = font();
    bold.setBold(true);
    auto labelAbove = [&](QLabel* l, const QRect& list) {
        l->setFont(bold);
        // adjustSize first, so the label's height is known before it is lifted to sit just above
        // its list.
        l->adjustSize();
        l->move(list.left(), list.top() - l->height());
    };
    for (int L = 0; L < 4; ++L) {
        LBoxLoc[L] = new CritListBox(this);
        LBoxLoc[L]->setObjectName(QStringLiteral("LBoxLoc%1").arg(L));
        LBoxLoc[L]->setGeometry(places[L]);
        LocLabels[L] = new QLabel(QString::fromLatin1(names[L]), this);
        labelAbove(LocLabels[L], places[L]);
        // L is captured by value, so each list reports its own location.
        connect(LBoxLoc[L], &CritListBox::dropped, this, [this, L] { LBoxLoc_DragDrop(L); });
        connect(LBoxLoc[L], &QListWidget::itemDoubleClicked, this, [this, L] { LBoxLoc_DblClick(L); });
    }
    LBoxAvail = new AvailListBox(this);
    LBoxAvail->setObjectName(QStringLiteral("LBoxAvail"));
    LBoxAvail->setSelectionMode(QAbstractItemView::SingleSelection);
    const QRect availPlace = at(2640, 2040, 2295, 1230);
    LBoxAvail->setGeometry(availPlace);
    QPalette blue = LBoxAvail->palette();
    blue.setColor(QPalette::Base, QColor(128, 128, 255));
    blue.setColor(QPalette::Text, Qt::white);
    LBoxAvail->setPalette(blue);
    Label5 = new QLabel(QStringLiteral("Available Equipment"), this);
    labelAbove(Label5, availPlace);

    PButCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    PButCancel->setGeometry(at(120, 4800, 1215, 375));
    PButDone = new QPushButton(QStringLiteral("&Done"), this);
    PButDone->setGeometry(at(6120, 4800, 1215, 375));
    // Enter presses no button: neither keeping nor throwing away the moves
    // may happen by a stray key. Escape cancels.
    for (QPushButton* b : {PButCancel, PButDone}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    connect(PButCancel, &QPushButton::clicked, this, [this] { PButCancel_Click(); });
    connect(PButDone, &QPushButton::clicked, this, [this] { PButDone_Click(); });

    // Form load: the empty slots, the instructions, a fresh slot object.
    for (int L = 0; L < 4; ++L)
        for (int k = 0; k < FighterCrit::slotCount(static_cast<int16_t>(L)); ++k)
            LBoxLoc[L]->addItem(FighterCritAllocation::emptyRowText());
    LHowTo->setText(QStringLiteral(
        "To allocate an item, drag it from the available equipment list and drop it on the location. To remove an "
        "item, simply double click on it within the location. Ammunition of the same type takes up only one "
        "critical slot per location."));
    // The user starts from the available list.
    LBoxAvail->setFocus();
    // Over its editor the dialog opens on the editor's centre; a dialog no
    // window owns opens in the middle of the screen.
    if (!parent)
        zCenterForm(this);
}

frmFEQ::~frmFEQ() = default;

void frmFEQ::zReloadData()
{
    // Every reload discards the previous model, with any moves not yet passed on by Done. FTR must
    // not be null here.
    FtrCrit = std::make_unique<FighterCritAllocation>(*FTR);
    showRows();
    showAvailable();
}

void frmFEQ::showRows()
{
    for (int L = 0; L < 4; ++L) {
        LBoxLoc[L]->clear();
        // Rows are always rebuilt from the model rather than edited in place, so a list never
        // drifts from the model's state.
        LBoxLoc[L]->addItems(FtrCrit->rows(static_cast<int16_t>(L)));
    }
}

void frmFEQ::showAvailable()
{
    LBoxAvail->clear();
    for (const FighterCritAllocation::AvailEntry& a : FtrCrit->available()) {
        auto* row = new QListWidgetItem(a.text, LBoxAvail);
        row->setData(ItemRole, a.item);
    }
}

void frmFEQ::LBoxLoc_DragDrop(int L)
{
    // Before zReloadData there is no model, and a drop does nothing.
    if (!FtrCrit)
        return;
    // The selected row here is the one whose press started the drag.
    QListWidgetItem* row = LBoxAvail->currentItem();
    if (!row || !row->isSelected())
        return;
    const int item = row->data(ItemRole).toInt();
    const auto& avail = FtrCrit->available();
    // The item number is searched for, not the row position, and its index in available() is what
    // drop takes. For example, item 7 found third in the list gives drop(L, 2).
    const auto it = std::find_if(avail.begin(), avail.end(),
                                 [item](const FighterCritAllocation::AvailEntry& a) { return a.item == item; });
    if (it == avail.end())
        return;
    // A negative result means the model refused the item; nothing is redrawn.
    if (FtrCrit->drop(static_cast<int16_t>(L), static_cast<int>(it - avail.begin())) < 0)
        return;
    showRows();
    showAvailable();
}

void frmFEQ::LBoxLoc_DblClick(int L)
{
    if (!FtrCrit)
        return;
    QListWidgetItem* row = LBoxLoc[L]->currentItem();
    if (!row || !row->isSelected())
        return;
    // The row's position within the location is the slot index takeOut is given.
    const int r = LBoxLoc[L]->row(row);
    FtrCrit->takeOut(static_cast<int16_t>(L), r);
    showRows();
    showAvailable();
    // Rebuilding cleared the list, so the same row is made current again. For example, taking out
    // row 3 keeps row 3 current for the next double-click.
    LBoxLoc[L]->setCurrentRow(r);
}

void frmFEQ::PButDone_Click()
{
    // Done is the only place the moves are passed to the model's done(). Without a model, the
    // dialog just closes.
    if (FtrCrit)
        FtrCrit->done();
    accept();
}

void frmFEQ::PButCancel_Click()
{
    // done() is not called, so the moves held by FtrCrit are never passed on.
    reject();
}

} // namespace korvath
