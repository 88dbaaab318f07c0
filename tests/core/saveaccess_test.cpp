// Who may open and save a file after another user's save: the writer keeps
// the replaced file's owner and group where the saver may, and refuses a
// save that would take anyone's access away. Checked for real, with
// processes that have other users' credentials.
#include "core/accesslist.h"
#include "core/fileio.h"
#include "core/saveaccess.h"
#include "accesslist_bytes.h"
#include "test_support.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <grp.h>
#include <iostream>
#include <map>
#include <optional>
#include <pwd.h>
#include <set>
#include <tuple>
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

// A team's database of the user A and the group G, in a folder of root and
// G (0770, 2770 or 0777), of mode 0660, 0664 or 0640, A a member of G, A
// having left G, or A a user id without an account (deleted), saved by a
// member of G, an outsider and root. Before and after the save, A, the saver
// and the others each try for real to open the file for reading and for
// writing and to save it (the writer's own check, which refuses as a save
// would). The save goes on exactly where nobody with an account who could
// open or save the file before loses any of that: where it was saved, nobody did; where it was refused
// for who would lose access, the same replacement made without the check
// (the twin) takes that from the one the message names. So a former owner
// who cannot search the folder that holds the file, or who has no account,
// has nothing to lose and does not stop the save. A refused save leaves the
// file as it was; the saver's own check before it tells the outcome. Root
// is left out of the losers (root never loses access). The table is printed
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

    enum class Former { InG, LeftG, NoAccount };
    const struct {
        Former former;
        const char* what;
    } formers[] = {{Former::InG, "A in G"}, {Former::LeftG, "A left G"}, {Former::NoAccount, "A has no account"}};
    const struct {
        const char* what;
        mode_t mode;
    } folders[] = {{"root:G 0770", 0770}, {"root:G 2770", 02770}, {"root:G 0777", 0777}};
    const mode_t modes[] = {0660, 0664, 0640};
    const size_t savers[] = {kMember, kOutsider, kRoot};
    // Who tries, and how the table names them.
    const std::vector<std::pair<size_t, const char*>> tried = {
        {kOwner, "A"}, {kMember, "M"}, {kGroupMate, "M2"}, {kOutsider, "O"}, {kRoot, "root"}};
    struct TeamCase {
        size_t saver;
        const char* folder;
        mode_t mode;
        QString path;
        QString twin;
        bool saved = false;
        QString told;
    };
    std::vector<std::string> rows;
    int saves = 0;
    int refusals = 0;
    int unwritable = 0;

    for (const auto& former : formers) {
        SCOPED_TRACE(former.what);
        const std::vector<User> world = users(former.former == Former::InG);
        const User& owner = world[kOwner];
        const UserDatabaseScope database(world, former.former == Former::NoAccount ? std::optional<uid_t>(owner.uid)
                                                                                   : std::nullopt);
        const QString half = QDir(base.path()).filePath(QString::number(int(former.former)));
        ASSERT_TRUE(QDir().mkpath(half));
        ASSERT_EQ(::chmod(QFile::encodeName(half).constData(), 0711), 0);
        std::vector<TeamCase> cases;
        for (const auto& folder : folders) {
            const QString dir = QDir(half).filePath(QString::number(folder.mode, 8));
            const QByteArray nativeDir = QFile::encodeName(dir);
            ASSERT_EQ(::mkdir(nativeDir.constData(), 0700), 0);
            ASSERT_EQ(::chown(nativeDir.constData(), 0, kG), 0);
            ASSERT_EQ(::chmod(nativeDir.constData(), folder.mode), 0);
            for (const size_t saver : savers)
                for (const mode_t mode : modes) {
                    TeamCase c{saver, folder.what, mode, {}, {}, false, {}};
                    const QString name = QStringLiteral("db-%1-%2").arg(saver).arg(octal(mode));
                    c.path = QDir(dir).filePath(name + QStringLiteral(".krd"));
                    c.twin = QDir(dir).filePath(name + QStringLiteral("-twin.krd"));
                    for (const QString& p : {c.path, c.twin}) {
                        ASSERT_TRUE(makeFile(p, before, owner.uid)) << std::strerror(errno);
                        ASSERT_EQ(::chmod(QFile::encodeName(p).constData(), mode), 0);
                    }
                    cases.push_back(c);
                }
        }
        const std::vector<QByteArray> files = filesOf(cases);
        const auto triesOfEach = [&] {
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

        ASSERT_NO_FATAL_FAILURE(
            saveAsEachSaver(world, {std::begin(savers), std::end(savers)}, cases, [&](const TeamCase& c) {
                QByteArray answer = saveAnswer(c.path, after);
                if (::access(QFile::encodeName(c.twin).constData(), W_OK) == 0)
                    answer += replaceWithoutCheck(c.twin, owner.uid, c.mode, {}, after);
                return answer;
            }));
        const std::vector<QByteArray> can = triesOfEach();
        for (const auto& [u, label] : tried)
            ASSERT_EQ(can[u].size(), qsizetype(files.size()));

        // Who counts: anyone with an account, but root.
        const auto counts = [&](size_t u) {
            return u != kRoot && !(u == kOwner && former.former == Former::NoAccount);
        };
        for (size_t i = 0; i < cases.size(); ++i) {
            const TeamCase& c = cases[i];
            SCOPED_TRACE(std::string(world[c.saver].role) + " saves " + octal(c.mode).toStdString() + " in "
                         + c.folder);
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
            const auto lost = [&losers](size_t u) {
                return std::find(losers.begin(), losers.end(), u) != losers.end();
            };
            const QString folderPath = QDir::toNativeSeparators(QFileInfo(c.path).absolutePath());
            QString outcome;
            if (c.saved) {
                ++saves;
                EXPECT_EQ(bytes, after);
                EXPECT_TRUE(losers.empty()) << "the save went on, and " << world[losers.front()].role
                                            << " lost what they could do";
                outcome = QStringLiteral("saved (") + userLabel(now.st_uid) + QLatin1Char(':') + groupLabel(now.st_gid)
                    + QLatin1Char(')');
            } else if (accessRule) {
                ++refusals;
                expectRefusedAsItWas(c.path, bytes, before, was[i], c.told);
                EXPECT_FALSE(losers.empty()) << "refused, though nobody would lose anything: " << c.told.toStdString();
                EXPECT_TRUE(c.told.contains(
                    QStringLiteral("belongs to the user '%1': saved by you, it would become yours, and '%1' would "
                                   "lose access to it. Nothing was saved.")
                        .arg(userLabel(owner.uid))))
                    << c.told.toStdString();
                EXPECT_TRUE(lost(kOwner)) << c.told.toStdString();
                outcome = QStringLiteral("refused: \"") + c.told.mid(c.told.indexOf(QStringLiteral(" belongs to ")) + 1)
                    + QLatin1Char('"');
            } else {
                ++unwritable;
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
            rows.push_back(std::string("| ") + former.what + " | " + c.folder + " | " + octal(c.mode).toStdString()
                           + " | " + world[c.saver].role + " | " + outcome.toStdString() + " | " + who(could, measured)
                           + " | " + (accessRule ? "had it been saved: " : "") + who(can, measured) + " |");
        }
    }

    std::cout << "[ figure   ] " << saves << " saves went on, " << refusals << " were refused for who would lose "
              << "access, " << unwritable << " were not made as the saver may not write the file" << std::endl;
    std::cout << "[ table    ] | former owner | folder | mode | saver | outcome | before | after |"
              << std::endl;
    std::cout << "[ table    ] |---|---|---|---|---|---|---|" << std::endl;
    for (const std::string& row : rows)
        std::cout << "[ table    ] " << row << std::endl;
    std::cout << "[ table    ] A: the former owner; M: the member of G; M2: another member of G; O: an outsider; "
                 "r: opens the file for reading, w: for writing, s: a save of it would go on"
              << std::endl;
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
    // The folder that holds the file: root's, of the group G.
    const auto folder = [](mode_t mode) { return HoldingFolder{true, {0, kG, S_IFDIR | mode}, {}}; };
    const HoldingFolder notLookedAt;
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
        HoldingFolder folder;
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
