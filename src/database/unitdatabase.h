#pragma once
// The open unit database: its path, its vehicle and fighter lists, and the
// operations that open, create, save and upgrade the file and store and
// delete units in it.
//
// Every change is made in memory and then the whole file is rewritten. A
// write goes to a temporary file beside the database and replaces it only
// when it succeeded; when it fails, the lists are put back as they were, so
// memory and file keep agreeing and the caller is told.
//
// The file may be open in another program as well. Every save and delete
// holds the database lock (DatabaseLock) for its read-modify-write, and when
// the file changed since this program last read or wrote it, reads it again
// first: the lists then hold the other program's units, and the one change
// this program makes (a unit stored, a unit deleted) is made on them. So a
// save never drops a unit the other program stored, and never brings back
// one it deleted. A unit the other program changed since this program last
// read or wrote it is replaced or deleted only when the user agrees, and an
// editor's unit that the other program deleted is stored again only when
// the user agrees. The lock is let go before any message or question.
//
// Only one of these operations runs at a time: an operation started while
// another one runs (from a window event let through by a message box or the
// log) is refused and answers false.
#include "database/krdfile.h"
#include "database/unitlist.h"

#include "core/binio.h"
#include "core/errorreport.h"
#include "core/fileio.h"
#include "core/indicators.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/utilities.h"

#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <exception>
#include <new>
#include <functional>
#include <map>

namespace korvath {

// Told when the open database changes (its path or its lists replaced), so
// the main window can show the new path in its caption.
class DatabaseObserver {
public:
    virtual ~DatabaseObserver() = default;
    virtual void openDatabaseChanged() = 0;
};

// What the conversion of a version-1 database did.
enum class UpgradeV1Result {
    Converted, // the file is a current database now (also one another program converted meanwhile)
    Failed,    // the failure was reported; nothing was changed
    InUse,     // another program held the database: "Database in use" said so, nothing was changed
};

// Converts a version-1 database in place. Supplied by the older-databases
// support; without it no version-1 file converts.
using UpgradeV1Function = std::function<UpgradeV1Result(const QString& path)>;

template <class V, class F>
class UnitDatabase {
public:
    UnitDatabase(UnitList<V>& vehicles, UnitList<F>& fighters, QString& openPath)
        : vehicles_(vehicles), fighters_(fighters), openPath_(openPath)
    {
    }

    void setObserver(DatabaseObserver* observer) { observer_ = observer; }

    // True while an operation runs.
    bool busy() const { return busy_; }

    // Opens the database at path: header and version tests, then every
    // record. A missing file opens nothing, silently. A file of another
    // version opens the default database instead (unless it is the default
    // database itself). A damaged file is refused with one error report and
    // leaves the open database as it was. Answers whether a database was
    // opened.
    bool open(const QString& path)
    {
        if (busy_)
            return false;
        Busy busy(busy_);
        return openFile(path);
    }

    // New Database with the path the user chose: asks before taking an
    // existing file, then opens an empty database there. The file itself is
    // not touched until the first save replaces it.
    bool create(const QString& chosenPath)
    {
        if (busy_)
            return false;
        Busy busy(busy_);
        QString path = zTrimBlanks(chosenPath);
        if (path.isEmpty())
            return false;
        const QString existing = zResolveExistingFile(path);
        if (!existing.isEmpty()) {
            if (ask(QStringLiteral("Overwrite?"), QStringLiteral("This file already already exists, overwrite it?")))
                path = existing;
            else
                return false;
        }
        openPath_ = QFileInfo(path).absoluteFilePath();
        // An existing file the user agreed to overwrite is replaced at the
        // first save, unless another program changes it before then.
        stamp_ = zDatabaseFileStamp(openPath_);
        vehicles_.clear();
        fighters_.clear();
        forgetKnownUnits();
        changed();
        return true;
    }

    // Rewrites the whole file from the lists (read again first when another
    // program changed the file), then compacts the lists. Answers false
    // after reporting a failure; the file and the lists are then unchanged.
    bool save()
    {
        if (busy_)
            return false;
        Busy busy(busy_);
        DatabaseLock lock;
        UnlockBeforeMessages guard(lock);
        return lockAndRefresh(lock) && saveFile(lock, guard);
    }

    // Brings the lists up to the file when another program changed it since
    // this program last read or wrote it (before a unit list is shown). A
    // file that cannot be read now is left for the next save to report.
    void follow()
    {
        if (busy_ || openPath_.isEmpty())
            return;
        Busy busy(busy_);
        rereadIfChanged(false);
    }

    // Stores a copy of an editor's unit in its list and rewrites the file.
    // The editor's own earlier entry is replaced in place; another unit with
    // the same identity is replaced only when the user agrees ("Overwrite?"),
    // and then the editor's earlier entry (under its old name) goes away.
    // Where the stored unit the editor knows was changed since, by another
    // program or in another window of this one, or deleted by another
    // program, the user is asked first, naming the unit and who changed it.
    // Answers true only when the unit is in the list and the file was
    // written; false leaves list and file as they were.
    template <class U>
    bool store(U& unit)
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
        const void* owner = editorUnits_.count(&unit) ? &unit : nullptr;
        // Questions are asked without the lock; the file is looked at again
        // after each, as another program may have saved meanwhile.
        bool agreed = false;
        bool agreedAgain = false; // to store again a unit another program deleted
        QByteArray agreedOver; // the other program's record the user agreed to replace
        DatabaseLock lock;
        UnlockBeforeMessages guard(lock);
        int own = -1;
        int namesake = -1;
        for (;;) {
            if (!lockAndRefresh(lock))
                return false;
            own = list.indexOwnedBy(owner);
            namesake = list.findNamesake(unit, own);
            // The entry this store replaces that the editor knows (its own, or
            // the one it was opened from), when another program changed it.
            const int changed = changedElsewhere(list, owner, own >= 0 ? own : namesake);
            if (changed >= 0 && list.storedRecord(changed) != agreedOver) {
                lock.release();
                const QString by = changedInAnotherWindow(owner, list.storedRecord(changed))
                    ? QStringLiteral(" was changed in another window since you opened it. Overwrite?")
                    : QStringLiteral(" was changed by another program since you opened it. Overwrite?");
                if (!ask(QStringLiteral("Overwrite?"), QStringLiteral("The ") + Kind::noun() + QStringLiteral(" named ")
                                                          + Kind::name(list[changed]) + by))
                    return false;
                agreedOver = copyOf(list.storedRecord(changed));
                agreed = agreed || changed == namesake;
                continue;
            }
            // The unit the editor knows, when another program deleted it
            // since: storing it would bring it back.
            if (!agreedAgain && namesake < 0) {
                if (const Known* gone = deletedByAnotherProgram(owner, unit)) {
                    const QString name = gone->name;
                    lock.release();
                    if (!ask(QStringLiteral("Save again?"),
                             QStringLiteral("The ") + Kind::noun() + QStringLiteral(" named ") + name
                                 + QStringLiteral(" was deleted by another program since you opened it. "
                                                  "Save it again?")))
                        return false;
                    agreedAgain = true;
                    continue;
                }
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
        if (saveFile(lock, guard)) {
            const int stored = owner ? list.indexOwnedBy(owner) : list.findNamesake(unit);
            if (owner)
                remember(list, owner, stored, true);
            noteStoredHere(list, owner, stored);
            return true;
        }
        for (auto it = undo.rbegin(); it != undo.rend(); ++it)
            list.revert(*it);
        return false;
    }

    // Deletes the unit at index after the user confirms it by name, and
    // rewrites the file. Answers true when the unit is gone from list and
    // file.
    template <class U>
    bool remove(int index)
    {
        if (busy_)
            return false;
        Busy busy(busy_);
        UnitList<U>& list = listOf<U>();
        using Kind = UnitKind<U>;
        if (index < 0 || index >= list.count() || list.isBlank(index))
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
        const auto target = UnitList<U>::identityOf(list[index]);
        const QByteArray chosen = copyOf(list.storedRecord(index));
        QByteArray agreedOver;
        DatabaseLock lock;
        UnlockBeforeMessages guard(lock);
        bool reread = false;
        for (;;) {
            if (!lockAndRefresh(lock, &reread))
                return false;
            if (reread) {
                index = list.find(target);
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
            agreedOver = copyOf(now);
        }
        auto undo = list.blank(index);
        if (saveFile(lock, guard))
            return true;
        list.revert(undo);
        return false;
    }

    // An editor window now edits unit: from its first store on, the entry
    // it stored is its own. Units not attached (a unit built in code, a
    // window that never registered) are stored as strangers: any entry of the
    // same identity is a namesake.
    template <class U>
    void attach(const U* unit)
    {
        // What the editor starts from: the stored unit of its identity (the
        // one it was opened from), as this program last read it.
        UnitList<U>& list = listOf<U>();
        remember(list, unit, list.findNamesake(*unit), false);
    }

    // The editor unit is going away: its entry is no longer its own, and a
    // later unit at the same address is a stranger.
    template <class U>
    void release(const U* unit)
    {
        editorUnits_.erase(unit);
        listOf<U>().releaseOwner(unit);
    }

    // Upgrade Existing Database: a current file is opened as it is, a later
    // one refused, an older one converted (version 1 only) and then opened.
    bool upgrade(const QString& path, const UpgradeV1Function& upgradeV1)
    {
        if (busy_)
            return false;
        Busy busy(busy_);
        const QString actual = zResolveExistingFile(path);
        if (actual.isEmpty())
            return false;
        // Every upgrade that fails ends in one "Upgrade failed", after the
        // report of what went wrong when there is one; only a database in
        // use is told by its own message alone, which says that nothing was
        // changed.
        const auto failed = [] {
            info(QStringLiteral("Upgrade failed"),
                 QStringLiteral("The upgrade failed. Please contact Drennick at ") + supportEmail() + QLatin1Char('.'));
            return false;
        };
        MappedFile file;
        ErrorInfo error;
        if (!file.open(actual, &error)) {
            zHandleError(QStringLiteral("zUpgradeDB"), error);
            return failed();
        }
        const QByteArray head = file.bytes();
        if (!zIsDatabaseHeader(head)) {
            certifyMessage();
            return false;
        }
        if (head.size() < kDatabaseHeaderBytes + 2) {
            zHandleError(QStringLiteral("zUpgradeDB"), damaged(actual, err::InputPastEndOfFile, QStringLiteral("version")));
            return failed();
        }
        const int16_t v = qFromLittleEndian<int16_t>(head.constData() + kDatabaseHeaderBytes);
        if (v == kDatabaseVersion) {
            info(QStringLiteral("No upgrade needed"),
                 QStringLiteral("This database does not need to upgraded since it is the version this executable is "
                                "looking for. This database will not be opened normally."));
            return openFile(actual);
        }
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
                return openFile(actual);
            case UpgradeV1Result::InUse:
                return false;
            case UpgradeV1Result::Failed:
                break;
            }
        }
        return failed();
    }

    // The checks that opening makes of a file read whole, for a reader that
    // keeps lists of its own (the unit search): every count and every
    // record's extent. Bytes after the last record are passed over, as
    // opening passes over them. starts receive where each record begins,
    // then where the last one ends.
    static bool checkLists(const QByteArray& data, std::vector<qsizetype>* vehicleStarts,
                           std::vector<qsizetype>* fighterStarts, ErrorInfo* damage)
    {
        qsizetype pos = kDatabaseHeaderBytes + 2;
        Damage d;
        if (scanList<V>(data, pos, vehicleStarts, &d) && scanList<F>(data, pos, fighterStarts, &d))
            return true;
        *damage = ErrorInfo(d.number, errorDescription(d.number) + QStringLiteral(" (") + d.what + QLatin1Char(')'));
        return false;
    }

    // Runs work, which writes a database file of its own and answers its path
    // (empty after a failure it reported), while no other operation can
    // start; then opens that file. Answers whether it was opened.
    bool produceAndOpen(const std::function<QString()>& work)
    {
        if (busy_)
            return false;
        Busy busy(busy_);
        const QString path = work();
        return !path.isEmpty() && openFile(path);
    }

    // The bytes the file would hold now (the lists as they stand, blank
    // entries left out). False after the unit that could not be written was
    // reported.
    // starts, when given, receive where each written record begins, then
    // where the last one ends.
    bool encode(QByteArray* out, std::vector<qsizetype>* vehicleStarts = nullptr,
                std::vector<qsizetype>* fighterStarts = nullptr)
    {
        BinWriter w;
        w.reserve(encodedSizeHint());
        w.fixedText(QLatin1String(kDatabaseHeader), kDatabaseHeaderBytes);
        w.i16(kDatabaseVersion);
        if (!encodeList(vehicles_, w, vehicleStarts) || !encodeList(fighters_, w, fighterStarts))
            return false;
        *out = std::move(w.data());
        return true;
    }

private:
    struct Known;

    class Busy {
    public:
        explicit Busy(bool& flag) : flag_(flag) { flag_ = true; }
        ~Busy() { flag_ = false; }
    private:
        bool& flag_;
    };

    // The busy pointer while the file is read; a command that already shows
    // it (through the decoding until its window shows) keeps it.
    using BusyPointer = BusyPointerWithin;

    // Room for the whole file, so that the buffer grows once.
    qsizetype encodedSizeHint() const
    {
        return kEmptyDatabaseBytes + qsizetype(vehicles_.count() + fighters_.count()) * 512;
    }

    template <class U>
    UnitList<U>& listOf()
    {
        if constexpr (std::is_same_v<U, V>)
            return vehicles_;
        else
            return fighters_;
    }

    void changed()
    {
        if (observer_)
            observer_->openDatabaseChanged();
    }

    static bool ask(const QString& title, const QString& text)
    {
        return prompt().message(UserPrompt::Icon::Question, title, text, UserPrompt::Buttons::YesNo)
            == UserPrompt::Answer::Yes;
    }

    static void info(const QString& title, const QString& text)
    {
        prompt().message(UserPrompt::Icon::Information, title, text, UserPrompt::Buttons::Ok);
    }

    static void certifyMessage()
    {
        info(QStringLiteral("Unable to certify"),
             QStringLiteral("The Korvath was unable to certify this database. This is either not a Korvath v3 "
                            "database, or it is corrupt."));
    }

    static void noDatabaseMessage()
    {
        prompt().message(UserPrompt::Icon::Critical, QStringLiteral("No database open"),
                         QStringLiteral("You do not have a database open. You must open a valid database before "
                                        "attempting to save."),
                         UserPrompt::Buttons::Ok);
    }

    static ErrorInfo damaged(const QString& path, int32_t number, const QString& what)
    {
        return zDamagedFileError(number, path, what);
    }

    bool openFile(const QString& path)
    {
        if (path.isEmpty())
            return false;
        const QString actual = zResolveExistingFile(path);
        if (actual.isEmpty())
            return false;
        // Stamped before it is read: a change made while it is read shows at
        // the next save, which then reads it again.
        const DatabaseFileStamp stamp = zDatabaseFileStamp(actual);
        FileRead read = readFile(actual);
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
                return openFile(fallback);
            info(QStringLiteral("Unable to open Korvath database"),
                 QStringLiteral("The Korvath default database could not be opened because it of the wrong version. "
                                "You will need to create a new database or open a valid database before any vehicles "
                                "can be saved."));
            return false;
        }
        default:
            zHandleError(QStringLiteral("zOpenDatabase"), read.error);
            return false;
        }
        // Bytes after the last record (an older writer that overwrote a
        // longer file without cutting it) are passed over; the next save
        // writes the records alone.
        if (read.extraBytes > 0)
            zWriteLog(QStringLiteral("zOpenDatabase: '") + QDir::toNativeSeparators(actual)
                      + QStringLiteral("' has %1 bytes after its last record; the next save drops them.")
                            .arg(read.extraBytes));
        vehicles_.assign(read.records, read.vehicleStarts, actual);
        fighters_.assign(read.records, read.fighterStarts, actual);
        stamp_ = stamp;
        openPath_ = actual;
        forgetKnownUnits();
        changed();
        return true;
    }

    // What reading a database file found.
    struct FileRead {
        enum Status { Read, Unreadable, NotDatabase, WrongVersion, Damaged } status = Unreadable;
        int16_t version = 0;
        // Unreadable and Damaged: the report, naming the file.
        ErrorInfo error;
        // Read: the bytes up to the end of the last record, where each
        // record starts, and how many bytes follow the last one.
        QByteArray records;
        std::vector<qsizetype> vehicleStarts;
        std::vector<qsizetype> fighterStarts;
        qsizetype extraBytes = 0;
    };

    // Reads the database file at path: header and version tests, then every
    // count and record extent.
    static FileRead readFile(const QString& path)
    {
        FileRead read;
        // The header, the version and every count and record extent are
        // checked before anything is kept; a huge file is mapped, not read,
        // so a damaged one costs neither time nor memory. The records found
        // sound are kept (without a copy when the file was read whole).
        MappedFile file;
        if (!file.open(path, &read.error))
            return read;
        const QByteArray data = file.bytes();
        if (!zIsDatabaseHeader(data)) {
            read.status = FileRead::NotDatabase;
            return read;
        }
        if (data.size() < kDatabaseHeaderBytes + 2) {
            read.status = FileRead::Damaged;
            read.error = damaged(path, err::InputPastEndOfFile, QStringLiteral("version"));
            return read;
        }
        read.version = qFromLittleEndian<int16_t>(data.constData() + kDatabaseHeaderBytes);
        if (read.version != kDatabaseVersion) {
            read.status = FileRead::WrongVersion;
            return read;
        }
        BusyPointer pointer;
        qsizetype pos = kDatabaseHeaderBytes + 2;
        Damage damage;
        if (!scanList<V>(data, pos, &read.vehicleStarts, &damage) || !scanList<F>(data, pos, &read.fighterStarts, &damage)) {
            read.status = FileRead::Damaged;
            read.error = damaged(path, damage.number, damage.what);
            return read;
        }
        read.extraBytes = data.size() - pos;
        read.records = file.keep(pos);
        read.status = FileRead::Read;
        return read;
    }

    // Takes the database lock for a save or a delete, then brings the lists
    // up to the file (rereadIfChanged). reread tells whether the file was
    // read again. False after a failure was reported (the lock let go
    // first); the lists are then as they were.
    bool lockAndRefresh(DatabaseLock& lock, bool* reread = nullptr)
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

    // When the file changed since this program last read or wrote it
    // (another program saved it), reads it again: the lists then hold its
    // units, each editor keeping its own entry (found again by its unit's
    // name, tech base and type). A file that cannot be read is not taken:
    // with report, the failure is reported (the caller's lock is let go
    // first by the caller's UnlockBeforeMessages), else logged.
    enum class Reread { Unchanged, Done, Failed };
    Reread rereadIfChanged(bool report)
    {
        const DatabaseFileStamp now = zDatabaseFileStamp(openPath_);
        // A file that is gone holds nothing to keep: the save writes it anew.
        if (now == stamp_ || !now.exists)
            return Reread::Unchanged;
        FileRead read = readFile(openPath_);
        if (read.status != FileRead::Read) {
            // A file this program cannot read is not replaced: its units
            // would be lost.
            if (read.status == FileRead::NotDatabase)
                read.error = damaged(openPath_, err::InvalidData, QStringLiteral("header"));
            else if (read.status == FileRead::WrongVersion)
                read.error = damaged(openPath_, err::InvalidData, QStringLiteral("version %1").arg(read.version));
            if (report)
                zHandleError(QStringLiteral("zSaveDatabase"), read.error);
            else
                zWriteLog(QStringLiteral("zOpenDatabase: ") + read.error.description);
            return Reread::Failed;
        }
        zWriteLog(QStringLiteral("zOpenDatabase: '") + QDir::toNativeSeparators(openPath_)
                  + QStringLiteral("' was changed by another program; its units were read again."));
        // The units editors know that the file held before and holds no
        // longer: the other program deleted (or renamed) them.
        std::vector<Known*> listed;
        for (auto& entry : editorUnits_)
            if (!entry.second.record.isNull() && isListed(entry.second))
                listed.push_back(&entry.second);
        adoptList(vehicles_, read.records, read.vehicleStarts);
        adoptList(fighters_, read.records, read.fighterStarts);
        for (Known* known : listed)
            known->deletedElsewhere = !isListed(*known);
        stamp_ = now;
        return Reread::Done;
    }

    // Whether a unit of known's identity is in its list.
    bool isListed(const Known& known) const
    {
        if (known.vehicle)
            return vehicles_.find({known.name, known.techBase, known.typeCode}) >= 0;
        return fighters_.find({known.name, known.techBase, known.typeCode}) >= 0;
    }

    // The unit the editor unit owner knows, as this program last read or
    // wrote it: the entry at index (none when index is -1); stored tells
    // that the editor stored it itself, so that its next save replaces it.
    template <class U>
    void remember(const UnitList<U>& list, const void* owner, int index, bool stored)
    {
        Known& known = editorUnits_[owner];
        known = Known{};
        if (index < 0 || list.isBlank(index))
            return;
        const auto id = UnitList<U>::identityOf(list[index]);
        known.name = id.name;
        known.techBase = id.techBase;
        known.typeCode = id.typeCode;
        known.record = copyOf(list.storedRecord(index));
        known.vehicle = std::is_same_v<U, V>;
        known.stored = stored;
    }

    // After a store of this program put the entry at index: the other
    // editors that know a unit of its identity learn that its record now is
    // this program's, so that a later question of theirs names the window,
    // not another program.
    template <class U>
    void noteStoredHere(const UnitList<U>& list, const void* owner, int index)
    {
        if (index < 0 || list.isBlank(index))
            return;
        const auto id = UnitList<U>::identityOf(list[index]);
        for (auto& [editor, known] : editorUnits_)
            if (editor != owner && !known.record.isNull() && known.vehicle == std::is_same_v<U, V>
                && known.name == id.name && known.techBase == id.techBase && known.typeCode == id.typeCode)
                known.storedHere = copyOf(list.storedRecord(index));
    }

    // True when record, which differs from what the editor unit owner
    // knows, is what another window of this program stored.
    bool changedInAnotherWindow(const void* owner, const QByteArray& record) const
    {
        const auto it = editorUnits_.find(owner);
        return it != editorUnits_.end() && !it->second.storedHere.isNull() && it->second.storedHere == record;
    }

    // What the editor unit owner knows, when another program deleted that
    // unit since and storing unit now would bring it back: unit is that
    // unit, or the editor stored that unit itself (its save replaces it,
    // under whatever name it has now). Else null.
    template <class U>
    const Known* deletedByAnotherProgram(const void* owner, const U& unit) const
    {
        const auto it = editorUnits_.find(owner);
        if (!owner || it == editorUnits_.end())
            return nullptr;
        const Known& k = it->second;
        if (!k.deletedElsewhere || k.record.isNull() || isListed(k))
            return nullptr;
        const typename UnitList<U>::Identity known{k.name, k.techBase, k.typeCode};
        return k.stored || UnitList<U>::identityOf(unit) == known ? &k : nullptr;
    }

    // index, when it is the unit the editor unit owner knows and another
    // program changed its record since; else -1.
    template <class U>
    int changedElsewhere(const UnitList<U>& list, const void* owner, int index) const
    {
        const auto it = editorUnits_.find(owner);
        if (!owner || index < 0 || it == editorUnits_.end() || it->second.record.isNull())
            return -1;
        const Known& k = it->second;
        const auto id = UnitList<U>::identityOf(list[index]);
        const QByteArray& now = list.storedRecord(index);
        if (id.name != k.name || id.techBase != k.techBase || id.typeCode != k.typeCode || now.isNull())
            return -1;
        return now == k.record ? -1 : index;
    }

    // Another database: what the editors knew was of the one before.
    void forgetKnownUnits()
    {
        for (auto& entry : editorUnits_)
            entry.second = Known{};
    }

    // Bytes that stay when the list's copy of the file goes.
    static QByteArray copyOf(const QByteArray& bytes)
    {
        return bytes.isNull() ? QByteArray() : QByteArray(bytes.constData(), bytes.size());
    }

    // Replaces list with the records read again, keeping each editor's own
    // entry with it.
    template <class U>
    void adoptList(UnitList<U>& list, const QByteArray& records, const std::vector<qsizetype>& starts)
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

    // What is wrong with a damaged file, for its error report.
    struct Damage {
        int32_t number = err::InvalidData;
        QString what;
    };

    // Checks one list (its upper bound, then its records) in data at pos and
    // moves pos past it; starts receives where each record begins, and
    // where the last one ends. Records carry no length, but each unit kind
    // measures its own record from its count fields, so every count and
    // every record's extent is checked here, before anything is kept.
    template <class U>
    static bool scanList(const QByteArray& data, qsizetype& pos, std::vector<qsizetype>* starts, Damage* damage)
    {
        using Kind = UnitKind<U>;
        if (data.size() - pos < 2) {
            *damage = Damage{err::InputPastEndOfFile, Kind::noun() + QStringLiteral(" count")};
            return false;
        }
        const qsizetype n = qsizetype(qFromLittleEndian<int16_t>(data.constData() + pos)) + 1;
        pos += 2;
        // A count below -1, or more records than the rest of the file can
        // hold, is damage: refuse before allocating anything.
        if (n < 0 || n > (data.size() - pos) / Kind::kMinRecordBytes) {
            *damage = Damage{n < 0 ? err::InvalidData : err::InputPastEndOfFile,
                             Kind::noun() + QStringLiteral(" count %1").arg(n)};
            return false;
        }
        starts->resize(static_cast<size_t>(n) + 1);
        for (qsizetype i = 0; i < n; ++i) {
            (*starts)[static_cast<size_t>(i)] = pos;
            const qsizetype bytes = Kind::recordBytes(data.constData() + pos, data.size() - pos);
            if (bytes < 0) {
                *damage = Damage{bytes == kRecordCut ? err::InputPastEndOfFile : err::InvalidData,
                                 Kind::noun() + QStringLiteral(" record %1").arg(i)};
                return false;
            }
            pos += bytes;
        }
        (*starts)[static_cast<size_t>(n)] = pos;
        return true;
    }

    // Writes one list: the upper bound, then every named entry's record.
    // When a unit cannot be written, "Error while writing" follows its own
    // report and nothing is written.
    template <class U>
    static bool encodeList(UnitList<U>& list, BinWriter& w, std::vector<qsizetype>* starts)
    {
        using Kind = UnitKind<U>;
        w.i16(static_cast<int16_t>(list.namedCount() - 1));
        if (starts)
            starts->clear();
        for (int i = 0; i < list.count(); ++i) {
            if (list.isBlank(i))
                continue;
            if (starts)
                starts->push_back(w.data().size());
            bool saved = false;
            try {
                saved = list.write(i, w);
            } catch (const std::exception& e) {
                zHandleError(QStringLiteral("zSaveDatabase"), ErrorInfo(err::Overflow, QString::fromUtf8(e.what())));
                return false;
            }
            if (!saved) {
                prompt().message(UserPrompt::Icon::Critical, QStringLiteral("Error while writing"),
                                 QStringLiteral("There was an error while writing the data on the ") + Kind::noun()
                                     + QStringLiteral(" named ") + Kind::name(list[i])
                                     + QStringLiteral(". Data was not saved."),
                                 UserPrompt::Buttons::Ok);
                return false;
            }
        }
        if (starts)
            starts->push_back(w.data().size());
        return true;
    }

    bool saveFile(DatabaseLock& lock, UnlockBeforeMessages& guard)
    {
        if (openPath_.isEmpty()) {
            noDatabaseMessage();
            return false;
        }
        // Each list's upper bound (its count less one) must fit 16 bits.
        if (vehicles_.namedCount() - 1 > INT16_MAX || fighters_.namedCount() - 1 > INT16_MAX) {
            zHandleError(QStringLiteral("zSaveDatabase"), ErrorInfo(err::Overflow));
            return false;
        }
        QByteArray bytes;
        std::vector<qsizetype> vehicleStarts;
        std::vector<qsizetype> fighterStarts;
        if (!encode(&bytes, &vehicleStarts, &fighterStarts))
            return false;
        // A message shown meanwhile let the lock go: taken again, the file
        // must still be the one the lists were brought up to.
        if (guard.dropped() && !relock(lock))
            return false;
        ErrorInfo error;
        if (!lock.replaceFile(openPath_, bytes, &error)) {
            lock.release();
            zHandleError(QStringLiteral("zSaveDatabase"), error);
            return false;
        }
        // Taken while the lock holds the file written, so it is the stamp
        // of this write.
        stamp_ = zDatabaseFileStamp(openPath_);
        lock.release();
        vehicles_.compact();
        fighters_.compact();
        vehicles_.rebase(bytes, vehicleStarts);
        fighters_.rebase(bytes, fighterStarts);
        return true;
    }

    // Takes the lock again after a message let it go; false (reported) when
    // another program holds it past the wait or saved the file meanwhile.
    bool relock(DatabaseLock& lock)
    {
        if (lock.acquire(openPath_) && zDatabaseFileStamp(openPath_) == stamp_)
            return true;
        lock.release();
        lock.reportNotTaken(openPath_);
        return false;
    }

    UnitList<V>& vehicles_;
    UnitList<F>& fighters_;
    QString& openPath_;
    DatabaseObserver* observer_ = nullptr;
    // What each editor unit knows of the stored unit it edits: its identity
    // and its record as this program last read or wrote it.
    struct Known {
        QString name;
        int16_t techBase = 0;
        int16_t typeCode = 0;
        QByteArray record;
        bool vehicle = true; // which list the unit is in
        bool stored = false; // the editor stored it itself
        // The record another window of this program stored over it since.
        QByteArray storedHere;
        // Another program deleted it since this program last read the file.
        bool deletedElsewhere = false;
    };
    std::map<const void*, Known> editorUnits_;
    // The database file as this program last read or wrote it.
    DatabaseFileStamp stamp_;
    bool busy_ = false;
};

} // namespace korvath
