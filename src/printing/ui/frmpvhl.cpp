/*
 * Builds the Print Vehicle dialog from twip coordinates: a printer group with destination,
 * address, quality and copies; crew name and skills; and standard or double sheet. The constructor
 * places the widgets, wires their signals and then runs Form_Load, which fills the printer list
 * with signals blocked and applies the chosen printer once. The copies box and its up-down mirror
 * each other: the box goes through zCheckTextBox under a reentrancy flag, and the up-down's echo
 * is blocked. The dialog is left only through OK or Cancel, which set wCancel to 0 or -1 before
 * hiding.
 */
#include "frmpvhl.h"

#include "core/prompt.h"
#include "core/ui/widgetutil.h"
#include "vehicle/editorrules.h"
#include "vehicle_editor/updown.h"

#include <QComboBox>
#include <QEvent>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

namespace korvath::printing {

namespace {

// The zero-size twip rectangle is used only for its top-left; adjustSize() then fits the label to
// its text.
QLabel* fittedLabel(QWidget* parent, const QString& text, int left, int top)
{
    auto* l = new QLabel(text, parent);
    l->move(twipsRect(left, top, 0, 0).topLeft());
    l->adjustSize();
    return l;
}

// Returns the widget so it can be created and placed in one expression.
template <class W>
W* place(W* w, int left, int top, int width, int height)
{
    w->setGeometry(twipsRect(left, top, width, height));
    return w;
}

} // namespace

frmPVhl::frmPVhl(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPVhl"));
    setWindowTitle(QStringLiteral("Print Vehicle"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setFont(designFont());
    setFixedSize(twipsRect(0, 0, 6480, 3720).size());

    Frame1 = place(new QGroupBox(QStringLiteral("Printer"), this), 120, 120, 6255, 1695);
    fittedLabel(Frame1, QStringLiteral("Name:"), 240, 360);
    cmboPrinters = place(new QComboBox(Frame1), 1200, 360, 3495, 315);
    fittedLabel(Frame1, QStringLiteral("Where:"), 240, 840);
    LPrinterWhere = fittedLabel(Frame1, QStringLiteral("*"), 1200, 840);
    LPrinterWhere->setTextFormat(Qt::PlainText);
    fittedLabel(Frame1, QStringLiteral("Quality:"), 240, 1200);
    cmboPrintQuality = place(new QComboBox(Frame1), 1200, 1200, 1935, 315);
    fittedLabel(Frame1, QStringLiteral("Number of copies:"), 3480, 1200);
    TCopies = place(new QLineEdit(QStringLiteral("1"), Frame1), 5160, 1200, 660, 285);
    // The up-down sits inside the right end of the copies box (5600 lies within 5160 + 660), and
    // its range of 1 to 100 matches the box's check; it takes no focus, so Tab skips it.
    scrlCopies = place(new UpDown(Frame1), 5600, 1210, 195, 255);
    scrlCopies->setRange(1, 100);
    scrlCopies->setSingleStep(1);
    scrlCopies->setValue(1);
    scrlCopies->setFocusPolicy(Qt::NoFocus);

    Frame3 = place(new QGroupBox(QStringLiteral("Crew Stats"), this), 120, 1920, 3495, 1695);
    QLabel* pilotLabel = fittedLabel(Frame3, QStringLiteral("Pilot/Commander Name:"), 240, 240);
    TPilotName = place(new QLineEdit(Frame3), 960, 480, 2415, 285);
    // The design puts the first label of the frame where this style draws
    // the frame's title and top line: it goes below them, and the name box
    // below it.
    Frame3->ensurePolished();
    // contentsRect() is read after polishing, so the style's title and top line are counted.
    const int contentTop = Frame3->contentsRect().top();
    if (pilotLabel->y() < contentTop)
        pilotLabel->move(pilotLabel->x(), contentTop);
    // QRect::bottom() is top + height - 1, so + 1 puts the box on the first row below the label.
    if (TPilotName->y() <= pilotLabel->geometry().bottom())
        TPilotName->move(TPilotName->x(), pilotLabel->geometry().bottom() + 1);
    fittedLabel(Frame3, QStringLiteral("Pilotting Skill:"), 240, 960);
    TPilotSkill = place(new QLineEdit(Frame3), 1440, 960, 735, 285);
    fittedLabel(Frame3, QStringLiteral("Gunnery Skill:"), 240, 1320);
    TGunSkill = place(new QLineEdit(Frame3), 1440, 1320, 735, 285);

    Frame2 = place(new QGroupBox(QStringLiteral("Style"), this), 3720, 1920, 2655, 1095);
    RButPrintStd = place(new QRadioButton(QStringLiteral("Standard Sheet"), Frame2), 240, 360, 2055, 195);
    RButPrintDouble = place(new QRadioButton(QStringLiteral("Double Sheet"), Frame2), 240, 720, 2175, 255);
    RButPrintStd->setChecked(true);

    PButOK = place(new QPushButton(QStringLiteral("&Ok"), this), 3840, 3240, 1095, 375);
    PButCancel = place(new QPushButton(QStringLiteral("&Cancel"), this), 5160, 3240, 1095, 375);
    // Neither button is a default button, so Return never clicks one.
    for (QPushButton* b : {PButOK, PButCancel}) {
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    // Tab order: the crew texts first.
    QWidget* order[] = {TPilotName, TPilotSkill, TGunSkill, RButPrintStd, RButPrintDouble,
                        cmboPrinters, cmboPrintQuality, TCopies, PButOK, PButCancel};
    // Chains each widget to the next in the array.
    for (size_t i = 1; i < std::size(order); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The filter selects a crew box's whole text when it gets focus.
    for (QLineEdit* box : {TPilotName, TPilotSkill, TGunSkill})
        box->installEventFilter(this);

    connect(cmboPrinters, &QComboBox::currentIndexChanged, this, [this] { cmboPrinters_Click(); });
    connect(TCopies, &QLineEdit::textChanged, this, [this] { TCopies_Change(); });
    // setCopiesText leaves equal text alone, so no textChanged follows from the echo.
    connect(scrlCopies, &UpDown::valueChanged, this, [this](int v) { setCopiesText(QString::number(v)); });
    connect(PButOK, &QPushButton::clicked, this, [this] { PButOK_Click(); });
    connect(PButCancel, &QPushButton::clicked, this, [this] { PButCancel_Click(); });

    Form_Load();
}

void frmPVhl::Form_Load()
{
    destinations_ = printDestinations();
    const QString current = currentDefaultPrinter();
    // Blocked while filling, so no click runs per added item; one explicit cmboPrinters_Click
    // follows the unblock.
    QSignalBlocker block(cmboPrinters);
    for (const PrintDestination& d : destinations_)
        cmboPrinters->addItem(d.name);
    // An empty default name never matches; with no match the first printer is chosen.
    int chosen = -1;
    for (int i = 0; i < cmboPrinters->count() && chosen < 0; ++i)
        if (!current.isEmpty() && cmboPrinters->itemText(i) == current)
            chosen = i;
    cmboPrinters->setCurrentIndex(chosen < 0 ? 0 : chosen);
    block.unblock();
    cmboPrinters_Click();
    cmboPrintQuality->addItems({QStringLiteral("Draft"), QStringLiteral("Low"), QStringLiteral("Medium"),
                                QStringLiteral("High")});
    // Index 3 makes High the starting quality.
    cmboPrintQuality->setCurrentIndex(3);
}

void frmPVhl::showModal(QWidget* owner)
{
    // Focus is set before the modal run, so the name box starts focused and its text selected.
    TPilotName->setFocus();
    zExecOver(*this, owner);
}

void frmPVhl::cmboPrinters_Click()
{
    const int i = cmboPrinters->currentIndex();
    // The bounds check also covers index -1 of an empty list, which shows an empty address.
    const QString where = i >= 0 && i < int(destinations_.size()) ? destinations_[i].where : QString();
    // A long device address (a file deep in a folder, a network queue) is
    // shortened in its middle to the frame's inner edge; the whole address
    // is the label's tool tip.
    const int room = Frame1->contentsRect().right() + 1 - LPrinterWhere->x();
    QString shown = where;
    // The full text is tried first, then middle-elided to room, room - 4 and so on until the label
    // fits or the width reaches zero; e.g. with room 200 and a label 204 wide at 200, the next try
    // is 196.
    for (int width = room; width > 0; width -= 4) {
        LPrinterWhere->setText(shown);
        LPrinterWhere->adjustSize();
        if (LPrinterWhere->width() <= room)
            break;
        shown = LPrinterWhere->fontMetrics().elidedText(where, Qt::ElideMiddle, width);
    }
    LPrinterWhere->setToolTip(where);
}

void frmPVhl::setCopiesText(const QString& text)
{
    if (TCopies->text() != text)
        TCopies->setText(text);
}

void frmPVhl::TCopies_Change()
{
    // The check sets the box's text, which raises this event again; the
    // nested run finds nothing more to change.
    if (checking_)
        return;
    checking_ = true;
    // Copies are held to 1 through 100, with leading zeros dropped.
    zCheckTextBox(TCopies, 1, 100, true);
    checking_ = false;
    bool ok = false;
    const int v = TCopies->text().toInt(&ok);
    if (ok) {
        // Blocked so the up-down does not write its value back into the box.
        QSignalBlocker block(scrlCopies);
        scrlCopies->setValue(v);
    }
}

// Every step reads the box anew; every assignment would raise the change
// event again, and the nested run changes nothing further, so one pass does.
void frmPVhl::zCheckTextBox(QLineEdit* tObj, int wMin, int wMax, bool wKillLeadZero)
{
    const QLocale c = QLocale::c();
    auto value = [&] { return zReadNumber(tObj->text(), c); };
    auto set = [&](const QString& t) {
        // The cursor is kept where it was, clamped to the new text's length.
        const int pos = tObj->cursorPosition();
        tObj->setText(t);
        tObj->setCursorPosition(std::min(pos, int(t.size())));
    };
    // Text that does not read as a number becomes wMin.
    if (!value()) {
        prompt().beep();
        set(QString::number(wMin));
    }
    if (*value() > wMax) {
        prompt().beep();
        set(QString::number(wMax));
    }
    if (*value() < wMin) {
        prompt().beep();
        set(QString::number(wMin));
    }
    if (wKillLeadZero) {
        // Strips one leading zero per pass: "007" becomes "07", then "7"; "0" alone or an empty
        // text becomes wMin.
        for (;;) {
            const QString t = tObj->text();
            if (t.isEmpty()) {
                set(QString::number(wMin));
                break;
            }
            if (!t.startsWith(QLatin1Char('0')))
                break;
            if (t == QLatin1String("0"))
                set(QString::number(wMin));
            else
                set(t.mid(1));
        }
    }
}

void frmPVhl::PButOK_Click()
{
    // The skill texts are trimmed before the caller reads them.
    TPilotSkill->setText(TPilotSkill->text().trimmed());
    TGunSkill->setText(TGunSkill->text().trimmed());
    wCancel = 0;
    hide();
    done(QDialog::Accepted);
}

void frmPVhl::PButCancel_Click()
{
    wCancel = -1;
    hide();
    done(QDialog::Rejected);
}

void frmPVhl::keyPressEvent(QKeyEvent* e)
{
    // Neither button is the default or the cancel button.
    if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter || e->key() == Qt::Key_Escape) {
        // Return, Enter and Escape are swallowed here, so none of them ends the dialog.
        e->accept();
        return;
    }
    QDialog::keyPressEvent(e);
}

void frmPVhl::reject()
{
    // Escape and the window manager's close: the dialog is left only
    // through its buttons.
}

bool frmPVhl::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn)
        if (auto* box = qobject_cast<QLineEdit*>(watched))
            QTimer::singleShot(0, box, [box] { box->selectAll(); });
    // The base result is returned, so the focus event still reaches the box.
    return QDialog::eventFilter(watched, event);
}

} // namespace korvath::printing
