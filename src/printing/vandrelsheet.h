#pragma once
// The placeholder sheet for the space-combat game Vandrel: a rule across the
// top of the page and the word "Test". It reads nothing of the unit but its
// name (for the progress title).
#include "sheetjob.h"
#include "sheetsurface.h"

namespace korvath::printing {

SheetOutcome PrintVandrelSheet(const QString& unitName, SheetTarget& target);

} // namespace korvath::printing
