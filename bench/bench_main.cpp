// Runs the benchmarks of one program, then prints, for every pair BM_<Case>_Ours / BM_<Case>_Ref,
// how our time compares with the reference's (ratio below 1 means we are faster); a case may have further
// references BM_<Case>_Ref<Name>, each compared on a row of its own. A case run several times
// compares the best run of each side (a busy machine only ever adds time); in a program with such cases
// the runs of all cases are interleaved in random order, so that both sides meet the same load.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench/bench_support.h"

namespace {

// Our best time of a case and that of each of its references, by name ("" for BM_<Case>_Ref).
struct CaseTimes {
	double ours = -1;
	std::map<std::string, double> refs;
};

class RatioReporter : public benchmark::ConsoleReporter {
public:
	void ReportRuns(const std::vector<Run> &runs) override {
		ConsoleReporter::ReportRuns(runs);
		for (const Run &run : runs) {
			if (run.error_occurred)
				continue;
			const bool best = run.run_type == Run::RT_Aggregate && run.aggregate_name == "min";
			if (run.run_type == Run::RT_Iteration || best)
				record(caseName(run.run_name), run.GetAdjustedCPUTime());
		}
	}

	void printRatios() const {
		if (_cases.empty())
			return;
		std::printf("\n%-50s %12s %12s %8s\n", "case", "ours", "reference", "ratio");
		for (const auto &entry : _cases) {
			const CaseTimes &t = entry.second;
			if (t.ours < 0)
				continue;
			for (const auto &ref : t.refs) {
				if (ref.second <= 0)
					continue;
				const std::string row = ref.first.empty() ? entry.first : entry.first + " vs " + ref.first;
				std::printf("%-50s %12.1f %12.1f %8.3f\n", row.c_str(), t.ours, ref.second,
				            t.ours / ref.second);
			}
		}
	}

private:
	// The benchmark and its arguments, without the run settings ("/min_time:0.030/repeats:30").
	static std::string caseName(const benchmark::BenchmarkName &name) {
		return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
	}

	// "BM_Find_Ours/64", "BM_Find_Ref/64" and "BM_Find_RefPlain/64" all belong to the case "Find/64", the
	// last as its reference "Plain".
	void record(const std::string &name, double time) {
		static const char *const kSuffixes[] = {"_Ours", "_Ref"};
		for (int which = 0; which < 2; ++which) {
			const std::string suffix = kSuffixes[which];
			const size_t at = name.find(suffix);
			if (at == std::string::npos)
				continue;
			const size_t argsAt = std::min(name.find('/', at), name.size());
			const std::string label = name.substr(at + suffix.size(), argsAt - at - suffix.size());
			if (which == 0 && !label.empty())
				continue;
			std::string key = name.substr(0, at) + name.substr(argsAt);
			if (key.compare(0, 3, "BM_") == 0)
				key = key.substr(3);
			CaseTimes &times = _cases[key];
			double &best = which == 0 ? times.ours : times.refs.emplace(label, -1).first->second;
			if (best < 0 || time < best)
				best = time;
			return;
		}
	}

	std::map<std::string, CaseTimes> _cases;
};

// The command line with the runs of all cases interleaved, unless it chooses for itself. Only programs with
// best-of-runs cases interleave: the order of runs also changes where the heap puts what a case allocates,
// which moves the timing of allocation-heavy cases by itself.
std::vector<char *> interleavedCommandLine(int argc, char **argv) {
	static char interleave[] = "--benchmark_enable_random_interleaving=true";
	const size_t flagLength = std::strchr(interleave, '=') - interleave;
	std::vector<char *> args(argv, argv + argc);
	bool given = false;
	for (int i = 1; i < argc; ++i)
		given |= std::strncmp(argv[i], interleave, flagLength) == 0;
	if (!given)
		args.insert(args.begin() + 1, interleave);
	args.push_back(nullptr);
	return args;
}

} // namespace

int main(int argc, char **argv) {
	std::vector<char *> args;
	if (BenchSupport::bestOfRunsUsed()) {
		args = interleavedCommandLine(argc, argv);
		argc = (int)args.size() - 1;
		argv = args.data();
	}
	benchmark::Initialize(&argc, argv);
	if (benchmark::ReportUnrecognizedArguments(argc, argv))
		return 1;
	RatioReporter reporter;
	benchmark::RunSpecifiedBenchmarks(&reporter);
	reporter.printRatios();
	benchmark::Shutdown();
	return 0;
}
