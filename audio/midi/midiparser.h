// The MIDI sequencer: a parser holds loaded music as tracks of timed events and, called once
// per timer period, sends every event that has fallen due to a MidiDriver. Standard MIDI Files (with the
// RIFF and GMF forms) and XMIDI are read by the two subclasses at the end of this header.
#ifndef AUDIO_MIDI_MIDIPARSER_H
#define AUDIO_MIDI_MIDIPARSER_H

#include "core/types.h"

class MidiDriver;

// One hanging note: a note to be switched off after a time. A time left of 0 marks a free slot.
struct NoteTimer {
	byte channel;
	byte note;
	uint32 timeLeft; // microseconds

	NoteTimer() : channel(0), note(0), timeLeft(0) {}
};

// The play position inside the active track.
struct Tracker {
	byte *_playPos;        // next byte to parse; null when not playing
	uint32 _playTime;      // microseconds played on this track
	uint32 _playTick;      // ticks played on this track
	uint32 _lastEventTime; // microsecond time of the last event handled
	uint32 _lastEventTick; // tick of the last event handled
	byte _runningStatus;   // last status byte read (Standard MIDI File running status)

	Tracker() { clear(); }
	void clear() {
		_playPos = 0;
		_playTime = 0;
		_playTick = 0;
		_lastEventTime = 0;
		_lastEventTick = 0;
		_runningStatus = 0;
	}
};

// One parsed event.
struct EventInfo {
	byte *start;  // where the event's delta time begins
	uint32 delta; // ticks since the previous event
	byte event;   // status: command in the high nibble, channel in the low; 0xF0 SysEx, 0xFF meta
	union {
		struct {
			byte param1;
			byte param2;
		} basic; // channel and system messages
		struct {
			byte type; // meta type (SysEx: unused)
			byte *data;
		} ext; // meta and SysEx events
	};
	// Data length of a meta or SysEx event; the note duration in ticks of an XMIDI note-on.
	uint32 length;

	EventInfo() : start(0), delta(0), event(0), length(0) {
		ext.type = 0;
		ext.data = 0;
		basic.param2 = 0;
	}
	byte channel() const { return event & 0x0F; }
	byte command() const { return event >> 4; }
};

// Ids of MidiParser::property.
enum {
	kParserMalformedPitchBends = 1,     // Standard MIDI Files: pitch bends carry one byte, skipped
	kParserAutoLoop = 2,                // restart the track at its end
	kParserSmartJump = 3,               // let sounding notes end naturally on jumps and track changes
	kParserCenterPitchWheelOnUnload = 4 // centre the pitch wheel of all channels when unloading
};

// Called by the XMIDI parser for controller 119 with the controller's value.
typedef void (*XMidiCallbackProc)(byte eventData, void *refCon);

// The sequencer base. The parser takes no lock: its user serialises loadMusic, unloadMusic, setTrack,
// jumpToTick, property and the setters with onTimer. The music data stays the caller's and must stay
// valid and unchanged while it is loaded.
class MidiParser {
public:
	// The property ids, also reachable as MidiParser::kParser....
	enum {
		kParserMalformedPitchBends = ::kParserMalformedPitchBends,
		kParserAutoLoop = ::kParserAutoLoop,
		kParserSmartJump = ::kParserSmartJump,
		kParserCenterPitchWheelOnUnload = ::kParserCenterPitchWheelOnUnload
	};

	enum {
		kMaxTracks = 120,
		kMaxHangingNotes = 32,
		// Events one onTimer call plays at most. A MIDI cable carries about a thousand messages a
		// second, so this is far above any real period; it only matters for music that produces
		// events without time passing (an endless XMIDI loop with an empty body), which would
		// otherwise hold the timer thread for ever. What is left plays in the next call.
		kMaxEventsPerTimer = 4096,
		// Events jumpToTick and the note search of a smart jump read at most, and at most
		// kMaxEventsPerTimer of them in a row without time passing (an endless empty loop); a jump
		// that needs more fails as a jump beyond the end does, and the search switches the remaining
		// notes off.
		kMaxScanEvents = 1 << 20
	};

	MidiParser();
	virtual ~MidiParser();

	// Reads the music; false (and unloaded) when the data cannot be used.
	virtual bool loadMusic(byte *data, uint32 size) = 0;
	// Stops the music and forgets the tracks.
	virtual void unloadMusic();
	// Sets a parser property (the ids above); others are ignored.
	virtual void property(int prop, int value);
	// Ticks played on the active track.
	virtual uint32 getTick() { return _position._playTick; }

	// Clears the play position (nothing is playing afterwards).
	virtual void resetTracking();
	// Switches off every sounding and hanging note and sends all-notes-off on every channel.
	virtual void allNotesOff();

	// The receiver of all messages; not owned.
	void attachDriver(MidiDriver *driver) { _driver = driver; }
	// Microseconds one onTimer call advances; normally the driver's getBaseTempo().
	void setTimerPeriod(uint32 period) { _timerRate = period; }
	// Microseconds per quarter note.
	void setTempo(uint32 tempo);

	// Plays every event that falls due within the next timer period.
	void onTimer();

	// Starts the track from its beginning; false when there is no such track. The track already
	// playing is left as it is.
	bool setTrack(int track);
	// Moves the active track to a tick, optionally sending the events on the way and stopping the
	// sounding notes; false (position unchanged) when the tick lies beyond the end of the track.
	bool jumpToTick(uint32 tick, bool fireEvents = false, bool stopNotes = true);
	// Switches every note off and stops playing.
	void stopPlaying();
	bool isPlaying() const { return _position._playPos != 0; }

	// Note bookkeeping: a note starts or stops sounding; a note is to be switched off after timeLeft
	// microseconds; every sounding note becomes a hanging note ending where its track ends it.
	void activeNote(byte channel, byte note, bool active);
	void hangingNote(byte channel, byte note, uint32 timeLeft, bool recycle = true);
	void hangAllActiveNotes();

	// Readers of raw music data. They do not check any end; the parsers use the bounded forms below.
	// A variable-length quantity: 7 bits a byte, most significant first, at most 4 bytes.
	static uint32 readVLQ(byte *&data);
	static uint32 read4high(byte *&data); // big-endian 32-bit
	static uint16 read2low(byte *&data);  // little-endian 16-bit

	static MidiParser *createParser_SMF();
	static MidiParser *createParser_XMIDI(XMidiCallbackProc proc = defaultXMidiCallback, void *refCon = 0);
	// A callback that only warns.
	static void defaultXMidiCallback(byte eventData, void *refCon);

protected:
	// Reads the event at the play position into info and advances the play position. At the end of
	// the active track's data (or when an event is cut off by it) info is an end-of-track meta event
	// and the play position stays at the end.
	virtual void parseNextEvent(EventInfo &info) = 0;

	// A variable-length quantity that must end before end; false when the data ends first.
	static bool readVLQ(byte *&data, const byte *end, uint32 &value);
	// The end of the active track's data; the play position itself when no track is active, so that
	// nothing can be read.
	byte *playEnd() const;
	// Reads count (1 or 2) data bytes into info.basic, param2 0 for one; false when the data ends first.
	static bool readParams(EventInfo &info, byte *&pos, const byte *end, int count);
	// Reads what follows the status of a system event (info.event 0xF0-0xFF): SysEx and meta events as
	// data and length, the other messages as parameters; the length is left alone but for SysEx and meta.
	// An unsupported status is warned about under the parser's name and keeps the parameters the
	// previous event left. False when the data ends first.
	static bool parseSystemEvent(EventInfo &info, byte *&pos, const byte *end, const char *parser);
	// Makes info the end-of-track event (meta type 0x2F, no data) and leaves the play position at pos.
	void endOfTrack(EventInfo &info, byte *pos, uint32 delta = 0);
	// Starts the next event at the play position: pos and end bound what is left of the track. False,
	// info made the end of the track, when nothing is left.
	bool beginEvent(EventInfo &info, byte *&pos, byte *&end);
	// Forgets where every track starts and ends.
	void clearTracks();
	// Sends a message to the driver, when there is one.
	void sendToDriver(byte status, byte data1, byte data2);
	// Hands a SysEx event to the driver, without a trailing 0xF7.
	void sendSysEx(const EventInfo &info);
	// Counts this timer period off the hanging notes and ends those whose time is up.
	void endHangingNotes();
	// Sends one due event, toPeriodEnd microseconds before the end of this timer period; false when
	// playing stops with it (a bad event, the end of the track).
	bool playEvent(const EventInfo &info, uint32 toPeriodEnd);

	uint16 _activeNotes[128]; // bit c of entry n: note n sounds on channel c
	NoteTimer _hangingNotes[kMaxHangingNotes];
	byte _hangingNotesCount;

	MidiDriver *_driver;
	uint32 _timerRate;   // microseconds per onTimer call
	uint32 _ppqn;        // ticks per quarter note
	uint32 _tempo;       // microseconds per quarter note
	uint32 _psecPerTick; // microseconds per tick, never 0
	bool _autoLoop;
	bool _smartJump;
	bool _centerPitchWheelOnUnload;

	byte *_tracks[kMaxTracks];    // first event of each track
	byte *_trackEnds[kMaxTracks]; // end of each track's data
	byte _numTracks;
	byte _activeTrack; // 255: none

	Tracker _position;
	EventInfo _nextEvent; // the event waiting to be played
	bool _abortParse;     // stops the event loop of the running onTimer
	bool _eventLimitWarned;

	static byte _noData[1]; // data of the end-of-track events made up at the end of a track
};

// Standard MIDI Files of format 0, 1 and 2, also behind an 8-byte RIFF prefix, and the single-track GMF
// form. A format 1 file is merged into one track when it is loaded.
class MidiParser_SMF : public MidiParser {
public:
	MidiParser_SMF();
	~MidiParser_SMF() override;

	bool loadMusic(byte *data, uint32 size) override;
	void property(int prop, int value) override;

protected:
	void parseNextEvent(EventInfo &info) override;

private:
	// Reads a status byte or uses the running status, skipping malformed pitch bends when asked.
	// False when the data ends first.
	bool readStatus(byte *&pos, const byte *end, byte runningStatus, byte &status) const;
	// What the header says of the file's tracks.
	struct Layout {
		int format = 0;
		int numTracks = 0;
		bool gmf = false;
	};
	// One track in the merge.
	struct MergeSource {
		byte *pos; // read position; null once the track is done
		byte *end;
		byte runningStatus;
		uint32 timer; // ticks until its next event, counted from the last event written
	};

	// The steps of loadMusic, each false with a warning: the MThd or GMF header (off moves past it), the
	// track chunks from off, the GMF track's copy, and the merge of a format 1 file's tracks.
	bool readHeader(const byte *header, uint32 headerLeft, Layout &layout, uint32 &off);
	bool findTracks(byte *data, uint32 size, uint32 off, const Layout &layout);
	bool copyGmfTrack();
	bool mergeFormat1(uint32 size, int numTracks);
	// Merges the tracks of a format 1 file into _buffer; returns the end of the merged data.
	byte *mergeTracks(uint32 capacity);
	// The track whose next event comes first, or -1 when all are done.
	static int earliestSource(const MergeSource *src, int count);
	// The length of the event at pos, status included; false when the track's data cuts it short.
	static bool measureEvent(const MergeSource &track, byte status, byte *pos, uint32 &length);
	// Writes the event with its delta at out; false when the buffer up to outEnd cannot hold it.
	static bool writeEvent(uint32 delta, byte status, const byte *pos, uint32 length, byte *&out,
	                       const byte *outEnd);

	byte *_buffer; // the merged track of a format 1 file, or the copied track of a GMF file
	bool _malformedPitchBends;
};

// XMIDI: an IFF container of event tracks with summed delta bytes, a status byte on every event, note
// durations instead of note-offs, nested loops and a callback controller. Plays at 60 ticks per quarter
// note and 500000 microseconds per quarter note; tempo events are neutralised in the caller's data.
class MidiParser_XMIDI : public MidiParser {
public:
	MidiParser_XMIDI(XMidiCallbackProc proc, void *refCon);

	bool loadMusic(byte *data, uint32 size) override;

	// The delta time: the sum of the bytes below 0x80 before the next byte of 0x80 or more, which is
	// not consumed. Checks no end; the parser uses a bounded form.
	static uint32 readVLQ2(byte *&data);

protected:
	void parseNextEvent(EventInfo &info) override;

private:
	enum { kMaxLoops = 4 };
	struct Loop {
		byte *pos;   // first event of the loop body
		byte repeat; // passes left; 0: endless
	};
	// Runs the XMIDI meaning of a controller just read; pos is the position after the event.
	void handleController(byte control, byte value, byte *&pos);
	// The steps of loadMusic, each false with a warning: the XDIR directory's track count, pos moving on
	// to the tracks' catalog; then the event chunks of numTracks tracks from pos.
	static bool readDirectory(const byte *data, uint32 size, int &numTracks, uint32 &pos);
	bool findEventChunks(byte *data, uint32 size, uint32 pos, int numTracks);

	Loop _loops[kMaxLoops];
	int32 _loopCount; // index of the innermost open loop; -1: none
	XMidiCallbackProc _callbackProc;
	void *_callbackData;
};

#endif
