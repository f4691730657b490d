// MaxTrax voices: choosing a voice for a note, the sample octave, the attack, sustain and release
// envelope, pitch in 16.16 fixed-point base-2 logarithms with portamento and pitch bend, and the
// MIDI-style controllers. All integer arithmetic.
#include "audio/amiga/maxtrax.h"

#include "core/debug.h"
#include "core/util.h"

namespace Audio {

namespace {

// Entry i is 65536 * (2 ^ (i / 256) - 1), rounded; entry 256 (65536) is kept in 16 bits as 0, which the
// interpolation's 16-bit difference turns back into the right step.
const uint16 tablePow2[257] = {
    0,     178,   356,   535,   714,   893,   1073,  1254,  1435,  1617,  1799,  1981,  2164,  2348,  2532,
    2716,  2902,  3087,  3273,  3460,  3647,  3834,  4022,  4211,  4400,  4590,  4780,  4971,  5162,  5353,
    5546,  5738,  5932,  6125,  6320,  6514,  6710,  6906,  7102,  7299,  7496,  7694,  7893,  8092,  8292,
    8492,  8693,  8894,  9096,  9298,  9501,  9704,  9908,  10113, 10318, 10524, 10730, 10937, 11144, 11352,
    11560, 11769, 11979, 12189, 12400, 12611, 12823, 13036, 13249, 13462, 13676, 13891, 14106, 14322, 14539,
    14756, 14974, 15192, 15411, 15630, 15850, 16071, 16292, 16514, 16737, 16960, 17183, 17408, 17633, 17858,
    18084, 18311, 18538, 18766, 18995, 19224, 19454, 19684, 19915, 20147, 20379, 20612, 20846, 21080, 21315,
    21550, 21786, 22023, 22260, 22498, 22737, 22977, 23216, 23457, 23698, 23940, 24183, 24426, 24670, 24915,
    25160, 25406, 25652, 25900, 26148, 26396, 26645, 26895, 27146, 27397, 27649, 27902, 28155, 28409, 28664,
    28919, 29175, 29432, 29690, 29948, 30207, 30466, 30727, 30988, 31249, 31512, 31775, 32039, 32303, 32568,
    32834, 33101, 33369, 33637, 33906, 34175, 34446, 34717, 34988, 35261, 35534, 35808, 36083, 36359, 36635,
    36912, 37190, 37468, 37747, 38028, 38308, 38590, 38872, 39155, 39439, 39724, 40009, 40295, 40582, 40870,
    41158, 41448, 41738, 42029, 42320, 42613, 42906, 43200, 43495, 43790, 44087, 44384, 44682, 44981, 45280,
    45581, 45882, 46184, 46487, 46791, 47095, 47401, 47707, 48014, 48322, 48631, 48940, 49251, 49562, 49874,
    50187, 50500, 50815, 51131, 51447, 51764, 52082, 52401, 52721, 53041, 53363, 53685, 54008, 54333, 54658,
    54983, 55310, 55638, 55966, 56296, 56626, 56957, 57289, 57622, 57956, 58291, 58627, 58964, 59301, 59640,
    59979, 60319, 60661, 61003, 61346, 61690, 62035, 62381, 62727, 63075, 63424, 63774, 64124, 64476, 64828,
    65182, 0,
};

// 2 ^ (x / 65536), rounded.
uint32 pow2Fixed(int32 x) {
	// For a negative x this is 32768 or more, so it fails both range tests below and falls through
	// to the last return.
	const uint16 whole = (uint16)(x >> 16);
	const int index = (x >> 8) & 0xFF;
	const uint32 fraction = (uint32)(x & 0xFF);
	// The mantissa is 2 to the fractional part of x, scaled by 2^24. For x = 572791 the whole part
	// is 8, the index 189 and the fraction 119, so 43790 grows by 119/256 of the step 297 to about
	// 43928. Then 2^8 * (1 + 43928 / 65536) is 427.6, returned as 428.
	const uint32 mantissa = (1u << 24) + ((uint32)tablePow2[index] << 8) +
	                        fraction * (uint16)(tablePow2[index + 1] - tablePow2[index]);
	// The shift stops one bit short, so adding 1 before the final halving rounds to the nearest
	// integer.
	if (whole < 24)
		return ((mantissa >> (23 - whole)) + 1) >> 1;
	// The mantissa is below 2^25, so a left shift of at most 7 still fits in 32 bits.
	if (whole < 32)
		return mantissa << (whole - 24);
	if (x > 0)
		return 0xFFFFFFFF;
	return x >= -32768 ? 1 : 0;
}

// The logarithm of note's period (16384 / 3 a semitone) with tune in 1/288 octave, octave removed.
int32 precalcNote(byte note, int16 tune, byte octave) {
	// Higher notes have shorter periods, hence the subtraction. Note 60 with tune 0 gives 900471 -
	// 327680 = 572791, a period of 428. Each octave removed takes off 65536, which halves the
	// period.
	return 900471 - (note * 16384 + (tune * 2048) / 3) / 3 - octave * 65536;
}

// The volume change a tick that covers delta over time milliseconds.
int32 calcVolumeDelta(int32 delta, uint16 time, uint16 tickRate) {
	// Milliseconds times ticks a second gives thousandths of a tick. At 50 ticks a second, 100 ms
	// is 5000, so a delta of 16384 becomes 3276 a tick.
	const uint32 ticks = (uint32)time * tickRate;
	// A time of one tick or less, zero included, takes the whole delta at once, which also keeps
	// the divisor from being zero.
	return ticks > 1000 ? (int32)((int64)delta * 1000 / (int64)ticks) : delta;
}

} // End of anonymous namespace

// Returns the period for the voice's current pitch, or 0 when it would be too short to play;
// callers turn that 0 into silence.
uint16 MaxTrax::calcNote(const VoiceContext &voice) const {
	const ChannelContext &channel = *voice.channel;
	// The bend counts 1/256 semitones upwards. portaTicks is in 1/256 ms and portamentoTime in ms,
	// so their quotient runs from 0 to 256 over the slide, one full semitone for each note of
	// distance.
	int32 bend = channel.pitchOffset;
	// The slide so far, in 32 bits: a 16-bit product would wrap for an octave's slide of 100 ms.
	if (voice.sliding && channel.portamentoTime)
		bend +=
		    (int8)(voice.endNote - voice.baseNote) * (int32)voice.portaTicks / (int32)channel.portamentoTime;
	// A bend of 256 subtracts 256 * 64 / 3 = 5461, one semitone of the logarithm. It is subtracted
	// because a higher pitch means a shorter period.
	const int32 x = voice.noteValue - (bend * 64) / 3;
	// 456509 is the logarithm of a period of about 125, the shortest one let through.
	return x >= 456509 ? (uint16)pow2Fixed(x) : 0;
}

// Returns the voice to use for a note, or -1. Voices 0 and 3 form one side, 1 and 2 the other, so
// v ^ 3 is the partner on the same side and v ^ 1 crosses over. Bit 3 of priority asks to start on
// the given side even when only the other one has an idle voice.
int8 MaxTrax::pickvoice(uint side, int16 priority) {
	uint v = side & 3;
	if ((priority & 8) == 0) {
		// Statuses are compared as numbers: the lower of a pair belongs to the voice that is
		// easier to take.
		const int left = MIN(_voices[0].status, _voices[3].status);
		const int right = MIN(_voices[1].status, _voices[2].status);
		const int own = (v == 0 || v == 3) ? left : right;
		const int other = left + right - own;
		if (own > kStatusRelease && other <= kStatusRelease)
			v ^= 1;
	}
	priority &= ~8;
	for (int i = 0; i < 2; ++i) {
		VoiceContext *c = &_voices[v];
		VoiceContext *a = &_voices[v ^ 3];
		// lastVolume never exceeds 100, so it stays below the status bits: status decides first,
		// and the volume only between voices of equal status.
		const int cValue = (c->status << 8) | c->lastVolume;
		const int aValue = (a->status << 8) | a->lastVolume;
		// On equal values c is kept unless its tieBreak is set. Moving to the partner hands the
		// mark over, so a later tie that starts from the partner moves back.
		if (cValue + c->tieBreak > aValue) {
			c->tieBreak = 0;
			a->tieBreak = 1;
			v ^= 3;
			c = a;
		}
		// A voice can be taken by a note of the same or a higher priority. Score notes come with 0
		// and playNote with 1, so a score note cannot cut off a sound effect until that voice's
		// priority has dropped to 0.
		if (c->priority <= priority)
			return (int8)v;
		v ^= 1;
	}
	debug(5, "MaxTrax: could not find channel for note");
	return -1;
}

// Silences a voice at once and marks it unused. The null channel is what voicesTick tests, and a
// stopTime of -1 keeps interrupt from counting it down; with 0 it would be due and noteOff would
// follow the null channel.
void MaxTrax::killVoice(byte v) {
	VoiceContext &voice = _voices[v];
	voice.channel = nullptr;
	voice.envelope = nullptr;
	voice.status = kStatusFree;
	voice.priority = 0;
	voice.releasePending = false;
	voice.sliding = false;
	voice.endCount = 0;
	voice.lastVolume = 0;
	voice.tieBreak = 0;
	voice.stopTime = -1;
	disableChannel(v);
	setChannelPeriod(v, 1);
	setChannelVolume(v, 0);
}

// Returns the voice used, or -1 when nothing was started. The note has no end of its own: the
// caller sets stopTime on the returned voice. The checks on the patch matter to startVoice, which
// needs at least one octave and some sample data.
int8 MaxTrax::noteOn(ChannelContext &channel, byte note, uint16 volume, uint16 priority) {
	if (!volume || !channel.patch)
		return -1;
	const Patch &patch = *channel.patch;
	if (!patch.samples || !patch.sampleLength || !patch.octaves)
		return -1;

	// A mono channel plays its notes on the voice it sounds on already.
	int8 v = (channel.flags & kFlagMono) ? lastVoiceOf(channel) : -1;
	// Only a note that is still held slides. In any other case the mono channel's voice is
	// restarted, without asking pickvoice and so without a priority check.
	if (v >= 0 && _voices[v].status >= kStatusSustain && (channel.flags & kFlagPortamento)) {
		slideLegato(_voices[v], channel, note, volume);
		return v;
	}
	if (v < 0)
		v = pickvoice(channel.flags & kFlagRightSide, (int16)priority);
	if (v < 0)
		return -1;
	startVoice((byte)v, channel, note, volume, priority);
	return v;
}

int8 MaxTrax::lastVoiceOf(const ChannelContext &channel) const {
	for (int i = NUM_VOICES - 1; i >= 0; --i)
		if (_voices[i].channel == &channel)
			return (int8)i;
	return -1;
}

// The octave stays as it is because the running sample belongs to it. A slide cut short by another
// note continues from its target, not from the pitch reached so far.
void MaxTrax::slideLegato(VoiceContext &voice, ChannelContext &channel, byte note, uint16 volume) {
	// The sounding note slides to the new one without restarting its sample.
	if (voice.sliding)
		voice.baseNote = voice.endNote;
	voice.noteValue = precalcNote(voice.baseNote, voice.patch->tune, voice.octave);
	// Adding 1 makes 127 into 128, which updateSoundingVoice treats as full volume. Without
	// velocity every note gets 128.
	voice.noteVolume = _velocity ? volume + 1 : 128;
	voice.portaTicks = 0;
	voice.sliding = true;
	channel.lastNote = voice.endNote = note;
}

// Sets the voice up for voicesTick, which starts the envelope on its next pass. It begins at
// volume 0, so nothing is heard before then.
void MaxTrax::startVoice(byte v, ChannelContext &channel, byte note, uint16 volume, uint16 priority) {
	const Patch &patch = *channel.patch;
	VoiceContext &voice = _voices[v];
	voice.releasePending = false;
	voice.sliding = false;
	if (voice.channel)
		killVoice(v);
	voice.channel = &channel;
	voice.patch = &patch;
	voice.baseNote = note;

	const int32 t = precalcNote(note, patch.tune, 0);
	// Low notes use a longer sample, so the period stays in a usable range. Note 48 gives t =
	// 638327, and (638327 - 523640) >> 16 is 1; taking off 65536 leaves 572791, the same period of
	// 428 that note 60 has in octave 0. A patch with too few octaves keeps its last one and a
	// longer period.
	voice.octave = t >= 589176 ? (byte)MIN<int32>((t - 523640) >> 16, patch.octaves - 1) : 0;
	voice.noteValue = t - voice.octave * 65536;

	if (&channel != &_channels[kSfxChannel] && (channel.flags & kFlagPortamento)) {
		// resetPlayer sets lastNote to 255, which is no note, so the first note after it starts
		// without a glide.
		if ((channel.flags & kFlagMono) && channel.lastNote < 128 && channel.lastNote != note) {
			voice.portaTicks = 0;
			voice.baseNote = channel.lastNote;
			voice.endNote = note;
			voice.sliding = true;
			// The slide starts at the old note's pitch but in the new note's octave, since that
			// octave selects the sample.
			voice.noteValue = precalcNote(voice.baseNote, patch.tune, voice.octave);
		}
		channel.lastNote = note;
	}

	voice.lastPeriod = calcNote(voice);
	voice.priority = (byte)priority;
	voice.status = kStatusStart;
	voice.noteVolume = _velocity ? volume + 1 : 128;
	voice.envelopeVolume = 0;
	startVoiceSample(v);
	// A lastPeriod of 0 marks a pitch out of range; 1000 only fills the register while the volume
	// is 0.
	setChannelPeriod(v, (int16)(voice.lastPeriod ? voice.lastPeriod : 1000));
	setChannelVolume(v, 0);
}

void MaxTrax::startVoiceSample(byte v) {
	VoiceContext &voice = _voices[v];
	const Patch &patch = *voice.patch;
	// Octave n's sample follows the 2^n - 1 shorter ones and is 2^n times as long as octave 0's.
	const int8 *data = patch.samples + patch.sampleLength * ((1u << voice.octave) - 1);
	// With a sampleLength of 100, octave 2 starts at byte 300 and is 400 bytes long; the attack
	// part grows by the same factor.
	const uint32 attackBytes = patch.attackLength << voice.octave;
	const uint32 sampleBytes = patch.sampleLength << voice.octave;
	// Paula takes over start and length when a channel is enabled and reads them again when that
	// block ends. The attack must therefore be set and enabled first; the sustain part written
	// afterwards follows it and repeats.
	if (attackBytes) {
		setChannelSampleStart(v, data);
		// Paula counts sample lengths in 16-bit words, hence the halving.
		setChannelSampleLen(v, attackBytes / 2);
		enableChannel(v);
	}
	if (sampleBytes > attackBytes) {
		setChannelSampleStart(v, data + attackBytes);
		setChannelSampleLen(v, (sampleBytes - attackBytes) / 2);
		if (!attackBytes)
			enableChannel(v);
	} else {
		// The sample is all attack. With nothing to repeat, the DMA count is cleared and endCount
		// set to 1, so advanceVoiceStatus can tell when the block has played once.
		setChannelSampleStart(v, nullptr);
		setChannelSampleLen(v, 0);
		setChannelDmaCount(v, 0);
		voice.endCount = 1;
	}
}

// The voice must have a channel. While the sustain switch is on, the release is only noted, and
// releaseSustained carries it out later.
void MaxTrax::noteOff(VoiceContext &voice) {
	if (voice.channel->flags & kFlagSustain)
		voice.releasePending = true;
	else
		voice.status = kStatusRelease;
}

void MaxTrax::pitchBend(ChannelContext &channel, uint16 value) {
	channel.pitchBend = value;
	// The offset is in 1/256 semitones around the centre 0x2000. With a range of 2, a value of
	// 0x3000 gives (2 * 12288 >> 5) - 512 = 256, one semitone up; 0 gives two semitones down.
	channel.pitchOffset = (int16)((channel.bendRange * channel.pitchBend >> 5) - (channel.bendRange << 8));
	channel.altered = true;
}

void MaxTrax::setSwitch(ChannelContext &channel, byte flag, byte value) {
	// A switch controller is on from 64 (bit 6) up.
	if (value & 0x40)
		channel.flags |= flag;
	else
		channel.flags &= ~flag;
}

void MaxTrax::releaseSustained(ChannelContext &channel) {
	for (VoiceContext &voice : _voices)
		if (voice.channel == &channel && voice.releasePending) {
			voice.releasePending = false;
			voice.status = kStatusRelease;
		}
}

// The voices go through noteOff, so with the sustain switch on they sound until it is released.
void MaxTrax::allNotesOff(ChannelContext &channel, byte controller) {
	if (controller == 126)
		channel.flags |= kFlagMono;
	else if (controller == 127)
		channel.flags &= ~kFlagMono;
	for (VoiceContext &voice : _voices)
		if (voice.channel == &channel)
			noteOff(voice);
}

// Some controllers come in pairs, with the number 32 higher setting the fine part. The coarse one
// clears the fine part, so it has to come first: controller 5 with 3 and then 37 with 116 give a
// portamento time of 384 + 116 = 500 ms.
void MaxTrax::controlCh(ChannelContext &channel, byte controller, byte value) {
	switch (controller) {
		case 1:
			channel.modulation = (uint16)(value << 8);
			break;
		case 33:
			channel.modulation = (uint16)((channel.modulation & 0xFF00) | ((value << 1) & 0xFF));
			break;
		case 5:
			channel.portamentoTime = (uint16)(value << 7);
			break;
		case 37:
			channel.portamentoTime = (uint16)((channel.portamentoTime & 0x3F80) | (value & 0x7F));
			break;
		case 6:
			// The value applies to the parameter chosen by controllers 100 and 101; only 0, the
			// bend range in semitones, is handled. pitchBend runs again because the stored bend
			// now means a different offset.
			if (channel.registeredParameter == 0) {
				channel.bendRange = (int8)MIN<int>(24, value);
				pitchBend(channel, channel.pitchBend);
			}
			break;
		case 7:
			channel.volume = value ? (byte)(value + 1) : 0;
			channel.altered = true;
			break;
		case 10:
			// Exactly 64 is the middle and returns the channel to its default side, right for odd
			// numbers.
			if (value > 64 || (value == 64 && (channelNumber(channel) & 1)))
				channel.flags |= kFlagRightSide;
			else
				channel.flags &= ~kFlagRightSide;
			break;
		case 16:
			channel.modulationTime = (uint16)(value << 7);
			break;
		case 48:
			channel.modulationTime = (uint16)((channel.modulationTime & 0x3F80) | (value & 0x7F));
			break;
		case 17:
			channel.microtonal = (uint16)(value << 8);
			break;
		case 49:
			channel.microtonal = (uint16)((channel.microtonal & 0xFF00) | ((value << 1) & 0xFF));
			break;
		case 64:
			setSwitch(channel, kFlagSustain, value);
			if (!(value & 0x40))
				releaseSustained(channel);
			break;
		case 65:
			setSwitch(channel, kFlagPortamento, value);
			break;
		case 80:
			setSwitch(channel, kFlagMicroTonal, value);
			break;
		case 81:
			// Exactly 64 selects the filter setting stored for the song.
			setAudioFilter(value > 64 || (value == 64 && _filter));
			break;
		case 100:
			channel.registeredParameter = (uint16)((channel.registeredParameter & 0xFF00) | value);
			break;
		case 101:
			channel.registeredParameter = (uint16)((value << 8) | (channel.registeredParameter & 0xFF));
			break;
		case 120: // all sound off
			for (int v = 0; v < NUM_VOICES; ++v)
				if (_voices[v].channel == &channel)
					killVoice((byte)v);
			break;
		case 121:
			resetChannel(channel, (channelNumber(channel) & 1) != 0);
			break;
		case 123: // all notes off, and with them mono (126) and poly (127) mode
		case 126:
		case 127:
			allNotesOff(channel, controller);
			break;
		default:
			break;
	}
}

// Leaves the mono and sustain flags, the patch and the registered parameter alone. The offset of 0
// has to match the centred bend value 0x2000.
void MaxTrax::resetChannel(ChannelContext &channel, bool rightSide) {
	channel.modulation = 0;
	channel.modulationTime = 1000;
	channel.microtonal = 0xFFFF;
	channel.portamentoTime = 500;
	channel.pitchBend = 0x2000;
	channel.pitchOffset = 0;
	channel.bendRange = 24;
	channel.volume = 128;
	channel.flags &= ~(kFlagRightSide | kFlagPortamento | kFlagMicroTonal);
	channel.altered = true;
	if (rightSide)
		channel.flags |= kFlagRightSide;
}

void MaxTrax::resetPlayer() {
	for (int v = 0; v < NUM_VOICES; ++v)
		killVoice((byte)v);
	for (int i = 0; i < kNumChannels; ++i) {
		ChannelContext &channel = _channels[i];
		channel.flags = 0;
		channel.lastNote = 255;
		resetChannel(channel, (i & 1) != 0);
		channel.patch = i < kSfxChannel ? &_patches[i] : nullptr;
	}
}

// ticksLeft counts in 1/256 ms, the unit of _frameUnit. At 50 ticks a second a point of 100 ms is
// 25600, used up in five steps of 5120.
void MaxTrax::startEnvelopePoint(VoiceContext &voice, int32 from) {
	voice.ticksLeft = (uint32)voice.envelope->duration << 8;
	voice.volumeIncrement =
	    calcVolumeDelta((int32)voice.envelope->volume - from, voice.envelope->duration, _tickRate);
}

// Moves the voice to its next stage; false means there is nothing to update this tick. After a
// kill the caller must stop there, as the voice no longer has a channel.
bool MaxTrax::advanceVoiceStatus(byte v) {
	VoiceContext &voice = _voices[v];
	const ChannelContext &channel = *voice.channel;
	const Patch &patch = *voice.patch;
	switch (voice.status) {
		case kStatusHalt:
			killVoice(v);
			return false;
		case kStatusRelease:
			if (patch.releasePoints) {
				// The release points lie behind the attack points in one array. The fade starts
				// from the present envelope volume, so a release during the attack does not jump.
				voice.envelope = patch.envelope + patch.attackPoints;
				voice.pointsLeft = patch.releasePoints;
				voice.status = kStatusDecay;
				startEnvelopePoint(voice, voice.envelopeVolume);
			} else {
				// An attack still running must not bring the note back to its sustain.
				voice.envelope = nullptr;
				voice.status = kStatusHalt;
				voice.lastVolume = 0;
			}
			voice.stopTime = -1;
			return true;
		case kStatusSustain:
			// The one-shot sample has played out. Priority 0 lets any note take the voice, and a
			// stopTime of 0 makes interrupt release it on the next tick.
			if (voice.endCount && getChannelDmaCount(v) >= voice.endCount) {
				voice.endCount = 0;
				voice.priority = 0;
				voice.stopTime = 0;
			}
			return channel.altered || voice.sliding || channel.modulation;
		case kStatusStart:
			if (patch.attackPoints) {
				voice.envelope = patch.envelope;
				voice.pointsLeft = patch.attackPoints;
				voice.status = kStatusAttack;
				startEnvelopePoint(voice, 0);
			} else {
				voice.status = kStatusSustain;
				voice.envelopeVolume = patch.volume;
			}
			return true;
		default:
			return true;
	}
}

void MaxTrax::stepEnvelope(VoiceContext &voice) {
	const uint32 u = _frameUnit;
	if (voice.ticksLeft > u) {
		voice.envelopeVolume =
		    (uint16)CLIP<int32>((int32)voice.envelopeVolume + voice.volumeIncrement, 0, 0x8000);
		voice.ticksLeft -= u;
		return;
	}
	// The last step takes the point's own volume, which removes the rounding of the increments.
	// From 0 to 16384 in five ticks, four steps of 3276 reach 13104 and the fifth sets 16384.
	voice.envelopeVolume = voice.envelope->volume;
	if (--voice.pointsLeft) {
		++voice.envelope;
		startEnvelopePoint(voice, voice.envelopeVolume);
		return;
	}
	// The end of the release leads to halt, and the next tick kills the voice; the end of the
	// attack holds its last volume.
	if (voice.status == kStatusDecay) {
		voice.status = kStatusHalt;
		voice.lastVolume = 0;
	} else {
		voice.status = kStatusSustain;
	}
	voice.envelope = nullptr;
}

void MaxTrax::updateSoundingVoice(VoiceContext &voice) {
	const ChannelContext &channel = *voice.channel;
	// Each factor is skipped at its full value: 128 for note and channel, 0x8000 for the envelope.
	// A master volume of 64 with note volume 121, envelope 0x4000 and channel volume 64 goes 60,
	// 30, 15.
	uint32 volume = voice.noteVolume > 127 ? _volume : (voice.noteVolume * _volume) >> 7;
	if (voice.envelopeVolume < 0x8000)
		volume = (volume * voice.envelopeVolume) >> 15;
	if (channel.volume < 128)
		volume = (volume * channel.volume) >> 7;
	voice.lastVolume = (byte)MIN<uint32>(volume, 100);

	if (voice.sliding) {
		voice.portaTicks += _frameUnit;
		// A portamento time of 0 ends the slide on its first tick. The new noteValue must be in
		// place before calcNote, which no longer adds the slide.
		if ((voice.portaTicks >> 8) >= channel.portamentoTime) {
			voice.sliding = false;
			voice.baseNote = voice.endNote;
			voice.noteValue = precalcNote(voice.baseNote, voice.patch->tune, voice.octave);
		}
		voice.lastPeriod = calcNote(voice);
	} else if (channel.altered || channel.modulation) {
		voice.lastPeriod = calcNote(voice);
	}
}

void MaxTrax::voicesTick() {
	for (int v = 0; v < NUM_VOICES; ++v) {
		VoiceContext &voice = _voices[v];
		if (!voice.channel || !advanceVoiceStatus((byte)v))
			continue;
		if (voice.envelope)
			stepEnvelope(voice);
		// A voice that has just halted keeps the lastVolume of 0 set for it, so it is silent for
		// the tick before it is killed.
		if (voice.status > kStatusHalt)
			updateSoundingVoice(voice);
		setChannelPeriod((byte)v, (int16)(voice.lastPeriod ? voice.lastPeriod : 1000));
		setChannelVolume((byte)v, voice.lastPeriod ? voice.lastVolume : 0);
	}
}

} // End of namespace Audio
