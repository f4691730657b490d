// The MIDI sequencer base: timing, note bookkeeping, jumps and track changes shared by the Standard
// MIDI File and XMIDI parsers.
#include "audio/midi/midiparser.h"

#include <string.h>

#include "audio/midi/mididrv.h"
#include "core/endian.h"
#include "core/textconsole.h"
#include "core/util.h"

byte MidiParser::_noData[1] = {0};

// The starting values agree with setTempo: (500000 + 96 / 4) / 96 gives 5208. An active track of
// 255 with no tracks loaded makes jumpToTick refuse and playEnd return the play position, so
// nothing is read.
MidiParser::MidiParser()
    : _hangingNotesCount(0), _driver(0), _timerRate(0x4A0000), _ppqn(96), _tempo(500000), _psecPerTick(5208),
      _autoLoop(false), _smartJump(false), _centerPitchWheelOnUnload(false), _numTracks(0), _activeTrack(255),
      _abortParse(false), _eventLimitWarned(false) {
	memset(_activeNotes, 0, sizeof(_activeNotes));
	memset(_tracks, 0, sizeof(_tracks));
	memset(_trackEnds, 0, sizeof(_trackEnds));
}

// This sends note-offs, so a driver that is still attached must outlive the parser.
MidiParser::~MidiParser() {
	allNotesOff();
}

void MidiParser::property(int prop, int value) {
	switch (prop) {
		case kParserAutoLoop:
			_autoLoop = (value != 0);
			break;
		case kParserSmartJump:
			_smartJump = (value != 0);
			break;
		case kParserCenterPitchWheelOnUnload:
			_centerPitchWheelOnUnload = (value != 0);
			break;
		default:
			break;
	}
}

void MidiParser::setTempo(uint32 tempo) {
	_tempo = tempo;
	if (_ppqn) {
		// A tempo too small for one microsecond per tick plays at one microsecond per tick: the play
		// tick is computed by dividing by this value.
		const uint32 perTick = (tempo + _ppqn / 4) / _ppqn;
		// Adding a quarter of _ppqn before dividing rounds up only from a remainder of three
		// quarters: 500000 at 60 ticks gives 500015 / 60 = 8333.
		_psecPerTick = perTick ? perTick : 1;
	}
}

// The bytes 0x81 0x48 give (1 << 7) | 0x48 = 200. The fourth byte ends the value even when its top
// bit is set, so the result fits in 28 bits.
uint32 MidiParser::readVLQ(byte *&data) {
	uint32 value = 0;
	for (int i = 0; i < 4; ++i) {
		const byte str = *data++;
		value = (value << 7) | (str & 0x7F);
		if (!(str & 0x80))
			break;
	}
	return value;
}

// On failure data has already moved to end and value holds only the bits read so far, so neither
// may be used as a result.
bool MidiParser::readVLQ(byte *&data, const byte *end, uint32 &value) {
	value = 0;
	for (int i = 0; i < 4; ++i) {
		if (data >= end)
			return false;
		const byte str = *data++;
		value = (value << 7) | (str & 0x7F);
		if (!(str & 0x80))
			break;
	}
	return true;
}

uint32 MidiParser::read4high(byte *&data) {
	const uint32 value = READ_BE_UINT32(data);
	data += 4;
	return value;
}

uint16 MidiParser::read2low(byte *&data) {
	const uint16 value = READ_LE_UINT16(data);
	data += 2;
	return value;
}

void MidiParser::defaultXMidiCallback(byte eventData, void * /*refCon*/) {
	warning("MidiParser: defaultXMidiCallback(%d)", eventData);
}

byte *MidiParser::playEnd() const {
	if (_activeTrack < _numTracks)
		return _trackEnds[_activeTrack];
	return _position._playPos;
}

bool MidiParser::readParams(EventInfo &info, byte *&pos, const byte *end, int count) {
	if (end - pos < count)
		return false;
	info.basic.param1 = pos[0];
	info.basic.param2 = count > 1 ? pos[1] : 0;
	pos += count;
	return true;
}

bool MidiParser::parseSystemEvent(EventInfo &info, byte *&pos, const byte *end, const char *parser) {
	// The length (a variable-length quantity) and data of a SysEx or meta event.
	auto readData = [&info, &pos, end]() {
		uint32 length;
		// readVLQ never moves pos beyond end, so the difference is not negative and the cast is
		// exact. Comparing lengths also avoids forming a pointer past the data.
		if (!readVLQ(pos, end, length) || (uint32)(end - pos) < length)
			return false;
		info.ext.data = pos;
		info.length = length;
		pos += length;
		return true;
	};

	switch (info.event & 0x0F) {
		case 0x0: // SysEx
			return readData();
		case 0x2: // song position
			return readParams(info, pos, end, 2);
		case 0x3: // song select
			return readParams(info, pos, end, 1);
		case 0x6:
		case 0x8:
		case 0xA:
		case 0xB:
		case 0xC:
		case 0xE:
			info.basic.param1 = 0;
			info.basic.param2 = 0;
			return true;
		case 0xF: { // meta event: its type, then length and data
			if (pos >= end)
				return false;
			const byte type = *pos++;
			if (!readData())
				return false;
			info.ext.type = type;
			return true;
		}
		default:
			// Handed on with the parameters the previous event left.
			warning("%s::parseNextEvent: Unsupported event code %x", parser, info.event);
			return true;
	}
}

// A delta read before the data ran out can be passed in, so that the remaining silence is still
// played before the track ends or loops.
void MidiParser::endOfTrack(EventInfo &info, byte *pos, uint32 delta) {
	info.delta = delta;
	info.event = 0xFF;
	info.ext.type = 0x2F;
	info.ext.data = _noData;
	info.length = 0;
	_position._playPos = pos;
}

bool MidiParser::beginEvent(EventInfo &info, byte *&pos, byte *&end) {
	pos = _position._playPos;
	end = playEnd();
	info.start = pos;
	// At the end of the data each further call produces another end-of-track event without reading
	// a byte, so the scanning loops can stop on that event.
	if (!pos || pos >= end) {
		endOfTrack(info, pos);
		return false;
	}
	return true;
}

void MidiParser::clearTracks() {
	memset(_tracks, 0, sizeof(_tracks));
	memset(_trackEnds, 0, sizeof(_trackEnds));
}

void MidiParser::sendToDriver(byte status, byte data1, byte data2) {
	if (_driver)
		_driver->send(status, data1, data2);
}

void MidiParser::sendSysEx(const EventInfo &info) {
	if (!_driver)
		return;
	uint32 length = info.length;
	if (length > 0 && info.ext.data[length - 1] == 0xF7)
		--length;
	// The driver takes a 16-bit length. Without the limit the cast would wrap, and 0x10000 bytes
	// would be announced as 0.
	_driver->sysEx(info.ext.data, (uint16)MIN<uint32>(length, 0xFFFF));
}

void MidiParser::activeNote(byte channel, byte note, bool active) {
	if (note >= 128 || channel >= 16)
		return;

	if (active)
		_activeNotes[note] |= (1 << channel);
	else
		_activeNotes[note] &= ~(1 << channel);

	// A note that starts or stops explicitly cancels its timed note-off.
	for (int i = 0; i < kMaxHangingNotes; ++i) {
		NoteTimer &slot = _hangingNotes[i];
		// One match is enough: hangingNote reuses the slot that already names a channel and note,
		// so a pair never has two running timers.
		if (slot.timeLeft && slot.channel == channel && slot.note == note) {
			slot.timeLeft = 0;
			--_hangingNotesCount;
			break;
		}
	}
}

// Gives a note a timed note-off, keeping one timer for each channel and note. With recycle, a
// pending note-off that comes sooner is kept (200000 left against a new 500000), otherwise the old
// note is ended at once and its slot refilled. Without recycle the old time is replaced and
// nothing is sent.
void MidiParser::hangingNote(byte channel, byte note, uint32 timeLeft, bool recycle) {
	if (_hangingNotesCount >= kMaxHangingNotes) {
		warning("MidiParser::hangingNote(): Exceeded polyphony");
		return;
	}

	NoteTimer *best = 0;
	for (int i = 0; i < kMaxHangingNotes; ++i) {
		NoteTimer &slot = _hangingNotes[i];
		if (slot.channel == channel && slot.note == note) {
			if (slot.timeLeft && slot.timeLeft < timeLeft && recycle)
				return; // the earlier note-off stays
			best = &slot;
			if (slot.timeLeft) {
				if (recycle)
					sendToDriver(0x80 | (channel & 0x7F), note, 0);
				--_hangingNotesCount;
			}
			// The search stops only at a slot naming this note, not at the first free one, because
			// a later slot may still hold a timer for it.
			break;
		} else if (!best && slot.timeLeft == 0) {
			best = &slot;
		}
	}

	// The caller's subtraction can fall below zero: a note of 8333 microseconds starting 10000
	// before the period's end arrives as -1667 in unsigned form. It becomes 1, which ends the note
	// in the next period, while 0 would mark the slot as free.
	if (timeLeft == 0 || (int32)timeLeft < 0)
		timeLeft = 1;

	if (best) {
		best->channel = channel;
		best->note = note;
		best->timeLeft = timeLeft;
		++_hangingNotesCount;
	} else {
		warning("MidiParser::hangingNote(): Internal error");
	}
}

void MidiParser::onTimer() {
	if (!_position._playPos || !_driver)
		return;

	_abortParse = false;
	const uint32 endTime = _position._playTime + _timerRate;
	// This has to run before the events: notes started below are timed from the end of this period
	// and must not have the period taken off them as well.
	if (_hangingNotesCount)
		endHangingNotes();

	uint32 played = 0;
	while (!_abortParse) {
		EventInfo &info = _nextEvent;

		const uint32 eventTime = _position._lastEventTime + info.delta * _psecPerTick;
		if (eventTime > endTime)
			break;
		// Breaking out leaves the event in _nextEvent while _playTime still moves on, so the
		// backlog is already due in the next call.
		if (played == kMaxEventsPerTimer) {
			if (!_eventLimitWarned) {
				warning("MidiParser: more than %d events in one timer period; the rest wait",
				        (int)kMaxEventsPerTimer);
				_eventLimitWarned = true;
			}
			break;
		}
		++played;

		_position._lastEventTick += info.delta;
		// After a false return the position has been cleared or set anew, so the time updates
		// below must not touch it.
		if (!playEvent(info, endTime - eventTime))
			return;
		// If jumpToTick or unloadMusic ran while the event was being sent, _position and
		// _nextEvent already describe the new state, and storing the old event's time would spoil
		// it.
		if (!_abortParse) {
			_position._lastEventTime = eventTime;
			parseNextEvent(_nextEvent);
		}
	}

	if (!_abortParse) {
		_position._playTime = endTime;
		// With the last event at tick 10 and 83330 microseconds, 8333 per tick and a play time of
		// 100000, this gives 16670 / 8333 + 10 = 12.
		_position._playTick =
		    (_position._playTime - _position._lastEventTime) / _psecPerTick + _position._lastEventTick;
	}
}

// Uses _driver unchecked and relies on onTimer having tested it.
void MidiParser::endHangingNotes() {
	for (int i = 0; i < kMaxHangingNotes; ++i) {
		NoteTimer &slot = _hangingNotes[i];
		if (!slot.timeLeft)
			continue;
		if (slot.timeLeft > _timerRate) {
			slot.timeLeft -= _timerRate;
		} else {
			_driver->send(0x80 | (slot.channel & 0x7F), slot.note, 0);
			slot.timeLeft = 0;
			--_hangingNotesCount;
		}
	}
}

bool MidiParser::playEvent(const EventInfo &info, uint32 toPeriodEnd) {
	if (info.event < 0x80) {
		warning("Bad command or running status %02X", info.event);
		_position._playPos = 0;
		return false;
	}

	if (info.event == 0xF0) {
		sendSysEx(info);
	} else if (info.event == 0xFF) {
		if (info.ext.type == 0x2F) {
			if (_autoLoop) {
				jumpToTick(0, false, true);
				parseNextEvent(_nextEvent);
			} else {
				// Playing is stopped before the driver is told, so its handler already finds
				// isPlaying() false.
				stopPlaying();
				_driver->metaEvent(0x2F, info.ext.data, (uint16)MIN<uint32>(info.length, 0xFFFF));
			}
			return false;
		}
		if (info.ext.type == 0x51 && info.length >= 3)
			setTempo(READ_BE_UINT24(info.ext.data));
		_driver->metaEvent(info.ext.type, info.ext.data, (uint16)MIN<uint32>(info.length, 0xFFFF));
	} else {
		if (info.command() == 0x8) {
			activeNote(info.channel(), info.basic.param1, false);
		} else if (info.command() == 0x9) {
			// A note's duration runs from its start; the hanging notes count from the end of this period.
			if (info.length > 0)
				hangingNote(info.channel(), info.basic.param1, info.length * _psecPerTick - toPeriodEnd);
			else
				activeNote(info.channel(), info.basic.param1, true);
		}
		// Sent after the bookkeeping, so the note-off of a recycled note reaches the driver before
		// the new note-on.
		_driver->send(info.event, info.basic.param1, info.basic.param2);
	}
	return true;
}

void MidiParser::allNotesOff() {
	// Without a driver the bookkeeping is left as it is, not cleared.
	if (!_driver)
		return;

	for (int note = 0; note < 128; ++note) {
		for (int channel = 0; channel < 16; ++channel) {
			if (_activeNotes[note] & (1 << channel))
				_driver->send(0x80 | channel, note, 0);
		}
	}

	for (int i = 0; i < kMaxHangingNotes; ++i) {
		NoteTimer &slot = _hangingNotes[i];
		if (slot.timeLeft) {
			_driver->send(0x80 | (slot.channel & 0x7F), slot.note, 0);
			slot.timeLeft = 0;
		}
	}
	_hangingNotesCount = 0;

	for (int channel = 0; channel < 16; ++channel)
		_driver->send(0xB0 | channel, 123, 0);

	memset(_activeNotes, 0, sizeof(_activeNotes));
}

// _nextEvent is not cleared, so code that sets a new _playPos must also parse an event before the
// next onTimer call, as setTrack and jumpToTick do.
void MidiParser::resetTracking() {
	_position.clear();
}

// Looks ahead in the track for the note-off of each sounding note and turns the distance into a
// timer. The scan uses up _position and _nextEvent, so the caller has to set or restore both
// afterwards.
void MidiParser::hangAllActiveNotes() {
	uint16 work[128];
	memcpy(work, _activeNotes, sizeof(work));
	int sounding = 0; // entries of work with a channel still to end
	for (int note = 0; note < 128; ++note)
		sounding += work[note] != 0;

	// The event waiting to be played is the first one that may end a note; the scan goes on from there.
	const uint32 lastTick = _position._lastEventTick;
	uint32 advanceTick = lastTick;
	bool pending = true;
	uint32 stalled = 0; // events read since time last passed
	for (uint32 scanned = 0; scanned < kMaxScanEvents && stalled <= kMaxEventsPerTimer; ++scanned) {
		if (sounding == 0)
			return;
		if (!pending)
			parseNextEvent(_nextEvent);
		pending = false;

		const EventInfo &info = _nextEvent;
		advanceTick += info.delta;
		stalled = info.delta ? 0 : stalled + 1;
		if (info.command() == 0x8 && info.basic.param1 < 128) {
			const byte n = info.basic.param1;
			const uint16 bit = 1 << info.channel();
			if (work[n] & bit) {
				hangingNote(info.channel(), n, (advanceTick - lastTick) * _psecPerTick, false);
				work[n] &= ~bit;
				// sounding counts notes, not channels: note 60 on channels 0 and 3 is one entry of
				// 0x0009, and it is counted off only when both bits are gone.
				sounding -= work[n] == 0;
			}
		} else if (info.event == 0xFF && info.ext.type == 0x2F) {
			break;
		}
	}

	// What the track never ends stops now.
	for (int note = 0; note < 128; ++note) {
		for (int channel = 0; channel < 16; ++channel) {
			if (work[note] & (1 << channel)) {
				activeNote(channel, note, false);
				sendToDriver(0x80 | channel, note, 0);
			}
		}
	}
}

bool MidiParser::setTrack(int track) {
	if (track < 0 || track >= _numTracks)
		return false;
	if (track == _activeTrack && isPlaying())
		return true;

	// Must come before the position and _activeTrack change, since the search for note-offs reads
	// on in the old track.
	if (_smartJump)
		hangAllActiveNotes();
	else
		allNotesOff();

	resetTracking();
	// Notes that were given a timer still have their bits set here. From now on only the hanging
	// notes account for them.
	memset(_activeNotes, 0, sizeof(_activeNotes));
	_activeTrack = track;
	_position._playPos = _tracks[track];
	parseNextEvent(_nextEvent);
	return true;
}

void MidiParser::stopPlaying() {
	allNotesOff();
	resetTracking();
}

// Replays the track from its start up to the tick, adding up time as it goes. The old position and
// event are kept, both to undo a failed jump and to find the ends of the old notes.
bool MidiParser::jumpToTick(uint32 tick, bool fireEvents, bool stopNotes) {
	if (_activeTrack >= _numTracks)
		return false;

	const Tracker savedPos(_position);
	const EventInfo savedEvent(_nextEvent);

	resetTracking();
	_position._playPos = _tracks[_activeTrack];
	parseNextEvent(_nextEvent);

	if (tick > 0) {
		uint32 scanned = 0;
		uint32 stalled = 0; // events read since time last passed
		while (true) {
			EventInfo &info = _nextEvent;
			// An event exactly on the tick is not handled here but stays pending for onTimer, so a
			// jump to the very tick of the track's end succeeds.
			if (_position._lastEventTick + info.delta >= tick) {
				// Only the play time moves in between events: from tick 100 to 110 at 8333 per
				// tick it gains 83330. _lastEventTime stays, so the pending event keeps its due
				// time.
				_position._playTime += (tick - _position._lastEventTick) * _psecPerTick;
				_position._playTick = tick;
				break;
			}

			_position._lastEventTick += info.delta;
			_position._lastEventTime += info.delta * _psecPerTick;
			_position._playTick = _position._lastEventTick;
			_position._playTime = _position._lastEventTime;

			if (info.event == 0xFF && info.ext.type == 0x2F) {
				_position = savedPos;
				_nextEvent = savedEvent;
				return false;
			}
			stalled = info.delta ? 0 : stalled + 1;
			if (++scanned > (uint32)kMaxScanEvents || stalled > (uint32)kMaxEventsPerTimer) {
				warning("MidiParser::jumpToTick: tick %u not reached after %u events", tick, scanned);
				_position = savedPos;
				_nextEvent = savedEvent;
				return false;
			}

			if (info.event == 0xFF) {
				// Tempo is applied even when no events are sent, because the times added up on the
				// way depend on it.
				if (info.ext.type == 0x51 && info.length > 2)
					setTempo(READ_BE_UINT24(info.ext.data));
				if (fireEvents && _driver)
					_driver->metaEvent(info.ext.type, info.ext.data,
					                   (uint16)MIN<uint32>(info.length, 0xFFFF));
			} else if (fireEvents) {
				if (info.event == 0xF0)
					sendSysEx(info);
				else if (info.event >= 0x80) // a bad status byte is never a message
					sendToDriver(info.event, info.basic.param1, info.basic.param2);
			}

			parseNextEvent(_nextEvent);
		}
	}

	if (stopNotes) {
		// A parser that was stopped has no old position to search for note-offs, so its notes are
		// simply switched off.
		if (!_smartJump || !savedPos._playPos) {
			allNotesOff();
		} else {
			const Tracker newPos(_position);
			const EventInfo newEvent(_nextEvent);
			// The old position is put back for the search, which reads from the current one, and
			// then the jump's target is restored.
			_position = savedPos;
			_nextEvent = savedEvent;
			hangAllActiveNotes();
			_position = newPos;
			_nextEvent = newEvent;
		}
	}

	// Tells an onTimer call that may be running to leave the new position alone.
	_abortParse = true;
	return true;
}

void MidiParser::unloadMusic() {
	resetTracking();
	allNotesOff();
	_numTracks = 0;
	_activeTrack = 255;
	clearTracks();
	_abortParse = true;
	_eventLimitWarned = false;

	if (_centerPitchWheelOnUnload && _driver) {
		// The two 7-bit halves, low first, make 0x40 << 7 = 8192, the middle of the 14-bit pitch
		// wheel range.
		for (int channel = 0; channel < 16; ++channel)
			_driver->send(0xE0 | channel, 0x00, 0x40);
	}
}
