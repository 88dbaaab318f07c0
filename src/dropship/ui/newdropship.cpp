// The main window's creator of dropships. No menu entry or button calls it:
// the dropship buttons answer that the feature is not implemented yet.
#include "database/ui/mainwindow.h"

#include "dropship/dropship.h"
#include "dropship/ui/frmds.h"
#include "dropship/ui/frmnds.h"

#include "core/indicators.h"
#include "core/ui/widgetutil.h"

#include <QComboBox>

namespace korvath {

void frmMain::zNewDropship()
{
    using namespace dropship;
    auto* dlg = new frmNDS(this);
    dlg->exec();
    if (dlg->wCancel != 0) {
        delete dlg;
        return;
    }
    zMouseBusy();
    auto ds = std::make_unique<Dropship>();
    ds->DSType = static_cast<int16_t>(dlg->cmboType->currentIndex());
    ds->SetTonnage(100);
    ds->SetThrust(1);
    ds->TechBase = static_cast<int16_t>(dlg->cmboBase->currentIndex());
    ds->DSUse = static_cast<int16_t>(dlg->cmboUsage->currentIndex());
    // The setters above ran with tech base 0 and use 0; the engine, its free
    // heat sinks and the fuel figures are made for the choices now. The
    // labels show them from the first change on.
    ds->CalcEngineSize();
    delete dlg;

    auto* w = new frmDS;
    w->setDropship(std::move(ds));
    // Directly below the main window; the editors' cascade is not used.
    w->move(twipsToPixels(leftTwips() + 500), twipsToPixels(topTwips() + heightTwips() + 120));
    w->SSTab1->setCurrentIndex(0);
    w->zSetupBasics();
    w->show();
    zMouseNormal();
}

} // namespace korvath
