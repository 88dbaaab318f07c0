#pragma once
// Connects the older-database support to the main window.
namespace korvath {

class frmMain;

// Makes the upgrade of version-1 files available to the database, which
// enables "&Upgrade Existing v3 Database". Call before the database commands
// are bound.
void installLegacySupport();

// Binds "&Open V2 Database" (needs the database commands, which supply the
// file dialogs).
void bindLegacyCommands(frmMain& main);

} // namespace korvath
