#pragma once
// Text boxes whose text goes into a record as Windows-1252.
#include <Qt>

#include <functional>

class QLineEdit;

namespace korvath {

// Lets the box take only characters the record can store, and no control
// characters (tabs, line breaks): a key, a paste or a dropped text that would
// put any other character into it is refused whole, with a beep, as other
// refused keys are; a refused drop is reported to its source as ignored.
// Text set by the program is not checked here; the save checks refuse what
// still cannot be stored. An undo or redo that would bring back a control
// character the user deleted is refused the same way: the text stays.
void zAcceptStorableTextOnly(QLineEdit* box);

// Where the boxes learn which mouse buttons are held down as a refused drag
// leaves them (held: the drag was cancelled, silently; none: it was dropped,
// with a beep). By default the window system is asked, since the toolkit
// hears no button event during a drag that another program runs; a test
// puts its own reader in. An empty reader restores the default.
using PointerButtonsReader = std::function<Qt::MouseButtons()>;
void setPointerButtonsReader(PointerButtonsReader reader);

} // namespace korvath
