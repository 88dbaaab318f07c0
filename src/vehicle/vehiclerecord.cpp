#include "vehiclerecord.h"

#include "vehicleerror.h"

#include "core/cp1252.h"
#include "core/errorreport.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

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

// The fixed part is coded in one buffer and handed to the writer or taken
// from the reader in one piece; a record is read and written field by field
// inside it.
class FieldWriter {
public:
    explicit FieldWriter(char* out) : p_(out) {}
    void operator()(int16_t v) { put(v); }
    void operator()(double v)
    {
        uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        put(bits);
    }
    void name(const QString& s)
    {
        const QByteArray b = toCp1252(s).left(VehicleRecord::NameBytes);
        std::memcpy(p_, b.constData(), static_cast<size_t>(b.size()));
        std::memset(p_ + b.size(), ' ', static_cast<size_t>(VehicleRecord::NameBytes - b.size()));
        p_ += VehicleRecord::NameBytes;
    }
private:
    template <typename T> void put(T v)
    {
        qToLittleEndian<T>(v, p_);
        p_ += sizeof(T);
    }
    char* p_;
};

// Stores a field only when the data holds it whole, so a record that runs
// out leaves the later values as they were.
class FieldReader {
public:
    FieldReader(const char* data, qsizetype size) : p_(data), end_(data + size) {}
    void operator()(int16_t& f) { get(f); }
    void operator()(double& f)
    {
        uint64_t bits;
        if (get(bits))
            std::memcpy(&f, &bits, sizeof f);
    }
    void name(QString& f)
    {
        if (end_ - p_ < VehicleRecord::NameBytes) {
            p_ = end_;
            return;
        }
        // Leading and trailing blanks go; other characters stay.
        qsizetype b = 0, e = VehicleRecord::NameBytes;
        while (b < e && p_[b] == ' ')
            ++b;
        while (e > b && p_[e - 1] == ' ')
            --e;
        f = fromCp1252(p_ + b, e - b);
        p_ += VehicleRecord::NameBytes;
    }
private:
    template <typename T> bool get(T& f)
    {
        if (end_ - p_ < static_cast<qsizetype>(sizeof(T))) {
            p_ = end_;
            return false;
        }
        f = qFromLittleEndian<T>(p_);
        p_ += sizeof(T);
        return true;
    }
    const char* p_;
    const char* end_;
};

} // namespace

bool Vehicle::SaveData(BinWriter& w)
{
    try {
        char fixed[VehicleRecord::FixedBytes];
        FieldWriter io(fixed);
        recordFields(io, std::as_const(*this));
        w.bytes(QByteArray::fromRawData(fixed, VehicleRecord::FixedBytes));

        CompactWeapons();
        const int16_t upper = Items[0].InUse != kFalse ? ck16(static_cast<long long>(Items.size()) - 1) : -1;
        QByteArray list(2 + VehicleRecord::ItemBytes * (upper + 1), Qt::Uninitialized);
        char* p = list.data();
        qToLittleEndian<int16_t>(upper, p);
        p += 2;
        for (int i = 0; i <= upper; ++i) {
            const VhlWeaponEntry& e = Items[static_cast<size_t>(i)];
            for (int16_t f : {e.WeaponIdx, e.Instance, e.Location, e.InUse}) {
                qToLittleEndian<int16_t>(f, p);
                p += 2;
            }
        }
        w.bytes(list);
        return true;
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("Vehicle.SaveData"), errorInfoFor(e));
        return false;
    }
}

bool Vehicle::LoadData(BinReader& r)
{
    const qsizetype available = std::min(r.remaining(), VehicleRecord::FixedBytes);
    const QByteArray fixed = r.bytes(available);
    FieldReader io(fixed.constData(), fixed.size());
    recordFields(io, *this);
    ChosenCrew = NumCrew;
    if (available < VehicleRecord::FixedBytes)
        r.fail();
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
    if (count > 0) {
        const QByteArray list = r.bytes(count * VehicleRecord::ItemBytes);
        const char* p = list.constData();
        for (VhlWeaponEntry& e : items) {
            for (int16_t* f : {&e.WeaponIdx, &e.Instance, &e.Location, &e.InUse}) {
                *f = qFromLittleEndian<int16_t>(p);
                p += 2;
            }
        }
    }
    Items = std::move(items);
    return true;
}

} // namespace korvath
