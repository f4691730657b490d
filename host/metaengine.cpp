// The defaults of the optional meta-engine operations.
#include "host/metaengine.h"

// Answers the optional operations for an engine that overrides none of them: it lists no saves,
// gives 0 as the highest slot, deletes nothing and reports every feature as absent.
MetaEngine::~MetaEngine() {}

SaveStateList MetaEngine::listSaves(const char *target) const {
	(void)target;
	return SaveStateList();
}

int MetaEngine::getMaximumSaveSlot() const {
	return 0;
}

void MetaEngine::removeSaveState(const char *target, int slot) const {
	(void)target;
	(void)slot;
}

SaveStateDescriptor MetaEngine::querySaveMetaInfos(const char *target, int slot) const {
	(void)target;
	(void)slot;
	return SaveStateDescriptor();
}

bool MetaEngine::hasFeature(MetaEngineFeature f) const {
	(void)f;
	return false;
}
