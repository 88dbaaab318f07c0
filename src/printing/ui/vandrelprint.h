#pragma once
// Fighter -> Print Vandrel Sheet: one chosen fighter on the Vandrel
// placeholder sheet, on the default printer. The menu entry stays hidden and
// disabled; the command is connected to it all the same.
class QWidget;

namespace korvath::printing {

void mnuFighterPrintVandrel_Click(QWidget* parent);

} // namespace korvath::printing
