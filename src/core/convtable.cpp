#include "convtable.h"

#include <cstdint>

namespace korvath {

bool ConversionTable::isAmmoEntry(const ConvRec& c)
{
    return c.Name.contains(QLatin1Char('(')) && c.Name.contains(QLatin1String("ammo"));
}

size_t qHash(const ConversionTable::Key& key, size_t seed) noexcept
{
    constexpr qsizetype kShort = 16;
    if (key.text.size() > kShort)
        return qHash(QStringView(key.text), seed);
    // 64-bit FNV-1a over the UTF-16 code units, from the table's seed.
    uint64_t h = 0xcbf29ce484222325ull ^ seed;
    for (const QChar c : key.text)
        h = (h ^ c.unicode()) * 0x100000001b3ull;
    return static_cast<size_t>(h ^ (h >> 32));
}

ConversionTable& ConversionTable::operator=(std::vector<ConvRec> entries)
{
    QHash<Key, size_t> byName, ammoByStem;
    ++gConvTablePasses;
    for (size_t i = 0; i < entries.size(); ++i) {
        const QString& name = entries[i].Name;
        if (!byName.contains(Key{name}))
            byName.insert(Key{name}, i);
        if (isAmmoEntry(entries[i])) {
            const QString stem = name.left(name.indexOf(QLatin1Char('(')));
            if (!ammoByStem.contains(Key{stem}))
                ammoByStem.insert(Key{stem}, i);
        }
    }
    entries_ = std::move(entries);
    byName_ = std::move(byName);
    ammoByStem_ = std::move(ammoByStem);
    return *this;
}

namespace {

// The text of name as the key of a lookup, without a copy of it: the key
// is looked for only, never kept.
ConversionTable::Key lookupKey(QStringView name) { return {QString::fromRawData(name.data(), name.size())}; }

} // namespace

const ConvRec* ConversionTable::find(QStringView name) const
{
    const auto it = byName_.constFind(lookupKey(name));
    return it == byName_.cend() ? nullptr : &entries_[*it];
}

const ConvRec* ConversionTable::findAmmo(QStringView stem) const
{
    const auto it = ammoByStem_.constFind(lookupKey(stem));
    return it == ammoByStem_.cend() ? nullptr : &entries_[*it];
}

} // namespace korvath
