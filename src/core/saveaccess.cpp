#include "saveaccess.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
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

// Whether after gives all the rights (read 4, write 2, run 1) that before
// gave.
bool keepsRights(mode_t after, mode_t before) { return (after & before) == before; }

// The decision that loser would lose the rights lost, for the cause.
SaveAccessDecision lostBy(AccessLoser loser, mode_t lost, AccessLossCause cause = AccessLossCause::Rights)
{
    SaveAccessDecision decision;
    decision.loser = loser;
    decision.lost = lost;
    decision.cause = cause;
    return decision;
}

// The saver, who becomes the owner, gets the owner's entry (userObj) of the
// file whose list is acl (owning group oldGroup): no less than it may have
// now.
SaveAccessDecision saverKeeps(const AccessAcl& acl, const AccessStatus& old, const AccessStatus& made,
                              const UserFacts& facts, AccessLossCause cause)
{
    if (made.owner == old.owner || made.owner == 0)
        return {};
    // The database is asked only where the answer matters.
    if (keepsRights(acl.userObj, acl.groupObj | acl.other) && acl.users.empty() && acl.groups.empty())
        return {};
    const AclRights had = aclRightsOf(acl, made.owner, old.group, facts.saverIsMemberOf);
    if (!keepsRights(acl.userObj, had.most))
        return lostBy(AccessLoser::Saver, had.most & ~acl.userObj, cause);
    return {};
}

// whoWouldLoseAccess where the file system takes no access lists: the mode
// alone goes over.
SaveAccessDecision whoWouldLoseAccessByMode(const AccessStatus& old, const AccessStatus& made,
                                            const UserFacts& facts)
{
    constexpr AccessLossCause kNoLists = AccessLossCause::NoAccessLists;
    const AccessAcl byMode = aclOfMode(old.mode);
    const mode_t owner = byMode.userObj;
    const mode_t group = byMode.groupObj;
    const mode_t others = byMode.other;
    if (made.group != old.group) {
        // A group without an entry has no members to lose anything.
        if (!keepsRights(others, group) && facts.groupHasEntry(old.group) != 0)
            return lostBy(AccessLoser::OldGroup, group & ~others, kNoLists);
        if (!keepsRights(group, others))
            return lostBy(AccessLoser::NewGroup, others & ~group, kNoLists);
    }
    if (made.owner != old.owner && old.owner != 0 && !keepsRights(group & others, owner)) {
        const int member = facts.memberOf(old.owner, made.group);
        const mode_t kept = member == 1 ? group : member == 0 ? others : (group & others);
        if (!keepsRights(kept, owner)) {
            // A user id without an account has nothing to lose.
            if (const int account = facts.hasAccount(old.owner); account != 0) {
                SaveAccessDecision lost = lostBy(AccessLoser::FormerOwner, owner & ~kept,
                                                 account < 0 ? AccessLossCause::AccountUntold : kNoLists);
                lost.formerOwnerInGroup = member;
                return lost;
            }
        }
    }
    return saverKeeps(byMode, old, made, facts, kNoLists);
}

// "the right to read it", "the rights to read and write it".
QString rightsText(mode_t rights)
{
    QStringList words;
    for (const auto& [bit, word] : {std::pair{mode_t(4), "read"}, std::pair{mode_t(2), "write"},
                                    std::pair{mode_t(1), "run"}})
        if (rights & bit)
            words << QString::fromLatin1(word);
    if (words.isEmpty())
        return QStringLiteral("access to it");
    const QString last = words.takeLast();
    const QString before = words.isEmpty()
        ? QStringLiteral("the right to ")
        : QStringLiteral("the rights to ") + words.join(QStringLiteral(", ")) + QStringLiteral(" and ");
    return before + last + QStringLiteral(" it");
}

} // namespace

void setGroupMembership(GroupMembership memberOf) { groupMembership() = std::move(memberOf); }

void setUserAccounts(UserAccount hasAccount) { userAccounts() = std::move(hasAccount); }

void setGroupEntries(GroupEntry hasEntry) { groupEntries() = std::move(hasEntry); }

void setNameServiceCalls(NameServiceCalls calls) { nameServiceCalls() = std::move(calls); }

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

SaveAccessDecision whoWouldLoseAccess(const AccessStatus& old, const AccessStatus& made,
                                      const std::optional<AccessAcl>& list, const UserFacts& facts, bool listsTaken)
{
    if (made.owner == old.owner && made.group == old.group)
        return {};
    if (!list)
        return lostBy(made.group != old.group ? AccessLoser::OldGroup
                      : old.owner != 0    ? AccessLoser::FormerOwner
                                          : AccessLoser::Saver,
                      0, AccessLossCause::ListUnread);
    if (!listsTaken)
        return whoWouldLoseAccessByMode(old, made, facts);
    // A file without a list of its own gives what its mode gives, as the
    // list of its three entries.
    const AccessAcl had = list->extended() ? aclAsTheKernelReadsIt(*list) : aclOfMode(old.mode);
    std::optional<AccessAcl> carried = aclForNewOwner(had, old.owner, old.group, made.owner, made.group);
    // A group the database has no entry for has no members to be in the
    // new group too (asked only here).
    bool oldGroupHasMembers = true;
    if (!carried && facts.groupHasEntry(old.group) == 0) {
        oldGroupHasMembers = false;
        carried = aclForNewOwner(had, old.owner, old.group, made.owner, made.group, false);
    }
    if (!carried)
        return lostBy(AccessLoser::NewGroup, othersBeyondGroups(had, old.group, oldGroupHasMembers));
    SaveAccessDecision decision = saverKeeps(had, old, made, facts, AccessLossCause::Rights);
    if (decision.loser == AccessLoser::Nobody)
        decision.newList = std::move(carried);
    return decision;
}

QString accessLossExplanation(const QString& path, const SaveAccessDecision& decision, const AccessStatus& old,
                              const AccessStatus& made)
{
    const QFileInfo file(path);
    const QString where = QLatin1Char('\'') + file.fileName() + QStringLiteral("' in '")
        + QDir::toNativeSeparators(file.absolutePath()) + QStringLiteral("' belongs to the ");
    const QString saveAs = QStringLiteral(" Nothing was saved. To keep your changes, save them with Save As into a "
                                          "file of your own, or ask ");
    const QString noLists = QStringLiteral(", as the file system there keeps no access lists by which ");
    const QString unread = QStringLiteral(", and its access list, which says what it gives each user, cannot be read to "
                                          "give it to the new file.");
    // Each name is looked up where the text needs it, once.
    if (decision.loser == AccessLoser::OldGroup || decision.loser == AccessLoser::NewGroup) {
        const QString oldGroup = QLatin1Char('\'') + groupName(old.group) + QLatin1Char('\'');
        const QString newGroup = QLatin1Char('\'') + groupName(made.group) + QLatin1Char('\'');
        QString text = where + QStringLiteral("group ") + oldGroup
            + QStringLiteral(", of which you are not a member: saved by you, it would pass to the group ") + newGroup;
        if (decision.cause == AccessLossCause::ListUnread)
            text += unread;
        else if (decision.loser == AccessLoser::OldGroup)
            text += QStringLiteral(", and the members of ") + oldGroup + QStringLiteral(" would lose ")
                + rightsText(decision.lost) + noLists + QStringLiteral("they could keep it.");
        else
            text += QStringLiteral(", whose members would lose ") + rightsText(decision.lost)
                + (decision.cause == AccessLossCause::NoAccessLists
                       ? QStringLiteral(", which it gives everyone else now") + noLists
                           + QStringLiteral("they could keep it.")
                       : QStringLiteral(", which it gives everyone else but not each of its groups."));
        text += saveAs + QStringLiteral("an administrator to make you a member of ") + oldGroup;
        if (decision.loser == AccessLoser::NewGroup)
            text += QStringLiteral(", or ask '") + userName(old.owner) + QStringLiteral("' or an administrator to give ")
                + (decision.cause == AccessLossCause::NoAccessLists ? QStringLiteral("its group")
                                                                    : QStringLiteral("its groups"))
                + QStringLiteral(" the rights it gives everyone else");
        return text + QLatin1Char('.');
    }
    const QString former = QLatin1Char('\'') + userName(old.owner) + QLatin1Char('\'');
    QString text = where + QStringLiteral("user ") + former
        + QStringLiteral(": saved by you, it would become yours");
    if (decision.cause == AccessLossCause::ListUnread) {
        text += unread;
    } else if (decision.loser == AccessLoser::FormerOwner) {
        if (decision.cause == AccessLossCause::AccountUntold)
            text += QStringLiteral(", and ") + former + QStringLiteral(" may lose ") + rightsText(decision.lost)
                + QStringLiteral(": the file system there keeps no access lists by which ") + former
                + QStringLiteral(" could keep it, and whether ") + former
                + QStringLiteral(" has an account cannot be told, as the user database cannot be read.");
        else
            text += QStringLiteral(", and ") + former + QStringLiteral(" would lose ") + rightsText(decision.lost)
                + noLists + former + QStringLiteral(" could keep it.");
    } else {
        text += QStringLiteral(", and you would lose ") + rightsText(decision.lost)
            + QStringLiteral(", as it gives its owner less than it gives you now.");
    }
    text += saveAs + former + QStringLiteral(" or an administrator to give the file to you");
    if (decision.loser == AccessLoser::FormerOwner && decision.formerOwnerInGroup == 1)
        text += QStringLiteral(" or to give its group the rights its owner has");
    return text + QLatin1Char('.');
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

} // namespace korvath
