#pragma once
// The one writer for every file the program writes, and its check before
// any work. Beside it: the reports of its failures (fileerrors.h), the
// readers (filereaders.h), the rules of who may lose access by a save
// (saveaccess.h) and the access list a save carries over (accesslist.h).
//
// Writing: the bytes go to a temporary file in the target's own directory,
// every write is checked (a short write is retried, a write that makes no
// progress is a full disk), and so is every wait for the disk (a part the
// disk failed to write is answered once, by the first call that waits for
// it); the file is synced to disk and closed, and only then takes the
// target's place, and the folder is synced after it (where that fails, the
// old file is put back). On any failure the temporary file is removed, the
// target stays byte-identical and the failure is answered with the
// platform's error. The one exception: where the folder's sync fails and the
// old file cannot be put back, the target holds the new file, which the
// disk did not confirm; the answer says so (ErrorInfo::savedUnconfirmed)
// and names where the previous version is kept, which is then never
// removed: under a name of its own beside the target, or, where every move
// is refused, under its temporary name, marked (an extended attribute) so
// that no sweep takes it, or, on a file system without such attributes, held
// by the program until it ends (a record lock on a byte past its end, which
// no database lock meets; the answer then says to move it before that, or,
// where it could not be held, before the next save). A
// target the user made read-only is never replaced.
// The temporary file has no name until it is complete (where the file system
// allows); a named one carries the program's own marker
// (".<name>.korvath-tmp.XXXXXX", the part taken from the target's name
// shortened where the whole would pass the file system's 255 bytes), and one
// left behind by a save that was killed is removed by the next save of the
// same target. Files without the marker are never removed, whatever their
// name. A new file gets the permissions the user's umask leaves of 0666; a
// replaced file keeps its own and its access list (ACL), and its owner and
// group as far as the saver may give them to it: a save that would take
// anyone's access away (as the saver cannot keep them) is refused, saying
// whose.
#include "errorreport.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <fcntl.h>
#include <functional>
#include <sys/stat.h>
#include <sys/types.h>

namespace korvath {

// Writes bytes to path atomically (see above). False on failure, with error
// (when given) naming the file and the platform's error; where
// error->savedUnconfirmed is set, the file holds the new bytes all the same
// (see above). The writer holds a
// lock (flock) on its file until the rename; keptLock, when given, receives
// a descriptor of the file written that still holds it, for a caller that
// must keep the new file locked after the rename (the caller closes it; -1
// where none could be kept), also where the disk did not confirm it.
// standIn, when given (not -1), is a descriptor of the empty file the caller
// made at path to hold its lock while no file was there (the database's
// lock): that file is no previous version, and a save the disk did not
// confirm neither keeps nor names it. callersLock, when given, is a
// descriptor through which the caller holds its own lock (flock) on the file
// replaced (the database's lock), which keeps every sweep away from that
// file while the save runs.
bool zWriteFileAtomically(const QString& path, const QByteArray& bytes, ErrorInfo* error, int* keptLock = nullptr,
                          int standIn = -1, int callersLock = -1);

// Whether the writer could put a file at path now, asked before any work
// is done (a command that reads or converts first): its folder lets this
// user make files in it, the file there may be replaced (also where the
// folder is sticky), as the writer will find them. Nothing is left behind.
// False with error as a save would report it (the folder's refusal with
// its explanation, naming the file and the folder).
bool zCheckFileCanBeWritten(const QString& path, ErrorInfo* error);

// The same writer for a file written a piece at a time, so that a large
// file need not be built in memory first: open makes the temporary file,
// write appends to it (through a buffer of at most kWriteChunk bytes, so the
// memory it holds does not grow with the file), overwrite changes bytes
// already written (a count known only at the end), and commit syncs the
// file and renames it over the target. Every write is checked; on the first
// failure the temporary file is removed and the call answers false with
// error naming the target and the platform's error. Until commit succeeds
// the target is untouched: an object destroyed without it (a Cancel, a
// failure elsewhere) removes its temporary file and leaves no trace. A
// commit that fails only after the new file took the target's place (the
// folder's sync), where the old file cannot be put back, answers false with
// error->savedUnconfirmed set: the target holds the new file (and keptLock
// the lock on it). zWriteFileAtomically is open, one writeDirect and commit.
class AtomicFileWriter {
public:
    static constexpr qsizetype kWriteChunk = qsizetype(1) << 20;

    AtomicFileWriter() = default;
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;
    ~AtomicFileWriter();

    bool open(const QString& path, ErrorInfo* error);
    bool write(const char* data, qsizetype n, ErrorInfo* error);
    bool write(const QByteArray& bytes, ErrorInfo* error) { return write(bytes.constData(), bytes.size(), error); }
    // Hands n bytes to the file at once, after what the buffer holds,
    // without a copy into the buffer: for a caller that holds the whole
    // file (or a large part of it) in memory already.
    bool writeDirect(const char* data, qsizetype n, ErrorInfo* error);
    // Replaces n bytes from offset, all of them written before.
    bool overwrite(qint64 offset, const char* data, qsizetype n, ErrorInfo* error);
    // keptLock: as for zWriteFileAtomically. lastCheck, when given, runs
    // once the file is complete and synced, just before it takes the
    // target's place; when it answers false the file is given up instead and
    // commit answers false with error untouched.
    bool commit(ErrorInfo* error, int* keptLock = nullptr, const std::function<bool()>& lastCheck = {});
    // Removes the temporary file; the target stays as it was.
    void abandon();
    // The empty file the caller made at the target to hold its lock (see
    // zWriteFileAtomically), open at fd; -1 for none. Kept across open().
    void setStandIn(int fd) { standInFd_ = fd; }
    // The caller's own lock on the target (see zWriteFileAtomically), open
    // at fd; -1 for none. Kept across open().
    void setCallersLock(int fd) { callersLockFd_ = fd; }

    bool isOpen() const { return fd_ >= 0; }
    // The bytes written so far.
    qint64 size() const { return written_; }
    // The bytes held in memory (the buffer not yet written out).
    qsizetype buffered() const { return buffer_.size(); }

private:
    bool writeOut(const char* p, qsizetype n, ErrorInfo* error);
    bool flush(ErrorInfo* error);
    bool fail(int errnum, ErrorInfo* error);
    bool putInPlace(bool replacing, ErrorInfo* error);
    bool undoPutInPlace(int errnum, bool exchanged, const QByteArray& previous, bool previousLost, ErrorInfo* error);
    QByteArray keepPrevious(const QByteArray& name);

    QString path_;
    QByteArray native_; // the file replaced
    QByteArray dir_;
    QByteArray prefix_;
    QByteArray tmp_; // the temporary file's name in dir_, once it has one
    int dirFd_ = -1;
    int fd_ = -1;
    int lockFd_ = -1; // holds the writer's lock from the close until the rename
    int folderFd_ = -1; // the folder, opened for its sync after the rename
    int standInFd_ = -1; // the caller's empty stand-in at the target (setStandIn)
    int callersLockFd_ = -1; // the caller's own lock on the target (setCallersLock)
    bool replacingStandIn_ = false; // the file replaced is that stand-in, still empty
    QByteArray buffer_;
    qint64 written_ = 0;
    qint64 inFile_ = 0;  // the bytes handed to the file
    qint64 started_ = 0; // the bytes whose writing to the disk was started
    qint64 waited_ = 0;  // the bytes waited for
    // The chunks written that the disk may lag behind.
    static constexpr qint64 kWritebackLag = 8;
};

// flock(fd, operation) as the writer and the database lock make it (see
// FileWriteOps::lock): 0, or -1 with errno.
int zLockFile(int fd, int operation);

// Whether two looks (stat) are at the same file: its device and inode.
bool zSameFile(const struct stat& a, const struct stat& b);

// Where the file open at fd is a previous version this program holds to
// keep it from the sweeps (see zWriteFileAtomically) and it no longer has
// the temporary name it was kept under (the user moved it, back into the
// database's place, say), the hold is let go, so that the file can be
// locked like any other where the hold meets the database's lock (a network
// file system that makes every lock one of the whole file): true. False
// where this program holds no such file, or still needs to hold it.
bool zLetGoOfKeptVersion(int fd);

// Whether the file open at fd is a previous version that a program that is
// still running (this one or another) holds to keep it from the sweeps (see
// zWriteFileAtomically). False also where that cannot be told.
bool zHeldAsKeptVersion(int fd);

// Whether a failed flock's errno says that the file system has no locks at
// all (a network file system without its lock service), as opposed to a
// lock that is held or a file that cannot be locked.
bool zLockingUnsupported(int errnum);

// The system calls the writer makes on its temporary file. Tests put in a
// file system that runs out of space; an empty member is the real call.
// Each answers as the system call does (-1 and errno on failure).
struct FileWriteOps {
    std::function<ssize_t(int fd, const char* data, size_t n)> write;
    // fsync: of the temporary file at the commit, and of its folder after
    // the rename.
    std::function<int(int fd)> sync;
    // sync_file_range: starts the writing of what was written to the disk
    // and waits for what was written a while ago. A write the disk failed
    // is answered by the first call that waits for it, and only by that
    // one: the system reports it once for the open file.
    std::function<int(int fd, off_t offset, off_t n, unsigned int flags)> syncRange;
    // Opens an unnamed file in the directory (open with O_TMPFILE); a file
    // system without them answers -1, and a named temporary file is used.
    std::function<int(const char* dir, int flags, mode_t mode)> openUnnamed;
    // flock, on the writer's files and on the database lock; a file system
    // without locks answers -1 with ENOLCK.
    std::function<int(int fd, int operation)> lock;
    // fcntl with a record lock (F_OFD_SETLK, F_OFD_GETLK): the hold on a
    // previous version kept under the writer's temporary name, and the
    // sweep's look for it; a file system without locks answers ENOLCK.
    std::function<int(int fd, int command, struct ::flock* lock)> recordLock;
    // renameat2 (flags 0: a plain renameat): the new file's move into the
    // target's place (RENAME_EXCHANGE where the target exists), the move
    // back where the folder's sync fails, and a previous version's move to
    // the name it is kept under (RENAME_NOREPLACE). A file system that
    // cannot exchange two files answers EINVAL.
    std::function<int(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)> rename;
    // linkat: the unnamed file's name, and the second name that keeps the
    // replaced file where the file system cannot exchange two files (a file
    // system without links answers EPERM).
    std::function<int(int fromDir, const char* from, int toDir, const char* to, int flags)> link;
    // unlinkat, where its answer counts: the removal of a new file that
    // took the target's name, where the folder's sync failed.
    std::function<int(int dir, const char* name, int flags)> unlink;
    // close, where its answer counts: of the complete temporary file (a
    // network file system reports a write it could not make there), of the
    // folder after its sync, and of the default database's copy.
    std::function<int(int fd)> close;
    // lsetxattr: the mark on a previous version kept under the writer's
    // temporary name; a file system without user attributes answers
    // ENOTSUP.
    std::function<int(const char* path, const char* name, const void* value, size_t size, int flags)> setAttribute;
    // access: the write test (W_OK) of a file a save would replace, before
    // anything is made; a disk turned read-only answers EROFS.
    std::function<int(const char* path, int mode)> access;
    // unlink: the removal of the empty file a Multi-Print claimed for a
    // sheet it did not save; a disk turned read-only answers EROFS.
    std::function<int(const char* path)> remove;
};
void setFileWriteOps(FileWriteOps ops);

// close(fd) and the unnamed file's opening (O_TMPFILE) as the writer makes
// them (see FileWriteOps), for the program's other writer of a new file
// (the default database's copy): 0 or a descriptor, or -1 with errno.
int zCloseFile(int fd);
int zOpenUnnamed(const char* dir, int flags, mode_t mode);
// access(path, mode) and unlink(path) as the writer and the Multi-Print
// make them (see FileWriteOps): 0, or -1 with errno.
int zAccessFile(const char* path, int mode);
int zRemoveFile(const char* path);

// The file a save of path writes: path with every symbolic link on the way
// to it followed, as far as each leads (a link to a folder that is missing
// leads to that folder's name), and a link at the file's own name followed
// where the file it names exists, or where a folder on its way hides it
// (one this user may not search). A refusal names this file's folder: the
// folder that refused, not a link to it.
QString zReplacedFilePath(const QString& path);

// Where a folder on the way to path (absolute, taken as written) does not
// let this user look into it (no search permission: another user's folder,
// a team folder of a group the user is not in, a folder with read but no
// search permission), what hides the name, the first such folder from the
// root: "you may not open the folder '<folder>'", the refusal every command
// that meets it gives (open, new, save). Empty where none refuses.
QString zFolderSearchRefusal(const QString& path);

// The longest name a folder entry may have, in bytes (NAME_MAX of the usual
// file systems).
inline constexpr qsizetype kMaxNameBytes = 255;

// name (a file name as the file system spells it, UTF-8) cut to at most
// maxBytes, at the start of a character, so that no character is split.
QByteArray zCutAtCharacter(QByteArray name, qsizetype maxBytes);

} // namespace korvath
