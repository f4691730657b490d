// A meta-engine for tests that need one but look at only a few of its answers: it knows no game,
// detects nothing, has no rights notice and makes no engine. Derive and override what the test looks at.
#ifndef TEST_SUPPORT_STUB_META_ENGINE_H
#define TEST_SUPPORT_STUB_META_ENGINE_H

#include "host/metaengine.h"

namespace TestSupport {

class StubMetaEngine : public MetaEngine {
public:
	explicit StubMetaEngine(const char *name) : _name(name) {}

	const char *getName() const override { return _name; }
	const char *getRightsNotice() const override { return ""; }
	GameList getSupportedGames() const override { return GameList(); }
	GameDescriptor findGame(const char *) const override { return GameDescriptor(); }
	GameList detectGames(const Common::FSList &) const override { return GameList(); }
	Common::Error createInstance(OSystem *, Engine **) const override {
		return Common::kErrorGameDataNotFound;
	}

private:
	const char *_name;
};

} // namespace TestSupport

#endif
