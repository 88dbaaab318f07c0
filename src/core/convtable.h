#pragma once
// The conversion table of older text databases in memory: its entries in
// file order, with an index of their names beside them, so that a name is
// found by a hash of it however long the table is. The entries change only
// as a whole (assigned or cleared), and the index with them.
#include "catalogue.h"

#include <QHash>
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace korvath {

// Passes through a conversion table's entries, counted so that tests can
// see that a lookup makes none: assigning a table goes through it once,
// and so does every walk from begin().
inline uint64_t gConvTablePasses = 0;

class ConversionTable {
public:
    using const_iterator = std::vector<ConvRec>::const_iterator;
    using iterator = const_iterator;
    using value_type = ConvRec;

    ConversionTable() = default;
    ConversionTable& operator=(std::vector<ConvRec> entries);
    void clear() { *this = std::vector<ConvRec>(); }

    const std::vector<ConvRec>& entries() const { return entries_; }
    size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const ConvRec& operator[](size_t i) const { return entries_[i]; }
    const_iterator begin() const
    {
        ++gConvTablePasses;
        return entries_.begin();
    }
    const_iterator end() const { return entries_.end(); }
    friend bool operator==(const ConversionTable& t, const std::vector<ConvRec>& v) { return t.entries_ == v; }

    // The first entry whose name is exactly name (letter case and blanks
    // count); nullptr when there is none.
    const ConvRec* find(QStringView name) const;
    // The first ammunition entry (its name holds both "(" and the lower-case
    // "ammo") whose text before its first "(" is exactly stem; nullptr when
    // there is none.
    const ConvRec* findAmmo(QStringView stem) const;

    // True when the entry is an ammunition entry, as findAmmo takes them.
    static bool isAmmoEntry(const ConvRec& c);

    // A name as a key of the index. A short name is hashed a character at
    // a time, in a few operations each: the library's string hash costs
    // some hundred nanoseconds a call whatever the length on some
    // processors, and an import looks up millions of names of a letter or
    // two. A longer name takes the library's hash, which is faster per byte.
    struct Key {
        QString text;
        bool operator==(const Key&) const = default;
    };
    friend size_t qHash(const Key& key, size_t seed) noexcept;

private:
    std::vector<ConvRec> entries_;
    QHash<Key, size_t> byName_;     // the position of the first entry of each name
    QHash<Key, size_t> ammoByStem_; // the position of the first ammunition entry of each stem
};

} // namespace korvath
