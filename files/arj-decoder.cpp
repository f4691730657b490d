#include "files/arj-decoder.h"

#include <assert.h>
#include <string.h>

#include "core/bufferedstream.h"
#include "core/memstream.h"
#include "core/textconsole.h"
#include "files/arj-archive.h"

namespace Common {

namespace {

// A look-up entry of a code that cannot be used: an empty code, or a one-symbol code naming a symbol
// outside its alphabet. Decoding through it is corrupt data.
const uint16 kNoCode = 0xFFFF;

// The longest match of methods 1 to 3; a match that starts at or below kDicSize - kMaxMatch - 2 ends
// before the window does.
const int kMaxMatch = 256;

// Sets up a code of one symbol, which costs no bits: every length is 0 and every look-up entry gives
// the symbol, or kNoCode when it lies outside the alphabet of nchar symbols.
template <int kTableSize>
void setOneSymbolCode(int symbol, int nchar, byte *bitlen, uint16 (&table)[kTableSize]) {
	memset(bitlen, 0, nchar);
	const uint16 entry = symbol < nchar ? (uint16)symbol : kNoCode;
	for (int i = 0; i < kTableSize; i++)
		table[i] = entry;
}

} // End of anonymous namespace

ArjDecoder::ArjDecoder(const ArjHeader *hdr)
    : _compressed(nullptr), _outstream(nullptr), _bitbuf(0), _bytebuf(0), _compsize(hdr->_compSize),
      _bitcount(0), _padBytes(0), _bad(false), _inPos(0), _inEnd(0), _blocksize(0) {
	// Matches may reach behind the start of the data: they read zeros, never stale memory.
	memset(_ntext, 0, sizeof(_ntext));
	memset(_left, 0, sizeof(_left));
	memset(_right, 0, sizeof(_right));
	memset(_c_len, 0, sizeof(_c_len));
	memset(_pt_len, 0, sizeof(_pt_len));
	memset(_c_table, 0, sizeof(_c_table));
	memset(_pt_table, 0, sizeof(_pt_table));
}

ArjDecoder::~ArjDecoder() {
	delete _compressed;
	delete _outstream;
}

void ArjDecoder::fillbuf(int n) {
	while (n > _bitcount) {
		_bitbuf = (uint16)((_bitbuf << _bitcount) | (_bytebuf >> (8 - _bitcount)));
		n -= _bitcount;
		if (_compsize > 0) {
			_compsize--;
			if (_inPos == _inEnd)
				refill();
			_bytebuf = _inPos < _inEnd ? _inbuf[_inPos++] : 0;
		} else {
			// Up to 16 bits of look-ahead may lie past the data; a third zero byte means the decoding
			// itself has run past them: the member is cut short.
			_bytebuf = 0;
			if (++_padBytes > 2)
				fail();
		}
		_bitcount = 8;
	}
	_bitcount -= n;
	_bitbuf = (uint16)((_bitbuf << n) | (_bytebuf >> (8 - n)));
	_bytebuf = (byte)(_bytebuf << n);
}

void ArjDecoder::refill() {
	// Never more than the member's compressed bytes, the one being fetched (no longer in _compsize)
	// included.
	const uint32 want =
	    (uint32)_compsize + 1 < sizeof(_inbuf) ? (uint32)_compsize + 1 : (uint32)sizeof(_inbuf);
	_inPos = 0;
	_inEnd = _compressed->read(_inbuf, want);
	// The archive file ended inside the member's data.
	if (_inEnd == 0)
		fail();
}

uint16 ArjDecoder::getbits(int n) {
	const uint16 x = (uint16)(_bitbuf >> (16 - n));
	fillbuf(n);
	return x;
}

void ArjDecoder::init_getbits() {
	_bitbuf = 0;
	_bytebuf = 0;
	_bitcount = 0;
	fillbuf(16);
}

void ArjDecoder::decode_start() {
	_blocksize = 0;
	init_getbits();
}

bool ArjDecoder::make_table(int nchar, const byte *bitlen, int tablebits, uint16 *table, int tablesize) {
	uint32 count[17], weight[17], start[18];

	for (int i = 0; i <= 16; i++)
		count[i] = 0;
	for (int i = 0; i < nchar; i++) {
		if (bitlen[i] > 16)
			return false;
		count[bitlen[i]]++;
	}

	start[1] = 0;
	for (int i = 1; i <= 16; i++)
		start[i + 1] = start[i] + (count[i] << (16 - i));
	if (start[17] == 0) {
		// No symbol has a code: harmless as long as nothing is decoded with it.
		for (int i = 0; i < tablesize; i++)
			table[i] = kNoCode;
		return true;
	}
	// Only a complete prefix code fills the table exactly once.
	if (start[17] != 0x10000)
		return false;

	const int jutbits = 16 - tablebits;
	for (int i = 1; i <= tablebits; i++) {
		start[i] >>= jutbits;
		weight[i] = 1u << (tablebits - i);
	}
	for (int i = tablebits + 1; i <= 16; i++)
		weight[i] = 1u << (16 - i);

	// The entries of the longer codes are the roots of their trees: start them empty.
	const uint32 longStart = start[tablebits + 1] >> jutbits;
	for (uint32 i = longStart; i < (1u << tablebits); i++)
		table[i] = 0;

	int avail = nchar;
	const uint32 mask = 1u << (15 - tablebits);
	for (int ch = 0; ch < nchar; ch++) {
		const int len = bitlen[ch];
		if (len == 0)
			continue;
		uint32 k = start[len];
		const uint32 next = k + weight[len];
		if (len <= tablebits) {
			if (next > (uint32)tablesize)
				return false;
			for (uint32 i = k; i < next; i++)
				table[i] = (uint16)ch;
		} else {
			uint16 *p = &table[k >> jutbits];
			for (int i = len - tablebits; i > 0; i--) {
				if (*p == 0) {
					if (avail >= kTreeSize)
						return false;
					_right[avail] = _left[avail] = 0;
					*p = (uint16)avail++;
				} else if (*p < nchar || *p >= kTreeSize) {
					// A symbol on the way: the codes overlap.
					return false;
				}
				p = (k & mask) ? &_right[*p] : &_left[*p];
				k = (k << 1) & 0xFFFF;
			}
			*p = (uint16)ch;
		}
		start[len] = next;
	}
	return true;
}

uint16 ArjDecoder::walkTree(uint16 entry, int nchar, uint16 mask) {
	uint16 j = entry;
	while (j >= nchar) {
		if (mask == 0 || j >= kTreeSize) {
			fail();
			return 0;
		}
		j = (_bitbuf & mask) ? _right[j] : _left[j];
		mask >>= 1;
	}
	return j;
}

bool ArjDecoder::read_pt_len(int nn, int nbit, int ispecial) {
	const int n = getbits(nbit);
	if (n == 0) {
		setOneSymbolCode(getbits(nbit), nn, _pt_len, _pt_table);
		return true;
	}
	if (n > nn)
		return false;

	int i = 0;
	while (i < n) {
		// A length of 0 to 6 in 3 bits; 7 and more as 111 followed by a run of 1 bits and a 0.
		int c = _bitbuf >> 13;
		if (c == 7) {
			uint16 mask = 1 << 12;
			while (mask & _bitbuf) {
				mask >>= 1;
				c++;
			}
		}
		if (c > 16)
			return false;
		fillbuf((c < 7) ? 3 : c - 3);
		_pt_len[i++] = (byte)c;
		if (i == ispecial) {
			int zeros = getbits(2);
			if (i + zeros > nn)
				return false;
			while (--zeros >= 0)
				_pt_len[i++] = 0;
		}
	}
	while (i < nn)
		_pt_len[i++] = 0;
	return make_table(nn, _pt_len, 8, _pt_table, 256);
}

bool ArjDecoder::read_c_len() {
	const int n = getbits(9);
	if (n == 0) {
		setOneSymbolCode(getbits(9), kNC, _c_len, _c_table);
		return true;
	}
	if (n > kNC)
		return false;

	int i = 0;
	while (i < n) {
		const uint16 c = walkTree(_pt_table[_bitbuf >> 8], kNT, 1 << 7);
		if (_bad)
			return false;
		fillbuf(_pt_len[c]);
		if (c <= 2) {
			// Runs of zero lengths: 1, 3 to 18, or 20 to 531.
			int zeros;
			if (c == 0)
				zeros = 1;
			else if (c == 1)
				zeros = getbits(4) + 3;
			else
				zeros = getbits(9) + 20;
			if (i + zeros > kNC)
				return false;
			while (--zeros >= 0)
				_c_len[i++] = 0;
		} else {
			_c_len[i++] = (byte)(c - 2);
		}
	}
	while (i < kNC)
		_c_len[i++] = 0;
	return make_table(kNC, _c_len, 12, _c_table, 4096);
}

uint16 ArjDecoder::decode_c() {
	if (_blocksize == 0) {
		_blocksize = getbits(16);
		if (!read_pt_len(kNT, 5, 3) || !read_c_len() || !read_pt_len(kNP, 5, -1)) {
			fail();
			return 0;
		}
	}
	_blocksize--;
	const uint16 j = walkTree(_c_table[_bitbuf >> 4], kNC, 1 << 3);
	if (_bad)
		return 0;
	fillbuf(_c_len[j]);
	return j;
}

uint16 ArjDecoder::decode_p() {
	uint16 j = walkTree(_pt_table[_bitbuf >> 8], kNP, 1 << 7);
	if (_bad)
		return 0;
	fillbuf(_pt_len[j]);
	if (j != 0) {
		j--;
		j = (uint16)((1u << j) + getbits(j));
	}
	return j;
}

void ArjDecoder::putByte(int &r, byte b) {
	_ntext[r] = b;
	if (++r >= kDicSize) {
		r = 0;
		_outstream->write(_ntext, kDicSize);
	}
}

void ArjDecoder::copyMatch(int &r, int i, int len) {
	while (--len >= 0) {
		putByte(r, _ntext[i]);
		if (++i >= kDicSize)
			i = 0;
	}
}

bool ArjDecoder::finish(int r) {
	if (_bad) {
		warning("ArjDecoder::make_table(): bad file data");
		return false;
	}
	if (r > 0)
		_outstream->write(_ntext, r);
	return true;
}

bool ArjDecoder::decode(int32 origsize) {
	assert(_compressed && _outstream);
	decode_start();
	int32 count = origsize;
	int r = 0;
	while (count > 0) {
		const uint16 c = decode_c();
		if (_bad)
			break;
		if (c <= 255) {
			putByte(r, (byte)c);
			count--;
			continue;
		}

		int j = c - (256 - 3);
		count -= j;
		const uint16 d = decode_p();
		if (_bad)
			break;
		if (d >= kDicSize) {
			fail();
			break;
		}
		int i = r - d - 1;
		if (i < 0)
			i += kDicSize;
		if (i < r && r <= kDicSize - kMaxMatch - 2) {
			// Byte by byte: a source overlapping the destination repeats bytes.
			while (--j >= 0)
				_ntext[r++] = _ntext[i++];
		} else {
			copyMatch(r, i, j);
		}
	}
	return finish(r);
}

uint16 ArjDecoder::decodeClassed(int firstWidth, int lastWidth) {
	// Class k starts at the sum of the sizes of the classes before it.
	uint16 plus = 0;
	uint16 pwr = (uint16)(1 << firstWidth);
	int width;
	for (width = firstWidth; width < lastWidth; width++) {
		if (getbits(1) == 0)
			break;
		plus += pwr;
		pwr <<= 1;
	}
	if (width != 0)
		plus += getbits(width);
	return plus;
}

uint16 ArjDecoder::decode_len() {
	return decodeClassed(0, 7);
}

uint16 ArjDecoder::decode_ptr() {
	return decodeClassed(9, 13);
}

bool ArjDecoder::decode_f(int32 origsize) {
	assert(_compressed && _outstream);
	init_getbits();
	int r = 0;
	int64 ncount = 0;
	while (ncount < origsize && !_bad) {
		const uint16 c = decode_len();
		if (c == 0) {
			putByte(r, (byte)getbits(8));
			ncount++;
			continue;
		}

		int j = c + 2;
		ncount += j;
		// At most 15871: always inside the window.
		const uint16 d = decode_ptr();
		int i = r - d - 1;
		if (i < 0)
			i += kDicSize;
		copyMatch(r, i, j);
	}
	return finish(r);
}

} // End of namespace Common
