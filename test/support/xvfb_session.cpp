// The Xvfb session of the window-driving tests.
#include "test/support/xvfb_session.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "test/support/file_io.h"

namespace TestSupport {

namespace {

// Runs a private Xvfb server and one program as child processes, and works the program's window
// through short-lived command-line tools. start() has to succeed first, because it obtains the
// display string that launch() and runOnDisplay() need; waitForWindow() then finds the window id
// without which keys, clicks and screenshots fail at once. The program's output goes to files in
// the session's temporary directory, which are read afresh at each query, while a screenshot comes
// back through a pipe as a PPM and is parsed into plain RGB bytes.
long long nowMs() {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

void sleepMs(int ms) {
	usleep((useconds_t)ms * 1000);
}

// Empty PATH entries are skipped, so a tool found only through the current directory counts as
// missing.
bool onPath(const std::string &name) {
	const char *path = getenv("PATH");
	std::istringstream dirs(path ? path : "");
	std::string dir;
	while (std::getline(dirs, dir, ':')) {
		if (!dir.empty() && access((dir + "/" + name).c_str(), X_OK) == 0)
			return true;
	}
	return false;
}

// Counts matches that do not overlap: "aa" occurs twice in "aaaa". The search moves on by the
// length of what, so what must not be empty.
size_t countOf(const std::string &text, const std::string &what) {
	size_t n = 0;
	for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + what.size()))
		++n;
	return n;
}

// Waits for the child for timeoutMs; true when it ended (status filled).
bool reap(pid_t pid, int timeoutMs, int &status) {
	return waitUntil(
	    [&] {
		    // WNOHANG keeps each poll from blocking. An error ends the wait too, as a child that
		    // cannot be waited for would never be reported.
		    const pid_t r = waitpid(pid, &status, WNOHANG);
		    return r == pid || r < 0;
	    },
	    timeoutMs, 10);
}

void endChild(pid_t pid) {
	int status;
	// A time-out of 0 still polls once, so a child that has already ended is reaped here and gets
	// no signal.
	if (reap(pid, 0, status))
		return;
	kill(pid, SIGTERM);
	if (reap(pid, 3000, status))
		return;
	kill(pid, SIGKILL);
	reap(pid, kPatientMillis, status);
}

// Reads a binary PPM ("P6", maximum 255); empty when the bytes are not one.
Screenshot parsePpm(const std::string &data) {
	Screenshot shot;
	size_t pos = 0;
	// Skips blanks and "#" comment lines, then reads up to the next blank and leaves pos on it. At
	// the end of the data the token is empty, which atoi turns into 0.
	auto token = [&]() {
		for (;;) {
			while (pos < data.size() && isspace((unsigned char)data[pos]))
				++pos;
			if (pos < data.size() && data[pos] == '#') {
				while (pos < data.size() && data[pos] != '\n')
					++pos;
				continue;
			}
			break;
		}
		std::string t;
		while (pos < data.size() && !isspace((unsigned char)data[pos]))
			t += data[pos++];
		return t;
	};
	if (token() != "P6")
		return shot;
	const int w = atoi(token().c_str());
	const int h = atoi(token().c_str());
	const int max = atoi(token().c_str());
	++pos; // the single blank before the pixels
	// The 8192 limit keeps the byte count at or below 201326592, and the size test ensures that
	// the pixel range copied below lies inside data.
	if (w <= 0 || h <= 0 || max != 255 || w > 8192 || h > 8192 || data.size() < pos + (size_t)w * h * 3)
		return shot;
	shot.width = w;
	shot.height = h;
	shot.rgb.assign(data.begin() + (long)pos, data.begin() + (long)(pos + (size_t)w * h * 3));
	return shot;
}

} // namespace

std::string missingXvfbTools() {
	std::string missing;
	for (const char *tool : {"Xvfb", "xdotool", "import"}) {
		if (!onPath(tool))
			missing += std::string(missing.empty() ? "" : " ") + tool;
	}
	return missing;
}

std::map<std::string, ScreenRect> readRects(const std::string &text) {
	std::map<std::string, ScreenRect> rects;
	std::istringstream in(text);
	std::string name;
	ScreenRect r;
	// Reading stops at the first entry that does not parse, keeping those before it; a repeated
	// name keeps its last rectangle.
	while (in >> name >> r.x >> r.y >> r.w >> r.h)
		rects[name] = r;
	return rects;
}

unsigned Screenshot::pixel(int x, int y) const {
	if (x < 0 || y < 0 || x >= width || y >= height)
		return 0;
	// Rows are packed without padding: in a picture 640 wide, pixel (2, 1) starts at byte (640 +
	// 2) * 3 = 1926.
	const unsigned char *p = &rgb[((size_t)y * width + x) * 3];
	return (unsigned)p[0] << 16 | (unsigned)p[1] << 8 | p[2];
}

long Screenshot::differences(const Screenshot &other) const {
	// The result is this picture's own pixel count, so an empty picture reports 0 against any
	// other; callers have to test empty() separately.
	if (width != other.width || height != other.height)
		return (long)width * height;
	long n = 0;
	for (size_t i = 0; i < rgb.size(); i += 3) {
		if (rgb[i] != other.rgb[i] || rgb[i + 1] != other.rgb[i + 1] || rgb[i + 2] != other.rgb[i + 2])
			++n;
	}
	return n;
}

long Screenshot::differencesIn(const Screenshot &other, int x, int y, int w, int h) const {
	if (width != other.width || height != other.height)
		return (long)w * h;
	long n = 0;
	for (int j = y; j < y + h; ++j) {
		for (int i = x; i < x + w; ++i) {
			// Points outside the picture read as 0 on both sides and so never count as different.
			if (pixel(i, j) != other.pixel(i, j))
				++n;
		}
	}
	return n;
}

long Screenshot::litPixels(int x, int y, int w, int h) const {
	long n = 0;
	for (int j = y; j < y + h; ++j) {
		for (int i = x; i < x + w; ++i) {
			if (pixel(i, j) != 0)
				++n;
		}
	}
	return n;
}

long Screenshot::pixelsOf(unsigned rgb, int x, int y, int w, int h) const {
	// The bits a 5-6-5 pixel keeps of each component, whatever the server makes of the rest.
	const unsigned kept = 0xF8FCF8;
	long n = 0;
	for (int j = y; j < y + h; ++j) {
		for (int i = x; i < x + w; ++i) {
			// The bounds are tested here because pixel() gives 0 outside the picture, which would
			// match black. With the mask, 0xFB8347 matches 0xFF8040, since both reduce to
			// 0xF88040.
			if (i >= 0 && j >= 0 && i < width && j < height && (pixel(i, j) & kept) == (rgb & kept))
				++n;
		}
	}
	return n;
}

bool Screenshot::save(const std::string &path) const {
	std::ofstream out(path, std::ios::binary);
	out << "P6\n" << width << " " << height << "\n255\n";
	out.write((const char *)rgb.data(), (std::streamsize)rgb.size());
	return (bool)out;
}

XvfbSession::XvfbSession(int width, int height) : _width(width), _height(height) {
	const char *tmp = getenv("TMPDIR");
	std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavrion-xvfb-XXXXXX";
	// mkdtemp replaces the X's in place. On failure _dir stays empty, which start() reports and
	// the destructor takes as nothing to remove.
	if (mkdtemp(&pattern[0]))
		_dir = pattern;
}

XvfbSession::~XvfbSession() {
	// The program ends before the server it is connected to, and the directory goes last because
	// both write files there.
	stopProgram();
	if (_server > 0)
		endChild(_server);
	if (!_dir.empty()) {
		// The error_code overload keeps a failed removal from throwing out of the destructor.
		std::error_code ec;
		std::filesystem::remove_all(_dir, ec);
	}
}

bool XvfbSession::start(std::string &error) {
	if (_dir.empty()) {
		error = "no temporary directory";
		return false;
	}
	int fds[2];
	if (pipe(fds) != 0) {
		error = "no pipe";
		return false;
	}
	const std::string screen = std::to_string(_width) + "x" + std::to_string(_height) + "x24";
	const std::string log = _dir + "/xvfb.log";
	_server = fork();
	if (_server == 0) {
		close(fds[0]);
		const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		if (out >= 0) {
			dup2(out, 1);
			dup2(out, 2);
		}
		// The write end of the pipe stays open across exec, so the server can be given its
		// descriptor number.
		const std::string fd = std::to_string(fds[1]);
		execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
		       "-noreset", (char *)nullptr);
		// _exit skips the exit handlers and the stdio buffers that the child copied from the test
		// process.
		_exit(127);
	}
	// The parent's copy of the write end must go, or read() would not see the end of the pipe when
	// the server dies early.
	close(fds[1]);
	if (_server < 0) {
		close(fds[0]);
		error = "fork failed";
		return false;
	}

	// The server writes its display number and a line end once it accepts clients.
	std::string number;
	const long long deadline = nowMs() + kPatientMillis;
	while (number.find('\n') == std::string::npos && nowMs() < deadline) {
		struct pollfd p = {fds[0], POLLIN, 0};
		// Waking every 100 ms lets the loop check its deadline even if nothing arrives.
		if (poll(&p, 1, 100) <= 0)
			continue;
		char buf[32];
		const ssize_t n = read(fds[0], buf, sizeof(buf));
		if (n <= 0)
			break;
		number.append(buf, (size_t)n);
	}
	close(fds[0]);
	if (number.find('\n') == std::string::npos) {
		error = "Xvfb did not start: " + readFile(log);
		return false;
	}
	// A reply of "99" and a line end becomes ":99".
	_display = ":" + number.substr(0, number.find('\n'));
	return true;
}

bool XvfbSession::launch(const std::vector<std::string> &argv, const EnvList &env, const std::string &cwd) {
	// _pid keeps its value after the program ends, so a session launches at most one program.
	if (_display.empty() || argv.empty() || _pid > 0)
		return false;
	const std::string out = _dir + "/program.out";
	const std::string err = _dir + "/program.err";
	// The X client library keeps a few allocations to the end; a sanitized program must not fail on
	// them.
	const std::string suppressions = _dir + "/lsan.supp";
	// The temporary stream closes at the end of this statement, so the file is complete before the
	// fork.
	std::ofstream(suppressions) << "leak:libX11.so\nleak:libxcb.so\n";
	const char *lsan = getenv("LSAN_OPTIONS");
	// Options already in the environment are kept in front, joined by a colon.
	const std::string lsanOptions =
	    std::string(lsan && *lsan ? std::string(lsan) + ":" : "") + "suppressions=" + suppressions;
	_pid = fork();
	if (_pid == 0) {
		// The directory changes before exec, so a relative argv[0] is resolved against cwd.
		if (chdir(cwd.c_str()) != 0)
			_exit(126);
		setenv("DISPLAY", _display.c_str(), 1);
		setenv("LSAN_OPTIONS", lsanOptions.c_str(), 1);
		// Set last, so the caller's entries can replace DISPLAY and LSAN_OPTIONS.
		for (const auto &e : env)
			setenv(e.first.c_str(), e.second.c_str(), 1);
		const int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		const int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
		if (o < 0 || e < 0)
			_exit(126);
		dup2(o, 1);
		dup2(e, 2);
		std::vector<const char *> args;
		// Under emulation (the armel build) the emulator runs the ARM program.
		const char *emulator = getenv("TAVRION_QEMU");
		const char *sysroot = getenv("TAVRION_QEMU_SYSROOT");
		if (emulator && sysroot)
			args.insert(args.end(), {emulator, "-L", sysroot});
		for (const std::string &a : argv)
			args.push_back(a.c_str());
		args.push_back(nullptr);
		// execv does no PATH search, so the first argument, be it emulator or program, must be a
		// path.
		execv(args[0], const_cast<char *const *>(args.data()));
		_exit(127);
	}
	_exited = false;
	_window = 0;
	return _pid > 0;
}

std::string XvfbSession::output() const {
	return readFile(_dir + "/program.out");
}

std::string XvfbSession::errors() const {
	return readFile(_dir + "/program.err");
}

bool XvfbSession::waitForOutput(const std::string &text, size_t count, int timeoutMs) const {
	return waitUntil([&] { return countOf(output(), text) >= count; }, timeoutMs, 20);
}

std::string XvfbSession::runOnDisplay(const std::vector<std::string> &argv, bool *ok, int timeoutMs) const {
	if (ok)
		*ok = false;
	int fds[2];
	if (_display.empty() || argv.empty() || pipe(fds) != 0)
		return "";
	const pid_t child = fork();
	if (child == 0) {
		close(fds[0]);
		dup2(fds[1], 1);
		const int null = open("/dev/null", O_WRONLY);
		if (null >= 0)
			dup2(null, 2);
		setenv("DISPLAY", _display.c_str(), 1);
		std::vector<const char *> args;
		for (const std::string &a : argv)
			args.push_back(a.c_str());
		args.push_back(nullptr);
		execvp(args[0], const_cast<char *const *>(args.data()));
		_exit(127);
	}
	close(fds[1]);
	if (child < 0) {
		close(fds[0]);
		return "";
	}
	std::string out;
	const long long deadline = nowMs() + timeoutMs;
	bool timedOut = false;
	for (;;) {
		// The time left is recomputed each round and caps the poll, so the last wait does not
		// overrun the deadline.
		const long long left = deadline - nowMs();
		if (left <= 0) {
			timedOut = true;
			break;
		}
		struct pollfd p = {fds[0], POLLIN, 0};
		if (poll(&p, 1, (int)(left < 100 ? left : 100)) <= 0)
			continue;
		char buf[65536];
		const ssize_t n = read(fds[0], buf, sizeof(buf));
		// The end of the pipe comes once every holder of its write end has closed it, normally
		// when the tool exits.
		if (n <= 0)
			break;
		out.append(buf, (size_t)n);
	}
	close(fds[0]);
	int status = 0;
	// The kill must come before the blocking waitpid, which would otherwise last as long as the
	// stuck tool does.
	if (timedOut)
		kill(child, SIGKILL);
	waitpid(child, &status, 0);
	if (ok)
		*ok = !timedOut && WIFEXITED(status) && WEXITSTATUS(status) == 0;
	return out;
}

unsigned long XvfbSession::waitForWindow(int timeoutMs) {
	if (_window || _pid <= 0)
		return _window;
	// The search waits by itself; the time-out ends it when the program shows nothing.
	bool ok = false;
	const std::string out = runOnDisplay(
	    {"xdotool", "search", "--sync", "--onlyvisible", "--pid", std::to_string(_pid)}, &ok, timeoutMs);
	// strtoul stops at the line end, so the first id is taken when several windows are listed.
	if (ok)
		_window = strtoul(out.c_str(), nullptr, 10);
	return _window;
}

bool XvfbSession::key(const std::string &keys) {
	return keyboardInput("key", keys);
}

bool XvfbSession::type(const std::string &text) {
	return keyboardInput("type", text);
}

bool XvfbSession::keyboardInput(const char *command, const std::string &what) {
	if (!_window)
		return false;
	bool ok = false;
	// Focus and keystrokes go in one xdotool run, in that order, with a 30 ms delay for the keys.
	runOnDisplay({"xdotool", "windowfocus", std::to_string(_window), command, "--delay", "30", what}, &ok);
	return ok;
}

bool XvfbSession::click(int x, int y) {
	if (!_window)
		return false;
	bool ok = false;
	// The 0.05 s pause lies between the pointer's move and the press of button 1.
	runOnDisplay({"xdotool", "mousemove", "--window", std::to_string(_window), std::to_string(x),
	              std::to_string(y), "sleep", "0.05", "click", "1"},
	             &ok);
	return ok;
}

Screenshot XvfbSession::screenshot() const {
	if (!_window)
		return Screenshot();
	bool ok = false;
	const std::string ppm =
	    runOnDisplay({"import", "-window", std::to_string(_window), "-depth", "8", "ppm:-"}, &ok);
	return ok ? parsePpm(ppm) : Screenshot();
}

bool XvfbSession::waitForScreen(const std::function<bool(const Screenshot &)> &check, Screenshot *last,
                                int timeoutMs) const {
	return waitUntil(
	    [&] {
		    const Screenshot shot = screenshot();
		    // Stored before the check, so after a time-out the caller holds the final attempt,
		    // which is empty if that screenshot failed.
		    if (last)
			    *last = shot;
		    return !shot.empty() && check(shot);
	    },
	    timeoutMs, 50);
}

Screenshot XvfbSession::waitForSteadyScreen(int timeoutMs) const {
	const long long deadline = nowMs() + timeoutMs;
	Screenshot previous = screenshot();
	for (;;) {
		sleepMs(100);
		const Screenshot shot = screenshot();
		// Testing empty() first matters: two failed screenshots in a row would otherwise compare
		// as equal.
		if (!shot.empty() && shot.differences(previous) == 0)
			return shot;
		if (nowMs() >= deadline)
			return shot;
		previous = shot;
	}
}

std::string XvfbSession::failure(const std::string &where, const std::string &shotName) const {
	const std::string shot = ::testing::TempDir() + shotName;
	screenshot().save(shot);
	return where + " (screen in " + shot + ")\n--- stdout\n" + output() + "--- stderr\n" + errors();
}

int XvfbSession::waitForExit(int *signal, int timeoutMs) {
	if (signal)
		*signal = 0;
	if (_pid <= 0)
		return -1;
	// A child's status can be collected only once, so it is kept in _status and later calls answer
	// from there. After a time-out _exited stays false and the wait can be repeated.
	if (!_exited) {
		if (!reap(_pid, timeoutMs, _status))
			return -1;
		_exited = true;
	}
	if (WIFEXITED(_status))
		return WEXITSTATUS(_status);
	if (signal && WIFSIGNALED(_status))
		*signal = WTERMSIG(_status);
	return -1;
}

void XvfbSession::stopProgram() {
	// A program already reaped is not signalled, as the system may have given its process id to
	// another process.
	if (_pid > 0 && !_exited)
		endChild(_pid);
	_exited = true;
}

} // namespace TestSupport
