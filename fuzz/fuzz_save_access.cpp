// What a save reads to judge who would lose access, and the rule it keeps.
//
// The first byte chooses:
// - 0: the rest is an access list as the file system keeps it: where it is
//   read, the list written from what was read gives everyone what it gave
//   (its named entries may come back in another order);
// - 1: a save of a file with that list (or none), its owner and group, the
//   saver's, the facts the user and group databases give and whether the file
//   system takes lists: the decision keeps the rule, checked against the
//   tests' model of the kernel's check (save_access_check.h): where the save
//   goes on, every user of a world of users but the saver gets exactly what
//   it got (the saver no less), and a refusal is needed and names the class
//   and the rights truly.
#include "core/accesslist.h"
#include "core/saveaccess.h"
#include "save_access_check.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <sys/stat.h>

using namespace korvath;
using namespace korvath::test;

namespace {

void require(bool holds, const std::string& what, const QByteArray& input = {})
{
    if (holds)
        return;
    std::fprintf(stderr, "fuzz_save_access: %s\n%s\n", what.c_str(), input.toHex().constData());
    std::abort();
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
    const std::string rest = in.ConsumeRemainingBytesAsString();
    const QByteArray raw(rest.data(), qsizetype(rest.size()));
    AccessAcl acl;
    if (!parseAccessAcl(raw, &acl))
        return;
    AccessAcl again;
    require(parseAccessAcl(accessAclBytes(acl), &again), "a list written from one read is no list", raw);
    require(meaningOf(again) == meaningOf(acl), "a list written from one read gives somebody something else", raw);
}

// Some of the ids: the ids a case draws its owners and groups from, few, so
// that they meet.
std::vector<uint32_t> someOf(FuzzedDataProvider& in, const std::vector<uint32_t>& ids)
{
    std::vector<uint32_t> chosen;
    const uint8_t bits = in.ConsumeIntegral<uint8_t>();
    for (size_t i = 0; i < ids.size(); ++i)
        if (bits & (1u << i))
            chosen.push_back(ids[i]);
    return chosen;
}

void save(FuzzedDataProvider& in)
{
    const std::vector<uint32_t> gids = {0, 10, 11, 12, 13};
    SaveCase c;
    c.old.owner = in.PickValueInArray({0u, 1u, 2u, 3u});
    c.old.group = in.PickValueInArray({0u, 10u, 11u, 12u});
    c.made.owner = in.PickValueInArray({0u, 1u, 2u, 3u});
    c.made.group = in.PickValueInArray({0u, 10u, 11u, 12u, 13u});
    c.old.mode = S_IFREG | in.ConsumeIntegralInRange<mode_t>(0, 0777);
    c.made.mode = c.old.mode;
    c.listsTaken = in.ConsumeBool();
    c.formerGroups = someOf(in, gids);
    c.formerAccount = in.ConsumeIntegralInRange(-1, 1);
    c.formerUntold = someOf(in, gids);
    c.saverGroups = someOf(in, gids);
    c.saverUntold = someOf(in, gids);
    // The saver is in the group it gives the file (the system lets it give
    // no other), and nobody is in a group without an entry.
    if (c.made.owner != 0 && !listed(c.saverGroups, c.made.group))
        c.saverGroups.push_back(c.made.group);
    std::erase(c.saverUntold, c.made.group);
    if (in.ConsumeBool() && c.old.group != c.made.group && !listed(c.saverGroups, c.old.group)) {
        c.deleted.push_back(c.old.group);
        std::erase(c.formerGroups, c.old.group);
    }
    const std::string rest = in.ConsumeRemainingBytesAsString();
    c.list = QByteArray(rest.data(), qsizetype(rest.size()));
    // A file system that takes no lists keeps none; a list the system took
    // is one it keeps (one that says no more than a mode it keeps as that
    // mode), and a list's mode is the one the system keeps with it.
    if (!c.listsTaken)
        c.list.clear();
    if (const std::optional<AccessAcl> read = accessAclOf(c.list); read && read->extended()) {
        c.list = accessAclBytes(*read);
        c.old.mode = c.made.mode = S_IFREG | read->userObj << 6 | (read->hasMask ? read->mask : read->groupObj) << 3
            | read->other;
    } else if (read) {
        c.list.clear();
    }
    const SaveAccessDecision d = decide(c);
    const std::string wrong = wrongWith(c, d);
    require(wrong.empty(),
            wrong + ": owner " + std::to_string(c.old.owner) + " -> " + std::to_string(c.made.owner) + ", group "
                + std::to_string(c.old.group) + " -> " + std::to_string(c.made.group) + ", mode "
                + std::to_string(c.old.mode & 0777) + ", lists " + std::to_string(c.listsTaken) + ", loser "
                + std::to_string(int(d.loser)) + ", cause " + std::to_string(int(d.cause)) + ", former account "
                + std::to_string(c.formerAccount),
            c.list);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    if (in.ConsumeIntegralInRange(0, 1) == 0)
        accessList(in);
    else
        save(in);
    return 0;
}
