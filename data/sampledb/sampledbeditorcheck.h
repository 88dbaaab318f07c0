#pragma once
// The sample database's check in the editors: every unit opened in its own
// editor window (offscreen at build time), every page shown, every text box
// clicked into and left and every list chosen again, as a user touching each
// control would. The check fails when that changes a stored value or when
// the editor's save checks refuse the design: a sample must never hold a
// value the editor would correct.
#include <QStringList>

namespace korvath {

class Fighter;
class Vehicle;

// The problems found with one unit; empty when it passes. Messages the
// editor shows while this runs are problems too.
QStringList zCheckInEditor(const Vehicle& vhl);
QStringList zCheckInEditor(const Fighter& ftr);

} // namespace korvath
