#include "convtable.h"

namespace korvath {

bool ConversionTable::isAmmoEntry(const ConvRec& c)
{
    return c.Name.contains(QLatin1Char('(')) && c.Name.contains(QLatin1String("ammo"));
}

ConversionTable& ConversionTable::operator=(std::vector<ConvRec> entries)
{
    QHash<QString, size_t> byName, ammoByStem;
    ++gConvTablePasses;
    for (size_t i = 0; i < entries.size(); ++i) {
        const QString& name = entries[i].Name;
        if (!byName.contains(name))
            byName.insert(name, i);
        if (isAmmoEntry(entries[i])) {
            const QString stem = name.left(name.indexOf(QLatin1Char('(')));
            if (!ammoByStem.contains(stem))
                ammoByStem.insert(stem, i);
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
QString lookupKey(QStringView name) { return QString::fromRawData(name.data(), name.size()); }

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
