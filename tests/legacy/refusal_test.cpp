// Refusals told as refusals: a save, a delete, New Database, an import or an
// upgrade that the file, its folder or the disk refuses (a file the user may
// read but not write, a folder the user may not make files in, a full disk,
// a read-only disk, a disk that reports an error, a source that cannot be
// read any more) changes nothing, and the user is told so plainly: which
// file, why, that nothing was saved (imported, upgraded) and that the file
// is as it was; the log has one line that says the same. Nothing of it is
// the problem report ("Your application may now be unstable"), which is for
// faults of the program. A database named through a symbolic link to its
// folder is told in the folder the link leads to, the one that refused.
//
// Each case runs as the user who saves (as root, a user without root's
// rights; else the test's own user) in a child process of its own; rows
// with a second user's file need root and run in the test labelled root.
#include "legacy/importv2.h"
#include "legacy/upgradev1.h"
#include "legacy/vdtfile.h"

#include "database/database.h"

#include "core/errorreport.h"
#include "core/fileio.h"
#include "core/globals.h"

#include "legacy_support.h"
#include "../database/asuser.h"

#include <QDataStream>
#include <QDir>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <cerrno>
#include <iostream>
#include <optional>

#include <sys/stat.h>
#include <unistd.h>

namespace korvath::legacy {
namespace {

using test::FolderCases;

enum class Command { Store, Delete, NewDatabase, Import, Upgrade };

// What goes wrong once the command runs (the file's mode and owner aside).
enum class Fault {
    None,
    DiskFull,            // the disk has no room for the new file
    DiskReadOnly,        // the disk turned read-only before the new file took the file's place
    WriteError,          // the disk reports an error at a write
    SyncError,           // the disk reports an error when the file is synced
    SourceUnreadable,    // the import's source fails to read past its first unit
    SourceUnreadableAgain // its second unit fails to read again as it converts
};

const QByteArray kHead = "Korvath Database, Certified\r\n";
const QByteArray kFirst = "Vhl,0,0,0,First,20,4,1,1,4,4,4,4,0,0,\r\n";
const QByteArray kSecond = "Vhl,0,0,0,Second,20,4,1,1,4,4,4,4,0,0,\r\n";
// Lines the import passes over, to put the second unit past the first two
// pieces (1 MiB each) the reader takes.
QByteArray filler()
{
    return QByteArray("Note,") + QByteArray(1000, 'x') + "\r\n";
}
constexpr qint64 kReadPiece = qint64(1) << 20;

struct Case {
    const char* what;
    bool needsTwoUsers;
    Command command;
    Fault fault;
    uid_t fileOwner; // -1: the saver
    gid_t fileGroup; // -1: as made
    mode_t fileMode; // 0: no file there (a new database)
    uid_t folderOwner; // -1: the saver
    gid_t folderGroup;
    mode_t folderMode;
    const char* why; // the reason the message gives
    bool throughLink = false; // the database named through a symbolic link to its folder
};

// What the command did not do, as its message says it.
QString notDone(Command command)
{
    switch (command) {
    case Command::Import: return QStringLiteral("imported");
    case Command::Upgrade: return QStringLiteral("upgraded");
    default: return QStringLiteral("saved");
    }
}

// The message ("title: text") of a refused save of the file at path. A
// folder's refusal does not say that the file is as it was.
QString refusedSave(const QString& path, const QString& why, Command command, bool fileThere)
{
    const QFileInfo file(path);
    const bool folderRefused = why.startsWith(QLatin1String("the folder "));
    return QStringLiteral("Not saved: '") + file.fileName() + QStringLiteral("' cannot be saved in '")
        + QDir::toNativeSeparators(file.absolutePath()) + QStringLiteral("': ") + why
        + QStringLiteral(". Nothing was ") + notDone(command)
        + (fileThere && !folderRefused ? QStringLiteral("; the file is as it was.") : QStringLiteral("."));
}

// A disk that turns read-only during the save (as a file system does that
// met an error): the new file cannot take the file's place.
class ScopedReadOnlyDisk {
public:
    ScopedReadOnlyDisk()
    {
        FileWriteOps ops;
        ops.rename = [](int, const char*, int, const char*, unsigned int) {
            errno = EROFS;
            return -1;
        };
        setFileWriteOps(std::move(ops));
    }
    ~ScopedReadOnlyDisk() { setFileWriteOps({}); }
    ScopedReadOnlyDisk(const ScopedReadOnlyDisk&) = delete;
    ScopedReadOnlyDisk& operator=(const ScopedReadOnlyDisk&) = delete;
};

// The message of an import whose source could not be read.
QString refusedSource(const QString& source, const QString& target, bool targetThere)
{
    const QFileInfo file(source);
    return QStringLiteral("Not imported: '") + file.fileName() + QStringLiteral("' cannot be read in '")
        + QDir::toNativeSeparators(file.absolutePath())
        + QStringLiteral("': the disk reported an error. Nothing was imported")
        + (targetThere ? QStringLiteral("; '") + QFileInfo(target).fileName() + QStringLiteral("' is as it was.")
                       : QStringLiteral("."));
}

// What the child hands back: the messages shown (questions and the
// import's hint left out), whether the command did its work, and the log.
struct Outcome {
    QStringList told;
    bool done = true;
    QString log;
    QString problem; // where the child could not run the case
};

QByteArray pack(const Outcome& o)
{
    QByteArray out;
    QDataStream s(&out, QIODevice::WriteOnly);
    s << o.told << o.done << o.log << o.problem;
    return out;
}

Outcome unpack(const QByteArray& bytes)
{
    Outcome o;
    if (bytes.startsWith('!')) {
        o.problem = QString::fromUtf8(bytes);
        return o;
    }
    QDataStream s(bytes);
    s >> o.told >> o.done >> o.log >> o.problem;
    if (s.status() != QDataStream::Ok)
        o.problem = QStringLiteral("the child's answer cannot be read");
    return o;
}

// Runs command on the database at path (for an import, from source) with
// fault, in this process; the messages go to a fake prompt and the log to a
// log of its own.
Outcome runCommand(Command command, Fault fault, const QString& path, const QString& source,
                   std::optional<qint64> failReadAt)
{
    Outcome o;
    test::PromptScope prompts;
    const test::ScopedLog log;
    test::TestDatabase t;
    if ((command == Command::Store || command == Command::Delete) && !t.db.open(path)) {
        o.problem = QStringLiteral("the database did not open");
        return o;
    }
    std::optional<test::ScopedFullDisk> full;
    std::optional<test::ScopedDiskError> failing;
    std::optional<ScopedReadOnlyDisk> readOnly;
    switch (fault) {
    case Fault::DiskFull: full.emplace(0); break;
    case Fault::DiskReadOnly: readOnly.emplace(); break;
    case Fault::WriteError: failing.emplace(test::ScopedDiskError::Mode::WriteFails); break;
    case Fault::SyncError: failing.emplace(test::ScopedDiskError::Mode::SyncFails); break;
    case Fault::SourceUnreadable:
    case Fault::SourceUnreadableAgain: {
        VdtReadOps ops;
        const qint64 at = *failReadAt;
        const bool from = fault == Fault::SourceUnreadable; // every read from there, or that one read
        ops.pread = [at, from](int fd, void* to, size_t n, off_t offset) -> ssize_t {
            if (from ? offset >= at : offset == at) {
                errno = EIO;
                return -1;
            }
            return ::pread(fd, to, n, offset);
        };
        setVdtReadOps(std::move(ops));
        break;
    }
    case Fault::None: break;
    }
    switch (command) {
    case Command::Store: {
        auto v = zCreateVehicle(0, 3, 0);
        v->Name = QStringLiteral("Refused unit");
        o.done = t.db.store(*v);
        break;
    }
    case Command::Delete: o.done = t.db.remove<Vehicle>(0); break;
    case Command::NewDatabase: o.done = t.db.create(path); break;
    case Command::Import: {
        test::FakeDialogs dialogs;
        dialogs.answers = {source, path};
        mnuFileOpenV2_Click(dialogs);
        o.done = gOpenDBFile == path;
        break;
    }
    case Command::Upgrade: o.done = t.db.upgrade(path, upgradeV1Database); break;
    }
    setVdtReadOps({});
    full.reset();
    failing.reset();
    readOnly.reset();
    for (const auto& m : prompts.fake.shown)
        if (m.icon != UserPrompt::Icon::Question && m.icon != UserPrompt::Icon::None)
            o.told << m.title + QStringLiteral(": ") + m.text;
    o.log = log.text();
    return o;
}

class Refusals : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.loaded); }
    void TearDown() override
    {
        gVehicles.clear();
        gFighters.clear();
        gOpenDBFile.clear();
    }
    test::BuiltProgramDir dir;
};

// The messages on one line each, as the test's output shows them.
std::string flat(const QStringList& told)
{
    QStringList out;
    for (QString m : told)
        out << m.replace(QStringLiteral("\r\n\r\n"), QStringLiteral(" ")).replace(QStringLiteral("\r\n"), QStringLiteral("; ")).remove(QLatin1Char('\t'));
    return out.join(QStringLiteral(" // ")).toStdString();
}

// Checks what the user was told and what the log says against expected,
// after the case's command ran.
void expectRefusal(const Outcome& found, const QString& expected)
{
    ASSERT_EQ(found.problem, QString());
    EXPECT_FALSE(found.done);
    EXPECT_EQ(test::lines(found.told), expected.toStdString());
    // The log line says what the message says, as a refusal.
    const QString text = expected.section(QStringLiteral(": "), 1);
    EXPECT_TRUE(found.log.contains(QStringLiteral(" refused: ") + text)) << found.log.toStdString();
    EXPECT_FALSE(found.log.contains(QStringLiteral("may now be unstable"))) << found.log.toStdString();
}

void refusalsInEveryCase(bool twoUsers)
{
    const uid_t saver = uid_t(-1);
    const gid_t asMade = gid_t(-1);
    const uid_t other = test::kTestUserA;
    const gid_t group = test::kTestGroup;
    const char* readOnly = "the file is read-only for you";
    const char* full = "the disk is full";
    const char* diskReadOnly = "the disk is read-only";
    const char* failing = "the disk reported an error";
    const char* noNewFiles = "the folder does not let you make files in it";
    const Case cases[] = {
        // The user's own file made read-only.
        {"your own file, read-only (0444): save", false, Command::Store, Fault::None, saver, asMade, 0444, saver,
         asMade, 0755, readOnly},
        {"your own file, read-only (0444): delete", false, Command::Delete, Fault::None, saver, asMade, 0444, saver,
         asMade, 0755, readOnly},
        {"your own file, read-only (0444): New Database", false, Command::NewDatabase, Fault::None, saver, asMade,
         0444, saver, asMade, 0755, readOnly},
        {"your own file, read-only (0444): import into it", false, Command::Import, Fault::None, saver, asMade, 0444,
         saver, asMade, 0755, readOnly},
        {"your own file, read-only (0444): upgrade", false, Command::Upgrade, Fault::None, saver, asMade, 0444, saver,
         asMade, 0755, readOnly},
        // The disk.
        {"a full disk: save", false, Command::Store, Fault::DiskFull, saver, asMade, 0644, saver, asMade, 0755, full},
        {"a full disk: delete", false, Command::Delete, Fault::DiskFull, saver, asMade, 0644, saver, asMade, 0755,
         full},
        {"a disk error at a write: save", false, Command::Store, Fault::WriteError, saver, asMade, 0644, saver,
         asMade, 0755, failing},
        {"a disk error at the sync: save", false, Command::Store, Fault::SyncError, saver, asMade, 0644, saver,
         asMade, 0755, failing},
        {"a full disk: import over a file", false, Command::Import, Fault::DiskFull, saver, asMade, 0644, saver,
         asMade, 0755, full},
        {"a full disk: import into a new file", false, Command::Import, Fault::DiskFull, saver, asMade, 0, saver,
         asMade, 0755, full},
        {"a disk error: import", false, Command::Import, Fault::WriteError, saver, asMade, 0644, saver, asMade, 0755,
         failing},
        {"a full disk: upgrade", false, Command::Upgrade, Fault::DiskFull, saver, asMade, 0644, saver, asMade, 0755,
         full},
        {"a disk error at the sync: upgrade", false, Command::Upgrade, Fault::SyncError, saver, asMade, 0644, saver,
         asMade, 0755, failing},
        {"a read-only disk: save", false, Command::Store, Fault::DiskReadOnly, saver, asMade, 0644, saver, asMade,
         0755, diskReadOnly},
        {"a read-only disk: import into a new file", false, Command::Import, Fault::DiskReadOnly, saver, asMade, 0,
         saver, asMade, 0755, diskReadOnly},
        {"a read-only disk: upgrade", false, Command::Upgrade, Fault::DiskReadOnly, saver, asMade, 0644, saver,
         asMade, 0755, diskReadOnly},
        // A folder the user may not make files in: what was not done.
        {"your own folder, read-only (0555): save", false, Command::Store, Fault::None, saver, asMade, 0644, saver,
         asMade, 0555, noNewFiles},
        {"your own folder, read-only (0555): import into a new file", false, Command::Import, Fault::None, saver,
         asMade, 0, saver, asMade, 0555, noNewFiles},
        {"your own folder, read-only (0555): import over a file", false, Command::Import, Fault::None, saver, asMade,
         0644, saver, asMade, 0555, noNewFiles},
        {"your own folder, read-only (0555): upgrade", false, Command::Upgrade, Fault::None, saver, asMade, 0644,
         saver, asMade, 0555, noNewFiles},
        // Through a symbolic link to the folder: the folder is named.
        {"through a link to the folder, your own file, read-only (0444): save", false, Command::Store, Fault::None,
         saver, asMade, 0444, saver, asMade, 0755, readOnly, true},
        {"through a link to the folder, your own file, read-only (0444): import into it", false, Command::Import,
         Fault::None, saver, asMade, 0444, saver, asMade, 0755, readOnly, true},
        {"through a link to the folder, your own file, read-only (0444): upgrade", false, Command::Upgrade,
         Fault::None, saver, asMade, 0444, saver, asMade, 0755, readOnly, true},
        {"through a link to the folder, a full disk: save", false, Command::Store, Fault::DiskFull, saver, asMade,
         0644, saver, asMade, 0755, full, true},
        {"through a link to the folder, a full disk: delete", false, Command::Delete, Fault::DiskFull, saver, asMade,
         0644, saver, asMade, 0755, full, true},
        {"through a link to the folder, a full disk: import into a new file", false, Command::Import, Fault::DiskFull,
         saver, asMade, 0, saver, asMade, 0755, full, true},
        {"through a link to the folder, a full disk: upgrade", false, Command::Upgrade, Fault::DiskFull, saver, asMade,
         0644, saver, asMade, 0755, full, true},
        {"through a link to the folder, a read-only disk: save", false, Command::Store, Fault::DiskReadOnly, saver,
         asMade, 0644, saver, asMade, 0755, diskReadOnly, true},
        {"through a link to the folder, a read-only disk: import over a file", false, Command::Import,
         Fault::DiskReadOnly, saver, asMade, 0644, saver, asMade, 0755, diskReadOnly, true},
        {"through a link to the folder, a read-only disk: upgrade", false, Command::Upgrade, Fault::DiskReadOnly,
         saver, asMade, 0644, saver, asMade, 0755, diskReadOnly, true},
        {"through a link to the folder, your own folder, read-only (0555): import into a new file", false,
         Command::Import, Fault::None, saver, asMade, 0, saver, asMade, 0555, noNewFiles, true},
        {"through a link to the folder, your own folder, read-only (0555): upgrade", false, Command::Upgrade,
         Fault::None, saver, asMade, 0644, saver, asMade, 0555, noNewFiles, true},
        // The import's source.
        {"the source fails to read after its first unit", false, Command::Import, Fault::SourceUnreadable, saver,
         asMade, 0644, saver, asMade, 0755, failing},
        {"the source's second unit fails to read as it converts", false, Command::Import,
         Fault::SourceUnreadableAgain, saver, asMade, 0644, saver, asMade, 0755, failing},
        {"the source's second unit fails to read, into a new file", false, Command::Import,
         Fault::SourceUnreadableAgain, saver, asMade, 0, saver, asMade, 0755, failing},
        // Another user's file, which the saver may read.
        {"a member's save of the group's file the group may only read (0640)", true, Command::Store, Fault::None,
         other, group, 0640, other, group, 02775, readOnly},
        {"a member's delete in the group's file the group may only read (0640)", true, Command::Delete, Fault::None,
         other, group, 0640, other, group, 02775, readOnly},
        {"root's file (0644) in root's folder (0755): save", true, Command::Store, Fault::None, 0, 0, 0644, 0, 0,
         0755, readOnly},
        {"root's file (0644) in root's folder (0755): delete", true, Command::Delete, Fault::None, 0, 0, 0644, 0, 0,
         0755, readOnly},
    };
    const QByteArray current = test::readFile(test::builtSampleDatabase());
    ASSERT_FALSE(current.isEmpty());
    const QByteArray version1 = test::v1Database({});
    FolderCases scratch(QStringLiteral("korvath-refusals"));
    ASSERT_TRUE(scratch.valid());
    scratch.forEach(cases, twoUsers, [&](const Case& c, const QString& own) {
        const QString folder = QDir(own).filePath(QStringLiteral("designs"));
        const QString path = QDir(folder).filePath(QStringLiteral("units.krd"));
        const QString source = QDir(own).filePath(QStringLiteral("old.vdt"));
        ASSERT_TRUE(QDir().mkpath(folder));
        // The database as the command names it.
        const QString named = c.throughLink ? QDir(own).filePath(QStringLiteral("link/units.krd")) : path;
        if (c.throughLink) {
            ASSERT_EQ(::symlink("designs", QFile::encodeName(QDir(own).filePath(QStringLiteral("link"))).constData()),
                      0);
        }
        // The source: two units; where it fails past its first unit, the
        // second lies beyond the reader's first two pieces.
        QByteArray vdt = kHead + kFirst;
        if (c.fault == Fault::SourceUnreadable)
            vdt += filler().repeated(int(2 * kReadPiece / filler().size()) + 10);
        const qint64 secondAt = vdt.size();
        vdt += kSecond;
        ASSERT_TRUE(test::writeFile(source, vdt));
        ASSERT_TRUE(FolderCases::place(source, saver, asMade, 0644));
        const bool fileThere = c.fileMode != 0;
        const QByteArray before = c.command == Command::Upgrade ? version1 : current;
        if (fileThere) {
            ASSERT_TRUE(test::writeFile(path, before));
            ASSERT_TRUE(FolderCases::place(path, c.fileOwner, c.fileGroup, c.fileMode));
        }
        ASSERT_TRUE(FolderCases::place(folder, c.folderOwner, c.folderGroup, c.folderMode));
        const QStringList tree = test::treeBelow(own);
        std::optional<qint64> failReadAt;
        if (c.fault == Fault::SourceUnreadable)
            failReadAt = 2 * kReadPiece;
        else if (c.fault == Fault::SourceUnreadableAgain)
            failReadAt = secondAt;
        const Outcome found = unpack(test::runInChild(FolderCases::saver(), [&] {
            return pack(runCommand(c.command, c.fault, named, source, failReadAt));
        }));
        const bool fromSource = c.fault == Fault::SourceUnreadable || c.fault == Fault::SourceUnreadableAgain;
        const QString expected = fromSource ? refusedSource(source, path, fileThere)
                                            : refusedSave(path, QString::fromUtf8(c.why), c.command, fileThere);
        std::cout << "[ message  ] " << c.what << ": " << flat(found.told) << std::endl;
        expectRefusal(found, expected);
        // Nothing changed: the file byte for byte, and nothing made or left
        // beside it (a temporary file, a backup, a lock's stand-in).
        if (fileThere) {
            EXPECT_EQ(test::readFile(path), before);
        }
        EXPECT_EQ(test::lines(test::treeBelow(own)), test::lines(tree));
    });
}

TEST_F(Refusals, AFileOrDiskThatRefusesIsToldAsARefusalAndNothingChanges)
{
    refusalsInEveryCase(false);
}

TEST_F(Refusals, AnotherUsersFileTheSaverMayOnlyReadIsToldAsARefusal)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to make another user's files; the suite runs it as root";
    refusalsInEveryCase(true);
}

// The sample database beside the program, opened from the program's folder
// by a user who may read it but not write it (the build's owner's, 0644):
// a save and a delete are refused as such, and it keeps its bytes. Where
// the user running the test may write it (its own build), nothing is tried.
TEST_F(Refusals, TheShippedSampleOpenedFromTheProgramFolderIsToldAsARefusal)
{
    const QString sample = test::builtSampleDatabase();
    const QByteArray before = test::readFile(sample);
    ASSERT_FALSE(before.isEmpty());
    for (const Command command : {Command::Store, Command::Delete}) {
        SCOPED_TRACE(command == Command::Store ? "save" : "delete");
        const Outcome found = unpack(test::runInChild(FolderCases::saver(), [&] {
            Outcome o;
            const QByteArray native = QFile::encodeName(sample);
            if (::access(native.constData(), R_OK) != 0)
                o.problem = QStringLiteral("skip: the sample cannot be read here");
            else if (::access(native.constData(), W_OK) == 0)
                o.problem = QStringLiteral("skip: the sample is this user's to write");
            else
                o = runCommand(command, Fault::None, sample, QString(), std::nullopt);
            return pack(o);
        }));
        if (found.problem.startsWith(QLatin1String("skip: "))) {
            GTEST_SKIP() << found.problem.toStdString();
        }
        std::cout << "[ message  ] the shipped sample, "
                  << (command == Command::Store ? "save" : "delete") << ": " << flat(found.told) << std::endl;
        expectRefusal(found, refusedSave(sample, QStringLiteral("the file is read-only for you"), command, true));
        EXPECT_EQ(test::readFile(sample), before);
    }
}

} // namespace
} // namespace korvath::legacy
