// Long item lists: a vehicle or a fighter is given the same items and
// operations twice, once keeping its index beside the list from the usual
// length on (copy numbers and sums taken on from the entries before) and
// once going through the whole list as a short list does. Both must come to
// the same outcome and state after every step, and the sanitizers watch
// the index paths that only long lists reach.
//
// The input: byte 0 picks the unit (bit 0: fighter), its type and its
// tonnage (byte 1); bytes 2 and 3 fill the list at once with up to 255
// copies of one item, each placed as the import and the editor place it, so
// that the index is built from the first input on; then each 3 bytes are an
// operation and its two arguments.
#include "fuzz_support.h"

#include "core/binio.h"
#include "core/globals.h"
#include "core/itemindex.h"
#include "fighter/fighter.h"
#include "vehicle/vehicle.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <limits>
#include <string>
#include <typeinfo>
#include <vector>

using namespace korvath;

namespace {

constexpr size_t kNeverIndexed = std::numeric_limits<size_t>::max();

// What op came to with the index kept from indexFrom entries on: empty, or
// the type and text of what it threw.
template <class Op>
std::string outcomeOf(size_t indexFrom, Op op)
{
    const size_t saved = gItemIndexFromLength;
    gItemIndexFromLength = indexFrom;
    std::string out;
    try {
        op();
    } catch (const std::exception& e) {
        out = std::string(typeid(e).name()) + ": " + e.what();
    }
    gItemIndexFromLength = saved;
    return out;
}

[[noreturn]] void differ(const char* what, int step, const std::string& a, const std::string& b)
{
    std::fprintf(stderr, "item lists: the indexed and the plain unit differ in %s after step %d\n%s\n%s\n", what,
                 step, a.c_str(), b.c_str());
    std::abort();
}

// The state an item operation leaves, as raw bytes: the list and the values
// the operations set; with withRecord, the record of a copy too.
template <class T>
void put(QByteArray& out, T value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

QByteArray stateOf(const Vehicle& v, bool withRecord)
{
    QByteArray out;
    for (const VhlWeaponEntry& e : v.itemList())
        for (int16_t f : {e.WeaponIdx, e.Instance, e.Location, e.InUse})
            put(out, f);
    for (double d : {v.EnergyTonnage, v.TurretWeaponTonnage, v.WeaponTonnage, v.TurretTonnage, v.SecTurretTonnage,
                     v.SponsonTurretTonnage, v.PowerAmpTonnage, v.TCTonnage})
        put(out, d);
    for (int16_t n : {v.EnergyHeat, v.HeatSinks, v.HeatSinkTonnage, v.NumItems})
        put(out, n);
    if (withRecord) {
        Vehicle copy = v;
        BinWriter w;
        copy.SaveData(w);
        out += w.data();
    }
    return out;
}

QByteArray stateOf(Fighter& f, bool withRecord)
{
    QByteArray out;
    for (int16_t i = 0;; ++i) {
        try {
            f.SetFighterWeaponIdxGlobal(i);
        } catch (const std::exception&) {
            break;
        }
        const FtrWeaponEntry& e = gCurFtrWeapon;
        for (int16_t x : {e.WeaponIdx, e.Instance, e.BaseConfig, e.InUse, e.CritSlot, e.Location})
            put(out, x);
    }
    for (double d : {f.EnergyTonnage, f.WeaponTonnage, f.PowerAmpTonnage, f.TCTonnage})
        put(out, d);
    for (int16_t n : {f.EnergyHeat, f.WeaponHeat, f.HeatSinks, f.HeatSinkTonnage})
        put(out, n);
    if (f.isOmni())
        for (int16_t c = 0; c < kOmniConfigs; ++c) {
            for (int16_t i = 0; i <= 6; ++i)
                put(out, f.GetOmniData(i, c));
            for (int16_t i = 7; i <= 10; ++i)
                put(out, f.GetOmniData2(i, c));
        }
    if (withRecord && f.isOmni()) { // an omni record holds every configuration's list
        BinWriter w;
        f.SaveData(w);
        out += w.data();
    }
    return out;
}

// Runs op on both units, the indexed one keeping its index from the usual
// length on and the plain one never; they must come to the same outcome
// and state.
template <class Unit, class Op>
void bothWays(Unit& indexed, Unit& plain, int step, Op op, bool withRecord = false)
{
    const std::string a = outcomeOf(gItemIndexFromLength, [&] { op(indexed); });
    const std::string b = outcomeOf(kNeverIndexed, [&] { op(plain); });
    if (a != b)
        differ("outcome", step, a, b);
    const QByteArray sa = stateOf(indexed, withRecord), sb = stateOf(plain, withRecord);
    if (sa != sb)
        differ("state", step, sa.toHex().toStdString(), sb.toHex().toStdString());
}

// A weapon number from a byte: every entry of the catalogue, now and then
// one past it.
int16_t weaponFrom(uint8_t b) { return static_cast<int16_t>(b == 255 ? gWeapons.size() : b % gWeapons.size()); }

constexpr int16_t kVehicleLocations[] = {vloc::Unallocated, 0, 1, 2, 3, vloc::MainTurret, vloc::SecondTurret,
                                         vloc::LeftSponson, vloc::RightSponson, vloc::Body};

void runVehicle(const uint8_t* data, size_t size)
{
    const auto type = static_cast<int16_t>((data[0] >> 1) % 8);
    Vehicle units[2];
    for (Vehicle& v : units) {
        v.OverrideInteractiveMode();
        v.SetType(type);
        v.SetTonnage(static_cast<int16_t>(5 * (data[1] % 60 + 1)));
        v.SetTurret(kTrue);
        v.MaxItems = 32000; // room for long lists of anything
    }
    Vehicle& indexed = units[0];
    Vehicle& plain = units[1];
    const int16_t filler = weaponFrom(data[3]);
    auto fill = [&](Vehicle& v) {
        for (int i = 0; i < data[2]; ++i) {
            v.AddWeapon(filler);
            v.UpdateWeaponLocation(static_cast<int16_t>(v.itemList().size() - 1), kVehicleLocations[i % 10]);
        }
    };
    int step = 0;
    auto both = [&](auto op) { bothWays(indexed, plain, step++, op); };
    both(fill);
    for (size_t at = 4; at + 3 <= size; at += 3) {
        const uint8_t op = data[at], a = data[at + 1], b = data[at + 2];
        const auto n = static_cast<int16_t>(indexed.itemList().size());
        const auto index = static_cast<int16_t>(a % (n + 1));
        switch (op % 10) {
        case 0: case 1: case 2:
            both([w = weaponFrom(a), location = kVehicleLocations[b % 10]](Vehicle& v) {
                if (v.AddWeapon(w))
                    v.UpdateWeaponLocation(static_cast<int16_t>(v.itemList().size() - 1), location);
            });
            break;
        case 3: both([=](Vehicle& v) { v.UpdateWeaponLocation(index, kVehicleLocations[b % 10]); }); break;
        case 4: {
            const VhlWeaponEntry e = indexed.itemList()[static_cast<size_t>(a % n)];
            both([e](Vehicle& v) { v.RemoveWeapon(e.WeaponIdx, e.Instance); });
            break;
        }
        case 5: {
            const VhlWeaponEntry e{weaponFrom(b), static_cast<int16_t>(b % 14 - 2), kVehicleLocations[b % 10],
                                   (b & 0x80) ? kFalse : kTrue};
            both([=](Vehicle& v) { v.UpdateWeapon(index, e); });
            break;
        }
        case 6: both([](Vehicle& v) { v.CalcWeaponTonnages(); }); break;
        case 7: both([](Vehicle& v) { v.CalcItemCount(); }); break;
        case 8: both([](Vehicle& v) { BinWriter w; v.SaveData(w); }); break; // compacts the list
        default: both([on = b & 1](Vehicle& v) { v.SetTurret(on ? kTrue : kFalse); }); break;
        }
    }
    bothWays(indexed, plain, step, [](Vehicle& v) { v.CalcWeaponTonnages(); }, true);
}

void runFighter(const uint8_t* data, size_t size)
{
    const auto type = static_cast<int16_t>((data[0] >> 1) % 3);
    Fighter units[2];
    for (Fighter& f : units) {
        f.SetType(type);
        f.SetTonnage(static_cast<int16_t>(5 * (data[1] % 20 + 1)));
    }
    Fighter& indexed = units[0];
    Fighter& plain = units[1];
    const int16_t filler = weaponFrom(data[3]);
    auto fill = [&](Fighter& f) {
        for (int i = 0; i < data[2]; ++i) {
            f.AddWeapon(filler);
            f.UpdateWeaponLocation(static_cast<int16_t>(i), static_cast<int16_t>(i % 5 - 1),
                                   static_cast<int16_t>(i % 7 - 1));
        }
    };
    int step = 0;
    auto both = [&](auto op) { bothWays(indexed, plain, step++, op); };
    both(fill);
    int16_t added = data[2];
    for (size_t at = 4; at + 3 <= size; at += 3) {
        const uint8_t op = data[at], a = data[at + 1], b = data[at + 2];
        const auto index = static_cast<int16_t>(a % (added + 1));
        switch (op % 9) {
        case 0: case 1: case 2:
            both([w = weaponFrom(a)](Fighter& f) { f.AddWeapon(w); });
            ++added;
            break;
        case 3:
            both([=](Fighter& f) {
                f.UpdateWeaponLocation(index, static_cast<int16_t>(b % 9 - 1), static_cast<int16_t>(b / 9 % 7 - 1));
            });
            break;
        case 4: both([w = weaponFrom(a), k = static_cast<int16_t>(b % 8)](Fighter& f) { f.RemoveWeapon(w, k); }); break;
        case 5: both([](Fighter& f) { f.CalcWeaponTonnages(); }); break;
        case 6: both([](Fighter& f) { BinWriter w; f.SaveData(w); }); break; // compacts a working list
        case 7: both([c = static_cast<int16_t>(b % kOmniConfigs)](Fighter& f) { f.ChangeOmniConfig(c); }); break;
        default: both([on = b & 1](Fighter& f) { f.SetTCStatus(on ? kTrue : kFalse); }); break;
        }
    }
    bothWays(indexed, plain, step, [](Fighter& f) { f.CalcWeaponTonnages(); }, true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init(true);
    if (size < 4)
        return 0;
    if (data[0] & 1)
        runFighter(data, size);
    else
        runVehicle(data, size);
    return 0;
}
