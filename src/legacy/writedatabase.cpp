#include "legacy/writedatabase.h"

namespace korvath::legacy {

bool writeCurrentDatabase(UnitList<Vehicle>& vehicles, UnitList<Fighter>& fighters, const QString& path,
                          const QString& operation, const std::function<bool()>& beforeWrite,
                          const std::function<void()>& afterFailedWrite, bool* inUse, bool* refused)
{
    if (inUse)
        *inUse = false;
    if (refused)
        *refused = false;
    QString openPath = path;
    KorvathDatabase db(vehicles, fighters, openPath);
    QByteArray bytes;
    if (!db.encode(&bytes))
        return false;
    // A program saving into this file meanwhile takes turns with this write
    // (and then reads what it wrote); the lock goes before any message.
    DatabaseLock lock;
    UnlockBeforeMessages guard(lock);
    const auto databaseInUse = [&] {
        lock.reportNotTaken(path, operation, NotDone::Upgraded);
        if (inUse)
            *inUse = true;
        return false;
    };
    if (!lock.acquire(path))
        return databaseInUse();
    if (beforeWrite && !beforeWrite())
        return false;
    if (guard.dropped() && !lock.acquire(path))
        return databaseInUse();
    ErrorInfo error;
    if (!zWriteFileAtomically(path, bytes, &error)) {
        lock.release();
        // A file that holds the new database all the same (the disk did not
        // confirm it) keeps what was kept of the old one.
        if (afterFailedWrite && !error.savedUnconfirmed)
            afterFailedWrite();
        // The file is as it was: a full disk, a disk error or a file the
        // user may not write is told as a refusal.
        const bool explained = zExplainRefusal(error, path, NotDone::Upgraded);
        if (refused)
            *refused = explained;
        zHandleError(operation, error);
        return false;
    }
    return true;
}

} // namespace korvath::legacy
