#pragma once
// Text boxes whose text goes into a record as Windows-1252.
class QLineEdit;

namespace korvath {

// Lets the box take only characters the record can store, and no control
// characters (tabs, line breaks): a key, a paste or a dropped text that would
// put any other character into it is refused whole, with a beep, as other
// refused keys are; a refused drop is reported to its source as ignored.
// Text set by the program is not checked here; the save checks refuse what
// still cannot be stored.
void zAcceptStorableTextOnly(QLineEdit* box);

} // namespace korvath
