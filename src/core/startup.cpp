#include "startup.h"

#include "errorreport.h"
#include "globals.h"
#include "indicators.h"
#include "numeric.h"
#include "settings.h"
#include "userfiles.h"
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

// The first start (in this program directory, or of this user where it
// cannot be written) makes the default database from the build's sample.
// One that cannot be made is logged; start-up then opens nothing, as for
// any missing database.
void makeDefaultDatabase()
{
    ErrorInfo error;
    if (!zMakeDefaultDatabase(&error) && error.number != 0)
        zWriteLog(QStringLiteral("The default database could not be made from the sample: ") + error.description);
}

// The log beside the program; where the program directory cannot be
// written, or no log name there can be used (each taken by a running
// program or by something that is no log of this program's), in the user's
// state folder. A log that cannot be created there either leaves the
// program without a log.
void createLog()
{
    const QString name = QStringLiteral("Korvath.Log");
    if (zProgramDirIsWritable() && zCreateLog(QDir(programDir()).filePath(name), versionText()))
        return;
    const QString folder = zUserLogFolder();
    zMakeUserFolder(folder);
    zCreateLog(QDir(folder).filePath(name), versionText());
}

} // namespace

bool zMain(StartupWindows& windows)
{
    windows.showSplash();
    zMouseBusy();

    createLog();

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
    makeDefaultDatabase();
    windows.openStartupDatabase(gStartupDBFile);
    return true;
}

} // namespace korvath
