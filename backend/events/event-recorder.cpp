#include "backend/events/event-recorder.h"

#include "core/endian.h"
#include "core/mutex.h"
#include "core/random.h"
#include "core/stream.h"
#include "core/textconsole.h"
#include "core/util.h"
#include "files/config-manager.h"
#include "files/savefile.h"

DECLARE_SINGLETON(Common::EventRecorder)

namespace Common {

namespace {

const uint32 kRecordVersion = 1;

// The smallest random-source record: a name length, no name, a seed.
const uint32 kMinRandomSourceRecordSize = 8;

// A recording holds one seed per random source an engine owns, and engines name their sources with a
// short word. These caps bound what a record file whose size the stream cannot tell (zlib data) may
// make the reader allocate.
const uint32 kMaxRandomSourceRecords = 4096;
const uint32 kMaxRandomSourceNameLength = 4096;

// A time-file entry: differences from 0 to 254 are one byte, larger ones this byte and a u32.
const byte kLongTimeDiff = 0xFF;

const char *const kDefaultRecordFileName = "record.bin";
const char *const kDefaultTempFileName = "record.tmp";
const char *const kDefaultTimeFileName = "record.time";

bool isKeyEvent(uint32 type) {
	return type == EVENT_KEYDOWN || type == EVENT_KEYUP;
}

// The mouse move, the left and right buttons and the wheel: the records that carry a position.
bool isMouseEvent(uint32 type) {
	return type >= EVENT_MOUSEMOVE && type <= EVENT_WHEELDOWN;
}

// The bytes after the stream's position, or 0xFFFFFFFF when the stream cannot tell its size (zlib data
// reports 0). Only used to refuse counts the data cannot hold; the end of the data is still checked at
// every read.
uint32 bytesLeft(SeekableReadStream *stream) {
	const int32 size = stream->size();
	if (size <= 0)
		return 0xFFFFFFFF;
	const int32 pos = stream->pos();
	return pos < size ? (uint32)(size - pos) : 0;
}

bool readFailed(SeekableReadStream *stream) {
	return stream->eos() || stream->err();
}

String nameOrDefault(const String &name, const char *def) {
	return name.empty() ? String(def) : name;
}

} // End of anonymous namespace

void writeRecord(WriteStream *outFile, uint32 diff, const Event &event) {
	outFile->writeUint32LE(diff);
	outFile->writeUint32LE((uint32)event.type);
	if (isKeyEvent((uint32)event.type)) {
		outFile->writeUint32LE((uint32)event.kbd.keycode);
		outFile->writeUint16LE(event.kbd.ascii);
		outFile->writeByte(event.kbd.flags);
	} else if (isMouseEvent((uint32)event.type)) {
		outFile->writeUint16LE((uint16)event.mouse.x);
		outFile->writeUint16LE((uint16)event.mouse.y);
	}
}

bool readRecord(SeekableReadStream *inFile, uint32 &diff, Event &event) {
	diff = inFile->readUint32LE();
	const uint32 type = inFile->readUint32LE();
	event.type = (EventType)(int32)type;
	if (isKeyEvent(type)) {
		event.kbd.keycode = (KeyCode)(int32)inFile->readUint32LE();
		event.kbd.ascii = inFile->readUint16LE();
		event.kbd.flags = inFile->readByte();
	} else if (isMouseEvent(type)) {
		event.mouse.x = (int16)inFile->readUint16LE();
		event.mouse.y = (int16)inFile->readUint16LE();
	}
	return !readFailed(inFile);
}

EventRecorder::EventRecorder()
    : _recordSubtitles(false), _recordCount(0), _recordTimeCount(0), _recordFile(nullptr),
      _recordTimeFile(nullptr), _timeMutex(g_system->createMutex()), _recorderMutex(g_system->createMutex()),
      _lastMillis(0), _playbackCount(0), _playbackDiff(0), _hasPlaybackEvent(false), _playbackTimeCount(0),
      _playbackFile(nullptr), _playbackTimeFile(nullptr), _eventCount(0), _lastEventCount(0),
      _recordMode(kModeOff), _finished(false) {}

EventRecorder::~EventRecorder() {
	deinit();
	// Only now: a clock reading on another thread may still be waiting for the lock after deinit.
	g_system->deleteMutex(_timeMutex);
	g_system->deleteMutex(_recorderMutex);
}

void EventRecorder::init() {
	// After deinit the recorder stays off.
	if (_finished)
		return;

	ConfigManager &config = ConfigManager::instance();
	RecordMode mode = kModeOff;
	const String modeName = config.get("record_mode");
	if (modeName.equalsIgnoreCase("record"))
		mode = kModeRecord;
	else if (modeName.equalsIgnoreCase("playback"))
		mode = kModePlayback;

	_recordFileName = nameOrDefault(config.get("record_file_name"), kDefaultRecordFileName);
	_recordTempFileName = nameOrDefault(config.get("record_temp_file_name"), kDefaultTempFileName);
	_recordTimeFileName = nameOrDefault(config.get("record_time_file_name"), kDefaultTimeFileName);

	if (mode == kModeRecord) {
		_recordCount = 0;
		_recordTimeCount = 0;
		_recordSavePath = config.get("savepath");
		if (openRecordFiles())
			_recordSubtitles = config.getBool("subtitles");
		else
			mode = kModeOff;
	} else if (mode == kModePlayback) {
		_playbackCount = 0;
		_playbackTimeCount = 0;
		_hasPlaybackEvent = false;
		if (!openPlaybackFiles()) {
			mode = kModeOff;
		} else if (!readPlaybackHeader()) {
			closeFiles();
			_randomSourceRecords.clear();
			mode = kModeOff;
		} else {
			// A replayed run must not change the user's saved settings.
			config.setBool("subtitles", _recordSubtitles, ConfigManager::kTransientDomain);
		}
	}

	// The timer and audio threads read the clock already: the mode takes effect only now that its
	// streams exist.
	{
		StackLock timeLock(_timeMutex);
		StackLock eventLock(_recorderMutex);
		_recordMode = mode;
	}

	EventManager *eventManager = g_system->getEventManager();
	if (eventManager) {
		EventDispatcher *dispatcher = eventManager->getEventDispatcher();
		dispatcher->registerSource(this, false);
		dispatcher->registerObserver(this, 1, false);
	}
}

bool EventRecorder::openRecordFiles() {
	SaveFileManager *saves = g_system->getSavefileManager();
	if (saves) {
		_recordFile = saves->openForSaving(_recordTempFileName);
		_recordTimeFile = saves->openForSaving(_recordTimeFileName);
	}
	if (_recordFile && _recordTimeFile)
		return true;

	warning("Cannot create record file %s. Recording was switched off",
	        (_recordFile ? _recordTimeFileName : _recordTempFileName).c_str());
	closeFiles();
	return false;
}

bool EventRecorder::openPlaybackFiles() {
	SaveFileManager *saves = g_system->getSavefileManager();
	if (saves) {
		_playbackFile = saves->openForLoading(_recordFileName);
		_playbackTimeFile = saves->openForLoading(_recordTimeFileName);
	}
	if (!_playbackFile)
		warning("Cannot open playback file %s. Playback was switched off", _recordFileName.c_str());
	if (!_playbackTimeFile)
		warning("Cannot open playback time file %s. Playback was switched off", _recordTimeFileName.c_str());
	return _playbackFile && _playbackTimeFile;
}

bool EventRecorder::readPlaybackHeader() {
	SeekableReadStream *in = _playbackFile;

	// A file cut short before its signature is complete was not finished; it is not a foreign file.
	byte signature[4];
	if (in->read(signature, 4) != 4 || in->err()) {
		warning("Playback file %s ends inside its header. Playback was switched off",
		        _recordFileName.c_str());
		return false;
	}
	if (READ_LE_UINT32(signature) != kRecordSignature)
		error("Unknown record file signature");

	in->readUint32LE(); // the version tells nothing the reader needs
	_recordSubtitles = in->readByte() != 0;
	_recordCount = in->readUint32LE();
	_recordTimeCount = in->readUint32LE();
	const uint32 randomSourceCount = in->readUint32LE();
	if (readFailed(in)) {
		warning("Playback file %s ends inside its header. Playback was switched off",
		        _recordFileName.c_str());
		return false;
	}
	return readRandomSourceRecords(randomSourceCount);
}

bool EventRecorder::readRandomSourceRecords(uint32 count) {
	SeekableReadStream *in = _playbackFile;
	if (count > kMaxRandomSourceRecords || count > bytesLeft(in) / kMinRandomSourceRecordSize) {
		warning("Playback file %s cannot hold %u random source records. Playback was switched off",
		        _recordFileName.c_str(), count);
		return false;
	}

	for (uint32 i = 0; i < count; ++i) {
		const uint32 length = in->readUint32LE();
		if (readFailed(in)) {
			warning("Playback file %s ends inside its random source records. Playback was switched off",
			        _recordFileName.c_str());
			return false;
		}
		const uint32 left = bytesLeft(in);
		if (length > kMaxRandomSourceNameLength || left < 4 || length > left - 4) {
			warning(
			    "Playback file %s cannot hold a random source name of %u bytes. Playback was switched off",
			    _recordFileName.c_str(), length);
			return false;
		}

		RandomSourceRecord record;
		char buf[256];
		for (uint32 done = 0; done < length;) {
			const uint32 chunk = MIN<uint32>(length - done, sizeof(buf));
			const uint32 got = in->read(buf, chunk);
			record.name += String(buf, got);
			done += got;
			if (got < chunk)
				break;
		}
		record.seed = in->readUint32LE();
		if (readFailed(in)) {
			warning("Playback file %s ends inside its random source records. Playback was switched off",
			        _recordFileName.c_str());
			return false;
		}
		_randomSourceRecords.push_back(record);
	}
	return true;
}

void EventRecorder::deinit() {
	if (_finished)
		return;
	_finished = true;

	EventManager *eventManager = g_system->getEventManager();
	if (eventManager) {
		EventDispatcher *dispatcher = eventManager->getEventDispatcher();
		dispatcher->unregisterSource(this);
		dispatcher->unregisterObserver(this);
	}

	g_system->lockMutex(_timeMutex);
	g_system->lockMutex(_recorderMutex);
	const RecordMode mode = _recordMode;
	_recordMode = kModeOff;
	g_system->unlockMutex(_timeMutex);
	g_system->unlockMutex(_recorderMutex);

	if (mode == kModeRecord)
		finishRecordingInItsDirectory();
	closeFiles();
}

void EventRecorder::finishRecordingInItsDirectory() {
	// The save path in force now may differ from the one the recording began under (a command-line
	// save path is dropped when the launcher takes over): the temporary file lies in the old one.
	ConfigManager &config = ConfigManager::instance();
	const String transient = ConfigManager::kTransientDomain;
	const bool hadTransientPath = config.hasKey("savepath", transient);
	const String transientPath = hadTransientPath ? config.get("savepath", transient) : String();
	const bool moved = config.get("savepath") != _recordSavePath;
	if (moved)
		config.set("savepath", _recordSavePath, transient);

	writeFinalRecordFile();

	if (moved) {
		if (hadTransientPath)
			config.set("savepath", transientPath, transient);
		else
			config.removeKey("savepath", transient);
	}
}

void EventRecorder::closeFiles() {
	delete _playbackFile;
	delete _playbackTimeFile;
	delete _recordFile;
	delete _recordTimeFile;
	_playbackFile = nullptr;
	_playbackTimeFile = nullptr;
	_recordFile = nullptr;
	_recordTimeFile = nullptr;
}

void EventRecorder::writeFinalRecordFile() {
	_recordFile->finalize();
	const bool eventsFailed = _recordFile->err();
	_recordTimeFile->finalize();
	if (_recordTimeFile->err())
		warning("Writing the record time file %s failed", _recordTimeFileName.c_str());
	delete _recordFile;
	delete _recordTimeFile;
	_recordFile = nullptr;
	_recordTimeFile = nullptr;

	if (eventsFailed) {
		warning("Writing the temporary record file %s failed. The recording was not saved",
		        _recordTempFileName.c_str());
		return;
	}

	SaveFileManager *saves = g_system->getSavefileManager();
	SeekableReadStream *events = saves ? saves->openForLoading(_recordTempFileName) : nullptr;
	if (!events) {
		warning("Cannot open the temporary record file %s. The recording was not saved",
		        _recordTempFileName.c_str());
		return;
	}
	WriteStream *out = saves->openForSaving(_recordFileName);
	if (!out) {
		warning("Cannot create record file %s. The recording was not saved", _recordFileName.c_str());
		delete events;
		return;
	}

	out->writeUint32LE(kRecordSignature);
	out->writeUint32LE(kRecordVersion);
	out->writeByte(_recordSubtitles ? 1 : 0);
	out->writeUint32LE(_recordCount);
	out->writeUint32LE(_recordTimeCount);
	out->writeUint32LE(_randomSourceRecords.size());
	for (uint i = 0; i < _randomSourceRecords.size(); ++i) {
		const RandomSourceRecord &record = _randomSourceRecords[i];
		out->writeUint32LE(record.name.size());
		out->writeString(record.name);
		out->writeUint32LE(record.seed);
	}

	for (uint32 i = 0; i < _recordCount; ++i) {
		Event event;
		uint32 diff;
		if (!readRecord(events, diff, event)) {
			warning("The temporary record file %s ended after %u of %u event records. The record file %s is "
			        "incomplete",
			        _recordTempFileName.c_str(), i, _recordCount, _recordFileName.c_str());
			break;
		}
		writeRecord(out, diff, event);
	}

	out->finalize();
	if (out->err())
		warning("Writing the record file %s failed", _recordFileName.c_str());
	delete out;
	delete events;
}

void EventRecorder::registerRandomSource(RandomSource &rnd, const char *name) {
	const String sourceName(name ? name : "");
	if (_recordMode == kModeRecord) {
		RandomSourceRecord record;
		record.name = sourceName;
		record.seed = rnd.getSeed();
		_randomSourceRecords.push_back(record);
	} else if (_recordMode == kModePlayback) {
		for (uint i = 0; i < _randomSourceRecords.size(); ++i) {
			if (_randomSourceRecords[i].name == sourceName) {
				rnd.setSeed(_randomSourceRecords[i].seed);
				_randomSourceRecords.remove_at(i);
				break;
			}
		}
	}
}

void EventRecorder::processMillis(uint32 &millis) {
	// Read without the lock: the mode only changes under it, and an off recorder has nothing to guard.
	if (_recordMode == kModeOff)
		return;

	StackLock lock(_timeMutex);
	if (_recordMode == kModeRecord) {
		const uint32 diff = millis - _lastMillis;
		if (diff >= kLongTimeDiff) {
			_recordTimeFile->writeByte(kLongTimeDiff);
			_recordTimeFile->writeUint32LE(diff);
		} else {
			_recordTimeFile->writeByte((byte)diff);
		}
		++_recordTimeCount;
	} else if (_recordMode == kModePlayback) {
		if (_playbackTimeCount < _recordTimeCount) {
			uint32 diff = _playbackTimeFile->readByte();
			if (diff == kLongTimeDiff)
				diff = _playbackTimeFile->readUint32LE();
			if (readFailed(_playbackTimeFile)) {
				warning("Playback time file %s ended after %u of %u time records",
				        _recordTimeFileName.c_str(), _playbackTimeCount, _recordTimeCount);
				// The real clock takes over, as after the last record.
				_recordTimeCount = _playbackTimeCount;
			} else {
				millis = _lastMillis + diff;
				++_playbackTimeCount;
			}
		}
	} else {
		return; // switched off while this reading waited for the lock
	}
	_lastMillis = millis;
}

bool EventRecorder::notifyEvent(const Event &event) {
	if (_recordMode != kModeRecord)
		return false;

	StackLock lock(_recorderMutex);
	// The call that will deliver this event in playback.
	++_eventCount;
	writeRecord(_recordFile, _eventCount - _lastEventCount, event);
	++_recordCount;
	_lastEventCount = _eventCount;
	return false;
}

bool EventRecorder::pollEvent(Event &event) {
	if (_recordMode == kModeRecord) {
		// The recorder is polled once per dispatch pass while recording: the call that, in playback,
		// finds nothing due and ends the pass.
		StackLock lock(_recorderMutex);
		++_eventCount;
		return false;
	}
	if (_recordMode != kModePlayback)
		return false;

	StackLock lock(_recorderMutex);
	++_eventCount;

	if (!_hasPlaybackEvent && _playbackCount < _recordCount) {
		if (!readRecord(_playbackFile, _playbackDiff, _playbackEvent)) {
			warning("Playback file %s ended after %u of %u event records", _recordFileName.c_str(),
			        _playbackCount, _recordCount);
			_recordCount = _playbackCount; // nothing more to replay
			return false;
		}
		++_playbackCount;
		_hasPlaybackEvent = true;
	}

	if (_hasPlaybackEvent && _eventCount - _lastEventCount >= _playbackDiff) {
		if (isMouseEvent((uint32)_playbackEvent.type))
			g_system->warpMouse(_playbackEvent.mouse.x, _playbackEvent.mouse.y);
		event = _playbackEvent;
		_hasPlaybackEvent = false;
		_lastEventCount = _eventCount;
		return true;
	}
	return false;
}

} // End of namespace Common
