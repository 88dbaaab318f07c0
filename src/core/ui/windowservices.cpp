#include "windowservices.h"

#include "messageboxprompt.h"
#include "widgetindicators.h"
#include "windowsystemfocus.h"

namespace korvath {

void installWindowServices()
{
    static MessageBoxPrompt messageBoxes;
    setPrompt(&messageBoxes);
    setIndicators(&widgetIndicators());
    followWindowSystemFocus();
}

} // namespace korvath
