#include "saveaccess.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// What rights (read 4, write 2, run 1) let a user do, as the set of the
// seven requests the kernel would grant (bit want-1 for each want from 1 to
// 7): a group entry grants a request that it holds whole, so that two
// entries of read and of write grant no request of both.
using Requests = uint8_t;
Requests requestsOf(mode_t rights)
{
    Requests granted = 0;
    for (mode_t want = 1; want <= 7; ++want)
        if ((rights & want) == want)
            granted |= Requests(1u << (want - 1));
    return granted;
}

// The rights of a set of requests, all together.
mode_t rightsOf(Requests requests)
{
    mode_t rights = 0;
    for (mode_t want = 1; want <= 7; ++want)
        if (requests & (1u << (want - 1)))
            rights |= want;
    return rights;
}

// The group-class entries of a list by group (the owning group's entry among
// its group's), each as the rights it gives within the mask.
using GroupRights = std::map<gid_t, Requests>;
GroupRights groupRights(const AccessAcl& acl, gid_t owningGroup, mode_t mask)
{
    GroupRights groups;
    groups[owningGroup] |= requestsOf(acl.groupObj & mask);
    for (const auto& [id, rights] : acl.groups)
        groups[static_cast<gid_t>(id)] |= requestsOf(rights & mask);
    return groups;
}

// Where the members of some group of the new file would get other rights
// than from the old one: a refusal for the new group, or nothing. Each group
// with members is judged alone (its members in no other group of either
// file), and each pair: a member of two groups gets what both give. A
// group with entries in one file and none in the other gives its members,
// where it is alone, everyone else's rights in the other (so those of its
// entries are everyone else's); in a pair with a group that has entries in
// both, everyone else's rights count in one file and not in the other.
struct GroupVerdict {
    bool same = true;
    gid_t group = 0;   // whose members alone would get other rights
    bool pair = false;
    gid_t alsoIn = 0;  // in a pair: with this group
    Requests had = 0;
    Requests has = 0;
};
GroupVerdict judgeGroups(const GroupRights& before, const GroupRights& after, mode_t other,
                         const std::function<bool(gid_t)>& hasMembers)
{
    const Requests others = requestsOf(other);
    std::vector<gid_t> moved;
    std::vector<gid_t> both;
    std::vector<gid_t> all;
    for (const auto* side : {&before, &after})
        for (const auto& [gid, rights] : *side)
            if (!holds(all, gid))
                all.push_back(gid);
    for (const gid_t gid : all) {
        const auto had = before.find(gid);
        const auto has = after.find(gid);
        const bool inBoth = had != before.end() && has != after.end();
        const Requests a = had != before.end() ? had->second : others;
        const Requests b = has != after.end() ? has->second : others;
        // Whether a group has members is asked only where it matters.
        if (inBoth && a == b) {
            both.push_back(gid);
            continue;
        }
        if (!hasMembers(gid))
            continue;
        if (a != b)
            return {false, gid, false, 0, a, b};
        moved.push_back(gid);
    }
    if (moved.empty())
        return {};
    for (const gid_t gid : both) {
        const Requests a = before.at(gid);
        if ((others & ~a) != 0 && hasMembers(gid)) {
            // The members of both: everyone else's count where the moved
            // group has entries.
            const gid_t m = moved.front();
            const bool inAfter = after.count(m) != 0;
            return {false, m, true, gid, inAfter ? a : Requests(a | others), inAfter ? Requests(a | others) : a};
        }
    }
    return {};
}

// The rights the user uid gets from the list (the kernel's reading of it)
// where it is not the owner: its first named entry, else its groups'
// entries together, else everyone else's; memberOf answers 1, 0, or -1
// where that cannot be told. Nothing where an answer that matters cannot be
// told.
std::optional<Requests> requestsOfUser(const AccessAcl& acl, uid_t uid, gid_t owningGroup, mode_t mask,
                                       const std::function<int(gid_t)>& memberOf)
{
    for (const auto& [id, rights] : acl.users)
        if (id == uid)
            return requestsOf(rights & mask);
    Requests got = 0;
    bool matched = false;
    for (const auto& [gid, rights] : groupRights(acl, owningGroup, mask)) {
        const int member = memberOf(gid);
        if (member < 0)
            return std::nullopt;
        if (member == 1) {
            matched = true;
            got |= rights;
        }
    }
    return matched ? got : requestsOf(acl.other);
}

// The decision that the loser's rights would change from had to has.
SaveAccessDecision changedFor(AccessLoser loser, AccessLossCause cause, Requests had, Requests has)
{
    SaveAccessDecision decision;
    decision.loser = loser;
    decision.cause = cause;
    decision.lost = rightsOf(had) & ~rightsOf(has);
    decision.gained = rightsOf(has) & ~rightsOf(had);
    // Requests of two rights that no one entry held: all of them.
    if (decision.lost == 0 && decision.gained == 0) {
        decision.lost = (had & ~has) ? rightsOf(had) : 0;
        decision.gained = (has & ~had) ? rightsOf(has) : 0;
    }
    return decision;
}

// The new file of the owner and group of made in place of the old one, whose
// list the kernel reads as had: see whoWouldLoseAccess.
SaveAccessDecision judgeNewOwner(const AccessAcl& had, const AccessStatus& old, const AccessStatus& made,
                                 const UserFacts& facts, ListsApplied lists)
{
    const uid_t formerOwner = old.owner;
    const uid_t newOwner = made.owner;
    const gid_t oldGroup = old.group;
    const gid_t newGroup = made.group;
    const bool ownerChanges = newOwner != formerOwner;
    const bool groupChanges = newGroup != oldGroup;
    const AccessLossCause byMode = lists == ListsApplied::Fuse ? AccessLossCause::FuseMode
                                                               : AccessLossCause::NoAccessLists;
    // What each group-class entry gives: its rights within the mask.
    const mode_t mask = had.hasMask ? had.mask : 7;
    std::map<gid_t, int> members;
    const auto hasMembers = [&](gid_t gid) {
        const auto [at, asked] = members.try_emplace(gid, 1);
        if (asked)
            at->second = facts.groupHasEntry(gid) != 0;
        return at->second == 1;
    };

    AccessAcl made_ = had;
    made_.hasMask = false;
    made_.mask = 7;
    // The owner's entry: the owner's rights, and for a new owner whatever it
    // had (by a named entry, or its groups, untold ones counted in).
    if (ownerChanges) {
        std::erase_if(made_.users, [&](const auto& e) { return e.first == newOwner || e.first == formerOwner; });
        if (newOwner != 0) {
            // Untold memberships both ways: in each such group, or none.
            for (const int untold : {0, 1}) {
                const auto saverIn = [&](gid_t gid) {
                    const int member = facts.saverIsMemberOf(gid);
                    return member < 0 ? untold : member;
                };
                made_.userObj |= rightsOf(*requestsOfUser(had, newOwner, oldGroup, mask, saverIn));
            }
        }
    }
    // Each entry as the rights it gives: a named one's within the mask.
    for (auto& e : made_.users)
        e.second &= mask;
    for (auto& e : made_.groups)
        e.second &= mask;
    made_.groupObj &= mask;
    if (groupChanges) {
        const auto named = std::find_if(made_.groups.begin(), made_.groups.end(),
                                        [&](const auto& e) { return e.first == newGroup; });
        if (named != made_.groups.end()) {
            made_.groupObj = named->second;
            made_.groups.erase(named);
        } else {
            // Its members had everyone else's rights, or (where it has none
            // but the saver) the group's, as the mode had them.
            made_.groupObj = hasMembers(newGroup) ? had.other : made_.groupObj;
        }
    }
    const GroupRights before = groupRights(had, oldGroup, mask);
    GroupVerdict groups = judgeGroups(before, groupRights(made_, newGroup, 7), had.other, hasMembers);
    if (!groups.same && groupChanges && hasMembers(oldGroup) && lists == ListsApplied::Yes) {
        // The old group named with the rights it gave.
        AccessAcl named = made_;
        named.groups.emplace_back(oldGroup, had.groupObj & mask);
        groups = judgeGroups(before, groupRights(named, newGroup, 7), had.other, hasMembers);
        if (groups.same)
            made_ = std::move(named);
    }
    if (!groups.same) {
        SaveAccessDecision refusal;
        if (groups.pair || groups.group != oldGroup) {
            refusal = changedFor(AccessLoser::NewGroup, lists == ListsApplied::Yes ? AccessLossCause::Rights : byMode,
                                 groups.had, groups.has);
            refusal.alsoIn = groups.pair ? groups.alsoIn : groups.group;
        } else {
            refusal = changedFor(AccessLoser::OldGroup, byMode, groups.had, groups.has);
        }
        return refusal;
    }
    // The former owner (but root, who needs nothing, and a user id without
    // an account) named where the rest of the file would not give it the
    // owner's rights.
    if (ownerChanges && formerOwner != 0) {
        const int account = facts.hasAccount(formerOwner);
        if (account != 0) {
            const auto formerIn = [&](gid_t gid) { return facts.memberOf(formerOwner, gid); };
            std::optional<Requests> has = requestsOfUser(made_, formerOwner, newGroup, 7, formerIn);
            const Requests owner = requestsOf(had.userObj);
            // By the mode alone, untold memberships leave the new group's
            // rights and everyone else's: where both are the owner's, it
            // keeps them.
            if (!has && !made_.extended() && requestsOf(made_.groupObj) == owner && requestsOf(made_.other) == owner)
                has = owner;
            if (!has || *has != owner) {
                if (lists != ListsApplied::Yes) {
                    const Requests inGroup = requestsOf(made_.groupObj);
                    const Requests worst = has ? *has : inGroup != owner ? inGroup : requestsOf(made_.other);
                    SaveAccessDecision refusal = changedFor(
                        AccessLoser::FormerOwner, account < 0 ? AccessLossCause::AccountUntold : byMode, owner, worst);
                    refusal.surely = has && account > 0;
                    return refusal;
                }
                made_.users.emplace_back(formerOwner, had.userObj);
            }
        }
    }
    SaveAccessDecision decision;
    // The mask: the mode's group bits as they were, widened for what the
    // entries give; each entry keeps what it gave (a carried one as it was
    // written, where the mask lets through no more of it).
    const bool extended = !made_.users.empty() || !made_.groups.empty();
    if (extended) {
        mode_t newMask = (had.hasMask ? had.mask : had.groupObj) | made_.groupObj;
        for (const auto& [id, rights] : made_.users)
            newMask |= rights;
        for (const auto& [id, rights] : made_.groups)
            newMask |= rights;
        // A mask that gives nothing would have the kernel look at no entry:
        // every entry gives nothing, and one of everyone else's rights keeps
        // that.
        if (newMask == 0)
            newMask = had.other;
        const auto restore = [&](auto& entries, const auto& written) {
            for (auto& e : entries)
                for (const auto& w : written)
                    if (w.first == e.first && (w.second & mask) == e.second && (w.second & newMask) == e.second) {
                        e.second = w.second;
                        break;
                    }
        };
        restore(made_.users, had.users);
        restore(made_.groups, had.groups);
        made_.hasMask = true;
        made_.mask = newMask;
        decision.newList = made_;
    }
    decision.mode = (old.mode & 07000) | made_.userObj << 6 | (extended ? made_.mask : made_.groupObj) << 3
        | made_.other;
    return decision;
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

SaveAccessDecision refusedFor(AccessLossCause cause, int entries, int errnum)
{
    SaveAccessDecision decision;
    decision.cause = cause;
    decision.listEntries = entries;
    decision.listErrno = errnum;
    return decision;
}

SaveAccessDecision whoWouldLoseAccess(const AccessStatus& old, const AccessStatus& made,
                                      const std::optional<AccessAcl>& list, const UserFacts& facts,
                                      ListsApplied lists)
{
    if (made.owner == old.owner && made.group == old.group)
        return {};
    if (!list)
        return refusedFor(AccessLossCause::ListUnread);
    // A file without a list of its own gives what its mode gives, as the
    // list of its three entries.
    if (lists != ListsApplied::Yes && list->extended() && !(list->hasMask && list->mask == 0))
        return refusedFor(AccessLossCause::ListNotCarried);
    const AccessAcl had = list->extended() ? aclAsTheKernelReadsIt(*list) : aclOfMode(old.mode);
    SaveAccessDecision decision = judgeNewOwner(had, old, made, facts, lists);
    // Would a member of the old group (who keeps it) save?
    if (decision.refused() && made.group != old.group && made.owner != 0)
        decision.memberWouldSave = !judgeNewOwner(had, old, {made.owner, old.group, made.mode}, facts, lists).refused();
    return decision;
}

QString accessLossExplanation(const QString& path, const SaveAccessDecision& decision, const AccessStatus& old,
                              const AccessStatus& made, uid_t saver)
{
    const QFileInfo file(path);
    const QString where = QLatin1Char('\'') + file.fileName() + QStringLiteral("' in '")
        + QDir::toNativeSeparators(file.absolutePath()) + QLatin1Char('\'');
    const auto quoted = [](const QString& name) { return QLatin1Char('\'') + name + QLatin1Char('\''); };
    const QString oldGroup = quoted(groupName(old.group));
    const QString newGroup = quoted(groupName(made.group));
    const bool ownerChanges = made.owner != old.owner;
    const bool groupChanges = made.group != old.group;
    // Whose the file is, and what the save would make of it. The saver is
    // never named: an owner who saves is told of its own file.
    const QString former = quoted(userName(old.owner));
    QString text = where;
    if (old.owner != saver)
        text += QStringLiteral(" belongs to the user ") + former;
    else
        text += QStringLiteral(" is yours");
    if (groupChanges)
        text += (old.owner != saver ? QStringLiteral(" and the group ") : QStringLiteral(", of the group ")) + oldGroup
            + QStringLiteral(", of which you are not a member");
    QString saved;
    if (ownerChanges && groupChanges)
        saved = QStringLiteral(": saved by you, it would become yours, of the group ") + newGroup;
    else if (ownerChanges)
        saved = QStringLiteral(": saved by you, it would become yours");
    else if (groupChanges)
        saved = QStringLiteral(": saved by you, it would pass to the group ") + newGroup;
    const QString why = decision.cause == AccessLossCause::FuseMode
        ? QStringLiteral("the file system there is run by a program (FUSE) that may apply the permission bits alone, "
                         "so that no access list could keep it")
        : QStringLiteral("the file system there keeps no access lists by which that could be kept");
    const auto change = [&](const QString& who) {
        const QString would = decision.surely ? QStringLiteral(" would ") : QStringLiteral(" may ");
        QString what;
        if (decision.lost)
            what += QStringLiteral("lose ") + rightsText(decision.lost);
        if (decision.gained)
            what += (what.isEmpty() ? QString() : QStringLiteral(" and ")) + QStringLiteral("gain ")
                + rightsText(decision.gained);
        return who + would + what;
    };
    switch (decision.cause) {
    case AccessLossCause::ListUnread:
        text += saved + QStringLiteral(", and its access list, which says what it gives each user, cannot be read to "
                                       "give it to the new file.");
        break;
    case AccessLossCause::ListNotCarried:
        text += saved + QStringLiteral(", and its access list, which names other users or groups, could not be "
                                       "carried: the file system there is run by a program (FUSE) that may not "
                                       "apply access lists.");
        break;
    case AccessLossCause::Unnameable:
        text = where
            + QStringLiteral(" has an owner or group, or an access list naming users or groups, that cannot be "
                             "named where this program runs (a sandbox, such as a container, that shows only some "
                             "users and groups): the new file could not be given them, and other users' rights "
                             "could change.");
        break;
    case AccessLossCause::ListTooBig:
        text += saved + QStringLiteral(", and the access list that keeps every other user's rights would need ")
            + QString::number(decision.listEntries)
            + QStringLiteral(" entries, more than the file system there can hold for a file.");
        break;
    case AccessLossCause::ListRefused:
        text += saved + QStringLiteral(", and the file system there refused the access list that keeps every other "
                                       "user's rights (")
            + QString::fromLocal8Bit(std::strerror(decision.listErrno)) + QStringLiteral(").");
        break;
    case AccessLossCause::AccountUntold:
        text += saved + QStringLiteral(", and ") + change(former) + QStringLiteral(": ") + why
            + QStringLiteral(", and whether ") + former
            + QStringLiteral(" has an account cannot be told, as the user database cannot be read.");
        break;
    default:
        text += saved + QStringLiteral(", and ");
        if (decision.loser == AccessLoser::FormerOwner)
            text += change(former) + QStringLiteral(", as ") + why + QLatin1Char('.');
        else if (decision.loser == AccessLoser::OldGroup)
            text += change(QStringLiteral("the members of ") + oldGroup) + QStringLiteral(", as ") + why
                + QLatin1Char('.');
        else if (decision.alsoIn == made.group)
            text += change(QStringLiteral("the members of ") + newGroup) + QStringLiteral(", as ") + why
                + QLatin1Char('.');
        else
            text += change(QStringLiteral("the members of ") + newGroup + QStringLiteral(" who are also in ")
                               + quoted(groupName(decision.alsoIn)))
                + QStringLiteral(", which the file gives everyone else but not the members of ")
                + quoted(groupName(decision.alsoIn)) + QLatin1Char('.');
        break;
    }
    text += QStringLiteral(" Nothing was written; the file is as it was. To keep your work, write it into a folder "
                           "of your own: a unit by choosing New Database in the File menu, making a database there "
                           "and saving the unit in it; a record sheet by printing it to a file there");
    if (decision.memberWouldSave)
        text += QStringLiteral(", or ask an administrator to make you a member of ") + oldGroup;
    return text + QLatin1Char('.');
}

namespace {

// Whether id, as this process reads it, is the overflow id (in the file
// overflowPath) that its user namespace does not map (mapPath): an id of
// the system that cannot be named here.
bool unnameable(uint32_t id, const char* overflowPath, const char* mapPath)
{
    const auto read = [](const char* path) {
        QFile f(QString::fromLatin1(path));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    bool ok = false;
    const uint32_t overflow = read(overflowPath).trimmed().toUInt(&ok);
    if (!ok || id != overflow)
        return false;
    // Each line: the first id inside, the first outside, how many.
    for (const QByteArray& line : read(mapPath).split('\n')) {
        const QList<QByteArray> f = line.simplified().split(' ');
        if (f.size() == 3 && id >= f[0].toULongLong() && id - f[0].toULongLong() < f[2].toULongLong())
            return false;
    }
    return true;
}

} // namespace

bool ownerUnnameable(uid_t owner)
{
    return unnameable(owner, "/proc/sys/kernel/overflowuid", "/proc/self/uid_map");
}

bool groupUnnameable(gid_t group)
{
    return unnameable(group, "/proc/sys/kernel/overflowgid", "/proc/self/gid_map");
}

bool keepOwnerAndGroup(int fd, const struct stat& old, struct stat* made)
{
    if (made->st_uid == old.st_uid && made->st_gid == old.st_gid)
        return true;
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
        if (errno != EPERM)
            return false;
        if (made->st_uid != old.st_uid && made->st_gid != old.st_gid
            && ::fchown(fd, static_cast<uid_t>(-1), old.st_gid) != 0 && errno != EPERM)
            return false;
    }
    return ::fstat(fd, made) == 0;
}

} // namespace korvath
