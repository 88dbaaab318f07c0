#pragma once
// What the kernel lets a user do with a file, worked out the way the kernel
// does it (acl_permission_check, posix_acl_permission), apart from the code
// under test: from the file's owner, group and mode and its access list's
// entries in the order the file system keeps them. Root's overrides are left
// out: root loses nothing by a save.
//
// - The owner gets the mode's owner bits (the list's owner entry).
// - Where the file has a list and the mode's group bits (the list's mask)
//   give something, the list decides: the first entry naming the user gives
//   its rights within the mask; else, where the user is in the owning group
//   or a named group, an entry of one of them that holds all that is asked
//   gives it within the mask, and none gives nothing; else everyone else's
//   entry.
// - Else a member of the file's group gets the group bits, anyone else the
//   other bits (so the named entries of a list whose mask gives nothing are
//   not looked at).
#include <QByteArray>

#include <algorithm>
#include <cstdint>
#include <vector>

namespace korvath::test {

struct ModelEntry {
    uint16_t tag;
    uint16_t rights;
    uint32_t id;
};

// A file: its owner, group, permission bits, and its list's entries in the
// order kept (empty where it has none).
struct ModelFile {
    uint32_t owner = 0;
    uint32_t group = 0;
    uint32_t mode = 0;
    std::vector<ModelEntry> acl;
};

// A user: its id and the groups its processes carry.
struct ModelUser {
    uint32_t uid = 0;
    std::vector<uint32_t> groups;
    bool in(uint32_t gid) const { return std::find(groups.begin(), groups.end(), gid) != groups.end(); }
};

// The entries of a raw list (a 4-byte version, then 8-byte entries of tag,
// rights and id, little-endian); empty for an empty list.
inline std::vector<ModelEntry> modelEntries(const QByteArray& raw)
{
    std::vector<ModelEntry> entries;
    const auto u = [&raw](qsizetype at, int bytes) {
        uint32_t v = 0;
        for (int i = bytes - 1; i >= 0; --i)
            v = v << 8 | static_cast<uint8_t>(raw.at(at + i));
        return v;
    };
    for (qsizetype at = 4; at + 8 <= raw.size(); at += 8)
        entries.push_back({uint16_t(u(at, 2)), uint16_t(u(at + 2, 2)), u(at + 4, 4)});
    return entries;
}

// The file of owner and group with the raw list (empty: none) or, without
// one, the mode; with a list its mode is the list's, as the kernel keeps it:
// the owner entry, the mask (the owning group's entry where there is no
// mask), everyone else's.
inline ModelFile modelFile(uint32_t owner, uint32_t group, uint32_t mode, const QByteArray& raw)
{
    ModelFile f{owner, group, mode & 0777, modelEntries(raw)};
    if (f.acl.empty())
        return f;
    uint32_t user = 0, groupBits = 0, other = 0;
    bool masked = false;
    for (const ModelEntry& e : f.acl) {
        if (e.tag == 0x01)
            user = e.rights;
        else if (e.tag == 0x04 && !masked)
            groupBits = e.rights;
        else if (e.tag == 0x10) {
            groupBits = e.rights;
            masked = true;
        } else if (e.tag == 0x20)
            other = e.rights;
    }
    f.mode = user << 6 | groupBits << 3 | other;
    return f;
}

// Whether the kernel lets the user do all of want (read 4, write 2, run 1).
inline bool modelGrants(const ModelFile& f, const ModelUser& u, uint32_t want)
{
    const auto holds = [want](uint32_t rights) { return (rights & want) == want; };
    if (u.uid == f.owner)
        return holds(f.mode >> 6 & 7);
    if (!f.acl.empty() && (f.mode & 070) != 0) {
        uint32_t mask = 7;
        for (const ModelEntry& e : f.acl)
            if (e.tag == 0x10)
                mask = e.rights;
        bool found = false;
        for (const ModelEntry& e : f.acl) {
            switch (e.tag) {
            case 0x02:
                if (e.id == u.uid)
                    return holds(e.rights & mask);
                break;
            case 0x04:
            case 0x08:
                if (u.in(e.tag == 0x04 ? f.group : e.id)) {
                    found = true;
                    if (holds(e.rights))
                        return holds(e.rights & mask);
                }
                break;
            case 0x20:
                return !found && holds(e.rights);
            default:
                break;
            }
        }
        return false;
    }
    return holds(u.in(f.group) ? f.mode >> 3 & 7 : f.mode & 7);
}

// What the kernel lets the user do, as a set of the seven requests (bit
// want-1 for each want from 1 to 7): two files give a user the same where
// these are equal.
inline uint32_t modelRequests(const ModelFile& f, const ModelUser& u)
{
    uint32_t granted = 0;
    for (uint32_t want = 1; want <= 7; ++want)
        if (modelGrants(f, u, want))
            granted |= 1u << (want - 1);
    return granted;
}

} // namespace korvath::test
