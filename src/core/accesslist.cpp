#include "accesslist.h"

#include <algorithm>
#include <cerrno>
#include <sys/xattr.h>

namespace korvath {
namespace {

// The name under which the file system keeps a file's access list.
constexpr char kAccessAclName[] = "system.posix_acl_access";

using NamedEntries = std::vector<std::pair<uint32_t, mode_t>>;

NamedEntries::iterator findEntry(NamedEntries& entries, uint32_t id)
{
    return std::find_if(entries.begin(), entries.end(), [id](const auto& e) { return e.first == id; });
}

} // namespace

bool readAccessAcl(const QByteArray& native, QByteArray* acl)
{
    acl->clear();
    // A list that grows between the two calls (ERANGE) is asked for again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        const ssize_t size = ::getxattr(native.constData(), kAccessAclName, nullptr, 0);
        if (size < 0)
            return errno == ENODATA || errno == EOPNOTSUPP;
        if (size == 0)
            return true;
        QByteArray bytes(size, Qt::Uninitialized);
        const ssize_t got = ::getxattr(native.constData(), kAccessAclName, bytes.data(), static_cast<size_t>(size));
        if (got >= 0) {
            bytes.truncate(got);
            *acl = std::move(bytes);
            return true;
        }
        if (errno == ENODATA || errno == EOPNOTSUPP)
            return true;
        if (errno != ERANGE)
            return false;
    }
    errno = ERANGE;
    return false;
}

bool carryAccessAcl(int fd, const QByteArray& acl)
{
    if (!acl.isEmpty())
        return ::fsetxattr(fd, kAccessAclName, acl.constData(), static_cast<size_t>(acl.size()), 0) == 0;
    return ::fremovexattr(fd, kAccessAclName) == 0 || errno == ENODATA || errno == EOPNOTSUPP;
}

bool parseAccessAcl(const QByteArray& raw, AccessAcl* acl)
{
    constexpr qsizetype kHeader = 4;
    constexpr qsizetype kEntry = 8;
    if (raw.size() < kHeader || (raw.size() - kHeader) % kEntry != 0)
        return false;
    const auto u8 = [&raw](qsizetype at) { return uint32_t(static_cast<uchar>(raw.at(at))); };
    const auto u16 = [&u8](qsizetype at) { return u8(at) | u8(at + 1) << 8; };
    const auto u32 = [&u16](qsizetype at) { return u16(at) | u16(at + 2) << 16; };
    if (u32(0) != 2)
        return false;
    int userObjs = 0, groupObjs = 0, others = 0, masks = 0;
    for (qsizetype at = kHeader; at < raw.size(); at += kEntry) {
        const uint32_t tag = u16(at);
        const uint32_t perm = u16(at + 2);
        const uint32_t id = u32(at + 4);
        if (perm > 7)
            return false;
        const mode_t rights = static_cast<mode_t>(perm);
        switch (tag) {
        case 0x01: acl->userObj = rights; ++userObjs; break;
        case 0x02: acl->users.emplace_back(id, rights); break;
        case 0x04: acl->groupObj = rights; ++groupObjs; break;
        case 0x08: acl->groups.emplace_back(id, rights); break;
        case 0x10: acl->mask = rights; acl->hasMask = true; ++masks; break;
        case 0x20: acl->other = rights; ++others; break;
        default: return false;
        }
    }
    return userObjs == 1 && groupObjs == 1 && others == 1 && masks <= 1
        && (acl->hasMask || (acl->users.empty() && acl->groups.empty()));
}

std::optional<AccessAcl> accessAclOf(const QByteArray& raw)
{
    AccessAcl acl;
    if (!raw.isEmpty() && !parseAccessAcl(raw, &acl))
        return std::nullopt;
    return acl;
}

AclRights aclRightsOf(const AccessAcl& acl, uid_t uid, gid_t owningGroup, const std::function<int(gid_t)>& memberOf)
{
    for (const auto& [id, rights] : acl.users)
        if (id == uid)
            return {rights & acl.mask, rights & acl.mask};
    mode_t known = 0;
    mode_t unknown = 0;
    mode_t leastOfUnknown = 7;
    bool matched = false;
    bool anyUnknown = false;
    const auto consider = [&](gid_t gid, mode_t rights) {
        const int member = memberOf(gid);
        if (member == 1) {
            matched = true;
            known |= rights;
        } else if (member != 0) {
            anyUnknown = true;
            unknown |= rights;
            leastOfUnknown &= rights;
        }
    };
    consider(owningGroup, acl.groupObj);
    for (const auto& [id, rights] : acl.groups)
        consider(static_cast<gid_t>(id), rights);
    if (matched)
        return {known & acl.mask, (known | unknown) & acl.mask};
    if (!anyUnknown)
        return {acl.other, acl.other};
    return {acl.other & leastOfUnknown & acl.mask, acl.other | (unknown & acl.mask)};
}

QByteArray accessAclBytes(const AccessAcl& acl)
{
    constexpr uint32_t kNoId = 0xFFFFFFFFu;
    QByteArray raw;
    const auto put = [&raw](uint32_t value, int bytes) {
        for (int i = 0; i < bytes; ++i)
            raw += char((value >> (8 * i)) & 0xFF);
    };
    const auto entry = [&put](uint32_t tag, mode_t rights, uint32_t id) {
        put(tag, 2);
        put(rights, 2);
        put(id, 4);
    };
    // Named entries by number; entries of one number keep their order, as
    // the first of them decides what a named user gets (the system keeps a
    // list that names a user twice, as given).
    const auto named = [&entry](uint32_t tag, std::vector<std::pair<uint32_t, mode_t>> entries) {
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [id, rights] : entries)
            entry(tag, rights, id);
    };
    put(2, 4);
    entry(0x01, acl.userObj, kNoId);
    named(0x02, acl.users);
    entry(0x04, acl.groupObj, kNoId);
    named(0x08, acl.groups);
    if (acl.hasMask)
        entry(0x10, acl.mask, kNoId);
    entry(0x20, acl.other, kNoId);
    return raw;
}

bool AccessAcl::namesGroup(uint32_t gid) const
{
    return std::any_of(groups.begin(), groups.end(), [gid](const auto& e) { return e.first == gid; });
}

AccessAcl aclOfMode(mode_t mode)
{
    AccessAcl acl;
    acl.userObj = (mode >> 6) & 7;
    acl.groupObj = (mode >> 3) & 7;
    acl.other = mode & 7;
    return acl;
}

mode_t othersBeyondGroups(const AccessAcl& acl, gid_t owningGroup, bool owningGroupHasMembers)
{
    // Each group's entries (the owning group's own among them), within the
    // mask.
    std::vector<std::pair<uint32_t, std::vector<mode_t>>> groups;
    const auto add = [&groups, &acl](uint32_t id, mode_t rights) {
        auto at = std::find_if(groups.begin(), groups.end(), [id](const auto& g) { return g.first == id; });
        if (at == groups.end())
            at = groups.insert(groups.end(), {id, {}});
        at->second.push_back(rights & acl.mask);
    };
    if (owningGroupHasMembers)
        add(owningGroup, acl.groupObj);
    for (const auto& [id, rights] : acl.groups)
        if (id != owningGroup || owningGroupHasMembers)
            add(id, rights);
    mode_t beyond = 0;
    for (const auto& [id, entries] : groups) {
        // An entry that holds all of it gives what everyone else may do,
        // all at once; else each right no entry gives, or (where each is
        // in some entry) all of them.
        if (std::any_of(entries.begin(), entries.end(), [&acl](mode_t e) { return (e & acl.other) == acl.other; }))
            continue;
        mode_t some = 0;
        for (const mode_t e : entries)
            some |= e;
        beyond |= (acl.other & ~some) ? acl.other & ~some : acl.other;
    }
    return beyond;
}

AccessAcl aclAsTheKernelReadsIt(const AccessAcl& acl)
{
    if (!acl.hasMask || acl.mask != 0)
        return acl;
    AccessAcl read;
    read.userObj = acl.userObj;
    read.other = acl.other;
    return read;
}

std::optional<AccessAcl> aclForNewOwner(const AccessAcl& given, uid_t oldOwner, gid_t oldGroup, uid_t newOwner,
                                        gid_t newGroup, bool oldGroupHasMembers)
{
    const AccessAcl acl = aclAsTheKernelReadsIt(given);
    // What an entry of the group class gave: its rights within the mask.
    const mode_t had = acl.mask;
    AccessAcl made = acl;
    std::erase_if(made.users, [newOwner](const auto& e) { return e.first == newOwner; });
    // The former owner's entry gives the owner's rights, whatever the mask
    // (which is widened for it below); the first entry of a user decides.
    std::optional<uint32_t> former;
    if (newOwner != oldOwner && oldOwner != 0) {
        former = oldOwner;
        if (const auto entry = findEntry(made.users, oldOwner); entry != made.users.end())
            entry->second = acl.userObj;
        else
            made.users.emplace_back(oldOwner, acl.userObj);
    }
    // The new group's entry where it gives everyone else's rights, whatever
    // the mask (which is widened for it below).
    bool othersForNewGroup = false;
    if (newGroup != oldGroup) {
        // Every entry of a group counts: the former group's own goes to a
        // named entry beside any it had, unless one of those gives all it
        // gave, or replaces one that gives no more (a group without members
        // needs none).
        const mode_t group = acl.groupObj & had;
        const auto ofOldGroup = [&](mode_t rights) {
            return std::find_if(made.groups.begin(), made.groups.end(), [&](const auto& e) {
                return e.first == oldGroup && ((e.second & had) & rights) == rights;
            });
        };
        if (oldGroupHasMembers && ofOldGroup(group) == made.groups.end()) {
            const auto less = std::find_if(made.groups.begin(), made.groups.end(), [&](const auto& e) {
                return e.first == oldGroup && ((e.second & had) & ~group) == 0;
            });
            if (less != made.groups.end())
                less->second = acl.groupObj;
            else
                made.groups.emplace_back(oldGroup, acl.groupObj);
        }
        if (const auto named = findEntry(made.groups, newGroup); named != made.groups.end()) {
            made.groupObj = named->second;
            made.groups.erase(named);
        } else {
            // Its members had everyone else's rights, or those of the group
            // entries they were in: one entry gives both only where each
            // group of the list gives what everyone else may do.
            if (othersBeyondGroups(acl, oldGroup, oldGroupHasMembers) != 0)
                return std::nullopt;
            made.groupObj = acl.other;
            othersForNewGroup = true;
        }
    }
    // The mask: the mode's group bits as they were, widened for what the
    // entries give now; of an entry's rights it lets through, each keeps
    // those the old mask let through.
    mode_t mask = acl.hasMask ? acl.mask : acl.groupObj;
    const auto gives = [&](uint32_t id, mode_t rights) { return former == id ? rights : rights & had; };
    mask |= othersForNewGroup ? made.groupObj : made.groupObj & had;
    for (const auto& [id, rights] : made.users)
        mask |= gives(id, rights);
    for (const auto& [id, rights] : made.groups)
        mask |= rights & had;
    const mode_t keep = had | ~mask;
    if (!othersForNewGroup)
        made.groupObj &= keep;
    bool formerSeen = false;
    for (auto& [id, rights] : made.users) {
        if (former == id && !formerSeen)
            formerSeen = true;
        else
            rights &= keep;
    }
    for (auto& e : made.groups)
        e.second &= keep;
    made.hasMask = acl.hasMask || !made.users.empty() || !made.groups.empty();
    // A mask that gives nothing would have the kernel look at no entry (and
    // give a named user everyone else's rights): where every entry gives
    // nothing, one of everyone else's rights gives what each entry gave.
    if (made.hasMask && mask == 0)
        mask = acl.other;
    made.mask = made.hasMask ? mask : 7;
    return made;
}

} // namespace korvath
