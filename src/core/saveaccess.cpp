#include "saveaccess.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <memory>
#include <pwd.h>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

namespace korvath {
namespace {

GroupMembership& groupMembership()
{
    static GroupMembership memberOf;
    return memberOf;
}

UserAccount& userAccounts()
{
    static UserAccount hasAccount;
    return hasAccount;
}

GroupEntry& groupEntries()
{
    static GroupEntry hasEntry;
    return hasEntry;
}

MountTableReader& mountTableReader()
{
    static MountTableReader read;
    return read;
}

// The text of /proc/self/mountinfo, or nothing where it cannot be read.
std::optional<QByteArray> readOwnMountTable()
{
    QByteArray mountinfo;
    const int fd = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    char buf[65536];
    ssize_t got;
    while ((got = ::read(fd, buf, sizeof buf)) > 0 || (got < 0 && errno == EINTR))
        if (got > 0)
            mountinfo.append(buf, got);
    ::close(fd);
    if (got < 0)
        return std::nullopt;
    return mountinfo;
}

NameServiceCalls& nameServiceCalls()
{
    static NameServiceCalls calls;
    return calls;
}

int callGetpwuid(uid_t uid, struct passwd* pw, char* buf, size_t size, struct passwd** found)
{
    const auto& call = nameServiceCalls().getpwuid_r;
    return call ? call(uid, pw, buf, size, found) : ::getpwuid_r(uid, pw, buf, size, found);
}

int callGetgrouplist(const char* user, gid_t group, gid_t* groups, int* count)
{
    const auto& call = nameServiceCalls().getgrouplist;
    return call ? call(user, group, groups, count) : ::getgrouplist(user, group, groups, count);
}

int callGetgrgid(gid_t gid, struct group* gr, char* buf, size_t size, struct group** found)
{
    const auto& call = nameServiceCalls().getgrgid_r;
    return call ? call(gid, gr, buf, size, found) : ::getgrgid_r(gid, gr, buf, size, found);
}

// Looks the user uid up in the user database: 1 with *pw filled in (its
// texts in *buf), 0 where the database answers that there is no such user,
// -1 where it cannot be read (an error is never taken for "no such user").
int lookUpUser(uid_t uid, struct passwd* pw, std::vector<char>* buf)
{
    buf->resize(4096);
    struct passwd* found = nullptr;
    int looked;
    while ((looked = callGetpwuid(uid, pw, buf->data(), buf->size(), &found)) == ERANGE && buf->size() < (1u << 20))
        buf->resize(buf->size() * 2);
    if (looked != 0)
        return -1;
    return found ? 1 : 0;
}

// Looks the group gid up in the group database, as lookUpUser does.
int lookUpGroup(gid_t gid, struct group* gr, std::vector<char>* buf)
{
    buf->resize(4096);
    struct group* found = nullptr;
    int looked;
    while ((looked = callGetgrgid(gid, gr, buf->data(), buf->size(), &found)) == ERANGE && buf->size() < (1u << 24))
        buf->resize(buf->size() * 2);
    if (looked != 0)
        return -1;
    return found ? 1 : 0;
}

// The groups of the user name whose primary group is primary, as the group
// database lists them (getgrouplist); nothing where they could not be had.
std::optional<std::vector<gid_t>> groupListOf(const char* name, gid_t primary)
{
    std::vector<gid_t> groups(64);
    for (int attempt = 0; attempt < 8; ++attempt) {
        int count = static_cast<int>(groups.size());
        if (callGetgrouplist(name, primary, groups.data(), &count) >= 0) {
            groups.resize(static_cast<size_t>(std::max(count, 0)));
            return groups;
        }
        // Too small: count holds the number needed.
        groups.resize(std::max(static_cast<size_t>(std::max(count, 0)), groups.size() * 2));
    }
    return std::nullopt;
}

template<typename Id>
bool holds(const std::vector<Id>& ids, Id id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The answers of the user and group databases for one save, each question
// asked of a database once.
class AskedOnce {
public:
    int hasAccount(uid_t uid)
    {
        if (userAccounts()) {
            const auto [at, asked] = accounts_.try_emplace(uid, 0);
            if (asked)
                at->second = userAccounts()(uid);
            return at->second;
        }
        return user(uid).found;
    }

    int memberOf(uid_t uid, gid_t gid)
    {
        if (groupMembership()) {
            const auto [at, asked] = memberships_.try_emplace({uid, gid}, 0);
            if (asked)
                at->second = groupMembership()(uid, gid);
            return at->second;
        }
        // A user id without an account is in no group.
        const User& u = user(uid);
        if (u.found != 1)
            return u.found;
        if (u.primary == gid)
            return 1;
        const auto [list, asked] = groupLists_.try_emplace(uid);
        if (asked)
            list->second = groupListOf(u.name.constData(), u.primary);
        if (!list->second)
            return -1;
        if (holds(*list->second, gid))
            return 1;
        // The list leaves out the groups of a database it could not reach:
        // "not a member" holds only where the group's entry can be read and
        // agrees.
        const Group& g = group(gid);
        if (g.found < 0 || (g.found == 1 && holds(g.members, u.name)))
            return -1;
        return 0;
    }

    int groupHasEntry(gid_t gid)
    {
        if (groupEntries() || groupMembership()) {
            const auto [at, asked] = entries_.try_emplace(gid, 1);
            if (asked && groupEntries())
                at->second = groupEntries()(gid);
            return at->second;
        }
        return group(gid).found;
    }

private:
    struct User {
        int found = -1;
        QByteArray name;
        gid_t primary = 0;
    };
    struct Group {
        int found = -1;
        std::vector<QByteArray> members;
    };

    const User& user(uid_t uid)
    {
        const auto [at, asked] = users_.try_emplace(uid);
        if (asked) {
            struct passwd pw {};
            std::vector<char> buf;
            at->second.found = lookUpUser(uid, &pw, &buf);
            if (at->second.found == 1) {
                at->second.name = QByteArray(pw.pw_name ? pw.pw_name : "");
                at->second.primary = pw.pw_gid;
            }
        }
        return at->second;
    }

    const Group& group(gid_t gid)
    {
        const auto [at, asked] = groups_.try_emplace(gid);
        if (asked) {
            struct group gr {};
            std::vector<char> buf;
            at->second.found = lookUpGroup(gid, &gr, &buf);
            if (at->second.found == 1)
                for (char** member = gr.gr_mem; member && *member; ++member)
                    at->second.members.emplace_back(*member);
        }
        return at->second;
    }

    std::map<uid_t, User> users_;
    std::map<uid_t, std::optional<std::vector<gid_t>>> groupLists_;
    std::map<gid_t, Group> groups_;
    std::map<uid_t, int> accounts_;
    std::map<std::pair<uid_t, gid_t>, int> memberships_;
    std::map<gid_t, int> entries_;
};

// Whether this process is a member of the group gid: 1, 0, or -1 where its
// groups cannot be read.
int savingProcessIsMemberOf(gid_t gid)
{
    if (::getegid() == gid)
        return 1;
    const int count = ::getgroups(0, nullptr);
    if (count < 0)
        return -1;
    std::vector<gid_t> groups(static_cast<size_t>(count) + 1);
    const int got = ::getgroups(static_cast<int>(groups.size()), groups.data());
    if (got < 0)
        return -1;
    groups.resize(static_cast<size_t>(got));
    return holds(groups, gid) ? 1 : 0;
}

// The name of user uid, or its number where it has none.
QString userName(uid_t uid)
{
    struct passwd pw {};
    std::vector<char> buf;
    if (lookUpUser(uid, &pw, &buf) == 1 && pw.pw_name)
        return QString::fromLocal8Bit(pw.pw_name);
    return QString::number(uid);
}

// The name of group gid, or its number where it has none.
QString groupName(gid_t gid)
{
    struct group gr {};
    std::vector<char> buf;
    if (lookUpGroup(gid, &gr, &buf) == 1 && gr.gr_name)
        return QString::fromLocal8Bit(gr.gr_name);
    return QString::number(gid);
}

// The rights (read, write, search) that mode gives the owner, the group and
// everyone else; whether after gives all that before gave.
mode_t ownerRights(mode_t mode) { return (mode >> 6) & 7; }
mode_t groupRights(mode_t mode) { return (mode >> 3) & 7; }
mode_t othersRights(mode_t mode) { return mode & 7; }
bool keepsRights(mode_t after, mode_t before) { return (after & before) == before; }

constexpr mode_t kSearch = 1;

// Whether the user uid may pass every folder of the way (see
// zUserMaySearchFolder): 0 where it may not pass one of them, else -1 where
// one cannot be told (or the way was not looked at), else 1.
int mayPass(uid_t uid, const WayToFolder& way, const std::function<int(gid_t gid)>& memberOf)
{
    if (way.folders.empty())
        return -1;
    int all = 1;
    for (const PathFolder& f : way.folders) {
        const int may = f.known
            ? zUserMaySearchFolder(uid, f.status.owner, f.status.group, f.status.mode, f.acl, memberOf)
            : -1;
        if (may == 0)
            return 0;
        all = std::min(all, may);
    }
    return all;
}

// Whether the former owner of the file, uid owner, has any access to it to
// lose (see whoWouldLoseAccess): not without an account, nor where it
// cannot reach the file; and why, where it may.
struct FormerOwnersReach {
    bool mayLose = true;
    FormerOwnerReach why = FormerOwnerReach::ByItsPath;
    QByteArray place;
};
FormerOwnersReach formerOwnersReach(uid_t owner, const FileWays& ways, const UserFacts& facts)
{
    const int account = facts.hasAccount(owner);
    if (account == 0)
        return {false, FormerOwnerReach::ByItsPath, {}};
    const auto untold = [account](FormerOwnerReach why) {
        return FormerOwnersReach{true, account < 0 ? FormerOwnerReach::UserDatabaseUnread : why, {}};
    };
    if (ways.ways.empty())
        return untold(FormerOwnerReach::PathUntold);
    const auto memberOf = [owner, &facts](gid_t gid) { return facts.memberOf(owner, gid); };
    const int byItsPath = mayPass(owner, ways.ways.front(), memberOf);
    if (byItsPath == 1)
        return untold(FormerOwnerReach::ByItsPath);
    for (auto way = ways.ways.begin() + 1; way != ways.ways.end(); ++way)
        if (mayPass(owner, *way, memberOf) != 0)
            return {true, account < 0 ? FormerOwnerReach::UserDatabaseUnread : FormerOwnerReach::MountedElsewhere,
                    way->place};
    if (byItsPath < 0)
        return untold(FormerOwnerReach::PathUntold);
    if (!ways.mountsKnown)
        return untold(FormerOwnerReach::MountsUnread);
    return {false, FormerOwnerReach::ByItsPath, {}};
}

// The decision that loser would lose access.
SaveAccessDecision lostBy(AccessLoser loser)
{
    SaveAccessDecision decision;
    decision.loser = loser;
    return decision;
}

// The decision of a former owner who would get less than it has: it loses
// access where it may reach the file.
SaveAccessDecision formerOwnerLoses(uid_t owner, const FileWays& ways, const UserFacts& facts)
{
    const FormerOwnersReach reach = formerOwnersReach(owner, ways, facts);
    SaveAccessDecision decision;
    if (reach.mayLose) {
        decision.loser = AccessLoser::FormerOwner;
        decision.reach = reach.why;
        decision.place = reach.place;
    }
    return decision;
}

// whoWouldLoseAccess for a file with an extended access list acl, whose new
// file carries carried (aclForNewOwner).
SaveAccessDecision whoWouldLoseAccessUnderAcl(const AccessAcl& acl, const AccessAcl& carried,
                                              const AccessStatus& old, const AccessStatus& made,
                                              const FileWays& ways, const UserFacts& facts)
{
    if (made.group != old.group && !acl.namesGroup(made.group)
        && !keepsRights(carried.groupObj & carried.mask, acl.other))
        return lostBy(AccessLoser::NewGroup);
    if (made.owner != old.owner) {
        if (old.owner != 0) {
            const AclRights kept = aclRightsOf(carried, old.owner, made.group,
                                               [&old, &facts](gid_t gid) { return facts.memberOf(old.owner, gid); });
            if (!keepsRights(kept.least, acl.userObj))
                if (SaveAccessDecision lost = formerOwnerLoses(old.owner, ways, facts);
                    lost.loser != AccessLoser::Nobody)
                    return lost;
        }
        if (made.owner != 0) {
            const AclRights had = aclRightsOf(acl, made.owner, old.group, facts.saverIsMemberOf);
            if (!keepsRights(carried.userObj, had.most))
                return lostBy(AccessLoser::Saver);
        }
    }
    return {};
}

// whoWouldLoseAccess for a file whose mode says all.
SaveAccessDecision whoWouldLoseAccessByMode(const AccessStatus& old, const AccessStatus& made,
                                            const FileWays& ways, const UserFacts& facts)
{
    const mode_t owner = ownerRights(old.mode);
    const mode_t group = groupRights(old.mode);
    const mode_t others = othersRights(old.mode);
    if (made.group != old.group) {
        // A group without an entry has no members to lose anything.
        if (!keepsRights(others, group) && facts.groupHasEntry(old.group) != 0)
            return lostBy(AccessLoser::OldGroup);
        if (!keepsRights(group, others))
            return lostBy(AccessLoser::NewGroup);
    }
    if (made.owner != old.owner) {
        // The group database is asked only where the answer matters.
        if (old.owner != 0 && !keepsRights(group & others, owner)) {
            const int member = facts.memberOf(old.owner, made.group);
            const mode_t kept = member == 1 ? group : member == 0 ? others : (group & others);
            if (!keepsRights(kept, owner))
                if (SaveAccessDecision lost = formerOwnerLoses(old.owner, ways, facts);
                    lost.loser != AccessLoser::Nobody)
                    return lost;
        }
        if (made.owner != 0 && !keepsRights(owner, group | others)) {
            const int member = facts.saverIsMemberOf(old.group);
            const mode_t had = member == 1 ? group : member == 0 ? others : (group | others);
            if (!keepsRights(owner, had))
                return lostBy(AccessLoser::Saver);
        }
    }
    return {};
}

// The path of name in folder.
QByteArray below(const QByteArray& folder, const QByteArray& name)
{
    return folder.endsWith('/') ? folder + name : folder + '/' + name;
}

// Whether the path (absolute, without "." or "..") is at or below root;
// what follows root in it in *rest (empty where it is root).
bool isAtOrBelow(const QByteArray& path, const QByteArray& root, QByteArray* rest)
{
    if (root == "/") {
        *rest = path.mid(1);
        return path.startsWith('/');
    }
    if (path == root) {
        rest->clear();
        return true;
    }
    if (path.startsWith(root) && path.at(root.size()) == '/') {
        *rest = path.mid(root.size() + 1);
        return true;
    }
    return false;
}

// A path as the mount table writes it: a space, tab, newline and backslash
// as \ and three octal digits.
QByteArray unescapeMountPath(const QByteArray& field)
{
    QByteArray path;
    for (qsizetype i = 0; i < field.size(); ++i) {
        const char c = field.at(i);
        if (c == '\\' && i + 3 < field.size()) {
            const QByteArray digits = field.mid(i + 1, 3);
            bool ok = digits.size() == 3;
            for (const char d : digits)
                ok = ok && d >= '0' && d <= '7';
            if (ok) {
                path += char(digits.toInt(nullptr, 8));
                i += 3;
                continue;
            }
        }
        path += c;
    }
    return path;
}

// A line of the mount table: its id, its file system's device, the folder
// of the file system it shows (root) and where it shows it.
struct MountEntry {
    int id = 0;
    QByteArray device;
    QByteArray root;
    QByteArray mountPoint;
};

std::optional<std::vector<MountEntry>> parseMountTable(const QByteArray& mountinfo)
{
    std::vector<MountEntry> entries;
    for (const QByteArray& line : mountinfo.split('\n')) {
        if (line.isEmpty())
            continue;
        // id, parent id, major:minor, root, mount point, ...
        const QList<QByteArray> fields = line.split(' ');
        if (fields.size() < 5)
            return std::nullopt;
        MountEntry e;
        bool ok = false;
        e.id = fields[0].toInt(&ok);
        if (!ok || !fields[2].contains(':'))
            return std::nullopt;
        e.device = fields[2];
        e.root = unescapeMountPath(fields[3]);
        e.mountPoint = unescapeMountPath(fields[4]);
        // A root that is no folder (a namespace's file, "net:[...]") shows
        // no folder of another file system.
        if (e.root.startsWith('/'))
            entries.push_back(std::move(e));
    }
    return entries;
}

// The folders a walk of the path (absolute, real) passes, looked at by
// their names, the root first; the last counts only where it is the folder
// st (its device and inode).
std::vector<PathFolder> foldersOnPath(const QByteArray& path, const struct stat& st)
{
    std::vector<PathFolder> folders;
    QByteArray at = "/";
    const QList<QByteArray> names = path.split('/');
    qsizetype next = 0;
    for (;;) {
        PathFolder f;
        struct stat here {};
        f.known = ::stat(at.constData(), &here) == 0 && S_ISDIR(here.st_mode) && readAccessAcl(at, &f.acl);
        f.status = accessStatusOf(here);
        while (next < names.size() && names[next].isEmpty())
            ++next;
        const bool last = next == names.size();
        if (last)
            f.known = f.known && here.st_dev == st.st_dev && here.st_ino == st.st_ino;
        folders.push_back(std::move(f));
        if (last)
            return folders;
        at = below(at, names[next++]);
    }
}

} // namespace

void setGroupMembership(GroupMembership memberOf) { groupMembership() = std::move(memberOf); }

void setUserAccounts(UserAccount hasAccount) { userAccounts() = std::move(hasAccount); }

void setGroupEntries(GroupEntry hasEntry) { groupEntries() = std::move(hasEntry); }

void setNameServiceCalls(NameServiceCalls calls) { nameServiceCalls() = std::move(calls); }

void setMountTableReader(MountTableReader read) { mountTableReader() = std::move(read); }

UserFacts systemUserFacts()
{
    const auto asked = std::make_shared<AskedOnce>();
    return {
        [asked](uid_t uid, gid_t gid) { return asked->memberOf(uid, gid); },
        [asked](uid_t uid) { return asked->hasAccount(uid); },
        savingProcessIsMemberOf,
        [asked](gid_t gid) { return asked->groupHasEntry(gid); },
    };
}

AccessStatus accessStatusOf(const struct stat& st) { return {st.st_uid, st.st_gid, st.st_mode}; }

int zUserMaySearchFolder(uid_t uid, uid_t folderOwner, gid_t folderGroup, mode_t folderMode,
                         const QByteArray& folderAcl, const std::function<int(gid_t gid)>& memberOf)
{
    if (uid == 0 || uid == folderOwner)
        return 1;
    // A folder without an extended list is judged by its mode, as a list of
    // the mode's three entries.
    AccessAcl acl;
    acl.userObj = ownerRights(folderMode);
    acl.groupObj = groupRights(folderMode);
    acl.other = othersRights(folderMode);
    if (!folderAcl.isEmpty()) {
        AccessAcl parsed;
        if (!parseAccessAcl(folderAcl, &parsed))
            return -1;
        if (parsed.extended())
            acl = std::move(parsed);
    }
    // Where the folder's group may do what everyone else may, its members
    // are not asked for.
    if (!acl.extended() && (acl.groupObj & kSearch) == (acl.other & kSearch))
        return (acl.other & kSearch) ? 1 : 0;
    const AclRights rights = aclRightsOf(acl, uid, folderGroup, memberOf);
    return (rights.least & kSearch) ? 1 : (rights.most & kSearch) ? -1 : 0;
}

std::optional<std::vector<QByteArray>> zPlacesMountedAgain(const QByteArray& mountinfo, int mountId,
                                                           const QByteArray& path)
{
    const std::optional<std::vector<MountEntry>> table = parseMountTable(mountinfo);
    if (!table)
        return std::nullopt;
    const auto own = std::find_if(table->begin(), table->end(), [mountId](const MountEntry& e) { return e.id == mountId; });
    QByteArray rest;
    if (own == table->end() || !isAtOrBelow(path, own->mountPoint, &rest))
        return std::nullopt;
    // The folder within its file system.
    const QByteArray inFileSystem = rest.isEmpty() ? own->root : below(own->root, rest);
    std::vector<QByteArray> places;
    for (const MountEntry& e : *table) {
        if (e.id == mountId || e.device != own->device || !isAtOrBelow(inFileSystem, e.root, &rest))
            continue;
        const QByteArray place = rest.isEmpty() ? e.mountPoint : below(e.mountPoint, rest);
        if (place != path && std::find(places.begin(), places.end(), place) == places.end())
            places.push_back(place);
    }
    return places;
}

SaveAccessDecision whoWouldLoseAccess(const AccessStatus& old, const AccessStatus& made,
                                      const std::optional<AccessAcl>& list, const FileWays& ways,
                                      const UserFacts& facts)
{
    if (made.owner == old.owner && made.group == old.group)
        return {};
    if (!list)
        return lostBy(made.group != old.group ? AccessLoser::OldGroup
                      : old.owner != 0    ? AccessLoser::FormerOwner
                                          : AccessLoser::Saver);
    if (list->extended()) {
        AccessAcl carried = aclForNewOwner(*list, old.owner, old.group, made.owner, made.group);
        SaveAccessDecision decision = whoWouldLoseAccessUnderAcl(*list, carried, old, made, ways, facts);
        decision.newList = std::move(carried);
        return decision;
    }
    return whoWouldLoseAccessByMode(old, made, ways, facts);
}

QString accessLossExplanation(const QString& path, const SaveAccessDecision& decision, const AccessStatus& old,
                              const AccessStatus& made)
{
    const QFileInfo file(path);
    const QString where = QLatin1Char('\'') + file.fileName() + QStringLiteral("' in '")
        + QDir::toNativeSeparators(file.absolutePath()) + QStringLiteral("' belongs to the ");
    // Each name is looked up where the text needs it, once.
    const auto notMember = [&old] {
        return QStringLiteral("group '") + groupName(old.group)
            + QStringLiteral("', of which you are not a member: saved by you, it would ");
    };
    const QString former = decision.loser == AccessLoser::OldGroup || decision.loser == AccessLoser::NewGroup
        ? QString()
        : QLatin1Char('\'') + userName(old.owner) + QLatin1Char('\'');
    const QString owner = QStringLiteral("user ") + former + QStringLiteral(": saved by you, it would become yours, and ");
    switch (decision.loser) {
    case AccessLoser::OldGroup:
        return where + notMember() + QStringLiteral("no longer be open to that group. Nothing was saved.");
    case AccessLoser::NewGroup:
        return where + notMember() + QStringLiteral("pass to the group '") + groupName(made.group)
            + QStringLiteral("', whose members would lose the access it gives everyone else. Nothing was saved.");
    case AccessLoser::FormerOwner:
        switch (decision.reach) {
        case FormerOwnerReach::ByItsPath:
            break;
        case FormerOwnerReach::MountedElsewhere:
            return where + owner + QStringLiteral("though ") + former
                + QStringLiteral(" cannot reach it by its folder's path, that folder is also mounted at '")
                + QDir::toNativeSeparators(QFile::decodeName(decision.place)) + QStringLiteral("', where ")
                + former + QStringLiteral(" may reach it and would lose access to it. Nothing was saved.");
        case FormerOwnerReach::UserDatabaseUnread:
            return where + owner + QStringLiteral("whether ") + former
                + QStringLiteral(" would lose access to it cannot be told, as the user database cannot be read. "
                                 "Nothing was saved.");
        case FormerOwnerReach::PathUntold:
            return where + owner + QStringLiteral("whether ") + former
                + QStringLiteral(" may pass every folder on the way to it cannot be told, so ") + former
                + QStringLiteral(" may lose access to it. Nothing was saved.");
        case FormerOwnerReach::MountsUnread:
            return where + owner + QStringLiteral("though ") + former
                + QStringLiteral(" cannot reach it by its folder's path, the mount table cannot be read to rule out "
                                 "another way to that folder, so ")
                + former + QStringLiteral(" may lose access to it. Nothing was saved.");
        }
        return where + owner + former + QStringLiteral(" would lose access to it. Nothing was saved.");
    case AccessLoser::Saver:
    case AccessLoser::Nobody:
        break;
    }
    return where + owner
        + QStringLiteral("its mode gives its owner less than it gives you now, so you would lose access to it. "
                         "Nothing was saved.");
}

bool keepOwnerAndGroup(int fd, const struct stat& old, struct stat* made)
{
    if (made->st_uid == old.st_uid && made->st_gid == old.st_gid)
        return true;
    // EINVAL: an id this process cannot name (outside its user namespace).
    const auto refused = [] { return errno == EPERM || errno == EINVAL; };
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (!refused())
            return false;
        if (made->st_uid != old.st_uid && made->st_gid != old.st_gid
            && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && !refused())
            return false;
    }
    return ::fstat(fd, made) == 0;
}

FileWays waysToFolder(int dirFd, const QByteArray& dir)
{
    FileWays ways;
    struct stat st {};
    char* real = ::fstat(dirFd, &st) == 0 ? ::realpath(dir.constData(), nullptr) : nullptr;
    if (!real)
        return ways;
    const QByteArray path(real);
    std::free(real);
    ways.ways.push_back({path, foldersOnPath(path, st)});
    // The mount of the folder, and the mount table that may show it again.
    struct statx sx {};
    if (::statx(dirFd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID))
        return ways;
    const std::optional<QByteArray> mountinfo = mountTableReader() ? mountTableReader()() : readOwnMountTable();
    if (!mountinfo)
        return ways;
    const std::optional<std::vector<QByteArray>> places
        = zPlacesMountedAgain(*mountinfo, static_cast<int>(sx.stx_mnt_id), path);
    if (!places)
        return ways;
    ways.mountsKnown = true;
    for (const QByteArray& place : *places)
        ways.ways.push_back({place, foldersOnPath(place, st)});
    return ways;
}

} // namespace korvath
