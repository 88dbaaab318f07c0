#pragma once
// Points the per-user settings store at a temporary directory for a test's
// lifetime, so tests never read or write the user's real settings.
#include "core/settings.h"

#include <QSettings>
#include <QTemporaryDir>

namespace korvath::test {

class SettingsScope {
public:
    SettingsScope()
    {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir_.path());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir_.path());
    }
    ~SettingsScope()
    {
        QSettings s = open();
        s.clear();
    }

    // Writes one key and flushes it.
    static void set(const QString& key, const QVariant& value)
    {
        QSettings s = open();
        s.setValue(key, value);
        s.sync();
    }
    static QVariant get(const QString& key) { return open().value(key); }
    static bool has(const QString& key) { return open().contains(key); }

private:
    static QSettings open()
    {
        return QSettings(QString::fromLatin1(kSettingsOrganization), QString::fromLatin1(kSettingsApplication));
    }
    QTemporaryDir dir_;
};

} // namespace korvath::test
