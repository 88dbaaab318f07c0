#pragma once
// The fighter drawings built into the program (the armor page's outline and
// the allocation dialog's top view), as Qt resources under ":/fighter/".

namespace korvath::fighterui {

// Registers the drawings; the windows call it before they load a picture.
void loadFighterDrawings();

} // namespace korvath::fighterui
