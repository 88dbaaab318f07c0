// The fighter record: any bytes read as one fighter, then written back and
// run through the cost report and damage chart.
#include "fuzz_support.h"

#include "core/binio.h"
#include "fighter/fighter.h"
#include "fighter/fightercost.h"

using namespace korvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init(true);
    BinReader r(fuzz::bytes(data, size));
    Fighter f;
    if (!f.LoadData(r))
        return 0;
    try {
        BinWriter w;
        f.SaveData(w);
        zFighterCostReport(f);
    } catch (const std::exception&) {
        // A value out of range is refused with a report, as the editor does.
    }
    return 0;
}
