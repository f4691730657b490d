// Arbitrary bytes as a record file and a time file, replayed: the recorder must read them without
// running past their data, hand out no more events than the data holds and end playback cleanly.
// Input: u16 length of the record file, the record file, then the time file. A complete signature other
// than "TSET" is fatal by design, so such inputs are skipped.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "backend/events/event-recorder.h"
#include "core/endian.h"
#include "core/memstream.h"
#include "core/random.h"
#include "core/util.h"
#include "files/config-manager.h"
#include "files/gzip-stream.h"
#include "files/savefile.h"
#include "fuzz/fuzz_check.h"
#include "graphics/pixelformat.h"
#include "test/support/quiet_event_manager.h"
#include "test/support/stub_system.h"

namespace {

const uint8_t *g_recordData = nullptr;
uint32 g_recordSize = 0;
const uint8_t *g_timeData = nullptr;
uint32 g_timeSize = 0;

// Serves the two files from the fuzz input, compressed or plain as the real manager would; refuses
// writing, which playback never does.
class InputSaves : public Common::SaveFileManager {
public:
	Common::WriteStream *openForSaving(const Common::String &) override { return nullptr; }
	Common::SeekableReadStream *openForLoading(const Common::String &name) override {
		if (name == "record.bin")
			return Common::wrapCompressedReadStream(new Common::MemoryReadStream(g_recordData, g_recordSize));
		if (name == "record.time")
			return Common::wrapCompressedReadStream(new Common::MemoryReadStream(g_timeData, g_timeSize));
		return nullptr;
	}
	bool removeSavefile(const Common::String &) override { return false; }
	Common::Array<Common::String> listSavefiles(const Common::String &) override {
		return Common::Array<Common::String>();
	}
};

class CountingObserver : public Common::EventObserver {
public:
	uint32 count = 0;
	bool notifyEvent(const Common::Event &) override {
		++count;
		return true;
	}
};

class InputEventManager : public TestSupport::QuietEventManager {
public:
	bool pollEvent(Common::Event &) override {
		_dispatcher.dispatch();
		return false;
	}
	void pushEvent(const Common::Event &) override {}
};

// What playback asks of the system: mutexes (one thread, so no-ops), the save files, the event manager,
// a mouse to warp.
class PlaybackSystem : public TestSupport::StubSystem {
public:
	InputSaves saves;
	InputEventManager events;
	int liveMutexes = 0;

	Common::EventManager *getEventManager() override { return &events; }
	MutexRef createMutex() override {
		++liveMutexes;
		return (MutexRef)&liveMutexes;
	}
	void deleteMutex(MutexRef) override { --liveMutexes; }
	Common::SaveFileManager *getSavefileManager() override { return &saves; }
};

// True when the record file, as the recorder will read it, starts with a complete foreign signature.
bool hasForeignSignature() {
	Common::SeekableReadStream *in =
	    Common::wrapCompressedReadStream(new Common::MemoryReadStream(g_recordData, g_recordSize));
	byte sig[4];
	const bool foreign =
	    in->read(sig, 4) == 4 && !in->err() && READ_LE_UINT32(sig) != Common::kRecordSignature;
	delete in;
	return foreign;
}

const uint32 kUnmeasured = 0xFFFFFFFF;

// The size of the record file as the recorder reads it; kUnmeasured past 16 MB.
uint32 decompressedSize() {
	Common::SeekableReadStream *in =
	    Common::wrapCompressedReadStream(new Common::MemoryReadStream(g_recordData, g_recordSize));
	uint32 total = 0;
	byte buf[4096];
	uint32 got;
	while ((got = in->read(buf, sizeof(buf))) > 0 && total < (16u << 20))
		total += got;
	delete in;
	return total < (16u << 20) ? total : kUnmeasured;
}

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size < 2 || size > 0x100000)
		return 0;
	const uint32 recordSize = MIN<uint32>(READ_LE_UINT16(data), (uint32)size - 2);
	g_recordData = data + 2;
	g_recordSize = recordSize;
	g_timeData = g_recordData + recordSize;
	g_timeSize = (uint32)size - 2 - recordSize;
	if (hasForeignSignature())
		return 0;

	static PlaybackSystem sys;
	g_system = &sys;
	CountingObserver observer;
	sys.events.getEventDispatcher()->registerObserver(&observer, 0, false);
	Common::ConfigManager::instance().set("record_mode", "playback", Common::ConfigManager::kTransientDomain);

	Common::EventRecorder &recorder = Common::EventRecorder::instance();
	recorder.init();
	Common::RandomSource rnd;
	recorder.registerRandomSource(rnd, "");
	recorder.registerRandomSource(rnd, "engine");
	for (int pass = 0; pass < 2000; ++pass) {
		Common::Event event;
		sys.events.pollEvent(event);
		uint32 millis = (uint32)pass * 7;
		recorder.processMillis(millis);
	}
	Common::EventRecorder::destroy();
	FUZZ_CHECK(sys.liveMutexes == 0);
	// Every replayed event came from a record of at least 8 bytes of the (decompressed) data.
	const uint32 recordBytes = decompressedSize();
	FUZZ_CHECK(recordBytes == kUnmeasured || (uint64)observer.count * 8 <= recordBytes);

	sys.events.getEventDispatcher()->unregisterObserver(&observer);
	Common::ConfigManager::destroy();
	g_system = nullptr;
	return 0;
}
