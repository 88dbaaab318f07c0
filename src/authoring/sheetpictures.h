#pragma once
// The record-sheet pictures ("krp/*.krp"): our own drawings, made by code so
// that every build draws the same pictures. Each picture is drawn for the
// rectangle the sheet paints it into, at 300 dots per inch, and stored as
// PNG data under its .krp name. The armor diagrams are drawn around the
// circle position tables of dotpositions.h.
#include <QImage>
#include <QPolygonF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <array>

namespace korvath::authoring {

// The 25 base names: the 24 that start-up verifies and ad012.
QStringList sheetPictureNames();

// The painted size of a picture in twips.
QSize sheetPictureTwips(const QString& baseName);

// Pixels per twip at 300 dots per inch.
inline constexpr double kPixelsPerTwip = 300.0 / 1440.0;

// Draws one picture; a null image for an unknown name.
QImage drawSheetPicture(const QString& baseName);

// Draws every picture into dir as <name>.krp (PNG data). False, with the
// failing file in *failed, when one cannot be written.
bool writeSheetPictures(const QString& dir, QString* failed = nullptr);

// The fighter armor diagram's six locations (Nose, Left Wing, Right Wing,
// Fuselage, Cockpit, Engine) as outlines in sheet units of 15 twips from the
// picture's top-left corner; the fighter's circle table must fall inside them.
const std::array<QPolygonF, 6>& fighterArmorOutlines();

} // namespace korvath::authoring
