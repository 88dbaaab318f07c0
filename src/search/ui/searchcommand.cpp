#include "search/ui/searchcommand.h"

#include "search/ui/frmsrch.h"

#include "database/ui/mainwindow.h"

#include <QPointer>

namespace korvath::search {
namespace {

QPointer<frmSrch>& window()
{
    static QPointer<frmSrch> w;
    return w;
}

} // namespace

void bindSearchCommand(frmMain& main)
{
    main.bindCommand(QStringLiteral("mnuSearch"), [&main] { mnuSearch_Click(main); });
}

void mnuSearch_Click(frmMain& main)
{
    QPointer<frmSrch>& w = window();
    if (w && (w->opening() || w->isVisible()))
        return;
    if (!w)
        w = new frmSrch(&main);
    w->showModal();
    // A close through the frame unloads the window; the next command sets
    // up a new one.
    if (w && w->unloaded() && !w->opening())
        delete w.data();
}

frmSrch* searchWindow() { return window().data(); }

} // namespace korvath::search
