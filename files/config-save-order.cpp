/*
 * Names lie in one packed text block with an array of end offsets, and a hash index over them
 * answers whether a name is present. The index holds positions only, so it can be rebuilt from the
 * other two arrays. An appended name goes into the text and the offsets before the index, since
 * its slot takes the new size as the position plus one.
 */
#include "files/config-save-order.h"

#include <string.h>

#include "core/util.h"

namespace Common {

String ConfigSaveOrder::name(uint32 position) const {
	// After "ab" and "c" the ends are 3 and 5, so position 1 starts at 3 and has 5 - 3 - 1 = 1
	// character.
	const uint32 start = startOf(position);
	return String(&_text[start], _ends[position] - start - 1);
}

bool ConfigSaveOrder::contains(const String &name) const {
	return !_index.empty() && _index[slotOf(name.c_str())] != 0;
}

void ConfigSaveOrder::append(const String &name) {
	// A free slot must remain, or the probe in slotOf() would never end on an unknown name. With
	// 16 slots the eleventh name (33 > 32) doubles the index to 32.
	if ((uint64)(size() + 1) * 3 > (uint64)_index.size() * 2)
		rebuildIndex(MAX<uint32>(kMinIndexSlots, _index.size() * 2));
	// With its zero byte; the block grows by doubling.
	const char *text = name.c_str();
	for (uint32 i = 0; i <= name.size(); ++i)
		_text.push_back(text[i]);
	_ends.push_back(_text.size());
	const uint32 slot = slotOf(name.c_str());
	// A repeated name finds its slot taken and leaves it, so the index keeps the first position.
	if (!_index[slot])
		_index[slot] = size();
}

void ConfigSaveOrder::reserve(uint32 names) {
	_ends.reserve(names);
	uint32 slots = kMinIndexSlots;
	while ((uint64)names * 3 > (uint64)slots * 2)
		slots *= 2;
	if (slots > _index.size())
		rebuildIndex(slots);
}

void ConfigSaveOrder::clear() {
	_text.clear();
	_ends.clear();
	_index.clear();
}

uint32 ConfigSaveOrder::slotOf(const char *name) const {
	const uint32 mask = _index.size() - 1;
	uint32 slot = hashit(name) & mask;
	while (_index[slot] && strcmp(&_text[startOf(_index[slot] - 1)], name) != 0)
		slot = (slot + 1) & mask;
	return slot;
}

void ConfigSaveOrder::rebuildIndex(uint32 slots) {
	_index.clear();
	_index.resize(slots);
	for (uint32 position = 0; position < size(); ++position) {
		const uint32 slot = slotOf(&_text[startOf(position)]);
		if (!_index[slot])
			_index[slot] = position + 1;
	}
}

} // End of namespace Common
