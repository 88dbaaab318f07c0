/*
 * Hands the main window's fighter commands a new editor window that owns the unit it is given. The
 * window is set up as a new design or filled from the unit.
 */
#include "fighter_editor/fightereditorfactory.h"

#include "fighter_editor/frmftr.h"

namespace korvath {

QWidget* FighterEditorWindows::createFighterEditor(std::unique_ptr<Fighter> ftr, bool isNew)
{
    auto* w = new frmFtr;
    w->setFighter(std::move(ftr));
    try {
        if (isNew)
            w->zStartNewFighter();
        else
            w->zFillFromFighter();
    } catch (...) {
        // The caller reports the failure; no half-filled window stays.
        delete w;
        throw;
    }
    return w;
}

void registerFighterEditor()
{
    // A function-local static, so the pointer handed to the factory hook stays valid for the rest
    // of the program.
    static FighterEditorWindows windows;
    setFighterEditorFactory(&windows);
}

} // namespace korvath
