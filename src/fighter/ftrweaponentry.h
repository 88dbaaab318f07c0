#pragma once
// One mounted item of a fighter, and the shared record through which items
// are handed out of and back into a fighter one at a time.
#include <cstdint>

namespace korvath {

// Fighter equipment location codes.
namespace ftrloc {
constexpr int16_t Unallocated = -1;
constexpr int16_t Nose = 0;
constexpr int16_t LeftWing = 1;
constexpr int16_t RightWing = 2;
constexpr int16_t Rear = 3;
constexpr int16_t Internal = 6;
} // namespace ftrloc

// Six 16-bit fields, stored in this order (12 bytes) in the fighter record.
// The blank entry (every field 0) is what an empty list holds.
struct FtrWeaponEntry {
    int16_t WeaponIdx = 0;  // position of the item's entry in gWeapons
    int16_t Instance = 0;   // copy number from 1
    int16_t BaseConfig = 0; // -1: belongs to an omni fighter's base configuration
    int16_t InUse = 0;      // -1 in every live entry
    int16_t CritSlot = 0;   // slot within the location, -1 when none
    int16_t Location = 0;   // fighter equipment location code

    bool live() const { return InUse == -1; }
    bool operator==(const FtrWeaponEntry&) const = default;
};

// Filled by the fighter's Set...Global operations and read back by
// UpdateWeapon; a caller copies it out at once.
extern FtrWeaponEntry gCurFtrWeapon;

} // namespace korvath
