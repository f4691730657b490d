// The Smacker reader: header and trees at load time, then per frame the palette chunk, the sound chunks
// and the block-coded picture.
#include "graphics/video/smacker_decoder.h"

#include <stdlib.h>
#include <string.h>

#include "audio/decoders/raw.h"
#include "core/file-record.h"
#include "core/system.h"
#include "core/textconsole.h"

namespace Graphics {

namespace {

const uint32 kSignatureSMK2 = 0x534D4B32; // "SMK2"
const uint32 kSignatureBIKi = 0x42494B69; // "BIKi"

// Frames larger than this are refused rather than allocated.
const uint64 kMaxFramePixels = 4096 * 4096;
// A compressed sound chunk may unpack to at most this many bytes.
const uint32 kMaxUnpackedSound = 1 << 24;

// The low two bits of a code from the Type tree.
enum BlockType { kBlockMono = 0, kBlockFull = 1, kBlockSkip = 2, kBlockFill = 3 };

} // namespace

// The file header; the frame sizes, the frame types and the tree data follow it.
struct SmackerHeader {
	Common::BE32 signature;
	Common::LE32 width;
	Common::LE32 height;
	Common::LE32 frames;
	Common::LEInt32 rate; // see setFrameTiming
	Common::LE32 flags;   // not 0: every block row is drawn on two lines
	Common::LE32 soundSizes[7];
	Common::LE32 treeDataSize;
	Common::LE32 treeSizes[4]; // the MMap, MClr, Full and Type trees
	Common::LE32 tracks[7];    // cpst---- rrrrrrrr rrrrrrrr rrrrrrrr  compressed, present, 16-bit, stereo
	                           //                                    and the rate in Hz
	Common::LE32 unused;
};
// The record is read straight from the file, so the order and width of its fields are the file
// format: 26 fields of 4 bytes.
static_assert(sizeof(SmackerHeader) == 104, "the Smacker file header");

SmackerDecoder::SmackerDecoder(Audio::Mixer *mixer, Audio::Mixer::SoundType soundType)
    : _signature(0), _flags(0), _frameSizes(nullptr), _frameTypes(nullptr), _frameData(nullptr),
      _palette(nullptr), _soundType(soundType), _mixer(mixer), _audioStarted(false), _audioStream(nullptr),
      _mMapTree(nullptr), _mClrTree(nullptr), _fullTree(nullptr), _typeTree(nullptr) {
	memset(_treeSizes, 0, sizeof(_treeSizes));
	memset(_audioTracks, 0, sizeof(_audioTracks));
}

SmackerDecoder::~SmackerDecoder() {
	closeFile();
}

// The doubled height matches decodeBlocks, which then puts each block row 8 lines below the last
// instead of 4.
uint32 SmackerDecoder::getHeight() {
	if (!_fileStream)
		return 0;
	return _flags ? _height * 2 : _height;
}

int32 SmackerDecoder::getAudioLag() {
	return soundLag(_mixer, _audioHandle, _audioStream != nullptr);
}

bool SmackerDecoder::loadStream(Common::SeekableReadStream *stream) {
	if (!adoptStream(stream))
		return false;
	_curFrame = 0;
	SmackerHeader header;
	Common::readRecord(*_fileStream, header);
	// Kept after loading because decodeBlocks picks the coding of full blocks by it.
	_signature = header.signature;
	if (_signature == kSignatureBIKi) {
		closeFile();
		return false;
	}
	takeHeader(header);

	// Every size is checked against what the file holds before anything is allocated.
	const uint32 treeDataSize = header.treeDataSize;
	const uint64 pixels = (uint64)_width * _height * 2;
	const int64 left = bytesLeft();
	// Each frame takes 5 bytes of tables, 4 for its size and 1 for its type, so 100 frames need
	// 500 bytes before the trees. The frame count is tested first, so the subtraction after it
	// cannot wrap.
	if (_fileStream->eos() || pixels > kMaxFramePixels * 2 || (uint64)_frameCount * 5 > (uint64)left ||
	    (uint64)treeDataSize > (uint64)left - (uint64)_frameCount * 5 || treeDataSize == 0) {
		warning("Smacker: the header does not fit the file (%ux%u, %u frames, %u bytes of trees)", _width,
		        _height, _frameCount, treeDataSize);
		closeFile();
		return false;
	}
	readTables(treeDataSize);

	// Only track 0 is ever played; readSoundChunks skips the data of the others. Without a mixer
	// there is no stream, and audioChannelAlive then returns false.
	const AudioTrack &track = _audioTracks[0];
	if (track.present && _mixer)
		_audioStream = Audio::makeQueuingAudioStream((int)track.rate, track.stereo);
	_firstFrameOffset = (uint32)_fileStream->pos();
	return true;
}

// A track word of 0xC0005622, for example, means compressed, present, 8-bit, mono, at 0x5622 =
// 22050 Hz.
void SmackerDecoder::takeHeader(const SmackerHeader &header) {
	_width = header.width;
	_height = header.height;
	_frameCount = header.frames;
	setFrameTiming(header.rate);
	_flags = header.flags;
	for (int i = 0; i < 4; ++i)
		_treeSizes[i] = header.treeSizes[i];
	for (int i = 0; i < 7; ++i) {
		const uint32 desc = header.tracks[i];
		AudioTrack &t = _audioTracks[i];
		t.compressed = (desc & 0x80000000) != 0;
		t.present = (desc & 0x40000000) != 0;
		t.sixteenBit = (desc & 0x20000000) != 0;
		t.stereo = (desc & 0x10000000) != 0;
		t.rate = desc & 0xFFFFFF;
	}
}

// Reads the tables in file order: frame sizes, frame types, tree data. The caller must have
// checked the counts against the file, since they set the allocation sizes here.
void SmackerDecoder::readTables(uint32 treeDataSize) {
	// At least one element is requested throughout, because malloc(0) may return null and would be
	// taken for a failure.
	_frameSizes = (uint32 *)malloc(sizeof(uint32) * (_frameCount ? _frameCount : 1));
	_frameTypes = (byte *)malloc(_frameCount ? _frameCount : 1);
	byte *treeData = (byte *)malloc(treeDataSize);
	// Room for the doubled height is made whether or not _flags asks for it. The zeroed buffer
	// also gives skipped blocks of the first frame a defined colour index.
	const uint32 frameBytes = _width * _height * 2;
	_frameBuffer = (byte *)calloc(frameBytes ? frameBytes : 1, 1);
	_palette = (byte *)calloc(256 * 3, 1);
	if (!_frameSizes || !_frameTypes || !treeData || !_frameBuffer || !_palette)
		error("Smacker: cannot allocate the tables of a %ux%u video of %u frames", _width, _height,
		      _frameCount);
	for (uint32 i = 0; i < _frameCount; ++i)
		_frameSizes[i] = _fileStream->readUint32LE();
	_fileStream->read(_frameTypes, _frameCount);
	_fileStream->read(treeData, treeDataSize);

	BitStream bs(treeData, treeDataSize);
	// The four trees lie one after another in a single bit stream, so each starts where the one
	// before ended and this order cannot change.
	_mMapTree = new BigHuffmanTree(bs, (int)_treeSizes[0]);
	_mClrTree = new BigHuffmanTree(bs, (int)_treeSizes[1]);
	_fullTree = new BigHuffmanTree(bs, (int)_treeSizes[2]);
	_typeTree = new BigHuffmanTree(bs, (int)_treeSizes[3]);
	free(treeData);
}

// Call this before using _audioStream once playback has begun. Until _audioStarted is set the
// mixer does not know the stream, so an inactive handle says nothing about it.
bool SmackerDecoder::audioChannelAlive() {
	// The mixer deletes the queue when it refuses it or when the channel is stopped from outside.
	if (_audioStarted && _audioStream && !_mixer->isSoundHandleActive(_audioHandle))
		_audioStream = nullptr;
	return _audioStream != nullptr;
}

// Handles one frame in file order: palette, sound chunks, picture. The result tells whether more
// frames follow, so a video of three frames returns true, true, false although the third was
// decoded too.
bool SmackerDecoder::decodeNextFrame() {
	if (!_fileStream || _curFrame >= _frameCount)
		return false;
	const int32 start = _fileStream->pos();
	if (_curFrame == 0)
		_startTime = g_system->getMillis();
	const byte type = _frameTypes[_curFrame];
	// The low two bits are not part of the size: 0x1235 stands for 0x1234 bytes.
	const uint32 frameSize = _frameSizes[_curFrame] & ~3u;
	const int64 frameEnd = (int64)start + frameSize;

	if (type & 1) {
		unpackPalette();
		setPalette(_palette);
	}
	const bool soundFits = readSoundChunks(type, frameEnd);
	const int64 used = (int64)_fileStream->pos() - start;
	// The picture has no length of its own; it is whatever the palette and sound left of the
	// frame. If they overran it, the previous picture stays in _frameBuffer.
	if (soundFits && used <= (int64)frameSize && !_fileStream->eos())
		decodePicture(frameSize - (uint32)used);

	// Seeking to the end given by the size table, however much was read, keeps a damaged frame
	// from shifting the start of the next one.
	if (frameEnd <= _fileStream->size())
		_fileStream->seek((int32)frameEnd);
	else
		_fileStream->seek(0, SEEK_END);
	++_curFrame;
	return _curFrame < _frameCount;
}

bool SmackerDecoder::readSoundChunks(byte type, int64 frameEnd) {
	for (int t = 0; t < 7; ++t) {
		// Bit 0 of the type is the palette, so track 0 is bit 1 and track 6 is bit 7.
		if (!(type & (2 << t)))
			continue;
		const uint32 length = _fileStream->readUint32LE();
		// The stored length counts its own 4 bytes and, for compressed tracks, the 4 bytes of the
		// unpacked size: 108 leaves 100 bytes of data. Shorter lengths clamp to 0 instead of
		// wrapping.
		uint32 size = length >= 4 ? length - 4 : 0;
		uint32 unpackedSize = 0;
		if (_audioTracks[t].compressed) {
			unpackedSize = _fileStream->readUint32LE();
			size = size >= 4 ? size - 4 : 0;
		}
		// A chunk has to end inside both the frame and the file. Otherwise the start of the
		// picture is unknown, and false makes the caller leave it out.
		const int64 end = frameEnd < _fileStream->size() ? frameEnd : _fileStream->size();
		if ((int64)size > end - _fileStream->pos())
			return false;
		if (t == 0 && _audioTracks[0].present && size != 0 && audioChannelAlive())
			queueSoundChunk(size, unpackedSize);
		else if (size != 0)
			_fileStream->skip(size);
	}
	return true;
}

void SmackerDecoder::queueSoundChunk(uint32 size, uint32 unpackedSize) {
	const AudioTrack &track0 = _audioTracks[0];
	byte *buffer = (byte *)malloc(size);
	if (!buffer)
		error("Smacker: cannot allocate %u bytes of sound", size);
	_fileStream->read(buffer, size);
	// A compressed chunk is unpacked into a new buffer, so this one is freed here; a raw chunk
	// goes to the queue itself, which then owns it.
	if (track0.compressed) {
		queueCompressedBuffer(buffer, size, unpackedSize, 0);
		free(buffer);
	} else {
		// Raw tracks hold unsigned 8-bit or little-endian 16-bit samples.
		const byte flags =
		    track0.sixteenBit ? (Audio::kRaw16Bits | Audio::kRawLittleEndian) : Audio::kRawUnsigned;
		_audioStream->queueBuffer(buffer, size, DisposeAfterUse::YES,
		                          (byte)(flags | (track0.stereo ? Audio::kRawStereo : 0)));
	}
	// Playback starts with the first chunk. From then on the mixer owns the stream, which
	// closeFile learns from _audioStarted; the check afterwards clears the pointer if the mixer
	// refused it.
	if (!_audioStarted) {
		_mixer->playInputStream(_soundType, &_audioHandle, _audioStream, -1, 255, 0, DisposeAfterUse::YES,
		                        false, false);
		_audioStarted = true;
		audioChannelAlive();
	}
}

void SmackerDecoder::decodePicture(uint32 dataSize) {
	const int64 inFile = bytesLeft();
	const uint32 available = (int64)dataSize > inFile ? (uint32)inFile : dataSize;
	_frameData = (byte *)calloc(available ? available : 1, 1);
	if (!_frameData)
		error("Smacker: cannot allocate a frame of %u bytes", dataSize);
	_fileStream->read(_frameData, available);
	BitStream bs(_frameData, available ? available : 1);
	// The trees carry state from code to code, so they are reset before the first block of each
	// frame.
	_mMapTree->reset();
	_mClrTree->reset();
	_fullTree->reset();
	_typeTree->reset();
	decodeBlocks(bs);
	free(_frameData);
	_frameData = nullptr;
}

// Blocks of 4x4 pixels go left to right, then down, in runs sharing one type code. The type code,
// the mode bits and the codes of each block come from the same stream, so no read may be moved or
// left out.
void SmackerDecoder::decodeBlocks(BitStream &bs) {
	const uint32 bw = _width / 4;
	const uint32 bh = _height / 4;
	const uint32 total = bw * bh;
	const uint32 d = _flags ? 2 : 1;
	const uint32 stride = _width;
	const bool version2 = _signature == kSignatureSMK2;
	uint32 block = 0;

	while (block < total) {
		// Bits 0-1 are the block type, bits 2-7 index the run length, and the bits from 8 up hold
		// the colour of a fill.
		const uint32 code = _typeTree->getCode(bs);
		uint32 run = getBlockRun((code >> 2) & 0x3F);
		// A run reaching past the last block is cut, which keeps the writes below inside the
		// picture.
		if (run > total - block)
			run = total - block;
		const uint32 blockType = code & 3;
		int mode = 0;
		// Only the later version stores mode bits, once per run: 1 is mode 1, 01 is mode 2, 00 is
		// mode 0. Reading them in a version 2 file would shift all codes after them.
		if (blockType == kBlockFull && !version2) {
			if (bs.getBit())
				mode = 1;
			else if (bs.getBit())
				mode = 2;
		}

		for (; run > 0; --run, ++block) {
			// With a width of 320 there are 80 blocks in a row, so block 83 is row 1, column 3;
			// with d = 1 its offset is 1 * 4 * 320 + 12 = 1292.
			byte *out = _frameBuffer + (block / bw) * 4 * d * stride + (block % bw) * 4;
			switch (blockType) {
				case kBlockMono: {
					const uint32 colors = _mClrTree->getCode(bs);
					// Four mask bits per row, top row first and bit 0 leftmost: a mask of 0x0001
					// gives the high colour to the top left pixel alone.
					uint32 mask = _mMapTree->getCode(bs);
					const byte high = (byte)(colors >> 8), low = (byte)colors;
					for (int row = 0; row < 4; ++row) {
						for (uint32 rep = 0; rep < d; ++rep) {
							byte *line = out + ((uint32)row * d + rep) * stride;
							line[0] = (mask & 1) ? high : low;
							line[1] = (mask & 2) ? high : low;
							line[2] = (mask & 4) ? high : low;
							line[3] = (mask & 8) ? high : low;
						}
						mask >>= 4;
					}
					break;
				}
				case kBlockFull:
					if (mode == 1) {
						for (int half = 0; half < 2; ++half) {
							const uint32 v = _fullTree->getCode(bs);
							// Each byte covers two neighbouring pixels, the low byte on the left:
							// 0x2211 gives 11 11 22 22.
							const byte row[4] = {(byte)v, (byte)v, (byte)(v >> 8), (byte)(v >> 8)};
							memcpy(out + (half * 2) * stride, row, 4);
							memcpy(out + (half * 2 + 1) * stride, row, 4);
						}
					} else {
						// Mode 0 codes four rows, mode 2 two rows each covering two lines.
						const uint32 rows = mode == 2 ? 2 : 4;
						// rows * lines is 4 * d in either mode, the full height of a block.
						const uint32 lines = (mode == 2 ? 2 : 1) * d;
						for (uint32 r = 0; r < rows; ++r) {
							const uint32 a = _fullTree->getCode(bs);
							const uint32 b = _fullTree->getCode(bs);
							// The first code holds the right half and the second the left: a =
							// 0x4433 and b = 0x2211 give 11 22 33 44.
							const byte row[4] = {(byte)b, (byte)(b >> 8), (byte)a, (byte)(a >> 8)};
							for (uint32 l = 0; l < lines; ++l)
								memcpy(out + (r * lines + l) * stride, row, 4);
						}
					}
					break;
				// _frameBuffer lives on between frames, so a skipped block keeps its earlier
				// pixels.
				case kBlockSkip:
					break;
				case kBlockFill: {
					const byte color = (byte)(code >> 8);
					for (uint32 l = 0; l < 4 * d; ++l)
						memset(out + l * stride, color, 4);
					break;
				}
			}
		}
	}
}

// Updates _palette from a chunk whose first byte is its length in units of 4 bytes, that byte
// included. Entries not coded keep their colours.
void SmackerDecoder::unpackPalette() {
	const int32 start = _fileStream->pos();
	const uint32 length = (uint32)_fileStream->readByte() * 4;
	byte chunk[1024];
	const uint32 dataSize = length > 0 ? length - 1 : 0;
	memset(chunk, 0, sizeof(chunk));
	_fileStream->read(chunk, dataSize);

	byte source[256 * 3];
	// Copies refer to the palette as it was before this chunk, while _palette is being
	// overwritten, so they need this snapshot.
	memcpy(source, _palette, sizeof(source));
	uint32 p = 0; // next byte of the chunk
	uint32 entry = 0;
	// Codes past the chunk read as 0 (a new black entry); the chunk is at most 1023 bytes.
	while (entry < 256) {
		const byte code = p < dataSize ? chunk[p++] : 0;
		if (code & 0x80) {
			// Keeps a run of entries: 0x83 passes over 4.
			entry += (code & 0x7F) + 1;
		} else if (code & 0x40) {
			// Copies a run from the snapshot: 0x42 followed by 0x10 puts entries 16 to 18 into the
			// next three.
			uint32 count = (code & 0x3F) + 1;
			uint32 s = p < dataSize ? chunk[p++] : 0;
			for (; count > 0 && entry < 256 && s < 256; --count, ++entry, ++s)
				memcpy(_palette + entry * 3, source + s * 3, 3);
			entry += count; // source entries past 255 leave their targets as they were
		} else {
			const byte g = p < dataSize ? chunk[p++] : 0;
			const byte b = p < dataSize ? chunk[p++] : 0;
			// Components have 6 bits and are scaled by 4, so the brightest value is 63 * 4 = 252.
			_palette[entry * 3] = (byte)((code & 0x3F) << 2);
			_palette[entry * 3 + 1] = (byte)((g & 0x3F) << 2);
			_palette[entry * 3 + 2] = (byte)((b & 0x3F) << 2);
			++entry;
		}
	}
	// The position follows the stored length, not the codes used. A length of 0 still passes over
	// the length byte.
	_fileStream->seek(start + (int32)(length ? length : 1));
}

// The chunk opens with a bit that is 0 when there is no sound, a stereo bit and a 16-bit bit. Then
// come the trees, one start value per channel, and deltas until unpackedSize bytes are made. The
// input buffer stays with the caller.
void SmackerDecoder::queueCompressedBuffer(byte *buffer, uint32 bufferSize, uint32 unpackedSize,
                                           int /* streamNum */) {
	BitStream bs(buffer, bufferSize);
	if (!bs.getBit())
		return;
	const bool stereo = bs.getBit() != 0;
	const bool is16Bit = bs.getBit() != 0;
	const int channels = stereo ? 2 : 1;
	if (unpackedSize > kMaxUnpackedSound) {
		warning("Smacker: a sound chunk of %u bytes is too large", unpackedSize);
		return;
	}
	byte *out = (byte *)malloc(unpackedSize ? unpackedSize : 1);
	if (!out)
		error("Smacker: cannot allocate %u bytes of sound", unpackedSize);

	SmallHuffmanTree *trees[4] = {nullptr, nullptr, nullptr, nullptr};
	// One tree per byte of a sample and channel, so 16-bit stereo has four: low and high for the
	// left, then the same for the right.
	const int numTrees = channels * (is16Bit ? 2 : 1);
	for (int i = 0; i < numTrees; ++i)
		trees[i] = new SmallHuffmanTree(bs);

	int32 values[2] = {0, 0};
	// The start values are stored last channel first and, for 16 bits, high byte first, unlike the
	// deltas.
	for (int c = channels - 1; c >= 0; --c) {
		if (is16Bit) {
			const uint32 hi = bs.getBits8();
			values[c] = (int16)(hi << 8 | bs.getBits8());
		} else {
			values[c] = bs.getBits8();
		}
	}

	uint32 written = 0;
	// Clamps only what is written; the running value in values stays as it is. The counter
	// advances even when a sample does not fit, so the loop below ends.
	const auto put = [&](int32 value) {
		if (is16Bit) {
			const int32 v = value < -32768 ? -32768 : (value > 32767 ? 32767 : value);
			if (written + 2 <= unpackedSize) {
				out[written] = (byte)((uint32)v >> 8);
				out[written + 1] = (byte)v;
			}
			written += 2;
		} else {
			const int32 v = value < 0 ? 0 : (value > 255 ? 255 : value);
			if (written < unpackedSize)
				out[written] = (byte)(v ^ 0x80);
			written += 1;
		}
	};
	// The start values are themselves the first samples.
	for (int c = 0; c < channels; ++c)
		put(values[c]);
	while (written < unpackedSize) {
		for (int c = 0; c < channels; ++c) {
			// The running value is a 32-bit number that wraps: long runs of large deltas pass its range.
			int32 delta;
			if (is16Bit) {
				const uint32 lo = trees[c * 2]->getCode(bs);
				const uint32 hi = trees[c * 2 + 1]->getCode(bs);
				// The cast makes the two bytes a signed step: lo = 0xFE and hi = 0xFF give -2.
				delta = (int16)(lo | hi << 8);
			} else {
				delta = (int8)trees[c]->getCode(bs);
			}
			values[c] = (int32)((uint32)values[c] + (uint32)delta);
			put(values[c]);
		}
	}
	for (int i = 0; i < numTrees; ++i)
		delete trees[i];

	const AudioTrack &track0 = _audioTracks[0];
	// These flags describe what put wrote: 16-bit samples high byte first, hence no little-endian
	// flag, and 8-bit ones made signed by the XOR, so 128 became 0.
	const byte flags =
	    (byte)((track0.sixteenBit ? Audio::kRaw16Bits : 0) | (track0.stereo ? Audio::kRawStereo : 0));
	_audioStream->queueBuffer(out, unpackedSize, DisposeAfterUse::YES, flags);
}

// May be called repeatedly: without an open stream it returns at once. loadStream uses it to undo
// a failed load, when the tables can still be null.
void SmackerDecoder::closeFile() {
	if (!dropStream())
		return;
	// A started stream belongs to the mixer, and stopping its handle deletes it; deleting it here
	// too would free it twice.
	if (_audioStarted) {
		if (_audioStream)
			_mixer->stopHandle(_audioHandle);
	} else {
		// Never handed to the mixer: still ours.
		delete _audioStream;
	}
	_audioStream = nullptr;
	_audioStarted = false;
	delete _mMapTree;
	delete _mClrTree;
	delete _fullTree;
	delete _typeTree;
	_mMapTree = _mClrTree = _fullTree = _typeTree = nullptr;
	free(_frameSizes);
	free(_frameTypes);
	free(_frameBuffer);
	free(_palette);
	_frameSizes = nullptr;
	_frameTypes = nullptr;
	_frameBuffer = nullptr;
	_palette = nullptr;
}

} // End of namespace Graphics
