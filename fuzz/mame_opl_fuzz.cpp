// Arbitrary bytes as a program for the MAME OPL emulator: every port write, register write, status
// read, timer expiry and render must stay within the chip state, the shared tables and the buffer.
// Each step is three bytes: action (low 2 bits) and port offset (high 4 bits), value, extra; an input
// renders at most 2048 samples before the last 600.
#include <stddef.h>
#include <stdint.h>

#include "audio/synth/mame-opl.h"
#include "fuzz/render_budget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 14))
		return 0;
	namespace M = OPL::MAME;
	// A chip kept for the whole run holds the shared tables, so that no input builds them again.
	static M::FM_OPL *const tableHolder = M::makeAdLibOPL(22050);
	(void)tableHolder;
	M::FM_OPL *chip = M::makeAdLibOPL(22050);
	if (!chip)
		return 0;
	int16 buffer[600];
	RenderBudget budget(1 << 11);
	for (size_t i = 0; i + 3 <= size; i += 3) {
		const int port = 0x388 + (data[i] >> 4);
		const int value = data[i + 1];
		switch (data[i] & 3) {
			case 0:
				M::OPLWrite(chip, port, value);
				break;
			case 1:
				M::OPLWriteReg(chip, value, data[i + 2]);
				break;
			case 2:
				if (const int n = budget.take(1 + (value * 4 + (data[i + 2] & 3)) % 600))
					M::YM3812UpdateOne(chip, buffer, n);
				break;
			default:
				M::OPLRead(chip, port);
				M::OPLTimerOver(chip, value & 1);
				break;
		}
	}
	M::YM3812UpdateOne(chip, buffer, 600);
	M::OPLDestroy(chip);
	return 0;
}
