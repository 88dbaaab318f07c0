#pragma once
// The fighter editor as the main window's New Fighter and Open Fighter
// commands get it: a window over the unit they hand over, set up for a new
// design or filled from an opened one, not yet shown.
#include "database/ui/editorfactory.h"

namespace korvath {

class FighterEditorWindows : public FighterEditorFactory {
public:
    QWidget* createFighterEditor(std::unique_ptr<Fighter> ftr, bool isNew) override;
};

// Makes the fighter editor the one the main window's commands use.
void registerFighterEditor();

} // namespace korvath
