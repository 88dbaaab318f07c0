// The import of an older text database (.vdt): read, convert every unit
// through the conversion table and write the new database. Then the file it
// wrote is opened as a database: it must read, and hold, in order, record
// for record, the units the source's lines convert to (a unit without a
// name is left out, as the writer leaves it out), so that a wrong count or
// a misplaced record in the file fails here, not only at its next open.
#include "fuzz_support.h"

#include "core/binio.h"
#include "core/convdata.h"
#include "database/database.h"
#include "legacy/importv2.h"
#include "legacy/vdtfile.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <cstdlib>
#include <vector>

using namespace korvath;

namespace {

// The records of the units lines convert to, in order, as the import
// writes them.
template <class Unit, class Rec, class ReadLine, class Convert>
std::vector<QByteArray> convertedRecords(QIODevice& in, const std::vector<legacy::VdtLine>& lines, ReadLine readLine,
                                         Convert convert)
{
    std::vector<QByteArray> records;
    for (const legacy::VdtLine& line : lines) {
        Rec rec;
        QString problem;
        if (!readLine(in, QString(), line, &rec, &problem, nullptr))
            std::abort(); // the import read this line
        std::unique_ptr<Unit> unit = convert(rec);
        if (UnitKind<Unit>::name(*unit).isEmpty())
            continue;
        BinWriter w;
        if (!UnitKind<Unit>::save(*unit, w))
            std::abort(); // the import wrote this unit
        records.push_back(w.data());
    }
    return records;
}

// The records of a list read from a database file, its blank entries left out.
template <class Unit>
std::vector<QByteArray> storedRecords(UnitList<Unit>& list)
{
    std::vector<QByteArray> records;
    for (int i = 0; i < list.count(); ++i) {
        if (list.isBlank(i))
            continue;
        BinWriter w;
        if (!list.write(i, w))
            std::abort();
        records.push_back(w.data());
    }
    return records;
}

} // namespace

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
    const QString target = QDir(fuzz::scratchDir()).filePath(QStringLiteral("imported.krd"));
    QFile::remove(target);
    if (!legacy::writeImportedDatabase(source, target))
        return 0;

    // What the import should have written: each listed line converted again.
    QBuffer in;
    in.setData(fuzz::bytes(data, size));
    if (!in.open(QIODevice::ReadOnly))
        std::abort();
    const legacy::VdtRead read = legacy::readVdt(in);
    if (read.outcome != legacy::VdtRead::Outcome::Ok)
        std::abort(); // the import converted this file
    const std::vector<QByteArray> vehicles = convertedRecords<Vehicle, legacy::V2VehicleRec>(
        in, read.vehicles, legacy::readVehicleLine, [](const legacy::V2VehicleRec& r) { return legacy::convertVehicle(r); });
    const std::vector<QByteArray> fighters = convertedRecords<Fighter, legacy::V2FighterRec>(
        in, read.fighters, legacy::readFighterLine, [](const legacy::V2FighterRec& r) { return legacy::convertFighter(r); });

    // What it wrote, opened as any database is.
    UnitList<Vehicle> storedVehicles;
    UnitList<Fighter> storedFighters;
    if (zReadDatabaseFile(target, storedVehicles, storedFighters).status != DatabaseReadResult::Read)
        std::abort();
    if (storedRecords(storedVehicles) != vehicles || storedRecords(storedFighters) != fighters)
        std::abort();
    return 0;
}
