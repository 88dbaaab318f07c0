#include "progressdialog.h"

#include "widgetutil.h"
#include "windowregistry.h"

#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>

namespace korvath {

frmProg::frmProg(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("frmProg"));
    registerWindow(this);
    setWindowTitle(QStringLiteral("Progress"));
    setModal(false);
    setFixedSize(twipsToPixels(3960), twipsToPixels(1500));

    LInfo_ = new QLabel(QStringLiteral("Label1"), this);
    LInfo_->setObjectName(QStringLiteral("LInfo"));
    LInfo_->setGeometry(twipsRect(120, 120, 3735, 495));
    LInfo_->setWordWrap(true);
    LInfo_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LInfo_->setTextFormat(Qt::PlainText);

    PBarProg_ = new QProgressBar(this);
    PBarProg_->setObjectName(QStringLiteral("PBarProg"));
    PBarProg_->setGeometry(twipsRect(120, 720, 3735, 255));
    PBarProg_->setRange(0, 100);
    PBarProg_->setValue(0);
    PBarProg_->setTextVisible(false);

    PButCancel_ = new QPushButton(QStringLiteral("&Cancel"), this);
    PButCancel_->setObjectName(QStringLiteral("PButCancel"));
    PButCancel_->setGeometry(twipsRect(2400, 1080, 1335, 375));
    PButCancel_->setAutoDefault(false);
    connect(PButCancel_, &QPushButton::clicked, this, &frmProg::PButCancel_Click);

    // Opens at its fixed place, client area 4470 twips from the left and
    // 5055 from the top of the screen.
    setGeometry(QRect(QPoint(twipsToPixels(4470), twipsToPixels(5055)), size()));
}

void frmProg::closeEvent(QCloseEvent* event)
{
    // The window manager's close is refused; the program's own close (the
    // end of the operation, the orderly exit) goes through. It is accepted
    // here: QDialog's own handling would close it through reject(), which
    // does nothing in this dialog, and the dialog would stay on the screen
    // with the program's exit waiting for it as its last window.
    if (event->spontaneous())
        event->ignore();
    else
        event->accept();
}

void frmProg::reject() { PButCancel_->click(); }

void frmProg::PButCancel_Click() { wCancel = -1; }

} // namespace korvath
