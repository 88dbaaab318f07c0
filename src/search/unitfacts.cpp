/*
 * Works out where each search fact lies inside a stored vehicle or fighter record by feeding the
 * kind's own reader two probe records whose 16-bit slots hold values derived from their positions.
 * Each probe slot's value is traced back to an offset. The field tables pair each fact with the
 * member the reader fills, and drive both the learning and the copy taken from a fully read unit.
 * Offsets are learnt once per kind on first use and cached. When learning fails the cache stays
 * empty and every lookup falls back to the unit object.
 */
#include "search/unitfacts.h"

#include "core/cp1252.h"
#include "core/prompt.h"

#include <QtEndian>

#include <array>
#include <optional>

namespace korvath::search {
namespace {

using VehicleField = int16_t Vehicle::*;
using FighterField = int16_t Fighter::*;

// Facts missing here (fHasVTOLJets) keep offset -1 in the learnt layout and so read as 0 for
// vehicles.
constexpr std::array<std::pair<Fact, VehicleField>, 23> kVehicleFields{{
    {fType, &Vehicle::VhlType},
    {fTonnage, &Vehicle::Tonnage},
    {fTechBase, &Vehicle::TechBase},
    {fTechLevel, &Vehicle::TechLevel},
    {fCruiseSpeed, &Vehicle::CruiseSpeed},
    {fEngineType, &Vehicle::EngineType},
    {fArmorType, &Vehicle::ArmorType},
    {fRotorConfig, &Vehicle::RotorConfig},
    {fHasTurret, &Vehicle::HasTurret},
    {fHasSecTurret, &Vehicle::HasSecTurret},
    {fHasSponsonTurrets, &Vehicle::HasSponsonTurrets},
    {fHasBridgeLayer, &Vehicle::HasBridgeLayer},
    {fBridgeLayerType, &Vehicle::BridgeLayerType},
    {fHasBulldozer, &Vehicle::HasBulldozer},
    {fHasMinesweeper, &Vehicle::HasMinesweeper},
    {fHasCoolantSystem, &Vehicle::HasCoolantSystem},
    {fHasMASHUnit, &Vehicle::HasMASHUnit},
    {fHasMobileHQ, &Vehicle::HasMobileHQ},
    {fHasAmphibEquip, &Vehicle::HasAmphibEquip},
    {fHasSnowmobileEquip, &Vehicle::HasSnowmobileEquip},
    {fHasDuneBuggyEquip, &Vehicle::HasDuneBuggyEquip},
    {fHasJumpJet, &Vehicle::HasJumpJet},
    {fHasSupercharger, &Vehicle::HasSupercharger},
}};

// Only the shared facts and fHasVTOLJets; every vehicle-only fact reads as 0 for fighters, from
// records (offset -1) and from units (zeroed v) alike.
constexpr std::array<std::pair<Fact, FighterField>, 8> kFighterFields{{
    {fType, &Fighter::FighterType},
    {fTonnage, &Fighter::Tonnage},
    {fTechBase, &Fighter::TechBase},
    {fTechLevel, &Fighter::TechLevel},
    {fCruiseSpeed, &Fighter::CruiseSpeed},
    {fEngineType, &Fighter::EngineType},
    {fArmorType, &Fighter::ArmorType},
    {fHasVTOLJets, &Fighter::HasVTOLJets},
}};

// Answers every message with its first button, unseen: the probe records
// are made here and a reader's complaint about one only means the layout
// cannot be learnt.
class SilentPrompt final : public UserPrompt {
public:
    Answer message(Icon, const QString&, const QString&, Buttons buttons) override
    {
        // Yes for either yes/no set, Ok otherwise, so any question lets the reader carry on.
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
    }
};

// The smallest record of the kind with every 16-bit slot before its last
// list bound holding scale * position + shift, and that bound -1 (no entry).
template <class Unit>
QByteArray probeRecord(int scale, int shift)
{
    const qsizetype size = UnitKind<Unit>::kMinRecordBytes;
    QByteArray rec(size, Qt::Uninitialized);
    // Fills slots 0, 2, … up to size-4; with scale 3 and shift 7 the slot at 60 holds 187. The
    // int16 cast wraps the same way as the check in learnOffsets, so large positions still compare
    // equal.
    for (qsizetype at = 0; at + 2 <= size - 2; at += 2)
        qToLittleEndian<int16_t>(static_cast<int16_t>(scale * at + shift), rec.data() + at);
    // The last slot is the list bound; -1 makes the reader find no list entries and stop at the
    // smallest size.
    qToLittleEndian<int16_t>(-1, rec.data() + size - 2);
    return rec;
}

template <class Unit>
bool readProbe(const QByteArray& rec, Unit& unit)
{
    SilentPrompt silent;
    ScopedPrompt scope(&silent);
    BinReader r(rec);
    try {
        // The probe must be read whole: a reader that stops early or wants more bytes fails, as
        // does one that reports an error or throws.
        return UnitKind<Unit>::load(unit, r) && r.ok() && r.atEnd();
    } catch (...) {
        return false;
    }
}

// Where each fact's value lies in the record, learnt from the reader; empty
// when the reader does not copy every one of them from a slot of its own.
template <class Unit, size_t N>
std::optional<std::array<qsizetype, kFactCount>> learnOffsets(const std::array<std::pair<Fact, int16_t Unit::*>, N>& fields)
{
    // A copied member reads its own offset in the first probe (60) and 3·60+7 = 187 in the second;
    // a value the reader computes or fixes cannot match both.
    constexpr int kScale = 3, kShift = 7;
    Unit first, second;
    if (!readProbe(probeRecord<Unit>(1, 0), first) || !readProbe(probeRecord<Unit>(kScale, kShift), second))
        return std::nullopt;
    // The last slot holds the list bound, not a fact.
    const qsizetype limit = UnitKind<Unit>::kMinRecordBytes - 2;
    std::array<qsizetype, kFactCount> offsets;
    offsets.fill(-1);
    for (const auto& [fact, member] : fields) {
        // In the first probe each slot holds its own position, so the member's value is its
        // offset.
        const qsizetype at = first.*member;
        // Past the name, inside the fixed part, on a slot of its own, and
        // copied as it is stored.
        if (at < kRecordNameBytes || at % 2 != 0 || at + 2 > limit
            || second.*member != static_cast<int16_t>(kScale * at + kShift))
            return std::nullopt;
        // Two facts landing on one slot means the reader does not give each its own slot.
        for (qsizetype o : offsets)
            if (o == at)
                return std::nullopt;
        offsets[fact] = at;
    }
    return offsets;
}

const std::optional<std::array<qsizetype, kFactCount>>& vehicleOffsets()
{
    // Learnt once on first call; a failed learn stays empty for the rest of the run.
    static const auto offsets = learnOffsets<Vehicle>(kVehicleFields);
    return offsets;
}

const std::optional<std::array<qsizetype, kFactCount>>& fighterOffsets()
{
    static const auto offsets = learnOffsets<Fighter>(kFighterFields);
    return offsets;
}

template <class Unit, size_t N>
UnitFacts fromUnit(const Unit& unit, UnitKindCode kind, const std::array<std::pair<Fact, int16_t Unit::*>, N>& fields)
{
    // The default constructor zeroes v, so facts the kind lacks read 0, the same as the record
    // path's offset -1.
    UnitFacts f;
    f.kind = kind;
    for (const auto& [fact, member] : fields)
        f.v[fact] = unit.*member;
    return f;
}

template <class Unit, size_t N>
UnitFacts fromList(const UnitList<Unit>& list, int i, UnitKindCode kind,
                   const std::optional<std::array<qsizetype, kFactCount>>& offsets,
                   const std::array<std::pair<Fact, int16_t Unit::*>, N>& fields)
{
    const QByteArray& rec = list.storedRecord(i);
    // A record in a list was checked to hold at least the smallest record.
    if (!offsets || rec.size() < UnitKind<Unit>::kMinRecordBytes)
        return fromUnit(list[i], kind, fields);
    // The facts point into the list's record bytes, so they are only valid while the list keeps
    // that record unchanged.
    return UnitFacts(kind, rec.constData(), offsets->data());
}

template <class Unit>
QString storedName(const UnitList<Unit>& list, int i)
{
    const QByteArray& rec = list.storedRecord(i);
    // Too short to hold the name: the name the reader set on the unit is used.
    if (rec.size() < kRecordNameBytes)
        return list[i].Name;
    qsizetype b = 0, e = kRecordNameBytes;
    // Only blanks are cut: "  Hover  " gives "Hover"; an all-blank name gives an empty string.
    while (b < e && rec.at(b) == ' ')
        ++b;
    while (e > b && rec.at(e - 1) == ' ')
        --e;
    return fromCp1252(rec.constData() + b, e - b);
}

} // namespace

QString nameOf(const UnitList<Vehicle>& list, int i) { return storedName(list, i); }
QString nameOf(const UnitList<Fighter>& list, int i) { return storedName(list, i); }

UnitFacts factsOf(const Vehicle& vhl) { return fromUnit(vhl, UnitKindCode::Vehicle, kVehicleFields); }
UnitFacts factsOf(const Fighter& ftr) { return fromUnit(ftr, UnitKindCode::Fighter, kFighterFields); }

UnitFacts factsOf(const UnitList<Vehicle>& list, int i)
{
    return fromList(list, i, UnitKindCode::Vehicle, vehicleOffsets(), kVehicleFields);
}

UnitFacts factsOf(const UnitList<Fighter>& list, int i)
{
    return fromList(list, i, UnitKindCode::Fighter, fighterOffsets(), kFighterFields);
}

const qsizetype* recordOffsets(UnitKindCode kind)
{
    // Any kind other than Vehicle gets the fighter layout.
    const auto& offsets = kind == UnitKindCode::Vehicle ? vehicleOffsets() : fighterOffsets();
    return offsets ? offsets->data() : nullptr;
}

bool recordFactsAvailable(UnitKindCode kind)
{
    return kind == UnitKindCode::Vehicle ? vehicleOffsets().has_value() : fighterOffsets().has_value();
}

} // namespace korvath::search
