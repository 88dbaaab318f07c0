// The import of an older text database (.vdt): read, convert every unit
// through the conversion table and write the new database.
#include "fuzz_support.h"

#include "core/convdata.h"
#include "legacy/importv2.h"
#include "legacy/vdtfile.h"

#include <QDir>
#include <QFile>
#include <cstdlib>

using namespace korvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init(true);
    static const bool table = [] {
        const QString name = QStringLiteral("convdata.bin");
        QFile::copy(QDir(QStringLiteral(KORVATH_PROGRAM_DIR)).filePath(name), QDir(fuzz::scratchDir()).filePath(name));
        return TLoadConversionData();
    }();
    if (!table)
        std::abort(); // the build's own conversion table must load
    const QString source = fuzz::writeScratch(QStringLiteral("old.vdt"), data, size);
    legacy::writeImportedDatabase(source, QDir(fuzz::scratchDir()).filePath(QStringLiteral("imported.krd")));
    return 0;
}
