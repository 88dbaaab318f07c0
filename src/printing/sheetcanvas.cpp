/*
 * Supplies the vehicle sheets' pictures and the fixed layout of their texts. PictureBox::load
 * finds a picture file in the picture directory whatever its letter case and decodes it as PNG.
 * Decoded images go into a cache that lasts as long as the program, keyed by absolute path, so a
 * file that is unchanged is not decoded again. The SheetCanvas constructor fills every label array
 * with fixed twip offsets, and labelColumn builds the evenly spaced row columns.
 */
#include "sheetcanvas.h"

#include "sheetjob.h"

#include "core/errorreport.h"
#include "core/loaders.h"
#include "core/utilities.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>

namespace korvath::printing {

namespace {

// FontSize keeps its default of 8.25; only addTrack and lLOGODesc change it afterwards.
CanvasLabel label(double left, double top, bool bold = false, QString caption = {})
{
    CanvasLabel l;
    l.Left = left;
    l.Top = top;
    l.FontBold = bold;
    l.Caption = std::move(caption);
    return l;
}

// Decoded pictures by path, size and time: a sheet loads its pictures anew
// for every job, but an unchanged file is decoded once.
struct CachedPicture {
    // An image that is null already forces a decode, so the -1 here never has to match a real
    // size.
    qint64 size = -1;
    QDateTime modified;
    QImage image;
};

QHash<QString, CachedPicture>& pictureCache()
{
    // One entry per absolute path, kept for the whole run of the program and never pruned.
    static QHash<QString, CachedPicture> cache;
    return cache;
}

// The elevation track of a data picture: "Turn - Elev." and "1" to "15".
void addTrack(LabelArray& a, double headLeft, const std::vector<double>& tops)
{
    // Element 0 is the heading and element 1 is "Turn - Elev."; the numbers follow from element 2,
    // so 15 tops give elements 0 to 16.
    a.push_back(label(3840, 120, true, QStringLiteral("Weapons and Ammo")));
    a.back().FontSize = 9.75;
    a.push_back(label(headLeft, 120, false, QStringLiteral("Turn - Elev.")));
    for (size_t k = 0; k < tops.size(); ++k)
        a.push_back(label(6540, tops[k], true, QString::number(k + 1)));
}

} // namespace

void PictureBox::load(const QString& fileName)
{
    // An empty path is taken as not found, the same as a path that is not a regular file.
    const QString path = zFindIgnoringCase(gKrpPath, fileName);
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isFile())
        throw SheetError(ErrorInfo(err::FileNotFound, QStringLiteral("File not found: ") + fileName));
    // operator[] adds an empty entry on first use; its null image sends it to the decode below.
    CachedPicture& c = pictureCache()[fi.absoluteFilePath()];
    // A changed size or modification time makes the file be decoded again, so an edited picture is
    // not shown stale.
    if (c.image.isNull() || c.size != fi.size() || c.modified != fi.lastModified()) {
        // The content is read as PNG whatever the file's extension.
        QImageReader reader(path, "png");
        QImage img = reader.read();
        if (img.isNull())
            throw SheetError(ErrorInfo(err::InvalidData, QStringLiteral("Invalid picture: ") + fileName));
        img.setText(QStringLiteral("korvath-file"), fileName.toLower());
        c = {fi.size(), fi.lastModified(), img};
    }
    // The box shares the cached image instead of decoding the file again.
    Picture = c.image;
}

// For n=30, top=480 and step=240, the last row's top is 480 + 29*240 = 7440.
LabelArray labelColumn(int n, double left, double top, double step)
{
    LabelArray a;
    for (int k = 0; k < n; ++k)
        a.push_back(label(left, top + step * k));
    return a;
}

SheetCanvas::SheetCanvas()
{
    // Data block of the full vehicle sheets.
    lVTOLData.resize(32);
    // The table lists all 32 indices, so no element keeps the (0, 0) position that resize gave it.
    const struct {
        int e;
        double left, top;
    } data[] = {{0, 120, 120},   {24, 480, 360},  {22, 120, 750},  {23, 1920, 750}, {25, 2880, 750},
                {1, 120, 1140},  {2, 2080, 1140}, {3, 3000, 1140}, {4, 120, 1560},  {5, 3480, 1560},
                {6, 120, 2040},  {7, 1800, 2040}, {8, 120, 2520},  {9, 1800, 2520}, {10, 120, 3000},
                {29, 120, 3480}, {11, 120, 3960}, {12, 1800, 3960}, {13, 120, 4440}, {14, 2640, 4440},
                {15, 120, 4920}, {16, 2040, 4920}, {17, 3120, 4920}, {18, 120, 5400}, {19, 2640, 5400},
                {20, 120, 5840}, {21, 2655, 5840}, {30, 120, 6240}, {31, 2640, 6240}, {26, 120, 6630},
                {27, 120, 7000}, {28, 120, 7380}};
    for (const auto& d : data)
        lVTOLData[d.e] = label(d.left, d.top);
    lVTOLData[0].FontBold = true;
    lVTOLData[24].FontBold = true;
    lVTOLData[23].Caption = QStringLiteral("Cruise MP:");
    lVTOLData[25].Caption = QStringLiteral("Flank MP:");
    lVTOLData[26].Caption = QStringLiteral("Pilot Name:");
    lVTOLData[27].Caption = QStringLiteral("Driving Skill:");
    lVTOLData[28].Caption = QStringLiteral("Gunnery Skill:");

    lVTOLWeap = labelColumn(30, 3720, 480, 240);
    std::vector<double> tops;
    // Track tops run from 615 to 615 + 14*480 = 7335.
    for (int k = 0; k < 15; ++k)
        tops.push_back(615 + 480 * k);
    addTrack(lVTOLWeapDesc, 6520, tops);

    // Critical-hit table and results.
    lVTOLCrits = {label(960, 120, true, QStringLiteral("Critical Hit Table")),
                  label(240, 480, true, QStringLiteral("(1d6)       Result"))};
    // Rows 2 to 7 sit at tops 840 to 2040, below the two headings.
    for (int k = 0; k < 6; ++k)
        lVTOLCrits.push_back(label(240, 840 + 240 * k));
    lVTOLCritResults = {label(960, 120, true, QStringLiteral("Critical Hit Results"))};
    for (int k = 0; k < 6; ++k)
        lVTOLCritResults.push_back(label(240, 840 + 240 * k));

    // Data box of the double sheet.
    lVTOLDataMini.resize(31);
    // All 31 indices 0 to 30 are listed; the element numbers differ from lVTOLData's.
    const struct {
        int e;
        double left, top;
    } mini[] = {{0, 120, 120},   {1, 480, 360},   {2, 120, 750},   {3, 120, 1140},  {4, 1920, 750},
                {5, 2880, 750},  {6, 2080, 1140}, {7, 3000, 1140}, {8, 120, 1500},  {9, 120, 1880},
                {10, 120, 2220}, {11, 1800, 1880}, {12, 1800, 2220}, {13, 120, 2600}, {14, 120, 2940},
                {15, 120, 3320}, {16, 1800, 3320}, {17, 120, 3660}, {18, 120, 4020}, {19, 120, 4400},
                {20, 120, 4760}, {21, 2400, 3660}, {22, 1920, 4020}, {23, 3120, 4020}, {24, 2400, 4400},
                {25, 2400, 4760}, {26, 120, 5480}, {27, 120, 5840}, {28, 120, 6190}, {29, 120, 5120},
                {30, 2400, 5120}};
    for (const auto& d : mini)
        lVTOLDataMini[d.e] = label(d.left, d.top);
    lVTOLDataMini[0].FontBold = true;
    lVTOLDataMini[1].FontBold = true;
    lVTOLDataMini[4].Caption = QStringLiteral("Cruise MP:");
    lVTOLDataMini[5].Caption = QStringLiteral("Flank MP:");
    lVTOLDataMini[26].Caption = QStringLiteral("Pilot Name:");
    lVTOLDataMini[27].Caption = QStringLiteral("Driving Skill:");
    lVTOLDataMini[28].Caption = QStringLiteral("Gunnery Skill:");

    lVTOLWeapMini = labelColumn(25, 3720, 480, 240);
    // The double sheet's track uses spacing of about 400 twips, given one by one instead of by a
    // formula.
    addTrack(lVTOLWeapDescMini, 6520,
             {555, 960, 1360, 1770, 2170, 2580, 2980, 3390, 3800, 4200, 4600, 5010, 5420, 5820, 6220});

    // Only the font is set; its offset stays at (0, 0).
    lLOGODesc.FontBold = true;
    lLOGODesc.FontSize = 14.25;
}

} // namespace korvath::printing
