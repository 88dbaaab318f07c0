/*
 * Builds the modal About dialog from fixed-position labels, the program icon, a two-line etched
 * separator and two buttons, each placed by design coordinates in twips converted to pixels.
 * showModal makes a new dialog for each call and runs it with exec(). Because the dialog has
 * WA_DeleteOnClose, closing it through OK or the title bar also frees it, so no caller ever
 * deletes it. zAboutVersionText supplies the version line, and StartSysInfo only shows a message
 * through prompt().
 */
#include "about.h"

#include "icons.h"
#include "widgetutil.h"
#include "windowregistry.h"

#include "core/errorreport.h"
#include "core/prompt.h"
#include "core/version.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

namespace korvath {
namespace {

// Makes a word-wrapped plain-text label at a fixed geometry, top-left aligned unless align says
// otherwise; the constructor uses it for every text line.
QLabel* text(QWidget* parent, const char* name, const QString& content, const QRect& r,
             Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop)
{
    auto* l = new QLabel(content, parent);
    l->setObjectName(QString::fromLatin1(name));
    // Plain text, so content holding "<" or "&" is shown as written and never read as markup.
    l->setTextFormat(Qt::PlainText);
    l->setAlignment(align);
    l->setWordWrap(true);
    l->setGeometry(r);
    return l;
}

} // namespace

// versionText() wrapped as a sentence: a versionText() of "3.0.18" gives "Version 3.0.18 - Beta".
QString zAboutVersionText() { return QStringLiteral("Version ") + versionText() + QStringLiteral(" - Beta"); }

// CustomizeWindowHint with only the title and close hints leaves the window with no minimise or
// maximise buttons, and setFixedSize keeps it from being resized.
frmAbout::frmAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                          | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmAbout"));
    setModal(true);
    // Any close() then deletes the dialog, which is why showModal never deletes it.
    setAttribute(Qt::WA_DeleteOnClose);
    setFont(designFont());
    setFixedSize(twipsToPixels(5730), twipsToPixels(4290));

    setWindowTitle(QStringLiteral("About ") + appTitle());

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    // The pixmap may come back smaller than the size asked for, so the label takes the pixmap's
    // actual size rather than the requested one.
    const QPixmap icon = programIcon().pixmap(twipsToPixels(480), twipsToPixels(480));
    Picture1->setPixmap(icon);
    Picture1->setGeometry(QRect(QPoint(twipsToPixels(240), twipsToPixels(240)), icon.size()));

    lblTitle = text(this, "lblTitle", appTitle(), twipsRect(1050, 240, 4485, 300));
    // A bold copy of the title's own font, so only the title turns bold and the dialog font stays
    // as it is.
    QFont bold = lblTitle->font();
    bold.setBold(true);
    lblTitle->setFont(bold);
    lblVersion = text(this, "lblVersion", zAboutVersionText(), twipsRect(1050, 600, 4485, 255));
    lblDescription = text(this, "lblDescription",
                          QStringLiteral("You may copy this program and pass it on to others free of charge, "
                                         "provided that you pass it on whole and unchanged, with its reference "
                                         "files and this notice. It may not be sold."),
                          twipsRect(1050, 960, 4485, 900));
    LBegInfo = text(this, "LBegInfo",
                    QStringLiteral("Drennick\nThe Korvath Design Team\nPost Box 318\nHavenport"),
                    twipsRect(1050, 1920, 4485, 900), Qt::AlignHCenter | Qt::AlignTop);

    // An etched separator: a white line two pixels wide under a grey one.
    auto* grey = new QFrame(this);
    grey->setObjectName(QStringLiteral("Line1_0"));
    grey->setFrameShape(QFrame::HLine);
    grey->setFrameShadow(QFrame::Plain);
    grey->setStyleSheet(QStringLiteral("color: #808080"));
    grey->setGeometry(twipsToPixels(105), twipsToPixels(2940), twipsToPixels(5520), 1);
    auto* white = new QFrame(this);
    white->setObjectName(QStringLiteral("Line1_1"));
    white->setFrameShape(QFrame::HLine);
    white->setFrameShadow(QFrame::Plain);
    white->setLineWidth(2);
    white->setStyleSheet(QStringLiteral("color: #ffffff"));
    // The white frame starts one pixel below the 1-pixel grey one, so the two lines touch without
    // overlapping.
    white->setGeometry(twipsToPixels(105), twipsToPixels(2940) + 1, twipsToPixels(5520), 2);

    lblDisclaimer = text(this, "lblDisclaimer",
                         QStringLiteral("This program is an aid for players of Talvorn, offered as it is, "
                                        "without warranty. Questions and problem reports:\n")
                             + supportEmail() + QLatin1Char('\n') + supportWebsite(),
                         twipsRect(240, 3090, 3870, 1080));

    cmdOK = new QPushButton(QStringLiteral("OK"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setGeometry(twipsRect(4245, 3090, 1260, 345));
    // OK is the default button, so Enter presses it; System Info is not auto-default, so even with
    // focus it never takes over Enter.
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("&System Info..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setGeometry(twipsRect(4245, 3540, 1260, 345));
    cmdSysInfo->setAutoDefault(false);
    // close() rather than accept(), so WA_DeleteOnClose frees the dialog.
    connect(cmdOK, &QPushButton::clicked, this, [this] { close(); });
    connect(cmdSysInfo, &QPushButton::clicked, this, [this] { StartSysInfo(); });
    setTabOrder(cmdOK, cmdSysInfo);
    cmdOK->setFocus();

    registerWindow(this);
    zCenterOnOwner(this);
}

void frmAbout::showModal(QWidget* parent)
{
    // exec() blocks until the dialog closes; by then it has deleted itself, so w must not be used
    // afterwards.
    auto* w = new frmAbout(parent);
    w->exec();
}

void frmAbout::StartSysInfo()
{
    // Neither the tool's path nor its directory can be looked up here, and
    // nothing read from outside the program is ever run.
    prompt().message(UserPrompt::Icon::None, appTitle(), QStringLiteral("System Information Is Unavailable At This Time"),
                     UserPrompt::Buttons::Ok);
}

} // namespace korvath
