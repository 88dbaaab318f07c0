#include "startup.h"

#include "errorreport.h"
#include "globals.h"
#include "indicators.h"
#include "numeric.h"
#include "settings.h"
#include "utilities.h"
#include "version.h"

#include <QDir>
#include <algorithm>
#include <climits>

namespace korvath {
namespace {

// A failed step ends start-up unless the developer options say to go on.
bool passed(std::optional<int16_t> result)
{
    return result == kTrue || zCheckParm(QStringLiteral("Ignore Version"));
}

} // namespace

bool zMain(StartupWindows& windows)
{
    windows.showSplash();
    zMouseBusy();

    // A log that cannot be created leaves the program without a log.
    zCreateLog(QDir(programDir()).filePath(QStringLiteral("Korvath.Log")), versionText());

    zCalcLoadSize();
    windows.setLoadMaximum(static_cast<int>(std::clamp<qint64>(gLoadMax, 0, INT_MAX)));

    gLoadPos = 0;
    const bool loaded = passed(zLoadWeapons(&windows)) && passed(zLoadArmor(&windows))
        && passed(zLoadInternal(&windows)) && passed(zCheckFiles());
    if (!loaded) {
        zMouseNormal();
        return false;
    }

    windows.loadPictureWindow();
    windows.loadMainWindow();
    windows.closeSplash();
    zReadSettings();
    windows.showMainWindow();
    zMouseNormal();
    windows.openStartupDatabase(gStartupDBFile);
    return true;
}

} // namespace korvath
