/*
 * Implements the shared test helpers: scoped objects that replace a piece of process-wide state
 * for a test's lifetime and put it back in their destructors, plus a few free functions. The three
 * disk scopes each build a FileWriteOps whose lambdas take the place of the file writer's write,
 * sync, rename, link or related calls; they install it with setFileWriteOps, and each destructor
 * installs an empty set. runInChild forks, runs work in the child (as another user when root) and
 * returns its bytes through a pipe; asNobody builds on it.
 */
#include "test_support.h"

#include "core/fileio.h"
#include "core/globals.h"
#include "core/userfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>

namespace korvath::test {

UserPrompt::Answer FakePrompt::message(Icon icon, const QString& title, const QString& text, Buttons buttons)
{
    // atStake is taken from zWorkAtStake() at the moment the message is shown, not later.
    shown.push_back({icon, title, text, buttons, zWorkAtStake()});
    // Queued answers are used first, in order; with the queue empty, YesNo and YesNoCancel get Yes
    // and every other button set gets Ok.
    if (!answers.empty()) {
        Answer a = answers.front();
        answers.pop_front();
        return a;
    }
    return (buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel) ? Answer::Yes : Answer::Ok;
}

ScratchProgramDir::ScratchProgramDir() { setProgramDir(dir_.path()); }
// An empty string is set on destruction, so no program dir outlives the temporary directory.
ScratchProgramDir::~ScratchProgramDir() { setProgramDir(QString()); }

QString ScratchProgramDir::file(const QString& name) const { return QDir(dir_.path()).filePath(name); }

void ScratchProgramDir::write(const QString& name, const QByteArray& data) const
{
    QFile f(file(name));
    // If the file cannot be opened, the data is dropped without any report.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(data);
}

QString outputDir(const QString& name)
{
    // The fallback is the build tree path compiled in as KORVATH_BUILD_DIR.
    const QString root = qEnvironmentVariable("KORVATH_TEST_OUTPUT_DIR", QStringLiteral(KORVATH_BUILD_DIR));
    const QString dir = QDir(root).filePath(name);
    QDir().mkpath(dir);
    return dir;
}

ScopedFullDisk::ScopedFullDisk(qint64 room, Mode mode) : room_(room)
{
    FileWriteOps ops;
    // With room 10 and a 16-byte write: NoSpace refuses it with ENOSPC; ShortFlush cuts take to
    // 10, stores 10 and leaves room 0, so the next write gets ENOSPC; SyncFails skips these checks
    // and writes all 16.
    ops.write = [this, mode](int fd, const char* data, size_t n) -> ssize_t {
        qint64 take = static_cast<qint64>(n);
        if (mode != Mode::SyncFails) {
            if (room_ <= 0) {
                errno = ENOSPC;
                return -1;
            }
            if (mode == Mode::NoSpace && take > room_) {
                errno = ENOSPC;
                return -1;
            }
            take = std::min(take, room_);
        }
        // The real write may store fewer bytes than asked, so only what it reports stored is
        // counted in written_ and taken from room_.
        const ssize_t done = ::write(fd, data, static_cast<size_t>(take));
        if (done > 0) {
            written_ += done;
            room_ -= done;
        }
        return done;
    };
    if (mode == Mode::SyncFails)
        ops.sync = [](int) {
            errno = ENOSPC;
            return -1;
        };
    setFileWriteOps(std::move(ops));
}

ScopedFullDisk::~ScopedFullDisk() { setFileWriteOps({}); }

ScopedDiskError::ScopedDiskError(Mode mode)
{
    FileWriteOps ops;
    // One shared failing body, reporting EIO, so both modes fail alike.
    const auto fails = [] {
        errno = EIO;
        return -1;
    };
    // Only one call is replaced: write for WriteFails, sync otherwise.
    if (mode == Mode::WriteFails)
        ops.write = [fails](int, const char*, size_t) -> ssize_t { return fails(); };
    else
        ops.sync = [fails](int) { return fails(); };
    setFileWriteOps(std::move(ops));
}

ScopedDiskError::~ScopedDiskError() { setFileWriteOps({}); }

ScopedUnconfirmedSaves::ScopedUnconfirmedSaves(bool exchange, bool links, bool keptUnderTemporaryName)
{
    FileWriteOps ops;
    // Only syncs of a directory fail, while file syncs go through to fsync. A failure arms
    // syncFailed_ for the next rename.
    ops.sync = [this](int fd) {
        struct stat st {};
        if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
            syncFailed_ = true;
            ++faults_;
            errno = EIO;
            return -1;
        }
        return ::fsync(fd);
    };
    ops.rename = [this, exchange, keptUnderTemporaryName](int fromDir, const char* from, int toDir, const char* to,
                                                          unsigned int flags) {
        // Without exchange support, an exchanging rename gets EINVAL.
        if (flags == RENAME_EXCHANGE && !exchange) {
            errno = EINVAL;
            return -1;
        }
        if (flags == RENAME_NOREPLACE && keptUnderTemporaryName) {
            errno = EPERM;
            return -1;
        }
        // std::exchange reads and clears the flag, so one failed folder sync refuses exactly one
        // later rename that is not NOREPLACE. After that, renames work again.
        if (flags != RENAME_NOREPLACE && std::exchange(syncFailed_, false)) {
            errno = EPERM;
            return -1;
        }
        // Plain renames (flags 0) use renameat, and the others use renameat2 with the flags.
        return flags == 0 ? ::renameat(fromDir, from, toDir, to) : ::renameat2(fromDir, from, toDir, to, flags);
    };
    // Without links, both the hard link and the unnamed temporary file are refused.
    if (!links) {
        ops.link = [](int, const char*, int, const char*, int) {
            errno = EPERM;
            return -1;
        };
        ops.openUnnamed = [](const char*, int, mode_t) {
            errno = EOPNOTSUPP;
            return -1;
        };
    }
    if (keptUnderTemporaryName)
        ops.setAttribute = [](const char*, const char*, const void*, size_t, int) {
            errno = ENOTSUP;
            return -1;
        };
    setFileWriteOps(std::move(ops));
}

ScopedUnconfirmedSaves::~ScopedUnconfirmedSaves() { setFileWriteOps({}); }

// The program log points into the temporary directory until the destructor clears gLogFile().
ScopedLog::ScopedLog() { gLogFile() = path(); }
ScopedLog::~ScopedLog() { gLogFile().clear(); }
QString ScopedLog::path() const { return QDir(dir_.path()).filePath(QStringLiteral("Korvath.Log")); }

QString ScopedLog::text() const
{
    QFile f(path());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

bool writeSparseFile(const QString& path, const QByteArray& head, qint64 size)
{
    QFile f(path);
    // Each step runs only if the one before succeeded. Resizing past the head extends the file
    // without writing the rest.
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(head) == head.size() && f.resize(size);
}

qint64 bytesReadSoFar()
{
    QFile io(QStringLiteral("/proc/self/io"));
    if (!io.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = io.readAll();
    // For "rchar: 12345\n", the number starts 7 characters after the label and runs up to the
    // newline. Text that is not a number gives 0.
    const qsizetype at = text.indexOf("rchar: ");
    return at < 0 ? -1 : text.mid(at + 7, text.indexOf('\n', at) - at - 7).toLongLong();
}

void ensureCoreApp()
{
    // The statics keep argc and argv alive as long as the application object, which is never
    // deleted.
    if (!QCoreApplication::instance()) {
        static int argc = 1;
        static char name[] = "korvath-tests";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

// Whether each variable was set is recorded apart from its value, so an unset variable can be told
// from an empty one.
UserFoldersScope::UserFoldersScope()
    : state_(qgetenv("XDG_STATE_HOME")), data_(qgetenv("XDG_DATA_HOME")), hadState_(qEnvironmentVariableIsSet("XDG_STATE_HOME")),
      hadData_(qEnvironmentVariableIsSet("XDG_DATA_HOME"))
{
    qputenv("XDG_STATE_HOME", QFile::encodeName(QDir(dir_.path()).filePath(QStringLiteral("state"))));
    qputenv("XDG_DATA_HOME", QFile::encodeName(QDir(dir_.path()).filePath(QStringLiteral("data"))));
}

UserFoldersScope::~UserFoldersScope()
{
    // A variable that was unset before is unset again, not set to empty.
    const auto restore = [](const char* name, bool had, const QByteArray& value) {
        if (had)
            qputenv(name, value);
        else
            qunsetenv(name);
    };
    restore("XDG_STATE_HOME", hadState_, state_);
    restore("XDG_DATA_HOME", hadData_, data_);
}

QString UserFoldersScope::stateFolder() const
{
    // The program's folder sits under the "state" subfolder that XDG_STATE_HOME names.
    return QDir(dir_.path()).filePath(QStringLiteral("state/") + QLatin1String(kUserFolderName));
}

QString UserFoldersScope::dataFolder() const
{
    return QDir(dir_.path()).filePath(QStringLiteral("data/") + QLatin1String(kUserFolderName));
}

// made_ records whether chmod succeeded. Only then does the destructor restore owner access, as
// 0700 rather than the earlier mode.
ReadOnlyFolderScope::ReadOnlyFolderScope(const QString& path)
    : path_(path), made_(::chmod(QFile::encodeName(path).constData(), 0555) == 0)
{
}

ReadOnlyFolderScope::~ReadOnlyFolderScope()
{
    if (made_)
        ::chmod(QFile::encodeName(path_).constData(), 0700);
}

QByteArray runInChild(const std::optional<TestUser>& user, const std::function<QByteArray()>& work)
{
    int results[2];
    if (::pipe(results) != 0)
        return "!no pipe";
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(results[0]);
        ::close(results[1]);
        return "!no child";
    }
    if (child == 0) {
        ::close(results[0]);
        // Groups and gid are set before uid because, once the uid changes, root's right to change
        // them is gone. Any failure ends the child with 100.
        if (user && ::geteuid() == 0
            && (::setgroups(user->groups.size(), user->groups.data()) != 0 || ::setgid(user->primary) != 0
                || ::setuid(user->uid) != 0
                // The child's own /proc files (what it has read) stay its own.
                || ::prctl(PR_SET_DUMPABLE, 1) != 0))
            ::_exit(100);
        // The loop resends the rest after partial writes. A failed write ends the child with 101.
        const QByteArray out = work();
        qsizetype sent = 0;
        while (sent < out.size()) {
            const ssize_t n = ::write(results[1], out.constData() + sent, static_cast<size_t>(out.size() - sent));
            if (n <= 0)
                ::_exit(101);
            sent += n;
        }
        ::_exit(0);
    }
    ::close(results[1]);
    QByteArray got;
    char b[4096];
    // Reads until EOF, which comes only when the child's write end closes. The parent closed its
    // own copy first so EOF can arrive.
    for (ssize_t n; (n = ::read(results[0], b, sizeof b)) > 0;)
        got.append(b, n);
    ::close(results[0]);
    int status = 0;
    // Exit codes 100 and 101, a signal (such as the alarm in asNobody) or a failed waitpid all
    // become this "!" answer.
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "!the child did not end well";
    return got;
}

std::string asNobody(const std::function<std::string()>& check)
{
    // A process that is not root cannot switch users, so the check runs in this process.
    if (::geteuid() != 0)
        return check();
    const passwd* nobody = ::getpwnam("nobody");
    if (!nobody)
        return "could not become nobody";
    // No further groups are passed, so setgroups clears them. The 30 s alarm kills a check that
    // hangs, and runInChild then reports that the child did not end well.
    const QByteArray found = runInChild(TestUser{nobody->pw_uid, nobody->pw_gid, {}}, [&check] {
        ::alarm(30);
        const std::string answer = check();
        return QByteArray(answer.data(), static_cast<qsizetype>(answer.size()));
    });
    return found.toStdString();
}

} // namespace korvath::test
