// The decompressor of ARJ members: methods 1 to 3 (matches in a 26624-byte window, coded with static
// Huffman codes sent block by block) and method 4 (matches with fixed variable-length codes). The ARJ
// archive makes one decoder per extraction and feeds it from the archive file.
#ifndef FILES_ARJ_DECODER_H
#define FILES_ARJ_DECODER_H

#include "core/types.h"

namespace Common {

class BufferedReadStream;
class MemoryWriteStream;
struct ArjHeader;

// Decodes one member. Corrupt data (codes that are not complete prefix codes, counts or lengths the
// format cannot hold, distances beyond the window, data that end before the decoding does) stops the
// decoding with the warning "ArjDecoder::make_table(): bad file data" and a false result; the decoder
// never reads or writes outside its own tables, the window and its two streams.
class ArjDecoder {
public:
	// Reads at most the header's compressed size from the input; the owner sets _compressed and
	// _outstream before decoding.
	explicit ArjDecoder(const ArjHeader *hdr);
	// Deletes the input and the output streams.
	~ArjDecoder();

	ArjDecoder(const ArjDecoder &) = delete;
	ArjDecoder &operator=(const ArjDecoder &) = delete;

	// Decodes origsize bytes of method 1, 2 or 3 into the output; false on corrupt data.
	bool decode(int32 origsize);
	// Decodes origsize bytes of method 4 into the output; false on corrupt data.
	bool decode_f(int32 origsize);

	BufferedReadStream *_compressed; // the compressed data, owned
	MemoryWriteStream *_outstream;   // the member's bytes, owned

	enum {
		kDicSize = 26624, // the window
		kNC = 510,        // literal/length symbols: 256 literals, 254 match lengths (3 to 256)
		kNT = 19,         // temporary code: code lengths of the literal/length code
		kNP = 17,         // position code: distance classes
		kTreeSize = 2 * kNC - 1
	};

private:
	// Bit reader: bits are taken from each byte, most significant first.
	void fillbuf(int n);
	uint16 getbits(int n);
	// Reads the next piece of the compressed data into _inbuf.
	void refill();
	void init_getbits();

	void decode_start();
	uint16 decode_c();
	uint16 decode_p();
	bool read_c_len();
	bool read_pt_len(int nn, int nbit, int ispecial);
	bool make_table(int nchar, const byte *bitlen, int tablebits, uint16 *table, int tablesize);
	// Method 4's match lengths (classes of 0 to 7 offset bits) and distances (9 to 13 bits).
	uint16 decode_len();
	uint16 decode_ptr();
	// A number coded as its class in unary, one bits ended by a 0 (no 0 after the last class), then an
	// offset into the class with as many bits as the class is wide: firstWidth to lastWidth.
	uint16 decodeClassed(int firstWidth, int lastWidth);

	// The symbol of a look-up entry; walks the tree below the look-up bits for longer codes.
	uint16 walkTree(uint16 entry, int nchar, uint16 mask);
	// Marks the data corrupt; the decoding stops at the next symbol.
	void fail() { _bad = true; }

	// Window output: puts b at window position r and moves r on, handing the whole window to the
	// output when it fills up.
	void putByte(int &r, byte b);
	// Copies len bytes from window position i to r one at a time (a source overlapping the destination
	// repeats bytes), both positions wrapping around the window.
	void copyMatch(int &r, int i, int len);
	// Ends a decoding that stopped at window position r: the warning and false for corrupt data,
	// otherwise the window's first r bytes go to the output.
	bool finish(int r);

	uint16 _bitbuf;    // the next 16 bits, the earliest in the top bit
	byte _bytebuf;     // the input byte being used up, its unused bits at the top
	int32 _compsize;   // compressed bytes not yet read
	int _bitcount;     // bits of _bytebuf not yet in _bitbuf
	int _padBytes;     // zero bytes supplied after the compressed data ended
	bool _bad;         // the data were found corrupt
	byte _inbuf[4096]; // compressed bytes taken from the input, not yet used
	uint32 _inPos;
	uint32 _inEnd;

	byte _ntext[kDicSize];
	uint16 _left[kTreeSize];
	uint16 _right[kTreeSize];
	byte _c_len[kNC];
	byte _pt_len[kNT];
	uint16 _c_table[4096];
	uint16 _pt_table[256];
	uint16 _blocksize; // codes left in the current block
};

} // End of namespace Common

#endif
