// The developer options file on any contents.
#include "fuzz_support.h"

#include "core/utilities.h"

using namespace korvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init();
    // The input becomes parm.txt in the scratch directory, so both option lookups read this
    // input's contents.
    fuzz::writeScratch(QStringLiteral("parm.txt"), data, size);
    zCheckParm(QStringLiteral("Special Menu"));
    zCheckParm(QStringLiteral("Ignore Version"));
    return 0;
}
