#pragma once
// What the fighter editor's source files share: the key role of the
// equipment trees, the colours, and the routines the program installs.
#include "fighter_editor/frmftr.h"

#include <QCheckBox>
#include <QColor>
#include <cstdint>

namespace korvath::ftrform {

constexpr int KeyRole = Qt::UserRole;

frmFtr::PrintRoutine& printRoutine();
frmFtr::CostShower& costShower();
frmFtr::FEQRunner& feqRunner();

// A colour of the settings and the catalogue tables (blue << 16 | green << 8
// | red).
inline QColor settingColor(int32_t c)
{
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

inline const QColor kBlack(0, 0, 0);
inline const QColor kRed(255, 0, 0);
inline const QColor kGreen(0, 255, 0);

inline int16_t checkValue(const QCheckBox* box)
{
    return box->isChecked() ? 1 : 0;
}

} // namespace korvath::ftrform
