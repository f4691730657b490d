/*
 * Compares stored and new options as parsed bits, not text, so an equivalent wording causes no
 * disk write.
 */
#include "files/gui-options-config.h"

#include "core/gui-options.h"
#include "files/config-manager.h"

namespace Common {

void updateGameGUIOptions(uint32 options) {
	ConfigManager &config = ConfigManager::instance();
	const bool hasOptions = config.hasKey("guioptions");
	if ((options && !hasOptions) ||
	    (hasOptions && options != parseGameGUIOptions(config.get("guioptions")))) {
		// Reached with options 0 too, when the existing key parses to nonzero bits.
		config.set("guioptions", getGameGUIOptionsDescription(options));
		config.flushToDisk();
	}
}

} // End of namespace Common
