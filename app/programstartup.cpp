#include "programstartup.h"

#include "core/prompt.h"
#include "core/ui/picwindow.h"
#include "core/ui/splash.h"
#include "core/ui/windowservices.h"
#include "database/ui/mainwindow.h"

#include <QApplication>
#include <QProgressBar>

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
    zDoEvents();
}

void ProgramStartup::setLoadMaximum(int maximum)
{
    // A maximum of 0 would turn the bar into a busy indicator.
    if (splash_)
        splash_->PBarProg()->setMaximum(std::max(maximum, 1));
}

void ProgramStartup::setLoadPosition(int position)
{
    if (splash_)
        splash_->PBarProg()->setValue(position);
}

void ProgramStartup::loadPictureWindow()
{
    if (!pic_)
        pic_ = std::make_unique<frmPic>();
}

void ProgramStartup::loadMainWindow()
{
    if (!main_)
        main_ = std::make_unique<frmMain>();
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
    if (main_)
        main_->zOpenDatabase(path);
}

bool startProgram(ProgramStartup& windows)
{
    installWindowServices();
    return zMain(windows);
}

} // namespace korvath
