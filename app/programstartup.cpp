#include "programstartup.h"

#include "authoring/ui/authoringcommands.h"
#include "core/prompt.h"
#include "core/ui/messageboxprompt.h"
#include "core/ui/picwindow.h"
#include "core/ui/splash.h"
#include "core/ui/windowservices.h"
#include "database/ui/databasecommands.h"
#include "database/ui/mainwindow.h"
#include "authoring/ui/conversioncommands.h"
#include "legacy/ui/legacycommands.h"
#include "fighter_editor/fightereditorfactory.h"
#include "search/ui/searchcommand.h"
#include "printing/ui/registerprinting.h"
#include "vehicle_editor/vehicleeditorfactory.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>
#include <QProgressBar>
#include <QProxyStyle>

namespace korvath {

ProgramStartup::ProgramStartup() = default;

ProgramStartup::~ProgramStartup() { delete splash_.data(); }

void ProgramStartup::showSplash()
{
    // Between the splash's close and the main window's show no window is
    // visible; that must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    if (!splash_)
        splash_ = new frmSplsh;
    splash_->show();
    // A catalogue that fails to load is reported over the splash window (the
    // window manager never activates it); the main window takes over once
    // it is loaded.
    setMessageHome(splash_);
    zDoEvents();
}

void ProgramStartup::setLoadMaximum(int maximum)
{
    // A maximum of 0 would turn the bar into a busy indicator.
    if (splash_)
        splash_->PBarProg()->setMaximum(std::max(maximum, 1));
    barClock_.start();
}

void ProgramStartup::setLoadPosition(int position)
{
    // Every record moves the bar, and each move repaints part of the splash
    // window. The bar is redrawn at most once a frame, which keeps the
    // loading of a large catalogue from spending its time painting.
    if (splash_ && barClock_.elapsed() >= kBarFrameMs) {
        splash_->PBarProg()->setValue(position);
        barClock_.start();
    }
}

void ProgramStartup::endLoadStep(int position)
{
    // However quickly a catalogue loaded, the bar shows where it ended.
    if (splash_) {
        splash_->PBarProg()->setValue(position);
        barClock_.start();
    }
}

void ProgramStartup::loadPictureWindow()
{
    if (!pic_)
        pic_ = std::make_unique<frmPic>();
}

void ProgramStartup::loadMainWindow()
{
    if (!main_) {
        main_ = std::make_unique<frmMain>();
        // The editors the unit commands open, then the database and unit
        // commands, owned by the main window.
        registerFighterEditor();
        registerVehicleEditor();
        installLegacySupport();
        new DatabaseCommands(*main_);
        bindAuthoringCommands(*main_);
        search::bindSearchCommand(*main_);
        bindLegacyCommands(*main_);
        bindConversionCommands(*main_);
        printing::registerPrinting(*main_);
    }
}

void ProgramStartup::closeSplash()
{
    if (splash_) {
        splash_->close();
        delete splash_.data();
    }
}

void ProgramStartup::showMainWindow()
{
    if (main_)
        main_->show();
    QApplication::setQuitOnLastWindowClosed(true);
}

void ProgramStartup::openStartupDatabase(const QString& path)
{
    if (!main_)
        return;
    // A missing file opens nothing, silently; a folder, a named pipe or a
    // link that leads nowhere is told as what it is (zOpenDatabase).
    main_->zOpenDatabase(path);
}

namespace {

// The desktop's own style, except for the arrows of a toolbar or menu bar
// too narrow for its entries, which are drawn here, and the letters of
// buttons and tabs. The built-in arrows are picture files, and reading the
// first picture file makes the toolkit load every picture decoder it has;
// start-up reads no other picture, so it would pay for them only to show a
// main window whose bars always fit.
class ProgramStyle final : public QProxyStyle {
public:
    explicit ProgramStyle(QStyle* base) : QProxyStyle(base) {}

    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        // A button's or tab's letter (Alt+C for "&Close") is shown underlined
        // in every window at all times. Desktop styles that show the letters
        // only while Alt is held showed them in one editor and not in the
        // other, as the Alt that opened it was still down or not.
        if (hint == SH_UnderlineShortcut)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }

    QIcon standardIcon(StandardPixmap pixmap, const QStyleOption* option, const QWidget* widget) const override
    {
        if (pixmap == SP_ToolBarHorizontalExtensionButton)
            return moreArrows(false);
        if (pixmap == SP_ToolBarVerticalExtensionButton)
            return moreArrows(true);
        return QProxyStyle::standardIcon(pixmap, option, widget);
    }

private:
    // Two chevrons pointing right, or down.
    static QIcon moreArrows(bool down)
    {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        QPainter p(&pm);
        p.setPen(QPen(QGuiApplication::palette().color(QPalette::ButtonText), 1));
        if (down) {
            p.rotate(90);
            p.translate(0, -16);
        }
        for (int x : {4, 8}) {
            p.drawLine(x, 4, x + 3, 7);
            p.drawLine(x + 3, 8, x, 11);
        }
        return QIcon(pm);
    }
};

} // namespace

QStyle* makeProgramStyle(QStyle* base) { return new ProgramStyle(base); }

bool startProgram(ProgramStartup& windows)
{
    QApplication::setStyle(makeProgramStyle());
    installWindowServices();
    return zMain(windows);
}

int runMainLoop(ProgramStartup& windows)
{
    // The main window's orderly exit ends the program: once it went
    // through, no other window (one that refused to close, one that went
    // without closing) keeps the program running unseen.
    QObject ending;
    if (frmMain* main = windows.mainWindow())
        QObject::connect(main, &frmMain::unloaded, &ending, [] { QCoreApplication::exit(0); });
    return QApplication::exec();
}

} // namespace korvath
