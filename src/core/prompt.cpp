#include "prompt.h"

#include <QCoreApplication>
#include <QTextStream>

namespace korvath {
namespace {

class StderrPrompt final : public UserPrompt {
public:
    Answer message(Icon, const QString& title, const QString& text, Buttons buttons) override
    {
        QTextStream(stderr) << title << ": " << text << '\n';
        switch (buttons) {
        case Buttons::YesNo:
        case Buttons::YesNoCancel:
            return Answer::Yes;
        default:
            return Answer::Ok;
        }
    }
};

StderrPrompt gFallback;
UserPrompt* gInstalled = nullptr;

} // namespace

UserPrompt& prompt() { return gInstalled ? *gInstalled : gFallback; }

void setPrompt(UserPrompt* p) { gInstalled = p; }

ScopedPrompt::ScopedPrompt(UserPrompt* p) : previous_(gInstalled) { gInstalled = p; }
ScopedPrompt::~ScopedPrompt() { gInstalled = previous_; }

void zDoEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace korvath
