#pragma once
// How the main window gets an editor window for a unit. The vehicle and
// fighter editors register a factory at start-up; until one is registered
// the commands that need it stay disabled.
//
// A factory builds the window for the unit it is given (the window takes the
// unit and links it back to itself), sets it up for the unit's type, tech
// base and tech level, and either leaves a new unit's window unsaved on its
// first page, or fills the window from an opened unit (the copy of a stored
// one) and marks it saved. It does not show the window: the main window
// places it in its cascade and shows it. On a failure it reports and
// answers nullptr, and no window is left.
#include <QWidget>

#include <memory>

namespace korvath {

class Vehicle;
class Fighter;

class VehicleEditorFactory {
public:
    virtual ~VehicleEditorFactory() = default;
    virtual QWidget* createVehicleEditor(std::unique_ptr<Vehicle> vhl, bool isNew) = 0;
};

class FighterEditorFactory {
public:
    virtual ~FighterEditorFactory() = default;
    virtual QWidget* createFighterEditor(std::unique_ptr<Fighter> ftr, bool isNew) = 0;
};

// The factories in force (not owned); nullptr when none is registered.
VehicleEditorFactory* vehicleEditorFactory();
FighterEditorFactory* fighterEditorFactory();
void setVehicleEditorFactory(VehicleEditorFactory* factory);
void setFighterEditorFactory(FighterEditorFactory* factory);

} // namespace korvath
