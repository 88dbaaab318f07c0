#include "legacy/upgradev1.h"

#include "legacy/vehiclev1.h"
#include "legacy/writedatabase.h"

#include "database/database.h"
#include "vehicle/vehicleerror.h"
#include "vehicle/vehiclerecord.h"

#include "core/errorreport.h"
#include "core/fileerrors.h"
#include "core/fileio.h"
#include "core/filereaders.h"
#include "core/readerbuffer.h"
#include "core/rules.h"
#include "core/numeric.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <optional>
#include <vector>

namespace korvath::legacy {
namespace {

const QString kLoadStage = QStringLiteral("zUpgradeV1DB.LoadData");
const QString kRebuildStage = QStringLiteral("zUpgradeV1DB.RebuildData");
const QString kSaveStage = QStringLiteral("zUpgradeV1DB.SaveData");

// The length of the record at p whose fixed part is fixedBytes, followed by a
// 16-bit upper bound and entryBytes per entry; kRecordCut or kRecordBad.
qsizetype listRecordBytes(const char* p, qsizetype available, qsizetype fixedBytes, qsizetype entryBytes)
{
    if (available < fixedBytes + 2)
        return kRecordCut;
    const int16_t upper = qFromLittleEndian<int16_t>(p + fixedBytes);
    if (upper < -1)
        return kRecordBad;
    const qsizetype n = fixedBytes + 2 + entryBytes * (qsizetype(upper) + 1);
    return n > available ? kRecordCut : n;
}

qsizetype v1RecordBytes(const char* p, qsizetype available)
{
    return listRecordBytes(p, available, VehicleRecordV1::FixedBytes, VehicleRecordV1::ItemBytes);
}

// Where each record of one list starts, and where the last one ends; every
// count and extent checked against the data before anything is kept.
template <class Measure>
bool scan(const QByteArray& data, qsizetype& pos, const QString& noun, qsizetype minRecord, Measure measure,
          std::vector<qsizetype>* starts, QString* what, int32_t* number)
{
    if (data.size() - pos < 2) {
        *number = err::InputPastEndOfFile;
        *what = noun + QStringLiteral(" count");
        return false;
    }
    const qsizetype n = qsizetype(qFromLittleEndian<int16_t>(data.constData() + pos)) + 1;
    pos += 2;
    if (n < 0 || n > (data.size() - pos) / minRecord) {
        *number = n < 0 ? err::InvalidData : err::InputPastEndOfFile;
        *what = noun + QStringLiteral(" count %1").arg(n - 1);
        return false;
    }
    starts->assign(1, pos);
    for (qsizetype i = 0; i < n; ++i) {
        const qsizetype bytes = measure(data.constData() + pos, data.size() - pos);
        if (bytes < 0) {
            *number = bytes == kRecordCut ? err::InputPastEndOfFile : err::InvalidData;
            *what = noun + QStringLiteral(" record %1").arg(i);
            return false;
        }
        pos += bytes;
        starts->push_back(pos);
    }
    return true;
}

// The current vehicle a version-1 vehicle becomes: its values as stored
// (nothing is recomputed), the engine code of a Clan vehicle shifted down by
// one (version 1 counted Clan engines from 1), and every item in use in its
// order. Throws RangeError with the vehicle's name when the shifted engine
// code is no engine.
void rebuild(const VehicleV1& old, Vehicle& current)
{
    Vehicle* v = &current;
    copyValues(old, *v);
    v->WeaponItems = 0;
    v->AmmoItems = 0;
    if (old.TechBase != 0) {
        const int engine = int(old.EngineType) - 1;
        if (engine < kEngineICE || engine > kEngineLargeFusion)
            throw RangeError("The Clan vehicle named " + old.Name.toStdString() + " has the engine code "
                             + std::to_string(old.EngineType) + ", which names no engine");
        v->EngineType = static_cast<int16_t>(engine);
    }
    // Each item goes to its place among the items in use, so free entries
    // before a used one leave no gap.
    const int used = old.WeaponCount();
    v->SetWeaponsArraySize(static_cast<int16_t>(used - 1));
    for (int j = 0; j < used; ++j) {
        old.SetVehicleWeaponGlobal(static_cast<int16_t>(j));
        v->UpdateWeapon(static_cast<int16_t>(j), gCurVhlWeapon);
    }
}

// Keeps the version-1 file beside the name the user chose, under a name
// nothing uses yet. A failure is reported naming the database: the backup is
// this command's own business.
bool backUp(const QString& path, QString* backup, ErrorInfo* error)
{
    *backup = upgradeBackupPath(path);
    // A second name for the same file costs nothing, and the write that
    // follows puts a new file in place of the old name only. The name must be
    // the file's, not a symbolic link's on the way to it: a second name for
    // the link would follow it to the new file once the write is done.
    const QByteArray from = QFile::encodeName(path);
    const QByteArray to = QFile::encodeName(*backup);
    if (::linkat(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), AT_SYMLINK_FOLLOW) == 0)
        return true;
    const int linkError = errno;
    // Where the file system has no such names (or the file lies on another
    // one than the link's folder), the bytes are copied through the checked
    // writer; any other refusal is the folder's, and a copy would meet it too.
    if (linkError != EXDEV && linkError != EPERM && linkError != EMLINK && linkError != EOPNOTSUPP
        && linkError != ENOSYS) {
        *error = zFileErrorFromErrno(linkError, path);
        return false;
    }
    MappedFile source;
    ErrorInfo copyError;
    if (source.open(path, &copyError) && zWriteFileAtomically(*backup, source.bytes(), &copyError))
        return true;
    *error = zFileError(copyError.number, path);
    error->osError = copyError.osError;
    return false;
}

} // namespace

QString upgradeBackupPath(const QString& path)
{
    const QFileInfo info(path);
    const QDir dir = info.absoluteDir();
    // A name taken by anything, a dangling symbolic link included.
    const auto taken = [&dir](const QString& name) {
        const QFileInfo candidate(dir, name);
        return candidate.exists() || candidate.isSymLink();
    };
    const QByteArray base = QFile::encodeName(info.fileName());
    const auto named = [&base](const QByteArray& suffix) {
        return QFile::decodeName(zCutAtCharacter(base, kMaxNameBytes - suffix.size()) + suffix);
    };
    QString name = named(".v1.bak");
    for (int k = 2; taken(name); ++k)
        name = named(".v1-" + QByteArray::number(k) + ".bak");
    return dir.filePath(name);
}

namespace {

// The version of the database at path as it is now, from its header alone;
// nullopt after the failure to read it was reported.
std::optional<int16_t> versionNow(const QString& path)
{
    QByteArray head;
    ErrorInfo e;
    if (!zReadFileStart(path, kDatabaseHeaderBytes + 2, &head, &e)) {
        zHandleError(kLoadStage, e);
        return std::nullopt;
    }
    if (!zIsDatabaseHeader(head) || head.size() < kDatabaseHeaderBytes + 2) {
        zHandleError(kLoadStage, zDamagedFileError(err::InvalidData, path, QStringLiteral("header")));
        return std::nullopt;
    }
    return qFromLittleEndian<int16_t>(head.constData() + kDatabaseHeaderBytes);
}

// Reading and rebuilding stages over data, a version-1 database read whole:
// every count and extent is checked before anything is built; then each
// named version-1 vehicle becomes a current vehicle with the values it was
// stored with. An unnamed (deleted) entry is dropped, as every save drops
// it, before its values are checked. A record that cannot be read, or a
// vehicle that cannot be rebuilt, stops the upgrade before anything is
// written: false after the report.
bool readVersion1(const QString& path, QByteArray& data, UnitList<Vehicle>& vehicles, UnitList<Fighter>& fighters)
{
    qsizetype pos = kDatabaseHeaderBytes + 2;
    std::vector<qsizetype> vehicleStarts, fighterStarts;
    QString what;
    int32_t number = err::InvalidData;
    if (!scan(data, pos, QStringLiteral("vehicle"), VehicleRecordV1::size(0), v1RecordBytes, &vehicleStarts, &what,
              &number)
        || !scan(data, pos, QStringLiteral("fighter"), UnitKind<Fighter>::kMinRecordBytes,
                 UnitKind<Fighter>::recordBytes, &fighterStarts, &what, &number)) {
        zHandleError(kLoadStage, zDamagedFileError(number, path, what));
        return false;
    }
    if (pos < data.size()) {
        zWriteLog(QStringLiteral("zUpgradeV1DB: %1 bytes after the last record of '%2' were left out.")
                      .arg(data.size() - pos)
                      .arg(QDir::toNativeSeparators(path)));
        data.truncate(pos);
    }

    // Every fighter record must read whole.
    for (size_t i = 0; i + 1 < fighterStarts.size(); ++i) {
        Fighter probe;
        BinReader r(QByteArray::fromRawData(data.constData() + fighterStarts[i], fighterStarts[i + 1] - fighterStarts[i]));
        if (!probe.LoadData(r))
            return false; // the reader's own report
        if (!r.ok() || !r.atEnd()) {
            zHandleError(kLoadStage, zDamagedFileError(err::InvalidData, path, QStringLiteral("fighter record %1").arg(i)));
            return false;
        }
    }

    for (size_t i = 0; i + 1 < vehicleStarts.size(); ++i) {
        VehicleV1 old;
        BinReader r(QByteArray::fromRawData(data.constData() + vehicleStarts[i], vehicleStarts[i + 1] - vehicleStarts[i]));
        if (!old.LoadData(r))
            return false; // the reader's own report
        if (!r.atEnd()) {
            zHandleError(kLoadStage, zDamagedFileError(err::InvalidData, path, QStringLiteral("vehicle record %1").arg(i)));
            return false;
        }
        if (old.Name.isEmpty())
            continue;
        auto current = std::make_unique<Vehicle>();
        try {
            rebuild(old, *current);
        } catch (const std::exception& e) {
            zHandleError(kRebuildStage, ErrorInfo(err::InvalidData, QString::fromStdString(e.what())));
            return false;
        }
        appendUnit(vehicles, std::move(current));
    }
    // The fighters keep their records byte for byte, in bytes of their own,
    // so that the file's bytes can be let go before the new file is built.
    const qsizetype first = fighterStarts.front();
    for (qsizetype& start : fighterStarts)
        start -= first;
    fighters.assign(readerBuffer(data.constData() + first, fighterStarts.back()), fighterStarts, path);
    return true;
}

// readAgain: this call is the second reading of a file that turned back
// into a version-1 database while it was read the first time.
UpgradeV1Result upgradeInPlace(const QString& path, bool readAgain = false)
{
    // A folder that will not take the new file (or, sticky, not let this
    // user replace the file there) is told before anything is read, and
    // before a backup that could not be removed again is made.
    if (!zDatabaseCanBeSavedAt(path, kSaveStage, NotDone::Upgraded))
        return UpgradeV1Result::Refused;
    UnitList<Vehicle> vehicles;
    UnitList<Fighter> fighters;
    bool readAsVersion1 = false;
    {
        // The file is read whole (mapped where it is huge), and its bytes
        // are let go once the units are built, before the new file's bytes
        // are: the upgrade holds one file's bytes at a time.
        MappedFile file;
        ErrorInfo e;
        if (!file.open(path, &e)) {
            zHandleError(kLoadStage, e);
            return UpgradeV1Result::Failed;
        }
        QByteArray data = file.bytes();
        if (!zIsDatabaseHeader(data)) {
            zHandleError(kLoadStage, zDamagedFileError(err::InvalidData, path, QStringLiteral("header")));
            return UpgradeV1Result::Failed;
        }
        // A file that is not version 1 now may be one that another program
        // upgraded after the caller looked at it: that is not damage. What
        // it is, is decided on the version read under the lock, as for
        // every file; there is nothing to convert meanwhile.
        readAsVersion1 = data.size() >= kDatabaseHeaderBytes + 2
            && qFromLittleEndian<int16_t>(data.constData() + kDatabaseHeaderBytes) == 1;
        if (readAsVersion1 && !readVersion1(path, data, vehicles, fighters))
            return UpgradeV1Result::Failed;
    }

    // Writing stage: the new file in memory through the database's own
    // encoder (a vehicle whose record cannot be written is reported there,
    // "Error while writing", as in every save), the old one kept aside, then
    // the new one put in its place in one step.
    QString backup;
    // The version under the lock, when it stopped the write.
    std::optional<int16_t> versionFound;
    // What went wrong under the lock is told once it is let go.
    std::optional<SaveRefusal> refused;
    std::optional<ErrorInfo> backupFailed;
    // Once the user asked the work to stop (the program's exit), nothing is
    // kept aside or written: writeCurrentDatabase asks before this runs.
    const auto copyAside = [&] {
        // Under the lock, from the header alone: another upgrade of the same
        // file may have run since it was read. Only a file that is version 1
        // now, and was when it was read, is kept aside and converted; a file
        // that is current now is neither kept aside (the backup would hold
        // the other upgrade's result) nor converted again.
        const std::optional<int16_t> version = versionNow(path);
        if (!version)
            return false;
        if (*version != 1 || !readAsVersion1) {
            versionFound = version;
            return false;
        }
        // Asked again right before the backup: the folder may have changed
        // while the file was read.
        refused = zDatabaseSaveRefusal(path);
        if (refused)
            return false;
        ErrorInfo error;
        if (!backUp(path, &backup, &error)) {
            backupFailed = error;
            return false;
        }
        zWriteLog(QStringLiteral("zUpgradeV1DB: the version-1 database '%1' was kept as '%2'.")
                      .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(backup)));
        return true;
    };
    bool inUse = false;
    // A full disk, a disk error, a file the user may not write: nothing was
    // upgraded, and the message that says so is the only one.
    bool toldAsRefusal = false;
    bool stoppedLast = false;
    if (writeCurrentDatabase(vehicles, fighters, path, kSaveStage, copyAside, [&] { QFile::remove(backup); }, &inUse,
                             &toldAsRefusal, &stoppedLast))
        return UpgradeV1Result::Converted;
    if (stoppedLast)
        return UpgradeV1Result::Stopped;
    if (refused) {
        zReportSaveRefusal(*refused, kSaveStage, NotDone::Upgraded);
        return UpgradeV1Result::Refused;
    }
    if (backupFailed) {
        toldAsRefusal = zExplainRefusal(*backupFailed, path, NotDone::Upgraded);
        zHandleError(kSaveStage, *backupFailed);
    }
    if (toldAsRefusal)
        return UpgradeV1Result::Refused;
    if (!versionFound)
        return inUse ? UpgradeV1Result::InUse : UpgradeV1Result::Failed;

    // The lock is let go. A file that is current now was upgraded by
    // another program since the caller looked at it: whatever else may be
    // the matter with it is for its opening to say, as for any current file.
    if (*versionFound == kDatabaseVersion) {
        zWriteLog(QStringLiteral("zUpgradeV1DB: '%1' is current already (upgraded by another program meanwhile); "
                                 "nothing was written.")
                      .arg(QDir::toNativeSeparators(path)));
        return UpgradeV1Result::Current;
    }
    if (*versionFound == 1 && !readAgain) {
        // Version 1 again since it was read (a backup put back): read it again.
        return upgradeInPlace(path, true);
    }
    zHandleError(kLoadStage, zDamagedFileError(err::InvalidData, path, QStringLiteral("not a version-1 database")));
    return UpgradeV1Result::Failed;
}

} // namespace

UpgradeV1Result upgradeV1Database(const QString& path)
{
    // A failure nothing below reported (memory, a broken rule) still ends in
    // one report, with the file as it was.
    try {
        return upgradeInPlace(path);
    } catch (const std::exception& e) {
        zHandleError(QStringLiteral("zUpgradeV1DB"), ErrorInfo(err::InvalidData, QString::fromUtf8(e.what())));
        return UpgradeV1Result::Failed;
    }
}

bool zUpgradeV1DB(const QString& path) { return upgradeV1Database(path) == UpgradeV1Result::Converted; }

void installUpgradeV1() { setUpgradeV1Function(upgradeV1Database); }

} // namespace korvath::legacy
