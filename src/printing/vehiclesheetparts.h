#pragma once
// The pieces the vehicle sheets share: the sheet types and layout figures,
// the data lines, the circle plans and their drawing, the critical-hit
// tables, the item rows, the special equipment list, the header blocks, the
// data blocks, the elevation track and the armor diagrams. Internal to the
// printing library: nothing outside src/printing includes it.
#include "vehiclesheets.h"

#include "core/catalogue.h"

#include <QPointF>
#include <QSizeF>
#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace korvath::printing::vsheet {

constexpr int16_t kTracked = 0;
constexpr int16_t kVTOL = 3;
constexpr int16_t kHydrofoil = 4;
constexpr int16_t kNaval = 5;
constexpr int16_t kSubmarine = 6;
constexpr int16_t kSuperHeavy = 7;

constexpr double kUnit = 15;        // twips per circle position unit
constexpr double kCircleRadius = 45;

// Where the texts of a data picture end (twips from its left edge). The
// unit data stand in the left column, which ends at its ruling: a 1.2-point
// line centred on 3620, so its ink begins 12 twips before; the item rows run
// to the end of their ruled lines, short of the elevation track where the
// picture has one.
constexpr double kDataColumnRight = 3620 - 12;
constexpr double kFieldGap = 60; // between a text and the next one on its line
constexpr double kItemsRightFull = 7100;
constexpr double kItemsRightDouble = 7175;
constexpr double kItemsRightBesideTrack = 6400;

QString num(double v);
QString num(int v);

// Armor points per ton by tech base and armor type. An Inner Sphere type
// outside 0 to 5 has none: the sheet cannot be made.
double pointsPerTon(const Vehicle& v);
QString armorTons(const Vehicle& v, int16_t points);
// "Name: tons" of an armor location.
QString armorLine(const Vehicle& v, int16_t loc, int16_t points);
// "Left/Right: tons", with both sides' tons when they differ.
QString sidesLine(const Vehicle& v, const QString& prefix);
QString sidesName(const Vehicle& v);
QString cruiseText(const Vehicle& v);
QString engineLine(const Vehicle& v);
QString armorTotalLine(const Vehicle& v);
QString crewLine(const Vehicle& v, const CrewTexts& crew);
QString titlePrefix(const Vehicle& v);
QString supportAddress();
// Armor points of the vehicle's locations 0 to 5.
std::array<int16_t, 6> armorPoints(const Vehicle& v);

// What the circle loops draw on one sheet: the layout, the last location,
// and for each drawn location which of the vehicle's locations its armor
// points are.
struct CirclePlan {
    int16_t layout = 0;
    int16_t lastLocation = 3;
    std::array<int16_t, 6> armorOf = {0, 1, 2, 3, 4, 5};
    // Vehicle locations whose armor has no circles at all on this sheet.
    std::vector<int16_t> undrawn;
};

CirclePlan groundPlan(const Vehicle& v, TurretFlags t);
// A V.T.O.L. without chin turret has its rotor as location 4 of layout 3;
// the rotor's armor is SecTurretArmor, so its circles count that.
CirclePlan vtolPlan(TurretFlags t);
CirclePlan submarinePlan(const Vehicle& v, TurretFlags t);

QString dotCoord(const std::vector<LocDotRec>& catalogue, int16_t location, int16_t point, int16_t layout);
// The page points of a dot text relative to the diagram's origin.
QPointF dotPoint(const QString& coord);
// Draws the internal-structure circles (step 45) at every origin.
void drawInternal(SheetJob& job, const CirclePlan& plan, int internalCount, const std::vector<QPointF>& origins);
// Draws the armor circles (step 55) at every origin. Answers the points of
// each vehicle location that got no circle.
std::array<int, 6> drawArmor(SheetJob& job, const Vehicle& v, const CirclePlan& plan,
                             const std::vector<QPointF>& origins);

QString unprintedTitle();
QString unprintedText();
// " (+n)" after a location's points when n of them have no circle.
QString withUnprinted(const QString& points, int n);
void warnUnprinted(const std::array<int, 6>& unprinted);

// The five critical-hit table lines and the result lines of a type.
void fillCrits(SheetCanvas& c, const Vehicle& v, TurretFlags t);
void printCrits(SheetJob& job, QPointF tableOrigin, QPointF resultsOrigin);

// ---- The item block --------------------------------------------------------

QString itemCaption(const WeaponPrintEntry& e);
QString couldNotBuildTitle();
QString couldNotBuildText();
std::vector<WeaponPrintEntry> itemList(SheetJob& job, const Vehicle& v);
// Places the item rows at each origin (rows: the label array, tooMany: the
// message when a row would pass the last label). Headings are bold.
void printItemRows(SheetJob& job, const Vehicle& v, const std::vector<WeaponPrintEntry>& list,
                   const LabelArray& rows, const std::vector<QPointF>& origins, const QString& tooMany,
                   double right);
QString fullSheetTooMany();
QString elevationTooMany();
QString mobileHQLine(const Vehicle& v);
// The Special Equipment list at (x, y); the elevation sheet adds the mast
// mount and calls the V.T.O.L.'s supercharger jet boosters.
void printSpecialEquipment(SheetJob& job, const Vehicle& v, double x, double y, bool elevation);

// ---- The title and product lines ---------------------------------------------

// The ground sheet's header block: answers D, the data block's top.
double groundHeader(SheetJob& job, double L, double T, const QString& title);

struct HeaderMeasure {
    double th = 0;
    double ph = 0;
};

// The header block of the elevation and double sheets, header at (hx, hy):
// measured before bold, rounded, the product line 75 below the title.
HeaderMeasure compactHeader(SheetJob& job, double hx, double hy, const QString& title);

// ---- The data block of the full sheets ---------------------------------------

void fillDataBlock(SheetCanvas& c, const Vehicle& v, const CrewTexts& crew, TurretFlags t,
                   const std::array<int, 6>& unprinted);
void printDataBlock(SheetJob& job, QPointF origin);
// The elevation track beside the item rows: "Turn - Elev." at 6 points, the
// turn numbers 1 to 15 bold at 8 points.
void printTrack(SheetJob& job, const LabelArray& desc, const std::vector<QPointF>& origins);

// ---- Armor diagrams --------------------------------------------------------------

struct Diagram {
    QString file;
    QSizeF size;
};

Diagram groundDiagram(const Vehicle& v, TurretFlags t);
// A V.T.O.L.'s diagram: with its chin turret (whatever the secondary flag)
// or without.
Diagram vtolDiagram(TurretFlags t);

// Origins of the full sheets' armor diagram and critical-hit pictures.
struct FullSheetOrigins {
    QPointF armor;
    QPointF table;
    QPointF results;
};

// Paints the armor diagram and the critical-hit pictures, then runs the
// circle steps (45, 55) and the critical-hit step (75) of a full sheet.
// Answers the armor points left without a circle.
std::array<int, 6> diagramCirclesCrits(SheetJob& j, const Vehicle& v, TurretFlags t, const Diagram& diagram,
                                       const FullSheetOrigins& o, const CirclePlan& plan, int isCount);

// The crew lines 26 and 27 of a data block as its layout gives them, put
// back after the block is filled when the sheet's variant keeps them.
class LayoutCrew {
public:
    LayoutCrew(const LabelArray& d, const SheetVariant& variant)
        : keep_(variant.version1), pilot_(d[26].Caption), skill_(d[27].Caption)
    {
    }
    void restore(LabelArray& d) const
    {
        if (!keep_)
            return;
        d[26].Caption = pilot_;
        d[27].Caption = skill_;
    }
private:
    bool keep_;
    QString pilot_, skill_;
};

int internalCount(const Vehicle& v);

SheetJob::Options options(const QString& procedure, bool closeProgressFirst = false);

} // namespace korvath::printing::vsheet
