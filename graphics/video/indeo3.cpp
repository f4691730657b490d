// The Indeo 3 frame decoder: header checks, the cell tree of each plane with its copies, motion copies
// and vector-quantised blocks, and the conversion of the current frame to palette indices. Every cell
// is checked against its planes before it is drawn, and code bytes are read through one bounded reader,
// so broken frames end a plane's decoding instead of leaving the buffers.
#include "graphics/video/indeo3.h"

#include <stdlib.h>
#include <string.h>

#include "core/endian.h"
#include "core/file-record.h"
#include "core/textconsole.h"
#include "core/util.h"
#include "graphics/video/indeo3_tables.h"

namespace Graphics {

namespace {

const uint32 kFrameCheck = 0x46524D48; // "FRMH"

// The head of a frame: four check words, the frame's fields and where its planes are.
struct FrameHeader {
	Common::LE32 check[4]; // XORed together "FRMH"; the second is 0, the fourth the frame's size
	Common::LE16 version;
	Common::LE16 flags;    // 0x200: the second buffer is the current one
	Common::LE32 dataSize; // 0x80: the picture does not change
	byte cbOffset;         // added to the codebook numbers of the cells
	byte unused[3];
	Common::LE16 height;
	Common::LE16 width;
	Common::LE32 planeOffsets[3]; // the Y, V and U planes, counted from the end of the check words
	Common::LE32 unused2;
};
static_assert(sizeof(FrameHeader) == 48, "an Indeo 3 frame header");
// A frame that does not change the picture holds the header up to the codebook offset.
const uint32 kRepeatHeaderSize = 25;
const int kMaxCells = 20;
const int kSlackRows = 8; // below every plane, for blocks of 8 rows reaching past its height

inline uint32 rd(const byte *p) {
	return READ_LE_UINT32(p);
}
inline void wr(byte *p, uint32 v) {
	WRITE_LE_UINT32(p, v);
}
// A sample that runs over 7 bits loses its top bit: it must not reach the lowest bit of its neighbour.
inline uint32 correctWord(uint32 predictor, uint32 entry) {
	return (((predictor >> 1) + entry) << 1) & 0xFEFEFEFE;
}
inline uint16 correctPair(uint16 predictor, uint32 entry) {
	return (uint16)((2 * entry + (predictor & ~1u)) & 0xFEFE);
}
// A row of a 4 x 4 block is corrected as two pairs: no borrow runs from the left one into the right.
inline uint32 correctRow(uint32 predictor, uint32 low, uint32 high) {
	return correctPair((uint16)predictor, low) | (uint32)correctPair((uint16)(predictor >> 16), high) << 16;
}
inline uint32 average(uint32 a, uint32 b) {
	return ((a >> 1) + (b >> 1)) & 0xFEFEFEFE;
}
inline uint32 fillWord(byte v) {
	return (uint32)((v & 0x7F) << 1) * 0x01010101u;
}
// Bytes (p0, p1, p2, p3) become (p0, p0, p2, p2).
inline uint32 doubleHorizontally(uint32 w) {
	return (w & 0x00FF00FF) | ((w & 0x00FF00FF) << 8);
}
inline int32 roundUp8(int32 v) {
	return (v + 7) & ~7;
}

struct Cell {
	int32 x, y, width, height;
	bool split;
	int direction;
	bool chosen;
};

// The cells of a plane still to be drawn: the tree of halves walked depth first, the cell on top being
// the one whose codes come next.
class CellStack {
public:
	// The whole plane as one cell, as wide as the first power-of-two multiple of the narrowest strip that
	// covers it.
	CellStack(int32 width, int32 height, int32 minWidthOfStrip);
	bool empty() const { return _depth == 0; }
	Cell &top() { return _cells[_depth - 1]; }
	// Splits the top cell across (code 0: its height halves) or along (code 1); false when too deep.
	bool split(int code);
	// Goes on after the top cell was drawn: to the second half of the innermost split cell, or to the end.
	void next();

private:
	Cell _cells[kMaxCells];
	int _depth;
	int32 _width, _edge;
};

CellStack::CellStack(int32 width, int32 height, int32 minWidthOfStrip) : _depth(1), _width(width), _edge(0) {
	while (_edge < width - minWidthOfStrip)
		_edge += minWidthOfStrip;
	int32 firstWidth = minWidthOfStrip;
	while (firstWidth < width)
		firstWidth *= 2;
	_cells[0] = {0, 0, firstWidth, height, false, 0, false};
}

bool CellStack::split(int code) {
	if (_depth == kMaxCells)
		return false;
	Cell part = top();
	part.split = true;
	part.direction = code == 0 ? 0 : 1;
	int32 &side = code == 0 ? part.height : part.width;
	side = side <= 8 ? 4 : ((side + 8) >> 4) << 3;
	_cells[_depth++] = part;
	return true;
}

void CellStack::next() {
	while (_depth > 0) {
		Cell &t = _cells[_depth - 1];
		if (!t.split) {
			--_depth;
			continue;
		}
		const Cell &parent = _cells[_depth - 2];
		t.split = false;
		t.chosen = parent.chosen;
		if (t.direction == 1) {
			t.x += t.width;
			t.width = parent.width - t.width;
			if (t.x >= _edge && t.x + t.width > _width)
				t.width = _width - t.x;
		} else {
			t.y += t.height;
			t.height = parent.height - t.height;
		}
		return;
	}
}

// The decoder's tables that a plane's cells use.
struct CodebookTables {
	const uint32 *correction, *lowOrder, *highOrder; // 24 x 256 each
	const int16 *types;                              // 24 x 256
	const byte *modPred;                             // 8 x 128, for codebooks 8 to 15
};

// The state of one plane's decoding: the code reader, the run state, the plane's geometry, the motion of
// the cells being drawn and the codebooks of the current one.
struct ChunkDecoder {
	byte *cur, *ref;
	int32 size, guard, stride, width, height;
	const byte *pos, *start, *end;
	byte bitBuf;
	int bitPos;
	bool runFlag, runCopy;
	int32 runCount;
	bool failed;
	// The frame's codebook offset, its table of codebook pairs and its motion vectors.
	uint32 cbOffset;
	const byte *hdr, *hdrEnd;
	const byte *motion;
	uint32 motionCount;
	CodebookTables tables;
	// Whether the cells now drawn are predicted from the reference frame moved by (dx, dy).
	bool hasMotion;
	int dy, dx;
	const uint32 *corr[2], *lo[2], *hi[2];
	const int16 *types[2];

	// The steps of a plane: the walk over its cells, each one's motion vector, then the cell drawn as a
	// copy or vector-quantised. Those that return false end the plane.
	void decodeCells(int32 minWidthOfStrip);
	bool chooseMotion(int code);
	bool drawCell(const Cell &cell, int code);
	bool copyCell(const Cell &cell, byte *cellPtr, const byte *srcPtr);
	bool quantisedCell(const Cell &cell, byte *cellPtr, byte *srcPtr);
	bool useCodebooks(int mode, int j, uint32 lv);
	bool blockShape(int mode, int &bandRows, int &columnBytes);
	void decodeBands(const Cell &cell, byte *cellPtr, const byte *srcPtr, int mode, int bandRows,
	                 int columnBytes);

	bool inside(const byte *base, const byte *p, int32 rowsFrom, int32 rows, int32 bytes) const {
		const int64 first = (int64)(p - base) + (int64)rowsFrom * stride;
		const int64 last = (int64)(p - base) + (int64)(rowsFrom + rows - 1) * stride + bytes;
		return first >= -guard && last <= size;
	}
	bool need(int n) {
		if (end - pos < n)
			failed = true;
		return !failed;
	}
	int readCode() {
		if (bitPos <= 0) {
			if (!need(1))
				return -1;
			bitBuf = *pos++;
			bitPos = 8;
		}
		bitPos -= 2;
		return (bitBuf >> bitPos) & 3;
	}
	void type5Rule(int lp) {
		if (lp > 0 || !runFlag)
			runFlag = true; // the code stays
		else {
			runFlag = false;
			++pos;
		}
	}
	void toggleRule() {
		if (runFlag) {
			runFlag = false;
			++pos;
		} else {
			runFlag = true;
		}
	}
	// Starts or continues a run at lp 0 (true: the block is handled as the run says) or, at lp above 0,
	// sets the count and applies the type 5 rule (false: the block is handled as type 5).
	bool run(int lp) {
		if (!need(2))
			return false;
		if (lp > 0) {
			runCount = pos[1] - 1;
			runCopy = true;
			type5Rule(lp);
			return false;
		}
		if (!runFlag) {
			const int n = pos[1];
			runCount = n > 32 ? n - 32 : n;
			runCopy = n <= 32;
			runFlag = true;
		}
		return true;
	}
	void endRunBlock() {
		// A count of 0 ends the run at once rather than never.
		if (--runCount <= 0) {
			runFlag = false;
			pos += 2;
		}
	}
	// Code 9: the first rows of the block, words words wide, in the colour of the next byte, then the
	// rule of mode 10 (moveBack) or of the others for the run flag; false when the data ends.
	bool fillCode(byte *blk, int rows, int words, bool moveBack) {
		if (!need(2))
			return false;
		const byte v = pos[1];
		for (int r = 0; r < rows; ++r)
			for (int w = 0; w < words; ++w)
				wr(blk + r * stride + 4 * w, fillWord(v));
		if (moveBack)
			fillRule10(v);
		else
			fillRule(v);
		return true;
	}
	// Type 9 of the one-word modes: both bytes stay once to start a run of fills.
	void fillRule(byte v) {
		if (v & 0x80) {
			if (!runFlag)
				runFlag = true;
			else {
				runFlag = false;
				pos += 2;
			}
		} else {
			pos += 2;
		}
	}
	// Type 9 of mode 10: only the code is consumed; a clear flag is set and reading moves back.
	void fillRule10(byte v) {
		const byte *code = pos;
		++pos;
		if (v & 0x80) {
			if (runFlag)
				runFlag = false;
			else {
				runFlag = true;
				if (code - 1 < start)
					failed = true;
				else
					pos = code - 1;
			}
		}
	}

	// The addends of the low and high pair of a one-word code row: the halves of a quad code (type 0) or
	// two pair codes (type 1), the second byte's for the low pair; false when the data ends. Both kinds
	// take the same path: which one comes next is as good as random.
	bool rowCorrections(int type, const uint32 *cr, byte c, uint32 &low, uint32 &high) {
		const bool pair = type == 1, more = end - pos >= 2;
		if (pair && !more) {
			failed = true;
			return false;
		}
		// Chosen by a mask: compilers would otherwise branch on the kind again.
		const uint32 entry = cr[c], quadLow = (uint32)(int32)(int16)entry;
		const uint32 pairLow = cr[more ? pos[1] : 0], pairMask = 0u - (uint32)pair;
		low = (pairLow & pairMask) | (quadLow & ~pairMask);
		high = (entry & pairMask) | (((entry - quadLow) >> 16) & ~pairMask);
		pos += 1 + (int)pair;
		return true;
	}
	// The addends of the two words of a mode 10 code row: the low and high orders of a quad code, or
	// those of two pair codes, the second byte's for the left word; false when the data ends.
	bool wordCorrections(int set, byte c, uint32 &left, uint32 &right) {
		if (types[set][c] == 0) {
			left = lo[set][c];
			right = hi[set][c];
			++pos;
			return true;
		}
		if (!need(2))
			return false;
		left = lo[set][pos[1]];
		right = lo[set][c];
		pos += 2;
		return true;
	}

	// Codes 2 to 5 and 8 of every mode: the rest of the block, or at the start of a run the whole of
	// it, repeats its prediction as repeat(from, to) draws it, code rows being rowsPer pixel rows high.
	// Any other code fails the plane (false).
	template <class Repeat> bool repeatCode(int type, int &lp, int rowsPer, Repeat repeat) {
		switch (type) {
			case 2:
				++pos;
				if (lp == 0) {
					repeat(0, 2 * rowsPer - 1);
					lp = 2;
				}
				return true;
			case 3:
				++pos;
				if (lp < 2) {
					repeat(rowsPer * lp, 3 * rowsPer - 1);
					lp = 3;
				}
				return true;
			case 4:
				++pos;
				repeat(rowsPer * lp, 4 * rowsPer - 1);
				lp = 4;
				return true;
			case 5:
				type5Rule(lp);
				repeat(rowsPer * lp, 4 * rowsPer - 1);
				lp = 4;
				return true;
			case 8:
				if (run(lp)) {
					if (runCopy || hasMotion)
						repeat(0, 4 * rowsPer - 1);
					endRunBlock();
				} else if (!failed) {
					repeat(rowsPer * lp, 4 * rowsPer - 1);
				}
				lp = 4;
				return true;
			default:
				failed = true;
				return false;
		}
	}
	// Codes 6 and 7 of the one-word modes without their own rule: the rest of the block stays, or with a
	// motion vector the whole block is copied; 7 toggles the run flag.
	template <class Repeat> void keepCode(int type, int &lp, int rowsPer, Repeat repeat) {
		if (type == 6)
			++pos;
		else
			toggleRule();
		if (hasMotion)
			repeat(0, 4 * rowsPer - 1);
		lp = 4;
	}
	// Codes 2 to 8 of the modes whose code rows are pairs of pixel rows copied from the motion source: 6
	// and 7 copy as 4 and 5 do. Any other code fails the plane (false).
	template <class CopyRows> bool copyCode(int type, int &lp, CopyRows copyRows) {
		return repeatCode(type == 6 ? 4 : type == 7 ? 5 : type, lp, 2, copyRows);
	}

	void block01(byte *blk, const byte *refBlk);
	void block34(byte *blk, bool top, bool firstBand);
	void block10Motion(byte *blk, const byte *refBlk);
	void block10(byte *blk, bool firstBand, bool cellAtTop);
	void block11(byte *blk, const byte *refBlk);
};

// Modes 0 and 1: four one-pixel code rows on one word, predicted from the source's same row.
void ChunkDecoder::block01(byte *blk, const byte *refBlk) {
	const int32 s = stride;
	auto P = [&](int row) -> const byte * { return refBlk ? refBlk + row * s : blk + (row - 1) * s; };
	auto copyRows = [&](int from, int to) {
		for (int r = from; r <= to; ++r)
			wr(blk + r * s, rd(P(r)));
	};
	int lp = 0;
	while (lp < 4 && !failed) {
		if (!need(1))
			return;
		const byte c = *pos;
		const uint32 *cr = corr[lp & 1];
		switch (types[0][c]) {
			case 0:
			case 1: {
				uint32 low, high;
				if (!rowCorrections(types[0][c], cr, c, low, high))
					return;
				wr(blk + lp * s, correctRow(rd(P(lp)), low, high));
				++lp;
				break;
			}
			case 6:
			case 7:
				keepCode(types[0][c], lp, 1, copyRows);
				break;
			case 9:
				if (!fillCode(blk, 4, 1, false))
					return;
				lp = 4;
				break;
			default:
				if (!repeatCode(types[0][c], lp, 1, copyRows))
					return;
				break;
		}
	}
}

// Modes 3 and 4: four code rows of two pixel rows on one word, predicted from the row above.
void ChunkDecoder::block34(byte *blk, bool top, bool firstBand) {
	const int32 s = stride;
	auto fillRows = [&](int from, int to, uint32 w) {
		for (int r = from; r <= to; ++r)
			wr(blk + r * s, w);
	};
	int lp = 0;
	while (lp < 4 && !failed) {
		if (!need(1))
			return;
		const byte c = *pos;
		const int set = lp & 1;
		const uint32 above = rd(blk + (2 * lp - 1) * s);
		const bool atTop = top && firstBand && lp == 0;
		auto repeatAbove = [&](int from, int to) { fillRows(from, to, above); };
		switch (types[set][c]) {
			case 0:
			case 1: {
				uint32 low, high;
				if (!rowCorrections(types[set][c], corr[set], c, low, high))
					return;
				const uint32 r1 = correctRow(above, low, high);
				wr(blk + (2 * lp + 1) * s, r1);
				wr(blk + 2 * lp * s, atTop ? r1 : average(above, r1));
				++lp;
				break;
			}
			case 6:
			case 7:
				keepCode(types[set][c], lp, 2, repeatAbove);
				break;
			case 9:
				warning("Indeo3::decodeChunk: Untested (1)");
				if (!fillCode(blk, 4, 1, false))
					return;
				lp = 4;
				break;
			default:
				if (!repeatCode(types[set][c], lp, 2, repeatAbove))
					return;
				break;
		}
	}
}

// Mode 10 with a motion vector: two words per column, both rows of a code row from their source rows.
void ChunkDecoder::block10Motion(byte *blk, const byte *refBlk) {
	const int32 s = stride;
	auto copyRows = [&](int from, int to) {
		for (int r = from; r <= to; ++r) {
			wr(blk + r * s, rd(refBlk + r * s));
			wr(blk + r * s + 4, rd(refBlk + r * s + 4));
		}
	};
	int lp = 0;
	while (lp < 4 && !failed) {
		if (!need(1))
			return;
		const byte c = *pos;
		const int set = lp & 1;
		switch (types[set][c]) {
			case 0:
			case 1: {
				uint32 d0, d1;
				if (!wordCorrections(set, c, d0, d1))
					return;
				for (int r = 2 * lp; r <= 2 * lp + 1; ++r) {
					wr(blk + r * s, correctWord(rd(refBlk + r * s), d0));
					wr(blk + r * s + 4, correctWord(rd(refBlk + r * s + 4), d1));
				}
				++lp;
				break;
			}
			case 9:
				warning("Indeo3::decodeChunk: Untested (3)");
				if (!fillCode(blk, 8, 2, true))
					return;
				lp = 4;
				break;
			default:
				if (!copyCode(types[set][c], lp, copyRows))
					return;
				break;
		}
	}
}

// Mode 10 without a motion vector: two words per column predicted from the row above, doubled
// horizontally at the top of the cell.
void ChunkDecoder::block10(byte *blk, bool firstBand, bool cellAtTop) {
	const int32 s = stride;
	auto setRows = [&](int from, int to, uint32 w0, uint32 w1) {
		for (int r = from; r <= to; ++r) {
			wr(blk + r * s, w0);
			wr(blk + r * s + 4, w1);
		}
	};
	int lp = 0;
	while (lp < 4 && !failed) {
		if (!need(1))
			return;
		const byte c = *pos;
		const int set = lp & 1;
		const byte *aboveRow = blk + (2 * lp - 1) * s;
		const uint32 raw0 = rd(aboveRow), raw1 = rd(aboveRow + 4);
		const bool first = firstBand && lp == 0;
		const uint32 a0 = first ? doubleHorizontally(raw0) : raw0,
		             a1 = first ? doubleHorizontally(raw1) : raw1;
		// Rows from..7 take (a0, a1); at the start of the first band row 0 is their average with the row
		// above instead.
		auto spread = [&](int from, int to) {
			if (first) {
				setRows(1, to, a0, a1);
				setRows(0, 0, average(raw0, a0), average(raw1, a1));
			} else {
				setRows(from, to, a0, a1);
			}
		};
		switch (types[set][c]) {
			case 0:
			case 1: {
				uint32 d0, d1;
				if (!wordCorrections(set, c, d0, d1))
					return;
				const uint32 r0 = correctWord(a0, d0), r1 = correctWord(a1, d1);
				setRows(2 * lp + 1, 2 * lp + 1, r0, r1);
				if (first && cellAtTop)
					setRows(2 * lp, 2 * lp, r0, r1);
				else
					setRows(2 * lp, 2 * lp, average(raw0, r0), average(raw1, r1));
				++lp;
				break;
			}
			case 6:
				++pos;
				lp = 4;
				break;
			case 7:
				if (lp == 0) {
					toggleRule();
					lp = 4;
				} else {
					++pos;
				}
				break;
			case 9:
				warning("Indeo3::decodeChunk: Untested (2)");
				if (!fillCode(blk, 8, 1, true))
					return;
				lp = 4;
				break;
			default:
				if (!repeatCode(types[set][c], lp, 2, spread))
					return;
				break;
		}
	}
}

// Mode 11: two pixel rows per code row on one word, each from its source row.
void ChunkDecoder::block11(byte *blk, const byte *refBlk) {
	const int32 s = stride;
	auto copyRows = [&](int from, int to) {
		for (int r = from; r <= to; ++r)
			wr(blk + r * s, rd(refBlk + r * s));
	};
	int lp = 0;
	while (lp < 4 && !failed) {
		if (!need(1))
			return;
		const byte c = *pos;
		const int set = lp & 1;
		switch (types[set][c]) {
			case 0:
			case 1: {
				uint32 low, high;
				if (!rowCorrections(types[set][c], corr[set], c, low, high))
					return;
				for (int r = 2 * lp; r <= 2 * lp + 1; ++r)
					wr(blk + r * s, correctRow(rd(refBlk + r * s), low, high));
				++lp;
				break;
			}
			case 9:
				warning("Indeo3::decodeChunk: Untested (4)");
				if (!fillCode(blk, 4, 1, false))
					return;
				lp = 4;
				break;
			default:
				if (!copyCode(types[set][c], lp, copyRows))
					return;
				break;
		}
	}
}

void ChunkDecoder::decodeCells(int32 minWidthOfStrip) {
	CellStack cells(width, height, minWidthOfStrip);
	// Every code takes at least a quarter of a byte; reading that moves back gives no more than twice
	// as many, so this bounds any frame.
	int64 budget = 16 * (int64)(end - start) + 64;
	while (!cells.empty() && !failed && --budget > 0) {
		const int code = readCode();
		if (code < 0)
			return;
		Cell &cell = cells.top();
		if (code == 0 || code == 1) {
			if (!cells.split(code))
				return;
		} else if (!cell.chosen) {
			cell.chosen = true;
			if (!chooseMotion(code))
				return;
		} else {
			if (!drawCell(cell, code))
				return;
			cells.next();
		}
	}
}

// Code 2 draws the cells from here on without motion, code 3 on the motion vector the next byte names.
bool ChunkDecoder::chooseMotion(int code) {
	if (code == 2) {
		hasMotion = false;
		return true;
	}
	if (!need(1))
		return false;
	const uint32 k = *pos++;
	if (k >= motionCount)
		return false;
	dy = (int8)motion[2 * k];
	dx = (int8)motion[2 * k + 1];
	hasMotion = true;
	return true;
}

// Code 2 copies the cell, code 3 codes it vector-quantised; it, and its source, must lie inside their
// planes.
bool ChunkDecoder::drawCell(const Cell &cell, int code) {
	if (cell.width <= 0 || cell.height <= 0)
		return false;
	byte *cellPtr = cur + cell.y * stride + cell.x;
	const int32 rows = roundUp8(cell.height), bytes = roundUp8(cell.width);
	if (!inside(cur, cellPtr, -1, rows + 1, bytes))
		return false;
	byte *srcPtr = nullptr;
	if (hasMotion) {
		srcPtr = ref + (cell.y + dy) * stride + cell.x + dx;
		if (!inside(ref, srcPtr, 0, rows, bytes))
			return false;
	}
	return code == 2 ? copyCell(cell, cellPtr, srcPtr) : quantisedCell(cell, cellPtr, srcPtr);
}

// A copy of the motion source, or without motion of the row above for sub-code 0; sub-code 1 leaves the
// cell as it is.
bool ChunkDecoder::copyCell(const Cell &cell, byte *cellPtr, const byte *srcPtr) {
	const int sub = readCode();
	if (sub < 0)
		return false;
	if (hasMotion || sub == 0) {
		const byte *from = srcPtr ? srcPtr : cellPtr - stride;
		for (int32 r = 0; r < cell.height; ++r)
			for (int32 c = 0; c < cell.width; c += 4)
				wr(cellPtr + r * stride + c, rd(from + r * stride + c));
	} else if (sub != 1) {
		return false;
	}
	return true;
}

// A byte of mode and codebook, then the cell's blocks in bands of the mode's shape.
bool ChunkDecoder::quantisedCell(const Cell &cell, byte *cellPtr, byte *srcPtr) {
	if (!need(1))
		return false;
	const byte kj = *pos++;
	const int mode = kj >> 4, j = kj & 15;
	const uint32 lv = cbOffset + j;
	if (lv >= kIndeo3Codebooks)
		return false;
	byte *predRow = srcPtr ? srcPtr : cellPtr - stride;
	if (lv >= 8 && lv <= 15 && (mode == 0 || mode == 3 || mode == 10)) {
		const byte *m = tables.modPred + (lv - 8) * 128;
		for (int32 i = 0; i < cell.width; ++i)
			predRow[i] = m[predRow[i] >> 1];
	}
	int bandRows, columnBytes;
	if (!useCodebooks(mode, j, lv) || !blockShape(mode, bandRows, columnBytes))
		return false;
	decodeBands(cell, cellPtr, srcPtr, mode, bandRows, columnBytes);
	return !failed;
}

// Modes 1 and 4 take their two codebooks from the frame's table of pairs, the others codebook lv for both.
bool ChunkDecoder::useCodebooks(int mode, int j, uint32 lv) {
	uint32 book[2] = {lv, lv};
	if (mode == 1 || mode == 4) {
		if (hdr + j >= hdrEnd)
			return false;
		book[0] = cbOffset + (hdr[j] & 0x0F);
		book[1] = cbOffset + (hdr[j] >> 4);
		if (book[0] >= kIndeo3Codebooks || book[1] >= kIndeo3Codebooks)
			return false;
	}
	for (int i = 0; i < 2; ++i) {
		corr[i] = tables.correction + book[i] * 256;
		lo[i] = tables.lowOrder + book[i] * 256;
		hi[i] = tables.highOrder + book[i] * 256;
		types[i] = tables.types + book[i] * 256;
	}
	return true;
}

// The rows of a band and the bytes of a block's column in the mode; false for a mode that is unknown or
// that does not go with the cell's motion.
bool ChunkDecoder::blockShape(int mode, int &bandRows, int &columnBytes) {
	switch (mode) {
		case 0:
		case 1:
			bandRows = 4;
			columnBytes = 4;
			return true;
		case 3:
		case 4:
			bandRows = 8;
			columnBytes = 4;
			return !hasMotion;
		case 10:
			bandRows = 8;
			columnBytes = 8;
			return true;
		case 11:
			bandRows = 8;
			columnBytes = 4;
			return hasMotion;
		default:
			warning("Indeo3::decodeChunk: Unknown case %d", mode);
			return false;
	}
}

void ChunkDecoder::decodeBands(const Cell &cell, byte *cellPtr, const byte *srcPtr, int mode, int bandRows,
                               int columnBytes) {
	bool firstBand = true;
	for (int32 band = 0; band < cell.height && !failed; band += bandRows) {
		for (int32 col = 0; col < cell.width && !failed; col += columnBytes) {
			byte *blk = cellPtr + band * stride + col;
			const byte *refBlk = srcPtr ? srcPtr + band * stride + col : nullptr;
			switch (mode) {
				case 0:
				case 1:
					block01(blk, refBlk);
					break;
				case 3:
				case 4:
					block34(blk, cell.y == 0, firstBand);
					break;
				case 10:
					if (refBlk)
						block10Motion(blk, refBlk);
					else
						block10(blk, firstBand, cell.y == 0);
					break;
				default:
					block11(blk, refBlk);
					break;
			}
		}
		firstBand = false;
	}
}

} // namespace

Indeo3::Indeo3(int16 width, int16 height, Graphics::PaletteLUT *palLUT)
    : _width(width < 0 ? 0 : width), _height(height < 0 ? 0 : height), _cur_frame(nullptr),
      _ref_frame(nullptr), _buf(nullptr), _bufSize(0), _ModPred(nullptr), _corrector_type(nullptr),
      _correction(nullptr), _correctionloworder(nullptr), _correctionhighorder(nullptr), _palLUT(palLUT),
      _dither(kDitherNone), _ditherSL(nullptr), _cubeLines(nullptr) {
	memset(_iv_frame, 0, sizeof(_iv_frame));
	setDither(kDitherSierraLight);
	buildModPred();
	allocFrames();
}

Indeo3::~Indeo3() {
	free(_buf);
	free(_ModPred);
	free(_corrector_type);
	free(_correction);
	free(_correctionloworder);
	free(_correctionhighorder);
	free(_cubeLines);
	delete _ditherSL;
}

bool Indeo3::isIndeo3(byte *data, uint32 size) {
	if (!data || size <= 15)
		return false;
	if (READ_LE_UINT32(data + 4) != 0)
		return false;
	return (READ_LE_UINT32(data) ^ READ_LE_UINT32(data + 4) ^ READ_LE_UINT32(data + 8) ^
	        READ_LE_UINT32(data + 12)) == kFrameCheck;
}

void Indeo3::setDither(DitherAlgorithm dither) {
	delete _ditherSL;
	_ditherSL = nullptr;
	_dither = dither;
	if (dither == kDitherSierraLight)
		_ditherSL = new SierraLight(_width, _palLUT);
}

void Indeo3::buildModPred() {
	_ModPred = (byte *)malloc(8 * 128);
	_corrector_type = (int16 *)malloc(24 * 256 * sizeof(int16));
	_correction = (uint32 *)malloc(24 * 256 * sizeof(uint32));
	_correctionloworder = (uint32 *)malloc(24 * 256 * sizeof(uint32));
	_correctionhighorder = (uint32 *)malloc(24 * 256 * sizeof(uint32));
	if (!_ModPred || !_corrector_type || !_correction || !_correctionloworder || !_correctionhighorder)
		error("Indeo3: cannot allocate the decoding tables");

	for (int i = 0; i < 128; ++i) {
		byte *m = _ModPred;
		m[i] = (byte)(i > 126 ? 254 : 2 * i - 2 * ((i + 1) % 2) + 2);
		m[128 + i] = (byte)(i == 7 ? 20 : i == 119 || i == 120 ? 236 : 2 * i - 2 * ((i + 1) % 3) + 4);
		m[256 + i] = (byte)(i > 125 ? 248 : 2 * i - 2 * ((i + 2) % 4) + 4);
		m[384 + i] = (byte)(2 * i - 2 * ((i - 3) % 5) + 2);
		m[512 + i] = (byte)(i == 8 ? 20 : 2 * i - 2 * ((i - 3) % 6) + 2);
		m[640 + i] = (byte)(2 * i - 2 * ((i + 3) % 7) + 8);
		m[768 + i] = (byte)(i > 123 ? 240 : 2 * i - 2 * ((i + 4) % 8) + 8);
		m[896 + i] = (byte)(2 * i - 2 * ((i + 4) % 9) + 10);
	}
	buildIndeo3Tables(_correction, _correctionloworder, _correctionhighorder, _corrector_type);
}

void Indeo3::allocFrames() {
	const uint32 lumaW = ((uint32)_width + 3) & ~3u, lumaH = ((uint32)_height + 3) & ~3u;
	const uint32 chromaW = (((uint32)_width + 3) / 4 + 3) & ~3u,
	             chromaH = (((uint32)_height + 3) / 4 + 3) & ~3u;
	const uint32 lumaPlane = lumaW * (lumaH + kSlackRows), chromaPlane = chromaW * (chromaH + kSlackRows);
	_bufSize = 2 * (lumaW + lumaPlane) + 4 * (chromaW + chromaPlane);
	_buf = (byte *)calloc(_bufSize ? _bufSize : 1, 1);
	_cubeLines = (const byte **)calloc(lumaW ? lumaW / 4 : 1, sizeof(const byte *));
	if (!_buf || !_cubeLines)
		error("Indeo3: cannot allocate the frame buffers of %dx%d", _width, _height);

	// Each plane follows a guard row of mid-grey, the row above its first row.
	byte *p = _buf;
	auto plane = [&](uint32 rowBytes, uint32 planeBytes) {
		memset(p, 128, rowBytes);
		byte *start = p + rowBytes;
		p = start + planeBytes;
		return start;
	};
	for (int i = 0; i < 2; ++i) {
		_iv_frame[i].the_width = lumaW;
		_iv_frame[i].the_height = lumaH;
		_iv_frame[i].uv_width = chromaW;
		_iv_frame[i].uv_height = chromaH;
		_iv_frame[i].Ybuf = plane(lumaW, lumaPlane);
	}
	for (int i = 0; i < 2; ++i)
		_iv_frame[i].Ubuf = plane(chromaW, chromaPlane);
	for (int i = 0; i < 2; ++i)
		_iv_frame[i].Vbuf = plane(chromaW, chromaPlane);
	_cur_frame = &_iv_frame[0];
	_ref_frame = &_iv_frame[1];
}

bool Indeo3::decompressFrame(byte *data, uint32 size, byte *output, uint16, uint16) {
	if (!isIndeo3(data, size))
		return false;
	// Only a frame that changes the picture holds the whole header.
	FrameHeader header;
	memset(&header, 0, sizeof(header));
	memcpy(&header, data, MIN<uint32>(size, sizeof(header)));
	if (size < header.check[3] - 16 || size < kRepeatHeaderSize)
		return false;
	if (header.flags & 0x200) {
		_cur_frame = &_iv_frame[1];
		_ref_frame = &_iv_frame[0];
	} else {
		_cur_frame = &_iv_frame[0];
		_ref_frame = &_iv_frame[1];
	}
	if (header.dataSize == 0x80)
		return true;
	if (size < sizeof(header))
		return false;

	const uint16 height = header.height, width = header.width;
	// A frame larger than the decoder's planes cannot be decoded into them.
	if (!width || !height || width > _cur_frame->the_width || height > _cur_frame->the_height)
		return false;
	const uint32 offsets[3] = {header.planeOffsets[0], header.planeOffsets[1], header.planeOffsets[2]};
	for (uint32 off : offsets)
		if (off > size - 16 - 4)
			return false;
	decodePlanes(data, size, offsets, header.cbOffset, width, height);
	convertFrame(output, width, height);
	return true;
}

void Indeo3::decodePlanes(const byte *data, uint32 size, const uint32 *offsets, byte cbOffset, uint16 width,
                          uint16 height) {
	const byte *const hdr = data + sizeof(FrameHeader), *const end = data + size;
	const uint32 chromaW = ((width / 4) + 3) & 0x7FFC, chromaH = ((height / 4) + 3) & 0x7FFC;
	struct PlaneJob {
		byte *cur, *ref;
		uint32 rowBytes, rows;
		uint32 width, height, minStrip;
	} jobs[3] = {
	    {_cur_frame->Ybuf, _ref_frame->Ybuf, _cur_frame->the_width, _cur_frame->the_height, width, height,
	     MIN<uint32>(width, 160)},
	    {_cur_frame->Vbuf, _ref_frame->Vbuf, _cur_frame->uv_width, _cur_frame->uv_height, chromaW, chromaH,
	     MIN<uint32>(chromaW, 40)},
	    {_cur_frame->Ubuf, _ref_frame->Ubuf, _cur_frame->uv_width, _cur_frame->uv_height, chromaW, chromaH,
	     MIN<uint32>(chromaW, 40)},
	};
	for (int i = 0; i < 3; ++i) {
		const byte *p = data + 16 + offsets[i];
		const uint32 count = READ_LE_UINT32(p);
		if (count > (uint32)(end - p - 4) / 2)
			continue; // the vectors do not fit the data: the plane stays as it was
		const PlaneJob &j = jobs[i];
		Plane plane = {j.cur, j.ref, (int32)(j.rowBytes * (j.rows + kSlackRows)), (int32)j.rowBytes};
		decodeChunk(plane, (int32)j.width, (int32)j.height, p + 4 + 2 * count, end, cbOffset, hdr, end, p + 4,
		            count, (int32)j.minStrip);
	}
}

void Indeo3::convertFrame(byte *output, uint16 width, uint16 height) {
	BlitState s;
	s.curX = s.curY = 0;
	s.widthY = (uint16)_cur_frame->the_width;
	s.widthUV = (uint16)_cur_frame->uv_width;
	s.heightY = (uint16)_cur_frame->the_height;
	s.heightUV = (uint16)_cur_frame->uv_height;
	s.uwidthUV = (uint16)(((width / 4) + 3) & 0x7FFC);
	s.uwidthY = width;
	s.uheightUV = (uint16)(((height / 4) + 3) & 0x7FFC);
	s.uheightY = height;
	s.scaleWYUV = (uint16)(s.widthY / s.widthUV);
	s.scaleWY = (uint16)(s.widthY / s.uwidthY);
	s.scaleHYUV = (uint16)(s.heightY / s.heightUV);
	s.scaleHY = (uint16)(s.heightY / s.uheightY);
	s.lineWidth = (uint16)(s.scaleWY * s.uwidthY);
	s.lineHeight = (uint16)(s.scaleHY * s.uheightY);
	s.bufY = _cur_frame->Ybuf;
	s.bufU = _cur_frame->Ubuf;
	s.bufV = _cur_frame->Vbuf;
	s.dest = output;
	blitFrame(s);
}

void Indeo3::decodeChunk(const Plane &plane, int32 width, int32 height, const byte *codes,
                         const byte *codesEnd, uint32 cbOffset, const byte *hdr, const byte *hdrEnd,
                         const byte *motion, uint32 motionCount, int32 minWidthOfStrip) {
	if (width <= 0 || height <= 0 || minWidthOfStrip <= 0)
		return;
	ChunkDecoder d;
	d.cur = plane.cur;
	d.ref = plane.ref;
	d.size = plane.size;
	d.guard = plane.guard;
	d.stride = (width / 4) * 4;
	d.width = width;
	d.height = height;
	d.pos = d.start = codes;
	d.end = codesEnd;
	d.bitBuf = 0;
	d.bitPos = 0;
	d.runFlag = d.runCopy = false;
	d.runCount = 0;
	d.failed = false;
	d.cbOffset = cbOffset;
	d.hdr = hdr;
	d.hdrEnd = hdrEnd;
	d.motion = motion;
	d.motionCount = motionCount;
	d.tables = {_correction, _correctionloworder, _correctionhighorder, _corrector_type, _ModPred};
	d.hasMotion = false;
	d.dy = d.dx = 0;
	d.decodeCells(minWidthOfStrip);
}

void Indeo3::blitFrame(BlitState &s) {
	if (_ditherSL)
		_ditherSL->newFrame();
	const bool dither = _dither != kDitherNone && _ditherSL;
	for (s.curY = 0; s.curY < s.uheightY; ++s.curY) {
		if (dither) {
			blitLineDither(s);
			continue;
		}
		// Four lines share a row of chroma, and so their lookup lines.
		if ((s.curY & 3) == 0)
			findCubeLines(s);
		blitLine(s);
	}
}

void Indeo3::findCubeLines(const BlitState &s) {
	const byte *u = s.bufU + (s.curY >> 2) * s.uwidthUV, *v = s.bufV + (s.curY >> 2) * s.uwidthUV;
	const PaletteLUT::Cube cube(*_palLUT);
	for (uint32 cx = 0; cx < (s.uwidthY + 3u) / 4; ++cx)
		_cubeLines[cx] = cube.line(u[cx], v[cx]);
}

void Indeo3::blitLine(BlitState &s) {
	// The line's planes of the lookup are built first, so that the loop only reads it.
	_palLUT->buildPlanesOf(s.bufY, s.uwidthY);
	const byte shift = PaletteLUT::Cube(*_palLUT).shift();
	const byte *const y = s.bufY;
	const byte *const *const lines = _cubeLines;
	const uint32 width = s.uwidthY, scale = s.scaleWY;
	byte *const lineStart = s.dest;
	byte *out = lineStart;
	uint32 x = 0;
	if (scale == 1) {
		// Four lumas at a time: each byte shifted down to its column of the lookup line.
		const uint32 columnMask = 0x01010101u * (0xFFu >> shift);
		for (; x + 4 <= width; x += 4, out += 4) {
			const byte *const line = lines[x >> 2];
			const uint32 c = (READ_LE_UINT32(y + x) >> shift) & columnMask;
			wr(out, (uint32)line[c & 0xFF] | (uint32)line[(c >> 8) & 0xFF] << 8 |
			            (uint32)line[(c >> 16) & 0xFF] << 16 | (uint32)line[c >> 24] << 24);
		}
	}
	for (; x < width; ++x) {
		const byte index = lines[x >> 2][y[x] >> shift];
		for (uint32 k = 0; k < scale; ++k)
			*out++ = index;
	}
	s.bufY += s.uwidthY;
	for (uint16 r = 1; r < s.scaleHY; ++r) {
		memcpy(out, lineStart, s.lineWidth);
		out += s.lineWidth;
	}
	s.dest = out;
}

void Indeo3::blitLineDither(BlitState &s) {
	const byte *u = s.bufU + (s.curY >> 2) * s.uwidthUV, *v = s.bufV + (s.curY >> 2) * s.uwidthUV;
	for (uint16 r = 0; r < s.scaleHY; ++r) {
		for (uint32 x = 0; x < s.uwidthY; ++x)
			for (uint16 k = 0; k < s.scaleWY; ++k)
				*s.dest++ = _ditherSL->dither(s.bufY[x], u[x >> 2], v[x >> 2], k + x * s.scaleWY);
		_ditherSL->nextLine();
	}
	s.bufY += s.uwidthY;
}

} // End of namespace Graphics
