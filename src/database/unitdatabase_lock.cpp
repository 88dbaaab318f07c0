// The lock's hand-over in the unit database (unitdatabase.h): taking the lock
// for a save or a delete, reading the file again under it when another
// program changed it, writing the file under it, and taking it again after a
// message let it go.
//
// A test that runs the database on unit kinds of its own includes this file
// with KORVATH_DATABASE_BODIES_ONLY defined, so that it gets the bodies
// without the program's instantiation.
#include "database/unitdatabase.h"

#include "core/errorreport.h"

#include <QDir>

#include <vector>

namespace korvath {

template <class V, class F>
bool UnitDatabase<V, F>::lockAndRefresh(DatabaseLock& lock, bool* reread)
{
    if (openPath_.isEmpty())
        return true; // the save reports that no database is open
    if (!lock.held() && !lock.acquire(openPath_)) {
        lock.reportNotTaken(openPath_);
        return false;
    }
    const Reread r = rereadIfChanged(true);
    if (r == Reread::Failed) {
        lock.release();
        return false;
    }
    if (reread && r == Reread::Done)
        *reread = true;
    return true;
}

template <class V, class F>
typename UnitDatabase<V, F>::Reread UnitDatabase<V, F>::rereadIfChanged(bool report)
{
    const DatabaseFileStamp now = zDatabaseFileStamp(openPath_);
    // A file that is gone holds nothing to keep: the save writes it anew.
    if (now == stamp_ || !now.exists)
        return Reread::Unchanged;
    // The file system's own move of the file (an overlay copies a file up
    // from its lower layer the first time it is opened for writing, as the
    // lock opens it) keeps its size and modification time in another inode
    // with another change time. Where the lists hold no record of this
    // database's (New Database over a file, before its first save), they
    // tell it alone: nothing of a file the user chose to replace is kept.
    const bool sameSizeAndTime = now.size == stamp_.size && now.modifiedNs == stamp_.modifiedNs;
    if (sameSizeAndTime && !lastRecords_) {
        stamp_ = now;
        return Reread::Unchanged;
    }
    FileRead read = Codec::readFile(openPath_);
    if (read.status != FileRead::Read) {
        // A file this program cannot read is not replaced: its units
        // would be lost.
        if (read.status == FileRead::NotDatabase)
            read.error = Codec::damaged(openPath_, err::InvalidData, QStringLiteral("header"));
        else if (read.status == FileRead::WrongVersion)
            read.error = Codec::damaged(openPath_, err::InvalidData, QStringLiteral("version %1").arg(read.version));
        if (report)
            zHandleError(QStringLiteral("zSaveDatabase"), read.error);
        else
            zWriteLog(QStringLiteral("zOpenDatabase: ") + read.error.description);
        return Reread::Failed;
    }
    // The bytes this program last read or wrote, at the size and the
    // modification time it found then, in another file: the file system
    // moved the file, nobody changed it. The lists hold what the file
    // holds: nothing is read again, and nothing is said.
    if (sameSizeAndTime && *lastRecords_ == read.records) {
        stamp_ = now;
        return Reread::Unchanged;
    }
    zWriteLog(QStringLiteral("zOpenDatabase: '") + QDir::toNativeSeparators(openPath_)
              + QStringLiteral("' was changed by another program; its units were read again."));
    // The units editors know that the file held before and holds no
    // longer: the other program deleted (or renamed) them.
    const std::vector<Known*> listed = known_.listedBefore();
    adoptList(vehicles_, read.records, read.vehicleStarts);
    adoptList(fighters_, read.records, read.fighterStarts);
    known_.noteDeletedElsewhere(listed);
    stamp_ = now;
    lastRecords_ = read.records;
    return Reread::Done;
}

template <class V, class F>
template <class U>
void UnitDatabase<V, F>::adoptList(UnitList<U>& list, const QByteArray& records, const std::vector<qsizetype>& starts)
{
    const auto owned = list.ownedEntries();
    list.assign(records, starts, openPath_);
    for (const auto& [owner, identity] : owned) {
        for (int i = 0; i < list.count(); ++i) {
            if (!list.ownerOf(i) && !list.isBlank(i) && UnitList<U>::identityOf(list[i]) == identity) {
                list.setOwner(i, owner);
                break;
            }
        }
    }
}

template <class V, class F>
typename UnitDatabase<V, F>::Written UnitDatabase<V, F>::saveFile(DatabaseLock& lock, UnlockBeforeMessages& guard)
{
    if (openPath_.isEmpty()) {
        noDatabaseMessage();
        return Written::No;
    }
    // Each list's upper bound (its count less one) must fit 16 bits.
    if (vehicles_.namedCount() - 1 > INT16_MAX || fighters_.namedCount() - 1 > INT16_MAX) {
        zHandleError(QStringLiteral("zSaveDatabase"), ErrorInfo(err::Overflow));
        return Written::No;
    }
    QByteArray bytes;
    std::vector<qsizetype> vehicleStarts;
    std::vector<qsizetype> fighterStarts;
    if (!encode(&bytes, &vehicleStarts, &fighterStarts))
        return Written::No;
    // A message shown meanwhile let the lock go: taken again, the file
    // must still be the one the lists were brought up to.
    if (guard.dropped() && !relock(lock))
        return Written::No;
    ErrorInfo error;
    const bool replaced = lock.replaceFile(openPath_, bytes, &error);
    if (!replaced && !error.savedUnconfirmed) {
        lock.release();
        // The file is as it was: a full disk or a file the user may not
        // write is told as a refusal.
        zHandleWriteFailure(QStringLiteral("zSaveDatabase"), error, openPath_, NotDone::Saved);
        return Written::No;
    }
    // The file holds what was written, confirmed or not. Taken while the
    // lock holds the file written, so it is the stamp of this write.
    stamp_ = zDatabaseFileStamp(openPath_);
    lastRecords_ = bytes;
    lock.release();
    vehicles_.compact();
    fighters_.compact();
    vehicles_.rebase(bytes, vehicleStarts);
    fighters_.rebase(bytes, fighterStarts);
    if (replaced)
        return Written::Yes;
    // "Saved, not confirmed": where the previous version is kept.
    zHandleError(QStringLiteral("zSaveDatabase"), error);
    return Written::Unconfirmed;
}

template <class V, class F>
bool UnitDatabase<V, F>::relock(DatabaseLock& lock)
{
    if (lock.acquire(openPath_) && zDatabaseFileStamp(openPath_) == stamp_)
        return true;
    lock.release();
    lock.reportNotTaken(openPath_);
    return false;
}

} // namespace korvath

#ifndef KORVATH_DATABASE_BODIES_ONLY
#include "database/database.h"

namespace korvath {
template bool UnitDatabase<Vehicle, Fighter>::lockAndRefresh(DatabaseLock&, bool*);
template UnitDatabase<Vehicle, Fighter>::Reread UnitDatabase<Vehicle, Fighter>::rereadIfChanged(bool);
template void UnitDatabase<Vehicle, Fighter>::adoptList<Vehicle>(UnitList<Vehicle>&, const QByteArray&,
                                                                 const std::vector<qsizetype>&);
template void UnitDatabase<Vehicle, Fighter>::adoptList<Fighter>(UnitList<Fighter>&, const QByteArray&,
                                                                 const std::vector<qsizetype>&);
template UnitDatabase<Vehicle, Fighter>::Written UnitDatabase<Vehicle, Fighter>::saveFile(DatabaseLock&,
                                                                                          UnlockBeforeMessages&);
template bool UnitDatabase<Vehicle, Fighter>::relock(DatabaseLock&);
} // namespace korvath
#endif
