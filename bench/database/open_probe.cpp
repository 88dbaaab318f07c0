// The open of one database in a process of its own, as the program opens it
// (File -> Open Database, or the open that follows an import): prints the
// processor time (user and system) the open took, and the process's peak
// resident size, and how much of its memory lay in transparent huge pages
// after the open (AnonHugePages). With KORVATH_PROBE_NO_THP=1 the process runs without
// transparent huge pages (prctl PR_SET_THP_DISABLE), for a comparison.
//   korvath_open_probe PATH
#include "core/prompt.h"
#include "database/database.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstdlib>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <time.h>

using namespace korvath;

namespace {

class Quiet final : public UserPrompt {
public:
    Answer message(Icon, const QString&, const QString&, Buttons) override { return Answer::Ok; }
};

double processorSeconds()
{
    struct timespec t {};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The process's anonymous memory in huge pages, in kB (-1 where unknown).
long anonHugePagesKb()
{
    QFile f(QStringLiteral("/proc/self/smaps_rollup"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("AnonHugePages:"))
            return line.mid(14).trimmed().split(' ').value(0).toLong();
    return -1;
}

} // namespace

int main(int argc, char** argv)
{
    const char* off = std::getenv("KORVATH_PROBE_NO_THP");
    const bool noHugePages = off && off[0] == '1';
    if (noHugePages && ::prctl(PR_SET_THP_DISABLE, 1, 0, 0, 0) != 0) {
        std::perror("prctl");
        return 1;
    }
    QCoreApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: korvath_open_probe PATH\n");
        return 2;
    }
    Quiet quiet;
    ScopedPrompt scope(&quiet);
    const double started = processorSeconds();
    const bool opened = zOpenDatabase(app.arguments().at(1));
    const double took = processorSeconds() - started;
    struct rusage usage {};
    ::getrusage(RUSAGE_SELF, &usage);
    std::printf("opened %d\nhuge_pages %s\nopen_processor_s %.3f\nfighters %d\npeak_MB %.1f\nanon_huge_kB %ld\n",
                opened ? 1 : 0, noHugePages ? "off" : "allowed", took, gFighters.count(),
                double(usage.ru_maxrss) / 1024.0, anonHugePagesKb());
    return opened ? 0 : 1;
}
