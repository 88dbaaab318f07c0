/*
 * Holds the fighter editor's rules that need no widget: reading and correcting typed numbers, list
 * texts and their index-to-code mappings, armor spinner limits, the catalogue filter, tree keys,
 * and the refusals for removing, locking and saving. Most functions only read their arguments;
 * takeBaseWorkingValues writes an omni fighter's working values, itemInFerroSlot moves the global
 * current-weapon selection, and showRefusal shows a prompt. Checks return a Refusal or nothing,
 * the first failing check winning, and the window decides when to show one.
 */
#include "fighter/editorrules.h"

#include "fighter/ftrtext.h"

#include "core/cp1252.h"
#include "core/globals.h"
#include "core/numbertext.h"
#include "core/numeric.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace korvath::ftredit {

namespace {

// A text as a number, the way a numeric text box is read: blanks around it
// are allowed, the decimal separator of the program's locale or a point.
std::optional<double> numberOf(const QString& text)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    // The locale reading is tried first and the C locale only when it fails, so a point is
    // accepted as the separator under any program locale.
    if (const auto v = zReadNumber(t))
        return v;
    return zReadNumber(t, QLocale::c());
}

Refusal refusal(UserPrompt::Icon icon, const char* title, const char* text)
{
    return Refusal{icon, QString::fromLatin1(title), QString::fromLatin1(text)};
}

bool inFerroSlot(const FtrWeaponEntry& e)
{
    // Only a live entry counts, and only in slot 0 or 1 of either wing; any other location never
    // does.
    return e.live() && (e.Location == ftrloc::LeftWing || e.Location == ftrloc::RightWing)
        && (e.CritSlot == 0 || e.CritSlot == 1);
}

} // namespace

int16_t maxTonnage(int16_t fighterType)
{
    return fighterType == ftrtype::Conventional ? 50 : 100;
}

int thrustCorrection(int16_t engineRating)
{
    // The bounds are inclusive, so ratings 5 and 400 give 0, while 410 gives -1 and the editor
    // steps the thrust once and checks again.
    if (engineRating < kMinRating)
        return 1;
    if (engineRating > kMaxRating)
        return -1;
    return 0;
}

TextCorrection zCheckTextBox(const QString& text, int wMin, int wMax, bool wKillLeadZero)
{
    TextCorrection out{text, false};
    const std::optional<double> v = numberOf(text);
    if (!v) {
        out = {QString::number(wMin), true};
    } else if (*v > wMax) {
        out = {QString::number(wMax), true};
    } else if (*v < wMin) {
        out = {QString::number(wMin), true};
    }
    // Example with wMin 1, wMax 30: "007" is in range and loses its zeros to "7" without a beep;
    // with wMin 0, "000" shrinks to "0", which is then replaced by wMin.
    if (wKillLeadZero) {
        for (;;) {
            if (out.text.isEmpty()) {
                out.text = QString::number(wMin);
                break;
            }
            if (!out.text.startsWith(QLatin1Char('0')))
                break;
            if (out.text == QLatin1String("0")) {
                out.text = QString::number(wMin);
                break;
            }
            // Strips one zero per pass; the loop ends at the first non-zero character or at a lone
            // "0".
            out.text.remove(0, 1);
        }
    }
    return out;
}

TextCorrection correctTonnageText(const QString& text, int16_t maxTons)
{
    TextCorrection out = zCheckTextBox(text, kMinTonnage, maxTons, true);
    // The multiple-of-5 test runs on the already clamped text, through textValue's rounding: "23"
    // becomes "5" with a beep, while "120" with maxTons 100 is clamped to "100" and kept.
    if (textValue(out.text) % kTonnageStep != 0)
        out = {QString::number(kMinTonnage), true};
    return out;
}

TextCorrection correctThrustText(const QString& text)
{
    return zCheckTextBox(text, kMinThrust, kMaxThrustTyped, true);
}

int textValue(const QString& text)
{
    const std::optional<double> v = numberOf(text);
    if (!v)
        return 0;
    // nearbyint uses the current rounding mode, by default to nearest with halves to even: 2.5
    // gives 2, 3.5 gives 4.
    const double r = std::nearbyint(*v);
    // A value beyond int's range gives 0, like an unreadable text, instead of a conversion the
    // language leaves undefined.
    if (r > std::numeric_limits<int>::max() || r < std::numeric_limits<int>::min())
        return 0;
    return static_cast<int>(r);
}

QStringList engineTypeNames(int16_t fighterType, int16_t techLevel)
{
    QStringList names;
    if (fighterType == ftrtype::Conventional)
        names << QStringLiteral("I.C.E.");
    names << QStringLiteral("Fusion");
    if (techLevel > 1)
        names << QStringLiteral("Fusion XL");
    return names;
}

int16_t engineTypeOfIndex(int16_t fighterType, int index)
{
    // Only the conventional list holds "I.C.E.", so for every fighter type the codes line up as 0
    // I.C.E., 1 Fusion, 2 Fusion XL.
    return static_cast<int16_t>(fighterType == ftrtype::Conventional ? index : index + 1);
}

int engineIndexOfType(int16_t fighterType, int16_t engineType)
{
    const int index = fighterType == ftrtype::Conventional ? engineType : engineType - 1;
    // An aerospace or omni fighter asked for code 0 gives index -1, since its list has no I.C.E.
    // entry.
    return index >= 0 ? index : -1;
}

QStringList armorTypeNames(int16_t techLevel)
{
    QStringList names{QStringLiteral("Normal")};
    if (techLevel > 1)
        names << QStringLiteral("Ferro-Aluminum");
    return names;
}

QStringList tcLocationNames()
{
    return {QStringLiteral("Nose"), QStringLiteral("Left Wing"), QStringLiteral("Right Wing"), QStringLiteral("Rear")};
}

QStringList omniConfigNames()
{
    return {QStringLiteral("Base"),  QStringLiteral("Primary"), QStringLiteral("Alpha"),
            QStringLiteral("Beta"),  QStringLiteral("Charlie"), QStringLiteral("Delta")};
}

QString fighterTypeText(int16_t fighterType)
{
    switch (fighterType) {
    case ftrtype::Conventional:
        return QStringLiteral("Conventional Fighter");
    case ftrtype::Aerospace:
        return QStringLiteral("Aerospace Fighter");
    case ftrtype::Omni:
        return QStringLiteral("Omni-Fighter");
    default:
        return {};
    }
}

void applySetupDefaults(Fighter& ftr)
{
    // Index 0 of the engine list is I.C.E. for a conventional fighter and Fusion for the others; a
    // conventional fighter's heat sinks are left as they are.
    ftr.SetEngineType(engineTypeOfIndex(ftr.FighterType, 0));
    if (!ftr.isConventional())
        ftr.SetHeatSinks(kMinHeatSinks);
}

void takeBaseWorkingValues(Fighter& ftr)
{
    // Only an omni fighter standing on configuration 0 is touched; any other fighter or
    // configuration returns unchanged.
    if (!ftr.isOmni() || ftr.OmniCurrentConfig != 0)
        return;
    ftr.HasTC = ftr.GetOmniData(0, 0);
    ftr.TCLocation = ftr.GetOmniData(1, 0);
    ftr.FuelTonnage = ftr.GetOmniData(4, 0);
    ftr.HeatSinks = ftr.GetOmniData(5, 0);
    ftr.HeatSinkTonnage = ftr.GetOmniData(6, 0);
    ftr.WeaponHeat = ftr.GetOmniData(2, 0);
    ftr.WeaponTonnage = ftr.GetOmniData2(7, 0);
    ftr.TCTonnage = ftr.GetOmniData2(8, 0);
    ftr.TotalTonnage = ftr.GetOmniData2(9, 0);
    ftr.FreeTonnage = ftr.GetOmniData2(10, 0);
    const int16_t n = ftr.WeaponCount(0);
    // The size passed is one less than the base's entry count; each base entry is made current
    // with SetFighterWeaponGlobal before UpdateWeapon is called with the same index.
    ftr.SetWeaponsArraySize(static_cast<int16_t>(n - 1));
    for (int16_t i = 0; i < n; ++i) {
        ftr.SetFighterWeaponGlobal(i, 0);
        ftr.UpdateWeapon(i);
    }
}

int16_t armorLocPoints(const Fighter& ftr, int loc)
{
    switch (loc) {
    case 0:
        return ftr.FrontArmor;
    case 1:
        return ftr.LeftArmor;
    case 2:
        return ftr.RightArmor;
    case 3:
        return ftr.FuselageArmor;
    case 4:
        return ftr.CPArmor;
    case 5:
        return ftr.EngineArmor;
    default:
        return 0;
    }
}

int16_t armorLocMinimum(int16_t fighterType, int loc)
{
    return (loc == 4 && fighterType != ftrtype::Conventional) ? kCockpitFreePoints : 0;
}

int mirroredWing(int loc)
{
    if (loc == 1)
        return 2;
    if (loc == 2)
        return 1;
    return -1;
}

int armorRemaining(const Fighter& ftr)
{
    // Example: 80 armor points with 86 allocated gives -6.
    return int{ftr.ArmorPoints} - int{ftr.ArmorAllocated};
}

QString armorAllocatedText(const Fighter& ftr)
{
    // Example: 24 allocated on an aerospace fighter shows "24 + 10"; the free points are added to
    // the text only.
    QString text = QString::number(ftr.ArmorAllocated);
    if (!ftr.isConventional())
        text += QStringLiteral(" + ") + QString::number(kCockpitFreePoints);
    return text;
}

std::array<std::optional<int16_t>, kArmorLocations>
armorUpperLimits(const std::array<int, kArmorLocations>& current, int remaining)
{
    // Example: current {20, 10, 10, 30, 10, 5} with 9 remaining gives nose 29, fuselage 39, engine
    // 14, cockpit 19 and each wing 10 + nearbyint(4.5) = 14; with -3 remaining a wing's limit
    // drops below its value.
    std::array<std::optional<int16_t>, kArmorLocations> limits{};
    auto limit = [&](int loc, double add) {
        try {
            limits[static_cast<size_t>(loc)] = ck16(static_cast<long long>(current[static_cast<size_t>(loc)])
                                                    + static_cast<long long>(std::nearbyint(add)));
        } catch (const RangeError&) {
            // left out: the spinner keeps the limit it has
        }
    };
    // The order of the original refresh: nose, fuselage, engine, cockpit,
    // then the right and the left wing.
    for (int loc : {0, 3, 5, 4})
        limit(loc, remaining);
    for (int loc : {2, 1})
        limit(loc, remaining / 2.0);
    return limits;
}

bool offeredToFighter(const WeaponRec& w, int16_t techBase, int16_t techLevel, const std::array<bool, 5>& show)
{
    if (w.TechBase != techBase || w.TechLevel > techLevel)
        return false;
    if (w.Restriction != 0 && w.Restriction != 3)
        return false;
    // A category outside 0 to 4 is refused before it is used as an index into show.
    if (w.WpnType < 0 || w.WpnType >= static_cast<int16_t>(show.size()))
        return false;
    return show[static_cast<size_t>(w.WpnType)];
}

QStringList categoryNodeNames()
{
    return {QStringLiteral("Energy Weapons"), QStringLiteral("Ballistic Weapons"), QStringLiteral("Missile Weapons"),
            QStringLiteral("Equipment"), QStringLiteral("Ammunition")};
}

QString availKey(int16_t weaponIdx)
{
    return QStringLiteral("w") + QString::number(weaponIdx);
}

namespace {
std::optional<int16_t> number16(QStringView digits)
{
    bool ok = false;
    const int v = digits.toInt(&ok);
    if (!ok || v < INT16_MIN || v > INT16_MAX)
        return std::nullopt;
    return static_cast<int16_t>(v);
}
} // namespace

std::optional<int16_t> parseAvailKey(const QString& key)
{
    if (!key.startsWith(QLatin1Char('w')))
        return std::nullopt;
    // "w17" gives 17; "w" and "w17-2" give nothing, since the rest must be one whole number, so a
    // copy's key is never read as a catalogue key.
    return number16(QStringView(key).mid(1));
}

std::optional<std::pair<int16_t, int16_t>> parseSelectedKey(const QString& key)
{
    if (!key.startsWith(QLatin1Char('w')))
        return std::nullopt;
    // The key is split at the first dash: "w17-2" gives (17, 2), while "w-2" or "w17-" leaves an
    // empty part and gives nothing.
    const qsizetype dash = key.indexOf(QLatin1Char('-'));
    if (dash < 0)
        return std::nullopt;
    const auto w = number16(QStringView(key).mid(1, dash - 1));
    const auto k = number16(QStringView(key).mid(dash + 1));
    if (!w || !k)
        return std::nullopt;
    return std::make_pair(*w, *k);
}

void showRefusal(const Refusal& r)
{
    prompt().message(r.icon, r.title, r.text);
}

std::optional<Refusal> removeRefusal(const Fighter& ftr, int16_t weaponIdx, int16_t instance)
{
    // Refused only on an omni fighter outside configuration 0, and only when CheckValidRemove says
    // no; any other removal is allowed.
    if (ftr.isOmni() && ftr.OmniCurrentConfig != 0 && !ftr.CheckValidRemove(weaponIdx, instance))
        return refusal(UserPrompt::Icon::Information, "Unable to remove weapon",
                       "You may not remove this weapon since it is part of the base omni configuration.");
    return std::nullopt;
}

bool itemInFerroSlot(const Fighter& ftr)
{
    // Only armor type 1 is checked; any other type answers false without touching the selection.
    if (ftr.ArmorType != 1)
        return false;
    auto listHasOne = [&](OmniConfig config) {
        const int16_t n = ftr.WeaponCount(config);
        for (int16_t i = 0; i < n; ++i) {
            ftr.SetFighterWeaponGlobal(i, config);
            if (inFerroSlot(gCurFtrWeapon))
                return true;
        }
        return false;
    };
    // Though ftr is const, the search moves the global current weapon. It reads the working list
    // first, then an omni fighter's configurations 0 to kOmniConfigs - 1, and stops at the first
    // hit.
    if (listHasOne(std::nullopt))
        return true;
    if (ftr.isOmni())
        for (int16_t c = 0; c < kOmniConfigs; ++c)
            if (listHasOne(c))
                return true;
    return false;
}

std::optional<Refusal> extraLockRefusal(const Fighter& ftr)
{
    const int remaining = armorRemaining(ftr);
    // Negative free tonnage and armor still to place are left to the model's lock, which refuses
    // them first, so past here remaining is 0 or less. With 0 remaining and an unallocated item,
    // the answer is again nothing.
    if (ftr.FreeTonnage < 0 || remaining >= 1)
        return std::nullopt;
    if (remaining < 0)
        return refusal(UserPrompt::Icon::Critical, "Armor over-allocated",
                       "You have allocated more armor than this fighter carries. You must correct this before "
                       "locking the base configuration.");
    if (ftr.WcUnallocatedWeapons() >= 1)
        return std::nullopt;
    if (itemInFerroSlot(ftr))
        return refusal(UserPrompt::Icon::Critical, "Ferro-Aluminum Armor",
                       "There are weapons and equipment in the critical slots that the ferro-aluminum armor takes. "
                       "You must allocate these elsewhere before locking the base configuration.");
    return std::nullopt;
}

bool isOverweight(const Fighter& ftr)
{
    // Example: a total of 50.0000004 tons on a 50-ton fighter is not overweight; 50.001 is.
    return ftr.TotalTonnage - ftr.Tonnage > 1e-6;
}

std::optional<Refusal> saveRefusal(const Fighter& ftr, const QString& name)
{
    using Icon = UserPrompt::Icon;
    // The checks run in this order and the first failure is returned, so a nameless overweight
    // fighter is refused for its name.
    if (name.isEmpty())
        return refusal(Icon::Critical, "No name", "You must supply a name for this fighter!");
    // The record keeps the name in Windows-1252; a character without a form
    // there would be stored as "?" while the editor showed it, and a control
    // character would show garbled in every list.
    if (const QStringList unstorable = nameRefusedCharacters(name); !unstorable.isEmpty())
        return Refusal{Icon::Critical, QStringLiteral("Invalid name"),
                       QStringLiteral("The name of this fighter contains characters that cannot be stored in the "
                                      "database: ")
                           + cp1252CharacterNames(unstorable) + QStringLiteral(". Please remove them before saving.")};
    if (isOverweight(ftr))
        return Refusal{Icon::Information, QStringLiteral("Overweight"),
                       QStringLiteral("This fighter is overweight by ") + zNumberText(ftr.TotalTonnage - ftr.Tonnage)
                           + QStringLiteral(" tons.")};
    if (ftr.isOmni() && !ftr.OmniCheckTonnages())
        return refusal(Icon::Critical, "Overweight",
                       "One of the omni configurations is overweight. You cannot save this fighter until all "
                       "configurations are legal designs.");
    // Together with the next check, the armor must be placed exactly: a difference either way
    // refuses the save.
    if (ftr.ArmorAllocated < ftr.ArmorPoints)
        return refusal(Icon::Information, "Armor remaining",
                       "You have not allocated all of your armor. Please do so before saving.");
    if (ftr.ArmorAllocated > ftr.ArmorPoints)
        return refusal(Icon::Information, "Armor over-allocated",
                       "You have allocated more armor than this fighter carries. Please correct this before saving.");
    if (ftr.WcUnallocatedWeapons() >= 1)
        return refusal(Icon::Information, "Unallocated equipment",
                       "There are weapons and equipment that are not yet allocated. Please allocate these before "
                       "saving.");
    if (!ftr.OmniCheckAllocatedWeapons())
        return refusal(Icon::Information, "Unallocated equipment",
                       "There are weapons and equipment in one of the omni configurations that are not yet "
                       "allocated. Please allocate these before saving.");
    if (itemInFerroSlot(ftr))
        return refusal(Icon::Information, "Ferro-Aluminum Armor",
                       "There are weapons and equipment in the critical slots that the ferro-aluminum armor takes. "
                       "Please allocate these elsewhere before saving.");
    return std::nullopt;
}

QString configSuffix(const Fighter& ftr)
{
    static const char* const marks[] = {"", " - P", " - A", " - B", " - C", " - D"};
    // Configuration 0 and any number outside 1 to 5 give no mark, so marks[0] is never read and
    // the index stays in range.
    if (!ftr.isOmni() || ftr.OmniCurrentConfig < 1 || ftr.OmniCurrentConfig > 5)
        return {};
    return QString::fromLatin1(marks[ftr.OmniCurrentConfig]);
}

QString editorCaption(const Fighter& ftr, bool saved)
{
    // Example: "Hawk" in configuration 2, unsaved, gives "Hawk - A *".
    QString caption = ftr.Name + configSuffix(ftr);
    if (!saved)
        caption += QStringLiteral(" *");
    return caption;
}

} // namespace korvath::ftredit
