#pragma once
// A file's access list (ACL) as the file system keeps it: read from a file
// and carried to the new file that replaces it, read as its entries and
// written back as bytes, what it gives a user by the list's rules, and the
// list that a new file of another owner or group carries so that each user
// keeps what the old list gave them.
//
// The raw list, as the file system keeps it: a 4-byte version, 2, then
// 8-byte entries of a tag (u16), rights (u16) and an id (u32), little-endian.
#include <QByteArray>

#include <cstdint>
#include <functional>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace korvath {

// The access list of the file at native, as the file system keeps it (raw
// bytes), in *acl; empty where the file has none, or the file system keeps
// none (then no file there has one). False with errno where it cannot be read.
bool readAccessAcl(const QByteArray& native, QByteArray* acl);

// Gives the new file fd the replaced file's access list (acl, raw; empty
// where it had none), or the one made of it for a new owner or group
// (aclForNewOwner). Setting the list sets the mode's permission bits from it
// (those of the replaced file, which the system keeps in step with its
// list), so it is set after the mode; a mode set after it would rewrite its
// mask. Where the replaced file had none, a list the new file took from its
// folder's default list is removed, so that the new file gives what the old
// one gave. False with errno on failure.
bool carryAccessAcl(int fd, const QByteArray& acl);

// An access list read: the rights of its owner entry, its owning group's
// entry, everyone else's and its mask (all rights where it has none), and
// its entries for named users and groups.
struct AccessAcl {
    mode_t userObj = 0;
    mode_t groupObj = 0;
    mode_t other = 0;
    mode_t mask = 7;
    bool hasMask = false;
    std::vector<std::pair<uint32_t, mode_t>> users;
    std::vector<std::pair<uint32_t, mode_t>> groups;
    // Whether it gives anything the mode alone cannot say.
    bool extended() const { return hasMask || !users.empty() || !groups.empty(); }
    // Whether it has a named entry for the group gid.
    bool namesGroup(uint32_t gid) const;
};

// Reads the raw list. False for anything malformed: a size that is not the
// header and whole entries, another version, an unknown tag or rights, an
// owner, owning group or everyone-else entry missing or repeated, named
// entries without a mask.
bool parseAccessAcl(const QByteArray& raw, AccessAcl* acl);

// The entries of a file's list as read (readAccessAcl): a file without one
// (raw empty) has no named entries and no mask, so that its mode says all;
// nothing where the bytes are no list (see parseAccessAcl).
std::optional<AccessAcl> accessAclOf(const QByteArray& raw);

// The list as the file system keeps it (see parseAccessAcl): the owner's
// entry, the named users by number, the owning group's entry, the named
// groups by number, the mask (where it has one) and everyone else's, the
// order the system asks for. Entries that name one user or group twice keep
// the order they had, so that each gives what it gave (the first entry of a
// user decides; every entry of a group counts).
QByteArray accessAclBytes(const AccessAcl& acl);

// What the list gives the user uid, who does not own the file whose
// owning group is owningGroup, where memberOf tells whether the user is a
// member of a group (1, 0, or -1 where that cannot be told): least, what
// it gives whatever the unknown answers; most, what it may give. A named
// entry for the user decides (within the mask); else the entries of the
// groups the user is a member of (the owning group's and named ones)
// together, within the mask, where the user is in any; else everyone
// else's.
struct AclRights {
    mode_t least;
    mode_t most;
};
AclRights aclRightsOf(const AccessAcl& acl, uid_t uid, gid_t owningGroup, const std::function<int(gid_t)>& memberOf);

// The list a new file of newOwner and newGroup carries in place of a file
// of oldOwner and oldGroup with the extended list acl: the one whose entries
// give each user what the old one gave, wherever the change of owner or group
// moves them.
// - The former owner (but root, who needs none) gets a named entry with the
//   owner's rights, replacing any it had; the new owner's named entry goes,
//   as the owner's entry now stands for that user.
// - The former group gets a named entry with its rights (and those of a
//   named entry it had).
// - The new group's entry is what all of its members had before: the rights
//   of its named entry where the list had one (which then goes), as every
//   member was given those; else no more than any of its members may have
//   had: everyone else's, within the rights every group entry gave (within
//   the mask), so that nobody gains by being in the new group. A member who
//   had everyone else's rights may then lose some (see whoWouldLoseAccess,
//   saveaccess.h).
// The mask, and so the mode, stays: named entries are within it as they
// were.
AccessAcl aclForNewOwner(const AccessAcl& acl, uid_t oldOwner, gid_t oldGroup, uid_t newOwner, gid_t newGroup);

// aclForNewOwner for a raw list: the access list (raw) that a save's new
// file of newOwner and newGroup carries in place of a file of oldOwner and
// oldGroup whose list is acl (raw). A list that gives more than the mode
// (named users or groups, a mask) keeps every entry, and the former owner
// (but root) and the former group get named entries with the rights they
// had; the new owner's named entry goes; the new group's entry gives what
// its named entry gave, or else no more than everyone else and every group
// entry gave (within the mask), so that nobody gains by being in it. The
// mask, and so the mode, stays. Any other list is answered as it is.
QByteArray zAccessListForNewOwner(const QByteArray& acl, uid_t oldOwner, gid_t oldGroup, uid_t newOwner,
                                  gid_t newGroup);

} // namespace korvath
