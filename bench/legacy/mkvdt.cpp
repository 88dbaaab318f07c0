// Writes an older text database of the densest legal lines (denselines.h):
//   mkvdt SHAPE FILE [UNITS]
// SHAPE is fighters-unplaced, naval-unplaced, fighters-placed or
// naval-placed; UNITS (default 32,767) the number of lines.
#include "denselines.h"
#include "vdtsource.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    const auto shape = argc >= 3 ? korvath::bench::denseShapeNamed(argv[1]) : std::nullopt;
    const int units = argc >= 4 ? std::atoi(argv[3]) : korvath::bench::kDenseUnits;
    if (!shape || argc > 4 || units < 0) {
        std::fprintf(stderr, "usage: %s fighters-unplaced|naval-unplaced|fighters-placed|naval-placed FILE [UNITS]\n",
                     argv[0]);
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[2]);
    if (!korvath::bench::writeVdtSource(path, units, [&](int i) { return korvath::bench::denseLine(*shape, i); })) {
        std::fprintf(stderr, "%s: cannot write %s\n", argv[0], argv[2]);
        return 1;
    }
    return 0;
}
