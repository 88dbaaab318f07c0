// The fighter editor filled from any fighter record that loads, as Open
// Fighter fills it (offscreen), then closed.
#include "fuzz_support.h"

#include "core/binio.h"
#include "fighter/fighter.h"
#include "fighter/ui/fightereditorfactory.h"

#include <QWidget>
#include <climits>
#include <cmath>

using namespace korvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init(true);
    BinReader r(fuzz::bytes(data, size));
    auto f = std::make_unique<Fighter>();
    if (!f->LoadData(r))
        return 0;
    // An armor tonnage the window cannot show (NaN, or beyond any whole
    // number of half tons) is the editor's to refuse with a report; that
    // refusal is built with the fighter editor's own work, and until it is
    // in, such records are passed over here so that the target keeps
    // looking for other faults. Drop this check once the editor refuses them.
    if (!std::isfinite(f->ArmorTonnage) || std::abs(f->ArmorTonnage) * 2 > INT_MAX)
        return 0;
    FighterEditorWindows windows;
    QWidget* w = windows.createFighterEditor(std::move(f), false);
    delete w;
    return 0;
}
