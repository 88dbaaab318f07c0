#pragma once
// The circle position tables of the vehicle record sheets.
//
// Every vehicle armor diagram carries one list of armor circles and one list
// of internal-structure circles per location. A list is the fill order of its
// circles: a location with n points shows its circles at the first n
// positions. Positions are whole sheet units of 15 twips, measured from the
// top-left corner of the armor diagram picture.
//
// Several sheet layouts share one diagram (see sheetForLayout). The catalogue
// builders copy every list into "armorloc.bin" and "intloc.bin"; the sheet
// pictures are drawn around the same lists, so circles and outlines cannot
// drift apart.
#include <QPoint>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvath::authoring {

// The five vehicle armor diagrams that carry circles.
enum class DotSheet { Ground, Vtol, Naval, VtolChin, SecTurret };

inline constexpr std::array<DotSheet, 5> kDotSheets{
    DotSheet::Ground, DotSheet::Vtol, DotSheet::Naval, DotSheet::VtolChin, DotSheet::SecTurret};

using DotList = std::vector<QPoint>;

struct SheetDots {
    DotSheet sheet;
    // Size of the painted diagram in sheet units (the painted twips / 15).
    int widthUnits;
    int heightUnits;
    // Armor and internal-structure lists by location 0 to 5; an empty list
    // means the sheet has no list for that location.
    std::array<DotList, 6> armor;
    std::array<DotList, 6> internal;
};

// The sheet whose lists a layout code selects (any code other than 3, 4-6,
// 8 and 9-11 selects the ground sheet).
DotSheet sheetForLayout(int layout);

// The lists of one sheet, built once.
const SheetDots& sheetDots(DotSheet sheet);

// The layout codes that the catalogues store, in file order (no 7).
inline constexpr std::array<int16_t, 11> kCatalogueLayouts{0, 1, 2, 3, 4, 5, 6, 8, 9, 10, 11};

// Position of circle Index of (Location, Layout) as a point text "x,y";
// an empty text past the end of the list; no value (nullopt) when the table
// has no list for the combination (location 5 outside layouts 8 to 11, any
// location outside 0 to 5). A negative index answers an empty text.
std::optional<QString> zGetArmorDotPos(int16_t location, int16_t index, int16_t layout);
std::optional<QString> zGetInternalDotPos(int16_t location, int16_t index, int16_t layout);

// The signature both tables share, so a builder can take either.
using DotPositionTable = std::optional<QString> (*)(int16_t, int16_t, int16_t);

} // namespace korvath::authoring
