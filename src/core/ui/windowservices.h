#pragma once
// Puts the on-screen message boxes and progress indicators in force for the
// rest of the run, and lets the keyboard go where the window system puts it
// (windowsystemfocus.h).
namespace korvath {

void installWindowServices();

} // namespace korvath
