// The naval catalogues (KORVATH_FUZZ_NAVAL: 0 weapons, 1 items): the
// tab-separated source and the catalogue file's loader on the same input.
#include "fuzz_support.h"

#include "authoring/navalauthoring.h"
#include "core/navalcatalogue.h"

using namespace korvath;

namespace {

// Runs one input through both paths of a catalogue. The tab-separated parser reads the bytes; only
// when it accepts them are its records turned back into catalogue bytes. The same raw bytes,
// written under the catalogue's own file name, then go to the file loader. Every result is
// dropped, so only a crash, abort or sanitizer report counts.
template <typename Rec>
void fuzzNaval(const uint8_t* data, size_t size, authoring::NavalImport<Rec> (*parse)(const QByteArray&),
               QByteArray (*fileBytes)(const std::vector<Rec>&),
               bool (*load)(const QString&, std::vector<Rec>&, ErrorInfo*), const char* fileName)
{
    const auto parsed = parse(fuzz::bytes(data, size));
    if (parsed.ok)
        fileBytes(parsed.records);
    std::vector<Rec> out;
    ErrorInfo e;
    // The loader takes a path, so the input is first written to the scratch directory.
    load(fuzz::writeScratch(QString::fromLatin1(fileName), data, size), out, &e);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
#if KORVATH_FUZZ_NAVAL == 0
    // The build macro picks the catalogue: 0 gives weapons, any other value gives items.
    fuzzNaval(data, size, authoring::parseNavalWeapons, authoring::navalWeaponCatalogueBytes, zReadNavalWeapons,
              catalogue::NavalWeapons.fileName);
#else
    fuzzNaval(data, size, authoring::parseNavalItems, authoring::navalItemCatalogueBytes, zReadNavalItems,
              catalogue::NavalItems.fileName);
#endif
    return 0;
}
