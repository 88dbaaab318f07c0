// Prices of a fighter part by part, item by item and in total, and its
// maximum damage by range. Prices are 32-bit whole numbers; products of
// design values are formed in 64 bits (an engine rating times the tonnage
// leaves the 16-bit range for heavy fighters) and a price that leaves the
// 32-bit range is a failure.
#include "fighter/fightercost.h"

#include "fighter/ftrtext.h"

#include "core/globals.h"
#include "core/names.h"
#include "core/numbertext.h"
#include "core/numeric.h"
#include "core/rules.h"

#include <algorithm>

namespace korvath {

namespace {

constexpr int16_t kEquipment = 3;
constexpr int16_t kAmmunition = 4;

// The live items of the working list in list order, with their catalogue
// entries; items whose number the catalogue does not hold are left out.
template <typename Fn> void forEachItem(const Fighter& ftr, Fn fn)
{
    const int16_t count = ftr.WeaponCount();
    for (int16_t i = 0; i < count; ++i) {
        ftr.SetFighterWeaponGlobal(i);
        const FtrWeaponEntry e = gCurFtrWeapon;
        if (validWeapon(e.WeaponIdx))
            fn(e, gWeapons[static_cast<size_t>(e.WeaponIdx)]);
    }
}

int32_t addPrice(int32_t a, long long b) { return ck32(static_cast<long long>(a) + b); }

void addPart(FighterCostReport& r, int32_t& subtotal, const QString& text, int32_t price)
{
    r.parts.push_back({text, price});
    subtotal = addPrice(subtotal, price);
}

int32_t readWhole(const QString& text) { return toInt32(zReadNumber(text).value_or(0.0)); }

// The multiplier, the parts subtotal and the total. The multiplier is a
// single-precision quotient widened (5 tons show 1.02500000037253), and the
// total is computed from the texts as written.
void finishParts(const Fighter& ftr, FighterCostReport& r, int32_t partsSubtotal)
{
    const double m = 1.0 + f32Quot(ftr.Tonnage, 200);
    r.multiplier = QStringLiteral("x ") + zNumberText(m);
    r.partsSubtotal = QString::number(partsSubtotal);
    const double mBack = zReadNumber(r.multiplier.mid(1)).value_or(0.0);
    const int32_t s = ck32(static_cast<long long>(readWhole(r.partsSubtotal)) + readWhole(r.weapSubtotal)
                           + readWhole(r.ammoSubtotal));
    r.totalCost = QString::number(toInt32(mBack * s));
}

void partsCaptions(FighterCostReport& r)
{
    r.damagePerTonCaption = QStringLiteral("Damage per ton of fighter:");
    r.costCaption = QStringLiteral("Fighter Cost:");
    r.combatValueVisible = false;
}

// Grows the chart to slots 0..last; new slots are empty (0).
void growChart(std::vector<int16_t>& chart, int last)
{
    if (static_cast<int>(chart.size()) - 1 < last)
        chart.resize(static_cast<size_t>(last) + 1, 0);
}

// Adds d to ranges lo..hi; range r is slot r - 1, and ranges below 1 have no
// slot.
void addRanges(std::vector<int16_t>& chart, int lo, int hi, int16_t d)
{
    for (int r = std::max(lo, 1); r <= hi; ++r)
        chart[static_cast<size_t>(r - 1)] = ck16(static_cast<long long>(chart[static_cast<size_t>(r - 1)]) + d);
}

QString perTon(double v) { return zNumberText(v) + QStringLiteral(" points / ton"); }

} // namespace

ConvPartsTexts zConvPartsTexts(const Fighter& ftr)
{
    return {zEngineTypeName(ftr.EngineType),
            ftr.ArmorType == 0 ? QStringLiteral("Normal") : QStringLiteral("Ferro-Aluminum"),
            zNumberText(ftr.ArmorTonnage)};
}

void zGenWeapCost(const Fighter& ftr, FighterCostReport& r)
{
    struct Group {
        int16_t count;
        int16_t weaponIdx;
        int32_t unitPrice;
    };
    std::vector<Group> groups;
    forEachItem(ftr, [&](const FtrWeaponEntry& e, const WeaponRec& c) {
        for (Group& g : groups) {
            if (g.weaponIdx == e.WeaponIdx) {
                g.count = ck16(g.count + 1);
                return;
            }
        }
        groups.push_back({1, e.WeaponIdx, c.Cost == -1 ? 0 : c.Cost});
    });
    if (groups.empty())
        return;

    int32_t w = 0;
    int32_t a = 0;
    for (const Group& g : groups) {
        const WeaponRec& c = gWeapons[static_cast<size_t>(g.weaponIdx)];
        CostRow row{QStringLiteral("(") + QString::number(g.count) + QStringLiteral(") ") + c.Name,
                    ck32(static_cast<long long>(g.unitPrice) * g.count)};
        if (c.WpnType == kAmmunition) {
            a = addPrice(a, row.price);
            r.ammo.push_back(row);
        } else {
            w = addPrice(w, row.price);
            r.weapons.push_back(row);
        }
    }
    r.weapSubtotal = QString::number(w);
    r.ammoSubtotal = QString::number(a);
}

void zGenAeroPartsCost(const Fighter& ftr, FighterCostReport& r)
{
    partsCaptions(r);
    int32_t p = 0;

    const long long ratingTons = static_cast<long long>(ftr.EngineRating) * ftr.Tonnage;
    const bool xl = ftr.EngineType == kEngineFusionXL;
    addPart(r, p,
            QString::number(ftr.EngineRating) + QStringLiteral(" power rated ")
                + (ftr.EngineType == kEngineFusion ? QStringLiteral("fusion power plant")
                   : xl                            ? QStringLiteral("fusion XL power plant")
                                                   : QString()),
            ftr.EngineType == kEngineFusion || xl ? toInt32(ratingTons * (xl ? 20000.0 : 5000.0) / 75) : 0);
    addPart(r, p, QStringLiteral("Cockpit"), 200000);
    addPart(r, p, QStringLiteral("Structural Integrity"), ck32(static_cast<long long>(ftr.SIRating) * 50000));
    const bool single = ftr.HeatSinkType == 0;
    addPart(r, p,
            QString::number(ftr.HeatSinks) + (single ? QStringLiteral(" heat sinks") : QStringLiteral(" double heat sinks")),
            single ? ck32((static_cast<long long>(ftr.HeatSinks) - 10) * 2000)
                   : ck32(static_cast<long long>(ftr.HeatSinks) * 6000));
    const bool normal = ftr.ArmorType == 0;
    addPart(r, p,
            zNumberText(ftr.ArmorTonnage) + QStringLiteral(" tons armor (")
                + (normal ? QStringLiteral("normal)") : ftr.ArmorType == 1 ? QStringLiteral("ferro)") : QString()),
            toInt32(ftr.ArmorTonnage * (normal ? 20000 : 10000)));
    addPart(r, p, QStringLiteral("Sensors"), ck32(static_cast<long long>(ftr.Tonnage) * 2000));
    addPart(r, p, QStringLiteral("Life Support"), 50000);
    if (ftr.isOmni()) {
        const long long all = static_cast<long long>(p) + readWhole(r.weapSubtotal) + readWhole(r.ammoSubtotal);
        addPart(r, p, QStringLiteral("OmniFighter Conversion"), toInt32(static_cast<double>(ck32(all)) * 0.25));
    }
    finishParts(ftr, r, p);
}

void zGenConvPartsCost(const Fighter& ftr, const ConvPartsTexts& texts, FighterCostReport& r)
{
    partsCaptions(r);
    int32_t p = 0;

    const long long rating = static_cast<long long>(ftr.CruiseSpeed) * ftr.Tonnage;
    const double f = ftr.EngineType == kEngineICE ? 1250 : ftr.EngineType == kEngineFusion ? 5000 : 20000;
    addPart(r, p,
            QString::number(rating) + QStringLiteral(" power rated ") + texts.engineType + QStringLiteral(" power plant"),
            toInt32(static_cast<double>(rating) * f * wholeNumber(ftr.EngineTonnage) / 75));
    addPart(r, p, QStringLiteral("Avionics"), ck32(static_cast<long long>(ftr.Tonnage) * 4000));
    addPart(r, p, QStringLiteral("Structural Integrity"), ck32(static_cast<long long>(ftr.SIRating) * 4000));
    if (ftr.HeatSinks > 0) {
        const long long hs = ftr.EngineType == kEngineICE ? ftr.HeatSinks : ftr.HeatSinks - 10;
        addPart(r, p, QString::number(ftr.HeatSinks) + QStringLiteral(" heat sinks"), ck32(hs * 2000));
    }
    addPart(r, p,
            texts.armorTonnage + QStringLiteral(" tons armor (") + texts.armorType + QStringLiteral(")"),
            toInt32(wholeNumber(ftr.ArmorTonnage) * (ftr.ArmorType == 0 ? 10000 : 20000)));
    finishParts(ftr, r, p);
}

void zGenDamageReport(const Fighter& ftr, FighterCostReport& r)
{
    std::vector<int16_t> chart(1, 0);
    double weaponTons = 0.0;
    forEachItem(ftr, [&](const FtrWeaponEntry&, const WeaponRec& c) {
        const int16_t d = c.TotalDamage == -1 ? c.Damage : c.TotalDamage;
        if (c.RangeUnit == QLatin1String("Map")) {
            // Artillery reaches every range of the chart.
            growChart(chart, 42);
            addRanges(chart, 1, 43, d);
        } else if (c.Damage >= 1 && d >= 1) {
            // Each bracket first grows the chart to one slot past its end,
            // so the slot after the longest range stays empty.
            const int brackets[3][2] = {{1, c.ShortRange}, {c.ShortRange + 1, c.MedRange}, {c.MedRange + 1, c.LongRange}};
            for (const auto& b : brackets) {
                growChart(chart, b[1]);
                addRanges(chart, b[0], b[1], d);
            }
        }
        if (c.WpnType != kEquipment && c.WpnType != kAmmunition)
            weaponTons += c.Tonnage;
    });

    // Runs of equal damage, capped at 100; a negative sum draws as 0.
    r.bars.clear();
    for (size_t s = 0; s < chart.size(); ++s) {
        const int16_t v = std::clamp<int16_t>(chart[s], 0, 100);
        if (!r.bars.empty() && r.bars.back().value == v) {
            r.bars.back().lastSlot = static_cast<int>(s);
            continue;
        }
        DamageBar b;
        b.value = v;
        b.firstSlot = b.lastSlot = static_cast<int>(s);
        r.bars.push_back(b);
    }
    for (DamageBar& b : r.bars) {
        b.left = 720 + 120 * b.firstSlot;
        b.width = 120 * (b.lastSlot - b.firstSlot + 1);
        b.height = 18 * b.value;
        b.top = 2160 - b.height;
        b.color = zDamageColor(b.value);
    }

    // Damage at range 1, before the cap.
    const double d1 = chart[0];
    r.damagePerTonUnit = perTon(ftr.Tonnage != 0 ? zRoundTenth(d1 / ftr.Tonnage) : 0.0);
    r.damagePerTonWeapons = weaponTons > 0 ? perTon(zRoundTenth(d1 / weaponTons)) : QStringLiteral("0 points / ton");
}

FighterCostReport zFighterCostReport(const Fighter& ftr, const ConvPartsTexts& texts)
{
    FighterCostReport r;
    zGenDamageReport(ftr, r);
    zGenWeapCost(ftr, r);
    if (ftr.isConventional())
        zGenConvPartsCost(ftr, texts, r);
    else
        zGenAeroPartsCost(ftr, r);
    return r;
}

FighterCostReport zFighterCostReport(const Fighter& ftr) { return zFighterCostReport(ftr, zConvPartsTexts(ftr)); }

} // namespace korvath
