// Arbitrary bytes as a Standard MIDI File: loading, playing, jumping and changing tracks must stay within
// the data (given in a buffer of exactly its size) and every timer call must return.
#include "fuzz/midi_exercise.h"

namespace {

void exercise(const uint8_t *data, size_t size, bool options) {
	MidiParser *parser = MidiParser::createParser_SMF();
	if (options) {
		parser->property(kParserMalformedPitchBends, 1);
		parser->property(kParserAutoLoop, 1);
		parser->property(kParserSmartJump, 1);
	}
	exerciseParser(parser, data, size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	return exerciseInput(data, size, exercise);
}
