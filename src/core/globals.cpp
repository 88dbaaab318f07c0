#include "globals.h"

#include <QCoreApplication>

namespace korvath {

std::vector<WeaponRec> gWeapons;
std::vector<LocDotRec> gArmorLoc;
std::vector<LocDotRec> gIntLoc;
std::vector<ConvRec> gConvData;
QString gOpenDBFile;
QString gStartupDBFile;

namespace {
QString& programDirOverride()
{
    static QString dir;
    return dir;
}
} // namespace

QString programDir()
{
    if (!programDirOverride().isEmpty())
        return programDirOverride();
    return QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
}

void setProgramDir(const QString& dir) { programDirOverride() = dir; }

} // namespace korvath
