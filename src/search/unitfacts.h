#pragma once
// What the matching of the search reads of a unit: its kind, type, tech base
// and level, tonnage, cruising speed and the values the extra items test.
//
// A search reads every unit of every listed file, so the facts are taken
// straight from each stored record instead of building the unit object. The
// places of the values in the record are not written down here: they are
// learnt once from the unit's own record reader (Vehicle::LoadData,
// Fighter::LoadData) by letting it read a record whose every 16-bit slot
// holds its own position, and checked with a second pattern. Should the
// reader ever stop copying a value straight from its slot, the facts are
// taken from the unit read in full instead, so they always equal what the
// reader gives.
#include "database/database.h"

#include <QtEndian>

#include <cstdint>
#include <type_traits>

namespace korvath::search {

// The 16-bit values the matching reads, in one array indexed by Fact.
enum Fact : int {
    fType, // VhlType or FighterType
    fTonnage,
    fTechBase,
    fTechLevel,
    fCruiseSpeed,
    fEngineType,
    fArmorType,
    // vehicles only
    fRotorConfig,
    fHasTurret,
    fHasSecTurret,
    fHasSponsonTurrets,
    fHasBridgeLayer,
    fBridgeLayerType,
    fHasBulldozer,
    fHasMinesweeper,
    fHasCoolantSystem,
    fHasMASHUnit,
    fHasMobileHQ,
    fHasAmphibEquip,
    fHasSnowmobileEquip,
    fHasDuneBuggyEquip,
    fHasJumpJet,
    fHasSupercharger,
    // fighters only
    fHasVTOLJets,
    kFactCount
};

enum class UnitKindCode : int16_t { Vehicle = 0, Fighter = 1 };

// The values of one unit: read from its stored record as they are asked
// for (the record outlives the facts), or copied from a unit object.
struct UnitFacts {
    UnitFacts() : v{} {}
    // Facts read from a record; v stays unused (and is not cleared: the
    // search makes one of these for every unit it reads).
    UnitFacts(UnitKindCode k, const char* rec, const qsizetype* offs) : kind(k), record(rec), offsets(offs) {}

    UnitKindCode kind = UnitKindCode::Vehicle;
    const char* record = nullptr;
    const qsizetype* offsets = nullptr;
    int16_t v[kFactCount];
    int16_t operator[](Fact f) const
    {
        if (!record)
            return v[f];
        // A value the kind does not have (offset -1) reads as 0.
        return offsets[f] >= 0 ? qFromLittleEndian<int16_t>(record + offsets[f]) : int16_t(0);
    }
};

UnitFacts factsOf(const Vehicle& vhl);
UnitFacts factsOf(const Fighter& ftr);

// The facts of entry i of a list read from a file (from its stored record
// when it has one, else from the unit).
UnitFacts factsOf(const UnitList<Vehicle>& list, int i);
UnitFacts factsOf(const UnitList<Fighter>& list, int i);

// The name of entry i of a list read from a file, as its reader gives it:
// every record opens with its name, 50 single-byte characters padded with
// blanks, which are cut at both ends.
QString nameOf(const UnitList<Vehicle>& list, int i);
QString nameOf(const UnitList<Fighter>& list, int i);

// Where each fact lies in a record of the kind (-1: a fact the kind does
// not have); null when the facts cannot be read from records.
const qsizetype* recordOffsets(UnitKindCode kind);

// factsOf for every entry of one list, with the record layout looked up
// once.
template <class Unit>
class ListFacts {
public:
    explicit ListFacts(const UnitList<Unit>& list) : list_(list), offsets_(recordOffsets(kKind)) {}
    UnitFacts operator()(int i) const
    {
        const QByteArray& rec = list_.storedRecord(i);
        // A record in a list was checked to hold at least the smallest record.
        if (offsets_ && rec.size() >= UnitKind<Unit>::kMinRecordBytes)
            return UnitFacts(kKind, rec.constData(), offsets_);
        return factsOf(list_[i]);
    }
private:
    static constexpr UnitKindCode kKind = std::is_same_v<Unit, Vehicle> ? UnitKindCode::Vehicle : UnitKindCode::Fighter;
    const UnitList<Unit>& list_;
    const qsizetype* offsets_;
};

// Whether the facts come from the records directly (false: the readers
// did not pass the layout check, and every unit is read in full).
bool recordFactsAvailable(UnitKindCode kind);

} // namespace korvath::search
