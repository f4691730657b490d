// Line rasterisation, and the single-precision steps of the thick pen done in integer arithmetic.
#include "graphics/primitives.h"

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

// A single-precision value, (-1)^neg x mant x 2^exp with mant in [2^23, 2^24) (0 for zero), and the
// operations the thick pen needs, each rounded to nearest (ties to even) as IEEE single precision does.
// No operand here can overflow or get subnormal: the inputs are ints.
struct Single {
	bool neg;
	uint32 mant;
	int exp;

	// The value m x 2^e rounded to 24 bits; sticky says that the exact value lies a little above m.
	static Single make(bool neg, uint64 m, int e, bool sticky = false) {
		Single r = {neg, 0, 0};
		if (m == 0)
			return r;
		int bits = 0;
		for (uint64 t = m; t; t >>= 1)
			++bits;
		if (bits > 24) {
			const int shift = bits - 24;
			const uint64 rest = m & (((uint64)1 << shift) - 1);
			const uint64 half = (uint64)1 << (shift - 1);
			m >>= shift;
			e += shift;
			if (rest > half || (rest == half && (sticky || (m & 1))))
				++m;
			if (m == ((uint64)1 << 24)) {
				m >>= 1;
				++e;
			}
		} else {
			m <<= 24 - bits;
			e -= 24 - bits;
		}
		r.mant = (uint32)m;
		r.exp = e;
		return r;
	}

	static Single fromInt(int v) { return make(v < 0, v < 0 ? (uint64)(-(int64)v) : (uint64)v, 0); }

	bool isZero() const { return mant == 0; }

	Single negated() const {
		Single r = *this;
		r.neg = !r.neg;
		return r;
	}

	static Single add(const Single &a, const Single &b) {
		if (a.isZero())
			return b;
		if (b.isZero())
			return a;
		const bool aLarger = a.exp > b.exp || (a.exp == b.exp && a.mant >= b.mant);
		const Single &big = aLarger ? a : b;
		const Single &small = aLarger ? b : a;
		// The larger operand with 38 spare low bits; the smaller one aligned to it, the bits shifted out
		// kept as a sticky flag.
		const int spare = 38;
		const uint64 bigM = (uint64)big.mant << spare;
		const int diff = big.exp - small.exp;
		uint64 smallM;
		bool lost = false;
		if (diff <= spare) {
			smallM = (uint64)small.mant << (spare - diff);
		} else if (diff - spare >= 64) {
			smallM = 0;
			lost = true;
		} else {
			smallM = (uint64)small.mant >> (diff - spare);
			lost = (smallM << (diff - spare)) != small.mant;
		}
		const int e = big.exp - spare;
		if (big.neg == small.neg)
			return make(big.neg, bigM + smallM, e, lost);
		// Taking a little more than smallM away: one unit less, and a remainder above it.
		return lost ? make(big.neg, bigM - smallM - 1, e, true) : make(big.neg, bigM - smallM, e);
	}

	static Single mul(const Single &a, const Single &b) {
		return make(a.neg != b.neg, (uint64)a.mant * b.mant, a.exp + b.exp);
	}

	// a / b, b not zero.
	static Single div(const Single &a, const Single &b) {
		if (a.isZero())
			return a;
		const uint64 num = (uint64)a.mant << 39;
		const uint64 q = num / b.mant;
		return make(a.neg != b.neg, q, a.exp - 39 - b.exp, q * b.mant != num);
	}

	// The square root of a non-negative value, rounded once (as a double square root rounded to single
	// precision is).
	static Single sqrt(const Single &a) {
		if (a.isZero())
			return a;
		uint64 m = a.mant;
		int e = a.exp;
		if (e & 1) {
			m <<= 1;
			--e;
		}
		// Digit by digit: root = floor(sqrt(rest)), rest ends as the remainder.
		uint64 rest = m << 38, root = 0;
		for (uint64 bit = (uint64)1 << 62; bit; bit >>= 2) {
			if (rest >= root + bit) {
				rest -= root + bit;
				root = (root >> 1) + bit;
			} else {
				root >>= 1;
			}
		}
		return make(false, root, e / 2 - 19, rest != 0);
	}

	// Truncated toward zero.
	int toInt() const {
		if (isZero())
			return 0;
		const int64 magnitude = exp >= 0 ? (int64)mant << exp : (exp <= -32 ? 0 : (int64)(mant >> -exp));
		return (int)(neg ? -magnitude : magnitude);
	}
};

} // End of anonymous namespace

void drawLine(int x0, int y0, int x1, int y1, int color, PlotProc plotProc, void *data) {
	if (isSteep(x0, y0, x1, y1)) {
		walkLine(y0, x0, y1, x1, [&](int x, int y) { plotProc(y, x, color, data); });
	} else {
		walkLine(x0, y0, x1, y1, [&](int x, int y) { plotProc(x, y, color, data); });
	}
}

bool thickLinePenOffsets(int x0, int y0, int x1, int y1, int thickness, int &offA, int &offB) {
	const Single fx = Single::add(Single::fromInt(x1), Single::fromInt(x0).negated());
	const Single fy = Single::add(Single::fromInt(y1), Single::fromInt(y0).negated());
	const Single length = Single::sqrt(Single::add(Single::mul(fx, fx), Single::mul(fy, fy)));
	if (length.isZero())
		return false;

	// Half the pen across the line, split into its two axis components.
	const Single pen = Single::fromInt(thickness);
	Single a = Single::div(Single::mul(pen, fy), length);
	Single b = Single::div(Single::mul(pen, fx), length);
	a.exp -= !a.isZero(); // halving
	b.exp -= !b.isZero();
	offA = a.toInt();
	offB = b.toInt();
	return true;
}

void drawThickLine(int x0, int y0, int x1, int y1, int thickness, int color, PlotProc plotProc, void *data) {
	const bool steep = isSteep(x0, y0, x1, y1);
	if (steep) {
		swapInts(x0, y0);
		swapInts(x1, y1);
	}

	int offA, offB;
	if (!thickLinePenOffsets(x0, y0, x1, y1, thickness, offA, offB))
		return;

	walkLine(x0, y0, x1, y1, [&](int x, int y) {
		if (steep)
			drawLine(y - offB, x + offA, y + offB, x - offA, color, plotProc, data);
		else
			drawLine(x - offA, y + offB, x + offA, y - offB, color, plotProc, data);
	});
}

} // End of namespace Graphics
