// The Protracker player's tick: row advance with jumps, breaks and loops, the first-tick commands of a
// row, the effects of its later ticks, and handing the tracks to the Paula channels.
#include "audio/amiga/protracker.h"

#include "core/textconsole.h"
#include "core/util.h"

namespace Modules {

// Plays a module by running one tick each time Paula calls interrupt(). The first tick of a row
// reads the row's cells and runs their commands; the later ticks run the effects that continue
// through the row. Both work on the _track state, which the end of interrupt() passes to the Paula
// channels. Jumps, breaks and pattern loops just leave a flag and a target, which the first tick
// of the next row applies before it reads any cell.
const int16 ProtrackerStream::sinetable[64] = {
    0,    24,   49,   74,   97,   120,  141,  161,  180,  197,  212,  224,  235,  244,  250,  253,
    255,  253,  250,  244,  235,  224,  212,  197,  180,  161,  141,  120,  97,   74,   49,   24,
    0,    -24,  -49,  -74,  -97,  -120, -141, -161, -180, -197, -212, -224, -235, -244, -250, -253,
    -255, -253, -250, -244, -235, -224, -212, -197, -180, -161, -141, -120, -97,  -74,  -49,  -24};

// rate / 50 is the tick length of the default tempo of 125: at 44100 it gives 882 frames, the same
// as the tempo command computes for 125.
ProtrackerStream::ProtrackerStream(Common::SeekableReadStream *stream, int offset, int rate, bool stereo)
    : Paula(stereo, rate, rate / 50), _loaded(false), _tick(0), _row(0), _pos(0), _speed(6), _bpm(125),
      _hasJumpToPattern(false), _jumpToPattern(0), _hasPatternBreak(false), _skipRow(0),
      _hasPatternLoop(false), _patternLoopCount(0), _patternLoopRow(0), _patternDelay(0) {
	for (Track &t : _track)
		t = Track();
	_loaded = stream != nullptr && _module.load(*stream, offset);
	if (_loaded)
		startPaula();
}

ProtrackerStream::~ProtrackerStream() {}

SampleHeader *ProtrackerStream::sampleOf(byte number) {
	if (number == 0 || number > NUM_SAMPLES)
		return nullptr;
	return &_module.samples[number - 1];
}

const Note &ProtrackerStream::currentNote(int track) const {
	return _module.note(_module.orderList[_pos], _row, track);
}

// Moves the period towards the stored target and stops exactly on it: from 400 to 410 at speed 8
// it goes 408, 410.
void ProtrackerStream::doPorta(int track) {
	Track &tr = _track[track];
	if (tr.portaToNote == 0 || tr.portaToNoteSpeed == 0)
		return;
	int period = (uint16)tr.period;
	const int target = tr.portaToNote;
	if (period < target) {
		period += tr.portaToNoteSpeed;
		if (period > target)
			period = target;
	} else if (period > target) {
		period -= tr.portaToNoteSpeed;
		if (period < target)
			period = target;
	}
	tr.period = (int16)period;
}

// Leaves the deviation in tr.vibrato, not in the period, so the note's own pitch is kept. Depth 8
// at the sine's peak gives 8 * 255 / 128 = 15. The position wraps at the table's 64 entries.
void ProtrackerStream::doVibrato(int track) {
	Track &tr = _track[track];
	tr.vibrato = (tr.vibratoDepth * sinetable[tr.vibratoPos]) / 128;
	tr.vibratoPos = (byte)((tr.vibratoPos + tr.vibratoSpeed) & 63);
}

void ProtrackerStream::doVolSlide(int track, byte up, byte down) {
	Track &tr = _track[track];
	int volume = tr.volume;
	if (up == 0)
		volume -= down;
	else if (down == 0)
		volume += up;
	tr.volume = (byte)CLIP(volume, 0, 64);
}

// Effect 0xC40 splits into code 0xC, param 0x40, x 4 and y 0. x and y are computed from param, so
// param must stay declared before them.
ProtrackerStream::Command::Command(const Note &n)
    : code((byte)(n.effect >> 8)), param((byte)(n.effect & 0xFF)), x(param >> 4), y(param & 0x0F) {}

void ProtrackerStream::doPortaVolSlide(int track, const Command &cmd) {
	doPorta(track);
	doVolSlide(track, cmd.x, cmd.y);
}

void ProtrackerStream::doVibratoVolSlide(int track, const Command &cmd) {
	doVibrato(track);
	doVolSlide(track, cmd.x, cmd.y);
}

void ProtrackerStream::updateRow() {
	for (int t = 0; t < NUM_CHANNELS; ++t) {
		const Note &n = currentNote(t);
		const Command cmd(n);
		// The note comes first, since commands override what it sets: C replaces the sample's
		// volume, 9 the start offset, and ED withholds the sample.
		SampleHeader *s = startNote(t, n, cmd);
		runRowCommand(t, n, cmd, s);
	}
}

SampleHeader *ProtrackerStream::startNote(int t, const Note &n, const Command &cmd) {
	Track &tr = _track[t];
	tr.arpeggio = false;
	tr.vibrato = 0;
	tr.delaySampleTick = 0;

	SampleHeader *s = sampleOf(n.sample);
	if (n.sample != 0) {
		tr.vibratoPos = 0;
		// A sample number beyond the table stops the channel at the end of the tick.
		tr.sample = n.sample;
		tr.lastSample = s ? n.sample : 0;
		if (s) {
			tr.finetune = s->finetune;
			tr.volume = s->volume;
		}
	}
	// A tone portamento slides to the note instead of starting it.
	if (n.period != 0 && cmd.code != 3 && cmd.code != 5) {
		tr.period = tr.finetune ? Module::noteToPeriod(n.note, tr.finetune) : (int16)n.period;
		tr.offset = Offset(0);
	}
	return s;
}

void ProtrackerStream::runRowCommand(int t, const Note &n, const Command &cmd, SampleHeader *s) {
	Track &tr = _track[t];
	const byte p = cmd.param;
	switch (cmd.code) {
		case 0x0:
			if (p != 0) {
				tr.arpeggio = true;
				if (n.period != 0) {
					tr.arpeggioNotes[0] = n.note;
					tr.arpeggioNotes[1] = (byte)(n.note + cmd.x);
					tr.arpeggioNotes[2] = (byte)(n.note + cmd.y);
				}
			}
			break;
		case 0x3:
			if (n.period != 0)
				tr.portaToNote = n.period;
			if (p != 0)
				tr.portaToNoteSpeed = p;
			break;
		case 0x4:
			if (p != 0) {
				tr.vibratoSpeed = cmd.x;
				tr.vibratoDepth = cmd.y;
			}
			break;
		case 0x5:
			doPortaVolSlide(t, cmd);
			break;
		case 0x6:
			doVibratoVolSlide(t, cmd);
			break;
		case 0x7:
		case 0x8:
			warning("Unimplemented effect %X", n.effect);
			break;
		case 0x9:
			if (p != 0) {
				tr.offset = Offset(p * 256);
				// Set on the channel at once, as interrupt() passes tr.offset on just when a
				// sample starts in this tick.
				setChannelOffset((byte)t, tr.offset);
			}
			break;
		case 0xB:
			_hasJumpToPattern = true;
			_jumpToPattern = p;
			break;
		case 0xC:
			tr.volume = p;
			break;
		case 0xD:
			_hasPatternBreak = true;
			// The two nibbles are decimal digits: 0x32 means row 32, not 50.
			_skipRow = cmd.x * 10 + cmd.y;
			break;
		case 0xE:
			runExtendedRowCommand(t, n, cmd.x, cmd.y, s);
			break;
		case 0xF:
			if (p > 31) {
				_bpm = p;
				// The factor 0.4 turns the tempo into ticks a second: 125 gives 50. The call also
				// cuts the running tick short.
				setInterruptFreq((uint)(int)(getRate() / (_bpm * 0.4)));
			} else if (p != 0) {
				// F00 would stop the tick count; it keeps the current speed.
				_speed = p;
			}
			break;
		default:
			break;
	}
}

void ProtrackerStream::runExtendedRowCommand(int t, const Note &n, byte x, byte y, SampleHeader *s) {
	Track &tr = _track[t];
	switch (x) {
		case 0x1:
			tr.period = (int16)(tr.period - y);
			break;
		case 0x2:
			tr.period = (int16)(tr.period + y);
			break;
		case 0x3:
		case 0x4:
		case 0x7:
		case 0x8:
		case 0xC:
		case 0xF:
			warning("Unimplemented effect %X", n.effect);
			break;
		case 0x5:
			// Stored in the sample header too, so later cells with this sample start with the new
			// finetune.
			tr.finetune = y;
			if (s)
				s->finetune = y;
			if (n.period != 0)
				tr.period = y ? Module::noteToPeriod(n.note, y) : (int16)n.period;
			break;
		case 0x6:
			if (y == 0) {
				_patternLoopRow = _row;
			} else {
				// The count rises on each pass: for y = 2 it goes 1, 2 and loops back, then 3
				// resets it to 0 and the song moves on, so the section plays three times.
				++_patternLoopCount;
				if (_patternLoopCount > y)
					_patternLoopCount = 0;
				else
					_hasPatternLoop = true;
			}
			break;
		case 0xA:
			tr.volume = (byte)MIN(tr.volume + y, 64);
			break;
		case 0xB:
			tr.volume = (byte)MAX(tr.volume - y, 0);
			break;
		case 0xD:
			// startNote() has already put the sample up for this tick; it is taken back and muted
			// until updateEffects() reaches tick y.
			tr.delaySampleTick = y;
			tr.delaySample = tr.sample;
			tr.sample = 0;
			tr.volume = 0;
			break;
		case 0xE:
			_patternDelay = y;
			break;
		default:
			break;
	}
}

void ProtrackerStream::updateEffects() {
	for (int t = 0; t < NUM_CHANNELS; ++t) {
		Track &tr = _track[t];
		const Command cmd(currentNote(t));
		const byte p = cmd.param, x = cmd.x, y = cmd.y;

		tr.vibrato = 0;
		switch (cmd.code) {
			case 0x0:
				if (p != 0) {
					const int k = _tick == 1 ? 0 : _tick % 3;
					tr.period = Module::noteToPeriod(tr.arpeggioNotes[k], tr.finetune);
				}
				break;
			case 0x1:
				tr.period = (int16)(tr.period - p);
				break;
			case 0x2:
				tr.period = (int16)(tr.period + p);
				break;
			case 0x3:
				doPorta(t);
				break;
			case 0x4:
				doVibrato(t);
				break;
			case 0x5:
				doPortaVolSlide(t, cmd);
				break;
			case 0x6:
				doVibratoVolSlide(t, cmd);
				break;
			case 0xA:
				doVolSlide(t, x, y);
				break;
			case 0xE:
				if (x == 0x9) {
					// Retrigger: the last sample started on the track starts again from its beginning.
					if (y != 0 && _tick % y == 0) {
						tr.offset = Offset(0);
						tr.sample = tr.lastSample;
					}
				} else if (x == 0xD) {
					if (_tick == tr.delaySampleTick) {
						tr.sample = tr.delaySample;
						tr.offset = Offset(0);
						if (const SampleHeader *s = sampleOf(tr.sample))
							tr.volume = s->volume;
					}
				}
				break;
			default:
				break;
		}
	}
}

void ProtrackerStream::interrupt() {
	// Song length 0 plays position 0; the order list has 128 entries.
	const int songLength = CLIP((int)_module.songLength, 1, (int)NUM_ORDERS);

	for (int t = 0; t < NUM_CHANNELS; ++t) {
		Track &tr = _track[t];
		// The mixer has moved the position since the last tick; a sample started without a note
		// goes on from there.
		tr.offset = getChannelOffset((byte)t);
		// The last row's arpeggio left one of its chord notes in the period; its base note is
		// restored before the new row is read.
		if (_tick == 0 && tr.arpeggio)
			tr.period = Module::noteToPeriod(tr.arpeggioNotes[0], tr.finetune);
	}

	if (_tick == 0) {
		if (_hasJumpToPattern) {
			_hasJumpToPattern = false;
			// A target past the song's length still names an order entry; one past the list (128
			// entries) starts the song again.
			_pos = _jumpToPattern < NUM_ORDERS ? _jumpToPattern : 0;
			_row = 0;
		} else if (_hasPatternBreak) {
			_hasPatternBreak = false;
			_row = _skipRow;
			_pos = (_pos + 1) % songLength;
			_patternLoopRow = 0;
		} else if (_hasPatternLoop) {
			_hasPatternLoop = false;
			_row = _patternLoopRow;
		}
		if (_row >= NUM_ROWS) {
			_row = 0;
			_pos = (_pos + 1) % songLength;
			_patternLoopRow = 0;
		}
		updateRow();
	} else {
		updateEffects();
	}

	// _speed is at least 1, so the divisor is never 0. The row's speed and delay commands have run
	// by now and already count: speed 6 with delay 2 lasts 18 ticks.
	_tick = (_tick + 1) % (_speed + _patternDelay * _speed);
	if (_tick == 0) {
		++_row;
		_patternDelay = 0;
	}

	for (int t = 0; t < NUM_CHANNELS; ++t) {
		Track &tr = _track[t];
		const byte voice = (byte)t;
		setChannelVolume(voice, tr.volume);
		// The vibrato is added here alone, leaving tr.period unchanged.
		setChannelPeriod(voice, (int16)(tr.period + tr.vibrato));
		if (tr.sample != 0) {
			if (const SampleHeader *s = sampleOf(tr.sample)) {
				// Null makes the channel fall silent after one pass.
				const int8 *repeat = s->repeatLength > 2 ? s->data + s->repeatStart : nullptr;
				setChannelData(voice, s->data, repeat, s->length, s->repeatLength, 0);
			} else {
				setChannelData(voice, nullptr, nullptr, 0, 0, 0);
			}
			// setChannelData() started at 0; this sets the real start: 0 for a note, the offset of
			// command 9, or the position reached so far.
			setChannelOffset(voice, tr.offset);
			tr.sample = 0;
		}
	}
}

} // End of namespace Modules

namespace Audio {

AudioStream *makeProtrackerStream(Common::SeekableReadStream *stream, int offset, int rate, bool stereo) {
	Modules::ProtrackerStream *player = new Modules::ProtrackerStream(stream, offset, rate, stereo);
	if (!player->loaded()) {
		delete player;
		return nullptr;
	}
	return player;
}

} // End of namespace Audio
