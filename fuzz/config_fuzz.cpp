// Configuration files from arbitrary bytes. A malformed file is fatal for the host, so the target reads
// through the checking form of ConfigManager::loadFromStream, which hands the fatal message back instead
// of ending the process. Every file that reads must write out a text that reads back without fault into
// the same saved settings.
//
// An error handler that jumps out of error() would not do: error() runs the handler only for the first
// fatal error of the process (a later one exits at once), and a jump over the reader's live strings
// skips their destructors.
#include <stdint.h>

#include <map>
#include <string>
#include <utility>

#include "core/memstream.h"
#include "files/config-manager.h"
#include "fuzz/fuzz_check.h"

namespace {

class StringWriteStream : public Common::WriteStream {
public:
	uint32 write(const void *dataPtr, uint32 dataSize) override {
		text.append((const char *)dataPtr, dataSize);
		return dataSize;
	}
	std::string text;
};

// Writes the application domain and every game domain, as the configuration file holds them.
std::string writeAll(Common::ConfigManager &config) {
	StringWriteStream out;
	config.writeDomain(out, Common::ConfigManager::kApplicationDomain,
	                   *config.getDomain(Common::ConfigManager::kApplicationDomain));
	Common::ConfigManager::DomainMap &games = config.getGameDomains();
	for (Common::ConfigManager::DomainMap::iterator d = games.begin(); d != games.end(); ++d)
		config.writeDomain(out, d->_key, d->_value);
	return out.text;
}

// What a written file must bring back: per saved domain its comment and its keys with non-empty values
// and their comments. Domains without such keys, marked ones, and the transient domain are not saved.
typedef std::map<std::string, std::pair<std::string, std::string>> Keys;
typedef std::map<std::string, std::pair<std::string, Keys>> Settings;

void addDomain(Settings &settings, const std::string &name, const Common::ConfigManager::Domain &domain) {
	if (domain.contains("id_came_from_command_line"))
		return;
	Keys keys;
	for (Common::ConfigManager::Domain::const_iterator i = domain.begin(); i != domain.end(); ++i) {
		if (!i->_value.empty())
			keys[i->_key.c_str()] = std::make_pair(i->_value.c_str(), domain.getKVComment(i->_key).c_str());
	}
	if (!keys.empty())
		settings[name] = std::make_pair(domain.getDomainComment().c_str(), keys);
}

Settings savedSettings(Common::ConfigManager &config) {
	Settings settings;
	// The application domain under a name no game domain can have.
	addDomain(settings, "\x01", *config.getDomain(Common::ConfigManager::kApplicationDomain));
	Common::ConfigManager::DomainMap &games = config.getGameDomains();
	for (Common::ConfigManager::DomainMap::iterator d = games.begin(); d != games.end(); ++d) {
		// The header [__TRANSIENT] makes a game domain of that name too, which a header such as
		// [__transient] then fills (game-domain names ignore case). Written under its own name, it
		// would read back into the transient domain; the file saves it under the other header's
		// spelling, which writeAll does not know.
		if (d->_key == Common::ConfigManager::kTransientDomain)
			continue;
		addDomain(settings, d->_key.c_str(), d->_value);
	}
	return settings;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > (1 << 16))
		return 0;
	Common::ConfigManager &config = Common::ConfigManager::instance();

	Common::MemoryReadStream input(data, (uint32)size);
	Common::String failure;
	if (!config.loadFromStream(input, failure)) {
		FUZZ_CHECK(failure.hasPrefix("Config file buggy: "));
		return 0;
	}

	const Settings before = savedSettings(config);
	const std::string written = writeAll(config);
	Common::MemoryReadStream again((const byte *)written.data(), (uint32)written.size());
	FUZZ_CHECK(config.loadFromStream(again, failure));
	FUZZ_CHECK(savedSettings(config) == before);
	return 0;
}
