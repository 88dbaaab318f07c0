#pragma once
// Message boxes and questions on screen: the window layer's UserPrompt.
#include "core/prompt.h"

#include <QPointer>

class QWidget;

namespace korvath {

// How long a question whose answer can discard or replace work (asked
// within a WorkAtStake, core/prompt.h) is on the screen before a key answers
// it: about the time it takes to see what is asked.
constexpr int kQuestionReadingMs = 500;

// Shows each message in a QMessageBox in plain text (file contents such as
// names and paths are never read as markup), over the window it belongs to
// (zMessageOwner). A question at stake takes no key pressed until it has
// been on the screen for kQuestionReadingMs: a letter, Return or Escape
// pressed before then is dropped with a beep, and the question asks on. A
// click answers it at once, as a key pressed anew does afterwards; a key held
// down answers nothing however long it is held (the window system's repeat
// of it is dropped, and its release clicks nothing), also one that was down
// before the question came.
class MessageBoxPrompt final : public UserPrompt {
public:
    Answer message(Icon icon, const QString& title, const QString& text, Buttons buttons) override;
    void beep() override;
};

// The window a message opens over: a dialog open at the time, else the
// window whose command is running (CommandWindowScope), else the active
// window, else the program's home window (setMessageHome). A window that is
// not shown is passed over. Null when there is none at all.
QWidget* zMessageOwner();

// The window whose command runs (CommandWindowScope), else the program's home
// window (setMessageHome); a window that is not shown is passed over. The
// progress window of running work belongs to it. Null when there is none.
QWidget* zCommandWindow();

// The window messages belong to when nothing else claims them: the splash
// window while the program starts, then the main window. A window manager
// activates a window some time after it is shown or after a dialog over it
// closes, so the active window alone is not enough.
void setMessageHome(QWidget* window);
// The window set by setMessageHome (null when none, or it is gone).
QWidget* zMessageHome();

// Asks a question about window: shows it (restored if minimised), raises and
// focuses it and opens the question over it, also while a command of another
// window runs (File -> Exit asks about each unsaved editor in the main
// window's name).
UserPrompt::Answer zAskAbout(QWidget* window, UserPrompt::Icon icon, const QString& title, const QString& text,
                             UserPrompt::Buttons buttons);

// The question "Save?" of an editor that closes unsaved (its close box,
// Alt+C, Alt+F4, File -> Exit), asked about it as zAskAbout does; Yes, No
// and Cancel. At stake (WorkAtStake): No discards the design.
UserPrompt::Answer zAskSave(QWidget* editor, const QString& text);

// Marks the window whose command runs for the scope's lifetime: its
// messages open over it even while no window is active (just after a file
// dialog closed, before the window manager hands the focus back). Without a
// window the command window of an outer scope, if any, stays.
class CommandWindowScope {
public:
    explicit CommandWindowScope(QWidget* window);
    ~CommandWindowScope();
    CommandWindowScope(const CommandWindowScope&) = delete;
    CommandWindowScope& operator=(const CommandWindowScope&) = delete;

private:
    QPointer<QWidget> previous_;
};

} // namespace korvath
