// The fighter editor filled from any fighter record that loads, as Open
// Fighter fills it (offscreen), then closed.
#include "fuzz_support.h"

#include "core/binio.h"
#include "fighter/fighter.h"
#include "fighter_editor/fightereditorfactory.h"

#include <QWidget>
#include <exception>

using namespace korvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init(true);
    BinReader r(fuzz::bytes(data, size));
    auto f = std::make_unique<Fighter>();
    if (!f->LoadData(r))
        return 0;
    // A fighter the window cannot show (an armor tonnage beyond any whole
    // number of half tons) is refused with an exception that the open
    // command reports, as here.
    FighterEditorWindows windows;
    try {
        delete windows.createFighterEditor(std::move(f), false);
    } catch (const std::exception&) {
    }
    return 0;
}
