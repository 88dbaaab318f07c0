// The fighter's record in a unit database: a common part of 146 bytes, then
// either the conventional/aerospace tail with the working list or the omni
// tail with the six configurations. Little-endian, packed, the name in
// Windows-1252 blank-padded or cut to 50 bytes. Nothing is recomputed in
// either direction, so a record written and read back is identical.
#include "fighter/fighter.h"

#include "fighter/ftrtext.h"

#include "core/errorreport.h"
#include "core/numeric.h"

#include <QSysInfo>
#include <QtEndian>
#include <cstring>

namespace korvath {

namespace {

constexpr int kNameWidth = kFighterNameChars;

// Thrown inside LoadData when the data runs out or is malformed.
struct RecordReadError {
    int32_t number;
};

// The raw copies in writeEntries and list() depend on the struct being exactly the size of one
// stored entry.
static_assert(sizeof(FtrWeaponEntry) == kFtrWeaponEntryBytes, "an entry is six packed 16-bit fields");
// The host byte order picks, at compile time, between a raw copy and field-by-field conversion.
constexpr bool kLittleEndianHost = QSysInfo::ByteOrder == QSysInfo::LittleEndian;

// Entries go out as one block: six 16-bit fields each, little-endian.
void writeEntries(BinWriter& out, const FtrWeaponEntry* entries, qsizetype count)
{
    if constexpr (kLittleEndianHost) {
        out.bytes(QByteArray::fromRawData(reinterpret_cast<const char*>(entries), count * kFtrWeaponEntryBytes));
        return;
    }
    QByteArray block(count * kFtrWeaponEntryBytes, Qt::Uninitialized);
    char* p = block.data();
    for (qsizetype i = 0; i < count; ++i) {
        const FtrWeaponEntry& e = entries[i];
        // The field order written here must match the order list() reads back.
        for (int16_t v : {e.WeaponIdx, e.Instance, e.BaseConfig, e.InUse, e.CritSlot, e.Location}) {
            qToLittleEndian<int16_t>(v, p);
            p += 2;
        }
    }
    out.bytes(block);
}

// The bound is the last index when entry 0 is live, else -1 (no entries).
void writeList(BinWriter& out, const std::vector<FtrWeaponEntry>& list)
{
    const bool any = !list.empty() && list[0].live();
    // Example: three entries with entry 0 live give bound 2 and three entries written. When entry
    // 0 is not live, the bound is -1, no entries are written, and reading gives back one default
    // entry.
    const int16_t bound = any ? ck16(static_cast<long long>(list.size()) - 1) : int16_t(-1);
    out.i16(bound);
    writeEntries(out, list.data(), static_cast<qsizetype>(bound) + 1);
}

// Six per-configuration values as one block.
template <typename T> void writeSix(BinWriter& out, const std::array<T, kOmniConfigs>& values)
{
    // The six values go in configuration order 0 to 5, e.g. 12 bytes for int16_t and 48 for
    // double.
    char block[sizeof(T) * kOmniConfigs];
    for (int i = 0; i < kOmniConfigs; ++i)
        qToLittleEndian<T>(values[static_cast<size_t>(i)], block + sizeof(T) * i);
    out.bytes(QByteArray::fromRawData(block, sizeof block));
}

// Every read is checked, so a short record stops at the first failing field by throwing
// RecordReadError.
class RecordReader {
public:
    explicit RecordReader(BinReader& in) : in_(in) {}
    int16_t i16() { return check(in_.i16()); }
    double f64() { return check(in_.f64()); }
    QString name() { return check(in_.fixedText(kNameWidth)); }

    void six(std::array<int16_t, kOmniConfigs>& values)
    {
        for (int16_t& v : values)
            v = i16();
    }
    void six(std::array<double, kOmniConfigs>& values)
    {
        for (double& v : values)
            v = f64();
    }

    // A list: a bound, then bound + 1 entries; -1 gives the empty list. The
    // entry count is checked against what is left before anything is
    // allocated.
    std::vector<FtrWeaponEntry> list()
    {
        const int16_t bound = i16();
        // Bounds below -1 cannot come from writeList and mark the data as malformed.
        if (bound < -1)
            throw RecordReadError{err::InvalidData};
        if (bound == -1)
            return std::vector<FtrWeaponEntry>(1);
        const qsizetype count = static_cast<qsizetype>(bound) + 1;
        // Example: a damaged bound of 32767 asks for 32768 entries; it is refused unless that many
        // bytes remain, so a bad count never leads to a large allocation.
        if (count * kFtrWeaponEntryBytes > in_.remaining())
            throw RecordReadError{err::InputPastEndOfFile};
        const QByteArray block = in_.bytes(count * kFtrWeaponEntryBytes);
        if (!in_.ok())
            throw RecordReadError{err::InputPastEndOfFile};
        std::vector<FtrWeaponEntry> v(static_cast<size_t>(count));
        const char* p = block.constData();
        if constexpr (kLittleEndianHost) {
            std::memcpy(v.data(), p, static_cast<size_t>(block.size()));
        } else {
            for (FtrWeaponEntry& e : v) {
                for (int16_t* field : {&e.WeaponIdx, &e.Instance, &e.BaseConfig, &e.InUse, &e.CritSlot, &e.Location}) {
                    *field = qFromLittleEndian<int16_t>(p);
                    p += 2;
                }
            }
        }
        return v;
    }

private:
    template <typename T> T check(T v)
    {
        if (!in_.ok())
            throw RecordReadError{err::InputPastEndOfFile};
        return v;
    }
    BinReader& in_;
};

} // namespace

bool Fighter::SaveData(BinWriter& out)
{
    try {
        // The field order here must match LoadData field for field, including which tail isOmni()
        // selects.
        out.fixedText(Name, kNameWidth);
        out.i16(FighterType);
        out.i16(Tonnage);
        out.i16(SIRating);
        out.f64(CockpitTonnage);
        out.f64(TotalTonnage);
        out.f64(FreeTonnage);
        out.i16(TechBase);
        out.i16(TechLevel);
        out.i16(CruiseSpeed);
        out.i16(FlankSpeed);
        out.i16(EngineType);
        out.i16(EngineRating);
        out.f64(EngineTonnage);
        out.i16(HeatSinkType);
        out.i16(ArmorType);
        out.f64(ArmorTonnage);
        out.i16(ArmorPoints);
        out.i16(ArmorAllocated);
        out.i16(FrontArmor);
        out.i16(LeftArmor);
        out.i16(RightArmor);
        out.i16(FuselageArmor);
        out.i16(CPArmor);
        out.i16(EngineArmor);
        out.f64(PowerAmpTonnage);
        out.i16(HasVTOLJets);
        out.f64(VTOLJetTonnage);

        if (!isOmni()) {
            out.i16(HeatSinks);
            out.i16(HeatSinkTonnage);
            out.i16(FuelTonnage);
            out.i16(HasTC);
            out.f64(TCTonnage);
            out.i16(TCLocation);
            out.i16(EnergyHeat);
            out.f64(EnergyTonnage);
            out.i16(WeaponHeat);
            out.f64(WeaponTonnage);
            // CompactWeapons changes the working list before it is written, which is why SaveData
            // is not const.
            CompactWeapons();
            writeList(out, Weapons);
            return true;
        }

        // The omni tail stores no working values; LoadData rebuilds them from configuration 0.
        out.i16(OmniBaseLocked);
        writeSix(out, OmniHasTC);
        writeSix(out, OmniTCTonnage);
        writeSix(out, OmniTCLocation);
        writeSix(out, OmniWeaponHeat);
        writeSix(out, OmniWeaponTonnage);
        writeSix(out, OmniTotalTonnage);
        writeSix(out, OmniFreeTonnage);
        // The six lists sit between OmniFreeTonnage and OmniConfigUsed, and LoadData reads them at
        // the same point.
        for (const auto& list : OmniWeapons) writeList(out, list);
        writeSix(out, OmniConfigUsed);
        writeSix(out, OmniFuelTonnage);
        writeSix(out, OmniHeatSinks);
        writeSix(out, OmniHeatSinkTonnage);
        return true;
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("Fighter.SaveData"), fighterErrorInfo(e));
        return false;
    }
}

bool Fighter::LoadData(BinReader& in)
{
    // The working list is about to be replaced, so the index over it is dropped first.
    index_.reset();
    RecordReader r(in);
    try {
        Name = ftrTrimBlanks(r.name());
        FighterType = r.i16();
        Tonnage = r.i16();
        SIRating = r.i16();
        CockpitTonnage = r.f64();
        TotalTonnage = r.f64();
        FreeTonnage = r.f64();
        TechBase = r.i16();
        TechLevel = r.i16();
        CruiseSpeed = r.i16();
        FlankSpeed = r.i16();
        EngineType = r.i16();
        EngineRating = r.i16();
        EngineTonnage = r.f64();
        HeatSinkType = r.i16();
        ArmorType = r.i16();
        ArmorTonnage = r.f64();
        ArmorPoints = r.i16();
        ArmorAllocated = r.i16();
        FrontArmor = r.i16();
        LeftArmor = r.i16();
        RightArmor = r.i16();
        FuselageArmor = r.i16();
        CPArmor = r.i16();
        EngineArmor = r.i16();
        PowerAmpTonnage = r.f64();
        HasVTOLJets = r.i16();
        VTOLJetTonnage = r.f64();

        if (!isOmni()) {
            HeatSinks = r.i16();
            HeatSinkTonnage = r.i16();
            FuelTonnage = r.i16();
            HasTC = r.i16();
            TCTonnage = r.f64();
            TCLocation = r.i16();
            EnergyHeat = r.i16();
            EnergyTonnage = r.f64();
            WeaponHeat = r.i16();
            WeaponTonnage = r.f64();
            Weapons = r.list();
            return true;
        }

        OmniBaseLocked = r.i16();
        r.six(OmniHasTC);
        r.six(OmniTCTonnage);
        r.six(OmniTCLocation);
        r.six(OmniWeaponHeat);
        r.six(OmniWeaponTonnage);
        r.six(OmniTotalTonnage);
        r.six(OmniFreeTonnage);
        for (auto& list : OmniWeapons) list = r.list();
        r.six(OmniConfigUsed);
        r.six(OmniFuelTonnage);
        r.six(OmniHeatSinks);
        r.six(OmniHeatSinkTonnage);

        // The working values come from the base; the working list from
        // Primary once the base is locked.
        HeatSinks = OmniHeatSinks[0];
        HeatSinkTonnage = OmniHeatSinkTonnage[0];
        FuelTonnage = OmniFuelTonnage[0];
        HasTC = OmniHasTC[0];
        TCTonnage = OmniTCTonnage[0];
        TCLocation = OmniTCLocation[0];
        WeaponHeat = OmniWeaponHeat[0];
        WeaponTonnage = OmniWeaponTonnage[0];
        // A locked base (any nonzero value) loads Primary, configuration 1, as the working list;
        // otherwise the base list is loaded.
        Weapons = OmniWeapons[OmniBaseLocked != 0 ? 1 : 0];
        return true;
    } catch (const RecordReadError& e) {
        // Only read failures are caught here; the error number goes to the same handler SaveData
        // uses.
        zHandleError(QStringLiteral("Fighter.LoadData"), ErrorInfo(e.number));
        return false;
    }
}

} // namespace korvath
