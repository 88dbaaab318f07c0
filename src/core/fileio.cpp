#include "fileio.h"
#include "accesslist.h"
#include "fileerrors.h"
#include "saveaccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <utility>
#include <vector>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace korvath {
namespace {

FileWriteOps& writeOps()
{
    static FileWriteOps ops;
    return ops;
}

ssize_t doWrite(int fd, const char* data, size_t n)
{
    return writeOps().write ? writeOps().write(fd, data, n) : ::write(fd, data, n);
}

int doSync(int fd) { return writeOps().sync ? writeOps().sync(fd) : ::fsync(fd); }

int doSyncRange(int fd, off_t offset, off_t n, unsigned int flags)
{
    return writeOps().syncRange ? writeOps().syncRange(fd, offset, n, flags) : ::sync_file_range(fd, offset, n, flags);
}

int doLock(int fd, int operation) { return writeOps().lock ? writeOps().lock(fd, operation) : ::flock(fd, operation); }

int doRecordLock(int fd, int command, struct flock* lock)
{
    return writeOps().recordLock ? writeOps().recordLock(fd, command, lock) : ::fcntl(fd, command, lock);
}

int doRename(int fromDir, const char* from, int toDir, const char* to, unsigned int flags)
{
    if (writeOps().rename)
        return writeOps().rename(fromDir, from, toDir, to, flags);
    return flags == 0 ? ::renameat(fromDir, from, toDir, to) : ::renameat2(fromDir, from, toDir, to, flags);
}

int doLink(int fromDir, const char* from, int toDir, const char* to, int flags)
{
    return writeOps().link ? writeOps().link(fromDir, from, toDir, to, flags)
                           : ::linkat(fromDir, from, toDir, to, flags);
}

int doClose(int fd) { return writeOps().close ? writeOps().close(fd) : ::close(fd); }

int doUnlink(int dir, const char* name, int flags)
{
    return writeOps().unlink ? writeOps().unlink(dir, name, flags) : ::unlinkat(dir, name, flags);
}

// Whether a failed renameat2's errno says that the file system cannot do
// what its flags ask (exchange two files, or refuse to replace one).
bool renameFlagsUnsupported(int errnum) { return errnum == EINVAL || errnum == ENOSYS || errnum == EOPNOTSUPP; }

// The permission bits a new file gets (0666 less the user's umask).
mode_t newFileMode()
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    return 0666 & ~mask;
}

} // namespace

void setFileWriteOps(FileWriteOps ops) { writeOps() = std::move(ops); }

QByteArray zCutAtCharacter(QByteArray name, qsizetype maxBytes)
{
    if (name.size() > maxBytes) {
        qsizetype cut = std::max<qsizetype>(maxBytes, 0);
        while (cut > 0 && (static_cast<uchar>(name.at(cut)) & 0xC0) == 0x80)
            --cut;
        name.truncate(cut);
    }
    return name;
}

bool zSameFile(const struct stat& a, const struct stat& b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

int zLockFile(int fd, int operation) { return doLock(fd, operation); }

int zCloseFile(int fd) { return doClose(fd); }

int zOpenUnnamed(const char* dir, int flags, mode_t mode)
{
    return writeOps().openUnnamed ? writeOps().openUnnamed(dir, flags, mode) : ::open(dir, flags, mode);
}

int zAccessFile(const char* path, int mode)
{
    return writeOps().access ? writeOps().access(path, mode) : ::access(path, mode);
}

int zRemoveFile(const char* path) { return writeOps().remove ? writeOps().remove(path) : ::unlink(path); }

bool zLockingUnsupported(int errnum) { return errnum == ENOLCK || errnum == EOPNOTSUPP || errnum == ENOSYS; }

namespace {

// The file system type of every FUSE file system (fstatfs).
constexpr decltype(statfs::f_type) kFuseSuperMagic = 0x65735546;

// A temporary file of the writer is named ".<target's name>.", the
// program's own marker and six letters or digits (as mkostemp names it).
// The marker is what tells the writer's own files from anything else of a
// similar name in the folder (a user's ".units.krd.backup", another tool's
// ".units.krd.Xy12Ab"): only files that carry it are ever swept.
constexpr char kTempMarker[] = "korvath-tmp.";
constexpr int kTempNameChars = 6;
// ".", the target's name, "." and the marker. Where the whole temporary name
// would pass the longest name a folder entry may have, the part taken from
// the target's name is cut (at the start of a character), so that every
// file that can be opened can be saved as well. The marker still ends the
// prefix, so the sweep tells the writer's own files as before; two targets
// whose long names begin alike share the prefix, which lets the save of one
// sweep the other's leftovers, files of the writer all the same.
QByteArray tempPrefix(const QString& targetName)
{
    const QByteArray name = zCutAtCharacter(QFile::encodeName(targetName),
                                            kMaxNameBytes - 2 - qsizetype(sizeof kTempMarker - 1) - kTempNameChars);
    return '.' + name + '.' + kTempMarker;
}

bool isTempName(const char* entry, const QByteArray& prefix)
{
    if (std::strncmp(entry, prefix.constData(), static_cast<size_t>(prefix.size())) != 0)
        return false;
    const char* tail = entry + prefix.size();
    if (std::strlen(tail) != kTempNameChars)
        return false;
    for (const char* c = tail; *c; ++c)
        if (!((*c >= 'A' && *c <= 'Z') || (*c >= 'a' && *c <= 'z') || (*c >= '0' && *c <= '9')))
            return false;
    return true;
}

QByteArray randomTempName(const QByteArray& prefix)
{
    static const char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray name = prefix;
    for (int i = 0; i < kTempNameChars; ++i)
        name += letters[QRandomGenerator::global()->bounded(int(sizeof letters) - 1)];
    return name;
}

// A previous version the writer said it kept, where no move gave it a name
// of its own, keeps the writer's temporary name: this mark (an extended
// attribute whose value is that name) tells every sweep to leave it alone.
// Under any other name (put back in the file's place by the user, and
// exchanged out again by a save that was killed) the mark no longer counts.
constexpr char kKeptMark[] = "user.korvath.kept";

// Marks the file named name in the folder dir as kept (see above); false
// where the file system does not take the mark.
bool markKept(const QByteArray& dir, const QByteArray& name)
{
    const QByteArray path = dir + '/' + name;
    const auto set = writeOps().setAttribute ? writeOps().setAttribute : ::lsetxattr;
    return set(path.constData(), kKeptMark, name.constData(), static_cast<size_t>(name.size()), 0) == 0;
}

// Where the file system takes no mark, the kept version is held for as long
// as the program runs: a shared record lock of its own open file (an open
// file description's lock, which the system drops when the program ends) on
// one byte far past any end a file reaches. Every sweep leaves a file with
// that lock alone, this program's own saves included. Being a record lock
// on a byte nobody writes, it meets neither the database's lock nor the
// writer's (flock, a lock of the whole file, which is another kind), so the
// kept file, moved back over the database or anywhere else, blocks no
// program's save. (A network file system that makes every flock a record
// lock of the whole file is the exception: there the hold does meet them.)
// After the program ends the hold is gone, and the message has told the
// user to move the file first.
constexpr off_t kKeptHoldByte = std::numeric_limits<off_t>::max() - 1;

struct flock keptHoldByte(short type)
{
    struct flock byte {};
    byte.l_type = type;
    byte.l_whence = SEEK_SET;
    byte.l_start = kKeptHoldByte;
    byte.l_len = 1;
    return byte;
}

// Whether the file open at fd is held as a kept version (by any program): 1
// or 0, or -1 where that cannot be told (the file system answers no record
// locks).
int keptHoldOn(int fd)
{
    struct flock probe = keptHoldByte(F_WRLCK);
    if (doRecordLock(fd, F_OFD_GETLK, &probe) != 0)
        return -1;
    return probe.l_type != F_UNLCK ? 1 : 0;
}

// The kept versions this program holds: the descriptor that holds the
// hold, one for each, and where the version was kept (its folder's path,
// which that folder had then, and its name there), so that a version the
// user has moved elsewhere is let go.
struct HeldKept {
    int fd;
    QByteArray dir;
    dev_t dirDevice;
    ino_t dirInode;
    QByteArray name;
};
std::vector<HeldKept>& heldKept()
{
    static std::vector<HeldKept> held; // closed only once the file has left its name
    return held;
}

// Whether the version held still has the name it was kept under: where its
// folder cannot be found by the path it had (moved, say), that cannot be
// told, and it counts as still there.
bool stillUnderKeptName(const HeldKept& held)
{
    struct stat kept {};
    struct stat folder {};
    struct stat named {};
    if (::fstat(held.fd, &kept) != 0)
        return true;
    if (::stat(held.dir.constData(), &folder) != 0 || folder.st_dev != held.dirDevice
        || folder.st_ino != held.dirInode)
        return true;
    const QByteArray path = held.dir + '/' + held.name;
    return ::lstat(path.constData(), &named) == 0 && zSameFile(named, kept);
}

// Lets go of the held versions that no longer have the name they were kept
// under (no sweep looks at them there), giving their descriptors back.
void letGoOfMovedVersions()
{
    auto& held = heldKept();
    for (auto it = held.begin(); it != held.end();) {
        if (stillUnderKeptName(*it)) {
            ++it;
            continue;
        }
        ::close(it->fd);
        it = held.erase(it);
    }
}

// Holds the version kept under the name name in the folder dirFd (whose
// path is dir) as above; callersLock: the caller's own lock on the file
// replaced, where it has one (the database's). False where it could not be
// held (the message then says that the next save would remove it): also on
// a file system without record locks, where a sweep may yet find locks
// again (a network file system whose lock service comes back).
bool holdKept(int dirFd, const QByteArray& dir, const QByteArray& name, int callersLock)
{
    letGoOfMovedVersions();
    const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat kept {};
    struct stat folder {};
    struct flock hold = keptHoldByte(F_RDLCK);
    bool held = ::fstat(fd, &kept) == 0 && ::fstat(dirFd, &folder) == 0 && doRecordLock(fd, F_OFD_SETLK, &hold) == 0;
    // A sweep that found the file before the hold holds its own lock on it
    // while it looks (see removeStaleTempFiles): a shared lock taken at once
    // through another descriptor (whose close lets go of it, and of nothing
    // of the hold's) tells that none does. The caller's lock on the same
    // file keeps every sweep away already (and would refuse that lock).
    struct stat locked {};
    const bool throughCaller
        = callersLock >= 0 && ::fstat(callersLock, &locked) == 0 && zSameFile(locked, kept);
    if (held && !throughCaller) {
        const int probe = ::openat(dirFd, name.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        // No sweep removes what it cannot lock.
        held = probe >= 0 && (doLock(probe, LOCK_SH | LOCK_NB) == 0 || zLockingUnsupported(errno));
        if (probe >= 0)
            ::close(probe);
    }
    struct stat named {};
    held = held && ::fstatat(dirFd, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && zSameFile(named, kept);
    if (!held) {
        ::close(fd);
        return false;
    }
    heldKept().push_back({fd, dir, folder.st_dev, folder.st_ino, name});
    return true;
}

// Whether the file open at fd, named name, carries the mark of a kept version
// under that name.
bool markedKept(int fd, const char* name)
{
    char value[kMaxNameBytes + 1];
    const ssize_t n = ::fgetxattr(fd, kKeptMark, value, sizeof value);
    return n >= 0 && static_cast<size_t>(n) == std::strlen(name)
        && std::memcmp(value, name, static_cast<size_t>(n)) == 0;
}

// Removes the temporary files of the target that saves killed before they
// finished left behind. A save holds a lock on its temporary file from the
// moment it has a name until the rename, and the system drops the lock when
// the save's process ends; so a file with the writer's marker that is the
// user's own, that nobody holds locked and that neither carries the mark of
// a kept version nor is held as one (holdKept; where that cannot be told,
// it may be) is a leftover. Nothing else is touched. On a file system
// without locks a leftover cannot be told from the file of a save that is
// running, so nothing is removed there.
void removeStaleTempFiles(const QByteArray& dir, int dirFd, const QByteArray& prefix)
{
    // A folder that cannot be listed (write and search only, mode 0300)
    // cannot be swept: leftovers there stay. They arise only where the file
    // system has no unnamed temporary files (O_TMPFILE), as an unnamed file
    // gets its name just before the rename; that is accepted.
    DIR* d = ::opendir(dir.constData());
    if (!d)
        return;
    while (const dirent* e = ::readdir(d)) {
        if (!isTempName(e->d_name, prefix))
            continue;
        const int fd = ::openat(dirFd, e->d_name, O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat held {};
        struct stat named {};
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid()
            && doLock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstatat(dirFd, e->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0
            && zSameFile(named, held) && !markedKept(fd, e->d_name)
            && keptHoldOn(fd) == 0)
            ::unlinkat(dirFd, e->d_name, 0);
        ::close(fd);
    }
    ::closedir(d);
}

// A named temporary file beside the target, locked (see above), or
// unlocked where the file system has no locks; its name in *name. -1 with
// errno on failure, leaving no file behind.
int createNamedTemp(const QByteArray& dir, int dirFd, const QByteArray& prefix, QByteArray* name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        QByteArray path = dir + '/' + prefix + QByteArray(kTempNameChars, 'X');
        const int fd = ::mkostemp(path.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        *name = path.mid(dir.size() + 1);
        const int locked = doLock(fd, LOCK_EX | LOCK_NB);
        const int lockError = locked == 0 ? 0 : errno;
        struct stat held {};
        struct stat named {};
        const bool stillNamed = ::fstat(fd, &held) == 0
            && ::fstatat(dirFd, name->constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 && zSameFile(named, held);
        if (stillNamed && (locked == 0 || zLockingUnsupported(lockError)))
            return fd;
        // Another save's sweep took the file between its creation and the
        // lock: it holds it, or removed it already. The file is not left to
        // it, and another name is tried.
        if (stillNamed)
            ::unlinkat(dirFd, name->constData(), 0);
        ::close(fd);
        if (locked != 0 && lockError != EWOULDBLOCK && lockError != EINTR) {
            errno = lockError;
            return -1;
        }
    }
    errno = EEXIST;
    return -1;
}

// An unnamed file in dir (O_TMPFILE), locked; -1 where the file system (or
// the missing /proc through which it gets its name) does not allow one.
int createUnnamedTemp(const QByteArray& dir, mode_t mode)
{
#ifdef O_TMPFILE
    if (::access("/proc/self/fd", X_OK) != 0)
        return -1;
    const int fd = zOpenUnnamed(dir.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0)
        doLock(fd, LOCK_EX); // nobody else can reach it yet; without locks it stays unlocked
    return fd;
#else
    return -1;
#endif
}

// Gives the file at from a second, temporary name beside the target, in
// *name (empty, errno kept, where none could be given: a name taken by
// somebody else is never answered).
bool linkUnderTempName(const char* from, int flags, int dirFd, const QByteArray& prefix, QByteArray* name)
{
    for (int attempt = 0; attempt < 100; ++attempt) {
        *name = randomTempName(prefix);
        if (doLink(AT_FDCWD, from, dirFd, name->constData(), flags) == 0)
            return true;
        if (errno != EEXIST)
            break;
    }
    const int e = errno;
    name->clear();
    errno = e;
    return false;
}

// Gives the unnamed file fd a temporary name beside the target, in *name.
bool nameUnnamedTemp(int fd, int dirFd, const QByteArray& prefix, QByteArray* name)
{
    const QByteArray proc = "/proc/self/fd/" + QByteArray::number(fd);
    return linkUnderTempName(proc.constData(), AT_SYMLINK_FOLLOW, dirFd, prefix, name);
}

// The path that path leads to: every symbolic link on the way followed as
// far as it leads (also one whose target is missing, so that a link to a
// folder that is gone leads to that folder's name), and what follows the
// first name that is missing (or cannot be looked at) kept as written. At
// most 40 links are followed, as many as the system follows.
QString followedPath(const QString& path)
{
    QStringList left = QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath())
                           .split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString at = QStringLiteral("/");
    bool missing = false;
    int links = 0;
    while (!left.isEmpty()) {
        const QString part = left.takeFirst();
        if (part == QLatin1String("."))
            continue;
        if (part == QLatin1String("..")) {
            at = at.left(std::max<qsizetype>(at.lastIndexOf(QLatin1Char('/')), 1));
            continue;
        }
        const QString next = at.endsWith(QLatin1Char('/')) ? at + part : at + QLatin1Char('/') + part;
        struct stat st {};
        if (!missing && ::lstat(QFile::encodeName(next).constData(), &st) != 0)
            missing = true;
        if (!missing && S_ISLNK(st.st_mode) && links < 40) {
            QByteArray target(static_cast<qsizetype>(st.st_size > 0 ? st.st_size : 255) + 1, Qt::Uninitialized);
            const ssize_t n
                = ::readlink(QFile::encodeName(next).constData(), target.data(), static_cast<size_t>(target.size()));
            if (n > 0 && n < target.size()) {
                ++links;
                const QString to = QFile::decodeName(target.left(n));
                left = to.split(QLatin1Char('/'), Qt::SkipEmptyParts) + left;
                if (to.startsWith(QLatin1Char('/')))
                    at = QStringLiteral("/");
                continue;
            }
        }
        at = next;
    }
    return at;
}

// The file a save of path replaces (zReplacedFilePath).
QFileInfo replacedFile(const QString& path) { return QFileInfo(zReplacedFilePath(path)); }

// A failure the user can act on: the report's number and description as
// for errnum, with what to tell the user.
bool failExplained(int errnum, const QString& path, const QString& explanation, ErrorInfo* error)
{
    zFailWithErrno(errnum, path, error);
    if (error)
        error->explanation = explanation;
    return false;
}

// The folder a save writes into does not let this user make files in it,
// or (sticky) replace a file another user owns there. The message names the
// file replaced and its folder, the one that refused: through a symbolic
// link (at the file's name or on the way to its folder), the folder the
// link leads to. The command that meets the refusal tells what it did not
// do (zExplainRefusal).
bool failFolder(int errnum, const QString& path, bool replacingOthers, ErrorInfo* error)
{
    zFailWithErrno(errnum, path, error);
    if (error)
        zSetRefusal(*error,
                    replacingOthers ? RefusalParts{zReplacedFilePath(path), QStringLiteral("replaced"),
                                                   QStringLiteral("the folder lets only each file's owner replace it"),
                                                   QString()}
                                    : RefusalParts{zReplacedFilePath(path), QStringLiteral("saved"),
                                                   QStringLiteral("the folder does not let you make files in it"),
                                                   QString()});
    return false;
}

} // namespace

bool zLetGoOfKeptVersion(int fd)
{
    struct stat file {};
    if (::fstat(fd, &file) != 0)
        return false;
    auto& held = heldKept();
    for (auto it = held.begin(); it != held.end(); ++it) {
        struct stat kept {};
        if (::fstat(it->fd, &kept) != 0 || !zSameFile(kept, file))
            continue;
        // Still under the name it was kept under: a sweep would take it.
        if (stillUnderKeptName(*it))
            return false;
        ::close(it->fd);
        held.erase(it);
        return true;
    }
    return false;
}

bool zHeldAsKeptVersion(int fd) { return keptHoldOn(fd) == 1; }

QString zReplacedFilePath(const QString& path)
{
    const QFileInfo given(path);
    const QString file = QDir(followedPath(given.absolutePath())).filePath(given.fileName());
    // The file's own link only where it leads to a file: a save never makes
    // a file where a dangling link points. A link whose file a folder this
    // user may not search hides leads there all the same (the file may well
    // be there), so that a refusal names that folder.
    const QFileInfo named(file);
    if (!named.isSymLink())
        return file;
    if (named.exists())
        return named.canonicalFilePath();
    struct stat st {};
    if (::stat(QFile::encodeName(file).constData(), &st) != 0 && errno == EACCES)
        return followedPath(file);
    return file;
}

QString zFolderSearchRefusal(const QString& path)
{
    const QStringList parts = QDir::cleanPath(path).split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString folder = QStringLiteral("/");
    for (const QString& part : parts) {
        const QString next = QDir(folder).filePath(part);
        struct stat st {};
        if (::lstat(QFile::encodeName(next).constData(), &st) != 0) {
            if (errno != EACCES)
                return QString();
            // The folder that refused: the one above, where this user may
            // not search it; else this one itself, which may not be looked
            // at (another user's FUSE mount, which lets nobody else in).
            const bool above = ::faccessat(AT_FDCWD, QFile::encodeName(folder).constData(), X_OK, AT_EACCESS) != 0;
            return QStringLiteral("you may not open the folder '") + QDir::toNativeSeparators(above ? folder : next)
                + QLatin1Char('\'');
        }
        folder = next;
    }
    return QString();
}

AtomicFileWriter::~AtomicFileWriter() { abandon(); }

bool AtomicFileWriter::fail(int errnum, ErrorInfo* error)
{
    abandon();
    return zFailWithErrno(errnum, path_, error);
}

void AtomicFileWriter::abandon()
{
    // What is given up here is never read again, so the answers of these
    // calls change nothing: a file whose removal fails has the writer's
    // temporary name, which the next save of the target sweeps where the
    // file is the saver's own.
    if (fd_ >= 0)
        ::close(fd_);
    if (!tmp_.isEmpty() && dirFd_ >= 0)
        ::unlinkat(dirFd_, tmp_.constData(), 0);
    if (lockFd_ >= 0)
        ::close(lockFd_);
    if (folderFd_ >= 0)
        ::close(folderFd_);
    if (dirFd_ >= 0)
        ::close(dirFd_);
    fd_ = dirFd_ = lockFd_ = folderFd_ = -1;
    tmp_.clear();
    buffer_ = QByteArray();
    written_ = inFile_ = started_ = waited_ = 0;
}

namespace {

// 0 when the file at native may be replaced (st: its status, zeroed where
// there is none), else the errno that refuses it.
int refusedTarget(const QByteArray& native, struct stat* st)
{
    if (::stat(native.constData(), st) == 0) {
        if (S_ISDIR(st->st_mode))
            return EISDIR;
        // A file the user made read-only is left alone, even where the
        // directory (or running as root) would let it be replaced; a disk
        // turned read-only is told as that (EROFS), not as the file's.
        return zWriteRefusedFor(native, *st);
    }
    const int e = errno;
    *st = {};
    return e == ENOENT ? 0 : e;
}

// Whether the folder (dirFd) is sticky and the file (st) another user's, so
// that the rename of a save would be refused: a sticky folder lets only the
// file's owner, the folder's owner or root replace a file there.
bool othersFileInStickyFolder(const struct stat& st, int dirFd)
{
    const uid_t me = ::geteuid();
    struct stat folder {};
    // Where the folder cannot be looked at, the rename itself will tell.
    return me != 0 && st.st_uid != me && ::fstat(dirFd, &folder) == 0 && (folder.st_mode & S_ISVTX)
        && folder.st_uid != me;
}

} // namespace

bool AtomicFileWriter::open(const QString& path, ErrorInfo* error)
{
    abandon();
    path_ = path;
    // A link is followed: the file it points to is the one replaced.
    const QFileInfo target = replacedFile(path);
    native_ = QFile::encodeName(target.absoluteFilePath());
    mode_t mode = newFileMode();
    struct stat st {};
    if (const int refused = refusedTarget(native_, &st); refused != 0)
        return zFailWithErrno(refused, path, error);
    const bool replacing = st.st_mode != 0;
    if (replacing)
        mode = st.st_mode & 07777;

    dir_ = QFile::encodeName(target.absolutePath());
    prefix_ = tempPrefix(target.fileName());
    dirFd_ = ::open(dir_.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (dirFd_ < 0)
        return zFailWithErrno(errno, path, error);
    letGoOfMovedVersions();
    removeStaleTempFiles(dir_, dirFd_, prefix_);

    // The file has no name while it is written, so that a save killed on
    // the way leaves nothing behind; it is named only for the rename.
    fd_ = createUnnamedTemp(dir_, mode);
    if (fd_ < 0)
        fd_ = createNamedTemp(dir_, dirFd_, prefix_, &tmp_);
    if (fd_ < 0) {
        const int e = errno;
        abandon();
        if (e == EACCES || e == EPERM)
            return failFolder(e, path, false, error);
        return zFailWithErrno(e, path, error);
    }
    // A sticky folder lets only the file's owner, the folder's owner or root
    // replace a file there: that refusal is told before any other, as no
    // mode of the file would change it.
    if (replacing && othersFileInStickyFolder(st, dirFd_)) {
        abandon();
        return failFolder(EPERM, path, true, error);
    }
    // The replaced file keeps its owner and group where the saver may give
    // them to it. Where it cannot, the save goes on only where every other
    // user gets exactly what the replaced file gave (saveaccess.h): the new
    // file gets the mode and access list (ACL) made for that. Else the
    // replaced file's mode and list go to the new file as they are. Nothing
    // is taken at its word: an owner or group this process cannot name (a
    // sandbox), a FUSE file system (whose program may apply the mode alone).
    QByteArray acl;
    struct stat made {};
    std::optional<AccessAcl> list;
    ListsApplied lists = ListsApplied::Yes;
    SaveAccessDecision access;
    const auto refuseForAccess = [&](const SaveAccessDecision& refusal) {
        abandon();
        // The file named is the one replaced (a link's target).
        return failExplained(EPERM, path,
                             accessLossExplanation(target.absoluteFilePath(), refusal, accessStatusOf(st),
                                                   accessStatusOf(made), ::geteuid()),
                             error);
    };
    if (replacing) {
        if (ownerUnnameable(st.st_uid) || groupUnnameable(st.st_gid))
            return refuseForAccess(refusedFor(AccessLossCause::Unnameable));
        struct statfs fs {};
        bool listsKept = true;
        if (::fstatfs(fd_, &fs) != 0 || !readAccessAcl(native_, &acl, &listsKept) || ::fstat(fd_, &made) != 0)
            return fail(errno, error);
        if (fs.f_type == kFuseSuperMagic)
            lists = ListsApplied::Fuse;
        else if (!listsKept)
            lists = ListsApplied::No;
        if (!keepOwnerAndGroup(fd_, st, &made)) {
            if (errno == EINVAL)
                return refuseForAccess(refusedFor(AccessLossCause::Unnameable));
            return fail(errno, error);
        }
        list = accessAclOf(acl);
        access = whoWouldLoseAccess(accessStatusOf(st), accessStatusOf(made), list, systemUserFacts(), lists);
        if (access.refused())
            return refuseForAccess(access);
        const bool changed = made.st_uid != st.st_uid || made.st_gid != st.st_gid;
        if (changed) {
            mode = access.mode;
            acl = access.newList ? accessAclBytes(*access.newList) : QByteArray();
        }
    }
    // Set after the owner and group, whose change may clear some of its bits;
    // the access list after the mode (see carryAccessAcl).
    if (::fchmod(fd_, mode) != 0)
        return fail(errno, error);
    if (replacing && !carryAccessAcl(fd_, acl)) {
        const int e = errno;
        const int entries = int((acl.size() - 4) / 8);
        // A file system that takes no list (EOPNOTSUPP, which is ENOTSUP
        // here) keeps none on the replaced file either: the mode alone must
        // do, which it does not where a list was needed.
        if (e == EOPNOTSUPP && access.newList)
            return refuseForAccess(whoWouldLoseAccess(accessStatusOf(st), accessStatusOf(made), list,
                                                      systemUserFacts(), ListsApplied::No));
        if (e == EINVAL)
            return refuseForAccess(refusedFor(AccessLossCause::Unnameable));
        // A list too big for the file system: E2BIG, or ENOSPC where the
        // disk has room (ext4 holds a list in one block).
        struct statvfs room {};
        if (e == E2BIG || (e == ENOSPC && ::fstatvfs(fd_, &room) == 0 && room.f_bavail > 0))
            return refuseForAccess(refusedFor(AccessLossCause::ListTooBig, entries));
        if (e == ENOSPC)
            return fail(e, error);
        return refuseForAccess(refusedFor(AccessLossCause::ListRefused, entries, e));
    }
    return true;
}

bool AtomicFileWriter::writeOut(const char* p, qsizetype n, ErrorInfo* error)
{
    while (n > 0) {
        const ssize_t done = doWrite(fd_, p, static_cast<size_t>(std::min<qsizetype>(n, kWriteChunk)));
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno, error);
        }
        if (done == 0) // no progress: the device takes nothing more
            return fail(ENOSPC, error);
        p += done;
        n -= done;
        inFile_ += done;
    }
    // The disk takes the file as it is written: its writing is started a
    // chunk or more at a time, and what was written more than a few chunks
    // ago is waited for, so that the sync of the commit waits for those few
    // chunks at most, whatever the size of the file. (Less than a chunk is
    // left to the next write or the commit's sync: a small file written
    // whole costs no call more than the sync.) A chunk the disk failed to
    // write is answered by the call that waits for it, and by that call
    // alone: the system reports a failed write once for the open file, and
    // the sync of the commit would then answer success. So every answer
    // counts here. A system without the call (ENOSYS) leaves all of it to
    // that sync.
    if (inFile_ - started_ >= kWriteChunk) {
        if (doSyncRange(fd_, started_, inFile_ - started_, SYNC_FILE_RANGE_WRITE) != 0 && errno != ENOSYS)
            return fail(errno, error);
        started_ = inFile_;
    }
    const qint64 lagging = inFile_ - kWritebackLag * kWriteChunk;
    if (lagging > waited_) {
        if (doSyncRange(fd_, waited_, lagging - waited_,
                        SYNC_FILE_RANGE_WAIT_BEFORE | SYNC_FILE_RANGE_WRITE | SYNC_FILE_RANGE_WAIT_AFTER)
                != 0
            && errno != ENOSYS)
            return fail(errno, error);
        waited_ = lagging;
    }
    return true;
}

bool AtomicFileWriter::write(const char* data, qsizetype n, ErrorInfo* error)
{
    if (fd_ < 0)
        return zFailWithErrno(EBADF, path_, error);
    if (buffer_.size() + n < kWriteChunk) {
        buffer_.append(data, n);
        written_ += n;
        return true;
    }
    return writeDirect(data, n, error);
}

bool AtomicFileWriter::writeDirect(const char* data, qsizetype n, ErrorInfo* error)
{
    if (fd_ < 0)
        return zFailWithErrno(EBADF, path_, error);
    if (!flush(error) || !writeOut(data, n, error))
        return false;
    written_ += n;
    return true;
}

bool AtomicFileWriter::flush(ErrorInfo* error)
{
    if (buffer_.isEmpty())
        return true;
    if (!writeOut(buffer_.constData(), buffer_.size(), error))
        return false;
    buffer_.resize(0);
    return true;
}

bool AtomicFileWriter::overwrite(qint64 offset, const char* data, qsizetype n, ErrorInfo* error)
{
    if (fd_ < 0)
        return zFailWithErrno(EBADF, path_, error);
    if (offset < 0 || n < 0 || offset + n > written_)
        return fail(EINVAL, error);
    // The part still in the buffer is changed there, the rest in the file.
    const qint64 inFile = written_ - buffer_.size();
    for (qsizetype k = 0; k < n; ++k)
        if (offset + k >= inFile)
            buffer_[static_cast<qsizetype>(offset + k - inFile)] = data[k];
    qsizetype left = static_cast<qsizetype>(std::clamp<qint64>(inFile - offset, 0, n));
    while (left > 0) {
        const ssize_t done = ::pwrite(fd_, data, static_cast<size_t>(left), offset);
        if (done < 0) {
            if (errno == EINTR)
                continue;
            return fail(errno, error);
        }
        if (done == 0)
            return fail(ENOSPC, error);
        data += done;
        offset += done;
        left -= done;
    }
    return true;
}

bool AtomicFileWriter::commit(ErrorInfo* error, int* keptLock, const std::function<bool()>& lastCheck)
{
    if (keptLock)
        *keptLock = -1;
    if (fd_ < 0)
        return zFailWithErrno(EBADF, path_, error);
    if (!flush(error))
        return false;
    // Space the file system only promised shows up missing here.
    if (doSync(fd_) != 0)
        return fail(errno, error);
    if (lastCheck && !lastCheck()) {
        abandon();
        return false;
    }
    // The target is looked at again: a file written a piece at a time may
    // have been made read-only (or replaced by a folder) meanwhile.
    struct stat st {};
    if (const int refused = refusedTarget(native_, &st); refused != 0)
        return fail(refused, error);
    if (tmp_.isEmpty() && !nameUnnamedTemp(fd_, dirFd_, prefix_, &tmp_)) {
        const int e = errno;
        tmp_.clear();
        return fail(e, error);
    }
    // The rename reaches the disk with the folder, which is synced after
    // it. The folder is opened for that first, so that a failure to open it
    // leaves the target as it is. A folder this user may write but not read
    // (mode 0300) cannot be opened for a sync: there the rename reaches the
    // disk when the file system writes the folder out.
    folderFd_ = ::open(dir_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd_ < 0 && errno != EACCES)
        return fail(errno, error);
    // Holds the lock from the close until the rename.
    lockFd_ = ::fcntl(fd_, F_DUPFD_CLOEXEC, 0);
    if (lockFd_ < 0)
        return fail(errno, error);
    const int closed = doClose(fd_);
    fd_ = -1;
    if (closed != 0)
        return fail(errno, error);
    // The caller's empty stand-in is no previous version (undoPutInPlace).
    struct stat standIn {};
    replacingStandIn_ = st.st_mode != 0 && st.st_size == 0 && standInFd_ >= 0 && ::fstat(standInFd_, &standIn) == 0
        && zSameFile(standIn, st);
    const bool placed = putInPlace(st.st_mode != 0, error);
    // The lock is still held where the target holds the new file, also
    // where the disk did not confirm it (savedUnconfirmed).
    if (keptLock)
        *keptLock = std::exchange(lockFd_, -1);
    abandon(); // closes what is left; nothing to remove
    return placed;
}

// Gives the complete temporary file the target's name and syncs the folder.
// A target that exists is exchanged with the new file rather than replaced,
// so that it is still at hand until the folder's sync has answered. Where
// the file system cannot exchange two files, the target gets a second name
// first (one of the writer's temporary names), where the file system allows
// one, and the new file is renamed over it. Where the folder's sync fails
// (the rename may not be on the disk), the save is taken back
// (undoPutInPlace).
bool AtomicFileWriter::putInPlace(bool replacing, ErrorInfo* error)
{
    bool exchanged = false;
    int renamed = -1;
    int e = 0;
    if (replacing) {
        renamed = doRename(dirFd_, tmp_.constData(), AT_FDCWD, native_.constData(), RENAME_EXCHANGE);
        exchanged = renamed == 0;
        e = errno;
    }
    // The replaced file's second name, and whether the rename takes the
    // replaced file away for good (a file system without second names).
    QByteArray previous;
    bool previousLost = false;
    // ENOENT: the target went meanwhile, and the file is simply renamed.
    if (!exchanged && (!replacing || renameFlagsUnsupported(e) || e == ENOENT)) {
        if (replacing && e != ENOENT)
            previousLost = !linkUnderTempName(native_.constData(), 0, dirFd_, prefix_, &previous);
        renamed = doRename(dirFd_, tmp_.constData(), AT_FDCWD, native_.constData(), 0);
        e = errno;
    }
    if (renamed != 0) {
        if (!previous.isEmpty())
            ::unlinkat(dirFd_, previous.constData(), 0);
        // A sticky folder lets only a file's owner (or the folder's) replace it.
        struct stat folder {};
        const bool sticky = ::fstat(dirFd_, &folder) == 0 && (folder.st_mode & S_ISVTX);
        abandon();
        if (replacing && (e == EPERM || e == EACCES) && sticky)
            return failFolder(e, path_, true, error);
        return zFailWithErrno(e, path_, error);
    }
    // tmp_ names the replaced file now where the two were exchanged, and
    // nothing where the new file was renamed.
    if (!exchanged)
        tmp_.clear();
    int synced = 0;
    if (folderFd_ >= 0) {
        // A file system that cannot sync a folder answers EINVAL: it has
        // nothing it could fail to write.
        if (doSync(folderFd_) != 0 && errno != EINVAL)
            synced = errno;
        const int closed = doClose(std::exchange(folderFd_, -1));
        if (closed != 0 && synced == 0)
            synced = errno;
    }
    if (synced != 0)
        return undoPutInPlace(synced, exchanged, previous, previousLost, error);
    // The replaced file goes: by abandon() where it was exchanged, here by
    // its second name. A second name whose removal fails carries the
    // writer's marker, and a later save of the target sweeps it.
    if (!previous.isEmpty())
        ::unlinkat(dirFd_, previous.constData(), 0);
    return true;
}

namespace {

// How a previous version kept under the writer's temporary name is kept
// from the sweeps: by its mark, by this program's hold (until it ends), or
// not at all (the next save's sweep would take it).
enum class KeptAs { Marked, Held, Unprotected };

// What the saver is told where the file at file holds the new version but
// the disk did not confirm the folder's change (errnum): where the previous
// version is kept (kept, a path; how, where it keeps a temporary name, so
// that a later save may take it for a leftover), or that it could not be
// kept (lost); a file that was not there before has neither.
QString unconfirmedExplanation(const QString& file, int errnum, const QString& kept, KeptAs how, bool lost)
{
    const QFileInfo saved(file);
    QString text = QLatin1Char('\'') + saved.fileName() + QStringLiteral("' in '")
        + QDir::toNativeSeparators(saved.absolutePath())
        + QStringLiteral("' holds the new version, but the disk did not confirm that it was written (")
        + errorDescription(zErrorNumberFromErrno(errnum))
        + QStringLiteral("): it may be lost if the computer stops before the disk has written it.");
    if (!kept.isEmpty()) {
        text += QStringLiteral(" The previous version is kept as '") + QDir::toNativeSeparators(kept);
        switch (how) {
        case KeptAs::Marked: text += QStringLiteral("'."); break;
        case KeptAs::Held:
            text += QStringLiteral("', under a temporary file's name: move it elsewhere before you quit the "
                                   "program, as a save after that would remove it.");
            break;
        case KeptAs::Unprotected:
            text += QStringLiteral("', under a temporary file's name: move it elsewhere now, as the next save "
                                   "would remove it.");
            break;
        }
    } else if (lost) {
        text += QStringLiteral(" The previous version could not be kept.");
    }
    return text;
}

} // namespace

// The folder's sync failed after the new file took the target's name (the
// rename may not be on the disk), and the save is taken back: the target
// gets back the replaced file (exchanged back, or renamed back from its
// second name), or the new file is removed where there was none, and the
// save fails with the sync's error, the target as it was. Where that cannot
// be done, the target holds the new file: the answer says that it does and
// that the disk did not confirm it (savedUnconfirmed), and the replaced file
// is kept under a name of its own, never removed; the caller's empty
// stand-in (setStandIn) goes instead, as no file was there before it.
bool AtomicFileWriter::undoPutInPlace(int errnum, bool exchanged, const QByteArray& previous, bool previousLost,
                                      ErrorInfo* error)
{
    QByteArray kept;
    // The caller's empty stand-in (setStandIn) is no previous version: it
    // goes rather than being kept, and the message names none.
    if (exchanged) {
        // Back: the target's name to the old file, tmp_ to the new one,
        // which abandon() removes.
        if (doRename(dirFd_, tmp_.constData(), AT_FDCWD, native_.constData(), RENAME_EXCHANGE) == 0)
            return fail(errnum, error);
        // (The stand-in keeps tmp_, which abandon() removes.)
        if (!replacingStandIn_)
            kept = keepPrevious(std::exchange(tmp_, QByteArray()));
    } else if (!previous.isEmpty()) {
        if (doRename(dirFd_, previous.constData(), AT_FDCWD, native_.constData(), 0) == 0)
            return fail(errnum, error);
        if (replacingStandIn_)
            ::unlinkat(dirFd_, previous.constData(), 0);
        else
            kept = keepPrevious(previous);
    } else if (!previousLost || replacingStandIn_) {
        // There was no file: the new one is removed where it is still this
        // save's file (another one there now is not this save's to answer).
        struct stat made {};
        struct stat named {};
        const bool ours = ::fstat(lockFd_, &made) == 0
            && ::fstatat(AT_FDCWD, native_.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0
            && zSameFile(made, named);
        if (!ours || doUnlink(AT_FDCWD, native_.constData(), 0) == 0)
            return fail(errnum, error);
    }
    // Under the writer's temporary name where every move was refused: marked
    // so that no save's sweep removes it.
    const bool keptMarked = kept.isEmpty() || !isTempName(kept.constData(), prefix_) || markKept(dir_, kept);
    const bool keptHeld = !keptMarked && holdKept(dirFd_, dir_, kept, callersLockFd_);
    const QString keptPath
        = kept.isEmpty() ? QString() : QDir(QFile::decodeName(dir_)).filePath(QFile::decodeName(kept));
    // The rest is closed by the caller (commit), which may keep the lock on
    // the new file.
    zFailWithErrno(errnum, path_, error);
    if (error) {
        error->savedUnconfirmed = true;
        error->explanation
            = unconfirmedExplanation(QFile::decodeName(native_), errnum, keptPath,
                                     keptMarked ? KeptAs::Marked : keptHeld ? KeptAs::Held : KeptAs::Unprotected,
                                     previousLost && !replacingStandIn_);
    }
    return false;
}

// Moves the replaced file, at name in the folder, to a name of its own
// beside the target that no save removes: "<target>.korvath-previous", or
// "-2", "-3", ... after it, the first that is free (nothing is replaced;
// however many earlier versions are kept there). The name it has
// afterwards: name itself where every move was refused.
QByteArray AtomicFileWriter::keepPrevious(const QByteArray& name)
{
    const QByteArray base = native_.mid(native_.lastIndexOf('/') + 1);
    // Each number passed over is a file in the folder.
    for (qint64 k = 1; k <= std::numeric_limits<int>::max(); ++k) {
        const QByteArray suffix = ".korvath-previous" + (k == 1 ? QByteArray() : '-' + QByteArray::number(k));
        const QByteArray kept = zCutAtCharacter(base, kMaxNameBytes - suffix.size()) + suffix;
        if (doRename(dirFd_, name.constData(), dirFd_, kept.constData(), RENAME_NOREPLACE) == 0)
            return kept;
        if (errno == EEXIST)
            continue;
        if (!renameFlagsUnsupported(errno))
            break;
        // A file system that cannot refuse to replace a file: a second name
        // replaces nothing, and the first goes after it. (Where its removal
        // fails, the file has both.)
        if (doLink(dirFd_, name.constData(), dirFd_, kept.constData(), 0) == 0) {
            ::unlinkat(dirFd_, name.constData(), 0);
            return kept;
        }
        if (errno != EEXIST)
            break;
    }
    return name;
}

bool zWriteFileAtomically(const QString& path, const QByteArray& bytes, ErrorInfo* error, int* keptLock, int standIn,
                          int callersLock)
{
    if (keptLock)
        *keptLock = -1;
    // The bytes go to the file as they are, without a copy into the
    // writer's buffer.
    AtomicFileWriter writer;
    writer.setStandIn(standIn);
    writer.setCallersLock(callersLock);
    return writer.open(path, error) && writer.writeDirect(bytes.constData(), bytes.size(), error)
        && writer.commit(error, keptLock);
}

bool zCheckFileCanBeWritten(const QString& path, ErrorInfo* error)
{
    // The writer's own opening decides what it decides at a save (the
    // folder, a sticky folder, the file, the group); its file is unnamed or
    // removed at once.
    AtomicFileWriter probe;
    return probe.open(path, error);
}

} // namespace korvath
