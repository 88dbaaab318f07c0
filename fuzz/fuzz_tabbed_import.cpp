// The tab-separated weapon import on any source text.
#include "fuzz_support.h"

#include "authoring/catalogueauthoring.h"

using namespace korvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    const authoring::TabbedImport r = authoring::parseTabbedWeapons(fuzz::bytes(data, size));
    if (r.ok)
        authoring::weaponCatalogueBytes(r.weapons);
    return 0;
}
