#pragma once
// The fighter sheet's part of the sheet canvas: its four picture boxes and
// the label arrays that lay out its texts (offset from the box's top-left
// corner in twips, bold flag, fixed caption). The header picture is the
// shared canvas's PicLogo. Made for one sheet and dropped with it, so every
// sheet starts from the captions as defined.
#include "printing/sheetcanvas.h"

namespace korvath::printing {

struct FighterCanvas {
    FighterCanvas();

    PictureBox picAeroData;  // "dt003.krp", the data block
    PictureBox picAeroVelo;  // "avl001.krp", the velocity chart
    PictureBox picAeroHeat;  // "ahw001.krp", the heat scale and weapon chart
    PictureBox picAeroArmor; // "ad004.krp", the armor diagram

    LabelArray lAeroData;     // 0-12, in picAeroData
    LabelArray lAeroVelo;     // 0-20, in picAeroVelo
    LabelArray LAeroArmDesc;  // 0-6, in picAeroArmor
    LabelArray lAeroHeat;     // 0-30, in picAeroHeat
    LabelArray lAeroWeapDesc; // 0-3, in picAeroHeat
    LabelArray lAeroWeap;     // 0-19, in picAeroHeat
    CanvasLabel lAeroProdData; // the product line
};

} // namespace korvath::printing
