#pragma once
// Access lists (ACLs) for the tests, raw, as the file system keeps them (a
// version, 2, then entries of tag, rights and id, little-endian): made from
// their entries, and read from a file. And a mode as the tests name it.
#include <QByteArray>
#include <QLatin1Char>
#include <QString>

#include <cstdint>
#include <sys/types.h>
#include <sys/xattr.h>
#include <tuple>
#include <vector>

namespace korvath::test {

inline constexpr uint16_t kUserObj = 0x01, kNamedUserTag = 0x02, kGroupObj = 0x04, kNamedGroupTag = 0x08,
                          kMaskTag = 0x10, kOtherTag = 0x20;
inline constexpr uint32_t kNoId = 0xFFFFFFFFu;
inline constexpr char kAclName[] = "system.posix_acl_access";

inline QByteArray aclBytes(const std::vector<std::tuple<uint16_t, uint16_t, uint32_t>>& entries)
{
    QByteArray raw;
    const auto put = [&raw](uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            raw += char((v >> (8 * i)) & 0xFF);
    };
    put(2, 4);
    for (const auto& [tag, rights, id] : entries) {
        put(tag, 2);
        put(rights, 2);
        put(id, 4);
    }
    return raw;
}

// A list in the order the system asks for: the owner's entry (user), the
// named users of named, the owning group's entry (group), the named groups of
// named, the mask and everyone else's (other); the named entries each in the
// order given.
inline QByteArray aclInOrder(const std::vector<std::tuple<uint16_t, uint16_t, uint32_t>>& named, uint16_t user,
                             uint16_t group, uint16_t mask, uint16_t other)
{
    std::vector<std::tuple<uint16_t, uint16_t, uint32_t>> all = {{kUserObj, user, kNoId}};
    for (const auto& e : named)
        if (std::get<0>(e) == kNamedUserTag)
            all.push_back(e);
    all.emplace_back(kGroupObj, group, kNoId);
    for (const auto& e : named)
        if (std::get<0>(e) == kNamedGroupTag)
            all.push_back(e);
    all.emplace_back(kMaskTag, mask, kNoId);
    all.emplace_back(kOtherTag, other, kNoId);
    return aclBytes(all);
}

// The file's access list as the file system gives it; empty where it has
// none.
inline QByteArray aclOf(const QByteArray& native)
{
    QByteArray raw(4096, '\0');
    const ssize_t got = ::getxattr(native.constData(), kAclName, raw.data(), size_t(raw.size()));
    raw.truncate(got > 0 ? got : 0);
    return raw;
}

// A mode as four octal digits ("0640").
inline QString octal(mode_t m) { return QStringLiteral("%1").arg(m, 4, 8, QLatin1Char('0')); }

} // namespace korvath::test
