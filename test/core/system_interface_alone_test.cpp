// An engine that includes the system interface and nothing else: the pixel formats the interface hands
// out by value must come whole with it. This file stands for such an engine: it sees no header outside
// core/, and stops building if the graphics library's slips in. Its system is made by system_test.cpp.
#include "core/system.h"

#ifdef GRAPHICS_PIXELFORMAT_H
#error "the system interface must be usable without the graphics library's headers"
#endif

#include <gtest/gtest.h>

// A system whose overlay is 565 and that leaves every other operation to the base class.
OSystem *newSystemWith565Overlay();

namespace {

TEST(SystemInterfaceAloneTest, FormatsComeWholeByValue) {
	OSystem *os = newSystemWith565Overlay();

	const Graphics::PixelFormat overlay = os->getOverlayFormat();
	EXPECT_EQ(2, overlay.bytesPerPixel);
	EXPECT_EQ(0xF800u, overlay.RGBToColor(255, 0, 0));

	// The game screen is CLUT8, and CLUT8 is all it supports.
	const Graphics::PixelFormat screen = os->getScreenFormat();
	EXPECT_TRUE(screen == Graphics::PixelFormat::createFormatCLUT8());
	Common::List<Graphics::PixelFormat> formats = os->getSupportedFormats();
	ASSERT_EQ(1u, formats.size());
	EXPECT_TRUE(formats.front() == screen);

	delete os;
}

} // End of anonymous namespace
