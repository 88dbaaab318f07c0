#include "vehicleeditor.h"

#include "frmvhl.h"

#include <QTabWidget>

namespace korvath {

frmVhl* zNewVehicleWindow(std::unique_ptr<Vehicle> vehicle)
{
    auto* w = new frmVhl(std::move(vehicle));
    w->wLoading = kFalse;
    w->zSetUpBaseData();
    w->SSTab1->setCurrentIndex(0);
    return w;
}

frmVhl* zOpenVehicleWindow(std::unique_ptr<Vehicle> copy)
{
    auto* w = new frmVhl(std::move(copy));
    w->wLoading = kTrue;
    w->zSetUpBaseData();
    w->zFillFromVehicle();
    w->wLoading = kFalse;
    w->zSetSaved(kTrue);
    return w;
}

} // namespace korvath
