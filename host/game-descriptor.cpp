// Game and save-slot descriptors.
#include "host/game-descriptor.h"

#include "core/gui-options.h"
#include "core/textconsole.h"
#include "graphics/surface.h"

#include <stdio.h>

// Builds the records that describe games and save slots, holding their facts as text under string
// keys. Plain tables, ended by an entry with a null gameid, are searched without regard to case or
// turned into a list of descriptors. Optional facts are stored only when known, and the getters
// turn a missing key back into the unknown value. updateDesc reads language and platform through
// those getters, so both must be set before it is called. Save-slot descriptors add flags,
// formatted dates and times, and a shared thumbnail.
const PlainGameDescriptor *findPlainGameDescriptor(const char *gameid, const PlainGameDescriptor *list) {
	if (!gameid || !list)
		return 0;
	for (const PlainGameDescriptor *g = list; g->gameid; ++g) {
		if (Common::String(g->gameid).equalsIgnoreCase(gameid))
			return g;
	}
	return 0;
}

// GameDescriptor ---------------------------------------------------------------------------------------

GameDescriptor::GameDescriptor() {
	// Both keys exist from the start, though empty, so the fallback to "gameid" in preferredtarget
	// finds an entry.
	setVal("gameid", Common::String());
	setVal("description", Common::String());
}

GameDescriptor::GameDescriptor(const PlainGameDescriptor &pgd) {
	setVal("gameid", pgd.gameid);
	setVal("description", pgd.description);
}

GameDescriptor::GameDescriptor(const PlainGameDescriptorGUIOpts &pgd) {
	setVal("gameid", pgd.gameid);
	setVal("description", pgd.description);
	// With no options the key is left out altogether, the same state that setGUIOptions(0)
	// restores by erasing it.
	if (pgd.guioptions != 0)
		setVal("guioptions", Common::getGameGUIOptionsDescription(pgd.guioptions));
}

GameDescriptor::GameDescriptor(const Common::String &g, const Common::String &d, Common::Language l,
                               Common::Platform p, uint32 guioptions) {
	setVal("gameid", g);
	setVal("description", d);
	if (l != Common::kLangUnknown) {
		const char *code = Common::getLanguageCode(l);
		// A language without a code is not stored, so language() later reports it as unknown; the
		// platform below is handled alike.
		if (code)
			setVal("language", code);
	}
	if (p != Common::kPlatformUnknown) {
		const char *code = Common::getPlatformCode(p);
		if (code)
			setVal("platform", code);
	}
	if (guioptions != 0)
		setVal("guioptions", Common::getGameGUIOptionsDescription(guioptions));
}

void GameDescriptor::setGUIOptions(uint32 guioptions) {
	if (guioptions != 0)
		setVal("guioptions", Common::getGameGUIOptionsDescription(guioptions));
	else
		erase("guioptions");
}

Common::Language GameDescriptor::language() const {
	return contains("language") ? Common::parseLanguage(getVal("language")) : Common::kLangUnknown;
}

Common::Platform GameDescriptor::platform() const {
	return contains("platform") ? Common::parsePlatform(getVal("platform")) : Common::kPlatformUnknown;
}

const Common::String &GameDescriptor::preferredtarget() const {
	// A target name is optional; without one the game id serves as the target.
	return contains("preferredtarget") ? getVal("preferredtarget") : getVal("gameid");
}

void GameDescriptor::updateDesc(const char *extra) {
	const Common::Language lang = language();
	const Common::Platform plat = platform();
	const char *langDesc = lang != Common::kLangUnknown ? Common::getLanguageDescription(lang) : 0;
	const char *platDesc = plat != Common::kPlatformUnknown ? Common::getPlatformDescription(plat) : 0;
	const bool hasExtra = extra && extra[0] != '\0';

	// With nothing to add, the description stays as it is instead of gaining an empty pair of
	// brackets.
	if (!hasExtra && !langDesc && !platDesc)
		return;

	Common::String descr = description();
	descr += " (";
	// Set once a part has been written, so a slash goes only between parts: extra "CD" with a
	// platform described as "DOS" gives "(CD/DOS)", the platform alone "(DOS)".
	bool separate = false;
	if (hasExtra) {
		descr += extra;
		separate = true;
	}
	if (platDesc) {
		if (separate)
			descr += "/";
		descr += platDesc;
		separate = true;
	}
	if (langDesc) {
		if (separate)
			descr += "/";
		descr += langDesc;
	}
	descr += ")";
	// The result replaces the stored description, so a second call would append a second bracket
	// after the first.
	setVal("description", descr);
}

// GameList ---------------------------------------------------------------------------------------------

GameList::GameList(const PlainGameDescriptor *g) {
	// A null table gives an empty list.
	if (!g)
		return;
	for (; g->gameid; ++g)
		push_back(
		    GameDescriptor(g->gameid, g->description, Common::kLangUnknown, Common::kPlatformUnknown, 0));
}

// SaveStateDescriptor ----------------------------------------------------------------------------------

SaveStateDescriptor::SaveStateDescriptor() {
	setVal("save_slot", "-1");
	setVal("description", "");
}

SaveStateDescriptor::SaveStateDescriptor(int slot, const Common::String &d) {
	char buf[32];
	// 32 bytes hold any 32-bit int: the longest, -2147483648, takes 11 characters and the
	// terminator.
	snprintf(buf, sizeof(buf), "%d", slot);
	setVal("save_slot", buf);
	setVal("description", d);
}

bool SaveStateDescriptor::getBool(const Common::String &key) const {
	// A flag that was never set counts as false; only a value that is present but unreadable is an
	// error.
	if (!contains(key))
		return false;
	const Common::String &value = getVal(key);
	if (value.equalsIgnoreCase("true") || value.equalsIgnoreCase("yes") || value == "1")
		return true;
	if (value.equalsIgnoreCase("false") || value.equalsIgnoreCase("no") || value == "0")
		return false;
	// error() ends the program, which is why no value is returned after it.
	error("SaveStateDescriptor: %s '%s' has unknown value '%s' for boolean '%s'", save_slot().c_str(),
	      description().c_str(), value.c_str(), key.c_str());
}

void SaveStateDescriptor::setDeletableFlag(bool state) {
	// The words written here and in setWriteProtectedFlag are among those getBool accepts.
	setVal("is_deletable", state ? "true" : "false");
}

void SaveStateDescriptor::setWriteProtectedFlag(bool state) {
	setVal("is_write_protected", state ? "true" : "false");
}

void SaveStateDescriptor::setThumbnail(Graphics::Surface *t) {
	// Wrapping the pointer already held in a new SharedPtr would start a second reference count,
	// and the surface would be deleted twice.
	if (_thumbnail.get() == t)
		return;
	// Ownership of t passes to the shared pointer, which frees it through the surface deleter;
	// null just drops this descriptor's share.
	if (t)
		_thumbnail = Common::SharedPtr<Graphics::Surface>(t, Graphics::SharedPtrSurfaceDeleter());
	else
		_thumbnail = Common::SharedPtr<Graphics::Surface>();
}

void SaveStateDescriptor::setSaveDate(int year, int month, int day) {
	char buf[32];
	// The arguments come year first but the text is day first: 2009, 3, 7 becomes "07.03.2009".
	snprintf(buf, sizeof(buf), "%.2d.%.2d.%.4d", day, month, year);
	setVal("save_date", buf);
}

void SaveStateDescriptor::setSaveTime(int hour, int min) {
	char buf[32];
	snprintf(buf, sizeof(buf), "%.2d:%.2d", hour, min);
	setVal("save_time", buf);
}

void SaveStateDescriptor::setPlayTime(int hours, int minutes) {
	char buf[32];
	// Two digits are a minimum, so 123 hours and 4 minutes give "123:04". Minutes are not carried
	// into hours; the caller passes them already split.
	snprintf(buf, sizeof(buf), "%.2d:%.2d", hours, minutes);
	setVal("play_time", buf);
}
