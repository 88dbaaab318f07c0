#pragma once
// A prompt that answers every message with its first button (or with the
// answers queued) and notes the window each message would open over (link
// korvath_core_ui).
#include "core/prompt.h"
#include "core/ui/messageboxprompt.h"

#include <QString>
#include <deque>
#include <functional>
#include <vector>

namespace korvath::test {

class MessageOwners final : public UserPrompt {
public:
    MessageOwners() : scope_(this) {}
    std::vector<QWidget*> owners;
    std::vector<QString> titles;
    std::deque<Answer> answers;
    // Called as each message opens, before it is answered.
    std::function<void()> whileShown;

    Answer message(Icon, const QString& title, const QString&, Buttons buttons) override
    {
        owners.push_back(zMessageOwner());
        titles.push_back(title);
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

} // namespace korvath::test
