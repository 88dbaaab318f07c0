#pragma once
// What the benchmarks share around a run: a fixture made on first use and
// dropped before the application ends, and a console reporter that keeps
// each benchmark's time per iteration for the figures printed at the end.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>

namespace korvath::bench {

template <class Fixture>
std::unique_ptr<Fixture>& heldFixture()
{
    static std::unique_ptr<Fixture> f;
    return f;
}

template <class Fixture>
Fixture& lazyFixture()
{
    std::unique_ptr<Fixture>& f = heldFixture<Fixture>();
    if (!f)
        f = std::make_unique<Fixture>();
    return *f;
}

// times: by function name ("BM_Search"); withArgs: by function name and
// arguments ("BM_SortResults/4"). A median, when there are repetitions.
class TimesReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.run_type != Run::RT_Iteration && r.aggregate_name != "median")
                continue;
            times[r.run_name.function_name] = r.GetAdjustedRealTime();
            withArgs[r.run_name.function_name + (r.run_name.args.empty() ? "" : "/" + r.run_name.args)] =
                r.GetAdjustedRealTime();
        }
    }
    std::map<std::string, double> times;
    std::map<std::string, double> withArgs;
};

} // namespace korvath::bench
