// One catalogue loader (chosen by KORVATH_FUZZ_CATALOGUE: 0 weapons,
// 1 armor circles, 2 internal structure circles) on any file.
#include "fuzz_support.h"

#include "core/catalogue.h"
#include "core/loaders.h"

using namespace korvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
#if KORVATH_FUZZ_CATALOGUE == 0
    fuzz::writeScratch(QString::fromLatin1(catalogue::Weapons.fileName), data, size);
    zLoadWeapons();
#elif KORVATH_FUZZ_CATALOGUE == 1
    fuzz::writeScratch(QString::fromLatin1(catalogue::Armor.fileName), data, size);
    zLoadArmor();
#else
    fuzz::writeScratch(QString::fromLatin1(catalogue::Internal.fileName), data, size);
    zLoadInternal();
#endif
    return 0;
}
