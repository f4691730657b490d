// The SDL backend's on-screen message (a centred box of text that fades out), screenshots of the
// display as BMP files, and the Ctrl+Alt hot keys that change the scaler and the aspect setting.
#include "backend/sdl/sdl.h"

#include <stdio.h>
#include <string.h>

#include "core/array.h"
#include "core/str.h"
#include "core/textconsole.h"
#include "graphics/font.h"
#include "graphics/fontman.h"

namespace {

// Draws messages into a surface of their own, writes the display to BMP files and handles the
// scaler and aspect hot keys. displayMessageOnOSD fills _osdSurface and sets _osdOpacity; while
// that is not zero, the screen update calls updateOSDFade and lays the message over the picture.
// The hot keys run their change inside a graphics transaction and read the state back afterwards,
// so the message shows the settings in force after a roll-back too.
const Uint32 kOSDColorKey = 1;
const Uint32 kOSDFlags = SDL_RLEACCEL | SDL_SRCCOLORKEY | SDL_SRCALPHA;
const int kOSDInitialAlpha = 204;      // 80 % of 255
const int kOSDFadeOutDelay = 2000;     // full opacity this long
const int kOSDFadeOutDuration = 500;   // then fading out over this long
const int kOSDMessageBufferSize = 128; // the hot keys' messages

} // End of anonymous namespace

// Replaces a message still on show; the new one appears with the next screen update. A null msg
// counts as empty text, and without a font the box stays without text.
void OSystem_SDL::displayMessageOnOSD(const char *msg) {
	if (!_osdSurface)
		return;

	GfxLock lock(this);

	if (SDL_LockSurface(_osdSurface))
		error("displayMessageOnOSD: SDL_LockSurface failed: %s", SDL_GetError());

	Graphics::Surface dst;
	dst.pixels = _osdSurface->pixels;
	dst.width = (uint16)_osdSurface->w;
	dst.height = (uint16)_osdSurface->h;
	dst.pitch = (uint16)_osdSurface->pitch;
	dst.bytesPerPixel = _osdSurface->format->BytesPerPixel;

	// The colour key makes everything outside the box transparent; the surface has 16-bit pixels,
	// hence uint16.
	for (int y = 0; y < _osdSurface->h; ++y) {
		uint16 *row = (uint16 *)((byte *)_osdSurface->pixels + y * _osdSurface->pitch);
		for (int x = 0; x < _osdSurface->w; ++x)
			row[x] = (uint16)kOSDColorKey;
	}

	// Every "\n" ends a line; the text after the last one is a line too.
	Common::Array<Common::String> lines;
	const char *text = msg ? msg : "";
	const char *ptr = text;
	for (; *ptr; ++ptr) {
		if (*ptr == '\n') {
			lines.push_back(Common::String(text, ptr - text));
			text = ptr + 1;
		}
	}
	lines.push_back(Common::String(text, ptr - text));

	const Graphics::Font *font =
	    Graphics::FontManager::instance().getFontByUsage(Graphics::FontManager::kFontUsageMessage);
	const int lineHeight = font ? font->getFontHeight() + 2 : 2;
	int maxWidth = 0;
	for (uint i = 0; font && i < lines.size(); ++i)
		maxWidth = MAX(maxWidth, font->getStringWidth(lines[i]));

	int width = maxWidth + 14;
	int height = (int)lines.size() * lineHeight + 12;
	// Cut to the surface, which keeps x and y at zero or more and the box loops inside the pixels.
	if (width > _osdSurface->w)
		width = _osdSurface->w;
	if (height > _osdSurface->h)
		height = _osdSurface->h;
	const int x = (_osdSurface->w - width) / 2;
	const int y = (_osdSurface->h - height) / 2;

	const uint16 boxColour = (uint16)SDL_MapRGB(_osdSurface->format, 64, 64, 64);
	for (int row = y; row < y + height; ++row) {
		uint16 *p = (uint16 *)((byte *)_osdSurface->pixels + row * _osdSurface->pitch) + x;
		for (int col = 0; col < width; ++col)
			p[col] = boxColour;
	}

	const uint32 textColour = SDL_MapRGB(_osdSurface->format, 255, 255, 255);
	for (uint i = 0; font && i < lines.size(); ++i)
		font->drawString(&dst, lines[i], x, y + 7 + (int)i * lineHeight, width, textColour,
		                 Graphics::kHAlignCentre, 0, true);

	SDL_UnlockSurface(_osdSurface);

	_osdOpacity = kOSDInitialAlpha;
	// Lies in the future, so updateOSDFade sees a negative difference and leaves the opacity alone
	// until the delay is over.
	_osdFadeStart = getTicks() + kOSDFadeOutDelay;
	SDL_SetAlpha(_osdSurface, kOSDFlags, _osdOpacity);

	_fullRedraw = true;
}

void OSystem_SDL::updateOSDFade() {
	const int diff = (int)(getTicks() - _osdFadeStart);
	if (diff <= 0)
		return;

	// Halfway, at 250, the opacity is 204 - 102 = 102; at 499 it is still 1, so zero, which ends
	// the fading calls, is reached only at 500.
	if (diff >= kOSDFadeOutDuration)
		_osdOpacity = 0;
	else
		_osdOpacity = (uint8)(kOSDInitialAlpha - diff * kOSDInitialAlpha / kOSDFadeOutDuration);
	if (_osdSurface)
		SDL_SetAlpha(_osdSurface, kOSDFlags, _osdOpacity);
	// Also needed after the last step, so that the picture is drawn without the message.
	_fullRedraw = true;
}

bool OSystem_SDL::saveScreenshot(const char *filename) {
	GfxLock lock(this);

	if (!_videoSurface || !filename)
		return false;
	SDL_RWops *file = SDL_RWFromFile(filename, "wb");
	if (!file)
		return false;
	// The 1 makes SDL close the file, whether the writing succeeded or not.
	return SDL_SaveBMP_RW(_videoSurface, file, 1) == 0;
}

void OSystem_SDL::takeScreenshot() {
	char filename[32];
	for (int n = 0;; ++n) {
		snprintf(filename, sizeof(filename), "tavrion%05d.bmp", n);
		SDL_RWops *file = SDL_RWFromFile(filename, "r");
		if (!file)
			break;
		SDL_RWclose(file);
	}
	if (saveScreenshot(filename))
		printf("Saved '%s'\n", filename);
	else
		printf("Could not save screenshot!\n");
}

// Returns false for keys that select no mode, which leaves them to the caller.
bool OSystem_SDL::handleScalerHotkeys(const SDL_KeyboardEvent &key) {
	char buffer[kOSDMessageBufferSize];
	const int sym = key.keysym.sym;
	const int displayWidth = _videoSurface ? _videoSurface->w : _videoState.outputWidth;
	const int displayHeight = _videoSurface ? _videoSurface->h : _videoState.outputHeight;

	if (sym == 'a') {
		beginGFXTransaction();
		setFeatureState(kFeatureAspectRatioCorrection, !_videoState.aspectRatioCorrection);
		endGFXTransaction();
		const int newWidth = _videoSurface ? _videoSurface->w : _videoState.outputWidth;
		const int newHeight = _videoSurface ? _videoSurface->h : _videoState.outputHeight;
		snprintf(buffer, sizeof(buffer),
		         _videoState.aspectRatioCorrection ? "Enabled aspect ratio correction\n%d x %d -> %d x %d"
		                                           : "Disabled aspect ratio correction\n%d x %d -> %d x %d",
		         _videoState.screenWidth, _videoState.screenHeight, newWidth, newHeight);
		displayMessageOnOSD(buffer);
		internUpdateScreen();
		return true;
	}

	int newMode = kGfxNone;
	int column = _videoState.scaleFactor - 1;
	if (column < 0)
		column = 0;

	if (sym == '=' || sym == '+' || sym == SDLK_KP_PLUS || sym == '-' || sym == SDLK_KP_MINUS) {
		if (sym == '-' || sym == SDLK_KP_MINUS)
			--column;
		else
			++column;
		// A step off either end or onto a kGfxNone entry changes nothing: at 3x in family 0, plus
		// reaches column 3, which is empty, and the method returns false.
		if (column >= 0 && column < kFamilyScales)
			newMode = scalerFamilyTable[_scalerFamily][column];
	} else if ((sym >= '1' && sym <= '9') || (sym >= SDLK_KP1 && sym <= SDLK_KP9)) {
		const int family = sym >= SDLK_KP1 ? sym - SDLK_KP1 : sym - '1';
		if (family >= kScalerFamilies)
			return false;
		// Stored here because 1x does not set a family: at 1x, key 4 keeps the mode but selects
		// family 3, and the next plus gives 2xsai.
		_scalerFamily = family;
		if (column >= kFamilyScales)
			column = kFamilyScales - 1;
		// Falls back to the next smaller scale the family has; column 0 is filled in every row, so
		// the loop ends. Key 4 at 3x starts in column 2 and stops in column 1, 2xsai.
		while (scalerFamilyTable[family][column] == kGfxNone)
			--column;
		newMode = scalerFamilyTable[family][column];
	}

	if (newMode == kGfxNone)
		return false;

	beginGFXTransaction();
	setGraphicsMode(newMode);
	endGFXTransaction();

	if (_osdSurface) {
		const int current = getGraphicsMode();
		for (const GraphicsModeInfo *gm = getSupportedGraphicsModes(); gm && gm->name; ++gm) {
			if (gm->id != current)
				continue;
			snprintf(buffer, sizeof(buffer), "Active graphics filter: %s\n%d x %d -> %d x %d",
			         gm->description, _videoState.screenWidth, _videoState.screenHeight,
			         _videoSurface ? _videoSurface->w : displayWidth,
			         _videoSurface ? _videoSurface->h : displayHeight);
			displayMessageOnOSD(buffer);
			break;
		}
	}

	internUpdateScreen();
	return true;
}
