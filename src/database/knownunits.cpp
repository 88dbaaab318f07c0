// What this program knows of each editor's stored unit (knownunits.h).
//
// A test that runs the database on unit kinds of its own includes this file
// with KORVATH_DATABASE_BODIES_ONLY defined, so that it gets the bodies
// without the program's instantiation.
#include "database/knownunits.h"

#include <type_traits>

namespace korvath {

// Keeps, for each editor window (keyed by its owner pointer), the identity of the unit it opened
// (name, tech base, type code), a copy of that unit's stored record, whether it is a vehicle or a
// fighter, and whether it was stored. remember fills an entry when an editor takes a unit, and
// noteStoredHere marks the entries of other windows when one window stores the same identity.
// listedBefore must be taken before the lists change and noteDeletedElsewhere after, so that an
// entry that was listed and is now absent gets flagged. The query methods answer -1 or null when
// nothing applies.
template <class V, class F>
bool KnownUnits<V, F>::isListed(const Known& known) const
{
    // The vehicle flag picks the list to search; a negative index from find means the identity is
    // absent.
    if (known.vehicle)
        return vehicles_.find({known.name, known.techBase, known.typeCode}) >= 0;
    return fighters_.find({known.name, known.techBase, known.typeCode}) >= 0;
}

template <class V, class F>
template <class U>
void KnownUnits<V, F>::remember(const UnitList<U>& list, const void* owner, int index, bool stored)
{
    Known& known = editorUnits_[owner];
    // The entry is cleared first, so a negative or blank index leaves a null record, and the other
    // checks skip an entry with a null record.
    known = Known{};
    if (index < 0 || list.isBlank(index))
        return;
    const auto id = UnitList<U>::identityOf(list[index]);
    known.name = id.name;
    known.techBase = id.techBase;
    known.typeCode = id.typeCode;
    known.record = detachedCopy(list.storedRecord(index));
    known.vehicle = std::is_same_v<U, V>;
    known.stored = stored;
}

template <class V, class F>
template <class U>
void KnownUnits<V, F>::noteStoredHere(const UnitList<U>& list, const void* owner, int index)
{
    if (index < 0 || list.isBlank(index))
        return;
    const auto id = UnitList<U>::identityOf(list[index]);
    // Only other windows are marked, and only those holding a record of the same kind and the same
    // identity; the owner's own entry is left as it was.
    for (auto& [editor, known] : editorUnits_)
        if (editor != owner && !known.record.isNull() && known.vehicle == std::is_same_v<U, V>
            && known.name == id.name && known.techBase == id.techBase && known.typeCode == id.typeCode)
            known.storedHere = detachedCopy(list.storedRecord(index));
}

template <class V, class F>
bool KnownUnits<V, F>::changedInAnotherWindow(const void* owner, const QByteArray& record) const
{
    const auto it = editorUnits_.find(owner);
    // True only when another window stored exactly the bytes now given, compared byte for byte.
    return it != editorUnits_.end() && !it->second.storedHere.isNull() && it->second.storedHere == record;
}

template <class V, class F>
template <class U>
const typename KnownUnits<V, F>::Known* KnownUnits<V, F>::deletedByAnotherProgram(const void* owner,
                                                                                   const U& unit) const
{
    const auto it = editorUnits_.find(owner);
    if (!owner || it == editorUnits_.end())
        return nullptr;
    const Known& k = it->second;
    // A deletion is reported only when it was flagged, a record is known, and the identity is
    // still absent from its list now.
    if (!k.deletedElsewhere || k.record.isNull() || isListed(k))
        return nullptr;
    const typename UnitList<U>::Identity known{k.name, k.techBase, k.typeCode};
    // For an unstored entry the editor's unit must still carry the known identity; a unit renamed
    // in its editor gives null.
    return k.stored || UnitList<U>::identityOf(unit) == known ? &k : nullptr;
}

template <class V, class F>
template <class U>
int KnownUnits<V, F>::changedElsewhere(const UnitList<U>& list, const void* owner, int index) const
{
    const auto it = editorUnits_.find(owner);
    if (!owner || index < 0 || it == editorUnits_.end() || it->second.record.isNull())
        return -1;
    const Known& k = it->second;
    const auto id = UnitList<U>::identityOf(list[index]);
    const QByteArray& now = list.storedRecord(index);
    // A different identity at index, or no stored record there, means the entry does not describe
    // that slot.
    if (id.name != k.name || id.techBase != k.techBase || id.typeCode != k.typeCode || now.isNull())
        return -1;
    // The index is answered only when the stored bytes differ from those remembered.
    return now == k.record ? -1 : index;
}

template <class V, class F>
void KnownUnits<V, F>::forgetKnownUnits()
{
    // Entries are cleared rather than erased, so every owner stays a key.
    for (auto& entry : editorUnits_)
        entry.second = Known{};
}

template <class V, class F>
std::vector<typename KnownUnits<V, F>::Known*> KnownUnits<V, F>::listedBefore()
{
    std::vector<Known*> listed;
    for (auto& entry : editorUnits_)
        if (!entry.second.record.isNull() && isListed(entry.second))
            listed.push_back(&entry.second);
    return listed;
}

template <class V, class F>
void KnownUnits<V, F>::noteDeletedElsewhere(const std::vector<Known*>& listed)
{
    // An entry that is listed again gets false, so a stale flag is cleared.
    for (Known* known : listed)
        known->deletedElsewhere = !isListed(*known);
}

} // namespace korvath

#ifndef KORVATH_DATABASE_BODIES_ONLY
#include "database/database.h"

namespace korvath {
template class KnownUnits<Vehicle, Fighter>;
#define KORVATH_KNOWN_UNITS_FOR(U)                                                                                      \
    template void KnownUnits<Vehicle, Fighter>::remember<U>(const UnitList<U>&, const void*, int, bool);              \
    template void KnownUnits<Vehicle, Fighter>::noteStoredHere<U>(const UnitList<U>&, const void*, int);              \
    template const KnownUnits<Vehicle, Fighter>::Known* KnownUnits<Vehicle, Fighter>::deletedByAnotherProgram<U>(     \
        const void*, const U&) const;                                                                                 \
    template int KnownUnits<Vehicle, Fighter>::changedElsewhere<U>(const UnitList<U>&, const void*, int) const;
// Instantiates the member templates for both unit kinds.
KORVATH_KNOWN_UNITS_FOR(Vehicle)
KORVATH_KNOWN_UNITS_FOR(Fighter)
#undef KORVATH_KNOWN_UNITS_FOR
} // namespace korvath
#endif
