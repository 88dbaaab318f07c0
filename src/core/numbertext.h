#pragma once
// The one text of a number that windows, messages and reports show, and its
// reading back: the user's decimal separator, no thousands separator, only
// the decimals a value needs (2.25, 0.5, -1.5, 10), at most 15 significant
// digits, never "-0".
#include <QLocale>
#include <QString>

#include <optional>

namespace korvath {

// locale defaults to the program's locale (the user's settings unless the
// program set another).
QString zNumberText(double value, const QLocale& locale = QLocale());

// Reads a text the way a box takes it (surrounding blanks, a sign, decimals
// and an exponent allowed); nothing when the text is no number.
std::optional<double> zReadNumber(const QString& text, const QLocale& locale = QLocale());

} // namespace korvath
