#include "prompt.h"

#include <QCoreApplication>
#include <QTextStream>
#include <QThread>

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
int gEventsInsideWork = 0; // zDoEvents calls on the stack
uint64_t gEventRounds = 0;
int gWorkAtStake = 0; // WorkAtStake scopes open now

} // namespace

UserPrompt& prompt()
{
    ++gEventRounds; // a message runs the events of its own window
    return gInstalled ? *gInstalled : gFallback;
}

void setPrompt(UserPrompt* p) { gInstalled = p; }

ScopedPrompt::ScopedPrompt(UserPrompt* p) : previous_(gInstalled) { gInstalled = p; }
ScopedPrompt::~ScopedPrompt() { gInstalled = previous_; }

WorkAtStake::WorkAtStake() { ++gWorkAtStake; }
WorkAtStake::~WorkAtStake() { --gWorkAtStake; }

bool zWorkAtStake() { return gWorkAtStake > 0; }

uint64_t zEventRounds() { return gEventRounds; }

int zEventsDepth() { return gEventsInsideWork; }

void zDoEvents()
{
    ++gEventRounds;
    if (!QCoreApplication::instance())
        return;
    struct Inside {
        Inside() { ++gEventsInsideWork; }
        ~Inside()
        {
            --gEventsInsideWork;
            ++gEventRounds;
        }
    } inside;
    QCoreApplication::processEvents();
}

bool zWorkRunsBeneath()
{
    // The program's main loop is the first level; a modal loop opened by
    // work (its message) is one deeper.
    return gEventsInsideWork > 0 || (QCoreApplication::instance() && QThread::currentThread()->loopLevel() > 1);
}

} // namespace korvath
