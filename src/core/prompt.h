#pragma once
// Message boxes and questions, seen from the model. The window layer installs
// an implementation that shows QMessageBox (plain text); tests install a fake
// that records what was asked and answers from a script.
#include <QString>

#include <cstdint>

namespace korvath {

class UserPrompt {
public:
    enum class Icon { None, Information, Question, Warning, Critical };
    enum class Buttons { Ok, OkCancel, YesNo, YesNoCancel };
    enum class Answer { Ok, Cancel, Yes, No };

    virtual ~UserPrompt() = default;
    virtual Answer message(Icon icon, const QString& title, const QString& text,
                           Buttons buttons = Buttons::Ok) = 0;
    // The short system sound that accompanies a corrected entry.
    virtual void beep() {}
};

// The prompt in force. Without one installed, messages go to standard error
// and every question is answered with its first button (Ok or Yes).
UserPrompt& prompt();
// Installs p (not owned); nullptr restores the fallback.
void setPrompt(UserPrompt* p);

// Keeps a prompt installed for a scope.
class ScopedPrompt {
public:
    explicit ScopedPrompt(UserPrompt* p);
    ~ScopedPrompt();
    ScopedPrompt(const ScopedPrompt&) = delete;
    ScopedPrompt& operator=(const ScopedPrompt&) = delete;
private:
    UserPrompt* previous_;
};

// Marks the questions asked within its scope as ones whose answer can
// discard or replace the user's work: Save? as an editor closes (its close
// box, Alt+C, Alt+F4, File -> Exit), Overwrite?, Delete ...?, Remove?. The
// window layer's prompt takes no key pressed in the first moment such a
// question is on the screen (kQuestionReadingMs in messageboxprompt.h): keys
// typed on after the command that asks it would answer it before the user
// could read it.
class WorkAtStake {
public:
    WorkAtStake();
    ~WorkAtStake();
    WorkAtStake(const WorkAtStake&) = delete;
    WorkAtStake& operator=(const WorkAtStake&) = delete;
};
// Whether a question asked now is one (a WorkAtStake in scope).
bool zWorkAtStake();

// Lets pending window events run (a no-op without an event loop).
void zDoEvents();
// How many times so far work let window events run (zDoEvents) or took the
// prompt to tell or ask the user something: whatever a window does, such as
// replacing a catalogue, happens only where this count moves.
uint64_t zEventRounds();
// How many zDoEvents calls are on the stack: more than where work began
// while events run beneath it.
int zEventsDepth();

// Whether the event being handled arrived while work still runs beneath it:
// work that lets window events run (zDoEvents), or a window's modal loop
// deeper than the program's main loop (a message the work shows). A request
// that must wait for the work (the program's exit) waits while this holds.
bool zWorkRunsBeneath();

} // namespace korvath
