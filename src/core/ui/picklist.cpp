/*
 * A modal list from which the user picks one row by name. zSelectFromList fills the one shared
 * frmSel with a column of the rows, each entry keeping its row index, and runs it; typing in
 * TSearch highlights the first entry that begins with the text. Done, Return or a double-click
 * stores the entry's text and index in strSel and lData and hides the dialog. Cancel or Escape
 * clears strSel and hides it, and an empty strSel answers -1.
 */
#include "core/ui/picklist.h"

#include "core/numeric.h"
#include "core/ui/widgetutil.h"
#include "core/ui/windowregistry.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>

namespace korvath {
namespace {

constexpr int DataRole = Qt::UserRole;

// An entry of the sorted list: ordered by text without regard to letter
// case, as the user reads the list.
class SortedEntry : public QListWidgetItem {
public:
    using QListWidgetItem::QListWidgetItem;
    bool operator<(const QListWidgetItem& other) const override
    {
        const int c = text().compare(other.text(), Qt::CaseInsensitive);
        // Texts that are equal apart from letter case fall back to a case-sensitive order, so
        // "ABC" sorts before "abc" and no two different texts tie.
        return c != 0 ? c < 0 : text() < other.text();
    }
};

bool isEnter(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

frmSel::frmSel(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmSel"));
    setModal(true);
    setFont(designFont());
    setFixedSize(twipsToPixels(3000), twipsToPixels(3210));

    TSearch = new QLineEdit(this);
    TSearch->setObjectName(QStringLiteral("TSearch"));
    TSearch->setGeometry(twipsRect(120, 2400, 2775, 285));
    LBoxSel = new QListWidget(this);
    LBoxSel->setObjectName(QStringLiteral("LBoxSel"));
    LBoxSel->setGeometry(twipsRect(120, 120, 2775, 2205));
    LBoxSel->setSortingEnabled(true);
    LBoxSel->setSelectionMode(QAbstractItemView::SingleSelection);
    PButDone = new QPushButton(QStringLiteral("&Done"), this);
    PButDone->setObjectName(QStringLiteral("PButDone"));
    PButDone->setGeometry(twipsRect(1800, 2760, 1095, 375));
    PButCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    PButCancel->setObjectName(QStringLiteral("PButCancel"));
    PButCancel->setGeometry(twipsRect(120, 2760, 1095, 375));
    // No button is a default, so Return is left to eventFilter, which picks the entry instead of
    // clicking a button.
    for (QPushButton* b : {PButDone, PButCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    setTabOrder(TSearch, LBoxSel);
    setTabOrder(LBoxSel, PButDone);
    setTabOrder(PButDone, PButCancel);

    connect(TSearch, &QLineEdit::textChanged, this, &frmSel::TSearch_Change);
    connect(LBoxSel, &QListWidget::itemDoubleClicked, this, [this] { zPickSel(); });
    connect(PButDone, &QPushButton::clicked, this, &frmSel::zPickSel);
    connect(PButCancel, &QPushButton::clicked, this, &frmSel::PButCancel_Click);
    TSearch->installEventFilter(this);
    LBoxSel->installEventFilter(this);
    registerWindow(this);
}

void frmSel::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Each showing starts with an empty search text; clearing a text left
    // from the last use runs the search, which highlights the first entry.
    TSearch->setText(QString());
    TSearch->setFocus();
}

bool frmSel::eventFilter(QObject* watched, QEvent* event)
{
    if ((watched == TSearch || watched == LBoxSel) && isEnter(event)) {
        zPickSel();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void frmSel::TSearch_Change(const QString& text)
{
    // An empty search matches the first entry. A text that no entry starts with leaves the current
    // entry where it was. With "ar", "Armor" is found through its lowercase form.
    const QString search = text.toLower();
    for (int i = 0; i < LBoxSel->count(); ++i) {
        if (LBoxSel->item(i)->text().toLower().startsWith(search)) {
            LBoxSel->setCurrentRow(i);
            LBoxSel->scrollToItem(LBoxSel->item(i));
            return;
        }
    }
}

void frmSel::zPickSel()
{
    QListWidgetItem* item = LBoxSel->currentItem();
    // Without a selected entry the dialog stays open. An entry whose text is empty leaves strSel
    // empty, so it answers -1 just as Cancel does.
    if (!item || !item->isSelected())
        return;
    strSel = item->text();
    lData = item->data(DataRole).toInt();
    hide();
}

void frmSel::PButCancel_Click()
{
    strSel.clear();
    hide();
}

void frmSel::reject() { PButCancel_Click(); }

void frmSel::closeEvent(QCloseEvent* event)
{
    // No close box: only the buttons and their keys leave the list.
    if (isVisible())
        event->ignore();
}

frmSel& pickListDialog(QWidget* parent)
{
    // One dialog serves every call, and it is created again only if it has been deleted. setParent
    // is given the window flags so the dialog keeps them, since setParent alone resets them.
    static QPointer<frmSel> dialog;
    if (!dialog)
        dialog = new frmSel(parent);
    else if (dialog->parentWidget() != parent)
        dialog->setParent(parent, dialog->windowFlags());
    return *dialog;
}

int16_t zSelectFromList(const std::vector<PickRow>& rows, int16_t column, const QString& title, QWidget* parent)
{
    frmSel& dlg = pickListDialog(parent);
    dlg.LBoxSel->clear();
    dlg.setWindowTitle(title);
    for (size_t i = 0; i < rows.size(); ++i) {
        const PickRow& row = rows[i];
        // A negative or too-large column gives an entry with empty text.
        const QString text = column >= 0 && static_cast<size_t>(column) < row.size()
                                 ? row[static_cast<size_t>(column)].toString()
                                 : QString();
        auto* entry = new SortedEntry(text);
        // The caller gets back the row's index in rows, not its sorted position in the list.
        entry->setData(DataRole, ck32(static_cast<long long>(i)));
        dlg.LBoxSel->addItem(entry);
    }
    if (parent) {
        const QRect owner = parent->frameGeometry();
        dlg.move(owner.center() - QPoint(dlg.width() / 2, dlg.height() / 2));
    }
    dlg.exec();
    if (dlg.strSel.isEmpty())
        return -1;
    return ck16(dlg.lData);
}

} // namespace korvath
