/*
 * Turns a Fighter into the texts and dot positions the fighter record sheet prints, without
 * drawing anything. fighterDataCaptions fills the data block's thirteen lines and the fuel figure.
 * structureDots and heatSinkDots lay out capped dot rows, and unprintedNote turns their overflow
 * into a " (+n)" suffix. fighterSlotTexts builds the weapon chart by passing the fighter's items
 * through the shared gCurFtrWeapon and gCurFtrCritSlot globals, so its calls must stay in order;
 * TGenFighterPrintWeapons wraps it to report a failure instead of throwing. fighterArmorPoints and
 * GetArmorDotCoord give the armor points and circle positions for each location.
 */
#include "printing/fighterblocks.h"

#include "core/errorreport.h"
#include "core/globals.h"
#include "core/numeric.h"
#include "fighter/fighter.h"
#include "fighter/fightercrit.h"

#include <stdexcept>

namespace korvath::printing {

namespace {

// The WpnType value that marks a catalogue entry as ammunition when the chart counts shots.
constexpr int16_t kAmmunition = 4;
constexpr double kDotStep = 135; // 9 sheet units

const QString kTargetingComputer = QStringLiteral("Targeting Computer");
const QString kFerroArmor = QStringLiteral("Ferro-Aluminum Armor");

QString num(long long v) { return QString::number(v); }

} // namespace

// ---- data block ------------------------------------------------------------

FighterDataCaptions fighterDataCaptions(const Fighter& ftr)
{
    FighterDataCaptions c;
    auto& d = c.data;
    d[0] = QStringLiteral("Type: ") + ftr.Name;
    d[1] = ftr.TechBase == 0 ? QStringLiteral("Technology: I.S. ") : QStringLiteral("Technology: Clan ");
    switch (ftr.FighterType) {
    case ftrtype::Conventional: d[1] += QStringLiteral(" Conventional Fighter"); break;
    case ftrtype::Aerospace: d[1] += QStringLiteral(" Aerospace Fighter"); break;
    case ftrtype::Omni: d[1] += QStringLiteral(" OmniFighter"); break;
    default: break;
    }
    // Configurations 0 to 5 each add a suffix to the type line; any other value leaves the name
    // bare.
    if (ftr.FighterType == ftrtype::Omni) {
        static const char* const suffix[] = {" - Base", " - Primary", " - A", " - B", " - C", " - D"};
        if (ftr.OmniCurrentConfig >= 0 && ftr.OmniCurrentConfig <= 5)
            d[0] += QString::fromLatin1(suffix[ftr.OmniCurrentConfig]);
    }
    d[2] = QStringLiteral("Thrust Rating: ") + num(ftr.CruiseSpeed);
    d[12] = QStringLiteral("Overthrust Rating: ") + num(ftr.FlankSpeed);
    d[3] = QStringLiteral("Structural Integrity: ") + num(ftr.SIRating);
    d[4] = QStringLiteral("Heat Sinks: ") + num(ftr.HeatSinks);
    // Double heat sinks (any nonzero type) show the doubled capacity in brackets, e.g. 10 sinks
    // print "Heat Sinks: 10 (20)".
    if (ftr.HeatSinkType != 0)
        d[4] += QStringLiteral(" (") + num(ck16(2LL * ftr.HeatSinks)) + QStringLiteral(")");
    d[5] = QStringLiteral("PILOT DATA");
    d[6] = QStringLiteral("Name: ") + QString(39, QLatin1Char('_'));
    d[7] = QStringLiteral("Gunnery Skill: ") + QString(30, QLatin1Char('_'));
    d[8] = QStringLiteral("Pilot Skill: ") + QString(32, QLatin1Char('_'));
    d[9] = QStringLiteral("Hits Taken:");
    d[10] = QStringLiteral("(3)  (5)  (7)  (10)  (11)   (Dead)");
    d[11] = QStringLiteral("Tonnage: ") + num(ftr.Tonnage);
    // Aerospace fighters carry half the fuel points per ton of the others.
    c.fuel = num(ck16(static_cast<long long>(ftr.FuelTonnage) * (ftr.FighterType == ftrtype::Aerospace ? 15 : 30)));
    return c;
}

DotRow structureDots(int siRating, QPointF first)
{
    DotRow row;
    // A negative rating draws nothing, and points past the cap are only counted, e.g. rating 40
    // gives 31 dots 135 twips apart and 9 unprinted.
    const int n = std::max(siRating, 0);
    const int drawn = std::min(n, kStructureDotCap);
    for (int k = 0; k < drawn; ++k)
        row.centres.push_back(first + QPointF(kDotStep * k, 0));
    row.unprinted = n - drawn;
    return row;
}

int heatSinkDotCount(const Fighter& ftr)
{
    return ftr.HeatSinkType == 0 ? ftr.HeatSinks : ck16(2LL * ftr.HeatSinks);
}

DotRow heatSinkDots(int count, QPointF first)
{
    DotRow row;
    const int n = std::max(count, 0);
    const int drawn = std::min(n, kHeatSinkDotCap);
    double rowY = first.y();
    for (int i = 0; i < drawn; ++i) {
        // Dot i goes in column i mod 10, and each new row starts again at first.x().
        const int column = i % kHeatSinkDotsPerRow;
        if (i > 0 && column == 0)
            rowY = first.y() + (i + 1) * 15.0; // 165, 315, 465, ... below the first row
        row.centres.push_back(QPointF(first.x() + kDotStep * column, rowY));
    }
    row.unprinted = n - drawn;
    return row;
}

QString unprintedNote(int n)
{
    return n > 0 ? QStringLiteral(" (+") + num(n) + QStringLiteral(")") : QString();
}

// ---- weapon chart ------------------------------------------------------------

std::array<QStringList, 4> fighterSlotTexts(const Fighter& ftr)
{
    std::array<QStringList, 4> texts;
    // Every slot starts with the empty text, so untouched slots print dashes and each list holds
    // its location's slot count.
    for (int16_t loc = 0; loc < 4; ++loc)
        for (int k = 0; k < FighterCrit::slotCount(loc); ++k)
            texts[static_cast<size_t>(loc)].append(kEmptySlotText);

    // Gather the items slot by slot; a slot holds one item or a stack of one
    // ammunition.
    FighterCrit crit;
    const int16_t count = ftr.WeaponCount();
    for (int16_t n = 0; n < count; ++n) {
        // Sets gCurFtrWeapon to item n and returns its position, which is stored with the item in
        // its slot.
        const int16_t position = ftr.SetFighterWeaponGlobal(n);
        const FtrWeaponEntry e = gCurFtrWeapon;
        if (e.Location == ftrloc::Unallocated || e.Location == ftrloc::Internal)
            continue;
        if (FighterCrit::slotCount(e.Location) == 0)
            throw std::out_of_range("item location outside the chart");
        // SetCritGlobal loads this slot into gCurFtrCritSlot, add appends the item to that global,
        // and SetCritStatus is then called for the same slot; in another order the item would land
        // in whatever slot the global last held.
        crit.SetCritGlobal(e.Location, e.CritSlot); // throws for a slot outside the location
        gCurFtrCritSlot.add(e.Instance, e.WeaponIdx, position);
        crit.SetCritStatus(e.Location, e.CritSlot);
    }

    for (int16_t loc = 0; loc < 4; ++loc)
        for (int16_t k = 0; k < FighterCrit::slotCount(loc); ++k) {
            // Second pass: reads each slot back and names it after its first item.
            crit.SetCritGlobal(loc, k);
            const FtrCritSlot s = gCurFtrCritSlot;
            if (s.isEmpty())
                continue;
            ftr.SetFighterWeaponIdxGlobal(s.Items.front());
            const int16_t w = gCurFtrWeapon.WeaponIdx;
            if (!validWeapon(w))
                throw std::out_of_range("weapon number outside the catalogue");
            const WeaponRec& rec = gWeapons[static_cast<size_t>(w)];
            QString t = rec.Name;
            const long long stacked = static_cast<long long>(s.Seqs.size());
            // Two or more stacked entries print the combined shots, e.g. three stacks of 10 shots
            // give "(30)"; a single ammunition entry prints its own shots, and any other single
            // item prints no count.
            if (stacked >= 2)
                t += QStringLiteral(" (") + num(ck32(rec.Shots * stacked)) + QStringLiteral(")");
            else if (rec.WpnType == kAmmunition)
                t += QStringLiteral(" (") + num(rec.Shots) + QStringLiteral(")");
            texts[static_cast<size_t>(loc)][k] = t;
        }

    // The fixed lines: items are never allocated into them. A computer in a
    // wing of a ferro-aluminum fighter shares the wing's first line with the
    // armor rather than vanish under it.
    const bool ferro = ftr.ArmorType == 1;
    if (ftr.HasTC != 0) {
        if (FighterCrit::slotCount(ftr.TCLocation) == 0)
            throw std::out_of_range("targeting computer location outside the chart");
        texts[static_cast<size_t>(ftr.TCLocation)][0] = kTargetingComputer;
    }
    if (ferro) {
        for (int16_t wing : {ftrloc::LeftWing, ftrloc::RightWing}) {
            const bool computerHere = ftr.HasTC != 0 && ftr.TCLocation == wing;
            texts[static_cast<size_t>(wing)][0] =
                computerHere ? kFerroArmor + QStringLiteral(" / ") + kTargetingComputer : kFerroArmor;
            texts[static_cast<size_t>(wing)][1] = kFerroArmor;
        }
    }
    return texts;
}

bool TGenFighterPrintWeapons(const Fighter& ftr, std::array<QStringList, 4>& texts)
{
    try {
        // texts is assigned only when fighterSlotTexts returns, so on a failure the caller's array
        // is left as it was.
        texts = fighterSlotTexts(ftr);
        return true;
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("TGenFighterPrintWeapons"), kTrue, kTrue, fighterErrorInfo(e));
        return false;
    }
}

// ---- armor circles -------------------------------------------------------------

int16_t fighterArmorPoints(const Fighter& ftr, int location)
{
    // Any location outside 0 to 5 counts as having no armor.
    switch (location) {
    case 0: return ftr.FrontArmor;
    case 1: return ftr.LeftArmor;
    case 2: return ftr.RightArmor;
    case 3: return ftr.FuselageArmor;
    case 4: return ftr.CPArmor;
    case 5: return ftr.EngineArmor;
    default: return 0;
    }
}

QString GetArmorDotCoord(int16_t location, int16_t dot)
{
    if (location < 0 || location > 5 || dot < 0)
        return {};
    const auto& list = kFighterArmorDots[static_cast<size_t>(location)];
    if (static_cast<size_t>(dot) >= list.size())
        return {};
    return num(list[static_cast<size_t>(dot)].x) + QLatin1Char(',') + num(list[static_cast<size_t>(dot)].y);
}

} // namespace korvath::printing
