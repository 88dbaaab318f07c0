#pragma once
// Turns one fighter into an independent copy of another.
#include "fighter/fighter.h"

namespace korvath {

// Copies every design value of source into dest (a freshly created fighter),
// the working item list and, for an omni fighter, the six configurations with
// their lists, the lock and every per-configuration value. dest keeps its own
// frm and OmniCurrentConfig; nothing is recomputed. Afterwards the two share
// nothing.
void zRemapFighterObjects(Fighter& dest, const Fighter& source);

} // namespace korvath
