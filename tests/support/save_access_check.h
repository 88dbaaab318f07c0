#pragma once
// The rule a save's access decision keeps, checked against the model of the
// kernel's check (kernel_access.h) over a world of users: a save that goes
// on gives every user but the saver exactly what the replaced file gave
// them (the saver, who becomes the owner and may change the file's rights
// at will, no less); a save that is refused could not keep that by any
// file of the new owner and group (by the mode alone where the file system
// takes no lists), and names the class and the rights truly. Shared by the
// property test and the fuzz target.
#include "core/accesslist.h"
#include "core/saveaccess.h"
#include "kernel_access.h"

#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

namespace korvath::test {

// One save on values: the two files' status (the new file has the old
// one's mode), the replaced file's raw list (empty: none), whether the file
// system takes lists, and the world's facts about the former owner (its
// groups, whether it has an account: 1, 0, -1 where that cannot be told,
// and the groups whose membership the database cannot tell), the saver's
// groups (and those it cannot tell), and the groups that have no entry (so
// nobody is in them).
struct SaveCase {
    AccessStatus old;
    AccessStatus made;
    QByteArray list;
    bool listsTaken = true;
    std::vector<uint32_t> formerGroups;
    int formerAccount = 1;
    std::vector<uint32_t> formerUntold;
    std::vector<uint32_t> saverGroups;
    std::vector<uint32_t> saverUntold;
    std::vector<uint32_t> deleted;
};

inline bool listed(const std::vector<uint32_t>& ids, uint32_t id)
{
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// The facts the decision is given: the world's, but -1 where the database
// cannot tell. Each question counted in *asked, where given.
inline UserFacts factsOf(const SaveCase& c, int* asked = nullptr)
{
    const auto count = [asked] {
        if (asked)
            ++*asked;
    };
    return {
        [c, count](uid_t uid, gid_t gid) {
            count();
            if (uid != c.old.owner || c.formerAccount < 0 || listed(c.formerUntold, gid))
                return -1;
            if (c.formerAccount == 0)
                return 0;
            return listed(c.formerGroups, gid) ? 1 : 0;
        },
        [c, count](uid_t uid) {
            count();
            return uid == c.old.owner ? c.formerAccount : -1;
        },
        [c](gid_t gid) {
            if (listed(c.saverUntold, gid))
                return -1;
            return listed(c.saverGroups, gid) ? 1 : 0;
        },
        [c, count](gid_t gid) {
            count();
            return listed(c.deleted, gid) ? 0 : 1;
        },
    };
}

// The users of the world: the former owner (with an account) and the saver
// with their groups, and the other users (each user the list names, and one
// it does not) in every combination of the groups that matter (the two
// files' groups, those the list names, and one it does not), but none in a
// group without an entry. Root is left out: it loses nothing.
inline std::vector<ModelUser> worldOf(const SaveCase& c)
{
    std::vector<uint32_t> groups = {c.old.group, c.made.group};
    std::vector<uint32_t> uids;
    for (const ModelEntry& e : modelEntries(c.list)) {
        if (e.tag == 0x08 && !listed(groups, e.id) && groups.size() < 5)
            groups.push_back(e.id);
        if (e.tag == 0x02 && !listed(uids, e.id) && e.id != c.old.owner && e.id != c.made.owner && e.id != 0
            && uids.size() < 3)
            uids.push_back(e.id);
    }
    for (uint32_t extra = 60000; groups.size() < 6; ++extra)
        if (!listed(groups, extra))
            groups.push_back(extra);
    for (uint32_t extra = 60000; uids.size() < 4; ++extra)
        if (!listed(uids, extra) && extra != c.old.owner && extra != c.made.owner)
            uids.push_back(extra);
    std::vector<ModelUser> world;
    for (const uint32_t uid : uids)
        for (uint32_t subset = 0; subset < (1u << groups.size()); ++subset) {
            ModelUser u{uid, {}};
            for (size_t g = 0; g < groups.size(); ++g)
                if (subset & (1u << g))
                    u.groups.push_back(groups[g]);
            if (std::none_of(u.groups.begin(), u.groups.end(), [&](uint32_t g) { return listed(c.deleted, g); }))
                world.push_back(std::move(u));
        }
    return world;
}

// A user as the world may have it: its groups, and where the database
// cannot tell a membership, with it and without it.
inline std::vector<ModelUser> asTheWorldMayHaveIt(uint32_t uid, const std::vector<uint32_t>& groups,
                                                  std::vector<uint32_t> untold)
{
    std::vector<ModelUser> formers{{uid, groups}};
    for (const uint32_t g : untold) {
        const size_t n = formers.size();
        for (size_t i = 0; i < n; ++i) {
            ModelUser other = formers[i];
            if (other.in(g))
                std::erase(other.groups, g);
            else
                other.groups.push_back(g);
            formers.push_back(std::move(other));
        }
    }
    return formers;
}

// The former owner as the world may have it; where its account cannot be
// told, neither can any of its memberships.
inline std::vector<ModelUser> formerOwnersOf(const SaveCase& c)
{
    std::vector<uint32_t> untold = c.formerUntold;
    if (c.formerAccount < 0)
        for (const uint32_t g : {c.old.group, c.made.group})
            if (!listed(untold, g))
                untold.push_back(g);
    return asTheWorldMayHaveIt(c.old.owner, c.formerGroups, untold);
}

// The saver as the world may have it.
inline std::vector<ModelUser> saversOf(const SaveCase& c)
{
    return asTheWorldMayHaveIt(c.made.owner, c.saverGroups, c.saverUntold);
}

// The decision on the case, as the writer asks for it.
inline SaveAccessDecision decide(const SaveCase& c, int* asked = nullptr)
{
    return whoWouldLoseAccess(c.old, c.made, accessAclOf(c.list), factsOf(c, asked),
                              c.listsTaken ? ListsApplied::Yes : ListsApplied::No);
}

// The file a save makes of the case: the new owner and group, the mode the
// decision gives it, and its list (else the old one where the owner and
// group stay and the file system takes lists, else none).
inline ModelFile newFileOf(const SaveCase& c, const SaveAccessDecision& d)
{
    const bool changes = c.old.owner != c.made.owner || c.old.group != c.made.group;
    if (!changes)
        return modelFile(c.made.owner, c.made.group, c.old.mode, c.listsTaken ? c.list : QByteArray());
    return modelFile(c.made.owner, c.made.group, d.mode, d.newList ? accessAclBytes(*d.newList) : QByteArray());
}

inline std::string describe(const ModelUser& u)
{
    std::string s = "user " + std::to_string(u.uid) + " in {";
    for (const uint32_t g : u.groups)
        s += " " + std::to_string(g);
    return s + " }";
}

// Whether anybody of the world, the former owner as the world may have it
// among them (but the saver, and a former owner without an account), gets
// other requests from after than from before; the first one, described, in
// *who.
inline bool someoneChanges(const SaveCase& c, const ModelFile& before, const ModelFile& after, std::string* who)
{
    std::vector<ModelUser> world = worldOf(c);
    if (c.old.owner != 0 && c.old.owner != c.made.owner && c.formerAccount != 0)
        for (const ModelUser& a : formerOwnersOf(c))
            world.push_back(a);
    for (const ModelUser& u : world) {
        if (modelRequests(before, u) == modelRequests(after, u))
            continue;
        *who = describe(u);
        return true;
    }
    return false;
}

// The raw list of the entries given (tag, rights, id), version 2.
inline QByteArray rawList(const std::vector<std::tuple<uint16_t, uint16_t, uint32_t>>& entries)
{
    QByteArray raw("\x02\x00\x00\x00", 4);
    for (const auto& [tag, rights, id] : entries)
        for (const uint32_t v : {uint32_t(tag) | uint32_t(rights) << 16, id})
            for (int i = 0; i < 4; ++i)
                raw += char(v >> (8 * i) & 0xFF);
    return raw;
}

// Whether some new file of the case's owner and group gives everyone of the
// world (as someoneChanges) exactly what the old one gave: by the mode alone
// (any group bits, everyone else's as they were), or where the file system
// takes lists, by a list that names every named user and group with what it
// gave, the former owner with the owner's rights, the old group with its
// own, and gives the new group's entry any rights.
inline bool someFileKeepsEveryone(const SaveCase& c, const ModelFile& before, const std::optional<AccessAcl>& read)
{
    const AccessAcl had = read->extended() && !(read->hasMask && read->mask == 0) ? *read : aclOfMode(c.old.mode);
    for (uint16_t g = 0; g < 8; ++g) {
        std::string who;
        const uint32_t mode = uint32_t(had.userObj) << 6 | g << 3 | had.other;
        if (!someoneChanges(c, before, modelFile(c.made.owner, c.made.group, mode, {}), &who))
            return true;
        if (!c.listsTaken)
            continue;
        std::vector<std::tuple<uint16_t, uint16_t, uint32_t>> entries = {{0x01, uint16_t(had.userObj), 0xFFFFFFFFu}};
        if (c.old.owner != 0 && c.old.owner != c.made.owner)
            entries.emplace_back(0x02, uint16_t(had.userObj), uint32_t(c.old.owner));
        for (const auto& [id, rights] : had.users)
            if (id != c.made.owner && id != c.old.owner)
                entries.emplace_back(0x02, uint16_t(rights & had.mask), id);
        entries.emplace_back(0x04, g, 0xFFFFFFFFu);
        entries.emplace_back(0x08, uint16_t(had.groupObj & had.mask), uint32_t(c.old.group));
        for (const auto& [id, rights] : had.groups)
            entries.emplace_back(0x08, uint16_t(rights & had.mask), id);
        entries.emplace_back(0x10, 7, 0xFFFFFFFFu);
        entries.emplace_back(0x20, uint16_t(had.other), 0xFFFFFFFFu);
        if (!someoneChanges(c, before, modelFile(c.made.owner, c.made.group, 0, rawList(entries)), &who))
            return true;
    }
    return false;
}

// The rights of the requests a user gets from a file, all together.
inline mode_t modelRights(const ModelFile& f, const ModelUser& u)
{
    mode_t rights = 0;
    for (uint32_t want = 1; want <= 7; ++want)
        if (modelGrants(f, u, want))
            rights |= want;
    return rights;
}

// What is wrong with the decision d for the case c; empty where it keeps the
// rule: a save that goes on gives everyone but the saver exactly what they
// had (the saver no less), with a list only where the file system takes
// lists; a refusal is needed (no file of the new owner and group would keep
// everyone's rights) and says true: the rights it names are those the class
// named would lose and gain by the mode or list the save would have given.
inline std::string wrongWith(const SaveCase& c, const SaveAccessDecision& d)
{
    const ModelFile before = modelFile(c.old.owner, c.old.group, c.old.mode, c.list);
    const bool changes = c.old.owner != c.made.owner || c.old.group != c.made.group;
    const std::optional<AccessAcl> read = accessAclOf(c.list);
    const auto within = [](uint32_t a, uint32_t b) { return (a & ~b) == 0; };
    if (!d.refused()) {
        if (!changes)
            return d.newList ? "a list made where the owner and group stay" : "";
        if (!read)
            return "a list that cannot be read went over";
        if (d.newList && !c.listsTaken)
            return "a list made where the file system takes none";
        if (d.newList && !d.newList->extended())
            return "a list made that says no more than the mode";
        const ModelFile after = newFileOf(c, d);
        std::string who;
        if (someoneChanges(c, before, after, &who))
            return "saved, and " + who + " gets other rights";
        if (c.made.owner != 0 && c.made.owner != c.old.owner)
            for (const ModelUser& s : saversOf(c))
                if (!within(modelRequests(before, s), modelRequests(after, s)))
                    return "saved, and the saver, " + describe(s) + ", gets less";
        return "";
    }
    if (!changes)
        return "refused where the owner and group stay";
    if (d.cause == AccessLossCause::ListUnread)
        return read ? "refused as unread, though the list reads" : "";
    if (!read)
        return "a list that cannot be read was not refused as such";
    if (someFileKeepsEveryone(c, before, read))
        return "refused, though a file of the new owner and group keeps everyone's rights";
    // The words: the class named, and what it would lose and gain.
    const mode_t other = c.old.mode & 7;
    const mode_t groupBits = c.old.mode >> 3 & 7;
    ModelUser one{60100, {}};
    mode_t had = 0, has = 0;
    if (d.loser == AccessLoser::OldGroup) {
        if (c.listsTaken)
            return "refused for the old group where lists go over";
        one.groups = {c.old.group};
        had = modelRights(before, one);
        has = other;
    } else if (d.loser == AccessLoser::NewGroup) {
        if (!c.listsTaken)
            return "refused for the new group without lists";
        one.groups = {c.made.group, d.alsoIn};
        had = modelRights(before, one);
        has = had | other;
    } else if (d.loser == AccessLoser::FormerOwner) {
        if (c.listsTaken)
            return "refused for the former owner where lists go over";
        if (!d.surely)
            return "";
        const ModelUser a{c.old.owner, c.formerGroups};
        had = c.old.mode >> 6 & 7;
        has = a.in(c.made.group) && c.made.group == c.old.group ? groupBits : other;
    } else {
        return "refused naming nobody";
    }
    // Requests of two rights that no one entry held are named whole.
    const bool split = (had & ~has) == 0 && (has & ~had) == 0;
    if (!split && (d.lost != (had & ~has) || d.gained != (has & ~had)))
        return "refused saying " + std::to_string(d.lost) + " lost and " + std::to_string(d.gained)
            + " gained, where the class named goes from " + std::to_string(had) + " to " + std::to_string(has);
    return "";
}

} // namespace korvath::test
