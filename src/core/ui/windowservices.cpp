#include "windowservices.h"

#include "messageboxprompt.h"
#include "widgetindicators.h"

namespace korvath {

void installWindowServices()
{
    static MessageBoxPrompt messageBoxes;
    setPrompt(&messageBoxes);
    setIndicators(&widgetIndicators());
}

} // namespace korvath
