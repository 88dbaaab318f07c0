#pragma once
// The in-memory list of the units of one kind in the open database.
//
// Element 0 always exists; a unit whose name is empty is a free or deleted
// entry; a unit is addressed by its index, which stays valid until the next
// compaction (every save) or the next open or new database.
//
// An entry read from the file keeps the record's bytes as they were read
// and becomes a unit object the first time it is used; a save writes such
// an entry's bytes back unchanged. So opening a large database costs little
// more than reading it, and a record nobody touched is written back exactly
// as it was. Where memory runs out while a unit is read, the user is told
// so, and the entry stays unread: nothing of the half-read unit is kept,
// and its next use reads it again. The list's units are never changed in
// place: only a store (which puts a new copy) and a delete (which puts a
// blank unit) change an entry, so the bytes an entry keeps always describe
// its unit.
//
// The list owns its units. An editor never shares a unit with the list: the
// store puts a copy of the editor's unit here and remembers which editor unit
// (the "owner") that entry came from, so that the editor's next save replaces
// its own entry instead of meeting it as a namesake. Work that reads units
// while window events run (a Multi-Print) keeps the units it was given
// (keep): as no unit is changed in place, a kept unit stays as it was, whatever
// the list does meanwhile.
#include "core/binio.h"
#include "core/cp1252.h"
#include "core/errorreport.h"
#include "core/fileerrors.h"
#include "core/prompt.h"
#include "core/utilities.h"

#include <QByteArray>
#include <QDir>
#include <QString>

#include <cstdint>
#include <memory>
#include <new>
#include <utility>
#include <vector>

namespace korvath {

// What the database needs of a unit class. Each unit class the database holds
// specialises it with:
//   static QString name(const Unit&);
//   static int16_t techBase(const Unit&);
//   static int16_t typeCode(const Unit&);
//   static bool load(Unit&, BinReader&);                 // false: record unreadable
//   static bool save(Unit&, BinWriter&);                 // false: reported by the unit
//   static std::unique_ptr<Unit> copy(const Unit&);      // deep copy, no editor link
//   static QString typeText(int16_t typeCode);           // "tracked vehicle", ...
//   static QString noun();                               // "vehicle" / "fighter"
//   static constexpr qsizetype kMinRecordBytes;          // smallest record
//   static qsizetype recordBytes(const char* p, qsizetype available);
//       the length of the record starting at p, measured from its own count
//       fields; kRecordCut when the record would run past available,
//       kRecordBad when a count in it is impossible.
// Every record opens with its name: 50 single-byte characters, blank-padded.
template <class Unit> struct UnitKind;

// Address space set aside for the message that tells that memory ran out
// while a unit was read, let go while the message is made: without it, the
// message would find no memory either. Never touched, it costs no memory.
// Until it can be taken again (memory is back), the shortage is not told
// again, whichever list meets it: one message for a shortage.
inline std::unique_ptr<char[]>& memoryShortReserve()
{
    static std::unique_ptr<char[]> reserve;
    return reserve;
}
inline void takeMemoryShortReserve()
{
    if (!memoryShortReserve())
        memoryShortReserve().reset(new (std::nothrow) char[size_t(4) << 20]);
}

constexpr qsizetype kRecordCut = -1;
constexpr qsizetype kRecordBad = -2;
constexpr qsizetype kRecordNameBytes = 50;

template <class Unit>
class UnitList {
public:
    using Kind = UnitKind<Unit>;

    // Marks the entry an editor's unit stored; compared by address only and
    // never dereferenced.
    using Owner = const void*;

    UnitList() : standIn_(std::make_unique<const Unit>())
    {
        takeMemoryShortReserve();
        clear();
    }
    UnitList(const UnitList&) = delete;
    UnitList& operator=(const UnitList&) = delete;

    // One new blank unit: the state of an empty database.
    void clear()
    {
        entries_.clear();
        entries_.push_back(Entry{std::make_unique<Unit>(), {}, nullptr});
        source_.clear();
    }

    int count() const { return static_cast<int>(entries_.size()); }
    int upperBound() const { return count() - 1; }

    // The unit at index i (read from its record now if this is its first
    // use). Units in the list are read-only: a store or a delete replaces
    // them. Where memory runs out while it is read (told, see unit), a new
    // blank unit that is no entry of the list stands in for it.
    const Unit& operator[](int i) const { return unit(entries_.at(static_cast<size_t>(i)), i); }

    // The unit at index i, kept apart from the list: a store, a delete, a
    // save or another database opened later replaces the list's entry, never
    // the unit kept here. Null where memory ran out while it was read.
    std::shared_ptr<const Unit> keep(int i) const
    {
        const Entry& e = entries_.at(static_cast<size_t>(i));
        unit(e, i);
        return e.unit;
    }

    // How many times a unit could not be read for want of memory: an
    // operation that compares units (a store looking for a namesake) goes
    // no further where it grew meanwhile, as a stand-in matches nothing.
    unsigned unreadForMemory() const { return unreadForMemory_; }

    bool isBlank(int i) const
    {
        const Entry& e = entries_.at(static_cast<size_t>(i));
        if (!e.unit)
            return rawNameBlank(e.record);
        return Kind::name(*e.unit).isEmpty();
    }

    // The bytes entry i was last read from or written as (null for a unit a
    // store put there, until the save). They point into the list's copy of
    // the file: copy them to keep them past the next open or save.
    const QByteArray& storedRecord(int i) const { return entries_.at(static_cast<size_t>(i)).record; }

    // Number of entries with a name.
    int namedCount() const
    {
        int n = 0;
        for (int i = 0; i < count(); ++i)
            n += isBlank(i) ? 0 : 1;
        return n;
    }

    // Replaces the whole list with the records of a file that was read whole:
    // each record is the byte range [starts[i], starts[i + 1]) of file. The
    // records' structure must have been checked. No record: one blank unit.
    // origin names the file in the report of a record that fails to load.
    // Kept out of line: inlined into a large caller (the open), the loop's
    // byte arrays were no longer destroyed inline, a call for each record.
    [[gnu::noinline]] void assign(const QByteArray& file, const std::vector<qsizetype>& starts,
                                  const QString& origin = {})
    {
        origin_ = origin;
        if (starts.size() < 2) {
            clear();
            return;
        }
        std::vector<Entry> fresh(starts.size() - 1);
        for (size_t i = 0; i + 1 < starts.size(); ++i)
            fresh[i].record = QByteArray::fromRawData(file.constData() + starts[i], starts[i + 1] - starts[i]);
        entries_ = std::move(fresh);
        source_ = file; // keeps the bytes the records point into
    }

    // Writes the record of entry i: its bytes as read when it came from the
    // file, else the unit's own record. False when the unit could not be
    // written (reported by the unit).
    bool write(int i, BinWriter& w)
    {
        Entry& e = entries_.at(static_cast<size_t>(i));
        if (!e.record.isNull()) {
            w.bytes(e.record);
            return true;
        }
        return Kind::save(*e.unit, w);
    }

    // Drops every unnamed entry and closes the gaps, keeping the named units
    // in their order; with none left the list is one new blank unit. A name
    // of blanks counts as a name.
    void compact()
    {
        std::vector<Entry> kept;
        kept.reserve(entries_.size());
        for (int i = 0; i < count(); ++i)
            if (!isBlank(i))
                kept.push_back(std::move(entries_[static_cast<size_t>(i)]));
        entries_ = std::move(kept);
        if (entries_.empty())
            clear();
    }

    // After a save wrote the list (compacted) into file: entry i's record is
    // now the byte range [starts[i], starts[i + 1]) of file, so that every
    // entry holds the bytes last read or written for it. The units stay.
    void rebase(const QByteArray& file, const std::vector<qsizetype>& starts)
    {
        if (starts.size() < 2 || starts.size() - 1 != entries_.size())
            return;
        for (size_t i = 0; i + 1 < starts.size(); ++i)
            entries_[i].record = QByteArray::fromRawData(file.constData() + starts[i], starts[i + 1] - starts[i]);
        source_ = file;
    }

    // Two units are the same unit when their names are exactly equal (letter
    // case and blanks count) and their tech bases and type codes are equal.
    struct Identity {
        QString name;
        int16_t techBase = 0;
        int16_t typeCode = 0;
        bool operator==(const Identity&) const = default;
    };
    static Identity identityOf(const Unit& u) { return Identity{Kind::name(u), Kind::techBase(u), Kind::typeCode(u)}; }
    static bool sameUnit(const Unit& a, const Unit& b) { return identityOf(a) == identityOf(b); }

    // The first named entry, other than skip, that is the unit id names;
    // -1 when there is none.
    int find(const Identity& id, int skip = -1) const
    {
        for (int i = 0; i < count(); ++i)
            if (i != skip && !isBlank(i) && identityOf((*this)[i]) == id)
                return i;
        return -1;
    }

    // The first named entry, other than skip, that is the same unit as u;
    // -1 when there is none.
    int findNamesake(const Unit& u, int skip = -1) const { return find(identityOf(u), skip); }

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

    // The editor units that own entries, each with the unit its entry holds.
    std::vector<std::pair<Owner, Identity>> ownedEntries() const
    {
        std::vector<std::pair<Owner, Identity>> out;
        for (int i = 0; i < count(); ++i)
            if (Owner o = entries_[static_cast<size_t>(i)].owner)
                out.emplace_back(o, identityOf((*this)[i]));
        return out;
    }

    Owner ownerOf(int i) const { return entries_.at(static_cast<size_t>(i)).owner; }

    // Gives entry i to the editor unit owner.
    void setOwner(int i, Owner owner) { entries_.at(static_cast<size_t>(i)).owner = owner; }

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
        std::shared_ptr<Unit> unit;
        QByteArray record;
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
            entries_.push_back(Entry{std::move(unit), {}, owner});
            return undo;
        }
        Entry& e = entries_.at(static_cast<size_t>(i));
        undo.unit = std::exchange(e.unit, std::move(unit));
        undo.record = std::exchange(e.record, QByteArray());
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
            e.record = std::move(undo.record);
            e.owner = undo.owner;
        }
        undo.index = -1;
    }

private:
    struct Entry {
        // The unit; empty until first use for an entry read from the file.
        // Shared only with those who keep it (keep), never changed.
        mutable std::shared_ptr<Unit> unit;
        // The record as read from the file (null for a unit placed by a store).
        QByteArray record;
        Owner owner = nullptr;
    };

    // A name field of blanks only reads as the empty name.
    static bool rawNameBlank(const QByteArray& record)
    {
        const qsizetype n = std::min(record.size(), kRecordNameBytes);
        for (qsizetype k = 0; k < n; ++k)
            if (record.at(k) != ' ')
                return false;
        return true;
    }

    // Holds back a record reader's own messages: a record whose structure
    // was checked when the file was opened does not fail, and if it ever
    // did, one report below names it.
    class QuietPrompt final : public UserPrompt {
    public:
        Answer message(Icon, const QString&, const QString&, Buttons buttons) override
        {
            return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
        }
    };

    const Unit& unit(const Entry& e, int i) const
    {
        if (!e.unit) {
            std::unique_ptr<Unit> u;
            BinReader r(e.record);
            bool loaded = false;
            bool noMemory = false;
            {
                QuietPrompt quiet;
                ScopedPrompt scope(&quiet);
                try {
                    u = std::make_unique<Unit>();
                    loaded = Kind::load(*u, r) && r.ok() && r.atEnd();
                } catch (const std::bad_alloc&) {
                    noMemory = true;
                } catch (...) {
                    loaded = false;
                }
            }
            if (noMemory) {
                // Nothing of the half-read unit is kept: the entry stays
                // unread, keeps its bytes for the save, and is read again
                // at its next use.
                u.reset();
                ++unreadForMemory_;
                if (memoryShortReserve())
                    tellMemoryShort(e, i);
                return *standIn_;
            }
            takeMemoryShortReserve();
            // The entry keeps its bytes, so the record is written back as it
            // was even when it cannot be shown in full.
            if (!loaded)
                zHandleError(QStringLiteral("zOpenDatabase"),
                             zDamagedFileError(err::InvalidData, origin_, Kind::noun() + QStringLiteral(" record %1").arg(i)));
            e.unit = std::move(u);
        }
        return *e.unit;
    }

    // "Not enough memory", naming the unit by the name its record holds.
    void tellMemoryShort(const Entry& e, int i) const
    {
        memoryShortReserve().reset();
        try {
            const QString name =
                zTrimBlanks(fromCp1252(e.record.constData(), std::min(e.record.size(), kRecordNameBytes)));
            const QString text = QStringLiteral("There is not enough memory to read the ") + Kind::noun()
                + QStringLiteral(" named ") + name + QStringLiteral(" from '") + QDir::toNativeSeparators(origin_)
                + QStringLiteral("'. It stays in the database as it is stored, as does every unit that could not "
                                 "be read: nothing of them was changed. Close other programs, or windows of this one "
                                 "that you do not need, and try again.");
            prompt().message(UserPrompt::Icon::Warning, QStringLiteral("Not enough memory"), text,
                             UserPrompt::Buttons::Ok);
            zWriteLog(QStringLiteral("zOpenDatabase: ") + text
                      + QStringLiteral(" [%1 record %2]").arg(Kind::noun()).arg(i));
        } catch (const std::bad_alloc&) {
            // Too little memory for the message itself.
        }
    }

    std::vector<Entry> entries_;
    QByteArray source_;
    QString origin_;
    // What operator[] answers for a unit memory ran out for.
    std::unique_ptr<const Unit> standIn_;
    mutable unsigned unreadForMemory_ = 0;
};

} // namespace korvath
