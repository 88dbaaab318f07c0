#include "saveaccess.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <grp.h>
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

// Looks the user uid up in the user database: 1 with *pw filled in (its
// texts in *buf), 0 where the database answers that there is no such user,
// -1 where it cannot be read (an error is never taken for "no such user").
int lookUpUser(uid_t uid, struct passwd* pw, std::vector<char>* buf)
{
    buf->resize(4096);
    struct passwd* found = nullptr;
    int looked;
    while ((looked = ::getpwuid_r(uid, pw, buf->data(), buf->size(), &found)) == ERANGE && buf->size() < (1u << 20))
        buf->resize(buf->size() * 2);
    if (looked != 0)
        return -1;
    return found ? 1 : 0;
}

// The user database's answer for setUserAccounts.
int systemUserAccount(uid_t uid)
{
    struct passwd pw {};
    std::vector<char> buf;
    return lookUpUser(uid, &pw, &buf);
}

int hasAccount(uid_t uid) { return userAccounts() ? userAccounts()(uid) : systemUserAccount(uid); }

// The group database's answer for setGroupMembership: the user's primary
// group and the groups that list it. A uid without an entry is in no group.
int systemGroupMembership(uid_t uid, gid_t gid)
{
    struct passwd pw {};
    std::vector<char> buf;
    const int found = lookUpUser(uid, &pw, &buf);
    if (found != 1)
        return found;
    if (pw.pw_gid == gid)
        return 1;
    std::vector<gid_t> groups(64);
    for (int attempt = 0; attempt < 8; ++attempt) {
        int count = static_cast<int>(groups.size());
        if (::getgrouplist(pw.pw_name, pw.pw_gid, groups.data(), &count) >= 0) {
            groups.resize(static_cast<size_t>(count));
            return std::find(groups.begin(), groups.end(), gid) != groups.end() ? 1 : 0;
        }
        // Too small: count holds the number needed.
        groups.resize(std::max(static_cast<size_t>(count), groups.size() * 2));
    }
    return -1;
}

int isMemberOf(uid_t uid, gid_t gid)
{
    return groupMembership() ? groupMembership()(uid, gid) : systemGroupMembership(uid, gid);
}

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
    return std::find(groups.begin(), groups.end(), gid) != groups.end() ? 1 : 0;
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
    std::vector<char> buf(4096);
    struct group gr {};
    struct group* found = nullptr;
    if (::getgrgid_r(gid, &gr, buf.data(), buf.size(), &found) == 0 && found && found->gr_name)
        return QString::fromLocal8Bit(found->gr_name);
    return QString::number(gid);
}

// The rights (read, write, search) that mode gives the owner, the group and
// everyone else; whether after gives all that before gave.
mode_t ownerRights(mode_t mode) { return (mode >> 6) & 7; }
mode_t groupRights(mode_t mode) { return (mode >> 3) & 7; }
mode_t othersRights(mode_t mode) { return mode & 7; }
bool keepsRights(mode_t after, mode_t before) { return (after & before) == before; }

// Whether the former owner of the file, uid owner, has any access to it to
// lose (see whoWouldLoseAccess): not without an account, nor without the
// right to search the folder that holds the file.
bool formerOwnerHasAccessToLose(uid_t owner, const HoldingFolder& folder, const UserFacts& facts)
{
    if (facts.hasAccount(owner) == 0)
        return false;
    if (!folder.known)
        return true;
    return zUserMaySearchFolder(owner, folder.status.owner, folder.status.group, folder.status.mode, folder.acl,
                                [owner, &facts](gid_t gid) { return facts.memberOf(owner, gid); })
        != 0;
}

// whoWouldLoseAccess for a file with an extended access list acl, whose new
// file carries carried (aclForNewOwner).
AccessLoser whoWouldLoseAccessUnderAcl(const AccessAcl& acl, const AccessAcl& carried, const AccessStatus& old,
                                       const AccessStatus& made, const HoldingFolder& folder, const UserFacts& facts)
{
    if (made.group != old.group && !acl.namesGroup(made.group)
        && !keepsRights(carried.groupObj & carried.mask, acl.other))
        return AccessLoser::NewGroup;
    if (made.owner != old.owner) {
        if (old.owner != 0) {
            const AclRights kept = aclRightsOf(carried, old.owner, made.group,
                                               [&old, &facts](gid_t gid) { return facts.memberOf(old.owner, gid); });
            if (!keepsRights(kept.least, acl.userObj) && formerOwnerHasAccessToLose(old.owner, folder, facts))
                return AccessLoser::FormerOwner;
        }
        if (made.owner != 0) {
            const AclRights had = aclRightsOf(acl, made.owner, old.group, facts.saverIsMemberOf);
            if (!keepsRights(carried.userObj, had.most))
                return AccessLoser::Saver;
        }
    }
    return AccessLoser::Nobody;
}

// whoWouldLoseAccess for a file whose mode says all.
AccessLoser whoWouldLoseAccessByMode(const AccessStatus& old, const AccessStatus& made, const HoldingFolder& folder,
                                     const UserFacts& facts)
{
    const mode_t owner = ownerRights(old.mode);
    const mode_t group = groupRights(old.mode);
    const mode_t others = othersRights(old.mode);
    if (made.group != old.group) {
        if (!keepsRights(others, group))
            return AccessLoser::OldGroup;
        if (!keepsRights(group, others))
            return AccessLoser::NewGroup;
    }
    if (made.owner != old.owner) {
        // The group database is asked only where the answer matters.
        if (old.owner != 0 && !keepsRights(group & others, owner)) {
            const int member = facts.memberOf(old.owner, made.group);
            const mode_t kept = member == 1 ? group : member == 0 ? others : (group & others);
            if (!keepsRights(kept, owner) && formerOwnerHasAccessToLose(old.owner, folder, facts))
                return AccessLoser::FormerOwner;
        }
        if (made.owner != 0 && !keepsRights(owner, group | others)) {
            const int member = facts.saverIsMemberOf(old.group);
            const mode_t had = member == 1 ? group : member == 0 ? others : (group | others);
            if (!keepsRights(owner, had))
                return AccessLoser::Saver;
        }
    }
    return AccessLoser::Nobody;
}

} // namespace

void setGroupMembership(GroupMembership memberOf) { groupMembership() = std::move(memberOf); }

void setUserAccounts(UserAccount hasAccount) { userAccounts() = std::move(hasAccount); }

UserFacts systemUserFacts() { return {isMemberOf, hasAccount, savingProcessIsMemberOf}; }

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
    constexpr mode_t kSearch = 1;
    const AclRights rights = aclRightsOf(acl, uid, folderGroup, memberOf);
    return (rights.least & kSearch) ? 1 : (rights.most & kSearch) ? -1 : 0;
}

SaveAccessDecision whoWouldLoseAccess(const AccessStatus& old, const AccessStatus& made,
                                      const std::optional<AccessAcl>& list, const HoldingFolder& folder,
                                      const UserFacts& facts)
{
    if (made.owner == old.owner && made.group == old.group)
        return {};
    if (!list)
        return {made.group != old.group ? AccessLoser::OldGroup
                    : old.owner != 0    ? AccessLoser::FormerOwner
                                        : AccessLoser::Saver,
                {}};
    if (list->extended()) {
        AccessAcl carried = aclForNewOwner(*list, old.owner, old.group, made.owner, made.group);
        const AccessLoser loser = whoWouldLoseAccessUnderAcl(*list, carried, old, made, folder, facts);
        return {loser, std::move(carried)};
    }
    return {whoWouldLoseAccessByMode(old, made, folder, facts), {}};
}

QString accessLossExplanation(const QString& path, AccessLoser loser, const AccessStatus& old,
                              const AccessStatus& made)
{
    const QFileInfo file(path);
    const QString where = QLatin1Char('\'') + file.fileName() + QStringLiteral("' in '")
        + QDir::toNativeSeparators(file.absolutePath()) + QStringLiteral("' belongs to the ");
    const QString notMember = QStringLiteral("group '") + groupName(old.group)
        + QStringLiteral("', of which you are not a member: saved by you, it would ");
    const QString owner = QStringLiteral("user '") + userName(old.owner)
        + QStringLiteral("': saved by you, it would become yours, and ");
    switch (loser) {
    case AccessLoser::OldGroup:
        return where + notMember + QStringLiteral("no longer be open to that group. Nothing was saved.");
    case AccessLoser::NewGroup:
        return where + notMember + QStringLiteral("pass to the group '") + groupName(made.group)
            + QStringLiteral("', whose members would lose the access it gives everyone else. Nothing was saved.");
    case AccessLoser::FormerOwner:
        return where + owner + QLatin1Char('\'') + userName(old.owner)
            + QStringLiteral("' would lose access to it. Nothing was saved.");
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

HoldingFolder holdingFolder(int dirFd, const QByteArray& dir)
{
    HoldingFolder folder;
    struct stat st {};
    struct stat named {};
    folder.known = ::fstat(dirFd, &st) == 0 && readAccessAcl(dir, &folder.acl)
        && ::stat(dir.constData(), &named) == 0 && named.st_dev == st.st_dev && named.st_ino == st.st_ino;
    folder.status = accessStatusOf(st);
    return folder;
}

} // namespace korvath
