#include "core/fileerrors.h"
#include "core/fileio.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <optional>
#include <pwd.h>
#include <iostream>
#include <memory>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

using namespace korvath;
using namespace korvath::test;

namespace {

QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool writeTestFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

QStringList everyEntry(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

TEST(FileWriter, ReplacesTheFileKeepingItsPermissions)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    const QString path = dir.file(QStringLiteral("a.bin"));
    ErrorInfo e;
    ASSERT_TRUE(zWriteFileAtomically(path, "first", &e));
    EXPECT_EQ(readAll(path), QByteArray("first"));
    const auto mode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(path, mode));
    ASSERT_TRUE(zWriteFileAtomically(path, "second, longer", &e));
    EXPECT_EQ(readAll(path), QByteArray("second, longer"));
    const auto bits = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::WriteGroup
        | QFile::ExeGroup | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
    EXPECT_EQ(QFile::permissions(path) & bits, mode);
    ASSERT_TRUE(zWriteFileAtomically(path, QByteArray(), &e));
    EXPECT_EQ(QFileInfo(path).size(), 0);
    // A link is followed: the file it names is replaced, the link stays.
    const QString link = dir.file(QStringLiteral("link.bin"));
    ASSERT_TRUE(QFile::link(path, link));
    ASSERT_TRUE(zWriteFileAtomically(link, "through the link", &e));
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(path), QByteArray("through the link"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2);
}

// Written a piece at a time: whatever the pieces and the changes made to
// bytes already written, the file committed holds exactly the bytes of the
// model, the writer never holds more than one chunk, and until the commit
// the target stays as it was; a writer given up, or one whose disk fills,
// leaves the target byte-identical and nothing beside it.
TEST(FileWriter, APieceAtATimeWritesWhatTheModelHoldsAndNothingUntilTheCommit)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    const QString path = dir.file(QStringLiteral("pieces.bin"));
    const QByteArray before("the file as it was");
    QRandomGenerator random(20261215);
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE(round);
        dir.write(QStringLiteral("pieces.bin"), before);
        const int outcome = round % 3; // 0 commit, 1 given up, 2 the disk fills
        std::optional<ScopedFullDisk> full;
        QByteArray model;
        AtomicFileWriter w;
        ErrorInfo e;
        ASSERT_TRUE(w.open(path, &e)) << e.description.toStdString();
        if (outcome == 2)
            full.emplace(random.bounded(1, 3 * int(AtomicFileWriter::kWriteChunk)));
        bool failed = false;
        const int pieces = random.bounded(1, 40);
        for (int k = 0; k < pieces && !failed; ++k) {
            const qsizetype n = random.bounded(4) == 0 ? random.bounded(int(AtomicFileWriter::kWriteChunk) * 2)
                                                       : random.bounded(5000);
            QByteArray piece(n, Qt::Uninitialized);
            for (qsizetype i = 0; i < n; ++i)
                piece[i] = char(random.bounded(256));
            failed = !w.write(piece, &e);
            model += piece;
            if (!failed && !model.isEmpty() && random.bounded(3) == 0) {
                const qint64 at = random.bounded(model.size());
                const QByteArray change(qsizetype(std::min<qint64>(random.bounded(1, 9), model.size() - at)),
                                        char(random.bounded(256)));
                failed = !w.overwrite(at, change.constData(), change.size(), &e);
                model.replace(at, change.size(), change);
            }
            EXPECT_LE(w.buffered(), AtomicFileWriter::kWriteChunk);
            EXPECT_EQ(readAll(path), before) << "the target changed before the commit";
        }
        if (outcome == 1)
            w.abandon();
        else if (!failed)
            failed = !w.commit(&e);
        full.reset();
        if (outcome == 0) {
            ASSERT_FALSE(failed) << e.description.toStdString();
        }
        if (outcome == 2 && failed) {
            EXPECT_EQ(e.number, err::DiskFull);
        }
        if (outcome == 1 || failed)
            EXPECT_EQ(readAll(path), before);
        else
            EXPECT_TRUE(readAll(path) == model); // a disk with room enough
        EXPECT_EQ(everyEntry(dir.path()), QStringList{QStringLiteral("pieces.bin")});
    }
    // A target the user makes read-only while it is written is not
    // replaced at the commit.
    dir.write(QStringLiteral("pieces.bin"), before);
    AtomicFileWriter w;
    ErrorInfo e;
    ASSERT_TRUE(w.open(path, &e) && w.write(QByteArray("new"), &e));
    ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner));
    EXPECT_FALSE(w.commit(&e));
    EXPECT_EQ(e.number, err::PermissionDenied);
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(everyEntry(dir.path()), QStringList{QStringLiteral("pieces.bin")});
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

// A folder for files of several MiB that are written and synced many times:
// in memory (/dev/shm) where there is one, else in the temporary folder.
std::unique_ptr<QTemporaryDir> scratchForLargeFiles()
{
    const QFileInfo shm(QStringLiteral("/dev/shm"));
    auto dir = std::make_unique<QTemporaryDir>(shm.isDir() && shm.isWritable()
                                                   ? QStringLiteral("/dev/shm/korvath-writer-XXXXXX")
                                                   : QDir(QDir::tempPath()).filePath(QStringLiteral("korvath-writer-XXXXXX")));
    if (!dir->isValid())
        dir = std::make_unique<QTemporaryDir>();
    return dir;
}

// The disk fails to write one part of a save: a part whose write-back a
// wait answers for (the first wait, one in the middle, the last), the
// commit's sync, or the sync of the folder after the new file has the
// target's name. The system answers a failed write-back once for the open
// file, by the first call that waits for it: the fake disk fails that one
// call and lets every later one succeed, as the kernel does. Whatever the
// part, the size (below the writer's lag of 8 chunks, just past it, well
// past it), the way it is written (whole, a MiB at a time as the import
// writes, in uneven pieces) and the target (an old file, or none), the save
// fails with the platform's error naming the file, the old file is there
// byte for byte (or there is none), and nothing is left beside it; the
// folder's sync also on a file system that cannot exchange two files (the
// new file renamed over the old one, which a second name keeps).
TEST(FileWriter, AWriteTheDiskFailsIsNeverReportedSaved)
{
    ensureCoreApp();
    constexpr qsizetype kMiB = AtomicFileWriter::kWriteChunk;
    enum class Part { None, FirstWait, MiddleWait, LastWait, FileSync, FolderSync };
    enum class Way { Whole, MiBPieces, UnevenPieces };
    const char* const partNames[] = {"nothing", "the first wait", "a wait in the middle", "the last wait",
                                     "the commit's sync", "the folder's sync"};
    struct Disk {
        Part part = Part::None;
        int failingWait = -1;
        int errnum = EIO;
        int waits = 0;
        bool failed = false;
        bool exchanges = true;
    } disk;
    FileWriteOps ops;
    ops.syncRange = [&disk](int fd, off_t offset, off_t n, unsigned int flags) {
        if ((flags & SYNC_FILE_RANGE_WAIT_AFTER) && disk.waits++ == disk.failingWait) {
            disk.failed = true;
            errno = disk.errnum;
            return -1;
        }
        return ::sync_file_range(fd, offset, n, flags);
    };
    ops.sync = [&disk](int fd) {
        struct stat st {};
        const bool folder = ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode);
        if ((disk.part == Part::FileSync && !folder) || (disk.part == Part::FolderSync && folder)) {
            disk.failed = true;
            errno = disk.errnum;
            return -1;
        }
        return ::fsync(fd);
    };
    ops.rename = [&disk](int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
        if (flags != 0 && !disk.exchanges) {
            errno = EINVAL;
            return -1;
        }
        return flags == 0 ? ::renameat(fromDir, from, toDir, to) : ::renameat2(fromDir, from, toDir, to, flags);
    };
    setFileWriteOps(ops);
    struct Reset {
        ~Reset() { setFileWriteOps({}); }
    } reset;

    const std::unique_ptr<QTemporaryDir> dir = scratchForLargeFiles();
    const QString path = QDir(dir->path()).filePath(QStringLiteral("units.krd"));
    const QByteArray old("the database as it was");
    auto save = [&](const QByteArray& bytes, Way way, ErrorInfo* e) {
        if (way == Way::Whole)
            return zWriteFileAtomically(path, bytes, e);
        const qsizetype piece = way == Way::MiBPieces ? kMiB : 300001;
        AtomicFileWriter w;
        if (!w.open(path, e))
            return false;
        for (qsizetype at = 0; at < bytes.size(); at += piece)
            if (!w.write(bytes.constData() + at, std::min(piece, bytes.size() - at), e))
                return false;
        return w.commit(e);
    };
    for (const qsizetype size : {5 * kMiB + 3, 8 * kMiB + 1, 13 * kMiB + 7}) {
        QByteArray bytes(size, Qt::Uninitialized);
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = char(i * 7 + i / 4093);
        for (const Way way : {Way::Whole, Way::MiBPieces, Way::UnevenPieces}) {
            // The waits this save makes, counted on a disk that fails nothing.
            disk = {};
            QFile::remove(path);
            ErrorInfo e;
            ASSERT_TRUE(save(bytes, way, &e)) << e.description.toStdString();
            ASSERT_TRUE(readAll(path) == bytes);
            const int waits = disk.waits;
            EXPECT_EQ(waits > 0, size > 8 * kMiB) << "the writer waits for what lags 8 chunks behind";
            for (const Part part : {Part::FirstWait, Part::MiddleWait, Part::LastWait, Part::FileSync, Part::FolderSync}) {
                const bool aWait = part != Part::FileSync && part != Part::FolderSync;
                if (aWait && waits == 0)
                    continue; // a save that waits for nothing
                // An old file or none, on a file system that exchanges two
                // files or not (which matters after the rename alone).
                const std::pair<bool, bool> targets[] = {{true, true}, {false, true}, {true, false}, {false, false}};
                for (const auto& [replacing, exchanges] : targets) {
                    if (!exchanges && part != Part::FolderSync)
                        continue;
                    disk = {};
                    disk.exchanges = exchanges;
                    disk.part = part;
                    disk.failingWait = part == Part::FirstWait ? 0
                        : part == Part::MiddleWait           ? waits / 2
                        : part == Part::LastWait             ? waits - 1
                                                             : -1;
                    disk.errnum = (int(part) + int(way) + int(replacing)) % 2 ? EIO : ENOSPC;
                    SCOPED_TRACE(QStringLiteral("%1 bytes, written %2, %3 fails (%4), %5%6")
                                     .arg(size)
                                     .arg(way == Way::Whole ? "whole" : way == Way::MiBPieces ? "a MiB at a time" : "in uneven pieces")
                                     .arg(QLatin1String(partNames[int(part)]))
                                     .arg(disk.errnum == EIO ? "EIO" : "ENOSPC")
                                     .arg(replacing ? "an old file" : "a new file")
                                     .arg(exchanges ? "" : ", no exchange (EINVAL)")
                                     .toStdString());
                    QFile::remove(path);
                    if (replacing) {
                        ASSERT_TRUE(writeTestFile(path, old));
                    }
                    ErrorInfo failed;
                    EXPECT_FALSE(save(bytes, way, &failed)) << "reported saved";
                    EXPECT_TRUE(disk.failed) << "the disk was never asked";
                    EXPECT_EQ(failed.description, zFileErrorFromErrno(disk.errnum, path).description);
                    if (replacing) {
                        EXPECT_EQ(readAll(path), old);
                    }
                    EXPECT_EQ(everyEntry(dir->path()),
                              replacing ? QStringList{QStringLiteral("units.krd")} : QStringList{});
                }
            }
        }
    }
}

// The writer's last steps on a file system put in through its seams: one
// that exchanges two files or cannot (EINVAL, as a FAT or network file
// system answers), that gives a file a second name or cannot (EPERM); a
// folder whose sync fails; and, once it has failed, the calls that would
// take the save back refused (as where the folder, or only the new file,
// was made immutable meanwhile). Every other call is the system's.
struct LastSteps {
    bool exchanges = true;
    bool links = true;
    bool folderSyncFails = true;
    bool backRefused = false;    // the new file's move out of the target's place
    bool keepRefused = false;    // the previous version's move to a name of its own
    bool removalRefused = false; // the new file's removal, where there was no file
    bool markRefused = false;    // the kept version's mark (no user attributes)
    bool holdRefused = false;    // the kept version's hold (somebody else holds a lock on it)
    bool locksRefused = false;   // every lock, flock and record lock alike (ENOLCK: a lock service that is down)
    bool syncFailed = false;

    FileWriteOps ops()
    {
        FileWriteOps o;
        o.openUnnamed = [this](const char* dir, int flags, mode_t mode) {
            if (!links) {
                errno = EOPNOTSUPP;
                return -1;
            }
            return ::open(dir, flags, mode);
        };
        o.sync = [this](int fd) {
            struct stat st {};
            if (folderSyncFails && ::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
                syncFailed = true;
                errno = EIO;
                return -1;
            }
            return ::fsync(fd);
        };
        o.rename = [this](int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
            if (flags != 0 && !exchanges) {
                errno = EINVAL;
                return -1;
            }
            if (syncFailed && (flags == RENAME_NOREPLACE ? keepRefused : backRefused)) {
                errno = EPERM;
                return -1;
            }
            return flags == 0 ? ::renameat(fromDir, from, toDir, to) : ::renameat2(fromDir, from, toDir, to, flags);
        };
        o.link = [this](int fromDir, const char* from, int toDir, const char* to, int flags) {
            if (!links || (syncFailed && keepRefused)) {
                errno = EPERM;
                return -1;
            }
            return ::linkat(fromDir, from, toDir, to, flags);
        };
        o.unlink = [this](int dir, const char* name, int flags) {
            if (syncFailed && removalRefused) {
                errno = EPERM;
                return -1;
            }
            return ::unlinkat(dir, name, flags);
        };
        o.setAttribute = [this](const char* path, const char* name, const void* value, size_t size, int flags) {
            if (markRefused) {
                errno = ENOTSUP;
                return -1;
            }
            return ::lsetxattr(path, name, value, size, flags);
        };
        o.lock = [this](int fd, int operation) {
            if (locksRefused) {
                errno = ENOLCK;
                return -1;
            }
            // Only the hold of a kept version asks for a shared lock.
            if (holdRefused && (operation & LOCK_SH)) {
                errno = EWOULDBLOCK;
                return -1;
            }
            return ::flock(fd, operation);
        };
        o.recordLock = [this](int fd, int command, struct flock* lock) {
            if (locksRefused) {
                errno = ENOLCK;
                return -1;
            }
            return ::fcntl(fd, command, lock);
        };
        return o;
    }
};

// The folder's sync fails after the new file took the target's name. The
// writer takes the save back: the target is as it was (the old file, or no
// file) and the answer is the sync's error, nothing left beside it. Where
// the way back is refused, the target holds the new file, and the answer
// says exactly that (savedUnconfirmed, "Saved, not confirmed"), naming
// where the previous version is kept, which holds it byte for byte; only
// where the file system has no second names is it said that it could not
// be kept. No answer ever says "Not saved" while the target holds the new
// file, and no previous version is removed by a save not reported done.
TEST(FileWriter, AFolderSyncThatFailsLeavesEveryVersionAndTheAnswerSaysWhichTheFileHolds)
{
    ensureCoreApp();
    enum class Holds { AsItWas, TheNewFile };
    enum class Kept { Nowhere, ItsOwnName, ItsSecondName, TheTemporaryName, NotKept };
    struct Case {
        const char* what;
        bool exchanges;
        bool links;
        bool oldFile;
        bool backRefused;
        bool keepRefused;
        bool removalRefused;
        bool previousNameTaken; // a file of the user's holds the name the previous version would get
        Holds holds;
        Kept kept;
    };
    const Case cases[] = {
        {"exchanged, put back", true, true, true, false, false, false, false, Holds::AsItWas, Kept::Nowhere},
        {"exchanged, the exchange back refused", true, true, true, true, false, false, false, Holds::TheNewFile,
         Kept::ItsOwnName},
        {"exchanged, the exchange back refused, a file of the previous version's name there", true, true, true,
         true, false, false, true, Holds::TheNewFile, Kept::ItsSecondName},
        {"exchanged, the exchange back and every move refused", true, true, true, true, true, false, false,
         Holds::TheNewFile, Kept::TheTemporaryName},
        {"a new file, removed again", true, true, false, false, false, false, false, Holds::AsItWas, Kept::Nowhere},
        {"a new file, its removal refused", true, true, false, false, false, true, false, Holds::TheNewFile,
         Kept::Nowhere},
        {"no exchange (EINVAL), put back", false, true, true, false, false, false, false, Holds::AsItWas,
         Kept::Nowhere},
        {"no exchange (EINVAL), the rename back refused", false, true, true, true, false, false, false,
         Holds::TheNewFile, Kept::ItsOwnName},
        {"no exchange (EINVAL), the rename back and every move refused", false, true, true, true, true, false, false,
         Holds::TheNewFile, Kept::TheTemporaryName},
        {"no exchange (EINVAL) and no second names (EPERM)", false, false, true, false, false, false, false,
         Holds::TheNewFile, Kept::NotKept},
        {"no exchange (EINVAL), a new file, removed again", false, true, false, false, false, false, false,
         Holds::AsItWas, Kept::Nowhere},
        {"no exchange (EINVAL), a new file, its removal refused", false, true, false, false, false, true, false,
         Holds::TheNewFile, Kept::Nowhere},
    };
    struct Reset {
        ~Reset() { setFileWriteOps({}); }
    } reset;
    const QByteArray old("the database as it was");
    const QByteArray saved("the database as saved, longer than it was");
    const QByteArray users("a file of the user's");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchProgramDir dir;
        const QString folder = QFileInfo(dir.path()).canonicalFilePath();
        const QString path = dir.file(QStringLiteral("units.krd"));
        if (c.oldFile)
            dir.write(QStringLiteral("units.krd"), old);
        if (c.previousNameTaken)
            dir.write(QStringLiteral("units.krd.korvath-previous"), users);
        struct stat before {};
        const bool hadFile = ::stat(QFile::encodeName(path).constData(), &before) == 0;
        LastSteps fs;
        fs.exchanges = c.exchanges;
        fs.links = c.links;
        fs.backRefused = c.backRefused;
        fs.keepRefused = c.keepRefused;
        fs.removalRefused = c.removalRefused;
        setFileWriteOps(fs.ops());
        ErrorInfo e;
        const bool answered = zWriteFileAtomically(path, saved, &e);
        setFileWriteOps({});
        EXPECT_FALSE(answered) << "reported saved";
        EXPECT_TRUE(fs.syncFailed) << "the folder's sync was never asked";
        EXPECT_EQ(e.number, err::DeviceIOError);
        EXPECT_EQ(e.description, zFileErrorFromErrno(EIO, path).description);

        // What the target holds, and what the answer says it holds.
        QStringList entries = everyEntry(dir.path());
        entries.removeAll(QStringLiteral("units.krd.korvath-previous"));
        if (c.previousNameTaken) {
            EXPECT_EQ(readAll(dir.file(QStringLiteral("units.krd.korvath-previous"))), users) << "replaced";
        }
        const bool holdsNew = QFileInfo::exists(path) && readAll(path) == saved;
        QStringList oldAt;
        for (const QString& name : everyEntry(dir.path()))
            if (readAll(dir.file(name)) == old)
                oldAt << name;
        const char* const holds = !QFileInfo::exists(path) ? "no file"
            : holdsNew                                       ? "the new file"
            : readAll(path) == old                           ? "the old file"
                                                             : "other bytes";
        std::cout << "[ figure   ] " << c.what << ": answered "
                  << (e.savedUnconfirmed ? "saved, not confirmed" : "not saved") << "; the target holds " << holds
                  << "; the old bytes at: "
                  << (oldAt.isEmpty() ? QStringLiteral("nowhere") : oldAt.join(QStringLiteral(", "))).toStdString()
                  << std::endl;
        EXPECT_EQ(holdsNew, c.holds == Holds::TheNewFile);
        EXPECT_EQ(e.savedUnconfirmed, holdsNew) << "the answer says otherwise than the file";
        if (!holdsNew) {
            // As it was: the old file itself (its inode), or no file.
            struct stat after {};
            const bool hasFile = ::stat(QFile::encodeName(path).constData(), &after) == 0;
            EXPECT_EQ(hasFile, hadFile);
            if (hadFile && hasFile) {
                EXPECT_EQ(readAll(path), old);
                EXPECT_EQ(after.st_ino, before.st_ino);
            }
            EXPECT_TRUE(e.explanation.isEmpty()) << e.explanation.toStdString();
            EXPECT_EQ(entries, c.oldFile ? QStringList{QStringLiteral("units.krd")} : QStringList{});
            continue;
        }
        // The new file in the target's place: where the previous version is.
        QString keptName;
        switch (c.kept) {
        case Kept::ItsOwnName:
            keptName = QStringLiteral("units.krd.korvath-previous");
            break;
        case Kept::ItsSecondName:
            keptName = QStringLiteral("units.krd.korvath-previous-2");
            break;
        case Kept::TheTemporaryName:
            for (const QString& name : entries)
                if (name.startsWith(QStringLiteral(".units.krd.korvath-tmp.")))
                    keptName = name;
            break;
        case Kept::Nowhere:
        case Kept::NotKept:
            break;
        }
        QStringList expected{QStringLiteral("units.krd")};
        if (!keptName.isEmpty() && keptName != QStringLiteral("units.krd.korvath-previous"))
            expected << keptName;
        expected.sort();
        EXPECT_EQ(entries, expected);
        if (!keptName.isEmpty()) {
            EXPECT_EQ(readAll(dir.file(keptName)), old) << "the previous version is lost";
        }
        QString told = QStringLiteral("'units.krd' in '") + QDir::toNativeSeparators(folder)
            + QStringLiteral("' holds the new version, but the disk did not confirm that it was written (Device I/O "
                             "error): it may be lost if the computer stops before the disk has written it.");
        if (!keptName.isEmpty())
            told += QStringLiteral(" The previous version is kept as '")
                + QDir::toNativeSeparators(QDir(folder).filePath(keptName)) + QStringLiteral("'.");
        else if (c.kept == Kept::NotKept)
            told += QStringLiteral(" The previous version could not be kept.");
        EXPECT_EQ(e.explanation, told);
        // And so the user is told: the file is saved, not unsaved.
        PromptScope prompts;
        zHandleError(QStringLiteral("zSaveDatabase"), 0, 0, e);
        zHandleError(QStringLiteral("zSaveDatabase"), -1, 0, e);
        ASSERT_EQ(prompts.fake.shown.size(), 1u);
        EXPECT_EQ(prompts.fake.shown[0].title, QStringLiteral("Saved, not confirmed"));
        EXPECT_EQ(prompts.fake.shown[0].text, told);
    }
}

// A previous version the writer says it kept ("Saved, not confirmed") is
// still there, byte for byte and under the name the message gave, after
// the next save of the same file: moved to a name of its own, beside 99
// kept versions already there, or where every move was refused and it
// keeps the writer's temporary name. That save still sweeps a killed
// save's leftover beside it; and a kept version that later got another of
// the writer's temporary names (put back in the file's place by the user
// and exchanged out again by a save that was killed) is a leftover too.
TEST(FileWriter, AVersionTheWriterSaysItKeptOutlivesTheNextSave)
{
    ensureCoreApp();
    struct Case {
        const char* what;
        bool exchanges;
        bool keepRefused;
        int keptBefore;     // versions kept beside the file by earlier saves
        const char* keptAs; // the name the version is kept under; null: a temporary name
        bool markRefused = false;
        bool holdRefused = false; // then the message says the next save takes it, and it does
        bool locksRefused = false; // no lock at all during the save (it may come back): as holdRefused
    };
    const Case cases[] = {
        {"exchanged, the exchange back refused, moved", true, false, 0, "units.krd.korvath-previous"},
        {"exchanged, the exchange back and every move refused", true, true, 0, nullptr},
        {"no exchange (EINVAL), the rename back and every move refused", false, true, 0, nullptr},
        {"exchanged, the exchange back refused, 99 versions kept already", true, false, 99,
         "units.krd.korvath-previous-100"},
        // Held locked by the program instead, while it runs.
        {"exchanged, the exchange back and every move refused, no mark taken", true, true, 0, nullptr, true},
        // Neither marked nor held: the message must not promise it to the
        // program's end.
        {"exchanged, the exchange back and every move refused, no mark nor hold taken", true, true, 0, nullptr, true,
         true},
        // A lock service that was down and is back by the next save: no
        // lock was held, and the sweeps find locks again.
        {"exchanged, the exchange back and every move refused, no mark taken, no locks (ENOLCK) during the save", true,
         true, 0, nullptr, true, false, true},
    };
    struct Reset {
        ~Reset() { setFileWriteOps({}); }
    } reset;
    const QByteArray old("the database as it was");
    const QString leftover = QStringLiteral(".units.krd.korvath-tmp.Ab12Cd");
    const QString tmpPrefix = QStringLiteral(".units.krd.korvath-tmp.");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchProgramDir dir;
        const QString path = dir.file(QStringLiteral("units.krd"));
        dir.write(QStringLiteral("units.krd"), old);
        QStringList earlier; // kept by earlier saves, each with its own bytes
        for (int k = 1; k <= c.keptBefore; ++k) {
            earlier << QStringLiteral("units.krd.korvath-previous") + (k == 1 ? QString() : QStringLiteral("-%1").arg(k));
            dir.write(earlier.back(), "kept by save " + QByteArray::number(k));
        }
        LastSteps fs;
        fs.exchanges = c.exchanges;
        fs.backRefused = true;
        fs.keepRefused = c.keepRefused;
        fs.markRefused = c.markRefused;
        fs.holdRefused = c.holdRefused;
        fs.locksRefused = c.locksRefused;
        setFileWriteOps(fs.ops());
        ErrorInfo e;
        EXPECT_FALSE(zWriteFileAtomically(path, "the first save", &e));
        setFileWriteOps({});
        ASSERT_TRUE(e.savedUnconfirmed);
        // Where the message says the previous version is.
        const QString says = QStringLiteral(" The previous version is kept as '");
        const qsizetype at = e.explanation.indexOf(says);
        ASSERT_GE(at, 0) << e.explanation.toStdString();
        const QString told = e.explanation.mid(at + says.size()).section(QLatin1Char('\''), 0, 0);
        const QString keptName = QFileInfo(told).fileName();
        EXPECT_EQ(QFileInfo(told).absolutePath(), QFileInfo(dir.path()).canonicalFilePath());
        if (c.keptAs) {
            EXPECT_EQ(keptName.toStdString(), c.keptAs);
        } else {
            EXPECT_TRUE(keptName.startsWith(tmpPrefix)) << keptName.toStdString();
        }
        const bool unheld = c.holdRefused || c.locksRefused;
        EXPECT_EQ(e.explanation.contains(QStringLiteral("move it elsewhere before you quit the program")),
                  c.markRefused && !unheld)
            << e.explanation.toStdString();
        EXPECT_EQ(e.explanation.contains(QStringLiteral("move it elsewhere now, as the next save would remove it")),
                  unheld)
            << e.explanation.toStdString();
        EXPECT_EQ(readAll(told), old);

        // The next save, with a killed save's leftover beside the file.
        dir.write(leftover, "a killed save's");
        ErrorInfo next;
        EXPECT_TRUE(zWriteFileAtomically(path, "the next save", &next)) << next.description.toStdString();
        const QStringList after = everyEntry(dir.path());
        QStringList shown = after;
        for (const QString& name : earlier)
            shown.removeOne(name);
        std::cout << "[ figure   ] " << c.what << ": answered "
                  << (e.savedUnconfirmed ? "saved, not confirmed" : "not saved") << ", kept as '"
                  << keptName.toStdString() << "'; the folder after the next save: "
                  << shown.join(QStringLiteral(", ")).toStdString()
                  << (c.keptBefore > 0 ? QStringLiteral(" and the %1 versions kept before").arg(c.keptBefore).toStdString()
                                       : std::string())
                  << "; the kept version " << (readAll(told) == old ? "is there" : "is gone") << std::endl;
        if (unheld) {
            EXPECT_FALSE(QFileInfo::exists(told)) << "the message said the next save would remove it";
            continue;
        }
        EXPECT_EQ(readAll(told), old) << "the kept version is gone";
        EXPECT_EQ(readAll(path), QByteArray("the next save"));
        QStringList stays{QStringLiteral("units.krd"), keptName};
        stays.sort();
        EXPECT_EQ(shown.join(QStringLiteral(", ")).toStdString(), stays.join(QStringLiteral(", ")).toStdString())
            << "the killed save's leftover is still there, or something else went";
        EXPECT_EQ(after.size(), stays.size() + earlier.size());
        for (qsizetype k = 0; k < earlier.size(); ++k)
            EXPECT_EQ(readAll(dir.file(earlier[k])), "kept by save " + QByteArray::number(k + 1));

        // Under another of the writer's temporary names, it is a leftover
        // (the one held by the program stays held whatever its name).
        if (!c.keptAs && !c.markRefused && QFileInfo::exists(told)) {
            const QString renamed = tmpPrefix + QStringLiteral("Zz00Zz");
            ASSERT_TRUE(QFile::rename(told, dir.file(renamed)));
            EXPECT_TRUE(zWriteFileAtomically(path, "a later save", &next)) << next.description.toStdString();
            EXPECT_FALSE(QFileInfo::exists(dir.file(renamed))) << "not swept";
        }
    }
}

// The descriptors this process has open.
int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// Where the file system takes no mark (ramfs) and every move is refused,
// each previous version kept under a temporary name is held by this
// program, as a save takes it under the database's lock (a lock of its own
// on the file replaced, closed after the save): 200 such saves keep 200
// versions, byte for byte, at no more than one descriptor each. Another
// program meets no lock on them: one the user moved back over the database
// is locked and saved there at once, and that save's sweep leaves every
// version still under its temporary name. Once the user has moved them all
// elsewhere, the next save gives every descriptor back.
TEST(FileWriter, AVersionHeldUnderATemporaryNameBlocksNobodyAndCostsOneDescriptor)
{
    ensureCoreApp();
    struct Reset {
        ~Reset() { setFileWriteOps({}); }
    } reset;
    ScratchProgramDir dir;
    const QString path = dir.file(QStringLiteral("units.krd"));
    const QByteArray native = QFile::encodeName(path);
    dir.write(QStringLiteral("units.krd"), "version 0");
    constexpr int kSaves = 200;
    const int before = openDescriptors();
    QStringList kept;
    for (int k = 1; k <= kSaves; ++k) {
        LastSteps fs;
        fs.backRefused = true;
        fs.keepRefused = true;
        fs.markRefused = true;
        // The database's lock, as the program holds it during the save.
        const int lock = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(lock, 0);
        ASSERT_EQ(::flock(lock, LOCK_EX), 0);
        int written = -1;
        setFileWriteOps(fs.ops());
        ErrorInfo e;
        EXPECT_FALSE(zWriteFileAtomically(path, "version " + QByteArray::number(k), &e, &written, -1, lock));
        setFileWriteOps({});
        ::close(lock);
        if (written >= 0)
            ::close(written);
        ASSERT_TRUE(e.savedUnconfirmed) << k;
        ASSERT_TRUE(e.explanation.contains(QStringLiteral("move it elsewhere before you quit the program")))
            << k << ": " << e.explanation.toStdString();
        const QString says = QStringLiteral(" The previous version is kept as '");
        kept << e.explanation.mid(e.explanation.indexOf(says) + says.size()).section(QLatin1Char('\''), 0, 0);
    }
    const int held = openDescriptors() - before;
    std::cout << "[ figure   ] descriptors open after " << kSaves << " saves that kept the previous version held: "
              << held << " more than before" << std::endl;
    EXPECT_LE(held, kSaves) << "more than one descriptor for each kept version";
    for (int k = 0; k < kSaves; ++k)
        ASSERT_EQ(readAll(kept[k]), "version " + QByteArray::number(k)) << kept[k].toStdString();

    // The user moves the first one back over the database; another program
    // locks it as the database's lock does and saves.
    ASSERT_EQ(::rename(QFile::encodeName(kept[0]).constData(), native.constData()), 0);
    const QByteArray other = runInChild(std::nullopt, [&] {
        const int fd = ::open(native.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0 || ::flock(fd, LOCK_EX | LOCK_NB) != 0)
            return QByteArray("0the database's lock was refused: ") + std::strerror(errno);
        ErrorInfo e;
        const bool saved = zWriteFileAtomically(path, "another program's save", &e, nullptr, -1, fd);
        return saved ? QByteArray("1") : '0' + e.description.toUtf8();
    });
    std::cout << "[ figure   ] another program's save of the version moved back over the database: "
              << (other.startsWith('1') ? std::string("saved") : other.mid(1).toStdString()) << std::endl;
    EXPECT_EQ(other.toStdString(), "1");
    EXPECT_EQ(readAll(path).toStdString(), "another program's save");
    for (int k = 1; k < kSaves; ++k)
        ASSERT_EQ(readAll(kept[k]), "version " + QByteArray::number(k)) << "swept: " << kept[k].toStdString();

    // Moved elsewhere, all of them: nothing is held any more.
    for (int k = 1; k < kSaves; ++k)
        ASSERT_TRUE(QFile::rename(kept[k], dir.file(QStringLiteral("kept-%1.krd").arg(k))));
    ErrorInfo e;
    EXPECT_TRUE(zWriteFileAtomically(path, "a later save", &e)) << e.description.toStdString();
    std::cout << "[ figure   ] descriptors open once the user moved them all elsewhere and saved again: "
              << openDescriptors() - before << " more than before" << std::endl;
    EXPECT_EQ(openDescriptors(), before);
}

// Every answer of the commit's calls counts, each the only one that tells
// of its failure: the close of the complete file (a network file system
// reports there a write it could not make), the unnamed file's name, the
// rename or exchange into the target's place, the folder's close after its
// sync, and the start of the writing of a chunk (sync_file_range without a
// wait, which reports an error the system found on the way). Each fails the
// save with its error naming the file; the old file stays byte for byte
// (or there is none), and nothing is left beside it.
TEST(FileWriter, EveryAnswerOfTheCommitCounts)
{
    ensureCoreApp();
    struct Failing {
        int closes = 0;     // of regular files: fail the nth (1-based), 0 none
        bool folderClose = false;
        bool unnamedName = false;
        unsigned int renameFlags = ~0u; // the rename with these flags fails (~0: none)
        bool exchanges = true;
        bool startOnly = false;
        bool failed = false;
    };
    struct Case {
        const char* what;
        Failing failing;
        int errnum;
        bool replacing;
    };
    const auto failing = [](auto set) {
        Failing f;
        set(f);
        return f;
    };
    const Case cases[] = {
        {"the close of the complete file", failing([](Failing& f) { f.closes = 1; }), EIO, true},
        {"the close of the complete file, no file before", failing([](Failing& f) { f.closes = 1; }), ENOSPC, false},
        {"the folder's close after its sync", failing([](Failing& f) { f.folderClose = true; }), EIO, true},
        {"the unnamed file's name", failing([](Failing& f) { f.unnamedName = true; }), ENOSPC, true},
        {"the exchange with the old file", failing([](Failing& f) { f.renameFlags = RENAME_EXCHANGE; }), EIO, true},
        {"the rename, no file before", failing([](Failing& f) { f.renameFlags = 0; }), EIO, false},
        {"the rename over the old file, no exchange (EINVAL)", failing([](Failing& f) {
             f.renameFlags = 0;
             f.exchanges = false;
         }),
         ENOSPC, true},
        {"the start of a chunk's writing", failing([](Failing& f) { f.startOnly = true; }), EIO, true},
        {"the start of a chunk's writing, no file before", failing([](Failing& f) { f.startOnly = true; }), ENOSPC,
         false},
    };
    struct Reset {
        ~Reset() { setFileWriteOps({}); }
    } reset;
    const QByteArray old("the file as it was");
    // Three chunks and a bit: the writing of each chunk is started as it is
    // written, and nothing lags far enough to be waited for.
    QByteArray bytes(3 * AtomicFileWriter::kWriteChunk + 11, Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i)
        bytes[i] = char(i * 13 + i / 511);
    for (const Case& c : cases) {
        for (const bool pieces : {false, true}) {
            SCOPED_TRACE(std::string(c.what) + (pieces ? ", written a piece at a time" : ", written whole"));
            ScratchProgramDir dir;
            const QString path = dir.file(QStringLiteral("units.krd"));
            if (c.replacing)
                dir.write(QStringLiteral("units.krd"), old);
            Failing f = c.failing;
            int closes = 0;
            FileWriteOps ops;
            ops.close = [&](int fd) {
                struct stat st {};
                const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
                const bool folder = !regular && S_ISDIR(st.st_mode);
                const bool fails = (regular && ++closes == f.closes) || (folder && f.folderClose);
                // The descriptor goes whatever the answer, as with the system's close.
                const int closed = ::close(fd);
                if (!fails)
                    return closed;
                f.failed = true;
                errno = c.errnum;
                return -1;
            };
            ops.link = [&](int fromDir, const char* from, int toDir, const char* to, int flags) {
                if (f.unnamedName && std::strncmp(from, "/proc/", 6) == 0) {
                    f.failed = true;
                    errno = c.errnum;
                    return -1;
                }
                return ::linkat(fromDir, from, toDir, to, flags);
            };
            ops.rename = [&](int fromDir, const char* from, int toDir, const char* to, unsigned int flags) {
                if (flags != 0 && !f.exchanges) {
                    errno = EINVAL;
                    return -1;
                }
                if (flags == f.renameFlags) {
                    f.failed = true;
                    errno = c.errnum;
                    return -1;
                }
                return flags == 0 ? ::renameat(fromDir, from, toDir, to) : ::renameat2(fromDir, from, toDir, to, flags);
            };
            ops.syncRange = [&](int fd, off_t offset, off_t n, unsigned int flags) {
                if (f.startOnly && flags == SYNC_FILE_RANGE_WRITE) {
                    f.failed = true;
                    errno = c.errnum;
                    return -1;
                }
                return ::sync_file_range(fd, offset, n, flags);
            };
            if (f.unnamedName && !QFileInfo(QStringLiteral("/proc/self/fd")).isDir())
                continue; // no /proc here: the writer names no unnamed file
            setFileWriteOps(ops);
            ErrorInfo e;
            bool answered = false;
            if (!pieces) {
                answered = zWriteFileAtomically(path, bytes, &e);
            } else {
                AtomicFileWriter w;
                answered = w.open(path, &e);
                for (qsizetype at = 0; answered && at < bytes.size(); at += 400000)
                    answered = w.write(bytes.constData() + at, std::min<qsizetype>(400000, bytes.size() - at), &e);
                answered = answered && w.commit(&e);
            }
            setFileWriteOps({});
            EXPECT_FALSE(answered) << "reported saved";
            EXPECT_TRUE(f.failed) << "the call was never made";
            EXPECT_EQ(e.description, zFileErrorFromErrno(c.errnum, path).description);
            EXPECT_FALSE(e.savedUnconfirmed);
            if (c.replacing) {
                EXPECT_EQ(readAll(path), old);
            }
            EXPECT_EQ(everyEntry(dir.path()), c.replacing ? QStringList{QStringLiteral("units.krd")} : QStringList{});
        }
    }
}

// A whole file handed to the writer goes to the disk from the caller's own
// bytes, not from a copy of them, whatever its size: the writer's buffer is
// for files written a piece at a time.
TEST(FileWriter, AWholeFileIsWrittenFromTheCallersBytes)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    const QString path = dir.file(QStringLiteral("units.krd"));
    for (const qsizetype size : {qsizetype(1), qsizetype(475000), AtomicFileWriter::kWriteChunk - 1,
                                 AtomicFileWriter::kWriteChunk + 5, 3 * AtomicFileWriter::kWriteChunk}) {
        SCOPED_TRACE(size);
        const QByteArray bytes(size, 'u');
        bool fromACopy = false;
        FileWriteOps ops;
        ops.write = [&](int fd, const char* data, size_t n) {
            fromACopy |= data < bytes.constData() || data + n > bytes.constData() + bytes.size();
            return ::write(fd, data, n);
        };
        setFileWriteOps(ops);
        ErrorInfo e;
        EXPECT_TRUE(zWriteFileAtomically(path, bytes, &e)) << e.description.toStdString();
        setFileWriteOps({});
        EXPECT_FALSE(fromACopy);
        EXPECT_TRUE(readAll(path) == bytes);
    }
}

// A save through a symbolic link replaces the file the link leads to, in
// that file's folder. Where that folder refuses the save (the saver may not
// make files in it, or it is sticky and the file is another user's), the
// message names that file and that folder, not the link's. The saver is the
// user nobody, the other user daemon; whatever the link (absolute or
// relative, at the file's own name or at its folder's), the file stays as it
// was and nothing is left in either folder.
// The cases of another user's folder or file need root; the suite runs this
// as root.
TEST(FileWriter, ASaveThroughALinkNamesTheFolderThatRefused)
{
    ensureCoreApp();
    const bool root = ::geteuid() == 0;
    const passwd* nobody = ::getpwnam("nobody");
    const passwd* daemonUser = ::getpwnam("daemon");
    if (root && !nobody)
        GTEST_SKIP() << "no user nobody here";
    const uid_t saver = root ? nobody->pw_uid : ::geteuid();
    const uid_t other = daemonUser ? daemonUser->pw_uid : 1;
    struct Case {
        const char* what;
        bool othersFolder;
        mode_t folderMode;
        bool othersFile;
        const char* says;
    } cases[] = {
        {"a folder of the saver's own, read-only", false, 0555, false,
         "' cannot be saved in '%1': the folder does not let you make files in it. Nothing was saved."},
        {"another user's folder", true, 0755, false,
         "' cannot be saved in '%1': the folder does not let you make files in it. Nothing was saved."},
        {"a sticky folder, the file another user's", true, 01777, true,
         "' cannot be replaced in '%1': the folder lets only each file's owner replace it. Nothing was saved."},
    };
    int skipped = 0;
    for (const Case& c : cases) {
        // Relative or absolute, to the file or to its folder.
        const std::pair<bool, bool> links[] = {{false, false}, {true, false}, {false, true}, {true, true}};
        for (const auto& [relative, atTheFolder] : links) {
            SCOPED_TRACE(std::string(c.what) + (relative ? ", a relative link" : ", an absolute link")
                         + (atTheFolder ? " to the folder" : " to the file"));
            if (!root && (c.othersFolder || c.othersFile)) {
                ++skipped;
                continue;
            }
            QTemporaryDir base;
            ASSERT_TRUE(base.isValid());
            ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
            const QString linkFolder = QDir(base.path()).filePath(QStringLiteral("A"));
            const QString fileFolder = QDir(base.path()).filePath(QStringLiteral("B"));
            ASSERT_TRUE(QDir(base.path()).mkdir(QStringLiteral("A")) && QDir(base.path()).mkdir(QStringLiteral("B")));
            const QString file = QDir(fileFolder).filePath(QStringLiteral("designs.krd"));
            const QString link
                = QDir(linkFolder).filePath(atTheFolder ? QStringLiteral("L") : QStringLiteral("link.krd"));
            // The name the save is given: the link, or the file in the linked folder.
            const QString named = atTheFolder ? QDir(link).filePath(QStringLiteral("designs.krd")) : link;
            ASSERT_TRUE(writeTestFile(file, "the designs"));
            ASSERT_EQ(::symlink(QFile::encodeName(atTheFolder ? (relative ? QStringLiteral("../B") : fileFolder)
                                                              : (relative ? QStringLiteral("../B/designs.krd") : file))
                                    .constData(),
                                QFile::encodeName(link).constData()),
                      0);
            ASSERT_EQ(::chmod(QFile::encodeName(file).constData(), 0666), 0);
            if (root) {
                ASSERT_EQ(::chown(QFile::encodeName(linkFolder).constData(), saver, static_cast<gid_t>(-1)), 0);
                ASSERT_EQ(::chown(QFile::encodeName(fileFolder).constData(), c.othersFolder ? 0 : saver,
                                  static_cast<gid_t>(-1)),
                          0);
                ASSERT_EQ(::chown(QFile::encodeName(file).constData(), c.othersFile ? other : saver,
                                  static_cast<gid_t>(-1)),
                          0);
            }
            ASSERT_EQ(::chmod(QFile::encodeName(fileFolder).constData(), c.folderMode), 0);
            const std::string shown = asNobody([&]() -> std::string {
                ErrorInfo e;
                if (zWriteFileAtomically(named, "saved through the link", &e))
                    return "saved";
                return e.explanation.toStdString();
            });
            const QString expected = QStringLiteral("'designs.krd")
                + QString::fromLatin1(c.says).arg(QDir::toNativeSeparators(QFileInfo(fileFolder).canonicalFilePath()));
            EXPECT_EQ(shown, expected.toStdString());
            EXPECT_EQ(readAll(file), QByteArray("the designs"));
            EXPECT_EQ(everyEntry(linkFolder), QStringList{QFileInfo(link).fileName()});
            EXPECT_EQ(everyEntry(fileFolder), QStringList{QStringLiteral("designs.krd")});
            ::chmod(QFile::encodeName(fileFolder).constData(), 0755);
        }
    }
    if (skipped > 0)
        GTEST_SKIP() << skipped << " cases of another user's folder or file need root; the suite runs them as root";
}

// A file behind a FUSE mount that lets in only the user who mounted it
// (root's bindfs without allow_other): the kernel refuses another user the
// mount's own folder, though the user may search the folder that holds it,
// and the refusal names the mount's folder, not the one above it; a folder
// that is simply shut (0700, root's) is named as before, where its files are
// refused. The user is nobody; the folders are looked at as nobody, and a
// save's refusal says the same. Needs root and bindfs; the mount is made in
// a mount namespace of the test's own where it can be, and taken away.
TEST(FileWriter, AFileBehindAnotherUsersFuseMountNamesThatMount)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to mount and to act as another user; the suite runs it as root";
    ensureCoreApp();
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0755), 0);
    const QString source = QDir(base.path()).filePath(QStringLiteral("source"));
    const QString team = QDir(base.path()).filePath(QStringLiteral("team"));
    const QString shut = QDir(base.path()).filePath(QStringLiteral("shut"));
    ASSERT_TRUE(QDir().mkpath(team));
    for (const QString& f : {source, shut})
        ASSERT_TRUE(QDir().mkpath(QDir(f).filePath(QStringLiteral("designs"))));
    ASSERT_EQ(::chmod(QFile::encodeName(shut).constData(), 0700), 0);
    for (const QString& f : {source, shut})
        ASSERT_TRUE(writeTestFile(QDir(f).filePath(QStringLiteral("designs/units.krd")), "the designs"));
    if (::unshare(CLONE_NEWNS) == 0)
        (void)::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    QProcess bindfs;
    bindfs.start(QStringLiteral("bindfs"), {QStringLiteral("--no-allow-other"), source, team});
    if (!bindfs.waitForFinished(30000) || bindfs.exitStatus() != QProcess::NormalExit || bindfs.exitCode() != 0)
        GTEST_SKIP() << "bindfs is missing or its mount is refused here (it is in scripts/deps.sh's test profile): "
                     << bindfs.errorString().toStdString() << " " << bindfs.readAllStandardError().toStdString();
    const auto unmount = qScopeGuard([&team] { ::umount2(QFile::encodeName(team).constData(), MNT_DETACH); });
    const struct {
        const char* what;
        QString file;
        QString refusing;
    } cases[] = {
        {"behind root's FUSE mount", QDir(team).filePath(QStringLiteral("designs/units.krd")), team},
        {"in a folder of root's, 0700", QDir(shut).filePath(QStringLiteral("designs/units.krd")), shut},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string told = asNobody([&]() -> std::string {
            ErrorInfo e;
            const bool saved = zWriteFileAtomically(c.file, "saved by nobody", &e);
            return zFolderSearchRefusal(c.file).toStdString() + "\n"
                + (saved ? std::string("saved") : zRefusalReason(e.osError, c.file).toStdString());
        });
        const std::string why = "you may not open the folder '" + QDir::toNativeSeparators(c.refusing).toStdString() + "'";
        EXPECT_EQ(told, why + "\n" + why);
        std::cout << "[ figure   ] " << c.what << ": " << told.substr(0, told.find('\n')) << std::endl;
    }
    EXPECT_EQ(readAll(QDir(source).filePath(QStringLiteral("designs/units.krd"))), QByteArray("the designs"));
}

TEST(FileWriter, RefusesWhatItMustNotReplace)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    ErrorInfo e;
    EXPECT_FALSE(zWriteFileAtomically(dir.file(QStringLiteral("no/dir/a.bin")), "x", &e));
    EXPECT_EQ(e.number, err::PathNotFound);
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    EXPECT_FALSE(zWriteFileAtomically(dir.file(QStringLiteral("sub")), "x", &e));
    EXPECT_EQ(e.number, err::PathFileAccessError);
    const QString ro = dir.file(QStringLiteral("ro.bin"));
    dir.write(QStringLiteral("ro.bin"), "kept");
    ASSERT_TRUE(QFile::setPermissions(ro, QFile::ReadOwner));
    EXPECT_FALSE(zWriteFileAtomically(ro, "x", &e));
    EXPECT_EQ(e.number, err::PermissionDenied);
    EXPECT_EQ(readAll(ro), QByteArray("kept"));
    QFile::setPermissions(ro, QFile::ReadOwner | QFile::WriteOwner);
}

// A save killed in the middle (a child process that dies at its first
// write) leaves no temporary file once the next save of the same file is
// done, and none at all where the file system has unnamed temporary files.
// The next save leaves alone a temporary file a running save holds and
// every file of another name.
TEST(FileWriter, KilledSaveLeavesNoTemporaryFileBehind)
{
    ensureCoreApp();
    struct Case {
        const char* name;
        bool unnamed;
    } cases[] = {{"unnamed temporary file", true}, {"file system without unnamed temporary files", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchProgramDir dir;
        const QString path = dir.file(QStringLiteral("units.krd"));
        dir.write(QStringLiteral("units.krd"), "old");
        auto noUnnamedFiles = [](const char*, int, mode_t) {
            errno = EOPNOTSUPP;
            return -1;
        };
        auto killedSave = [&] {
            const pid_t child = ::fork();
            if (child == 0) {
                FileWriteOps ops;
                ops.write = [](int, const char*, size_t) -> ssize_t {
                    ::kill(::getpid(), SIGKILL);
                    return -1;
                };
                if (!c.unnamed)
                    ops.openUnnamed = noUnnamedFiles;
                setFileWriteOps(ops);
                zWriteFileAtomically(path, QByteArray(1 << 20, 'x'), nullptr);
                ::_exit(0);
            }
            int status = 0;
            return child > 0 && ::waitpid(child, &status, 0) == child && WIFSIGNALED(status)
                && WTERMSIG(status) == SIGKILL;
        };
        ASSERT_TRUE(killedSave());
        ASSERT_TRUE(killedSave());
        EXPECT_EQ(readAll(path), QByteArray("old"));
        // Without unnamed files, the second save removed what the first
        // left, and left its own.
        const QStringList left = everyEntry(dir.path());
        EXPECT_EQ(left.size(), c.unnamed ? 1 : 2) << left.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(left.contains(QStringLiteral("units.krd")));

        // Names that are not this file's temporary files, and one a save
        // in progress holds locked.
        const QStringList others{QStringLiteral(".other.krd.Ab12Cd"), QStringLiteral(".units.krd.Ab12C"),
                                 QStringLiteral(".units.krd.Ab12Cd7"), QStringLiteral(".units.krd.bak_1"),
                                 QStringLiteral("units.krd.Ab12Cd")};
        for (const QString& name : others)
            dir.write(name, "keep");
        const QString running = QStringLiteral(".units.krd.korvath-tmp.Zz99Yy");
        dir.write(running, "in progress");
        const int held = ::open(QFile::encodeName(dir.file(running)).constData(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(held, 0);
        ASSERT_EQ(::flock(held, LOCK_EX), 0);

        FileWriteOps ops;
        if (!c.unnamed)
            ops.openUnnamed = noUnnamedFiles;
        setFileWriteOps(ops);
        ErrorInfo e;
        EXPECT_TRUE(zWriteFileAtomically(path, "new", &e));
        setFileWriteOps({});
        ::close(held);
        EXPECT_EQ(readAll(path), QByteArray("new"));
        QStringList expected = others;
        expected << running << QStringLiteral("units.krd");
        expected.sort();
        EXPECT_EQ(everyEntry(dir.path()), expected);
    }
}

// On a file system without locks and without unnamed temporary files (a
// network file system whose lock service is down), a save works and leaves
// nothing beside its target; so it does where another save's sweep holds
// the temporary file just made (and takes it away): that one is not left
// behind either.
TEST(FileWriter, ATemporaryFileThatCannotBeLockedIsNeverLeftBehind)
{
    ensureCoreApp();
    struct Case {
        const char* name;
        std::function<int(int fd, int operation)> lock;
    } cases[] = {
        {"no locks at all",
         [](int, int) {
             errno = ENOLCK;
             return -1;
         }},
        {"the first temporary file held by another save's sweep",
         [first = true](int fd, int operation) mutable {
             if (first) {
                 first = false;
                 errno = EWOULDBLOCK;
                 return -1;
             }
             return ::flock(fd, operation);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchProgramDir dir;
        const QString path = dir.file(QStringLiteral("units.krd"));
        dir.write(QStringLiteral("units.krd"), "old");
        FileWriteOps ops;
        ops.lock = c.lock;
        ops.openUnnamed = [](const char*, int, mode_t) {
            errno = EOPNOTSUPP;
            return -1;
        };
        setFileWriteOps(ops);
        for (int save = 0; save < 2; ++save) {
            ErrorInfo e;
            EXPECT_TRUE(zWriteFileAtomically(path, "save " + QByteArray::number(save), &e))
                << e.description.toStdString();
            EXPECT_EQ(everyEntry(dir.path()), QStringList{QStringLiteral("units.krd")});
        }
        setFileWriteOps({});
        EXPECT_EQ(readAll(path), QByteArray("save 1"));
    }
}

// A target whose name takes all 255 bytes a folder entry may have saves,
// with an unnamed temporary file or a named one: the named one's name is
// kept within the limit. A leftover of a killed save of it is still swept
// by the next save, and a file of a similar name that is not the writer's
// is not.
TEST(FileWriter, TheLongestNamesSaveAndTheirLeftoversAreSwept)
{
    ensureCoreApp();
    const QString names[] = {QString(251, QLatin1Char('u')) + QStringLiteral(".krd"),
                             QString(125, QChar(0xE9)) + QStringLiteral("x.krd")};
    const auto noUnnamedFiles = [](const char*, int, mode_t) {
        errno = EOPNOTSUPP;
        return -1;
    };
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(QFile::encodeName(name).size(), 255);
        ScratchProgramDir dir;
        const QString path = dir.file(name);
        dir.write(name, "old");
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            FileWriteOps ops;
            ops.write = [](int, const char*, size_t) -> ssize_t {
                ::kill(::getpid(), SIGKILL);
                return -1;
            };
            ops.openUnnamed = noUnnamedFiles;
            setFileWriteOps(ops);
            zWriteFileAtomically(path, "killed", nullptr);
            ::_exit(0);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the killed save failed before it wrote";
        QStringList left = everyEntry(dir.path());
        left.removeOne(name);
        ASSERT_EQ(left.size(), 1);
        const QByteArray leftover = QFile::encodeName(left[0]);
        EXPECT_LE(leftover.size(), 255);
        EXPECT_TRUE(leftover.startsWith('.') && leftover.contains(".korvath-tmp."));
        // The leftover's name less its last letter is not the writer's.
        const QString theirs = QFile::decodeName(leftover.chopped(1));
        dir.write(theirs, "keep");

        for (bool unnamed : {false, true}) {
            FileWriteOps ops;
            if (!unnamed)
                ops.openUnnamed = noUnnamedFiles;
            setFileWriteOps(ops);
            ErrorInfo e;
            EXPECT_TRUE(zWriteFileAtomically(path, unnamed ? "unnamed" : "named", &e)) << e.description.toStdString();
            setFileWriteOps({});
            QStringList expected{name, theirs};
            expected.sort();
            EXPECT_EQ(everyEntry(dir.path()), expected);
        }
        EXPECT_EQ(readAll(path), QByteArray("unnamed"));
        EXPECT_EQ(readAll(dir.file(theirs)), QByteArray("keep"));
    }
}

// The sweep takes only what the writer itself left: a user's own backup and
// another tool's temporary file of the usual form (both regular, unlocked,
// the user's) survive every save, while a leftover of the writer is removed.
TEST(FileWriter, TheSweepRemovesOnlyTheWritersOwnLeftovers)
{
    ensureCoreApp();
    ScratchProgramDir dir;
    const QString path = dir.file(QStringLiteral("units.krd"));
    dir.write(QStringLiteral("units.krd"), "old");
    const QStringList theirs{QStringLiteral(".units.krd.backup"), QStringLiteral(".units.krd.Xy12Ab")};
    for (const QString& name : theirs)
        dir.write(name, "the user's own " + name.toUtf8());
    const QString leftover = QStringLiteral(".units.krd.korvath-tmp.Ab12Cd");
    dir.write(leftover, "a killed save's");
    for (int save = 0; save < 3; ++save) {
        ErrorInfo e;
        ASSERT_TRUE(zWriteFileAtomically(path, "save " + QByteArray::number(save), &e)) << e.description.toStdString();
        for (const QString& name : theirs)
            EXPECT_EQ(readAll(dir.file(name)), "the user's own " + name.toUtf8()) << name.toStdString();
    }
    QStringList expected = theirs;
    expected << QStringLiteral("units.krd");
    expected.sort();
    EXPECT_EQ(everyEntry(dir.path()), expected);
}

// Runs a system tool; true when it ends with status 0, its output (both
// channels) in *output.
bool runTool(const QString& program, const QStringList& args, QString* output = nullptr)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(program, args);
    const bool ended = p.waitForFinished(120000);
    if (output)
        *output = QString::fromLocal8Bit(p.readAll()).trimmed();
    return ended && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// An ext2 file system on a loop device whose image is a sparse file on a
// small tmpfs: once the tmpfs is full, every block of the image written for
// the first time fails in the loop device, and the file system sees I/O
// errors, as on a disk that fails. Everything is undone when the object
// goes.
class LoopFileSystem {
public:
    // Empty when it stands; else why it could not be made.
    QString setUp(qint64 tmpfsBytes, qint64 imageBytes)
    {
        if (::geteuid() != 0)
            return QStringLiteral("needs root to mount file systems; the suite runs this as root");
        const QStringList system{QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
                                 QStringLiteral("/bin")};
        for (const char* tool : {"mount", "umount", "losetup", "mkfs.ext2"}) {
            const QString found = QStandardPaths::findExecutable(QLatin1String(tool), system);
            if (found.isEmpty())
                return QStringLiteral("no %1 here (packages mount and e2fsprogs)").arg(QLatin1String(tool));
            tools_[QLatin1String(tool)] = found;
        }
        if (!dir_.isValid())
            return QStringLiteral("no scratch folder");
        QString out;
        if (!runTool(tools_[QStringLiteral("mount")],
                     {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                      QStringLiteral("size=%1k,mode=0700").arg(tmpfsBytes >> 10), QStringLiteral("tmpfs"), dir_.path()},
                     &out))
            return QStringLiteral("cannot mount a tmpfs here: ") + out;
        tmpfsMounted_ = true;
        const QString image = tmpfs(QStringLiteral("image"));
        if (!writeSparseFile(image, QByteArray(), imageBytes))
            return QStringLiteral("no sparse image file");
        if (!runTool(tools_[QStringLiteral("mkfs.ext2")],
                     {QStringLiteral("-q"), QStringLiteral("-F"), QStringLiteral("-b"), QStringLiteral("4096"),
                      QStringLiteral("-N"), QStringLiteral("64"), QStringLiteral("-m"), QStringLiteral("0"), image},
                     &out))
            return QStringLiteral("mkfs.ext2 failed: ") + out;
        if (!runTool(tools_[QStringLiteral("losetup")], {QStringLiteral("-f"), QStringLiteral("--show"), image},
                     &device_)) {
            const QString why = device_;
            device_.clear();
            return QStringLiteral("no loop device here: ") + why;
        }
        if (!QDir(dir_.path()).mkdir(QStringLiteral("mnt")))
            return QStringLiteral("no mount point");
        return mount();
    }

    // The mounted file system's root, and a file on the tmpfs beside the image.
    QString mountPoint() const { return QDir(dir_.path()).filePath(QStringLiteral("mnt")); }
    QString tmpfs(const QString& name) const { return QDir(dir_.path()).filePath(name); }

    // Unmounts and mounts the file system again, so that what is read comes
    // from the device and not from what the kernel still holds in memory.
    QString remount()
    {
        QString out;
        if (!runTool(tools_[QStringLiteral("umount")], {mountPoint()}, &out))
            return QStringLiteral("umount failed: ") + out;
        mounted_ = false;
        return mount();
    }

    ~LoopFileSystem()
    {
        if (mounted_)
            runTool(tools_[QStringLiteral("umount")], {mountPoint()});
        if (!device_.isEmpty())
            runTool(tools_[QStringLiteral("losetup")], {QStringLiteral("-d"), device_});
        if (tmpfsMounted_)
            runTool(tools_[QStringLiteral("umount")], {dir_.path()});
    }

private:
    QString mount()
    {
        QString out;
        if (!runTool(tools_[QStringLiteral("mount")], {QStringLiteral("-t"), QStringLiteral("ext2"), device_, mountPoint()},
                     &out))
            return QStringLiteral("cannot mount the ext2 file system: ") + out;
        mounted_ = true;
        return {};
    }

    QTemporaryDir dir_;
    QMap<QString, QString> tools_;
    bool tmpfsMounted_ = false;
    QString device_;
    bool mounted_ = false;
};

// A real disk that fails part of a large save: an ext2 file system on a
// loop device over a tmpfs that fills after a few MiB of the new file and
// has room again later (a file on it removed), so that the blocks written
// at the end reach the disk. 64 MiB are written a MiB at a time, as the
// import writes. The save is refused, and after a remount the old file is
// there byte for byte and nothing else is; a save reported done must be on
// the disk byte for byte. Needs root; the suite runs it as root.
TEST(FileWriterOnADevice, AWriteTheDiskFailsIsNeverReportedSaved)
{
    ensureCoreApp();
    constexpr qint64 kMiB = qint64(1) << 20;
    constexpr int kPieces = 64;
    constexpr qint64 kRoomForTheNewFile = 12 * kMiB;
    constexpr int kRoomComesBackAfter = 40;
    LoopFileSystem fs;
    if (const QString why = fs.setUp(160 * kMiB, 192 * kMiB); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    auto piece = [&](int i, bool fresh) {
        QByteArray bytes(kMiB, char((fresh ? 0x80 : 0x10) + i));
        bytes.replace(0, 16, QByteArray(fresh ? "new piece " : "old piece ") + QByteArray::number(i).rightJustified(6));
        return bytes;
    };
    const QString path = QDir(fs.mountPoint()).filePath(QStringLiteral("import.krd"));
    {
        QFile old(path);
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        for (int i = 0; i < kPieces; ++i)
            ASSERT_EQ(old.write(piece(i, false)), kMiB);
        ASSERT_TRUE(old.flush());
        ASSERT_EQ(::fsync(old.handle()), 0);
    }
    // The tmpfs is filled up to the room left for the new file.
    const QString filler = fs.tmpfs(QStringLiteral("filler"));
    struct statvfs room {};
    ASSERT_EQ(::statvfs(QFile::encodeName(fs.tmpfs(QString())).constData(), &room), 0);
    const qint64 free = qint64(room.f_bavail) * qint64(room.f_frsize);
    ASSERT_GT(free, kRoomForTheNewFile + kMiB);
    {
        QFile fill(filler);
        ASSERT_TRUE(fill.open(QIODevice::WriteOnly));
        const QByteArray zeros(kMiB, '\0');
        for (qint64 left = free - kRoomForTheNewFile; left > 0; left -= kMiB)
            ASSERT_EQ(fill.write(zeros.constData(), std::min(left, kMiB)), std::min(left, kMiB));
    }

    AtomicFileWriter w;
    ErrorInfo e;
    bool saved = w.open(path, &e);
    for (int i = 0; i < kPieces && saved; ++i) {
        saved = w.write(piece(i, true), &e);
        if (i + 1 == kRoomComesBackAfter) {
            ASSERT_TRUE(QFile::remove(filler));
        }
    }
    saved = saved && w.commit(&e);
    QFile::remove(filler);

    ASSERT_EQ(fs.remount(), QString());
    const QByteArray after = readAll(path);
    int differ = 0;
    for (int i = 0; i < kPieces; ++i)
        differ += after.mid(i * kMiB, kMiB) != piece(i, saved) ? 1 : 0;
    std::cout << "[ figure   ] commit answered " << (saved ? "true" : "false") << " ("
              << (saved ? std::string("saved") : e.description.toStdString()) << "); after a remount " << differ
              << " of " << kPieces << " pieces differ from the " << (saved ? "new" : "old") << " file" << std::endl;
    EXPECT_EQ(differ, 0) << (saved ? "reported saved, but not on the disk" : "the old file was changed");
    EXPECT_EQ(after.size(), kPieces * kMiB);
    EXPECT_EQ(everyEntry(fs.mountPoint()), (QStringList{QStringLiteral("import.krd"), QStringLiteral("lost+found")}));
    if (saved && differ == 0)
        GTEST_SKIP() << "the disk took every write here (the loop device failed none): nothing was shown";
}

} // namespace
