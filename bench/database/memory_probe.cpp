// The program's memory around the open database, in a process of its own:
//   korvath_memory_probe new PATH
//     New Database over the file at PATH ("Overwrite?" answered Yes): the
//     memory in use after it (resident size and heap).
//   korvath_memory_probe read PATH MARGIN_KB
//     Opens PATH, then allows the process only MARGIN_KB kB of address space
//     more than it uses (as "ulimit -v" would) and reads every fighter and
//     vehicle, as the unit lists do when they are shown. Prints every message
//     the program gave, how many units were read, then lifts the limit,
//     reads every unit again, saves, and tells whether the file is
//     byte-identical to what it was before the open.
#include "core/prompt.h"
#include "database/database.h"

#include "heapinuse.h"

#include <QCoreApplication>
#include <QFile>

#include <cstdio>
#include <cstring>
#include <sys/resource.h>

using namespace korvath;

namespace {

class Printing final : public UserPrompt {
public:
    Answer message(Icon, const QString& title, const QString& text, Buttons buttons) override
    {
        std::printf("message: %s: %s\n", qPrintable(title), qPrintable(text));
        return buttons == Buttons::YesNo || buttons == Buttons::YesNoCancel ? Answer::Yes : Answer::Ok;
    }
};

// A line of /proc/self/status in kB (VmRSS, VmSize); -1 where unknown.
long statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLong();
    return -1;
}

void printMemory(const char* when)
{
    std::printf("%s: VmRSS %.1f MB, heap in use %.1f MB\n", when, double(statusKb("VmRSS:")) / 1024.0,
                bench::megabytes(bench::heapInUse()));
}

// Reads every unit of both lists; answers how many were read.
int readEvery()
{
    int read = 0;
    for (int i = 0; i < gFighters.count(); ++i)
        read += gFighters.keep(i) ? 1 : 0;
    for (int i = 0; i < gVehicles.count(); ++i)
        read += gVehicles.keep(i) ? 1 : 0;
    return read;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    Printing printing;
    ScopedPrompt scope(&printing);
    if (args.size() == 3 && args.at(1) == QLatin1String("new")) {
        printMemory("before New Database");
        const bool made = zDatabase().create(args.at(2));
        printMemory("after New Database");
        return made ? 0 : 1;
    }
    bool marginOk = false;
    const long margin = args.value(3).toLong(&marginOk);
    if (args.size() != 4 || args.at(1) != QLatin1String("read") || !marginOk || margin < 0) {
        std::fprintf(stderr, "usage: korvath_memory_probe new PATH | read PATH MARGIN_KB\n");
        return 2;
    }
    const QString path = args.at(2);
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return 1;
    const QByteArray before = f.readAll();
    f.close();
    if (!zOpenDatabase(path))
        return 1;
    std::printf("opened: %d vehicles, %d fighters\n", gVehicles.count(), gFighters.count());
    struct rlimit limit {};
    ::getrlimit(RLIMIT_AS, &limit);
    const rlim_t unlimited = limit.rlim_cur;
    limit.rlim_cur = rlim_t(statusKb("VmSize:") + margin) * 1024;
    if (::setrlimit(RLIMIT_AS, &limit) != 0)
        return 1;
    std::printf("read under the limit: %d units\n", readEvery());
    limit.rlim_cur = unlimited;
    ::setrlimit(RLIMIT_AS, &limit);
    std::printf("read without it: %d units\n", readEvery());
    const bool saved = zSaveDatabase();
    QFile after(path);
    const bool same = after.open(QIODevice::ReadOnly) && after.readAll() == before;
    std::printf("saved %d, the file byte-identical to before the open: %s\n", saved ? 1 : 0, same ? "yes" : "no");
    return saved && same ? 0 : 1;
}
