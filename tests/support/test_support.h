#pragma once
// Helpers shared by the tests: a scripted prompt and a scratch program dir.
#include "core/prompt.h"

#include <QByteArray>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace korvath::test {

// A time limit in milliseconds for the build at hand: the address and
// undefined behaviour sanitizers make code several times slower, so a limit
// meant for the normal build is stretched there.
constexpr qint64 timeLimitMs(qint64 normalBuild)
{
#if defined(__SANITIZE_ADDRESS__)
    return normalBuild * 5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
    return normalBuild * 5;
#else
    return normalBuild;
#endif
#else
    return normalBuild;
#endif
}

// Records every message and answers from a queue (default: first button).
class FakePrompt : public UserPrompt {
public:
    struct Shown {
        Icon icon;
        QString title;
        QString text;
        Buttons buttons;
        bool atStake; // asked as one whose answer can discard or replace work (WorkAtStake)
    };
    std::vector<Shown> shown;
    std::deque<Answer> answers;
    int beeps = 0;

    Answer message(Icon icon, const QString& title, const QString& text, Buttons buttons) override;
    void beep() override { ++beeps; }
};

// Installs a FakePrompt for the test's lifetime.
class PromptScope {
public:
    PromptScope() : scope_(&fake) {}
    FakePrompt fake;
private:
    ScopedPrompt scope_;
};

// A temporary program directory, set as the program dir for its lifetime.
class ScratchProgramDir {
public:
    ScratchProgramDir();
    ~ScratchProgramDir();
    QString path() const { return dir_.path(); }
    QString file(const QString& name) const;
    void write(const QString& name, const QByteArray& data) const;
private:
    QTemporaryDir dir_;
};

// The program's locale (QLocale's default) for the scope's lifetime.
class LocaleScope {
public:
    explicit LocaleScope(const QLocale& locale) { QLocale::setDefault(locale); }
    ~LocaleScope() { QLocale::setDefault(before_); }
    LocaleScope(const LocaleScope&) = delete;
    LocaleScope& operator=(const LocaleScope&) = delete;
private:
    QLocale before_;
};

// A disk with room for `room` more bytes, put under the one file writer
// for the object's lifetime. How it fails when the room runs out:
//   NoSpace     a write that does not fit answers -1, errno ENOSPC;
//   ShortFlush  the write that reaches the limit stores what fits and
//               answers the short count; the next one finds no room;
//   SyncFails   every write is taken; the sync to disk answers ENOSPC (a
//               file system that promised space it did not have).
class ScopedFullDisk {
public:
    enum class Mode { NoSpace, ShortFlush, SyncFails };
    explicit ScopedFullDisk(qint64 room, Mode mode = Mode::NoSpace);
    ~ScopedFullDisk();
    ScopedFullDisk(const ScopedFullDisk&) = delete;
    ScopedFullDisk& operator=(const ScopedFullDisk&) = delete;
    // Bytes the writer stored in total.
    qint64 written() const { return written_; }
private:
    qint64 room_;
    qint64 written_ = 0;
};

// A disk that reports an error (EIO) under the one file writer for the
// object's lifetime, as a failing disk does:
//   WriteFails  every write of the writer's file answers -1;
//   SyncFails   every write is taken; the sync to disk answers -1 (a part
//               the disk failed to write, seen when the file is synced).
class ScopedDiskError {
public:
    enum class Mode { WriteFails, SyncFails };
    explicit ScopedDiskError(Mode mode = Mode::WriteFails);
    ~ScopedDiskError();
    ScopedDiskError(const ScopedDiskError&) = delete;
    ScopedDiskError& operator=(const ScopedDiskError&) = delete;
};

// The writer's last steps for the saves made in the object's lifetime: the
// folder's sync fails (EIO) and the new file's way back out of the file's
// place is refused (EPERM, as where the new file was made immutable
// meanwhile), so that the file holds what was written, which the disk did
// not confirm ("Saved, not confirmed"); the previous version goes to a name
// of its own. The file system may be one that cannot exchange two files
// (exchange false: the writer gives the replaced file a second name
// first), or one without those second names as well (links false: no
// links, no unnamed temporary files). keptUnderTemporaryName: every move of
// the previous version to a name of its own is refused as well, and the
// file system takes no user attributes (as ramfs), so that the previous
// version keeps the writer's temporary name, unmarked.
class ScopedUnconfirmedSaves {
public:
    explicit ScopedUnconfirmedSaves(bool exchange = true, bool links = true, bool keptUnderTemporaryName = false);
    ~ScopedUnconfirmedSaves();
    ScopedUnconfirmedSaves(const ScopedUnconfirmedSaves&) = delete;
    ScopedUnconfirmedSaves& operator=(const ScopedUnconfirmedSaves&) = delete;
    // The folder syncs failed so far.
    int faults() const { return faults_; }
private:
    bool syncFailed_ = false;
    int faults_ = 0;
};

// A log of the test's own in a temporary folder, the program's log
// (gLogFile) for the object's lifetime.
class ScopedLog {
public:
    ScopedLog();
    ~ScopedLog();
    ScopedLog(const ScopedLog&) = delete;
    ScopedLog& operator=(const ScopedLog&) = delete;
    QString path() const;
    // What was written to it so far.
    QString text() const;
private:
    QTemporaryDir dir_;
};

// Writes head at the start of path and makes the file size bytes long
// without using disk space for the rest (a sparse file of zero bytes). False
// when the file system cannot.
bool writeSparseFile(const QString& path, const QByteArray& head, qint64 size);

// The bytes this process has read from files so far (the kernel's count of
// what read() calls returned, rchar in /proc/self/io; the read of that file
// itself counts too), or -1 where the system does not tell.
qint64 bytesReadSoFar();

// The folder <name> for what a test writes for people to look at (sheets,
// proof pictures), made if missing: under KORVATH_TEST_OUTPUT_DIR when that
// is set (scripts/run-suite.sh points it into the scratch folder of a run
// as another user, who cannot write the build tree), else in the build
// tree.
QString outputDir(const QString& name);

// The sample database the build made. Tests read this one, never the
// default database "Korvath.KRD" beside the program, which is the user's.
inline QString builtSampleDatabase() { return QStringLiteral(KORVATH_PROGRAM_DIR "/sample/Korvath.KRD"); }

// Points the user's state and data folders ($XDG_STATE_HOME, $XDG_DATA_HOME)
// at a temporary directory for the scope's lifetime, so that a program
// directory that cannot be written sends its log and default database there.
class UserFoldersScope {
public:
    UserFoldersScope();
    ~UserFoldersScope();
    UserFoldersScope(const UserFoldersScope&) = delete;
    UserFoldersScope& operator=(const UserFoldersScope&) = delete;
    QString path() const { return dir_.path(); }
    // The program's folders in them.
    QString stateFolder() const;
    QString dataFolder() const;
private:
    QTemporaryDir dir_;
    QByteArray state_, data_;
    bool hadState_, hadData_;
};

// Makes a folder read-only (mode 0555) for the scope's lifetime, and
// writable by its owner again afterwards, so that it can be removed.
class ReadOnlyFolderScope {
public:
    explicit ReadOnlyFolderScope(const QString& path);
    ~ReadOnlyFolderScope();
    ReadOnlyFolderScope(const ReadOnlyFolderScope&) = delete;
    ReadOnlyFolderScope& operator=(const ReadOnlyFolderScope&) = delete;
    bool made() const { return made_; }
private:
    QString path_;
    bool made_;
};

// Ensures a QCoreApplication exists for code that needs one.
void ensureCoreApp();

// The user a child runs as: its id, primary group and further groups.
struct TestUser {
    uid_t uid;
    gid_t primary;
    std::vector<gid_t> groups;
};

// A group and two of its members for the tests that root runs as other
// users (ids no account of the machine has).
// Runs work in a child process and answers what it returned. The child
// runs as user where one is given and this process is root (only root can
// become another user); otherwise as this process's own user. An answer
// starting with '!' says the child did not run or did not end.
QByteArray runInChild(const std::optional<TestUser>& user, const std::function<QByteArray()>& work);

// Runs check as the user nobody and answers what it answered (empty when it
// found nothing wrong). Run as root, check runs in a child process that has
// become nobody (it can then report only through its answer, and its time
// is limited to 30 s); run as anyone else, in place.
std::string asNobody(const std::function<std::string()>& check);

} // namespace korvath::test
