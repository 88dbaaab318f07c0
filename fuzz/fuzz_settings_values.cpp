// The settings read at start-up from any settings file.
#include "fuzz_support.h"

#include "core/settings.h"

#include <QDir>
#include <QSettings>

using namespace korvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    // This runs once per process. It points user-scope QSettings, native and INI, at the scratch
    // directory and creates the organization's folder so each input's write below succeeds.
    static const bool pathSet = [] {
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, fuzz::scratchDir());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, fuzz::scratchDir());
        QDir(fuzz::scratchDir()).mkpath(QString::fromLatin1(kSettingsOrganization));
        return true;
    }();
    (void)pathSet;
    // This overwrites the previous input's settings file at the path QSettings resolves.
    fuzz::writeScratch(QString::fromLatin1(kSettingsOrganization) + QLatin1Char('/')
                           + QString::fromLatin1(kSettingsApplication) + QStringLiteral(".conf"),
                       data, size);
    zReadSettings();
    return 0;
}
