// Who may open and save a file after another user's save: the writer keeps
// the replaced file's owner and group where the saver may, and refuses a
// save that would take anyone's access away. Checked for real, with
// processes that have other users' credentials.
#include "core/accesslist.h"
#include "core/fileio.h"
#include "core/saveaccess.h"
#include "accesslist_bytes.h"
#include "save_access_check.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <gtest/gtest.h>
#include <grp.h>
#include <iostream>
#include <map>
#include <optional>
#include <pwd.h>
#include <random>
#include <sched.h>
#include <set>
#include <tuple>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

// How every refusal of the access rule ends, before the advice to ask an
// administrator where membership alone would let the save go on: true of a
// save, an import, an upgrade and a printed sheet alike.
#define KEEP_YOUR_WORK                                                                                                 \
    " Nothing was written; the file is as it was. To keep your work, write it into a folder of your own: a unit by " \
    "choosing New Database in the File menu, making a database there and saving the unit in it; a record sheet by "   \
    "printing it to a file there"

using namespace korvath;
using namespace korvath::test;

namespace {

// The users of the table. Each has a primary group of its own; the file's
// group G and a folder's group F have members of their own; and for each
// saver's primary group there is a user who is a member of it too, who is
// "everyone else" to the file until the file passes to that group.
constexpr gid_t kG = 64940;
constexpr gid_t kF = 64941;

struct User {
    const char* role;
    uid_t uid;
    gid_t primary;
    std::vector<gid_t> others; // supplementary groups
};

// Indices into users().
enum : size_t { kOwner, kMember, kOutsider, kRoot, kGroupMate, kOwnersMate, kMembersMate, kOutsidersMate, kRootsMate, kFolderMate, kAnyone };

// The world of one table half: the owner is a member of G or not.
std::vector<User> users(bool ownerInG)
{
    std::vector<User> u = {
        {"the owner", 64942, 64943, {}},
        {"a member of G", 64944, 64945, {kG}},
        {"an outsider", 64946, 64947, {}},
        {"root", 0, 0, {}},
        {"another member of G", 64948, 64949, {kG}},
        {"a member of the owner's group", 64950, 64951, {64943}},
        {"a member of the member's group", 64952, 64953, {64945}},
        {"a member of the outsider's group", 64954, 64955, {64947}},
        {"a member of root's group", 64956, 64957, {0}},
        {"a member of F", 64958, 64959, {kF}},
        {"anyone else", 64960, 64961, {}},
    };
    if (ownerInG)
        u[kOwner].others.push_back(kG);
    return u;
}

bool inGroup(const User& u, gid_t gid)
{
    return u.primary == gid || std::find(u.others.begin(), u.others.end(), gid) != u.others.end();
}

// Runs body in a child process with the user's credentials and umask;
// what it wrote back.
template<typename Body>
QByteArray asUser(const User& u, mode_t mask, Body body)
{
    return test::runInChild(test::TestUser{u.uid, u.primary, u.others}, [&] {
        ::umask(mask);
        return QByteArray(body());
    });
}

// What each file gives the user: 1 read, 2 write (opened for real); with
// trySave, 4 where a save of it would go on (the writer's own check before
// any work, which refuses as the save would: the folder, the file and who
// would lose access).
constexpr char kRead = 1;
constexpr char kWrite = 2;
constexpr char kSave = 4;
QByteArray accessOf(const User& u, const std::vector<QByteArray>& files, bool trySave = false)
{
    return asUser(u, 022, [&] {
        QByteArray rights;
        for (const QByteArray& f : files) {
            char r = 0;
            for (const auto& [flags, bit] : {std::pair{O_RDONLY, kRead}, std::pair{O_WRONLY, kWrite}}) {
                const int fd = ::open(f.constData(), flags | O_NOCTTY | O_CLOEXEC);
                if (fd >= 0) {
                    r |= bit;
                    ::close(fd);
                }
            }
            ErrorInfo e;
            if (trySave && zCheckFileCanBeWritten(QFile::decodeName(f), &e))
                r |= kSave;
            rights += r;
        }
        return rights;
    });
}

enum class Folder { Plain, SetgidOfG, SetgidOfF };
const char* folderName(Folder f)
{
    return f == Folder::Plain ? "folder 0777" : f == Folder::SetgidOfG ? "setgid folder of G" : "setgid folder of F";
}

struct Case {
    size_t saver;
    Folder folder;
    mode_t mode;
    mode_t mask;
    QString path;  // saved through the writer
    QString twin;  // replaced in the same way, keeping what the saver may, without refusing
    bool mayWrite = false;
    bool saved = false;
    QString told;
};

QString groupLabel(gid_t gid)
{
    const group* g = ::getgrgid(gid);
    return g ? QString::fromLocal8Bit(g->gr_name) : QString::number(gid);
}

QString userLabel(uid_t uid)
{
    const passwd* p = ::getpwuid(uid);
    return p ? QString::fromLocal8Bit(p->pw_name) : QString::number(uid);
}

// Puts the world's users in place of the user and group databases' for the
// scope's lifetime: each has an account (but the one without, where given)
// and the memberships of the world; any other user id has neither.
class UserDatabaseScope {
public:
    explicit UserDatabaseScope(const std::vector<User>& world, std::optional<uid_t> withoutAccount = {})
    {
        setGroupMembership([world](uid_t uid, gid_t gid) {
            for (const User& u : world)
                if (u.uid == uid)
                    return inGroup(u, gid) ? 1 : 0;
            return 0;
        });
        setUserAccounts([world, withoutAccount](uid_t uid) {
            return uid != withoutAccount
                    && std::any_of(world.begin(), world.end(), [uid](const User& u) { return u.uid == uid; })
                ? 1
                : 0;
        });
    }
    ~UserDatabaseScope()
    {
        setGroupMembership({});
        setUserAccounts({});
    }
    UserDatabaseScope(const UserDatabaseScope&) = delete;
    UserDatabaseScope& operator=(const UserDatabaseScope&) = delete;
};

// The folder of one table half in base (mode 0711), and in it the folder of
// the kind given, root's, of the group G (F for the setgid folder of F).
// Empty where either could not be made.
QString makeFolder(const QString& base, bool ownerInG, Folder folder)
{
    const QString half = QDir(base).filePath(ownerInG ? QStringLiteral("in") : QStringLiteral("out"));
    const QString dir = QDir(half).filePath(QString::fromLatin1(folderName(folder)).replace(' ', '-'));
    const QByteArray nativeDir = QFile::encodeName(dir);
    const bool made = QDir().mkpath(half) && ::chmod(QFile::encodeName(half).constData(), 0711) == 0
        && ::mkdir(nativeDir.constData(), 0700) == 0
        && ::chown(nativeDir.constData(), 0, folder == Folder::SetgidOfF ? kF : kG) == 0
        && ::chmod(nativeDir.constData(), folder == Folder::Plain ? 0777 : 02777) == 0;
    return made ? dir : QString();
}

// Makes the file at path with bytes in it, of the owner and the group G.
bool makeFile(const QString& path, const QByteArray& bytes, uid_t owner)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size() && (f.close(), true)
        && ::chown(QFile::encodeName(path).constData(), owner, kG) == 0;
}

// Makes the folder at path, root's and of the group, with the mode.
bool makeRootsFolder(const QString& path, gid_t group, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    return ::mkdir(native.constData(), 0700) == 0 && ::chown(native.constData(), 0, group) == 0
        && ::chmod(native.constData(), mode) == 0;
}

// The files of the cases (each case's file and its twin) and what each user
// of the world may do with them.
template<typename C>
std::vector<QByteArray> filesOf(const std::vector<C>& cases)
{
    std::vector<QByteArray> files;
    for (const C& c : cases) {
        files.push_back(QFile::encodeName(c.path));
        files.push_back(QFile::encodeName(c.twin));
    }
    return files;
}
std::vector<QByteArray> accessOfEach(const std::vector<User>& world, const std::vector<QByteArray>& files)
{
    std::vector<QByteArray> rights;
    for (const User& u : world) {
        rights.push_back(accessOf(u, files));
        EXPECT_EQ(rights.back().size(), qsizetype(files.size())) << u.role << ": " << rights.back().constData();
    }
    return rights;
}

// The twin, replaced as a save on a file system without access lists
// would replace it, but never refusing: a new file given the owner and the
// group G (or only the group where the owner cannot be given) and the
// mode, renamed over it. What went wrong, or nothing.
QByteArray replaceWithoutCheck(const QString& path, uid_t owner, mode_t mode, const QByteArray& bytes)
{
    const QByteArray twin = QFile::encodeName(path);
    const QByteArray temp = twin + ".new";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok && ::fchown(fd, owner, kG) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), kG);
    ok = ok && ::fchmod(fd, mode) == 0 && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
    ok = fd >= 0 && ::close(fd) == 0 && ok;
    ok = ok && ::rename(temp.constData(), twin.constData()) == 0;
    return ok ? QByteArray() : QByteArray("(the twin could not be replaced)");
}

// Each saver makes its cases' saves in one child process with its
// credentials: save(c) saves the case's file and answers '1', or '0' and
// what the saver was told, then anything more to show; saved and told of
// each case are set from the answers.
template<typename C, typename Save>
void saveAsEachSaver(const std::vector<User>& world, const std::vector<size_t>& savers, std::vector<C>& cases,
                     Save save)
{
    for (const size_t saver : savers) {
        const QByteArray got = asUser(world[saver], 022, [&] {
            QByteArray out;
            for (const C& c : cases)
                if (c.saver == saver)
                    out += save(c) + '\n';
            return out;
        });
        const QList<QByteArray> lines = got.split('\n');
        qsizetype line = 0;
        for (C& c : cases) {
            if (c.saver != saver)
                continue;
            ASSERT_LT(line, lines.size()) << world[saver].role << ": " << got.constData();
            c.saved = lines[line].startsWith('1');
            c.told = QString::fromUtf8(lines[line].mid(1));
            ++line;
        }
    }
}

// A refused save: the file at path is as it was (its bytes before, and its
// inode, owner, group and mode those of was), and what the saver was told
// names the file and its folder, says that nothing was saved and what lets
// the saver go on.
void expectRefusedAsItWas(const QString& path, const QByteArray& bytes, const QByteArray& before,
                          const struct stat& was, const QString& told)
{
    struct stat now {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &now), 0);
    EXPECT_EQ(bytes, before);
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_EQ(now.st_uid, was.st_uid);
    EXPECT_EQ(now.st_gid, was.st_gid);
    EXPECT_EQ(now.st_mode, was.st_mode);
    const QString where = QStringLiteral("'%1' in '%2' ")
                              .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    EXPECT_TRUE(told.startsWith(where)) << told.toStdString();
    EXPECT_TRUE(told.endsWith(QStringLiteral(KEEP_YOUR_WORK "."))
                || told.contains(QStringLiteral(KEEP_YOUR_WORK ", or ask an administrator to make you a member of '")))
        << told.toStdString();
}

// Saves bytes to path through the writer: '1', or '0' and what the saver
// was told.
QByteArray saveAnswer(const QString& path, const QByteArray& bytes)
{
    ErrorInfo e;
    if (zWriteFileAtomically(path, bytes, &e))
        return "1";
    return '0' + (e.explanation.isEmpty() ? e.description : e.explanation).toUtf8();
}

// Whether the file system of the folder keeps access lists: a file made
// there takes one (the probe is removed again).
bool keepsAccessLists(const QString& folder)
{
    const QByteArray probe = QFile::encodeName(QDir(folder).filePath(QStringLiteral("probe")));
    const QByteArray acl = aclBytes({{kUserObj, 6, kNoId}, {kNamedUserTag, 6, 64960}, {kGroupObj, 4, kNoId},
                                     {kMaskTag, 6, kNoId}, {kOtherTag, 0, kNoId}});
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
    const bool keeps = fd >= 0 && ::fsetxattr(fd, kAclName, acl.constData(), size_t(acl.size()), 0) == 0;
    if (fd >= 0)
        ::close(fd);
    ::unlink(probe.constData());
    return keeps;
}

// A scratch folder of root's, with the mode, where the test may keep
// files with access lists (lists: whether its file system keeps them).
struct ListsScratch {
    ListsScratch(const char* pattern, mode_t mode) : dir(QDir(QDir::tempPath()).filePath(QString::fromLatin1(pattern)))
    {
        lists = dir.isValid() && ::chmod(QFile::encodeName(dir.path()).constData(), mode) == 0
            && keepsAccessLists(dir.path());
    }
    QString path() const { return dir.path(); }
    QTemporaryDir dir;
    bool lists = false;
};

// A file system that keeps no access lists but owners and modes: a ramfs
// (this kernel's ext4 takes no noacl, and keeps lists whatever the image's
// default mount options say), mounted at a folder of the test's (root's,
// 0711), in a mount namespace of the test's own where one can be made (so
// that nobody else sees it, and it goes with the test), and taken away when
// the test ends. why: empty where it is there, else why not.
class FileSystemWithoutLists {
public:
    FileSystemWithoutLists() : dir_(QDir(QDir::tempPath()).filePath(QStringLiteral("korvath-nolists-XXXXXX")))
    {
        if (!dir_.isValid() || ::chmod(QFile::encodeName(dir_.path()).constData(), 0711) != 0) {
            why = "no folder for it";
            return;
        }
        if (::unshare(CLONE_NEWNS) == 0)
            (void)::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        at = QDir(dir_.path()).filePath(QStringLiteral("mnt"));
        const QByteArray native = QFile::encodeName(at);
        if (!QDir().mkpath(at) || ::mount("korvath-nolists", native.constData(), "ramfs", 0, "mode=0711") != 0) {
            why = std::string("a ramfs cannot be mounted here (") + std::strerror(errno) + ")";
            return;
        }
        mounted_ = true;
        if (keepsAccessLists(at))
            why = "the ramfs keeps access lists all the same";
    }
    ~FileSystemWithoutLists()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(at).constData(), MNT_DETACH);
    }
    FileSystemWithoutLists(const FileSystemWithoutLists&) = delete;
    FileSystemWithoutLists& operator=(const FileSystemWithoutLists&) = delete;

    QString at;
    std::string why;

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

// The places a table of saves is made in: a folder on a file system that
// keeps access lists (the temporary folder's, where it keeps them) and one
// on a file system without them (FileSystemWithoutLists); each made by the test (root's,
// with the mode), and why one is left out.
struct SavePlaces {
    struct Place {
        const char* what;
        QString base;
        bool lists;
    };
    explicit SavePlaces(const char* pattern, mode_t mode)
        : temp(QDir(QDir::tempPath()).filePath(QString::fromLatin1(pattern)))
    {
        if (!temp.isValid())
            return;
        if (::chmod(QFile::encodeName(temp.path()).constData(), mode) == 0 && keepsAccessLists(temp.path()))
            places.push_back({"a file system with access lists", temp.path(), true});
        else
            leftOut += "; the temporary folder's file system keeps no access lists: its rows are left out";
        if (noLists.why.empty()) {
            const QString base = QDir(noLists.at).filePath(QString::fromLatin1(pattern).section('-', 1, 1));
            if (QDir().mkpath(base) && ::chmod(QFile::encodeName(base).constData(), mode) == 0)
                places.push_back({"a file system without access lists", base, false});
        } else {
            leftOut += "; " + noLists.why + ": the rows without access lists are left out";
        }
    }

    QTemporaryDir temp;
    FileSystemWithoutLists noLists;
    std::vector<Place> places;
    std::string leftOut;
};

// After any save (by the owner, a member of the file's group, an outsider or
// root; with umask 022 or 077; in a folder without the setgid bit, or with
// it for the file's group or another group; the owner a member of the
// file's group or not) of a file of any mode made of read and write bits
// that the saver may write: every user but the saver can read and write
// the file exactly as before (each user tries for real), or the save was
// refused, naming the file, its folder and who would lose what and saying
// what lets the saver go on (never naming the saver), and the file is byte
// for byte and owner, group and mode as it was. The new file has the old
// one's other bits, and its owner bits give the old owner's and the saver's.
// By the mode alone, a refusal is never needless: the same replacement made
// without the check (keeping the owner and group as far as the saver may)
// changes the rights of the class named; with lists, only a member of the
// new group who is in another group of the file could gain. On a file
// system with access lists, and on one without them (a ramfs), where the
// mode alone goes over. Needs root; the suite runs it as root.
TEST(SaveAccess, EveryoneWhoCouldOpenAndSaveStillCanOrTheSaveIsRefusedSayingWho)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users; the suite runs it as root";
    ensureCoreApp();
    SavePlaces where("korvath-access-XXXXXX", 0711);
    if (where.places.empty())
        GTEST_SKIP() << "no place to save in" << where.leftOut;
    const QByteArray before = "the database before the save\n";
    const QByteArray after = "the database the save wrote\n";

    const size_t savers[] = {kOwner, kMember, kOutsider, kRoot};
    const Folder folders[] = {Folder::Plain, Folder::SetgidOfG, Folder::SetgidOfF};
    for (const SavePlaces::Place& place : where.places) {
        SCOPED_TRACE(place.what);
        // The outcomes, for the figures: per saver, folder and owner's
        // membership, the modes by outcome; per third user's role, how many
        // could open and save before a save that went on and how many can
        // after; per refusal, who the replacement without the check shut out.
        std::map<std::string, std::map<std::string, QStringList>> outcomes;
        std::map<std::string, std::pair<int, int>> kept;
        std::map<std::string, std::set<std::string>> shutOut;
        int saves = 0;
        int refusals = 0;
        for (const bool ownerInG : {true, false}) {
            SCOPED_TRACE(ownerInG ? "the owner is a member of G" : "the owner is not a member of G");
            const std::vector<User> world = users(ownerInG);
            const User& owner = world[kOwner];
            const UserDatabaseScope database(world);
            std::vector<Case> cases;
            for (const Folder folder : folders) {
                const QString dir = makeFolder(place.base, ownerInG, folder);
                ASSERT_FALSE(dir.isEmpty()) << folderName(folder) << ": " << std::strerror(errno);
                for (const size_t saver : savers)
                    for (mode_t bits = 0; bits < 64; ++bits) {
                        const mode_t mode = ((bits >> 4) & 3) << 7 | ((bits >> 2) & 3) << 4 | (bits & 3) << 1;
                        for (const mode_t mask : {mode_t(022), mode_t(077)}) {
                            Case c{saver, folder, mode, mask, {}, {}, false, false, {}};
                            const QString name = QStringLiteral("%1-%2-%3").arg(saver).arg(octal(mode)).arg(
                                mask, 3, 8, QLatin1Char('0'));
                            c.path = QDir(dir).filePath(name + QStringLiteral(".krd"));
                            c.twin = QDir(dir).filePath(name + QStringLiteral("-twin.krd"));
                            for (const QString& p : {c.path, c.twin}) {
                                ASSERT_TRUE(makeFile(p, before, owner.uid)) << std::strerror(errno);
                                ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), mode), 0);
                            }
                            cases.push_back(c);
                        }
                    }
            }
            const std::vector<QByteArray> files = filesOf(cases);
            const std::vector<QByteArray> could = accessOfEach(world, files);
            ASSERT_TRUE(std::all_of(could.begin(), could.end(),
                                    [&files](const QByteArray& r) { return r.size() == qsizetype(files.size()); }));
            std::vector<struct stat> was(cases.size());
            for (size_t i = 0; i < cases.size(); ++i)
                ASSERT_EQ(::stat(QFile::encodeName(cases[i].path).constData(), &was[i]), 0);

            // Each saver saves its files, and replaces their twins.
            ASSERT_NO_FATAL_FAILURE(
                saveAsEachSaver(world, {std::begin(savers), std::end(savers)}, cases, [&](const Case& c) {
                    ::umask(c.mask);
                    QByteArray answer = saveAnswer(c.path, after);
                    if (::access(QFile::encodeName(c.twin).constData(), W_OK) == 0 && (c.mode & 0222) != 0)
                        answer += replaceWithoutCheck(c.twin, owner.uid, c.mode, after);
                    return answer;
                }));

            const std::vector<QByteArray> can = accessOfEach(world, files);
            for (size_t i = 0; i < cases.size(); ++i) {
                Case& c = cases[i];
                const User& saver = world[c.saver];
                const std::string what = std::string(saver.role) + " saves " + octal(c.mode).toStdString()
                    + " in the " + folderName(c.folder) + ", umask " + QString::number(c.mask, 8).toStdString();
                SCOPED_TRACE(what);
                const size_t file = 2 * i;
                const size_t twin = file + 1;
                // The umask makes no difference to the outcome.
                if (c.mask == 077) {
                    EXPECT_EQ(c.saved, cases[i - 1].saved) << c.told.toStdString();
                }
                // The writer refuses a file its mode makes read-only, even to root.
                c.mayWrite = (could[c.saver][qsizetype(file)] & kWrite) && (c.mode & 0222);
                const QByteArray native = QFile::encodeName(c.path);
                struct stat now {};
                ASSERT_EQ(::stat(native.constData(), &now), 0);
                QFile f(c.path);
                ASSERT_TRUE(f.open(QIODevice::ReadOnly));
                const QByteArray bytes = f.readAll();
                const std::string key = std::string(saver.role) + ", " + folderName(c.folder) + ", the owner "
                    + (ownerInG ? "in G" : "not in G");
                if (!c.mayWrite) {
                    EXPECT_FALSE(c.saved);
                    EXPECT_EQ(bytes, before);
                    EXPECT_EQ(now.st_ino, was[i].st_ino);
                    if (c.mask == 022)
                        outcomes[key]["may not write"] << octal(c.mode);
                    continue;
                }
                // The role each other user has in this save.
                const auto roleOf = [&](size_t u) -> std::string {
                    if (u == c.saver)
                        return "the saver";
                    if (u == kOwner)
                        return "the owner";
                    if (inGroup(world[u], kG))
                        return "a member of G";
                    if (inGroup(world[u], saver.primary))
                        return "a member of the saver's group";
                    if (c.folder == Folder::SetgidOfF && inGroup(world[u], kF))
                        return "a member of the folder's group";
                    return "anyone else";
                };
                if (c.saved) {
                    ++saves;
                    EXPECT_EQ(bytes, after);
                    // Everyone else's bits stay; the owner's give the saver,
                    // the new owner, what it had too.
                    EXPECT_EQ(now.st_mode & 07, c.mode & 07);
                    EXPECT_EQ(now.st_mode & c.mode & 0700, c.mode & 0700);
                    if (c.saver == kRoot || c.saver == kOwner) {
                        EXPECT_EQ(now.st_uid, owner.uid);
                    }
                    for (size_t u = 0; u < world.size(); ++u) {
                        if (u == kRoot)
                            continue;
                        const char had = could[u][qsizetype(file)];
                        const char has = can[u][qsizetype(file)];
                        if (u == c.saver) {
                            EXPECT_EQ(has & had, had) << world[u].role << " could " << int(had) << ", can "
                                                      << int(has);
                        } else {
                            EXPECT_EQ(has, had) << world[u].role << " could " << int(had) << ", can " << int(has)
                                                << "; the file is now " << now.st_uid << ":" << now.st_gid << " "
                                                << octal(now.st_mode & 07777).toStdString();
                        }
                        if (had == (kRead | kWrite)) {
                            auto& [before_, after_] = kept[roleOf(u)];
                            ++before_;
                            after_ += has == (kRead | kWrite) ? 1 : 0;
                        }
                    }
                    if (c.mask == 022)
                        outcomes[key]["saved"] << octal(c.mode);
                    continue;
                }
                ++refusals;
                // Refused: the file is as it was, and the message names the
                // file, the folder and who would lose access.
                expectRefusedAsItWas(c.path, bytes, before, was[i], c.told);
                // The replacement by the mode alone, without the check, takes
                // access from someone; the message names them.
                std::vector<size_t> losers;
                const QString a = userLabel(owner.uid);
                const bool groupRefusal = c.told.contains(QStringLiteral(", of which you are not a member: saved by "
                                                                         "you, it would "));
                const bool oldGroupLoses = c.told.contains(QStringLiteral(", and the members of '%1' would ")
                                                               .arg(groupLabel(kG)));
                const bool newGroupGains = c.told.contains(QStringLiteral(" who are also in '"));
                const bool formerOwnerLoses = c.told.contains(QStringLiteral("belongs to the user '%1'").arg(a))
                    && c.told.contains(QStringLiteral(", and '%1' would ").arg(a));
                const std::string kind = oldGroupLoses ? "the group message"
                    : newGroupGains                    ? "the new group's message"
                    : formerOwnerLoses                 ? "the former owner's message"
                                                       : "a message that names nobody";
                EXPECT_NE(kind, "a message that names nobody") << c.told.toStdString();
                // The saver is never named: an owner is told of its own file.
                EXPECT_FALSE(c.told.contains(QLatin1Char('\'') + userLabel(saver.uid) + QLatin1Char('\'')))
                    << c.told.toStdString();
                EXPECT_EQ(c.saver == kOwner, c.told.contains(QStringLiteral("' is yours"))) << c.told.toStdString();
                // Where lists go over, only a member of the new group who is in
                // another group of the file could gain.
                if (place.lists) {
                    EXPECT_TRUE(groupRefusal && newGroupGains) << c.told.toStdString();
                    if (c.mask == 022)
                        outcomes[key]["refused: " + kind] << octal(c.mode);
                    continue;
                }
                // By the mode alone, the replacement without the check (the
                // same mode) changes the rights of someone of the class named.
                for (size_t u = 0; u < world.size(); ++u) {
                    if (u != c.saver && u != kRoot && can[u][qsizetype(twin)] != could[u][qsizetype(twin)]) {
                        losers.push_back(u);
                        shutOut[saver.role + std::string(", ") + kind].insert(roleOf(u));
                    }
                }
                const auto someLoser = [&](auto pred) {
                    return std::any_of(losers.begin(), losers.end(), [&](size_t u) { return pred(world[u], u); });
                };
                if (oldGroupLoses) {
                    EXPECT_TRUE(groupRefusal);
                    EXPECT_TRUE(someLoser([](const User& u, size_t) { return inGroup(u, kG); })) << c.told.toStdString();
                } else if (formerOwnerLoses) {
                    EXPECT_TRUE(someLoser([](const User&, size_t u) { return u == kOwner; })) << c.told.toStdString();
                }
                if (c.mask == 022)
                    outcomes[key]["refused: " + kind] << octal(c.mode);
            }
        }

        std::cout << "[ figure   ] " << place.what << ": " << saves << " saves went on, " << refusals
                  << " were refused" << std::endl;
        for (const auto& [key, byOutcome] : outcomes)
            for (const auto& [outcome, modes] : byOutcome)
                std::cout << "[ figure   ] " << place.what << ", " << key << ": " << outcome << ": "
                          << modes.join(QLatin1Char(' ')).toStdString() << std::endl;
        for (const auto& [role, counts] : kept)
            std::cout << "[ figure   ] " << place.what << ", after the saves that went on, " << role << ": "
                      << counts.second << " of " << counts.first << " who could open and save before can after"
                      << std::endl;
        for (const auto& [refusal, roles] : shutOut) {
            std::string list;
            for (const std::string& r : roles)
                list += (list.empty() ? "" : "; ") + r;
            std::cout << "[ figure   ] " << place.what << ", " << refusal << ": without the check it would shut out "
                      << list << std::endl;
        }
    }
    if (!where.leftOut.empty())
        std::cout << "[ figure   ] " << where.leftOut.substr(2) << std::endl;
}

// "rws": opens for reading, for writing, a save would go on; "-" for none.
std::string rightsLabel(char r)
{
    if (r == 0)
        return "-";
    return std::string(r & kRead ? "r" : "-") + (r & kWrite ? "w" : "-") + (r & kSave ? "s" : "-");
}

// Where the file system takes no access lists, whether the former owner
// keeps access is asked of the system's user and group databases: a
// member's save of a file of the user nobody's goes on where nobody is a
// member of the file's group (its primary group), and is refused, naming
// nobody, where it is not, whatever the folder (also one of the file's group,
// 0770, that nobody cannot search: no folder is looked at); an owner the
// user database does not know (a deleted account) has nothing to lose, and
// that save goes on. Where the file system takes lists, every one of those
// saves goes on, and nobody keeps what it had. The save goes through a link
// in another folder: the refusal names the file and folder linked to. Needs
// root; the suite runs it as root.
TEST(SaveAccess, TheGroupDatabaseTellsWhetherTheFormerOwnerKeepsAccess)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users; the suite runs it as root";
    const passwd* found = ::getpwnam("nobody");
    if (!found)
        GTEST_SKIP() << "the system has no user nobody";
    const User nobody{"nobody", found->pw_uid, found->pw_gid, {}};
    const uid_t unknown = 64962;
    if (::getpwuid(unknown))
        GTEST_SKIP() << "uid " << unknown << " is a user of this system";
    ensureCoreApp();
    SavePlaces where("korvath-access-XXXXXX", 0777);
    if (where.places.empty())
        GTEST_SKIP() << "no place to save in" << where.leftOut;
    struct Case {
        const char* what;
        uid_t owner;
        gid_t group;
        bool inTeamFolder;
        bool savesWithoutLists;
        const char* named; // the user the refusal names
    } cases[] = {
        {"nobody owns it, its group is nobody's", nobody.uid, nobody.primary, false, true, nullptr},
        {"nobody owns it, nobody is not in its group", nobody.uid, kG, false, false, "nobody"},
        {"nobody owns it, nobody is not in its group and cannot search its folder", nobody.uid, kG, true, false,
         "nobody"},
        {"an unknown user owns it", unknown, kG, false, true, nullptr},
    };
    for (const SavePlaces::Place& place : where.places) {
        SCOPED_TRACE(place.what);
        const QString links = QDir(place.base).filePath(QStringLiteral("links"));
        ASSERT_TRUE(QDir().mkpath(links));
        ASSERT_EQ(::chmod(QFile::encodeName(links).constData(), 0777), 0);
        // A folder of the group G that nobody may not search.
        const QString team = QDir(place.base).filePath(QStringLiteral("team"));
        ASSERT_TRUE(makeRootsFolder(team, kG, 0770));
        int index = 0;
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            const QString folder = c.inTeamFolder ? team : place.base;
            const QString path = QDir(folder).filePath(QStringLiteral("designs-%1.krd").arg(++index));
            const QByteArray native = QFile::encodeName(path);
            ASSERT_TRUE(makeFile(path, "before", c.owner));
            ASSERT_EQ(::chown(native.constData(), c.owner, c.group), 0);
            ASSERT_EQ(::chmod(native.constData(), 0660), 0);
            const QString link = QDir(links).filePath(QFileInfo(path).fileName());
            ASSERT_TRUE(QFile::link(path, link));
            const User member{"a member of the file's group", 64944, 64945, {c.group}};
            const char could = accessOf(nobody, {native})[0];
            const QByteArray got = asUser(member, 022, [&] { return saveAnswer(link, "after"); });
            ASSERT_FALSE(got.isEmpty());
            const bool saves = place.lists || c.savesWithoutLists;
            EXPECT_EQ(got.startsWith('1'), saves) << got.constData();
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), saves ? QByteArray("after") : QByteArray("before"));
            if (c.owner == nobody.uid) {
                EXPECT_EQ(int(accessOf(nobody, {native})[0]), int(could));
            }
            if (!saves && c.named) {
                EXPECT_TRUE(got.startsWith("0'" + QFile::encodeName(QFileInfo(path).fileName()) + "' in '"
                                           + QFile::encodeName(QDir::toNativeSeparators(folder)) + "' belongs"))
                    << got.constData();
                EXPECT_TRUE(got.contains(QByteArray("belongs to the user '") + c.named + "': saved by you, it would "
                                        "become yours, and '" + c.named + "' would lose the rights to read and write "
                                        "it, as the file system there keeps no access lists by which that could be "
                                        "kept."))
                    << got.constData();
            }
            std::cout << "[ figure   ] " << place.what << ", " << c.what << ": "
                      << (got.startsWith('1') ? "saved" : got.mid(1).constData()) << "; nobody "
                      << rightsLabel(could) << " before, " << rightsLabel(accessOf(nobody, {native})[0]) << " after"
                      << std::endl;
        }
    }
}


// The former owner A of a team's database: a member of G, having left G, or
// a user id without an account (deleted).
enum class Former { InG, LeftG, NoAccount };
constexpr struct {
    Former former;
    const char* what;
} kFormers[] = {{Former::InG, "A in G"}, {Former::LeftG, "A left G"}, {Former::NoAccount, "A has no account"}};

// One save of a team's database of A and G, by a member of G, an outsider
// or root: the file and its twin, the mode they have and the table's first
// columns for it.
struct TeamCase {
    size_t saver;
    mode_t mode;
    QString path;
    QString twin;
    std::string columns;
    bool saved = false;
    QString told;
};

// What the saves of a team table came to: the counts and the table's rows.
struct TeamTally {
    int saves = 0;
    int refusals = 0;
    int unwritable = 0;
    std::vector<std::string> rows;
};

// Makes the team table's saves (cases, in folders under base) in the world
// of the former owner: before and after the saves, A, the saver and the
// others each try for real to open each file and to save it; each saver
// saves its files through the writer and replaces their twins by the mode
// alone without the check. The save goes on exactly where nobody with an
// account who could open or save the file before loses any of that: where
// it was saved, everyone but the saver can do exactly what they could
// (where the file system takes no lists, A no less); where it was refused
// for who would lose access, the same replacement made by the mode alone
// (the twin) takes that from one of those the message names (from A, who
// may not reach the file by its folder, as the kernel would judge it for A
// by another way: no folder is looked at). A refused save
// leaves the file as it was; the saver's own check before it tells the
// outcome. Root is left out of the losers (root never loses access).
void saveTeamCases(const QString& base, const std::vector<User>& world, Former former, bool lists,
                   std::vector<TeamCase>& cases, const QByteArray& before, const QByteArray& after, TeamTally* tally)
{
    const User& owner = world[kOwner];
    const std::vector<std::pair<size_t, const char*>> tried = {
        {kOwner, "A"}, {kMember, "M"}, {kGroupMate, "M2"}, {kOutsider, "O"}, {kOutsidersMate, "O2"}, {kRoot, "root"}};
    const std::vector<QByteArray> files = filesOf(cases);
    const auto triesOfEach = [&]() {
        std::vector<QByteArray> rights(world.size());
        for (const auto& [u, label] : tried) {
            rights[u] = accessOf(world[u], files, true);
            EXPECT_EQ(rights[u].size(), qsizetype(files.size())) << label << ": " << rights[u].constData();
        }
        return rights;
    };
    const std::vector<QByteArray> could = triesOfEach();
    for (const auto& [u, label] : tried)
        ASSERT_EQ(could[u].size(), qsizetype(files.size()));
    std::vector<struct stat> was(cases.size());
    for (size_t i = 0; i < cases.size(); ++i)
        ASSERT_EQ(::stat(QFile::encodeName(cases[i].path).constData(), &was[i]), 0);

    std::vector<size_t> savers;
    for (const TeamCase& c : cases)
        if (std::find(savers.begin(), savers.end(), c.saver) == savers.end())
            savers.push_back(c.saver);
    ASSERT_NO_FATAL_FAILURE(saveAsEachSaver(world, savers, cases, [&](const TeamCase& c) {
        QByteArray answer = saveAnswer(c.path, after);
        if (::access(QFile::encodeName(c.twin).constData(), W_OK) == 0)
            answer += replaceWithoutCheck(c.twin, owner.uid, c.mode, after);
        return answer;
    }));
    const std::vector<QByteArray> can = triesOfEach();
    for (const auto& [u, label] : tried)
        ASSERT_EQ(can[u].size(), qsizetype(files.size()));

    // Who counts: anyone with an account, but root.
    const auto counts = [&](size_t u) { return u != kRoot && !(u == kOwner && former == Former::NoAccount); };
    for (size_t i = 0; i < cases.size(); ++i) {
        const TeamCase& c = cases[i];
        SCOPED_TRACE(c.columns + " | " + world[c.saver].role);
        const qsizetype file = qsizetype(2 * i);
        const qsizetype twin = file + 1;
        QFile f(c.path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        struct stat now {};
        ASSERT_EQ(::stat(QFile::encodeName(c.path).constData(), &now), 0);
        // The saver's check before any work told what the save did.
        EXPECT_EQ(c.saved, bool(could[c.saver][file] & kSave)) << c.told.toStdString();
        const bool accessRule = !c.saved && c.told.contains(QStringLiteral("' belongs to the "));
        // What the save did to each user (for a refusal, what it would
        // have done: the twin), and who lost what they could do.
        const qsizetype measured = c.saved || !accessRule ? file : twin;
        std::vector<size_t> losers;
        for (const auto& [u, label] : tried)
            if (counts(u) && (could[u][measured] & ~can[u][measured]) != 0)
                losers.push_back(u);
        const auto lost = [&](size_t u) { return std::find(losers.begin(), losers.end(), u) != losers.end(); };
        const QString folderPath = QDir::toNativeSeparators(QFileInfo(c.path).absolutePath());
        QString outcome;
        if (c.saved) {
            ++tally->saves;
            EXPECT_EQ(bytes, after);
            EXPECT_TRUE(losers.empty()) << "the save went on, and " << world[losers.front()].role
                                        << " lost what they could do";
            for (const auto& [u, label] : tried)
                if (counts(u) && u != c.saver && (lists || u != kOwner)) {
                    EXPECT_EQ(rightsLabel(can[u][file]), rightsLabel(could[u][file])) << label;
                }
            outcome = QStringLiteral("saved (") + userLabel(now.st_uid) + QLatin1Char(':') + groupLabel(now.st_gid)
                + QLatin1Char(' ') + octal(now.st_mode & 07777) + QLatin1Char(')');
        } else if (accessRule) {
            ++tally->refusals;
            expectRefusedAsItWas(c.path, bytes, before, was[i], c.told);
            const QString a = userLabel(owner.uid);
            if (c.told.contains(QStringLiteral("belongs to the user '%1': saved by you, it would become yours, and "
                                               "'%1' would lose ")
                                    .arg(a))) {
                // No folder is looked at: where A may not reach the file by
                // its folder, what the file gives A counts all the same (a
                // mount may show A that folder): as the kernel would judge
                // it for A, the twin gives A less.
                if (could[kOwner][twin] != 0) {
                    EXPECT_TRUE(lost(kOwner)) << c.told.toStdString();
                } else {
                    struct stat twinNow {};
                    ASSERT_EQ(::stat(QFile::encodeName(c.twin).constData(), &twinNow), 0);
                    const ModelUser modelA{owner.uid, {owner.primary}};
                    const ModelFile had{owner.uid, kG, c.mode, {}};
                    const ModelFile has{twinNow.st_uid, twinNow.st_gid, twinNow.st_mode & 0777, {}};
                    EXPECT_NE(modelRequests(had, modelA) & ~modelRequests(has, modelA), 0u) << c.told.toStdString();
                }
                EXPECT_TRUE(c.told.contains(QStringLiteral("as the file system there keeps no access lists by which "
                                                           "that could be kept.")))
                    << c.told.toStdString();
                EXPECT_FALSE(lists) << "the former owner's rights go over in a list";
            } else if (c.told.contains(QStringLiteral(", and the members of '%1' would ").arg(groupLabel(kG)))) {
                const auto changed = [&](size_t u) { return could[u][measured] != can[u][measured]; };
                EXPECT_TRUE(changed(kMember) || changed(kGroupMate)) << c.told.toStdString();
            } else if (c.told.contains(QStringLiteral(" who are also in '%1' would gain ").arg(groupLabel(kG)))) {
                // Nobody of the table is in both groups: the words say what
                // such a member would gain (the program cannot tell there is
                // none), and only where lists go over.
                EXPECT_TRUE(lists) << c.told.toStdString();
            } else {
                ADD_FAILURE() << "the message names nobody of the table: " << c.told.toStdString();
            }
            outcome = QStringLiteral("refused: \"") + c.told.mid(c.told.indexOf(QStringLiteral(" belongs to ")) + 1)
                + QLatin1Char('"');
        } else {
            ++tally->unwritable;
            EXPECT_EQ(bytes, before);
            EXPECT_EQ(now.st_ino, was[i].st_ino);
            outcome = QStringLiteral("not saved, the saver may not write it: ")
                + QString(c.told).replace(folderPath, QStringLiteral("..."));
        }
        const auto who = [&](const std::vector<QByteArray>& rights, qsizetype at) {
            std::string list;
            for (const auto& [u, label] : tried) {
                list += (list.empty() ? "" : ", ") + std::string(label) + " " + rightsLabel(rights[u][at]);
                if (!counts(u) && u != kRoot)
                    list += " (no account)";
            }
            return list;
        };
        tally->rows.push_back("| " + c.columns + " | " + world[c.saver].role + " | "
                              + outcome.replace(QDir::toNativeSeparators(base), QStringLiteral("...")).toStdString()
                              + " | " + who(could, measured) + " | " + (accessRule ? "had it been saved: " : "")
                              + who(can, measured) + " |");
    }
}

// Prints a team table: its counts, its rows under the columns given, and
// what its labels stand for.
void printTeamTable(const TeamTally& tally, const std::string& columns, const std::string& more = {})
{
    std::cout << "[ figure   ] " << tally.saves << " saves went on, " << tally.refusals
              << " were refused for who would lose access, " << tally.unwritable
              << " were not made as the saver may not write the file" << more << std::endl;
    std::cout << "[ table    ] | " << columns << " | saver | outcome | before | after |" << std::endl;
    std::string rule = "|";
    for (size_t n = std::count(columns.begin(), columns.end(), '|') + 5; n > 0; --n)
        rule += "---|";
    std::cout << "[ table    ] " << rule << std::endl;
    for (const std::string& row : tally.rows)
        std::cout << "[ table    ] " << row << std::endl;
    std::cout << "[ table    ] A: the former owner; M: the member of G; M2: another member of G; O: an outsider; "
                 "r: opens the file for reading (by any of its paths), w: for writing, s: a save of it would go on"
              << std::endl;
}

// A team's database of the user A and the group G, in a folder of root and
// G (2770, 2775 or 0777), of mode 0660, 0664, 0640, 0666 or 0646, A a member
// of G, A having left G, or A a user id without an account (deleted), saved
// by a member of G, an outsider and root, each user trying for real before
// and after (see saveTeamCases). On a file system with access lists every
// save the saver may make goes on but where everyone else may write and
// the group may not (0646: the outsider's group would lose writing), and
// A keeps exactly what it had, also where it left G; on a file system
// without access lists (a ramfs) the saves that would take something from
// A (who left G) or from the group are refused with words that say so and
// what lets the saver go on, and the file is byte for byte as it was, while
// A in G, or without an account, stops nothing. The tables are printed
// ("[ table    ]"). Needs root; the suite runs it as root.
TEST(SaveAccess, ASaveGoesOnExactlyWhereNobodyWhoCouldOpenOrSaveTheFileLosesThat)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users; the suite runs it as root";
    ensureCoreApp();
    SavePlaces where("korvath-team-XXXXXX", 0711);
    if (where.places.empty())
        GTEST_SKIP() << "no place to save in" << where.leftOut;
    const QByteArray before = "the database before the save\n";
    const QByteArray after = "the database the save wrote\n";

    const struct {
        const char* what;
        mode_t mode;
    } folders[] = {{"root:G 2770", 02770}, {"root:G 2775", 02775}, {"root:G 0777", 0777}};
    const mode_t modes[] = {0660, 0664, 0640, 0666, 0646};
    const size_t savers[] = {kMember, kOutsider, kRoot};
    for (const SavePlaces::Place& place : where.places) {
        SCOPED_TRACE(place.what);
        TeamTally tally;
        for (const auto& former : kFormers) {
            SCOPED_TRACE(former.what);
            const std::vector<User> world = users(former.former == Former::InG);
            const UserDatabaseScope database(world, former.former == Former::NoAccount
                                                        ? std::optional<uid_t>(world[kOwner].uid)
                                                        : std::nullopt);
            const QString half = QDir(place.base).filePath(QString::number(int(former.former)));
            ASSERT_TRUE(makeRootsFolder(half, 0, 0711));
            std::vector<TeamCase> cases;
            for (const auto& folder : folders) {
                const QString dir = QDir(half).filePath(QString::number(folder.mode, 8));
                ASSERT_TRUE(makeRootsFolder(dir, kG, folder.mode));
                for (const size_t saver : savers)
                    for (const mode_t mode : modes) {
                        TeamCase c{saver, mode, {}, {},
                                   std::string(former.what) + " | " + folder.what + " | " + octal(mode).toStdString(),
                                   false, {}};
                        const QString name = QStringLiteral("db-%1-%2").arg(saver).arg(octal(mode));
                        c.path = QDir(dir).filePath(name + QStringLiteral(".krd"));
                        c.twin = QDir(dir).filePath(name + QStringLiteral("-twin.krd"));
                        for (const QString& p : {c.path, c.twin}) {
                            ASSERT_TRUE(makeFile(p, before, world[kOwner].uid)) << std::strerror(errno);
                            ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), mode), 0);
                        }
                        cases.push_back(c);
                    }
            }
            ASSERT_NO_FATAL_FAILURE(
                saveTeamCases(place.base, world, former.former, place.lists, cases, before, after, &tally));
        }
        std::cout << "[ table    ] " << place.what << ":" << std::endl;
        printTeamTable(tally, "former owner | folder | mode");
        if (!place.lists) {
            // Without lists, a member's save of A's file (0660) after A left
            // G is refused.
            EXPECT_GT(tally.refusals, 0);
        }
    }
    if (!where.leftOut.empty())
        std::cout << "[ figure   ] " << where.leftOut.substr(2) << std::endl;
}

// The user nobody's own file of a group that the system's group database
// has no entry for (a deleted group), 0640 or 0660, saved by nobody, who is
// no member of it, in a folder of nobody's: the save goes on, and the file
// passes to nobody's own group with its mode, as nobody can be a member of
// the deleted group. A file of a group that has an entry (root's), of which
// nobody is not a member, goes on where the file system takes access lists
// (root's group is named in the new file's list) and is refused where it
// takes none ("... of which you are not a member: saved by you, it would
// pass to the group ..., and the members of 'root' would lose the right to
// read it, ..."). Before and after, nobody and another user try to open each
// file. Uses the system's databases. Needs root; the suite runs it as root.
TEST(SaveAccess, AFileOfADeletedGroupIsSavedByItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users; the suite runs it as root";
    const passwd* found = ::getpwnam("nobody");
    if (!found)
        GTEST_SKIP() << "the system has no user nobody";
    const User nobody{"nobody", found->pw_uid, found->pw_gid, {}};
    const User anyone{"anyone else", 64960, 64961, {}};
    const User rootsMate{"a member of root's group", 64956, 64957, {0}};
    constexpr gid_t kDeleted = 64970;
    if (::getgrgid(kDeleted))
        GTEST_SKIP() << "gid " << kDeleted << " is a group of this system";
    ensureCoreApp();
    SavePlaces where("korvath-deleted-XXXXXX", 0755);
    if (where.places.empty())
        GTEST_SKIP() << "no place to save in" << where.leftOut;
    const struct Case {
        const char* what;
        gid_t group;
        mode_t mode;
        bool savesWithoutLists;
    } cases[] = {
        {"the group deleted, 0640", kDeleted, 0640, true},
        {"the group deleted, 0660", kDeleted, 0660, true},
        {"the group root's, 0640", 0, 0640, false},
    };
    for (const SavePlaces::Place& place : where.places) {
        SCOPED_TRACE(place.what);
        const QString dir = QDir(place.base).filePath(QStringLiteral("nobodys"));
        const QByteArray nativeDir = QFile::encodeName(dir);
        ASSERT_TRUE(QDir().mkpath(dir));
        ASSERT_EQ(::chown(nativeDir.constData(), nobody.uid, nobody.primary), 0);
        ASSERT_EQ(::chmod(nativeDir.constData(), 0755), 0);
        std::vector<QByteArray> files;
        for (const Case& c : cases) {
            const QString path = QDir(dir).filePath(QStringLiteral("units-%1.krd").arg(files.size()));
            files.push_back(QFile::encodeName(path));
            ASSERT_TRUE(makeFile(path, "before", nobody.uid));
            ASSERT_EQ(::chown(files.back().constData(), nobody.uid, c.group), 0);
            ASSERT_EQ(::chmod(files.back().constData(), c.mode), 0);
        }
        const std::vector<User> tried = {nobody, anyone, rootsMate};
        std::vector<QByteArray> could;
        for (const User& u : tried)
            could.push_back(accessOf(u, files));
        const QByteArray got = asUser(nobody, 022, [&] {
            QByteArray out;
            for (const QByteArray& f : files)
                out += saveAnswer(QFile::decodeName(f), "after") + '\n';
            return out;
        });
        const QList<QByteArray> answers = got.split('\n');
        ASSERT_GE(answers.size(), qsizetype(std::size(cases))) << got.constData();
        std::vector<QByteArray> can;
        for (const User& u : tried)
            can.push_back(accessOf(u, files));
        for (size_t i = 0; i < std::size(cases); ++i) {
            const Case& c = cases[i];
            SCOPED_TRACE(c.what);
            const QByteArray& answer = answers[qsizetype(i)];
            const bool saves = place.lists || c.savesWithoutLists;
            struct stat now {};
            ASSERT_EQ(::stat(files[i].constData(), &now), 0);
            QFile f(QFile::decodeName(files[i]));
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            EXPECT_EQ(answer.startsWith('1'), saves) << answer.constData();
            EXPECT_EQ(now.st_mode & 0707, c.mode & 0707);
            EXPECT_EQ(now.st_uid, nobody.uid);
            if (saves) {
                EXPECT_EQ(bytes, "after");
                EXPECT_EQ(now.st_gid, nobody.primary);
            } else {
                EXPECT_EQ(bytes, "before");
                EXPECT_EQ(now.st_gid, c.group);
                EXPECT_EQ(now.st_mode & 07777, c.mode);
                EXPECT_TRUE(answer.contains(QStringLiteral("is yours, of the group '%1', of which you are not a member: "
                                                           "saved by you, it would pass to the group '%2', and the "
                                                           "members of '%1' would lose the right to read it, as the "
                                                           "file system there keeps no access lists by which that "
                                                           "could be kept. Nothing was written;")
                                                .arg(groupLabel(c.group), groupLabel(nobody.primary))
                                                .toUtf8()))
                    << answer.constData();
            }
            // Everyone can do what they could, but nobody, the saver, no less.
            for (size_t u = 0; u < tried.size(); ++u) {
                const char had = could[u][qsizetype(i)];
                const char has = can[u][qsizetype(i)];
                if (u == 0) {
                    EXPECT_EQ(has & had, had);
                } else {
                    EXPECT_EQ(int(has), int(had)) << tried[u].role;
                }
            }
            std::cout << "[ figure   ] " << place.what << ", " << c.what << ": "
                      << (saves == answer.startsWith('1') ? "" : "(unexpected) ")
                      << (answer.startsWith('1') ? QByteArray("saved") : "refused: \"" + answer.mid(1) + '"').constData()
                      << "; the file " << userLabel(now.st_uid).toStdString() << ":"
                      << groupLabel(now.st_gid).toStdString() << " " << octal(now.st_mode & 07777).toStdString();
            for (size_t u = 0; u < tried.size(); ++u)
                std::cout << "; " << tried[u].role << " " << rightsLabel(could[u][qsizetype(i)]) << " before, "
                          << rightsLabel(can[u][qsizetype(i)]) << " after";
            std::cout << std::endl;
        }
    }
}

} // namespace

namespace {

// The group that the access lists (ACLs) of the tables below name
// (designers); the lists are raw, as the file system keeps them (see
// accesslist_bytes.h).
constexpr gid_t kNamedGroup = 64963;

// The entries of a raw list: the rights by tag and id (kNoId for the
// owner's, the owning group's, the mask's and everyone else's entry).
using AclEntries = std::map<std::pair<uint16_t, uint32_t>, uint16_t>;
AclEntries aclEntries(const QByteArray& raw)
{
    AclEntries entries;
    for (const ModelEntry& e : modelEntries(raw))
        entries[{e.tag, e.id}] = e.rights;
    return entries;
}

// The list a save gave the new file (now) in place of the old one's (was,
// with the list before): where the owner and group stayed, the old list byte
// for byte. Else everyone else's entry stays, the owner's gives at least
// what it gave, the new owner and group are not named, and every other named
// entry gives what it gave within the mask (whom the list names beside them
// is told by each user's trying).
void expectListCarried(const QByteArray& before, const QByteArray& after, const struct stat& was,
                       const struct stat& now)
{
    if (now.st_uid == was.st_uid && now.st_gid == was.st_gid) {
        EXPECT_EQ(after.toHex().toStdString(), before.toHex().toStdString());
        return;
    }
    // Where the mode says all, the new file has no list.
    if (after.isEmpty())
        return;
    const AclEntries old = aclEntries(before);
    AclEntries made = aclEntries(after);
    const auto at = [](const AclEntries& e, uint16_t tag, uint32_t id) {
        const auto found = e.find({tag, id});
        return found == e.end() ? -1 : int(found->second);
    };
    EXPECT_EQ(at(made, kOtherTag, kNoId), at(old, kOtherTag, kNoId));
    EXPECT_EQ(at(made, kUserObj, kNoId) & at(old, kUserObj, kNoId), at(old, kUserObj, kNoId));
    const int mask = at(old, kMaskTag, kNoId);
    const int newMask = at(made, kMaskTag, kNoId);
    const auto gave = [&](uint16_t tag, uint32_t id) { return at(old, tag, id) < 0 ? -1 : at(old, tag, id) & mask; };
    const auto gives = [&](uint16_t tag, uint32_t id) {
        return at(made, tag, id) < 0 ? -1 : at(made, tag, id) & newMask;
    };
    if (now.st_uid != was.st_uid) {
        EXPECT_EQ(at(made, kNamedUserTag, now.st_uid), -1);
    }
    if (now.st_gid != was.st_gid) {
        EXPECT_EQ(at(made, kNamedGroupTag, now.st_gid), -1);
    }
    for (const auto& [entry, rights] : old) {
        const auto [tag, id] = entry;
        if ((tag == kNamedUserTag && (id == now.st_uid || id == was.st_uid))
            || (tag == kNamedGroupTag && (id == now.st_gid || id == was.st_gid)))
            continue;
        if (tag == kNamedUserTag || tag == kNamedGroupTag) {
            EXPECT_EQ(gives(tag, id), gave(tag, id)) << "entry " << tag << " " << id;
        }
    }
}

} // namespace

// A file whose access list (ACL) lets a user in through a named entry (for
// that user, for a group of theirs, within a mask that may restrict the
// group's entries), with a few rights for its owning group and everyone else,
// saved by its owner, a member of its group, an outsider and root, in a
// folder without the setgid bit or with it for the file's group, the owner a
// member of the file's group or not, saved by its owner, a member of its
// group, an outsider, root, the user X its list names and a member of the
// group designers it names: every user who could read or write it before
// (X and the designers through the named entries alone) still can, and
// nobody but the saver can do more, each trying for real; the new file has
// the old one's owner and other bits, and its access list byte for byte
// where its owner and group stay, else with the former owner and group
// named with the rights they had (see expectListCarried); or the save was
// refused as the new group's members or the saver would lose something
// (no other refusal is left where lists go over), naming the file, its
// folder and who would lose what, and the file is as it was. The team's
// list (X and designers may read and write, as may the file's group, and
// nobody else) is saved by everyone it lets write. Needs root and a file
// system with access lists.
TEST(SaveAccess, AFilesAccessListGoesOverAndEveryoneItLetsInStillGetsIn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users; the suite runs it as root";
    ensureCoreApp();
    const ListsScratch base("korvath-acl-XXXXXX", 0711);
    if (!base.lists)
        GTEST_SKIP() << "the file system of " << base.path().toStdString() << " keeps no access lists";
    const QByteArray before = "the database before the save\n";
    const QByteArray after = "the database the save wrote\n";

    struct Kind {
        const char* what;
        bool namedUser;
        bool namedGroup;
        uint16_t mask;
    } const kinds[] = {
        {"a named user entry", true, false, 6},
        {"a named group entry", false, true, 6},
        {"the team's entries, a named user and a named group", true, true, 6},
        {"a mask that restricts the group class", true, true, 4},
    };
    const Kind* const team = &kinds[2];
    // X is the user the lists name, the designer a member of the group they
    // name; each has a group of its own with another member in it.
    constexpr size_t kX = kAnyone;
    constexpr size_t kDesigner = kAnyone + 1;
    const size_t savers[] = {kOwner, kMember, kOutsider, kRoot, kX, kDesigner};
    const Folder folders[] = {Folder::Plain, Folder::SetgidOfG};
    struct AclCase {
        const Kind* kind;
        size_t saver;
        Folder folder;
        uint16_t groupObj;
        uint16_t other;
        QString path;
        QByteArray acl; // as the file system keeps it
        mode_t mode = 0;
        bool saved = false;
        QString told;
    };
    std::map<std::string, QStringList> outcomes;
    std::map<std::string, int> refusedAs;
    int saves = 0;
    int refusals = 0;

    for (const bool ownerInG : {true, false}) {
        SCOPED_TRACE(ownerInG ? "the owner is a member of G" : "the owner is not a member of G");
        std::vector<User> world = users(ownerInG);
        world[kX].role = "X, named in the list";
        world.push_back({"a member of designers", 64964, 64965, {kNamedGroup}});
        world.push_back({"a member of X's group", 64966, 64967, {world[kX].primary}});
        world.push_back({"a member of the designer's group", 64968, 64969, {64965}});
        const User& owner = world[kOwner];
        const UserDatabaseScope database(world);
        std::vector<AclCase> cases;
        for (const Folder folder : folders) {
            const QString dir = makeFolder(base.path(), ownerInG, folder);
            ASSERT_FALSE(dir.isEmpty()) << folderName(folder) << ": " << std::strerror(errno);
            for (const Kind& kind : kinds)
                for (const size_t saver : savers)
                    for (const uint16_t groupObj : {6, 4, 0})
                        for (const uint16_t other : {6, 4, 0}) {
                            AclCase c{&kind, saver, folder, groupObj, other, {}, {}, 0, false, {}};
                            const QString name = QStringLiteral("%1-%2-%3%4")
                                                     .arg(&kind - kinds)
                                                     .arg(saver)
                                                     .arg(groupObj)
                                                     .arg(other);
                            c.path = QDir(dir).filePath(name + QStringLiteral(".krd"));
                            std::vector<std::tuple<uint16_t, uint16_t, uint32_t>> entries = {{kUserObj, 6, kNoId}};
                            if (kind.namedUser)
                                entries.emplace_back(kNamedUserTag, 6, world[kX].uid);
                            entries.emplace_back(kGroupObj, groupObj, kNoId);
                            if (kind.namedGroup)
                                entries.emplace_back(kNamedGroupTag, 6, kNamedGroup);
                            entries.emplace_back(kMaskTag, kind.mask, kNoId);
                            entries.emplace_back(kOtherTag, other, kNoId);
                            const QByteArray acl = aclBytes(entries);
                            const QByteArray native = QFile::encodeName(c.path);
                            ASSERT_TRUE(makeFile(c.path, before, owner.uid)) << std::strerror(errno);
                            ASSERT_EQ(::setxattr(native.constData(), kAclName, acl.constData(), size_t(acl.size()), 0), 0)
                                << std::strerror(errno);
                            c.acl = aclOf(QFile::encodeName(c.path));
                            ASSERT_FALSE(c.acl.isEmpty());
                            struct stat st {};
                            ASSERT_EQ(::stat(QFile::encodeName(c.path).constData(), &st), 0);
                            c.mode = st.st_mode & 07777;
                            cases.push_back(c);
                        }
        }
        std::vector<QByteArray> files;
        for (const AclCase& c : cases)
            files.push_back(QFile::encodeName(c.path));
        const std::vector<QByteArray> could = accessOfEach(world, files);
        ASSERT_TRUE(std::all_of(could.begin(), could.end(),
                                [&files](const QByteArray& r) { return r.size() == qsizetype(files.size()); }));
        // X and the designer get in, through the named entries alone.
        for (size_t i = 0; i < cases.size(); ++i) {
            const char named = cases[i].kind->mask == 6 ? kRead | kWrite : kRead;
            if (cases[i].kind->namedUser) {
                ASSERT_EQ(could[kX][qsizetype(i)], named);
            }
            if (cases[i].kind->namedGroup) {
                ASSERT_EQ(could[kDesigner][qsizetype(i)], named);
            }
        }
        std::vector<struct stat> was(cases.size());
        for (size_t i = 0; i < cases.size(); ++i)
            ASSERT_EQ(::stat(QFile::encodeName(cases[i].path).constData(), &was[i]), 0);

        // Each saver saves its files.
        ASSERT_NO_FATAL_FAILURE(saveAsEachSaver(world, {std::begin(savers), std::end(savers)}, cases,
                                                [&](const AclCase& c) { return saveAnswer(c.path, after); }));

        const std::vector<QByteArray> can = accessOfEach(world, files);
        for (size_t i = 0; i < cases.size(); ++i) {
            const AclCase& c = cases[i];
            const User& saver = world[c.saver];
            const std::string what = std::string(saver.role) + " saves a file with " + c.kind->what + ", owning group "
                + std::to_string(c.groupObj) + ", everyone else " + std::to_string(c.other) + ", mode "
                + octal(c.mode).toStdString() + ", in the " + folderName(c.folder);
            SCOPED_TRACE(what);
            const size_t file = i;
            const QByteArray native = QFile::encodeName(c.path);
            struct stat now {};
            ASSERT_EQ(::stat(native.constData(), &now), 0);
            QFile f(c.path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            const std::string key = std::string(c.kind->what) + ", " + saver.role + ", " + folderName(c.folder)
                + ", the owner " + (ownerInG ? "in G" : "not in G");
            if (!(could[c.saver][qsizetype(file)] & kWrite)) {
                EXPECT_FALSE(c.saved);
                EXPECT_EQ(bytes, before);
                EXPECT_EQ(now.st_ino, was[i].st_ino);
                outcomes[key] << QStringLiteral("%1%2 may not write").arg(c.groupObj).arg(c.other);
                continue;
            }
            // The team's list: everyone it lets write saves it.
            if (c.kind == team && c.groupObj == 6 && c.other == 0) {
                EXPECT_TRUE(c.saved) << c.told.toStdString();
            }
            if (c.saved) {
                ++saves;
                EXPECT_EQ(bytes, after);
                EXPECT_EQ(now.st_mode & 07, c.mode & 07);
                EXPECT_EQ(now.st_mode & c.mode & 0700, c.mode & 0700);
                expectListCarried(c.acl, aclOf(native), was[i], now);
                for (size_t u = 0; u < world.size(); ++u) {
                    if (u == kRoot)
                        continue;
                    const char had = could[u][qsizetype(file)];
                    const char has = can[u][qsizetype(file)];
                    EXPECT_EQ(has & had, had) << world[u].role << " could " << int(had) << ", can " << int(has)
                                              << "; the file is now " << now.st_uid << ":" << now.st_gid;
                    if (u != c.saver) {
                        EXPECT_EQ(has & ~had, 0) << world[u].role << " could " << int(had) << ", can " << int(has)
                                                 << "; the file is now " << now.st_uid << ":" << now.st_gid;
                    }
                }
                outcomes[key] << QStringLiteral("%1%2 saved").arg(c.groupObj).arg(c.other);
                continue;
            }
            ++refusals;
            expectRefusedAsItWas(c.path, bytes, before, was[i], c.told);
            EXPECT_EQ(aclOf(native), c.acl);
            QString kind;
            if (c.told.contains(QStringLiteral(" who are also in '")))
                kind = QStringLiteral("the new group");
            else
                ADD_FAILURE() << "refused for another than the new group: " << c.told.toStdString();
            ++refusedAs[kind.toStdString()];
            outcomes[key] << QStringLiteral("%1%2 refused (%3)").arg(c.groupObj).arg(c.other).arg(kind);
        }
    }

    std::cout << "[ figure   ] " << saves << " saves of files with an access list went on, " << refusals
              << " were refused" << std::endl;
    for (const auto& [key, list] : outcomes)
        std::cout << "[ figure   ] " << key << ": " << list.join(QStringLiteral(", ")).toStdString() << std::endl;
    for (const auto& [who, count] : refusedAs)
        std::cout << "[ figure   ] refused as " << who << " would lose something: " << count << std::endl;
}

// The tests' model of the kernel's check (kernel_access.h) is the kernel's:
// files of random owners, groups and modes, with random access lists (named
// users and groups, some twice, out of order, any mask, a mask that gives
// nothing among them) or none, and users in every combination of the groups:
// what the kernel answers each user (faccessat, for each of the seven
// requests) is what the model answers. Needs root and a file system with
// access lists.
TEST(SaveAccess, TheTestsModelOfTheKernelsCheckIsTheKernels)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users; the suite runs it as root";
    ensureCoreApp();
    const ListsScratch base("korvath-model-XXXXXX", 0755);
    if (!base.lists)
        GTEST_SKIP() << "the file system of " << base.path().toStdString() << " keeps no access lists";
    constexpr uint32_t kA = 64942, kX = 64960, kY = 64966, kZ = 64968;
    constexpr uint32_t kD = kNamedGroup, kE = 64971;
    const uint32_t uids[] = {kA, kX, kY, kZ};
    const uint32_t groups[] = {kG, kD, kE};
    std::mt19937 random(1217);
    std::vector<ModelFile> files;
    std::vector<QByteArray> paths;
    for (int n = 0; n < 300; ++n) {
        const uint32_t owner = uids[random() % 2];
        const uint32_t group = groups[random() % 2];
        QByteArray acl;
        mode_t mode = random() % 0777;
        if (random() % 4 != 0) {
            std::vector<std::tuple<uint16_t, uint16_t, uint32_t>> named;
            for (int k = int(random() % 4); k > 0; --k)
                named.emplace_back(kNamedUserTag, random() % 8, uids[random() % 4]);
            for (int k = int(random() % 4); k > 0; --k)
                named.emplace_back(kNamedGroupTag, random() % 8, groups[random() % 3]);
            acl = aclInOrder(named, random() % 8, random() % 8, random() % 8, random() % 8);
        }
        const QString path = QDir(base.path()).filePath(QStringLiteral("f-%1").arg(n));
        const QByteArray native = QFile::encodeName(path);
        ASSERT_TRUE(makeFile(path, "x", owner));
        ASSERT_EQ(::chown(native.constData(), owner, group), 0);
        ASSERT_EQ(::chmod(native.constData(), mode), 0);
        if (!acl.isEmpty()) {
            ASSERT_EQ(::setxattr(native.constData(), kAclName, acl.constData(), size_t(acl.size()), 0), 0)
                << std::strerror(errno);
        }
        struct stat st {};
        ASSERT_EQ(::stat(native.constData(), &st), 0);
        // The list as the file system keeps it (none where the mode says all).
        files.push_back(modelFile(owner, group, st.st_mode & 0777, aclOf(native)));
        EXPECT_EQ(files.back().mode, st.st_mode & 0777) << "the model's mode of a list is not the kernel's";
        paths.push_back(native);
    }
    int compared = 0;
    for (const uint32_t uid : uids)
        for (uint32_t subset = 0; subset < 8; ++subset) {
            User u{"a user", uid, 64990, {}};
            ModelUser m{uid, {64990}};
            for (size_t g = 0; g < 3; ++g)
                if (subset & (1u << g)) {
                    u.others.push_back(groups[g]);
                    m.groups.push_back(groups[g]);
                }
            const QByteArray kernel = asUser(u, 022, [&] {
                QByteArray answers;
                for (const QByteArray& f : paths) {
                    char granted = 0;
                    for (int want = 1; want <= 7; ++want)
                        if (::faccessat(AT_FDCWD, f.constData(), want, AT_EACCESS) == 0)
                            granted = char(granted | 1 << (want - 1));
                    answers += granted;
                }
                return answers;
            });
            ASSERT_EQ(kernel.size(), qsizetype(paths.size()));
            for (size_t i = 0; i < paths.size(); ++i) {
                EXPECT_EQ(int(uint8_t(kernel[qsizetype(i)])), int(modelRequests(files[i], m)))
                    << "user " << uid << " in " << subset << ", file " << paths[i].constData() << " of "
                    << files[i].owner << ":" << files[i].group << " " << octal(files[i].mode).toStdString() << ", list "
                    << aclOf(paths[i]).toHex().toStdString();
                ++compared;
            }
        }
    std::cout << "[ figure   ] " << compared << " answers of the kernel compared with the model's" << std::endl;
}

// A list as the file system keeps it whatever its order: one that names a
// user twice (the system keeps such a list as given, and the first entry
// decides), a group twice (every entry counts), or its named entries out of
// the order of their numbers. A member of G saves it, so that the new file
// is the member's and carries a list made of the old one: each user it
// names gets exactly what they got before, trying for real, or the save is
// refused and the file is as it was. Needs root and a file system with
// access lists.
TEST(SaveAccess, AListThatNamesAUserTwiceGivesWhatItGaveAfterAnotherUsersSave)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users; the suite runs it as root";
    ensureCoreApp();
    QTemporaryDir base(QDir(QDir::tempPath()).filePath(QStringLiteral("korvath-acl-twice-XXXXXX")));
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0711), 0);
    std::vector<User> world = users(true);
    world.push_back({"a member of designers", 64964, 64965, {kNamedGroup}});
    world.push_back({"Y, named in the list", 64966, 64967, {}});
    constexpr size_t kX = kAnyone;
    constexpr size_t kDesigner = kAnyone + 1;
    constexpr size_t kY = kAnyone + 2;
    const uint32_t x = world[kX].uid;
    const uint32_t y = world[kY].uid;
    const UserDatabaseScope database(world);
    using Entries = std::vector<std::tuple<uint16_t, uint16_t, uint32_t>>;
    const auto list = [](const Entries& users, const Entries& groups) {
        Entries named = users;
        named.insert(named.end(), groups.begin(), groups.end());
        return aclInOrder(named, 6, 6, 6, 0);
    };
    const struct {
        const char* what;
        QByteArray acl;
    } cases[] = {
        {"X named twice, first with read and write, then with nothing",
         list({{kNamedUserTag, 6, x}, {kNamedUserTag, 0, x}}, {})},
        {"X named twice, first with nothing, then with read and write",
         list({{kNamedUserTag, 0, x}, {kNamedUserTag, 6, x}}, {})},
        {"X named twice, read only first", list({{kNamedUserTag, 4, x}, {kNamedUserTag, 6, x}}, {})},
        {"designers named twice, first with nothing", list({}, {{kNamedGroupTag, 0, kNamedGroup}, {kNamedGroupTag, 6, kNamedGroup}})},
        {"Y before X, X named twice", list({{kNamedUserTag, 4, y}, {kNamedUserTag, 6, x}, {kNamedUserTag, 0, x}}, {})},
    };
    const QString dir = makeFolder(base.path(), true, Folder::Plain);
    ASSERT_FALSE(dir.isEmpty()) << std::strerror(errno);
    const QByteArray before = "the database before the save\n";
    const QByteArray after = "the database the save wrote\n";
    std::vector<QByteArray> files;
    int index = 0;
    for (const auto& c : cases) {
        const QString path = QDir(dir).filePath(QStringLiteral("twice-%1.krd").arg(++index));
        const QByteArray native = QFile::encodeName(path);
        ASSERT_TRUE(makeFile(path, before, world[kOwner].uid)) << std::strerror(errno);
        if (::setxattr(native.constData(), kAclName, c.acl.constData(), size_t(c.acl.size()), 0) != 0) {
            if (errno == EOPNOTSUPP)
                GTEST_SKIP() << "the file system of " << base.path().toStdString() << " keeps no access lists";
            FAIL() << c.what << ": setxattr: " << std::strerror(errno);
        }
        if (aclOf(native) != c.acl)
            GTEST_SKIP() << "the file system of " << base.path().toStdString() << " does not keep a list as given";
        files.push_back(native);
    }
    const std::vector<QByteArray> could = accessOfEach(world, files);
    std::vector<struct stat> was(files.size());
    for (size_t i = 0; i < files.size(); ++i)
        ASSERT_EQ(::stat(files[i].constData(), &was[i]), 0);
    const QByteArray answers = asUser(world[kMember], 022, [&] {
        QByteArray out;
        for (const QByteArray& f : files)
            out += saveAnswer(QFile::decodeName(f), after) + '\n';
        return out;
    });
    const QList<QByteArray> told = answers.split('\n');
    ASSERT_GE(told.size(), qsizetype(files.size())) << answers.constData();
    const std::vector<QByteArray> can = accessOfEach(world, files);
    for (size_t i = 0; i < files.size(); ++i) {
        SCOPED_TRACE(cases[i].what);
        const bool saved = told[qsizetype(i)].startsWith('1');
        QFile f(QFile::decodeName(files[i]));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        struct stat now {};
        ASSERT_EQ(::stat(files[i].constData(), &now), 0);
        const auto rights = [](char r) {
            return std::string(r & kRead ? "r" : "-") + (r & kWrite ? "w" : "-");
        };
        std::cout << "[ figure   ] " << cases[i].what << ": "
                  << (saved ? "saved" : "refused: " + told[qsizetype(i)].mid(1).toStdString()) << "; X "
                  << rights(could[kX][qsizetype(i)]) << " before, " << rights(can[kX][qsizetype(i)])
                  << " after; Y " << rights(could[kY][qsizetype(i)]) << " before, "
                  << rights(can[kY][qsizetype(i)]) << " after; a designer " << rights(could[kDesigner][qsizetype(i)])
                  << " before, " << rights(can[kDesigner][qsizetype(i)]) << " after" << std::endl;
        if (!saved) {
            expectRefusedAsItWas(QFile::decodeName(files[i]), bytes, before, was[i],
                                 QString::fromUtf8(told[qsizetype(i)].mid(1)));
            continue;
        }
        EXPECT_EQ(bytes, after);
        EXPECT_EQ(now.st_uid, world[kMember].uid) << "the case asks for a new owner";
        for (const size_t u : {kX, kY, kDesigner}) {
            EXPECT_EQ(int(can[u][qsizetype(i)]), int(could[u][qsizetype(i)])) << world[u].role;
        }
    }
}

// Whose rights a save would change, told from values alone: the two files'
// owner, group and mode, the replaced file's list as read and what the
// databases answer; no file opened, no folder looked at. Where the owner
// and group stay, nobody, and nothing is asked. Where they change, the new
// file gets the least that gives everyone but the saver exactly what they
// had: the former owner and the old group named only where the rest of the
// file would not give them that (not a former owner who is a member of the
// group that keeps the file, nor one without an account, nor a group without
// members), the new group everyone else's rights, the saver what it had. By
// the mode alone where the file system takes no lists or is one of FUSE.
// Each refusal says whose rights would change and how, never names the
// saver, and sends the saver only to what the program has (New Database)
// and to an administrator where membership of the group alone would do.
// Runs as any user.
TEST(SaveAccessRules, WhoseRightsWouldChangeIsToldFromTheFilesStatusAndListAlone)
{
    constexpr uid_t kA = 64942;           // the former owner
    constexpr uid_t kSaver = 64944;       // a member of G
    constexpr gid_t kSaversGroup = 64945;
    constexpr uid_t kX = 64960;           // named in the team's list
    constexpr gid_t kXsGroup = 64961;
    constexpr gid_t kDesigners = kNamedGroup;
    constexpr gid_t kGone = 64971;        // a group without an entry
    using Entries = std::vector<std::tuple<uint16_t, uint16_t, uint32_t>>;
    const auto list = [](const Entries& named, uint16_t user, uint16_t group, uint16_t mask, uint16_t other) {
        return aclInOrder(named, user, group, mask, other);
    };
    const QByteArray team = list({{kNamedUserTag, 6, kX}, {kNamedGroupTag, 6, kDesigners}}, 6, 6, 6, 0);
    const QByteArray designersLess = list({{kNamedGroupTag, 0, kDesigners}}, 6, 6, 6, 4);
    const QByteArray goneLess = list({{kNamedGroupTag, 0, kGone}}, 6, 6, 6, 4);
    // X may read and write within a mask that lets the group class read.
    const QByteArray readMask = list({{kNamedUserTag, 6, kX}}, 6, 6, 4, 0);
    // A mask that gives nothing: the kernel looks at no entry.
    const QByteArray emptyMask = list({{kNamedUserTag, 6, kX}}, 6, 6, 0, 4);
    // The list a member's save gave A's file: A named.
    const QByteArray afterMember = list({{kNamedUserTag, 6, kA}}, 6, 6, 6, 0);
    const QByteArray noList("\x02\x00\x00\x00\x01", 5);
    enum : int { kUnknown = -1 };
    using C = AccessLossCause;
    using L = ListsApplied;
    constexpr auto kNobody = AccessLoser::Nobody;
    const struct Case {
        const char* what;
        uid_t oldOwner;
        mode_t mode;
        QByteArray acl; // raw, empty where the file has none
        uid_t newOwner;
        gid_t newGroup;
        L lists;
        std::vector<gid_t> formerIn; // the former owner's groups
        int account;                 // the former owner's account: 1, 0, kUnknown (then its groups too)
        int saverInG;                // the saving process in G: 1, 0, kUnknown
        AccessLoser loser;
        AccessLossCause cause;
        mode_t lost;
        mode_t gained;
        mode_t newMode;  // where saved with another owner or group
        QByteArray made; // the list the new file carries, raw; empty where none
        const char* told; // how the refusal ends, after the file and its folder
    } cases[] = {
        {"the owner and group stay", kA, 0640, {}, kA, kG, L::Yes, {}, 1, 0, kNobody, C::Rights, 0, 0, 0, {}, ""},
        {"0660, a member saves, A left G: A is named", kA, 0660, {}, kSaver, kG, L::Yes, {}, 1, 1, kNobody, C::Rights,
         0, 0, 0660, list({{kNamedUserTag, 6, kA}}, 6, 6, 6, 0), ""},
        {"0660, a member saves, A in G: the group gives A what it had, no list", kA, 0660, {}, kSaver, kG, L::Yes,
         {kG}, 1, 1, kNobody, C::Rights, 0, 0, 0660, {}, ""},
        {"0660, N saves M's file, M in G: M is not named, A's entry carried", kSaver, 0660, afterMember, kX, kG,
         L::Yes, {kG}, 1, 1, kNobody, C::Rights, 0, 0, 0660, afterMember, ""},
        {"0660, a member saves, A has no account: nobody named", kA, 0660, {}, kSaver, kG, L::Yes, {}, 0, 1, kNobody,
         C::Rights, 0, 0, 0660, {}, ""},
        {"0640, a member saves, A in G: the mask widens for A", kA, 0640, {}, kSaver, kG, L::Yes, {kG}, 1, 1, kNobody,
         C::Rights, 0, 0, 0660, list({{kNamedUserTag, 6, kA}}, 6, 4, 6, 0), ""},
        {"0660, a member saves root's file: root needs no entry", 0, 0660, {}, kSaver, kG, L::Yes, {}, 1, 1, kNobody,
         C::Rights, 0, 0, 0660, {}, ""},
        {"0660, an outsider saves: G and A named, the new group gets everyone else's", kA, 0660, {}, kSaver,
         kSaversGroup, L::Yes, {}, 1, 0, kNobody, C::Rights, 0, 0, 0660,
         list({{kNamedUserTag, 6, kA}, {kNamedGroupTag, 6, kG}}, 6, 0, 6, 0), ""},
        {"0660, an outsider saves, A in G: G named", kA, 0660, {}, kSaver, kSaversGroup, L::Yes, {kG}, 1, 0, kNobody,
         C::Rights, 0, 0, 0660, list({{kNamedGroupTag, 6, kG}}, 6, 0, 6, 0), ""},
        {"0666, an outsider saves: no list, everyone has what they had", kA, 0666, {}, kSaver, kSaversGroup, L::Yes, {},
         1, 0, kNobody, C::Rights, 0, 0, 0666, {}, ""},
        {"0646, an outsider saves: members of its group in G would gain writing", kA, 0646, {}, kSaver, kSaversGroup,
         L::Yes, {}, 1, 0, AccessLoser::NewGroup, C::Rights, 0, 2, 0, {},
         "belongs to the user 'A' and the group 'G', of which you are not a member: saved by you, it would become "
         "yours, of the group 'S', and the members of 'S' who are also in 'G' would gain the right to write it, which "
         "the file gives everyone else but not the members of 'G'." KEEP_YOUR_WORK ", or ask an "
         "administrator to make you a member of 'G'."},
        {"the owner, who left G, saves: the file takes the owner's group, G is named", kA, 0640, {}, kA, kSaversGroup,
         L::Yes, {}, 1, 0, kNobody, C::Rights, 0, 0, 0640, list({{kNamedGroupTag, 4, kG}}, 6, 0, 4, 0), ""},
        {"the team's list, X saves, the file keeps G", kA, 0660, team, kX, kG, L::Yes, {}, 1, 0, kNobody, C::Rights, 0,
         0, 0660, list({{kNamedUserTag, 6, kA}, {kNamedGroupTag, 6, kDesigners}}, 6, 6, 6, 0), ""},
        {"the team's list, X saves, the file takes X's group", kA, 0660, team, kX, kXsGroup, L::Yes, {}, 1, 0, kNobody,
         C::Rights, 0, 0, 0660,
         list({{kNamedUserTag, 6, kA}, {kNamedGroupTag, 6, kG}, {kNamedGroupTag, 6, kDesigners}}, 6, 0, 6, 0), ""},
        {"the team's list, a designer saves, the file takes designers", kA, 0660, team, kSaver, kDesigners, L::Yes, {},
         1, 0, kNobody, C::Rights, 0, 0, 0660,
         list({{kNamedUserTag, 6, kA}, {kNamedUserTag, 6, kX}, {kNamedGroupTag, 6, kG}}, 6, 6, 6, 0), ""},
        {"a named group may do less than everyone else: its members in the new group would gain", kA, 0664,
         designersLess, kSaver, kSaversGroup, L::Yes, {kG}, 1, 1, AccessLoser::NewGroup, C::Rights, 0, 4, 0, {},
         "and the members of 'S' who are also in 'designers' would gain the right to read it, which the file gives "
         "everyone else but not the members of 'designers'. Nothing was written;"},
        {"a named group without an entry has no members to gain", kA, 0664, goneLess, kSaver, kSaversGroup, L::Yes, {},
         1, 1, kNobody, C::Rights, 0, 0, 0664,
         list({{kNamedUserTag, 6, kA}, {kNamedGroupTag, 6, kG}, {kNamedGroupTag, 0, kGone}}, 6, 4, 6, 4), ""},
        {"a mask that takes writing from X: A's entry widens it, X's loses what it took", kA, 0640, readMask, kSaver,
         kG, L::Yes, {}, 1, 1, kNobody, C::Rights, 0, 0, 0660,
         list({{kNamedUserTag, 6, kA}, {kNamedUserTag, 4, kX}}, 6, 4, 6, 0), ""},
        {"a mask that gives nothing: X gets everyone else's, and no entry of X goes over", kA, 0604, emptyMask, kSaver,
         kG, L::Yes, {}, 1, 1, kNobody, C::Rights, 0, 0, 0664, list({{kNamedUserTag, 6, kA}}, 6, 0, 6, 4), ""},
        {"A named with less already: the owner's rights", kA, 0660, list({{kNamedUserTag, 4, kA}}, 6, 6, 6, 0), kSaver,
         kG, L::Yes, {}, 1, 1, kNobody, C::Rights, 0, 0, 0660, list({{kNamedUserTag, 6, kA}}, 6, 6, 6, 0), ""},
        {"0460, the saver in G may write: it gets that as the owner", kA, 0460, {}, kSaver, kG, L::Yes, {kG}, 1, 1,
         kNobody, C::Rights, 0, 0, 0660, list({{kNamedUserTag, 4, kA}}, 6, 6, 6, 0), ""},
        {"0460, whether the saver is in G cannot be told", kA, 0460, {}, kSaver, kG, L::Yes, {kG}, 1, kUnknown,
         kNobody, C::Rights, 0, 0, 0660, list({{kNamedUserTag, 4, kA}}, 6, 6, 6, 0), ""},
        {"a list that cannot be read, the group changes", kA, 0660, noList, kSaver, kSaversGroup, L::Yes, {kG}, 1, 1,
         kNobody, C::ListUnread, 0, 0, 0, {},
         "belongs to the user 'A' and the group 'G', of which you are not a member: saved by you, it would become "
         "yours, of the group 'S', and its access list, which says what it gives each user, cannot be read to give it "
         "to the new file. Nothing was written;"},
        {"a list that cannot be read, root's file", 0, 0660, noList, kSaver, kG, L::Yes, {}, 1, 1, kNobody,
         C::ListUnread, 0, 0, 0, {}, "cannot be read to give it to the new file."},
        // The mode alone: the file system takes no lists, or is one of FUSE.
        {"no lists, 0660, a member saves, A left G", kA, 0660, {}, kSaver, kG, L::No, {}, 1, 1,
         AccessLoser::FormerOwner, C::NoAccessLists, 6, 0, 0, {},
         "belongs to the user 'A': saved by you, it would become yours, and 'A' would lose the rights to read and "
         "write it, as the file system there keeps no access lists by which that could be kept." KEEP_YOUR_WORK "."},
        {"FUSE, 0660, a member saves, A left G", kA, 0660, {}, kSaver, kG, L::Fuse, {}, 1, 1, AccessLoser::FormerOwner,
         C::FuseMode, 6, 0, 0, {},
         "'A' would lose the rights to read and write it, as the file system there is run by a program (FUSE) that "
         "may apply the permission bits alone, so that no access list could keep it. Nothing was written;"},
        {"FUSE, the team's list, X saves", kA, 0660, team, kX, kG, L::Fuse, {}, 1, 0, kNobody, C::ListNotCarried, 0, 0,
         0, {},
         "and its access list, which names other users or groups, could not be carried: the file system there is run "
         "by a program (FUSE) that may not apply access lists. Nothing was written;"},
        {"no lists, 0660, a member saves, A in G", kA, 0660, {}, kSaver, kG, L::No, {kG}, 1, 1, kNobody, C::Rights, 0,
         0, 0660, {}, ""},
        {"no lists, 0640, a member saves, A in G: A would lose writing", kA, 0640, {}, kSaver, kG, L::No, {kG}, 1, 1,
         AccessLoser::FormerOwner, C::NoAccessLists, 2, 0, 0, {}, "'A' would lose the right to write it, as"},
        {"no lists, 0660, A has no account", kA, 0660, {}, kSaver, kG, L::No, {}, 0, 1, kNobody, C::Rights, 0, 0, 0660,
         {}, ""},
        {"no lists, 0660, the user database cannot be read", kA, 0660, {}, kSaver, kG, L::No, {}, kUnknown, 1,
         AccessLoser::FormerOwner, C::AccountUntold, 6, 0, 0, {},
         "and 'A' may lose the rights to read and write it: the file system there keeps no access lists by which that "
         "could be kept, and whether 'A' has an account cannot be told, as the user database cannot be read."},
        {"no lists, 0660, root's file", 0, 0660, {}, kSaver, kG, L::No, {}, 1, 1, kNobody, C::Rights, 0, 0, 0660, {},
         ""},
        {"no lists, 0660, an outsider saves", kA, 0660, {}, kSaver, kSaversGroup, L::No, {}, 1, 0,
         AccessLoser::OldGroup, C::NoAccessLists, 6, 0, 0, {},
         "of the group 'S', and the members of 'G' would lose the rights to read and write it, as the file system "
         "there keeps no access lists by which that could be kept." KEEP_YOUR_WORK "."},
        {"no lists, 0666, an outsider saves", kA, 0666, {}, kSaver, kSaversGroup, L::No, {}, 1, 0, kNobody, C::Rights,
         0, 0, 0666, {}, ""},
        {"no lists, 0646, an outsider saves: G's members would gain writing", kA, 0646, {}, kSaver, kSaversGroup, L::No,
         {}, 1, 0, AccessLoser::OldGroup, C::NoAccessLists, 0, 2, 0, {},
         "and the members of 'G' would gain the right to write it, as"},
        {"no lists, the owner saves, left G: it is not named, and may join G", kA, 0640, {}, kA, kSaversGroup, L::No,
         {}, 1, 0, AccessLoser::OldGroup, C::NoAccessLists, 4, 0, 0, {},
         "is yours, of the group 'G', of which you are not a member: saved by you, it would pass to the group 'S', and "
         "the members of 'G' would lose the right to read it, as the file system there keeps no access lists by which "
         "that could be kept." KEEP_YOUR_WORK ", or ask an administrator to make you a member of "
         "'G'."},
    };
    const QString a = userLabel(kA);
    const QString g = groupLabel(kG);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int asked = 0;
        const UserFacts facts{
            [&](uid_t uid, gid_t gid) {
                ++asked;
                EXPECT_EQ(uid, c.oldOwner) << "only the former owner's groups are asked for";
                if (c.account != 1)
                    return c.account;
                return std::find(c.formerIn.begin(), c.formerIn.end(), gid) != c.formerIn.end() ? 1 : 0;
            },
            [&](uid_t uid) {
                ++asked;
                EXPECT_EQ(uid, c.oldOwner) << "only the former owner's account is asked for";
                return c.account;
            },
            [&](gid_t gid) { return gid == kG ? c.saverInG : 0; },
            [&](gid_t gid) {
                ++asked;
                return gid == kGone ? 0 : 1;
            },
        };
        const AccessStatus old{c.oldOwner, kG, S_IFREG | c.mode};
        const AccessStatus made{c.newOwner, c.newGroup, S_IFREG | c.mode};
        const SaveAccessDecision decision = whoWouldLoseAccess(old, made, accessAclOf(c.acl), facts, c.lists);
        EXPECT_EQ(int(decision.loser), int(c.loser));
        EXPECT_EQ(int(decision.cause), int(c.cause));
        EXPECT_EQ(decision.lost, c.lost);
        EXPECT_EQ(decision.gained, c.gained);
        EXPECT_EQ(decision.newList ? accessAclBytes(*decision.newList).toHex().toStdString() : std::string(),
                  c.made.toHex().toStdString());
        if (c.newOwner == c.oldOwner && c.newGroup == kG) {
            EXPECT_EQ(asked, 0);
        }
        if (!decision.refused()) {
            if (c.newOwner != c.oldOwner || c.newGroup != kG) {
                EXPECT_EQ(octal(decision.mode), octal(c.newMode));
            }
            continue;
        }
        const QString told = accessLossExplanation(QStringLiteral("/srv/team/db.krd"), decision, old, made,
                                                   c.newOwner);
        QString ends = QString::fromUtf8(c.told);
        ends.replace(QStringLiteral("'A'"), QLatin1Char('\'') + a + QLatin1Char('\''))
            .replace(QStringLiteral("'G'"), QLatin1Char('\'') + g + QLatin1Char('\''))
            .replace(QStringLiteral("'S'"), QLatin1Char('\'') + groupLabel(kSaversGroup) + QLatin1Char('\''))
            .replace(QStringLiteral("'designers'"), QLatin1Char('\'') + groupLabel(kDesigners) + QLatin1Char('\''));
        EXPECT_TRUE(told.startsWith(QStringLiteral("'db.krd' in '/srv/team' "))) << told.toStdString();
        EXPECT_TRUE(told.contains(ends)) << told.toStdString();
        EXPECT_TRUE(told.contains(QStringLiteral(KEEP_YOUR_WORK)))
            << told.toStdString();
        std::cout << "[ figure   ] " << c.what << ": \"" << told.toStdString() << '"' << std::endl;
    }
}

// Every user keeps exactly what it had, or the save is refused naming who:
// random saves (the former owner root, another user or the saver; the saver
// root, the owner, a member of the file's group or an outsider; any mode;
// no list, or a list with named users and groups, twice over, within any
// mask, or one that cannot be read; the former owner in any groups, with an
// account or none or one that cannot be told, its memberships told or not;
// the saver's likewise; a group deleted; a file system that takes lists or
// none) are judged, and the kernel's check, as the test works it out
// (kernel_access.h), compares what every user of a world (each user named,
// and others, in every combination of the groups that matter) gets from
// the replaced file and from the new one: exactly the same for everyone but
// the saver (the former owner among them), who gets no less; and a refusal
// is needed (no file of the new owner and group keeps everyone's rights)
// and names the class and its rights truly (see save_access_check.h). A
// named group may be deleted too. Runs as any user.
TEST(SaveAccessRules, EveryUsersRightsStayOrTheSaveIsRefusedNamingWho)
{
    constexpr uint32_t kA = 1, kS = 2, kX = 3, kY = 4;
    constexpr uint32_t kOldGroup = 10, kNewGroup = 11, kD = 12, kE = 13;
    const uint32_t users[] = {kA, kS, kX, kY};
    const uint32_t groups[] = {kOldGroup, kNewGroup, kD, kE};
    std::mt19937 random(20261217);
    const auto chance = [&](int percent) { return int(random() % 100) < percent; };
    const auto any = [&](auto& from) { return from[random() % std::size(from)]; };
    std::map<std::string, int> outcomes;
    int checked = 0;
    for (int n = 0; n < 40000; ++n) {
        SaveCase c;
        const int saverKind = int(random() % 4); // root, the owner, a member, an outsider
        c.old.owner = chance(10) ? 0 : saverKind == 1 ? kS : kA;
        c.old.group = kOldGroup;
        c.listsTaken = chance(70);
        // Groups: each of the others, by chance.
        const auto someGroups = [&](bool inOld) {
            std::vector<uint32_t> in;
            for (const uint32_t g : groups)
                if (g == kOldGroup ? inOld : chance(40))
                    in.push_back(g);
            return in;
        };
        const bool saverInOld = saverKind == 2 || (saverKind == 1 && chance(50));
        c.saverGroups = someGroups(saverInOld);
        c.formerGroups = someGroups(chance(50));
        c.formerAccount = chance(80) ? 1 : chance(50) ? 0 : -1;
        for (const uint32_t g : groups) {
            if (chance(8))
                c.formerUntold.push_back(g);
            if (chance(4))
                c.saverUntold.push_back(g);
        }
        // The old group deleted: nobody is in it.
        if (chance(5) && !saverInOld) {
            c.deleted.push_back(kOldGroup);
            std::erase(c.formerGroups, kOldGroup);
        }
        // A group the list may name deleted.
        if (chance(10) && !listed(c.saverGroups, kE)) {
            c.deleted.push_back(kE);
            std::erase(c.formerGroups, kE);
        }
        const uint32_t saver = saverKind == 0 ? 0 : saverKind == 1 ? c.old.owner : kS;
        if (saver == 0)
            c.made = {c.old.owner, c.old.group, 0};
        else
            c.made = {saver, saverInOld ? kOldGroup : chance(70) ? kNewGroup : kD, 0};
        if (saver != 0 && !listed(c.saverGroups, c.made.group))
            c.saverGroups.push_back(c.made.group);
        std::erase(c.saverUntold, c.made.group);
        // The mode, and a list by chance.
        mode_t mode = random() % 0777;
        if (c.listsTaken && chance(50)) {
            std::vector<std::tuple<uint16_t, uint16_t, uint32_t>> named;
            for (int k = int(random() % 4); k > 0; --k)
                named.emplace_back(kNamedUserTag, random() % 8, any(users));
            for (int k = int(random() % 4); k > 0; --k)
                named.emplace_back(kNamedGroupTag, random() % 8, any(groups));
            const uint16_t user = random() % 8, group = random() % 8, mask = random() % 8, other = random() % 8;
            if (named.empty() && chance(50)) {
                c.list = aclBytes({{kUserObj, user, kNoId}, {kGroupObj, group, kNoId}, {kOtherTag, other, kNoId}});
                mode = user << 6 | group << 3 | other;
            } else {
                c.list = aclInOrder(named, user, group, mask, other);
                mode = user << 6 | mask << 3 | other;
            }
            if (chance(2))
                c.list.chop(1);
        }
        c.old.mode = S_IFREG | mode;
        c.made.mode = c.old.mode;
        const SaveAccessDecision d = decide(c);
        const std::string wrong = wrongWith(c, d);
        ++checked;
        const char* const losers[] = {"refused", "refused for the old group", "refused for the new group",
                                      "refused for the former owner"};
        const std::string kind = std::string(c.listsTaken ? "lists" : "no lists") + ", "
            + (d.refused() ? losers[int(d.loser)] : "saved")
            + (d.cause == AccessLossCause::ListUnread ? " (the list unread)" : "")
            + (d.newList ? ", a list made" : "")
            + (c.old.owner == c.made.owner && c.old.group == c.made.group ? ", owner and group kept" : "");
        ++outcomes[kind];
        if (!wrong.empty()) {
            ADD_FAILURE() << wrong << ": owner " << c.old.owner << " -> " << c.made.owner << ", group " << c.old.group
                          << " -> " << c.made.group << ", mode " << octal(mode).toStdString() << ", list "
                          << c.list.toHex().toStdString() << ", lists taken " << c.listsTaken << ", loser "
                          << int(d.loser) << ", new list "
                          << (d.newList ? accessAclBytes(*d.newList).toHex().toStdString() : std::string("none"));
            break;
        }
    }
    std::cout << "[ figure   ] " << checked << " random saves judged and checked against the kernel's rules"
              << std::endl;
    for (const auto& [kind, count] : outcomes)
        std::cout << "[ figure   ] " << kind << ": " << count << std::endl;
}

// A file whose group the group database has no entry for (a deleted group),
// saved by its owner, who is no member of it: the new file takes the
// owner's group, and as nobody is a member of the old one, the save goes on,
// the owner's group getting everyone else's rights, which its members had
// (not the old group's: they would gain them). Where the group has an
// entry, or whether it has one cannot be told, its members must keep what
// they had: by the mode alone only where the group gave what everyone else
// gets; with lists by a named entry, but where a member of both groups
// would gain. Runs as any user.
TEST(SaveAccessRules, AFileOfADeletedGroupPassesToItsOwnersGroup)
{
    constexpr uid_t kOwnerUid = 64942;
    constexpr gid_t kOwnersGroup = 64943;
    constexpr gid_t kDeleted = 64970;
    enum : int { kUnknown = -1 };
    const struct Case {
        const char* what;
        mode_t mode;
        int entry; // the group database's entry for the file's group: 1, 0, kUnknown
        AccessLoser loser;
        mode_t newMode; // by the mode alone, where saved
        AccessLoser withLists;
    } cases[] = {
        {"0640, the group deleted", 0640, 0, AccessLoser::Nobody, 0600, AccessLoser::Nobody},
        {"0660, the group deleted: the owner's group gains nothing", 0660, 0, AccessLoser::Nobody, 0600,
         AccessLoser::Nobody},
        {"0640, the group has an entry", 0640, 1, AccessLoser::OldGroup, 0, AccessLoser::Nobody},
        {"0640, whether the group has an entry cannot be told", 0640, kUnknown, AccessLoser::OldGroup, 0,
         AccessLoser::Nobody},
        {"0604, the group deleted: the owner's group reads as everyone else", 0604, 0, AccessLoser::Nobody, 0644,
         AccessLoser::Nobody},
        {"0604, the group has an entry: its members would gain", 0604, 1, AccessLoser::OldGroup, 0,
         AccessLoser::NewGroup},
        {"0644, the group has an entry: everyone else reads as the group does", 0644, 1, AccessLoser::Nobody, 0644,
         AccessLoser::Nobody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UserFacts facts{
            [](uid_t, gid_t) { return 0; },
            [](uid_t) { return 1; },
            [](gid_t gid) { return gid == kOwnersGroup ? 1 : 0; },
            [&](gid_t gid) { return gid == kDeleted ? c.entry : 1; },
        };
        const AccessStatus old{kOwnerUid, kDeleted, S_IFREG | c.mode};
        const AccessStatus made{kOwnerUid, kOwnersGroup, S_IFREG | c.mode};
        const SaveAccessDecision byMode = whoWouldLoseAccess(old, made, accessAclOf({}), facts, ListsApplied::No);
        EXPECT_EQ(int(byMode.loser), int(c.loser));
        if (!byMode.refused()) {
            EXPECT_EQ(octal(byMode.mode), octal(c.newMode));
        }
        EXPECT_EQ(int(whoWouldLoseAccess(old, made, accessAclOf({}), facts).loser), int(c.withLists));
    }
}

namespace {

// A user and group database of the former owner A alone, through the C
// library's calls (NameServiceCalls), counting each call: A's entry (or an
// error, or none), the groups getgrouplist gives A, and the entry of G (or an
// error, or none), which may list A.
struct NameServiceOfA {
    static constexpr uid_t kA = 64942;
    static constexpr gid_t kAsGroup = 64943;
    int user = 1;     // 1: A has an entry; 0: none; else the error the lookup answers
    int erangeFirst = 0; // the lookups that answer "too small" before the one that answers
    std::vector<gid_t> groups{kAsGroup};
    int group = 1;    // G's entry: 1, 0 none, else the error
    bool groupListsA = false;
    int users = 0;
    int lists = 0;
    int groupsAsked = 0;

    NameServiceCalls calls()
    {
        static char nameOfA[] = "former";
        static char nameOfG[] = "team";
        static char* withA[] = {nameOfA, nullptr};
        static char* withoutA[] = {nullptr};
        NameServiceCalls c;
        c.getpwuid_r = [this](uid_t uid, struct passwd* pw, char*, size_t, struct passwd** found) {
            ++users;
            *found = nullptr;
            if (erangeFirst > 0) {
                --erangeFirst;
                return ERANGE;
            }
            if (uid != kA || user == 0)
                return 0;
            if (user != 1)
                return user;
            *pw = {};
            pw->pw_name = nameOfA;
            pw->pw_uid = kA;
            pw->pw_gid = kAsGroup;
            *found = pw;
            return 0;
        };
        c.getgrouplist = [this](const char*, gid_t, gid_t* out, int* count) {
            ++lists;
            const int n = int(groups.size());
            if (*count < n) {
                *count = n;
                return -1;
            }
            std::copy(groups.begin(), groups.end(), out);
            *count = n;
            return n;
        };
        c.getgrgid_r = [this](gid_t gid, struct group* gr, char*, size_t, struct group** found) {
            ++groupsAsked;
            *found = nullptr;
            if (gid != kG || group == 0)
                return 0;
            if (group != 1)
                return group;
            *gr = {};
            gr->gr_name = nameOfG;
            gr->gr_gid = kG;
            gr->gr_mem = groupListsA ? withA : withoutA;
            *found = gr;
            return 0;
        };
        return c;
    }
};

// Puts the database in place of the system's for the scope's lifetime.
class NameServiceScope {
public:
    explicit NameServiceScope(NameServiceOfA& db) { setNameServiceCalls(db.calls()); }
    ~NameServiceScope() { setNameServiceCalls({}); }
    NameServiceScope(const NameServiceScope&) = delete;
    NameServiceScope& operator=(const NameServiceScope&) = delete;
};

} // namespace

// What the system's databases answer about the former owner A, told from
// the C library's answers: an error of the user database is never taken for
// "no such user" (A counts as one who may lose access, not as a deleted
// account); a membership getgrouplist does not show is "not a member" only
// where G's own entry can be read and does not list A, as getgrouplist gives
// an unreachable group service's groups as none; a group without an entry
// is told from one whose entry cannot be read. Runs as any user.
TEST(SaveAccessRules, TheSystemsDatabasesAreToldFromTheirErrors)
{
    constexpr gid_t kAsGroup = NameServiceOfA::kAsGroup;
    enum : int { kUnknown = -1 };
    const struct Case {
        const char* what;
        int user;
        int erangeFirst;
        std::vector<gid_t> groups;
        int group;
        bool groupListsA;
        int account;   // hasAccount(A)
        int member;    // memberOf(A, G)
        int entry;     // groupHasEntry(G)
    } cases[] = {
        {"A's groups hold G", 1, 0, {kAsGroup, kG}, 1, true, 1, 1, 1},
        {"A's groups leave out G, whose entry does not list A", 1, 0, {kAsGroup}, 1, false, 1, 0, 1},
        {"A's groups leave out G, whose entry cannot be read (an unreachable group service)", 1, 0, {kAsGroup}, EIO,
         false, 1, kUnknown, kUnknown},
        {"A's groups leave out G, whose entry lists A (the list missed a service)", 1, 0, {kAsGroup}, 1, true, 1,
         kUnknown, 1},
        {"A's groups leave out G, which has no entry", 1, 0, {kAsGroup}, 0, false, 1, 0, 0},
        {"A's primary group is G", 1, 0, {kG}, 1, false, 1, 0, 1},
        {"the user database cannot be read", EIO, 0, {kAsGroup}, 1, false, kUnknown, kUnknown, 1},
        {"the user database is out of memory", ENOMEM, 0, {kAsGroup}, 1, false, kUnknown, kUnknown, 1},
        {"the user database answers there is no such user", 0, 0, {kAsGroup}, 1, false, 0, 0, 1},
        {"A's entry needs more room than the first buffer", 1, 2, {kAsGroup, kG}, 1, true, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NameServiceOfA db;
        db.user = c.user;
        db.erangeFirst = c.erangeFirst;
        db.groups = c.groups;
        db.group = c.group;
        db.groupListsA = c.groupListsA;
        const NameServiceScope scope(db);
        const UserFacts facts = systemUserFacts();
        EXPECT_EQ(facts.hasAccount(NameServiceOfA::kA), c.account);
        EXPECT_EQ(facts.groupHasEntry(kG), c.entry);
        // A's primary group as the user database gives it.
        const int member = facts.memberOf(NameServiceOfA::kA, kG);
        EXPECT_EQ(member, c.groups.front() == kG && c.user == 1 ? 1 : c.member);
    }
}

// A member's save of A's file (0660): the rules ask whether A has an
// account and is a member of G, and
// the databases are asked once each a save (A's entry once, A's groups
// once, G's entry once where the list leaves G out), not once a question.
// With the group service answering, A, who left G, would lose access and
// the save is refused; with it unreachable (G's entry cannot be read, and
// getgrouplist gives no G), whether A keeps its rights cannot be told and
// the save is refused; with the user database unreadable, A is not taken
// for a deleted account. Where the file system takes lists, A is named
// where it left G or cannot be told, and the save goes on. The calls are printed ("[ figure   ]"). Runs as any user.
TEST(SaveAccessRules, TheDatabasesAreAskedOnceASaveAndAnUnreachableOneIsNoAnswer)
{
    constexpr uid_t kA = NameServiceOfA::kA;
    constexpr uid_t kSaver = 64944;
    const AccessStatus old{kA, kG, S_IFREG | 0660};
    const AccessStatus made{kSaver, kG, S_IFREG | 0660};
    const struct Case {
        const char* what;
        int user;
        int group;
        std::vector<gid_t> groups;
        bool listsTaken;
        AccessLoser loser;
        AccessLossCause cause;
        int users, lists, groupsAsked; // the calls a save makes
    } cases[] = {
        {"A left G, the group service answers", 1, 1, {NameServiceOfA::kAsGroup}, false, AccessLoser::FormerOwner,
         AccessLossCause::NoAccessLists, 1, 1, 1},
        {"A left G, the group service is unreachable", 1, EIO, {NameServiceOfA::kAsGroup}, false,
         AccessLoser::FormerOwner, AccessLossCause::NoAccessLists, 1, 1, 1},
        {"A in G", 1, 1, {NameServiceOfA::kAsGroup, kG}, false, AccessLoser::Nobody, AccessLossCause::Rights, 1, 1, 0},
        {"the user database cannot be read", EIO, 1, {NameServiceOfA::kAsGroup}, false, AccessLoser::FormerOwner,
         AccessLossCause::AccountUntold, 1, 0, 0},
        {"lists go over, A left G: A is named", 1, 1, {NameServiceOfA::kAsGroup}, true, AccessLoser::Nobody,
         AccessLossCause::Rights, 1, 1, 1},
        {"lists go over, A in G: nobody is named", 1, 1, {NameServiceOfA::kAsGroup, kG}, true, AccessLoser::Nobody,
         AccessLossCause::Rights, 1, 1, 0},
        {"lists go over, the user database cannot be read: A is named", EIO, EIO, {NameServiceOfA::kAsGroup}, true,
         AccessLoser::Nobody, AccessLossCause::Rights, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NameServiceOfA db;
        db.user = c.user;
        db.group = c.group;
        db.groups = c.groups;
        const NameServiceScope scope(db);
        const SaveAccessDecision decision = whoWouldLoseAccess(old, made, accessAclOf({}), systemUserFacts(),
                                                               c.listsTaken ? ListsApplied::Yes : ListsApplied::No);
        EXPECT_EQ(int(decision.loser), int(c.loser));
        EXPECT_EQ(int(decision.cause), int(c.cause));
        EXPECT_EQ(db.users, c.users) << "getpwuid_r";
        EXPECT_EQ(db.lists, c.lists) << "getgrouplist";
        EXPECT_EQ(db.groupsAsked, c.groupsAsked) << "getgrgid_r";
        EXPECT_EQ(decision.newList.has_value(), c.listsTaken && c.groups.size() == 1) << "A named where it left G";
        std::cout << "[ figure   ] " << c.what << ": getpwuid_r " << db.users << ", getgrouplist " << db.lists
                  << ", getgrgid_r " << db.groupsAsked << " calls for the save" << std::endl;
    }
}

namespace {

// The world of the tests below, of ids no account of the machine has: the
// groups G1 (a member only by its primary group among them), G2 and G3, a
// group without an entry (deleted), and the users, each with a primary
// group of its own but u1, whose primary group is G1; a user id without an
// account (deleted). Root is not of it: it loses nothing.
constexpr gid_t kG1 = 64990, kG2 = 64991, kG3 = 64992, kDeletedGroup = 64993;
constexpr uid_t kDeletedUser = 64995;
const std::vector<User>& worldOfKinds()
{
    static const std::vector<User> world = {
        {"u0, in G1", 64980, 64981, {kG1}},
        {"u1, in G1 by its primary group", 64982, kG1, {}},
        {"u2, in G1 and G2", 64983, 64984, {kG1, kG2}},
        {"u3, in G2", 64985, 64986, {kG2}},
        {"u4, in no group", 64987, 64988, {}},
        {"u5, in G3", 64989, 64994, {kG3}},
    };
    return world;
}

// Puts the world's user and group databases in place of the system's: the
// deleted group has no entry, the deleted user no account.
class WorldDatabaseScope {
public:
    explicit WorldDatabaseScope(const std::vector<User>& world) : users_(world)
    {
        setGroupEntries([](gid_t gid) { return gid == kDeletedGroup ? 0 : 1; });
    }
    ~WorldDatabaseScope() { setGroupEntries({}); }
    WorldDatabaseScope(const WorldDatabaseScope&) = delete;
    WorldDatabaseScope& operator=(const WorldDatabaseScope&) = delete;

private:
    UserDatabaseScope users_;
};

// What the user may do with each file, each tried for real: read 4 and
// write 2 by opening it, run 1 by the kernel's check of the effective ids.
QByteArray rightsOfEach(const User& u, const std::vector<QByteArray>& files)
{
    return asUser(u, 022, [&] {
        QByteArray rights;
        for (const QByteArray& f : files) {
            char r = 0;
            for (const auto& [flags, bit] : {std::pair{O_RDONLY, 4}, std::pair{O_WRONLY, 2}}) {
                const int fd = ::open(f.constData(), flags | O_NOCTTY | O_CLOEXEC);
                if (fd >= 0) {
                    r |= char(bit);
                    ::close(fd);
                }
            }
            if (::faccessat(AT_FDCWD, f.constData(), X_OK, AT_EACCESS) == 0)
                r |= 1;
            rights += char('0' + r);
        }
        return rights;
    });
}

// A file system of a kind mounted for a test at a folder of root's (0711),
// in a mount namespace of the test's own, and taken away at the end; why:
// empty where it is there, else why not.
class ScratchMount {
public:
    ScratchMount(const char* kind) : dir_(QDir(QDir::tempPath()).filePath(QStringLiteral("korvath-kinds-XXXXXX")))
    {
        if (!dir_.isValid() || ::chmod(QFile::encodeName(dir_.path()).constData(), 0711) != 0) {
            why = "no folder for it";
            return;
        }
        at = QDir(dir_.path()).filePath(QStringLiteral("mnt"));
        if (!QDir().mkpath(at)) {
            why = "no mount point";
            return;
        }
        const QByteArray native = QFile::encodeName(at);
        if (::unshare(CLONE_NEWNS) == 0)
            (void)::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
        if (std::strcmp(kind, "bindfs") == 0) {
            // A FUSE mount of a folder of the temporary file system.
            const QString source = QDir(dir_.path()).filePath(QStringLiteral("source"));
            QProcess bindfs;
            if (QDir().mkpath(source))
                bindfs.start(QStringLiteral("bindfs"), {source, at});
            if (!bindfs.waitForFinished(30000) || bindfs.exitStatus() != QProcess::NormalExit || bindfs.exitCode() != 0) {
                why = "bindfs cannot mount here (it is in scripts/deps.sh's test profile): "
                    + bindfs.readAllStandardError().toStdString();
                return;
            }
        } else if (::mount("korvath-kinds", native.constData(), kind, 0, "mode=0711") != 0) {
            why = std::string("a ") + kind + " cannot be mounted here (" + std::strerror(errno) + ")";
            return;
        }
        mounted_ = true;
        ::chmod(native.constData(), 0711);
    }
    ~ScratchMount()
    {
        if (mounted_)
            ::umount2(QFile::encodeName(at).constData(), MNT_DETACH);
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;

    QString at;
    std::string why;

private:
    QTemporaryDir dir_;
    bool mounted_ = false;
};

QByteArray aclOfFile(const QByteArray& native)
{
    QByteArray raw(65536, Qt::Uninitialized);
    const ssize_t n = ::getxattr(native.constData(), kAclName, raw.data(), size_t(raw.size()));
    return n < 0 ? QByteArray() : raw.left(n);
}

// The words every refusal of the access rule ends with.
bool endsAsARefusal(const QString& told)
{
    return told.endsWith(QStringLiteral(KEEP_YOUR_WORK "."))
        || (told.contains(QStringLiteral(KEEP_YOUR_WORK ", or "
                                         "ask an administrator to make you a member of '"))
            && told.endsWith(QStringLiteral("'.")));
}

} // namespace

// Random saves on every kind of file system, the kernel the judge: files of
// random owners (a deleted account among them, and root), groups (a deleted
// group among them), modes and, where the file system keeps them, access
// lists (named users and groups, deleted ones among them, named twice,
// masks of 0), in a folder without the setgid bit or one setgid for G1,
// saved by random savers (the owner, a member of the file's group, one by
// its primary group among them, an outsider, root). Every user of the world
// tries for real to read, write and run each file before and after: where
// a save went on, nobody but the saver can do more or less than before;
// where it was refused, the file is byte for byte, inode, owner, group,
// mode and list as it was, and the words end as a refusal does, never
// naming the saver. On ext4 (the temporary folder's), tmpfs and bindfs
// (FUSE) with lists, and ramfs without them. Needs root; the suite runs it
// as root.
TEST(SaveAccess, RandomSavesOnEveryKindOfFileSystemChangeNobodysRightsButTheSavers)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users; the suite runs it as root";
    ensureCoreApp();
    const std::vector<User>& world = worldOfKinds();
    const WorldDatabaseScope database(world);
    const QByteArray before = "the database before the save\n";
    const QByteArray after = "the database the save wrote\n";
    std::mt19937 random(20261218);
    const auto chance = [&](int percent) { return int(random() % 100) < percent; };
    const gid_t groups[] = {kG1, kG2, kG3, kDeletedGroup, 64981, 64986};
    const uint32_t named[] = {64980, 64982, 64983, 64985, 64987, 64989, kDeletedUser};

    ListsScratch ext4("korvath-kinds-ext4-XXXXXX", 0711);
    ScratchMount tmpfs("tmpfs");
    ScratchMount ramfs("ramfs");
    ScratchMount bindfs("bindfs");
    struct Place {
        const char* what;
        QString base;
        std::string why;
    } places[] = {
        {"ext4", ext4.path(), ext4.lists ? "" : "the temporary folder keeps no lists"},
        {"tmpfs", tmpfs.at, tmpfs.why},
        {"ramfs", ramfs.at, ramfs.why},
        {"bindfs", bindfs.at, bindfs.why},
    };
    for (const Place& place : places) {
        SCOPED_TRACE(place.what);
        if (!place.why.empty()) {
            ADD_FAILURE() << place.what << " left out: " << place.why;
            continue;
        }
        const bool lists = keepsAccessLists(place.base);
        struct Save {
            QString path;
            size_t saver; // index into world, or world.size() for root
            struct stat was;
            QByteArray list;
            bool saved = false;
            QString told;
        };
        std::vector<Save> saves;
        const QString plain = QDir(place.base).filePath(QStringLiteral("plain"));
        const QString setgid = QDir(place.base).filePath(QStringLiteral("setgid"));
        ASSERT_TRUE(makeRootsFolder(plain, 0, 0777)) << std::strerror(errno);
        ASSERT_TRUE(makeRootsFolder(setgid, kG1, 02777)) << std::strerror(errno);
        for (int n = 0; n < 160; ++n) {
            const int ownerPick = int(random() % (world.size() + 2));
            const uid_t owner = ownerPick < int(world.size()) ? world[size_t(ownerPick)].uid
                : ownerPick == int(world.size()) ? kDeletedUser
                                                  : 0;
            const gid_t group = groups[random() % std::size(groups)];
            mode_t mode = random() % 0777;
            // The saver: the owner, a member of the group, an outsider or root.
            std::vector<size_t> members, outsiders;
            for (size_t u = 0; u < world.size(); ++u)
                (world[u].uid != owner && inGroup(world[u], group) ? members : outsiders).push_back(u);
            std::erase_if(outsiders, [&](size_t u) { return world[u].uid == owner; });
            const int kind = int(random() % 4);
            size_t saver = world.size();
            if (kind == 0 && ownerPick < int(world.size()))
                saver = size_t(ownerPick);
            else if (kind == 1 && !members.empty())
                saver = members[random() % members.size()];
            else if (kind == 2 && !outsiders.empty())
                saver = outsiders[random() % outsiders.size()];
            // Most files let the saver write them.
            if (chance(80))
                mode |= saver == size_t(ownerPick) ? 0200 : saver < world.size() && inGroup(world[saver], group) ? 020 : 02;
            Save s;
            s.path = QDir(chance(50) ? plain : setgid).filePath(QStringLiteral("f%1.krd").arg(n));
            s.saver = saver;
            const QByteArray native = QFile::encodeName(s.path);
            ASSERT_TRUE(makeFile(s.path, before, owner));
            ASSERT_EQ(::chown(native.constData(), owner, group), 0);
            ASSERT_EQ(::chmod(native.constData(), mode), 0);
            if (lists && chance(50)) {
                std::vector<std::tuple<uint16_t, uint16_t, uint32_t>> entries;
                for (int k = int(random() % 4); k > 0; --k)
                    entries.emplace_back(kNamedUserTag, random() % 8, named[random() % std::size(named)]);
                for (int k = int(random() % 3); k > 0; --k)
                    entries.emplace_back(kNamedGroupTag, random() % 8, groups[random() % std::size(groups)]);
                if (chance(20) && !entries.empty())
                    entries.push_back(entries.front()); // named twice
                const uint16_t mask = chance(15) ? 0 : uint16_t(random() % 8 | (mode >> 3 & 7));
                const QByteArray raw = aclInOrder(entries, uint16_t(mode >> 6 & 7), uint16_t(random() % 8), mask,
                                                  uint16_t(mode & 7));
                ASSERT_EQ(::setxattr(native.constData(), kAclName, raw.constData(), size_t(raw.size()), 0), 0)
                    << std::strerror(errno);
            }
            ASSERT_EQ(::stat(native.constData(), &s.was), 0);
            s.list = aclOfFile(native);
            saves.push_back(s);
        }
        std::vector<QByteArray> files;
        for (const Save& s : saves)
            files.push_back(QFile::encodeName(s.path));
        std::vector<QByteArray> could;
        for (const User& u : world)
            could.push_back(rightsOfEach(u, files));
        // Each saver saves its files in one process.
        for (size_t saver = 0; saver <= world.size(); ++saver) {
            const User root{"root", 0, 0, {}};
            const QByteArray got = asUser(saver < world.size() ? world[saver] : root, 022, [&] {
                QByteArray out;
                for (const Save& s : saves)
                    if (s.saver == saver)
                        out += saveAnswer(s.path, after).replace('\n', ' ') + '\n';
                return out;
            });
            const QList<QByteArray> lines = got.split('\n');
            qsizetype line = 0;
            for (Save& s : saves) {
                if (s.saver != saver)
                    continue;
                ASSERT_LT(line, lines.size()) << got.constData();
                s.saved = lines[line].startsWith('1');
                s.told = QString::fromUtf8(lines[line].mid(1));
                ++line;
            }
        }
        std::vector<QByteArray> can;
        for (const User& u : world)
            can.push_back(rightsOfEach(u, files));
        int saved = 0, refused = 0, notWritable = 0, changes = 0;
        for (size_t i = 0; i < saves.size(); ++i) {
            const Save& s = saves[i];
            const QByteArray native = QFile::encodeName(s.path);
            SCOPED_TRACE(s.path.toStdString() + ", saved by "
                         + (s.saver < world.size() ? std::string(world[s.saver].role) : std::string("root")) + ", was "
                         + std::to_string(s.was.st_uid) + ":" + std::to_string(s.was.st_gid) + " "
                         + octal(s.was.st_mode & 07777).toStdString() + " " + s.list.toHex().toStdString());
            QFile f(s.path);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            const QByteArray bytes = f.readAll();
            if (s.saved) {
                ++saved;
                EXPECT_EQ(bytes, after);
                for (size_t u = 0; u < world.size(); ++u) {
                    if (u == s.saver)
                        continue;
                    if (could[u][qsizetype(i)] != can[u][qsizetype(i)]) {
                        ++changes;
                        ADD_FAILURE() << world[u].role << " could " << could[u][qsizetype(i)] << ", can "
                                      << can[u][qsizetype(i)] << "; the file is now " << aclOfFile(native).toHex().toStdString();
                    }
                }
                continue;
            }
            struct stat now {};
            ASSERT_EQ(::stat(native.constData(), &now), 0);
            EXPECT_EQ(bytes, before);
            EXPECT_EQ(now.st_ino, s.was.st_ino);
            EXPECT_EQ(now.st_uid, s.was.st_uid);
            EXPECT_EQ(now.st_gid, s.was.st_gid);
            EXPECT_EQ(now.st_mode, s.was.st_mode);
            EXPECT_EQ(aclOfFile(native), s.list);
            const bool writable = s.saver < world.size() ? ((could[s.saver][qsizetype(i)] - '0') & 2) != 0
                                                          : (s.was.st_mode & 0222) != 0;
            if (!writable || !s.told.startsWith(QLatin1Char('\''))) {
                ++notWritable;
                EXPECT_FALSE(writable && s.saver < world.size()) << "a refusal not of the rule: " << s.told.toStdString();
                continue;
            }
            ++refused;
            EXPECT_TRUE(endsAsARefusal(s.told)) << s.told.toStdString();
            if (s.saver < world.size()) {
                EXPECT_FALSE(s.told.contains(QStringLiteral("'%1'").arg(userLabel(world[s.saver].uid))))
                    << s.told.toStdString();
            }
        }
        std::cout << "[ figure   ] " << place.what << (lists ? " (lists)" : " (no lists)") << ": " << saved
                  << " saves went on, " << refused << " were refused by the rule, " << notWritable
                  << " were not the saver's to write; users whose rights changed: " << changes << std::endl;
    }
}

// A team of five (one of them in the team's group only by its primary
// group) saves one file in turn, 100 saves, in a setgid folder of the group
// and in one without the setgid bit: the file never carries a named entry,
// and one whose former owner left the group carries that one entry and no
// more. A member then taken out of the group can no longer open the first,
// as before any save; the others still read and write it. Needs root and a
// file system with lists (the temporary folder's).
TEST(SaveAccess, ATeamSavingInTurnAddsNoEntryAndLeavingTheGroupTakesAccessAway)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users; the suite runs it as root";
    ensureCoreApp();
    ListsScratch scratch("korvath-team-turns-XXXXXX", 0711);
    if (!scratch.lists)
        GTEST_SKIP() << "the temporary folder's file system keeps no access lists";
    constexpr gid_t kTeam = 64996;
    std::vector<User> team = {
        {"t0", 64970, 64971, {kTeam}}, {"t1", 64972, kTeam, {}},       {"t2", 64973, 64974, {kTeam}},
        {"t3", 64975, 64976, {kTeam}}, {"t4", 64977, 64978, {kTeam}}, {"a, who left", 64979, 64969, {}},
    };
    const WorldDatabaseScope database(team);
    for (const mode_t folderMode : {mode_t(02775), mode_t(0775)}) {
        SCOPED_TRACE(octal(folderMode).toStdString());
        const QString folder = QDir(scratch.path()).filePath(octal(folderMode));
        ASSERT_TRUE(makeRootsFolder(folder, kTeam, folderMode));
        const QString ours = QDir(folder).filePath(QStringLiteral("team.krd"));
        const QString lefts = QDir(folder).filePath(QStringLiteral("left.krd"));
        for (const auto& [path, owner] : {std::pair{ours, team[0].uid}, std::pair{lefts, team[5].uid}}) {
            ASSERT_TRUE(makeFile(path, "0", owner));
            ASSERT_EQ(::chown(QFile::encodeName(path).constData(), owner, kTeam), 0);
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), 0660), 0);
        }
        int mostNamed[2] = {0, 0};
        for (int n = 0; n < 100; ++n) {
            const User& saver = team[size_t(n % 5)];
            const QByteArray got = asUser(saver, 022, [&] {
                return saveAnswer(ours, QByteArray::number(n)) + saveAnswer(lefts, QByteArray::number(n));
            });
            ASSERT_EQ(got, "11") << saver.role << ", save " << n;
            for (int f = 0; f < 2; ++f) {
                const QByteArray list = aclOfFile(QFile::encodeName(f == 0 ? ours : lefts));
                int named = 0;
                for (const ModelEntry& e : modelEntries(list))
                    named += e.tag == kNamedUserTag || e.tag == kNamedGroupTag;
                mostNamed[f] = std::max(mostNamed[f], named);
            }
        }
        EXPECT_EQ(mostNamed[0], 0);
        EXPECT_EQ(mostNamed[1], 1);
        // t2 taken out of the group; the others and the one who left as before.
        User out = team[2];
        out.others.clear();
        const std::vector<QByteArray> files = {QFile::encodeName(ours), QFile::encodeName(lefts)};
        EXPECT_EQ(rightsOfEach(out, files), "00");
        EXPECT_EQ(rightsOfEach(team[1], files), "66");
        EXPECT_EQ(rightsOfEach(team[5], files), "06");
        std::cout << "[ figure   ] " << octal(folderMode).toStdString() << ": 100 saves by five members; named "
                  << "entries at most " << mostNamed[0] << " (the team's file), " << mostNamed[1]
                  << " (the file of one who left)" << std::endl;
    }
}

// Where the program runs in a user namespace that maps only the user's own
// ids (as a desktop sandbox runs it; made here as unshare --map-current-user
// makes it), a file whose owner or group reads as the overflow id is never
// taken as equal to another: the save is refused saying so, in a setgid
// folder of the group and in one without the setgid bit, and the file is
// byte for byte as it was; so is one whose list names another user. The
// user's own file of its own group goes on. Needs root, and a kernel that
// lets a user make a user namespace.
TEST(SaveAccess, WhereTheFilesOwnerOrGroupCannotBeNamedTheSaveIsRefusedAndNothingChanges)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users; the suite runs it as root";
    ensureCoreApp();
    ListsScratch scratch("korvath-sandbox-XXXXXX", 0711);
    const std::vector<User>& world = worldOfKinds();
    const User& me = world[0];   // u0: in G1
    const User& other = world[3]; // u3
    const WorldDatabaseScope database(world);
    const QString setgid = QDir(scratch.path()).filePath(QStringLiteral("setgid"));
    const QString plain = QDir(scratch.path()).filePath(QStringLiteral("plain"));
    ASSERT_TRUE(makeRootsFolder(setgid, kG1, 02777));
    ASSERT_TRUE(makeRootsFolder(plain, 0, 0777));
    const struct Case {
        const char* what;
        QString folder;
        uid_t owner;
        gid_t group;
        bool namesOther;
        bool saves;
    } cases[] = {
        {"my file of G1, in the setgid folder of G1", setgid, me.uid, kG1, false, false},
        {"my file of G1, in a folder without the setgid bit", plain, me.uid, kG1, false, false},
        {"another's file of G1, in the setgid folder of G1", setgid, other.uid, kG1, false, false},
        {"my file of my group, its list naming another user", plain, me.uid, me.primary, true, false},
        {"my file of my group", plain, me.uid, me.primary, false, true},
    };
    std::vector<QString> paths;
    for (const Case& c : cases) {
        const QString path = QDir(c.folder).filePath(QString::number(paths.size()) + QStringLiteral(".krd"));
        const QByteArray native = QFile::encodeName(path);
        ASSERT_TRUE(makeFile(path, "before", c.owner));
        ASSERT_EQ(::chown(native.constData(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(native.constData(), 0666), 0);
        if (c.namesOther && scratch.lists) {
            const QByteArray raw = aclInOrder({{kNamedUserTag, 6, other.uid}}, 6, 6, 6, 6);
            ASSERT_EQ(::setxattr(native.constData(), kAclName, raw.constData(), size_t(raw.size()), 0), 0);
        }
        paths.push_back(path);
    }
    std::vector<struct stat> was(paths.size());
    for (size_t i = 0; i < paths.size(); ++i)
        ASSERT_EQ(::stat(QFile::encodeName(paths[i]).constData(), &was[i]), 0);
    const QByteArray got = asUser(me, 022, [&] {
        // As unshare --map-current-user: the user's own ids alone.
        const auto write = [](const char* file, const QByteArray& text) {
            QFile f(QString::fromLatin1(file));
            return f.open(QIODevice::WriteOnly) && f.write(text) == text.size();
        };
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER) != 0 || !write("/proc/self/setgroups", "deny")
            || !write("/proc/self/uid_map", QByteArray::number(uid) + ' ' + QByteArray::number(uid) + " 1")
            || !write("/proc/self/gid_map", QByteArray::number(gid) + ' ' + QByteArray::number(gid) + " 1"))
            return QByteArray("!no user namespace: ") + std::strerror(errno);
        QByteArray out;
        for (const QString& path : paths)
            out += saveAnswer(path, "after").replace('\n', ' ') + '\n';
        return out;
    });
    if (got.startsWith('!'))
        GTEST_SKIP() << got.constData();
    const QList<QByteArray> lines = got.split('\n');
    ASSERT_GE(lines.size(), qsizetype(std::size(cases)));
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        if (c.namesOther && !scratch.lists)
            continue;
        const QString told = QString::fromUtf8(lines[qsizetype(i)].mid(1));
        QFile f(paths[i]);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.saves ? "after" : "before") << told.toStdString();
        if (c.saves) {
            EXPECT_TRUE(lines[qsizetype(i)].startsWith('1')) << told.toStdString();
            continue;
        }
        struct stat now {};
        ASSERT_EQ(::stat(QFile::encodeName(paths[i]).constData(), &now), 0);
        EXPECT_EQ(now.st_ino, was[i].st_ino);
        EXPECT_EQ(now.st_gid, was[i].st_gid);
        EXPECT_EQ(now.st_mode, was[i].st_mode);
        EXPECT_TRUE(told.contains(QStringLiteral("that cannot be named where this program runs (a sandbox")))
            << told.toStdString();
        EXPECT_TRUE(endsAsARefusal(told)) << told.toStdString();
        std::cout << "[ figure   ] " << c.what << ": \"" << told.toStdString() << '"' << std::endl;
    }
}

// A list at the most entries the file system holds for a file (ext4: one
// block), which a member's save would have to grow by naming the former
// owner who left the group: the save is refused saying that the file system
// cannot hold the list, not that the disk is full, and the file is byte for
// byte, owner, group, mode and list as it was. A list that names a deleted
// group (whose members would gain, had it any) blocks no save. Needs root
// and the temporary folder's file system with lists.
TEST(SaveAccess, AListTheFileSystemCannotHoldIsSaidAsThatAndADeletedGroupBlocksNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users; the suite runs it as root";
    ensureCoreApp();
    ListsScratch scratch("korvath-limit-XXXXXX", 0711);
    if (!scratch.lists)
        GTEST_SKIP() << "the temporary folder's file system keeps no access lists";
    const std::vector<User>& world = worldOfKinds();
    const WorldDatabaseScope database(world);
    const User& a = world[3];      // u3, not in G1
    const User& member = world[0]; // u0, in G1
    const User& outsider = world[4];
    const QString folder = QDir(scratch.path()).filePath(QStringLiteral("team"));
    ASSERT_TRUE(makeRootsFolder(folder, 0, 0777));
    const QString full = QDir(folder).filePath(QStringLiteral("full.krd"));
    const QString deleted = QDir(folder).filePath(QStringLiteral("deleted.krd"));
    const QByteArray nativeFull = QFile::encodeName(full);
    ASSERT_TRUE(makeFile(full, "before", a.uid));
    ASSERT_EQ(::chown(nativeFull.constData(), a.uid, kG1), 0);
    // The most named users the file system holds (deleted accounts).
    const auto listOf = [](int n) {
        std::vector<std::tuple<uint16_t, uint16_t, uint32_t>> entries;
        for (int i = 0; i < n; ++i)
            entries.emplace_back(kNamedUserTag, 4, uint32_t(70000 + i));
        return aclInOrder(entries, 6, 6, 6, 0);
    };
    int most = 0;
    for (int step = 1024; step > 0; step /= 2)
        if (const QByteArray raw = listOf(most + step);
            ::setxattr(nativeFull.constData(), kAclName, raw.constData(), size_t(raw.size()), 0) == 0)
            most += step;
    if (most >= 2047)
        GTEST_SKIP() << "the file system holds lists of any size here";
    const QByteArray atLimit = listOf(most);
    ASSERT_EQ(::setxattr(nativeFull.constData(), kAclName, atLimit.constData(), size_t(atLimit.size()), 0), 0);
    struct stat was {};
    ASSERT_EQ(::stat(nativeFull.constData(), &was), 0);

    const QByteArray nativeDeleted = QFile::encodeName(deleted);
    ASSERT_TRUE(makeFile(deleted, "before", a.uid));
    ASSERT_EQ(::chown(nativeDeleted.constData(), a.uid, kG1), 0);
    const QByteArray namesDeleted = aclInOrder({{kNamedGroupTag, 0, kDeletedGroup}}, 6, 6, 6, 6);
    ASSERT_EQ(::setxattr(nativeDeleted.constData(), kAclName, namesDeleted.constData(), size_t(namesDeleted.size()), 0),
              0);
    const std::vector<QByteArray> files = {nativeDeleted};
    std::vector<QByteArray> could;
    for (const User& u : world)
        could.push_back(rightsOfEach(u, files));

    const QByteArray byMember = asUser(member, 022, [&] { return saveAnswer(full, "after"); });
    const QByteArray byOutsider = asUser(outsider, 022, [&] { return saveAnswer(deleted, "after"); });

    const QString told = QString::fromUtf8(byMember.mid(1));
    EXPECT_TRUE(byMember.startsWith('0'));
    EXPECT_TRUE(told.contains(QStringLiteral("and the access list that keeps every other user's rights would need %1 "
                                             "entries, more than the file system there can hold for a file.")
                                  .arg(most + 5)))
        << told.toStdString();
    EXPECT_TRUE(endsAsARefusal(told)) << told.toStdString();
    struct stat now {};
    ASSERT_EQ(::stat(nativeFull.constData(), &now), 0);
    QFile f(full);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), "before");
    EXPECT_EQ(now.st_ino, was.st_ino);
    EXPECT_EQ(now.st_uid, was.st_uid);
    EXPECT_EQ(now.st_mode, was.st_mode);
    EXPECT_EQ(aclOfFile(nativeFull), atLimit);
    std::cout << "[ figure   ] a list of " << most << " named users, a member's save: \"" << told.toStdString() << '"'
              << std::endl;

    EXPECT_EQ(byOutsider, "1") << byOutsider.constData();
    for (size_t u = 0; u < world.size(); ++u)
        if (world[u].uid != outsider.uid) {
            EXPECT_EQ(rightsOfEach(world[u], files), could[u]) << world[u].role;
        }
    std::cout << "[ figure   ] a list naming a deleted group, an outsider's save: " << byOutsider.constData()
              << ", the list now " << aclOfFile(nativeDeleted).toHex().toStdString() << std::endl;
}
