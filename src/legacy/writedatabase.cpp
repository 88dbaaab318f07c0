#include "legacy/writedatabase.h"

namespace korvath::legacy {

bool writeCurrentDatabase(UnitList<Vehicle>& vehicles, UnitList<Fighter>& fighters, const QString& path,
                          const QString& operation, const std::function<bool()>& beforeWrite,
                          const std::function<void()>& afterFailedWrite, bool* inUse, bool* refused, bool* stopped)
{
    if (inUse)
        *inUse = false;
    if (refused)
        *refused = false;
    if (stopped)
        *stopped = false;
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
    // The wait for another program's save ends at once when the user asks
    // the work to stop: nothing is then written, and nothing told.
    const auto stoppedNow = [&] {
        if (stopped)
            *stopped = true;
        return false;
    };
    if (!lock.acquire(path, stopped != nullptr))
        return lock.stopped() ? stoppedNow() : databaseInUse();
    // The file as the lock found it, which the new file replaces: looked at
    // again wherever a message let the lock go meanwhile.
    DatabaseFileStamp found = zDatabaseFileStamp(path);
    // Once the user asked the work to stop (the program's exit), nothing is
    // kept aside or written. The events that run for the question may show
    // another window's message, which lets the lock go.
    if (stopped && zStopAsked())
        return stoppedNow();
    if (!guard.retake(path, found, stopped != nullptr))
        return lock.stopped() ? stoppedNow() : databaseInUse();
    if (beforeWrite && !beforeWrite())
        return false;
    // What beforeWrite did under the lock (a second name for the file
    // changes its stamp) is the file's own; where a message let the lock go
    // meanwhile, the file must still be as the lock found it.
    if (lock.held()) {
        found = zDatabaseFileStamp(path);
    } else if (!guard.retake(path, found, stopped != nullptr)) {
        if (afterFailedWrite)
            afterFailedWrite();
        return lock.stopped() ? stoppedNow() : databaseInUse();
    }
    // The last moment before the new file takes the file's place: once the
    // user asked the work to stop, nothing is written. The events that run
    // for the question may show another window's message, which lets the
    // lock go: it is taken again then, and the file looked at once more.
    bool stop = false;
    bool lockLost = false;
    const auto lastCheck = [&] {
        if (stopped && (stop = zStopAsked()))
            return false;
        if (!guard.retake(path, found, stopped != nullptr)) {
            stop = lock.stopped();
            lockLost = !stop;
            return false;
        }
        return true;
    };
    // The one writer, as zWriteFileAtomically runs it, with that check.
    ErrorInfo error;
    AtomicFileWriter writer;
    if (!writer.open(path, &error) || !writer.writeDirect(bytes.constData(), bytes.size(), &error)
        || !writer.commit(&error, nullptr, lastCheck)) {
        lock.release();
        if (stop || lockLost) {
            if (afterFailedWrite)
                afterFailedWrite();
            if (stop)
                *stopped = true;
            return stop ? false : databaseInUse();
        }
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
