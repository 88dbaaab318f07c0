/*
 * Keeps the registered vehicle and fighter editor factories in file-local pointers, which the
 * getters answer and the setters overwrite, never deleting either.
 */
#include "database/ui/editorfactory.h"

namespace korvath {
namespace {
VehicleEditorFactory* gVehicleFactory = nullptr;
FighterEditorFactory* gFighterFactory = nullptr;
} // namespace

VehicleEditorFactory* vehicleEditorFactory() { return gVehicleFactory; }
FighterEditorFactory* fighterEditorFactory() { return gFighterFactory; }
// Passing nullptr unregisters; each call replaces the earlier factory.
void setVehicleEditorFactory(VehicleEditorFactory* factory) { gVehicleFactory = factory; }
void setFighterEditorFactory(FighterEditorFactory* factory) { gFighterFactory = factory; }

} // namespace korvath
