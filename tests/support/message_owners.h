#pragma once
// Prompts of the window tests (link korvath_core_ui). MessageOwners answers
// every message with its first button (or with the answers queued) and notes
// the window each message would open over.
#include "core/prompt.h"
#include "core/ui/messageboxprompt.h"

#include <QString>
#include <QWidget>
#include <deque>
#include <functional>
#include <vector>

namespace korvath::test {

class MessageOwners final : public UserPrompt {
public:
    MessageOwners() : scope_(this) {}
    std::vector<QWidget*> owners;
    std::vector<QString> titles;
    std::vector<bool> atStake; // asked as a question at stake (WorkAtStake)
    std::deque<Answer> answers;
    // Called as each message opens, before it is answered.
    std::function<void()> whileShown;

    Answer message(Icon, const QString& title, const QString&, Buttons buttons) override
    {
        owners.push_back(zMessageOwner());
        titles.push_back(title);
        atStake.push_back(zWorkAtStake());
        if (whileShown)
            whileShown();
        if (!answers.empty()) {
            const Answer a = answers.front();
            answers.pop_front();
            return a;
        }
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
    }

private:
    ScopedPrompt scope_;
};

// Two windows on the screen: the program's home window (setMessageHome, for
// the scope's lifetime) and an editor.
struct HomeAndEditor {
    HomeAndEditor()
    {
        for (QWidget* w : {&home, &editor}) {
            w->resize(300, 200);
            w->show();
        }
        setMessageHome(&home);
    }
    ~HomeAndEditor() { setMessageHome(nullptr); }
    HomeAndEditor(const HomeAndEditor&) = delete;
    HomeAndEditor& operator=(const HomeAndEditor&) = delete;

    QWidget home;
    QWidget editor;
};

// The message boxes on the screen (MessageBoxPrompt), with the beeps counted.
class BoxesCountingBeeps final : public UserPrompt {
public:
    Answer message(Icon icon, const QString& title, const QString& text, Buttons buttons) override
    {
        return boxes.message(icon, title, text, buttons);
    }
    void beep() override { ++beeps; }

    MessageBoxPrompt boxes;
    int beeps = 0;
};

} // namespace korvath::test
