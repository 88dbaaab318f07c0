#include "settings.h"

#include "globals.h"
#include "userfiles.h"
#include "utilities.h"

#include <QDir>
#include <QSettings>
#include <cmath>
#include <optional>

namespace korvath {

int16_t gOpenLast = 0;
int16_t gGiftMessage = 0;
int16_t gAeroPrintHeader = 0;
int16_t gExpandSel = 0;
int16_t gDefVhlType = 0, gDefVhlBase = 0, gDefVhlLevel = 1;
int16_t gDefFtrType = 0, gDefFtrBase = 0, gDefFtrLevel = 1;
int32_t gActiveEditColor = 16777215, gDeActiveEditColor = 16777215;
int32_t gActiveTextColor = 0, gDeActiveTextColor = 0;

namespace {

QSettings store()
{
    return QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication));
}

// A stored text read as a number: blanks around it are allowed, a fraction is
// rounded half to even. nullopt when the text is not a number.
std::optional<double> storedNumber(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return std::nearbyint(v);
}

// Where section/key stands in the store, or nothing. The store writes the
// General section as "[%General]"; a hand-written "[General]" holds keys
// without a section, which are read as General's when it has none of them.
std::optional<QString> storedPath(const QSettings& s, const QString& section, const QString& key)
{
    const QString path = section + QLatin1Char('/') + key;
    if (s.contains(path))
        return path;
    if (section == QLatin1String("General") && s.contains(key))
        return key;
    return std::nullopt;
}

// The stored text of section/key, or defaultValue when the key is missing;
// with checkNumeric, a stored text that is not a number gives defaultValue.
QString settingChecked(const QSettings& s, const QString& section, const QString& key, const QString& defaultValue,
                       bool checkNumeric)
{
    const std::optional<QString> path = storedPath(s, section, key);
    if (!path)
        return defaultValue;
    const QString text = s.value(*path).toString();
    if (checkNumeric && !storedNumber(text))
        return defaultValue;
    return text;
}

// The key as a whole number within [lo, hi]; its default when the key is
// missing or empty, not a number, or out of range.
long long readNumber(const QSettings& s, const QString& section, const QString& key, long long def, long long lo,
                     long long hi)
{
    const QString text = settingChecked(s, section, key, QString(), false);
    if (text.isEmpty())
        return def;
    const std::optional<double> v = storedNumber(text);
    if (!v || *v < static_cast<double>(lo) || *v > static_cast<double>(hi))
        return def;
    return static_cast<long long>(*v);
}

int16_t read16(const QSettings& s, const QString& section, const QString& key, int16_t def)
{
    return static_cast<int16_t>(readNumber(s, section, key, def, INT16_MIN, INT16_MAX));
}

int32_t read32(const QSettings& s, const QString& section, const QString& key, int32_t def)
{
    return static_cast<int32_t>(readNumber(s, section, key, def, INT32_MIN, INT32_MAX));
}

} // namespace

QString zDefaultDatabase()
{
    const QString name = QLatin1String(kDefaultDatabaseName);
    const QString folder = zDefaultDatabaseFolder();
    const QString found = zFindIgnoringCase(folder, name);
    return found.isEmpty() ? QDir(folder).filePath(name) : found;
}

QString zGetSettingChecked(const QString& section, const QString& key, const QString& defaultValue,
                           bool checkNumeric)
{
    return settingChecked(store(), section, key, defaultValue, checkNumeric);
}

void zReadSettings()
{
    // One view of the store serves every key.
    const QSettings s = store();
    const QString general = QStringLiteral("General");
    gOpenLast = read16(s, general, QStringLiteral("OpenLast"), 0);
    gGiftMessage = read16(s, general, QStringLiteral("GiftMessage"), 0);
    gAeroPrintHeader = read16(s, general, QStringLiteral("AeroPrintHeader"), 0);
    gExpandSel = read16(s, general, QStringLiteral("ExpandSel"), 0);

    gStartupDBFile = zDefaultDatabase();
    if (gOpenLast == 1) {
        const QString last = settingChecked(s, general, QStringLiteral("LastDB"), QString(), false);
        if (!last.isEmpty())
            gStartupDBFile = last;
    }

    const QString vehicle = QStringLiteral("Vehicle");
    gDefVhlType = read16(s, vehicle, QStringLiteral("Type"), 0);
    gDefVhlBase = read16(s, vehicle, QStringLiteral("Base"), 0);
    gDefVhlLevel = read16(s, vehicle, QStringLiteral("Level"), 1);
    const QString fighter = QStringLiteral("Fighter");
    gDefFtrType = read16(s, fighter, QStringLiteral("Type"), 0);
    gDefFtrBase = read16(s, fighter, QStringLiteral("Base"), 0);
    gDefFtrLevel = read16(s, fighter, QStringLiteral("Level"), 1);

    gActiveEditColor = read32(s, general, QStringLiteral("ActiveEdit"), 16777215);
    gDeActiveEditColor = read32(s, general, QStringLiteral("DeActiveEdit"), 16777215);
    gActiveTextColor = read32(s, general, QStringLiteral("ActiveText"), 0);
    gDeActiveTextColor = read32(s, general, QStringLiteral("DeActiveText"), 0);
}

bool zStoreLastDB(const QString& path)
{
    QSettings s = store();
    s.setValue(QStringLiteral("General/LastDB"), path);
    // A hand-written copy under "[General]" would only confuse a later
    // reader of the file.
    s.remove(QStringLiteral("LastDB"));
    s.sync();
    return s.status() == QSettings::NoError;
}

bool zSaveSetting(const QString& section, const QString& key, const QString& value)
{
    QSettings s = store();
    s.setValue(section + QLatin1Char('/') + key, value);
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace korvath
