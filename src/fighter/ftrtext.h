#pragma once
// Texts of the fighter's messages, reports and record (numbers go through
// core/numbertext.h).
#include <QString>

namespace korvath {

// Cuts blanks (spaces only) from both ends, as a stored name is read back.
inline QString ftrTrimBlanks(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b] == QLatin1Char(' '))
        ++b;
    while (e > b && s[e - 1] == QLatin1Char(' '))
        --e;
    return s.mid(b, e - b);
}

} // namespace korvath
