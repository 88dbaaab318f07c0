#pragma once
// Message boxes and questions on screen: the window layer's UserPrompt.
#include "core/prompt.h"

namespace korvath {

// Shows each message in a QMessageBox in plain text (file contents such as
// names and paths are never read as markup), over the active window.
class MessageBoxPrompt final : public UserPrompt {
public:
    Answer message(Icon icon, const QString& title, const QString& text, Buttons buttons) override;
    void beep() override;
};

} // namespace korvath
