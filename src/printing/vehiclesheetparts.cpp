// The pieces the vehicle sheets share (see vehiclesheetparts.h).
#include "vehiclesheetparts.h"

#include "textfit.h"

#include "core/globals.h"
#include "core/indicators.h"
#include "core/names.h"
#include "core/numeric.h"
#include "core/prompt.h"
#include "core/rules.h"
#include "vehicle/editorrules.h"
#include "vehicle/vehicleerror.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace korvath::printing::vsheet {

// The double form goes through zNumberText with the default QLocale; the int form always prints
// plain digits.
QString num(double v) { return zNumberText(v, QLocale()); }
QString num(int v) { return QString::number(v); }

// Armor points per ton by tech base and armor type. An Inner Sphere type
// outside 0 to 5 has none: the sheet cannot be made.
double pointsPerTon(const Vehicle& v)
{
    // Any non-zero tech base (printed as "Clan" by titlePrefix) uses 16 for armor type 0 and 19
    // for every other type, with no range check.
    if (v.TechBase != 0)
        return v.ArmorType == 0 ? 16 : 19;
    switch (v.ArmorType) {
    case 0: return 16;
    case 1: return 18;
    case 2: return 17;
    case 3: return 20;
    case 4: return 16;
    case 5: return 16;
    // armorTons divides by this value, so for an unknown Inner Sphere armor type this throw takes
    // the place of that division, and every armor line built from it throws too.
    default: throw SheetError(ErrorInfo(11, QStringLiteral("Division by zero")));
    }
}

// Example: 80 points at 16 points per ton is 5; other quotients, such as 90 at 17, are passed
// through zRoundQuarter before num formats them.
QString armorTons(const Vehicle& v, int16_t points) { return num(zRoundQuarter(points / pointsPerTon(v))); }

// "Name: tons" of an armor location.
QString armorLine(const Vehicle& v, int16_t loc, int16_t points)
{
    return zArmorLocName(loc, v.VhlType) + QStringLiteral(": ") + armorTons(v, points);
}

// "Left/Right: tons", with both sides' tons when they differ.
QString sidesLine(const Vehicle& v, const QString& prefix)
{
    // The two sides are compared as formatted texts, so sides whose tons print alike show one
    // figure, otherwise "left/right".
    const QString l = armorTons(v, v.LeftArmor), r = armorTons(v, v.RightArmor);
    return prefix + QStringLiteral(": ") + (l == r ? l : l + QLatin1Char('/') + r);
}

QString sidesName(const Vehicle& v)
{
    return zArmorLocName(1, v.VhlType) + QLatin1Char('/') + zArmorLocName(2, v.VhlType);
}

QString cruiseText(const Vehicle& v)
{
    // With a supercharger the bracketed figure is twice the cruise speed cut to a whole number
    // first: a cruise speed of 5 prints "5 (10)".
    if (v.HasSupercharger == kTrue)
        return num(v.CruiseSpeed) + QStringLiteral(" (") + num(2 * int(v.CruiseSpeed)) + QLatin1Char(')');
    return num(v.CruiseSpeed);
}

QString engineLine(const Vehicle& v)
{
    return QStringLiteral("Engine: ") + num(v.EngineRating) + QStringLiteral("  Tonnage: ") + num(v.EngineTonnage)
        + QStringLiteral(" (") + zEngineTypeName(v.EngineType) + QLatin1Char(')');
}

QString armorTotalLine(const Vehicle& v)
{
    // Indexed by ArmorType, so the order must match the type numbers of pointsPerTon's Inner
    // Sphere switch.
    static const char* const suffix[] = {" (Normal)", " (Ferro)", " (Light Ferro)", " (Heavy Ferro)",
                                         " (Laser Ref.)", " (Reactive)"};
    // An armor type outside 0 to 5 gives an empty total line here rather than throwing.
    if (v.ArmorType < 0 || v.ArmorType > 5)
        return {};
    return QStringLiteral("Armor: ") + num(v.ArmorPoints) + QLatin1String(suffix[v.ArmorType]);
}

QString crewLine(const Vehicle& v, const CrewTexts& crew)
{
    // The twenty spaces are fixed padding, so a longer skill text pushes the crew count further
    // right.
    return QStringLiteral("Gunnery Skill: ") + crew.GunSkill + QString(20, QLatin1Char(' '))
        + QStringLiteral("# Crew: ") + num(v.NumCrew);
}

QString titlePrefix(const Vehicle& v) { return v.TechBase == 0 ? QStringLiteral("I.S. ") : QStringLiteral("Clan "); }

QString supportAddress() { return supportEmail(); }

// Armor points of the vehicle's locations 0 to 5.
std::array<int16_t, 6> armorPoints(const Vehicle& v)
{
    // This order is the location numbering used throughout: 0 front, 1 left, 2 right, 3 rear, 4
    // turret, 5 second turret. drawArmor indexes it through plan.armorOf, and the unprinted counts
    // use the same numbers.
    return {v.FrontArmor, v.LeftArmor, v.RightArmor, v.RearArmor, v.TurretArmor, v.SecTurretArmor};
}

CirclePlan groundPlan(const Vehicle& v, TurretFlags t)
{
    CirclePlan p;
    // Only ground types (VhlType below 3) with a secondary turret move to layouts 9 to 11; for
    // example type 1 with both turrets uses layout 10. Every other case uses the type number
    // itself.
    p.layout = t.secondary && v.VhlType < 3 ? int16_t(9 + v.VhlType) : v.VhlType;
    // Circles run over locations 0 to lastLocation. Without a main turret they stop at the rear
    // (3); main alone adds the turret (4); both reach the second turret (5). A secondary flag
    // without main still stops at 3.
    p.lastLocation = !t.main ? 3 : t.secondary ? 5 : 4;
    return p;
}

// A V.T.O.L. without chin turret has its rotor as location 4 of layout 3;
// the rotor's armor is SecTurretArmor, so its circles count that.
CirclePlan vtolPlan(TurretFlags t)
{
    CirclePlan p;
    if (t.main) {
        p.layout = 8;
        p.lastLocation = 5;
    } else {
        p.layout = 3;
        p.lastLocation = 4;
        // Any shortfall on the rotor's circles is therefore counted under index 5 in drawArmor's
        // result.
        p.armorOf[4] = 5;
    }
    return p;
}

CirclePlan submarinePlan(const Vehicle& v, TurretFlags t)
{
    CirclePlan p;
    p.layout = 6;
    // The main turret is location 4; nothing past it gets circles on this layout.
    p.lastLocation = t.main ? 4 : 3;
    // The secondary turret gets no circles on this sheet.
    if (t.secondary && v.SecTurretArmor > 0)
        p.undrawn.push_back(5);
    return p;
}

QString dotCoord(const std::vector<LocDotRec>& catalogue, int16_t location, int16_t point, int16_t layout)
{
    // An empty catalogue throws SubscriptError. A filled one that lacks the location and layout,
    // or a point past the end of its X or Y list, gives an empty text, which the drawing loops
    // treat as no dot.
    if (catalogue.empty())
        throw SubscriptError("Subscript out of range");
    for (const LocDotRec& r : catalogue) {
        if (r.Location == location && r.Layout == layout) {
            // The point must lie inside both lists, since X and Y are checked separately.
            if (point >= 0 && size_t(point) < r.X.size() && size_t(point) < r.Y.size())
                return QString::number(r.X[point]) + QLatin1Char(',') + QString::number(r.Y[point]);
            return {};
        }
    }
    return {};
}

// The page points of a dot text relative to the diagram's origin.
QPointF dotPoint(const QString& coord)
{
    // A text without a comma gives -1 here: left(-1) and mid(0) both return the whole string, so x
    // and y read the same number.
    const int comma = coord.indexOf(QLatin1Char(','));
    const double x = coord.left(comma).toDouble(), y = coord.mid(comma + 1).toDouble();
    // Scaled by kUnit, then rounded to the nearest whole value in the current rounding mode (ties
    // to even by default).
    return QPointF(std::nearbyint(x * kUnit), std::nearbyint(y * kUnit));
}

// Draws the internal-structure circles (step 45) at every origin.
void drawInternal(SheetJob& job, const CirclePlan& plan, int internalCount, const std::vector<QPointF>& origins)
{
    // For each circle index below internalCount, every location from 0 to lastLocation is tried.
    // An empty coordinate skips only that circle, unlike drawArmor, where it ends the location.
    for (int i = 0; i < internalCount; ++i)
        for (int16_t loc = 0; loc <= plan.lastLocation; ++loc) {
            const QString c = GetInternalDotCoord(loc, int16_t(i), plan.layout);
            if (c.isEmpty())
                continue;
            const QPointF d = dotPoint(c);
            // Each origin in the list gets the same circle, so several copies of a diagram fill in
            // one pass.
            for (const QPointF& o : origins)
                job.circle(o + d, kCircleRadius);
        }
}

// Draws the armor circles (step 55) at every origin. Answers the points of
// each vehicle location that got no circle.
std::array<int, 6> drawArmor(SheetJob& job, const Vehicle& v, const CirclePlan& plan,
                             const std::vector<QPointF>& origins)
{
    const std::array<int16_t, 6> points = armorPoints(v);
    std::array<int, 6> unprinted{};
    for (int16_t loc = 0; loc <= plan.lastLocation; ++loc) {
        // owner is the vehicle location whose points feed this diagram location; for a V.T.O.L.
        // without chin turret, diagram location 4 takes owner 5.
        const int16_t owner = plan.armorOf[loc];
        const int n = points[owner];
        int drawn = 0;
        for (int i = 0; i < n; ++i) {
            const QString c = GetArmorDotCoord(loc, int16_t(i), plan.layout);
            // The first missing coordinate ends this location, since the layout has no more dots
            // for it; the remaining points count as unprinted.
            if (c.isEmpty())
                break;
            const QPointF d = dotPoint(c);
            for (const QPointF& o : origins)
                job.circle(o + d, kCircleRadius);
            ++drawn;
        }
        // Example: 40 front points on a layout with 35 front dots draws 35 and adds 5 to
        // unprinted[0]. The += lets diagram locations sharing one owner add up.
        unprinted[owner] += std::max(0, n - drawn);
    }
    // Undrawn locations count all their points as unprinted; a negative point value counts as
    // zero.
    for (int16_t loc : plan.undrawn)
        unprinted[loc] += std::max(0, int(points[loc]));
    return unprinted;
}

QString unprintedTitle() { return QStringLiteral("Unprinted armor"); }
QString unprintedText()
{
    return QStringLiteral("Not all of the armor could be printed on the record sheet. Any unprinted armor is noted "
                          "on the sheet next to the location.");
}

// " (+n)" after a location's points when n of them have no circle.
QString withUnprinted(const QString& points, int n)
{
    // Example: "40" with n of 5 gives "40 (+5)"; with n of 0 or less the text is returned as is.
    return n > 0 ? points + QStringLiteral(" (+") + QString::number(n) + QLatin1Char(')') : points;
}

void warnUnprinted(const std::array<int, 6>& unprinted)
{
    // At most one message per sheet, however many locations fall short.
    for (int n : unprinted)
        if (n > 0) {
            prompt().message(UserPrompt::Icon::Information, unprintedTitle(), unprintedText(), UserPrompt::Buttons::Ok);
            return;
        }
}

// The five critical-hit table lines and the result lines of a type.
void fillCrits(SheetCanvas& c, const Vehicle& v, TurretFlags t)
{
    QStringList table;
    QStringList results;
    const QString turretLocked = QStringLiteral("_   Turret Locked");
    switch (v.VhlType) {
    // The V.T.O.L. result list ends in two empty strings, which set result labels 5 and 6 to empty
    // captions.
    case kVTOL:
        table = {QStringLiteral("1  Cockpit hit, crew killed"), QStringLiteral("2  Main weapon jammed, 1 turn"),
                 QStringLiteral("3  Engine hit, VTOL crashes"), QStringLiteral("4  Cockpit hit, crew killed"),
                 QStringLiteral("5  Fuel tank hit, VTOL explodes"),
                 QStringLiteral("6  Ammo/power plant hit, VTOL explodes")};
        results = {QStringLiteral("_   Rotor Destroyed"), QStringLiteral("_   Engine Hit, VTOL crashes"),
                   QStringLiteral("_   Cockpit hit, crew killed"), QStringLiteral("_   Main weapon jammed"), QString(),
                   QString()};
        break;
    default: {
        // Types below 3 say "Vehicle" in the explosion rows; the others say "Ship".
        const bool ground = v.VhlType < 3;
        const QString what = ground ? QStringLiteral("Vehicle") : QStringLiteral("Ship");
        table = {QStringLiteral("1  Crew stunned, 2 turns"), QStringLiteral("2  Main weapon jammed, 1 turn"),
                 QStringLiteral("3  Engine hit, no movement"), QStringLiteral("4  Crew killed"),
                 QStringLiteral("5  Fuel tank hit, ") + what + QStringLiteral(" explodes"),
                 QStringLiteral("6  Ammo/power plant hit, ") + what + QStringLiteral(" explodes")};
        // Row k gives the first two result lines for VhlType k.
        static const std::array<std::pair<const char*, const char*>, 7> first = {{
            {"_   Drive Damaged", "_   Track Destroyed"},
            {"_   Wheel Damaged", "_   Axle Destroyed"},
            {"_   Airskirt Damaged", "_   Lift Fan Destroyed"},
            {"", ""},
            {"_   Lift Foils Damaged", "_   Lift Foils Destroyed"},
            {"_   Engine Room Damaged", "_   Engine Room Destroyed"},
            {"_   Engine Room Damaged", "_   Engine Room Destroyed"},
        }};
        // A type outside this range leaves results empty, and no result captions are written.
        if (v.VhlType >= 0 && v.VhlType <= kSubmarine && v.VhlType != kVTOL) {
            results = {QLatin1String(first[v.VhlType].first), QLatin1String(first[v.VhlType].second),
                       QStringLiteral("_   Engine Hit"), QStringLiteral("_   Crew Killed"),
                       QStringLiteral("_   Crew Stunned")};
            // Only with a main turret is a sixth result line written.
            if (t.main)
                results << turretLocked;
        }
        break;
    }
    }
    // Table rows go into labels 2 to 7 and result lines into labels 1 to 6; the labels below those
    // are not written here.
    for (int k = 0; k < table.size(); ++k)
        c.lVTOLCrits[2 + k].Caption = table[k];
    for (int k = 0; k < results.size(); ++k)
        c.lVTOLCritResults[1 + k].Caption = results[k];
}

void printCrits(SheetJob& job, QPointF tableOrigin, QPointF resultsOrigin)
{
    // The ranges start at label 0, so the lower labels that fillCrits does not write print as the
    // canvas holds them.
    job.placeRange(tableOrigin, job.canvas().lVTOLCrits, 0, 7);
    job.placeRange(resultsOrigin, job.canvas().lVTOLCritResults, 0, 6);
}

// ---- The item block --------------------------------------------------------

QString itemCaption(const WeaponPrintEntry& e)
{
    // at throws std::out_of_range for an index outside gWeapons; printItemRows skips entries with
    // WeaponIdx -1 before calling this.
    const WeaponRec& w = gWeapons.at(size_t(e.WeaponIdx));
    // Count -1 marks an entry printed with its shots in brackets, e.g. "Name (20)". Otherwise the
    // count leads, e.g. "2 Name".
    if (e.Count == -1)
        return w.Name + QStringLiteral(" (") + num(e.Shots) + QLatin1Char(')');
    return num(e.Count) + QLatin1Char(' ') + w.Name;
}

QString couldNotBuildTitle() { return QStringLiteral("Printing Aborted"); }
QString couldNotBuildText() { return QStringLiteral("Could not build mounted item data. Printing aborted."); }

std::vector<WeaponPrintEntry> itemList(SheetJob& job, const Vehicle& v)
{
    std::vector<WeaponPrintEntry> list;
    // When TGetWeaponsPrintData fails, the user is told and the job cancelled; the list is
    // returned either way.
    if (!TGetWeaponsPrintData(v, list)) {
        prompt().message(UserPrompt::Icon::Critical, couldNotBuildTitle(), couldNotBuildText(),
                         UserPrompt::Buttons::Ok);
        job.cancel();
    }
    return list;
}

// Places the item rows at each origin (rows: the label array, tooMany: the
// message when a row would pass the last label). Headings are bold.
void printItemRows(SheetJob& job, const Vehicle& v, const std::vector<WeaponPrintEntry>& list,
                   const LabelArray& rows, const std::vector<QPointF>& origins, const QString& tooMany,
                   double right)
{
    // row counts the labels used by headings and items alike. current starts at -1, so the first
    // entry with any other location gets a heading.
    int row = 0;
    int16_t current = -1;
    // When the rows run out, fits shows the too-many message and the caller returns, leaving the
    // rows already placed on the sheet.
    auto fits = [&] {
        if (row < int(rows.size()))
            return true;
        prompt().message(UserPrompt::Icon::Information, QStringLiteral("Too many items"), tooMany,
                         UserPrompt::Buttons::Ok);
        return false;
    };
    for (const WeaponPrintEntry& e : list) {
        if (e.WeaponIdx == -1)
            continue;
        // A heading is written whenever the location changes, so a location that comes back after
        // another one gets a second heading.
        if (e.Location != current) {
            current = e.Location;
            if (!fits())
                return;
            // A copy of the label is captioned, so the canvas label itself keeps its caption.
            CanvasLabel heading = rows[row];
            heading.Caption = zEquipLocName(e.Location, v.VhlType);
            for (const QPointF& o : origins)
                placeWithin(job, o, heading, true, right);
            // Bold is switched off after the heading, so the item rows that follow print plain.
            job.setBold(false);
            ++row;
        }
        if (!fits())
            return;
        CanvasLabel item = rows[row];
        item.Caption = itemCaption(e);
        for (const QPointF& o : origins)
            placeWithin(job, o, item, false, right, QStringLiteral("   "));
        ++row;
    }
}

QString fullSheetTooMany()
{
    return QStringLiteral("Your vehicle has more items than can be printed, please contact Drennick at ") + supportAddress()
        + QStringLiteral(".");
}

QString elevationTooMany()
{
    return QStringLiteral("Your vehicle has more than 30 items on it. The Korvath does not support printing more than "
                          "30 items. If you have a vehicle with more than 30 items, please contact Drennick at ")
        + supportAddress() + QStringLiteral(".");
}

QString mobileHQLine(const Vehicle& v)
{
    const double t = v.MobileHQTonnage;
    // Below 3 tons gives +0, 3 up to below 7 gives +1, and 7 or more gives +2. For example, 5 tons
    // prints "Mobile HQ - 5 tons [+1 initiative]".
    const char* bonus = t < 3 ? " tons [+0 initiative]" : t < 7 ? " tons [+1 initiative]" : " tons [+2 initiative]";
    return QStringLiteral("Mobile HQ - ") + num(t) + QLatin1String(bonus);
}

// The Special Equipment list at (x, y); the elevation sheet adds the mast
// mount and calls the V.T.O.L.'s supercharger jet boosters.
void printSpecialEquipment(SheetJob& job, const Vehicle& v, double x, double y, bool elevation)
{
    // Without special equipment nothing prints, not even the heading.
    if (!HasSpecialEquipment(v))
        return;
    job.setBold(true);
    job.setSize(10);
    // print answers the y below the text it printed, so each following line goes under the one
    // before.
    y = job.print(x, y, QStringLiteral("Special Equipment"));
    job.setSize(8);
    job.setBold(false);
    QStringList lines;
    if (v.HasBridgeLayer == kTrue) {
        static const char* const bridges[] = {"Light Bridge Layer - CF 7", "Medium Bridge Layer - CF 20",
                                              "Heavy Bridge Layer - CF 45"};
        // A bridge type outside 0 to 2 prints no bridge line, though the flag is set.
        if (v.BridgeLayerType >= 0 && v.BridgeLayerType <= 2)
            lines << QLatin1String(bridges[v.BridgeLayerType]);
    }
    if (v.HasBulldozer == kTrue)
        lines << QStringLiteral("Bulldozer Blade");
    if (v.HasMinesweeper == kTrue)
        lines << QStringLiteral("Minesweeper Setup");
    if (v.HasCoolantSystem == kTrue)
        lines << QStringLiteral("Coolant System");
    if (v.HasMASHUnit == kTrue)
        lines << QStringLiteral("M*A*S*H* Unit - ") + num(v.MASHTheatres) + QStringLiteral(" operating theatres");
    if (v.HasMobileHQ == kTrue)
        lines << mobileHQLine(v);
    if (v.HasAmphibEquip == kTrue)
        lines << QStringLiteral("Amphibious Equipment");
    if (v.HasDuneBuggyEquip == kTrue)
        lines << QStringLiteral("Dune Buggy Gear");
    if (v.HasSnowmobileEquip == kTrue)
        lines << QStringLiteral("Snowmobile Equipment");
    if (elevation && v.HasMastMount == kTrue)
        lines << QStringLiteral("Mast Mount");
    if (v.HasSupercharger == kTrue)
        lines << (elevation && v.VhlType == kVTOL ? QStringLiteral("Jet Boosters") : QStringLiteral("Supercharger"));
    if (v.HasJumpJet == kTrue)
        lines << QStringLiteral("Jump Jets (") + num(v.NumJumpJets) + QLatin1Char(')');
    if (v.HasTC == kTrue)
        lines << QStringLiteral("Targetting Computer (") + zArmorLocName(v.TCLocation, v.VhlType) + QLatin1Char(')');
    for (const QString& line : lines)
        y = job.print(x, y, QStringLiteral("     ") + line);
}

// ---- The title and product lines ---------------------------------------------

// The ground sheet's header block: answers D, the data block's top.
double groundHeader(SheetJob& job, double L, double T, const QString& title)
{
    SheetCanvas& c = job.canvas();
    // The logo fills a 7620 by 810 box at (L, T); the title and the product line are centred on
    // that width.
    job.paint(c.PicLogo, QPointF(L, T), QSizeF(7620, 810));
    c.lLOGODesc.Caption = title;
    job.setSize(c.lLOGODesc.FontSize);
    job.setBold(true);
    // Here the title is measured after bold is set, unlike compactHeader, which measures it
    // before.
    const double tw = job.textWidth(title);
    job.print(L + 7620 / 2.0 - tw / 2, T + 810 + 50, c.lLOGODesc.Caption);
    job.setBold(false);
    job.setSize(8);
    const QString product = productLine();
    job.setSize(6);
    const double pw = job.textWidth(product);
    // th6 is the title's height at 6 points, the size the product line is measured and printed at.
    const double th6 = job.textHeight(title);
    job.print(L + 7620 / 2.0 - pw / 2, T + 810 + th6 + 200, product);
    job.setSize(8);
    // Both heights here are taken at 8 points, the size restored just before. Example: T of 500
    // with heights of 90 each gives 500 + 810 + 200 + 180 = 1690.
    return T + 810 + 200 + job.textHeight(title) + job.textHeight(product);
}

// The header block of the elevation and double sheets, header at (hx, hy):
// measured before bold, rounded, the product line 75 below the title.
HeaderMeasure compactHeader(SheetJob& job, double hx, double hy, const QString& title)
{
    SheetCanvas& c = job.canvas();
    job.paint(c.PicLogo, QPointF(hx, hy), QSizeF(7620, 810));
    c.lLOGODesc.Caption = title;
    job.setSize(c.lLOGODesc.FontSize);
    HeaderMeasure m;
    // Heights and widths pass through SheetJob::whole before they place anything.
    m.th = SheetJob::whole(job.textHeight(title));
    const double tw = SheetJob::whole(job.textWidth(title));
    job.setBold(true);
    job.print(hx + 7620 / 2.0 - tw / 2, hy + 810 + 50, c.lLOGODesc.Caption);
    job.setBold(false);
    job.setSize(8);
    const QString product = productLine();
    job.setSize(6);
    m.ph = SheetJob::whole(job.textHeight(product));
    const double pw = SheetJob::whole(job.textWidth(product));
    job.print(hx + 7620 / 2.0 - pw / 2, hy + 810 + m.th + 75, product);
    job.setSize(8);
    // The measured title and product heights let the caller place what follows the header.
    return m;
}

// ---- The data block of the full sheets ---------------------------------------

void fillDataBlock(SheetCanvas& c, const Vehicle& v, const CrewTexts& crew, TurretFlags t,
                   const std::array<int, 6>& unprinted)
{
    // The indices are fixed label slots. Slots 0 to 4 and 6 to 19 hold the common rows, 20-21 and
    // 30-31 turret name and points pairs, 22 movement, 24 the name, 26 to 28 the crew and 29
    // turret tonnage. Slots 5, 23 and 25 are never written here.
    LabelArray& d = c.lVTOLData;
    const int16_t type = v.VhlType;
    d[0].Caption = QStringLiteral("Unit Type:");
    d[24].Caption = v.Name;
    d[1].Caption = QStringLiteral("Tonnage: ") + num(v.Tonnage);
    d[2].Caption = cruiseText(v);
    d[3].Caption = num(v.FlankSpeed);
    d[4].Caption = engineLine(v);
    d[6].Caption = QStringLiteral("Controls: ") + num(v.ControlTonnage);
    d[8].Caption = QStringLiteral("Power Amps: ") + num(v.PowerAmpTonnage);
    d[9].Caption = QStringLiteral("Heat Sinks: ") + num(v.HeatSinks);
    d[10].Caption = QStringLiteral("Internal Structure: ") + num(v.ISTonnage);
    d[12].Caption = armorTotalLine(v);
    d[13].Caption = armorLine(v, 0, v.FrontArmor);
    d[14].Caption = withUnprinted(num(v.FrontArmor), unprinted[0]);
    d[15].Caption = sidesLine(v, sidesName(v));
    d[16].Caption = withUnprinted(num(v.LeftArmor), unprinted[1]);
    d[17].Caption = withUnprinted(num(v.RightArmor), unprinted[2]);
    d[18].Caption = armorLine(v, 3, v.RearArmor);
    d[19].Caption = withUnprinted(num(v.RearArmor), unprinted[3]);
    d[26].Caption = QStringLiteral("Pilot Name: ") + crew.PilotName;
    d[27].Caption = QStringLiteral("Piloting Skill: ") + crew.PilotSkill;
    d[28].Caption = crewLine(v, crew);

    // Writes the name-and-tons line at e and the points, with any "(+n)", at e+1. loc also indexes
    // unprinted, so it must be a location from 0 to 5.
    auto turretArmor = [&](int e, int16_t loc, int16_t points) {
        d[e].Caption = armorLine(v, loc, points);
        d[e + 1].Caption = withUnprinted(num(points), unprinted[loc]);
    };
    // Sets the captions of slots this type does not use to empty, so those labels print nothing.
    auto clear = [&](std::initializer_list<int> elements) {
        for (int e : elements)
            d[e].Caption.clear();
    };

    if (type == kVTOL) {
        static const char* const rotor[] = {"Rotor: ", "Rotor (Dual): ", "Rotor (Coaxial): "};
        if (v.RotorConfig >= 0 && v.RotorConfig <= 2)
            d[7].Caption = QLatin1String(rotor[v.RotorConfig]) + num(v.LiftEqTonnage);
        d[11].Caption = QStringLiteral("Armor Tonnage: ") + num(v.ArmorTonnage);
        // A V.T.O.L.'s slots 20-21 show SecTurretArmor under location 5, the armor vtolPlan draws
        // as the rotor.
        turretArmor(20, 5, v.SecTurretArmor);
        d[22].Caption = QStringLiteral("Movement: V.T.O.L.");
        if (t.main) {
            d[29].Caption = QStringLiteral("Chin Turret: ") + num(v.TurretTonnage);
            turretArmor(30, 4, v.TurretArmor);
        } else {
            clear({29, 30, 31});
        }
        // Each special type returns here; the block below serves every other type.
        return;
    }
    if (type == kSubmarine) {
        d[7].Caption = QStringLiteral("Dive Equipment: ") + num(v.LiftEqTonnage);
        d[11].Caption = QStringLiteral("Armor Tonnage: ") + num(v.ArmorTonnage);
        d[22].Caption = QStringLiteral("Movement: Sub");
        if (t.main) {
            turretArmor(20, 4, v.TurretArmor);
            d[29].Caption = QStringLiteral("Turret: ") + num(v.TurretTonnage);
        } else {
            clear({20, 21, 29});
        }
        // The secondary turret's points print here although submarinePlan gives them no circles;
        // drawArmor counts them all as unprinted, so the text carries "(+n)".
        if (t.secondary)
            turretArmor(30, 5, v.SecTurretArmor);
        else
            clear({30, 31});
        return;
    }
    d[7].Caption = QStringLiteral("Lift Equipment: ") + num(v.LiftEqTonnage);
    d[11].Caption = QStringLiteral("Armor Tons: ") + num(v.ArmorTonnage);
    // Ground types write the turret rows whether or not there is a main turret.
    turretArmor(20, 4, v.TurretArmor);
    d[22].Caption = QStringLiteral("Movement: ") + zVehicleTypeName(type);
    if (t.secondary) {
        turretArmor(30, 5, v.SecTurretArmor);
        d[29].Caption = zArmorLocName(4, type) + QLatin1Char('/') + zArmorLocName(5, type) + QStringLiteral(": ")
            + num(v.TurretTonnage) + QLatin1Char('/') + num(v.SecTurretTonnage);
    } else {
        d[29].Caption = zArmorLocName(4, type) + QStringLiteral(": ") + num(v.TurretTonnage);
    }
}

void printDataBlock(SheetJob& job, QPointF origin)
{
    const LabelArray& d = job.canvas().lVTOLData;
    // Each label is placed with its own FontBold and a right bound that fieldRight works out from
    // kDataColumnRight and kFieldGap.
    for (size_t e = 0; e < d.size(); ++e)
        placeWithin(job, origin, d[e], d[e].FontBold, fieldRight(d, e, kDataColumnRight, kFieldGap));
    job.place(origin, job.canvas().lVTOLWeapDesc[0]);
    job.setBold(false);
}

// The elevation track beside the item rows: "Turn - Elev." at 6 points, the
// turn numbers 1 to 15 bold at 8 points.
void printTrack(SheetJob& job, const LabelArray& desc, const std::vector<QPointF>& origins)
{
    job.setSize(6);
    for (const QPointF& o : origins)
        job.placeAs(o, desc[1], false);
    job.setSize(8);
    // Labels 2 to 16 are the fifteen turn numbers; label 1 is the "Turn - Elev." heading, and
    // label 0 is not placed here.
    for (int k = 2; k <= 16; ++k)
        for (const QPointF& o : origins)
            job.placeAs(o, desc[k], true);
    job.setBold(false);
}

// ---- Armor diagrams --------------------------------------------------------------

Diagram groundDiagram(const Vehicle& v, TurretFlags t)
{
    // Hydrofoil and naval types share one diagram, whatever their turrets.
    if (v.VhlType == kHydrofoil || v.VhlType == kNaval)
        return {QStringLiteral("ad003.krp"), QSizeF(9870, 4965)};
    static const char* const none[] = {"ad111.krp", "ad121.krp", "ad131.krp"};
    static const char* const one[] = {"ad011.krp", "ad021.krp", "ad031.krp"};
    static const char* const two[] = {"ad211.krp", "ad221.krp", "ad231.krp"};
    // The type is clamped to 0 to 2 to index the tables, so any other type that reaches here uses
    // the first or last entry.
    const int k = std::clamp<int>(v.VhlType, 0, 2);
    if (!t.main)
        return {QLatin1String(none[k]), QSizeF(3585, 5505)};
    if (!t.secondary)
        return {QLatin1String(one[k]), QSizeF(3585, 5505)};
    return {QLatin1String(two[k]), QSizeF(3600, 5745)};
}

// A V.T.O.L.'s diagram: with its chin turret (whatever the secondary flag)
// or without.
Diagram vtolDiagram(TurretFlags t)
{
    return t.main ? Diagram{QStringLiteral("ad012.krp"), QSizeF(3465, 5715)}
                  : Diagram{QStringLiteral("ad002.krp"), QSizeF(3465, 5295)};
}

// Paints the armor diagram and the critical-hit pictures, then runs the
// circle steps (45, 55) and the critical-hit step (75) of a full sheet.
// Answers the armor points left without a circle.
std::array<int, 6> diagramCirclesCrits(SheetJob& j, const Vehicle& v, TurretFlags t, const Diagram& diagram,
                                       const FullSheetOrigins& o, const CirclePlan& plan, int isCount)
{
    SheetCanvas& c = j.canvas();
    j.paint(c.picArmor, o.armor, diagram.size);
    j.paint(c.picVTOLCritTable, o.table, QSizeF(3570, 2505));
    j.paint(c.picVTOLCritRes, o.results, QSizeF(3135, 2505));
    j.step(QStringLiteral("Plotting and printing internal structure..."), 45);
    drawInternal(j, plan, isCount, {o.armor});
    j.step(QStringLiteral("Plotting and printing armor..."), 55);
    const std::array<int, 6> unprinted = drawArmor(j, v, plan, {o.armor});
    // The unprinted-armor warning comes while progress still stands at 55, before the critical-hit
    // step.
    warnUnprinted(unprinted);
    j.step(QStringLiteral("Filling Crit Tables..."), 75);
    fillCrits(c, v, t);
    printCrits(j, o.table, o.results);
    // The counts go on to fillDataBlock, which adds them to the points texts as "(+n)".
    return unprinted;
}

// Tonnage divided by 10 in float, passed through zRoundUp; drawInternal uses this as the number of
// internal circle indices it tries.
int internalCount(const Vehicle& v) { return zRoundUp(float(v.Tonnage) / 10.0f); }

// Only the procedure name and closeProgressBeforeEnd are set; every other option keeps SheetJob's
// default.
SheetJob::Options options(const QString& procedure, bool closeProgressFirst)
{
    SheetJob::Options o;
    o.procedure = procedure;
    o.closeProgressBeforeEnd = closeProgressFirst;
    return o;
}

} // namespace korvath::printing::vsheet
