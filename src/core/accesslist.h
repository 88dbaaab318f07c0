#pragma once
// A file's access list (ACL) as the file system keeps it: read from a file
// and carried to the new file that replaces it, read as its entries and
// written back as bytes, and read as the kernel reads it.
//
// The raw list, as the file system keeps it: a 4-byte version, 2, then
// 8-byte entries of a tag (u16), rights (u16) and an id (u32), little-endian.
#include <QByteArray>

#include <cstdint>
#include <optional>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace korvath {

// The access list of the file at native, as the file system keeps it (raw
// bytes), in *acl; empty where the file has none, or the file system keeps
// none (then no file there has one, and *kept, where given, is false). False
// with errno where it cannot be read.
bool readAccessAcl(const QByteArray& native, QByteArray* acl, bool* kept = nullptr);

// Gives the new file fd the replaced file's access list (acl, raw; empty
// where it had none), or the one made of it for a new owner or group
// (whoWouldLoseAccess). Setting the list sets the mode's permission bits
// from it (the owner's entry, the mask, everyone else's), so it is set
// after the mode; a mode set after it would rewrite its mask. Where the replaced file had none, a list the new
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

} // namespace korvath
