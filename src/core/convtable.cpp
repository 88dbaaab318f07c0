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

const ConvRec* ConversionTable::find(const QString& name) const
{
    const auto it = byName_.constFind(name);
    return it == byName_.cend() ? nullptr : &entries_[*it];
}

const ConvRec* ConversionTable::findAmmo(QStringView stem) const
{
    const auto it = ammoByStem_.constFind(stem.toString());
    return it == ammoByStem_.cend() ? nullptr : &entries_[*it];
}

} // namespace korvath
