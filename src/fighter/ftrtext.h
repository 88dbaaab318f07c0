#pragma once
// Texts of the fighter's messages, reports and record.
//
// Numbers as the fighter's messages and reports show them: no grouping, only
// the decimals needed, at most 15 significant digits (2.25, 0.5, -1.5, 10).
#include <QString>

namespace korvath {

inline QString ftrNumText(double v)
{
    if (v == 0.0)
        return QStringLiteral("0"); // never "-0"
    return QString::number(v, 'g', 15);
}

// A number read back from a text the report wrote itself; 0 when it is not
// a number.
inline double ftrNumValue(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    return ok ? v : 0.0;
}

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
