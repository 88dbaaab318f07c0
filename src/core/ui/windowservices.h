#pragma once
// Puts the on-screen message boxes and progress indicators in force for the
// rest of the run.
namespace korvath {

void installWindowServices();

} // namespace korvath
