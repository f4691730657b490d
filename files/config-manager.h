// The process-wide store of settings and its file. Settings are key/value texts in named domains: the
// transient domain (this run's command line), one domain per configured game (a target), the
// application domain and the registered defaults, looked up in that order. The configuration file is
// INI-like: "[name]" headers, "key=value" lines and "#" comment lines kept with what follows them.
#ifndef FILES_CONFIG_MANAGER_H
#define FILES_CONFIG_MANAGER_H

#include "core/array.h"
#include "core/hashmap.h"
#include "core/singleton.h"
#include "core/str.h"
#include "files/config-comments.h"
#include "files/config-save-order.h"

namespace Common {

class FSNode;
class SeekableReadStream;
class WriteStream;

class ConfigManager : public Singleton<ConfigManager> {
public:
	// The settings a domain keeps inside itself: a configuration holds thousands of game domains of a
	// few keys each, so the map of every domain is sized for those few.
	enum { kDomainInlineKeys = 3 };
	typedef HashMap<String, String, IgnoreCase_Hash, IgnoreCase_EqualTo, kDomainInlineKeys> SettingsMap;

	// A map of settings, keys compared ignoring case, with the comments that stood above the domain's
	// header and above each key in the file. A comment is whole "#" lines, each ending in "\n".
	class Domain : public SettingsMap {
	public:
		// The value of the key; the empty text when it is missing.
		const String &get(const String &key) const { return getVal(key); }

		// The comment above the domain's header; empty for none.
		const String &getDomainComment() const { return _comments.domainComment(); }
		void setDomainComment(const String &comment) { _comments.setDomainComment(comment); }

		// Whether the key has a comment entry (the entry may be empty).
		bool hasKVComment(const String &key) const { return _comments.containsKey(key); }
		// The comment above the key; empty when there is none.
		String getKVComment(const String &key) const { return _comments.keyComment(key); }
		// Creates or replaces the key's comment entry.
		void setKVComment(const String &key, const String &comment) { _comments.setKeyComment(key, comment); }

		// Keeps one copy of the key comment entries with the other domain when both have the same.
		void shareKVCommentsWith(const Domain &other) { _comments.shareKeyEntriesWith(other._comments); }

	private:
		ConfigComments _comments;
	};

	typedef HashMap<String, Domain, IgnoreCase_Hash, IgnoreCase_EqualTo> DomainMap;

	// "tavrion": the host's global settings. Compared case-sensitively.
	static const char *const kApplicationDomain;
	// "__TRANSIENT": settings of this run only, never written. Compared case-sensitively.
	static const char *const kTransientDomain;

	// File ----------------------------------------------------------------------------------------------

	// Reads the system's default configuration file (when there is one) and writes it back at once,
	// so that it exists after the first start. A file that exists but cannot be read is never written
	// over in this run.
	void loadDefaultConfigFile();
	// Makes filename the configuration file and reads it; a file that does not exist is reported as
	// created (it is written by the next flushToDisk) and the settings stay as they are. An existing
	// file that cannot be read is never written over in this run.
	void loadConfigFile(const String &filename);
	// Replaces the transient, application and game domains by those of the stream. A malformed file is
	// fatal ("Config file buggy: ..."), and so is a line holding a zero byte (a "Junk found" line, the
	// zero shown as "\0"); a read error stops with what was read, with a warning, and the file is then
	// never written over in this run.
	void loadFromStream(SeekableReadStream &stream);
	// As loadFromStream, but a malformed file is not fatal: false, with the fatal message in failure
	// and the domains holding what was read before the fault. For tools that check files (the fuzz
	// target) and must survive broken ones.
	bool loadFromStream(SeekableReadStream &stream, String &failure);
	// Writes every persistent domain to the configuration file, replacing the old file only once the
	// new one is complete. A failure is reported as a warning (once, until a write succeeds or a file
	// is loaded again) and leaves the settings unchanged.
	void flushToDisk();
	// Writes the domain under the name: its comments, header and keys with non-empty values. Writes
	// nothing for a domain without keys or one marked "id_came_from_command_line"; skips, with a warning,
	// what could not be read back as written (a name that is not a valid domain name, a key or value
	// holding a line break...).
	void writeDomain(WriteStream &stream, const String &name, const Domain &domain);

	// Look-up and change -------------------------------------------------------------------------------
	// With an empty domain name, the forms that take one behave as the forms without it.

	// True when the transient, the active game or the application domain holds the key (defaults are
	// not consulted).
	bool hasKey(const String &key) const;
	// True when the named domain exists and holds the key.
	bool hasKey(const String &key, const String &domain) const;

	// The value from the first of the transient, active game, application and defaults domains that
	// holds the key; the empty text when none does.
	const String &get(const String &key) const;
	// The value in the named domain, else its default, else the empty text. A domain that does not
	// exist is fatal.
	const String &get(const String &key, const String &domain) const;
	// The value read as "true"/"yes"/"1" or "false"/"no"/"0"; any other text is fatal.
	bool getBool(const String &key, const String &domain = String()) const;
	// The value read as a decimal, hexadecimal ("0x") or octal ("0") number, clamped to 32 bits; the
	// empty text gives 0; a text without digits is fatal.
	int getInt(const String &key, const String &domain = String()) const;

	// Stores the value in the active game domain (or the application domain without an active game)
	// and removes the key from the transient domain. A key or value that the file could not hold (a
	// line break, a key with "=" or starting with "#" or "[") is refused with a warning and nothing
	// changes.
	void set(const String &key, const String &value);
	// Stores the value in the named domain; refuses what the file could not hold, as above. A domain
	// that does not exist is fatal.
	void set(const String &key, const String &value, const String &domain);
	// set() with "true" or "false".
	void setBool(const String &key, bool value, const String &domain = String());
	// set() with the number in decimal.
	void setInt(const String &key, int value, const String &domain = String());

	// Erases the key from the named domain; a domain that does not exist is fatal. With the empty
	// domain name (no game active), erases the key from the first of the transient, active game and
	// application domains that holds it.
	void removeKey(const String &key, const String &domain);

	// Registers the value used when no domain holds the key (replacing an earlier default).
	void registerDefault(const String &key, const String &value);
	void registerDefault(const String &key, const char *value);
	void registerDefault(const String &key, bool value);
	void registerDefault(const String &key, int value);

	// Domains -------------------------------------------------------------------------------------------

	// The transient domain for "__TRANSIENT", the application domain for "tavrion", else the game
	// domain of the name; null when there is none. The defaults are not reachable by name.
	Domain *getDomain(const String &domName);
	const Domain *getDomain(const String &domName) const;

	// The domain of the game being played; null when none is active.
	Domain *getActiveDomain() { return _activeDomain; }
	// The name of the active game domain; empty when none is active.
	const String &getActiveDomainName() const { return _activeDomainName; }
	// Makes the game domain of the name active, creating it when missing; the empty name leaves no
	// domain active.
	void setActiveDomain(const String &domName);

	// The game domains, for listing the targets.
	DomainMap &getGameDomains() { return _gameDomains; }
	// True when the name is a valid domain name and a game domain of that name exists.
	bool hasGameDomain(const String &domName) const;
	// Creates the game domain when missing and saves it after the domains of the file. A name the file
	// could not hold (empty, or with characters other than letters, digits, "-" and "_") is refused
	// with a warning.
	void addGameDomain(const String &domName);
	// Erases the game domain (nothing when it does not exist); when it was active, none is active.
	void removeGameDomain(const String &domName);
	// Moves the keys of the old game domain into the new one (creating either when missing) and erases
	// the old one; comments stay behind. Nothing happens for names equal but for letter case (they name
	// one domain) and, with a warning, for a new name the file could not hold. An active old domain
	// stays active under the new name.
	void renameGameDomain(const String &oldName, const String &newName);

private:
	friend class Singleton<ConfigManager>;
	ConfigManager();
	~ConfigManager() override;

	Domain _transientDomain;
	DomainMap _gameDomains;
	Domain _appDomain;
	Domain _defaultsDomain;

	// The domain names in the order of the file's headers, then the names added by addGameDomain.
	ConfigSaveOrder _domainSaveOrder;

	String _activeDomainName;
	Domain *_activeDomain; // the game domain of _activeDomainName; null when none is active

	// The explicit configuration file; empty when the system's default file is used.
	String _filename;
	// Set when the last load could not read the file completely: writing would then lose the part
	// that was not read.
	bool _loadFailed;
	// Set once a failed write was reported, until a write succeeds or a file is loaded.
	bool _writeFailureReported;

	String _emptyString;

	struct LoadState;

	// Empties the domains that a load replaces and the save order.
	void clearLoadedDomains();
	// The rest of the stream in a block from malloc, its size in size, when the stream gives it in one
	// read; null otherwise, with the stream where it was.
	static byte *readWhole(SeekableReadStream &stream, uint32 &size);
	// Takes one line of the file; false, with the message in failure, for a line that makes it broken.
	bool loadLine(const String &text, LoadState &state, String &failure);
	// A header: the domain of the name (created when missing) gets the waiting comment, and its keys
	// follow.
	void startLoadedDomain(const String &domName, LoadState &state);
	// The keys of the header before are all read: its domain keeps its key comment entries with those of
	// the domain read before it when they are the same.
	static void finishLoadedDomain(LoadState &state);
	// Points _activeDomain at the game domain of _activeDomainName again (after the game domains
	// were rebuilt), creating it when missing.
	void resolveActiveDomain();
	// Warns with the message unless a failed write was reported already.
	void reportWriteFailure(const String &message);
	// Writes all persistent domains: those of the save order, the application domain, then the
	// game domains the save order does not name.
	void writeAllDomains(WriteStream &stream);
};

// For the systems' createConfigReadStream: the read stream of the configuration file at the node; null
// when there is none (or it is a directory, which the node reports). A file that exists but cannot be
// read gives the warning "Unable to read configuration file: <path>" and a stream that fails at once,
// so that the manager does not write over settings it never read.
SeekableReadStream *openConfigReadStream(const FSNode &node);

} // End of namespace Common

EXTERN_SINGLETON(Common::ConfigManager)

#endif
