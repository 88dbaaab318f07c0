// The import of an older text database (.vdt): read, convert every unit
// through the conversion table and write the new database. Then the file it
// wrote is opened as a database: it must read, and hold, in order, record
// for record, the units the source's lines convert to (a unit without a
// name is left out, as the writer leaves it out), so that a wrong count or
// a misplaced record in the file fails here, not only at its next open.
// The units it holds are also counted against the source's unit lines as
// counted here, without the import's reader, so that a line the reader
// fails to list cannot go unseen.
//
// Inputs reach past the 1 MiB the writer holds before it writes (a file of
// short unit lines of some 160 kB writes some MiB), so that the counts it
// writes back into the file's start are written into the file itself:
// scripts/fuzz.sh lets this target's inputs grow to 256 KiB, and
// fuzz/make-vdt-seed.sh makes the large seed in fuzz/corpus/vdt_import.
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
#include <string>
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

// The unit lines of a source as its format has them, counted without the
// import's reader: a line ends at CR LF or at a lone CR; after the first,
// a line whose first field is "Vhl" is a vehicle and "Fighter" a fighter,
// fields being separated by commas, a double quote that opens a field
// grouping up to the next one, and every double quote dropped. A unit
// counts when the fifth field, its name, is not empty.
struct UnitLines {
    size_t vehicles = 0, fighters = 0;
};

// Counts one line (its bytes without the line end) into n.
void countUnitLine(const uint8_t* data, size_t size, UnitLines& n)
{
    std::vector<std::string> fields(1);
    bool quoted = false;
    size_t fieldStart = 0;
    for (size_t i = 0; i < size && fields.size() <= 5; ++i) {
        const char c = static_cast<char>(data[i]);
        if (c == '"') {
            if (i == fieldStart)
                quoted = true;
            else if (quoted)
                quoted = false;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
            fieldStart = i + 1;
        } else {
            fields.back() += c;
        }
    }
    if (fields.size() <= 4 || fields[4].empty())
        return;
    if (fields[0] == "Vhl")
        ++n.vehicles;
    else if (fields[0] == "Fighter")
        ++n.fighters;
}

UnitLines countUnitLines(const uint8_t* data, size_t size)
{
    UnitLines n;
    size_t at = 0;
    for (size_t line = 0; at < size; ++line) {
        size_t end = at;
        while (end < size && data[end] != '\r')
            ++end;
        if (line > 0) // the first is the certification
            countUnitLine(data + at, end - at, n);
        at = end + 1;
        if (at < size && data[at] == '\n')
            ++at;
    }
    return n;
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
    const std::vector<QByteArray> keptVehicles = storedRecords(storedVehicles);
    const std::vector<QByteArray> keptFighters = storedRecords(storedFighters);
    if (keptVehicles != vehicles || keptFighters != fighters)
        std::abort();
    const UnitLines lines = countUnitLines(data, size);
    if (keptVehicles.size() != lines.vehicles || keptFighters.size() != lines.fighters)
        std::abort();
    return 0;
}
