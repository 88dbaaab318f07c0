#pragma once
// Installs the print commands: the vehicle editor's Print button and the
// main window's Vehicle -> Multi-Print. Call once when the main window and
// its unit commands exist, before any editor window opens (an editor's
// Print button is enabled only when a print function is installed as it is
// made).
//
// Each kind of unit installs its commands in one block of the function; the
// fighter sheets add theirs beside the vehicle's.
namespace korvath {
class frmMain;
}

namespace korvath::printing {

void registerPrinting(frmMain& main);

} // namespace korvath::printing
