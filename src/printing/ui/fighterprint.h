#pragma once
// The fighter's print commands: the editor's Print button, once the editor
// has checked the design, and Fighter -> Multi-Print.
class QWidget;

namespace korvath {
class Fighter;
}

namespace korvath::printing {

// Shows the system print dialog and, unless it was cancelled, prints ftr's
// sheet on the printer or into the PDF file chosen there.
void CmdPrintFighter(const Fighter& ftr, QWidget* editor);

// Fighter -> Multi-Print: chosen stored fighters, one sheet each, on the
// printer or into the file chosen in the system print dialog. A fighter with
// items not yet allocated is skipped with a message naming it.
void mnuFighterMultiPrint_Click(QWidget* parent);

} // namespace korvath::printing
