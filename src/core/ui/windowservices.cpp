/*
 * Puts the static message-box prompt and the shared indicators in force, then the focus filter and
 * the work guard.
 */
#include "windowservices.h"

#include "messageboxprompt.h"
#include "widgetindicators.h"
#include "windowsystemfocus.h"
#include "workrefusal.h"

namespace korvath {

void installWindowServices()
{
    static MessageBoxPrompt messageBoxes;
    setPrompt(&messageBoxes);
    setIndicators(&widgetIndicators());
    followWindowSystemFocus();
    installWorkGuard();
}

} // namespace korvath
