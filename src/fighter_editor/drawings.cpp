#include "fighter_editor/drawings.h"

#include <QtGlobal>

// The resource registration must be named at global scope.
static void registerFighterResources()
{
    Q_INIT_RESOURCE(fighter);
}

namespace korvath::fighterui {

void loadFighterDrawings()
{
    static const bool done = (registerFighterResources(), true);
    (void)done;
}

} // namespace korvath::fighterui
