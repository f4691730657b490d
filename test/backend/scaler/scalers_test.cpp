// Layout selection and the dot-matrix masks built by InitScalers.
#include "backend/scaler/scalers.h"

#include <gtest/gtest.h>

#include "core/system.h"
#include "test/backend/scaler/scaler_test_support.h"
#include "test/support/test_system.h"

using namespace scaler_test;

namespace {

// G B R 0 / W 0 W 0 / R 0 G B / W 0 W 0
std::vector<uint16> expectedMatrix(uint16 g, uint16 b, uint16 r, uint16 w) {
	return {g, b, r, 0, w, 0, w, 0, r, 0, g, b, w, 0, w, 0};
}

std::vector<uint16> currentMatrix() {
	return std::vector<uint16>(g_dotmatrix, g_dotmatrix + 16);
}

TEST(InitScalersTest, BuildsTheDotMatrixOfEachLayout) {
	{
		FormatGuard guard(565);
		EXPECT_EQ(gBitFormat, 565);
		EXPECT_EQ(currentMatrix(), expectedMatrix(0x01E0, 0x0007, 0x3800, 0x39E7));
	}
	{
		FormatGuard guard(555);
		EXPECT_EQ(gBitFormat, 555);
		EXPECT_EQ(currentMatrix(), expectedMatrix(0x00E0, 0x0007, 0x1C00, 0x1CE7));
		DestroyScalers();
		EXPECT_EQ(gBitFormat, 555);
		EXPECT_EQ(currentMatrix(), expectedMatrix(0x00E0, 0x0007, 0x1C00, 0x1CE7));
	}
}

TEST(InitScalersTest, OtherValuesTakeTheOverlayColoursButThe555Instances) {
	TestSystem system; // its overlay is 565
	system.install();
	{
		FormatGuard guard(16);
		EXPECT_EQ(gBitFormat, 16);
		EXPECT_EQ(currentMatrix(), expectedMatrix(0x01E0, 0x0007, 0x3800, 0x39E7));

		// The front function runs the 555 instance for any value but 565.
		Picture src(1, 1);
		src.at(0, 0) = 0xFFFF;
		Output viaFront(2, 2), via555(2, 2);
		TV2x(src.area(), src.pitch(), viaFront.data(), viaFront.pitch(), 1, 1);
		TV2xTemplate<555>(src.area(), src.pitch(), via555.data(), via555.pitch(), 1, 1);
		EXPECT_EQ(viaFront.at(0, 1), via555.at(0, 1));
		EXPECT_NE(viaFront.at(0, 1), 0xDEFB); // what the 565 instance gives
	}
	system.uninstall();
}

TEST(InitScalersTest, WithoutSystemObjectOtherValuesLeaveTheMasksEmpty) {
	OSystem *saved = g_system;
	g_system = nullptr;
	{
		FormatGuard guard(0);
		EXPECT_EQ(gBitFormat, 0);
		EXPECT_EQ(currentMatrix(), std::vector<uint16>(16, 0));
	}
	g_system = saved;
}

} // namespace
