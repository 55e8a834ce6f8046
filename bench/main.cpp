// Entry point of zelph_bench: runs the registered benchmarks (5 repetitions
// unless the command line says otherwise) and then prints the ratio table.
//
// Naming: a benchmark called "<group>/<impl>/<args>" belongs to the row
// (group, args); the implementation named "gmp" is the row's baseline, and
// every other implementation's median real time is printed as a multiple of
// it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace {

// Key of the ratio table: implementations whose runs share both strings land in one entry and are
// compared with each other.
struct Row {
    std::string group, args;
    bool operator<(const Row& o) const {
        // Shorter argument text sorts first, then plain text order decides, so "512" comes before
        // "2048", which a string comparison alone would reverse.
        if (group != o.group) return group < o.group;
        // Numeric arguments in numeric order.
        if (args.size() != o.args.size()) return args.size() < o.args.size();
        return args < o.args;
    }
};

// Keeps the normal console output and collects one time per benchmark on the side; print_ratios
// needs the complete table, so it runs after the last report.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            // With several repetitions the median aggregate is taken and the individual runs are
            // skipped; with one repetition no aggregates exist, so the run itself stands in.
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            const bool single = run.run_type == Run::RT_Iteration && run.repetitions <= 1;
            if (!median && !single) continue;
            const std::string& fn = run.run_name.function_name;
            // Splits at the first slash: "keygen2048/threads" gives group "keygen2048" and
            // implementation "threads". A name without a slash gets no row.
            const size_t slash = fn.find('/');
            if (slash == std::string::npos) continue;
            const Row row{fn.substr(0, slash), run.run_name.args};
            // The adjusted time is in the benchmark's own unit; dividing by units per second makes
            // rows comparable: 5 ms / 1000 = 0.005 s.
            const double seconds =
                run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
            auto& impls = table_[row];
            const std::string impl = fn.substr(slash + 1);
            bool found = false;
            // A repeated implementation overwrites its earlier time, so each appears once per row,
            // in order of first report.
            for (auto& entry : impls) {
                if (entry.first == impl) {
                    entry.second = seconds;
                    found = true;
                }
            }
            if (!found) impls.emplace_back(impl, seconds);
        }
    }

    void print_ratios() const {
        std::printf("\nMedian real time; ratio = time / time of gmp in the same row\n\n");
        std::printf("%-14s %-10s %-14s %14s %8s\n", "group", "args", "impl", "time", "ratio");
        for (const auto& [row, impls] : table_) {
            double base = 0;
            for (const auto& [impl, t] : impls)
                if (impl == "gmp") base = t;
            for (const auto& [impl, t] : impls) {
                char ratio[32] = "-";
                // A base of 0 means the row has no gmp time; the ratio then stays "-" and no
                // division by zero occurs.
                if (base > 0 && impl != "gmp") std::snprintf(ratio, sizeof ratio, "%.2f", t / base);
                std::printf("%-14s %-10s %-14s %14s %8s\n", row.group.c_str(), row.args.c_str(), impl.c_str(),
                            human(t).c_str(), ratio);
            }
        }
    }

private:
    static std::string human(double s) {
        char buf[32];
        if (s < 1e-6)
            std::snprintf(buf, sizeof buf, "%.1f ns", s * 1e9);
        else if (s < 1e-3)
            std::snprintf(buf, sizeof buf, "%.2f us", s * 1e6);
        else if (s < 1)
            std::snprintf(buf, sizeof buf, "%.2f ms", s * 1e3);
        else
            std::snprintf(buf, sizeof buf, "%.3f s", s);
        return buf;
    }

    std::map<Row, std::vector<std::pair<std::string, double>>> table_;
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> args(argv, argv + argc);
    bool repetitions = false;
    // Compares only the 23-character flag name, so any "=N" after it matches.
    for (int i = 1; i < argc; ++i)
        if (std::strncmp(argv[i], "--benchmark_repetitions", 23) == 0) repetitions = true;
    static char reps[] = "--benchmark_repetitions=5";
    static char aggregates[] = "--benchmark_report_aggregates_only=true";
    if (!repetitions) {
        args.push_back(reps);
        args.push_back(aggregates);
    }
    // Counted before the terminating null is added, as argc excludes argv's final null.
    int n = static_cast<int>(args.size());
    args.push_back(nullptr);
    benchmark::Initialize(&n, args.data());
    // Initialize has removed the flags it knows and lowered n; anything left ends the program
    // before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.print_ratios();
    benchmark::Shutdown();
    return 0;
}
