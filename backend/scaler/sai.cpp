// The 2xSaI family: _2xSaI, Super2xSaI and SuperEagle. Each decides from equalities in the 4x4
// neighbourhood of a pixel where an edge runs and writes a 2x2 block in which the pixels along the edge
// take its colour and the others are blends.
#include <assert.h>

#include "backend/scaler/blend.h"
#include "backend/scaler/scalers.h"

namespace {

// The 4x4 neighbourhood of the current pixel C (columns -1..+2, rows -1..+2):
//   NW  N   NE  NEE
//   W   C   E   EE
//   SW  S   SE  SEE
//   SSW SS  SSE SSEE
struct Neighbourhood {
	// Output colours are mixed from c, e, s and se alone; the twelve pixels around them are only
	// compared, to tell which way an edge runs.
	uint16 nw, n, ne, nee;
	uint16 w, c, e, ee;
	uint16 sw, s, se, see;
	uint16 ssw, ss, sse, ssee;

	// Reads columns x - 1 to x + 2 of all four rows, so at the ends of a row it relies on the
	// border pixels.
	Neighbourhood(const uint16 *rowN, const uint16 *rowC, const uint16 *rowS, const uint16 *rowSS, int x)
	    : nw(rowN[x - 1]), n(rowN[x]), ne(rowN[x + 1]), nee(rowN[x + 2]), w(rowC[x - 1]), c(rowC[x]),
	      e(rowC[x + 1]), ee(rowC[x + 2]), sw(rowS[x - 1]), s(rowS[x]), se(rowS[x + 1]), see(rowS[x + 2]),
	      ssw(rowSS[x - 1]), ss(rowSS[x]), sse(rowSS[x + 1]), ssee(rowSS[x + 2]) {}
};

// +1 when c and d both equal b and both differ from a, -1 when both equal a, else 0.
inline int vote(uint16 a, uint16 b, uint16 c, uint16 d) {
	// Each sum reaches 2 only when both c and d match, and the shift turns 2 into 1 and a single
	// match into 0. With a = 1 and b = 2, the pair 2, 2 gives +1, the pair 1, 1 gives -1 and the
	// pair 2, 1 gives 0.
	const int y = (b == c && a != c) + (b == d && a != d);
	const int x = (a == c) + (a == d);
	return (y >> 1) - (x >> 1);
}

// The 2x2 output of one source pixel, top and bottom, left and right. It has no initial values, so
// every path through a block function must set all four corners.
struct Block {
	uint16 tl, tr, bl, br;
};

// Settles the right column first, from the two diagonals C-SE and S-E, and then the left column,
// which stays C above S unless an edge passes through it.
template <int bitFormat> Block super2xSaIBlock(const Neighbourhood &p) {
	Block o;
	if (p.s == p.e && p.c != p.se) {
		o.tr = o.br = p.s;
	} else if (p.c == p.se && p.s != p.e) {
		o.tr = o.br = p.c;
	} else if (p.c == p.se && p.s == p.e) {
		// Both diagonals match, so the surroundings decide. A positive sum means more outer pairs
		// have C's colour; C is then taken as the background and E, the rarer colour, as the line
		// to keep unbroken. A tie blends the two.
		const int r = vote(p.e, p.c, p.sw, p.ss) + vote(p.e, p.c, p.w, p.n) + vote(p.e, p.c, p.sse, p.see) +
		              vote(p.e, p.c, p.ne, p.ee);
		o.tr = o.br = r > 0 ? p.e : (r < 0 ? p.c : meanOf2<bitFormat>(p.c, p.e));
	} else {
		// Neither diagonal matches. Where a steep edge bends past this corner, the pixel on the
		// edge gets three quarters of the weight: SE = 8 and S = 4 give 7 instead of the plain
		// mean 6.
		if (p.e == p.se && p.se == p.ss && p.s != p.sse && p.se != p.ssw)
			o.br = blend31<bitFormat>(p.se, p.s);
		else if (p.c == p.s && p.s == p.sse && p.ss != p.se && p.s != p.ssee)
			o.br = blend31<bitFormat>(p.s, p.se);
		else
			o.br = meanOf2<bitFormat>(p.s, p.se);

		// The same two tests reflected top to bottom, with C and E in place of S and SE; a change
		// to one pair needs the matching change in the other.
		if (p.e == p.se && p.e == p.n && p.c != p.ne && p.e != p.nw)
			o.tr = blend31<bitFormat>(p.e, p.c);
		else if (p.c == p.s && p.c == p.ne && p.n != p.e && p.c != p.nee)
			o.tr = blend31<bitFormat>(p.c, p.e);
		else
			o.tr = meanOf2<bitFormat>(p.c, p.e);
	}

	// C's colour runs through W, C and SE, or through SW, C and E, so S is softened towards it.
	// The test for tl below is this one with the rows reflected, C and S changing places.
	if ((p.c == p.se && p.s != p.e && p.w == p.c && p.c != p.sse) ||
	    (p.c == p.sw && p.e == p.c && p.w != p.s && p.c != p.ssw))
		o.bl = meanOf2<bitFormat>(p.s, p.c);
	else
		o.bl = p.s;

	if ((p.s == p.e && p.c != p.se && p.sw == p.s && p.s != p.ne) ||
	    (p.w == p.s && p.se == p.s && p.sw != p.c && p.s != p.nw))
		o.tl = meanOf2<bitFormat>(p.s, p.c);
	else
		o.tl = p.c;
	return o;
}

// The corners tl, tr, bl and br stand for C, E, S and SE. A matching diagonal fills its two
// corners unblended, and the other two are drawn towards its colour.
template <int bitFormat> Block superEagleBlock(const Neighbourhood &p) {
	Block o;
	if (p.s == p.e && p.c != p.se) {
		o.tr = o.bl = p.s;
		// The edge colour weighs three quarters if the edge continues beyond the diagonal, else
		// half: with S = 8 and C = 0 the corner becomes 6 or 4.
		o.tl = (p.sw == p.s || p.e == p.ne) ? blend31<bitFormat>(p.s, p.c) : meanOf2<bitFormat>(p.c, p.e);
		o.br = (p.e == p.ee || p.s == p.ss) ? blend31<bitFormat>(p.s, p.se) : meanOf2<bitFormat>(p.s, p.se);
	} else if (p.c == p.se && p.s != p.e) {
		o.tl = o.br = p.c;
		o.tr = (p.n == p.c || p.se == p.see) ? blend31<bitFormat>(p.c, p.e) : meanOf2<bitFormat>(p.c, p.e);
		// SE equals C in this branch, so the mean of S and SE is also the mean of S and C.
		o.bl = (p.se == p.sse || p.w == p.c) ? blend31<bitFormat>(p.c, p.s) : meanOf2<bitFormat>(p.s, p.se);
	} else if (p.c == p.se && p.s == p.e) {
		const int r = vote(p.e, p.c, p.sw, p.ss) + vote(p.e, p.c, p.w, p.n) + vote(p.e, p.c, p.sse, p.see) +
		              vote(p.e, p.c, p.ne, p.ee);
		// As in Super2xSaI the rarer colour is kept whole on its diagonal and the other corners
		// are blended; on a tie both diagonals keep their own colours.
		if (r > 0) {
			o.tr = o.bl = p.s;
			o.tl = o.br = meanOf2<bitFormat>(p.c, p.e);
		} else if (r < 0) {
			o.tl = o.br = p.c;
			o.tr = o.bl = meanOf2<bitFormat>(p.c, p.e);
		} else {
			o.tl = o.br = p.c;
			o.tr = o.bl = p.s;
		}
	} else {
		// No diagonal to follow: each corner keeps 6/8 of its own pixel and takes 1/8 from each of
		// its two direct neighbours. C = 16, S = 8 and E = 0 give (96 + 8 + 0) / 8 = 13.
		o.tl = blend611<bitFormat>(p.c, p.s, p.e);
		o.tr = blend611<bitFormat>(p.e, p.c, p.se);
		o.bl = blend611<bitFormat>(p.s, p.c, p.se);
		o.br = blend611<bitFormat>(p.se, p.s, p.e);
	}
	return o;
}

// The top left corner is C unchanged in every case; tr lies between C and E, bl between C and S,
// and br in the middle of C, E, S and SE.
template <int bitFormat> Block twoXSaIBlock(const Neighbourhood &p) {
	Block o;
	o.tl = p.c;
	if (p.c == p.se && p.e != p.s) {
		o.tr = ((p.c == p.n && p.e == p.see) || (p.c == p.s && p.c == p.ne && p.e != p.n && p.e == p.nee))
		           ? p.c
		           : meanOf2<bitFormat>(p.c, p.e);
		// The test for tr with rows and columns exchanged: W for N, S for E, SSE for SEE.
		o.bl = ((p.c == p.w && p.s == p.sse) || (p.c == p.e && p.c == p.sw && p.w != p.s && p.s == p.ssw))
		           ? p.c
		           : meanOf2<bitFormat>(p.c, p.s);
		o.br = p.c;
	} else if (p.e == p.s && p.c != p.se) {
		// The tests of the branch above reflected, left to right for tr and top to bottom for bl,
		// because the edge now runs along S and E.
		o.tr = ((p.e == p.ne && p.c == p.sw) || (p.e == p.n && p.e == p.se && p.c != p.ne && p.c == p.nw))
		           ? p.e
		           : meanOf2<bitFormat>(p.c, p.e);
		o.bl = ((p.s == p.sw && p.c == p.ne) || (p.s == p.w && p.s == p.se && p.c != p.sw && p.c == p.nw))
		           ? p.s
		           : meanOf2<bitFormat>(p.c, p.s);
		o.br = p.e;
	} else if (p.c == p.se && p.e == p.s) {
		// All four pixels are equal, so no vote is needed.
		if (p.c == p.e) {
			o.tr = o.bl = o.br = p.c;
		} else {
			o.tr = meanOf2<bitFormat>(p.c, p.e);
			o.bl = meanOf2<bitFormat>(p.c, p.s);
			// The argument order and signs make each outer pair count +1 when it has E's colour
			// and -1 when it has C's. A positive sum therefore marks E as background and gives br
			// to C.
			const int r = vote(p.c, p.e, p.w, p.n) - vote(p.e, p.c, p.ee, p.ne) - vote(p.e, p.c, p.sw, p.ss) +
			              vote(p.c, p.e, p.see, p.sse);
			o.br = r > 0 ? p.c : (r < 0 ? p.e : meanOf4<bitFormat>(p.c, p.e, p.s, p.se));
		}
	} else {
		o.br = meanOf4<bitFormat>(p.c, p.e, p.s, p.se);
		// Without a matching diagonal, tr and bl can still follow an edge; these are the second
		// alternatives of the tests in the first two branches.
		if (p.c == p.s && p.c == p.ne && p.e != p.n && p.e == p.nee)
			o.tr = p.c;
		else if (p.e == p.n && p.e == p.se && p.c != p.ne && p.c == p.nw)
			o.tr = p.e;
		else
			o.tr = meanOf2<bitFormat>(p.c, p.e);
		if (p.c == p.e && p.c == p.sw && p.w != p.s && p.s == p.ssw)
			o.bl = p.c;
		else if (p.s == p.w && p.s == p.se && p.c != p.sw && p.c == p.nw)
			o.bl = p.s;
		else
			o.bl = meanOf2<bitFormat>(p.c, p.s);
	}
	return o;
}

// Runs one block function over the area; the caller's border must hold a row above, two rows below, a
// pixel left and two pixels right.
template <Block (*blockOf)(const Neighbourhood &)>
void runSaI(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	// Also keeps a negative height out of the countdown below, which stops only at zero.
	if (width <= 0 || height <= 0)
		return;
	// One border pixel on the left and two on the right must fit in the pitch; the border rows
	// cannot be checked from here.
	assert(srcPitch >= ((uint32)width + 3) * 2);
	while (height--) {
		const uint16 *rowN = (const uint16 *)(srcPtr - srcPitch);
		const uint16 *rowC = (const uint16 *)srcPtr;
		const uint16 *rowS = (const uint16 *)(srcPtr + srcPitch);
		const uint16 *rowSS = (const uint16 *)(srcPtr + srcPitch * 2);
		uint16 *d0 = (uint16 *)dstPtr;
		uint16 *d1 = (uint16 *)(dstPtr + dstPitch);
		for (int x = 0; x < width; ++x) {
			// Neighbouring source rows are read again for later output rows, so the destination
			// must not overlap the source.
			const Block o = blockOf(Neighbourhood(rowN, rowC, rowS, rowSS, x));
			d0[2 * x] = o.tl;
			d0[2 * x + 1] = o.tr;
			d1[2 * x] = o.bl;
			d1[2 * x + 1] = o.br;
		}
		srcPtr += srcPitch;
		// Every source row yields two output rows, each of 2 * width pixels.
		dstPtr += dstPitch * 2;
	}
}

} // namespace

// The block function is a template argument, so each scaler and layout gets its own copy of the
// loop with a direct call.
template <int bitFormat>
void _2xSaITemplate(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                    int height) {
	runSaI<twoXSaIBlock<bitFormat>>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
}

template <int bitFormat>
void Super2xSaITemplate(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                        int height) {
	runSaI<super2xSaIBlock<bitFormat>>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
}

template <int bitFormat>
void SuperEagleTemplate(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width,
                        int height) {
	runSaI<superEagleBlock<bitFormat>>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
}

// The templates are defined in this file, so both layouts are instantiated here for users
// elsewhere.
template void _2xSaITemplate<565>(const uint8 *, uint32, uint8 *, uint32, int, int);
template void _2xSaITemplate<555>(const uint8 *, uint32, uint8 *, uint32, int, int);
template void Super2xSaITemplate<565>(const uint8 *, uint32, uint8 *, uint32, int, int);
template void Super2xSaITemplate<555>(const uint8 *, uint32, uint8 *, uint32, int, int);
template void SuperEagleTemplate<565>(const uint8 *, uint32, uint8 *, uint32, int, int);
template void SuperEagleTemplate<555>(const uint8 *, uint32, uint8 *, uint32, int, int);

void _2xSaI(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	// Tested once per call rather than per pixel; a value other than 565 selects the 555 masks.
	if (gBitFormat == 565)
		_2xSaITemplate<565>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
	else
		_2xSaITemplate<555>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
}

void Super2xSaI(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	if (gBitFormat == 565)
		Super2xSaITemplate<565>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
	else
		Super2xSaITemplate<555>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
}

void SuperEagle(const uint8 *srcPtr, uint32 srcPitch, uint8 *dstPtr, uint32 dstPitch, int width, int height) {
	if (gBitFormat == 565)
		SuperEagleTemplate<565>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
	else
		SuperEagleTemplate<555>(srcPtr, srcPitch, dstPtr, dstPitch, width, height);
}
