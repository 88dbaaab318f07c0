#pragma once
// The fighter record sheet: one page of one print job, run in the sheet
// frame under the procedure name "zPrintFighter". Header and product line,
// the data block with its structure and heat-sink dots, the velocity chart,
// the heat scale under the heat chart, the weapon chart and one circle per
// armor point on the armor diagram.
#include "printing/sheetjob.h"

#include <QPointF>

#include <memory>

namespace korvath {
class Fighter;
}

namespace korvath::printing {

// Page origins of the fighter sheet's boxes, in twips from the printable
// area's corner.
struct FighterSheetOrigins {
    QPointF header;
    QPointF productLine;
    QPointF data;
    QPointF armor;
    QPointF velocity;
    QPointF heat;
};

// Fixed painted sizes (twips).
inline constexpr double kFighterHeaderWidth = 10830;
inline constexpr double kFighterHeaderHeight = 750;
inline constexpr double kFighterDataWidth = 5115;
inline constexpr double kFighterDataHeight = 5535;
inline constexpr double kFighterVelocityWidth = 5115;
inline constexpr double kFighterChartHeight = 7800;
inline constexpr double kFighterHeatWidth = 5775;
inline constexpr double kFighterArmorWidth = 4845;
inline constexpr double kFighterArmorHeight = 5325;

// Prints ftr's sheet on a surface opened on target and answers how the job
// ended. Messages and failures are reported inside; nothing is thrown.
SheetOutcome PrintFighter(const Fighter& ftr, SheetTarget& target);

// The copy of a stored fighter that multi-print prints: every value, list
// and omni configuration of stored, showing the configuration stored was
// showing (its suffix and its items agree).
std::unique_ptr<Fighter> zFighterPrintCopy(const Fighter& stored);

// The copy the editor's Print prints: every value and list as the editor
// holds them, on the configuration it shows. The editor may close while its
// sheet prints.
std::unique_ptr<Fighter> zFighterEditorCopy(const Fighter& ftr);

// Multi-print skips a fighter with items not yet allocated, saying so.
QString unallocatedSkipTitle();
QString unallocatedSkipText(const QString& fighterName);

// The message shown once when some armor got no circle.
QString unprintedArmorTitle();
QString unprintedArmorText();
// The message shown when the weapon chart's texts cannot be built.
QString fighterWeaponsErrorText();

} // namespace korvath::printing
