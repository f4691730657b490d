// The JPEG decoder's inverse DCT in integer arithmetic: rows first, then columns, each 8-point pass split
// into an even half (a rotation by pi/8 done with three products, and the sqrt(1/2) terms) and an odd
// half taken from its four-by-four cosine matrix. Blocks whose AC coefficients are small in sum run in
// 32-bit arithmetic; the rest (only hostile or broken files have them) in 64-bit arithmetic with finer
// constants, so no block overflows and every pixel stays within 1 of the exact transform.
#include "graphics/jpeg-idct.h"

#include <string.h>

namespace Graphics {

namespace {

// On x86-64 the transform also exists in AVX2 form: the same integer arithmetic, its rows pass one
// vector sum per row, its steps inlined into the function compiled for AVX2.
#if defined(__x86_64__) && !defined(TAVRION_SCALAR)
#define IDCT_AVX2 1
#define IDCT_STEP inline __attribute__((always_inline))
#else
#define IDCT_STEP inline
#endif

// round(cos(k pi / 16) * 2^30) for k = 0..7; every constant of the transform is one of these rounded to
// fewer bits when the code is compiled.
constexpr int64 kCos30[8] = {1073741824, 1053110176, 992008094, 892783698,
                             759250125,  596538995,  410903207, 209476638};

// The cosines cos(k pi / 16) scaled by 2^Bits.
template <int Bits> struct Cosines {
	static constexpr int32 scaled(int k) {
		return (int32)((kCos30[k] + ((int64)1 << (29 - Bits))) >> (30 - Bits));
	}
	static constexpr int32 c1 = scaled(1), c2 = scaled(2), c3 = scaled(3), c4 = scaled(4);
	static constexpr int32 c5 = scaled(5), c6 = scaled(6), c7 = scaled(7);
};

// One 8-point pass, times 2^Bits: out[n] = sum over k of x[k] C(k) cos((2n + 1) k pi / 16), the inputs
// stride apart. Only the first Inputs (2, 4 or 8) inputs are read: the others are zero.
//
//   even: a0, a1 = (x0 +- x4) c4;  b0 = x2 c2 + x6 c6, b1 = x2 c6 - x6 c2 (z = (x2 + x6) c6 shared)
//         e0 = a0 + b0, e1 = a1 + b1, e2 = a1 - b1, e3 = a0 - b0
//   odd:  o0 =  x1 c1 + x3 c3 + x5 c5 + x7 c7     o1 = x1 c3 - x3 c7 - x5 c1 - x7 c5
//         o2 =  x1 c5 - x3 c1 + x5 c7 + x7 c3     o3 = x1 c7 - x3 c5 + x5 c3 - x7 c1
//   out[n] = e[n] + o[n], out[7 - n] = e[n] - o[n]
template <typename Acc, int Bits, int Inputs, typename In>
IDCT_STEP void pass(const In *x, int stride, Acc *out, int outStride = 1, bool skipFirst = false) {
	typedef Cosines<Bits> K;
	const Acc x0 = skipFirst ? 0 : x[0], x1 = x[stride];
	Acc e0, e1, e2, e3, o0, o1, o2, o3;
	if (Inputs == 2) {
		e0 = e1 = e2 = e3 = x0 * K::c4;
		o0 = x1 * K::c1;
		o1 = x1 * K::c3;
		o2 = x1 * K::c5;
		o3 = x1 * K::c7;
	} else if (Inputs == 4) {
		const Acc x2 = x[2 * stride], x3 = x[3 * stride];
		const Acc a = x0 * K::c4;
		const Acc b0 = x2 * K::c2, b1 = x2 * K::c6;
		e0 = a + b0;
		e1 = a + b1;
		e2 = a - b1;
		e3 = a - b0;
		o0 = x1 * K::c1 + x3 * K::c3;
		o1 = x1 * K::c3 - x3 * K::c7;
		o2 = x1 * K::c5 - x3 * K::c1;
		o3 = x1 * K::c7 - x3 * K::c5;
	} else {
		const Acc x2 = x[2 * stride], x3 = x[3 * stride];
		const Acc x4 = x[4 * stride], x5 = x[5 * stride], x6 = x[6 * stride], x7 = x[7 * stride];
		const Acc a0 = (x0 + x4) * K::c4, a1 = (x0 - x4) * K::c4;
		const Acc z = (x2 + x6) * K::c6;
		const Acc b0 = z + x2 * (Acc)(K::c2 - K::c6), b1 = z - x6 * (Acc)(K::c2 + K::c6);
		e0 = a0 + b0;
		e1 = a1 + b1;
		e2 = a1 - b1;
		e3 = a0 - b0;
		o0 = x1 * K::c1 + x3 * K::c3 + x5 * K::c5 + x7 * K::c7;
		o1 = x1 * K::c3 - x3 * K::c7 - x5 * K::c1 - x7 * K::c5;
		o2 = x1 * K::c5 - x3 * K::c1 + x5 * K::c7 + x7 * K::c3;
		o3 = x1 * K::c7 - x3 * K::c5 + x5 * K::c3 - x7 * K::c1;
	}
	out[0] = e0 + o0;
	out[7 * outStride] = e0 - o0;
	out[outStride] = e1 + o1;
	out[6 * outStride] = e1 - o1;
	out[2 * outStride] = e2 + o2;
	out[5 * outStride] = e2 - o2;
	out[3 * outStride] = e3 + o3;
	out[4 * outStride] = e3 - o3;
}

// The pass on the eight columns of in (row v of in holds x[v] of every column), written the same way;
// the columns are independent lanes, which the compiler turns into vector arithmetic.
template <typename Acc, int Bits, int Inputs> IDCT_STEP void columns(const Acc *in, Acc *out) {
	for (int x = 0; x < 8; ++x)
		pass<Acc, Bits, Inputs>(in + x, 8, out + x, 8);
}

#ifdef IDCT_AVX2
// Eight 32-bit lanes: a row of the rows pass, one lane per output.
typedef int32 RowLanes __attribute__((vector_size(32)));

// The pass as a matrix: the multiple of input k in output n, C(k) cos((2n + 1) k pi / 16) as the
// constants of pass() give it (their sums and differences are exact in integers).
template <int Bits> struct PassMatrix {
	alignas(32) int32 coefficient[8][8];

	constexpr PassMatrix() : coefficient() {
		for (int k = 0; k < 8; ++k) {
			for (int n = 0; n < 8; ++n) {
				int m = (2 * n + 1) * k % 32; // cos(m pi / 16), folded into 0..8
				if (m > 16)
					m = 32 - m;
				const bool negative = m > 8;
				if (negative)
					m = 16 - m;
				const int32 c = Cosines<Bits>::scaled(k == 0 ? 4 : m);
				coefficient[k][n] = negative ? -c : c;
			}
		}
	}
};

template <int Bits> constexpr PassMatrix<Bits> kPassMatrix = PassMatrix<Bits>();
#endif

// The rows pass on one row (the first input taken as zero with skipFirst), its results rounded to Frac
// fraction bits into dst. With MatrixRows and 32-bit sums the row is one vector sum of the matrix rows,
// each times its input: the same integers as the even and odd halves of pass().
template <bool MatrixRows, typename Acc, int RowBits, int Frac, int Inputs>
IDCT_STEP void rowPass(const int16 *row, bool skipFirst, Acc *dst) {
	const Acc round = (Acc)1 << (RowBits - Frac - 1);
#ifdef IDCT_AVX2
	if constexpr (MatrixRows && sizeof(Acc) == sizeof(int32)) {
		RowLanes lanes[8];
		memcpy(lanes, kPassMatrix<RowBits>.coefficient, sizeof(lanes));
		RowLanes sum = (skipFirst ? 0 : (int32)row[0]) * lanes[0];
		for (int k = 1; k < Inputs; ++k)
			sum += (int32)row[k] * lanes[k];
		sum = (sum + round) >> (RowBits - Frac);
		memcpy(dst, &sum, sizeof(sum));
	} else
#endif
	{
		Acc sums[8];
		pass<Acc, RowBits, Inputs>(row, 1, sums, 1, skipFirst);
		for (int x = 0; x < 8; ++x)
			dst[x] = (sums[x] + round) >> (RowBits - Frac);
	}
}

IDCT_STEP byte clipPixel(int32 v) {
	return (byte)(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// The transform with the rows pass at RowBits bits, its results kept with Frac fraction bits, and the
// columns pass at ColBits bits. dcShare is F(0, 0) / 2, added to every sample; the block's own DC
// coefficient is left out of the passes. The coefficients are read one by one: wider loads of the
// block, just written coefficient by coefficient, would wait for those writes.
template <bool MatrixRows, typename Acc, int RowBits, int Frac, int ColBits>
IDCT_STEP void transform(const int16 *block, uint8 rows, uint8 cols, int32 dcShare, byte *out, uint pitch) {
	Acc mid[64]; // the rows pass: mid[v * 8 + x] = row v transformed, times 2^Frac
	const int usedRows = (rows & 0xFC) == 0 ? 2 : ((rows & 0xF0) == 0 ? 4 : 8);
	// Zero inputs change no sum, so every row takes the pass of the widest.
	const int usedCols = (cols & 0xFC) == 0 ? 2 : ((cols & 0xF0) == 0 ? 4 : 8);
	const bool flatRows = (cols & 0xFE) == 0; // each transformed row is one value
	for (int v = 0; v < usedRows; ++v) {
		Acc *dst = mid + v * 8;
		if (!(rows & (1 << v))) {
			memset(dst, 0, 8 * sizeof(Acc));
			continue;
		}
		const int16 *row = block + v * 8;
		if (usedCols == 8)
			rowPass<MatrixRows, Acc, RowBits, Frac, 8>(row, v == 0, dst);
		else if (usedCols == 4)
			rowPass<MatrixRows, Acc, RowBits, Frac, 4>(row, v == 0, dst);
		else
			rowPass<MatrixRows, Acc, RowBits, Frac, 2>(row, v == 0, dst);
	}

	// floor(f / 4 + 128) of the columns pass: the fraction bits are dropped first, which cannot change
	// the floor of a sum with integers.
	const int32 offset = dcShare + 4 * 128;
	const int shift = Frac + ColBits;

	// Two common shapes need fewer passes, with the same arithmetic. With the first row alone, the
	// columns pass gives every row of a column its c4 multiple; with flat rows, every column is the same.
	if (rows == 1) {
		byte line[8];
		for (int x = 0; x < 8; ++x)
			line[x] = clipPixel(((int32)((mid[x] * Cosines<ColBits>::c4) >> shift) + offset) >> 2);
		for (int y = 0; y < 8; ++y)
			memcpy(out + y * pitch, line, 8);
		return;
	}
	if (flatRows) {
		Acc column[8];
		if (usedRows == 2)
			pass<Acc, ColBits, 2>(mid, 8, column);
		else if (usedRows == 4)
			pass<Acc, ColBits, 4>(mid, 8, column);
		else
			pass<Acc, ColBits, 8>(mid, 8, column);
		for (int y = 0; y < 8; ++y)
			memset(out + y * pitch, clipPixel(((int32)(column[y] >> shift) + offset) >> 2), 8);
		return;
	}

	// The columns pass, all eight columns side by side.
	Acc sums[64];
	if (usedRows == 2)
		columns<Acc, ColBits, 2>(mid, sums);
	else if (usedRows == 4)
		columns<Acc, ColBits, 4>(mid, sums);
	else
		columns<Acc, ColBits, 8>(mid, sums);
	// Clipped as one run of 64, which vectorises as rows pitch bytes apart do not.
	byte pixels[64];
	for (int i = 0; i < 64; ++i)
		pixels[i] = clipPixel(((int32)(sums[i] >> shift) + offset) >> 2);
	for (int y = 0; y < 8; ++y)
		memcpy(out + y * pitch, pixels + y * 8, 8);
}

// The largest sum of AC magnitudes the 32-bit transform takes. Its products and partial sums stay below
// 2^31 (at most 1.7 x 2^14 x 4 per unit of magnitude in the columns pass, 1.7 x 2^16 in the rows pass),
// and its error stays below 1.3 in f, a third of a pixel: constants off by half a unit cost
// 2^-17 + 2^-15 per unit of magnitude, the rounding of the rows pass at most 5.3 x 2^-3.
const int32 kMagnitudeFor32Bits = 16384;

template <bool MatrixRows>
IDCT_STEP void inverseDct(const int16 *block, uint8 rows, uint8 cols, int32 magnitude, byte *out,
                          uint pitch) {
	const int32 dcShare = block[0] / 2;
	if (rows == 0) {
		for (int y = 0; y < 8; ++y)
			memset(out + y * pitch, clipPixel((dcShare + 4 * 128) >> 2), 8);
		return;
	}
	if (magnitude <= kMagnitudeFor32Bits)
		transform<MatrixRows, int32, 16, 2, 14>(block, rows, cols, dcShare, out, pitch);
	else
		transform<MatrixRows, int64, 24, 16, 24>(block, rows, cols, dcShare, out, pitch);
}

#ifdef IDCT_AVX2
__attribute__((target("avx2"))) void inverseDctAvx2(const int16 *block, uint8 rows, uint8 cols,
                                                    int32 magnitude, byte *out, uint pitch) {
	inverseDct<true>(block, rows, cols, magnitude, out, pitch);
}
#endif

} // namespace

void jpegInverseDctPortable(const int16 *block, uint8 rows, uint8 cols, int32 magnitude, byte *out,
                            uint pitch) {
	inverseDct<false>(block, rows, cols, magnitude, out, pitch);
}

JpegInverseDct jpegInverseDctAvx2() {
#ifdef IDCT_AVX2
	__builtin_cpu_init();
	if (__builtin_cpu_supports("avx2"))
		return inverseDctAvx2;
#endif
	return nullptr;
}

JpegInverseDct jpegInverseDctFastest() {
	const JpegInverseDct avx2 = jpegInverseDctAvx2();
	return avx2 ? avx2 : jpegInverseDctPortable;
}

} // End of namespace Graphics
