#include "vehiclerecord.h"

#include "vehicleerror.h"

#include "core/errorreport.h"

#include <utility>

namespace korvath {
namespace {

// Every stored value of the fixed part, in record order. The corner armor
// values are stored front-left, front-right, rear-left, rear-right. Not
// stored: TCLocation, WeaponItems, AmmoItems, the editor link.
template <typename IO, typename V> void recordFields(IO& io, V& v)
{
    io.name(v.Name);
    io(v.VhlType);
    io(v.Tonnage);
    io(v.ISTonnage);
    io(v.TotalTonnage);
    io(v.FreeTonnage);
    io(v.TechBase);
    io(v.TechLevel);
    io(v.MovementType);
    io(v.CruiseSpeed);
    io(v.FlankSpeed);
    io(v.EngineType);
    io(v.EngineRating);
    io(v.EngineTonnage);
    io(v.SuspensionFactor);
    io(v.HeatSinks);
    io(v.HeatSinkTonnage);
    io(v.ArmorType);
    io(v.ArmorTonnage);
    io(v.ArmorPoints);
    io(v.ArmorAllocated);
    io(v.FrontArmor);
    io(v.LeftArmor);
    io(v.RightArmor);
    io(v.RearArmor);
    io(v.TurretArmor);
    io(v.SecTurretArmor);
    io(v.FrontLeftArmor);
    io(v.FrontRightArmor);
    io(v.RearLeftArmor);
    io(v.RearRightArmor);
    io(v.HasTurret);
    io(v.TurretTonnage);
    io(v.HasSecTurret);
    io(v.SecTurretTonnage);
    io(v.HasSponsonTurrets);
    io(v.SponsonTurretTonnage);
    io(v.HasSupercharger);
    io(v.SuperchargerTonnage);
    io(v.HasMastMount);
    io(v.MastMountTonnage);
    io(v.BaseCrew);
    io(v.NumCrew);
    io(v.CrewTonnage);
    io(v.HasBridgeLayer);
    io(v.BridgeLayerType);
    io(v.BridgeLayerTonnage);
    io(v.HasBulldozer);
    io(v.BulldozerTonnage);
    io(v.HasMinesweeper);
    io(v.MinesweeperTonnage);
    io(v.HasMASHUnit);
    io(v.MASHTheatres);
    io(v.MASHTonnage);
    io(v.HasAmphibEquip);
    io(v.AmphibTonnage);
    io(v.HasDuneBuggyEquip);
    io(v.DuneBuggyTonnage);
    io(v.HasSnowmobileEquip);
    io(v.SnowmobileTonnage);
    io(v.HasCoolantSystem);
    io(v.CoolantSystemTonnage);
    io(v.HasJumpJet);
    io(v.NumJumpJets);
    io(v.JumpJetTonnage);
    io(v.HasMobileHQ);
    io(v.MobileHQTonnage);
    io(v.ControlTonnage);
    io(v.PowerAmpTonnage);
    io(v.LiftEqTonnage);
    io(v.MaxItems);
    io(v.NumItems);
    io(v.RotorConfig);
    io(v.HasTC);
    io(v.TCTonnage);
    io(v.EnergyHeat);
    io(v.EnergyTonnage);
    io(v.TurretWeaponTonnage);
    io(v.WeaponTonnage);
}

struct FieldWriter {
    BinWriter& w;
    void operator()(int16_t v) { w.i16(v); }
    void operator()(double v) { w.f64(v); }
    void name(const QString& s) { w.fixedText(s, VehicleRecord::NameBytes); }
};

// Stores a field only when it was read whole, so a record that runs out
// leaves the later values as they were.
struct FieldReader {
    BinReader& r;
    void operator()(int16_t& f)
    {
        const int16_t v = r.i16();
        if (r.ok())
            f = v;
    }
    void operator()(double& f)
    {
        const double v = r.f64();
        if (r.ok())
            f = v;
    }
    void name(QString& f)
    {
        const QString s = r.fixedText(VehicleRecord::NameBytes);
        if (!r.ok())
            return;
        // Leading and trailing blanks go; other characters stay.
        qsizetype b = 0, e = s.size();
        while (b < e && s[b] == QLatin1Char(' '))
            ++b;
        while (e > b && s[e - 1] == QLatin1Char(' '))
            --e;
        f = s.mid(b, e - b);
    }
};

} // namespace

void writeRecord(BinWriter& w, const VhlWeaponEntry& e)
{
    w.i16(e.WeaponIdx);
    w.i16(e.Instance);
    w.i16(e.Location);
    w.i16(e.InUse);
}

void readRecord(BinReader& r, VhlWeaponEntry& e)
{
    e.WeaponIdx = r.i16();
    e.Instance = r.i16();
    e.Location = r.i16();
    e.InUse = r.i16();
}

bool Vehicle::SaveData(BinWriter& w)
{
    try {
        FieldWriter io{w};
        recordFields(io, std::as_const(*this));
        CompactWeapons();
        const int16_t upper = Items[0].InUse != kFalse ? ck16(static_cast<long long>(Items.size()) - 1) : -1;
        w.i16(upper);
        for (int i = 0; i <= upper; ++i)
            writeRecord(w, Items[static_cast<size_t>(i)]);
        return true;
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("Vehicle.SaveData"), errorInfoFor(e));
        return false;
    }
}

bool Vehicle::LoadData(BinReader& r)
{
    FieldReader io{r};
    recordFields(io, *this);
    const int16_t upper = r.i16();
    if (!r.ok()) {
        zHandleError(QStringLiteral("Vehicle.LoadData"), ErrorInfo(err::InputPastEndOfFile));
        return false;
    }
    if (upper < -1) {
        zHandleError(QStringLiteral("Vehicle.LoadData"), ErrorInfo(err::SubscriptOutOfRange));
        return false;
    }
    const qsizetype count = upper + 1;
    // The entries must be there before the list is sized for them.
    if (r.remaining() < count * VehicleRecord::ItemBytes) {
        r.fail();
        zHandleError(QStringLiteral("Vehicle.LoadData"), ErrorInfo(err::InputPastEndOfFile));
        return false;
    }
    std::vector<VhlWeaponEntry> items(count > 0 ? static_cast<size_t>(count) : 1);
    for (qsizetype i = 0; i < count; ++i)
        readRecord(r, items[static_cast<size_t>(i)]);
    Items = std::move(items);
    return true;
}

} // namespace korvath
