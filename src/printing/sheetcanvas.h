#pragma once
// The sheet canvas: the picture boxes that hold a sheet's pictures and the
// label arrays that lay out its texts (offset from the box's top-left
// corner, bold flag, fixed caption). A canvas is made for one print job and
// dropped with it, so every sheet starts from the captions as defined.
//
// A box's page origin is where the sheet paints its picture; a label prints
// at that origin plus its offset (SheetJob::place).
#include <QImage>
#include <QString>

#include <vector>

namespace korvath::printing {

struct CanvasLabel {
    double Left = 0;
    double Top = 0;
    bool FontBold = false;
    // The stored size: only the title label's reaches the paper.
    double FontSize = 8.25;
    QString Caption;
};

using LabelArray = std::vector<CanvasLabel>;

// One picture box; its picture comes from a krp file.
struct PictureBox {
    QImage Picture;
    // Loads fileName (e.g. "dt002.krp", any letter case) from the picture
    // directory. A missing or unreadable file throws SheetError.
    void load(const QString& fileName);
};

class SheetCanvas {
public:
    SheetCanvas();

    // Picture boxes of the vehicle sheets.
    PictureBox PicLogo;
    PictureBox picVHLData;
    PictureBox picVTOLData;
    PictureBox picVTOLDataMini;
    PictureBox picVTOLCritTable;
    PictureBox picVTOLCritRes;
    PictureBox picArmor;

    // Label arrays of the vehicle sheets (index = element number).
    LabelArray lVTOLData;        // 0-31, data block of the full sheets
    LabelArray lVTOLWeap;        // 0-29, item rows of the full sheets
    LabelArray lVTOLWeapDesc;    // 0-16, item heading and elevation track
    LabelArray lVTOLCrits;       // 0-7, critical-hit table
    LabelArray lVTOLCritResults; // 0-6, critical-hit results
    LabelArray lVTOLDataMini;    // 0-30, data box of the double sheet
    LabelArray lVTOLWeapMini;    // 0-24, item rows of the double sheet
    LabelArray lVTOLWeapDescMini; // 0-16, its heading and elevation track
    // The title line of the vehicle sheets (Arial 14.25 pt bold).
    CanvasLabel lLOGODesc;
};

// A label array of n elements, element k at (left, top + step * k).
LabelArray labelColumn(int n, double left, double top, double step);

} // namespace korvath::printing
