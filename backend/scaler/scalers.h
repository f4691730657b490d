// The scalers: functions that turn a rectangle of the backend's 16-bit scaler input into pixels of the
// output surface, copying or enlarging it (also used for the mouse cursor). They share one signature and
// one 16-bit layout, 565 or 555, chosen by InitScalers whenever the backend loads a graphics mode.
#ifndef BACKEND_SCALER_SCALERS_H
#define BACKEND_SCALER_SCALERS_H

#include "core/types.h"

// Every scaler: srcPtr and dstPtr point at the first pixel of the area, pitches are in bytes (whole
// 16-bit pixels), width and height count source pixels; pixels are 16-bit words in host byte order in
// the layout gBitFormat names. A width or height of 0 or less draws nothing.
typedef void ScalerProc(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                        int height);

// The 16-bit layout of all scalers: 565 (the initial value) or 555. Every front function below takes its
// 565 instance when this is 565 and its 555 instance for any other value.
extern int gBitFormat;

// Masks of the dot-matrix look, 4 rows of 4 (index row * 4 + column); all 0 until InitScalers.
extern uint16 g_dotmatrix[16];

// Selects the layout (555, 565; any other value takes the colours of the system's overlay format, or
// leaves the dot-matrix masks 0 when no system object exists) and builds the dot-matrix masks.
void InitScalers(uint32 bitFormat);
// Counterpart of InitScalers for unloading a graphics mode; keeps the layout and the masks.
void DestroyScalers();

// Plain copies and enlargements; they read only inside the area.
ScalerProc Normal1x; // copy; one block copy when both buffers are contiguous
ScalerProc Normal2x; // every pixel becomes a 2x2 block
ScalerProc Normal3x; // every pixel becomes a 3x3 block
// Every 2x2 block becomes 3x3, the new pixels being means of their neighbours. An odd last column or
// row becomes the first output column or row of a block (so exactly width*3/2 by height*3/2 pixels are
// written, truncated), reading only inside the area.
ScalerProc Normal1o5x;
template <int bitFormat>
void Normal1o5xTemplate(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                        int height);

// TV look: each pixel doubled, the lower row at seven eighths of the intensity.
ScalerProc TV2x;
template <int bitFormat>
void TV2xTemplate(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                  int height);
// Each pixel doubled and darkened by the g_dotmatrix mask of each output position (counted from the
// area's top left corner).
ScalerProc DotMatrix;

// Scale2x and Scale3x edge-keeping enlargements (see scalebit.h). They need a readable border around
// the area: one row above, one row below, one pixel left and one pixel right; test builds assert that
// the source pitch leaves room for the side columns.
ScalerProc AdvMame2x;
ScalerProc AdvMame3x;

// The 2xSaI family of edge-smoothing 2x scalers. They look at a 4x4 neighbourhood of every pixel and
// need a readable border: one row above, two rows below, one pixel left and two pixels right of the
// area; test builds assert that the source pitch leaves room for the side columns.
ScalerProc _2xSaI;
ScalerProc Super2xSaI;
ScalerProc SuperEagle;
template <int bitFormat>
void _2xSaITemplate(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                    int height);
template <int bitFormat>
void Super2xSaITemplate(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                        int height);
template <int bitFormat>
void SuperEagleTemplate(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                        int height);

#endif
