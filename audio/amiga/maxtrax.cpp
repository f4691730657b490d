// MaxTrax loading, the score clock with its tempo fades, repeat points and the operations the engines
// call. Every count and length in the file is checked against the bytes the stream still holds before
// anything is allocated.
#include "audio/amiga/maxtrax.h"

#include <stdlib.h>
#include <string.h>

#include "core/debug.h"
#include "core/stream.h"
#include "core/textconsole.h"
#include "core/util.h"

namespace Audio {

namespace {

const uint32 kTagMxtx = 0x4D585458; // "MXTX"
const uint16 kFlagMicrotonalTable = 0x8000;

const char *const kIoError = "Maxtrax: Encountered IO-Error";
const char *const kMemError = "Maxtrax: Could not allocate Memory";

// Events one tick may process; past it the rest waits for the next tick, so nested repeat points over
// events without time between them cannot hold the audio thread.
const int kMaxEventsPerTick = 16384;

// Commands below 0x80 are not listed because they are the note numbers themselves.
enum {
	kCmdTempo = 0x80,
	kCmdSpecial = 0xA0,
	kCmdControl = 0xB0,
	kCmdProgram = 0xC0,
	kCmdPitchBend = 0xE0,
	kCmdEnd = 0xFF
};

// These values stand in the high byte of a special event's data; the low byte is the signal number
// or repeat count.
enum { kSpecialMarker, kSpecialSignal, kSpecialSetRepeat, kSpecialRepeat };

// The default callback, so processEvent can call _signalCallback without testing it.
void nullSignal(int) {}

// A position at or past the end counts as 0 instead of wrapping to a huge unsigned number.
uint32 bytesLeft(Common::SeekableReadStream &stream) {
	const int32 left = stream.size() - stream.pos();
	return left > 0 ? (uint32)left : 0;
}

// The score time of one tick at tempo (1/16 beats a minute), times 256.
int32 calcTempo(uint16 tempo, uint16 tickRate) {
	// At 120 beats a minute (1920) and 50 ticks a second this gives 1920 * 256 / 250 = 1966, or
	// 7.68 time units a tick and 192 a beat. The mask drops fractions of a beat. The 16-bit
	// product could come out as 0, hence the divisor of 1.
	const uint16 divisor = (uint16)(tickRate * 5);
	return (int32)(((uint32)(tempo & 0xFFF0) << 8) / (divisor ? divisor : 1));
}

} // End of anonymous namespace

// Paula gets the number of output samples between interrupts: a rate of 44100 with 50 ticks a
// second gives 882. A tick rate of 0 is taken as 1 because it is used as a divisor.
MaxTrax::MaxTrax(int rate, bool stereo, uint16 tickRate, uint16 scoreLimit)
    : Paula(stereo, rate, (uint)rate / (tickRate ? tickRate : 1)), _scores(nullptr), _scoreCount(0),
      _tickRate(tickRate ? tickRate : 1), _scoreClock(0), _tickUnit(0),
      _frameUnit((uint16)(256000 / _tickRate)), _scoreLimit(scoreLimit), _fadeStartTempo(120), _fileTempo(0),
      _fadeFrom(0), _fadeDelta(0), _fadeLength(0), _fadePosition(0), _volume(64), _filter(true),
      _velocity(false), _loop(false), _scoreIndex(-1), _nextEvent(0), _nextEventTime(0),
      _signalCallback(nullSignal) {
	// The null pointers make noteOn refuse patches that were never loaded and let freePatches run
	// at any time. Zero is not enough for the voices, whose idle stopTime is -1; resetPlayer sets
	// that.
	memset(_patches, 0, sizeof(_patches));
	memset(_channels, 0, sizeof(_channels));
	memset(_voices, 0, sizeof(_voices));
	for (int i = 0; i < kNumRepeatPoints; ++i) {
		_repeatPoints[i] = -1;
		_repeatCounts[i] = 0;
	}
	resetPlayer();
	for (ChannelContext &c : _channels)
		c.registeredParameter = 0;
}

MaxTrax::~MaxTrax() {
	stopMusic();
	freePatches();
	freeScores();
}

void MaxTrax::outPutEvent(const Event &, int) {}

void MaxTrax::outPutScore(const Score &, int) {}

void MaxTrax::freeScores() {
	Common::StackLock lock(_mutex);
	// A playing score must not run on in freed events.
	_scoreIndex = -1;
	// readScores raises _scoreCount only after a score is filled in, so this also frees a set
	// whose loading broke off.
	for (int i = 0; i < _scoreCount; ++i)
		free(_scores[i].events);
	free(_scores);
	_scores = nullptr;
	_scoreCount = 0;
	_fadeStartTempo = 120;
	_filter = true;
}

void MaxTrax::freePatches() {
	Common::StackLock lock(_mutex);
	// Voices (sound effects included) still point into the samples.
	for (int v = 0; v < NUM_VOICES; ++v) {
		killVoice((byte)v);
		clearVoice((byte)v);
	}
	for (Patch &p : _patches) {
		free(p.samples);
		free(p.envelope);
	}
	// Clearing the pointers prevents a second free. Channels point to the entries of _patches and
	// not to the sample memory, so their pointers stay valid.
	memset(_patches, 0, sizeof(_patches));
}

// Replaces the scores, the patches or both. The old data goes before the header is checked, so a
// failed load leaves the requested parts empty. The methods called here lock _mutex again, so the
// same thread must be able to take it more than once.
bool MaxTrax::load(Common::SeekableReadStream &musicData, bool loadScores, bool loadSamples) {
	Common::StackLock lock(_mutex);
	stopMusic();
	if (loadSamples)
		freePatches();
	if (loadScores)
		freeScores();

	FileHeader header;
	if (bytesLeft(musicData) <= 9 || musicData.read(&header, sizeof(header)) != sizeof(header) ||
	    header.tag != kTagMxtx) {
		warning("Maxtrax: File is not a Maxtrax Module");
		return false;
	}
	// Tempo, filter and velocity belong to the scores; loading only samples keeps the present
	// ones.
	if (loadScores) {
		_fileTempo = header.tempo;
		_filter = (header.flags & 1) != 0;
		_velocity = (header.flags & 2) != 0;
	}
	if (header.flags & kFlagMicrotonalTable) {
		debug(5, "Maxtrax: Song has microtonal");
		musicData.skip(256);
	}

	const uint16 scoreCount = musicData.readUint16BE();
	const char *failure = musicData.err() || musicData.eos() ? kIoError : nullptr;
	uint16 kept = 0;
	// The score limit caps how many scores are kept, and kept returns how many were read.
	if (!failure && loadScores)
		failure = readScores(musicData, MIN(scoreCount, _scoreLimit), kept);
	// The patches follow the last score, so the scores not kept must be passed over to reach them.
	// When only samples are wanted, kept is 0 and all of them are skipped.
	if (!failure && loadSamples)
		failure = skipScores(musicData, scoreCount - kept);
	if (!failure && loadSamples)
		failure = readPatches(musicData);
	// The record reads inside the helpers are not checked one by one; an error in any of them is
	// caught here.
	if (!failure && (musicData.err() || musicData.eos()))
		failure = kIoError;
	if (!failure)
		return true;

	warning("%s", failure);
	if (loadSamples)
		freePatches();
	if (loadScores)
		freeScores();
	return false;
}

// Returns null on success or the message to print. With nothing wanted, _scores stays null and the
// count 0, so playSong refuses every index.
const char *MaxTrax::readScores(Common::SeekableReadStream &musicData, uint16 wanted, uint16 &kept) {
	_scores = wanted ? (Score *)calloc(wanted, sizeof(Score)) : nullptr;
	if (wanted && !_scores)
		return kMemError;
	for (uint16 i = 0; i < wanted; ++i) {
		const uint32 count = musicData.readUint32BE();
		// Dividing the bytes left, instead of multiplying count, avoids an overflow, and it keeps
		// the allocation below in proportion to the file.
		if (musicData.eos() || count > bytesLeft(musicData) / sizeof(EventRecord))
			return kIoError;
		Event *events = (Event *)malloc(((size_t)count + 1) * sizeof(Event));
		if (!events)
			return kMemError;
		for (uint32 j = 0; j < count; ++j) {
			EventRecord record;
			memset(&record, 0, sizeof(record));
			musicData.read(&record, sizeof(record));
			Event &ev = events[j];
			ev.command = record.command;
			ev.parameter = record.parameter;
			ev.startTime = record.startTime;
			ev.data = record.data;
		}
		// The end event behind the last keeps playback inside the array whatever the score holds.
		events[count].startTime = 0;
		events[count].data = 0;
		events[count].command = kCmdEnd;
		events[count].parameter = 0;
		_scores[i].events = events;
		_scores[i].eventCount = count;
		_scoreCount = ++kept;
	}
	return nullptr;
}

const char *MaxTrax::skipScores(Common::SeekableReadStream &musicData, uint32 count) {
	for (uint32 i = 0; i < count; ++i) {
		const uint32 events = musicData.readUint32BE();
		if (musicData.eos() || events > bytesLeft(musicData) / sizeof(EventRecord) ||
		    !musicData.skip(events * (uint32)sizeof(EventRecord)))
			return kIoError;
	}
	return nullptr;
}

const char *MaxTrax::readPatches(Common::SeekableReadStream &musicData) {
	const uint16 sampleCount = musicData.readUint16BE();
	for (uint16 i = 0; i < sampleCount; ++i) {
		PatchRecord record;
		memset(&record, 0, sizeof(record));
		musicData.read(&record, sizeof(record));
		// Both sums are widened first, as two 32-bit lengths can add up to more than 32 bits.
		const uint32 points = (uint32)record.attackPoints + record.releasePoints;
		const uint64 sampleLength = (uint64)record.attackLength + record.sustainLength;
		const uint16 octaves = record.octaves;
		// Each octave holds twice the data of the one before: 1000 bytes and 3 octaves need 1000 +
		// 2000 + 4000 = 7000. Above 24 octaves the size is set to the largest number, which the
		// check below rejects.
		const uint64 dataSize = octaves <= 24 ? sampleLength * ((1u << octaves) - 1) : ~(uint64)0;
		const uint32 envelopeSize = points * (uint32)sizeof(EnvelopeRecord);
		// The envelope is tested first so that the subtraction cannot go below zero. Once past
		// this test both sizes fit in 32 bits.
		if (musicData.eos() || envelopeSize > bytesLeft(musicData) ||
		    dataSize > bytesLeft(musicData) - envelopeSize)
			return kIoError;
		// The file numbers its patches freely; the player has 64, so others are read past.
		if (record.number >= kNumPatches) {
			musicData.skip((uint32)(envelopeSize + dataSize));
			continue;
		}
		Patch &patch = _patches[record.number];
		// A patch number may occur twice in a file; the later patch replaces the earlier one,
		// whose memory is freed here.
		free(patch.samples);
		free(patch.envelope);
		memset(&patch, 0, sizeof(patch));
		patch.tune = (int16)(uint16)record.tune;
		patch.volume = record.volume;
		patch.octaves = octaves;
		patch.sampleLength = (uint32)sampleLength;
		patch.attackLength = record.attackLength;
		patch.attackPoints = record.attackPoints;
		patch.releasePoints = record.releasePoints;
		if (const char *failure = readPatchData(musicData, patch, points, (size_t)dataSize))
			return failure;
	}
	return nullptr;
}

const char *MaxTrax::readPatchData(Common::SeekableReadStream &musicData, Patch &patch, uint32 points,
                                   size_t dataSize) {
	// Each block is stored in the patch as soon as it is allocated, so freePatches can release it
	// if a later step fails.
	if (points) {
		patch.envelope = (EnvelopePoint *)malloc(points * sizeof(EnvelopePoint));
		if (!patch.envelope)
			return kMemError;
		for (uint32 p = 0; p < points; ++p) {
			EnvelopeRecord record;
			memset(&record, 0, sizeof(record));
			musicData.read(&record, sizeof(record));
			patch.envelope[p].duration = record.duration;
			patch.envelope[p].volume = record.volume;
		}
	}
	if (dataSize) {
		patch.samples = (int8 *)malloc(dataSize);
		if (!patch.samples)
			return kMemError;
		musicData.read(patch.samples, (uint32)dataSize);
	}
	return nullptr;
}

// Starts a score from its first event, with players and channels at their defaults. resetPlayer
// kills sound effects too, unlike stopMusic.
bool MaxTrax::playSong(int index, bool loop) {
	if (index < 0 || index >= _scoreCount)
		return false;
	Common::StackLock lock(_mutex);
	_scoreIndex = -1;
	resetPlayer();
	for (int i = 0; i < kNumRepeatPoints; ++i)
		_repeatPoints[i] = -1;
	// The file holds whole beats a minute, while setTempo takes sixteenths.
	setTempo((uint16)(_fileTempo << 4));
	setAudioFilter(_filter);
	_loop = loop;
	_fadeLength = 0;
	_scoreIndex = index;
	_scoreClock = 0;
	_nextEvent = 0;
	// Even an empty score has an event 0, the end event added by readScores.
	_nextEventTime = _scores[index].events[0].startTime;
	startPaula();
	return true;
}

// Moves the score to the count-th marker from the next event on, or to its end event if there are
// too few. The events passed over are not carried out, and _nextEventTime stays, so the marker is
// due when the old next event was. With a count of 2, markers at 10 and 25 lead to 25.
void MaxTrax::advanceSong(int count) {
	Common::StackLock lock(_mutex);
	if (_scoreIndex < 0)
		return;
	const Score &score = _scores[_scoreIndex];
	uint32 i = _nextEvent;
	for (; count > 0; --count) {
		while (i < score.eventCount && score.events[i].command != kCmdEnd &&
		       !(score.events[i].command == kCmdSpecial && (score.events[i].data >> 8) == kSpecialMarker))
			++i;
		// Further counts look for the next marker behind this one.
		if (count > 1 && i < score.eventCount && score.events[i].command != kCmdEnd)
			++i;
		else
			break;
	}
	_nextEvent = i;
}

// Sound effects play on: only voices of the effects channel are spared.
void MaxTrax::stopMusic() {
	Common::StackLock lock(_mutex);
	_scoreIndex = -1;
	for (int v = 0; v < NUM_VOICES; ++v)
		if (_voices[v].channel != &_channels[kSfxChannel])
			killVoice((byte)v);
}

void MaxTrax::setTempo(uint16 tempo) {
	Common::StackLock lock(_mutex);
	_tickUnit = calcTempo(tempo, _tickRate);
	_fadeStartTempo = tempo;
}

void MaxTrax::setSignalCallback(void (*callback)(int)) {
	Common::StackLock lock(_mutex);
	_signalCallback = callback ? callback : nullSignal;
}

// The effects channel is shared, and each call overwrites its flags and patch. Sounds already
// playing are not changed by that, as each voice keeps its own patch pointer.
int8 MaxTrax::playNote(byte note, byte patch, uint16 duration, uint16 volume, bool rightSide) {
	Common::StackLock lock(_mutex);
	ChannelContext &channel = _channels[kSfxChannel];
	channel.flags = rightSide ? kFlagRightSide : 0;
	channel.altered = false;
	channel.patch = &_patches[patch % kNumPatches];
	const int8 voice = noteOn(channel, note, volume & 0xFF, 1);
	if (voice >= 0) {
		// The duration is in milliseconds, times 256 to match _frameUnit, so the tempo of the
		// score does not affect it.
		_voices[voice].stopTime = (int32)duration << 8;
		startPaula();
	}
	return voice;
}

// Carries out one event; false means the score has ended or started over, with the position
// already set. overdue is zero or negative: how long ago the event was due.
bool MaxTrax::processEvent(const Score &score, uint32 &index, int32 overdue) {
	const Event &ev = score.events[index];
	ChannelContext &channel = _channels[ev.parameter & 0x0F];
	if (ev.command < 0x80) {
		// The low four bits of the parameter pick the channel, the high four the volume in steps
		// of 8 up to 120. A volume of 0 starts nothing.
		const int8 voice = noteOn(channel, ev.command, (ev.parameter & 0xF0) >> 1, 0);
		// A note that starts late still ends on time: length 96 and overdue -3 give 93 * 256 =
		// 23808. The floor of 0 is needed because a negative stopTime means no end at all.
		if (voice >= 0)
			_voices[voice].stopTime = (int32)MAX<int64>(0, ((int64)ev.data + overdue) * 256);
		return true;
	}
	switch (ev.command) {
		case kCmdTempo:
			// A fade shorter than one tick changes the tempo at once; a longer one is worked off
			// in interrupt.
			if ((_tickUnit >> 8) > ev.data) {
				_tickUnit = calcTempo((uint16)(ev.parameter << 4), _tickRate);
				_fadeStartTempo = (uint16)(ev.parameter << 4);
				_fadeLength = 0;
			} else {
				_fadeFrom = _fadeStartTempo;
				_fadeDelta = (int16)((ev.parameter << 4) - _fadeFrom);
				_fadeLength = (uint32)ev.data << 8;
				_fadePosition = 0;
			}
			return true;
		case kCmdSpecial:
			switch (ev.data >> 8) {
				case kSpecialSignal:
					_signalCallback(ev.data & 0xFF);
					break;
				case kSpecialSetRepeat:
					for (int i = 0; i < kNumRepeatPoints; ++i)
						if (_repeatPoints[i] < 0) {
							// The first free slot is taken, and the innermost repeat is the first
							// to be freed, so the highest slot in use is the innermost one. With
							// all slots taken the event is ignored.
							_repeatPoints[i] = (int32)index;
							_repeatCounts[i] = ev.data & 0xFF;
							break;
						}
					break;
				case kSpecialRepeat:
					for (int i = kNumRepeatPoints - 1; i >= 0; --i) {
						if (_repeatPoints[i] < 0)
							continue;
						// A count of 2 jumps back twice and then frees the slot, so the passage
						// plays three times. The index is that of the set event; interrupt steps
						// past it, so the count is not set anew.
						if (_repeatCounts[i]--)
							index = (uint32)_repeatPoints[i];
						else
							_repeatPoints[i] = -1;
						break;
					}
					break;
				default:
					break;
			}
			return true;
		case kCmdControl:
			controlCh(channel, (byte)(ev.data >> 8), (byte)ev.data);
			return true;
		case kCmdProgram:
			channel.patch = &_patches[ev.data & (kNumPatches - 1)];
			return true;
		case kCmdPitchBend:
			// The data holds two 7-bit halves in separate bytes; 0x4000 becomes the centre value
			// 0x2000.
			pitchBend(channel, (uint16)(((ev.data & 0x7F00) >> 1) | (ev.data & 0x7F)));
			return true;
		case kCmdEnd:
			// The loop restarts only the clock and the position; tempo, channel settings and
			// sounding notes carry over.
			if (_loop) {
				_nextEvent = 0;
				_nextEventTime = score.events[0].startTime;
				_scoreClock = 0;
			} else {
				_scoreIndex = -1;
			}
			return false;
		default:
			debug("Unhandled Command");
			return true;
	}
}

// Runs once a tick. Notes that are due end first, so their voices are easier to take for the
// events that follow; the voices are updated last and so play new notes in the same tick.
void MaxTrax::interrupt() {
	_scoreClock += _tickUnit;
	const int32 now = _scoreClock >> 8;

	for (VoiceContext &voice : _voices) {
		if (voice.stopTime < 0)
			continue;
		// Score notes count down in score time and follow tempo changes; effects count in real
		// time.
		voice.stopTime -= voice.channel == &_channels[kSfxChannel] ? _frameUnit : _tickUnit;
		if (voice.stopTime <= 0 && voice.status >= kStatusSustain)
			noteOff(voice);
	}

	if (_scoreIndex >= 0) {
		const Score &score = _scores[_scoreIndex];
		uint32 index = _nextEvent;
		// Event times are relative to the event before. If an event was due at 100 and now is 103,
		// d is -3; following times of 2 and 10 give -1, still due, and then 9. The next time
		// becomes 112 = 100 + 2 + 10, so lateness does not add up.
		int32 d = _nextEventTime - now;
		bool playing = true;
		for (int n = 0; d <= 0; ++n) {
			if (n == kMaxEventsPerTick || !processEvent(score, index, d)) {
				// At the event limit the position is saved and playback goes on next tick. After
				// an end event it must not be saved, as processEvent has already set it.
				playing = n == kMaxEventsPerTick;
				break;
			}
			++index;
			d += score.events[index].startTime;
		}
		if (playing) {
			_nextEvent = index;
			_nextEventTime = d + now;
		}

		if (_scoreIndex >= 0 && _fadeLength) {
			// Position and length are both in 1/256 score time units. Halfway through a fade from
			// 1920 by 320 the tempo is 2080, or 130 beats a minute; the last step sets the target
			// exactly.
			_fadePosition += (uint32)_tickUnit;
			uint16 tempo;
			if (_fadePosition < _fadeLength) {
				tempo = (uint16)(_fadeFrom + (int64)_fadePosition * _fadeDelta / (int64)_fadeLength);
			} else {
				tempo = (uint16)(_fadeFrom + _fadeDelta);
				_fadeLength = 0;
			}
			_tickUnit = calcTempo(tempo, _tickRate);
			_fadeStartTempo = tempo;
		}
	}

	voicesTick();

	// Cleared only after voicesTick, so each voice of a changed channel has seen the flag.
	for (ChannelContext &c : _channels)
		c.altered = false;
}

} // End of namespace Audio
