#pragma once
// The user's hand on the main window and on a progress window, through the X
// server (x_session.h), for the tests that run the program on a real X
// server while long work runs (database_during_print_on_x_test.cpp): a
// command chosen where the user finds it, and the work's Cancel clicked.
#include "core/ui/progressdialog.h"
#include "database/ui/mainwindow.h"
#include "x_session.h"
#include "x_window.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QToolBar>
#include <QWindow>

#if KORVATH_HAVE_XCB

namespace korvath::test {

// A command chosen with the mouse where the main window shows it: its
// toolbar button; its entry in the menu bar (Preferences, Search); or its
// menu's title in the menu bar, then its entry once the menu is on the
// screen (a menu opened while long work runs stays open). Or a button of
// another window (an editor's Print).
class CommandClick {
public:
    CommandClick(frmMain& main, QAction& command) : main_(main), command_(&command)
    {
        button_ = main.TBarMain()->widgetForAction(&command);
        for (QAction* top : main.menuBar()->actions())
            if (top->menu() && top->menu()->actions().contains(&command))
                menu_ = top->menu();
    }
    CommandClick(frmMain& main, QWidget& button) : main_(main), button_(&button) {}

    // One step of the hand, each as soon as what it needs is on the screen;
    // true once the command itself has been clicked. missed() says why it
    // could not be.
    bool step()
    {
        if (done_)
            return true;
        if (button_) {
            const QPoint place = button_->mapToGlobal(button_->rect().center());
            if (!xShowsAt(button_->window(), place))
                missed_ = QStringLiteral("another window covers the button ") + button_->objectName();
            else
                clicked(xClick(place));
            return done_ = true;
        }
        QMenuBar* bar = main_.menuBar();
        if (!menu_) {
            clicked(xClick(bar->mapToGlobal(bar->actionGeometry(command_).center())));
            return done_ = true;
        }
        if (!menuClicked_) {
            clicked(xClick(bar->mapToGlobal(bar->actionGeometry(menu_->menuAction()).center())));
            menuClicked_ = true;
            return false;
        }
        if (QApplication::activePopupWidget() != menu_ || !menu_->windowHandle() || !menu_->windowHandle()->isExposed())
            return false;
        clicked(xClick(menu_->mapToGlobal(menu_->actionGeometry(command_).center())));
        return done_ = true;
    }
    const QString& missed() const { return missed_; }

private:
    void clicked(bool taken)
    {
        if (!taken)
            missed_ = QStringLiteral("the X server did not take a click");
    }

    frmMain& main_;
    QAction* command_ = nullptr;
    QWidget* button_ = nullptr;
    QMenu* menu_ = nullptr;
    bool menuClicked_ = false;
    bool done_ = false;
    QString missed_;
};

// The progress window's Cancel clicked where the X server shows it; empty
// when it was, else why not (a window over it: the click would land there).
inline QString clickCancel(frmProg& progress)
{
    QPushButton* cancel = progress.PButCancel();
    const QPoint place = cancel->mapToGlobal(cancel->rect().center());
    if (!xShowsAt(&progress, place)) {
        QString over;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &progress && w->isVisible() && w->frameGeometry().contains(place))
                over += QStringLiteral(" \"%1\" at %2,%3 %4x%5")
                            .arg(w->windowTitle())
                            .arg(w->frameGeometry().x())
                            .arg(w->frameGeometry().y())
                            .arg(w->frameGeometry().width())
                            .arg(w->frameGeometry().height());
        return QStringLiteral("another window covers the progress window's Cancel at %1,%2:").arg(place.x()).arg(place.y())
               + over;
    }
    return xClick(place) ? QString() : QStringLiteral("the X server did not take the Cancel click");
}

// The close box the window manager drew on window's title bar, clicked
// where the X server shows it; empty when it was, else why not (naming the
// window over it).
inline QString clickCloseBox(QWidget& window)
{
    const XTitleBar title = xTitleBar(&window);
    if (title.closeBox.isEmpty())
        return QStringLiteral("the window manager drew no close box on ") + window.windowTitle();
    const QPoint place = title.closeBox.center();
    if (!xShowsAt(&window, place)) {
        QString over;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != &window && w->isVisible() && w->frameGeometry().contains(place))
                over += QStringLiteral(" \"") + w->windowTitle() + QLatin1Char('"');
        return QStringLiteral("another window covers the close box of ") + window.windowTitle() + over;
    }
    return xClick(place) ? QString() : QStringLiteral("the X server did not take the close box click");
}

} // namespace korvath::test

#endif
