// What a save reads to judge who would lose access: the mount table, an
// overlay's folder options and a file's access list.
//
// The first byte chooses:
// - 0: the rest is a mount table as anything may write it: read, and the
//   places a folder is mounted again found, without a fault;
// - 1: names made of the rest are mounted as the kernel shows them (its
//   escapes of paths and of an overlay's options, the escapes a mounter
//   types into an overlay's folder list and upper folder, a FUSE mirror's
//   source) and the table written so must read back to the very names;
// - 2: the rest is an access list as the file system keeps it: where it is
//   read, the list written from what was read gives everyone what it gave
//   (its named entries may come back in another order), and the list a new
//   owner's file carries is a list.
#include "core/accesslist.h"
#include "core/mounttable.h"
#include "core/saveaccess.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace korvath;

namespace {

void require(bool holds, const char* what, const QByteArray& table = {})
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz_save_access: %s\n%s\n", what, table.constData());
    std::abort();
}

// The kernel's escape of a field: each byte of chars as '\' and three octal
// digits (mountinfo's paths: " \t\n\\"; an option's value, as
// seq_show_option writes it: ", \t\n\\").
QByteArray escaped(const QByteArray& s, const char* chars)
{
    QByteArray out;
    for (const char c : s) {
        if (c != '\0' && std::strchr(chars, c)) {
            char oct[5];
            std::snprintf(oct, sizeof oct, "\\%03o", unsigned(static_cast<unsigned char>(c)));
            out += oct;
        } else {
            out += c;
        }
    }
    return out;
}
QByteArray asPath(const QByteArray& s) { return escaped(s, " \t\n\\"); }
QByteArray asOption(const QByteArray& s) { return escaped(s, ", \t\n\\"); }

// A folder's name from the input: any bytes but '/' and NUL (which no
// name holds), never empty or ".".
QByteArray nameFrom(FuzzedDataProvider& in)
{
    QByteArray name = QByteArray::fromStdString(in.ConsumeRandomLengthString(24));
    for (char& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    if (name.isEmpty() || name == ".")
        name += 'n';
    return name;
}

// The name as typed in a folder list (lowerdir), or for the upper folder
// where escapeColon: each '\' and ':' after a '\'.
QByteArray typedEscaped(const QByteArray& name, bool escapeColon)
{
    QByteArray typed;
    for (const char c : name) {
        if (c == '\\' || (escapeColon && c == ':'))
            typed += '\\';
        typed += c;
    }
    return typed;
}

std::string joined(const std::vector<QByteArray>& v)
{
    std::string s;
    for (const QByteArray& f : v)
        s += f.toStdString() + '\n';
    return s;
}

void roundTrip(FuzzedDataProvider& in)
{
    const QByteArray base = "/r";
    const QByteArray root = "/" + nameFrom(in);
    const QByteArray point = base + "/" + nameFrom(in);
    std::vector<QByteArray> lowers;
    for (int n = in.ConsumeIntegralInRange(1, 3); n > 0; --n)
        lowers.push_back(base + "/" + nameFrom(in));
    const QByteArray upper = base + "/" + nameFrom(in);
    const bool upperColonEscaped = in.ConsumeBool();
    const QByteArray added = base + "/" + nameFrom(in);
    const QByteArray data = base + "/" + nameFrom(in);
    const QByteArray source = base + "/" + nameFrom(in);

    QByteArray lowerList;
    for (const QByteArray& l : lowers)
        lowerList += (lowerList.isEmpty() ? "" : ":") + typedEscaped(l, true);
    const QByteArray table = "36 25 0:40 " + asPath(root) + ' ' + asPath(point)
        + " rw,relatime shared:1 - overlay overlay rw,lowerdir=" + asOption(lowerList)
        + ",upperdir=" + asOption(typedEscaped(upper, upperColonEscaped)) + ",workdir=" + asOption(upper + "w")
        + ",uuid=on\n"
        + "37 25 0:41 / /m2 rw - overlay overlay rw,lowerdir+=" + asOption(added) + ",datadir+=" + asOption(data)
        + ",upperdir=" + asOption(typedEscaped(upper, upperColonEscaped)) + ",workdir=" + asOption(upper + "w") + "\n"
        + "38 25 0:42 / /m3 rw,nosuid,nodev - fuse " + asPath(source)
        + " rw,user_id=0,group_id=0,default_permissions,allow_other\n";
    const std::optional<std::vector<MountEntry>> read = zParseMountTable(table);
    require(read && read->size() == 3, "a table as the kernel writes it was not read", table);
    const MountEntry& overlay = (*read)[0];
    require(overlay.root == root, "the root read is not the one mounted", table);
    require(overlay.mountPoint == point, "the mount point read is not the one mounted", table);
    // Each folder once; the upper folder read as typed and, as an upper
    // folder given by a descriptor is written, as it stands; a data-only
    // folder shows no names and is none.
    const auto adding = [](std::vector<QByteArray>* to, const QByteArray& folder) {
        if (std::find(to->begin(), to->end(), folder) == to->end())
            to->push_back(folder);
    };
    std::vector<QByteArray> want;
    for (const QByteArray& l : lowers)
        adding(&want, l);
    adding(&want, upper);
    adding(&want, typedEscaped(upper, upperColonEscaped));
    require(joined(overlay.sources) == joined(want), "the overlay's folders read are not the ones mounted", table);
    std::vector<QByteArray> wantAdded;
    adding(&wantAdded, added);
    adding(&wantAdded, upper);
    adding(&wantAdded, typedEscaped(upper, upperColonEscaped));
    require(joined((*read)[1].sources) == joined(wantAdded), "lowerdir+ or datadir+ read are not the ones mounted",
            table);
    const std::vector<QByteArray>& mirrored = (*read)[2].sources;
    require(!mirrored.empty() && mirrored.front() == source, "the mirror's source read is not the one mounted", table);

    // Each folder shown again: the place in the overlay of a folder in each
    // of its layers, where the mount's root (a folder of the overlay) holds
    // it. (A layer the overlay is mounted on, or in, is the folder the path
    // led to before, which the table does not show.)
    for (const QByteArray& layer : want) {
        QByteArray inPoint;
        if (layer == point || layer.startsWith(point + '/') || layer.startsWith("/m2/") || layer.startsWith("/m3/"))
            continue;
        if (root == "/")
            inPoint = point + "/designs";
        else if (root == "/designs")
            inPoint = point;
        const std::optional<std::vector<PlaceMountedAgain>> places
            = zPlacesMountedAgain("25 1 254:0 / / rw - ext4 /dev/vda rw\n" + table, 25, layer + "/designs");
        require(places.has_value(), "no places for a folder of a layer", table);
        bool found = inPoint.isEmpty();
        for (const PlaceMountedAgain& p : *places)
            found = found || (p.place == inPoint && p.mountPoint == point);
        require(found, "a layer's folder is not shown again in the overlay", table);
    }
}

void anyTable(FuzzedDataProvider& in)
{
    const int id = in.ConsumeIntegralInRange(0, 64);
    const QByteArray path = QByteArray::fromStdString(in.ConsumeRandomLengthString(64));
    const QByteArray table = QByteArray::fromStdString(in.ConsumeRemainingBytesAsString());
    const std::optional<std::vector<MountEntry>> read = zParseMountTable(table);
    if (!read)
        return;
    for (const MountEntry& e : *read) {
        require(e.root.startsWith('/'), "an entry whose root is no folder", table);
        for (const QByteArray& s : e.sources)
            require(!s.isEmpty(), "an empty folder shown", table);
        require(!e.sourceUntold || e.sources.empty(), "a mirror both naming and not naming its source", table);
    }
    const std::optional<std::vector<PlaceMountedAgain>> places = zPlacesMountedAgain(table, id, "/" + path);
    if (places)
        require(places->size() <= 64 * read->size() + 4096, "more places than the bound", table);
}

// What a list gives whom, whatever the order of its named entries (the
// system keeps them as given, and the writer puts them in the order of their
// numbers): the owner's, the owning group's, the mask and everyone else's;
// for each named user the first entry that names it (which decides); each
// named group's entries as a set (every one of them counts).
std::string meaningOf(const AccessAcl& acl)
{
    std::map<uint32_t, mode_t> users;
    for (const auto& [id, rights] : acl.users)
        users.emplace(id, rights); // the first entry stays
    const std::set<std::pair<uint32_t, mode_t>> groups(acl.groups.begin(), acl.groups.end());
    std::string out = std::to_string(acl.userObj) + ' ' + std::to_string(acl.groupObj) + ' '
        + std::to_string(acl.other) + ' ' + (acl.hasMask ? std::to_string(acl.mask) : std::string("-")) + " u";
    for (const auto& [id, rights] : users)
        out += ' ' + std::to_string(id) + ':' + std::to_string(rights);
    out += " g";
    for (const auto& [id, rights] : groups)
        out += ' ' + std::to_string(id) + ':' + std::to_string(rights);
    return out;
}

void accessList(FuzzedDataProvider& in)
{
    const uid_t oldOwner = in.ConsumeIntegralInRange<uid_t>(0, 4);
    const gid_t oldGroup = in.ConsumeIntegralInRange<gid_t>(0, 4);
    const uid_t newOwner = in.ConsumeIntegralInRange<uid_t>(0, 4);
    const gid_t newGroup = in.ConsumeIntegralInRange<gid_t>(0, 4);
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray raw(rest.data(), qsizetype(rest.size()));
    AccessAcl acl;
    if (!parseAccessAcl(raw, &acl))
        return;
    AccessAcl again;
    require(parseAccessAcl(accessAclBytes(acl), &again), "a list written from one read is no list");
    require(meaningOf(again) == meaningOf(acl), "a list written from one read gives somebody something else");
    if (acl.extended()) {
        AccessAcl carried;
        require(parseAccessAcl(accessAclBytes(aclForNewOwner(acl, oldOwner, oldGroup, newOwner, newGroup)), &carried),
                "the list a new owner's file carries is no list");
        // Every user it names but the former and the new owner keeps what
        // the old list gave them.
        const auto firstOf = [](const AccessAcl& list, uint32_t id) -> int {
            for (const auto& [named, rights] : list.users)
                if (named == id)
                    return int(rights & list.mask);
            return -1;
        };
        for (const auto& [id, rights] : acl.users)
            if (id != oldOwner && id != newOwner)
                require(firstOf(carried, id) == firstOf(acl, id), "a new owner's list gives a named user otherwise");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0:
        anyTable(in);
        break;
    case 1:
        roundTrip(in);
        break;
    default:
        accessList(in);
        break;
    }
    return 0;
}
