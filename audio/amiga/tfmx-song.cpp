// The TFMX song sequencer: tracksteps assign patterns to the 8 tracks or stop, loop, set the tempo and
// fade; on each pattern tick the tracks step through their patterns. Tracksteps, pattern restarts and
// pattern steps are bounded per tick, so a song whose commands jump in a ring cannot hang the audio
// thread.
#include "audio/amiga/tfmx.h"

#include "core/debug.h"
#include "core/endian.h"
#include "core/textconsole.h"

namespace Audio {

namespace {

// Command tracksteps one trackRun may interpret before it gives up on the song position.
const int kMaxTrackstepsPerRun = 64;
// Times one pattern tick may start all tracks over because a pattern ended; past it the song stops.
const int kMaxRestartsPerTick = 8;
// Pattern steps all tracks together may run in a pattern tick; the track that goes past it stops.
const int kMaxPatternStepsPerTick = 256;

enum { kTrackStop, kTrackLoop, kTrackTempo, kTrackCommand3, kTrackFade };

} // End of anonymous namespace

void Tfmx::doSong(int songPos, bool stopAudio) {
	Common::StackLock lock(_mutex);
	stopSongImpl(stopAudio);
	if (!hasResources() || songPos < 0 || songPos >= kNumSongs)
		return;

	const MdatResource::Song &song = _resource->songs[songPos];
	_trackLoopCount = -1;
	_trackPos = _trackFirst = song.startPos;
	_trackLast = song.endPos;
	_song = (int8)songPos;
	_songPositionWarned = false;

	uint tickValue;
	if (song.tempo >= 0x10) {
		tickValue = 1790456 / song.tempo;
		_ticksPerStep = 0;
	} else {
		tickValue = (_resource->headerFlags & 2) ? 11822 : 14320;
		_ticksPerStep = song.tempo;
	}
	setInterruptFreqUnscaled(tickValue);
	setAudioFilter(true);
	_stepCountdown = 0;
	if (trackRun())
		startPaula();
}

void Tfmx::advancePatterns() {
	int running = 0;
	_patternStepBudget = kMaxPatternStepsPerTick;
	for (int restarts = 0;; ++restarts) {
		if (restarts > kMaxRestartsPerTick) {
			warning("Tfmx: Patterns at trackstep %u end at once again and again; song stopped", _trackPos);
			stopPaula();
			return;
		}
		running = 0;
		bool restart = false;
		for (int i = 0; i < kNumTracks && !restart; ++i) {
			PatternContext &pattern = _patterns[i];
			if (pattern.command < 0x90) {
				++running;
				if (pattern.wait) {
					--pattern.wait;
				} else if (patternRun(pattern)) {
					if (!trackRun(true))
						break;
					restart = true;
				}
			} else if (pattern.command == 0xFE) {
				pattern.command = 0xFF;
				ChannelContext &channel = _channels[pattern.transpose & 3];
				if (!channel.sfxLocked) {
					haltMacroProgramm(channel);
					disableChannel(channel.paulaChannel);
				}
			}
		}
		if (!restart)
			break;
	}
	if (_stopWithLastPattern && running == 0)
		stopPaula();
}

bool Tfmx::trackRun(bool incStep) {
	if (incStep)
		_trackPos = _trackPos == _trackLast ? _trackFirst : (uint16)(_trackPos + 1);

	for (int n = 0; n < kMaxTrackstepsPerRun; ++n) {
		const byte *const t = getTrackPtr(_trackPos);
		if (READ_BE_UINT16(t) != 0xEFFE) {
			for (int i = 0; i < kNumTracks; ++i) {
				const byte p = t[2 * i];
				const int8 transpose = (int8)t[2 * i + 1];
				if (p < 0x80) {
					initPattern(_patterns[i], p, transpose, _resource->patternOffsets[p]);
				} else {
					_patterns[i].command = p;
					_patterns[i].transpose = transpose;
				}
			}
			return true;
		}

		const uint16 command = READ_BE_UINT16(t + 2);
		switch (command) {
			case kTrackStop:
				stopPaula();
				return false;
			case kTrackLoop:
				if (_trackLoopCount == 0) {
					_trackLoopCount = -1;
					break;
				}
				if (_trackLoopCount < 0)
					_trackLoopCount = (int16)READ_BE_UINT16(t + 6);
				_trackPos = READ_BE_UINT16(t + 4);
				continue;
			case kTrackTempo: {
				_ticksPerStep = _stepCountdown = READ_BE_UINT16(t + 4);
				const int16 timer = (int16)READ_BE_UINT16(t + 6);
				if (timer >= 0 && (timer & 0x1FF))
					setInterruptFreqUnscaled(timer & 0x1FF);
				break;
			}
			case kTrackFade:
				initFadeCommand(t[5], (int8)t[7]);
				break;
			default:
				debug(3, "Tfmx: Unknown Trackstep Command: %02X", command);
				break;
		}

		if (_trackPos == _trackLast) {
			if (!_songPositionWarned)
				warning("Tfmx: Reached invalid Song-Position");
			_songPositionWarned = true;
			return false;
		}
		++_trackPos;
	}
	if (!_songPositionWarned)
		warning("Tfmx: Trackstep commands at position %u never reach a pattern", _trackPos);
	_songPositionWarned = true;
	return false;
}

bool Tfmx::patternRun(PatternContext &pattern) {
	while (_patternStepBudget > 0) {
		--_patternStepBudget;
		const byte *const step = getPatternPtr(pattern.offset + 4u * pattern.step);
		++pattern.step;
		const PatternStepEnd end =
		    step[0] < 0xF0 ? runPatternNote(pattern, step) : runPatternCommand(pattern, step);
		if (end != kPatternStepGoesOn)
			return end == kPatternStepEnds;
	}
	warning("Tfmx: Pattern at %X runs past the steps of a tick; track stopped", pattern.offset);
	pattern.command = 0xFF;
	return false;
}

Tfmx::PatternStepEnd Tfmx::runPatternNote(PatternContext &pattern, const byte *step) {
	const byte b0 = step[0], b1 = step[1], b2 = step[2], b3 = step[3];
	const byte note = (byte)(b0 + pattern.transpose);
	if (b0 < 0x80) {
		noteCommand(note & 0x3F, b1, b2, b3);
	} else if (b0 < 0xC0) {
		// A note with a wait: the last byte is the wait, not the detune.
		pattern.wait = b3;
		noteCommand(note & 0x3F, b1, b2, 0);
		return kPatternStepWaits;
	} else {
		noteCommand(note, b1, b2, b3);
	}
	return kPatternStepGoesOn;
}

Tfmx::PatternStepEnd Tfmx::runPatternCommand(PatternContext &pattern, const byte *step) {
	const byte b0 = step[0], b1 = step[1], b2 = step[2], b3 = step[3];
	const uint16 w = READ_BE_UINT16(step + 2);
	switch (b0) {
		case 0xF0: // end
			pattern.command = 0xFF;
			--pattern.step;
			return kPatternStepEnds;
		case 0xF1: // loop
			loopStep(pattern.loopCount, pattern.step, b1, w);
			break;
		case 0xF8: // go sub
			pattern.savedOffset = pattern.offset;
			pattern.savedStep = pattern.step;
			// fall through
		case 0xF2: // jump
			pattern.offset = _resource->patternOffsets[b1 & 0x7F];
			pattern.step = w;
			break;
		case 0xF3: // wait
			pattern.wait = b1;
			return kPatternStepWaits;
		case 0xFE: // stop custom pattern
			debug(3, "Tfmx: Encountered 'Stop custompattern' command");
			// fall through
		case 0xF4: // stop
			pattern.command = 0xFF;
			--pattern.step;
			return kPatternStepWaits;
		case 0xF5: // key up
			if (!_channels[b2 & 3].sfxLocked)
				_channels[b2 & 3].keyUp = true;
			break;
		case 0xF6: // vibrato
		case 0xF7: // envelope
			noteCommand(b0, b1, b2, b3);
			break;
		case 0xF9: // return
			pattern.offset = pattern.savedOffset;
			pattern.step = pattern.savedStep;
			break;
		case 0xFA: // fade
			initFadeCommand(b1, (int8)b3);
			break;
		case 0xFB: // play pattern
			initPattern(_patterns[b2 & 7], b1, (int8)b3, _resource->patternOffsets[b1 & 0x7F]);
			break;
		case 0xFC: // lock
			_channels[b2 & 3].sfxLocked = b1 != 0;
			_channels[b2 & 3].sfxLockTime = b3;
			break;
		case 0xFD: // signal
			if (b1 < _signalCount)
				_signals[b1] = w;
			break;
		default: // 0xFF: no operation
			break;
	}
	return kPatternStepGoesOn;
}

void Tfmx::loopStep(byte &loopCount, uint16 &step, byte count, uint16 target) {
	if (loopCount != 0) {
		if (loopCount == 0xFF)
			loopCount = count;
		step = target;
	}
	--loopCount;
}

void Tfmx::initPattern(PatternContext &pattern, byte command, int8 transpose, uint32 offset) {
	pattern.command = command;
	pattern.transpose = transpose;
	pattern.offset = offset;
	pattern.step = 0;
	pattern.wait = 0;
	pattern.loopCount = 0xFF;
	pattern.savedOffset = 0;
	pattern.savedStep = 0;
}

} // End of namespace Audio
