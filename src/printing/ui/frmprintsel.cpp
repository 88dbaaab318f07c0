/*
 * Lays out the Print Format dialog from twip coordinates with two radio buttons, standard checked,
 * and a Print button; callers read the choice from the radio buttons afterwards. Print hides and
 * accepts, and the empty reject() keeps Escape from closing it.
 */
#include "frmprintsel.h"

#include "core/ui/widgetutil.h"

#include <QPushButton>
#include <QRadioButton>

namespace korvath::printing {

void frmPrintSel::showModal(QWidget* owner) { zExecOver(*this, owner); }

frmPrintSel::frmPrintSel(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrintSel"));
    setWindowTitle(QStringLiteral("Print Format"));
    // Only a title bar is shown: no close, minimise or maximise buttons.
    setWindowFlags(Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(designFont());
    setFixedSize(twipsRect(0, 0, 3180, 1440).size());
    RButPrintStd = new QRadioButton(QStringLiteral("Print standard sheet"), this);
    RButPrintStd->setGeometry(twipsRect(120, 120, 2775, 255));
    RButPrintStd->setChecked(true);
    RButPrintDouble = new QRadioButton(QStringLiteral("Print double sheet"), this);
    RButPrintDouble->setGeometry(twipsRect(120, 480, 2775, 255));
    PButPrint = new QPushButton(QStringLiteral("&Print"), this);
    PButPrint->setGeometry(twipsRect(1800, 960, 1215, 375));
    setTabOrder(RButPrintStd, RButPrintDouble);
    setTabOrder(RButPrintDouble, PButPrint);
    connect(PButPrint, &QPushButton::clicked, this, [this] { PButPrint_Click(); });
}

void frmPrintSel::PButPrint_Click()
{
    // Hidden before done() so the dialog can be shown again with its choice kept.
    hide();
    done(QDialog::Accepted);
}

} // namespace korvath::printing
