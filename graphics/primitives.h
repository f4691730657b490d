// Line rasterisation onto any pixel store: the points of a line are handed one by one to a plot
// procedure supplied by the caller, which decides where (and whether) each point is stored.
#ifndef GRAPHICS_PRIMITIVES_H
#define GRAPHICS_PRIMITIVES_H

namespace Graphics {

// Stores one point; data is the caller's pointer passed through unchanged. Clipping is its job.
typedef void (*PlotProc)(int x, int y, int color, void *data);

// Plots every point of the line from (x0, y0) to (x1, y1), both ends included, in order from the
// first end; one point for equal ends.
void drawLine(int x0, int y0, int x1, int y1, int color, PlotProc plotProc, void *data);

// Draws the line with a pen of the given thickness: a short segment across the line at every point of
// it, reaching half the thickness (truncated) to each side. Draws nothing for equal ends.
void drawThickLine(int x0, int y0, int x1, int y1, int thickness, int color, PlotProc plotProc, void *data);

// The pen's reach across the line from (x0, y0) to (x1, y1) (already swapped when steep): offA =
// thickness x dy / length / 2 and offB = thickness x dx / length / 2, truncated, with every step rounded
// to single precision as the line's definition computes it (in integer arithmetic: the handheld has no
// floating-point unit). False, with nothing set, for equal ends.
bool thickLinePenOffsets(int x0, int y0, int x1, int y1, int thickness, int &offA, int &offB);

} // End of namespace Graphics

#endif
