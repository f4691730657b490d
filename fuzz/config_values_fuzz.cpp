// Arbitrary bytes as the value of a configuration key or a command-line option, read by the parsers of
// GUI options, language, platform, render mode and music driver. Whatever each one recognises must
// come back the same from the text the program stores for it.
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "audio/midi/mididrv.h"
#include "core/gui-options.h"
#include "core/language.h"
#include "core/platform.h"
#include "core/rendermode.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 4096)
		return 0;
	const Common::String text((const char *)data, (uint32)size);

	// GUI options: the stored words read back as the same bits, each one found by its check.
	const uint32 options = Common::parseGameGUIOptions(text);
	const Common::String words = Common::getGameGUIOptionsDescription(options);
	FUZZ_CHECK(Common::parseGameGUIOptions(words) == options);
	for (uint32 bit = 1; bit; bit <<= 1)
		FUZZ_CHECK(Common::checkGameGUIOption(bit, words) == ((options & bit) != 0));

	const Common::Language lang = Common::parseLanguage(text);
	if (lang != Common::kLangUnknown) {
		const char *code = Common::getLanguageCode(lang);
		FUZZ_CHECK(code && Common::parseLanguage(code) == lang);
		FUZZ_CHECK(Common::getLanguageDescription(lang));
	}

	const Common::Platform platform = Common::parsePlatform(text);
	if (platform != Common::kPlatformUnknown) {
		const char *code = Common::getPlatformCode(platform);
		FUZZ_CHECK(code && Common::parsePlatform(code) == platform);
		FUZZ_CHECK(Common::getPlatformAbbrev(platform) && Common::getPlatformDescription(platform));
	}

	const Common::RenderMode mode = Common::parseRenderMode(text);
	if (mode != Common::kRenderDefault) {
		const char *code = Common::getRenderModeCode(mode);
		FUZZ_CHECK(code && Common::parseRenderMode(code) == mode);
		FUZZ_CHECK(Common::getRenderModeDescription(mode));
	}

	const MusicDriverEntry *driver = MidiDriver::findMusicDriver(text);
	FUZZ_CHECK(MidiDriver::parseMusicDriver(text) == (driver ? driver->id : kMidiDriverAuto));
	if (driver)
		FUZZ_CHECK(driver->name && MidiDriver::findMusicDriver(driver->name) == driver);
	return 0;
}
