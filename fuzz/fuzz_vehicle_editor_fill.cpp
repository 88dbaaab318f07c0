// The vehicle editor filled from any vehicle record that loads, as Open
// Vehicle fills it (offscreen), then closed.
#include "fuzz_support.h"

#include "core/binio.h"
#include "vehicle/vehicle.h"
#include "vehicle_editor/vehicleeditorfactory.h"

#include <QWidget>

using namespace korvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init(true);
    BinReader r(fuzz::bytes(data, size));
    auto v = std::make_unique<Vehicle>();
    if (!v->LoadData(r))
        return 0;
    VehicleEditorWindows windows;
    QWidget* w = windows.createVehicleEditor(std::move(v), false);
    delete w;
    return 0;
}
