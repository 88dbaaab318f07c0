#pragma once
// Texts that keep to their field. A sheet text prints in full on one line;
// one that would run past the right edge of its field (a long unit name, a
// location's points with the note of those without a circle, a long
// catalogue name) prints at a smaller size instead, in quarter points, so it
// ends inside the field. Never below 4 points: a text too long even then is
// cut there and ends with an ellipsis.
#include "sheetjob.h"

namespace korvath::printing {

// The size, in quarter points, at which a text measured width wide at size
// points fits room, and never below 4; size itself when it already fits.
double fittedSize(double size, double width, double room);

// Places a label at origin plus its offset, bold as told, its caption after
// prefix, ending at right (measured from origin like the offset) or before:
// smaller than the current size when needed, its foot where the line's foot
// would be, cut with an ellipsis when even 4 points are too wide. The size
// is the current one again afterwards.
void placeWithin(SheetJob& job, QPointF origin, const CanvasLabel& label, bool bold, double right,
                 const QString& prefix = {});

// The right edge of a label's field in an array: the left offset of the
// nearest label with a caption on its line to its right, less gap, or
// columnRight when none stands there.
double fieldRight(const LabelArray& labels, size_t index, double columnRight, double gap);

} // namespace korvath::printing
