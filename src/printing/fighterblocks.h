#pragma once
// What the fighter record sheet writes, apart from where: the data block's
// captions, the structural-integrity and heat-sink dot rows with their caps,
// the weapon chart's slot texts and the armor circles per location. Nothing
// here draws; the fighter sheet (fightersheet.h) places these on a surface.
#include "printing/fighterarmortable.h"

#include <QPointF>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <vector>

namespace korvath {
class Fighter;
}

namespace korvath::printing {

// ---- data block ------------------------------------------------------------

// Dots end where their boxes on the data block picture end: one row of 31
// structural-integrity dots, six rows of ten heat-sink dots.
inline constexpr int kStructureDotCap = 31;
inline constexpr int kHeatSinkDotCap = 60;
inline constexpr int kHeatSinkDotsPerRow = 10;

// Dot radius in twips (the armor circles are smaller).
inline constexpr double kDataDotRadius = 60;
inline constexpr double kArmorCircleRadius = 45;

// The captions the data block and the velocity chart print, by element of
// their label arrays.
struct FighterDataCaptions {
    std::array<QString, 13> data; // lAeroData(0) to (12)
    QString fuel;                 // lAeroVelo(20)
};
FighterDataCaptions fighterDataCaptions(const Fighter& ftr);

// Dots of a row, with the number of points that found no place.
struct DotRow {
    std::vector<QPointF> centres;
    int unprinted = 0;
};

// SIRating dots from first, 135 twips apart, at most kStructureDotCap.
DotRow structureDots(int siRating, QPointF first);
// The heat-sink dots (HeatSinks, doubled for double heat sinks), ten to a
// row from first; the row begun by dot i lies (i + 1) * 15 twips below the
// first row. At most kHeatSinkDotCap.
int heatSinkDotCount(const Fighter& ftr);
DotRow heatSinkDots(int count, QPointF first);

// " (+n)" for n points without a dot or circle; empty for none.
QString unprintedNote(int n);

// ---- weapon chart ------------------------------------------------------------

inline const QString kEmptySlotText = QStringLiteral("----------");

// Slot texts by equipment location 0 Nose, 1 Left Wing, 2 Right Wing,
// 3 Rear: 6, 6, 6 and 2 entries by critical slot. Throws on an item that
// stands in no slot of a location (damaged data) or a targeting computer in
// no location.
std::array<QStringList, 4> fighterSlotTexts(const Fighter& ftr);

// The same, reporting a failure under "TGenFighterPrintWeapons" (shown and
// logged); false then.
bool TGenFighterPrintWeapons(const Fighter& ftr, std::array<QStringList, 4>& texts);

// ---- armor circles -------------------------------------------------------------

// Armor points of location 0 to 5 (Nose, Left Wing, Right Wing, Fuselage,
// Cockpit, Engine).
int16_t fighterArmorPoints(const Fighter& ftr, int location);

// The text form of a table entry: "x,y" in sheet units ("180,7" for the
// Nose's first); empty past a location's last entry or for a location
// outside 0 to 5.
QString GetArmorDotCoord(int16_t location, int16_t dot);

} // namespace korvath::printing
