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
#include <string_view>

namespace korvath {

namespace {

// Bounds-checked access to any of the item lists: a negative index, or one at or past the end,
// throws std::out_of_range instead of reaching outside the vector, so UpdateWeapon,
// UpdateWeaponLocation and SetFighterWeaponIdxGlobal stop on a bad index.
template <typename List>
auto& entryAt(List& list, int16_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= list.size())
        throw std::out_of_range("Subscript out of range");
    return list[static_cast<size_t>(index)];
}

} // namespace

// Cargo is known by its name (exact case), looked at character by
// character: the import asks for every item it adds.
bool isInternalItem(int16_t weaponIdx)
{
    // An index outside gWeapons is never cargo, so callers need no range check of their own.
    if (!validWeapon(weaponIdx))
        return false;
    static constexpr std::u16string_view kCargo = u"Cargo";
    const QString& name = gWeapons[static_cast<size_t>(weaponIdx)].Name;
    // The name is viewed as UTF-16 without a copy and matched as a prefix, so "Cargo" and "Cargo
    // (Liquid)" both count while "cargo" and "Bulk Cargo" do not.
    return std::u16string_view(reinterpret_cast<const char16_t*>(name.utf16()), static_cast<size_t>(name.size()))
        .starts_with(kCargo);
}

// No configuration picks the working list Weapons and a configuration picks its own OmniWeapons
// list; one outside 0 to kOmniConfigs - 1 gives nullptr, which each caller in this file turns into
// doing nothing or a count of 0.
std::vector<FtrWeaponEntry>* Fighter::chosenList(OmniConfig config)
{
    if (!config)
        return &Weapons;
    if (*config < 0 || *config >= kOmniConfigs)
        return nullptr;
    return &OmniWeapons[static_cast<size_t>(*config)];
}

// The const overload goes through the non-const one so both apply the same range test; the result
// is only read.
const std::vector<FtrWeaponEntry>* Fighter::chosenList(OmniConfig config) const
{
    return const_cast<Fighter*>(this)->chosenList(config);
}

// The first entry with this weapon and copy decides, live or not: an item of the base
// configuration may not be removed, and a pair not found at all may.
bool Fighter::CheckValidRemove(int16_t weaponIdx, int16_t instance) const
{
    for (const FtrWeaponEntry& e : Weapons) {
        if (e.WeaponIdx == weaponIdx && e.Instance == instance)
            return e.BaseConfig != kTrue;
    }
    return true;
}

// Copies the shared record gCurFtrWeapon over one entry of the chosen list, so a caller fills and
// edits that record first. Only the working list has an item index to follow the change; an omni
// list just loses its mark of being equal to the working list.
void Fighter::UpdateWeapon(int16_t index, OmniConfig config)
{
    auto* list = chosenList(config);
    if (!list)
        return;
    FtrWeaponEntry& e = entryAt(*list, index);
    // Taken before the entry is overwritten, since entryReplaced compares the old key and liveness
    // with the new ones.
    const FtrWeaponEntry before = e;
    e = gCurFtrWeapon;
    listsDiverge();
    if (list == &Weapons)
        entryReplaced(static_cast<size_t>(index), before);
}

void Fighter::UpdateWeaponLocation(int16_t index, int16_t location, int16_t critSlot)
{
    // Where the working list and the current configuration's list are
    // alike, they stay alike: both get the same entry.
    const int mirrored = index_ ? index_->mirroredConfig : -1;
    listsDiverge();
    FtrWeaponEntry& e = entryAt(Weapons, index);
    e.Location = location;
    e.CritSlot = critSlot;
    if (isOmni()) {
        entryAt(OmniWeapons[cfg(OmniCurrentConfig)], index) = e;
        if (index_ && mirrored == OmniCurrentConfig)
            index_->mirroredConfig = mirrored;
    }
}

// Counts live entries still unallocated; blank and removed entries are not counted. The Print
// button refuses while this is above 0.
int16_t Fighter::WcUnallocatedWeapons() const
{
    long long n = std::count_if(Weapons.begin(), Weapons.end(),
                                [](const FtrWeaponEntry& e) { return e.live() && e.Location == ftrloc::Unallocated; });
    return ck16(n);
}

// Only live entries count, so the empty list (one blank entry) and an unknown configuration both
// give 0.
int16_t Fighter::WeaponCount(OmniConfig config) const
{
    const auto* list = chosenList(config);
    if (!list)
        return 0;
    return ck16(std::count_if(list->begin(), list->end(), [](const FtrWeaponEntry& e) { return e.live(); }));
}

// An upper bound n gives n + 1 blank entries, indices 0 to n, and a negative bound gives the
// one-entry empty list; for example 4 gives 5 blanks. The working list drops its item index, whose
// copy numbers and sums no longer match anything.
void Fighter::SetWeaponsArraySize(int16_t upperBound, OmniConfig config)
{
    auto* list = chosenList(config);
    if (!list)
        return;
    list->assign(static_cast<size_t>(std::max<int>(upperBound, 0)) + 1, FtrWeaponEntry{});
    if (list == &Weapons)
        index_.reset();
    listsDiverge();
}

bool Fighter::AddWeapon(int16_t weaponIdx)
{
    // An unknown weapon index is refused with false and nothing changes.
    if (!validWeapon(weaponIdx))
        return false;
    const bool internal = isInternalItem(weaponIdx);

    FtrWeaponEntry e;
    e.WeaponIdx = weaponIdx;
    e.InUse = kTrue;
    // No slot is taken until the item is allocated.
    e.CritSlot = -1;
    e.Location = internal ? ftrloc::Internal : ftrloc::Unallocated;
    // Only items added while an omni fighter shows configuration 0 (Base) belong to the base;
    // CheckValidRemove and ClearWeapons read this flag.
    e.BaseConfig = (isOmni() && OmniCurrentConfig == 0) ? kTrue : kFalse;

    // The empty list's blank entry is replaced rather than followed, so live entries stay packed
    // from index 0; the first item is copy number 1.
    if (Weapons.empty() || Weapons[0].InUse == 0) {
        e.Instance = 1;
        Weapons.assign(1, e);
        index_.reset();
        CalcWeaponTonnages();
        return true;
    }
    // Once the list reaches gItemIndexFromLength entries the item index is built, and it stays
    // until something resets it.
    if (!index_ && Weapons.size() >= gItemIndexFromLength)
        buildItemIndex();
    if (!index_) {
        // Copy numbers 1, 2, 3 ... each looked for through the whole list.
        auto taken = [&](int16_t k) {
            ++gItemListPasses;
            return std::any_of(Weapons.begin(), Weapons.end(),
                               [&](const FtrWeaponEntry& o) { return o.WeaponIdx == weaponIdx && o.Instance == k; });
        };
        // The lowest free copy number wins: with copies 1 and 3 present, k = 1 is taken and k = 2
        // is free, so the new copy is number 2. Each test is a full scan, counted in
        // gItemListPasses.
        int16_t k = 1;
        while (taken(k))
            k = ck16(k + 1);
        e.Instance = k;
        Weapons.push_back(e);
        CalcWeaponTonnages();
        return true;
    }

    // As above, with the copy numbers and sums kept beside the list: the
    // values CalcWeaponTonnages gives, and the current omni configuration's
    // list grown by the same entry where it is known to equal the working
    // list.
    e.Instance = ck16(index_->copies.addLowestFree(weaponIdx));
    // Read before pushCarried and listsDiverge clear the mark, to decide below whether the omni
    // list may simply be grown too.
    const int mirrored = index_->mirroredConfig;
    pushCarried(Weapons, e, index_->copies);
    listsDiverge();
    storeSums(listSums());
    if (!isOmni())
        return true;
    const size_t c = cfg(OmniCurrentConfig);
    // The omni list is grown directly only when it was marked equal to the working list and is
    // exactly one entry shorter after the push; otherwise the configuration is handed to
    // UpdateCurrentConfigData.
    if (mirrored != static_cast<int>(c) || OmniWeapons[c].size() + 1 != Weapons.size()) {
        UpdateCurrentConfigData();
        return true;
    }
    // After both lists have grown by the same entry they are alike again, so the mark is put back.
    storeConfigValues(c);
    OmniWeapons[c].push_back(e);
    index_->mirroredConfig = mirrored;
    return true;
}

// One pass over every entry, blank ones included, so the copy index holds a key for each entry in
// the list.
void Fighter::buildItemIndex()
{
    index_ = std::make_unique<ItemIndex>();
    ++gItemListPasses;
    for (const FtrWeaponEntry& o : Weapons)
        index_->copies.add(o.WeaponIdx, o.Instance);
}

// Without an item index the sums are added over the whole list on each call. With one, sumsOver is
// the count of leading entries already folded into the kept sums, and only entries from there on
// are added: after one AddWeapon a call adds just the new entry.
Fighter::ItemSums Fighter::listSums()
{
    ItemSums s;
    ItemIndex* x = index_.get();
    if (!x) {
        ++gItemListPasses;
        // If adding an entry throws, the partial sums reached so far are stored before the error
        // goes on.
        try {
            for (const FtrWeaponEntry& e : Weapons)
                addToSums(s, e);
        } catch (...) {
            storeSumValues(s);
            throw;
        }
        return s;
    }
    // Sums marked invalid, or facts that report a change, restart the fold from zero at entry 0.
    if (!x->sumsValid || !x->facts.unchanged()) {
        ++gItemListPasses;
        x->facts.clear();
        x->sums = ItemSums{};
        x->sumsOver = 0;
        x->sumsValid = true;
    }
    // Each entry is added to a copy and committed, with sumsOver moved past it, only after it
    // succeeds, so a throw leaves the kept sums at the last whole entry.
    for (size_t i = x->sumsOver; i < Weapons.size(); ++i) {
        s = x->sums;
        try {
            addToSums(s, Weapons[i]);
        } catch (...) {
            storeSumValues(s);
            throw;
        }
        if (Weapons[i].live())
            x->facts.note(Weapons[i].WeaponIdx);
        x->sums = s;
        x->sumsOver = i + 1;
    }
    return x->sums;
}

// Keeps the item index in step with one replaced entry of the working list. Example: with sumsOver
// 5, entry 2 changed from live weapon 7 to live weapon 9 re-keys the copy index and marks the sums
// for a fresh fold on the next listSums.
void Fighter::entryReplaced(size_t index, const FtrWeaponEntry& before)
{
    ItemIndex* x = index_.get();
    const FtrWeaponEntry& now = Weapons[index];
    if (!x)
        return;
    // The copy index is re-keyed only when the weapon and copy pair changed.
    if (now.WeaponIdx != before.WeaponIdx || now.Instance != before.Instance) {
        x->copies.remove(before.WeaponIdx, before.Instance);
        x->copies.add(now.WeaponIdx, now.Instance);
    }
    // The sums read the weapon number of the live entries only.
    if (index < x->sumsOver && (now.live() != before.live() || (now.live() && now.WeaponIdx != before.WeaponIdx)))
        x->sumsValid = false;
}

// Clears the mark that the current configuration's list equals the working list; any change to one
// list without the other must call this.
void Fighter::listsDiverge()
{
    if (index_)
        index_->mirroredConfig = -1;
}

// Keeps live entries in their order and drops the rest from the copy index. sumsOver is recounted
// as the number of kept entries that lay inside the folded part: for [live A, dead B, live C] with
// sumsOver 2, only A counts, giving 1.
void Fighter::CompactWeapons()
{
    std::vector<FtrWeaponEntry> packed;
    packed.reserve(Weapons.size());
    ++gItemListPasses;
    ItemIndex* x = index_.get();
    // The sums leave entries that are not live out, so what they came to
    // over the entries kept stays what it was.
    size_t sumsOver = 0;
    bool dropped = false;
    for (size_t i = 0; i < Weapons.size(); ++i) {
        const FtrWeaponEntry& e = Weapons[i];
        if (e.live()) {
            packed.push_back(e);
            sumsOver += x && i < x->sumsOver ? 1 : 0;
        } else {
            dropped = true;
            if (x)
                x->copies.remove(e.WeaponIdx, e.Instance);
        }
    }
    // With nothing live the list becomes the one blank entry, and the index receives its key (0,
    // 0) so it still has one key per entry.
    if (packed.empty()) {
        packed.emplace_back();
        if (x)
            x->copies.add(0, 0);
    }
    // A list that was already packed keeps its mark and its sumsOver unchanged.
    if (dropped) {
        listsDiverge();
        if (x)
            x->sumsOver = std::min(sumsOver, packed.size());
    }
    Weapons = std::move(packed);
}

// Clears every live entry with this weapon and copy, then packs and recomputes the tonnages; a
// pair not found changes no entry but still packs and recomputes.
void Fighter::RemoveWeapon(int16_t weaponIdx, int16_t instance)
{
    for (FtrWeaponEntry& e : Weapons)
        if (e.live() && e.WeaponIdx == weaponIdx && e.Instance == instance)
            e.InUse = 0;
    // Entries left the live set before packing, so the kept sums are marked for a full recount.
    if (index_)
        index_->sumsValid = false;
    CompactWeapons();
    CalcWeaponTonnages();
}

void Fighter::ClearWeapons()
{
    // Outside the Base configuration of an omni fighter the base items stay:
    // they belong to the locked chassis, and removing them one at a time is
    // refused too.
    const bool keepBase = isOmni() && OmniCurrentConfig != 0;
    // On a Base configuration or a non-omni fighter every entry is cleared; elsewhere entries
    // flagged as base stay live.
    for (FtrWeaponEntry& e : Weapons)
        if (!(keepBase && e.BaseConfig == kTrue))
            e.InUse = 0;
    if (index_)
        index_->sumsValid = false;
    CompactWeapons();
    CalcWeaponTonnages();
}

// Finds the ordinal-th live entry counting from 0, copies it into gCurFtrWeapon and returns its
// index, which equals the ordinal because live entries are packed. With too few live entries or no
// list it returns 0 and leaves the record as it was.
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

// Here the ordinal counts from 1 and only among live copies of weaponIdx, in list order: ordinal 2
// picks the second such copy. Not found leaves the record as it was.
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

// A raw index, blank entries included; a bad index throws out_of_range.
void Fighter::SetFighterWeaponIdxGlobal(int16_t index) const
{
    gCurFtrWeapon = entryAt(Weapons, index);
}

// Returns the entry's index, or -1 with the record untouched when no live entry has this weapon
// and copy.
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

// An omni fighter answers for the given configuration or else the current one; any other fighter
// answers with HasTC, whatever configuration is passed.
int16_t Fighter::GetTCStatus(OmniConfig config) const
{
    if (isOmni())
        return OmniHasTC[cfg(config ? *config : OmniCurrentConfig)];
    return HasTC;
}

// A checked box (1) is stored as kTrue and any other value as it is. Without a configuration an
// omni fighter sets both the current configuration's flag and HasTC; with one, only that
// configuration's flag.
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

// Same split as SetTCStatus; a given configuration is stored and nothing is unallocated, while the
// window's own location change empties slot 0 of the new location.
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

// Builds the Selected Equipment tree: locations in this fixed order, each item keyed
// "w<weapon>-<copy>" and shown as "Name (#copy)"; weapon 12, copy 2, named "Laser" gives key
// "w12-2" and text "Laser (#2)". Items sort case-insensitively, the stable sort keeping list order
// for equal texts, and locations without items are left out, so an empty design gives an empty
// tree.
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
            // Entries that are not live, sit elsewhere or name an unknown weapon are skipped.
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

// A live entry is moved to Unallocated with no slot when its location is outside -1 to 3
// (Unallocated to Rear) and is not Internal holding cargo; location 4, or Internal holding a
// non-cargo item, is moved. The working list and, on an omni fighter, every configuration's list
// are checked, and each (weapon, copy, old location) is reported once even when found in several
// lists.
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
    // Lists changed independently, so the working list and the current configuration are no longer
    // marked alike.
    if (!moved.empty())
        listsDiverge();
    // One log line per moved item, naming the fighter and why the location was refused.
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

// Does nothing while no window is attached to the fighter.
void Fighter::UpdateSelectedWeapons() const
{
    if (frm)
        frm->showSelectedWeapons(SelectedWeaponNodes());
}

} // namespace korvath
