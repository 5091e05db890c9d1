#pragma once
// Console output of Google Benchmark plus each benchmark's best time per iteration, so a program
// can end with ratios between benchmarks measured in the same run.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

class BestTimeReporter : public benchmark::ConsoleReporter
{
public:
    // CPU time suits single-threaded work on a shared machine (wall time also counts waiting for a
    // core); wall time is the only fair figure for work spread over threads or child processes.
    enum class Clock { Cpu, Wall };
    explicit BestTimeReporter(Clock clock)
        : m_clock(clock)
    {
    }

    void ReportRuns(const std::vector<Run> &runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const Run &run : runs) {
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            const double total = m_clock == Clock::Cpu ? run.cpu_accumulated_time : run.real_accumulated_time;
            const double seconds = total / double(run.iterations);
            // Keyed by the registered name, without suffixes such as "/real_time".
            auto [it, fresh] = m_seconds.emplace(run.run_name.function_name, seconds);
            if (!fresh && seconds < it->second)
                it->second = seconds;
            m_allSeconds[run.run_name.function_name].push_back(seconds);
        }
    }

    // Benchmark name (without aggregate suffixes) to its best seconds per iteration.
    const std::map<std::string, double> &seconds() const { return m_seconds; }

    // Seconds for a name, or a negative value when it did not run (filtered out or failed).
    double secondsOf(const std::string &name) const
    {
        const auto it = m_seconds.find(name);
        return it == m_seconds.end() ? -1 : it->second;
    }

    // The median, fastest and slowest of a name's repetitions (all negative when it did not run).
    struct Spread {
        double median = -1;
        double min = -1;
        double max = -1;
    };
    Spread spreadOf(const std::string &name) const
    {
        const auto it = m_allSeconds.find(name);
        if (it == m_allSeconds.end() || it->second.empty())
            return {};
        std::vector<double> sorted = it->second;
        std::sort(sorted.begin(), sorted.end());
        const size_t n = sorted.size();
        const double median = n % 2 ? sorted[n / 2] : (sorted[n / 2 - 1] + sorted[n / 2]) / 2;
        return {median, sorted.front(), sorted.back()};
    }

private:
    Clock m_clock;
    std::map<std::string, double> m_seconds;
    std::map<std::string, std::vector<double>> m_allSeconds;
};

// Runs the registered benchmarks with the command line's options, reporting through reporter.
// False when the command line holds an option Google Benchmark does not know.
inline bool runBenchmarks(int &argc, char **argv, BestTimeReporter &reporter)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return false;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

// The same with the repetitions of all benchmarks taking turns (interleaved), so a machine that
// slows down meanwhile slows all of them.
inline bool runInterleavedBenchmarks(int argc, char **argv, BestTimeReporter &reporter)
{
    std::vector<char *> arguments(argv, argv + argc);
    char interleave[] = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleave);
    int count = int(arguments.size());
    return runBenchmarks(count, arguments.data(), reporter);
}
