// Driving a program's real X11 window from a test: a private Xvfb server on a display number it picks
// itself, the program started on it, and xdotool and ImageMagick's import to find the window, send keys
// and clicks and take screenshots. Every wait polls for what it waits for, by default under the
// patient deadline of the tests (the program may run under an emulator on a loaded machine).
#ifndef TEST_SUPPORT_XVFB_SESSION_H
#define TEST_SUPPORT_XVFB_SESSION_H

#include <sys/types.h>

#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "test/support/wait.h"

namespace TestSupport {

// The tools a session needs that are not on the PATH ("Xvfb xdotool import"); empty when all are.
std::string missingXvfbTools();

// A screenshot: width x height pixels of 8-bit red, green, blue.
struct Screenshot {
	int width = 0;
	int height = 0;
	std::vector<unsigned char> rgb;

	bool empty() const { return width == 0 || height == 0; }
	// 0xRRGGBB; 0 outside the picture.
	unsigned pixel(int x, int y) const;
	// How many pixels differ from the other picture of the same size (every one when the sizes differ).
	long differences(const Screenshot &other) const;
	// The same within the rectangle only.
	long differencesIn(const Screenshot &other, int x, int y, int w, int h) const;
	// How many pixels of the rectangle are not black.
	long litPixels(int x, int y, int w, int h) const;
	// How many pixels of the rectangle show the colour 0xRRGGBB as a 16-bit (5-6-5) display shows it.
	long pixelsOf(unsigned rgb, int x, int y, int w, int h) const;
	// Writes the picture as a binary PPM, for a look after a failure.
	bool save(const std::string &path) const;
};

// A widget's place on the window, as a session clicks on it.
struct ScreenRect {
	int x = 0, y = 0, w = 0, h = 0;
	int cx() const { return x + w / 2; }
	int cy() const { return y + h / 2; }
};

// Rectangles read from lines of "name x y w h" (what a child laying out the dialogs prints).
std::map<std::string, ScreenRect> readRects(const std::string &text);

class XvfbSession {
public:
	typedef std::vector<std::pair<std::string, std::string>> EnvList;

	// A screen of width x height in 24-bit colour; nothing runs until start().
	explicit XvfbSession(int width = 640, int height = 480);
	// Ends the program (SIGTERM, then SIGKILL) and the server.
	~XvfbSession();

	XvfbSession(const XvfbSession &) = delete;
	XvfbSession &operator=(const XvfbSession &) = delete;

	// Starts the server and waits until it has chosen its display; false with the reason in error.
	bool start(std::string &error);
	// ":N" once started.
	const std::string &display() const { return _display; }

	// Starts the program (argv[0] is its path) on the display in the directory cwd, with the extra
	// environment; its standard output and error go to files read by output() and errors(). A
	// sanitized program's leak check leaves out what the X client library keeps.
	bool launch(const std::vector<std::string> &argv, const EnvList &env, const std::string &cwd);
	pid_t pid() const { return _pid; }
	// What the program printed so far.
	std::string output() const;
	std::string errors() const;
	// Polls the output until it holds text count times; false at the deadline.
	bool waitForOutput(const std::string &text, size_t count = 1, int timeoutMs = kPatientMillis) const;

	// The first window of the program (xdotool search --sync --pid); 0 when none showed in time. Later
	// calls use the window found.
	unsigned long waitForWindow(int timeoutMs = kPatientMillis);
	unsigned long window() const { return _window; }

	// Keys and clicks go to the program's window, which gets the input focus first. Key names are X
	// keysyms as xdotool takes them ("Return", "Down", "shift+a"); points are relative to the window.
	bool key(const std::string &keys);
	bool type(const std::string &text);
	bool click(int x, int y);

	// The program's window as it is on the screen now; empty on failure.
	Screenshot screenshot() const;
	// Takes screenshots until one satisfies the check; the last one taken goes to last. False at the
	// deadline.
	bool waitForScreen(const std::function<bool(const Screenshot &)> &check, Screenshot *last = nullptr,
	                   int timeoutMs = kPatientMillis) const;
	// Takes screenshots until two taken in a row are the same (the program stopped drawing); that one
	// (the last one taken at the deadline).
	Screenshot waitForSteadyScreen(int timeoutMs = kPatientMillis) const;

	// Why a session step failed, for an assertion's message: where, the screen (saved as a PPM under
	// the test's temporary directory with the given name) and what the program printed.
	std::string failure(const std::string &where, const std::string &shotName) const;

	// Waits for the program to end; its exit status, or -1 when it did not end in time or was killed by
	// a signal (then in signal).
	int waitForExit(int *signal = nullptr, int timeoutMs = kPatientMillis);

	// Runs an X tool on the display (argv[0] found on the PATH); what it printed on standard output,
	// success in ok. Killed after timeoutMs.
	std::string runOnDisplay(const std::vector<std::string> &argv, bool *ok = nullptr,
	                         int timeoutMs = kPatientMillis) const;

private:
	void stopProgram();
	// Focuses the window and runs xdotool's keyboard command ("key" or "type") on what is given.
	bool keyboardInput(const char *command, const std::string &what);

	int _width, _height;
	pid_t _server = -1;
	pid_t _pid = -1;
	bool _exited = false;
	int _status = 0;
	std::string _display;
	std::string _dir;
	unsigned long _window = 0;
};

} // namespace TestSupport

#endif
