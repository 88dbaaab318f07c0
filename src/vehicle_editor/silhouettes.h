#pragma once
// The fourteen vehicle silhouettes of the armor page, built into the program.
#include <QPixmap>

namespace korvath {

inline constexpr int kSilhouetteCount = 14;

// The drawing at index 0-13 (a null picture for any other index). The
// pictures are read once and kept for the whole run.
QPixmap picVHLArm(int index);

} // namespace korvath
