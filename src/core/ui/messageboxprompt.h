#pragma once
// Message boxes and questions on screen: the window layer's UserPrompt.
#include "core/prompt.h"

#include <QPointer>

class QWidget;

namespace korvath {

// Shows each message in a QMessageBox in plain text (file contents such as
// names and paths are never read as markup), over the window it belongs to
// (zMessageOwner).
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

// The window messages belong to when nothing else claims them: the splash
// window while the program starts, then the main window. A window manager
// activates a window some time after it is shown or after a dialog over it
// closes, so the active window alone is not enough.
void setMessageHome(QWidget* window);

// Asks a question about window: shows it (restored if minimised), raises and
// focuses it and opens the question over it, also while a command of another
// window runs (File -> Exit asks about each unsaved editor in the main
// window's name).
UserPrompt::Answer zAskAbout(QWidget* window, UserPrompt::Icon icon, const QString& title, const QString& text,
                             UserPrompt::Buttons buttons);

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
