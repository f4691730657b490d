// Arbitrary bytes as a program for the DOSBox OPL emulator: every port write, register write, status
// read and render of the OPL2, dual OPL2 and OPL3 must stay within the chip state and the buffers.
// Each step is three bytes: action (low 2 bits) and port offset (high 4 bits), value, extra; each chip
// renders at most 4096 values.
#include <stddef.h>
#include <stdint.h>

#include "audio/synth/dosbox-opl.h"
#include "fuzz/render_budget.h"

namespace {

void exercise(OPL::Config::OplType type, const uint8_t *data, size_t size) {
	OPL::DOSBox::OPL opl(type);
	if (!opl.init(22050))
		return;
	int16 buffer[2 * 600 + 1];
	RenderBudget budget(1 << 12);
	for (size_t i = 0; i + 3 <= size; i += 3) {
		const int port = 0x220 + (data[i] >> 4);
		const int value = data[i + 1];
		switch (data[i] & 3) {
			case 0:
				opl.write(port, value);
				break;
			case 1:
				opl.writeReg(value | ((data[i + 2] & 1) << 8), data[i + 2]);
				break;
			case 2:
				if (const int n =
				        budget.take(1 + (value * 4 + (data[i + 2] & 3)) % (int)(sizeof(buffer) / 2)))
					opl.readBuffer(buffer, n);
				break;
			default:
				opl.read(port);
				break;
		}
	}
	opl.readBuffer(buffer, 1024);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 14))
		return 0;
	exercise(OPL::Config::kOpl2, data, size);
	exercise(OPL::Config::kDualOpl2, data, size);
	exercise(OPL::Config::kOpl3, data, size);
	return 0;
}
