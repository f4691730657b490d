/*
 * A system object for tests that keeps screen, overlay, palette, cursor and feature state in
 * memory and its configuration file in a temporary directory of its own. install puts it in
 * g_system and uninstall puts the earlier system back. Time comes from a fake clock that is
 * running from construction, until a test asks for the real one. Between beginGFXTransaction and
 * endGFXTransaction, changes of mode, size, fullscreen and aspect ratio collect in _pending; the
 * end call applies those that _failBits does not veto. Drawing calls clip to their surface, and
 * cursor calls only record what they were given.
 */
#include "test/support/test_system.h"

#include <errno.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "core/memstream.h"
#include "core/stream.h"
#include "files/config-manager.h"
#include "files/fs.h"

namespace {

// The entry with a null name ends the table; isKnownMode stops there, so it has to stay last.
const OSystem::GraphicsModeInfo s_graphicsModes[] = {{"1x", "Normal (no scaling)", TestSystem::kMode1x},
                                                     {"2x", "2x", TestSystem::kMode2x},
                                                     {"3x", "3x", TestSystem::kMode3x},
                                                     {nullptr, nullptr, 0}};

bool isKnownMode(int mode) {
	for (const OSystem::GraphicsModeInfo *gm = s_graphicsModes; gm->name; ++gm) {
		if (gm->id == mode)
			return true;
	}
	return false;
}

// The configuration file opened for writing; deleting the stream closes it.
class ConfigFileWriteStream : public Common::WriteStream {
public:
	explicit ConfigFileWriteStream(FILE *file) : _file(file) {}
	// The stream owns the FILE, and closing it here also writes out what stdio still buffers.
	~ConfigFileWriteStream() override { fclose(_file); }

	uint32 write(const void *dataPtr, uint32 dataSize) override {
		return (uint32)fwrite(dataPtr, 1, dataSize, _file);
	}
	bool flush() override { return fflush(_file) == 0; }
	bool err() const override { return ferror(_file) != 0; }
	void clearErr() override { clearerr(_file); }

private:
	FILE *_file;
};

// The cast keeps the low 32 bits, so the count wraps to 0 after about 49.7 days; compare times by
// unsigned difference.
uint32 steadyMillis() {
	using namespace std::chrono;
	return (uint32)duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

} // End of anonymous namespace

TestSystem::TestSystem() {
	_clock.start(TestSupport::FakeClock::kDefaultStart);
	memset(_palette, 0, sizeof(_palette));
	_screen.create(320, 200, 1);
	_overlay.create(320, 240, 2);

	const char *tmp = getenv("TMPDIR");
	std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavrion-testsystem-XXXXXX";
	// mkdtemp replaces the X characters in place, so it needs a writable, null-terminated copy. If
	// it fails, both paths stay empty and the configuration streams come back null.
	std::vector<char> buf(pattern.begin(), pattern.end());
	buf.push_back(0);
	if (mkdtemp(buf.data())) {
		_tempDir = buf.data();
		_configPath = _tempDir + "/.tavrionrc";
	}
}

TestSystem::~TestSystem() {
	// Comes first so that g_system does not go on pointing at an object that is being destroyed.
	uninstall();
	_screen.free();
	_overlay.free();
	if (!_tempDir.empty()) {
		// rmdir removes only an empty directory, so the configuration file has to go before it.
		unlink((_tempDir + "/.tavrionrc").c_str());
		rmdir(_tempDir.c_str());
	}
}

void TestSystem::install() {
	// A second call must not get further: it would store this object as its own predecessor, and
	// uninstall could not bring back the real one.
	if (_installed)
		return;
	_previous = g_system;
	g_system = this;
	_installed = true;
}

void TestSystem::uninstall() {
	if (!_installed)
		return;
	// If some other system has been put in g_system since, it is left in place.
	if (g_system == this)
		g_system = _previous;
	_installed = false;
}

// Clock ----------------------------------------------------------------------------------------------

void TestSystem::useFakeClock(uint32 start) {
	_clock.start(start);
}

void TestSystem::advanceMillis(uint32 ms) {
	_clock.advance(ms);
}

void TestSystem::useRealClock() {
	_clock.stop();
}

uint32 TestSystem::getMillis() {
	return _clock.isOn() ? _clock.now() : steadyMillis();
}

// With the fake clock on, this returns at once and moves the time instead: at 1000, a delay of 50
// makes getMillis answer 1050.
void TestSystem::delayMillis(uint msecs) {
	if (_clock.isOn())
		_clock.advance(msecs);
	else
		std::this_thread::sleep_for(std::chrono::milliseconds(msecs));
}

void TestSystem::getTimeAndDate(TimeDate &t) const {
	const time_t now = time(nullptr);
	struct tm tm;
	localtime_r(&now, &tm);
	t.tm_sec = tm.tm_sec;
	t.tm_min = tm.tm_min;
	t.tm_hour = tm.tm_hour;
	t.tm_mday = tm.tm_mday;
	t.tm_mon = tm.tm_mon;
	t.tm_year = tm.tm_year;
}

// Mutexes --------------------------------------------------------------------------------------------

OSystem::MutexRef TestSystem::createMutex() {
	pthread_mutex_t *m = new pthread_mutex_t;
	pthread_mutexattr_t attr;
	pthread_mutexattr_init(&attr);
	// Recursive, so a thread that holds the mutex may lock it again; it must unlock as many times
	// as it locked.
	pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
	pthread_mutex_init(m, &attr);
	pthread_mutexattr_destroy(&attr);
	// Counts mutexes created and not yet deleted, with deleteMutex taking one off again.
	++_liveMutexes;
	return (MutexRef)m;
}

void TestSystem::lockMutex(MutexRef mutex) {
	pthread_mutex_lock((pthread_mutex_t *)mutex);
}

void TestSystem::unlockMutex(MutexRef mutex) {
	pthread_mutex_unlock((pthread_mutex_t *)mutex);
}

void TestSystem::deleteMutex(MutexRef mutex) {
	pthread_mutex_t *m = (pthread_mutex_t *)mutex;
	pthread_mutex_destroy(m);
	delete m;
	--_liveMutexes;
}

// Features and transactions ------------------------------------------------------------------------

void TestSystem::setFeatureBit(Feature f, bool on) {
	// Writes the state bit directly, with no check for support or for an open transaction;
	// setFeatureState does those checks, and endGFXTransaction relies on their absence here.
	if (on)
		_featureStates |= 1u << f;
	else
		_featureStates &= ~(1u << f);
}

void TestSystem::setFeatureSupported(Feature f, bool supported) {
	if (supported) {
		_supportedFeatures |= 1u << f;
	} else {
		_supportedFeatures &= ~(1u << f);
		// The state goes with the support, so a feature that is supported again later starts
		// switched off.
		setFeatureBit(f, false);
	}
}

bool TestSystem::hasFeature(Feature f) {
	return (_supportedFeatures >> f) & 1;
}

void TestSystem::setFeatureState(Feature f, bool enable) {
	if (!hasFeature(f))
		return;
	// Only fullscreen and aspect ratio wait for the end of a transaction; other supported features
	// change at once even inside one.
	if (_inTransaction && f == kFeatureFullscreenMode) {
		_pending.fullscreen = true;
		_pending.fullscreenOn = enable;
	} else if (_inTransaction && f == kFeatureAspectRatioCorrection) {
		_pending.aspect = true;
		_pending.aspectOn = enable;
	} else {
		setFeatureBit(f, enable);
	}
}

bool TestSystem::getFeatureState(Feature f) {
	return hasFeature(f) && ((_featureStates >> f) & 1);
}

const OSystem::GraphicsModeInfo *TestSystem::getSupportedGraphicsModes() const {
	return s_graphicsModes;
}

// An unknown mode is refused immediately, inside a transaction too. True inside a transaction
// means only that the request was noted. Outside one, asking for the current mode succeeds without
// raising _screenChangeID.
bool TestSystem::setGraphicsMode(int mode) {
	if (!isKnownMode(mode))
		return false;
	if (_inTransaction) {
		_pending.mode = true;
		_pending.modeId = mode;
	} else if (mode != _mode) {
		_mode = mode;
		++_screenChangeID;
	}
	return true;
}

// The format is ignored: the game screen has one byte per pixel whatever is asked for. Outside a
// transaction the surface is made anew and _screenChangeID goes up even if the size is the same.
void TestSystem::initSize(uint width, uint height, const Graphics::PixelFormat * /* format */) {
	if (_inTransaction) {
		_pending.size = true;
		_pending.width = width;
		_pending.height = height;
	} else {
		_screen.create((uint16)width, (uint16)height, 1);
		++_screenChangeID;
	}
}

void TestSystem::beginGFXTransaction() {
	_inTransaction = true;
	// Requests left from before are dropped, so the transaction starts with nothing to apply.
	_pending = Pending();
}

// Applies each pending request unless its failure bit is set, and returns the failure bits. With a
// mode and a size pending and kTransactionModeSwitchFailed set, the old mode stays, the new size
// is applied, _screenChangeID rises by one and that bit is returned.
int TestSystem::endGFXTransaction() {
	const int failed = _failBits;
	// The failure bits serve for one transaction; the next one succeeds unless they are set again.
	_failBits = 0;
	_inTransaction = false;

	bool changed = false;
	if (_pending.mode && !(failed & kTransactionModeSwitchFailed) && _pending.modeId != _mode) {
		_mode = _pending.modeId;
		changed = true;
	}
	if (_pending.size && !(failed & kTransactionSizeChangeFailed)) {
		_screen.create((uint16)_pending.width, (uint16)_pending.height, 1);
		changed = true;
	}
	if (_pending.fullscreen && !(failed & kTransactionFullscreenFailed))
		setFeatureBit(kFeatureFullscreenMode, _pending.fullscreenOn);
	if (_pending.aspect && !(failed & kTransactionAspectRatioFailed))
		setFeatureBit(kFeatureAspectRatioCorrection, _pending.aspectOn);
	// A new mode and a new size together count as one screen change; fullscreen and aspect ratio
	// do not count.
	if (changed)
		++_screenChangeID;
	_pending = Pending();
	return failed;
}

// Game screen ----------------------------------------------------------------------------------------

void TestSystem::setPalette(const byte *colors, uint start, uint num) {
	// Entries take four bytes each, and those past 255 are dropped: start 250 with num 10 sets 250
	// to 255. The fourth byte is stored as 255 whatever the caller passed.
	for (uint i = 0; i < num && start + i < 256; ++i) {
		byte *entry = &_palette[(start + i) * 4];
		entry[0] = colors[i * 4 + 0];
		entry[1] = colors[i * 4 + 1];
		entry[2] = colors[i * 4 + 2];
		entry[3] = 255;
	}
}

void TestSystem::grabPalette(byte *colors, uint start, uint num) {
	// For entries past 255 the caller's buffer is left as it was.
	for (uint i = 0; i < num && start + i < 256; ++i)
		memcpy(&colors[i * 4], &_palette[(start + i) * 4], 4);
}

void TestSystem::copyRectToScreen(const byte *buf, int pitch, int x, int y, int w, int h) {
	// Pixels off the screen are skipped, but the source position still advances: with x = -2 and w
	// = 5, source columns 2 to 4 land in screen columns 0 to 2.
	for (int row = 0; row < h; ++row) {
		const int sy = y + row;
		if (sy < 0 || sy >= _screen.height)
			continue;
		for (int col = 0; col < w; ++col) {
			const int sx = x + col;
			if (sx >= 0 && sx < _screen.width)
				*(byte *)_screen.getBasePtr(sx, sy) = buf[row * pitch + col];
		}
	}
}

Graphics::Surface *TestSystem::lockScreen() {
	_screenLocked = true;
	// This is the live surface, not a copy, so what the caller writes shows up in later reads of
	// the screen.
	return &_screen;
}

void TestSystem::fillScreen(uint32 col) {
	// Only the low byte of the colour is used, as a palette index. The fill covers whole rows by
	// pitch.
	if (_screen.pixels)
		memset(_screen.pixels, (byte)col, (size_t)_screen.height * _screen.pitch);
}

// Overlay --------------------------------------------------------------------------------------------

void TestSystem::setOverlaySize(int w, int h) {
	_overlay.create((uint16)w, (uint16)h, 2);
}

Graphics::PixelFormat TestSystem::getOverlayFormat() const {
	return Graphics::createPixelFormat<565>();
}

void TestSystem::clearOverlay() {
	if (!_overlay.pixels)
		return;
	const Graphics::PixelFormat fmt = getOverlayFormat();
	for (int oy = 0; oy < _overlay.height; ++oy) {
		uint16 *dst = (uint16 *)_overlay.getBasePtr(0, oy);
		for (int ox = 0; ox < _overlay.width; ++ox) {
			uint32 color = 0;
			if (_screen.width && _screen.height) {
				const int sx = ox * _screen.width / _overlay.width;
				const int sy = oy * _screen.height / _overlay.height;
				const byte *entry = &_palette[*(const byte *)_screen.getBasePtr(sx, sy) * 4];
				color = fmt.RGBToColor(entry[0], entry[1], entry[2]);
			}
			dst[ox] = (uint16)color;
		}
	}
}

void TestSystem::grabOverlay(uint16 *buf, int pitch) {
	// The pitch counts 16-bit pixels, not bytes, since it is added to a uint16 pointer; the same
	// holds in copyRectToOverlay.
	for (int y = 0; y < _overlay.height; ++y)
		memcpy(buf + y * pitch, _overlay.getBasePtr(0, y), _overlay.width * 2);
}

void TestSystem::copyRectToOverlay(const uint16 *buf, int pitch, int x, int y, int w, int h) {
	for (int row = 0; row < h; ++row) {
		const int oy = y + row;
		// Clipped like copyRectToScreen, so a rectangle may hang over any edge.
		if (oy < 0 || oy >= _overlay.height)
			continue;
		uint16 *dst = (uint16 *)_overlay.getBasePtr(0, oy);
		for (int col = 0; col < w; ++col) {
			const int ox = x + col;
			if (ox >= 0 && ox < _overlay.width)
				dst[ox] = buf[row * pitch + col];
		}
	}
}

// Cursor ---------------------------------------------------------------------------------------------

bool TestSystem::showMouse(bool visible) {
	const bool was = _mouseVisible;
	_mouseVisible = visible;
	return was;
}

void TestSystem::warpMouse(int x, int y) {
	_mouseX = x;
	_mouseY = y;
}

// Copies the image, so the caller may free buf afterwards. There is no pitch, so rows must lie
// directly one after another. A null format means one-byte palette indices; a 16x16 cursor with a
// two-byte format takes 512 bytes.
void TestSystem::setMouseCursor(const byte *buf, uint w, uint h, int hotspotX, int hotspotY, uint32 keycolor,
                                int cursorTargetScale, const Graphics::PixelFormat *format) {
	++_setMouseCursorCount;
	const size_t bytesPP = format ? format->bytesPerPixel : 1;
	_cursor.pixels.assign(buf, buf + (size_t)w * h * bytesPP);
	_cursor.w = w;
	_cursor.h = h;
	_cursor.hotspotX = hotspotX;
	_cursor.hotspotY = hotspotY;
	_cursor.keycolor = keycolor;
	_cursor.targetScale = cursorTargetScale;
	_cursor.hasFormat = format != nullptr;
	_cursor.format = format ? *format : Graphics::PixelFormat::createFormatCLUT8();
}

// Each call is appended with its own copy of the colours, four bytes per entry; the game palette
// is not touched.
void TestSystem::setCursorPalette(const byte *colors, uint start, uint num) {
	CursorPaletteCall call;
	call.colors.assign(colors, colors + (size_t)num * 4);
	call.start = start;
	call.num = num;
	_cursorPaletteCalls.push_back(call);
}

// Configuration file ---------------------------------------------------------------------------------

Common::SeekableReadStream *TestSystem::createConfigReadStream() {
	// Null stands for no configuration file, whereas an empty file gives a stream of size 0.
	if (_configPath.empty())
		return nullptr;
	FILE *f = fopen(_configPath.c_str(), "rb");
	if (!f) {
		// A file that is there but cannot be read is handed over as the backends hand it over.
		if (errno == ENOENT)
			return nullptr;
		return Common::openConfigReadStream(Common::FSNode(_configPath.c_str()));
	}

	std::vector<byte> data;
	byte chunk[4096];
	size_t n;
	while ((n = fread(chunk, 1, sizeof(chunk), f)) > 0)
		data.insert(data.end(), chunk, chunk + n);
	const bool failed = ferror(f) != 0;
	fclose(f);
	// A read error gives no stream at all rather than one holding half the file.
	if (failed)
		return nullptr;

	// The memory stream frees its block with free.
	byte *block = (byte *)malloc(data.empty() ? 1 : data.size());
	if (!block)
		return nullptr;
	// An empty vector may have a null data pointer, which memcpy must not be given.
	if (!data.empty())
		memcpy(block, data.data(), data.size());
	return new Common::MemoryReadStream(block, (uint32)data.size(), DisposeAfterUse::YES);
}

Common::WriteStream *TestSystem::createConfigWriteStream() {
	if (_configPath.empty())
		return nullptr;
	// Opening truncates the file, so the old configuration is gone even if nothing is written
	// afterwards.
	FILE *f = fopen(_configPath.c_str(), "wb");
	if (!f)
		return nullptr;
	return new ConfigFileWriteStream(f);
}
