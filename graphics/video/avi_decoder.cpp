// The AVI reader: the chunk walk of the header lists, the 'movi' walk that feeds the codec and the
// sound queue, and the sound clock.
#include "graphics/video/avi_decoder.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "audio/decoders/raw.h"
#include "core/debug.h"
#include "core/hexdump.h"
#include "core/system.h"
#include "core/textconsole.h"

namespace Graphics {

namespace {

inline uint32 mktag(char a, char b, char c, char d) {
	return (uint32)(byte)a << 24 | (uint32)(byte)b << 16 | (uint32)(byte)c << 8 | (byte)d;
}

const uint32 kTagRIFF = mktag('R', 'I', 'F', 'F');
const uint32 kTagAVI = mktag('A', 'V', 'I', ' ');
const uint32 kTagLIST = mktag('L', 'I', 'S', 'T');
const uint32 kTagAvih = mktag('a', 'v', 'i', 'h');
const uint32 kTagStrh = mktag('s', 't', 'r', 'h');
const uint32 kTagStrf = mktag('s', 't', 'r', 'f');
const uint32 kTagStrd = mktag('s', 't', 'r', 'd');
const uint32 kTagVedt = mktag('v', 'e', 'd', 't');
const uint32 kTagIdx1 = mktag('i', 'd', 'x', '1');
const uint32 kTagJUNK = mktag('J', 'U', 'N', 'K');
const uint32 kTagHdrl = mktag('h', 'd', 'r', 'l');
const uint32 kTagMovi = mktag('m', 'o', 'v', 'i');
const uint32 kTagRec = mktag('r', 'e', 'c', ' ');
const uint32 kTagVids = mktag('v', 'i', 'd', 's');
const uint32 kTagAuds = mktag('a', 'u', 'd', 's');
const uint32 kTagMids = mktag('m', 'i', 'd', 's');
const uint32 kTagTxts = mktag('t', 'x', 't', 's');
const uint32 kTagCRAM = mktag('C', 'R', 'A', 'M');
const uint32 kTagWHAM = mktag('W', 'H', 'A', 'M');
const uint32 kTagMsvc = mktag('m', 's', 'v', 'c');
const uint32 kTagRLE = mktag('R', 'L', 'E', ' ');

const uint16 kTypeAudio = 0x7762;   // "wb"
const uint16 kTypeVideoDC = 0x6463; // "dc"
const uint16 kTypeVideoID = 0x6964; // "id"
const uint16 kTypeVideoAM = 0x414D; // "AM"
const uint16 kTypeVideo32 = 0x3332; // "32"
const uint16 kTypePalette = 0x7063; // "pc"

// The data of a 'strh' chunk (its record after the chunk's size field) and of a video 'strf' chunk
// before its palette.
const uint32 kStreamHeaderSize = sizeof(AVIStreamHeader) - 4;
const uint32 kBitmapHeaderSize = sizeof(BitmapInfoHeader);

// Lists nest a few levels in real files; deeper nesting is treated as damage.
const int kMaxListDepth = 8;
// Frames larger than this are refused rather than allocated.
const uint64 kMaxFramePixels = 4096 * 4096;

} // namespace

AviDecoder::AviDecoder(Audio::Mixer *mixer, Audio::Mixer::SoundType soundType)
    : _mixer(mixer), _indexSize(0), _headerDone(false), _codec(nullptr), _chunk(nullptr), _chunkSize(0),
      _soundType(soundType), _audioHandle(new Audio::SoundHandle()), _audioStream(nullptr), _audioFlags(0) {
	memset(&_mainHeader, 0, sizeof(_mainHeader));
	clearHeaders();
}

AviDecoder::~AviDecoder() {
	closeFile();
	delete _audioHandle;
}

void AviDecoder::clearHeaders() {
	memset(_palette, 0, sizeof(_palette));
	memset(&_waveFormat, 0, sizeof(_waveFormat));
	memset(&_bitmapHeader, 0, sizeof(_bitmapHeader));
	_videoHeader = AVIStreamHeader();
	_audioHeader = AVIStreamHeader();
	_indexSize = 0;
	_indexEntries.clear();
}

bool AviDecoder::skipChunk(uint32 size) {
	const uint64 padded = (uint64)size + (size & 1);
	if ((int64)padded > bytesLeft()) {
		// A chunk that runs past the end ends the walk there.
		_fileStream->seek(0, SEEK_END);
		_fileStream->readByte();
		return false;
	}
	return _fileStream->skip((uint32)padded);
}

int32 AviDecoder::getFrameRate() {
	if (!_fileStream || _videoHeader.scale == 0)
		return 0;
	return (int32)(_videoHeader.rate / _videoHeader.scale);
}

int32 AviDecoder::getAudioLag() {
	return soundLag(_mixer, *_audioHandle, _audioStream != nullptr);
}

bool AviDecoder::runHandle(uint32 tag, int depth) {
	if (_fileStream->eos())
		return true;
	debug(3, "Decoding tag %s", Common::tag2string(tag).c_str());

	if (tag == kTagRIFF) {
		_fileStream->readUint32LE();
		const uint32 form = _fileStream->readUint32BE();
		// A file cut inside this chunk is a short file (loading ends at its end), not another RIFF form.
		if (!_fileStream->eos() && form != kTagAVI)
			return fatal("RIFF file is not an AVI video");
	} else if (tag == kTagLIST) {
		return handleList(depth + 1);
	} else if (tag == kTagAvih) {
		readMainHeader();
	} else if (tag == kTagStrh) {
		return handleStreamHeader();
	} else if (tag == kTagIdx1) {
		readIndex();
	} else {
		// 'JUNK', 'strd', 'vedt' and every chunk the reader does not know ('strn', 'vprp', 'indx', the
		// children of 'INFO' and 'odml' lists) are skipped by their size.
		const uint32 size = _fileStream->readUint32LE();
		if (tag != kTagJUNK && tag != kTagStrd && tag != kTagVedt)
			debug(0, "Skipping AVI chunk '%s' of %u bytes", Common::tag2string(tag).c_str(), size);
		skipChunk(size);
	}
	return true;
}

bool AviDecoder::handleList(int depth) {
	const uint32 sizeField = _fileStream->readUint32LE();
	const uint32 size = sizeField - 4;
	const uint32 type = _fileStream->readUint32BE();
	const int32 start = _fileStream->pos();
	debug(0, "Found LIST of type %s", Common::tag2string(type).c_str());
	if (depth > kMaxListDepth) {
		warning("AVI lists nested too deeply");
		skipChunk(size);
		return true;
	}
	while ((uint32)(_fileStream->pos() - start) < size && !_fileStream->eos()) {
		const uint32 tag = _fileStream->readUint32BE();
		if (_fileStream->eos())
			break;
		if (!runHandle(tag, depth))
			return false;
	}
	// Only a complete header list ends the header; a file that ends inside it does not load.
	if (type == kTagHdrl && !_fileStream->eos())
		_headerDone = true;
	return true;
}

void AviDecoder::readMainHeader() {
	Common::readRecord(*_fileStream, _mainHeader);
	// The 16 reserved bytes, and whatever a longer chunk holds beyond them.
	const uint32 data = sizeof(AVIHeader) - 4;
	skipChunk(_mainHeader.size > data ? _mainHeader.size - data : 16);
}

bool AviDecoder::handleStreamHeader() {
	AVIStreamHeader sHeader;
	Common::readRecord(*_fileStream, sHeader);
	// A longer 'strh' is skipped to its end so that the walk stays on the chunk boundaries.
	if (sHeader.size > kStreamHeaderSize)
		skipChunk(sHeader.size - kStreamHeaderSize);
	// A file that ends inside the stream's header chunks leaves the walk at its end; the loader fails.
	if (_fileStream->eos())
		return true;

	if (sHeader.streamType == kTagMids || sHeader.streamType == kTagTxts)
		return fatal("Unhandled MIDI/Text stream");
	const uint32 strf = _fileStream->readUint32BE();
	if (_fileStream->eos())
		return true;
	if (strf != kTagStrf)
		return fatal("Could not find STRF tag");
	const uint32 strfSize = _fileStream->readUint32LE();
	const int32 strfStart = _fileStream->pos();

	if (sHeader.streamType == kTagVids) {
		_videoHeader = sHeader;
		readVideoFormat(strfSize);
	} else if (sHeader.streamType == kTagAuds) {
		_audioHeader = sHeader;
		Common::readRecord(*_fileStream, _waveFormat);
	}
	// What the chunk holds beyond the part read (a WAVEFORMATEX extension, unused palette entries).
	const int32 used = _fileStream->pos() - strfStart;
	if (!_fileStream->eos() && (uint32)used <= strfSize)
		skipChunk(strfSize - (uint32)used);
	return true;
}

void AviDecoder::readVideoFormat(uint32 strfSize) {
	Common::readRecord(*_fileStream, _bitmapHeader);
	if (_bitmapHeader.bitCount != 8)
		return;
	// Only the entries the chunk and the file hold (0 used colours means all 256), and no more than the
	// palette has.
	uint32 entries = _bitmapHeader.clrUsed ? (uint32)_bitmapHeader.clrUsed : 256;
	if (strfSize >= kBitmapHeaderSize && entries > (strfSize - kBitmapHeaderSize) / 4)
		entries = (strfSize - kBitmapHeaderSize) / 4;
	if ((int64)entries > bytesLeft() / 4)
		entries = (uint32)(bytesLeft() / 4);
	for (uint32 i = 0; i < entries; ++i) {
		byte bgrx[4];
		_fileStream->read(bgrx, sizeof(bgrx));
		if (i < 256) {
			_palette[i * 3] = bgrx[2];
			_palette[i * 3 + 1] = bgrx[1];
			_palette[i * 3 + 2] = bgrx[0];
		}
	}
	setPalette(_palette);
}

void AviDecoder::readIndex() {
	const uint32 entrySize = sizeof(AVIIndexEntry);
	_indexSize = _fileStream->readUint32LE();
	const uint32 count = _indexSize / entrySize;
	if ((int64)count * entrySize > bytesLeft()) {
		warning("AVI index of %u entries runs past the end of the file", count);
		skipChunk(_indexSize);
		return;
	}
	debug(0, "%d Indices", count);
	_indexEntries.resize(count);
	for (uint32 i = 0; i < count; ++i) {
		AVIIndexEntry &e = _indexEntries[i];
		Common::readRecord(*_fileStream, e);
		debug(0, "Index %d == Tag '%s', Offset = %d, Size = %d", i, Common::tag2string(e.id).c_str(),
		      (uint32)e.offset, (uint32)e.size);
	}
	skipChunk(_indexSize - count * entrySize);
}

Codec *AviDecoder::createCodec() {
	const uint32 handler = _videoHeader.streamHandler;
	const uint16 width = (uint16)_bitmapHeader.width, height = (uint16)_bitmapHeader.height;
	const byte bits = (byte)_bitmapHeader.bitCount;
	// An 8-bit codec draws straight into the frame buffer (the frame and the bitmap sizes are the same).
	byte *picture = bits == 8 ? _frameBuffer : nullptr;
	if (handler == kTagCRAM || handler == kTagWHAM || handler == kTagMsvc)
		return new MSVideo1Decoder(width, height, bits, picture);
	if (handler == kTagRLE)
		return new MSRLEDecoder(width, height, bits, picture);
	warning("Unknown/Unhandled compression format '%s'", Common::tag2string(handler).c_str());
	return nullptr;
}

Audio::QueuingAudioStream *AviDecoder::createAudioStream() {
	if (_waveFormat.tag == 0)
		return nullptr;
	if (_waveFormat.tag != 1) {
		warning("Unsupported AVI audio format %d", (uint16)_waveFormat.tag);
		return nullptr;
	}
	const uint16 channels = _waveFormat.channels, bits = _waveFormat.bitsPerSample;
	if ((channels != 1 && channels != 2) || (bits != 8 && bits != 16)) {
		warning("Unsupported AVI PCM sound: %d channels of %d bits", channels, bits);
		return nullptr;
	}
	uint32 rate = _audioHeader.scale ? _audioHeader.rate / _audioHeader.scale : _waveFormat.samplesPerSec;
	if (rate == 0 || rate > 0x7FFFFFFF) {
		warning("AVI sound without a usable sample rate");
		return nullptr;
	}
	_audioFlags = bits == 16 ? (Audio::kRaw16Bits | Audio::kRawLittleEndian) : Audio::kRawUnsigned;
	if (channels == 2)
		_audioFlags |= Audio::kRawStereo;
	return Audio::makeQueuingAudioStream((int)rate, channels == 2);
}

bool AviDecoder::loadStream(Common::SeekableReadStream *stream) {
	if (!adoptStream(stream))
		return false;
	_broken = false;
	_curFrame = 0;
	if (!readHeaderLists() || !findMovieList() || !frameSizeFits()) {
		closeFile();
		return false;
	}

	const uint64 pixels = (uint64)_mainHeader.width * _mainHeader.height;
	_frameBuffer = (byte *)calloc(pixels ? pixels : 1, 1);
	if (!_frameBuffer)
		error("AVI: cannot allocate a %ux%u frame", (uint32)_mainHeader.width, (uint32)_mainHeader.height);
	_codec = createCodec();
	startSound();

	debug(0, "Frames = %d, Dimensions = %d x %d", (uint32)_mainHeader.totalFrames, (uint32)_mainHeader.width,
	      (uint32)_mainHeader.height);
	debug(0, "Frame Rate = %d", getFrameRate());
	if (_audioHeader.scale != 0 && (_mainHeader.flags & 0x100))
		debug(0, "Sound Rate = %d", _audioHeader.rate / _audioHeader.scale);
	debug(0, "Video Codec = '%s'", Common::tag2string(_videoHeader.streamHandler).c_str());

	_firstFrameOffset = (uint32)_fileStream->pos();
	_width = _mainHeader.width;
	_height = _mainHeader.height;
	_frameCount = _mainHeader.totalFrames;
	_frameDelay = (int32)(_mainHeader.microSecondsPerFrame / 10);
	return _codec != nullptr;
}

bool AviDecoder::readHeaderLists() {
	_headerDone = false;
	while (!_headerDone) {
		const uint32 tag = _fileStream->readUint32BE();
		if (_fileStream->eos()) {
			warning("AVI file ends before its header is complete");
			return false;
		}
		if (!runHandle(tag, 0))
			return false;
	}
	return true;
}

bool AviDecoder::findMovieList() {
	// Between the header and the frames: 'JUNK', an 'INFO' list and the like, all skipped.
	for (;;) {
		const uint32 tag = _fileStream->readUint32BE();
		if (_fileStream->eos()) {
			warning("Expected 'movi' LIST");
			return false;
		}
		if (tag == kTagLIST) {
			const uint32 size = _fileStream->readUint32LE();
			if (_fileStream->readUint32BE() == kTagMovi)
				return true;
			skipChunk(size >= 4 ? size - 4 : 0);
		} else {
			skipChunk(_fileStream->readUint32LE());
		}
	}
}

bool AviDecoder::frameSizeFits() const {
	const uint32 width = _mainHeader.width, height = _mainHeader.height;
	if (width != _bitmapHeader.width || height != _bitmapHeader.height || width > 0xFFFF || height > 0xFFFF ||
	    (uint64)width * height > kMaxFramePixels) {
		warning("AVI frame size %ux%u does not match the video stream's %ux%u", width, height,
		        (uint32)_bitmapHeader.width, (uint32)_bitmapHeader.height);
		return false;
	}
	return true;
}

void AviDecoder::startSound() {
	_audioStream = _mixer ? createAudioStream() : nullptr;
	if (!_audioStream)
		return;
	_mixer->playInputStream(_soundType, _audioHandle, _audioStream, -1, 255, 0, DisposeAfterUse::YES, false,
	                        false);
	// A refused stream has been deleted by the mixer.
	if (!_mixer->isSoundHandleActive(*_audioHandle))
		_audioStream = nullptr;
}

bool AviDecoder::getNextFrame(Surface *&surface, int depth) {
	surface = nullptr;
	const uint32 tag = _fileStream->readUint32BE();
	if (_fileStream->eos())
		return true;
	if (tag == kTagLIST)
		return readRecordList(surface, depth);

	const uint16 type = getStreamType(tag);
	if (type == kTypeAudio) {
		queueSoundChunk();
	} else if (type == kTypeVideoDC || type == kTypeVideoID || type == kTypeVideoAM || type == kTypeVideo32) {
		return decodeVideoChunk(surface);
	} else if (type == kTypePalette) {
		readPaletteChange();
	} else if (tag == kTagJUNK || tag == kTagIdx1) {
		return runHandle(tag, depth);
	} else {
		// Chunks the reader does not know are skipped by their size.
		const uint32 size = _fileStream->readUint32LE();
		debug(0, "Skipping AVI chunk '%s' of %u bytes at %d", Common::tag2string(tag).c_str(), size,
		      _fileStream->pos());
		skipChunk(size);
	}
	return true;
}

bool AviDecoder::readRecordList(Surface *&surface, int depth) {
	const uint32 size = _fileStream->readUint32LE() - 4;
	const int32 start = _fileStream->pos();
	const uint32 type = _fileStream->readUint32BE();
	// A file cut inside the list's header has no more frames.
	if (_fileStream->eos())
		return true;
	if (type != kTagRec)
		return fatal("Expected 'rec ' LIST");
	if (depth >= kMaxListDepth) {
		warning("AVI lists nested too deeply");
		skipChunk(size);
		return true;
	}
	while ((int64)_fileStream->pos() < (int64)start + (int32)size && !_fileStream->eos()) {
		Surface *inner;
		if (!getNextFrame(inner, depth + 1))
			return false;
		if (inner)
			surface = inner;
	}
	return true;
}

void AviDecoder::queueSoundChunk() {
	const uint32 size = _fileStream->readUint32LE();
	// A channel that was stopped from outside has deleted the queue.
	if (_audioStream && !_mixer->isSoundHandleActive(*_audioHandle))
		_audioStream = nullptr;
	if (!_audioStream || size == 0 || (int64)size > bytesLeft()) {
		skipChunk(size);
		return;
	}
	byte *buffer = (byte *)malloc(size);
	if (!buffer)
		error("AVI: cannot allocate %u bytes of sound", size);
	_fileStream->read(buffer, size);
	_audioStream->queueBuffer(buffer, size, DisposeAfterUse::YES, _audioFlags);
	_fileStream->skip(size & 1);
}

bool AviDecoder::decodeVideoChunk(Surface *&surface) {
	++_curFrame;
	const uint32 size = _fileStream->readUint32LE();
	if (size == 0)
		return true;
	if (!_codec) {
		skipChunk(size);
		return true;
	}
	if (_bitmapHeader.bitCount != 8 && _fatalSink) {
		if (_videoHeader.streamHandler == kTagRLE)
			return fatal("Unhandled %d bit Microsoft RLE encoding", (uint16)_bitmapHeader.bitCount);
		return fatal("Unhandled MS Video-1 16bpp encoding");
	}
	// A chunk that runs past the end of the file is decoded from what the file holds.
	const int64 left = bytesLeft();
	uint32 length = (int64)size > left ? (uint32)left : size;
	const byte *data = readChunk(length);
	surface = _codec->decodeFrame(data, length);
	_fileStream->skip(size & 1);
	return true;
}

const byte *AviDecoder::readChunk(uint32 &size) {
	if (size == 0)
		return nullptr;
	// A file held in memory is decoded where it lies.
	if (const byte *inPlace = _fileStream->peek(size)) {
		_fileStream->skip(size);
		return inPlace;
	}
	if (size > _chunkSize) {
		free(_chunk);
		_chunk = (byte *)malloc(size);
		if (!_chunk)
			error("AVI: cannot allocate a frame of %u bytes", size);
		_chunkSize = size;
	}
	size = _fileStream->read(_chunk, size);
	return _chunk;
}

void AviDecoder::readPaletteChange() {
	_fileStream->readUint32LE();
	const uint32 first = _fileStream->readByte();
	uint32 count = _fileStream->readByte();
	if (count == 0)
		count = 256;
	_fileStream->readUint16LE();
	for (uint32 i = first; i < first + count; ++i) {
		// An entry cut short by the end of the file is black; those past the last one of the palette are
		// read and dropped.
		byte entry[4];
		Common::readRecord(*_fileStream, entry);
		if (i < 256)
			memcpy(_palette + i * 3, entry, 3);
	}
	setPalette(_palette);
}

bool AviDecoder::decodeNextFrame() {
	if (!_fileStream || _broken)
		return false;
	if (_curFrame == 0)
		_startTime = g_system->getMillis();
	const uint32 before = _curFrame;
	// Up to the next video chunk; its codec draws into the frame buffer.
	Surface *surface = nullptr;
	while (!surface && _curFrame < _frameCount && !_fileStream->eos()) {
		if (!getNextFrame(surface, 0)) {
			closeFile();
			return false;
		}
	}
	if (_curFrame == before) {
		warning("No video frame found");
		++_curFrame;
	}
	return _curFrame < _frameCount;
}

void AviDecoder::closeFile() {
	if (!dropStream())
		return;
	free(_frameBuffer);
	_frameBuffer = nullptr;
	if (_audioStream)
		_mixer->stopHandle(*_audioHandle);
	_audioStream = nullptr;
	_headerDone = false;
	delete _codec;
	_codec = nullptr;
	free(_chunk);
	_chunk = nullptr;
	_chunkSize = 0;
	clearHeaders();
}

} // End of namespace Graphics
