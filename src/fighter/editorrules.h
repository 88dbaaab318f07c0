#pragma once
// The rules the fighter editor applies around the model's setters: input
// limits and the correction of typed numbers, the engine-rating correction,
// the armor spinners' limits and the mirrored wings, the catalogue filter,
// the base items an omni configuration may not remove, the checks before the
// base is locked and before a design is saved, the tree keys and the caption.
// No widget here: the window calls these and shows the outcome.
#include "fighter/fighter.h"

#include "core/catalogue.h"
#include "core/prompt.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace korvath::ftredit {

// ---- chassis limits ----
constexpr int16_t kMinTonnage = 5;
constexpr int16_t kTonnageStep = 5;
// Typed thrust stops at 30, although the spinner itself reaches 45.
constexpr int16_t kMinThrust = 1;
constexpr int16_t kMaxThrustTyped = 30;
constexpr int16_t kMaxThrustSpinner = 45;
constexpr int16_t kMaxFuel = 30;
constexpr int16_t kMinHeatSinks = 10;
constexpr int16_t kMaxHeatSinks = 50;
constexpr int16_t kMaxArmorHalfTons = 100;
// An aerospace or omni fighter's cockpit carries 10 armor points for free.
constexpr int16_t kCockpitFreePoints = 10;
// The engine rating the editor keeps by stepping the thrust.
constexpr int16_t kMinRating = 5;
constexpr int16_t kMaxRating = 400;

// 50 tons for a conventional fighter, 100 for the others.
int16_t maxTonnage(int16_t fighterType);

// The thrust step that moves an engine rating back towards 5 to 400: +1
// below 5, -1 above 400, 0 inside. The editor repeats it until it is 0.
int thrustCorrection(int16_t engineRating);

// ---- typed numbers ----
struct TextCorrection {
    QString text;
    bool beep = false;
    bool operator==(const TextCorrection&) const = default;
};

// A numeric text box's correction when it loses the focus: not a number
// gives wMin, above wMax gives wMax, below wMin gives wMin (each with a
// beep); with wKillLeadZero leading zeros are dropped, a lone "0" or an
// empty text becoming wMin (no beep).
TextCorrection zCheckTextBox(const QString& text, int wMin, int wMax, bool wKillLeadZero);
// The tonnage box: 5 to maxTons, then a value that is not a multiple of 5
// becomes "5" with a beep.
TextCorrection correctTonnageText(const QString& text, int16_t maxTons);
// The thrust box: 1 to 30, leading zeros dropped.
TextCorrection correctThrustText(const QString& text);
// A corrected text as the value a spinner takes (whole number, halves to
// even); 0 for a text that is not a number.
int textValue(const QString& text);

// ---- lists of the editor ----
// The engine list: conventional "I.C.E.", "Fusion", then "Fusion XL" from
// tech level 2; the others start at "Fusion".
QStringList engineTypeNames(int16_t fighterType, int16_t techLevel);
// Engine type code of a list index, and back (index -1 for a code the list
// does not hold).
int16_t engineTypeOfIndex(int16_t fighterType, int index);
int engineIndexOfType(int16_t fighterType, int16_t engineType);
// "Normal", and "Ferro-Aluminum" from tech level 2.
QStringList armorTypeNames(int16_t techLevel);
// "Nose", "Left Wing", "Right Wing", "Rear": the targeting computer's places.
QStringList tcLocationNames();
// "Base", "Primary", "Alpha", "Beta", "Charlie", "Delta".
QStringList omniConfigNames();
// "Conventional Fighter", "Aerospace Fighter", "Omni-Fighter".
QString fighterTypeText(int16_t fighterType);

// The values a new design takes from the editor's set-up: the engine type of
// the engine list's first entry and, for an aerospace or omni fighter, 10 heat
// sinks.
void applySetupDefaults(Fighter& ftr);

// An omni design handed to the editor starts on its Base configuration: its
// working targeting computer, fuel, heat sinks, item sums and totals become
// the base's, as after reading a record, and so does its working item list. A
// design stored earlier in the run may still carry the working values of the
// configuration its editor showed (Primary, say); filled into a window that
// stands on the base, those would be written into the base.
void takeBaseWorkingValues(Fighter& ftr);

// ---- armor ----
constexpr int kArmorLocations = 6; // 0 Nose, 1 Left Wing, 2 Right Wing, 3 Fuselage, 4 Cockpit, 5 Engine

int16_t armorLocPoints(const Fighter& ftr, int loc);
// The lowest value of a location spinner: 10 on the cockpit of an aerospace
// or omni fighter, else 0.
int16_t armorLocMinimum(int16_t fighterType, int loc);
// The other wing of a wing location (1 <-> 2); -1 for any other location.
int mirroredWing(int loc);
// Armor points still to place: ArmorPoints less ArmorAllocated (negative
// when more is placed than the armor buys).
int armorRemaining(const Fighter& ftr);
// The allocated points as the editor shows them: "24 + 10" for an aerospace
// or omni fighter (the cockpit's free points), "24" for a conventional one.
QString armorAllocatedText(const Fighter& ftr);
// New upper limits of the six location spinners for the current values and
// the remaining points: a location may take every remaining point, each wing
// half of them (halves to even), since the wings move together. A limit that
// leaves the 16-bit range is left out (the spinner keeps its old one).
std::array<std::optional<int16_t>, kArmorLocations>
armorUpperLimits(const std::array<int, kArmorLocations>& current, int remaining);

// ---- equipment ----
// Whether a catalogue entry is offered to a fighter: same tech base, tech
// level not above the fighter's, restriction 0 or 3, and the show box of its
// category ticked (0 Energy .. 4 Ammunition; artillery has no box and is never
// offered).
bool offeredToFighter(const WeaponRec& w, int16_t techBase, int16_t techLevel, const std::array<bool, 5>& show);
// Category node texts of the available tree, by category 0 to 4.
QStringList categoryNodeNames();

// Tree keys: "w17" for catalogue entry 17, "w17-2" for its second copy.
QString availKey(int16_t weaponIdx);
std::optional<int16_t> parseAvailKey(const QString& key);
std::optional<std::pair<int16_t, int16_t>> parseSelectedKey(const QString& key);

struct Refusal {
    UserPrompt::Icon icon = UserPrompt::Icon::Information;
    QString title;
    QString text;
    bool operator==(const Refusal&) const = default;
};
// Shows a refusal through the prompt (one OK button).
void showRefusal(const Refusal& r);

// Removing an item outside the Base configuration of an omni fighter is
// refused when the item belongs to the base.
std::optional<Refusal> removeRefusal(const Fighter& ftr, int16_t weaponIdx, int16_t instance);

// Items left in the wing slots that ferro-aluminum armor takes (slots 0 and 1
// of both wings), in the working list or any configuration's list.
bool itemInFerroSlot(const Fighter& ftr);

// Refusals of the base lock that the model's own lock does not make: armor
// placed beyond the armor points, or an item in a slot the ferro-aluminum
// armor takes; either would leave a locked chassis that can never be saved.
// Checked in their place among the model's refusals: answers nothing while
// one of the model's earlier checks (overweight, armor remaining, unallocated
// items) will refuse first.
std::optional<Refusal> extraLockRefusal(const Fighter& ftr);

// The save checks in order, with name the name box's trimmed text: no name,
// overweight, an overweight omni configuration, armor left over, armor placed
// beyond the armor points, unallocated items, unallocated items in an omni
// configuration, items in the ferro-aluminum slots. The first that fails.
std::optional<Refusal> saveRefusal(const Fighter& ftr, const QString& name);
// Overweight as the save sees it: more than a millionth of a ton over, so
// rounding noise in the sum never refuses a design.
bool isOverweight(const Fighter& ftr);

// ---- caption ----
// The configuration mark of an omni fighter in configuration 1 to 5
// (" - P" .. " - D"); empty otherwise.
QString configSuffix(const Fighter& ftr);
// The window caption: name, configuration mark and " *" while unsaved.
QString editorCaption(const Fighter& ftr, bool saved);

} // namespace korvath::ftredit
