/*
 * Picks the New or Open window builder by isNew. Registration installs one static factory for the
 * whole run, with the database save that frmVhl's Save calls.
 */
#include "vehicleeditorfactory.h"

#include "frmvhl.h"
#include "vehicleeditor.h"

#include "database/database.h"

namespace korvath {

QWidget* VehicleEditorWindows::createVehicleEditor(std::unique_ptr<Vehicle> vhl, bool isNew)
{
    return isNew ? zNewVehicleWindow(std::move(vhl)) : zOpenVehicleWindow(std::move(vhl));
}

void registerVehicleEditor()
{
    // Static, so the pointer handed to setVehicleEditorFactory stays valid for the rest of the
    // run.
    static VehicleEditorWindows windows;
    frmVhl::setStoreFunction([](Vehicle& v) { return zSaveVehicle(v); });
    setVehicleEditorFactory(&windows);
}

} // namespace korvath
