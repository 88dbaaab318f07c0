// The fighter editor filled from any fighter record that loads, as Open
// Fighter fills it (offscreen), then closed.
#include "fuzz_support.h"

#include "core/binio.h"
#include "fighter/fighter.h"
#include "fighter/ui/fightereditorfactory.h"

#include <QWidget>

using namespace korvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init(true);
    BinReader r(fuzz::bytes(data, size));
    auto f = std::make_unique<Fighter>();
    if (!f->LoadData(r))
        return 0;
    FighterEditorWindows windows;
    QWidget* w = windows.createFighterEditor(std::move(f), false);
    delete w;
    return 0;
}
