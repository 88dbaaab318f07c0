/*
 * Builds a modal, fixed-size dialog of three labelled drop-down lists and two buttons, placed in
 * twips converted to pixels. Done and Cancel only set wCancel and hide the dialog, which ends the
 * caller's exec(); the caller then reads wCancel and the lists' indexes before deleting it. Escape
 * goes through reject to the Cancel path, and closeEvent refuses closing while the dialog is
 * shown.
 */
#include "dropship/ui/frmnds.h"

#include "core/numeric.h"
#include "core/ui/widgetutil.h"
#include "core/ui/windowregistry.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace korvath::dropship {
namespace {

// Each list sits in the same column, 1560 twips from the left and 2415 wide; top matches its
// label's row (120, 720, 1320).
QComboBox* dropDown(QWidget* parent, const QString& name, const QStringList& items, int top)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(false);
    c->setGeometry(twipsRect(1560, top, 2415, 315));
    c->addItems(items);
    c->setCurrentIndex(0);
    return c;
}

} // namespace

// With the hints customized and only a title hint given, the title bar has no close button.
frmNDS::frmNDS(QWidget* parent) : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmNDS"));
    setWindowTitle(QStringLiteral("New Dropship"));
    setModal(true);
    setFont(designFont());
    setFixedSize(twipsToPixels(4080), twipsToPixels(2370));

    const std::pair<const char*, int> labels[] = {
        {"Technology Base:", 120}, {"Dropship Type:", 720}, {"Dropship Usage:", 1320}};
    int n = 1;
    for (const auto& [text, top] : labels) {
        auto* l = new QLabel(QLatin1String(text), this);
        l->setObjectName(QStringLiteral("Label%1").arg(n++));
        l->move(twipsToPixels(120), twipsToPixels(top));
        l->adjustSize();
    }
    PButCancel = new QPushButton(QStringLiteral("&Cancel"), this);
    PButCancel->setObjectName(QStringLiteral("PButCancel"));
    PButCancel->setGeometry(twipsRect(120, 1920, 1455, 375));
    PButDone = new QPushButton(QStringLiteral("&Done"), this);
    PButDone->setObjectName(QStringLiteral("PButDone"));
    PButDone->setGeometry(twipsRect(2520, 1920, 1455, 375));
    // With neither button default or auto-default, Enter in a list presses neither of them.
    for (QPushButton* b : {PButCancel, PButDone}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }
    cmboBase = dropDown(this, QStringLiteral("cmboBase"), {QStringLiteral("Inner Sphere"), QStringLiteral("Clan")}, 120);
    cmboType = dropDown(this, QStringLiteral("cmboType"), {QStringLiteral("Spheriod"), QStringLiteral("Aerodyne")}, 720);
    cmboUsage = dropDown(this, QStringLiteral("cmboUsage"), {QStringLiteral("Military"), QStringLiteral("Civilian")}, 1320);

    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    // A 30-twip line centred on 1800 twips, so its top is at 1785.
    line->setGeometry(twipsRect(120, 1800 - 15, 3840, 30));

    // Cancel first, so it has the focus when the dialog opens; then Done and
    // the three lists.
    setTabOrder(PButCancel, PButDone);
    setTabOrder(PButDone, cmboBase);
    setTabOrder(cmboBase, cmboType);
    setTabOrder(cmboType, cmboUsage);
    PButCancel->setFocus();

    connect(PButCancel, &QPushButton::clicked, this, &frmNDS::PButCancel_Click);
    connect(PButDone, &QPushButton::clicked, this, &frmNDS::PButDone_Click);
    registerWindow(this);
    zCenterForm(this);
}

void frmNDS::PButCancel_Click()
{
    wCancel = kTrue;
    hide();
}

void frmNDS::PButDone_Click()
{
    wCancel = kFalse;
    hide();
}

// Escape is sent to the Cancel handler instead of QDialog's own rejection, so wCancel is set
// exactly as a Cancel click sets it.
void frmNDS::reject() { PButCancel_Click(); }

void frmNDS::closeEvent(QCloseEvent* event)
{
    // A close request from the system is ignored while the dialog is visible, so it cannot dismiss
    // the dialog without setting wCancel; once hidden, the close goes through.
    if (isVisible())
        event->ignore();
}

} // namespace korvath::dropship
