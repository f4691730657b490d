// The scalers' shared state: the selected 16-bit layout and the dot-matrix masks.
#include "backend/scaler/scalers.h"

#include <string.h>

#include "core/system.h"
#include "graphics/pixelformat.h"

int gBitFormat = 565;
uint16 g_dotmatrix[16];

void InitScalers(uint32 bitFormat) {
	gBitFormat = (int)bitFormat;

	Graphics::PixelFormat format;
	if (bitFormat == 555)
		format = Graphics::createPixelFormat<555>();
	else if (bitFormat == 565)
		format = Graphics::createPixelFormat<565>();
	else if (g_system)
		format = g_system->getOverlayFormat();
	else {
		memset(g_dotmatrix, 0, sizeof(g_dotmatrix));
		return;
	}

	const uint16 green = (uint16)format.RGBToColor(0, 63, 0);
	const uint16 blue = (uint16)format.RGBToColor(0, 0, 63);
	const uint16 red = (uint16)format.RGBToColor(63, 0, 0);
	const uint16 white = (uint16)format.RGBToColor(63, 63, 63);

	// row 0: G B R 0   row 1: W 0 W 0   row 2: R 0 G B   row 3: W 0 W 0
	memset(g_dotmatrix, 0, sizeof(g_dotmatrix));
	g_dotmatrix[0] = green;
	g_dotmatrix[1] = blue;
	g_dotmatrix[2] = red;
	g_dotmatrix[4] = white;
	g_dotmatrix[6] = white;
	g_dotmatrix[8] = red;
	g_dotmatrix[10] = green;
	g_dotmatrix[11] = blue;
	g_dotmatrix[12] = white;
	g_dotmatrix[14] = white;
}

void DestroyScalers() {}
