#include "database/database.h"

#include "fighter/fightercopy.h"
#include "core/filereaders.h"
#include "core/userfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

namespace korvath {

UnitList<Vehicle> gVehicles;
UnitList<Fighter> gFighters;

namespace {

UpgradeV1Function& upgradeV1()
{
    static UpgradeV1Function convert;
    return convert;
}

// The lowest engine rating a chassis keeps; a lower one (the rating of a
// new unit at speed 1, or below 0 from the suspension factor) weighs the
// table's 100 tons.
constexpr int16_t kLowestRating = 5;

// The length of a list of entryBytes-byte entries that starts at p + at with
// its 16-bit upper bound (-1: none); advances at past it.
qsizetype skipList(const char* p, qsizetype available, qsizetype& at, qsizetype entryBytes)
{
    if (available - at < 2)
        return kRecordCut;
    const int16_t upper = qFromLittleEndian<int16_t>(p + at);
    if (upper < -1)
        return kRecordBad;
    at += 2 + entryBytes * (qsizetype(upper) + 1);
    return at > available ? kRecordCut : at;
}

} // namespace

qsizetype UnitKind<Vehicle>::recordBytes(const char* p, qsizetype available)
{
    qsizetype at = VehicleRecord::FixedBytes;
    return skipList(p, available, at, VehicleRecord::ItemBytes);
}

qsizetype UnitKind<Fighter>::recordBytes(const char* p, qsizetype available)
{
    // The common part holds the type; the omni tail holds six lists between
    // its fixed arrays.
    constexpr qsizetype kTypeAt = 50;
    constexpr qsizetype kListAt = kFighterRecordBase - 2;
    constexpr qsizetype kOmniListsAt = 376;
    constexpr qsizetype kOmniArraysAfter = 48;
    if (available < kTypeAt + 2)
        return kRecordCut;
    if (qFromLittleEndian<int16_t>(p + kTypeAt) != ftrtype::Omni) {
        qsizetype at = kListAt;
        return skipList(p, available, at, kFtrWeaponEntryBytes);
    }
    qsizetype at = kOmniListsAt;
    for (int c = 0; c < kOmniConfigs; ++c) {
        const qsizetype r = skipList(p, available, at, kFtrWeaponEntryBytes);
        if (r < 0)
            return r;
    }
    at += kOmniArraysAfter;
    return at > available ? kRecordCut : at;
}

std::unique_ptr<Vehicle> UnitKind<Vehicle>::copy(const Vehicle& v) { return zCopyVehicle(v); }
std::unique_ptr<Fighter> UnitKind<Fighter>::copy(const Fighter& f) { return zCopyFighter(f); }

QString UnitKind<Vehicle>::typeText(int16_t type)
{
    switch (type) {
    case 0: return QStringLiteral("tracked vehicle");
    case 1: return QStringLiteral("wheeled vehicle");
    case 2: return QStringLiteral("hovercraft");
    case 3: return QStringLiteral("V.T.O.L.");
    case 4: return QStringLiteral("hydrofoil");
    case 5: return QStringLiteral("ship");
    case 6: return QStringLiteral("submarine");
    case 7: return QStringLiteral("super heavy tank");
    default: return {};
    }
}

QString UnitKind<Fighter>::typeText(int16_t type)
{
    switch (type) {
    case 0: return QStringLiteral("conventional fighter");
    case 1: return QStringLiteral("aerospace fighter");
    case 2: return QStringLiteral("omni-fighter");
    default: return {};
    }
}

KorvathDatabase& zDatabase()
{
    static KorvathDatabase db(gVehicles, gFighters, gOpenDBFile);
    return db;
}

bool zOpenDatabase(const QString& path) { return zDatabase().open(path); }
bool zSaveDatabase() { return zDatabase().save(); }
bool zSaveVehicle(Vehicle& vhl) { return zDatabase().store(vhl); }
bool zSaveFighter(Fighter& ftr) { return zDatabase().store(ftr); }

void zAttachEditorUnit(const Vehicle* vhl) { zDatabase().attach(vhl); }
void zAttachEditorUnit(const Fighter* ftr) { zDatabase().attach(ftr); }
void zReleaseEditorUnit(const Vehicle* vhl) { zDatabase().release(vhl); }
void zReleaseEditorUnit(const Fighter* ftr) { zDatabase().release(ftr); }

std::unique_ptr<Vehicle> zCopyVehicle(const Vehicle& source)
{
    // Every public value by plain assignment; nothing is recomputed.
    auto copy = std::make_unique<Vehicle>(source);
    copy->frm = nullptr;
    copy->WeaponItems = 0;
    copy->AmmoItems = 0;
    // The items in use, in their order, and nothing else: an empty list is
    // one entry not in use.
    const std::vector<VhlWeaponEntry> items = source.usedItems();
    copy->SetWeaponsArraySize(static_cast<int16_t>(items.size()) - 1);
    for (size_t i = 0; i < items.size(); ++i)
        copy->UpdateWeapon(static_cast<int16_t>(i), items[i]);
    return copy;
}

std::unique_ptr<Fighter> zCopyFighter(const Fighter& source)
{
    auto copy = std::make_unique<Fighter>();
    zRemapFighterObjects(*copy, source);
    return copy;
}

std::unique_ptr<Vehicle> zCreateVehicle(int16_t techBase, int16_t techLevel, int16_t vhlType)
{
    auto v = std::make_unique<Vehicle>();
    v->SetTechBase(techBase);
    v->SetTechLevel(techLevel);
    v->SetType(vhlType);
    // A super heavy tank cannot be lighter than 100 tons.
    v->SetTonnage(vhlType == 7 ? 100 : 5);
    v->SetCruiseSpeed(1);
    // SetTonnage rated the engine while the speed was still 0; rate it for
    // the real speed, and raise the speed until the rating reaches the
    // lowest one the editor keeps (a heavy suspension needs more than 1).
    v->CalcEngineRating();
    while (v->EngineRating < kLowestRating && v->CruiseSpeed < 30) {
        v->SetCruiseSpeed(static_cast<int16_t>(v->CruiseSpeed + 1));
        v->CalcEngineRating();
    }
    v->CalcTotalTonnage();
    return v;
}

std::unique_ptr<Fighter> zCreateFighter(int16_t fighterType, int16_t techBase, int16_t techLevel)
{
    auto f = std::make_unique<Fighter>();
    f->FighterType = fighterType;
    f->SetTonnage(5);
    f->SetCruiseSpeed(1);
    f->TechBase = techBase;
    f->TechLevel = techLevel;
    // As for vehicles: rate the engine for the real thrust, and raise the
    // thrust until the rating reaches 5 (an aerospace engine is rated for
    // the thrust above 2).
    f->CalcEngineRating();
    while (f->EngineRating < kLowestRating && f->CruiseSpeed < 45) {
        f->SetCruiseSpeed(static_cast<int16_t>(f->CruiseSpeed + 1));
        f->CalcEngineRating();
    }
    f->CalcTotalTonnage();
    return f;
}

void zNewDB(FileDialogs& dialogs)
{
    const QString path = dialogs.getSaveFile(QStringLiteral("New Database"), zDatabaseFilter(), zDefaultDatabaseFolder());
    if (path.isEmpty())
        return;
    zDatabase().create(zWithDatabaseExtension(path));
}

void zOpenDatabaseCommand(FileDialogs& dialogs)
{
    const QString path
        = dialogs.getDatabaseToOpen(QStringLiteral("Open Database"), zDatabaseFilter(), zDefaultDatabaseFolder());
    if (!path.isEmpty())
        zDatabase().open(path);
}

void zUpgradeDBCommand(FileDialogs& dialogs)
{
    const QString path
        = dialogs.getDatabaseToOpen(QStringLiteral("Open Database"), zDatabaseFilter(), zDefaultDatabaseFolder());
    if (!path.isEmpty())
        zDatabase().upgrade(path, upgradeV1());
}

DatabaseReadResult zReadDatabaseFile(const QString& path, UnitList<Vehicle>& vehicles, UnitList<Fighter>& fighters)
{
    vehicles.clear();
    fighters.clear();
    DatabaseReadResult result;
    // The header, the version and every count and extent are checked on the
    // file's bytes before the lists keep them (a file read whole is kept
    // without a copy).
    MappedFile file;
    if (!file.open(path, &result.error))
        return result;
    const QByteArray mapped = file.bytes();
    if (!zIsDatabaseHeader(mapped) || mapped.size() < kDatabaseHeaderBytes + 2) {
        result.status = DatabaseReadResult::NotDatabase;
        return result;
    }
    result.version = qFromLittleEndian<int16_t>(mapped.constData() + kDatabaseHeaderBytes);
    if (result.version != kDatabaseVersion) {
        result.status = DatabaseReadResult::WrongVersion;
        return result;
    }
    std::vector<qsizetype> vehicleStarts;
    std::vector<qsizetype> fighterStarts;
    if (!KorvathDatabase::checkLists(mapped, &vehicleStarts, &fighterStarts, &result.error)) {
        result.status = DatabaseReadResult::Damaged;
        return result;
    }
    const qsizetype recordsEnd = fighterStarts.back();
    result.bytesAfterRecords = mapped.size() - recordsEnd;
    QByteArray data;
    try {
        data = file.keep(recordsEnd);
    } catch (const std::bad_alloc&) {
        result.error = ErrorInfo(err::OutOfMemory, errorDescription(err::OutOfMemory) + QStringLiteral(" (")
                                                      + QDir::toNativeSeparators(path) + QLatin1Char(')'));
        return result;
    }
    vehicles.assign(data, vehicleStarts, path);
    fighters.assign(data, fighterStarts, path);
    result.status = DatabaseReadResult::Read;
    return result;
}

void setUpgradeV1Function(UpgradeV1Function convert) { upgradeV1() = std::move(convert); }
bool upgradeAvailable() { return static_cast<bool>(upgradeV1()); }

} // namespace korvath
