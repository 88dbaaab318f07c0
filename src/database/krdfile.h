#pragma once
// The unit database file (.KRD): its fixed texts, the existence test and the
// checks the database open makes.
//
// Layout, little-endian, nothing between fields:
//   30 bytes   header "Korvath 3 Database", blank-padded
//   int16      version, 2
//   int16      vehicle upper bound (-1 = no vehicle), then the vehicle records
//   int16      fighter upper bound (-1 = no fighter), then the fighter records
// Nothing follows the last fighter record (bytes there, left by an older
// writer, are passed over when the file is opened and dropped at the next
// save). Records carry no length: each is
// read by its own unit class.
#include "core/errorreport.h"
#include "core/fileio.h" // zWriteFileAtomically, the one writer every save goes through
#include "core/prompt.h"

#include <QByteArray>
#include <QString>

#include <optional>

#include <sys/stat.h>

namespace korvath {

inline constexpr char kDatabaseHeader[] = "Korvath 3 Database";
constexpr qsizetype kDatabaseHeaderBytes = 30;
constexpr int16_t kDatabaseVersion = 2;
// Header, version and the two upper bounds of an empty database.
constexpr qsizetype kEmptyDatabaseBytes = kDatabaseHeaderBytes + 2 + 2 + 2;

// The filter of the database file dialogs: the description, "|", the
// pattern (the file dialogs add the pattern's upper-case form).
QString zDatabaseFilter();

// The name a database is written under: a name typed without an extension
// gets the database's own (".KRD"), so that the Open dialog's filter lists
// the file; any other name stays as it is.
QString zWithDatabaseExtension(const QString& path);

// The existence test of the database commands: the file named by path's last
// component, searched in its directory ignoring letter case. Answers the path
// of the file found (with the letter case it has on disk), or an empty text
// when there is none.
QString zResolveExistingFile(const QString& path);

// Where the name path holds something no database can be read from, tells
// it as a refusal titled "Not opened", shown and logged under operation
// (error, where given, the reading's failure, for the log), naming the file
// and what it is: "'<name>' cannot be opened in '<folder>': it is a named
// pipe, not a file. Nothing was opened." (a folder, a socket and a device
// alike), or, for a symbolic link that leads nowhere, "... it is a
// symbolic link to '<target>', which does not exist. ...", for one that
// leads round in a loop "... it is a symbolic link that leads round in a
// loop. ...", and for a file the reading was refused (error's platform
// error EACCES: another user's file this user may not read) "... you may
// not read it. ...". Where a folder on the way does not let the user look
// into it (no search permission), whatever is at the name is hidden: "...
// you may not open the folder '<folder>'. ...", naming the first such
// folder. A file too large for the memory left (error's platform error
// ENOMEM) is "... there is not enough memory to open it. Nothing was
// opened; the file is as it was.", or, for one the command has just
// written (writtenWhole: an import's or an upgrade's new database), "...
// there is not enough memory to open it, though it was written whole.
// ...". The file and folder named are those the name leads to
// (zReplacedFilePath). notDone: what the command did not do (the upgrade's
// "Nothing was upgraded."). False, and nothing told, where path is a file
// that may be read or nothing is at its name.
bool zRefuseOpeningNonFile(const QString& path, const QString& operation, const ErrorInfo& error = ErrorInfo(),
                           bool writtenWhole = false, NotDone notDone = NotDone::Opened);

// True when a and b name the same file, compared ignoring letter case.
bool zSamePathIgnoringCase(const QString& a, const QString& b);

// Whether the first 30 bytes of data hold the database header (blanks around
// it allowed, letter case exact).
bool zIsDatabaseHeader(const QByteArray& data);

// A database that cannot be saved where it is named: the title of the
// message (empty: the error report's own, "Not saved" where it explains),
// the report, whose explanation is what the user is told, and the file.
struct SaveRefusal {
    QString title;
    ErrorInfo error;
    QString path;
};

// Asked before any work is done for a database at path (New Database, the
// target of an import, an upgrade): whether a save could put it there now.
// A folder that is not there is refused with "Folder not found" ("'<name>'
// cannot be saved in '<folder>': the folder does not exist. Nothing was
// saved."); otherwise the one writer's own refusal, e.g. "'<name>' cannot
// be saved in '<folder>': the folder does not let you make files in it.
// Nothing was saved." or, in a sticky folder where the file is another
// user's, "... cannot be replaced in '<folder>' ..."; each ends with what
// notDone names ("Nothing was imported.", "Nothing was upgraded."). The
// folder named is the one the file would be written in (where path is a
// symbolic link, the real file's). A file there that the user may not
// write is refused as the writer would refuse it, told as a refusal
// ("'<name>' cannot be saved in '<folder>': the file is read-only for you.
// Nothing was saved; the file is as it was.", with what notDone names).
// Nothing is made or left behind. False after the refusal was shown and
// written to the log under operation.
bool zDatabaseCanBeSavedAt(const QString& path, const QString& operation, NotDone notDone = NotDone::Saved);

// The two halves of zDatabaseCanBeSavedAt, for a caller that asks while it
// holds the database's lock: why no database can be saved at path now
// (nothing where a save could go on), and the telling of it, once the lock
// is let go: as a refusal (zExplainRefusal) where it is one, else as the
// error report.
std::optional<SaveRefusal> zDatabaseSaveRefusal(const QString& path);
void zReportSaveRefusal(const SaveRefusal& refusal, const QString& operation, NotDone notDone = NotDone::Saved);

// What a program remembers of the database file it last read or wrote: which
// file it is (device and inode), its size and its modification and change
// times. Another program's save replaces the file (a new inode) or changes
// its size or times, so the stamp then differs.
struct DatabaseFileStamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    bool operator==(const DatabaseFileStamp&) const = default;
};

// The stamp of the file at path now (symbolic links followed); exists is
// false when there is no file there, or an empty one.
DatabaseFileStamp zDatabaseFileStamp(const QString& path);
// The stamp of the file st describes (as stat or fstat filled it in).
DatabaseFileStamp zDatabaseFileStamp(const struct stat& st);

// The lock every writer of a database file holds for its read-modify-write
// (a save, a delete, an import into an existing file, an upgrade), so that
// two programs with the same database never interleave: while one holds it,
// the other's save waits, then finds the file changed and reads it again
// before it stores its unit.
//
// The lock is an exclusive advisory lock (flock) on the database file itself
// (after symbolic links), opened for writing: so whoever may write the
// database may lock it, whatever the umask of the program that saved it
// before (a save keeps the file's permissions), and a file opened for
// writing is what a network file system needs for an exclusive lock. No
// other file is involved, so nothing another user leaves beside the
// database can stand in the way (hidden ".<name>.korvath-lock" files of
// older versions are passed over and left alone). Every save replaces the
// file by a rename: a program that waited on the file it opened finds after
// locking that the name leads to another file now, and tries again on that
// one; and the saving program goes on holding the lock on the file it wrote
// (replaceFile) until it lets go. A database that is not there yet is
// locked through an empty file made in its place (with the permissions a
// new file gets), which the save replaces and which is removed again when
// no save replaced it. The lock is never held while a message or question
// is open (see UnlockBeforeMessages). Only where the file system offers no
// locks at all does the save go on without one, after one log line.
class DatabaseLock {
public:
    DatabaseLock() = default;
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;
    ~DatabaseLock() { release(); }

    // Takes the lock for the database file at path, waiting (busy pointer,
    // the windows still painted) while another program holds it. False when
    // the wait passes its limit (the database is being saved by another
    // program), or when the file cannot be opened for writing or is not a
    // regular file; reportNotTaken then tells the user why. True also where
    // the file system has no locks, after the log line.
    // stoppable: the wait belongs to long work the user may stop (an
    // import, an upgrade), under which the window layer refuses other
    // commands: every window event runs while it waits (a close request,
    // File -> Exit), a progress window ("Database in use") says what it
    // waits for, and the wait ends at once, false with stopped() true and
    // nothing to report, when the user asks the work to stop (zStopAsked:
    // that window's Cancel, the program's exit). Otherwise the user's input
    // waits for the wait's end.
    bool acquire(const QString& path, bool stoppable = false);
    void release();
    bool held() const { return fd_ >= 0; }
    // The last acquire ended because the user asked the work to stop.
    bool stopped() const { return stopped_; }

    // Writes bytes over the database file at path with the one writer
    // (zWriteFileAtomically); the lock, when held, then holds the file
    // written, so that no other program saves before this one has let go
    // (also where the answer is false with error->savedUnconfirmed: the file
    // holds the bytes, which the disk did not confirm).
    bool replaceFile(const QString& path, const QByteArray& bytes, ErrorInfo* error);

    // The report when acquire answered false for the database at path (or
    // a caller found the file saved by another program meanwhile): another
    // program held the lock past the wait, or nothing else was the matter,
    // "Database in use" (where the file is a previous version a running
    // program holds, on a file system where that hold meets the database's
    // lock, saying so); the file could not be opened for locking, a
    // refusal naming the file and the reason where it is one (the file
    // read-only for the user: zExplainRefusal, with what notDone names),
    // else the error report of operation; a database not there yet whose
    // folder is gone or does not let the user make files in it, the
    // folder's refusal as zDatabaseCanBeSavedAt tells it. Nothing was
    // changed.
    void reportNotTaken(const QString& path, const QString& operation = QStringLiteral("zSaveDatabase"),
                        NotDone notDone = NotDone::Saved);

    // How long acquire waits for another program's save (10 s unless a
    // test shortens it).
    static void setWaitLimit(int milliseconds);

private:
    int fd_ = -1;
    QByteArray lockedPath_; // the database file, as locked
    // The empty file this lock made for a database that was not there yet.
    bool made_ = false;
    // The log line of a save without a lock is written once per lock.
    bool loggedUnlocked_ = false;
    // Why the last acquire answered false, when it was not the wait; kept
    // past release for reportNotTaken.
    std::optional<SaveRefusal> refusal_;
    // The wait passed its limit on a previous version that a running program
    // holds (zHeldAsKeptVersion), not on a save.
    bool heldAsKept_ = false;
    bool stopped_ = false;
};

// While it lives, any message or question the program shows first lets go
// of lock: no other program waits on a lock while a window waits on the
// user. After that, dropped() tells the locked work that it must not write.
class UnlockBeforeMessages final : public UserPrompt {
public:
    explicit UnlockBeforeMessages(DatabaseLock& lock);
    ~UnlockBeforeMessages() override;
    UnlockBeforeMessages(const UnlockBeforeMessages&) = delete;
    UnlockBeforeMessages& operator=(const UnlockBeforeMessages&) = delete;
    Answer message(Icon icon, const QString& title, const QString& text, Buttons buttons) override;
    void beep() override { outer_.beep(); }
    bool dropped() const { return dropped_; }
    // Where a message let the lock go and it was not taken since, takes it
    // again for path (stoppable as for acquire) and looks at the file once
    // more: answers whether the lock is held (or was never let go) on the
    // file as it was when stamp was taken under the lock. A file another
    // program saved meanwhile answers false, as a lock not taken does, and
    // the lock is let go: the caller's work must not replace it.
    bool retake(const QString& path, const DatabaseFileStamp& stamp, bool stoppable = false)
    {
        if (!dropped_ || lock_.held())
            return true;
        if (!lock_.acquire(path, stoppable))
            return false;
        if (zDatabaseFileStamp(path) == stamp)
            return true;
        lock_.release();
        return false;
    }

private:
    DatabaseLock& lock_;
    UserPrompt& outer_;
    ScopedPrompt scope_;
    bool dropped_ = false;
};

} // namespace korvath
