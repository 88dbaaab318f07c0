#pragma once
// Binds the Special menu's commands for the conversion table of older
// databases: "Create item conversion table" and "Import Old Weapons.Dat".
namespace korvath {

class frmMain;

void bindConversionCommands(frmMain& main);

} // namespace korvath
