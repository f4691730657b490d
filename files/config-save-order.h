// The order in which the configuration file writes its domains: the names of the file's headers, then
// those added later, a name as often as it was added. Kept packed, since a large collection has one
// name per target.
#ifndef FILES_CONFIG_SAVE_ORDER_H
#define FILES_CONFIG_SAVE_ORDER_H

#include "core/array.h"
#include "core/str.h"
#include "core/types.h"

namespace Common {

class ConfigSaveOrder {
public:
	// Number of names, repeats included.
	uint32 size() const { return _ends.size(); }
	// The name at the position, exactly as it was added.
	String name(uint32 position) const;
	// Whether a name of exactly that text (compared as Common::String compares) was added.
	bool contains(const String &name) const;
	// Appends the name, also when it is there already.
	void append(const String &name);
	// Makes room for that many names.
	void reserve(uint32 names);
	// Forgets every name.
	void clear();

private:
	enum { kMinIndexSlots = 16 };

	// The names one after another, each followed by a zero byte.
	Array<char> _text;
	// Where each name's zero byte ends in _text.
	Array<uint32> _ends;
	// The names by their text, hashed with open addressing: each slot holds the position of a name's
	// first entry plus one, or 0 when free. Its size is a power of two, at most two thirds full.
	Array<uint32> _index;

	uint32 startOf(uint32 position) const { return position ? _ends[position - 1] : 0; }
	// The index slot of the name (its text to the first zero byte, as String compares): the one holding
	// it, else the free slot where it would go.
	uint32 slotOf(const char *name) const;
	// Builds the index anew with that many slots.
	void rebuildIndex(uint32 slots);
};

} // End of namespace Common

#endif
