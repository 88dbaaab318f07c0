/*
 * Keeps a chain of live LongWork objects, starting at gInnermost and linked through outer_, newest
 * first. Each constructor pushes itself, and each destructor unlinks itself wherever it sits. The
 * queries walk this chain: the work reported is the oldest one, a stop request marks every link,
 * and events count as beneath work when the events depth exceeds any link's starting depth. The
 * exit teller is a single callback that can be replaced.
 */
#include "work.h"

#include "errorreport.h"
#include "prompt.h"

namespace korvath {
namespace {

LongWork* gInnermost = nullptr;
ExitTeller gExitTeller;

} // namespace

LongWork::LongWork(QString what)
    : running_{std::move(what)}, eventsDepth_(zEventsDepth()), outer_(gInnermost)
{
    gInnermost = this;
}

LongWork::~LongWork()
{
    // Works end in any order (a scope's end, an object's deletion): unlink
    // this one wherever it stands.
    for (LongWork** link = &gInnermost; *link; link = &(*link)->outer_) {
        if (*link == this) {
            *link = outer_;
            break;
        }
    }
}

std::optional<RunningWork> zRunningWork()
{
    const LongWork* first = gInnermost;
    if (!first)
        return std::nullopt;
    // The outermost link is reported, so work nested inside the first never replaces its name.
    while (first->outer_)
        first = first->outer_;
    return first->running_;
}

bool zEventsRunBeneathWork()
{
    const int depth = zEventsDepth();
    for (const LongWork* w = gInnermost; w; w = w->outer_)
        if (depth > w->eventsDepth_)
            return true;
    return false;
}

void zAskWorkToStop()
{
    for (LongWork* w = gInnermost; w; w = w->outer_)
        w->stopAsked_ = true;
}

bool zWorkAskedToStop()
{
    for (const LongWork* w = gInnermost; w; w = w->outer_)
        if (w->stopAsked_)
            return true;
    return false;
}

void setExitTeller(ExitTeller teller) { gExitTeller = std::move(teller); }

void zTellWhatTheExitStopped(const QString& title, const QString& text)
{
    if (!gExitTeller)
        return;
    const bool kept = gExitTeller([title, text] {
        prompt().message(UserPrompt::Icon::Information, title, text, UserPrompt::Buttons::Ok);
    });
    // The text is logged only when the teller kept the message, that is, while an exit is under
    // way.
    if (kept)
        zWriteLog(text);
}

QString workRunningTitle() { return QStringLiteral("Work in progress"); }

QString workRunningText(const RunningWork& work, bool cancelShown)
{
    return work.what
        + (cancelShown ? QStringLiteral(" is running. Wait until it has finished, or stop it with Cancel in its "
                                             "progress window, and then try again.")
                            : QStringLiteral(" is running. Wait until it has finished, and then try again."));
}

} // namespace korvath
