/*
 * Routes pointer and progress calls to the installed Indicators, or to a do-nothing set when none
 * is installed, and keeps the busy-pointer state here.
 */
#include "indicators.h"

#include "work.h"

namespace korvath {
namespace {
Indicators gNone;
Indicators* gInstalled = nullptr;
// Kept here rather than asked of the indicators, since the do-nothing set records nothing.
bool gMouseBusy = false;
} // namespace

bool Indicators::stopAsked() { return zWorkAskedToStop(); }

Indicators& indicators() { return gInstalled ? *gInstalled : gNone; }

void zMouseBusy()
{
    gMouseBusy = true;
    indicators().mouseBusy();
}

void zMouseNormal()
{
    gMouseBusy = false;
    indicators().mouseNormal();
}

bool zMouseIsBusy() { return gMouseBusy; }

void setIndicators(Indicators* i) { gInstalled = i; }

} // namespace korvath
