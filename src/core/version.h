/*
 * Holds the program's version numbers and builds its title and version texts from them; the title
 * shows only the major and minor numbers.
 */
#pragma once
#include <QString>

namespace korvath {

constexpr int kVersionMajor = 3;
constexpr int kVersionMinor = 0;
constexpr int kVersionRevision = 18;

// "The Korvath 3.0"
inline QString appTitle()
{
    return QStringLiteral("The Korvath %1.%2").arg(kVersionMajor).arg(kVersionMinor);
}

// "3.0.18"
inline QString versionText()
{
    return QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionRevision);
}

} // namespace korvath
