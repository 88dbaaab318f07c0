/*
 * Constructs frmPic, sets its object name and registers it as a window.
 */
#include "picwindow.h"

#include "windowregistry.h"

namespace korvath {

frmPic::frmPic(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("frmPic"));
    registerWindow(this);
}

} // namespace korvath
