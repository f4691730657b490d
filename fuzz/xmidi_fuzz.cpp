// Arbitrary bytes as XMIDI music: loading, playing (loops included), jumping and changing tracks must
// stay within the data (given in a buffer of exactly its size) and every timer call must return.
#include "fuzz/midi_exercise.h"

namespace {

void callback(byte data, void *refCon) {
	*static_cast<uint32 *>(refCon) += data;
}

void exercise(const uint8_t *data, size_t size, bool options) {
	uint32 calls = 0;
	MidiParser *parser = MidiParser::createParser_XMIDI(callback, &calls);
	if (options) {
		parser->property(kParserAutoLoop, 1);
		parser->property(kParserSmartJump, 1);
	}
	exerciseParser(parser, data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return exerciseInput(data, size, exercise);
}
