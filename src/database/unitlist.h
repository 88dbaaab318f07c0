#pragma once
// The in-memory list of the units of one kind in the open database.
//
// Element 0 always exists; a unit whose name is empty is a free or deleted
// entry; a unit is addressed by its index, which stays valid until the next
// compaction (every save) or the next open or new database.
//
// The list owns its units. An editor never shares a unit with the list: the
// store puts a copy of the editor's unit here and remembers which editor unit
// (the "owner") that entry came from, so that the editor's next save replaces
// its own entry instead of meeting it as a namesake.
#include <QString>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace korvath {

// What the database needs of a unit class. Each unit class the database holds
// specialises it with:
//   static QString name(const Unit&);
//   static void setName(Unit&, const QString&);          // direct assignment
//   static int16_t techBase(const Unit&);
//   static int16_t typeCode(const Unit&);
//   static bool load(Unit&, BinReader&);                 // false: record unreadable
//   static bool save(Unit&, BinWriter&);                 // false: reported by the unit
//   static std::unique_ptr<Unit> copy(const Unit&);      // deep copy, no editor link
//   static QString typeText(int16_t typeCode);           // "tracked vehicle", ...
//   static QString noun();                               // "vehicle" / "fighter"
//   static constexpr qsizetype kMinRecordBytes;          // smallest record
template <class Unit> struct UnitKind;

template <class Unit>
class UnitList {
public:
    using Kind = UnitKind<Unit>;

    // Marks the entry an editor's unit stored; compared by address only and
    // never dereferenced.
    using Owner = const void*;

    UnitList() { clear(); }
    UnitList(const UnitList&) = delete;
    UnitList& operator=(const UnitList&) = delete;

    // One new blank unit: the state of an empty database.
    void clear()
    {
        entries_.clear();
        entries_.push_back(Entry{std::make_unique<Unit>(), nullptr});
    }

    int count() const { return static_cast<int>(entries_.size()); }
    int upperBound() const { return count() - 1; }

    Unit& operator[](int i) { return *entries_.at(static_cast<size_t>(i)).unit; }
    const Unit& operator[](int i) const { return *entries_.at(static_cast<size_t>(i)).unit; }

    bool isBlank(int i) const { return Kind::name((*this)[i]).isEmpty(); }

    // Number of entries with a name.
    int namedCount() const
    {
        int n = 0;
        for (int i = 0; i < count(); ++i)
            n += isBlank(i) ? 0 : 1;
        return n;
    }

    // Replaces the whole list (open); an empty vector gives one blank unit.
    void assign(std::vector<std::unique_ptr<Unit>> units)
    {
        if (units.empty()) {
            clear();
            return;
        }
        std::vector<Entry> fresh;
        fresh.reserve(units.size());
        for (auto& u : units)
            fresh.push_back(Entry{std::move(u), nullptr});
        entries_ = std::move(fresh);
    }

    // Drops every unnamed entry and closes the gaps, keeping the named units
    // (the same objects) in their order; with none left the list is one new
    // blank unit. A name of blanks counts as a name.
    void compact()
    {
        std::vector<Entry> kept;
        kept.reserve(entries_.size());
        for (auto& e : entries_)
            if (!Kind::name(*e.unit).isEmpty())
                kept.push_back(std::move(e));
        entries_ = std::move(kept);
        if (entries_.empty())
            clear();
    }

    // Two units are the same unit when their names are exactly equal (letter
    // case and blanks count) and their tech bases and type codes are equal.
    static bool sameUnit(const Unit& a, const Unit& b)
    {
        return Kind::name(a) == Kind::name(b) && Kind::techBase(a) == Kind::techBase(b)
            && Kind::typeCode(a) == Kind::typeCode(b);
    }

    // The first named entry, other than skip, that is the same unit as u;
    // -1 when there is none.
    int findNamesake(const Unit& u, int skip = -1) const
    {
        for (int i = 0; i < count(); ++i)
            if (i != skip && !isBlank(i) && sameUnit((*this)[i], u))
                return i;
        return -1;
    }

    // The entry that the editor unit owner stored last; -1 when none.
    int indexOwnedBy(Owner owner) const
    {
        if (!owner)
            return -1;
        for (int i = 0; i < count(); ++i)
            if (entries_[static_cast<size_t>(i)].owner == owner)
                return i;
        return -1;
    }

    // Forgets the link to an editor unit that is going away.
    void releaseOwner(Owner owner)
    {
        for (auto& e : entries_)
            if (e.owner == owner)
                e.owner = nullptr;
    }

    // What a change of one entry replaced, so that it can be put back.
    struct Undo {
        int index = -1;
        bool appended = false;
        std::unique_ptr<Unit> unit;
        Owner owner = nullptr;
    };

    // Puts unit at index i (i == count() appends) with its owner; answers
    // what stood there.
    Undo place(int i, std::unique_ptr<Unit> unit, Owner owner)
    {
        Undo undo;
        undo.index = i;
        if (i == count()) {
            undo.appended = true;
            entries_.push_back(Entry{std::move(unit), owner});
            return undo;
        }
        Entry& e = entries_.at(static_cast<size_t>(i));
        undo.unit = std::exchange(e.unit, std::move(unit));
        undo.owner = std::exchange(e.owner, owner);
        return undo;
    }

    // Makes entry i a new blank unit (no owner); answers what stood there.
    Undo blank(int i) { return place(i, std::make_unique<Unit>(), nullptr); }

    // Puts back what a change replaced; undo the changes newest first.
    void revert(Undo& undo)
    {
        if (undo.index < 0)
            return;
        if (undo.appended) {
            entries_.pop_back();
        } else {
            Entry& e = entries_.at(static_cast<size_t>(undo.index));
            e.unit = std::move(undo.unit);
            e.owner = undo.owner;
        }
        undo.index = -1;
    }

private:
    struct Entry {
        std::unique_ptr<Unit> unit;
        Owner owner = nullptr;
    };
    std::vector<Entry> entries_;
};

} // namespace korvath
