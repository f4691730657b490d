// The event recorder: captures a run (every event the dispatcher delivers, every reading of the
// millisecond clock, the seeds of the engines' named random sources) into files in the save directory,
// and replays such a recording by feeding the events back as an event source at the dispatch passes
// they were seen in, substituting the recorded clock readings and restoring the seeds.
#ifndef BACKEND_EVENTS_EVENT_RECORDER_H
#define BACKEND_EVENTS_EVENT_RECORDER_H

#include "core/array.h"
#include "core/events.h"
#include "core/singleton.h"
#include "core/str.h"
#include "core/system.h"
#include "core/types.h"

namespace Common {

class RandomSource;
class SeekableReadStream;
class WriteStream;

// The first word of a record file, little-endian: the characters "TSET".
const uint32 kRecordSignature = 0x54455354;

// Event record layout, all little-endian:
//   u32 delay  u32 type  [types 1, 2: u32 key code, u16 ascii, u8 flags]  [types 3 to 9: u16 x, u16 y]
// A key record is 15 bytes, a mouse record 12, any other type 8.

// Writes one event record: the delay, the type and the fields the type carries.
void writeRecord(WriteStream *outFile, uint32 diff, const Event &event);

// Reads one event record, setting diff, the event's type and the fields the type carries and leaving
// its other fields as they were. False when the stream ended or failed inside the record (what was
// filled is then not to be used).
bool readRecord(SeekableReadStream *inFile, uint32 &diff, Event &event);

class EventRecorder : public EventSource, public EventObserver, public Singleton<EventRecorder> {
	friend class Singleton<EventRecorder>;

public:
	// One seed of a named random source: registered while recording, or read from the record file and
	// not yet claimed while playing back.
	struct RandomSourceRecord {
		String name;
		uint32 seed;
	};

	// Reads "record_mode" and the file names, opens the files of the selected mode (reading the record
	// file's header in playback) and registers the recorder with the event manager's dispatcher as a
	// source and as an observer of priority 1. A playback file that is missing or broken switches the
	// recorder off with a warning; a complete signature other than "TSET" is fatal. Files that cannot be
	// created switch recording off with a warning. Called once, after the event manager's own init.
	void init();

	// Unregisters the recorder, switches it off and, after a recording, writes the final record file
	// (warning when that fails); then deletes the recorder's mutexes. Runs from the destructor, so
	// destroy() ends a recording; later calls do nothing.
	void deinit();

	// Recording: stores the source's current seed under name. Playback: gives the source the first
	// unclaimed seed stored under name (case-sensitive) and drops it; an unknown name leaves the seed.
	void registerRandomSource(RandomSource &rnd, const char *name);

	// Passes one fresh clock reading through the recorder: recording stores its difference to the
	// previous reading, playback replaces it by the recorded one while recorded readings are left.
	void processMillis(uint32 &millis);

	// Playback: delivers the pending recorded event once as many calls have been made since the last
	// delivery as its delay says; false otherwise. Recording: counts the dispatch pass, false.
	bool pollEvent(Event &event) override;

	// Replayed events are delivered as they were recorded, never through a mapper.
	bool allowMapping() const override { return false; }

	// Recording: writes the event with its delay to the temporary event file. Always false.
	bool notifyEvent(const Event &event) override;

private:
	enum RecordMode { kModeOff = 0, kModeRecord = 1, kModePlayback = 2 };

	// Off, with both mutexes created.
	EventRecorder();
	// Runs deinit.
	~EventRecorder() override;

	// Opens the temporary event file and the time file; false, with a warning and nothing left open,
	// when either cannot be created.
	bool openRecordFiles();
	// Opens the record file and the time file; false, with a warning for each missing one, when either
	// is missing (a file that opened stays open until deinit).
	bool openPlaybackFiles();
	// Reads and checks the record file's header; false, with a warning, when it is truncated or holds a
	// count or length the file cannot hold or that exceeds the caps.
	bool readPlaybackHeader();
	// Reads the random-source records of the header; false as readPlaybackHeader.
	bool readRandomSourceRecords(uint32 count);
	// Writes the final record file from the finished temporary event file, with a warning when it
	// cannot be written completely.
	void writeFinalRecordFile();
	// writeFinalRecordFile with the save path the recording began under.
	void finishRecordingInItsDirectory();
	// Deletes the playback streams, or the recording streams without finishing them.
	void closeFiles();

	Array<RandomSourceRecord> _randomSourceRecords;
	bool _recordSubtitles;
	uint32 _recordCount;      // event records written (record) or stated by the header (playback)
	uint32 _recordTimeCount;  // clock records written (record) or stated by the header (playback)
	WriteStream *_recordFile; // temporary event file while recording
	WriteStream *_recordTimeFile;
	OSystem::MutexRef _timeMutex;     // guards the clock records
	OSystem::MutexRef _recorderMutex; // guards the event records and the step counter
	uint32 _lastMillis;               // the last value processMillis returned while not off
	uint32 _playbackCount;            // event records read so far
	uint32 _playbackDiff;             // delay of the pending event
	bool _hasPlaybackEvent;           // an event was read and not yet delivered
	uint32 _playbackTimeCount;        // clock records consumed so far
	Event _playbackEvent;             // the event read last; one object for every record
	SeekableReadStream *_playbackFile;
	SeekableReadStream *_playbackTimeFile;
	// Counts the pollEvent calls playback makes: one per call while playing back; while recording, one
	// per dispatch pass (the recorder's pollEvent) and one per recorded event, so that a recorded delay
	// brings its event back in the same pass relative to the one before.
	uint32 _eventCount;
	uint32 _lastEventCount; // step counter when the last event was recorded or delivered
	RecordMode _recordMode;
	bool _finished;         // deinit ran: the recorder stays off
	String _recordSavePath; // the save path a recording began under
	String _recordFileName;
	String _recordTempFileName;
	String _recordTimeFileName;
};

} // End of namespace Common

EXTERN_SINGLETON(Common::EventRecorder)

#endif
