// The commands of the unit database (unitdatabase.h): open, create, save,
// store, delete, upgrade.
//
// A test that runs the database on unit kinds of its own includes this file
// with KORVATH_DATABASE_BODIES_ONLY defined, so that it gets the bodies
// without the program's instantiation.
#include "database/unitdatabase.h"

#include "core/errorreport.h"
#include "core/filereaders.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/utilities.h"

#include <QDir>
#include <QFileInfo>
#include <QtEndian>

#include <vector>

#include <sys/stat.h>

namespace korvath {

template <class V, class F>
bool UnitDatabase<V, F>::open(const QString& path)
{
    if (busy_ || !works_.empty())
        return false;
    Busy busy(busy_);
    return openFile(path);
}

template <class V, class F>
bool UnitDatabase<V, F>::create(const QString& chosenPath)
{
    if (busy_ || !works_.empty())
        return false;
    Busy busy(busy_);
    QString path = zTrimBlanks(chosenPath);
    if (path.isEmpty())
        return false;
    // A database that could never be saved where it is named (its folder
    // is not there, does not let the user make files in it, or is sticky
    // and the file there is another user's) is refused now, before any
    // editor depends on it, and before the user is asked to overwrite.
    const QString existing = zResolveExistingFile(path);
    if (!zDatabaseCanBeSavedAt(existing.isEmpty() ? path : existing, QStringLiteral("zNewDB")))
        return false;
    if (!existing.isEmpty()) {
        if (ask(QStringLiteral("Overwrite?"), QStringLiteral("This file already already exists, overwrite it?")))
            path = existing;
        else
            return false;
    }
    openPath_ = QFileInfo(path).absoluteFilePath();
    // An existing file the user agreed to overwrite is replaced at the
    // first save, unless another program changes it before then. Nothing
    // of what it holds is kept: it is not this database's.
    stamp_ = zDatabaseFileStamp(openPath_);
    lastRecords_.reset();
    vehicles_.clear();
    fighters_.clear();
    known_.forgetKnownUnits();
    changed();
    return true;
}

template <class V, class F>
bool UnitDatabase<V, F>::save()
{
    if (busy_)
        return false;
    Busy busy(busy_);
    DatabaseLock lock;
    UnlockBeforeMessages guard(lock);
    return lockAndRefresh(lock) && saveFile(lock, guard) == Written::Yes;
}

template <class V, class F>
void UnitDatabase<V, F>::follow()
{
    if (busy_ || openPath_.isEmpty())
        return;
    Busy busy(busy_);
    rereadIfChanged(false);
}

template <class V, class F>
template <class U>
bool UnitDatabase<V, F>::store(U& unit)
{
    if (busy_)
        return false;
    Busy busy(busy_);
    if (openPath_.isEmpty()) {
        noDatabaseMessage();
        return false;
    }
    UnitList<U>& list = listOf<U>();
    using Kind = UnitKind<U>;
    const void* owner = known_.isEditor(&unit) ? &unit : nullptr;
    // Questions are asked without the lock; the file is looked at again
    // after each, as another program may have saved meanwhile.
    bool agreed = false;
    bool agreedAgain = false; // to store again a unit another program deleted
    QByteArray agreedOver; // the other program's record the user agreed to replace
    DatabaseLock lock;
    UnlockBeforeMessages guard(lock);
    int own = -1;
    int namesake = -1;
    const unsigned unread = unreadForMemory();
    for (;;) {
        if (!lockAndRefresh(lock))
            return false;
        own = list.indexOwnedBy(owner);
        namesake = list.findNamesake(unit, own);
        // The entry this store replaces that the editor knows (its own, or
        // the one it was opened from), when another program changed it.
        const int changed = known_.changedElsewhere(list, owner, own >= 0 ? own : namesake);
        // The unit the editor knows, when another program deleted it
        // since: storing it would bring it back.
        const Known* gone =
            !agreedAgain && namesake < 0 ? known_.deletedByAnotherProgram(owner, unit) : nullptr;
        // A unit memory ran out for matched nothing: a namesake may be
        // missed, and the store would add the unit twice.
        if (unreadForMemory() != unread)
            return false;
        if (changed >= 0 && list.storedRecord(changed) != agreedOver) {
            lock.release();
            const QString by = known_.changedInAnotherWindow(owner, list.storedRecord(changed))
                ? QStringLiteral(" was changed in another window since you opened it. Overwrite?")
                : QStringLiteral(" was changed by another program since you opened it. Overwrite?");
            if (!ask(QStringLiteral("Overwrite?"), QStringLiteral("The ") + Kind::noun() + QStringLiteral(" named ")
                                                      + Kind::name(list[changed]) + by))
                return false;
            agreedOver = detachedCopy(list.storedRecord(changed));
            agreed = agreed || changed == namesake;
            continue;
        }
        if (gone) {
            const QString name = gone->name;
            lock.release();
            if (!ask(QStringLiteral("Save again?"),
                     QStringLiteral("The ") + Kind::noun() + QStringLiteral(" named ") + name
                         + QStringLiteral(" was deleted by another program since you opened it. Save it again?")))
                return false;
            agreedAgain = true;
            continue;
        }
        if (namesake < 0 || agreed)
            break;
        lock.release();
        // The fixed pieces join as they stand: the question carries two
        // blanks after "already", as it always has.
        const QString text = QStringLiteral("There is already ")
            + (Kind::techBase(unit) != 0 ? QStringLiteral(" a Clan ") : QStringLiteral(" an Inner Sphere "))
            + Kind::typeText(Kind::typeCode(unit)) + QStringLiteral(" named ") + Kind::name(unit)
            + QStringLiteral(" in this database, would you like to overwrite it?");
        if (!ask(QStringLiteral("Overwrite?"), text))
            return false;
        agreed = true;
    }
    std::vector<typename UnitList<U>::Undo> undo;
    auto copy = Kind::copy(unit);
    if (namesake >= 0) {
        undo.push_back(list.place(namesake, std::move(copy), owner));
        if (own >= 0)
            undo.push_back(list.blank(own));
    } else if (own >= 0) {
        undo.push_back(list.place(own, std::move(copy), owner));
    } else if (list.isBlank(0)) {
        undo.push_back(list.place(0, std::move(copy), owner));
    } else {
        undo.push_back(list.place(list.count(), std::move(copy), owner));
    }
    const Written written = saveFile(lock, guard);
    if (written == Written::No) {
        for (auto it = undo.rbegin(); it != undo.rend(); ++it)
            list.revert(*it);
        return false;
    }
    // The file holds the unit, also where the disk did not confirm it: the
    // editor's entry is its own.
    const int stored = owner ? list.indexOwnedBy(owner) : list.findNamesake(unit);
    if (owner)
        known_.remember(list, owner, stored, true);
    known_.noteStoredHere(list, owner, stored);
    return written == Written::Yes;
}

template <class V, class F>
template <class U>
bool UnitDatabase<V, F>::remove(int index)
{
    if (busy_ || !works_.empty())
        return false;
    Busy busy(busy_);
    UnitList<U>& list = listOf<U>();
    using Kind = UnitKind<U>;
    if (index < 0 || index >= list.count() || list.isBlank(index))
        return false;
    // A unit memory runs out for (told) is not deleted: its name is unknown,
    // and a namesake found again may be missed.
    const unsigned unread = unreadForMemory();
    const auto target = UnitList<U>::identityOf(list[index]);
    if (unreadForMemory() != unread)
        return false;
    const QString noun = Kind::noun();
    const QString title = QStringLiteral("Delete ") + noun.at(0).toUpper() + noun.mid(1) + QLatin1Char('?');
    const QString text = QStringLiteral("Are you sure you want to delete the ") + noun
        + QStringLiteral(" named ") + Kind::name(list[index]) + QLatin1Char('?');
    if (!ask(title, text))
        return false;
    // Found again by its identity when another program changed the file
    // meanwhile; when that program deleted it already, it is gone. When
    // it changed it, the user is asked again.
    const QByteArray chosen = detachedCopy(list.storedRecord(index));
    QByteArray agreedOver;
    DatabaseLock lock;
    UnlockBeforeMessages guard(lock);
    bool reread = false;
    for (;;) {
        if (!lockAndRefresh(lock, &reread))
            return false;
        if (reread) {
            index = list.find(target);
            if (unreadForMemory() != unread)
                return false;
            if (index < 0)
                return true;
        }
        const QByteArray& now = list.storedRecord(index);
        if (chosen.isNull() || now.isNull() || now == chosen || now == agreedOver)
            break;
        lock.release();
        if (!ask(title, QStringLiteral("The ") + noun + QStringLiteral(" named ") + Kind::name(list[index])
                            + QStringLiteral(" was changed by another program since you chose it. Delete it anyway?")))
            return false;
        agreedOver = detachedCopy(now);
    }
    auto undo = list.blank(index);
    const Written written = saveFile(lock, guard);
    if (written == Written::No)
        list.revert(undo);
    return written == Written::Yes;
}

template <class V, class F>
template <class U>
void UnitDatabase<V, F>::attach(const U* unit)
{
    // What the editor starts from: the stored unit of its identity (the
    // one it was opened from), as this program last read it.
    UnitList<U>& list = listOf<U>();
    known_.remember(list, unit, list.findNamesake(*unit), false);
}

template <class V, class F>
template <class U>
void UnitDatabase<V, F>::release(const U* unit)
{
    known_.forget(unit);
    listOf<U>().releaseOwner(unit);
}

template <class V, class F>
bool UnitDatabase<V, F>::upgrade(const QString& path, const UpgradeV1Function& upgradeV1)
{
    if (busy_ || !works_.empty())
        return false;
    Busy busy(busy_);
    const Work upgrading(*this, QStringLiteral("Upgrade Existing v3 Database"));
    const QString actual = zResolveExistingFile(path);
    // Nothing at the name is passed over, as the dialog refuses it; what is
    // there but is no file, or is hidden by a folder the user may not look
    // into, is told.
    if (actual.isEmpty()) {
        zRefuseOpeningNonFile(path, QStringLiteral("zUpgradeDB"), ErrorInfo(), false, NotDone::Upgraded);
        return false;
    }
    // Every upgrade that fails ends in one "Upgrade failed", after the
    // report of what went wrong when there is one; only a database in
    // use and a refusal (of the folder, the file or the disk) are told by
    // their own message alone, which says that nothing was changed.
    const auto failed = [] {
        info(QStringLiteral("Upgrade failed"),
             QStringLiteral("The upgrade failed. Please contact Drennick at ") + supportEmail() + QLatin1Char('.'));
        return false;
    };
    const auto noUpgradeNeeded = [this, &actual] {
        info(QStringLiteral("No upgrade needed"),
             QStringLiteral("This database does not need to upgraded since it is the version this executable is "
                            "looking for. This database will not be opened normally."));
        // The program's exit asked for while the message was up, or while
        // the file was read, keeps the database the user works in open, for
        // the exit's saves.
        bool stopped = false;
        const bool opened = openFile(actual, false, [&stopped](const QString&) { return !(stopped = zStopAsked()); });
        if (stopped)
            stoppedByTheExit(QStringLiteral("The upgrade was stopped: '%1' needed none, and it was not opened.")
                                 .arg(QDir::toNativeSeparators(actual)));
        return opened;
    };
    QByteArray head;
    ErrorInfo error;
    if (!zReadFileStart(actual, kDatabaseHeaderBytes + 2, &head, &error)) {
        if (zRefuseOpeningNonFile(actual, QStringLiteral("zUpgradeDB"), error, false, NotDone::Upgraded))
            return false;
        zHandleError(QStringLiteral("zUpgradeDB"), error);
        return failed();
    }
    // An empty file opens as an empty database (see openFile): there is
    // nothing in it to upgrade.
    if (head.isEmpty())
        return noUpgradeNeeded();
    if (!zIsDatabaseHeader(head)) {
        certifyMessage();
        return false;
    }
    if (head.size() < kDatabaseHeaderBytes + 2) {
        zHandleError(QStringLiteral("zUpgradeDB"), Codec::damaged(actual, err::InputPastEndOfFile, QStringLiteral("version")));
        return failed();
    }
    const int16_t v = qFromLittleEndian<int16_t>(head.constData() + kDatabaseHeaderBytes);
    if (v == kDatabaseVersion)
        return noUpgradeNeeded();
    if (v > kDatabaseVersion) {
        info(QStringLiteral("Wrong DB version"),
             QStringLiteral("This database is from a later executable. This is a version ") + QString::number(v)
                 + QStringLiteral(" database, but this program is looking for a version ")
                 + QString::number(kDatabaseVersion) + QStringLiteral(" database. Please go to the Drennick website at ")
                 + supportWebsite() + QStringLiteral(" to get the latest executable."));
        return false;
    }
    if (v == 1 && upgradeV1) {
        switch (upgradeV1(actual)) {
        case UpgradeV1Result::Converted:
            return openUnlessStopped(actual, true);
        case UpgradeV1Result::Current:
            return noUpgradeNeeded();
        case UpgradeV1Result::Stopped:
            stoppedByTheExit(QStringLiteral("The upgrade was stopped before '%1' was converted. Nothing was "
                                            "upgraded; the file is as it was.")
                                 .arg(QDir::toNativeSeparators(actual)));
            return false;
        case UpgradeV1Result::InUse:
        case UpgradeV1Result::Refused:
            return false;
        case UpgradeV1Result::Failed:
            break;
        }
    }
    return failed();
}

template <class V, class F>
bool UnitDatabase<V, F>::produceAndOpen(const std::function<QString()>& work, const QString& what)
{
    if (busy_ || !works_.empty())
        return false;
    Busy busy(busy_);
    const Work producing(*this, what);
    const QString path = work();
    return !path.isEmpty() && openUnlessStopped(path, false);
}

template <class V, class F>
bool UnitDatabase<V, F>::openUnlessStopped(const QString& path, bool upgraded)
{
    // A Cancel or the program's exit asked for once the file was complete
    // in its place (while it took its place, while it was read, or while a
    // message about it was up) keeps the database the user works in open:
    // the exit's saves go there, as everything the user saved before did.
    // The file written stays, and the user is told where it is. The file is
    // read beside the open database first, without a window event; the
    // question comes after that, and lets every waiting event run.
    bool stopped = false;
    bool ownFile = false;
    const bool opened = openFile(path, true, [&](const QString& actual) {
        stopped = zStopAsked();
        // The open database's own file, which an import into it replaced:
        // the file holds the new units whatever is asked, so the open
        // database holds them too (its next save keeps them).
        struct stat written {};
        struct stat current {};
        ownFile = !openPath_.isEmpty() && ::stat(QFile::encodeName(actual).constData(), &written) == 0
            && ::stat(QFile::encodeName(openPath_).constData(), &current) == 0 && zSameFile(written, current);
        return !stopped || ownFile;
    });
    if (!stopped)
        return opened;
    const QString name = QDir::toNativeSeparators(path);
    if (ownFile) {
        const QString text = (upgraded ? QStringLiteral("The upgraded database '%1' had taken the place of the "
                                                        "database open before you asked to stop. That file now "
                                                        "holds the upgraded units")
                                       : QStringLiteral("The new database '%1' had taken the place of the database "
                                                        "open, as you chose, before you asked to stop. That file now "
                                                        "holds the imported units"))
                                 .arg(name)
            + QStringLiteral(", and so does the database open: what you save from your editors goes into it, "
                             "beside them.");
        zWriteLog(text);
        info(QStringLiteral("Database replaced"), text);
        return opened;
    }
    const QString text = (upgraded ? QStringLiteral("The upgraded database '") : QStringLiteral("The new database '"))
        + name + QStringLiteral("' was written whole before you asked to stop; it was not opened.")
        + (openPath_.isEmpty() ? QString()
                               : QStringLiteral(" The database open is still '") + QDir::toNativeSeparators(openPath_)
                                     + QStringLiteral("'."));
    zWriteLog(text);
    info(QStringLiteral("Not opened"), text);
    return false;
}

template <class V, class F>
void UnitDatabase<V, F>::stoppedByTheExit(const QString& text) const
{
    zTellWhatTheExitStopped(QStringLiteral("Upgrade Existing v3 Database"),
                            text
                                + (openPath_.isEmpty() ? QString()
                                                       : QStringLiteral(" The database open is still '%1'.")
                                                             .arg(QDir::toNativeSeparators(openPath_))));
}

template <class V, class F>
bool UnitDatabase<V, F>::ask(const QString& title, const QString& text)
{
    // Each question of the database (overwrite, save again, delete) lets
    // Yes replace or remove a stored unit.
    const WorkAtStake stake;
    return prompt().message(UserPrompt::Icon::Question, title, text, UserPrompt::Buttons::YesNo)
        == UserPrompt::Answer::Yes;
}

template <class V, class F>
void UnitDatabase<V, F>::info(const QString& title, const QString& text)
{
    prompt().message(UserPrompt::Icon::Information, title, text, UserPrompt::Buttons::Ok);
}

template <class V, class F>
void UnitDatabase<V, F>::certifyMessage()
{
    info(QStringLiteral("Unable to certify"),
         QStringLiteral("The Korvath was unable to certify this database. This is either not a Korvath v3 "
                        "database, or it is corrupt."));
}

template <class V, class F>
void UnitDatabase<V, F>::noDatabaseMessage()
{
    prompt().message(UserPrompt::Icon::Critical, QStringLiteral("No database open"),
                     QStringLiteral("You do not have a database open. You must open a valid database before "
                                    "attempting to save."),
                     UserPrompt::Buttons::Ok);
}

template <class V, class F>
bool UnitDatabase<V, F>::openFile(const QString& path, bool writtenWhole,
                                  const std::function<bool(const QString& actual)>& replace)
{
    if (path.isEmpty())
        return false;
    const QString actual = zResolveExistingFile(path);
    // A missing file opens nothing, silently; a folder at the name is told.
    if (actual.isEmpty()) {
        zRefuseOpeningNonFile(path, QStringLiteral("zOpenDatabase"));
        return false;
    }
    // Stamped before it is read: a change made while it is read shows at
    // the next save, which then reads it again.
    const DatabaseFileStamp stamp = zDatabaseFileStamp(actual);
    FileRead read = Codec::readFile(actual);
    switch (read.status) {
    case FileRead::Read:
        break;
    case FileRead::NotDatabase:
        certifyMessage();
        return false;
    case FileRead::WrongVersion: {
        info(QStringLiteral("Wrong DB version"),
             QStringLiteral("The database '") + path
                 + QStringLiteral("' can not be opened because it is of the wrong version. This is a version ")
                 + QString::number(read.version) + QStringLiteral(" database, but this program is looking for a version ")
                 + QString::number(kDatabaseVersion)
                 + QStringLiteral(" database. Please choose 'Upgrade Existing v3 Database' from the 'File' menu."));
        const QString fallback = zDefaultDatabase();
        if (!zSamePathIgnoringCase(path, fallback) && !zSamePathIgnoringCase(actual, fallback))
            return openFile(fallback, false, replace);
        info(QStringLiteral("Unable to open Korvath database"),
             QStringLiteral("The Korvath default database could not be opened because it of the wrong version. "
                            "You will need to create a new database or open a valid database before any vehicles "
                            "can be saved."));
        return false;
    }
    default:
        // A named pipe, a socket, a device or a link that leads nowhere at
        // the name is no fault of the program: it is told as what it is.
        if (!zRefuseOpeningNonFile(actual, QStringLiteral("zOpenDatabase"), read.error, writtenWhole))
            zHandleError(QStringLiteral("zOpenDatabase"), read.error);
        return false;
    }
    // Read and sound beside the open database, which is replaced now, in
    // one step with its caption (the log, which lets window events run,
    // comes after), or not at all.
    if (replace && !replace(actual))
        return false;
    vehicles_.assign(read.records, read.vehicleStarts, actual);
    fighters_.assign(read.records, read.fighterStarts, actual);
    stamp_ = stamp;
    lastRecords_ = read.records;
    openPath_ = actual;
    known_.forgetKnownUnits();
    changed();
    // An empty file (a first save killed before it wrote anything) holds no
    // records at all: it opens as an empty database, and the log says so.
    if (read.records.isEmpty())
        zWriteLog(QStringLiteral("zOpenDatabase: '") + QDir::toNativeSeparators(actual)
                  + QStringLiteral("' is empty; it was opened as an empty database, which the next save writes."));
    // Bytes after the last record (an older writer that overwrote a
    // longer file without cutting it) are passed over; the next save
    // writes the records alone.
    if (read.extraBytes > 0)
        zWriteLog(QStringLiteral("zOpenDatabase: '") + QDir::toNativeSeparators(actual)
                  + QStringLiteral("' has %1 bytes after its last record; the next save drops them.")
                        .arg(read.extraBytes));
    return true;
}

} // namespace korvath

#ifndef KORVATH_DATABASE_BODIES_ONLY
#include "database/database.h"

namespace korvath {
// Member by member, not the whole class: an instantiation of the whole class
// here would make this file's calls into the lock's hand-over (instantiated
// in its own file) weak references, which do not bring that file in at a
// link-time-optimised link.
template bool UnitDatabase<Vehicle, Fighter>::open(const QString&);
template bool UnitDatabase<Vehicle, Fighter>::create(const QString&);
template bool UnitDatabase<Vehicle, Fighter>::save();
template void UnitDatabase<Vehicle, Fighter>::follow();
template bool UnitDatabase<Vehicle, Fighter>::upgrade(const QString&, const UpgradeV1Function&);
template bool UnitDatabase<Vehicle, Fighter>::produceAndOpen(const std::function<QString()>&, const QString&);
template bool UnitDatabase<Vehicle, Fighter>::ask(const QString&, const QString&);
template void UnitDatabase<Vehicle, Fighter>::info(const QString&, const QString&);
template void UnitDatabase<Vehicle, Fighter>::certifyMessage();
template void UnitDatabase<Vehicle, Fighter>::noDatabaseMessage();
template bool UnitDatabase<Vehicle, Fighter>::openFile(const QString&, bool,
                                                       const std::function<bool(const QString&)>&);
template void UnitDatabase<Vehicle, Fighter>::stoppedByTheExit(const QString&) const;
template bool UnitDatabase<Vehicle, Fighter>::openUnlessStopped(const QString&, bool);
#define KORVATH_UNIT_DATABASE_FOR(U)                                                                                   \
    template bool UnitDatabase<Vehicle, Fighter>::store<U>(U&);                                                      \
    template bool UnitDatabase<Vehicle, Fighter>::remove<U>(int);                                                    \
    template void UnitDatabase<Vehicle, Fighter>::attach<U>(const U*);                                               \
    template void UnitDatabase<Vehicle, Fighter>::release<U>(const U*);
KORVATH_UNIT_DATABASE_FOR(Vehicle)
KORVATH_UNIT_DATABASE_FOR(Fighter)
#undef KORVATH_UNIT_DATABASE_FOR
} // namespace korvath
#endif
