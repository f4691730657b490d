// The TFMX tick and its channels: note commands, the macro programs that drive the Paula channels, the
// per-tick effects (vibrato, portamento, envelope, moving sample start, master fade) and the sound
// effect and single-macro operations.
#include "audio/amiga/tfmx.h"

#include <string.h>

#include "core/debug.h"
#include "core/endian.h"
#include "core/textconsole.h"
#include "core/util.h"

namespace Audio {

// Twelve entries make an octave, which halves the period: 1710, 856, 428, 214. From index 48 the
// table repeats the octave that starts at index 36, so the six-bit note index needs no range
// check.
const uint16 Tfmx::notePeriods[64] = {
    1710, 1614, 1524, 1438, 1357, 1281, 1209, 1141, 1077, 1017, 960, 908, 856, 810, 764, 720,
    680,  642,  606,  571,  539,  509,  480,  454,  428,  404,  381, 360, 340, 320, 303, 286,
    270,  254,  240,  227,  214,  202,  191,  180,  170,  160,  151, 143, 135, 127, 120, 113,
    214,  202,  191,  180,  170,  160,  151,  143,  135,  127,  120, 113, 214, 202, 191, 180};

namespace {

// Macro steps one channel may run in a tick; a macro that loops without ever waiting is stopped
// instead of holding the audio thread.
const int kMaxMacroStepsPerTick = 256;

} // End of anonymous namespace

// Without an array the count becomes 0, so the bounds test of the signal step (0x20) also keeps it
// from writing through a null pointer.
void Tfmx::setSignalPtr(uint16 *signals, uint16 count) {
	Common::StackLock lock(_mutex);
	_signals = signals;
	_signalCount = signals ? count : 0;
}

void Tfmx::stopWithLastPattern(bool stop) {
	Common::StackLock lock(_mutex);
	_stopWithLastPattern = stop;
}

// Within a tick each channel runs its effects, then its macro, and then has its period written, so
// the hardware gets the final value. The patterns advance last; what they change reaches the
// channels' processing on the next tick.
void Tfmx::interrupt() {
	++_tickCount;

	// The stored count is one more than the step's operand, which leaves 0 free to mean that no
	// DMA wait is pending.
	for (ChannelContext &channel : _channels)
		if (channel.dmaWaitCount && channel.dmaWaitCount <= getChannelDmaCount(channel.paulaChannel)) {
			channel.dmaWaitCount = 0;
			channel.macroRunning = true;
		}

	for (int c = 0; c < kNumChannels; ++c) {
		ChannelContext &channel = _channels[c];
		// The lock time runs down to -1 and the lock opens on the tick after that: a time of 2 is
		// released on the fourth tick.
		if (channel.sfxLockTime >= 0) {
			--channel.sfxLockTime;
		} else {
			channel.sfxLocked = false;
			channel.sfxPriority = 0;
		}

		if (channel.sfxCode[0] | channel.sfxCode[1] | channel.sfxCode[2] | channel.sfxCode[3]) {
			// noteCommand() refuses notes on a locked channel, so the lock is lifted for the
			// queued effect. The low digit of its third byte is replaced by this channel's number,
			// since noteCommand() picks the channel from there.
			channel.sfxLocked = false;
			noteCommand(channel.sfxCode[0], channel.sfxCode[1], (byte)((channel.sfxCode[2] & 0xF0) | c),
			            channel.sfxCode[3]);
			memset(channel.sfxCode, 0, sizeof(channel.sfxCode));
			channel.sfxLocked = channel.sfxPriority != 0;
		}

		// The value is 0 in the tick that starts a note, so its macro runs once before the effects
		// act on it. After stopSongImpl() it is -1 and the effects rest until a new note.
		if (channel.macroSfxRun > 0)
			effects(channel);

		if (channel.macroRunning) {
			if (channel.macroWait == 0)
				macroRun(channel);
			else
				--channel.macroWait;
		}

		setChannelPeriod(channel.paulaChannel, (int16)channel.period);
		if (channel.macroSfxRun >= 0)
			channel.macroSfxRun = 1;
	}

	// The test comes before the decrement, so the patterns advance every _ticksPerStep + 1 ticks:
	// a value of 5 gives a step every 6 ticks.
	if (_song >= 0 && _stepCountdown-- == 0) {
		_stepCountdown = _ticksPerStep;
		advancePatterns();
	}
}

void Tfmx::noteCommand(byte b0, byte b1, byte b2, byte b3) {
	ChannelContext &channel = _channels[b2 & 3];
	// The lock command is handled ahead of the lock test; otherwise a locked channel could not be
	// unlocked by command.
	if (b0 == 0xFC) {
		channel.sfxLocked = b1 != 0;
		channel.sfxLockTime = b3;
		return;
	}
	if (channel.sfxLocked)
		return;

	if (b0 < 0xC0) {
		// The old note is kept for macro step 0x1F, which builds its pitch on the previous note.
		channel.prevNote = channel.note;
		channel.note = b0;
		channel.macroOffset = _resource ? _resource->macroOffsets[b1 & 0x7F] : 0;
		channel.relVolume = b2 >> 4;
		channel.fineTune = (int8)b3;
		initMacroProgramm(channel);
		channel.keyUp = false;
	} else if (b0 < 0xF0) {
		channel.portaSkip = b1;
		channel.portaCount = 1;
		// A new slide starts from the pitch in force, so this must come before refPeriod is
		// replaced by the target. A slide already under way keeps its present value and only turns
		// towards the new target.
		if (!channel.portaDelta)
			channel.portaValue = channel.refPeriod;
		channel.portaDelta = b3;
		channel.note = b0 & 0x3F;
		channel.refPeriod = notePeriods[channel.note];
	} else if (b0 == 0xF5) {
		channel.keyUp = true;
	} else if (b0 == 0xF6) {
		channel.vibLength = b1 & 0xFE;
		// Starting with half a swing centres the vibrato on the note: for a length of 8 the value
		// moves 4 ticks one way, then 8 back, then 8 forth.
		channel.vibCount = b1 >> 1;
		channel.vibDelta = (int8)b3;
		channel.vibValue = 0;
	} else if (b0 == 0xF7) {
		channel.envDelta = b1;
		// The envelope acts every envSkip + 1 ticks, so a digit of 2 is stored as 3 and changes
		// the volume every fourth tick.
		channel.envSkip = (byte)((b2 >> 4) + 1);
		channel.envCount = channel.envSkip;
		channel.envEndVolume = (int8)b3;
	}
}

// Only the program state is reset. Vibrato, portamento and envelope carry over from the previous
// note until the macro clears them with step 0x00 or 0x0A.
void Tfmx::initMacroProgramm(ChannelContext &channel) {
	channel.macroStep = 0;
	channel.macroWait = 0;
	channel.macroRunning = true;
	channel.macroSfxRun = 0;
	// 0xFF means that no loop is in progress; the next counting step then loads its own count.
	channel.macroLoopCount = 0xFF;
	channel.dmaWaitCount = 0;
	channel.deferWait = false;
	channel.macroReturnOffset = 0;
	channel.macroReturnStep = 0;
}

// A zero length, skip or delta switches the effect off in effects(). The counters may stay as they
// are, because starting an effect reloads them.
void Tfmx::clearEffects(ChannelContext &channel) {
	channel.addBeginLength = 0;
	channel.envSkip = 0;
	channel.vibLength = 0;
	channel.portaDelta = 0;
}

void Tfmx::haltMacroProgramm(ChannelContext &channel) {
	channel.macroRunning = false;
	// A DMA wait left pending would make interrupt() set the macro running again.
	channel.dmaWaitCount = 0;
}

// The negative lock time matters most here: doSfx() compares priority and index only while the
// time is 0 or more, so the channel then accepts any effect.
void Tfmx::unlockMacroChannel(ChannelContext &channel) {
	memset(channel.sfxCode, 0, sizeof(channel.sfxCode));
	channel.sfxIndex = 0;
	channel.sfxPriority = 0;
	channel.sfxLocked = false;
	channel.sfxLockTime = -1;
}

void Tfmx::setNoteMacro(ChannelContext &channel, uint32 note, int fineTune) {
	// 256 stands for an unchanged period. The cast lets a 16-bit operand act as negative: on note
	// 24 (period 428) 0xFFF8 gives a factor of 248 and a period of 414, slightly higher in pitch.
	const uint16 factor = (uint16)(channel.fineTune + fineTune + 256);
	channel.refPeriod = (uint16)(((uint32)notePeriods[note & 0x3F] * factor) >> 8);
	// During a portamento the new value is only the target, and effects() moves the period towards
	// it.
	if (!channel.portaDelta)
		channel.period = channel.refPeriod;
}

void Tfmx::initFadeCommand(byte fadeSkip, int8 endVolume) {
	_fadeSkip = _fadeCount = fadeSkip;
	_fadeEndVolume = endVolume;
	if (fadeSkip) {
		// The delta is just a direction, one volume unit at a time, while _fadeSkip spaces the
		// units. If the volume is already at its end, no fade starts.
		_fadeDelta = endVolume > _masterVolume ? 1 : (endVolume < _masterVolume ? -1 : 0);
	} else {
		_masterVolume = endVolume;
		_fadeDelta = 0;
	}
}

// The requested start and length are stored uncut and both are sent again on each change. A length
// cut to fit an old start would otherwise stay short after the start moves.
void Tfmx::setSampleStart(ChannelContext &channel, uint32 offset) {
	_paulaSamples[channel.paulaChannel].start = offset;
	sendSample(channel.paulaChannel);
}

void Tfmx::setSampleLen(ChannelContext &channel, uint16 words) {
	_paulaSamples[channel.paulaChannel].length = words;
	sendSample(channel.paulaChannel);
}

void Tfmx::sendSample(byte voice) {
	// A start or length beyond the samples plays what lies within them; a start past their end plays
	// the silence at position 0.
	const PaulaSample &s = _paulaSamples[voice];
	uint32 start = s.start;
	uint32 bytes = (uint32)s.length * 2;
	if (start >= _samples.length) {
		start = 0;
		bytes = MIN<uint32>(bytes, MIN<uint32>(4, _samples.length));
	} else {
		// With 1000 bytes of samples, a start of 900 and 80 words, the 160 bytes asked for become
		// 100, so the channel gets 50 words.
		bytes = MIN(bytes, _samples.length - start);
	}
	setChannelSampleStart(voice, getSamplePtr(start));
	setChannelSampleLen(voice, bytes / 2);
}

// Runs four-byte steps until one ends the tick. While waits are deferred, a waiting step still
// records its count in macroWait but the run goes on; a step that returns kMacroStepLeaves ends
// the tick in either case.
void Tfmx::macroRun(ChannelContext &channel) {
	// A DMA-off step may defer the waits of the steps after it to a later tick.
	bool deferWait = channel.deferWait;
	for (int n = 0; n < kMaxMacroStepsPerTick; ++n) {
		const byte *const step = getMacroPtr(channel.macroOffset + 4u * channel.macroStep);
		// Advancing before the step runs lets jumps simply overwrite the number, and lets steps
		// that must be met again take one off.
		++channel.macroStep;
		const MacroStepEnd end = runMacroStep(channel, step, deferWait);
		if (end == kMacroStepLeaves || (end == kMacroStepWaits && !deferWait))
			return;
	}
	warning("Tfmx: Macro at %X never waits; stopped", channel.macroOffset);
	haltMacroProgramm(channel);
}

Tfmx::MacroStepEnd Tfmx::runMacroStep(ChannelContext &channel, const byte *step, bool &deferWait) {
	const byte voice = channel.paulaChannel;
	const byte b0 = step[0], b1 = step[1], b2 = step[2], b3 = step[3];
	const uint16 w = READ_BE_UINT16(step + 2);
	switch (b0) {
		case 0x00: // DMA off and reset
			clearEffects(channel);
			// fall through
		case 0x13: // DMA off
			dmaOff(channel, b1, b2, b3, deferWait);
			break;
		case 0x01: // DMA on
			channel.dmaWaitCount = 0;
			// interrupt() writes the period only after the macro has run, so it is written here
			// too, before the channel starts.
			setChannelPeriod(voice, (int16)channel.period);
			enableChannel(voice);
			channel.deferWait = deferWait = false;
			break;
		case 0x02: // set begin
		case 0x03: // set length
		case 0x11: // add begin
		case 0x12: // add length
		case 0x18: // sample loop
		case 0x19: // one shot
			runSampleCommand(channel, b0, b1, w);
			break;
		case 0x04: // wait
			// The current tick ends here and w further ticks only count down: a wait of 3 resumes
			// on the fourth tick, a wait of 0 on the next one.
			channel.macroWait = w;
			return kMacroStepWaits;
		case 0x10: // loop until key up
			// Once the key is up the loop is left and the step after it runs.
			if (channel.keyUp)
				break;
			// fall through
		case 0x05: // loop
			loopStep(channel.macroLoopCount, channel.macroStep, b1, w);
			break;
		case 0x06: // continue with macro
			channel.macroOffset = _resource ? _resource->macroOffsets[b1 & 0x7F] : 0;
			channel.macroStep = w;
			channel.macroLoopCount = 0xFF;
			break;
		case 0x07: // stop
			channel.macroRunning = false;
			// The step number stays on the stop, so a macro woken later by a pending DMA wait
			// stops again instead of running past its end.
			--channel.macroStep;
			return kMacroStepLeaves;
		case 0x08: // add note
			setNoteMacro(channel, (uint32)channel.note + b1, w);
			return kMacroStepWaits;
		case 0x09: // set note
			setNoteMacro(channel, b1, w);
			return kMacroStepWaits;
		case 0x0A:
			clearEffects(channel);
			break;
		case 0x0B: // portamento
			channel.portaSkip = b1;
			channel.portaCount = 1;
			if (!channel.portaDelta)
				channel.portaValue = channel.refPeriod;
			channel.portaDelta = w;
			break;
		case 0x0C: // vibrato
			channel.vibLength = b1;
			channel.vibCount = b1 >> 1;
			channel.vibDelta = (int8)b3;
			// While a portamento runs the period belongs to it, so the vibrato leaves it alone.
			if (!channel.portaDelta) {
				channel.period = channel.refPeriod;
				channel.vibValue = 0;
			}
			break;
		case 0x0D: // add volume
		case 0x0E: // set volume
			// 0xFE in the third byte makes the volume step set a pitch as well, b1 semitones above
			// the channel's note.
			if (b2 == 0xFE)
				setNoteMacro(channel, (uint32)channel.note + b1, 0);
			// The note's volume digit of 0 to 15 is scaled by 3, so a digit of 15 with an operand
			// of 10 gives 55.
			channel.volume = (int8)(b0 == 0x0D ? channel.relVolume * 3 + b3 : b3);
			break;
		case 0x0F: // envelope
			channel.envDelta = b1;
			channel.envSkip = channel.envCount = b2;
			channel.envEndVolume = (int8)b3;
			break;
		case 0x14: // wait for key up
			// The step repeats itself once a tick until the key is up or its count runs out. With
			// an operand of 3 it holds the macro for three ticks, and on the fourth it restores
			// 0xFF and goes on.
			if (channel.keyUp || channel.macroLoopCount == 0) {
				channel.macroLoopCount = 0xFF;
				break;
			}
			if (channel.macroLoopCount == 0xFF)
				channel.macroLoopCount = b3;
			--channel.macroLoopCount;
			--channel.macroStep;
			return kMacroStepLeaves;
		case 0x15: // go sub
			// There is room for one return position only; a second go-sub before the return
			// replaces the first.
			channel.macroReturnOffset = channel.macroOffset;
			channel.macroReturnStep = channel.macroStep;
			channel.macroOffset = _resource ? _resource->macroOffsets[b1 & 0x7F] : 0;
			channel.macroStep = w;
			break;
		case 0x16: // return
			channel.macroOffset = channel.macroReturnOffset;
			channel.macroStep = channel.macroReturnStep;
			break;
		case 0x17: // set period
			channel.refPeriod = w;
			if (!channel.portaDelta)
				channel.period = w;
			break;
		case 0x1A: // wait on DMA
			// The macro sleeps until interrupt() sees enough DMA passes. The channel's counter
			// restarts at 0 so that earlier passes do not count; an operand of 0 waits for one
			// pass.
			channel.dmaWaitCount = (uint16)(w + 1);
			channel.macroRunning = false;
			setChannelDmaCount(voice, 0);
			return kMacroStepWaits;
		case 0x1C: // split note
			// Notes up to and including b1 fall through to the next step, higher ones jump to step
			// w, so one macro can serve several ranges.
			if (channel.note > b1)
				channel.macroStep = w;
			break;
		case 0x1D: // split volume
			if (channel.volume > b1)
				channel.macroStep = w;
			break;
		case 0x1F: // add to previous note
			setNoteMacro(channel, (uint32)channel.prevNote + b1, w);
			return kMacroStepWaits;
		case 0x20: // signal
			if (b1 < _signalCount)
				_signals[b1] = w;
			break;
		case 0x21: // play macro
			// The started macro inherits this channel's note and volume digit. The low bits of b2
			// choose its channel, and noteCommand() drops the request if that one is locked.
			noteCommand(channel.note, b1, (byte)(channel.relVolume << 4) | b2, b3);
			break;
		default: // 0x1B, 0x1E and from 0x22 on
			debug(3, "Tfmx: Macro %02X not supported", b0);
			return kMacroStepWaits;
	}
	return kMacroStepGoesOn;
}

void Tfmx::dmaOff(ChannelContext &channel, byte b1, byte b2, byte b3, bool &deferWait) {
	const byte voice = channel.paulaChannel;
	disableChannel(voice);
	// A nonzero b1 lets the following steps run past their waits in the same tick, until a DMA-on
	// step clears the flag.
	channel.deferWait = deferWait = b1 != 0;
	if (deferWait) {
		channel.period = 4;
		setSampleLen(channel, 1);
	}
	if (b2 || b3) {
		// A nonzero b2 makes b3 the volume itself, otherwise b3 is added to the note's: digit 10
		// and operand 5 give 35. With both bytes zero the volume is left alone.
		channel.volume = (int8)((b2 ? 0 : channel.relVolume * 3) + b3);
		setChannelVolume(voice, (byte)channel.volume);
	}
}

void Tfmx::runSampleCommand(ChannelContext &channel, byte command, byte b1, uint16 w) {
	switch (command) {
		case 0x02: // set begin
			channel.addBeginLength = 0;
			channel.sampleStart = (uint32)(b1 << 16) | w;
			setSampleStart(channel, channel.sampleStart);
			break;
		case 0x03: // set length
			channel.sampleLength = w;
			setSampleLen(channel, w);
			break;
		case 0x11: // add begin
			// The start moves once now and again on each tick in effects(), which reverses the
			// direction every b1 ticks. With b1 = 2 and w = 16 it swings between 16 and 48 bytes
			// past the old start; b1 = 0 moves it just this once.
			channel.addBeginCount = channel.addBeginLength = b1;
			channel.addBeginDelta = (int16)w;
			channel.sampleStart += channel.addBeginDelta;
			setSampleStart(channel, channel.sampleStart);
			break;
		case 0x12: // add length
			// The sum wraps at 16 bits, so an operand of 0xFFF0 shortens the sample by 16 words.
			channel.sampleLength = (uint16)(channel.sampleLength + w);
			setSampleLen(channel, channel.sampleLength);
			break;
		case 0x18: // sample loop
			if (b1 || (w & 1))
				warning("Tfmx: Problematic value for sampleloop: %06X", (b1 << 16) | w);
			// w counts bytes and the length counts words, so the end stays in place: start 0x1000
			// and length 0x200 with w = 0x100 become 0x1100 and 0x180, both ending at 0x1400.
			channel.sampleStart += w & 0xFFFE;
			channel.sampleLength = (uint16)(channel.sampleLength - w / 2);
			setSampleStart(channel, channel.sampleStart);
			setSampleLen(channel, channel.sampleLength);
			break;
		case 0x19: // one shot: the channel repeats the silence at position 0
			channel.addBeginLength = 0;
			channel.sampleStart = 0;
			channel.sampleLength = 1;
			setSampleStart(channel, 0);
			setSampleLen(channel, 1);
			break;
		default:
			break;
	}
}

void Tfmx::effects(ChannelContext &channel) {
	if (channel.addBeginLength) {
		channel.sampleStart += channel.addBeginDelta;
		setSampleStart(channel, channel.sampleStart);
		if (--channel.addBeginCount == 0) {
			channel.addBeginCount = channel.addBeginLength;
			channel.addBeginDelta = -channel.addBeginDelta;
		}
	}

	if (channel.vibLength) {
		channel.vibValue = (int16)(channel.vibValue + channel.vibDelta);
		if (--channel.vibCount == 0) {
			channel.vibCount = channel.vibLength;
			channel.vibDelta = (int8)-channel.vibDelta;
		}
		// 0x800 is a factor of one: a vibrato value of 32 turns period 428 into 434. The value
		// keeps swinging during a portamento but does not touch the period then.
		if (!channel.portaDelta)
			channel.period = (uint16)(((uint32)channel.refPeriod * (uint16)(channel.vibValue + 0x800)) >> 11);
	}

	if (channel.portaDelta && --channel.portaCount == 0) {
		channel.portaCount = channel.portaSkip;
		const uint16 target = channel.refPeriod;
		uint16 v = channel.portaValue;
		bool finished;
		if (target > v) {
			// Each move is a ratio of portaDelta / 256, which keeps the slide even in pitch: from
			// 400 to 428 with a delta of 16, the first move gives 425 and the second would give
			// 451, past the target, so the slide ends.
			v = (uint16)(((uint32)v * (uint16)(channel.portaDelta + 256)) >> 8);
			finished = target <= v;
		} else if (target < v) {
			v = (uint16)(((uint32)v * (uint16)(256 - channel.portaDelta)) >> 8);
			finished = target >= v;
		} else {
			finished = true;
		}
		if (finished) {
			// A zero delta ends the slide and hands the period back to the vibrato and the note
			// steps.
			channel.portaDelta = 0;
			channel.portaValue = target & 0x7FF;
		} else {
			channel.portaValue = v & 0x7FF;
			channel.period = channel.portaValue;
		}
	}

	if (channel.envSkip && channel.envCount-- == 0) {
		channel.envCount = channel.envSkip;
		const int8 e = channel.envEndVolume;
		int8 v = channel.volume;
		bool finished;
		if (e > v) {
			v = (int8)(v + channel.envDelta);
			finished = e <= v;
		} else {
			v = (int8)(v - channel.envDelta);
			finished = v <= 0 || e >= v;
		}
		// The last step lands exactly on the end volume: from 40 down to 15 by 10 the values are
		// 30, 20, 15.
		if (finished) {
			channel.envSkip = 0;
			v = e;
		}
		channel.volume = v;
	}

	if (_fadeDelta && --_fadeCount == 0) {
		_fadeCount = _fadeSkip;
		_masterVolume = (int8)(_masterVolume + _fadeDelta);
		if (_masterVolume == _fadeEndVolume)
			_fadeDelta = 0;
	}

	// A master volume of 64 passes the channel's volume unchanged; 32 turns 45 into 22.
	setChannelVolume(channel.paulaChannel, (byte)((_masterVolume * channel.volume) >> 6));
}

// The effect is only queued here; interrupt() starts it on the next tick, and a second request for
// the same channel before then replaces it. Returns the channel chosen, or -1 when refused.
int Tfmx::doSfx(uint16 sfxIndex, bool unlockChannel) {
	Common::StackLock lock(_mutex);
	if (!hasResources())
		return -1;
	const byte *const entry = getSfxPtr(sfxIndex);
	if (entry[0] == 0xFB) {
		warning("Tfmx: custom patterns are not supported");
		return -1;
	}
	// An effect entry names two channels, one for use while a song plays and one for when none
	// does.
	const int c = (_song >= 0 ? entry[2] : entry[4]) & 3;
	ChannelContext &channel = _channels[c];
	const byte priority = entry[5] & 0x7F;
	if (unlockChannel)
		unlockMacroChannel(channel);
	// While the lock time runs, a lower priority is refused and an equal one replaces the current
	// effect. The top bit of the priority byte also forbids restarting the same effect during that
	// time.
	if (priority < channel.sfxPriority && channel.sfxLockTime >= 0)
		return -1;
	if (sfxIndex == channel.sfxIndex && channel.sfxLockTime >= 0 && (entry[5] & 0x80))
		return -1;
	memcpy(channel.sfxCode, entry, sizeof(channel.sfxCode));
	channel.sfxPriority = priority;
	channel.sfxIndex = (byte)sfxIndex;
	debug(3, "Tfmx: running Macro %08X on channel %i - priority: %02X", READ_BE_UINT32(entry), c, priority);
	return c;
}

void Tfmx::doMacro(int note, int macro, int relVol, int finetune, int channelNo) {
	Common::StackLock lock(_mutex);
	if (!hasResources())
		return;
	const int c = channelNo & 3;
	// Without this, noteCommand() would ignore the note on a channel that an effect has locked.
	unlockMacroChannel(_channels[c]);
	noteCommand((byte)note, (byte)macro, (byte)((relVol << 4) | c), (byte)finetune);
	startPaula();
}

void Tfmx::stopMacroEffect(int channel) {
	Common::StackLock lock(_mutex);
	ChannelContext &c = _channels[channel & 3];
	// Unlocking also discards a queued effect, which would otherwise start on the next tick and
	// undo the stop.
	unlockMacroChannel(c);
	haltMacroProgramm(c);
	disableChannel(c.paulaChannel);
}

void Tfmx::stopSong(bool stopAudio) {
	Common::StackLock lock(_mutex);
	stopSongImpl(stopAudio);
}

// Takes no lock itself, so callers must hold _mutex, as stopSong() does. Without stopAudio only
// the patterns end, and macros already started play on.
void Tfmx::stopSongImpl(bool stopAudio) {
	_song = -1;
	for (PatternContext &pattern : _patterns) {
		pattern.command = 0xFF;
		pattern.transpose = 0;
	}
	if (!stopAudio)
		return;
	stopPaula();
	for (ChannelContext &channel : _channels) {
		clearEffects(channel);
		unlockMacroChannel(channel);
		haltMacroProgramm(channel);
		channel.note = 0;
		channel.volume = 0;
		// Keeps effects() off this channel until initMacroProgramm() sets the value to 0 for a new
		// note.
		channel.macroSfxRun = -1;
		channel.vibValue = 0;
		channel.sampleStart = 0;
		channel.sampleLength = 2;
		channel.refPeriod = 4;
		channel.period = 4;
		disableChannel(channel.paulaChannel);
	}
}

} // End of namespace Audio
