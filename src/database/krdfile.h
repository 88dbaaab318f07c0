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

#include <QByteArray>
#include <QString>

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

// True when a and b name the same file, compared ignoring letter case.
bool zSamePathIgnoringCase(const QString& a, const QString& b);

// Whether the first 30 bytes of data hold the database header (blanks around
// it allowed, letter case exact).
bool zIsDatabaseHeader(const QByteArray& data);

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
// false when there is no file there.
DatabaseFileStamp zDatabaseFileStamp(const QString& path);

// The lock a save or a delete holds for its read-modify-write of a database
// file, so that two programs with the same database never interleave: while
// one holds it, the other's save waits, then finds the file changed and
// reads it again before it stores its unit.
//
// The lock is an exclusive advisory lock (flock) on the folder that holds
// the file (the real folder, after symbolic links), not on the file itself:
// every save replaces the file by renaming a new one over it, so a lock on
// the file would stay with the replaced inode, and a program that opened the
// path after the rename would lock the new file while the first one still
// works. The folder stays the same across saves, so every program that
// saves a database in it meets the one lock, and a stamp taken after a write
// under the lock is the stamp of that write. Saves in one folder therefore
// take turns, each for the time of its read, write and sync only; the lock
// is never held while a question is open. Where the file system cannot lock
// (flock is not supported there), the save goes on without it, as before.
class DatabaseLock {
public:
    DatabaseLock() = default;
    DatabaseLock(const DatabaseLock&) = delete;
    DatabaseLock& operator=(const DatabaseLock&) = delete;
    ~DatabaseLock() { release(); }

    // Takes the lock for the database file at path, waiting while another
    // program holds it. False, with error naming the file, when the wait
    // passes its limit ("Permission denied", the file is in use).
    bool acquire(const QString& path, ErrorInfo* error);
    void release();
    bool held() const { return fd_ >= 0; }

    // How long acquire waits for another program's save (10 s unless a
    // test shortens it).
    static void setWaitLimit(int milliseconds);

private:
    int fd_ = -1;
};


} // namespace korvath
