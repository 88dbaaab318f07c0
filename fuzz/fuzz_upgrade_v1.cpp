// The upgrade of a version-1 database file in place.
#include "fuzz_support.h"

#include "legacy/upgradev1.h"

#include <QDir>
#include <QFile>

using namespace korvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init(true);
    const QString path = fuzz::writeScratch(QStringLiteral("v1.krd"), data, size);
    legacy::zUpgradeV1DB(path);
    // The backup an upgrade leaves must not pile up over the run.
    const QDir dir(fuzz::scratchDir());
    for (const QString& bak : dir.entryList({QStringLiteral("v1.krd.*")}, QDir::Files))
        QFile::remove(dir.filePath(bak));
    return 0;
}
