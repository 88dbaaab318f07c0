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
// (the owner's entry, the mask, everyone else's: those of the replaced file,
// which the system keeps in step with its list, but for a mask widened for
// a new owner's list), so it is set after the mode; a mode set after it
// would rewrite its mask. Where the replaced file had none, a list the new
// file took from its folder's default list is removed, so that the new file
// gives what the old one gave. False with errno on failure (EOPNOTSUPP: the
// file system takes no access lists, and the list has entries the mode
// cannot say).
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

// The list of a file without one: its mode's owner, group and everyone
// else's rights (the rights bits, read 4, write 2, run 1), no mask and no
// named entries.
AccessAcl aclOfMode(mode_t mode);

// The list as the kernel reads it: one whose mask gives nothing is not
// looked at (the kernel then judges the file by its mode, whose group bits
// are the mask: its named users and groups get everyone else's rights, the
// owning group's members nothing), so it reads as the list of the owner's
// entry, nothing for the group, and everyone else's; any other as it is.
AccessAcl aclAsTheKernelReadsIt(const AccessAcl& acl);

// The list a new file of newOwner and newGroup carries in place of a file
// of oldOwner and oldGroup whose list is acl (aclOfMode for a file without
// one), so that the kernel gives every user and group exactly what the old
// file gave them, whatever groups each user is in; the new owner, who may
// change the file's rights at will, gets the owner's entry.
// - The former owner (but root, who needs none) gets a named entry with the
//   owner's rights, in place of any it had; the new owner's named entries
//   go, as the owner's entry stands for that user now.
// - The former group gets a named entry with its rights. The new group's
//   entry is its named entry where the list had one (which then goes: every
//   member was given it); else everyone else's rights, which its members had
//   as they were in no group of the list, where each group of the list gives
//   that much in one of its entries (see othersBeyondGroups).
// - Named entries keep what they gave within the mask; the mask is the
//   old one (the mode's group bits) widened as far as the former owner's
//   entry needs, and an entry it would widen loses the rights the old mask
//   took from it, so that it gives what it gave.
// - The owner's entry and everyone else's stay, and with them the mode's
//   owner and other bits.
// Nothing where no list does that: the new group has no entry in acl and
// everyone else may do something that a group of the list does not give (a
// member of the new group who is in that group too would gain it, and one in
// no group of the list would lose it, whatever the new group's entry gave).
// oldGroupHasMembers false: the old group has none (the group database has
// no entry for it), so that its entry gives nobody anything and is not
// carried.
std::optional<AccessAcl> aclForNewOwner(const AccessAcl& acl, uid_t oldOwner, gid_t oldGroup, uid_t newOwner,
                                        gid_t newGroup, bool oldGroupHasMembers = true);

// What everyone else may do beyond what some group of the list (owningGroup
// where it has members, and each group it names) gives in one of its
// entries, within the mask: where not 0, a new group's entry of everyone
// else's rights would give a member of that group more, and one of less
// would take it from a member of the new group in no group of the list, so
// that aclForNewOwner finds no list.
mode_t othersBeyondGroups(const AccessAcl& acl, gid_t owningGroup, bool owningGroupHasMembers = true);

} // namespace korvath
