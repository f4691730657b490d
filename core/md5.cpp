// The MD5 message digest (RFC 1321) and the stream checksums built on it.
#include "core/md5.h"

#include <stdio.h>
#include <string.h>

#include "core/endian.h"

namespace Common {

namespace {

// The low six bits of total[0] also say how many bytes of buffer are in use, so no separate fill
// count is kept.
struct Md5Context {
	uint32 total[2];  // bytes fed so far: low word, high word
	uint32 state[4];  // A, B, C, D
	uint8 buffer[64]; // bytes of an incomplete block
};

// n must lie between 1 and 31, since a shift by 32 would be undefined; the rounds use 4 to 23.
inline uint32 rotl(uint32 x, int n) {
	return (x << n) | (x >> (32 - n));
}

// The four auxiliary functions of the rounds, in forms with the fewest operations.
#define MD5_F(x, y, z) ((z) ^ ((x) & ((y) ^ (z))))
#define MD5_G(x, y, z) ((y) ^ ((z) & ((x) ^ (y))))
#define MD5_H(x, y, z) ((x) ^ (y) ^ (z))
#define MD5_I(x, y, z) ((y) ^ ((x) | ~(z)))

// One step changes only the register passed as a. The calls rotate the register order (A, D, C,
// B), so each step builds on the result of the one before and their order cannot change.
#define MD5_STEP(f, a, b, c, d, x, s, t)                                                                     \
	do {                                                                                                     \
		(a) += f((b), (c), (d)) + (x) + (uint32)(t);                                                         \
		(a) = rotl((a), (s)) + (b);                                                                          \
	} while (0)

// Mixes one 64-byte block into the state.
void md5Process(uint32 state[4], const uint8 *data) {
	uint32 X[16];
	// Words are read as little-endian whatever the host's byte order, which keeps digests the same
	// on every machine.
	for (int i = 0; i < 16; ++i)
		X[i] = READ_LE_UINT32(data + 4 * i);

	uint32 A = state[0], B = state[1], C = state[2], D = state[3];

	MD5_STEP(MD5_F, A, B, C, D, X[0], 7, 0xD76AA478);
	MD5_STEP(MD5_F, D, A, B, C, X[1], 12, 0xE8C7B756);
	MD5_STEP(MD5_F, C, D, A, B, X[2], 17, 0x242070DB);
	MD5_STEP(MD5_F, B, C, D, A, X[3], 22, 0xC1BDCEEE);
	MD5_STEP(MD5_F, A, B, C, D, X[4], 7, 0xF57C0FAF);
	MD5_STEP(MD5_F, D, A, B, C, X[5], 12, 0x4787C62A);
	MD5_STEP(MD5_F, C, D, A, B, X[6], 17, 0xA8304613);
	MD5_STEP(MD5_F, B, C, D, A, X[7], 22, 0xFD469501);
	MD5_STEP(MD5_F, A, B, C, D, X[8], 7, 0x698098D8);
	MD5_STEP(MD5_F, D, A, B, C, X[9], 12, 0x8B44F7AF);
	MD5_STEP(MD5_F, C, D, A, B, X[10], 17, 0xFFFF5BB1);
	MD5_STEP(MD5_F, B, C, D, A, X[11], 22, 0x895CD7BE);
	MD5_STEP(MD5_F, A, B, C, D, X[12], 7, 0x6B901122);
	MD5_STEP(MD5_F, D, A, B, C, X[13], 12, 0xFD987193);
	MD5_STEP(MD5_F, C, D, A, B, X[14], 17, 0xA679438E);
	MD5_STEP(MD5_F, B, C, D, A, X[15], 22, 0x49B40821);

	// The second round takes the words in steps of five from X[1], modulo 16: 1, 6, 11, 0 and so
	// on.
	MD5_STEP(MD5_G, A, B, C, D, X[1], 5, 0xF61E2562);
	MD5_STEP(MD5_G, D, A, B, C, X[6], 9, 0xC040B340);
	MD5_STEP(MD5_G, C, D, A, B, X[11], 14, 0x265E5A51);
	MD5_STEP(MD5_G, B, C, D, A, X[0], 20, 0xE9B6C7AA);
	MD5_STEP(MD5_G, A, B, C, D, X[5], 5, 0xD62F105D);
	MD5_STEP(MD5_G, D, A, B, C, X[10], 9, 0x02441453);
	MD5_STEP(MD5_G, C, D, A, B, X[15], 14, 0xD8A1E681);
	MD5_STEP(MD5_G, B, C, D, A, X[4], 20, 0xE7D3FBC8);
	MD5_STEP(MD5_G, A, B, C, D, X[9], 5, 0x21E1CDE6);
	MD5_STEP(MD5_G, D, A, B, C, X[14], 9, 0xC33707D6);
	MD5_STEP(MD5_G, C, D, A, B, X[3], 14, 0xF4D50D87);
	MD5_STEP(MD5_G, B, C, D, A, X[8], 20, 0x455A14ED);
	MD5_STEP(MD5_G, A, B, C, D, X[13], 5, 0xA9E3E905);
	MD5_STEP(MD5_G, D, A, B, C, X[2], 9, 0xFCEFA3F8);
	MD5_STEP(MD5_G, C, D, A, B, X[7], 14, 0x676F02D9);
	MD5_STEP(MD5_G, B, C, D, A, X[12], 20, 0x8D2A4C8A);

	// Here the word index starts at 5 and advances by three: 5, 8, 11, 14, 1.
	MD5_STEP(MD5_H, A, B, C, D, X[5], 4, 0xFFFA3942);
	MD5_STEP(MD5_H, D, A, B, C, X[8], 11, 0x8771F681);
	MD5_STEP(MD5_H, C, D, A, B, X[11], 16, 0x6D9D6122);
	MD5_STEP(MD5_H, B, C, D, A, X[14], 23, 0xFDE5380C);
	MD5_STEP(MD5_H, A, B, C, D, X[1], 4, 0xA4BEEA44);
	MD5_STEP(MD5_H, D, A, B, C, X[4], 11, 0x4BDECFA9);
	MD5_STEP(MD5_H, C, D, A, B, X[7], 16, 0xF6BB4B60);
	MD5_STEP(MD5_H, B, C, D, A, X[10], 23, 0xBEBFBC70);
	MD5_STEP(MD5_H, A, B, C, D, X[13], 4, 0x289B7EC6);
	MD5_STEP(MD5_H, D, A, B, C, X[0], 11, 0xEAA127FA);
	MD5_STEP(MD5_H, C, D, A, B, X[3], 16, 0xD4EF3085);
	MD5_STEP(MD5_H, B, C, D, A, X[6], 23, 0x04881D05);
	MD5_STEP(MD5_H, A, B, C, D, X[9], 4, 0xD9D4D039);
	MD5_STEP(MD5_H, D, A, B, C, X[12], 11, 0xE6DB99E5);
	MD5_STEP(MD5_H, C, D, A, B, X[15], 16, 0x1FA27CF8);
	MD5_STEP(MD5_H, B, C, D, A, X[2], 23, 0xC4AC5665);

	// The last round starts at X[0] and advances by seven: 0, 7, 14, 5.
	MD5_STEP(MD5_I, A, B, C, D, X[0], 6, 0xF4292244);
	MD5_STEP(MD5_I, D, A, B, C, X[7], 10, 0x432AFF97);
	MD5_STEP(MD5_I, C, D, A, B, X[14], 15, 0xAB9423A7);
	MD5_STEP(MD5_I, B, C, D, A, X[5], 21, 0xFC93A039);
	MD5_STEP(MD5_I, A, B, C, D, X[12], 6, 0x655B59C3);
	MD5_STEP(MD5_I, D, A, B, C, X[3], 10, 0x8F0CCC92);
	MD5_STEP(MD5_I, C, D, A, B, X[10], 15, 0xFFEFF47D);
	MD5_STEP(MD5_I, B, C, D, A, X[1], 21, 0x85845DD1);
	MD5_STEP(MD5_I, A, B, C, D, X[8], 6, 0x6FA87E4F);
	MD5_STEP(MD5_I, D, A, B, C, X[15], 10, 0xFE2CE6E0);
	MD5_STEP(MD5_I, C, D, A, B, X[6], 15, 0xA3014314);
	MD5_STEP(MD5_I, B, C, D, A, X[13], 21, 0x4E0811A1);
	MD5_STEP(MD5_I, A, B, C, D, X[4], 6, 0xF7537E82);
	MD5_STEP(MD5_I, D, A, B, C, X[11], 10, 0xBD3AF235);
	MD5_STEP(MD5_I, C, D, A, B, X[2], 15, 0x2AD7D2BB);
	MD5_STEP(MD5_I, B, C, D, A, X[9], 21, 0xEB86D391);

	// The block's result is added to the previous state, not stored over it, so the digest depends
	// on every earlier block.
	state[0] += A;
	state[1] += B;
	state[2] += C;
	state[3] += D;
}

#undef MD5_STEP
#undef MD5_F
#undef MD5_G
#undef MD5_H
#undef MD5_I

// The buffer needs no clearing, because a zero total marks it as empty.
void md5Start(Md5Context &ctx) {
	ctx.total[0] = 0;
	ctx.total[1] = 0;
	ctx.state[0] = 0x67452301;
	ctx.state[1] = 0xEFCDAB89;
	ctx.state[2] = 0x98BADCFE;
	ctx.state[3] = 0x10325476;
}

// Input may arrive in pieces of any size; whole blocks are processed at once and a remainder under
// 64 bytes waits in the buffer.
void md5Update(Md5Context &ctx, const uint8 *input, uint32 length) {
	if (length == 0)
		return;

	// This must be read before the total grows, as it is the fill level left by earlier calls.
	uint32 left = ctx.total[0] & 0x3F;
	ctx.total[0] += length;
	// A sum smaller than what was added means the low word wrapped, so one is carried into the
	// high word.
	if (ctx.total[0] < length)
		ctx.total[1]++;

	const uint32 fill = 64 - left;
	// With 10 bytes waiting and 100 arriving, 54 complete the buffered block and the other 46 are
	// stored from the buffer's start.
	if (left && length >= fill) {
		memcpy(ctx.buffer + left, input, fill);
		md5Process(ctx.state, ctx.buffer);
		length -= fill;
		input += fill;
		left = 0;
	}
	while (length >= 64) {
		md5Process(ctx.state, input);
		length -= 64;
		input += 64;
	}
	// If the buffered block was not completed, left is still its old fill level and these bytes
	// are appended there.
	if (length)
		memcpy(ctx.buffer + left, input, length);
}

void md5Finish(Md5Context &ctx, uint8 digest[16]) {
	static const uint8 padding[64] = {0x80};

	// The byte count times eight as a 64-bit number: the top three bits of the low word move into
	// the high word. It is taken before padding, because md5Update also counts the padding bytes.
	const uint32 high = (ctx.total[0] >> 29) | (ctx.total[1] << 3);
	const uint32 low = ctx.total[0] << 3;
	uint8 bitLength[8];
	WRITE_LE_UINT32(bitLength, low);
	WRITE_LE_UINT32(bitLength + 4, high);

	const uint32 last = ctx.total[0] & 0x3F;
	// Padding always adds at least one byte and ends 8 bytes short of a block boundary. With 3
	// bytes in the last block it is 53 long (3 + 53 + 8 = 64); with 60 it is also 60, spilling
	// into a second block (60 + 60 + 8 = 128).
	const uint32 padCount = (last < 56) ? (56 - last) : (120 - last);
	md5Update(ctx, padding, padCount);
	// These 8 bytes fill the final block exactly, so it is processed and nothing stays in the
	// buffer.
	md5Update(ctx, bitLength, 8);

	for (int i = 0; i < 4; ++i)
		WRITE_LE_UINT32(digest + 4 * i, ctx.state[i]);
}

} // End of anonymous namespace

bool md5_file(ReadStream &stream, uint8 digest[16], uint32 length) {
	const uint32 kPiece = 1000;
	uint8 buf[kPiece];
	uint32 pieceSize = (length == 0 || length >= kPiece) ? kPiece : length;

	Md5Context ctx;
	md5Start(ctx);
	for (;;) {
		const uint32 got = stream.read(buf, pieceSize);
		if (got == 0)
			break;
		md5Update(ctx, buf, got);
		// A length of 0 means no limit, so the countdown is skipped and only an empty read ends
		// the loop.
		if (length) {
			length -= got;
			if (length == 0)
				break;
			// Shrinking the last request keeps the read within the limit and length from wrapping
			// below zero: 2500 bytes are asked for as 1000, 1000 and 500.
			if (length < kPiece)
				pieceSize = length;
		}
	}
	md5Finish(ctx, digest);
	return true;
}

bool md5_file_string(ReadStream &stream, char md5str[32 + 1], uint32 length) {
	uint8 digest[16];
	if (!md5_file(stream, digest, length))
		return false;
	// Each call writes two digits and a NUL, which the next pair overwrites; the last NUL lands at
	// index 32.
	for (int i = 0; i < 16; ++i)
		snprintf(md5str + i * 2, 3, "%02x", (int)digest[i]);
	return true;
}

} // End of namespace Common
