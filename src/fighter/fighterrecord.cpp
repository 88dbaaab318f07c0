// The fighter's record in a unit database: a common part of 146 bytes, then
// either the conventional/aerospace tail with the working list or the omni
// tail with the six configurations. Little-endian, packed, the name in
// Windows-1252 blank-padded or cut to 50 bytes. Nothing is recomputed in
// either direction, so a record written and read back is identical.
#include "fighter/fighter.h"

#include "fighter/ftrtext.h"

#include "core/errorreport.h"
#include "core/numeric.h"

namespace korvath {

namespace {

constexpr int kNameWidth = 50;

// Thrown inside LoadData when the data runs out or is malformed.
struct RecordReadError {
    int32_t number;
};

void writeEntry(BinWriter& out, const FtrWeaponEntry& e)
{
    out.i16(e.WeaponIdx);
    out.i16(e.Instance);
    out.i16(e.BaseConfig);
    out.i16(e.InUse);
    out.i16(e.CritSlot);
    out.i16(e.Location);
}

// The bound is the last index when entry 0 is live, else -1 (no entries).
void writeList(BinWriter& out, const std::vector<FtrWeaponEntry>& list)
{
    const bool any = !list.empty() && list[0].live();
    const int16_t bound = any ? ck16(static_cast<long long>(list.size()) - 1) : int16_t(-1);
    out.i16(bound);
    for (int i = 0; i <= bound; ++i)
        writeEntry(out, list[static_cast<size_t>(i)]);
}

class RecordReader {
public:
    explicit RecordReader(BinReader& in) : in_(in) {}
    int16_t i16() { return check(in_.i16()); }
    double f64() { return check(in_.f64()); }
    QString name() { return check(in_.fixedText(kNameWidth)); }

    // A list: a bound, then bound + 1 entries; -1 gives the empty list. The
    // entry count is checked against what is left before anything is
    // allocated.
    std::vector<FtrWeaponEntry> list()
    {
        const int16_t bound = i16();
        if (bound < -1)
            throw RecordReadError{err::InvalidData};
        if (bound == -1)
            return std::vector<FtrWeaponEntry>(1);
        const qsizetype count = static_cast<qsizetype>(bound) + 1;
        if (count * kFtrWeaponEntryBytes > in_.remaining())
            throw RecordReadError{err::InputPastEndOfFile};
        std::vector<FtrWeaponEntry> v(static_cast<size_t>(count));
        for (FtrWeaponEntry& e : v) {
            e.WeaponIdx = i16();
            e.Instance = i16();
            e.BaseConfig = i16();
            e.InUse = i16();
            e.CritSlot = i16();
            e.Location = i16();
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
            CompactWeapons();
            writeList(out, Weapons);
            return true;
        }

        out.i16(OmniBaseLocked);
        for (int16_t v : OmniHasTC) out.i16(v);
        for (double v : OmniTCTonnage) out.f64(v);
        for (int16_t v : OmniTCLocation) out.i16(v);
        for (int16_t v : OmniWeaponHeat) out.i16(v);
        for (double v : OmniWeaponTonnage) out.f64(v);
        for (double v : OmniTotalTonnage) out.f64(v);
        for (double v : OmniFreeTonnage) out.f64(v);
        for (const auto& list : OmniWeapons) writeList(out, list);
        for (int16_t v : OmniConfigUsed) out.i16(v);
        for (int16_t v : OmniFuelTonnage) out.i16(v);
        for (int16_t v : OmniHeatSinks) out.i16(v);
        for (int16_t v : OmniHeatSinkTonnage) out.i16(v);
        return true;
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("Fighter.SaveData"), fighterErrorInfo(e));
        return false;
    }
}

bool Fighter::LoadData(BinReader& in)
{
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
        for (int16_t& v : OmniHasTC) v = r.i16();
        for (double& v : OmniTCTonnage) v = r.f64();
        for (int16_t& v : OmniTCLocation) v = r.i16();
        for (int16_t& v : OmniWeaponHeat) v = r.i16();
        for (double& v : OmniWeaponTonnage) v = r.f64();
        for (double& v : OmniTotalTonnage) v = r.f64();
        for (double& v : OmniFreeTonnage) v = r.f64();
        for (auto& list : OmniWeapons) list = r.list();
        for (int16_t& v : OmniConfigUsed) v = r.i16();
        for (int16_t& v : OmniFuelTonnage) v = r.i16();
        for (int16_t& v : OmniHeatSinks) v = r.i16();
        for (int16_t& v : OmniHeatSinkTonnage) v = r.i16();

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
        Weapons = OmniWeapons[OmniBaseLocked != 0 ? 1 : 0];
        return true;
    } catch (const RecordReadError& e) {
        zHandleError(QStringLiteral("Fighter.LoadData"), ErrorInfo(e.number));
        return false;
    }
}

} // namespace korvath
