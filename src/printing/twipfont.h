#pragma once
// Fonts measured in twips: the one measure every sheet surface uses, so that
// what a test records is laid out exactly as what the PDF shows.
#include <QFont>
#include <QString>

namespace korvath::printing {

// The font of a sheet: family (empty: the default face), size and weight.
QFont sheetFont(const QString& family, double points, bool bold);

// Text metrics of a font at 1440 dots per inch (one unit is one twip).
double twipWidth(const QFont& font, const QString& s);
double twipAscent(const QFont& font);
double twipHeight(const QFont& font);

} // namespace korvath::printing
