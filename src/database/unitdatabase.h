#pragma once
// The open unit database: its path, its vehicle and fighter lists, and the
// operations that open, create, save and upgrade the file and store and
// delete units in it.
//
// Every change is made in memory and then the whole file is rewritten. A
// write goes to a temporary file beside the database and replaces it only
// when it succeeded; when it fails, the lists are put back as they were, so
// memory and file keep agreeing and the caller is told. A write that took
// the file's place but that the disk did not confirm ("Saved, not
// confirmed") is what the file holds: the lists keep the change.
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
//
// Long work that lets window events run while it depends on the open
// database (a Multi-Print, an import, an upgrade, the opening of many
// editors) runs as a Work: meanwhile the operations that would replace the
// database or delete from it (open, create, upgrade, produceAndOpen,
// remove) are refused and answer false, and the window layer refuses their
// commands before they ask anything, naming the work (runningWork). A store
// is not refused by a Work: work that reads units keeps those it reads
// (UnitList::keep).
//
// The rooms of this class: the commands are in unitdatabase.cpp, the lock's
// hand-over (taking it, reading the file again under it, writing under it)
// in unitdatabase_lock.cpp, the file's bytes in databasecodec.h and what
// each editor knows of its stored unit in knownunits.h. The bodies are
// instantiated for the program's unit kinds (Vehicle, Fighter).
#include "database/databasecodec.h"
#include "database/knownunits.h"
#include "database/krdfile.h"
#include "database/unitlist.h"

// What the class's includers have always found through it.
#include "core/binio.h"
#include "core/errorreport.h"
#include "core/fileio.h"
#include "core/indicators.h"
#include "core/prompt.h"
#include "core/settings.h"
#include "core/utilities.h"
#include "core/work.h"

#include <QFile>
#include <QFileInfo>
#include <QString>
#include <QtEndian>

#include <exception>
#include <functional>
#include <map>
#include <new>
#include <optional>
#include <utility>
#include <vector>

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
    Converted, // the file is a current database now
    Current,   // found current under the lock (another program converted it meanwhile); nothing was written
    Failed,    // the failure was reported; nothing was changed
    InUse,     // another program held the database: "Database in use" said so, nothing was changed
    Refused,   // the folder does not let the new file be put there (its message said so before
               // anything was read), or the file or the disk refused the write (a refusal said so):
               // nothing was changed
    Stopped,   // the user asked the work to stop (the program's exit) before the new file took
               // the file's place: nothing was changed, and nothing is told
};

// Converts a version-1 database in place. Supplied by the older-databases
// support; without it no version-1 file converts.
using UpgradeV1Function = std::function<UpgradeV1Result(const QString& path)>;

template <class V, class F>
class UnitDatabase {
public:
    UnitDatabase(UnitList<V>& vehicles, UnitList<F>& fighters, QString& openPath)
        : vehicles_(vehicles), fighters_(fighters), openPath_(openPath), known_(vehicles, fighters)
    {
    }

    void setObserver(DatabaseObserver* observer) { observer_ = observer; }

    // True while an operation runs.
    bool busy() const { return busy_; }

    // Marks long work for its lifetime (see above). what names it as its
    // command does ("Multi-Print").
    class Work {
    public:
        Work(UnitDatabase& db, QString what) : db_(db), long_(what)
        {
            db_.works_.emplace_back(this, Running{std::move(what)});
        }
        ~Work()
        {
            std::erase_if(db_.works_, [this](const auto& w) { return w.first == this; });
        }
        Work(const Work&) = delete;
        Work& operator=(const Work&) = delete;
    private:
        UnitDatabase& db_;
        LongWork long_; // one long work at a time, program-wide
    };
    using Running = RunningWork;
    // The long work that runs (the first one started), if any.
    std::optional<Running> runningWork() const
    {
        return works_.empty() ? std::nullopt : std::optional<Running>(works_.front().second);
    }

    // Opens the database at path: header and version tests, then every
    // record. A missing file opens nothing, silently. An empty file (what a
    // first save killed on its way leaves of a new database) opens as an
    // empty database. A file of another
    // version opens the default database instead (unless it is the default
    // database itself). A damaged file is refused with one error report and
    // leaves the open database as it was. Answers whether a database was
    // opened.
    bool open(const QString& path);

    // New Database with the path the user chose: asks before taking an
    // existing file, then opens an empty database there. The file itself is
    // not touched until the first save replaces it. A name no save could
    // write (zDatabaseCanBeSavedAt: its folder is not there, does not let
    // the user make files in it, or is sticky and the file is another
    // user's) is refused at once, naming the file and the folder.
    bool create(const QString& chosenPath);

    // Rewrites the whole file from the lists (read again first when another
    // program changed the file), then compacts the lists. Answers false
    // after reporting a failure; the file and the lists are then unchanged,
    // but where the file holds what was written and the disk did not
    // confirm it ("Saved, not confirmed"): the lists follow the file then.
    bool save();

    // Brings the lists up to the file when another program changed it since
    // this program last read or wrote it (before a unit list is shown). A
    // file that cannot be read now is left for the next save to report.
    void follow();

    // Stores a copy of an editor's unit in its list and rewrites the file.
    // The editor's own earlier entry is replaced in place; another unit with
    // the same identity is replaced only when the user agrees ("Overwrite?"),
    // and then the editor's earlier entry (under its old name) goes away.
    // Where the stored unit the editor knows was changed since, by another
    // program or in another window of this one, or deleted by another
    // program, the user is asked first, naming the unit and who changed it.
    // Answers true only when the unit is in the list and the file was
    // written; false leaves list and file as they were, but where the file
    // holds the unit and the disk did not confirm it ("Saved, not
    // confirmed"): the list holds it then too, as the editor's own entry,
    // while the false answer leaves the editor showing it unsaved.
    template <class U>
    bool store(U& unit);

    // Deletes the unit at index after the user confirms it by name, and
    // rewrites the file. Answers true when the unit is gone from list and
    // file; where it is gone from both but the disk did not confirm it
    // ("Saved, not confirmed"), false.
    template <class U>
    bool remove(int index);

    // An editor window now edits unit: from its first store on, the entry
    // it stored is its own. Units not attached (a unit built in code, a
    // window that never registered) are stored as strangers: any entry of the
    // same identity is a namesake.
    template <class U>
    void attach(const U* unit);

    // The editor unit is going away: its entry is no longer its own, and a
    // later unit at the same address is a stranger.
    template <class U>
    void release(const U* unit);

    // Upgrade Existing Database: a current file is opened as it is (an
    // empty file too, which opens as an empty database), a later one
    // refused, an older one converted (version 1 only) and then opened.
    // Once the program's exit was asked for, nothing more is converted and
    // nothing is opened (a file converted already is named, as for
    // produceAndOpen).
    // A version-1 file that the conversion finds current under the database
    // lock (another program converted it meanwhile) is a current file.
    bool upgrade(const QString& path, const UpgradeV1Function& upgradeV1);

    // The checks that opening makes of a file read whole, for a reader that
    // keeps lists of its own (the unit search); see DatabaseCodec.
    static bool checkLists(const QByteArray& data, std::vector<qsizetype>* vehicleStarts,
                           std::vector<qsizetype>* fighterStarts, ErrorInfo* damage)
    {
        return Codec::checkLists(data, vehicleStarts, fighterStarts, damage);
    }

    // Runs work, which writes a database file of its own and answers its path
    // (empty after a failure it reported, or once the user asked it to stop
    // before the file took its place), while no other operation can start,
    // as a Work named what; then opens that file, unless the user asked the
    // work to stop (Cancel, the program's exit) meanwhile: the database open
    // then stays open, and the user is told where the new file is. Answers
    // whether it was opened.
    bool produceAndOpen(const std::function<QString()>& work, const QString& what);

    // The bytes the file would hold now (the lists as they stand, blank
    // entries left out). False after the unit that could not be written was
    // reported.
    // starts, when given, receive where each written record begins, then
    // where the last one ends.
    bool encode(QByteArray* out, std::vector<qsizetype>* vehicleStarts = nullptr,
                std::vector<qsizetype>* fighterStarts = nullptr)
    {
        return Codec::encode(vehicles_, fighters_, out, vehicleStarts, fighterStarts);
    }

    // The bytes of the records kept to tell the file system's own move of
    // the file from another program's save (see lastRecords_): those of
    // this database's open or last save, 0 after New Database.
    qsizetype keptRecordBytes() const { return lastRecords_ ? lastRecords_->size() : 0; }

private:
    using Codec = DatabaseCodec<V, F>;
    using FileRead = typename Codec::FileRead;
    using Known = typename KnownUnits<V, F>::Known;

    class Busy {
    public:
        explicit Busy(bool& flag) : flag_(flag) { flag_ = true; }
        ~Busy() { flag_ = false; }
    private:
        bool& flag_;
    };

    template <class U>
    UnitList<U>& listOf()
    {
        if constexpr (std::is_same_v<U, V>)
            return vehicles_;
        else
            return fighters_;
    }

    // How many times memory ran out while a unit of either list was read:
    // a stand-in then matches nothing, so a store or a delete that compared
    // units meanwhile goes no further (the list told the user).
    unsigned unreadForMemory() const { return vehicles_.unreadForMemory() + fighters_.unreadForMemory(); }

    void changed()
    {
        if (observer_)
            observer_->openDatabaseChanged();
    }

    // A question at stake (WorkAtStake): Yes replaces or removes stored units.
    static bool ask(const QString& title, const QString& text);
    static void info(const QString& title, const QString& text);
    static void certifyMessage();
    static void noDatabaseMessage();

    // writtenWhole: path is the database the command has just written (an
    // import's, an upgrade's), which a failure to open it must say.
    // replace, when given, is asked once the file is read whole and found
    // sound, every message shown (the file that is then replacing the open
    // one is named): the open database is replaced, and the caption shows
    // the new one, only where it answers true, in one step, with no window
    // event between.
    bool openFile(const QString& path, bool writtenWhole = false,
                  const std::function<bool(const QString& actual)>& replace = {});

    // Opens the database a command has just written in its place (an
    // import's, an upgrade's: upgraded), unless the user asked the work to
    // stop (zStopAsked, asked once the file is read and ready, beside the
    // open database) by then: "Not opened" then names the file and the
    // database that stays open. Where the file written is the open
    // database's own (an import into it), its units are what the open
    // database holds from then on all the same, and the user is told so.
    bool openUnlessStopped(const QString& path, bool upgraded);

    // An upgrade that the program's exit stopped: text, what became of it,
    // is logged and told should the exit not go through.
    void stoppedByTheExit(const QString& text) const;

    // The lock's hand-over (unitdatabase_lock.cpp).

    // Takes the database lock for a save or a delete, then brings the lists
    // up to the file (rereadIfChanged). reread tells whether the file was
    // read again. False after a failure was reported (the lock let go
    // first); the lists are then as they were.
    bool lockAndRefresh(DatabaseLock& lock, bool* reread = nullptr);

    // When the file changed since this program last read or wrote it
    // (another program saved it), reads it again: the lists then hold its
    // units, each editor keeping its own entry (found again by its unit's
    // name, tech base and type). A file that cannot be read is not taken:
    // with report, the failure is reported (the caller's lock is let go
    // first by the caller's UnlockBeforeMessages), else logged.
    enum class Reread { Unchanged, Done, Failed };
    Reread rereadIfChanged(bool report);

    // Replaces list with the records read again, keeping each editor's own
    // entry with it.
    template <class U>
    void adoptList(UnitList<U>& list, const QByteArray& records, const std::vector<qsizetype>& starts);

    // Writes the lists over the file under the lock, then compacts them.
    // No after a failure was reported; the file and the lists are then
    // unchanged. Unconfirmed where the file holds what was written but the
    // disk did not confirm it ("Saved, not confirmed", reported): the lists
    // and the stamp follow the file all the same, as for Yes, so that the
    // next save finds its own write and not another program's.
    enum class Written { No, Unconfirmed, Yes };
    Written saveFile(DatabaseLock& lock, UnlockBeforeMessages& guard);

    // Takes the lock again after a message let it go; false (reported) when
    // another program holds it past the wait or saved the file meanwhile.
    bool relock(DatabaseLock& lock);

    UnitList<V>& vehicles_;
    UnitList<F>& fighters_;
    QString& openPath_;
    DatabaseObserver* observer_ = nullptr;
    // What each editor unit knows of the stored unit it edits.
    KnownUnits<V, F> known_;
    // The database file as this program last read or wrote it (or found
    // it, for New Database over it), and the records this database's open
    // or last save read or wrote (none after New Database, until its first
    // save), which tell the file system's own move of the file (a new
    // inode, the same bytes) from another program's save. They are the very
    // bytes the lists keep (shared, not copied), and are compared only
    // where the stamp changed.
    DatabaseFileStamp stamp_;
    std::optional<QByteArray> lastRecords_;
    bool busy_ = false;
    std::vector<std::pair<const Work*, Running>> works_;
};

} // namespace korvath
