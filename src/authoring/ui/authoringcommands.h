#pragma once
// Binds the reference-data commands of the hidden Special menu to the main
// window: import of the tabbed weapon source, writing "weapons.bin", and
// building the armor and internal-structure circle catalogues.
namespace korvath {

class frmMain;

void bindAuthoringCommands(frmMain& main);

// True while a vehicle or fighter editor window is loaded.
bool editorWindowsOpen();

// True while a dropship editor window is loaded.
bool dropshipEditorsOpen();

} // namespace korvath
