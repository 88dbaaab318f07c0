#pragma once
// One long work at a time (core/work.h), on the screen.
namespace korvath {

// While long work runs, refuses a command that would start other work or
// open a window that waits for an answer, before it asks anything: one
// message names the work and, while its progress window is on the screen,
// that window's Cancel (workRunningText), over the main window. It does not
// wait for an answer: the work goes on beneath it, and the work's Cancel and
// the program's exit still act. It goes away by itself when the work ends.
// Answers whether the command is refused.
bool zRefuseWhileWorkRuns();

// The same refusal where the database is busy with an operation (an import
// writing its file) and a command that needs the database cannot act: it
// names the work where long work runs, and answers whether the command is
// refused (it always is where the database is busy).
bool zRefuseWhileDatabaseBusy(bool busy);

// Holds the rule for every way in, also for commands that do not ask
// zRefuseWhileWorkRuns themselves: a window that waits for an answer (a
// modal dialog) opened through the window events that long work lets run is
// refused as it shows: it never comes on the screen, closes as if cancelled,
// and the refusal above is shown instead. The work's own windows, opened by
// the work itself, come as usual. Installed once, with the window services.
void installWorkGuard();

} // namespace korvath
