// The ways to a file's folder gathered and judged, as a save that gives the
// file another owner does: a team folder of 1,000, 8,000 and 16,000 mounts
// that show it again. The mount table is this process's own with the
// mounts added as text (each at a folder of its own that only its owner may
// pass, so that every way is judged to its end); the former owner is a
// user id that may pass none of them, nor the team folder.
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

// A team folder (its owner's alone, 0700) holding designs/ (2775), and the
// folders of the places where the table shows the team folder again.
struct Team {
    QTemporaryDir base;
    QByteArray designs;
    QByteArray table;
    bool ok = false;
};

bool makeFolder(const QByteArray& path, mode_t mode)
{
    return ::mkdir(path.constData(), mode) == 0 && ::chmod(path.constData(), mode) == 0;
}

std::optional<QByteArray> ownMountTable()
{
    QFile f(QStringLiteral("/proc/self/mountinfo"));
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

// The team with mounts places that show it again.
Team& team(int mounts)
{
    static std::map<int, std::unique_ptr<Team>> made;
    auto& t = made[mounts];
    if (t)
        return *t;
    t = std::make_unique<Team>();
    const QByteArray real = QFile::encodeName(QDir(t->base.path()).canonicalPath());
    const QByteArray teamDir = real + "/team";
    const QByteArray open = real + "/open";
    t->designs = teamDir + "/designs";
    if (::chmod(real.constData(), 0755) != 0 || !makeFolder(teamDir, 0700) || !makeFolder(t->designs, 02775)
        || !makeFolder(open, 0755))
        return *t;
    // The mount that holds the team folder, and the folder within its file
    // system.
    const int fd = ::open(t->designs.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct statx sx {};
    const bool mounted = fd >= 0 && ::statx(fd, "", AT_EMPTY_PATH, STATX_MNT_ID, &sx) == 0;
    if (fd >= 0)
        ::close(fd);
    const std::optional<QByteArray> own = ownMountTable();
    if (!mounted || !own)
        return *t;
    QByteArray device, inFileSystem;
    for (const QByteArray& line : own->split('\n')) {
        const QList<QByteArray> f = line.split(' ');
        if (f.size() < 5 || f[0].toULongLong() != sx.stx_mnt_id)
            continue;
        const QByteArray point = f[4] == "/" ? QByteArray() : f[4];
        if (!teamDir.startsWith(point + '/'))
            return *t;
        device = f[2];
        inFileSystem = (f[3] == "/" ? QByteArray() : f[3]) + teamDir.mid(point.size());
    }
    if (device.isEmpty())
        return *t;
    t->table = *own;
    for (int i = 0; i < mounts; ++i) {
        const QByteArray at = open + "/m" + QByteArray::number(i);
        if (!makeFolder(at, 0700))
            return *t;
        t->table += QByteArray::number(1000000 + i) + " 1 " + device + ' ' + inFileSystem + ' ' + at
            + " rw,relatime - ext4 /dev/bench rw\n";
    }
    t->ok = true;
    return *t;
}

UserFacts facts()
{
    return {
        [](uid_t, gid_t) { return 0; },
        [](uid_t) { return 1; },
        [](gid_t gid) { return gid == kG ? 1 : 0; },
        [](gid_t) { return 1; },
    };
}

// A save by a member of G of the former owner's file of the mode: the ways
// gathered as the save gathers them, and the decision.
void saveDecision(benchmark::State& state, mode_t mode, AccessLoser expected)
{
    Team& t = team(static_cast<int>(state.range(0)));
    if (!t.ok) {
        state.SkipWithError("the team folder and its places could not be made");
        return;
    }
    const QByteArray table = t.table;
    setMountTableReader([table] { return std::optional<QByteArray>(table); });
    const AccessStatus old{kFormerOwner, kG, S_IFREG | mode};
    const AccessStatus made{kSaver, kG, S_IFREG | mode};
    const std::optional<AccessAcl> list = accessAclOf({});
    const UserFacts asked = facts();
    for (auto _ : state) {
        const int dirFd = ::open(t.designs.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        auto ways = waysToFolder(dirFd, t.designs);
        const SaveAccessDecision decision = whoWouldLoseAccess(old, made, list, ways, asked);
        ::close(dirFd);
        if (decision.loser != expected) {
            state.SkipWithError("an unexpected decision");
            break;
        }
    }
    setMountTableReader({});
}

// 0660: the former owner would lose access where it may reach the file, and
// may reach it by no way.
void BM_FormerOwnerReachesTheFileByNoWay(benchmark::State& state)
{
    saveDecision(state, 0660, AccessLoser::Nobody);
}
BENCHMARK(BM_FormerOwnerReachesTheFileByNoWay)->Arg(1000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);

// 0666: the former owner keeps what it had as one of everyone else, so
// whether it may reach the file does not matter.
void BM_FormerOwnerKeepsItsRights(benchmark::State& state)
{
    saveDecision(state, 0666, AccessLoser::Nobody);
}
BENCHMARK(BM_FormerOwnerKeepsItsRights)->Arg(1000)->Arg(8000)->Arg(16000)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace korvath

BENCHMARK_MAIN();
