#pragma once
// Long work, seen from the model: work that lets window events run while it
// goes on (a Multi-Print, a record sheet's print, an import, an upgrade, the
// opening of many editors). One runs at a time: while it runs, the window
// layer refuses every command that would start other work or open a window
// that waits for an answer over it (core/ui/workrefusal.h), since such a
// window would hold the work, its Cancel and the program's exit until it was
// closed.
#include <QString>

#include <functional>
#include <optional>

namespace korvath {

struct RunningWork {
    // The work as its command is named ("Multi-Print").
    QString what;
};

// Marks long work for its lifetime. The work's own windows (its questions,
// its progress window) are the ones it opens itself; what opens while its
// window events run (zDoEvents) is another command's.
class LongWork {
public:
    explicit LongWork(QString what);
    ~LongWork();
    LongWork(const LongWork&) = delete;
    LongWork& operator=(const LongWork&) = delete;

private:
    friend std::optional<RunningWork> zRunningWork();
    friend bool zEventsRunBeneathWork();
    friend void zAskWorkToStop();
    friend bool zWorkAskedToStop();
    RunningWork running_;
    bool stopAsked_ = false;
    int eventsDepth_; // zEventsDepth() where the work began
    LongWork* outer_;
};

// The long work that runs (the first one started), if any.
std::optional<RunningWork> zRunningWork();

// Whether the event being handled came through window events that long work
// lets run (zDoEvents within it): a command of another window, not of the
// work itself.
bool zEventsRunBeneathWork();

// Marks the long work that runs now as asked to stop by the user (its
// progress dialog's Cancel, pressed before the dialog closed), so that the
// work still sees the request once the dialog is gone: at its last moments,
// before what it made takes its place and before it opens it.
void zAskWorkToStop();
// Whether the long work that runs was asked to stop (zAskWorkToStop).
bool zWorkAskedToStop();

// Work that the program's exit stopped (the exit waits for it to return,
// then closes the windows): what became of the work (text) goes to the log,
// and is told under title should the exit not go through (an editor's
// "Save?" answered Cancel), as the work's own Cancel leaves the user
// knowing it. Where no exit is under way (the work's Cancel stopped it),
// nothing is done.
void zTellWhatTheExitStopped(const QString& title, const QString& text);
// The window layer's part of it: keeps tell for an exit under way and
// answers true, or answers false where none is. Without one (the default)
// no exit is ever under way.
using ExitTeller = std::function<bool(std::function<void()> tell)>;
void setExitTeller(ExitTeller teller);

// What a command refused while long work runs says: which work runs, and,
// where its progress window is on the screen (cancelShown), how to stop it
// ("Multi-Print is running. Wait until it has finished, or stop it with
// Cancel in its progress window, and then try again."). Work that shows no
// such window at the moment (an upgrade, a wait between two windows) is
// only to be waited for.
QString workRunningTitle();
QString workRunningText(const RunningWork& work, bool cancelShown);

} // namespace korvath
