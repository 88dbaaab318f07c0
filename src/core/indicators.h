#pragma once
// Progress indicators and the busy pointer, seen from the model.
//
// Long operations report progress in three ways: the main window's progress
// bar and label, the progress dialog with its Cancel button, and the small
// busy window. The window layer installs the implementation that drives the
// real windows; without one (headless code, tests) every call does nothing and
// zUpdateProgress answers True.
#include <QString>
#include <cstdint>

namespace korvath {

class Indicators {
public:
    virtual ~Indicators() = default;

    virtual void mouseBusy() {}
    virtual void mouseNormal() {}

    virtual void startMainProgress(int16_t maximum, const QString& text) {}
    virtual void stepMainProgress(int16_t value) {}
    virtual void endMainProgress() {}

    virtual void openProgress(const QString& title, const QString& info, int16_t maximum) {}
    // False once the user pressed Cancel, a press that waited among the
    // pending window events included.
    virtual bool updateProgress(const QString& info, int16_t value) { return true; }
    // True once the user pressed Cancel. Called often within one step of the
    // work, so an implementation lets pending window events run only every
    // so often.
    virtual bool progressCancelled() { return false; }
    // Lets every pending window event run, then answers whether the user
    // asked the work that runs to stop: Cancel pressed in its progress
    // dialog (the one open now, or one the work has closed since) or the
    // program's exit asked for. Work that ends by putting a file in place
    // or by opening another database asks it at its last moments, so that
    // a request the user made while the work let no events run still
    // counts. Without windows only a request marked on the work
    // (zAskWorkToStop) counts.
    virtual bool stopAsked();
    virtual void closeProgress() {}
    // Keeps the progress dialog up for work made of several operations that
    // each open and close it (the sheets of a multi-print): see
    // ProgressForWholeWork.
    virtual void holdProgress() {}
    virtual void releaseProgress() {}

    virtual void showMiniProg(const QString& text) {}
    virtual void hideMiniProg() {}
};

// The indicators in force (a do-nothing set when none is installed).
Indicators& indicators();
// Installs i (not owned); nullptr restores the do-nothing set.
void setIndicators(Indicators* i);

// Busy and normal pointer. They do not nest: one zMouseNormal ends any number
// of zMouseBusy calls.
void zMouseBusy();
void zMouseNormal();
// Whether the busy pointer is on: zMouseBusy came after the last zMouseNormal.
bool zMouseIsBusy();

// Shows the busy pointer from its making to its end, and then leaves it as
// it found it: inside work that already shows it (a command holding it
// until its window shows) the pointer stays busy at its end.
class BusyPointerWithin {
public:
    BusyPointerWithin() : outer_(zMouseIsBusy()) { zMouseBusy(); }
    ~BusyPointerWithin()
    {
        if (!outer_)
            zMouseNormal();
    }
    BusyPointerWithin(const BusyPointerWithin&) = delete;
    BusyPointerWithin& operator=(const BusyPointerWithin&) = delete;

private:
    bool outer_;
};

// Shows the busy pointer from its making to its end. Since the pointer does
// not nest, a scope inside another ends the outer one's pointer too: hold
// one scope over the whole of a command.
class BusyPointerScope {
public:
    BusyPointerScope() { zMouseBusy(); }
    ~BusyPointerScope() { zMouseNormal(); }
    BusyPointerScope(const BusyPointerScope&) = delete;
    BusyPointerScope& operator=(const BusyPointerScope&) = delete;
};

// Inside busy work, around a message the work shows: the normal pointer
// while the user reads and answers it, the busy pointer again for the rest
// of the work.
class BusyPointerPause {
public:
    BusyPointerPause() { zMouseNormal(); }
    ~BusyPointerPause() { zMouseBusy(); }
    BusyPointerPause(const BusyPointerPause&) = delete;
    BusyPointerPause& operator=(const BusyPointerPause&) = delete;
};

// The main window's progress bar and label.
inline void zStartMainProgress(int16_t maximum, const QString& text) { indicators().startMainProgress(maximum, text); }
inline void zStepMainProgress(int16_t value) { indicators().stepMainProgress(value); }
inline void zEndMainProgress() { indicators().endMainProgress(); }

// The progress dialog. zUpdateProgress answers kTrue (-1) while the user has
// not pressed Cancel and kFalse (0) from then on.
inline void zOpenProgress(const QString& title, const QString& info, int16_t maximum)
{
    indicators().openProgress(title, info, maximum);
}
inline int16_t zUpdateProgress(const QString& info, int16_t value)
{
    return indicators().updateProgress(info, value) ? -1 : 0;
}
// Asks within a long step whether the user pressed Cancel, without moving
// the bar: a step of any length can be cancelled.
inline bool zProgressCancelled() { return indicators().progressCancelled(); }
inline void zCloseProgress() { indicators().closeProgress(); }
// See Indicators::stopAsked.
inline bool zStopAsked() { return indicators().stopAsked(); }

// One progress dialog for the whole of a piece of work whose operations
// each open and close the dialog, from its making to its end. The first
// open shows the dialog; each later one gives it its new title, text and
// maximum without showing it anew (a window shown anew takes the focus and
// closes any menu the user has open, File -> Exit among them); a close
// leaves it up. Cancel, once pressed, holds for the rest of the work: every
// later update answers kFalse and zProgressCancelled true, also between two
// operations, so the work asks there whether to go on. The dialog goes at
// the end of the outermost one.
class ProgressForWholeWork {
public:
    ProgressForWholeWork() : to_(indicators()) { to_.holdProgress(); }
    ~ProgressForWholeWork() { to_.releaseProgress(); }
    ProgressForWholeWork(const ProgressForWholeWork&) = delete;
    ProgressForWholeWork& operator=(const ProgressForWholeWork&) = delete;

private:
    Indicators& to_;
};

// The busy window.
inline void zShowMiniProg(const QString& text) { indicators().showMiniProg(text); }
inline void zHideMiniProg() { indicators().hideMiniProg(); }

} // namespace korvath
