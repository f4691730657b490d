// How engines set up their game screen: one graphics transaction that applies the target's graphics
// mode, aspect-ratio and full-screen settings and the screen size, with whatever the backend refused
// shown to the user; and the message box an engine shows before giving up at start-up.
#ifndef HOST_ENGINE_GRAPHICS_H
#define HOST_ENGINE_GRAPHICS_H

#include "core/list.h"
#include "core/str.h"
#include "graphics/pixelformat.h"

// Applies the target's "gfx_mode" ("1x" when the target chooses none and defaultTo1xScaler is set),
// and its own "aspect_ratio" and "fullscreen"; meant to run inside a graphics transaction.
void initCommonGFX(bool defaultTo1xScaler);

// Sets up a width x height game screen. The screen is always 8-bit palettized: format is not passed
// on. A refused size is shown and then fatal; a refused mode, aspect-ratio or full-screen setting is
// shown and the engine goes on.
void initGraphics(int width, int height, bool defaultTo1xScaler, const Graphics::PixelFormat *format);
// The same with the 8-bit palette format.
void initGraphics(int width, int height, bool defaultTo1xScaler);
// The same with the format findCompatibleFormat picks from the backend's and the engine's lists.
void initGraphics(int width, int height, bool defaultTo1xScaler,
                  const Common::List<Graphics::PixelFormat> &formatList);

// The format of the game screen for the two lists: always the 8-bit palette format, the only one
// this platform's screen has.
Graphics::PixelFormat findCompatibleFormat(Common::List<Graphics::PixelFormat> backend,
                                           Common::List<Graphics::PixelFormat> frontend);

// Shows the message in a message box on a 320x200 screen; when even that screen cannot be set up,
// ends the program with the message.
void GUIErrorMessage(const Common::String &msg);

#endif
