#include "saveaccess.h"

#include "mounttable.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <grp.h>
#include <map>
#include <memory>
#include <pwd.h>
#include <utility>
#include <vector>
#include <sys/stat.h>
#include <sys/sysmacros.h>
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
        if (f.absent)
            return 0;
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
    const WayToFolder* way = nullptr;
};
FormerOwnersReach formerOwnersReach(uid_t owner, FileWaysLookup& ways, const UserFacts& facts)
{
    const int account = facts.hasAccount(owner);
    if (account == 0)
        return {false, FormerOwnerReach::ByItsPath, nullptr};
    const auto untold = [account](FormerOwnerReach why) {
        return FormerOwnersReach{true, account < 0 ? FormerOwnerReach::UserDatabaseUnread : why, nullptr};
    };
    const WayToFolder* path = ways.way(0);
    if (!path)
        return untold(FormerOwnerReach::PathUntold);
    const auto memberOf = [owner, &facts](gid_t gid) { return facts.memberOf(owner, gid); };
    const int byItsPath = mayPass(owner, *path, memberOf);
    if (byItsPath == 1)
        return untold(FormerOwnerReach::ByItsPath);
    // The other ways are looked at one after the other, until one the former
    // owner may pass.
    for (size_t i = 1; const WayToFolder* way = ways.way(i); ++i)
        if (mayPass(owner, *way, memberOf) != 0)
            return {true,
                    account < 0  ? FormerOwnerReach::UserDatabaseUnread
                    : way->untold ? FormerOwnerReach::MountUntold
                                  : FormerOwnerReach::MountedElsewhere,
                    way};
    if (byItsPath < 0)
        return untold(FormerOwnerReach::PathUntold);
    if (!ways.mountsKnown())
        return untold(ways.tooManyWays() ? FormerOwnerReach::MountsTooMany : FormerOwnerReach::MountsUnread);
    return {false, FormerOwnerReach::ByItsPath, nullptr};
}

// The ways of FileWays, all looked at already.
class GivenWays final : public FileWaysLookup {
public:
    explicit GivenWays(const FileWays& ways) : ways_(ways) {}
    const WayToFolder* way(size_t i) override { return i < ways_.ways.size() ? &ways_.ways[i] : nullptr; }
    bool mountsKnown() override { return ways_.mountsKnown; }
    bool tooManyWays() override { return ways_.tooManyWays; }

private:
    const FileWays& ways_;
};

// The decision that loser would lose access.
SaveAccessDecision lostBy(AccessLoser loser)
{
    SaveAccessDecision decision;
    decision.loser = loser;
    return decision;
}

// The decision of a former owner who would get less than it has: it loses
// access where it may reach the file.
SaveAccessDecision formerOwnerLoses(uid_t owner, FileWaysLookup& ways, const UserFacts& facts)
{
    const FormerOwnersReach reach = formerOwnersReach(owner, ways, facts);
    SaveAccessDecision decision;
    if (reach.mayLose) {
        decision.loser = AccessLoser::FormerOwner;
        decision.reach = reach.why;
        if (reach.way) {
            decision.place = reach.way->place;
            decision.mountType = reach.way->mountType;
            decision.mountPoint = reach.way->mountPoint;
        }
    }
    return decision;
}

// whoWouldLoseAccess for a file with an extended access list acl, whose new
// file carries carried (aclForNewOwner).
SaveAccessDecision whoWouldLoseAccessUnderAcl(const AccessAcl& acl, const AccessAcl& carried,
                                              const AccessStatus& old, const AccessStatus& made,
                                              FileWaysLookup& ways, const UserFacts& facts)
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
                                            FileWaysLookup& ways, const UserFacts& facts)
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

// The folder above the path (absolute, clean); "/" above "/".
QByteArray parentOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? QByteArray("/") : path.left(slash);
}

// The path of rest below folder (rest empty: the folder itself).
QByteArray joined(const QByteArray& folder, const QByteArray& rest)
{
    return rest.isEmpty() ? folder : below(folder, rest);
}

// The places found in a mount table, each once (see zPlacesMountedAgain).
//
// The walk goes over folders of file systems (a device and a path within
// its file system), each reached once whatever mounts led to it: from each,
// the places that show it (the mounts of its file system whose root holds
// it), the folders of overlays whose layer holds it, and (for a folder of
// an overlay or a file server) the folders its files are shown from; from
// each place, the folders of file servers whose source holds it. An overlay
// reads its layers within their own file system (what is mounted on a
// layer's folder is not shown through the overlay, only the folder below),
// so a layer is the folder of a file system its path leads to; a file
// server reads its source by path, mounts and all, so its source holds the
// places below it, and each folder it shows is the one it shows of its
// source, however many of its mounts led to it: a folder of a file server
// is known by what its source shows there, so that mirrors shown in each
// other are each walked once. So the walk grows with the table and the
// folders that show the files, not with the orderings of the mounts.
class PlacesFound {
public:
    PlacesFound(std::vector<MountEntry> table, const QByteArray& path) : table_(std::move(table)), start_(path)
    {
        for (size_t i = 0; i < table_.size(); ++i) {
            const MountEntry& e = table_[i];
            byDevice_[e.device].push_back(i);
            // A later mount at the same place is the one on top.
            atMountPoint_[e.mountPoint].push_back(i);
            // The mount that tells what its file system shows.
            if (const auto fs = fileSystem_.constFind(e.device);
                fs == fileSystem_.cend() || (table_[*fs].kind == MountKind::OwnFileSystem && e.kind != MountKind::OwnFileSystem))
                fileSystem_.insert(e.device, i);
            if (e.sourceUntold)
                untoldMirrors_.push_back(i);
        }
        for (size_t i = 0; i < table_.size(); ++i) {
            const MountEntry& e = table_[i];
            for (const QByteArray& source : e.sources) {
                if (!source.startsWith('/'))
                    byRelativeSource_[source.mid(source.lastIndexOf('/') + 1)].push_back({i, source});
                else if (e.kind == MountKind::FileServer)
                    bySource_[source].push_back(i);
                else if (const std::optional<Folder> layer = layerAt(source, i))
                    layersOn_[layer->device].push_back({i, layer->path});
            }
        }
        // Each folder and place is walked once; mounts that show each other
        // through a file server's source may yet lead on to longer paths
        // (until PATH_MAX): past this many the walk tells nothing.
        limit_ = 64 * table_.size() + 4096;
    }

    // The places found from path, in the mount of index mount: false where
    // the walk reached its limit.
    bool findFrom(const QByteArray& path, size_t mount)
    {
        // A mirror whose source the table does not name may show the folder
        // anywhere in it: its mount point is a way whose file server decides
        // the rest.
        for (const size_t i : untoldMirrors_)
            if (i != mount)
                addPlace(table_[i].mountPoint, i, Via{i}, true);
        QByteArray rest;
        isAtOrBelow(path, table_[mount].mountPoint, &rest);
        addFolder(table_[mount].device, joined(table_[mount].root, rest), Via{});
        for (size_t next = 0; next < queue_.size(); ++next) {
            if (walked > limit_)
                return false;
            // Taken by value: the queue grows as it is walked.
            const Item item = queue_[next];
            walkFrom(item);
        }
        return walked <= limit_;
    }

    std::vector<PlaceMountedAgain> places;
    size_t walked = 0;

private:
    static constexpr size_t kNone = size_t(-1);
    // The mount of another file system through which a folder shows the
    // files (kNone: it is of their own file system).
    struct Via {
        size_t mount = kNone;
    };
    struct Folder {
        QByteArray device;
        QByteArray path;
    };
    struct Item {
        QByteArray device;
        QByteArray path; // within its file system
        Via via;
    };

    // The mount that shows the place (its innermost mount point, but the
    // mount of index besides), or kNone.
    size_t mountOf(const QByteArray& place, size_t besides = kNone) const
    {
        for (QByteArray at = place;; at = parentOf(at)) {
            if (const auto i = atMountPoint_.constFind(at); i != atMountPoint_.cend())
                for (auto top = i->rbegin(); top != i->rend(); ++top)
                    if (*top != besides)
                        return *top;
            if (at == "/")
                return kNone;
        }
    }

    // The folder of a file system that the path leads to, by the mounts of
    // the table but the mount of index besides; nothing where no mount
    // shows it.
    std::optional<Folder> folderAt(const QByteArray& path, size_t besides = kNone) const
    {
        const size_t i = mountOf(path, besides);
        QByteArray rest;
        if (i == kNone || !isAtOrBelow(path, table_[i].mountPoint, &rest))
            return std::nullopt;
        return Folder{table_[i].device, joined(table_[i].root, rest)};
    }

    // The folder of a file system that the layer (path) of the overlay of
    // index overlay is: the one its path led to before the overlay was
    // mounted over it (so not one of the overlay's own); nothing where no
    // other mount of the table shows it (a container's root overlay, whose
    // layers lie outside what its namespace shows).
    std::optional<Folder> layerAt(const QByteArray& path, size_t overlay) const
    {
        std::optional<Folder> layer = folderAt(path, overlay);
        if (layer && layer->device == table_[overlay].device)
            return std::nullopt;
        return layer;
    }

    // The folder of a file server's file system known by what its source
    // shows there: its source's path with the file servers' mounts on it
    // taken back to their own sources, as far as each names one source.
    QByteArray shownBy(const MountEntry& server, const QByteArray& path) const
    {
        if (server.sources.size() != 1)
            return {};
        QByteArray shown = joined(server.sources.front(), path.mid(1));
        for (size_t step = 0; step < table_.size(); ++step) {
            const size_t i = mountOf(shown);
            QByteArray rest;
            if (i == kNone || table_[i].kind != MountKind::FileServer || table_[i].sources.size() != 1
                || !isAtOrBelow(shown, table_[i].mountPoint, &rest))
                break;
            const QByteArray inServer = joined(table_[i].root, rest);
            const QByteArray next = joined(table_[i].sources.front(), inServer.mid(1));
            if (next == shown)
                break;
            shown = next;
        }
        return shown;
    }

    // Adds the folder path of the file system of device, reached through via,
    // to be walked from, where it was not reached before.
    void addFolder(const QByteArray& device, const QByteArray& path, Via via)
    {
        if (path.size() >= PATH_MAX)
            return;
        QByteArray key = device + '\n' + path;
        if (const auto fs = fileSystem_.constFind(device);
            fs != fileSystem_.cend() && table_[*fs].kind == MountKind::FileServer) {
            const QByteArray shown = shownBy(table_[*fs], path);
            if (!shown.isEmpty())
                key = device + "\nshows\n" + shown;
        }
        if (seenFolders_.contains(key))
            return;
        seenFolders_.insert(key);
        ++walked;
        queue_.push_back({device, path, via});
    }

    // Adds the place (in the mount of index mount, kNone where it is to be
    // found; untold: one that may show the folder's files where the table
    // does not tell; so is one given by a relative path), and walks on from
    // it to the file servers whose source holds it.
    void addPlace(const QByteArray& place, size_t mount, Via via, bool untold = false)
    {
        if (place.size() >= PATH_MAX || seenPlaces_.contains(place))
            return;
        seenPlaces_.insert(place);
        ++walked;
        untold = untold || !place.startsWith('/');
        if (place != start_) {
            PlaceMountedAgain found{place, {}, {}, {}, std::nullopt, untold};
            if (via.mount != kNone) {
                found.mountType = table_[via.mount].type;
                found.mountPoint = table_[via.mount].mountPoint;
            }
            if (mount == kNone && place.startsWith('/'))
                mount = mountOf(place);
            if (mount != kNone && table_[mount].kind == MountKind::FileServer) {
                found.serverDecidesFrom = table_[mount].mountPoint;
                found.onlyUser = table_[mount].onlyUser;
            }
            places.push_back(std::move(found));
        }
        if (untold)
            return;
        // The mounts that show a folder on the place's path: a file server
        // whose source it is, an overlay whose layer it is given as a
        // relative path (as from a working folder above it).
        for (QByteArray at = place;; at = parentOf(at)) {
            QByteArray inside;
            isAtOrBelow(place, at, &inside);
            for (const size_t i : listed(bySource_, at)) {
                // A server shows itself only deeper into itself.
                QByteArray deeper;
                if (!isAtOrBelow(place, table_[i].mountPoint, &deeper))
                    addFolder(table_[i].device, joined("/", inside), Via{i});
            }
            const QByteArray last = at.mid(at.lastIndexOf('/') + 1);
            for (const auto& [i, relative] : listed(byRelativeSource_, last))
                if (at.endsWith('/' + relative))
                    addFolder(table_[i].device, joined("/", inside), Via{i});
            if (at == "/")
                break;
        }
    }

    // What index lists for key, without a copy; nothing where it lists none.
    template<typename T>
    static const std::vector<T>& listed(const QHash<QByteArray, std::vector<T>>& index, const QByteArray& key)
    {
        static const std::vector<T> none;
        const auto at = index.constFind(key);
        return at == index.cend() ? none : *at;
    }

    void walkFrom(const Item& item)
    {
        // The places that show the folder: the mounts of its file system
        // whose root holds it.
        for (const size_t i : listed(byDevice_, item.device)) {
            QByteArray rest;
            if (isAtOrBelow(item.path, table_[i].root, &rest))
                addPlace(joined(table_[i].mountPoint, rest), i, item.via);
        }
        // The overlays whose layer holds the folder.
        for (const auto& [i, layer] : listed(layersOn_, item.device)) {
            QByteArray rest;
            if (isAtOrBelow(item.path, layer, &rest))
                addFolder(table_[i].device, joined("/", rest), Via{i});
        }
        // The folders whose files the folder's file system shows.
        const auto fs = fileSystem_.constFind(item.device);
        if (fs == fileSystem_.cend())
            return;
        const size_t own = *fs;
        const MountEntry& e = table_[own];
        // A folder reached through its own file system's mount shows the
        // files it was reached from, not those of the mount's other
        // folders.
        if (e.kind == MountKind::OwnFileSystem
            || (item.via.mount != kNone && table_[item.via.mount].device == item.device))
            return;
        // A folder in a mirror whose source the table does not name shows
        // the files of a folder it cannot tell: a way that cannot be looked
        // at.
        if (e.sourceUntold) {
            addPlace(QByteArray(), kNone, Via{own}, true);
            return;
        }
        const QByteArray rest = item.path.mid(1);
        for (const QByteArray& source : e.sources) {
            const QByteArray shown = joined(source, rest);
            if (!source.startsWith('/')) {
                addPlace(shown, kNone, Via{own}, true);
            } else if (e.kind == MountKind::FileServer) {
                // Read by path: the place, and the folder it leads to.
                if (const std::optional<Folder> f = folderAt(shown))
                    addFolder(f->device, f->path, Via{own});
                else
                    addPlace(shown, kNone, Via{own});
            } else if (const std::optional<Folder> layer = layerAt(source, own)) {
                addFolder(layer->device, joined(layer->path, rest), Via{own});
            } else {
                addPlace(shown, kNone, Via{own});
            }
        }
    }

    std::vector<MountEntry> table_;
    QByteArray start_;
    QHash<QByteArray, std::vector<size_t>> byDevice_;
    QHash<QByteArray, std::vector<size_t>> atMountPoint_;
    QHash<QByteArray, size_t> fileSystem_;
    QHash<QByteArray, std::vector<size_t>> bySource_;
    QHash<QByteArray, std::vector<std::pair<size_t, QByteArray>>> byRelativeSource_;
    QHash<QByteArray, std::vector<std::pair<size_t, QByteArray>>> layersOn_;
    QSet<QByteArray> seenFolders_;
    QSet<QByteArray> seenPlaces_;
    std::vector<Item> queue_;
    std::vector<size_t> untoldMirrors_;
    size_t limit_ = 0;
};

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

std::optional<std::vector<PlaceMountedAgain>> zPlacesMountedAgain(const QByteArray& mountinfo, int mountId,
                                                                  const QByteArray& path, MountWalk* walk,
                                                                  const FolderLooker& look)
{
    std::optional<std::vector<MountEntry>> table = zParseMountTable(mountinfo);
    if (!table)
        return std::nullopt;
    if (look)
        zCheckMountSources(&*table, look);
    const auto own = std::find_if(table->begin(), table->end(), [mountId](const MountEntry& e) { return e.id == mountId; });
    QByteArray rest;
    if (own == table->end() || !isAtOrBelow(path, own->mountPoint, &rest))
        return std::nullopt;
    const size_t at = size_t(own - table->begin());
    PlacesFound found(std::move(*table), path);
    const bool ended = found.findFrom(path, at);
    if (walk)
        *walk = {found.walked, !ended};
    if (!ended)
        return std::nullopt;
    return std::move(found.places);
}

SaveAccessDecision whoWouldLoseAccess(const AccessStatus& old, const AccessStatus& made,
                                      const std::optional<AccessAcl>& list, const FileWays& ways,
                                      const UserFacts& facts)
{
    GivenWays given(ways);
    return whoWouldLoseAccess(old, made, list, given, facts);
}

SaveAccessDecision whoWouldLoseAccess(const AccessStatus& old, const AccessStatus& made,
                                      const std::optional<AccessAcl>& list, FileWaysLookup& ways,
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
            if (!decision.mountType.isEmpty())
                return where + owner + QStringLiteral("though ") + former
                    + QStringLiteral(" cannot reach it by its folder's path, that folder's files are also at '")
                    + QDir::toNativeSeparators(QFile::decodeName(decision.place)) + QStringLiteral("', through the '")
                    + QString::fromLocal8Bit(decision.mountType) + QStringLiteral("' mount at '")
                    + QDir::toNativeSeparators(QFile::decodeName(decision.mountPoint)) + QStringLiteral("', where ")
                    + former + QStringLiteral(" may reach it and would lose access to it. Nothing was saved.");
            return where + owner + QStringLiteral("though ") + former
                + QStringLiteral(" cannot reach it by its folder's path, that folder is also mounted at '")
                + QDir::toNativeSeparators(QFile::decodeName(decision.place)) + QStringLiteral("', where ")
                + former + QStringLiteral(" may reach it and would lose access to it. Nothing was saved.");
        case FormerOwnerReach::MountUntold:
            return where + owner + QStringLiteral("though ") + former
                + QStringLiteral(" cannot reach it by its folder's path, the mount table does not tell which folder the '")
                + QString::fromLocal8Bit(decision.mountType) + QStringLiteral("' mount at '")
                + QDir::toNativeSeparators(QFile::decodeName(decision.mountPoint)) + QStringLiteral("' shows, so ")
                + former + QStringLiteral(" may reach it by another way and may lose access to it. Nothing was saved.");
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
        case FormerOwnerReach::MountsTooMany:
            return where + owner + QStringLiteral("though ") + former
                + QStringLiteral(" cannot reach it by its folder's path, the mounts that show that folder again are "
                                 "more than are followed to rule out another way to it, so ")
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

FolderWays::FolderWays(int dirFd, QByteArray dir) : dirFd_(dirFd), dir_(std::move(dir)) {}

const FolderWays::Looked& FolderWays::lookAt(const QByteArray& at)
{
    const auto known = looked_.constFind(at);
    if (known != looked_.cend())
        return *known;
    Looked l;
    struct stat here {};
    const bool found = ::stat(at.constData(), &here) == 0;
    l.found = found;
    l.folder = found && S_ISDIR(here.st_mode);
    l.dev = here.st_dev;
    l.ino = here.st_ino;
    l.told.known = l.folder && readAccessAcl(at, &l.told.acl);
    l.told.absent = found ? !l.folder : errno == ENOENT || errno == ENOTDIR;
    l.told.status = accessStatusOf(here);
    return *looked_.insert(at, std::move(l));
}

std::vector<PathFolder> FolderWays::foldersOn(const QByteArray& place, const PlaceMountedAgain* through)
{
    // A place given by a relative path cannot be looked at.
    if (!place.startsWith('/'))
        return {PathFolder{}};
    std::vector<PathFolder> folders;
    QByteArray at = "/";
    const QList<QByteArray> names = place.split('/');
    qsizetype next = 0;
    QByteArray rest;
    // Below a folder that could not be looked at, nothing can; below one
    // that is absent, nothing is there.
    bool blind = false;
    bool absent = false;
    for (;;) {
        while (next < names.size() && names[next].isEmpty())
            ++next;
        const bool last = next == names.size();
        if (through && !through->serverDecidesFrom.isEmpty() && isAtOrBelow(at, through->serverDecidesFrom, &rest)) {
            // The file server decides: not looked at, but where only one user
            // may enter its mount, nobody else passes it.
            PathFolder f;
            if (through->onlyUser && rest.isEmpty())
                f = {true, {*through->onlyUser, gid_t(-1), S_IFDIR | 0700}, {}};
            folders.push_back(std::move(f));
        } else if (blind) {
            folders.push_back(PathFolder{false, {}, {}, absent});
        } else {
            const Looked& l = lookAt(at);
            blind = !l.folder;
            absent = l.told.absent;
            PathFolder f = l.told;
            // The folder itself, or (through another file system) a folder.
            if (last && (!through || through->mountType.isEmpty()))
                f.known = f.known && l.dev == dev_ && l.ino == ino_;
            folders.push_back(std::move(f));
        }
        if (last)
            return folders;
        at = below(at, names[next++]);
    }
}

const WayToFolder* FolderWays::way(size_t i)
{
    if (!pathLooked_) {
        pathLooked_ = true;
        struct stat st {};
        char* real = ::fstat(dirFd_, &st) == 0 ? ::realpath(dir_.constData(), nullptr) : nullptr;
        if (!real)
            return nullptr;
        dev_ = st.st_dev;
        ino_ = st.st_ino;
        const QByteArray path(real);
        std::free(real);
        ways_.push_back({path, foldersOn(path, nullptr), {}, {}});
    }
    if (ways_.empty())
        return nullptr;
    if (i > 0 && !tableRead_) {
        tableRead_ = true;
        // The mount of the folder, and the mount table that may show it again.
        struct statx sx {};
        if (::statx(dirFd_, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) != 0 || !(sx.stx_mask & STATX_MNT_ID))
            return nullptr;
        const std::optional<QByteArray> mountinfo = mountTableReader() ? mountTableReader()() : zReadOwnMountTable();
        if (!mountinfo)
            return nullptr;
        // A source the table names is looked at as the folders of a way are.
        const auto look = [this](const QByteArray& at, bool cached) {
            FolderLook f;
            if (cached) {
                struct statx sx {};
                if (::statx(AT_FDCWD, at.constData(), AT_STATX_DONT_SYNC, STATX_TYPE | STATX_INO, &sx) == 0
                    && (sx.stx_mask & STATX_INO) && S_ISDIR(sx.stx_mode))
                    f = {FolderLook::Folder, makedev(sx.stx_dev_major, sx.stx_dev_minor), sx.stx_ino};
                return f;
            }
            const Looked& l = lookAt(at);
            f.what = l.folder        ? FolderLook::Folder
                : l.told.absent     ? FolderLook::Absent
                : l.found           ? FolderLook::NoFolder
                                    : FolderLook::Unknown;
            f.dev = l.dev;
            f.ino = l.ino;
            return f;
        };
        MountWalk walk;
        std::optional<std::vector<PlaceMountedAgain>> places
            = zPlacesMountedAgain(*mountinfo, static_cast<int>(sx.stx_mnt_id), ways_.front().place, &walk, look);
        if (!places) {
            tooManyWays_ = walk.limitReached;
            return nullptr;
        }
        mountsKnown_ = true;
        places_ = std::move(*places);
    }
    while (ways_.size() <= i && ways_.size() <= places_.size()) {
        const PlaceMountedAgain& p = places_[ways_.size() - 1];
        ways_.push_back({p.place, foldersOn(p.place, &p), p.mountType, p.mountPoint, p.untold});
    }
    return i < ways_.size() ? &ways_[i] : nullptr;
}

bool FolderWays::mountsKnown() { return mountsKnown_; }

bool FolderWays::tooManyWays() { return tooManyWays_; }

FolderWays waysToFolder(int dirFd, const QByteArray& dir) { return FolderWays(dirFd, dir); }

} // namespace korvath
