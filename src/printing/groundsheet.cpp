// The full ground and naval sheet: tracked, wheeled and hover vehicles,
// hydrofoils and surface vessels.
#include "vehiclesheetparts.h"

namespace korvath::printing {

using namespace vsheet;

// Runs one sheet job. It loads the pictures, paints the header and the data picture, and places
// the armor diagram, the critical-hit table and the results in the layout for the vehicle's type.
// It then fills and prints the data block, followed by the item rows and the special equipment.
SheetOutcome PrintGroundVehicle(const Vehicle& v, const CrewTexts& crew, SheetTarget& target,
                                const SheetVariant& variant)
{
    const int isCount = internalCount(v);
    const TurretFlags t = sheetTurrets(v);
    // Hydrofoils and surface vessels use the naval layout; every other type uses the ground
    // layout.
    const bool naval = v.VhlType == kHydrofoil || v.VhlType == kNaval;
    SheetJob job(target, v.Name, options(QStringLiteral("PrintGroundVehicle")));
    return job.run([&](SheetJob& j) {
        SheetCanvas& c = j.canvas();
        const Diagram diagram = groundDiagram(v, t);
        j.step(QStringLiteral("Loading resources..."), 5);
        c.PicLogo.load(QStringLiteral("lgmn001.krp"));
        c.picVHLData.load(QStringLiteral("dt002.krp"));
        c.picVTOLCritTable.load(QStringLiteral("crt001.krp"));
        c.picVTOLCritRes.load(QStringLiteral("crt002.krp"));
        c.picArmor.load(diagram.file);

        j.step(naval ? QStringLiteral("Printing naval pictures...") : QStringLiteral("Printing vehicle pictures..."),
               15);
        const SheetArea a = j.area();
        const double L = SheetJob::whole(a.L), T = SheetJob::whole(a.T);
        QString title = titlePrefix(v);
        title += v.VhlType == kHydrofoil ? QStringLiteral("NAVAL HYDROFOIL RECORD SHEET")
            : v.VhlType == kNaval        ? QStringLiteral("NAVAL SURFACE VESSEL RECORD SHEET")
                                         : QStringLiteral("GROUND VEHICLE RECORD SHEET");
        // D, the header call's returned y rounded to a whole twip, is the top shared by the data
        // picture and by the ground layout's armor diagram.
        const double D = SheetJob::whole(groundHeader(j, L, T, title));
        const QPointF data(L, D);
        j.paint(c.picVHLData, data, QSizeF(7185, 7800));
        QPointF armor, table, results;
        if (naval) {
            // For an area 11520 wide, the armor x is 5760 - 4935 = 825.
            armor = QPointF(SheetJob::whole(a.W / 2 - 9870 / 2.0), SheetJob::whole(a.H - 4965));
            table = QPointF(SheetJob::whole(a.W - 3570 - 25), D);
            results = QPointF(table.x(), D + 2505 + 200);
        } else {
            // The armor diagram is placed against the right edge with a 25-twip gap. The table and
            // results sit 100 below the 7800-high data picture, and the results start at L + 4050.
            armor = QPointF(SheetJob::whole(a.W - diagram.size.width() - 25), D);
            table = QPointF(L, D + 7800 + 100);
            results = QPointF(L + 7185 - 3135, D + 7800 + 100);
        }
        const std::array<int, 6> unprinted =
            diagramCirclesCrits(j, v, t, diagram, {armor, table, results}, groundPlan(v, t), isCount);

        j.step(QStringLiteral("Filling Data Sheet..."), 85);
        // Made before fillDataBlock and restored before printDataBlock, so whatever it restores is
        // what reaches the page.
        const LayoutCrew layoutCrew(c.lVTOLData, variant);
        fillDataBlock(c, v, crew, t, unprinted);
        layoutCrew.restore(c.lVTOLData);
        printDataBlock(j, data);

        j.step(QStringLiteral("Building Mounted Item Data..."), 90);
        const std::vector<WeaponPrintEntry> list = itemList(j, v);
        printItemRows(j, v, list, c.lVTOLWeap, {data}, fullSheetTooMany(), kItemsRightFull);
        // The special equipment goes one box (2505 + 200) below the results box in the naval
        // layout, and below the table box in the ground layout.
        if (naval)
            printSpecialEquipment(j, v, table.x(), D + 2505 + 200 + 2505 + 200, false);
        else
            printSpecialEquipment(j, v, L, D + 7800 + 100 + 2505 + 200, false);

        j.step(QStringLiteral("Finished printing..."), 100);
    });
}

} // namespace korvath::printing
