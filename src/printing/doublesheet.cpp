// The double sheet: two copies of a small vehicle's compact sheet on one
// page, and the test of whether a vehicle fits it.
#include "vehiclesheetparts.h"

#include "textfit.h"

#include "core/names.h"
#include "core/prompt.h"

namespace korvath::printing {

using namespace vsheet;

namespace {

// ---- The double sheet's data box -------------------------------------------------

void fillMiniDataBlock(SheetCanvas& c, const Vehicle& v, const CrewTexts& crew, TurretFlags t,
                       const std::array<int, 6>& unprinted)
{
    // Fills the captions of the double sheet's data labels; one fill serves both copies, since
    // each is placed at its own origin later. Entries 4 and 5 are not set here, and entries 11,
    // 14, 20, 25, 29 and 30 are set only in the cases below, so otherwise they keep whatever
    // caption they already hold.
    LabelArray& d = c.lVTOLDataMini;
    const bool vtol = v.VhlType == kVTOL;
    d[0].Caption = QStringLiteral("Unit Type:");
    d[1].Caption = v.Name;
    d[2].Caption = QStringLiteral("Movement: ") + zVehicleTypeName(v.VhlType);
    d[3].Caption = QStringLiteral("Tonnage: ") + num(v.Tonnage);
    d[6].Caption = cruiseText(v);
    d[7].Caption = num(v.FlankSpeed);
    d[8].Caption = engineLine(v);
    d[9].Caption = QStringLiteral("Controls: ") + num(v.ControlTonnage);
    d[10].Caption = QStringLiteral("Power Amps: ") + num(v.PowerAmpTonnage);
    if (vtol) {
        // Indexed by RotorConfig; a value outside 0 to 2 leaves entry 11 unset rather than reading
        // past the table.
        static const char* const rotor[] = {"Rotor: ", "Rotor (Dual): ", "Rotor (Coaxial): "};
        if (v.RotorConfig >= 0 && v.RotorConfig <= 2)
            d[11].Caption = QLatin1String(rotor[v.RotorConfig]) + num(v.LiftEqTonnage);
    } else {
        d[11].Caption = QStringLiteral("Lift Equipment: ") + num(v.LiftEqTonnage);
    }
    d[12].Caption = QStringLiteral("Heat Sinks: ") + num(v.HeatSinks);
    d[13].Caption = QStringLiteral("Internal Structure: ") + num(v.ISTonnage);
    if (vtol && t.main)
        d[14].Caption = QStringLiteral("Chin Turret: ") + num(v.TurretTonnage);
    else if (!vtol && t.main && t.secondary)
        d[14].Caption = QStringLiteral("Main/Secondary Turret: ") + num(v.TurretTonnage) + QLatin1Char('/')
            + num(v.SecTurretTonnage);
    else if (!vtol && t.main)
        d[14].Caption = QStringLiteral("Turret: ") + num(v.TurretTonnage);
    d[15].Caption = QStringLiteral("Armor Tons: ") + num(v.ArmorTonnage);
    d[16].Caption = armorTotalLine(v);
    d[17].Caption = armorLine(v, 0, v.FrontArmor);
    d[18].Caption = sidesLine(v, sidesName(v));
    d[19].Caption = armorLine(v, 3, v.RearArmor);
    // unprinted holds, per location, the armor that drawArmor could not fit as circles: 0 front, 1
    // left, 2 right, 3 rear, 4 main or chin turret, 5 rotor or secondary turret.
    d[21].Caption = withUnprinted(num(v.FrontArmor), unprinted[0]);
    d[22].Caption = withUnprinted(num(v.LeftArmor), unprinted[1]);
    d[23].Caption = withUnprinted(num(v.RightArmor), unprinted[2]);
    d[24].Caption = withUnprinted(num(v.RearArmor), unprinted[3]);
    // Entries 20 and 25 are the rotor for a VTOL, which is why its armor comes from SecTurretArmor
    // and slot 5; for a ground vehicle with a turret they are the main turret, from TurretArmor
    // and slot 4.
    if (vtol) {
        d[20].Caption = QStringLiteral("Rotor: ") + armorTons(v, v.SecTurretArmor);
        d[25].Caption = withUnprinted(num(v.SecTurretArmor), unprinted[5]);
    } else if (t.main) {
        d[20].Caption = QStringLiteral("Main Turret: ") + armorTons(v, v.TurretArmor);
        d[25].Caption = withUnprinted(num(v.TurretArmor), unprinted[4]);
    }
    // The second turret row is the reverse pairing: a VTOL's chin turret uses TurretArmor and slot
    // 4, a ground vehicle's secondary turret uses SecTurretArmor and slot 5.
    if (vtol && t.main) {
        d[29].Caption = QStringLiteral("Chin Turret: ") + armorTons(v, v.TurretArmor);
        d[30].Caption = withUnprinted(num(v.TurretArmor), unprinted[4]);
    } else if (!vtol && t.main && t.secondary) {
        d[29].Caption = QStringLiteral("Secondary Turret: ") + armorTons(v, v.SecTurretArmor);
        d[30].Caption = withUnprinted(num(v.SecTurretArmor), unprinted[5]);
    }
    d[26].Caption = QStringLiteral("Pilot Name: ") + crew.PilotName;
    d[27].Caption = QStringLiteral("Piloting Skill: ") + crew.PilotSkill;
    d[28].Caption = crewLine(v, crew);
}

} // namespace

QString pageTooShortTitle() { return QStringLiteral("Page too short"); }
QString pageTooShortText()
{
    return QStringLiteral("The page is too short to hold both copies of the double sheet. Printing aborted.");
}

// Answers false, after an information message, for a vehicle the double sheet cannot hold; true
// otherwise.
bool doubleSheetTest(const Vehicle& v)
{
    if (v.VhlType > 3) {
        prompt().message(UserPrompt::Icon::Information, QStringLiteral("Cannot Print Double"),
                         QStringLiteral("Naval vehicles and superheavy tanks can not be printed in 'double sheet' "
                                        "format, reverting to normal format."),
                         UserPrompt::Buttons::Ok);
        return false;
    }
    // Weapons and locations share the item rows: 20 weapons and 6 locations make 26, which is
    // refused; 19 and 6 make 25, which passes.
    if (int(v.WeaponCount()) + int(v.GetLocationCount()) > 25) {
        prompt().message(UserPrompt::Icon::Information, QStringLiteral("Too many weapons"),
                         QStringLiteral("This vehicle has too many weapons mounted to fit on a print out in the "
                                        "'double sheet' format, reverting to normal format."),
                         UserPrompt::Buttons::Ok);
        return false;
    }
    return true;
}

SheetOutcome PrintVehicleMini(const Vehicle& v, const CrewTexts& crew, SheetTarget& target,
                              const SheetVariant& variant)
{
    const int isCount = internalCount(v);
    const TurretFlags t = sheetTurrets(v);
    const bool vtol = v.VhlType == kVTOL;
    SheetJob job(target, v.Name, options(QStringLiteral("PrintVehicleMini")));
    return job.run([&](SheetJob& j) {
        SheetCanvas& c = j.canvas();
        const Diagram diagram = vtol ? vtolDiagram(t) : groundDiagram(v, t);
        j.step(QStringLiteral("Loading resources..."), 5);
        c.PicLogo.load(QStringLiteral("lgmn001.krp"));
        c.picVTOLDataMini.load(vtol ? QStringLiteral("dt011.krp") : QStringLiteral("dt012.krp"));
        c.picArmor.load(diagram.file);

        j.step(QStringLiteral("Printing vehicle pictures..."), 15);
        const SheetArea a = j.area();
        // Centres the 7620-wide header on the paper: half the paper's width less half the
        // header's.
        const double hx = SheetJob::whole(j.surface().paperWidth() / 2 - 7620 / 2.0);
        const double hy = SheetJob::whole(a.T);
        const QString title = titlePrefix(v)
            + (vtol ? QStringLiteral("V.T.O.L. RECORD SHEET") : QStringLiteral("GROUND VEHICLE RECORD SHEET"));
        double D1 = 0, D2 = 0;
        if (variant.version1) {
            D1 = SheetJob::whole(groundHeader(j, hx, hy, title));
            // Version 1 sets the lower copy so that its 6615-tall data box ends at the foot of the
            // printable area. With a.H of 15000, D2 is 8385, so the header must end by 1770.
            D2 = SheetJob::whole(a.H - 6615);
            // The lower copy stands at the page's foot; a page too short for
            // both copies is refused rather than printed with them overlapping.
            if (D1 + 6615 > D2) {
                prompt().message(UserPrompt::Icon::Information, pageTooShortTitle(), pageTooShortText(),
                                 UserPrompt::Buttons::Ok);
                j.cancel();
            }
        } else {
            const HeaderMeasure m = compactHeader(j, hx, hy, title);
            // Otherwise the first copy starts below the measured header, with an 810 band and a
            // 100 gap. The second copy follows one 6615-tall box and another 100 gap below it.
            D1 = hy + 810 + 100 + m.th + m.ph;
            D2 = D1 + 6615 + 100;
        }
        const double L = SheetJob::whole(a.L);
        const std::vector<QPointF> data = {QPointF(L, D1), QPointF(L, D2)};
        for (const QPointF& o : data)
            j.paint(c.picVTOLDataMini, o, QSizeF(7260, 6615));
        // The armor diagram is right-aligned at the same heights as the two data boxes. The margin
        // is 50 in version 1, else the left margin L, so that both margins match.
        const double ax = SheetJob::whole(a.W - diagram.size.width() - (variant.version1 ? 50 : L));
        const std::vector<QPointF> armor = {QPointF(ax, D1), QPointF(ax, D2)};
        for (const QPointF& o : armor)
            j.paint(c.picArmor, o, diagram.size);

        const CirclePlan plan = vtol ? vtolPlan(t) : groundPlan(v, t);
        j.step(QStringLiteral("Plotting and printing internal structure..."), 45);
        drawInternal(j, plan, isCount, armor);
        j.step(QStringLiteral("Plotting and printing armor..."), 55);
        // Armor is drawn before the data block is filled because the counts it could not print are
        // shown beside the armor values there.
        const std::array<int, 6> unprinted = drawArmor(j, v, plan, armor);
        warnUnprinted(unprinted);

        j.step(QStringLiteral("Filling Data Sheet..."), 85);
        // Constructed from the labels before the fill and restored onto them after it, so the
        // fill's captions do not override what it keeps for the variant.
        const LayoutCrew layoutCrew(c.lVTOLDataMini, variant);
        fillMiniDataBlock(c, v, crew, t, unprinted);
        layoutCrew.restore(c.lVTOLDataMini);
        const LabelArray& d = c.lVTOLDataMini;
        // Entries 0 and 1 are placed in bold on both copies, then bold is turned off for entries 2
        // to 30. Each entry is clipped at its field's right edge.
        for (size_t e : {0, 1})
            for (const QPointF& o : data)
                placeWithin(j, o, d[e], true, fieldRight(d, e, kDataColumnRight, kFieldGap));
        j.setBold(false);
        for (const QPointF& o : data)
            for (size_t e = 2; e <= 30; ++e)
                placeWithin(j, o, d[e], false, fieldRight(d, e, kDataColumnRight, kFieldGap));
        // Only a VTOL prints the track. Its item rows then stop at a nearer right edge
        // (kItemsRightBesideTrack) than the ground vehicle's.
        if (vtol)
            printTrack(j, c.lVTOLWeapDescMini, data);
        for (const QPointF& o : data) {
            // Bold is reset after each copy's weapon heading so that the next heading and the item
            // rows start from plain text.
            j.placeAs(o, c.lVTOLWeapDescMini[0], true);
            j.setBold(false);
        }

        j.step(QStringLiteral("Building Mounted Item Data..."), 90);
        const std::vector<WeaponPrintEntry> list = itemList(j, v);
        printItemRows(j, v, list, c.lVTOLWeapMini, data, fullSheetTooMany(),
                      vtol ? kItemsRightBesideTrack : kItemsRightDouble);

        j.step(QStringLiteral("Finished printing..."), 100);
    });
}

} // namespace korvath::printing
