// The walk over the mount table that a save giving a file another owner
// makes, where mounts show a folder on the team folder's path again inside
// that folder: 6, 8, 12 and 16 read-only overlays (or bindfs mirrors) of the
// folder above the team folder, each mounted in the team folder behind a
// folder only root may pass, among 1,000 and 32,000 mounts of other file
// systems. Each mount shows the team folder again, and through it the
// folders the others are mounted on (an overlay the lower folder's empty
// folders, a mirror the mounts themselves).
//
// BM_WalkBesideMirrors: the walk alone, on a table given as text; counters
// "walked" (the places walked), "found" (the ways found) and "limit" (1
// where the walk stopped at its limit).
// BM_SaveBesideMirrors: a member's save of the former owner's file in real
// folders, the mount table this process's own with the overlays added as
// text: the ways gathered and judged as the save does; the label tells the
// save's answer. The former owner may pass neither the team folder nor the
// folder the mounts are in, so the save goes on where the walk ends.
#include "core/accesslist.h"
#include "core/saveaccess.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace korvath {
namespace {

constexpr uid_t kFormerOwner = 64942;
constexpr uid_t kSaver = 64944;
constexpr gid_t kG = 64940;

enum Kind { kOverlays = 0, kMirrors = 1 };

// The lines of the mounts of other file systems that show nothing of the
// team folder's.
QByteArray otherMounts(int others)
{
    QByteArray lines;
    for (int i = 0; i < others; ++i)
        lines += QByteArray::number(200000 + i) + " 1 0:" + QByteArray::number(5000 + i) + " / /run/bench/o"
            + QByteArray::number(i) + " rw,relatime - tmpfs tmpfs rw\n";
    return lines;
}

// The lines of the mounts of base (the folder above the team folder) at
// shut/m0, shut/m1, ... in the team folder.
QByteArray mirrorMounts(Kind kind, int mounts, const QByteArray& base)
{
    QByteArray lines;
    for (int i = 0; i < mounts; ++i) {
        const QByteArray n = QByteArray::number(i);
        const QByteArray at = base + "/team/shut/m" + n;
        lines += QByteArray::number(100000 + i) + " 1 0:" + QByteArray::number(4000 + i) + " / " + at;
        lines += kind == kOverlays
            ? " ro,relatime - overlay overlay ro,lowerdir=" + base + ':' + base + "/empty" + n + '\n'
            : " rw,nosuid,nodev,relatime - fuse " + base + " rw,user_id=0,group_id=0,default_permissions,allow_other\n";
    }
    return lines;
}

void BM_WalkBesideMirrors(benchmark::State& state)
{
    const Kind kind = Kind(state.range(0));
    const int mounts = int(state.range(1));
    const int others = int(state.range(2));
    const QByteArray table = "22 1 254:0 / / rw,relatime - ext4 /dev/vda rw\n" + otherMounts(others)
        + mirrorMounts(kind, mounts, "/srv/base");
    MountWalk walk;
    size_t found = 0;
    bool told = false;
    for (auto _ : state) {
        const auto places = zPlacesMountedAgain(table, 22, "/srv/base/team/designs", &walk);
        told = places.has_value();
        found = places ? places->size() : 0;
        benchmark::DoNotOptimize(found);
    }
    state.counters["walked"] = double(walk.walked);
    state.counters["found"] = double(found);
    state.counters["limit"] = walk.limitReached ? 1 : 0;
    state.SetLabel(told ? "ways told" : walk.limitReached ? "limit reached" : "no answer");
}

bool makeFolder(const QByteArray& path, mode_t mode)
{
    return ::mkdir(path.constData(), mode) == 0 && ::chmod(path.constData(), mode) == 0;
}

// Real folders: base (0755) holding team/ (0700) with designs/ (2775) and
// shut/ (0700) holding the folders m0, m1, ... the mounts are at.
struct Team {
    QTemporaryDir dir;
    QByteArray base;
    QByteArray designs;
    QByteArray ownTable;
    bool ok = false;
};

Team& team()
{
    static std::unique_ptr<Team> t;
    if (t)
        return *t;
    t = std::make_unique<Team>();
    t->base = QFile::encodeName(QDir(t->dir.path()).canonicalPath());
    t->designs = t->base + "/team/designs";
    if (::chmod(t->base.constData(), 0755) != 0 || !makeFolder(t->base + "/team", 0700)
        || !makeFolder(t->designs, 02775) || !makeFolder(t->base + "/team/shut", 0700))
        return *t;
    for (int i = 0; i < 16; ++i)
        if (!makeFolder(t->base + "/team/shut/m" + QByteArray::number(i), 0755))
            return *t;
    QFile own(QStringLiteral("/proc/self/mountinfo"));
    if (!own.open(QIODevice::ReadOnly))
        return *t;
    t->ownTable = own.readAll();
    t->ok = true;
    return *t;
}

const char* answer(const SaveAccessDecision& d)
{
    if (d.loser == AccessLoser::Nobody)
        return "saved";
    if (d.loser != AccessLoser::FormerOwner)
        return "refused: another loser";
    switch (d.reach) {
    case FormerOwnerReach::ByItsPath:
        return "refused: by its path";
    case FormerOwnerReach::MountedElsewhere:
        return "refused: mounted elsewhere";
    case FormerOwnerReach::UserDatabaseUnread:
        return "refused: user database unread";
    case FormerOwnerReach::PathUntold:
        return "refused: path untold";
    case FormerOwnerReach::MountsUnread:
        return "refused: the mount table cannot be read";
    case FormerOwnerReach::MountUntold:
        return "refused: mount untold";
    case FormerOwnerReach::MountsTooMany:
        return "refused: the walk reached its limit";
    }
    return "refused";
}

void BM_SaveBesideMirrors(benchmark::State& state)
{
    Team& t = team();
    if (!t.ok) {
        state.SkipWithError("the team folder could not be made");
        return;
    }
    const QByteArray table = t.ownTable + otherMounts(int(state.range(1)))
        + mirrorMounts(kOverlays, int(state.range(0)), t.base);
    setMountTableReader([table] { return std::optional<QByteArray>(table); });
    const AccessStatus old{kFormerOwner, kG, S_IFREG | 0660};
    const AccessStatus made{kSaver, kG, S_IFREG | 0660};
    const std::optional<AccessAcl> list = accessAclOf({});
    const UserFacts facts{
        [](uid_t, gid_t) { return 0; },
        [](uid_t) { return 1; },
        [](gid_t gid) { return gid == kG ? 1 : 0; },
        [](gid_t) { return 1; },
    };
    const char* told = "";
    for (auto _ : state) {
        const int dirFd = ::open(t.designs.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        auto ways = waysToFolder(dirFd, t.designs);
        told = answer(whoWouldLoseAccess(old, made, list, ways, facts));
        ::close(dirFd);
    }
    state.SetLabel(told);
    setMountTableReader({});
}

void walkArgs(benchmark::internal::Benchmark* b)
{
    for (const int kind : {kOverlays, kMirrors})
        for (const int others : {1000, 32000})
            for (const int mounts : {6, 8, 12, 16})
                b->Args({kind, mounts, others});
}
BENCHMARK(BM_WalkBesideMirrors)->Apply(walkArgs)->ArgNames({"mirrors", "mounts", "others"})->Iterations(1)->Unit(benchmark::kMillisecond);

void saveArgs(benchmark::internal::Benchmark* b)
{
    for (const int others : {1000, 32000})
        for (const int mounts : {6, 8, 12, 16})
            b->Args({mounts, others});
}
BENCHMARK(BM_SaveBesideMirrors)->Apply(saveArgs)->ArgNames({"overlays", "others"})->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace korvath

BENCHMARK_MAIN();
