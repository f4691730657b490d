// The video decoder base: getters guarded by the open state, frame timing, palette hand-over, and the
// blocking player.
#include "graphics/video/video_decoder.h"

#include <string.h>

#include "core/array.h"
#include "core/debug.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "core/util.h"
#include "graphics/surface.h"

namespace Graphics {

// Keeps the state a concrete decoder fills in and plays its frames in a loop that holds the caller
// until the video ends or is stopped. An open video is one with a stream in _fileStream: without
// it the getters return 0, and the current frame is -1, which the player takes as its sign to
// stop. Each pass polls events, decodes, places the picture on the locked screen and sleeps for
// the time the decoder reports. That wait comes from the lag against a clock, so a late frame
// shortens the waits after it.
VideoDecoder::VideoDecoder()
    : _width(0), _height(0), _frameCount(0), _frameRate(0), _frameDelay(0), _firstFrameOffset(0),
      _curFrame(0), _startTime(0), _darkestColor(0), _brightestColor(255), _fileStream(nullptr),
      _frameBuffer(nullptr) {}

VideoDecoder::~VideoDecoder() {}

uint32 VideoDecoder::getWidth() {
	return _fileStream ? _width : 0;
}

uint32 VideoDecoder::getHeight() {
	return _fileStream ? _height : 0;
}

int32 VideoDecoder::getCurFrame() {
	return _fileStream ? (int32)_curFrame : -1;
}

uint32 VideoDecoder::getFrameCount() {
	return _fileStream ? _frameCount : 0;
}

int32 VideoDecoder::getFrameRate() {
	return _fileStream ? _frameRate : 0;
}

int32 VideoDecoder::getFrameDelay() {
	return _fileStream ? _frameDelay : 0;
}

// Positive when the picture is ahead of the wall clock, in hundredths of a millisecond. At frame 3
// with a delay of 10000, 250 ms after the start, it is 30000 - 25000 = 5000, or 50 ms ahead.
int32 VideoDecoder::getAudioLag() {
	if (!_fileStream)
		return 0;
	const uint32 videoTime = _curFrame * (uint32)getFrameDelay();
	const uint32 wallTime = (g_system->getMillis() - _startTime) * 100;
	return (int32)(videoTime - wallTime);
}

// Milliseconds until the next frame is due. A delay of 10000 and a lag of 5000 give 150; a result
// below one millisecond, or a negative one, becomes 0, which the player treats as being late.
uint32 VideoDecoder::getFrameWaitTime() {
	if (!_fileStream)
		return 0;
	const int32 t = (int32)((uint32)getFrameDelay() + (uint32)getAudioLag()) / 100;
	return t >= 0 ? (uint32)t : 0;
}

// Takes 768 bytes of RGB triples and widens them to the four-byte entries passed to the system.
void VideoDecoder::setPalette(byte *palette) {
	byte entries[256 * 4];
	uint32 maxWeight = 0;
	uint32 minWeight = 0xFFFFFFFF;
	for (int i = 0; i < 256; ++i) {
		const uint32 r = palette[i * 3], g = palette[i * 3 + 1], b = palette[i * 3 + 2];
		entries[i * 4] = (byte)r;
		entries[i * 4 + 1] = (byte)g;
		entries[i * 4 + 2] = (byte)b;
		entries[i * 4 + 3] = 0;
		const uint32 weight = 3 * r * r + 6 * g * g + 2 * b * b;
		// Both comparisons include equality, so among equal weights the highest index wins; a
		// palette of one single colour gives 255 for both.
		if (weight >= maxWeight) {
			_brightestColor = (byte)i;
			maxWeight = weight;
		}
		if (weight <= minWeight) {
			_darkestColor = (byte)i;
			minWeight = weight;
		}
	}
	g_system->setPalette(entries, 0, 256);
}

// Expects one byte per pixel and rows of getWidth() bytes without padding in _frameBuffer. Nothing
// is clipped here, so dst must have room for the whole picture at x, y.
void VideoDecoder::copyFrameToBuffer(byte *dst, uint32 x, uint32 y, uint32 pitch) {
	const uint32 height = getHeight();
	const uint32 width = getWidth();
	if (!_frameBuffer)
		return;
	byte *out = dst + y * pitch + x;
	const byte *in = _frameBuffer;
	for (uint32 row = 0; row < height; ++row) {
		memcpy(out, in, width);
		out += pitch;
		in += width;
	}
}

namespace {

// Copies the decoder's frame centred onto the locked game screen. A frame larger than the screen is
// decoded into aside first and only its visible middle is shown.
void showCentred(VideoDecoder &decoder, byte *screen, int screenWidth, int screenHeight,
                 Common::Array<byte> &aside) {
	const int width = (int)decoder.getWidth();
	const int height = (int)decoder.getHeight();
	const int x = (screenWidth - width) / 2;
	const int y = (screenHeight - height) / 2;
	if (x >= 0 && y >= 0) {
		decoder.copyFrameToBuffer(screen, (uint32)x, (uint32)y, (uint32)screenWidth);
		return;
	}
	const uint32 frameSize = (uint32)width * (uint32)height;
	if (aside.size() < frameSize)
		aside.resize(frameSize);
	decoder.copyFrameToBuffer(aside.begin(), 0, 0, (uint32)width);
	// A 400x100 frame on a 320x200 screen has x = -40 and y = 50: columns 40 to 359 of all 100
	// rows go to screen column 0, row 50.
	const int srcX = x < 0 ? -x : 0, srcY = y < 0 ? -y : 0;
	const int dstX = x < 0 ? 0 : x, dstY = y < 0 ? 0 : y;
	const int w = MIN(width - srcX, screenWidth - dstX);
	const int h = MIN(height - srcY, screenHeight - dstY);
	for (int row = 0; row < h; ++row)
		memcpy(screen + (dstY + row) * screenWidth + dstX, aside.begin() + (srcY + row) * width + srcX, w);
}

} // namespace

bool VideoPlayer::playVideo() {
	Common::List<Common::Event> stopEvents;
	Common::Event stop;
	stop.type = Common::EVENT_KEYDOWN;
	stop.kbd = Common::KeyState(Common::KEYCODE_ESCAPE);
	stopEvents.push_back(stop);
	return playVideo(stopEvents);
}

// False only when playback was skipped; a broken file or a screen that cannot be locked still ends
// in true.
bool VideoPlayer::playVideo(Common::List<Common::Event> &stopEvents) {
	_skipVideo = false;
	debug(0, "Playing video");
	g_system->fillScreen(0);
	// Without an open video there is nothing to play.
	if (_decoder->getCurFrame() < 0)
		return true;

	const int screenWidth = g_system->getWidth();
	const int screenHeight = g_system->getHeight();
	// A frame may change the picture's size (FLIC frame headers do): each frame is placed for its own
	// size, and what an earlier size left on the screen is cleared.
	uint32 shownWidth = _decoder->getWidth(), shownHeight = _decoder->getHeight();
	Common::Array<byte> aside;
	while (_decoder->getCurFrame() < (int32)_decoder->getFrameCount() && !_skipVideo) {
		processVideoEvents(stopEvents);
		_decoder->decodeNextFrame();
		// A decoder that gave up on a broken file has closed it.
		if (_decoder->getCurFrame() < 0)
			break;
		if (_decoder->getWidth() != shownWidth || _decoder->getHeight() != shownHeight) {
			shownWidth = _decoder->getWidth();
			shownHeight = _decoder->getHeight();
			g_system->fillScreen(0);
		}

		Graphics::Surface *screen = g_system->lockScreen();
		if (!screen || !screen->pixels) {
			warning("VideoPlayer: the game screen cannot be locked");
			break;
		}
		byte *pixels = (byte *)screen->pixels;
		showCentred(*_decoder, pixels, screenWidth, screenHeight, aside);
		performPostProcessing(pixels);
		g_system->unlockScreen();

		const uint32 wait = _decoder->getFrameWaitTime();
		// A late frame stays in the screen buffer without being presented, and the loop goes
		// straight on to decode the next one.
		if (wait == 0) {
			warning("dropped frame %i", _decoder->getCurFrame());
			continue;
		}
		g_system->updateScreen();
		const uint32 start = g_system->getMillis();
		while (g_system->getMillis() < start + wait && !_skipVideo) {
			processVideoEvents(stopEvents);
			g_system->delayMillis(10);
		}
	}
	return !_skipVideo;
}

void VideoPlayer::processVideoEvents(Common::List<Common::Event> &stopEvents) {
	Common::EventManager *eventMan = g_system->getEventManager();
	if (!eventMan)
		return;
	Common::Event event;
	// Empties the whole queue, so events that match nothing are consumed too.
	while (eventMan->pollEvent(event)) {
		if (event.type == Common::EVENT_QUIT || event.type == Common::EVENT_RTL)
			_skipVideo = true;
		for (Common::List<Common::Event>::iterator it = stopEvents.begin(); it != stopEvents.end(); ++it) {
			if (it->type != event.type)
				continue;
			// Key events must also agree in key code, while modifiers are ignored; other events
			// match by type alone.
			if ((event.type == Common::EVENT_KEYDOWN || event.type == Common::EVENT_KEYUP) &&
			    it->kbd.keycode != event.kbd.keycode)
				continue;
			_skipVideo = true;
			break;
		}
	}
}

} // End of namespace Graphics
