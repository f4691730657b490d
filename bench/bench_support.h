// What the benchmarks share: for those that measure against a command-line tool, a temporary directory
// for their input files and running the tool so that its time shows in this process's CPU clock; for
// the picture benchmarks, the frames-per-second counter and their references.
#ifndef BENCH_BENCH_SUPPORT_H
#define BENCH_BENCH_SUPPORT_H

#include <stddef.h>
#include <sys/types.h>

#include <string>

#include <benchmark/benchmark.h>

class OSystem_SDL;

namespace BenchSupport {

// A fresh directory under /tmp, removed with everything in it when the object goes. A directory that
// cannot be made ends the program with status 1 and a message naming the benchmark.
class TempDir {
public:
	// name is the benchmark's name, used in the directory's name and in the failure message.
	explicit TempDir(const char *name);
	~TempDir();

	TempDir(const TempDir &) = delete;
	TempDir &operator=(const TempDir &) = delete;

	const std::string &root() const { return _root; }
	// The path of rel inside the directory.
	std::string path(const std::string &rel) const { return _root + "/" + rel; }

private:
	std::string _root;
};

// Writes size bytes to the file at path, creating or replacing it; false when that failed.
bool writeFile(const std::string &path, const void *data, size_t size);

// Runs the shell command through popen and returns how many bytes it printed on standard output
// (appended to output when given); -1 when it could not be started. The ratio table compares CPU
// times and the tool works in a child process, so the wait spins on a non-blocking pipe: this
// process's CPU time then equals the wall time of the tool's run.
ssize_t spinRun(const std::string &cmd, std::string *output = nullptr);

// Runs the shell command like spinRun, without spinning, and gives in seconds the processor time (user
// plus system) that it and the processes it started took, as the kernel counts it for children waited
// for: unlike the wall time, it does not grow while a busy machine keeps them waiting. Returns the bytes
// printed on standard output; -1 when the command could not be started.
ssize_t cpuRun(const std::string &cmd, double &seconds);

// ffmpeg's own time for decoding the file at path to its null output on one thread, from its
// -benchmark report (user plus system time of the decoding, without its start-up and the opening of the
// file); false when ffmpeg is missing, failed, or reported a frame it could not decode.
bool ffmpegDecodeSeconds(const std::string &path, double &seconds);
// Spends this process's CPU for the given time, so that a time measured elsewhere enters the ratio table.
void spendCpu(double seconds);
// The reference of the video benchmarks: per iteration ffmpeg decodes the file (outside the timing) and
// its reported decoding time is spent here. Skips with an error when ffmpeg cannot decode it.
void runFfmpegDecode(benchmark::State &state, const std::string &path);

// The SDL backend on the dummy video and sound drivers, with the settings it reads registered, made the
// global system and started.
OSystem_SDL *startDummyBackend();
// The handheld's picture: a 320x200 game in graphics mode 0 stretched to 240 lines.
void setHandheldPicture(OSystem_SDL &sys);
// The dummy backend on the handheld's picture with its event manager started and the GUI manager made
// on the built-in theme.
OSystem_SDL *startGui();

// Runs a case as 30 short runs reported by their mean, median, spread and best ("min"), which the ratio
// table compares: for cases so short that a single run is at the mercy of the machine's load. A program
// with such cases interleaves the runs of all its cases in random order (see bench_main.cpp).
void bestOfRuns(benchmark::internal::Benchmark *b);
// Whether any case of this program runs as best of runs.
bool bestOfRunsUsed();

// Shows the iterations as the counter "frames/s" (one picture per iteration).
void setFrameRate(benchmark::State &state);
// The reference of the picture benchmarks: a memcpy of a width x height 16-bit picture per iteration.
void runPictureCopy(benchmark::State &state, int width, int height);
// The plain scalar references of the picture benchmarks, loops built with the flags of the code they are
// compared with (on the handheld, memcpy is no faster than such a loop): per iteration a width x height
// 16-bit picture made from its palette indices, one look-up in a table of 256 pixels per pixel, or copied
// row by row in 32-bit words.
void runPlainLookup(benchmark::State &state, int width, int height);
void runPlainRowCopy(benchmark::State &state, int width, int height);

} // namespace BenchSupport

#endif
