// RJP1 loading, sequence and pattern reading, and the per-tick envelope, waveform and period work. Every
// position read from the files is checked against the block it points into.
#include "audio/amiga/rjp1.h"

#include <stdlib.h>
#include <string.h>

#include "core/debug.h"
#include "core/endian.h"
#include "core/stream.h"
#include "core/textconsole.h"
#include "core/util.h"

namespace Audio {

// Plays an RJP1 song, or one of its patterns as a sound effect, on the four Paula channels. load()
// copies the song blocks and the instruments data into memory and has to succeed before
// startSong() or startPattern() sets channels going. On each tick interrupt() takes every active
// channel through the same steps: start the sample of a note already read, read new pattern events
// when they are due, then work out volume and period. Positions are kept as offsets into the
// loaded data, with kNone for no position.
const int16 Rjp1::_periodsTable[] = {453, 480, 508, 538, 570, 604, 640, 678, 720, 762, 808, 856,
                                     226, 240, 254, 269, 285, 302, 320, 339, 360, 381, 404, 428,
                                     113, 120, 127, 135, 143, 151, 160, 170, 180, 190, 202, 214};

const int Rjp1::_periodsCount = 36;

namespace {

// The order of the blocks in the song data; load() fills _blocks by index, so these must not be
// rearranged.
enum {
	kBlockInstruments,
	kBlockEnvelopes,
	kBlockSubsongs,
	kBlockSequenceOffsets,
	kBlockPatternOffsets,
	kBlockSequences,
	kBlockPatterns
};

const uint32 kTagRjp1 = 0x524A5031; // "RJP1"
const uint32 kTagSmod = 0x534D4F44; // "SMOD"

// Pattern bytes and sequence entries one event may read before its channel is taken for stuck.
const int kMaxStepsPerEvent = 4096;

uint32 bytesLeft(Common::SeekableReadStream &stream) {
	const int32 left = stream.size() - stream.pos();
	return left > 0 ? (uint32)left : 0;
}

} // End of anonymous namespace

Rjp1::Rjp1(int rate, bool stereo)
    : Paula(stereo, rate, rate / 50), _instrumentData(nullptr), _instrumentSize(0), _activeChannels(0),
      _currentChannel(0), _subsongsCount(0), _instrumentsCount(0) {
	memset(_blocks, 0, sizeof(_blocks));
	memset(_channels, 0, sizeof(_channels));
	for (int i = 0; i < 4; ++i) {
		Rjp1Channel &c = _channels[i];
		// Offset 0 is a valid position, so the zeroes from memset() do not do for these fields.
		c.waveData = c.periodModData = c.volumeModData = c.envelope = kNone;
		c.instrumentRecord = c.sequenceData = c.patternData = c.sampleData = kNone;
	}
}

Rjp1::~Rjp1() {
	unload();
}

// Returns these members to their constructed state. Works after a load() that failed halfway, as
// the blocks not reached are null and free() ignores null. The Paula channels point into the
// instruments data, so mixing must be over by then.
void Rjp1::unload() {
	for (int i = 0; i < NUM_BLOCKS; ++i)
		free(_blocks[i].data);
	free(_instrumentData);
	memset(_blocks, 0, sizeof(_blocks));
	_instrumentData = nullptr;
	_instrumentSize = 0;
	_activeChannels = 0;
	_currentChannel = 0;
	_subsongsCount = 0;
	_instrumentsCount = 0;
	memset(_channels, 0, sizeof(_channels));
	for (int i = 0; i < 4; ++i) {
		Rjp1Channel &c = _channels[i];
		c.waveData = c.periodModData = c.volumeModData = c.envelope = kNone;
		c.instrumentRecord = c.sequenceData = c.patternData = c.sampleData = kNone;
	}
}

// Song data holds two tags and then the blocks, each behind its big-endian 32-bit size;
// instruments data holds one tag and then everything else. After a failure the blocks read so far
// stay allocated until unload().
bool Rjp1::load(Common::SeekableReadStream *songData, Common::SeekableReadStream *instrumentsData) {
	if (!songData || !instrumentsData)
		return false;
	if (songData->readUint32BE() != kTagRjp1 || songData->readUint32BE() != kTagSmod) {
		warning("Rjp1: no RJP1 SMOD signature in the song data");
		return false;
	}
	for (int i = 0; i < NUM_BLOCKS; ++i) {
		const uint32 size = songData->readUint32BE();
		if (songData->eos() || size > bytesLeft(*songData)) {
			warning("Rjp1: song block %d of %u bytes is larger than the file", i, size);
			return false;
		}
		_blocks[i].data = (byte *)malloc(size ? size : 1);
		if (!_blocks[i].data) {
			warning("Rjp1: not enough memory for song block %d", i);
			return false;
		}
		// The bytes really read become the size, so a short read also narrows the later range
		// checks.
		_blocks[i].size = songData->read(_blocks[i].data, size);
	}
	_instrumentsCount = (int)(_blocks[kBlockInstruments].size / 32);
	_subsongsCount = (int)(_blocks[kBlockSubsongs].size / 4);

	if (instrumentsData->readUint32BE() != kTagRjp1) {
		warning("Rjp1: no RJP1 signature in the instruments data");
		return false;
	}
	// The tag is not copied, so wave and modulation offsets count from the byte after it.
	const uint32 size = bytesLeft(*instrumentsData);
	_instrumentData = (byte *)malloc(size ? size : 1);
	if (!_instrumentData) {
		warning("Rjp1: not enough memory for the instruments data");
		return false;
	}
	_instrumentSize = instrumentsData->read(_instrumentData, size);

	debug(5, "Rjp1::load() _instrumentsCount = %d _subsongsCount = %d", _instrumentsCount, _subsongsCount);
	return true;
}

int Rjp1::blockByte(int block, int32 p) const {
	if (p < 0 || (uint32)p >= _blocks[block].size)
		return -1;
	return _blocks[block].data[p];
}

// Looks up entry num in a table of big-endian 32-bit offsets; entry 3 lies at byte 12. A negative
// num, such as a failed blockByte(), gives kNone.
int32 Rjp1::blockStart(int offsetsBlock, int dataBlock, int num) const {
	const Block &offsets = _blocks[offsetsBlock];
	if (num < 0 || (uint32)num >= offsets.size / 4)
		return kNone;
	const uint32 off = READ_BE_UINT32(offsets.data + num * 4);
	return off < _blocks[dataBlock].size ? (int32)off : kNone;
}

int32 Rjp1::sequenceStart(int num) const {
	return blockStart(kBlockSequenceOffsets, kBlockSequences, num);
}

int32 Rjp1::patternStart(int num) const {
	return blockStart(kBlockPatternOffsets, kBlockPatterns, num);
}

void Rjp1::startSong(int num) {
	if (num == 0 || num >= _subsongsCount) {
		warning("Invalid subsong number %d, defaulting to 1", num);
		num = 1;
	}
	const uint32 entry = (uint32)(num & 63) * 4;
	if (entry + 4 <= _blocks[kBlockSubsongs].size) {
		const byte *p = _blocks[kBlockSubsongs].data + entry;
		for (int i = 0; i < 4; ++i)
			if (p[i] != 0)
				startSequence((byte)i, p[i]);
	}
	startPaula();
}

void Rjp1::startSequence(byte channel, byte sequence) {
	Rjp1Channel *ch = &_channels[channel];
	_activeChannels |= 1 << channel;
	if (sequence == 0) {
		ch->active = false;
		clearVoice(channel);
		return;
	}
	const int32 seq = sequenceStart(sequence);
	const int first = blockByte(kBlockSequences, seq);
	const int32 pattern = first >= 0 ? patternStart(first) : kNone;
	if (pattern == kNone) {
		ch->active = false;
		ch->patternData = kNone;
		_activeChannels &= ~(1 << channel);
		return;
	}
	// The first pattern is already taken, so reading goes on at the entry after it.
	ch->sequenceData = seq + 1;
	ch->patternData = pattern;
	ch->speed = 6;
	// Counters of 1 run out on the first tick, which then reads the pattern at once.
	ch->speedCounter = 1;
	ch->durationCounter = 1;
	ch->active = true;
}

void Rjp1::startPattern(int channel, int pattern) {
	Rjp1Channel *ch = &_channels[channel];
	_activeChannels |= 1 << channel;
	ch->patternData = patternStart(pattern);
	ch->speed = 6;
	ch->speedCounter = 1;
	ch->durationCounter = 1;
	ch->active = ch->patternData != kNone;
	ch->effect = true;
	startPaula();
	// A pattern that does not exist is an effect that has already ended.
	if (!ch->active) {
		_activeChannels &= ~(1 << channel);
		stopPaula();
	}
}

void Rjp1::interrupt() {
	for (int i = 0; i < 4; ++i) {
		_currentChannel = (byte)i;
		playChannel(&_channels[i]);
	}
}

void Rjp1::playChannel(Rjp1Channel *channel) {
	if (!channel->active)
		return;
	// Comes before the pattern is read, so a note read in this tick starts its sample in the next.
	turnOnChannel(channel);
	if (channel->patternData != kNone)
		playSongSequence(channel);
	modulateVolume(channel);
	modulatePeriod(channel);
}

void Rjp1::turnOnChannel(Rjp1Channel *channel) {
	if (!channel->newNote)
		return;
	channel->newNote = false;
	setupPaulaChannel(channelNumber(channel), channel->sampleData, channel->sampleStart, channel->sampleEnd,
	                  channel->repeatStart, channel->repeatLength);
}

// offset, len, repeatPos and repeatLen count 16-bit words from waveData. len is the end position,
// not the length from offset: 10 and 100 play bytes 20 to 199.
void Rjp1::setupPaulaChannel(byte channel, int32 waveData, uint16 offset, uint16 len, uint16 repeatPos,
                             uint16 repeatLen) {
	if (waveData == kNone || (uint32)waveData >= _instrumentSize)
		return;
	// The one-shot part and the loop stay inside the instruments data.
	const uint32 avail = _instrumentSize - (uint32)waveData;
	uint32 end = (uint32)len * 2, repeatStart = (uint32)repeatPos * 2, repeatLength = (uint32)repeatLen * 2;
	if (end > avail)
		end = avail;
	if (repeatStart > avail)
		repeatStart = avail;
	if (repeatLength > avail - repeatStart)
		repeatLength = avail - repeatStart;
	const int8 *data = (const int8 *)_instrumentData + waveData;
	setChannelData(channel, data, data + repeatStart, end, repeatLength, (int32)offset * 2);
}

void Rjp1::turnOffChannel(Rjp1Channel *channel) {
	stopPaulaChannel(channelNumber(channel));
}

void Rjp1::stopPaulaChannel(byte channel) {
	clearVoice(channel);
}

// A nonzero byte is a pattern number. A zero introduces a jump: the next byte is 0 for the end,
// has its top bit set when the byte after it names another sequence, or else gives the bytes to go
// back, counted from itself. With the zero at 20 and a 5 at 21, reading goes on at 16. The step
// limit ends jumps that form a loop without a pattern.
int32 Rjp1::nextPatternOfSequence(Rjp1Channel *channel) {
	for (int steps = 0; steps < kMaxStepsPerEvent; ++steps) {
		const int b = blockByte(kBlockSequences, channel->sequenceData);
		if (b < 0)
			return kNone;
		if (b != 0) {
			++channel->sequenceData;
			return patternStart(b);
		}
		const int32 after = channel->sequenceData + 1;
		const int what = blockByte(kBlockSequences, after);
		if (what <= 0)
			return kNone;
		if (what & 0x80) {
			channel->sequenceData = sequenceStart(blockByte(kBlockSequences, after + 1));
			if (channel->sequenceData == kNone)
				return kNone;
		} else {
			channel->sequenceData = after - what;
		}
	}
	return kNone;
}

// Runs the code chosen by the low three bits, moving p past its arguments. True means the event
// goes on with the next code, false that it ends without a note. A speed, duration or volume past
// the block becomes 255; the next code read then fails and stops the channel.
bool Rjp1::executeSongSequenceOp(Rjp1Channel *channel, byte code, int32 &p) {
	switch (code & 7) {
		case 0: {
			channel->duration = 1;
			p = nextPatternOfSequence(channel);
			if (p == kNone) {
				channel->active = false;
				_activeChannels &= ~(1 << channelNumber(channel));
				turnOffChannel(channel);
				return false;
			}
			return true;
		}
		case 1:
			setRelease(channel);
			return false;
		case 2:
			channel->speed = (byte)blockByte(kBlockPatterns, p++);
			return true;
		case 3:
			channel->duration = (byte)blockByte(kBlockPatterns, p++);
			return true;
		case 4: {
			const int n = blockByte(kBlockPatterns, p++);
			if (n > 0)
				setupInstrument(channel, (byte)n);
			return true;
		}
		case 5:
			channel->volumeScale = (byte)blockByte(kBlockPatterns, p++);
			return true;
		case 6: {
			channel->portamentoSteps = (byte)blockByte(kBlockPatterns, p++);
			uint32 inc = 0;
			for (int i = 0; i < 4; ++i)
				inc = (inc << 8) | (byte)blockByte(kBlockPatterns, p++);
			channel->portamentoIncrement = (int32)inc;
			channel->portamentoTotal = 0;
			return true;
		}
		default:
			return false;
	}
}

bool Rjp1::executeSfxSequenceOp(Rjp1Channel *channel, byte code, int32 &p) {
	switch (code & 7) {
		case 0:
			_activeChannels &= ~(1 << channelNumber(channel));
			stopPaula();
			return false;
		case 5:
		case 6:
			return true;
		default:
			return executeSongSequenceOp(channel, code, p);
	}
}

// An event lasts speed * duration ticks, as the duration counter falls once each time the speed
// counter runs out: speed 6 and duration 4 give 24 ticks.
void Rjp1::playSongSequence(Rjp1Channel *channel) {
	if (--channel->speedCounter != 0)
		return;
	if (--channel->durationCounter == 0) {
		int32 p = channel->patternData;
		bool done = false;
		for (int steps = 0; !done; ++steps) {
			const int code = blockByte(kBlockPatterns, p);
			if (code < 0 || steps >= kMaxStepsPerEvent) {
				// A pattern that runs off its block or never reaches a note stops the channel.
				p = kNone;
				channel->active = false;
				_activeChannels &= ~(1 << channelNumber(channel));
				turnOffChannel(channel);
				if (channel->effect)
					stopPaula();
				break;
			}
			++p;
			if (code & 0x80) {
				const bool more = channel->effect ? executeSfxSequenceOp(channel, (byte)code, p)
				                                  : executeSongSequenceOp(channel, (byte)code, p);
				done = !more || p == kNone;
			} else {
				// Bit 0 is dropped: byte 24 is note 12, period 226. A note past the table changes
				// nothing but still ends the event.
				const int note = code >> 1;
				if (note < _periodsCount)
					setupNote(channel, _periodsTable[note]);
				done = true;
			}
		}
		channel->patternData = p;
		channel->durationCounter = channel->duration;
	}
	channel->speedCounter = channel->speed;
}

void Rjp1::setupInstrument(Rjp1Channel *channel, byte num) {
	// Choosing the same instrument again keeps its modulation positions and a volume scale set by
	// a code.
	if (channel->currentInstrument == num)
		return;
	channel->currentInstrument = num;
	const Block &ins = _blocks[kBlockInstruments];
	if ((uint32)num * 32 + 32 > ins.size) {
		channel->instrumentRecord = kNone;
		return;
	}
	const byte *rec = ins.data + num * 32;
	channel->instrumentRecord = num * 32;
	channel->repeatStart = READ_BE_UINT16(rec + 20);
	channel->repeatLength = READ_BE_UINT16(rec + 22);
	channel->volumeScale = READ_BE_UINT16(rec + 14);
	channel->periodModStart = READ_BE_UINT16(rec + 24);
	// The ends become bytes here; the starts stay in words and are doubled when the index wraps.
	channel->periodModEnd = (uint32)READ_BE_UINT16(rec + 26) * 2;
	channel->volumeModStart = READ_BE_UINT16(rec + 28);
	channel->volumeModEnd = (uint32)READ_BE_UINT16(rec + 30) * 2;
	channel->periodModIndex = 0;
	channel->volumeModIndex = 0;
	const uint32 wave = READ_BE_UINT32(rec);
	channel->waveData = wave < _instrumentSize ? (int32)wave : kNone;
	// A zero offset means the instrument has no such modulation.
	const uint32 periodMod = READ_BE_UINT32(rec + 4);
	const uint32 volumeMod = READ_BE_UINT32(rec + 8);
	channel->periodModData = (periodMod != 0 && periodMod < _instrumentSize) ? (int32)periodMod : kNone;
	channel->volumeModData = (volumeMod != 0 && volumeMod < _instrumentSize) ? (int32)volumeMod : kNone;
}

void Rjp1::setupNote(Rjp1Channel *channel, int16 period) {
	if (channel->instrumentRecord == kNone)
		return;
	const byte *rec = _blocks[kBlockInstruments].data + channel->instrumentRecord;
	const uint32 env = READ_BE_UINT16(rec + 12);
	// All six envelope bytes are checked here, so setRelease() and setDecay() can read them
	// unchecked. An envelope outside the block drops the note and leaves the old one sounding.
	if (env + 6 > _blocks[kBlockEnvelopes].size)
		return;
	channel->basePeriod = channel->currentPeriod = period;
	channel->portamentoTotal = 0;
	channel->envelope = (int32)env;
	// Bytes 0 and 1 are the first and the attack level, 2 the attack length, 3 and 4 the decay
	// level and length, 5 the release length.
	const byte *e = _blocks[kBlockEnvelopes].data + env;
	channel->envelopeTarget = (int8)e[1];
	channel->envelopeDelta = (int8)(e[1] - e[0]);
	channel->envelopeCounter = channel->envelopeLength = (int8)e[2];
	channel->envelopeMode = 4;
	channel->sampleData = channel->waveData;
	channel->sampleStart = READ_BE_UINT16(rec + 16);
	channel->sampleEnd = READ_BE_UINT16(rec + 18);
	channel->newNote = true;
}

// Fades from the present level to 0: level 40 with length 4 gives 40, 30, 20, 10, 0. Without an
// envelope no note has been set up, so there is nothing to fade.
void Rjp1::setRelease(Rjp1Channel *channel) {
	if (channel->envelope == kNone)
		return;
	const byte *e = _blocks[kBlockEnvelopes].data + channel->envelope;
	channel->envelopeTarget = 0;
	channel->envelopeDelta = (int8)-channel->envelopeVolume;
	channel->envelopeCounter = channel->envelopeLength = (int8)e[5];
	channel->envelopeMode = -1;
}

void Rjp1::setDecay(Rjp1Channel *channel) {
	const byte *e = _blocks[kBlockEnvelopes].data + channel->envelope;
	channel->envelopeTarget = (int8)e[3];
	channel->envelopeDelta = (int8)(e[3] - e[1]);
	channel->envelopeCounter = channel->envelopeLength = (int8)e[4];
	channel->envelopeMode = 2;
}

void Rjp1::setSustain(Rjp1Channel *channel) {
	channel->envelopeMode = 0;
}

void Rjp1::modulateVolume(Rjp1Channel *channel) {
	modulateVolumeEnvelope(channel);
	modulateVolumeWaveform(channel);
	setVolume(channel);
}

// Computes the level as target minus the rest of the way: from 0 to 64 with length 4,
// envelopeVolume goes 0, 16, 32, 48, 64. The stages run from 4 (attack) to 2 (decay) to 0 (hold);
// release is -1 and ends in 0 too.
void Rjp1::modulateVolumeEnvelope(Rjp1Channel *channel) {
	if (channel->envelopeMode == 0) {
		channel->volume = channel->envelopeVolume;
		return;
	}
	int d = channel->envelopeDelta;
	if (d != 0) {
		// Lands on the target and avoids a division by 0.
		if (channel->envelopeCounter == 0 || channel->envelopeLength == 0)
			d = 0;
		else
			d = (int16)(d * channel->envelopeCounter) / channel->envelopeLength;
	}
	channel->envelopeVolume = (int8)(channel->envelopeTarget - d);
	--channel->envelopeCounter;
	if (channel->envelopeCounter == -1) {
		switch (channel->envelopeMode) {
			case 4:
				if (channel->envelope != kNone)
					setDecay(channel);
				else
					setSustain(channel);
				break;
			case 2:
			case -1:
				setSustain(channel);
				break;
			default:
				break;
		}
	} else {
		channel->volume = channel->envelopeVolume;
	}
}

// Signed bytes change the volume in 128ths: -64 turns 40 into 20.
void Rjp1::modulateVolumeWaveform(Rjp1Channel *channel) {
	if (channel->volumeModData == kNone)
		return;
	const uint32 at = (uint32)channel->volumeModData + channel->volumeModIndex;
	if (channel->volumeModIndex < channel->volumeModEnd && at < _instrumentSize)
		channel->volume = (int16)(channel->volume + (int8)_instrumentData[at] * channel->volume / 128);
	if (++channel->volumeModIndex >= channel->volumeModEnd)
		channel->volumeModIndex = (uint32)channel->volumeModStart * 2;
}

void Rjp1::setVolume(Rjp1Channel *channel) {
	// A scale of 64 leaves the volume as it is, 32 halves it. Clipped afterwards, as modulation
	// can take it past Paula's 64.
	int volume = channel->volume * channel->volumeScale / 64;
	channel->volume = (int16)CLIP(volume, 0, 64);
	setChannelVolume(channelNumber(channel), (byte)channel->volume);
}

void Rjp1::modulatePeriod(Rjp1Channel *channel) {
	if (channel->periodModData != kNone) {
		const uint32 at = (uint32)channel->periodModData + channel->periodModIndex;
		if (channel->periodModIndex < channel->periodModEnd && at < _instrumentSize) {
			int t = (int8)_instrumentData[at] * channel->basePeriod / 128;
			// A positive byte lowers the period, by half as much as a negative one raises it: at
			// base 320, 127 gives 162 and -128 gives 640, about an octave each way.
			t = -t;
			if (t < 0)
				t /= 2;
			channel->currentPeriod = (int16)(channel->basePeriod + t);
		}
		if (++channel->periodModIndex >= channel->periodModEnd)
			channel->periodModIndex = (uint32)channel->periodModStart * 2;
	}
	if (channel->portamentoSteps != 0) {
		// Unsigned, so that a sum past the int32 range wraps instead of being undefined. Once the
		// steps are used up the total stays, holding the period reached.
		channel->portamentoTotal =
		    (int32)((uint32)channel->portamentoTotal + (uint32)channel->portamentoIncrement);
		--channel->portamentoSteps;
	}
	setChannelPeriod(channelNumber(channel),
	                 (int16)(channel->currentPeriod + (int16)(channel->portamentoTotal & 0xFFFF)));
}

AudioStream *makeRjp1Stream(Common::SeekableReadStream *songData, Common::SeekableReadStream *instrumentsData,
                            int num, int rate, bool stereo) {
	Rjp1 *player = new Rjp1(rate, stereo);
	if (!player->load(songData, instrumentsData)) {
		delete player;
		return nullptr;
	}
	// A negative number plays pattern -num as an effect on the last channel.
	if (num < 0)
		player->startPattern(3, -num);
	else
		player->startSong(num);
	return player;
}

} // End of namespace Audio
