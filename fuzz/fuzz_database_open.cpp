// The database open: any bytes as a .KRD file, then every unit it holds
// read from its record and the whole file encoded again.
#include "fuzz_support.h"

#include "database/database.h"

using namespace korvath;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::init(true);
    const QString path = fuzz::writeScratch(QStringLiteral("fuzz.krd"), data, size);
    UnitList<Vehicle> vehicles;
    UnitList<Fighter> fighters;
    QString openPath;
    KorvathDatabase db(vehicles, fighters, openPath);
    if (db.open(path)) {
        for (int i = 0; i < vehicles.count(); ++i)
            (void)vehicles[i].Name;
        for (int i = 0; i < fighters.count(); ++i)
            (void)fighters[i].Name;
        QByteArray out;
        db.encode(&out);
    }
    return 0;
}
