#pragma once
// A prompt that answers every message with its first button and notes the
// window each message would open over (link korvath_core_ui).
#include "core/prompt.h"
#include "core/ui/messageboxprompt.h"

#include <QString>
#include <vector>

namespace korvath::test {

class MessageOwners final : public UserPrompt {
public:
    MessageOwners() : scope_(this) {}
    std::vector<QWidget*> owners;
    std::vector<QString> titles;

    Answer message(Icon, const QString& title, const QString&, Buttons buttons) override
    {
        owners.push_back(zMessageOwner());
        titles.push_back(title);
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
    }

private:
    ScopedPrompt scope_;
};

} // namespace korvath::test
