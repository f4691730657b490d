// The descriptions of games and save slots that travel between the engine plug-ins, the command line,
// the launcher and the save/load chooser: string maps with fixed keys, plus the plug-ins' static
// game tables.
#ifndef HOST_GAME_DESCRIPTOR_H
#define HOST_GAME_DESCRIPTOR_H

#include <stddef.h>

#include "core/array.h"
#include "core/hashmap.h"
#include "core/language.h"
#include "core/platform.h"
#include "core/ptr.h"
#include "core/str.h"
#include "core/types.h"

namespace Graphics {
struct Surface;
} // End of namespace Graphics

// A row of a plug-in's static game table; a table ends with a row whose gameid is null.
struct PlainGameDescriptor {
	const char *gameid;
	const char *description;
};

// A game table row with the game's GUI option bits.
struct PlainGameDescriptorGUIOpts {
	const char *gameid;
	const char *description;
	uint32 guioptions;
};

// Plug-ins lay their game tables out themselves.
static_assert(sizeof(PlainGameDescriptor) == 2 * sizeof(void *) &&
                  offsetof(PlainGameDescriptor, gameid) == 0 &&
                  offsetof(PlainGameDescriptor, description) == sizeof(void *),
              "PlainGameDescriptor: id, description");
static_assert(offsetof(PlainGameDescriptorGUIOpts, guioptions) == 2 * sizeof(void *),
              "PlainGameDescriptorGUIOpts: id, description, option bits");

// The first row whose id equals gameid ignoring case; null when none does.
const PlainGameDescriptor *findPlainGameDescriptor(const char *gameid, const PlainGameDescriptor *list);

// One game: "gameid" and "description" always; "language", "platform" and "guioptions" when known;
// "preferredtarget" and "extra" when a detector sets them.
class GameDescriptor : public Common::StringMap {
public:
	// Empty "gameid" and "description".
	GameDescriptor();
	explicit GameDescriptor(const PlainGameDescriptor &pgd);
	// Also "guioptions" when the row has options.
	explicit GameDescriptor(const PlainGameDescriptorGUIOpts &pgd);
	// "language", "platform" and "guioptions" only when set (not unknown, not 0).
	GameDescriptor(const Common::String &gameid, const Common::String &description,
	               Common::Language language = Common::kLangUnknown,
	               Common::Platform platform = Common::kPlatformUnknown, uint32 guioptions = 0);

	// Appends the variant text (may be null), the platform and the language to the description, as
	// " (extra/platform/language)" with only the parts that are known; unchanged when none is.
	void updateDesc(const char *extra = 0);
	// Stores the option words as "guioptions"; 0 removes the key.
	void setGUIOptions(uint32 options);

	// The modifiable forms create an empty entry for a missing key; the constant forms return "".
	Common::String &gameid() { return getVal("gameid"); }
	Common::String &description() { return getVal("description"); }
	const Common::String &gameid() const { return getVal("gameid"); }
	const Common::String &description() const { return getVal("description"); }

	// The parsed "language"; unknown without the key.
	Common::Language language() const;
	// The parsed "platform"; unknown without the key.
	Common::Platform platform() const;
	// "preferredtarget" when present, else "gameid".
	const Common::String &preferredtarget() const;
};

// A list of games.
class GameList : public Common::Array<GameDescriptor> {
public:
	GameList() {}
	GameList(const GameList &list) : Common::Array<GameDescriptor>(list) {}
	GameList &operator=(const GameList &list) {
		Common::Array<GameDescriptor>::operator=(list);
		return *this;
	}
	// One descriptor (id, description only) per row of the table, up to its terminating row.
	explicit GameList(const PlainGameDescriptor *g);
};

// One save slot: "save_slot" and "description" always; the date, times and flags when the engine
// gives them; and a thumbnail shared by the descriptor's copies.
class SaveStateDescriptor : public Common::StringMap {
public:
	// Slot "-1", empty description.
	SaveStateDescriptor();
	SaveStateDescriptor(int slot, const Common::String &description);

	Common::String &save_slot() { return getVal("save_slot"); }
	Common::String &description() { return getVal("description"); }
	const Common::String &save_slot() const { return getVal("save_slot"); }
	const Common::String &description() const { return getVal("description"); }

	// The key's value as a boolean: missing is false; "true", "yes" (any case) and "1" are true;
	// "false", "no" (any case) and "0" are false; anything else is a fatal error.
	bool getBool(const Common::String &key) const;

	void setDeletableFlag(bool state);
	void setWriteProtectedFlag(bool state);

	// Takes ownership of the surface (null drops the thumbnail); the previous one is freed once no
	// copy shares it.
	void setThumbnail(Graphics::Surface *t);
	// The thumbnail, or null.
	Graphics::Surface *getThumbnail() const { return _thumbnail.get(); }

	// "save_date" as day.month.year ("07.03.2009").
	void setSaveDate(int year, int month, int day);
	// "save_time" as hours:minutes ("09:05").
	void setSaveTime(int hour, int min);
	// "play_time" as hours:minutes; the hours are not cut to two digits ("123:04").
	void setPlayTime(int hours, int minutes);

private:
	Common::SharedPtr<Graphics::Surface> _thumbnail;
};

typedef Common::Array<SaveStateDescriptor> SaveStateList;

#endif
