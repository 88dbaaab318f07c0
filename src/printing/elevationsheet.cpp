// The full elevation sheet of V.T.O.L.s and submarines: the ground sheet's
// blocks with the elevation track beside the item rows.
#include "vehiclesheetparts.h"

namespace korvath::printing {

using namespace vsheet;

SheetOutcome PrintElevationVehicle(const Vehicle& v, const CrewTexts& crew, SheetTarget& target,
                                   const SheetVariant& variant)
{
    // The internal count is computed once, outside the job, and is only passed on to
    // diagramCirclesCrits below.
    const int isCount = internalCount(v);
    const TurretFlags t = sheetTurrets(v);
    const bool vtol = v.VhlType == kVTOL;
    SheetJob job(target, v.Name, options(QStringLiteral("zPrintVTOL"), true));
    return job.run([&](SheetJob& j) {
        SheetCanvas& c = j.canvas();
        j.step(QStringLiteral("Loading resources..."), 5);
        c.PicLogo.load(QStringLiteral("lgmn001.krp"));
        c.picVTOLData.load(QStringLiteral("dt001.krp"));
        c.picVTOLCritTable.load(QStringLiteral("crt001.krp"));
        c.picVTOLCritRes.load(QStringLiteral("crt002.krp"));
        // A V.T.O.L. gets its diagram from vtolDiagram by turret flags; a submarine always uses
        // one fixed picture, 9870 by 4965 twips, and the placement below repeats that size as
        // literals.
        const Diagram diagram = vtol ? vtolDiagram(t) : Diagram{QStringLiteral("ad003.krp"), QSizeF(9870, 4965)};
        if (vtol) {
            c.picArmor.load(diagram.file);
            j.step(QStringLiteral("Printing vehicle pictures..."), 15);
        } else {
            c.picArmor.load(diagram.file);
            j.step(QStringLiteral("Printing naval pictures..."), 15);
        }
        const SheetArea a = j.area();
        const double L = SheetJob::whole(a.L), T = SheetJob::whole(a.T);
        const QString title = titlePrefix(v)
            + (vtol ? QStringLiteral("V.T.O.L. RECORD SHEET") : QStringLiteral("SUBMARINE RECORD SHEET"));
        // D is the top of the data block, under the header: the version1 sheet rounds what
        // groundHeader returns, and the other adds 810 + 100 and the measured th and ph to the
        // area's top T.
        const double D = variant.version1 ? SheetJob::whole(groundHeader(j, L, T, title)) : [&] {
            const HeaderMeasure m = compactHeader(j, L, T, title);
            return T + 810 + 100 + m.th + m.ph;
        }();
        const QPointF data(L, D);
        j.paint(c.picVTOLData, data, QSizeF(7185, 7800));
        QPointF armor, table, results, special;
        if (vtol) {
            // V.T.O.L.: the armor diagram sits at the right, level with the data block. The crit
            // table goes 100 below the 7800-high data picture, its results box is right-aligned to
            // the 7185 width (x = L + 4050), and the special list sits 200 below the 2505-high
            // table.
            armor = QPointF(SheetJob::whole(a.W - 3465 - L), D);
            table = QPointF(L, D + 7800 + 100);
            results = QPointF(L + 7185 - 3135, D + 7800 + 100);
            special = QPointF(L, D + 7800 + 100 + 2505 + 200);
        } else {
            // Submarine: the diagram is centred across the width at the page's foot, and the
            // table, results and special list stack in a right-hand column, each 2505 + 200 below
            // the one before.
            armor = QPointF(SheetJob::whole(a.W / 2 - 9870 / 2.0 - L), SheetJob::whole(a.H - 4965 - T));
            table = QPointF(SheetJob::whole(a.W - 3570 - L), D);
            results = QPointF(table.x(), D + 2505 + 200);
            special = QPointF(table.x(), D + 2505 + 200 + 2505 + 200);
        }
        if (variant.version1) {
            // The diagrams from the page's edges, not from its margin.
            if (vtol) {
                armor.setX(SheetJob::whole(a.W - 3465 - 25));
            } else {
                armor = QPointF(SheetJob::whole(a.W / 2 - 9870 / 2.0), SheetJob::whole(a.H - 4965));
                table.setX(SheetJob::whole(a.W - 3570 - 25));
                results.setX(table.x());
                special.setX(table.x());
            }
        }
        // Draws the armor circles and crit marks at these three origins and returns six counts of
        // points that found no place, which go to fillDataBlock.
        const std::array<int, 6> unprinted = diagramCirclesCrits(
            j, v, t, diagram, {armor, table, results}, vtol ? vtolPlan(t) : submarinePlan(v, t), isCount);

        j.step(QStringLiteral("Filling Data Sheet..."), 75);
        // layoutCrew is built from the data labels before fillDataBlock rewrites them, and its
        // restore runs afterwards, before the block is printed.
        const LayoutCrew layoutCrew(c.lVTOLData, variant);
        fillDataBlock(c, v, crew, t, unprinted);
        layoutCrew.restore(c.lVTOLData);
        printDataBlock(j, data);
        printTrack(j, c.lVTOLWeapDesc, {data});

        j.step(QStringLiteral("Building Mounted Item Data..."), 90);
        const std::vector<WeaponPrintEntry> list = itemList(j, v);
        printItemRows(j, v, list, c.lVTOLWeap, {data}, elevationTooMany(), kItemsRightBesideTrack);
        printSpecialEquipment(j, v, special.x(), special.y(), true);

        j.step(QStringLiteral("Finished printing..."), 100);
    });
}

} // namespace korvath::printing
