// The fighter's item lists: adding, removing, counting and addressing
// entries, the shared transfer record, and the targeting computer.
//
// The working list holds only live entries, packed from index 0 in the order
// they were added, or is the empty list (one blank entry). So the n-th live
// entry sits at index n.
#include "fighter/fighter.h"

#include "core/errorreport.h"
#include "core/globals.h"
#include "core/numeric.h"

#include <algorithm>
#include <stdexcept>

namespace korvath {

namespace {

template <typename List>
auto& entryAt(List& list, int16_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw std::out_of_range("Subscript out of range");
    return list[static_cast<size_t>(index)];
}

} // namespace

// Cargo is known by its name (exact case).
bool isInternalItem(int16_t weaponIdx)
{
    return validWeapon(weaponIdx)
        && gWeapons[static_cast<size_t>(weaponIdx)].Name.startsWith(QStringLiteral("Cargo"), Qt::CaseSensitive);
}

std::vector<FtrWeaponEntry>* Fighter::chosenList(OmniConfig config)
{
    if (!config)
        return &Weapons;
    if (*config < 0 || *config >= kOmniConfigs)
        return nullptr;
    return &OmniWeapons[static_cast<size_t>(*config)];
}

const std::vector<FtrWeaponEntry>* Fighter::chosenList(OmniConfig config) const
{
    return const_cast<Fighter*>(this)->chosenList(config);
}

bool Fighter::CheckValidRemove(int16_t weaponIdx, int16_t instance) const
{
    for (const FtrWeaponEntry& e : Weapons) {
        if (e.WeaponIdx == weaponIdx && e.Instance == instance)
            return e.BaseConfig != kTrue;
    }
    return true;
}

void Fighter::UpdateWeapon(int16_t index, OmniConfig config)
{
    if (auto* list = chosenList(config))
        entryAt(*list, index) = gCurFtrWeapon;
}

void Fighter::UpdateWeaponLocation(int16_t index, int16_t location, int16_t critSlot)
{
    FtrWeaponEntry& e = entryAt(Weapons, index);
    e.Location = location;
    e.CritSlot = critSlot;
    if (isOmni())
        entryAt(OmniWeapons[cfg(OmniCurrentConfig)], index) = e;
}

int16_t Fighter::WcUnallocatedWeapons() const
{
    long long n = std::count_if(Weapons.begin(), Weapons.end(),
                                [](const FtrWeaponEntry& e) { return e.live() && e.Location == ftrloc::Unallocated; });
    return ck16(n);
}

int16_t Fighter::WeaponCount(OmniConfig config) const
{
    const auto* list = chosenList(config);
    if (!list)
        return 0;
    return ck16(std::count_if(list->begin(), list->end(), [](const FtrWeaponEntry& e) { return e.live(); }));
}

void Fighter::SetWeaponsArraySize(int16_t upperBound, OmniConfig config)
{
    if (auto* list = chosenList(config))
        list->assign(static_cast<size_t>(std::max<int>(upperBound, 0)) + 1, FtrWeaponEntry{});
}

bool Fighter::AddWeapon(int16_t weaponIdx)
{
    if (!validWeapon(weaponIdx))
        return false;
    const bool internal = isInternalItem(weaponIdx);

    FtrWeaponEntry e;
    e.WeaponIdx = weaponIdx;
    e.InUse = kTrue;
    e.CritSlot = -1;
    e.Location = internal ? ftrloc::Internal : ftrloc::Unallocated;
    e.BaseConfig = (isOmni() && OmniCurrentConfig == 0) ? kTrue : kFalse;

    if (Weapons.empty() || Weapons[0].InUse == 0) {
        e.Instance = 1;
        Weapons.assign(1, e);
    } else {
        int16_t k = 1;
        while (std::any_of(Weapons.begin(), Weapons.end(),
                           [&](const FtrWeaponEntry& o) { return o.WeaponIdx == weaponIdx && o.Instance == k; }))
            k = ck16(k + 1);
        e.Instance = k;
        Weapons.push_back(e);
    }
    CalcWeaponTonnages();
    return true;
}

void Fighter::CompactWeapons()
{
    std::vector<FtrWeaponEntry> packed;
    packed.reserve(Weapons.size());
    for (const FtrWeaponEntry& e : Weapons)
        if (e.live())
            packed.push_back(e);
    if (packed.empty())
        packed.emplace_back();
    Weapons = std::move(packed);
}

void Fighter::RemoveWeapon(int16_t weaponIdx, int16_t instance)
{
    for (FtrWeaponEntry& e : Weapons)
        if (e.live() && e.WeaponIdx == weaponIdx && e.Instance == instance)
            e.InUse = 0;
    CompactWeapons();
    CalcWeaponTonnages();
}

void Fighter::ClearWeapons()
{
    // Outside the Base configuration of an omni fighter the base items stay:
    // they belong to the locked chassis, and removing them one at a time is
    // refused too.
    const bool keepBase = isOmni() && OmniCurrentConfig != 0;
    for (FtrWeaponEntry& e : Weapons)
        if (!(keepBase && e.BaseConfig == kTrue))
            e.InUse = 0;
    CompactWeapons();
    CalcWeaponTonnages();
}

int16_t Fighter::SetFighterWeaponGlobal(int16_t ordinal, OmniConfig config) const
{
    const auto* list = chosenList(config);
    if (!list)
        return 0;
    int count = 0;
    for (size_t i = 0; i < list->size(); ++i) {
        if (!(*list)[i].live())
            continue;
        if (count == ordinal) {
            gCurFtrWeapon = (*list)[i];
            return static_cast<int16_t>(i);
        }
        ++count;
    }
    return 0;
}

void Fighter::SetFighterAmmoGlobal(int16_t ordinal, int16_t weaponIdx) const
{
    int count = 0;
    for (const FtrWeaponEntry& e : Weapons) {
        if (e.live() && e.WeaponIdx == weaponIdx && ++count == ordinal) {
            gCurFtrWeapon = e;
            return;
        }
    }
}

void Fighter::SetFighterWeaponIdxGlobal(int16_t index) const
{
    gCurFtrWeapon = entryAt(Weapons, index);
}

int16_t Fighter::SetFighterWeaponRefGlobal(int16_t weaponIdx, int16_t instance) const
{
    for (size_t i = 0; i < Weapons.size(); ++i) {
        const FtrWeaponEntry& e = Weapons[i];
        if (e.live() && e.WeaponIdx == weaponIdx && e.Instance == instance) {
            gCurFtrWeapon = e;
            return static_cast<int16_t>(i);
        }
    }
    return -1;
}

int16_t Fighter::GetTCStatus(OmniConfig config) const
{
    if (isOmni())
        return OmniHasTC[cfg(config ? *config : OmniCurrentConfig)];
    return HasTC;
}

void Fighter::SetTCStatus(int16_t checkValue, OmniConfig config)
{
    const int16_t v = checkValue == 1 ? kTrue : checkValue;
    if (!isOmni()) {
        HasTC = v;
    } else if (!config) {
        OmniHasTC[cfg(OmniCurrentConfig)] = v;
        HasTC = v;
    } else {
        OmniHasTC[cfg(*config)] = v;
    }
    // The computer takes slot 0 of its location.
    if (v == kTrue && !config) {
        if (unallocateSlots(TCLocation, {0}) && isOmni())
            UpdateCurrentConfigData();
    }
    CalcTargCompTonnage();
}

void Fighter::SetTCLocation(int16_t location, OmniConfig config)
{
    if (!isOmni()) {
        TCLocation = location;
    } else if (!config) {
        OmniTCLocation[cfg(OmniCurrentConfig)] = location;
        TCLocation = location;
    } else {
        OmniTCLocation[cfg(*config)] = location;
        return;
    }
    if (config)
        return;
    if (unallocateSlots(TCLocation, {0}) && isOmni())
        UpdateCurrentConfigData();
}

std::vector<SelectedLocationNode> Fighter::SelectedWeaponNodes() const
{
    struct LocNode {
        int16_t location;
        const char* text;
    };
    static const LocNode order[] = {{ftrloc::Unallocated, "Not Allocated"}, {ftrloc::Nose, "Nose"},
                                    {ftrloc::LeftWing, "Left Wing"},        {ftrloc::RightWing, "Right Wing"},
                                    {ftrloc::Rear, "Rear"},                 {ftrloc::Internal, "Internal"}};
    std::vector<SelectedLocationNode> nodes;
    for (const LocNode& ln : order) {
        const int16_t loc = ln.location;
        SelectedLocationNode node;
        node.location = loc;
        node.text = QString::fromLatin1(ln.text);
        for (const FtrWeaponEntry& e : Weapons) {
            if (!e.live() || e.Location != loc || !validWeapon(e.WeaponIdx))
                continue;
            const QString copy = QString::number(e.Instance);
            node.items.push_back({QStringLiteral("w%1-%2").arg(e.WeaponIdx).arg(copy),
                                  gWeapons[static_cast<size_t>(e.WeaponIdx)].Name + QStringLiteral(" (#") + copy
                                      + QStringLiteral(")")});
        }
        if (node.items.empty())
            continue;
        std::stable_sort(node.items.begin(), node.items.end(), [](const SelectedItemNode& a, const SelectedItemNode& b) {
            return QString::compare(a.text, b.text, Qt::CaseInsensitive) < 0;
        });
        nodes.push_back(std::move(node));
    }
    return nodes;
}

std::vector<MisplacedItem> Fighter::UnallocateMisplacedItems()
{
    std::vector<MisplacedItem> moved;
    auto fix = [&](std::vector<FtrWeaponEntry>& list) {
        for (FtrWeaponEntry& e : list) {
            if (!e.live())
                continue;
            const bool shown = (e.Location >= ftrloc::Unallocated && e.Location <= ftrloc::Rear)
                || (e.Location == ftrloc::Internal && isInternalItem(e.WeaponIdx));
            if (shown)
                continue;
            const MisplacedItem item{e.WeaponIdx, e.Instance, e.Location};
            if (std::find(moved.begin(), moved.end(), item) == moved.end())
                moved.push_back(item);
            e.Location = ftrloc::Unallocated;
            e.CritSlot = -1;
        }
    };
    fix(Weapons);
    if (isOmni())
        for (std::vector<FtrWeaponEntry>& list : OmniWeapons)
            fix(list);
    for (const MisplacedItem& m : moved) {
        const QString item = validWeapon(m.weaponIdx) ? gWeapons[static_cast<size_t>(m.weaponIdx)].Name
                                                      : QStringLiteral("Item %1").arg(m.weaponIdx);
        const QString why = m.location == ftrloc::Internal
            ? QStringLiteral("location %1 (internal) holds only cargo.").arg(m.location)
            : QStringLiteral("location %1 is unknown.").arg(m.location);
        zWriteLog(QStringLiteral("Open Fighter: '%1 (#%2)' of '%3' is not allocated: ")
                      .arg(item, QString::number(m.instance), Name)
                  + why);
    }
    return moved;
}

void Fighter::UpdateSelectedWeapons() const
{
    if (frm)
        frm->showSelectedWeapons(SelectedWeaponNodes());
}

} // namespace korvath
