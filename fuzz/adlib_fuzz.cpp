// Arbitrary bytes as what an engine hands the AdLib driver: channel messages, custom melodic and drum
// instruments (the data engines read from their files, with envelopes, random codes and levels past
// the tables), direct channel calls with bytes above 127, compatibility mode and renders in between,
// on both OPL emulators. Nothing may reach past the driver's tables or the chip's.
// Each step starts with an action byte (low 3 bits); the bytes it needs follow. The driver's paths are
// in its ticks (the chips have targets of their own): at 2000 Hz a tick is 8 samples, and an input
// renders at most 1024 samples (128 ticks, 26 modulation steps) on each emulator.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <initializer_list>

#include "audio/midi/adlib.h"
#include "audio/mixer_intern.h"
#include "audio/synth/mame-opl.h"
#include "files/config-manager.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/render_budget.h"
#include "test/support/stub_system.h"

namespace {

class FuzzSystem : public TestSupport::StubSystem {
public:
	Audio::Mixer *getMixer() override { return mixer; }
	Audio::Mixer *mixer = nullptr;
};

void exercise(const uint8_t *data, size_t size, Audio::Mixer *mixer) {
	MidiDriver_ADLIB driver(mixer);
	FUZZ_CHECK(driver.open() == 0);
	MidiChannel *part = driver.allocateChannel();
	int16 buffer[2048];
	RenderBudget budget(1 << 10);
	auto render = [&](int n) {
		if ((n = budget.take(n)))
			driver.readBuffer(buffer, n);
	};
	size_t i = 0;
	while (i < size) {
		const uint8_t action = data[i++];
		const size_t left = size - i;
		switch (action & 7) {
			case 0:
				if (left < 3)
					return driver.close();
				driver.send((uint32)(data[i] | data[i + 1] << 8 | data[i + 2] << 16));
				i += 3;
				break;
			case 1:
				if (left < 31)
					return driver.close();
				driver.sysEx_customInstrument(data[i], 0x41444C20, data + i + 1);
				i += 31;
				break;
			case 2:
				if (left < 13)
					return driver.close();
				driver.getPercussionChannel()->sysEx_customInstrument(0x41444C50, data + i);
				i += 13;
				break;
			case 3:
				if (left < 1)
					return driver.close();
				render(1 + data[i++]);
				break;
			case 4:
				driver.property(2, action >> 7);
				break;
			case 5:
				if (left < 2)
					return driver.close();
				switch ((action >> 3) & 7) {
					case 0:
						part->noteOn(data[i], data[i + 1]);
						break;
					case 1:
						part->noteOff(data[i]);
						break;
					case 2:
						part->volume(data[i]);
						break;
					case 3:
						part->modulationWheel(data[i]);
						break;
					case 4:
						part->pitchBend((int16)(data[i] << 8 | data[i + 1]));
						break;
					case 5:
						part->pitchBendFactor(data[i]);
						part->detune(data[i + 1]);
						break;
					case 6:
						part->priority(data[i]);
						part->sustain(data[i + 1] & 1);
						break;
					default:
						driver.getPercussionChannel()->noteOn(data[i], data[i + 1]);
						break;
				}
				i += 2;
				break;
			case 6:
				if (left < 2)
					return driver.close();
				driver.setPitchBendRange(data[i], data[i + 1]);
				i += 2;
				break;
			default:
				// Many ticks at once: durations and envelopes run out.
				render(512);
				break;
		}
	}
	driver.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 13))
		return 0;
	static FuzzSystem sys;
	g_system = &sys;
	// A chip kept for the whole run holds the MAME emulator's shared tables, so that no input builds
	// them again.
	static OPL::MAME::FM_OPL *const tableHolder = OPL::MAME::makeAdLibOPL(2000);
	(void)tableHolder;
	if (!sys.mixer) {
		Audio::MixerImpl *mixer = new Audio::MixerImpl(&sys);
		mixer->setOutputRate(2000);
		mixer->setReady(true);
		sys.mixer = mixer;
	}
	for (const char *emulator : {"mame", "db"}) {
		Common::ConfigManager::instance().set("opl_driver", emulator,
		                                      Common::ConfigManager::kTransientDomain);
		exercise(data, size, sys.mixer);
	}
	return 0;
}
