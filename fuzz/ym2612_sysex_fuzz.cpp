// The FM-Towns driver's instrument message and channel messages: the input is a list of commands, each
// a byte below 0x40 giving the length of a SysEx message that follows (handed over in a buffer of
// exactly that length) or a byte from 0x40 on followed by three bytes of a packed channel message.
// Rendered slices in between let the voices the messages made play.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "audio/midi/towns.h"
#include "audio/mixer_intern.h"
#include "fuzz/fuzz_check.h"
#include "test/support/stub_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	static TestSupport::StubSystem sys;
	g_system = &sys;
	static Audio::MixerImpl *mixer = [] {
		Audio::MixerImpl *m = new Audio::MixerImpl(&sys);
		m->setOutputRate(11025);
		return m;
	}();
	if (size > 4096)
		return 0;

	MidiDriver_YM2612 driver(mixer);
	int16 out[2 * 64];
	size_t pos = 0;
	int commands = 0;
	while (pos < size) {
		const uint8_t op = data[pos++];
		if (op < 0x40) {
			const size_t len = op <= size - pos ? op : size - pos;
			byte *msg = (byte *)malloc(len ? len : 1);
			memcpy(msg, data + pos, len);
			driver.sysEx(msg, (uint16)len);
			free(msg);
			pos += len;
		} else {
			uint32 b = 0;
			for (int i = 0; i < 3 && pos < size; ++i)
				b |= (uint32)data[pos++] << (8 * i);
			driver.send(b);
		}
		if (++commands % 8 == 0)
			FUZZ_CHECK(driver.readBuffer(out, 2 * 64) == 2 * 64);
	}
	FUZZ_CHECK(driver.readBuffer(out, 2 * 64) == 2 * 64);
	return 0;
}
