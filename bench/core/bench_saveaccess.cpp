// A save that gives a file another owner and group, judged as the writer
// judges it: the decision and the access list the new file carries, made
// from the two files' status, the replaced file's list (none, or one of 8,
// 64 and 500 named entries, about what a file system keeps in a file's
// attributes) and the user database's answers; and, where the file system
// takes no lists, the decision by the mode alone. No file and no folder is
// looked at, so the cost is the list's size alone.
#include "core/accesslist.h"
#include "core/saveaccess.h"

#include <QByteArray>
#include <benchmark/benchmark.h>

#include <sys/stat.h>

namespace korvath {
namespace {

constexpr uid_t kFormerOwner = 64942;
constexpr uid_t kSaver = 64944;
constexpr gid_t kG = 64940;
constexpr gid_t kSaversGroup = 64945;

UserFacts facts()
{
    return {
        [](uid_t, gid_t) { return 0; },
        [](uid_t) { return 1; },
        [](gid_t gid) { return gid == kG ? 1 : 0; },
        [](gid_t) { return 1; },
    };
}

// The raw list of the file: the owner's, the group's, n named users and
// groups (half each; each group may read, as everyone else may), a mask
// and everyone else's.
QByteArray listOf(int n)
{
    AccessAcl acl;
    acl.userObj = 6;
    acl.groupObj = 6;
    acl.other = 4;
    acl.mask = 6;
    acl.hasMask = n > 0;
    for (int i = 0; i < n; ++i) {
        if (i % 2)
            acl.groups.emplace_back(70000 + i, mode_t(i % 8) | 4);
        else
            acl.users.emplace_back(70000 + i, mode_t(i % 8));
    }
    return n > 0 ? accessAclBytes(acl) : QByteArray();
}

// An outsider's save of the former owner's file (0664, with the list of
// state.range(0) named entries): the list read, the decision and the new
// file's list written, as the writer makes them.
void BM_AnOutsidersSaveCarriesTheList(benchmark::State& state)
{
    const QByteArray raw = listOf(static_cast<int>(state.range(0)));
    const AccessStatus old{kFormerOwner, kG, S_IFREG | 0664};
    const AccessStatus made{kSaver, kSaversGroup, S_IFREG | 0664};
    const UserFacts asked = facts();
    for (auto _ : state) {
        const SaveAccessDecision decision = whoWouldLoseAccess(old, made, accessAclOf(raw), asked);
        if (decision.refused() || !decision.newList) {
            state.SkipWithError("an unexpected decision");
            break;
        }
        benchmark::DoNotOptimize(accessAclBytes(*decision.newList));
    }
}
BENCHMARK(BM_AnOutsidersSaveCarriesTheList)->Arg(0)->Arg(8)->Arg(64)->Arg(500);

// A member's save of the former owner's file (0660) where the file system
// takes no lists: the decision by the mode and the user database.
void BM_AMembersSaveWithoutLists(benchmark::State& state)
{
    const AccessStatus old{kFormerOwner, kG, S_IFREG | 0660};
    const AccessStatus made{kSaver, kG, S_IFREG | 0660};
    const UserFacts asked = facts();
    for (auto _ : state) {
        const SaveAccessDecision decision = whoWouldLoseAccess(old, made, accessAclOf({}), asked, ListsApplied::No);
        if (decision.loser != AccessLoser::FormerOwner) {
            state.SkipWithError("an unexpected decision");
            break;
        }
        benchmark::DoNotOptimize(decision);
    }
}
BENCHMARK(BM_AMembersSaveWithoutLists);

} // namespace
} // namespace korvath

BENCHMARK_MAIN();
