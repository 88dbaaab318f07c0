/*
 * Formats a double as locale text without group separators and reads such text back, refusing
 * blanks and non-finite values.
 */
#include "core/numbertext.h"

#include <cmath>

namespace korvath {

QString zNumberText(double value, const QLocale& locale)
{
    // -0.0 compares equal to 0.0, so this stores a positive zero.
    if (value == 0.0)
        value = 0.0; // no "-0"
    QLocale l(locale);
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(value, 'g', 15);
}

std::optional<double> zReadNumber(const QString& text, const QLocale& locale)
{
    const QString t = text.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double v = locale.toDouble(t, &ok);
    if (!ok || !std::isfinite(v))
        return std::nullopt;
    return v;
}

} // namespace korvath
