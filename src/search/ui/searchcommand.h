#pragma once
// The main window's "&Search" command: shows the one search window
// modally, setting it up on its first showing.
namespace korvath {
class frmMain;
}

namespace korvath::search {

class frmSrch;

// Binds "mnuSearch" of the main window and enables it.
void bindSearchCommand(frmMain& main);

// The command itself; does nothing while the search window opens units.
void mnuSearch_Click(frmMain& main);

// The search window while it is loaded (nullptr before the first showing
// and after a close through its frame).
frmSrch* searchWindow();

} // namespace korvath::search
