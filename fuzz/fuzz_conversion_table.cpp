// The conversion table: its loader on any file, and the Special menu's
// readers of its tab-separated source and of the older weapons list.
#include "fuzz_support.h"

#include "authoring/conversiontable.h"
#include "core/catalogue.h"
#include "core/convdata.h"
#include "core/globals.h"

using namespace korvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    fuzz::writeScratch(QString::fromLatin1(catalogue::Conversion.fileName), data, size);
    if (TLoadConversionData())
        for (const ConvRec& c : gConvData)
            zConvAmmoTons(c.Name);
    const QByteArray bytes = fuzz::bytes(data, size);
    const authoring::ConversionSource parsed = authoring::parseConversionSource(bytes);
    if (parsed.ok)
        writeCatalogue(catalogue::Conversion, parsed.records);
    authoring::oldWeaponLines(bytes);
    return 0;
}
