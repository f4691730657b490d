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
#include "files/archive.h"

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

// Bytes of 'strh' and video 'strf' data the reader interprets.
const uint32 kStreamHeaderSize = 56;
const uint32 kBitmapHeaderSize = 40;

// Lists nest a few levels in real files; deeper nesting is treated as damage.
const int kMaxListDepth = 8;
// Frames larger than this are refused rather than allocated.
const uint64 kMaxFramePixels = 4096 * 4096;

} // namespace

AviDecoder::AviDecoder(Audio::Mixer *mixer, Audio::Mixer::SoundType soundType)
    : _mixer(mixer), _indexSize(0), _headerDone(false), _codec(nullptr), _soundType(soundType),
      _audioHandle(new Audio::SoundHandle()), _audioStream(nullptr), _audioFlags(0) {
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
	const int64 left = (int64)_fileStream->size() - _fileStream->pos();
	if ((int64)padded > left) {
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
		_mainHeader.size = _fileStream->readUint32LE();
		_mainHeader.microSecondsPerFrame = _fileStream->readUint32LE();
		_mainHeader.maxBytesPerSecond = _fileStream->readUint32LE();
		_mainHeader.paddingGranularity = _fileStream->readUint32LE();
		_mainHeader.flags = _fileStream->readUint32LE();
		_mainHeader.totalFrames = _fileStream->readUint32LE();
		_mainHeader.initialFrames = _fileStream->readUint32LE();
		_mainHeader.streams = _fileStream->readUint32LE();
		_mainHeader.bufferSize = _fileStream->readUint32LE();
		_mainHeader.width = _fileStream->readUint32LE();
		_mainHeader.height = _fileStream->readUint32LE();
		// The 16 reserved bytes, and whatever a longer chunk holds beyond them.
		const uint32 rest = _mainHeader.size > 40 ? _mainHeader.size - 40 : 16;
		skipChunk(rest);
	} else if (tag == kTagStrh) {
		return handleStreamHeader();
	} else if (tag == kTagIdx1) {
		_indexSize = _fileStream->readUint32LE();
		const uint32 count = _indexSize / 16;
		const int64 left = (int64)_fileStream->size() - _fileStream->pos();
		if ((int64)count * 16 > left) {
			warning("AVI index of %u entries runs past the end of the file", count);
			skipChunk(_indexSize);
			return true;
		}
		debug(0, "%d Indices", count);
		_indexEntries.resize(count);
		for (uint32 i = 0; i < count; ++i) {
			AVIIndexEntry &e = _indexEntries[i];
			e.id = _fileStream->readUint32BE();
			e.flags = _fileStream->readUint32LE();
			e.offset = _fileStream->readUint32LE();
			e.size = _fileStream->readUint32LE();
			debug(0, "Index %d == Tag '%s', Offset = %d, Size = %d", i, Common::tag2string(e.id).c_str(),
			      e.offset, e.size);
		}
		skipChunk(_indexSize - count * 16);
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

bool AviDecoder::handleStreamHeader() {
	AVIStreamHeader sHeader;
	sHeader.size = _fileStream->readUint32LE();
	sHeader.streamType = _fileStream->readUint32BE();
	sHeader.streamHandler = _fileStream->readUint32BE();
	sHeader.flags = _fileStream->readUint32LE();
	sHeader.priority = _fileStream->readUint16LE();
	sHeader.language = _fileStream->readUint16LE();
	sHeader.initialFrames = _fileStream->readUint32LE();
	sHeader.scale = _fileStream->readUint32LE();
	sHeader.rate = _fileStream->readUint32LE();
	sHeader.start = _fileStream->readUint32LE();
	sHeader.length = _fileStream->readUint32LE();
	sHeader.bufferSize = _fileStream->readUint32LE();
	sHeader.quality = _fileStream->readUint32LE();
	sHeader.sampleSize = _fileStream->readUint32LE();
	sHeader.frame.left = (int16)_fileStream->readUint16LE();
	sHeader.frame.top = (int16)_fileStream->readUint16LE();
	sHeader.frame.right = (int16)_fileStream->readUint16LE();
	sHeader.frame.bottom = (int16)_fileStream->readUint16LE();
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
		_bitmapHeader.size = _fileStream->readUint32LE();
		_bitmapHeader.width = _fileStream->readUint32LE();
		_bitmapHeader.height = _fileStream->readUint32LE();
		_bitmapHeader.planes = _fileStream->readUint16LE();
		_bitmapHeader.bitCount = _fileStream->readUint16LE();
		_bitmapHeader.compression = _fileStream->readUint32BE();
		_bitmapHeader.sizeImage = _fileStream->readUint32LE();
		_bitmapHeader.xPelsPerMeter = _fileStream->readUint32LE();
		_bitmapHeader.yPelsPerMeter = _fileStream->readUint32LE();
		_bitmapHeader.clrUsed = _fileStream->readUint32LE();
		_bitmapHeader.clrImportant = _fileStream->readUint32LE();
		if (_bitmapHeader.bitCount == 8) {
			if (_bitmapHeader.clrUsed == 0)
				_bitmapHeader.clrUsed = 256;
			// Only the entries the chunk holds, and no more than the palette has.
			uint32 entries = _bitmapHeader.clrUsed;
			if (strfSize >= kBitmapHeaderSize && entries > (strfSize - kBitmapHeaderSize) / 4)
				entries = (strfSize - kBitmapHeaderSize) / 4;
			const int64 left = (int64)_fileStream->size() - _fileStream->pos();
			if ((int64)entries > left / 4)
				entries = (uint32)(left / 4);
			for (uint32 i = 0; i < entries; ++i) {
				const byte blue = _fileStream->readByte();
				const byte green = _fileStream->readByte();
				const byte red = _fileStream->readByte();
				_fileStream->readByte();
				if (i < 256) {
					_palette[i * 3] = red;
					_palette[i * 3 + 1] = green;
					_palette[i * 3 + 2] = blue;
				}
			}
			setPalette(_palette);
		}
	} else if (sHeader.streamType == kTagAuds) {
		_audioHeader = sHeader;
		_waveFormat.tag = _fileStream->readUint16LE();
		_waveFormat.channels = _fileStream->readUint16LE();
		_waveFormat.samplesPerSec = _fileStream->readUint32LE();
		_waveFormat.avgBytesPerSec = _fileStream->readUint32LE();
		_waveFormat.blockAlign = _fileStream->readUint16LE();
		_waveFormat.bitsPerSample = _fileStream->readUint16LE();
	}
	// What the chunk holds beyond the part read (a WAVEFORMATEX extension, unused palette entries).
	const int32 used = _fileStream->pos() - strfStart;
	if (!_fileStream->eos() && (uint32)used <= strfSize)
		skipChunk(strfSize - (uint32)used);
	return true;
}

Codec *AviDecoder::createCodec() {
	const uint32 handler = _videoHeader.streamHandler;
	const uint16 width = (uint16)_bitmapHeader.width, height = (uint16)_bitmapHeader.height;
	const byte bits = (byte)_bitmapHeader.bitCount;
	if (handler == kTagCRAM || handler == kTagWHAM || handler == kTagMsvc)
		return new MSVideo1Decoder(width, height, bits);
	if (handler == kTagRLE)
		return new MSRLEDecoder(width, height, bits);
	warning("Unknown/Unhandled compression format '%s'", Common::tag2string(handler).c_str());
	return nullptr;
}

Audio::QueuingAudioStream *AviDecoder::createAudioStream() {
	if (_waveFormat.tag == 0)
		return nullptr;
	if (_waveFormat.tag != 1) {
		warning("Unsupported AVI audio format %d", _waveFormat.tag);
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
	closeFile();
	if (!stream)
		return false;
	_fileStream = stream;
	_broken = false;
	_headerDone = false;
	_curFrame = 0;

	while (!_headerDone) {
		const uint32 tag = _fileStream->readUint32BE();
		if (_fileStream->eos()) {
			warning("AVI file ends before its header is complete");
			closeFile();
			return false;
		}
		if (!runHandle(tag, 0)) {
			closeFile();
			return false;
		}
	}

	// Between the header and the frames: 'JUNK', an 'INFO' list and the like, all skipped.
	for (;;) {
		const uint32 tag = _fileStream->readUint32BE();
		if (_fileStream->eos()) {
			warning("Expected 'movi' LIST");
			closeFile();
			return false;
		}
		if (tag == kTagLIST) {
			const uint32 size = _fileStream->readUint32LE();
			if (_fileStream->readUint32BE() == kTagMovi)
				break;
			skipChunk(size >= 4 ? size - 4 : 0);
		} else {
			skipChunk(_fileStream->readUint32LE());
		}
	}

	const uint64 pixels = (uint64)_mainHeader.width * _mainHeader.height;
	if (_mainHeader.width != _bitmapHeader.width || _mainHeader.height != _bitmapHeader.height ||
	    _mainHeader.width > 0xFFFF || _mainHeader.height > 0xFFFF || pixels > kMaxFramePixels) {
		warning("AVI frame size %ux%u does not match the video stream's %ux%u", _mainHeader.width,
		        _mainHeader.height, _bitmapHeader.width, _bitmapHeader.height);
		closeFile();
		return false;
	}
	_frameBuffer = (byte *)calloc(pixels ? pixels : 1, 1);
	if (!_frameBuffer)
		error("AVI: cannot allocate a %ux%u frame", _mainHeader.width, _mainHeader.height);

	_codec = createCodec();
	_audioStream = _mixer ? createAudioStream() : nullptr;
	if (_audioStream) {
		_mixer->playInputStream(_soundType, _audioHandle, _audioStream, -1, 255, 0, DisposeAfterUse::YES,
		                        false, false);
		// A refused stream has been deleted by the mixer.
		if (!_mixer->isSoundHandleActive(*_audioHandle))
			_audioStream = nullptr;
	}

	debug(0, "Frames = %d, Dimensions = %d x %d", _mainHeader.totalFrames, _mainHeader.width,
	      _mainHeader.height);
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

bool AviDecoder::getNextFrame(Surface *&surface, int depth) {
	surface = nullptr;
	const uint32 tag = _fileStream->readUint32BE();
	if (_fileStream->eos())
		return true;

	if (tag == kTagLIST) {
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

	const uint16 type = getStreamType(tag);
	if (type == kTypeAudio) {
		const uint32 size = _fileStream->readUint32LE();
		const int64 left = (int64)_fileStream->size() - _fileStream->pos();
		// A channel that was stopped from outside has deleted the queue.
		if (_audioStream && !_mixer->isSoundHandleActive(*_audioHandle))
			_audioStream = nullptr;
		if (!_audioStream || size == 0 || (int64)size > left) {
			skipChunk(size);
			return true;
		}
		byte *buffer = (byte *)malloc(size);
		if (!buffer)
			error("AVI: cannot allocate %u bytes of sound", size);
		_fileStream->read(buffer, size);
		_audioStream->queueBuffer(buffer, size, DisposeAfterUse::YES, _audioFlags);
		_fileStream->skip(size & 1);
	} else if (type == kTypeVideoDC || type == kTypeVideoID || type == kTypeVideoAM || type == kTypeVideo32) {
		++_curFrame;
		const uint32 size = _fileStream->readUint32LE();
		if (size == 0)
			return true;
		if (!_codec) {
			skipChunk(size);
			return true;
		}
		const int64 left = (int64)_fileStream->size() - _fileStream->pos();
		Common::SeekableReadStream *chunk = _fileStream->readStream((int64)size > left ? (uint32)left : size);
		if (!chunk)
			error("AVI: cannot allocate a frame of %u bytes", size);
		if (_bitmapHeader.bitCount != 8 && _fatalSink) {
			delete chunk;
			if (_videoHeader.streamHandler == kTagRLE)
				return fatal("Unhandled %d bit Microsoft RLE encoding", _bitmapHeader.bitCount);
			return fatal("Unhandled MS Video-1 16bpp encoding");
		}
		surface = _codec->decodeImage(chunk);
		delete chunk;
		_fileStream->skip(size & 1);
	} else if (type == kTypePalette) {
		_fileStream->readUint32LE();
		const uint32 first = _fileStream->readByte();
		uint32 count = _fileStream->readByte();
		if (count == 0)
			count = 256;
		_fileStream->readUint16LE();
		for (uint32 i = first; i < first + count; ++i) {
			// An entry cut short by the end of the file is black.
			byte entry[4];
			const uint32 got = _fileStream->read(entry, 4);
			memset(entry + got, 0, 4 - got);
			// Entries past the last one of the palette are read and dropped.
			if (i < 256)
				memcpy(_palette + i * 3, entry, 3);
		}
		setPalette(_palette);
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

bool AviDecoder::decodeNextFrame() {
	if (!_fileStream || _broken)
		return false;
	if (_curFrame == 0)
		_startTime = g_system->getMillis();
	const uint32 before = _curFrame;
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
	if (surface && surface->pixels)
		memcpy(_frameBuffer, surface->pixels, (size_t)_width * _height);
	return _curFrame < _frameCount;
}

void AviDecoder::closeFile() {
	if (!_fileStream)
		return;
	delete _fileStream;
	_fileStream = nullptr;
	free(_frameBuffer);
	_frameBuffer = nullptr;
	if (_audioStream)
		_mixer->stopHandle(*_audioHandle);
	_audioStream = nullptr;
	_headerDone = false;
	delete _codec;
	_codec = nullptr;
	clearHeaders();
}

} // End of namespace Graphics
