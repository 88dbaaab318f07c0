// Who may open and save a file after another user's save: the writer keeps
// the replaced file's owner and group where the saver may, and refuses a
// save that would take anyone's access away. Checked for real, with
// processes that have other users' credentials.
#include "core/accesslist.h"
#include "core/fileio.h"
#include "core/mounttable.h"
#include "core/saveaccess.h"
#include "accesslist_bytes.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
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
#include <sched.h>
#include <set>
#include <tuple>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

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

// What each file gives the user by any of its paths: 1 read, 2 write
// (opened for real); with trySave, 4 where a save of it by its first path
// would go on (the writer's own check before any work, which refuses as the
// save would: the folder, the file and who would lose access).
constexpr char kRead = 1;
constexpr char kWrite = 2;
constexpr char kSave = 4;
QByteArray accessByAnyPath(const User& u, const std::vector<std::vector<QByteArray>>& files, bool trySave = false)
{
    return asUser(u, 022, [&] {
        QByteArray rights;
        for (const std::vector<QByteArray>& paths : files) {
            char r = 0;
            for (const QByteArray& f : paths)
                for (const auto& [flags, bit] : {std::pair{O_RDONLY, kRead}, std::pair{O_WRONLY, kWrite}}) {
                    const int fd = ::open(f.constData(), flags | O_NOCTTY | O_CLOEXEC);
                    if (fd >= 0) {
                        r |= bit;
                        ::close(fd);
                    }
                }
            ErrorInfo e;
            if (trySave && zCheckFileCanBeWritten(QFile::decodeName(paths.front()), &e))
                r |= kSave;
            rights += r;
        }
        return rights;
    });
}

// What each file gives the user by its one path (see accessByAnyPath).
QByteArray accessOf(const User& u, const std::vector<QByteArray>& files, bool trySave = false)
{
    std::vector<std::vector<QByteArray>> paths;
    for (const QByteArray& f : files)
        paths.push_back({f});
    return accessByAnyPath(u, paths, trySave);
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

// The twin, replaced as a save that keeps what it may and never refuses
// would replace it: a new file given the owner and the group G (or only
// the group where the owner cannot be given), the mode and the access list
// (acl, raw, where not empty) as a save gives it to the new file's owner and
// group (zAccessListForNewOwner), renamed over it. What went wrong, or
// nothing.
QByteArray replaceWithoutCheck(const QString& path, uid_t owner, mode_t mode, const QByteArray& acl,
                               const QByteArray& bytes)
{
    const QByteArray twin = QFile::encodeName(path);
    const QByteArray temp = twin + ".new";
    const int fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok && ::fchown(fd, owner, kG) != 0)
        (void)::fchown(fd, static_cast<uid_t>(-1), kG);
    struct stat made {};
    ok = ok && ::fstat(fd, &made) == 0;
    const QByteArray carried = zAccessListForNewOwner(acl, owner, kG, made.st_uid, made.st_gid);
    ok = ok && ::fchmod(fd, mode) == 0
        && (acl.isEmpty()
            || ::fsetxattr(fd, "system.posix_acl_access", carried.constData(), size_t(carried.size()), 0) == 0)
        && ::write(fd, bytes.constData(), size_t(bytes.size())) == bytes.size();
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
// names the file and its folder and ends "Nothing was saved.".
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
    const QString where = QStringLiteral("'%1' in '%2' belongs to the ")
                              .arg(QFileInfo(path).fileName(), QDir::toNativeSeparators(QFileInfo(path).absolutePath()));
    EXPECT_TRUE(told.startsWith(where)) << told.toStdString();
    EXPECT_TRUE(told.endsWith(QStringLiteral(" Nothing was saved."))) << told.toStdString();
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

// After any save (by the owner, a member of the file's group, an outsider or
// root; with umask 022 or 077; in a folder without the setgid bit, or with
// it for the file's group or another group; the owner a member of the
// file's group or not) of a file of any mode made of read and write bits
// that the saver may write: every user who could read or write the file
// before still can (each user tries for real), or the save was refused,
// naming the file, its folder and who would lose access (a group, a user or
// the saver) and ending "Nothing was saved.", and the file is byte for byte
// and owner, group and mode as it was. A refusal is never needless: the same
// replacement made without the check (keeping the owner and group as far as
// the saver may) takes access from the one named. Needs root; the suite
// runs it as root.
TEST(SaveAccess, EveryoneWhoCouldOpenAndSaveStillCanOrTheSaveIsRefusedSayingWho)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users; the suite runs it as root";
    ensureCoreApp();
    QTemporaryDir base(QDir(QDir::tempPath()).filePath(QStringLiteral("korvath-access-XXXXXX")));
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0711), 0);
    const QByteArray before = "the database before the save\n";
    const QByteArray after = "the database the save wrote\n";

    const size_t savers[] = {kOwner, kMember, kOutsider, kRoot};
    const Folder folders[] = {Folder::Plain, Folder::SetgidOfG, Folder::SetgidOfF};
    // The outcomes, for the figures: per saver, folder and owner's
    // membership, the modes by outcome; per third user's role, how many could
    // open and save before a save that went on and how many can after; per
    // refusal, who the replacement without the check shut out.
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
            const QString dir = makeFolder(base.path(), ownerInG, folder);
            ASSERT_FALSE(dir.isEmpty()) << folderName(folder) << ": " << std::strerror(errno);
            for (const size_t saver : savers)
                for (mode_t bits = 0; bits < 64; ++bits) {
                    const mode_t mode = ((bits >> 4) & 3) << 7 | ((bits >> 2) & 3) << 4 | (bits & 3) << 1;
                    for (const mode_t mask : {mode_t(022), mode_t(077)}) {
                        Case c{saver, folder, mode, mask, {}, {}, false, false, {}};
                        const QString name = QStringLiteral("%1-%2-%3").arg(saver).arg(octal(mode)).arg(mask, 3, 8,
                                                                                                QLatin1Char('0'));
                        c.path = QDir(dir).filePath(name + QStringLiteral(".krd"));
                        c.twin = QDir(dir).filePath(name + QStringLiteral("-twin.krd"));
                        for (const QString& p : {c.path, c.twin}) {
                            const QByteArray native = QFile::encodeName(p);
                            ASSERT_TRUE(makeFile(p, before, owner.uid)) << std::strerror(errno);
                            ASSERT_EQ(::chmod(native.constData(), mode), 0);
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
        ASSERT_NO_FATAL_FAILURE(saveAsEachSaver(world, {std::begin(savers), std::end(savers)}, cases, [&](const Case& c) {
            ::umask(c.mask);
            QByteArray answer = saveAnswer(c.path, after);
            if (::access(QFile::encodeName(c.twin).constData(), W_OK) == 0 && (c.mode & 0222) != 0)
                answer += replaceWithoutCheck(c.twin, owner.uid, c.mode, {}, after);
            return answer;
        }));

        const std::vector<QByteArray> can = accessOfEach(world, files);
        for (size_t i = 0; i < cases.size(); ++i) {
            Case& c = cases[i];
            const User& saver = world[c.saver];
            const std::string what = std::string(saver.role) + " saves " + octal(c.mode).toStdString() + " in the "
                + folderName(c.folder) + ", umask " + QString::number(c.mask, 8).toStdString();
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
                EXPECT_EQ(now.st_mode & 07777, c.mode);
                if (c.saver == kRoot || c.saver == kOwner) {
                    EXPECT_EQ(now.st_uid, owner.uid);
                }
                for (size_t u = 0; u < world.size(); ++u) {
                    if (u == kRoot)
                        continue;
                    const char had = could[u][qsizetype(file)];
                    const char has = can[u][qsizetype(file)];
                    EXPECT_EQ(has & had, had) << world[u].role << " could " << int(had) << ", can " << int(has)
                                              << "; the file is now " << now.st_uid << ":" << now.st_gid;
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
            // Refused: the file is as it was, and the message names the file,
            // the folder and who would lose access.
            expectRefusedAsItWas(c.path, bytes, before, was[i], c.told);
            // The replacement without the check takes access from someone;
            // the message names them.
            std::vector<size_t> losers;
            struct stat twinNow {};
            ASSERT_EQ(::stat(QFile::encodeName(c.twin).constData(), &twinNow), 0);
            for (size_t u = 0; u < world.size(); ++u) {
                const char had = could[u][qsizetype(twin)];
                if ((can[u][qsizetype(twin)] & had) != had) {
                    losers.push_back(u);
                    shutOut[saver.role + std::string(", ") + (c.told.contains(QStringLiteral("no longer be open to that group"))
                                                          ? "the group message"
                                                      : c.told.contains(QStringLiteral("pass to the group"))
                                                          ? "the new group's message"
                                                      : c.told.contains(QStringLiteral("you would lose"))
                                                          ? "the saver's message"
                                                          : "the former owner's message")]
                        .insert(roleOf(u));
                }
            }
            EXPECT_FALSE(losers.empty()) << "refused, though nobody would lose access: " << c.told.toStdString();
            const auto someLoser = [&](auto pred) {
                return std::any_of(losers.begin(), losers.end(), [&](size_t u) { return pred(world[u], u); });
            };
            std::string kind;
            if (c.told.contains(QStringLiteral("of which you are not a member: saved by you, it would no longer be "
                                               "open to that group. Nothing was saved."))) {
                kind = "refused: the group message";
                EXPECT_TRUE(c.told.contains(QStringLiteral("belongs to the group '%1'").arg(groupLabel(kG))));
                EXPECT_TRUE(someLoser([](const User& u, size_t) { return inGroup(u, kG); })) << c.told.toStdString();
            } else if (c.told.contains(QStringLiteral("', whose members would lose the access it gives everyone "
                                                      "else. Nothing was saved."))) {
                kind = "refused: the new group's message";
                EXPECT_TRUE(someLoser([&](const User& u, size_t) {
                    return c.told.contains(QStringLiteral("pass to the group '%1'").arg(groupLabel(twinNow.st_gid)))
                        && inGroup(u, twinNow.st_gid) && !inGroup(u, kG);
                })) << c.told.toStdString();
            } else if (c.told.contains(QStringLiteral("its mode gives its owner less than it gives you now, so you "
                                                      "would lose access to it. Nothing was saved."))) {
                kind = "refused: the saver's message";
                EXPECT_TRUE(someLoser([&](const User&, size_t u) { return u == c.saver; })) << c.told.toStdString();
            } else if (c.told.contains(QStringLiteral("user '%1': saved by you, it would become yours, and '%1' would "
                                                      "lose access to it. Nothing was saved.")
                                           .arg(userLabel(owner.uid)))) {
                kind = "refused: the former owner's message";
                EXPECT_TRUE(someLoser([](const User&, size_t u) { return u == kOwner; })) << c.told.toStdString();
            } else {
                ADD_FAILURE() << "the message names nobody who would lose access: " << c.told.toStdString();
            }
            if (c.mask == 022)
                outcomes[key][kind] << octal(c.mode);
        }
    }

    std::cout << "[ figure   ] " << saves << " saves went on, " << refusals << " were refused" << std::endl;
    for (const auto& [key, byOutcome] : outcomes)
        for (const auto& [outcome, modes] : byOutcome)
            std::cout << "[ figure   ] " << key << ": " << outcome << ": " << modes.join(QLatin1Char(' ')).toStdString()
                      << std::endl;
    for (const auto& [role, counts] : kept)
        std::cout << "[ figure   ] after the saves that went on, " << role << ": " << counts.second << " of "
                  << counts.first << " who could open and save before can after" << std::endl;
    for (const auto& [refusal, roles] : shutOut) {
        std::string list;
        for (const std::string& r : roles)
            list += (list.empty() ? "" : "; ") + r;
        std::cout << "[ figure   ] " << refusal << ": without the check it would shut out " << list << std::endl;
    }
}

// Whether the former owner keeps access is asked of the system's user and
// group databases: a member's save of a file of the user nobody's goes on
// where nobody is a member of the file's group (its primary group), and is
// refused, naming nobody, where it is not and nobody can search the folder;
// in a folder of the file's group (0770) that nobody cannot search, nobody
// has no access to lose, and neither has an owner the user database does not
// know (a deleted account): those saves go on. The save goes through a link
// in another folder: the refusal names the file and folder linked to. Needs
// root; the suite runs it as root.
TEST(SaveAccess, TheGroupDatabaseTellsWhetherTheFormerOwnerKeepsAccess)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users; the suite runs it as root";
    const passwd* found = ::getpwnam("nobody");
    if (!found)
        GTEST_SKIP() << "the system has no user nobody";
    const uid_t nobody = found->pw_uid;
    const gid_t nobodysGroup = found->pw_gid;
    const uid_t unknown = 64962;
    if (::getpwuid(unknown))
        GTEST_SKIP() << "uid " << unknown << " is a user of this system";
    ensureCoreApp();
    QTemporaryDir base(QDir(QDir::tempPath()).filePath(QStringLiteral("korvath-access-XXXXXX")));
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0777), 0);
    const QString links = QDir(base.path()).filePath(QStringLiteral("links"));
    ASSERT_TRUE(QDir().mkpath(links));
    ASSERT_EQ(::chmod(QFile::encodeName(links).constData(), 0777), 0);
    // A folder of the group G that nobody may not search.
    const QString team = QDir(base.path()).filePath(QStringLiteral("team"));
    ASSERT_TRUE(QDir().mkpath(team));
    ASSERT_EQ(::chown(QFile::encodeName(team).constData(), 0, kG), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(team).constData(), 0770), 0);
    struct Case {
        const char* what;
        uid_t owner;
        gid_t group;
        bool inTeamFolder;
        bool saves;
        const char* named; // the user the refusal names
    } cases[] = {
        {"nobody owns it, its group is nobody's", nobody, nobodysGroup, false, true, nullptr},
        {"nobody owns it, nobody is not in its group", nobody, kG, false, false, "nobody"},
        {"nobody owns it, nobody is not in its group and cannot search its folder", nobody, kG, true, true, nullptr},
        {"an unknown user owns it", unknown, kG, false, true, nullptr},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString folder = c.inTeamFolder ? team : base.path();
        const QString path = QDir(folder).filePath(QStringLiteral("designs-%1.krd").arg(++index));
        const QByteArray native = QFile::encodeName(path);
        {
            QFile f(path);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("before") == 6);
        }
        ASSERT_EQ(::chown(native.constData(), c.owner, c.group), 0);
        ASSERT_EQ(::chmod(native.constData(), 0660), 0);
        const QString link = QDir(links).filePath(QFileInfo(path).fileName());
        ASSERT_TRUE(QFile::link(path, link));
        const User member{"a member of the file's group", 64944, 64945, {c.group}};
        const QByteArray got = asUser(member, 022, [&] {
            ErrorInfo e;
            return zWriteFileAtomically(link, "after", &e) ? QByteArray("1") : '0' + e.explanation.toUtf8();
        });
        ASSERT_FALSE(got.isEmpty());
        EXPECT_EQ(got.startsWith('1'), c.saves) << got.constData();
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), c.saves ? QByteArray("after") : QByteArray("before"));
        if (c.named) {
            EXPECT_TRUE(got.startsWith("0'" + QFile::encodeName(QFileInfo(path).fileName()) + "' in '"
                                       + QFile::encodeName(QDir::toNativeSeparators(folder)) + "' belongs"))
                << got.constData();
            EXPECT_TRUE(got.contains(QByteArray("belongs to the user '") + c.named + "': saved by you, it would become "
                                    "yours, and '" + c.named + "' would lose access to it. Nothing was saved."))
                << got.constData();
        }
        std::cout << "[ figure   ] " << c.what << ": " << (got.startsWith('1') ? "saved" : got.mid(1).constData()) << std::endl;
    }
}


// "rws": opens for reading, for writing, a save would go on; "-" for none.
std::string rightsLabel(char r)
{
    if (r == 0)
        return "-";
    return std::string(r & kRead ? "r" : "-") + (r & kWrite ? "w" : "-") + (r & kSave ? "s" : "-");
}

// The former owner A of a team's database: a member of G, having left G, or
// a user id without an account (deleted).
enum class Former { InG, LeftG, NoAccount };
constexpr struct {
    Former former;
    const char* what;
} kFormers[] = {{Former::InG, "A in G"}, {Former::LeftG, "A left G"}, {Former::NoAccount, "A has no account"}};

// One save of a team's database of A and G, by a member of G, an outsider
// or root: the file and its twin, the mode they have, the place where their
// folder is mounted again (empty where nowhere), and the table's first
// columns for it.
struct TeamCase {
    size_t saver;
    mode_t mode;
    QString path;
    QString twin;
    QString place;
    std::string columns;
    bool saved = false;
    QString told;
    // Where place shows the folder's files through a mount of another file
    // system: that mount's type and mount point.
    QString mountType{};
    QString mountPoint{};
    // Whether the mount table does not tell which folder that mount shows
    // (a mirror that names no source, an overlay's relative layers).
    bool untold = false;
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
// others each try for real to open each file by each of its paths and to
// save it by its own; each saver saves its files through the writer and
// replaces their twins without the check. The save goes on exactly where
// nobody with an account who could open or save the file before loses any
// of that: where it was saved, nobody did; where it was refused for who
// would lose access, the same replacement made without the check (the
// twin) takes that from A, and the message says that A would lose access
// where A reaches the file by its own path, else where its folder is also
// mounted. A refused save leaves the file as it was; the saver's own check
// before it tells the outcome. Root is left out of the losers (root never
// loses access).
void saveTeamCases(const QString& base, const std::vector<User>& world, Former former, std::vector<TeamCase>& cases,
                   const QByteArray& before, const QByteArray& after, TeamTally* tally,
                   const std::function<void()>& afterSaves = {})
{
    const User& owner = world[kOwner];
    const std::vector<std::pair<size_t, const char*>> tried = {
        {kOwner, "A"}, {kMember, "M"}, {kGroupMate, "M2"}, {kOutsider, "O"}, {kRoot, "root"}};
    // Each file by its own path, then by the place where its folder is
    // mounted again; and each by its own path alone.
    std::vector<std::vector<QByteArray>> anyPath;
    std::vector<std::vector<QByteArray>> ownPath;
    for (const TeamCase& c : cases)
        for (const QString& p : {c.path, c.twin}) {
            const QByteArray native = QFile::encodeName(p);
            anyPath.push_back({native});
            if (!c.place.isEmpty())
                anyPath.back().push_back(QFile::encodeName(QDir(c.place).filePath(QFileInfo(p).fileName())));
            ownPath.push_back({native});
        }
    const auto triesOfEach = [&](const std::vector<std::vector<QByteArray>>& paths, bool trySave) {
        std::vector<QByteArray> rights(world.size());
        for (const auto& [u, label] : tried) {
            rights[u] = accessByAnyPath(world[u], paths, trySave);
            EXPECT_EQ(rights[u].size(), qsizetype(paths.size())) << label << ": " << rights[u].constData();
        }
        return rights;
    };
    const std::vector<QByteArray> could = triesOfEach(anyPath, true);
    const std::vector<QByteArray> couldByOwnPath = triesOfEach(ownPath, false);
    for (const auto& [u, label] : tried) {
        ASSERT_EQ(could[u].size(), qsizetype(anyPath.size()));
        ASSERT_EQ(couldByOwnPath[u].size(), qsizetype(anyPath.size()));
    }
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
            answer += replaceWithoutCheck(c.twin, owner.uid, c.mode, {}, after);
        return answer;
    }));
    // (An overlay shows a change made to its lower folder once it is
    // mounted again.)
    if (afterSaves)
        afterSaves();
    const std::vector<QByteArray> can = triesOfEach(anyPath, true);
    for (const auto& [u, label] : tried)
        ASSERT_EQ(can[u].size(), qsizetype(anyPath.size()));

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
        const QString folderPath = QDir::toNativeSeparators(QFileInfo(c.path).absolutePath());
        QString outcome;
        if (c.saved) {
            ++tally->saves;
            EXPECT_EQ(bytes, after);
            EXPECT_TRUE(losers.empty()) << "the save went on, and " << world[losers.front()].role
                                        << " lost what they could do";
            outcome = QStringLiteral("saved (") + userLabel(now.st_uid) + QLatin1Char(':') + groupLabel(now.st_gid)
                + QLatin1Char(')');
        } else if (accessRule) {
            ++tally->refusals;
            expectRefusedAsItWas(c.path, bytes, before, was[i], c.told);
            EXPECT_FALSE(losers.empty()) << "refused, though nobody would lose anything: " << c.told.toStdString();
            EXPECT_TRUE(std::find(losers.begin(), losers.end(), kOwner) != losers.end()) << c.told.toStdString();
            const QString a = userLabel(owner.uid);
            const QString owned = QStringLiteral("belongs to the user '%1': saved by you, it would become yours, and ")
                                      .arg(a);
            if (couldByOwnPath[kOwner][twin] != 0) {
                EXPECT_TRUE(
                    c.told.contains(owned + QStringLiteral("'%1' would lose access to it. Nothing was saved.").arg(a)))
                    << c.told.toStdString();
            } else {
                // A reaches it only where its folder is mounted again.
                EXPECT_FALSE(c.place.isEmpty()) << c.told.toStdString();
                EXPECT_TRUE(c.told.contains(owned)) << c.told.toStdString();
                const QString why = c.untold
                    ? QStringLiteral("the mount table does not tell which folder the '%1' mount at '%2' shows, so "
                                     "'%3' may reach it by another way and may lose access to it. Nothing was saved.")
                          .arg(c.mountType, QDir::toNativeSeparators(c.mountPoint), a)
                    : c.mountType.isEmpty()
                    ? QStringLiteral("that folder is also mounted at '%1', where '%2' may reach it and would lose "
                                     "access to it. Nothing was saved.")
                          .arg(QDir::toNativeSeparators(c.place), a)
                    : QStringLiteral("that folder's files are also at '%1', through the '%2' mount at '%3', where "
                                     "'%4' may reach it and would lose access to it. Nothing was saved.")
                          .arg(QDir::toNativeSeparators(c.place), c.mountType,
                               QDir::toNativeSeparators(c.mountPoint), a);
                EXPECT_TRUE(c.told.contains(why)) << c.told.toStdString();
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

// Makes the folder at path, root's and of the group, with the mode.
bool makeRootsFolder(const QString& path, gid_t group, mode_t mode)
{
    const QByteArray native = QFile::encodeName(path);
    return ::mkdir(native.constData(), 0700) == 0 && ::chown(native.constData(), 0, group) == 0
        && ::chmod(native.constData(), mode) == 0;
}

// A team table: for each former owner, its world (whose user and group
// databases are put in), a folder of its own in base (root's, 0711) and the
// cases makeCases(former, A's uid, folder, cases) makes there, saved by
// saveTeamCases.
template<typename Make>
void saveTeamTable(const QString& base, const QByteArray& before, const QByteArray& after, TeamTally* tally,
                   Make makeCases, const std::function<void()>& afterSaves = {})
{
    for (const auto& former : kFormers) {
        SCOPED_TRACE(former.what);
        const std::vector<User> world = users(former.former == Former::InG);
        const UserDatabaseScope database(world, former.former == Former::NoAccount
                                                    ? std::optional<uid_t>(world[kOwner].uid)
                                                    : std::nullopt);
        const QString half = QDir(base).filePath(QString::number(int(former.former)));
        ASSERT_TRUE(makeRootsFolder(half, 0, 0711));
        std::vector<TeamCase> cases;
        ASSERT_NO_FATAL_FAILURE(makeCases(former, world[kOwner].uid, half, cases));
        ASSERT_NO_FATAL_FAILURE(saveTeamCases(base, world, former.former, cases, before, after, tally, afterSaves));
    }
}

// A team's database of the user A and the group G, in a folder of root and
// G (0770, 2770 or 0777), of mode 0660, 0664 or 0640, A a member of G, A
// having left G, or A a user id without an account (deleted), saved by a
// member of G, an outsider and root (see saveTeamCases). So a former owner
// who cannot search the folder that holds the file, or who has no account,
// has nothing to lose and does not stop the save. The table is printed
// ("[ table    ]"). Needs root; the suite runs it as root.
TEST(SaveAccess, ASaveGoesOnExactlyWhereNobodyWhoCouldOpenOrSaveTheFileLosesThat)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users; the suite runs it as root";
    ensureCoreApp();
    QTemporaryDir base(QDir(QDir::tempPath()).filePath(QStringLiteral("korvath-team-XXXXXX")));
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0711), 0);
    const QByteArray before = "the database before the save\n";
    const QByteArray after = "the database the save wrote\n";

    const struct {
        const char* what;
        mode_t mode;
    } folders[] = {{"root:G 0770", 0770}, {"root:G 2770", 02770}, {"root:G 0777", 0777}};
    const mode_t modes[] = {0660, 0664, 0640};
    const size_t savers[] = {kMember, kOutsider, kRoot};
    TeamTally tally;
    saveTeamTable(base.path(), before, after, &tally, [&](const auto& former, uid_t owner, const QString& half,
                                                          std::vector<TeamCase>& cases) {
        for (const auto& folder : folders) {
            const QString dir = QDir(half).filePath(QString::number(folder.mode, 8));
            ASSERT_TRUE(makeRootsFolder(dir, kG, folder.mode));
            for (const size_t saver : savers)
                for (const mode_t mode : modes) {
                    TeamCase c{saver, mode, {}, {}, {},
                               std::string(former.what) + " | " + folder.what + " | " + octal(mode).toStdString(),
                               false, {}};
                    const QString name = QStringLiteral("db-%1-%2").arg(saver).arg(octal(mode));
                    c.path = QDir(dir).filePath(name + QStringLiteral(".krd"));
                    c.twin = QDir(dir).filePath(name + QStringLiteral("-twin.krd"));
                    for (const QString& p : {c.path, c.twin}) {
                        ASSERT_TRUE(makeFile(p, before, owner)) << std::strerror(errno);
                        ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), mode), 0);
                    }
                    cases.push_back(c);
                }
        }
    });
    printTeamTable(tally, "former owner | folder | mode");
}

// The bind mounts a test makes, taken away again when it ends, however it
// ends (a child's mount namespace of its own takes them with it where the
// test could make one).
class BindMounts {
public:
    BindMounts()
    {
        // Mounts made in a namespace of the test's own (that this thread and
        // the children it starts see) are seen by nobody else and end with
        // it; where none can be made, they are made here.
        if (::unshare(CLONE_NEWNS) == 0)
            (void)::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    }
    ~BindMounts()
    {
        for (auto place = made_.rbegin(); place != made_.rend(); ++place)
            ::umount2(place->constData(), MNT_DETACH);
    }
    BindMounts(const BindMounts&) = delete;
    BindMounts& operator=(const BindMounts&) = delete;
    // Mounts an overlay of the folders lower, upper and work at place:
    // false with errno where that is refused.
    bool overlay(const QString& lower, const QString& upper, const QString& work, const QString& place)
    {
        const QByteArray at = QFile::encodeName(place);
        const QByteArray options = "lowerdir=" + QFile::encodeName(lower) + ",upperdir=" + QFile::encodeName(upper)
            + ",workdir=" + QFile::encodeName(work);
        if (::mount("overlay", at.constData(), "overlay", 0, options.constData()) != 0)
            return false;
        made_.push_back(at);
        return true;
    }
    // Mounts an overlay with the options as given (the folders' names as
    // typed) at place: false with errno where that is refused. Relative
    // folders are found from the working folder from, where given; again:
    // one that mountOverlaysAgain mounts again (a read-only one: an upper
    // folder is not shared with a mount still held).
    bool overlayOf(const QByteArray& options, const QString& place, const QString& from = {}, bool again = false)
    {
        const QByteArray at = QFile::encodeName(QFileInfo(place).absoluteFilePath());
        const QString was = QDir::currentPath();
        if (!from.isEmpty() && !QDir::setCurrent(from))
            return false;
        const bool made = ::mount("overlay", at.constData(), "overlay", 0, options.constData()) == 0;
        const int e = errno;
        if (!from.isEmpty())
            QDir::setCurrent(was);
        errno = e;
        if (!made)
            return false;
        made_.push_back(at);
        if (again)
            overlays_.push_back({options, at});
        return true;
    }
    // Mounts an overlay at place whose lowerdir+ folder is lower (typed) and
    // whose upper and work folders are given by descriptors (fsconfig), as
    // the table then writes them as their paths: false with errno where
    // that is refused.
    bool overlayByDescriptors(const QString& lower, const QString& upper, const QString& work, const QString& place)
    {
        const QByteArray at = QFile::encodeName(place);
        const int fs = ::fsopen("overlay", FSOPEN_CLOEXEC);
        if (fs < 0)
            return false;
        const int up = ::open(QFile::encodeName(upper).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        const int wk = ::open(QFile::encodeName(work).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        int mnt = -1;
        const bool made = up >= 0 && wk >= 0
            && ::fsconfig(fs, FSCONFIG_SET_STRING, "lowerdir+", QFile::encodeName(lower).constData(), 0) == 0
            && ::fsconfig(fs, FSCONFIG_SET_FD, "upperdir", nullptr, up) == 0
            && ::fsconfig(fs, FSCONFIG_SET_FD, "workdir", nullptr, wk) == 0
            && ::fsconfig(fs, FSCONFIG_CMD_CREATE, nullptr, nullptr, 0) == 0
            && (mnt = ::fsmount(fs, FSMOUNT_CLOEXEC, 0)) >= 0
            && ::move_mount(mnt, "", AT_FDCWD, at.constData(), MOVE_MOUNT_F_EMPTY_PATH) == 0;
        const int e = errno;
        for (const int fd : {mnt, wk, up, fs})
            if (fd >= 0)
                ::close(fd);
        errno = e;
        if (!made)
            return false;
        made_.push_back(at);
        return true;
    }
    // Mounts each overlay made with overlayOf to be mounted again, so that it shows what
    // was changed in its folders since (as a new mount would).
    bool mountOverlaysAgain()
    {
        for (const auto& [options, at] : overlays_)
            if (::umount2(at.constData(), MNT_DETACH) != 0
                || ::mount("overlay", at.constData(), "overlay", 0, options.constData()) != 0)
                return false;
        return true;
    }
    // A bindfs mirror of the folder at place, for all users (allow_other):
    // false where bindfs is not there or the mount is refused.
    bool bindfs(const QString& folder, const QString& place)
    {
        const QByteArray at = QFile::encodeName(place);
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::execlp("bindfs", "bindfs", "-o", "allow_other", QFile::encodeName(folder).constData(), at.constData(),
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            return false;
        made_.push_back(at);
        return true;
    }
    // Shows the folder at place too: false with errno where that is refused.
    bool bind(const QString& folder, const QString& place)
    {
        const QByteArray at = QFile::encodeName(place);
        if (::mount(QFile::encodeName(folder).constData(), at.constData(), nullptr, MS_BIND, nullptr) != 0)
            return false;
        made_.push_back(at);
        return true;
    }

private:
    std::vector<QByteArray> made_;
    std::vector<std::pair<QByteArray, QByteArray>> overlays_;
};

// Where a mount shows the files of a team folder's designs/ again: the
// folder by the team folder's path and by the mount's, the mount's type and
// mount point, how the table calls a save through it, and whether the
// mount table does not tell which folder the mount shows.
struct MountedDesigns {
    QString inTeam;
    QString inMount;
    QString type;
    QString mountPoint;
    const char* label;
    bool untold = false;
};

// The place of a team table whose folders mounts show again: a temporary
// folder that every user may pass (0711), its real path (as the mount
// table names the places below it), the mounts made there (taken away when
// the test ends), the files' contents before and after the saves, and
// what the saves came to.
struct MountedTeamTable {
    explicit MountedTeamTable(const char* pattern)
        : base(QDir(QDir::tempPath()).filePath(QString::fromLatin1(pattern)))
    {
    }
    // Makes the folder passable and finds its real path.
    void make()
    {
        ASSERT_TRUE(base.isValid());
        ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0711), 0);
        real = QFileInfo(base.path()).canonicalFilePath();
        ASSERT_FALSE(real.isEmpty());
    }
    // Whether overlays can be mounted here at all: refused is left empty
    // where they can, else set to why not.
    void probeOverlays(std::string& refused)
    {
        const QString probe = QDir(real).filePath(QStringLiteral("probe"));
        for (const char* name : {"l", "u", "w", "m"})
            ASSERT_TRUE(QDir().mkpath(QDir(probe).filePath(QString::fromLatin1(name))));
        if (!mounts.overlay(QDir(probe).filePath(QStringLiteral("l")), QDir(probe).filePath(QStringLiteral("u")),
                            QDir(probe).filePath(QStringLiteral("w")), QDir(probe).filePath(QStringLiteral("m"))))
            refused = std::strerror(errno);
    }
    // Whether a bindfs mirror can be mounted here.
    void probeBindfs(bool& may)
    {
        const QString probe = QDir(real).filePath(QStringLiteral("bindfs-probe"));
        ASSERT_TRUE(QDir().mkpath(QDir(probe).filePath(QStringLiteral("s")))
                    && QDir().mkpath(QDir(probe).filePath(QStringLiteral("m"))));
        may = mounts.bindfs(QDir(probe).filePath(QStringLiteral("s")), QDir(probe).filePath(QStringLiteral("m")));
    }
    // Makes each saver's file and its twin (db-<saver>.krd and
    // db-<saver>-twin.krd, A's, 0660, as before) in the folder.
    void makeFiles(const QString& folder, const std::vector<size_t>& savers, uid_t owner) const
    {
        for (const size_t saver : savers)
            for (const QString& name : {QStringLiteral("db-%1.krd"), QStringLiteral("db-%1-twin.krd")}) {
                const QString p = QDir(folder).filePath(name.arg(saver));
                ASSERT_TRUE(makeFile(p, before, owner)) << std::strerror(errno);
                ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), 0660), 0);
            }
    }
    // Makes the team folder (root:G, with the mode), its designs/ (root:G
    // 2775) with the savers' files, and the mount point (root's, 0755) of
    // the mount that is to show it; sets where designs/ is by each way.
    void makeTeamFolder(const QString& team, mode_t mode, const std::vector<size_t>& savers, uid_t owner,
                        MountedDesigns& designs) const
    {
        designs.inTeam = QDir(team).filePath(QStringLiteral("designs"));
        designs.inMount = QDir(designs.mountPoint).filePath(QStringLiteral("designs"));
        ASSERT_TRUE(makeRootsFolder(team, kG, mode));
        ASSERT_TRUE(makeRootsFolder(designs.inTeam, kG, 02775));
        ASSERT_NO_FATAL_FAILURE(makeFiles(designs.inTeam, savers, owner));
        ASSERT_TRUE(makeRootsFolder(designs.mountPoint, 0, 0755));
    }
    // Saves the team table of the cases makeCases makes (see saveTeamTable).
    template<typename Make>
    void save(Make makeCases, const std::function<void()>& afterSaves = {})
    {
        saveTeamTable(real, before, after, &tally, makeCases, afterSaves);
    }

    QTemporaryDir base;
    BindMounts mounts;
    QString real;
    const QByteArray before = "the database before the save\n";
    const QByteArray after = "the database the save wrote\n";
    TeamTally tally;
};

// The cases of the savers' files in designs (made with makeTeamFolder): a
// saver for whom throughTeam holds saves them by the team folder's path,
// and the mount is the other way to them; the others save through the
// mount, and the team folder is the other way. The table's columns for
// each are columns and the way it was saved through.
void addMountedCases(std::vector<TeamCase>& cases, const std::vector<size_t>& savers, const MountedDesigns& designs,
                     const std::function<bool(size_t)>& throughTeam, const std::string& columns)
{
    for (const size_t saver : savers) {
        const bool team = throughTeam(saver);
        const QString folder = team ? designs.inTeam : designs.inMount;
        cases.push_back(TeamCase{saver, 0660, QDir(folder).filePath(QStringLiteral("db-%1.krd").arg(saver)),
                                 QDir(folder).filePath(QStringLiteral("db-%1-twin.krd").arg(saver)),
                                 team ? designs.inMount : designs.inTeam,
                                 columns + " | " + (team ? "the team folder" : designs.label), false, {}, designs.type,
                                 designs.mountPoint, designs.untold && !team});
    }
}

// The folders of one mounted team folder below tree (root's, 0711):
// layers/ (0755) with an overlay's lower/ (0755) and work/ (0700), and
// view/ (root:G 0770), which only G and root may pass.
struct MountTree {
    QString tree;
    QString layers;
    QString lower;
    QString work;
    QString view;
};

void makeMountTree(const QString& tree, MountTree& t)
{
    t = {tree, QDir(tree).filePath(QStringLiteral("layers")), {}, {}, QDir(tree).filePath(QStringLiteral("view"))};
    t.lower = QDir(t.layers).filePath(QStringLiteral("lower"));
    t.work = QDir(t.layers).filePath(QStringLiteral("work"));
    ASSERT_TRUE(makeRootsFolder(t.tree, 0, 0711));
    ASSERT_TRUE(makeRootsFolder(t.layers, 0, 0755));
    ASSERT_TRUE(makeRootsFolder(t.lower, 0, 0755));
    ASSERT_TRUE(makeRootsFolder(t.work, 0, 0700));
    ASSERT_TRUE(makeRootsFolder(t.view, kG, 0770));
}

// A team's database db.krd of the user A and the group G (0660) in a
// folder designs/ (root:G, 2770, 2775, 0770 or 0775) in a team folder
// (root:G, 2770, 2775, 0750 or 0755), A a member of G, A having left G, or A
// a user id without an account, saved by a member of G, an outsider and
// root (see saveTeamCases); the folder shown nowhere else, or mounted again
// (a bind mount) where anyone may reach it, the team folder mounted again
// there, or the folder mounted again where only root may reach it. A tries
// the file by each of its paths. So a former owner who cannot pass a folder
// on the way to the file (the team folder or designs/) stops no save,
// unless a mount shows the folder where it can pass every folder on the
// way; the refusal then names that place rather than saying that A would
// lose access by the file's own path. The table is printed ("[ table
// ]"). Needs root; where bind mounts are refused, their rows are left out,
// saying so.
TEST(SaveAccess, AFormerOwnerWhoCannotReachTheFileByAnyWayStopsNoSave)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users; the suite runs it as root";
    ensureCoreApp();
    MountedTeamTable t("korvath-reach-XXXXXX");
    ASSERT_NO_FATAL_FAILURE(t.make());
    // Places anyone may reach, and places only root may.
    const QString open = QDir(t.real).filePath(QStringLiteral("open"));
    const QString closed = QDir(t.real).filePath(QStringLiteral("closed"));
    ASSERT_TRUE(makeRootsFolder(open, 0, 0755));
    ASSERT_TRUE(makeRootsFolder(closed, 0, 0700));
    const QString probe = QDir(open).filePath(QStringLiteral("probe"));
    ASSERT_TRUE(makeRootsFolder(probe, 0, 0755));
    const bool mayBind = t.mounts.bind(probe, probe);
    std::string bindNote;
    if (!mayBind)
        bindNote = std::string("; bind mounts are refused here (") + std::strerror(errno)
            + "): the rows of a folder mounted again are left out";

    const mode_t teamModes[] = {02770, 02775, 0750, 0755};
    const mode_t designsModes[] = {02770, 02775, 0770, 0775};
    enum class Bind { None, FolderOpen, TeamOpen, FolderClosed };
    const struct {
        Bind bind;
        const char* what;
    } binds[] = {{Bind::None, "none"},
                 {Bind::FolderOpen, "designs/ where anyone may reach it"},
                 {Bind::TeamOpen, "the team folder where anyone may reach it"},
                 {Bind::FolderClosed, "designs/ where only root may reach it"}};
    const size_t savers[] = {kMember, kOutsider, kRoot};
    int mounted = 0;
    t.save([&](const auto& former, uid_t owner, const QString& half, std::vector<TeamCase>& cases) {
        for (const mode_t team : teamModes)
            for (const mode_t designs : designsModes)
                for (const auto& bind : binds) {
                    if (bind.bind != Bind::None && !mayBind)
                        continue;
                    const QString name = QStringLiteral("%1-%2-%3").arg(octal(team), octal(designs)).arg(int(bind.bind));
                    const QString tree = QDir(half).filePath(name);
                    const QString teamDir = QDir(tree).filePath(QStringLiteral("team"));
                    const QString dir = QDir(teamDir).filePath(QStringLiteral("designs"));
                    ASSERT_TRUE(makeRootsFolder(tree, 0, 0711));
                    ASSERT_TRUE(makeRootsFolder(teamDir, kG, team));
                    ASSERT_TRUE(makeRootsFolder(dir, kG, designs));
                    QString place;
                    if (bind.bind != Bind::None) {
                        const QString at = QDir(bind.bind == Bind::FolderClosed ? closed : open)
                                               .filePath(QString::number(int(former.former)) + QLatin1Char('-') + name);
                        ASSERT_TRUE(makeRootsFolder(at, 0, 0755));
                        ASSERT_TRUE(t.mounts.bind(bind.bind == Bind::TeamOpen ? teamDir : dir, at))
                            << std::strerror(errno);
                        ++mounted;
                        place = bind.bind == Bind::TeamOpen ? QDir(at).filePath(QStringLiteral("designs")) : at;
                    }
                    for (const size_t saver : savers) {
                        TeamCase c{saver, 0660, {}, {}, place,
                                   std::string(former.what) + " | " + octal(team).toStdString() + " | "
                                       + octal(designs).toStdString() + " | " + bind.what,
                                   false, {}};
                        c.path = QDir(dir).filePath(QStringLiteral("db-%1.krd").arg(saver));
                        c.twin = QDir(dir).filePath(QStringLiteral("db-%1-twin.krd").arg(saver));
                        ASSERT_NO_FATAL_FAILURE(t.makeFiles(dir, {saver}, owner));
                        cases.push_back(c);
                    }
                }
    });
    printTeamTable(t.tally, "former owner | team folder root:G | designs/ root:G | mounted again",
                   "; " + std::to_string(mounted) + " folders were mounted again" + bindNote);
}

// A team's database of the user A and the group G (0660) in designs/
// (root:G 2775) of a team folder (root:G, 0755 or 0750) that is the upper
// folder of an overlay, mounted in a folder only G and root may pass
// (root:G 0770); the team folder lies in a folder anyone may pass. A a
// member of G, A having left G, or A a user id without an account; saved
// by A through the team folder (the way A reaches it where A has left G),
// and by a member of G and root through the overlay, the file's path for
// them. A tries the file by both paths (see saveTeamCases). So a member's
// save that would take the file from A, who may reach it through the
// overlay's upper folder though not through the overlay, is refused naming
// that folder and the overlay; where A may not pass the team folder (0750)
// it goes on. The table is printed ("[ table    ]"). Needs root; where
// overlay mounts are refused, it is skipped, saying so.
TEST(SaveAccess, AFormerOwnerWhoMayReachTheFilesThroughAnOverlayStopsTheSave)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users and mount an overlay; the suite runs it as root";
    ensureCoreApp();
    MountedTeamTable t("korvath-overlay-XXXXXX");
    ASSERT_NO_FATAL_FAILURE(t.make());
    std::string refused;
    ASSERT_NO_FATAL_FAILURE(t.probeOverlays(refused));
    if (!refused.empty())
        GTEST_SKIP() << "overlay mounts are refused here: " << refused;
    const mode_t teamModes[] = {0755, 0750};
    const std::vector<size_t> savers = {kOwner, kMember, kRoot};
    t.save([&](const auto& former, uid_t owner, const QString& half, std::vector<TeamCase>& cases) {
        for (const mode_t team : teamModes) {
            MountTree m;
            ASSERT_NO_FATAL_FAILURE(makeMountTree(QDir(half).filePath(octal(team)), m));
            const QString upper = QDir(m.layers).filePath(QStringLiteral("team"));
            const QString merged = QDir(m.view).filePath(QStringLiteral("merged"));
            MountedDesigns designs{{}, {}, QStringLiteral("overlay"), merged, "the overlay"};
            // The files are made in the upper folder before the overlay shows it.
            ASSERT_NO_FATAL_FAILURE(t.makeTeamFolder(upper, team, savers, owner, designs));
            ASSERT_TRUE(t.mounts.overlay(m.lower, upper, m.work, merged)) << std::strerror(errno);
            // A saves through the team folder, the others through the
            // overlay; the other path is the place A may reach it by.
            addMountedCases(
                cases, savers, designs, [](size_t saver) { return saver == kOwner; },
                std::string(former.what) + " | " + octal(team).toStdString());
        }
    });
    printTeamTable(t.tally, "former owner | team folder root:G (the upper folder) | saved through");
}

// A team's database of the user A and the group G (0660) in designs/
// (root:G 2775) of a team folder (root:G 0755) whose name holds what the
// kernel and the overlay escape, shown again by a mount of another file
// system: A a member of G, A having left G, or A a user id without an
// account (see saveTeamCases). The mounts:
// - an overlay whose upper folder is the team folder '.../te:/team', typed
//   so and typed '.../te\:/team', mounted where only G and root may pass: A
//   saves through the team folder, a member and root through the overlay;
// - a read-only overlay whose lowerdir+ folder is the team folder
//   '.../lo:/wer' or '.../lo\wer', in a folder only G and root may pass,
//   mounted where anyone may pass (A reads the files through it): a member
//   and root save through the team folder (the overlay is mounted again
//   before the tries after the saves, as it shows a change of its lower
//   folder only so);
// - an overlay mounted from a working folder with relative option paths,
//   its upper folder the team folder: as the first;
// - a bindfs mirror (allow_other) of the team folder 'Team Designs' (bindfs
//   then names no source) or 'te:am', mounted where only G and root may
//   pass: a member and root save through the mirror; A reaches the files
//   through the team folder;
// - as the last, of the team folder 'a\b' (shown as of '.../ab', which is
//   not there), 'c\d' (shown as of '.../cd', another folder, which is
//   there) and a team folder under /dev/shm;
// - an overlay whose upper folder, the team folder 'te\am', is given by a
//   descriptor (fsconfig; the table writes its path, which typed would be
//   the folder 'team'): as the first;
// - an overlay whose data-only folder (datadir+) is the team folder, in a
//   folder only G and root may pass, mounted where anyone may pass, its
//   lower folder with a designs/ of its own: a member and root save through
//   the team folder; the overlay shows none of the data-only folder's
//   names, so A may not reach the files.
// So a member's save that would take the file from A, who may reach it by
// the other way, is refused, naming the right folder (or saying that the
// table does not tell which folder the mount shows, never naming another);
// one A may not reach by any way goes on; root's goes on. The
// table is printed ("[ table    ]"). Needs root; skipped where overlays
// cannot be mounted, and the bindfs rows left out where bindfs is missing
// (it is in scripts/deps.sh's test profile), saying so.
TEST(SaveAccess, AMountWhoseFolderNamesTheKernelEscapesIsAWayToTheFiles)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users and mount; the suite runs it as root";
    ensureCoreApp();
    MountedTeamTable t("korvath-escapes-XXXXXX");
    ASSERT_NO_FATAL_FAILURE(t.make());
    std::string refused;
    ASSERT_NO_FATAL_FAILURE(t.probeOverlays(refused));
    if (!refused.empty())
        GTEST_SKIP() << "overlay mounts are refused here: " << refused;
    bool haveBindfs = false;
    ASSERT_NO_FATAL_FAILURE(t.probeBindfs(haveBindfs));
    const std::string bindfsNote = haveBindfs ? "" : "; bindfs is missing or refused here: its rows are left out";
    const auto at = [](const QString& folder, const QString& name) { return QDir(folder).filePath(name); };

    enum class Layout {
        Upper,
        UpperEscaped,
        LowerColon,
        LowerBackslash,
        Relative,
        MirrorSpace,
        MirrorColon,
        MirrorBackslash,
        MirrorBackslashBeside,
        MirrorDevShm,
        UpperByDescriptor,
        DataOnly
    };
    // The team folders under /dev/shm.
    QTemporaryDir shm(QStringLiteral("/dev/shm/korvath-escapes-XXXXXX"));
    ASSERT_TRUE(shm.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(shm.path()).constData(), 0711), 0);
    const struct {
        Layout layout;
        const char* what;
    } layouts[] = {
        {Layout::Upper, "overlay, upperdir=.../te:/team"},
        {Layout::UpperEscaped, "overlay, upperdir=.../te\\:/team"},
        {Layout::LowerColon, "overlay, lowerdir+=.../lo:/wer"},
        {Layout::LowerBackslash, "overlay, lowerdir+=.../lo\\wer"},
        {Layout::Relative, "overlay of relative paths, upperdir=layers/team"},
        {Layout::MirrorSpace, "bindfs of .../Team Designs"},
        {Layout::MirrorColon, "bindfs of .../te:am"},
        {Layout::MirrorBackslash, "bindfs of .../a\\b"},
        {Layout::MirrorBackslashBeside, "bindfs of .../c\\d, .../cd there too"},
        {Layout::MirrorDevShm, "bindfs of /dev/shm/.../team"},
        {Layout::UpperByDescriptor, "overlay, upperdir .../te\\am given by a descriptor"},
        {Layout::DataOnly, "overlay, datadir+=.../data"},
    };
    t.save(
        [&](const auto& former, uid_t owner, const QString& half, std::vector<TeamCase>& cases) {
            for (const auto& l : layouts) {
                const bool mirror = l.layout == Layout::MirrorSpace || l.layout == Layout::MirrorColon
                    || l.layout == Layout::MirrorBackslash || l.layout == Layout::MirrorBackslashBeside
                    || l.layout == Layout::MirrorDevShm;
                if (mirror && !haveBindfs)
                    continue;
                MountTree m;
                ASSERT_NO_FATAL_FAILURE(makeMountTree(at(half, QString::number(int(l.layout))), m));
                const QString open = at(m.tree, QStringLiteral("open"));
                const QString hidden = at(m.tree, QStringLiteral("hidden"));
                ASSERT_TRUE(makeRootsFolder(open, 0, 0755));
                ASSERT_TRUE(makeRootsFolder(hidden, kG, 0770));
                // The team folder, and where the mount shows it.
                QString team;
                switch (l.layout) {
                case Layout::Upper:
                case Layout::UpperEscaped:
                    ASSERT_TRUE(makeRootsFolder(at(m.layers, QStringLiteral("te:")), 0, 0755));
                    team = at(at(m.layers, QStringLiteral("te:")), QStringLiteral("team"));
                    break;
                case Layout::LowerColon:
                    ASSERT_TRUE(makeRootsFolder(at(hidden, QStringLiteral("lo:")), 0, 0755));
                    team = at(at(hidden, QStringLiteral("lo:")), QStringLiteral("wer"));
                    break;
                case Layout::LowerBackslash:
                    team = at(hidden, QStringLiteral("lo\\wer"));
                    break;
                case Layout::Relative:
                    team = at(m.layers, QStringLiteral("team"));
                    break;
                case Layout::MirrorSpace:
                    team = at(m.layers, QStringLiteral("Team Designs"));
                    break;
                case Layout::MirrorColon:
                    team = at(m.layers, QStringLiteral("te:am"));
                    break;
                case Layout::MirrorBackslash:
                    team = at(m.layers, QStringLiteral("a\\b"));
                    break;
                case Layout::MirrorBackslashBeside:
                    ASSERT_TRUE(makeRootsFolder(at(m.layers, QStringLiteral("cd")), 0, 0755));
                    team = at(m.layers, QStringLiteral("c\\d"));
                    break;
                case Layout::MirrorDevShm: {
                    const QString inShm = at(shm.path(), QString::number(int(former.former)));
                    ASSERT_TRUE(QFileInfo::exists(inShm) || makeRootsFolder(inShm, 0, 0711));
                    team = at(inShm, QStringLiteral("team"));
                    break;
                }
                case Layout::UpperByDescriptor:
                    team = at(m.layers, QStringLiteral("te\\am"));
                    break;
                case Layout::DataOnly:
                    // The lower folder has a designs/ of its own, which the
                    // overlay shows where the data-only folder's would be.
                    ASSERT_TRUE(makeRootsFolder(at(m.lower, QStringLiteral("designs")), 0, 0755));
                    team = at(hidden, QStringLiteral("data"));
                    break;
                }
                const bool lower = l.layout == Layout::LowerColon || l.layout == Layout::LowerBackslash
                    || l.layout == Layout::DataOnly;
                const QString merged
                    = at(lower ? open : m.view, mirror ? QStringLiteral("mirror") : QStringLiteral("merged"));
                const std::vector<size_t> savers = lower || mirror ? std::vector<size_t>{kMember, kRoot}
                                                                   : std::vector<size_t>{kOwner, kMember, kRoot};
                MountedDesigns designs{{}, {}, QStringLiteral("overlay"), merged, "the mount"};
                ASSERT_NO_FATAL_FAILURE(t.makeTeamFolder(team, 0755, savers, owner, designs));
                const QByteArray nativeTeam = QFile::encodeName(team);
                switch (l.layout) {
                case Layout::Upper:
                case Layout::UpperEscaped: {
                    QByteArray typed = nativeTeam;
                    if (l.layout == Layout::UpperEscaped)
                        typed.replace(":", "\\:");
                    ASSERT_TRUE(t.mounts.overlayOf("lowerdir=" + QFile::encodeName(m.lower) + ",upperdir=" + typed
                                                       + ",workdir=" + QFile::encodeName(m.work),
                                                   merged))
                        << std::strerror(errno);
                    break;
                }
                case Layout::LowerColon:
                case Layout::LowerBackslash:
                    ASSERT_TRUE(t.mounts.overlayOf("lowerdir+=" + nativeTeam + ",lowerdir+=" + QFile::encodeName(m.lower),
                                                   merged, {}, true))
                        << std::strerror(errno);
                    break;
                case Layout::Relative:
                    ASSERT_TRUE(t.mounts.overlayOf("lowerdir=layers/lower,upperdir=layers/team,workdir=layers/work",
                                                   merged, m.tree))
                        << std::strerror(errno);
                    designs.untold = true;
                    break;
                case Layout::MirrorSpace:
                case Layout::MirrorColon:
                case Layout::MirrorBackslash:
                case Layout::MirrorBackslashBeside:
                case Layout::MirrorDevShm:
                    ASSERT_TRUE(t.mounts.bindfs(team, merged));
                    designs.type = l.layout == Layout::MirrorSpace ? QStringLiteral("fuse.bindfs") : QStringLiteral("fuse");
                    designs.untold = l.layout != Layout::MirrorColon && l.layout != Layout::MirrorDevShm;
                    break;
                case Layout::UpperByDescriptor:
                    ASSERT_TRUE(t.mounts.overlayByDescriptors(m.lower, team, m.work, merged)) << std::strerror(errno);
                    break;
                case Layout::DataOnly:
                    ASSERT_TRUE(t.mounts.overlayOf("lowerdir+=" + QFile::encodeName(m.lower) + ",datadir+=" + nativeTeam,
                                                   merged, {}, true))
                        << std::strerror(errno);
                    break;
                }
                // A saves through the team folder; the others through the
                // mount, but for a lower folder, which they save directly.
                addMountedCases(
                    cases, savers, designs, [lower](size_t saver) { return saver == kOwner || lower; },
                    std::string(former.what) + " | " + l.what);
            }
        },
        [&t] { ASSERT_TRUE(t.mounts.mountOverlaysAgain()) << std::strerror(errno); });
    printTeamTable(t.tally, "former owner | mount | saved through", bindfsNote);
}

// The user nobody's own file of a group that the system's group database
// has no entry for (a deleted group), 0640 or 0660, saved by nobody, who is
// no member of it: the save goes on, and the file passes to nobody's own
// group with its mode, as nobody can be a member of the deleted group; a
// file of a group that has an entry (root's), of which nobody is not a
// member, is still refused ("... of which you are not a member: saved by
// you, it would no longer be open to that group. ..."). Before and after,
// nobody and another user try to open each file. Uses the system's
// databases. Needs root; the suite runs it as root.
TEST(SaveAccess, AFileOfADeletedGroupIsSavedByItsOwner)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users; the suite runs it as root";
    const passwd* found = ::getpwnam("nobody");
    if (!found)
        GTEST_SKIP() << "the system has no user nobody";
    const User nobody{"nobody", found->pw_uid, found->pw_gid, {}};
    const User anyone{"anyone else", 64960, 64961, {}};
    constexpr gid_t kDeleted = 64970;
    if (::getgrgid(kDeleted))
        GTEST_SKIP() << "gid " << kDeleted << " is a group of this system";
    ensureCoreApp();
    QTemporaryDir base(QDir(QDir::tempPath()).filePath(QStringLiteral("korvath-deleted-XXXXXX")));
    ASSERT_TRUE(base.isValid());
    const QByteArray nativeBase = QFile::encodeName(base.path());
    ASSERT_EQ(::chown(nativeBase.constData(), nobody.uid, nobody.primary), 0);
    ASSERT_EQ(::chmod(nativeBase.constData(), 0755), 0);
    const struct Case {
        const char* what;
        gid_t group;
        mode_t mode;
        bool saves;
    } cases[] = {
        {"the group deleted, 0640", kDeleted, 0640, true},
        {"the group deleted, 0660", kDeleted, 0660, true},
        {"the group root's, 0640", 0, 0640, false},
    };
    std::vector<QByteArray> files;
    for (const Case& c : cases) {
        const QString path = QDir(base.path()).filePath(QStringLiteral("units-%1.krd").arg(files.size()));
        files.push_back(QFile::encodeName(path));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly) && f.write("before") == 6);
        f.close();
        ASSERT_EQ(::chown(files.back().constData(), nobody.uid, c.group), 0);
        ASSERT_EQ(::chmod(files.back().constData(), c.mode), 0);
    }
    const QByteArray ownerCould = accessOf(nobody, files);
    const QByteArray anyoneCould = accessOf(anyone, files);
    const QByteArray got = asUser(nobody, 022, [&] {
        QByteArray out;
        for (const QByteArray& f : files)
            out += saveAnswer(QFile::decodeName(f), "after") + '\n';
        return out;
    });
    const QList<QByteArray> answers = got.split('\n');
    ASSERT_GE(answers.size(), qsizetype(std::size(cases))) << got.constData();
    const QByteArray ownerCan = accessOf(nobody, files);
    const QByteArray anyoneCan = accessOf(anyone, files);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const QByteArray& answer = answers[qsizetype(i)];
        struct stat now {};
        ASSERT_EQ(::stat(files[i].constData(), &now), 0);
        QFile f(QFile::decodeName(files[i]));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        EXPECT_EQ(answer.startsWith('1'), c.saves) << answer.constData();
        EXPECT_EQ(now.st_mode & 07777, c.mode);
        EXPECT_EQ(now.st_uid, nobody.uid);
        if (c.saves) {
            EXPECT_EQ(bytes, "after");
            EXPECT_EQ(now.st_gid, nobody.primary);
        } else {
            EXPECT_EQ(bytes, "before");
            EXPECT_EQ(now.st_gid, c.group);
            EXPECT_TRUE(answer.endsWith(QStringLiteral("belongs to the group '%1', of which you are not a member: "
                                                       "saved by you, it would no longer be open to that group. "
                                                       "Nothing was saved.")
                                            .arg(groupLabel(c.group))
                                            .toUtf8()))
                << answer.constData();
        }
        EXPECT_EQ(ownerCan[qsizetype(i)] & ownerCould[qsizetype(i)], ownerCould[qsizetype(i)]);
        EXPECT_EQ(anyoneCan[qsizetype(i)] & anyoneCould[qsizetype(i)], anyoneCould[qsizetype(i)]);
        std::cout << "[ figure   ] " << c.what << ": " << (c.saves == answer.startsWith('1') ? "" : "(unexpected) ")
                  << (answer.startsWith('1') ? QByteArray("saved") : "refused: \"" + answer.mid(1) + '"').constData()
                  << "; the file " << userLabel(now.st_uid).toStdString() << ":" << groupLabel(now.st_gid).toStdString()
                  << " " << octal(now.st_mode & 07777).toStdString() << "; nobody " << rightsLabel(ownerCould[qsizetype(i)])
                  << " before, " << rightsLabel(ownerCan[qsizetype(i)]) << " after; anyone else "
                  << rightsLabel(anyoneCould[qsizetype(i)]) << " before, " << rightsLabel(anyoneCan[qsizetype(i)])
                  << " after" << std::endl;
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
    const auto u = [&raw](qsizetype at, int bytes) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | static_cast<uchar>(raw.at(at + i));
        return v;
    };
    for (qsizetype at = 4; at + 8 <= raw.size(); at += 8)
        entries[{uint16_t(u(at, 2)), u(at + 4, 4)}] = uint16_t(u(at + 2, 2));
    return entries;
}

// The list a save gave the new file (now) in place of the old one's (was,
// with the list before): where the owner and group stayed, the old list byte
// for byte. Else the owner's entry, the mask and everyone else's entry stay
// (and with them the mode); every named entry stays but the new owner's
// (whose rights the owner's entry gives now) and the new group's (which
// becomes the owning group's entry); the former owner (but root) is named
// with the owner's rights, the former group with at least its own; and a new
// group the list did not name gets no more than everyone else and than any
// group entry gave within the mask, so that nobody gains by being in it.
void expectListCarried(const QByteArray& before, const QByteArray& after, const struct stat& was,
                       const struct stat& now)
{
    if (now.st_uid == was.st_uid && now.st_gid == was.st_gid) {
        EXPECT_EQ(after.toHex().toStdString(), before.toHex().toStdString());
        return;
    }
    const AclEntries old = aclEntries(before);
    AclEntries made = aclEntries(after);
    const auto at = [](const AclEntries& e, uint16_t tag, uint32_t id) {
        const auto found = e.find({tag, id});
        return found == e.end() ? -1 : int(found->second);
    };
    for (const uint16_t tag : {kUserObj, kMaskTag, kOtherTag})
        EXPECT_EQ(at(made, tag, kNoId), at(old, tag, kNoId)) << "entry " << tag;
    const int mask = at(old, kMaskTag, kNoId);
    if (now.st_uid != was.st_uid) {
        EXPECT_EQ(at(made, kNamedUserTag, now.st_uid), -1);
        if (was.st_uid != 0) {
            EXPECT_EQ(at(made, kNamedUserTag, was.st_uid), at(old, kUserObj, kNoId));
        }
    }
    if (now.st_gid != was.st_gid) {
        const int formerGroup = at(made, kNamedGroupTag, was.st_gid);
        const int hadGroup = at(old, kGroupObj, kNoId);
        EXPECT_EQ(formerGroup & hadGroup, hadGroup);
        const int owning = at(made, kGroupObj, kNoId);
        const int named = at(old, kNamedGroupTag, now.st_gid);
        if (named >= 0) {
            EXPECT_EQ(owning, named);
        } else {
            EXPECT_EQ(owning & ~at(old, kOtherTag, kNoId), 0);
            for (const auto& [entry, rights] : old)
                if (entry.first == kGroupObj || entry.first == kNamedGroupTag) {
                    EXPECT_EQ(owning & ~(rights & mask), 0) << "entry " << entry.first << " " << entry.second;
                }
        }
    }
    for (const auto& [entry, rights] : old) {
        const auto [tag, id] = entry;
        if ((tag == kNamedUserTag && (id == now.st_uid || id == was.st_uid))
            || (tag == kNamedGroupTag && (id == now.st_gid || id == was.st_gid)))
            continue;
        if (tag == kNamedUserTag || tag == kNamedGroupTag) {
            EXPECT_EQ(at(made, tag, id), int(rights)) << "entry " << tag << " " << id;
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
// the old one's mode, and its access list byte for byte where its owner and
// group stay, else with the former owner and group named with the rights
// they had (see expectListCarried); or the save was refused naming the
// file, its folder and who would lose access, and the file is as it was.
// The team's list (X and designers may read and write, as may the file's
// group, and nobody else) is saved by everyone it lets write. The same
// replacement made without the check (keeping the owner and group as far as
// the saver may, with the list a save gives the new file) shows whom a
// refusal spares. Needs root and a file system with access lists.
TEST(SaveAccess, AFilesAccessListGoesOverAndEveryoneItLetsInStillGetsIn)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "needs root to act as other users; the suite runs it as root";
    ensureCoreApp();
    QTemporaryDir base(QDir(QDir::tempPath()).filePath(QStringLiteral("korvath-acl-XXXXXX")));
    ASSERT_TRUE(base.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(base.path()).constData(), 0711), 0);
    {
        const QByteArray probe = QFile::encodeName(QDir(base.path()).filePath(QStringLiteral("probe")));
        QFile f(QString::fromLocal8Bit(probe));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.close();
        const QByteArray acl = aclBytes({{kUserObj, 6, kNoId}, {kNamedUserTag, 6, 64960}, {kGroupObj, 4, kNoId},
                                         {kMaskTag, 6, kNoId}, {kOtherTag, 0, kNoId}});
        if (::setxattr(probe.constData(), kAclName, acl.constData(), size_t(acl.size()), 0) != 0) {
            if (errno == EOPNOTSUPP)
                GTEST_SKIP() << "the file system of " << base.path().toStdString() << " keeps no access lists";
            FAIL() << "setxattr: " << std::strerror(errno);
        }
    }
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
        QString twin;
        QByteArray acl; // as the file system keeps it
        mode_t mode = 0;
        bool saved = false;
        QString told;
    };
    std::map<std::string, QStringList> outcomes;
    std::map<std::string, int> spared;
    int saves = 0;
    int refusals = 0;
    int needless = 0;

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
                            AclCase c{&kind, saver, folder, groupObj, other, {}, {}, {}, 0, false, {}};
                            const QString name = QStringLiteral("%1-%2-%3%4")
                                                     .arg(&kind - kinds)
                                                     .arg(saver)
                                                     .arg(groupObj)
                                                     .arg(other);
                            c.path = QDir(dir).filePath(name + QStringLiteral(".krd"));
                            c.twin = QDir(dir).filePath(name + QStringLiteral("-twin.krd"));
                            std::vector<std::tuple<uint16_t, uint16_t, uint32_t>> entries = {{kUserObj, 6, kNoId}};
                            if (kind.namedUser)
                                entries.emplace_back(kNamedUserTag, 6, world[kX].uid);
                            entries.emplace_back(kGroupObj, groupObj, kNoId);
                            if (kind.namedGroup)
                                entries.emplace_back(kNamedGroupTag, 6, kNamedGroup);
                            entries.emplace_back(kMaskTag, kind.mask, kNoId);
                            entries.emplace_back(kOtherTag, other, kNoId);
                            const QByteArray acl = aclBytes(entries);
                            for (const QString& p : {c.path, c.twin}) {
                                const QByteArray native = QFile::encodeName(p);
                                ASSERT_TRUE(makeFile(p, before, owner.uid)) << std::strerror(errno);
                                ASSERT_EQ(::setxattr(native.constData(), kAclName, acl.constData(), size_t(acl.size()), 0),
                                          0)
                                    << std::strerror(errno);
                            }
                            c.acl = aclOf(QFile::encodeName(c.path));
                            ASSERT_FALSE(c.acl.isEmpty());
                            struct stat st {};
                            ASSERT_EQ(::stat(QFile::encodeName(c.path).constData(), &st), 0);
                            c.mode = st.st_mode & 07777;
                            cases.push_back(c);
                        }
        }
        const std::vector<QByteArray> files = filesOf(cases);
        const std::vector<QByteArray> could = accessOfEach(world, files);
        ASSERT_TRUE(std::all_of(could.begin(), could.end(),
                                [&files](const QByteArray& r) { return r.size() == qsizetype(files.size()); }));
        // X and the designer get in, through the named entries alone.
        for (size_t i = 0; i < cases.size(); ++i) {
            const char named = cases[i].kind->mask == 6 ? kRead | kWrite : kRead;
            if (cases[i].kind->namedUser) {
                ASSERT_EQ(could[kX][qsizetype(2 * i)], named);
            }
            if (cases[i].kind->namedGroup) {
                ASSERT_EQ(could[kDesigner][qsizetype(2 * i)], named);
            }
        }
        std::vector<struct stat> was(cases.size());
        for (size_t i = 0; i < cases.size(); ++i)
            ASSERT_EQ(::stat(QFile::encodeName(cases[i].path).constData(), &was[i]), 0);

        // Each saver saves its files, and replaces their twins carrying the
        // list over as a save gives it.
        ASSERT_NO_FATAL_FAILURE(saveAsEachSaver(world, {std::begin(savers), std::end(savers)}, cases,
                                                [&](const AclCase& c) {
                                                    QByteArray answer = saveAnswer(c.path, after);
                                                    if (::access(QFile::encodeName(c.twin).constData(), W_OK) == 0)
                                                        answer += replaceWithoutCheck(c.twin, owner.uid, c.mode, c.acl,
                                                                                      after);
                                                    return answer;
                                                }));

        const std::vector<QByteArray> can = accessOfEach(world, files);
        for (size_t i = 0; i < cases.size(); ++i) {
            const AclCase& c = cases[i];
            const User& saver = world[c.saver];
            const std::string what = std::string(saver.role) + " saves a file with " + c.kind->what + ", owning group "
                + std::to_string(c.groupObj) + ", everyone else " + std::to_string(c.other) + ", mode "
                + octal(c.mode).toStdString() + ", in the " + folderName(c.folder);
            SCOPED_TRACE(what);
            const size_t file = 2 * i;
            const size_t twin = file + 1;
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
                EXPECT_EQ(now.st_mode & 07777, c.mode);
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
            std::vector<size_t> losers;
            for (size_t u = 0; u < world.size(); ++u) {
                const char had = could[u][qsizetype(twin)];
                if ((can[u][qsizetype(twin)] & had) != had)
                    losers.push_back(u);
            }
            const auto lost = [&](auto pred) { return std::any_of(losers.begin(), losers.end(), pred); };
            QString kind;
            if (c.told.contains(QStringLiteral("no longer be open to that group. Nothing was saved."))) {
                kind = QStringLiteral("the group");
                EXPECT_TRUE(c.told.contains(QStringLiteral("belongs to the group '%1'").arg(groupLabel(kG))));
                if (lost([&](size_t u) { return inGroup(world[u], kG); }))
                    ++spared["a member of G (the group message)"];
            } else if (c.told.contains(QStringLiteral("whose members would lose the access it gives everyone else. "
                                                      "Nothing was saved."))) {
                kind = QStringLiteral("the new group");
                if (lost([&](size_t u) { return u != kOwner && !inGroup(world[u], kG); }))
                    ++spared["a member of the new group (the new group's message)"];
            } else if (c.told.contains(QStringLiteral("so you would lose access to it. Nothing was saved."))) {
                kind = QStringLiteral("the saver");
                if (lost([&](size_t u) { return u == c.saver; }))
                    ++spared["the saver (the saver's message)"];
            } else if (c.told.contains(QStringLiteral("it would become yours, and '%1' would lose access to it. "
                                                      "Nothing was saved.")
                                           .arg(userLabel(owner.uid)))) {
                kind = QStringLiteral("the former owner");
                EXPECT_TRUE(lost([](size_t u) { return u == kOwner; })) << c.told.toStdString();
                if (lost([](size_t u) { return u == kOwner; }))
                    ++spared["the former owner (the former owner's message)"];
            } else {
                ADD_FAILURE() << "the message names nobody who would lose access: " << c.told.toStdString();
            }
            // A refusal where none of the table's users would lose access is
            // one made for members not known (conservative).
            if (losers.empty())
                ++needless;
            outcomes[key] << QStringLiteral("%1%2 refused (%3)").arg(c.groupObj).arg(c.other).arg(kind);
        }
    }

    std::cout << "[ figure   ] " << saves << " saves of files with an access list went on, " << refusals
              << " were refused, " << needless << " of them where none of the table's users would lose access"
              << std::endl;
    for (const auto& [key, list] : outcomes)
        std::cout << "[ figure   ] " << key << ": " << list.join(QStringLiteral(", ")).toStdString() << std::endl;
    for (const auto& [who, count] : spared)
        std::cout << "[ figure   ] refusals that spared " << who << ": " << count << std::endl;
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

// Whether a user may search a folder, judged without files from the
// folder's mode and access list and the user's groups: the class the user is
// in decides (a member of the folder's group gets the group's rights, not
// everyone else's), a named entry decides for its user within the mask, the
// entries of the user's groups together; where a membership that matters is
// not known, or the list cannot be read, it cannot be told. Root and the
// folder's owner may. Runs as any user.
TEST(SaveAccessRules, WhoMaySearchAFolderFollowsItsModeAndList)
{
    constexpr uid_t kUser = 64942;
    constexpr gid_t kDesigners = kNamedGroup;
    const QByteArray nobodyNamedInOpenFolder = aclBytes({{kUserObj, 7, kNoId}, {kNamedUserTag, 0, kUser},
                                                         {kGroupObj, 7, kNoId}, {kMaskTag, 7, kNoId},
                                                         {kOtherTag, 7, kNoId}});
    const QByteArray namedWithSearch = aclBytes({{kUserObj, 7, kNoId}, {kNamedUserTag, 1, kUser}, {kGroupObj, 0, kNoId},
                                                 {kMaskTag, 1, kNoId}, {kOtherTag, 0, kNoId}});
    const QByteArray maskWithoutSearch = aclBytes({{kUserObj, 7, kNoId}, {kNamedUserTag, 7, kUser},
                                                   {kGroupObj, 0, kNoId}, {kMaskTag, 6, kNoId}, {kOtherTag, 0, kNoId}});
    const QByteArray designersSearch = aclBytes({{kUserObj, 7, kNoId}, {kGroupObj, 0, kNoId},
                                                 {kNamedGroupTag, 5, kDesigners}, {kMaskTag, 5, kNoId},
                                                 {kOtherTag, 0, kNoId}});
    const QByteArray designersRead = aclBytes({{kUserObj, 7, kNoId}, {kGroupObj, 0, kNoId},
                                               {kNamedGroupTag, 4, kDesigners}, {kMaskTag, 5, kNoId},
                                               {kOtherTag, 5, kNoId}});
    const struct Case {
        const char* what;
        uid_t user;
        uid_t folderOwner;
        mode_t mode;
        QByteArray acl;
        std::vector<gid_t> in;      // the user's groups
        std::vector<gid_t> unknown; // groups whose membership cannot be told
        int may;
    } cases[] = {
        {"0770, the user in its group", kUser, 0, 0770, {}, {kG}, {}, 1},
        {"0770, the user not in its group", kUser, 0, 0770, {}, {}, {}, 0},
        {"2770, the user not in its group", kUser, 0, 02770, {}, {}, {}, 0},
        {"0770, the membership unknown", kUser, 0, 0770, {}, {}, {kG}, -1},
        {"0777, the user not in its group", kUser, 0, 0777, {}, {}, {}, 1},
        {"0707, the user in its group: the group's rights, not everyone else's", kUser, 0, 0707, {}, {kG}, {}, 0},
        {"0771, the membership unknown: both classes may", kUser, 0, 0771, {}, {}, {kG}, 1},
        {"0760, the user in its group: read and write, no search", kUser, 0, 0760, {}, {kG}, {}, 0},
        {"0700, the user's own folder", kUser, kUser, 0700, {}, {}, {}, 1},
        {"0000, root", 0, kUser, 0, {}, {}, {}, 1},
        {"0777, the list names the user without rights", kUser, 0, 0777, nobodyNamedInOpenFolder, {kG}, {}, 0},
        {"0710, the list names the user with search", kUser, 0, 0710, namedWithSearch, {}, {}, 1},
        {"0760, the list names the user with all, the mask without search", kUser, 0, 0760, maskWithoutSearch, {},
         {}, 0},
        {"0750, a named group may search, the user in it", kUser, 0, 0750, designersSearch, {kDesigners}, {}, 1},
        {"0750, a named group may search, the user not in it", kUser, 0, 0750, designersSearch, {}, {}, 0},
        {"0750, a named group may search, the membership unknown", kUser, 0, 0750, designersSearch, {},
         {kDesigners}, -1},
        {"0755, a named group may read, everyone else search, the user in it", kUser, 0, 0755, designersRead,
         {kDesigners}, {}, 0},
        {"0755, a named group may read, everyone else search, the user not in it", kUser, 0, 0755, designersRead, {},
         {}, 1},
        {"0777, a list that cannot be read", kUser, 0, 0777, QByteArray("\x02\x00\x00\x00\x01", 5), {}, {}, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto memberOf = [&c](gid_t gid) {
            if (std::find(c.unknown.begin(), c.unknown.end(), gid) != c.unknown.end())
                return -1;
            return std::find(c.in.begin(), c.in.end(), gid) != c.in.end() ? 1 : 0;
        };
        EXPECT_EQ(zUserMaySearchFolder(c.user, c.folderOwner, kG, c.mode, c.acl, memberOf), c.may);
    }
}

// Who would lose access, told from values alone: the two files' owner,
// group and mode, the replaced file's list as read, the folder that holds it
// and what the databases answer, no file opened. Where the owner and group
// stay, nobody, and nothing is asked. A change of group needs the group's and
// everyone else's rights alike; a former owner keeps the owner's rights
// through the new group or as everyone else, unless they have no account or
// may not search the folder (whatever its setgid bit), and where that cannot
// be told the save is refused; root loses nothing; the saver may not get less
// than now. Under an extended list the new file's list names the former
// owner and group, and the new group gets no more than its members had; a
// list that cannot be read refuses every change. The list the decision gives
// the new file is the one zAccessListForNewOwner makes. Runs as any user.
TEST(SaveAccessRules, WhoWouldLoseAccessIsToldFromTheFilesStatusAndListAlone)
{
    constexpr uid_t kA = 64942;           // the former owner
    constexpr uid_t kSaver = 64944;       // a member of G
    constexpr gid_t kSaversGroup = 64945;
    constexpr uid_t kX = 64960;           // named in the team's list
    constexpr gid_t kXsGroup = 64961;
    constexpr gid_t kDesigners = kNamedGroup;
    const QByteArray team = aclBytes({{kUserObj, 6, kNoId}, {kNamedUserTag, 6, kX}, {kGroupObj, 6, kNoId},
                                      {kNamedGroupTag, 6, kDesigners}, {kMaskTag, 6, kNoId}, {kOtherTag, 0, kNoId}});
    const QByteArray designersLess = aclBytes({{kUserObj, 6, kNoId}, {kGroupObj, 6, kNoId},
                                               {kNamedGroupTag, 0, kDesigners}, {kMaskTag, 6, kNoId},
                                               {kOtherTag, 4, kNoId}});
    const QByteArray noList("\x02\x00\x00\x00\x01", 5);
    // The folder that holds the file: root's, of the group G, in the root
    // folder (0755).
    const auto folder = [](mode_t mode) {
        return FileWays{{{"/team", {{true, {0, 0, S_IFDIR | 0755}, {}}, {true, {0, kG, S_IFDIR | mode}, {}}}}}, true};
    };
    const FileWays notLookedAt;
    enum : int { kUnknown = -1 };
    const struct Case {
        const char* what;
        uid_t oldOwner;
        mode_t mode;
        QByteArray acl; // raw, empty where the file has none
        uid_t newOwner;
        gid_t newGroup;
        std::vector<gid_t> formerIn; // the former owner's groups
        int formerKnown;             // 1, or kUnknown: the group database cannot be read
        int account;                 // the former owner's account: 1, 0, kUnknown
        int saverInG;                // the saving process in G: 1, 0, kUnknown
        FileWays folder;
        AccessLoser loser;
        bool newList;
    } cases[] = {
        {"the owner and group stay", kA, 0640, {}, kA, kG, {}, 1, 1, 0, folder(0777), AccessLoser::Nobody, false},
        {"0660, the file takes the saver's group", kA, 0660, {}, kSaver, kSaversGroup, {kG}, 1, 1, 1, folder(0777),
         AccessLoser::OldGroup, false},
        {"0604, the file takes another group: its members lose everyone else's", kA, 0604, {}, kA, kSaversGroup, {},
         1, 1, 0, folder(0777), AccessLoser::NewGroup, false},
        {"0666, owner and group change: everyone keeps all", kA, 0666, {}, kSaver, kSaversGroup, {}, 1, 1, 0,
         folder(0777), AccessLoser::Nobody, false},
        {"0660, a member saves, the former owner in G", kA, 0660, {}, kSaver, kG, {kG}, 1, 1, 1, folder(0777),
         AccessLoser::Nobody, false},
        {"0660, the former owner left G, folder root:G 2770", kA, 0660, {}, kSaver, kG, {}, 1, 1, 1, folder(02770),
         AccessLoser::Nobody, false},
        {"0664, the former owner left G, folder root:G 0770", kA, 0664, {}, kSaver, kG, {}, 1, 1, 1, folder(0770),
         AccessLoser::Nobody, false},
        {"0660, the former owner left G, folder 0777", kA, 0660, {}, kSaver, kG, {}, 1, 1, 1, folder(0777),
         AccessLoser::FormerOwner, false},
        {"0640, the former owner has no account, folder 0777", kA, 0640, {}, kSaver, kG, {}, 1, 0, 1, folder(0777),
         AccessLoser::Nobody, false},
        {"0660, the user database cannot be read, folder root:G 2770", kA, 0660, {}, kSaver, kG, {}, kUnknown,
         kUnknown, 1, folder(02770), AccessLoser::FormerOwner, false},
        {"0660, the former owner left G, the folder not looked at", kA, 0660, {}, kSaver, kG, {}, 1, 1, 1,
         notLookedAt, AccessLoser::FormerOwner, false},
        {"0640, root's file: root loses nothing", 0, 0640, {}, kSaver, kG, {}, 1, 1, 1, folder(0777),
         AccessLoser::Nobody, false},
        {"0460, the saver in G would get less than now", kA, 0460, {}, kSaver, kG, {kG}, 1, 1, 1, folder(0777),
         AccessLoser::Saver, false},
        {"0460, whether the saver is in G cannot be told", kA, 0460, {}, kSaver, kG, {kG}, 1, 1, kUnknown,
         folder(0777), AccessLoser::Saver, false},
        {"the team's list, X saves, the file keeps G, the former owner left G", kA, 0660, team, kX, kG, {}, 1, 1, 0,
         folder(0777), AccessLoser::Nobody, true},
        {"the team's list, X saves, the file takes X's group", kA, 0660, team, kX, kXsGroup, {}, 1, 1, 0,
         folder(0777), AccessLoser::Nobody, true},
        {"a named group may do less than everyone else, the file takes the saver's group", kA, 0664, designersLess,
         kSaver, kSaversGroup, {kG}, 1, 1, 1, folder(0777), AccessLoser::NewGroup, true},
        {"a list that cannot be read, the group changes", kA, 0660, noList, kSaver, kSaversGroup, {kG}, 1, 1, 1,
         folder(0777), AccessLoser::OldGroup, false},
        {"a list that cannot be read, the owner changes", kA, 0660, noList, kSaver, kG, {kG}, 1, 1, 1, folder(0777),
         AccessLoser::FormerOwner, false},
        {"a list that cannot be read, root's file", 0, 0660, noList, kSaver, kG, {}, 1, 1, 1, folder(0777),
         AccessLoser::Saver, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int asked = 0;
        const UserFacts facts{
            [&](uid_t uid, gid_t gid) {
                ++asked;
                EXPECT_EQ(uid, c.oldOwner) << "only the former owner's groups are asked for";
                if (c.formerKnown != 1)
                    return c.formerKnown;
                return std::find(c.formerIn.begin(), c.formerIn.end(), gid) != c.formerIn.end() ? 1 : 0;
            },
            [&](uid_t uid) {
                ++asked;
                EXPECT_EQ(uid, c.oldOwner) << "only the former owner's account is asked for";
                return c.account;
            },
            [&](gid_t gid) {
                ++asked;
                return gid == kG ? c.saverInG : 0;
            },
            [&](gid_t) {
                ++asked;
                return 1;
            },
        };
        const AccessStatus old{c.oldOwner, kG, S_IFREG | c.mode};
        const AccessStatus made{c.newOwner, c.newGroup, S_IFREG | c.mode};
        const SaveAccessDecision decision = whoWouldLoseAccess(old, made, accessAclOf(c.acl), c.folder, facts);
        EXPECT_EQ(int(decision.loser), int(c.loser));
        ASSERT_EQ(decision.newList.has_value(), c.newList);
        if (c.newList) {
            EXPECT_EQ(accessAclBytes(*decision.newList).toHex().toStdString(),
                      zAccessListForNewOwner(c.acl, c.oldOwner, kG, c.newOwner, c.newGroup).toHex().toStdString());
        }
        if (c.newOwner == c.oldOwner && c.newGroup == kG) {
            EXPECT_EQ(asked, 0) << "nothing is asked where the owner and group stay";
        }
    }
}

// Whether a former owner who would get less from a member's save of its
// file (A:G 0660 becoming M:G) has access to lose, told from the folders on
// every way to the file alone: every folder from the root to the file
// counts (the team folder above designs/ as much as designs/ itself, by
// mode and access list, the folder's owner passing its own), and a former
// owner who cannot pass one of them loses nothing, unless a place where the
// folder is mounted again lets it pass (a bind mount of the folder or of a
// folder above it is walked as its own way) or the mount table cannot be
// read; where a folder, a membership or the user database that decides it
// cannot be told, the save is refused, and the decision says why. A folder
// that nobody but root may pass stops even a former owner the user database
// cannot tell about. Runs as any user.
TEST(SaveAccessRules, AFormerOwnerCountsOnlyWhereItCanReachTheFileByAWay)
{
    constexpr uid_t kA = 64942;     // the former owner
    constexpr uid_t kSaver = 64944; // a member of G
    constexpr gid_t kDesigners = kNamedGroup;
    const auto folder = [](uid_t owner, gid_t group, mode_t mode, const QByteArray& acl = {}) {
        return PathFolder{true, {owner, group, S_IFDIR | mode}, acl};
    };
    const PathFolder root = folder(0, 0, 0755);
    const PathFolder notLookedAt;
    // The file's own path: /srv/team/designs, the team folder and designs/
    // root's, of G.
    const auto path = [&](const PathFolder& team, const PathFolder& designs) {
        return WayToFolder{"/srv/team/designs", {root, root, team, designs}};
    };
    const auto teamOf = [&](mode_t mode) { return folder(0, kG, mode); };
    const auto ways = [](std::vector<WayToFolder> all, bool mountsKnown = true) { return FileWays{all, mountsKnown}; };
    // designs/ (2775) mounted again at /pub/d, anyone passing /pub; or at
    // /root/d, which only root passes; the team folder mounted again at
    // /pub/t.
    const auto atPub = [&](mode_t designs) {
        return WayToFolder{"/pub/d", {root, root, folder(0, kG, designs)}};
    };
    const WayToFolder atRoot{"/root/d", {root, folder(0, 0, 0700), folder(0, kG, 02775)}};
    const auto teamAtPub = [&](mode_t team) {
        return WayToFolder{"/pub/t/designs", {root, root, teamOf(team), folder(0, kG, 02775)}};
    };
    const WayToFolder atPubUnseen{"/pub/d", {root, root, notLookedAt}};
    const QByteArray userASearch = aclBytes({{kUserObj, 7, kNoId}, {kNamedUserTag, 1, kA}, {kGroupObj, 5, kNoId},
                                             {kMaskTag, 5, kNoId}, {kOtherTag, 0, kNoId}});
    const QByteArray designersSearch = aclBytes({{kUserObj, 7, kNoId}, {kGroupObj, 5, kNoId},
                                                 {kNamedGroupTag, 1, kDesigners}, {kMaskTag, 5, kNoId},
                                                 {kOtherTag, 0, kNoId}});
    // A file whose list lets X in, within a mask that leaves the group
    // class reading alone: the former owner's named entry keeps no writing.
    const QByteArray readMask = aclBytes({{kUserObj, 6, kNoId}, {kNamedUserTag, 6, 64960}, {kGroupObj, 6, kNoId},
                                          {kMaskTag, 4, kNoId}, {kOtherTag, 0, kNoId}});
    enum : int { kUnknown = -1 };
    using R = FormerOwnerReach;
    const struct Case {
        const char* what;
        FileWays ways;
        int inG;        // the former owner in G: 1, 0, kUnknown
        int inDesigners; // in designers
        int account;    // 1, 0, kUnknown
        QByteArray acl; // the file's, raw; empty where it has none
        AccessLoser loser;
        FormerOwnerReach reach;
        QByteArray place;
    } cases[] = {
        {"A in G, the team folder 2770: A keeps the group's rights", ways({path(teamOf(02770), teamOf(02775))}), 1, 0,
         1, {}, AccessLoser::Nobody, R::ByItsPath, {}},
        {"A left G, designs/ 2775 in a team folder 2770", ways({path(teamOf(02770), teamOf(02775))}), 0, 0, 1, {},
         AccessLoser::Nobody, R::ByItsPath, {}},
        {"A left G, designs/ 2775 in a team folder 0750", ways({path(teamOf(0750), teamOf(02775))}), 0, 0, 1, {},
         AccessLoser::Nobody, R::ByItsPath, {}},
        {"A left G, designs/ 2775 in a team folder 2775", ways({path(teamOf(02775), teamOf(02775))}), 0, 0, 1, {},
         AccessLoser::FormerOwner, R::ByItsPath, {}},
        {"A left G, designs/ 2775 in a team folder 0755", ways({path(teamOf(0755), teamOf(02775))}), 0, 0, 1, {},
         AccessLoser::FormerOwner, R::ByItsPath, {}},
        {"A left G, designs/ 2770 in a team folder 0755", ways({path(teamOf(0755), teamOf(02770))}), 0, 0, 1, {},
         AccessLoser::Nobody, R::ByItsPath, {}},
        {"A left G, designs/ 2775 in a team folder of A's own, 0700", ways({path(folder(kA, kG, 0700), teamOf(02775))}),
         0, 0, 1, {}, AccessLoser::FormerOwner, R::ByItsPath, {}},
        {"A has no account, designs/ 2775 in a team folder 2775", ways({path(teamOf(02775), teamOf(02775))}), 0, 0, 0,
         {}, AccessLoser::Nobody, R::ByItsPath, {}},
        {"the user database cannot be read, designs/ 2775 in a team folder 2770",
         ways({path(teamOf(02770), teamOf(02775))}), kUnknown, kUnknown, kUnknown, {}, AccessLoser::FormerOwner,
         R::UserDatabaseUnread, {}},
        {"the user database cannot be read, designs/ 2775 in a folder of root's, 0700",
         ways({path(folder(0, 0, 0700), teamOf(02775))}), kUnknown, kUnknown, kUnknown, {}, AccessLoser::Nobody,
         R::ByItsPath, {}},
        {"whether A is in G cannot be told, designs/ 2775 in a team folder 2770",
         ways({path(teamOf(02770), teamOf(02775))}), kUnknown, 0, 1, {}, AccessLoser::FormerOwner, R::PathUntold, {}},
        {"the team folder was not looked at, designs/ 2775", ways({path(notLookedAt, teamOf(02775))}), 0, 0, 1, {},
         AccessLoser::FormerOwner, R::PathUntold, {}},
        {"the team folder was not looked at, designs/ 2770", ways({path(notLookedAt, teamOf(02770))}), 0, 0, 1, {},
         AccessLoser::Nobody, R::ByItsPath, {}},
        {"no ways looked at", FileWays{}, 0, 0, 1, {}, AccessLoser::FormerOwner, R::PathUntold, {}},
        {"A left G, designs/ 2775 in 2770, mounted again where anyone may reach it",
         ways({path(teamOf(02770), teamOf(02775)), atPub(02775)}), 0, 0, 1, {}, AccessLoser::FormerOwner,
         R::MountedElsewhere, "/pub/d"},
        {"A left G, designs/ 2770 in 2770, mounted again where anyone may reach it",
         ways({path(teamOf(02770), teamOf(02770)), atPub(02770)}), 0, 0, 1, {}, AccessLoser::Nobody, R::ByItsPath, {}},
        {"A left G, designs/ 2775 in 2770, mounted again where only root may reach it",
         ways({path(teamOf(02770), teamOf(02775)), atRoot}), 0, 0, 1, {}, AccessLoser::Nobody, R::ByItsPath, {}},
        {"A left G, designs/ 2775 in 2770, the team folder mounted again where anyone may reach it",
         ways({path(teamOf(02770), teamOf(02775)), teamAtPub(02770)}), 0, 0, 1, {}, AccessLoser::Nobody, R::ByItsPath,
         {}},
        {"A left G, designs/ 2775 in 2770, mounted again at a place not looked at",
         ways({path(teamOf(02770), teamOf(02775)), atPubUnseen}), 0, 0, 1, {}, AccessLoser::FormerOwner,
         R::MountedElsewhere, "/pub/d"},
        {"A left G, designs/ 2775 in 2770, the mount table cannot be read",
         ways({path(teamOf(02770), teamOf(02775))}, false), 0, 0, 1, {}, AccessLoser::FormerOwner, R::MountsUnread, {}},
        {"A left G, designs/ 2775 in 2775, the mount table cannot be read",
         ways({path(teamOf(02775), teamOf(02775))}, false), 0, 0, 1, {}, AccessLoser::FormerOwner, R::ByItsPath, {}},
        {"A left G, the team folder 0750 names A with search", ways({path(folder(0, kG, 0750, userASearch),
                                                                          teamOf(02775))}),
         0, 0, 1, {}, AccessLoser::FormerOwner, R::ByItsPath, {}},
        {"A left G, the team folder 0750 lets designers search, A one of them",
         ways({path(folder(0, kG, 0750, designersSearch), teamOf(02775))}), 0, 1, 1, {}, AccessLoser::FormerOwner,
         R::ByItsPath, {}},
        {"A left G, the team folder 0750 lets designers search, A not one of them",
         ways({path(folder(0, kG, 0750, designersSearch), teamOf(02775))}), 0, 0, 1, {}, AccessLoser::Nobody,
         R::ByItsPath, {}},
        {"a list whose mask takes writing from A's entry, designs/ 2775 in 2770",
         ways({path(teamOf(02770), teamOf(02775))}), 0, 0, 1, readMask, AccessLoser::Nobody, R::ByItsPath, {}},
        {"a list whose mask takes writing from A's entry, designs/ 2775 in 2775",
         ways({path(teamOf(02775), teamOf(02775))}), 0, 0, 1, readMask, AccessLoser::FormerOwner, R::ByItsPath, {}},
        {"a list whose mask takes writing from A's entry, designs/ 2775 in 2770, mounted again where anyone may reach it",
         ways({path(teamOf(02770), teamOf(02775)), atPub(02775)}), 0, 0, 1, readMask, AccessLoser::FormerOwner,
         R::MountedElsewhere, "/pub/d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UserFacts facts{
            [&](uid_t uid, gid_t gid) {
                EXPECT_EQ(uid, kA) << "only the former owner's groups are asked for";
                return gid == kG ? c.inG : gid == kDesigners ? c.inDesigners : c.account == kUnknown ? kUnknown : 0;
            },
            [&](uid_t uid) {
                EXPECT_EQ(uid, kA) << "only the former owner's account is asked for";
                return c.account;
            },
            [](gid_t gid) { return gid == kG ? 1 : 0; },
            [](gid_t) { return 1; },
        };
        const AccessStatus old{kA, kG, S_IFREG | 0660};
        const AccessStatus made{kSaver, kG, S_IFREG | 0660};
        const SaveAccessDecision decision = whoWouldLoseAccess(old, made, accessAclOf(c.acl), c.ways, facts);
        EXPECT_EQ(int(decision.loser), int(c.loser));
        if (decision.loser != AccessLoser::FormerOwner)
            continue;
        EXPECT_EQ(int(decision.reach), int(c.reach));
        EXPECT_EQ(decision.place, c.place);
        // The refusal says why the former owner counts.
        const QString told = accessLossExplanation(QStringLiteral("/srv/team/designs/db.krd"), decision, old, made);
        const QString a = QStringLiteral("'%1'").arg(userLabel(kA));
        const QString ends = c.reach == R::ByItsPath ? a + QStringLiteral(" would lose access to it. Nothing was saved.")
            : c.reach == R::MountedElsewhere
            ? QStringLiteral("that folder is also mounted at '%1', where %2 may reach it and would lose access to it. "
                             "Nothing was saved.")
                  .arg(QString::fromUtf8(c.place), a)
            : c.reach == R::UserDatabaseUnread
            ? QStringLiteral("cannot be told, as the user database cannot be read. Nothing was saved.")
            : c.reach == R::PathUntold ? QStringLiteral("may pass every folder on the way to it cannot be told, so %1 may "
                                                        "lose access to it. Nothing was saved.")
                                             .arg(a)
                                       : QStringLiteral("the mount table cannot be read to rule out another way to that "
                                                        "folder, so %1 may lose access to it. Nothing was saved.")
                                             .arg(a);
        EXPECT_TRUE(told.startsWith(QStringLiteral("'db.krd' in '/srv/team/designs' belongs to the user ")))
            << told.toStdString();
        EXPECT_TRUE(told.endsWith(ends)) << told.toStdString();
    }
}

// A file whose group the group database has no entry for (a deleted group),
// saved by its owner, who is no member of it: the new file takes the
// owner's group, and as nobody is a member of the old one, the save goes on
// wherever the new group's members lose nothing, as a user without an
// account has nothing to lose. Where the group has an entry, or whether it
// has one cannot be told, a mode that gives the group more than everyone
// else is refused as before. Runs as any user.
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
    } cases[] = {
        {"0640, the group deleted", 0640, 0, AccessLoser::Nobody},
        {"0660, the group deleted", 0660, 0, AccessLoser::Nobody},
        {"0640, the group has an entry", 0640, 1, AccessLoser::OldGroup},
        {"0640, whether the group has an entry cannot be told", 0640, kUnknown, AccessLoser::OldGroup},
        {"0604, the group deleted: the owner's group gets less than everyone else", 0604, 0, AccessLoser::NewGroup},
        {"0644, the group has an entry: everyone else reads as the group does", 0644, 1, AccessLoser::Nobody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int askedForEntry = 0;
        const UserFacts facts{
            [](uid_t, gid_t) { return 0; },
            [](uid_t) { return 1; },
            [](gid_t gid) { return gid == kOwnersGroup ? 1 : 0; },
            [&](gid_t gid) {
                ++askedForEntry;
                EXPECT_EQ(gid, kDeleted) << "only the file's group is asked for";
                return c.entry;
            },
        };
        const AccessStatus old{kOwnerUid, kDeleted, S_IFREG | c.mode};
        const AccessStatus made{kOwnerUid, kOwnersGroup, S_IFREG | c.mode};
        EXPECT_EQ(int(whoWouldLoseAccess(old, made, accessAclOf({}), FileWays{}, facts).loser), int(c.loser));
        EXPECT_LE(askedForEntry, 1);
    }
}

// Each place found against the one a case expects, field by field.
static void expectPlaces(const std::vector<PlaceMountedAgain>& places, const std::vector<PlaceMountedAgain>& want)
{
    ASSERT_EQ(places.size(), want.size());
    for (size_t i = 0; i < places.size(); ++i) {
        EXPECT_EQ(places[i].place, want[i].place) << i;
        EXPECT_EQ(places[i].mountType, want[i].mountType) << i;
        EXPECT_EQ(places[i].mountPoint, want[i].mountPoint) << i;
        EXPECT_EQ(places[i].serverDecidesFrom, want[i].serverDecidesFrom) << i;
        EXPECT_EQ(places[i].onlyUser, want[i].onlyUser) << i;
        EXPECT_EQ(places[i].untold, want[i].untold) << i;
    }
}

// Where the mount table shows a folder again: every other mount of the
// folder's file system whose root is the folder or a folder above it (a bind
// mount of either, the file system mounted twice), at the place a walk
// reaches the folder through it; not a mount of a folder below it or beside
// it, of a file, of another file system, nor the folder's own place again.
// And where a mount of another file system shows its files: an overlay whose
// upper or lower folder is a folder on its path shows it in the overlay,
// and a folder in an overlay is also in its upper and lower folders (not in
// its work folder); a FUSE or network mount of a folder of this machine (a
// bindfs mirror, NFS from localhost, sshfs to 127.0.0.1) likewise, its
// server deciding who may pass the folders in it, and where it lets in only
// the user who mounted it, that user alone; not a network mount of another
// machine, nor a FUSE mount of a device. Each place is found once, also
// from the places found (the upper folder mounted again), and mounts that
// show each other end. A table without the folder's mount, or that cannot
// be read, tells nothing. Runs as any user.
TEST(SaveAccessRules, TheMountTableShowsWhereAFolderIsMountedAgain)
{
    const QByteArray table = "22 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n"
                             "30 22 8:17 /team /srv/team rw - ext4 /dev/sdb1 rw\n"
                             "31 22 8:17 / /mnt/all rw - ext4 /dev/sdb1 rw\n"
                             "32 22 8:17 /team/designs /pub/d rw - ext4 /dev/sdb1 rw\n"
                             "33 22 8:17 /other /mnt/other rw - ext4 /dev/sdb1 rw\n"
                             "34 22 8:17 /team/designs/db.krd /pub/db.krd rw - ext4 /dev/sdb1 rw\n"
                             "35 22 8:17 /team/designs/old /pub/old rw - ext4 /dev/sdb1 rw\n"
                             "36 22 254:0 /srv /mnt/srv rw - ext4 /dev/vda rw\n"
                             "37 22 0:4 net:[4026531840] /run/netns/x rw - nsfs nsfs rw\n"
                             "38 22 8:17 /team /srv/team rw - ext4 /dev/sdb1 rw\n"
                             "39 22 8:17 /team /mnt/my\\040team rw - ext4 /dev/sdb1 rw\n"
                             "40 22 8:17 /teamwork /mnt/teamwork rw - ext4 /dev/sdb1 rw\n"
                             "41 22 254:0 /home /mnt/homes rw - ext4 /dev/vda rw\n";
    // The disk of /srv, and mounts of other file systems that show its
    // folders.
    const QByteArray srv = "22 1 254:0 / / rw - ext4 /dev/vda rw\n"
                           "30 22 8:17 / /srv rw - ext4 /dev/sdb1 rw\n";
    const QByteArray overlay = srv
        + "50 22 0:40 / /merged rw,relatime - overlay overlay "
          "rw,lowerdir=/srv/lower,upperdir=/srv/upper,workdir=/srv/work,uuid=on\n";
    const QByteArray mirror = "52 22 0:41 / /pub/mirror rw,nosuid - fuse.bindfs /srv/team "
                              "rw,user_id=0,group_id=0,default_permissions,allow_other\n";
    using Places = std::optional<std::vector<PlaceMountedAgain>>;
    const auto same = [](std::initializer_list<QByteArray> places) {
        std::vector<PlaceMountedAgain> all;
        for (const QByteArray& p : places)
            all.push_back({p, {}, {}, {}, std::nullopt});
        return Places{all};
    };
    const auto through = [](const QByteArray& place, const QByteArray& type, const QByteArray& mountPoint,
                            const QByteArray& serverDecidesFrom = {}, std::optional<uid_t> onlyUser = std::nullopt,
                            bool untold = false) {
        return PlaceMountedAgain{place, type, mountPoint, serverDecidesFrom, onlyUser, untold};
    };
    // A place the table does not tell (see PlaceMountedAgain::untold).
    const auto untold = [](const QByteArray& place, const QByteArray& type, const QByteArray& mountPoint,
                           const QByteArray& serverDecidesFrom = {}, std::optional<uid_t> onlyUser = std::nullopt) {
        return PlaceMountedAgain{place, type, mountPoint, serverDecidesFrom, onlyUser, true};
    };
    const struct Case {
        const char* what;
        QByteArray table;
        int mount;
        QByteArray folder;
        Places places;
    } cases[] = {
        {"designs/ in the team's file system", table, 30, "/srv/team/designs",
         same({"/mnt/all/team/designs", "/pub/d", "/mnt/my team/designs"})},
        {"the team folder itself", table, 30, "/srv/team", same({"/mnt/all/team", "/mnt/my team"})},
        {"a folder of the root file system", table, 22, "/home/a/designs", same({"/mnt/homes/a/designs"})},
        {"the root folder", table, 22, "/", same({})},
        {"a folder of the root file system below a bind mount of /srv", table, 22, "/srv/x", same({"/mnt/srv/x"})},
        {"the folder's mount not in the table", table, 99, "/srv/team/designs", std::nullopt},
        {"the folder not at its mount's place", table, 30, "/elsewhere/designs", std::nullopt},
        {"a table that cannot be read", "22 1 254:0\n", 22, "/home", std::nullopt},
        {"designs/ in an overlay's upper folder", overlay, 30, "/srv/upper/designs",
         Places{{through("/merged/designs", "overlay", "/merged")}}},
        {"designs/ in an overlay's lower folder", overlay, 30, "/srv/lower/designs",
         Places{{through("/merged/designs", "overlay", "/merged")}}},
        {"the upper folder itself", overlay, 30, "/srv/upper", Places{{through("/merged", "overlay", "/merged")}}},
        {"a folder in an overlay's work folder", overlay, 30, "/srv/work/x", same({})},
        {"a folder beside the upper folder", overlay, 30, "/srv/uppermost/x", same({})},
        {"designs/ in the overlay", overlay, 50, "/merged/designs",
         Places{{through("/srv/lower/designs", "overlay", "/merged"), through("/srv/upper/designs", "overlay", "/merged")}}},
        {"designs/ in the overlay, its upper folder mounted again",
         overlay + "51 22 8:17 /upper /pub/up rw - ext4 /dev/sdb1 rw\n", 50, "/merged/designs",
         Places{{through("/srv/lower/designs", "overlay", "/merged"), through("/srv/upper/designs", "overlay", "/merged"),
                 through("/pub/up/designs", "overlay", "/merged")}}},
        {"designs/ in the overlay mounted again", overlay + "51 22 0:40 / /pub/o rw - overlay overlay rw,upperdir=/srv/upper\n",
         50, "/merged/designs",
         Places{{PlaceMountedAgain{"/pub/o/designs", {}, {}, {}, std::nullopt},
                 through("/srv/lower/designs", "overlay", "/merged"), through("/srv/upper/designs", "overlay", "/merged")}}},
        {"an overlay of several lower folders, a ':' and a space in a name, data-only ones after '::' (no way)",
         srv + "50 22 0:40 / /merged rw - overlay overlay rw,lowerdir=/srv/a\\134\\072b:/srv/my\\040base::/srv/data,"
               "upperdir=/srv/up,workdir=/srv/w\n",
         50, "/merged/d",
         Places{{through("/srv/a:b/d", "overlay", "/merged"), through("/srv/my base/d", "overlay", "/merged"),
                 through("/srv/up/d", "overlay", "/merged")}}},
        {"an overlay's lower folder given by a relative path", srv + "50 22 0:40 / /merged rw - overlay overlay rw,lowerdir=team\n",
         30, "/srv/team/designs", Places{{through("/merged/designs", "overlay", "/merged")}}},
        {"designs/ in an overlay of a relative lower folder", srv + "50 22 0:40 / /merged rw - overlay overlay rw,lowerdir=l/ABC\n",
         50, "/merged/designs", Places{{untold("l/ABC/designs", "overlay", "/merged")}}},
        {"designs/ in a container's root overlay of relative layers",
         "600 1 0:60 / / rw - overlay overlay rw,lowerdir=l/ABC:l/DEF,upperdir=0a1b/diff,workdir=0a1b/work\n", 600,
         "/designs", same({})},
        {"designs/ in an overlay's upper folder with a ':' as typed",
         srv + "50 22 0:40 / /merged rw - overlay overlay rw,lowerdir=/srv/lo,upperdir=/srv/te:/team,workdir=/srv/w\n",
         30, "/srv/te:/team/designs", Places{{through("/merged/designs", "overlay", "/merged")}}},
        {"designs/ in the overlay of lowerdir+ and datadir+ folders with ':' and '\\' (a data-only folder no way)",
         srv + "50 22 0:40 / /merged rw - overlay overlay rw,lowerdir+=/srv/lo:/wer,lowerdir+=/srv/lo\\134wer,"
               "datadir+=/srv/d:ata,upperdir=/srv/up,workdir=/srv/w\n",
         50, "/merged/designs",
         Places{{through("/srv/lo:/wer/designs", "overlay", "/merged"), through("/srv/lo\\wer/designs", "overlay", "/merged"),
                 through("/srv/up/designs", "overlay", "/merged")}}},
        {"designs/ in a lowerdir+ folder with '\\'",
         srv + "50 22 0:40 / /merged rw - overlay overlay rw,lowerdir+=/srv/lo\\134wer,upperdir=/srv/up,workdir=/srv/w\n",
         30, "/srv/lo\\wer/designs", Places{{through("/merged/designs", "overlay", "/merged")}}},
        {"designs/ in a mirror's source folder with a ':'",
         srv + "52 22 0:41 / /pub/mirror rw - fuse /srv/te:am rw,user_id=0,group_id=0,allow_other\n", 30,
         "/srv/te:am/designs", Places{{through("/pub/mirror/designs", "fuse", "/pub/mirror", "/pub/mirror")}}},
        {"a mirror that names no source folder",
         srv + "52 22 0:41 / /pub/mirror rw - fuse.bindfs bindfs rw,user_id=0,group_id=0,allow_other\n", 30,
         "/srv/team/designs", Places{{untold("/pub/mirror", "fuse.bindfs", "/pub/mirror", "/pub/mirror")}}},
        {"a mirror that names no source folder, mounted by a user for itself",
         srv + "52 22 0:41 / /home/b/mine rw - fuse.bindfs bindfs rw,user_id=1000,group_id=1000\n", 30,
         "/srv/team/designs", Places{{untold("/home/b/mine", "fuse.bindfs", "/home/b/mine", "/home/b/mine", 1000)}}},
        {"designs/ in a mirror that names no source folder",
         srv + "52 22 0:41 / /pub/mirror rw - fuse.bindfs bindfs rw,user_id=0,group_id=0,allow_other\n", 52,
         "/pub/mirror/designs", Places{{untold("", "fuse.bindfs", "/pub/mirror")}}},
        {"a desktop's own FUSE mounts",
         srv + "90 22 0:50 / /run/user/1000/gvfs rw - fuse.gvfsd-fuse gvfsd-fuse rw,user_id=1000,group_id=1000\n"
               "91 22 0:51 / /run/user/1000/doc rw - fuse.portal portal rw,user_id=1000,group_id=1000\n",
         30, "/srv/team/designs", same({})},
        {"designs/ in a FUSE mirror's source", srv + mirror, 30, "/srv/team/designs",
         Places{{through("/pub/mirror/designs", "fuse.bindfs", "/pub/mirror", "/pub/mirror")}}},
        {"designs/ in a FUSE mirror only its user may enter",
         srv + "52 22 0:41 / /home/b/mine rw - fuse.bindfs /srv/team rw,user_id=1000,group_id=1000\n", 30,
         "/srv/team/designs", Places{{through("/home/b/mine/designs", "fuse.bindfs", "/home/b/mine", "/home/b/mine", 1000)}}},
        {"designs/ in a FUSE mirror", srv + mirror, 52, "/pub/mirror/designs",
         Places{{through("/srv/team/designs", "fuse.bindfs", "/pub/mirror")}}},
        {"designs/ in the source of NFS from localhost and of sshfs to 127.0.0.1",
         srv + "54 22 0:43 / /mnt/nfs rw - nfs4 localhost:/srv rw,vers=4.2\n"
               "56 22 0:45 / /mnt/box rw - fuse.sshfs a@127.0.0.1:/srv/team rw,user_id=1000,group_id=1000\n",
         30, "/srv/team/designs",
         Places{{through("/mnt/box/designs", "fuse.sshfs", "/mnt/box", "/mnt/box", 1000),
                 through("/mnt/nfs/team/designs", "nfs4", "/mnt/nfs", "/mnt/nfs")}}},
        {"NFS from another machine, a FUSE mount of a device",
         srv + "55 22 0:44 / /mnt/far rw - nfs4 fileserver:/srv rw\n"
               "57 22 0:46 / /mnt/disk rw - fuseblk /dev/sdc1 rw,user_id=0,allow_other\n"
               "58 22 0:47 / /mnt/dev rw - fuse /dev/fuse rw,user_id=0,allow_other\n",
         30, "/srv/team/designs", same({})},
        {"two mirrors of the root folder, each shown in the other", srv
             + "60 22 0:48 / /m1 rw - fuse.bindfs / rw,user_id=0,allow_other\n"
               "61 22 0:49 / /m2 rw - fuse.bindfs / rw,user_id=0,allow_other\n",
         30, "/srv/x",
         // (/m2/m1/srv/x is the folder /m2/srv/x shows, through the same
         // mount: a way like it, walked once.)
         Places{{through("/m1/srv/x", "fuse.bindfs", "/m1", "/m1"), through("/m2/srv/x", "fuse.bindfs", "/m2", "/m2")}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Places places = zPlacesMountedAgain(c.table, c.mount, c.folder);
        ASSERT_EQ(places.has_value(), c.places.has_value());
        if (places)
            expectPlaces(*places, *c.places);
    }
}

// The places of mounts whose folders the table does not tell, each as this
// kernel wrote its line, with a file system of the test's own (a folder and
// its inode; the rest absent): a FUSE mirror of '.../a\b', shown '.../ab',
// is a way that cannot be told (its mount point, untold), and never one
// through '.../ab' where another folder of that name is there; an overlay's
// upper folder 'te\am' given by a descriptor (written as its path) shows
// its files, as the typed reading 'team' does its own; a mirror of a
// folder under /dev shows its files; a data-only layer shows none; sshfs to
// this machine from the remote home may show any folder. Runs as any user.
TEST(SaveAccessRules, AMountWhoseFolderTheTableCannotTellIsAWayThatCannotBeTold)
{
    const QByteArray root = "22 1 254:0 / / rw - ext4 /dev/vda rw\n";
    const QByteArray mirrorOfAb = "46 22 0:41 / /pub/m rw,nosuid,nodev - fuse /t/ab "
                                  "rw,user_id=0,group_id=0,default_permissions,allow_other\n";
    const auto folder = [](ino_t ino) { return FolderLook{FolderLook::Folder, 65024, ino}; };
    const struct Case {
        const char* what;
        QByteArray table;
        QByteArray folder;
        std::map<QByteArray, FolderLook> fs;
        std::vector<PlaceMountedAgain> places;
    } cases[] = {
        {"designs/ in '.../a\\b', a mirror of which is shown as of '.../ab'", root + mirrorOfAb, "/t/a\\b/designs",
         {{"/t/a\\b", folder(5)}, {"/pub/m", folder(5)}},
         {{"/pub/m", "fuse", "/pub/m", "/pub/m", std::nullopt, true}}},
        {"designs/ in '.../a\\b', a folder '.../ab' there too", root + mirrorOfAb, "/t/a\\b/designs",
         {{"/t/a\\b", folder(5)}, {"/t/ab", folder(7)}, {"/pub/m", folder(5)}},
         {{"/pub/m", "fuse", "/pub/m", "/pub/m", std::nullopt, true}}},
        {"designs/ in '.../ab', which the mirror of '.../a\\b' does not show", root + mirrorOfAb, "/t/ab/designs",
         {{"/t/a\\b", folder(5)}, {"/t/ab", folder(7)}, {"/pub/m", folder(5)}},
         {{"/pub/m", "fuse", "/pub/m", "/pub/m", std::nullopt, true}}},
        {"designs/ in an upper folder 'te\\am' given by a descriptor",
         root + "50 22 0:40 / /merged rw - overlay overlay rw,lowerdir+=/t/lo,upperdir=/t/te\\134am,workdir=/t/w\n",
         "/t/te\\am/designs", {}, {{"/merged/designs", "overlay", "/merged", {}, std::nullopt, false}}},
        {"designs/ in an upper folder 'te\\am' typed (the folder 'team')",
         root + "50 22 0:40 / /merged rw - overlay overlay rw,lowerdir+=/t/lo,upperdir=/t/te\\134am,workdir=/t/w\n",
         "/t/team/designs", {}, {{"/merged/designs", "overlay", "/merged", {}, std::nullopt, false}}},
        {"designs/ in a folder under /dev mirrored",
         root + "25 22 0:30 / /dev/shm rw - tmpfs tmpfs rw\n"
               "48 22 0:43 / /pub/s rw,nosuid,nodev - fuse /dev/shm/team rw,user_id=0,group_id=0,allow_other\n",
         "/dev/shm/team/designs", {{"/dev/shm/team", folder(2)}, {"/pub/s", folder(2)}},
         {{"/pub/s/designs", "fuse", "/pub/s", "/pub/s", std::nullopt, false}}},
        {"designs/ in a data-only layer",
         root + "50 22 0:40 / /merged rw - overlay overlay rw,lowerdir+=/t/lo,datadir+=/t/data,upperdir=/t/up,workdir=/t/w\n",
         "/t/data/designs", {}, {}},
        {"designs/ in a data-only lower folder after '::'",
         root + "50 22 0:40 / /merged rw - overlay overlay rw,lowerdir=/t/lo::/t/data\n", "/t/data/designs", {}, {}},
        {"sshfs to this machine from the remote user's home",
         root + "86 22 0:56 / /pub/box rw - fuse.sshfs localhost:team rw,user_id=1000,group_id=1000\n", "/t/x/designs",
         {}, {{"/pub/box", "fuse.sshfs", "/pub/box", "/pub/box", uid_t(1000), true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto places = zPlacesMountedAgain(c.table, 22, c.folder, nullptr, [&c](const QByteArray& path, bool) {
            const auto at = c.fs.find(path);
            return at == c.fs.end() ? FolderLook{FolderLook::Absent} : at->second;
        });
        ASSERT_TRUE(places.has_value());
        expectPlaces(*places, c.places);
    }
}

// The walk over the mount table grows with the table, not with the
// orderings of its mounts: read-only overlays (or bindfs mirrors) of the
// folder above the team folder, each mounted in the team folder behind a
// folder only root may pass, show the team folder again, and through it the
// folders the others are mounted on (an overlay the lower folder's empty
// folder, not the mount on it; a mirror the mount itself, the same folder
// again). The places walked (a counter) stay within a few for each mount,
// whatever the number of other mounts in the table, and each mount shows
// designs/ once. Where the walk cannot end (an overlay of a mirror that
// shows the overlay itself, so each pass shows a longer path), it stops at
// its limit and says so, and the save tells the limit, not an unreadable
// table. Runs as any user.
TEST(SaveAccessRules, TheWalkOverTheMountsGrowsWithTheTableNotItsOrderings)
{
    const auto others = [](int n) {
        QByteArray lines;
        for (int i = 0; i < n; ++i)
            lines += QByteArray::number(2000 + i) + " 22 0:" + QByteArray::number(3000 + i) + " / /run/o"
                + QByteArray::number(i) + " rw - tmpfs tmpfs rw\n";
        return lines;
    };
    const auto shown = [](bool mirrors, int n) {
        QByteArray lines;
        for (int i = 0; i < n; ++i) {
            const QByteArray k = QByteArray::number(i);
            lines += QByteArray::number(100 + i) + " 22 0:" + QByteArray::number(200 + i)
                + " / /srv/base/team/shut/m" + k
                + (mirrors ? " rw - fuse /srv/base rw,user_id=0,group_id=0,allow_other\n"
                           : " ro - overlay overlay ro,lowerdir=/srv/base:/srv/base/empty" + k + '\n');
        }
        return lines;
    };
    for (const bool mirrors : {false, true})
        for (const int n : {2, 6, 8, 12, 16})
            for (const int other : {0, 1000}) {
                SCOPED_TRACE(std::string(mirrors ? "bindfs mirrors: " : "overlays: ") + std::to_string(n) + " among "
                             + std::to_string(other) + " other mounts");
                const QByteArray table
                    = "22 1 254:0 / / rw - ext4 /dev/vda rw\n" + others(other) + shown(mirrors, n);
                MountWalk walk;
                const auto places = zPlacesMountedAgain(table, 22, "/srv/base/team/designs", &walk);
                ASSERT_TRUE(places.has_value());
                EXPECT_FALSE(walk.limitReached);
                EXPECT_LE(walk.walked, size_t(4 * n + 4)) << "places walked";
                std::vector<QByteArray> found;
                for (const PlaceMountedAgain& p : *places)
                    found.push_back(p.place);
                std::vector<QByteArray> want;
                for (int i = 0; i < n; ++i)
                    want.push_back("/srv/base/team/shut/m" + QByteArray::number(i) + "/team/designs");
                std::sort(found.begin(), found.end());
                std::sort(want.begin(), want.end());
                EXPECT_EQ(found, want);
            }

    // An overlay whose lower folder is in a mirror of /srv, mounted where
    // the mirror shows it: /srv/base/o/team, /srv/base/o/o/team, ... (until
    // PATH_MAX).
    const QByteArray endless = "22 1 254:0 / / rw - ext4 /dev/vda rw\n"
                               "30 22 8:17 / /srv rw - ext4 /dev/sdb1 rw\n"
                               "40 22 0:41 / /k rw - fuse /srv rw,user_id=0,group_id=0,allow_other\n"
                               "41 22 0:42 / /srv/base/o ro - overlay overlay ro,lowerdir=/k/base:/srv/e\n";
    MountWalk walk;
    EXPECT_FALSE(zPlacesMountedAgain(endless, 30, "/srv/base/team/designs", &walk).has_value());
    EXPECT_TRUE(walk.limitReached);
    EXPECT_LE(walk.walked, size_t(64 * 4 + 4096 + 8));

    // The save: the former owner may not pass the team folder's own path.
    constexpr uid_t kA = 64942;
    const PathFolder root{true, {0, 0, S_IFDIR | 0755}, {}};
    const PathFolder shut{true, {0, 0, S_IFDIR | 0700}, {}};
    const FileWays limitReached{{WayToFolder{"/srv/base/team/designs", {root, shut}}}, false, true};
    const FileWays unread{{WayToFolder{"/srv/base/team/designs", {root, shut}}}, false, false};
    const UserFacts facts{
        [](uid_t, gid_t) { return 0; },
        [](uid_t) { return 1; },
        [](gid_t) { return 1; },
        [](gid_t) { return 1; },
    };
    const AccessStatus old{kA, kG, S_IFREG | 0660};
    const AccessStatus made{64944, kG, S_IFREG | 0660};
    const SaveAccessDecision tooMany = whoWouldLoseAccess(old, made, accessAclOf({}), limitReached, facts);
    EXPECT_EQ(int(tooMany.loser), int(AccessLoser::FormerOwner));
    EXPECT_EQ(int(tooMany.reach), int(FormerOwnerReach::MountsTooMany));
    const QString told = accessLossExplanation(QStringLiteral("/srv/base/team/designs/db.krd"), tooMany, old, made);
    EXPECT_TRUE(told.endsWith(QStringLiteral("cannot reach it by its folder's path, the mounts that show that folder "
                                             "again are more than are followed to rule out another way to it, so '%1' "
                                             "may lose access to it. Nothing was saved.")
                                  .arg(userLabel(kA))))
        << told.toStdString();
    EXPECT_FALSE(told.contains(QStringLiteral("cannot be read"))) << told.toStdString();
    const SaveAccessDecision notRead = whoWouldLoseAccess(old, made, accessAclOf({}), unread, facts);
    EXPECT_EQ(int(notRead.reach), int(FormerOwnerReach::MountsUnread));
}

// The ways a save looks at, asked for only as far as the decision needs
// them: none where the owner stays, where the former owner keeps what it had
// or has no account; the file's own path alone where the former owner may
// pass it; the places the mount table shows one after the other, until one
// the former owner may pass, and whether the table was read only after the
// last. Runs as any user.
TEST(SaveAccessRules, TheWaysAreLookedAtOnlyAsFarAsTheDecisionAsks)
{
    constexpr uid_t kA = 64942;
    constexpr uid_t kSaver = 64944;
    const PathFolder root{true, {0, 0, S_IFDIR | 0755}, {}};
    const PathFolder open{true, {0, kG, S_IFDIR | 02775}, {}};
    const PathFolder closed{true, {0, kG, S_IFDIR | 02770}, {}};
    // The ways, counting what is asked of them.
    class Counted final : public FileWaysLookup {
    public:
        explicit Counted(std::vector<WayToFolder> ways) : ways_(std::move(ways)) {}
        const WayToFolder* way(size_t i) override
        {
            asked += std::to_string(i);
            return i < ways_.size() ? &ways_[i] : nullptr;
        }
        bool mountsKnown() override
        {
            asked += 'm';
            return true;
        }
        std::string asked;

    private:
        std::vector<WayToFolder> ways_;
    };
    const auto way = [&](const char* place, const PathFolder& last) { return WayToFolder{place, {root, last}}; };
    const struct Case {
        const char* what;
        mode_t mode;
        uid_t madeOwner;
        int account;
        std::vector<WayToFolder> ways;
        std::string asked;
        AccessLoser loser;
    } cases[] = {
        {"the owner stays", 0660, kA, 1, {way("/team", closed)}, "", AccessLoser::Nobody},
        {"0666: the former owner keeps what everyone else has", 0666, kSaver, 1, {way("/team", closed)}, "",
         AccessLoser::Nobody},
        {"the former owner has no account", 0660, kSaver, 0, {way("/team", open)}, "", AccessLoser::Nobody},
        {"the former owner may pass the file's path", 0660, kSaver, 1,
         {way("/team", open), way("/a", open), way("/b", open)}, "0", AccessLoser::FormerOwner},
        {"the former owner may pass the first place mounted again", 0660, kSaver, 1,
         {way("/team", closed), way("/a", open), way("/b", open)}, "01", AccessLoser::FormerOwner},
        {"the former owner may pass no way", 0660, kSaver, 1,
         {way("/team", closed), way("/a", closed), way("/b", closed)}, "0123m", AccessLoser::Nobody},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const UserFacts facts{
            [](uid_t, gid_t) { return 0; },
            [&](uid_t) { return c.account; },
            [](gid_t gid) { return gid == kG ? 1 : 0; },
            [](gid_t) { return 1; },
        };
        Counted ways(c.ways);
        const AccessStatus old{kA, kG, S_IFREG | c.mode};
        const AccessStatus made{c.madeOwner, kG, S_IFREG | c.mode};
        EXPECT_EQ(int(whoWouldLoseAccess(old, made, accessAclOf({}), ways, facts).loser), int(c.loser));
        EXPECT_EQ(ways.asked, c.asked);
    }
}

// The save's own lookup of the ways (waysToFolder, as the writer makes it,
// over this process's real mount table) reads the table only where the
// decision asks for a way beyond the folder's own path: not where the
// former owner keeps what it had, nor where it may pass every folder of the
// file's own path (the save is refused by that path alone); once where it
// may not. Runs as any user.
TEST(SaveAccessRules, ASavesLookupReadsTheMountTableOnlyWhereTheFilesOwnPathDoesNotDecide)
{
    constexpr uid_t kA = 64942;
    constexpr uid_t kSaver = 64944;
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QByteArray real = QFile::encodeName(QFileInfo(base.path()).canonicalFilePath());
    ASSERT_EQ(::chmod(real.constData(), 0755), 0);
    const auto make = [](const QByteArray& path, mode_t mode) {
        return QDir().mkpath(QFile::decodeName(path)) && ::chmod(path.constData(), mode) == 0;
    };
    ASSERT_TRUE(make(real + "/open/team/designs", 02775));
    ASSERT_TRUE(make(real + "/closed/team/designs", 02775));
    ASSERT_TRUE(make(real + "/closed", 0700));
    int read = 0;
    const auto tableScope = qScopeGuard([] { setMountTableReader({}); });
    setMountTableReader([&read] {
        ++read;
        return zReadOwnMountTable();
    });
    const UserFacts facts{
        [](uid_t, gid_t) { return 0; },
        [](uid_t) { return 1; },
        [](gid_t gid) { return gid == kG ? 1 : 0; },
        [](gid_t) { return 1; },
    };
    const struct Case {
        const char* what;
        QByteArray folder;
        mode_t mode;
        int reads;
    } cases[] = {
        {"A keeps what it had (0666)", real + "/closed/team/designs", 0666, 0},
        {"A may pass every folder of the file's path", real + "/open/team/designs", 0660, 0},
        {"A may not pass a folder of the file's path", real + "/closed/team/designs", 0660, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int dirFd = ::open(c.folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(dirFd, 0);
        const auto closeDir = qScopeGuard([dirFd] { ::close(dirFd); });
        read = 0;
        FolderWays ways = waysToFolder(dirFd, c.folder);
        const SaveAccessDecision decision = whoWouldLoseAccess({kA, kG, S_IFREG | c.mode}, {kSaver, kG, S_IFREG | c.mode},
                                                               accessAclOf({}), ways, facts);
        EXPECT_EQ(read, c.reads);
        if (c.reads == 0 && c.mode == 0660) {
            EXPECT_EQ(int(decision.loser), int(AccessLoser::FormerOwner));
            EXPECT_EQ(int(decision.reach), int(FormerOwnerReach::ByItsPath));
        }
    }
}

// A folder the former owner A cannot reach by its path (a folder on it only
// its owner may pass), whose files a mount of another file system shows
// where A may reach them, as the mount table tells it (this process's own
// table, with the mount added as text): an overlay whose upper or lower
// folder is the team folder, mounted where A may pass every folder to the
// file; a bindfs mirror of the team folder where A may pass every folder to
// its mount point, whose server decides the rest, with allow_other, or
// mounted by A without it; the folder itself in an overlay whose upper
// folder A may reach. The save of a member of G that gives the file another
// owner is refused, naming the place, the mount and its type; it goes on
// where A may not pass a folder on the way to the mount or to the file
// there, where only another user may enter the FUSE mount, where the team
// folder is only the overlay's work folder, and where the overlay's folder
// A may reach does not hold the folder. A bindfs mirror that names no source
// folder (as bindfs shows one whose name holds a space) may show the team
// folder: its mount point counts where A may pass to it and enter it, and
// designs/ inside such a mirror, or inside an overlay of layers given by
// relative paths, counts as having another way that cannot be told; the
// refusal says that the table does not tell which folder the mount shows. A
// desktop's own FUSE mounts of A (gvfsd-fuse, the document portal) show no
// folder of this machine. The mount table is read only where A's reach
// decides. Runs as any user.
TEST(SaveAccessRules, AMountOfAnotherFileSystemThatShowsTheFilesIsAWayToThem)
{
    constexpr uid_t kA = 64942;
    constexpr uid_t kSaver = 64944;
    QTemporaryDir base;
    ASSERT_TRUE(base.isValid());
    const QByteArray real = QFile::encodeName(QFileInfo(base.path()).canonicalFilePath());
    ASSERT_EQ(::chmod(real.constData(), 0755), 0);
    const auto make = [](const QByteArray& path, mode_t mode) {
        return QDir().mkpath(QFile::decodeName(path)) && ::chmod(path.constData(), mode) == 0;
    };
    // The team folder, in a folder A may not pass.
    const QByteArray team = real + "/closed/team";
    const QByteArray designs = team + "/designs";
    ASSERT_TRUE(make(designs, 02775));
    ASSERT_TRUE(make(team, 0755));
    ASSERT_TRUE(make(real + "/closed", 0700));
    // Places A may reach, and places behind a folder A may not pass.
    ASSERT_TRUE(make(real + "/open/merged/designs", 02775));
    ASSERT_TRUE(make(real + "/open/judged/designs", 0700));
    ASSERT_TRUE(make(real + "/open/mirror", 0755));
    ASSERT_TRUE(make(real + "/open/shut/merged/designs", 02775));
    ASSERT_TRUE(make(real + "/open/shut", 0700));
    ASSERT_TRUE(make(real + "/open", 0755));
    // The mount point of a bindfs mirror of the team folder, written into
    // the table: bindfs gives the folders it shows their inode numbers, and
    // a link to the team folder stands for its root.
    ASSERT_EQ(::symlink(team.constData(), (real + "/open/bound").constData()), 0);

    // This process's mount table, and the line of the folder's own mount.
    QFile own(QStringLiteral("/proc/self/mountinfo"));
    ASSERT_TRUE(own.open(QIODevice::ReadOnly));
    const QByteArray table = own.readAll();
    struct statx sx {};
    ASSERT_EQ(::statx(AT_FDCWD, designs.constData(), 0, STATX_MNT_ID, &sx), 0);
    ASSERT_TRUE(sx.stx_mask & STATX_MNT_ID);
    QByteArray ownLine, ownPoint;
    for (const QByteArray& line : table.split('\n'))
        if (line.startsWith(QByteArray::number(sx.stx_mnt_id) + ' ')) {
            ownLine = line;
            ownPoint = line.split(' ').value(4);
        }
    ASSERT_FALSE(ownLine.isEmpty());
    ASSERT_FALSE(ownPoint.contains('\\')) << "a mount point with escapes: " << ownPoint.constData();
    // designs/ in an overlay (the folder's own mount taken for one) whose
    // upper folder A may reach: the same place below it.
    const QByteArray up = real + "/open/up";
    const QByteArray inUp = up + designs.mid(ownPoint == "/" ? 0 : ownPoint.size());
    ASSERT_TRUE(make(inUp, 02775));
    // Its lower folder lacks designs/.
    const QByteArray empty = real + "/open/empty";
    ASSERT_TRUE(make(empty, 0755));
    const QByteArray head = ownLine.left(ownLine.indexOf(" - "));
    QByteArray tableOwnAsOverlay = table;
    tableOwnAsOverlay.replace(ownLine, head + " - overlay overlay rw,lowerdir=" + empty + ",upperdir=" + up);
    QByteArray tableOwnAsOverlayOfNothing = table;
    tableOwnAsOverlayOfNothing.replace(ownLine, head + " - overlay overlay rw,lowerdir=" + empty + ",upperdir=" + real
                                                    + "/open/shut/up");
    // designs/ in a mirror that names no source folder; in an overlay of
    // layers given by relative paths (left out where the overlay is the
    // namespace's root, as a container's is).
    QByteArray tableOwnAsUntoldMirror = table;
    tableOwnAsUntoldMirror.replace(ownLine, head + " - fuse.bindfs bindfs rw,user_id=0,group_id=0,allow_other");
    QByteArray tableOwnAsRelativeOverlay = table;
    tableOwnAsRelativeOverlay.replace(ownLine, head + " - overlay overlay rw,lowerdir=lo,upperdir=up,workdir=wk");

    const auto line = [](const QByteArray& mountPoint, const QByteArray& typeSourceOptions) {
        return "1000001 1 0:999 / " + mountPoint + " rw,relatime - " + typeSourceOptions + '\n';
    };
    const QByteArray a = QByteArray::number(kA);
    const struct Case {
        const char* what;
        QByteArray table;
        AccessLoser loser;
        QByteArray place;
        QByteArray type;
        QByteArray mountPoint;
        FormerOwnerReach reach = FormerOwnerReach::MountedElsewhere;
    } cases[] = {
        {"no other mount", table, AccessLoser::Nobody, {}, {}, {}},
        {"a bindfs mirror that names no source folder, for all",
         table + line(real + "/open/mirror", "fuse.bindfs bindfs rw,user_id=0,group_id=0,allow_other"),
         AccessLoser::FormerOwner, real + "/open/mirror", "fuse.bindfs", real + "/open/mirror",
         FormerOwnerReach::MountUntold},
        {"a bindfs mirror that names no source folder, mounted by A",
         table + line(real + "/open/mirror", "fuse.bindfs bindfs rw,user_id=" + a + ",group_id=0"),
         AccessLoser::FormerOwner, real + "/open/mirror", "fuse.bindfs", real + "/open/mirror",
         FormerOwnerReach::MountUntold},
        {"a bindfs mirror that names no source folder, only another user may enter",
         table + line(real + "/open/mirror", "fuse.bindfs bindfs rw,user_id=0,group_id=0"), AccessLoser::Nobody, {},
         {}, {}},
        {"a bindfs mirror that names no source folder, behind a folder A may not pass",
         table + line(real + "/open/shut/merged", "fuse.bindfs bindfs rw,user_id=0,group_id=0,allow_other"),
         AccessLoser::Nobody, {}, {}, {}},
        {"A's desktop's own FUSE mounts",
         table + line(real + "/open/mirror", "fuse.gvfsd-fuse gvfsd-fuse rw,user_id=" + a + ",group_id=" + a)
             + line(real + "/open/merged", "fuse.portal portal rw,user_id=" + a + ",group_id=" + a),
         AccessLoser::Nobody, {}, {}, {}},
        {"designs/ in a bindfs mirror that names no source folder", tableOwnAsUntoldMirror, AccessLoser::FormerOwner,
         {}, "fuse.bindfs", ownPoint, FormerOwnerReach::MountUntold},
        {"designs/ in an overlay of layers given by relative paths", tableOwnAsRelativeOverlay,
         ownPoint == "/" ? AccessLoser::Nobody : AccessLoser::FormerOwner,
         (ownPoint == "/" ? QByteArray() : "lo" + designs.mid(ownPoint.size())), "overlay", ownPoint,
         FormerOwnerReach::MountUntold},
        {"an overlay whose upper folder is the team folder", table
             + line(real + "/open/merged", "overlay overlay rw,lowerdir=" + real + "/l,upperdir=" + team + ",workdir=" + real + "/w"),
         AccessLoser::FormerOwner, real + "/open/merged/designs", "overlay", real + "/open/merged"},
        {"an overlay whose lower folder is the team folder",
         table + line(real + "/open/merged", "overlay overlay rw,lowerdir=" + real + "/x:" + team),
         AccessLoser::FormerOwner, real + "/open/merged/designs", "overlay", real + "/open/merged"},
        {"the overlay behind a folder A may not pass",
         table + line(real + "/open/shut/merged", "overlay overlay rw,upperdir=" + team), AccessLoser::Nobody, {}, {}, {}},
        {"the overlay's designs/ A may not pass",
         table + line(real + "/open/judged", "overlay overlay rw,upperdir=" + team), AccessLoser::Nobody, {}, {}, {}},
        {"the team folder the overlay's work folder",
         table + line(real + "/open/merged", "overlay overlay rw,upperdir=" + real + "/u,workdir=" + team),
         AccessLoser::Nobody, {}, {}, {}},
        {"a bindfs mirror of the team folder for all",
         table + line(real + "/open/bound", "fuse.bindfs " + team + " rw,user_id=0,group_id=0,allow_other"),
         AccessLoser::FormerOwner, real + "/open/bound/designs", "fuse.bindfs", real + "/open/bound"},
        {"a bindfs mirror of the team folder that A mounted",
         table + line(real + "/open/bound", "fuse.bindfs " + team + " rw,user_id=" + a + ",group_id=0"),
         AccessLoser::FormerOwner, real + "/open/bound/designs", "fuse.bindfs", real + "/open/bound"},
        {"a bindfs mirror only another user may enter",
         table + line(real + "/open/mirror", "fuse.bindfs " + team + " rw,user_id=0,group_id=0"), AccessLoser::Nobody,
         {}, {}, {}},
        {"a bindfs mirror behind a folder A may not pass",
         table + line(real + "/open/shut/merged", "fuse.bindfs " + team + " rw,user_id=0,group_id=0,allow_other"),
         AccessLoser::Nobody, {}, {}, {}},
        {"designs/ in an overlay whose upper folder A may reach", tableOwnAsOverlay, AccessLoser::FormerOwner, inUp,
         "overlay", ownPoint},
        {"designs/ in an overlay whose lower folder lacks it, its upper folder one A may not reach",
         tableOwnAsOverlayOfNothing, AccessLoser::Nobody, {}, {}, {}},
    };
    int read = 0;
    const auto tableScope = qScopeGuard([] { setMountTableReader({}); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        setMountTableReader([&read, &c] {
            ++read;
            return std::optional<QByteArray>(c.table);
        });
        const UserFacts facts{
            [](uid_t, gid_t) { return 0; },
            [](uid_t) { return 1; },
            [](gid_t gid) { return gid == kG ? 1 : 0; },
            [](gid_t) { return 1; },
        };
        const int dirFd = ::open(designs.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        ASSERT_GE(dirFd, 0);
        const auto closeDir = qScopeGuard([dirFd] { ::close(dirFd); });
        const AccessStatus old{kA, kG, S_IFREG | 0660};
        const AccessStatus made{kSaver, kG, S_IFREG | 0660};
        // 0666: A keeps what it had, and no way is looked at.
        read = 0;
        FolderWays unasked = waysToFolder(dirFd, designs);
        EXPECT_EQ(int(whoWouldLoseAccess({kA, kG, S_IFREG | 0666}, {kSaver, kG, S_IFREG | 0666}, accessAclOf({}),
                                         unasked, facts)
                          .loser),
                  int(AccessLoser::Nobody));
        EXPECT_EQ(read, 0);
        FolderWays ways = waysToFolder(dirFd, designs);
        const SaveAccessDecision decision = whoWouldLoseAccess(old, made, accessAclOf({}), ways, facts);
        EXPECT_EQ(read, 1);
        ASSERT_EQ(int(decision.loser), int(c.loser));
        if (decision.loser != AccessLoser::FormerOwner)
            continue;
        EXPECT_EQ(int(decision.reach), int(c.reach));
        EXPECT_EQ(decision.place, c.place);
        EXPECT_EQ(decision.mountType, c.type);
        EXPECT_EQ(decision.mountPoint, c.mountPoint);
        const QString told = accessLossExplanation(QFile::decodeName(designs + "/db.krd"), decision, old, made);
        if (c.reach == FormerOwnerReach::MountUntold) {
            EXPECT_TRUE(told.endsWith(QStringLiteral("'%1' cannot reach it by its folder's path, the mount table does "
                                                     "not tell which folder the '%2' mount at '%3' shows, so '%1' may "
                                                     "reach it by another way and may lose access to it. Nothing was "
                                                     "saved.")
                                          .arg(userLabel(kA), QString::fromLatin1(c.type), QFile::decodeName(c.mountPoint))))
                << told.toStdString();
            continue;
        }
        EXPECT_TRUE(told.endsWith(QStringLiteral("'%1' cannot reach it by its folder's path, that folder's files are also "
                                                 "at '%2', through the '%3' mount at '%4', where '%1' may reach it and "
                                                 "would lose access to it. Nothing was saved.")
                                      .arg(userLabel(kA), QFile::decodeName(c.place), QString::fromLatin1(c.type),
                                           QFile::decodeName(c.mountPoint))))
            << told.toStdString();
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

// A member's save of A's file (0660) in designs/ (root:G 2775) in a team
// folder (root:G 2770), the rules asking whether A is a member of G for the
// file and for each folder of G: the databases are asked once each a save
// (A's entry once, A's groups once, G's entry once where the list leaves G
// out), not once a question. With the group service answering, A, who left
// G, cannot pass the team folder and the save goes on; with it unreachable
// (G's entry cannot be read, and getgrouplist gives no G), whether A may
// pass cannot be told and the save is refused, saying so; with the user
// database unreadable, A is not taken for a deleted account and the save is
// refused where A may pass every folder, saying why. The calls are printed
// ("[ figure   ]"). Runs as any user.
TEST(SaveAccessRules, TheDatabasesAreAskedOnceASaveAndAnUnreachableOneIsNoAnswer)
{
    constexpr uid_t kA = NameServiceOfA::kA;
    constexpr uid_t kSaver = 64944;
    const auto folder = [](gid_t group, mode_t mode) { return PathFolder{true, {0, group, S_IFDIR | mode}, {}}; };
    const auto waysWith = [&](mode_t team) {
        return FileWays{{{"/srv/team/designs", {folder(0, 0755), folder(0, 0755), folder(kG, team),
                                                folder(kG, 02775)}}},
                        true};
    };
    const AccessStatus old{kA, kG, S_IFREG | 0660};
    const AccessStatus made{kSaver, kG, S_IFREG | 0660};
    const struct Case {
        const char* what;
        int user;
        int group;
        mode_t team;
        AccessLoser loser;
        FormerOwnerReach reach;
        int users, lists, groups; // the calls a save makes
    } cases[] = {
        {"A left G, the group service answers", 1, 1, 02770, AccessLoser::Nobody, FormerOwnerReach::ByItsPath, 1, 1, 1},
        {"A left G, the group service is unreachable", 1, EIO, 02770, AccessLoser::FormerOwner,
         FormerOwnerReach::PathUntold, 1, 1, 1},
        {"the user database cannot be read, the team folder 0755", EIO, 1, 0755, AccessLoser::FormerOwner,
         FormerOwnerReach::UserDatabaseUnread, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NameServiceOfA db;
        db.user = c.user;
        db.group = c.group;
        const NameServiceScope scope(db);
        const SaveAccessDecision decision = whoWouldLoseAccess(old, made, accessAclOf({}), waysWith(c.team),
                                                               systemUserFacts());
        EXPECT_EQ(int(decision.loser), int(c.loser));
        if (c.loser == AccessLoser::FormerOwner) {
            EXPECT_EQ(int(decision.reach), int(c.reach));
        }
        EXPECT_EQ(db.users, c.users) << "getpwuid_r";
        EXPECT_EQ(db.lists, c.lists) << "getgrouplist";
        EXPECT_EQ(db.groupsAsked, c.groups) << "getgrgid_r";
        std::cout << "[ figure   ] " << c.what << ": getpwuid_r " << db.users << ", getgrouplist " << db.lists
                  << ", getgrgid_r " << db.groupsAsked << " calls for the save" << std::endl;
    }
}
