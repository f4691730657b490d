#include "graphics/primitives.h"

#include <math.h>

#include "core/types.h"

namespace Graphics {

namespace {

// Steps along the longer axis (x after the swap of a steep line) from (x0, y0) to (x1, y1) and calls
// visit(x, y) for every point. The minor axis steps when twice the error exceeds the major distance;
// at equality it stays. 64-bit arithmetic keeps extreme coordinates from overflowing.
template <class Visit> void walkLine(int x0, int y0, int x1, int y1, Visit visit) {
	const int64 dx = x1 > x0 ? (int64)x1 - x0 : (int64)x0 - x1;
	const int64 dy = y1 > y0 ? (int64)y1 - y0 : (int64)y0 - y1;
	const int xstep = x0 < x1 ? 1 : -1;
	const int ystep = y0 < y1 ? 1 : -1;
	int64 err = 0;
	int x = x0, y = y0;

	visit(x, y);
	while (x != x1) {
		x += xstep;
		err += dy;
		if (2 * err > dx) {
			y += ystep;
			err -= dx;
		}
		visit(x, y);
	}
}

inline bool isSteep(int x0, int y0, int x1, int y1) {
	const int64 ax = x1 > x0 ? (int64)x1 - x0 : (int64)x0 - x1;
	const int64 ay = y1 > y0 ? (int64)y1 - y0 : (int64)y0 - y1;
	return ay > ax;
}

inline void swapInts(int &a, int &b) {
	const int t = a;
	a = b;
	b = t;
}

} // End of anonymous namespace

void drawLine(int x0, int y0, int x1, int y1, int color, PlotProc plotProc, void *data) {
	if (isSteep(x0, y0, x1, y1)) {
		walkLine(y0, x0, y1, x1, [&](int x, int y) { plotProc(y, x, color, data); });
	} else {
		walkLine(x0, y0, x1, y1, [&](int x, int y) { plotProc(x, y, color, data); });
	}
}

void drawThickLine(int x0, int y0, int x1, int y1, int thickness, int color, PlotProc plotProc, void *data) {
	const bool steep = isSteep(x0, y0, x1, y1);
	if (steep) {
		swapInts(x0, y0);
		swapInts(x1, y1);
	}

	const float fx = (float)x1 - (float)x0;
	const float fy = (float)y1 - (float)y0;
	const float length = (float)sqrt((double)(fx * fx + fy * fy));
	if (length == 0)
		return;

	// Half the pen across the line, split into its two axis components.
	const int offA = (int)((float)thickness * fy / length / 2);
	const int offB = (int)((float)thickness * fx / length / 2);

	walkLine(x0, y0, x1, y1, [&](int x, int y) {
		if (steep)
			drawLine(y - offB, x + offA, y + offB, x - offA, color, plotProc, data);
		else
			drawLine(x - offA, y + offB, x + offA, y - offB, color, plotProc, data);
	});
}

} // End of namespace Graphics
