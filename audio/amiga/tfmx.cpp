// TFMX resources: reading the mdat and sample files, installing, sharing and releasing them, and the
// bounded accessors through which the player reads every record.
#include "audio/amiga/tfmx.h"

#include <stdlib.h>
#include <string.h>

#include "core/endian-fields.h"
#include "core/stream.h"
#include "core/textconsole.h"

namespace Audio {

namespace {

// The array has no terminating zero, so sizeof(kTag) is exactly the ten bytes that loadMdatFile
// compares.
const char kTag[10] = {'T', 'F', 'M', 'X', '-', 'S', 'O', 'N', 'G', ' '};

// Stand-ins for records the data does not hold: a trackstep that stops the song, a pattern step that
// stops its track, a macro step that stops its macro, and a sound effect that never starts.
const byte kStopTrackstep[16] = {0xEF, 0xFE, 0, 0};
// 0xF4 leaves the track idle without reporting the pattern as ended, so the song does not move on
// to the next trackstep.
const byte kStopPatternStep[4] = {0xF4, 0, 0, 0};
const byte kStopMacroStep[4] = {0x07, 0, 0, 0};
const byte kEmptySfx[8] = {0};

// The start of an mdat file: tag, flags, the song text, the song table and the file offsets of the
// trackstep, pattern and macro tables (trackstep offset 0 in files of the old, fixed layout).
struct MdatHeader {
	char tag[10];
	Common::BE16 flags;
	char text[244];
	Common::BE16 songStart[Tfmx::kNumSongs];
	Common::BE16 songEnd[Tfmx::kNumSongs];
	Common::BE16 songTempo[Tfmx::kNumSongs];
	byte reserved[16];
	Common::BE32 trackstepOffset;
	Common::BE32 patternTableOffset;
	Common::BE32 macroTableOffset;
};
// The header is read straight into the struct, so padding would shift the fields: 10 + 2 + 244
// text bytes, 3 * 64 for the song table, 16 reserved and 3 * 4 for the offsets make 476.
static_assert(sizeof(MdatHeader) == 476, "TFMX header size");

} // End of anonymous namespace

// With no buffer and a fileSize of 0, boundaryCheck refuses every offset until readMdatData has
// filled both in.
Tfmx::MdatResource::MdatResource()
    : buffer(nullptr), dataStart(0), fileSize(0), headerFlags(0), trackstepOffset(0), sfxTableOffset(0) {
	memset(songs, 0, sizeof(songs));
	memset(patternOffsets, 0, sizeof(patternOffsets));
	memset(macroOffsets, 0, sizeof(macroOffsets));
}

Tfmx::MdatResource::~MdatResource() {
	free(buffer);
}

bool Tfmx::MdatResource::boundaryCheck(uint32 offset, uint32 size) const {
	// Subtracting after offset <= fileSize is known cannot wrap, while offset + size could. With
	// fileSize 0x1000 and offset 0xFFE, 2 bytes remain, so a size of 4 is refused.
	return buffer && offset >= dataStart && offset <= fileSize && size <= fileSize - offset;
}

Tfmx::Tfmx(int rate, bool stereo)
    : Paula(stereo, rate, 0), _resource(nullptr), _ownsResources(false), _trackFirst(0), _trackLast(0),
      _trackPos(0), _trackLoopCount(-1), _song(-1), _stepCountdown(0), _ticksPerStep(6), _masterVolume(64),
      _fadeSkip(0), _fadeCount(0), _fadeEndVolume(0), _fadeDelta(0), _tickCount(0), _signals(nullptr),
      _signalCount(0), _stopWithLastPattern(false), _songPositionWarned(false), _patternStepBudget(0) {
	_samples.data = nullptr;
	_samples.length = 0;
	memset(_channels, 0, sizeof(_channels));
	memset(_patterns, 0, sizeof(_patterns));
	memset(_paulaSamples, 0, sizeof(_paulaSamples));
	for (int i = 0; i < kNumChannels; ++i)
		_channels[i].paulaChannel = (byte)i;
	stopSongImpl(true);
	setTimerBaseValue(kPalCiaClock);
	setInterruptFreqUnscaled(11822);
}

Tfmx::~Tfmx() {
	freeResourceDataImpl();
}

Tfmx::MdatResource *Tfmx::loadMdatFile(Common::SeekableReadStream &musicData) {
	const int32 size = musicData.size();
	MdatHeader header;
	memset(&header, 0, sizeof(header));
	// A file of 511 bytes or less is not read at all: headerBytes stays 0 and the tag test rejects
	// it. The read starts at the stream's current position, but the later seeks are absolute, so
	// the stream must be handed over at its start.
	const uint32 headerBytes = size > 511 ? musicData.read(&header, sizeof(header)) : 0;
	if (headerBytes < sizeof(header.tag) || memcmp(header.tag, kTag, sizeof(kTag)) != 0) {
		warning("Tfmx: File is not a Tfmx Module");
		return nullptr;
	}
	if (headerBytes != sizeof(header) || musicData.err()) {
		warning("Tfmx: Encountered IO-Error");
		return nullptr;
	}

	MdatResource *resource = new MdatResource();
	resource->headerFlags = header.flags;
	for (int i = 0; i < kNumSongs; ++i) {
		resource->songs[i].startPos = header.songStart[i];
		resource->songs[i].endPos = header.songEnd[i];
		resource->songs[i].tempo = header.songTempo[i];
	}
	// Files of the old layout have their tables at fixed offsets.
	const bool hasOffsets = header.trackstepOffset != 0;
	// In the fixed layout the tables adjoin: 128 pattern offsets of 4 bytes fill 0x400 to 0x5FF,
	// 128 macro offsets fill 0x600 to 0x7FF, and the tracksteps follow at 0x800.
	resource->trackstepOffset = hasOffsets ? (uint32)header.trackstepOffset : 0x800;
	const uint32 patternTable = hasOffsets ? (uint32)header.patternTableOffset : 0x400;
	const uint32 macroTable = hasOffsets ? (uint32)header.macroTableOffset : 0x600;
	const uint32 dataStart = hasOffsets ? 0x200 : 0x600;
	// This has to come before the sound effect table is located, because the old layout takes that
	// from the last pattern offset read here. On failure, delete also frees whatever buffer was
	// attached.
	if (!readOffsetTables(musicData, *resource, patternTable, macroTable) ||
	    !readMdatData(musicData, *resource, dataStart)) {
		delete resource;
		return nullptr;
	}
	// The old layout keeps the sound effects where the last pattern's offset points.
	resource->sfxTableOffset = hasOffsets ? 0x200 : resource->patternOffsets[kNumPatterns - 1];
	return resource;
}

bool Tfmx::readOffsetTables(Common::SeekableReadStream &musicData, MdatResource &resource,
                            uint32 patternTable, uint32 macroTable) {
	// Both tables must lie within the file.
	const uint32 size = (uint32)musicData.size();
	// The comparison with size comes before the cast, so a huge offset from the file cannot turn
	// into a negative seek position.
	bool tablesRead = patternTable <= size && musicData.seek((int32)patternTable);
	for (int i = 0; tablesRead && i < kNumPatterns; ++i)
		resource.patternOffsets[i] = musicData.readUint32BE();
	tablesRead = tablesRead && macroTable <= size && musicData.seek((int32)macroTable);
	for (int i = 0; tablesRead && i < kNumMacros; ++i)
		resource.macroOffsets[i] = musicData.readUint32BE();
	// The loops don't test single reads; a table that starts inside the file but runs off its end
	// shows up here as eos or err. The offsets themselves are stored unchecked, and the accessors
	// test them on each use.
	if (!tablesRead || musicData.err() || musicData.eos()) {
		warning("Tfmx: Encountered IO-Error");
		return false;
	}
	return true;
}

bool Tfmx::readMdatData(Common::SeekableReadStream &musicData, MdatResource &resource, uint32 dataStart) {
	const uint32 size = (uint32)musicData.size();
	// Keeps the subtraction below from wrapping to a huge size.
	if (dataStart > size) {
		warning("Tfmx: Encountered IO-Error");
		return false;
	}
	const uint32 dataSize = size - dataStart;
	// A file of exactly 0x200 bytes in the newer layout leaves dataSize 0. malloc(0) may return
	// null, which would be mistaken for a lack of memory.
	byte *buffer = (byte *)malloc(dataSize ? dataSize : 1);
	if (!buffer) {
		warning("Tfmx: Could not allocate Memory: %dKB", (int)(dataSize >> 10));
		return false;
	}
	if (!musicData.seek((int32)dataStart) || musicData.read(buffer, dataSize) != dataSize) {
		free(buffer);
		warning("Tfmx: Encountered IO-Error");
		return false;
	}
	// The fields are set only after a complete read, so a failed one leaves the resource without
	// data and its destructor with nothing to free.
	resource.buffer = buffer;
	resource.dataStart = dataStart;
	resource.fileSize = size;
	return true;
}

int8 *Tfmx::loadSampleFile(uint32 &sampleLen, Common::SeekableReadStream &sampleStream) {
	sampleLen = 0;
	const int32 size = sampleStream.size();
	// Refusing 3 bytes or less, negative sizes included, keeps the four-byte memset below inside
	// the allocation.
	if (size <= 3) {
		warning("Tfmx: Cant load Samplefile");
		return nullptr;
	}
	int8 *samples = (int8 *)malloc((size_t)size);
	if (!samples) {
		warning("Tfmx: Could not allocate Memory: %dKB", (int)(size >> 10));
		return nullptr;
	}
	if (sampleStream.read(samples, (uint32)size) != (uint32)size) {
		free(samples);
		warning("Tfmx: Encountered IO-Error");
		return nullptr;
	}
	// Position 0 is a stretch of silence that mutes a channel.
	memset(samples, 0, 4);
	sampleLen = (uint32)size;
	return samples;
}

bool Tfmx::load(Common::SeekableReadStream &musicData, Common::SeekableReadStream &sampleData,
                bool autoDelete) {
	MdatResource *resource = loadMdatFile(musicData);
	if (!resource)
		return false;
	uint32 length = 0;
	int8 *samples = loadSampleFile(length, sampleData);
	if (!samples) {
		// The resource is not installed yet, so it still belongs to this method.
		delete resource;
		return false;
	}
	setModuleData(resource, samples, length, autoDelete);
	return true;
}

void Tfmx::setModuleData(const MdatResource *resource, const int8 *sampleData, uint32 sampleLen,
                         bool autoDelete) {
	Common::StackLock lock(_mutex);
	// Playback stops first because the tracks hold offsets that mean nothing in another resource.
	// The old data is then freed before the new pointers are stored, so the arguments must not be
	// data this player already owns.
	stopSongImpl(true);
	freeResourceDataImpl();
	_resource = resource;
	_samples.data = sampleData;
	// A null sample pointer forces the length to 0, which makes hasResources false and doSong
	// return without starting.
	_samples.length = sampleData ? sampleLen : 0;
	_ownsResources = autoDelete;
}

void Tfmx::setModuleData(Tfmx &otherPlayer) {
	setModuleData(otherPlayer._resource, otherPlayer._samples.data, otherPlayer._samples.length, false);
}

bool Tfmx::hasResources() const {
	return _resource && _resource->fileSize != 0 && _samples.length != 0;
}

void Tfmx::freeResourceDataImpl() {
	// Paula's channels must not keep pointers into the data that goes.
	clearVoices();
	// These entries hold starts and lengths within the old sample data.
	memset(_paulaSamples, 0, sizeof(_paulaSamples));
	// A player that shares another's data only drops its pointers here. The samples come from
	// malloc, hence free, and are merely held as const.
	if (_ownsResources) {
		delete _resource;
		free(const_cast<int8 *>(_samples.data));
	}
	// Clearing the pointers and the ownership flag makes a repeated call harmless, such as the
	// destructor's after an earlier release.
	_resource = nullptr;
	_samples.data = nullptr;
	_samples.length = 0;
	_ownsResources = false;
}

const byte *Tfmx::getTrackPtr(uint16 position) const {
	if (!_resource)
		return kStopTrackstep;
	// A trackstep is 16 bytes, two for each of the 8 tracks: position 3 with a table at 0x800
	// gives 0x830. The sum is 64 bits wide because a table offset of 0xFFFFFFF0 and position 0x81
	// would wrap to 0x800 in 32 bits and could pass as a valid record.
	const uint64 offset = (uint64)_resource->trackstepOffset + 16u * position;
	if (offset > 0xFFFFFFFF || !_resource->boundaryCheck((uint32)offset, 16))
		return kStopTrackstep;
	return _resource->dataAt((uint32)offset);
}

const byte *Tfmx::getSfxPtr(uint16 index) const {
	if (!_resource)
		return kEmptySfx;
	// Records are 8 bytes, so index 5 with the table at 0x200 lies at 0x228; the wide sum guards
	// against wrapping as in getTrackPtr.
	const uint64 offset = (uint64)_resource->sfxTableOffset + 8u * index;
	if (offset > 0xFFFFFFFF || !_resource->boundaryCheck((uint32)offset, 8))
		return kEmptySfx;
	return _resource->dataAt((uint32)offset);
}

// Takes a file offset, not an index: patternRun adds 4 bytes per step already taken. A track that
// runs or jumps out of the data therefore meets the stop step and goes idle.
const byte *Tfmx::getPatternPtr(uint32 offset) const {
	return _resource && _resource->boundaryCheck(offset, 4) ? _resource->dataAt(offset) : kStopPatternStep;
}

// Macro steps are also 4 bytes, and each fetch is checked anew because a macro's start offset
// comes unchecked from the file's table.
const byte *Tfmx::getMacroPtr(uint32 offset) const {
	return _resource && _resource->boundaryCheck(offset, 4) ? _resource->dataAt(offset) : kStopMacroStep;
}

} // End of namespace Audio
