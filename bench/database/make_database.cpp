// Writes a database of many units for measuring the program by hand (a
// Multi-Print of 16,000 vehicles, Open with every row chosen):
//   korvath_make_database VEHICLES FIGHTERS PATH
// Vehicle i is of type i % 7 (no super heavy tank, which no sheet prints),
// 5 to 95 tons, with three items; fighter i an aerospace fighter of 20 to 100
// tons.
#include "database/database.h"

#include "benchdatabase.h"

#include <QCoreApplication>

#include <cstdio>

using namespace korvath;

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool vehiclesOk = false, fightersOk = false;
    const int vehicles = args.value(1).toInt(&vehiclesOk);
    const int fighters = args.value(2).toInt(&fightersOk);
    if (args.size() != 4 || !vehiclesOk || !fightersOk || vehicles < 0 || fighters < 0 || vehicles > 32767
        || fighters > 32767) {
        std::fprintf(stderr, "usage: korvath_make_database VEHICLES FIGHTERS PATH (counts 0 to 32767)\n");
        return 2;
    }
    bench::DatabaseShape shape;
    shape.vehicles = vehicles;
    shape.itemsPerVehicle = 3;
    shape.fighters = fighters;
    shape.vehicle = [](int i) {
        auto v = zCreateVehicle(int16_t(i % 2), 3, int16_t(i % 7));
        v->OverrideInteractiveMode();
        v->Name = QStringLiteral("Vehicle %1 %2").arg(QChar(u'A' + i % 26)).arg(i);
        v->SetTonnage(int16_t(5 + (i * 5) % 95));
        return v;
    };
    shape.fighter = [](int i) {
        auto f = zCreateFighter(ftrtype::Aerospace, int16_t(i % 2), 3);
        f->Name = QStringLiteral("Fighter %1 %2").arg(QChar(u'A' + i % 26)).arg(i);
        f->SetTonnage(int16_t(20 + (i * 5) % 85));
        return f;
    };
    if (!bench::writeBenchFile(args.at(3), bench::databaseBytes(shape))) {
        std::fprintf(stderr, "cannot write %s\n", qPrintable(args.at(3)));
        return 1;
    }
    return 0;
}
