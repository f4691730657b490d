// Arbitrary bytes as what an engine hands the AdLib driver: channel messages, custom melodic and drum
// instruments (the data engines read from their files, with envelopes, random codes and levels past
// the tables), direct channel calls with bytes above 127, compatibility mode and renders in between,
// on both OPL emulators. Nothing may reach past the driver's tables or the chip's.
// Each step starts with an action byte (low 3 bits); the bytes it needs follow.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <initializer_list>

#include "audio/midi/adlib.h"
#include "audio/mixer_intern.h"
#include "files/config-manager.h"
#include "fuzz/fuzz_check.h"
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
	int16 buffer[1024];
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
				driver.readBuffer(buffer, 1 + data[i++] * 4);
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
				for (int n = 0; n < 8; ++n)
					driver.readBuffer(buffer, 1024);
				break;
		}
	}
	driver.close();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 13))
		return 0;
	FuzzSystem sys;
	g_system = &sys;
	Audio::MixerImpl *mixer = new Audio::MixerImpl(&sys);
	mixer->setOutputRate(22050);
	mixer->setReady(true);
	sys.mixer = mixer;
	for (const char *emulator : {"mame", "db"}) {
		Common::ConfigManager::instance().set("opl_driver", emulator,
		                                      Common::ConfigManager::kTransientDomain);
		exercise(data, size, mixer);
	}
	delete mixer;
	Common::ConfigManager::destroy();
	g_system = nullptr;
	return 0;
}
