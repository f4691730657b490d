// Arbitrary bytes as XMIDI music: loading, playing (loops included), jumping and changing tracks must
// stay within the data (given in a buffer of exactly its size) and every timer call must return.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "audio/midi/mididrv.h"
#include "audio/midi/midiparser.h"

namespace {

// Accepts everything; reads every data byte it is handed so the sanitizers see bad pointers.
class TouchDriver : public MidiDriver {
public:
	uint32 sum = 0;
	int open() override { return 0; }
	void close() override {}
	void send(uint32 b) override { sum += b; }
	void sysEx(const byte *msg, uint16 length) override {
		for (uint16 i = 0; i < length; ++i)
			sum += msg[i];
	}
	void metaEvent(byte type, byte *data, uint16 length) override {
		sum += type;
		for (uint16 i = 0; i < length; ++i)
			sum += data[i];
	}
	void setTimerCallback(void *, TimerProc) override {}
	uint32 getBaseTempo() override { return 10000; }
	MidiChannel *allocateChannel() override { return 0; }
	MidiChannel *getPercussionChannel() override { return 0; }
};

void callback(byte data, void *refCon) {
	*static_cast<uint32 *>(refCon) += data;
}

void exercise(const uint8_t *data, size_t size, bool options) {
	byte *copy = (byte *)malloc(size ? size : 1);
	if (size)
		memcpy(copy, data, size);
	TouchDriver driver;
	uint32 calls = 0;
	MidiParser *parser = MidiParser::createParser_XMIDI(callback, &calls);
	parser->attachDriver(&driver);
	parser->setTimerPeriod(20000);
	if (options) {
		parser->property(kParserAutoLoop, 1);
		parser->property(kParserSmartJump, 1);
	}
	if (parser->loadMusic(copy, (uint32)size)) {
		for (int i = 0; i < 48; ++i)
			parser->onTimer();
		parser->jumpToTick(7, true, true);
		parser->onTimer();
		parser->setTrack(1);
		parser->onTimer();
		parser->jumpToTick(0, false, true);
		parser->onTimer();
	}
	delete parser;
	free(copy);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 16))
		return 0;
	exercise(data, size, false);
	exercise(data, size, true);
	return 0;
}
