#include "globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

namespace korvath {

std::vector<WeaponRec> gWeapons;
std::vector<LocDotRec> gArmorLoc;
std::vector<LocDotRec> gIntLoc;
ConversionTable gConvData;
QString gOpenDBFile;
QString gStartupDBFile;

namespace {
QString& programDirOverride()
{
    static QString dir;
    return dir;
}

// Where an installed copy keeps its data, relative to the executable.
#ifdef KORVATH_DATA_FROM_BINDIR
constexpr char kInstalledDataDir[] = KORVATH_DATA_FROM_BINDIR;
#else
constexpr char kInstalledDataDir[] = "../lib/korvath";
#endif

struct ProgramDirs {
    QString dir;
    bool installed = false;
};

bool holdsWeaponCatalogue(const QDir& d, bool anyCase)
{
    const QString name = QStringLiteral("weapons.bin");
    if (QFileInfo(d.filePath(name)).isFile())
        return true;
    if (anyCase)
        for (const QString& entry : d.entryList(QDir::Files | QDir::Hidden | QDir::System))
            if (entry.compare(name, Qt::CaseInsensitive) == 0)
                return true;
    return false;
}

// The data beside the executable, else an installed copy's; the executable's
// directory when neither holds it (start-up then reports the missing
// catalogue there). The catalogue's name is matched in any letter case, as
// the loaders do; the executable's own directory is listed for that only
// when there is no installed copy, as an installed "bin" is large.
ProgramDirs findProgramDir()
{
    const QDir exe(QCoreApplication::applicationDirPath());
    if (holdsWeaponCatalogue(exe, false))
        return {exe.path(), false};
    const QDir installed(QDir::cleanPath(exe.filePath(QLatin1String(kInstalledDataDir))));
    if (installed.exists() && holdsWeaponCatalogue(installed, true))
        return {installed.path(), true};
    return {exe.path(), false};
}

const ProgramDirs* programDirs()
{
    if (!QCoreApplication::instance())
        return nullptr;
    static const ProgramDirs dirs = findProgramDir();
    return &dirs;
}

} // namespace

QString programDir()
{
    if (!programDirOverride().isEmpty())
        return programDirOverride();
    const ProgramDirs* dirs = programDirs();
    return dirs ? dirs->dir : QString();
}

void setProgramDir(const QString& dir) { programDirOverride() = dir; }

bool programDirIsInstalled()
{
    if (!programDirOverride().isEmpty())
        return false;
    const ProgramDirs* dirs = programDirs();
    return dirs && dirs->installed;
}

} // namespace korvath
