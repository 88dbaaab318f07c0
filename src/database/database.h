#pragma once
// The program's open database: the unit lists gVehicles and gFighters, the
// path gOpenDBFile (core/globals.h), and the commands that the main window
// and the editors call on them.
#include "database/unitdatabase.h"

#include "fighter/fighter.h"
#include "vehicle/vehicle.h"
#include "vehicle/vehiclerecord.h"

#include "core/globals.h"

namespace korvath {

template <>
struct UnitKind<Vehicle> {
    static constexpr qsizetype kMinRecordBytes = VehicleRecord::size(0);
    static QString name(const Vehicle& v) { return v.Name; }
    static int16_t techBase(const Vehicle& v) { return v.TechBase; }
    static int16_t typeCode(const Vehicle& v) { return v.VhlType; }
    static qsizetype recordBytes(const char* p, qsizetype available);
    static bool load(Vehicle& v, BinReader& r) { return v.LoadData(r); }
    static bool save(Vehicle& v, BinWriter& w) { return v.SaveData(w); }
    static std::unique_ptr<Vehicle> copy(const Vehicle& v);
    static QString typeText(int16_t type);
    static QString noun() { return QStringLiteral("vehicle"); }
};

template <>
struct UnitKind<Fighter> {
    static constexpr qsizetype kMinRecordBytes = kFighterRecordBase;
    static QString name(const Fighter& f) { return f.Name; }
    static int16_t techBase(const Fighter& f) { return f.TechBase; }
    static int16_t typeCode(const Fighter& f) { return f.FighterType; }
    static qsizetype recordBytes(const char* p, qsizetype available);
    static bool load(Fighter& f, BinReader& r) { return f.LoadData(r); }
    static bool save(Fighter& f, BinWriter& w) { return f.SaveData(w); }
    static std::unique_ptr<Fighter> copy(const Fighter& f);
    static QString typeText(int16_t type);
    static QString noun() { return QStringLiteral("fighter"); }
};

using KorvathDatabase = UnitDatabase<Vehicle, Fighter>;

// The units of the open database.
extern UnitList<Vehicle> gVehicles;
extern UnitList<Fighter> gFighters;

// The one database object over gVehicles, gFighters and gOpenDBFile.
KorvathDatabase& zDatabase();

// Opens the database at path (start-up, Open Database, after an upgrade).
bool zOpenDatabase(const QString& path);
// Rewrites the open database from the lists.
bool zSaveDatabase();

// The store the editors call when the user saves: true when a copy of the
// unit is in the list and the file was written; false when the user refused
// to overwrite, no database is open, the write failed, or another database
// command is running. The editor marks itself saved only on true.
bool zSaveVehicle(Vehicle& vhl);
bool zSaveFighter(Fighter& ftr);

// An editor window took or let go of its unit (see UnitDatabase::attach).
void zAttachEditorUnit(const Vehicle* vhl);
void zAttachEditorUnit(const Fighter* ftr);
void zReleaseEditorUnit(const Vehicle* vhl);
void zReleaseEditorUnit(const Fighter* ftr);

// The copy an editor opens: the stored unit's values and items in a new
// object that has no editor yet. The stored unit is only read.
std::unique_ptr<Vehicle> zCopyVehicle(const Vehicle& source);
std::unique_ptr<Fighter> zCopyFighter(const Fighter& source);

// A new unit from the choices of the New Vehicle / New Fighter dialog, with
// its tonnage, speed and engine rating set so that it starts as a working
// chassis. A super heavy tank starts at its lowest tonnage, 100.
std::unique_ptr<Vehicle> zCreateVehicle(int16_t techBase, int16_t techLevel, int16_t vhlType);
std::unique_ptr<Fighter> zCreateFighter(int16_t fighterType, int16_t techBase, int16_t techLevel);

// Reads a database file into lists of the reader's own (the unit search
// keeps lists apart from the open database's). Both lists are emptied first;
// then the file is read whole and checked as opening checks it (header,
// version, every count and record extent). Bytes after the last record are
// passed over, as opening passes over them, and counted. Nothing is shown:
// the answer tells what went wrong, with the version found or the damage.
struct DatabaseReadResult {
    enum Status { Read, Unreadable, NotDatabase, WrongVersion, Damaged } status = Unreadable;
    int16_t version = 0;
    ErrorInfo error;
    qsizetype bytesAfterRecords = 0;
};
DatabaseReadResult zReadDatabaseFile(const QString& path, UnitList<Vehicle>& vehicles, UnitList<Fighter>& fighters);

// The file dialogs of the database commands; the window layer supplies them,
// tests fake them. An empty answer means Cancel.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;
    virtual QString getOpenFile(const QString& title, const QString& filter, const QString& initialDir) = 0;
    // The database Open Database (or Upgrade Existing v3 Database) opens:
    // as getOpenFile, but a name that holds a symbolic link that leads
    // nowhere (or round in a loop), or one behind a folder the user may not
    // look into, is answered too, so that the command tells what is there.
    virtual QString getDatabaseToOpen(const QString& title, const QString& filter, const QString& initialDir)
    {
        return getOpenFile(title, filter, initialDir);
    }
    virtual QString getSaveFile(const QString& title, const QString& filter, const QString& initialDir) = 0;
    // A file to be made or replaced: an existing name or a new one, taken as
    // typed (no extension added) and without asking about overwriting.
    virtual QString getTargetFile(const QString& title, const QString& filter, const QString& initialDir)
    {
        return getSaveFile(title, filter, initialDir);
    }
};

// File menu commands: New Database, Open Database, Upgrade Existing v3
// Database.
void zNewDB(FileDialogs& dialogs);
void zOpenDatabaseCommand(FileDialogs& dialogs);
void zUpgradeDBCommand(FileDialogs& dialogs);

// The conversion of version-1 files, supplied by the older-databases
// support; until then the upgrade command is not offered.
void setUpgradeV1Function(UpgradeV1Function convert);
bool upgradeAvailable();

} // namespace korvath
