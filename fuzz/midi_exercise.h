// What the MIDI parser fuzz targets do with their input: load it from a buffer of exactly its size into
// a driver that reads every byte it is handed, play it, jump and change tracks.
#ifndef FUZZ_MIDI_EXERCISE_H
#define FUZZ_MIDI_EXERCISE_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "audio/midi/mididrv.h"
#include "audio/midi/midiparser.h"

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

// Loads a copy of the data into the parser (properties already set) and, when it loads, plays 48 timer
// periods, jumps with and without events, changes to track 1 and plays on; then deletes the parser.
inline void exerciseParser(MidiParser *parser, const uint8_t *data, size_t size) {
	byte *copy = (byte *)malloc(size ? size : 1);
	if (size)
		memcpy(copy, data, size);
	TouchDriver driver;
	parser->attachDriver(&driver);
	parser->setTimerPeriod(20000);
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

// The whole of one fuzz input: up to 64 KiB exercised with the parser's options off, then on.
inline int exerciseInput(const uint8_t *data, size_t size,
                         void (*exercise)(const uint8_t *, size_t, bool options)) {
	if (size > (1 << 16))
		return 0;
	exercise(data, size, false);
	exercise(data, size, true);
	return 0;
}

#endif
