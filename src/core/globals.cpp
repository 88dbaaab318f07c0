#include "globals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // The installed copy's data folder, or a folder on the way to it, that
    // is there but that this user may not read; empty where there is none.
    QString refused;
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

// The first folder on the way to the folder at path (itself included) that
// is there but that this user may not pass (or, the folder itself, read):
// an install made under a strict umask leaves its folders to root alone.
// Empty where every one may be, or where one is not there at all.
QString folderTheUserMayNotRead(const QString& path)
{
    QString at;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        at += QLatin1Char('/') + parts.at(i);
        const QByteArray native = QFile::encodeName(at);
        struct stat st {};
        if (::stat(native.constData(), &st) != 0 || !S_ISDIR(st.st_mode))
            return QString();
        const int need = i + 1 == parts.size() ? (R_OK | X_OK) : X_OK;
        if (::faccessat(AT_FDCWD, native.constData(), need, AT_EACCESS) != 0)
            return at;
    }
    return QString();
}

// The data beside the executable, else an installed copy's; the executable's
// directory when neither holds it (start-up then reports the missing
// catalogue there, or the installed copy's folder this user may not read).
// The catalogue's name is matched in any letter case, as the loaders do; the
// executable's own directory is listed for that only when there is no
// installed copy, as an installed "bin" is large.
ProgramDirs findProgramDir()
{
    const QDir exe(QCoreApplication::applicationDirPath());
    if (holdsWeaponCatalogue(exe, false))
        return {exe.path(), false, QString()};
    const QDir installed(QDir::cleanPath(exe.filePath(QLatin1String(kInstalledDataDir))));
    if (installed.exists() && holdsWeaponCatalogue(installed, true))
        return {installed.path(), true, QString()};
    return {exe.path(), false, folderTheUserMayNotRead(installed.path())};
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

QString programDataFolderRefused()
{
    if (!programDirOverride().isEmpty())
        return QString();
    const ProgramDirs* dirs = programDirs();
    return dirs ? dirs->refused : QString();
}

bool programDirIsInstalled()
{
    if (!programDirOverride().isEmpty())
        return false;
    const ProgramDirs* dirs = programDirs();
    return dirs && dirs->installed;
}

} // namespace korvath
