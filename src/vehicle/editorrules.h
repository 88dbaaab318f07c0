#pragma once
// Rules of the vehicle editor that belong to the design rather than to the
// window: the ranges and corrections of the entry boxes, the engine rating
// band, the refusals of engine, armor type, special equipment and turrets, the
// armor maxima and mirrored pairs, the targeting computer's location list, the
// catalogue entries a vehicle may carry, the grouping of mounted items, the
// allocation rules and the checks before a save.
//
// No widget here: the editor window calls these, shows what they answer and
// applies them to its controls, so every rule is tested without a display.
#include "core/numbertext.h"
#include "core/prompt.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace korvath {

class Vehicle;

// A message that refuses (or, for the gift notice, announces) something.
struct Refusal {
    UserPrompt::Icon icon = UserPrompt::Icon::Information;
    QString title;
    QString text;
    bool operator==(const Refusal&) const = default;
};

// Shows the message through the prompt in force, with an OK button.
void showRefusal(const Refusal& r);

// ---- Numbers in labels and boxes ------------------------------------------

// A box's text after its correction, and how many beeps the correction made.
struct BoxCorrection {
    QString text;
    int beeps = 0;
    bool operator==(const BoxCorrection&) const = default;
};

// The shared correction of the tonnage, crew and armor boxes: a text that is
// no number becomes the minimum; above the maximum the maximum; below the
// minimum the minimum (each with a beep); then, when asked, leading zeros are
// stripped (an empty or all-zero text becomes the minimum, without a beep).
BoxCorrection zCheckTextBoxRule(const QString& text, int16_t minimum, int16_t maximum,
                                bool stripZeros, const QLocale& locale);

// The tonnage box: the shared correction with stripping, then a tonnage that
// is not a multiple of 5 becomes the type's default (100 for a super heavy
// tank, else 5) with a beep.
BoxCorrection tonnageBoxRule(const QString& text, int16_t minimum, int16_t maximum,
                             int16_t vhlType, const QLocale& locale);

// The cruising speed box: 1 to 30, leading zeros stripped.
BoxCorrection cruiseBoxRule(const QString& text, const QLocale& locale);

// A box's text as the whole number a spinner takes (halves to even); 0 for a
// text that is no number. RangeError when it does not fit 32 bits.
int32_t boxWholeNumber(const QString& text, const QLocale& locale);

// ---- Chassis ------------------------------------------------------------

inline constexpr int16_t kTonnageStep = 5;
inline constexpr int16_t kMinSpeed = 1;
inline constexpr int16_t kMaxSpeed = 30;
inline constexpr int16_t kMinRating = 5;
inline constexpr int16_t kMaxCrew = 200;

struct SpinRange {
    int16_t minimum = 0;
    int16_t maximum = 0;
    bool operator==(const SpinRange&) const = default;
};

// The tonnage spinner's range for a vehicle type (steps of 5).
SpinRange tonnageRange(int16_t vhlType);
// The crew box's range: the base crew up to 200.
SpinRange crewRange(const Vehicle& v);

// The highest engine rating an engine type allows: 500 for the large
// engines, 400 for the others.
int16_t ratingCap(int16_t engineType);

// Keeps the engine rating between 5 and the cap of the vehicle's engine by
// stepping the cruising speed (within 1 to 30) one at a time, re-rating the
// engine after each step. True when the speed moved.
bool keepRatingInRange(Vehicle& v);

// A jump-jet count never exceeds the cruising speed: lowers the vehicle's
// count to the speed when it is above it. True when it changed.
bool limitJumpJetsToSpeed(Vehicle& v);

// The engine types the editor offers, in list order.
std::vector<int16_t> offeredEngineTypes(int16_t techBase, int16_t techLevel);

// Why an engine change cannot be made (the new engine's extra item slots do
// not fit the free slots), or nothing when it can.
std::optional<Refusal> engineChangeRefusal(const Vehicle& v, int16_t newEngineType);

// ---- Armor ------------------------------------------------------------------

// Item slots an armor type takes.
int16_t armorTypeSlots(int16_t armorType);
// The armor type names, by code.
QString armorTypeName(int16_t armorType);
// The armor types offered (codes 0..n-1) and whether the list is shown.
struct ArmorTypeOffer {
    int16_t count = 2;
    bool shown = false;
};
ArmorTypeOffer offeredArmorTypes(int16_t techBase, int16_t techLevel);

// Why an armor type cannot be chosen: it takes more item slots than the
// current type and the difference does not fit the free slots.
std::optional<Refusal> armorTypeRefusal(const Vehicle& v, int16_t newArmorType);

// The most armor points a V.T.O.L.'s rotor may carry.
inline constexpr int16_t kMaxRotorArmor = 2;

// Armor location codes that have a box: 0-5 and 8-11.
inline constexpr std::array<int16_t, 10> kArmorBoxes = {0, 1, 2, 3, 4, 5, 8, 9, 10, 11};
// Values or maxima of the armor spinners, indexed by location code.
using ArmorSpinValues = std::array<int16_t, 12>;

// The location whose box mirrors loc (left and right; on a super heavy tank
// the front and the rear corners), or -1.
int16_t mirrorPartner(int16_t vhlType, int16_t loc);

// The points stored at an armor location of the vehicle.
int16_t armorAt(const Vehicle& v, int16_t loc);

// The maxima of the armor spinners from the points still to allocate:
// a side may rise by the remainder, each side of a mirrored pair by half of it
// rounded down (so the pair together never takes more than is left), a
// V.T.O.L.'s rotor takes at most 2 and its chin turret nothing without a
// turret. Maxima of boxes the type does not use are kept from previous.
ArmorSpinValues armorMaxima(const Vehicle& v, const ArmorSpinValues& values,
                            const ArmorSpinValues& previous);

// Stores points at loc and at its mirrored partner; answers the partner or -1.
int16_t setMirroredArmor(Vehicle& v, int16_t loc, int16_t points);

// The silhouette and armor box layout of the armor page: which of the
// fourteen drawings shows the vehicle, where each armor box stands on it
// (top and left in twips inside the picture) and where the picture stands.
struct ArmorBoxPlace {
    int16_t loc = 0;
    int top = 0;
    int left = 0;
    bool operator==(const ArmorBoxPlace&) const = default;
};
struct ArmorLayout {
    int picture = 0;
    std::vector<ArmorBoxPlace> boxes; // in placement order
    int pictureLeft = 0;               // twips
};
ArmorLayout armorLayout(int16_t vhlType, int16_t hasTurret, int16_t hasSecTurret);
// Which armor boxes show: 0 and 3 always; the sides except on a super heavy
// tank; the main turret with a turret; 5 with a secondary turret and always on
// a V.T.O.L. (its rotor); the corners only on a super heavy tank.
bool armorBoxShown(int16_t vhlType, int16_t hasTurret, int16_t hasSecTurret, int16_t loc);

// ---- Special equipment and turrets -----------------------------------------

// Why ticking a special equipment item (SetSpecialEQ code) is refused: the
// first item it excludes that is mounted, in the fixed test order.
std::optional<Refusal> specialEquipmentRefusal(const Vehicle& v, int16_t code);

enum class TurretKind { Main, Secondary, Sponson };
// Why mounting a turret is refused: a turret excludes a bridge layer and
// sponson turrets exclude jump jets, whichever was mounted first.
std::optional<Refusal> turretRefusal(const Vehicle& v, TurretKind kind);

// A jump-jet count above the cruising speed steps down, one beep a step.
BoxCorrection jumpJetCorrection(int16_t count, int16_t cruiseSpeed);

// ---- Targeting computer ---------------------------------------------------------

struct LocationEntry {
    QString name;
    int16_t code = 0;
    bool operator==(const LocationEntry&) const = default;
};

// The locations a targeting computer may take: the four sides, the main and
// the secondary turret while mounted, and the body.
std::vector<LocationEntry> tcLocations(const Vehicle& v);
// The list position that shows the vehicle's targeting computer location, or
// the first entry when the list does not hold it.
int tcLocationIndex(const std::vector<LocationEntry>& list, int16_t tcLocation);
// A targeting computer in a turret that is gone moves to the front. True when
// it moved.
bool relocateTargetingComputer(Vehicle& v);

// ---- Catalogue and mounted items ----------------------------------------------

inline constexpr int kCategories = 6;
using ValidWeaponLists = std::array<std::vector<int16_t>, kCategories>;

// The weapon numbers of the catalogue a vehicle of this tech base, level and
// type may carry, by category, in catalogue order. step is called after each
// entry with the number of entries looked at.
ValidWeaponLists zValidWeaponLists(int16_t techBase, int16_t techLevel, int16_t vhlType,
                                   const std::function<void(int)>& step = {});

// The text of a category node of the catalogue tree.
QString categoryNodeText(int category);

// Keys of the equipment trees: "w17" for a catalogue entry, "w17-2" for the
// second mounted copy of it.
QString catalogueKey(int16_t weaponIdx);
QString itemKey(int16_t weaponIdx, int16_t instance);
// The weapon number of either kind of key; nothing for other keys.
std::optional<int16_t> keyWeapon(const QString& key);
// Weapon and copy number of a mounted item's key.
std::optional<std::pair<int16_t, int16_t>> keyItem(const QString& key);

// The text of a mounted item: its catalogue name and " (#n)".
QString itemText(int16_t weaponIdx, int16_t instance);

// The tree of mounted items: locations that hold items, in the fixed order
// (not allocated, the four sides, body, turrets), each with its items sorted
// by text.
struct ItemNode {
    QString key;
    QString text;
};
struct LocationNode {
    int16_t location = 0;
    QString text;
    std::vector<ItemNode> items;
};
std::vector<LocationNode> selectedEquipmentTree(const Vehicle& v);

// ---- Allocation -------------------------------------------------------------

// The only items a V.T.O.L.'s mast mount takes.
QStringList zMastMountItems(int16_t techBase);

// Why an item cannot be dropped on a location: ammunition goes only into the
// body, and a V.T.O.L.'s mast mount takes one item from its list.
std::optional<Refusal> allocationRefusal(const Vehicle& v, int16_t loc, int16_t weaponIdx,
                                         int itemsAtLocation);

// The catalogue tonnage of the given items, summed.
double itemsTonnage(const std::vector<int16_t>& weaponIdx);
// The two sponson turrets carry the same tonnage (compared as numbers).
bool sponsonsBalanced(double left, double right);
// The refusal of Done while the sponson turrets are unbalanced.
Refusal unbalancedSponsonsRefusal();

// ---- Free tonnage and saving ---------------------------------------------------

enum class FreeTonnageState { Normal, Over, Flashing };
// Black when not overweight, steady red below one ton over, flashing from one
// ton over.
FreeTonnageState freeTonnageState(double freeTonnage);

// The checks before a save, in order: a name, the weight (less than a ton
// over is the gift tonnage, announced unless giftMessage is non-zero), the
// armor points all allocated and no more, every item allocated. On a name the
// vehicle's Name is set. messages are shown in order; ok says whether to save.
struct SaveCheck {
    bool ok = false;
    std::vector<Refusal> messages;
};
SaveCheck zValidateSaveRule(Vehicle& v, const QString& trimmedName, int16_t giftMessage,
                            const QLocale& locale);

} // namespace korvath
