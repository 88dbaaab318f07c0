/*
 * Reads, writes and decodes a file's access list through its system.posix_acl_access extended
 * attribute. readAccessAcl fetches the raw bytes by path, carryAccessAcl sets or removes them on
 * an open descriptor, and parseAccessAcl and accessAclBytes convert between the raw little-endian
 * layout and AccessAcl. aclOfMode and aclAsTheKernelReadsIt build the entries a bare mode implies
 * and the entries the kernel actually applies, so lists can be compared entry by entry rather than
 * byte by byte.
 */
#include "accesslist.h"

#include <algorithm>
#include <cerrno>
#include <sys/xattr.h>

namespace korvath {
namespace {

// The name under which the file system keeps a file's access list.
constexpr char kAccessAclName[] = "system.posix_acl_access";

} // namespace

bool readAccessAcl(const QByteArray& native, QByteArray* acl, bool* kept)
{
    acl->clear();
    if (kept)
        *kept = true;
    // Reads errno as the failing getxattr left it: a missing attribute or an unsupported file
    // system counts as an empty list, and only EOPNOTSUPP clears *kept.
    const auto none = [kept] {
        if (kept && errno == EOPNOTSUPP)
            *kept = false;
        return errno == ENODATA || errno == EOPNOTSUPP;
    };
    // A list that grows between the two calls (ERANGE) is asked for again.
    for (int attempt = 0; attempt < 8; ++attempt) {
        // A null buffer asks only for the size; the second call reads into a buffer of that size.
        // Eight attempts that all end in ERANGE give false with errno ERANGE.
        const ssize_t size = ::getxattr(native.constData(), kAccessAclName, nullptr, 0);
        if (size < 0)
            return none();
        // A zero-length attribute counts as no list: *acl stays empty and the call succeeds.
        if (size == 0)
            return true;
        QByteArray bytes(size, Qt::Uninitialized);
        const ssize_t got = ::getxattr(native.constData(), kAccessAclName, bytes.data(), static_cast<size_t>(size));
        if (got >= 0) {
            // got can be smaller than size when the list shrank between the two calls.
            bytes.truncate(got);
            *acl = std::move(bytes);
            return true;
        }
        if (errno == ENODATA || errno == EOPNOTSUPP)
            return none();
        // Any other error ends the read with errno as getxattr left it.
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
    // An empty list removes any attribute the new file inherited; removal also succeeds when there
    // was nothing to remove or the file system keeps no lists.
    return ::fremovexattr(fd, kAccessAclName) == 0 || errno == ENODATA || errno == EOPNOTSUPP;
}

bool parseAccessAcl(const QByteArray& raw, AccessAcl* acl)
{
    constexpr qsizetype kHeader = 4;
    constexpr qsizetype kEntry = 8;
    // The three required entries alone take 4 + 3 * 8 = 28 bytes; a size of 27 or 30 fails here.
    if (raw.size() < kHeader || (raw.size() - kHeader) % kEntry != 0)
        return false;
    // Bytes are put together little-endian by hand, so the result does not depend on the host's
    // byte order.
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
        // Rights hold only read 4, write 2 and execute 1, so any value above 7 is malformed.
        if (perm > 7)
            return false;
        const mode_t rights = static_cast<mode_t>(perm);
        // Entries are added to *acl as they are read, so it should start fresh; on false it may
        // hold part of the list.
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
    // Exactly one owner, owning-group and everyone-else entry each, at most one mask, and a mask
    // whenever a named user or group appears; a mask with no named entries is allowed.
    return userObjs == 1 && groupObjs == 1 && others == 1 && masks <= 1
        && (acl->hasMask || (acl->users.empty() && acl->groups.empty()));
}

std::optional<AccessAcl> accessAclOf(const QByteArray& raw)
{
    AccessAcl acl;
    // Empty bytes skip parsing and give the defaults: rights 0 in every entry, mask 7 with hasMask
    // false, no named entries.
    if (!raw.isEmpty() && !parseAccessAcl(raw, &acl))
        return std::nullopt;
    return acl;
}

QByteArray accessAclBytes(const AccessAcl& acl)
{
    // The owner, owning-group, mask and everyone-else entries carry no id, so their id field is
    // filled with all ones.
    constexpr uint32_t kNoId = 0xFFFFFFFFu;
    QByteArray raw;
    // Writes the lowest byte first, matching the little-endian layout parseAccessAcl reads.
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
    // The 4-byte version header 2, the only version parseAccessAcl accepts.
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

AccessAcl aclOfMode(mode_t mode)
{
    AccessAcl acl;
    // Example: mode 0754 gives owner 7, owning group 5 and everyone else 4.
    acl.userObj = (mode >> 6) & 7;
    acl.groupObj = (mode >> 3) & 7;
    acl.other = mode & 7;
    return acl;
}

AccessAcl aclAsTheKernelReadsIt(const AccessAcl& acl)
{
    // Only a mask that is present and 0 changes anything; any other list comes back unchanged.
    if (!acl.hasMask || acl.mask != 0)
        return acl;
    // A fresh list drops the named entries and the mask and leaves the owning group at 0, so owner
    // 6, mask 0, everyone else 4 reads as owner 6, group 0, everyone else 4.
    AccessAcl read;
    read.userObj = acl.userObj;
    read.other = acl.other;
    return read;
}

} // namespace korvath
