// Layouts that separately built engine plug-ins share with the host: the 32-bit kind and feature
// values, and the plug-in handle's fields behind its table pointer (the table rows are pinned next to
// their types).
#include <gtest/gtest.h>

#include <stddef.h>

#include "host/metaengine.h"
#include "host/plugins.h"

namespace {

const size_t kPtr = sizeof(void *);

// Reads the protected fields' offsets of a plug-in handle.
struct PluginLayout : public Plugin {
	bool loadPlugin() override { return false; }
	void unloadPlugin() override {}
	size_t objectOffset() const { return offsetFromHandle(&_pluginObject); }
	size_t typeOffset() const { return offsetFromHandle(&_type); }

private:
	size_t offsetFromHandle(const void *field) const {
		return (const char *)field - (const char *)static_cast<const Plugin *>(this);
	}
};

static_assert(sizeof(PluginType) == 4, "plug-in files return the kind as a 32-bit integer");
static_assert(sizeof(MetaEngine::MetaEngineFeature) == sizeof(int), "features cross the interface as int");

TEST(PluginLayoutTest, HandleFieldsFollowTheTablePointer) {
	// The table pointer, then the object, then the kind.
	PluginLayout p;
	EXPECT_EQ(kPtr, p.objectOffset());
	EXPECT_EQ(2 * kPtr, p.typeOffset());

	// The typed views are the handle itself.
	Plugin *plugin = &p;
	EXPECT_EQ((void *)plugin, (void *)static_cast<EnginePlugin *>(plugin));
	EXPECT_EQ(plugin, static_cast<EnginePlugin *>(plugin)->getPlugin());
	EXPECT_EQ(kPluginTypeCount, plugin->getType()); // not known before loading
	EXPECT_EQ(nullptr, plugin->getObject());
}

} // End of anonymous namespace
