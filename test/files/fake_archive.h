// An archive double for search-set and file tests: members held in memory, every question it is
// asked recorded in a shared log, and its destruction counted.
#ifndef TEST_FILES_FAKE_ARCHIVE_H
#define TEST_FILES_FAKE_ARCHIVE_H

#include <stdlib.h>
#include <string.h>

#include <map>
#include <string>
#include <vector>

#include "core/memstream.h"
#include "files/archive.h"

namespace FsTestSupport {

class FakeArchive : public Common::Archive {
public:
	// members: name -> contents (names compared exactly). log and deaths may be null.
	FakeArchive(const std::string &label, std::map<std::string, std::string> members,
	            std::vector<std::string> *log = nullptr, int *deaths = nullptr)
	    : _label(label), _members(std::move(members)), _log(log), _deaths(deaths) {}
	~FakeArchive() override {
		if (_deaths)
			++*_deaths;
	}

	bool hasFile(const Common::String &name) override {
		note("has");
		return _members.count(name.c_str()) != 0;
	}
	int listMembers(Common::ArchiveMemberList &list) override {
		for (const auto &m : _members)
			list.push_back(Common::ArchiveMemberPtr(new Common::GenericArchiveMember(m.first.c_str(), this)));
		return (int)_members.size();
	}
	Common::ArchiveMemberPtr getMember(const Common::String &name) override {
		note("get");
		if (!_members.count(name.c_str()))
			return Common::ArchiveMemberPtr();
		return Common::ArchiveMemberPtr(new Common::GenericArchiveMember(name, this));
	}
	Common::SeekableReadStream *createReadStreamForMember(const Common::String &name) const override {
		note("open");
		auto it = _members.find(name.c_str());
		if (it == _members.end())
			return nullptr;
		byte *copy = (byte *)malloc(it->second.size() + 1);
		memcpy(copy, it->second.data(), it->second.size());
		return new Common::MemoryReadStream(copy, (uint32)it->second.size(), DisposeAfterUse::YES);
	}

private:
	void note(const char *what) const {
		if (_log)
			_log->push_back(_label + ":" + what);
	}

	std::string _label;
	std::map<std::string, std::string> _members;
	std::vector<std::string> *_log;
	int *_deaths;
};

// The whole contents of a stream, which is deleted.
inline std::string drain(Common::SeekableReadStream *s) {
	std::string out;
	if (!s)
		return "<null>";
	char buf[256];
	uint32 n;
	while ((n = s->read(buf, sizeof(buf))) > 0)
		out.append(buf, n);
	delete s;
	return out;
}

} // namespace FsTestSupport

#endif
