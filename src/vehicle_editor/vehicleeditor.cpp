#include "vehicleeditor.h"

#include "frmvhl.h"

#include "vehicle/vehicleerror.h"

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
    try {
        w->wLoading = kTrue;
        w->zSetUpBaseData();
        w->zFillFromVehicle();
        w->wLoading = kFalse;
        w->zSetSaved(kTrue);
    } catch (const std::exception& e) {
        // A stored value the window cannot show: the window is never shown
        // half filled.
        zHandleError(QStringLiteral("zDoVehicleOpen"), errorInfoFor(e));
        delete w;
        return nullptr;
    }
    return w;
}

} // namespace korvath
