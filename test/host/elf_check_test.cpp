// The check plug-in files pass before the dynamic loader sees them: whole shared objects of this
// machine pass; files cut short, of another class, byte order or machine, or of another type are
// refused with the reason, and the plug-in is skipped with a warning naming the file instead of the
// loader dying on the missing pages.
#include "host/elf-check.h"

#include <gtest/gtest.h>

#include <elf.h>
#include <link.h>
#include <string.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "core/memstream.h"
#include "host/plugin-manager.h"
#include "host/posix-plugins.h"
#include "test/host/host_fixture.h"
#include "test/support/capture_output.h"
#include "test/support/child_process.h"
#include "test/support/file_io.h"

namespace {

using TestSupport::readFile;

bool check(const std::string &bytes, std::string *reason = nullptr) {
	Common::MemoryReadStream in((const byte *)bytes.data(), (uint32)bytes.size());
	Common::String why;
	const bool ok = isLoadableSharedObject(in, why);
	if (reason)
		*reason = why.c_str();
	return ok;
}

// Writes v over the bytes at `at` in this machine's order: the files patched are its own plug-ins.
template <typename T> void patchNative(std::string &s, size_t at, T v) {
	memcpy(&s[at], &v, sizeof(v));
}

// A minimal 32-bit little-endian ARM shared object: header, one program header, one loadable segment
// covering the whole file.
std::string armElf32() {
	std::string s(52 + 32 + 16, '\0');
	const char ident[] = {0x7F, 'E', 'L', 'F', 1, 1, 1};
	memcpy(&s[0], ident, sizeof(ident));
	s[16] = 3;                   // ET_DYN
	s[18] = 40;                  // EM_ARM
	s[20] = 1;                   // EV_CURRENT
	s[28] = 52;                  // e_phoff
	s[40] = 52;                  // e_ehsize
	s[42] = 32;                  // e_phentsize
	s[44] = 1;                   // e_phnum
	s[52] = 1;                   // PT_LOAD at offset 0
	s[52 + 16] = (char)s.size(); // p_filesz
	return s;
}

const std::string &plugin() {
	static const std::string bytes = readFile(HostTest::goodPlugin("testengine"));
	return bytes;
}

// Where the data of the last loadable segment ends (debug sections may follow it).
size_t loadedEnd() {
	const ElfW(Ehdr) *h = (const ElfW(Ehdr) *)plugin().data();
	size_t end = 0;
	for (int i = 0; i < h->e_phnum; ++i) {
		const ElfW(Phdr) *p = (const ElfW(Phdr) *)(plugin().data() + h->e_phoff + i * h->e_phentsize);
		if (p->p_type == PT_LOAD)
			end = std::max(end, (size_t)(p->p_offset + p->p_filesz));
	}
	return end;
}

const size_t kPhoff = sizeof(void *) == 8 ? 32 : 28;
const size_t kPhnum = sizeof(void *) == 8 ? 56 : 44;
const uint16_t kOwnMachine = [] {
	uint16_t m;
	memcpy(&m, &plugin()[18], 2);
	return m;
}();

TEST(ElfCheckTest, WholeSharedObjectsOfThisMachinePassAndBrokenOnesAreRefusedWithTheReason) {
	ASSERT_GT(plugin().size(), 4000u);
	EXPECT_TRUE(check(plugin()));

	struct Case {
		const char *name;
		std::string bytes;
		const char *reason; // start of the reason
	};
	auto spoilt = [](std::function<void(std::string &)> f) {
		std::string s = plugin();
		f(s);
		return s;
	};
	const Case cases[] = {
	    {"empty", "", "not an ELF file"},
	    {"text", "this is not a shared object\n", "not an ELF file"},
	    {"magic only",
	     "\x7F"
	     "ELF",
	     "not an ELF file"},
	    {"cut after the identification", plugin().substr(0, 20), "truncated: the ELF header"},
	    {"the other class", spoilt([](std::string &s) { s[4] = sizeof(void *) == 8 ? 1 : 2; }),
	     sizeof(void *) == 8 ? "a 32-bit ELF file, this program is 64-bit" : "a 64-bit ELF file"},
	    {"no class", spoilt([](std::string &s) { s[4] = 0; }), "a broken ELF file"},
	    {"the other byte order", spoilt([](std::string &s) { s[5] = s[5] == 1 ? 2 : 1; }),
	     "an ELF file of the other byte order"},
	    {"another machine",
	     spoilt([](std::string &s) { patchNative<uint16_t>(s, 18, kOwnMachine == 40 ? 62 : 40); }),
	     "an ELF file for machine "},
	    {"an executable", spoilt([](std::string &s) { patchNative<uint16_t>(s, 16, 2); }),
	     "not a shared object"},
	    {"a relocatable object", spoilt([](std::string &s) { patchNative<uint16_t>(s, 16, 1); }),
	     "not a shared object"},
	    {"no program headers", spoilt([](std::string &s) { patchNative<uint16_t>(s, kPhnum, 0); }),
	     "no usable program header table"},
	    {"program headers beyond the end",
	     spoilt([](std::string &s) { patchNative<uint32_t>(s, kPhoff, (uint32_t)s.size() - 8); }),
	     "truncated: the program header table ends past the end of the file"},
	    {"3000 bytes", plugin().substr(0, 3000), "truncated: loadable segment "},
	    {"one byte short of the loaded data", plugin().substr(0, loadedEnd() - 1),
	     "truncated: loadable segment "},
	    {"header only", plugin().substr(0, 64), "truncated: the program header table"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::string reason;
		EXPECT_FALSE(check(c.bytes, &reason));
		EXPECT_EQ(0u, reason.find(c.reason)) << reason;
	}

	// A 32-bit ARM object is refused on a 64-bit host for its class, on a 32-bit one of another machine
	// for its machine; it passes only where it belongs.
	std::string reason;
	const bool armOk = check(armElf32(), &reason);
	EXPECT_EQ(sizeof(void *) == 4 && kOwnMachine == 40, armOk) << reason;
	if (sizeof(void *) == 8) {
		EXPECT_EQ("a 32-bit ELF file, this program is 64-bit", reason);
	}
}

// The reproduction: a plug-in file cut short by an interrupted copy. The loader would die of SIGBUS
// on it (so this runs in a child, where that shows as a signal); it is skipped with a warning naming
// the file, as other broken plug-ins are, and the good plug-ins next to it still load.
class ElfCheckPluginTest : public HostTest::HostFixture {};

TEST_F(ElfCheckPluginTest, TruncatedOrForeignPluginFileIsSkippedWithAWarning) {
	HostTest::TempDir tmp;
	const std::string truncated = tmp.file("plugins/x.plugin", plugin().substr(0, 3000));
	const std::string foreign = tmp.file("plugins/arm.plugin", armElf32());
	for (const std::string &path : {truncated, foreign}) {
		SCOPED_TRACE(path);
		const TestSupport::ChildResult r = TestSupport::runInChild([&] {
			POSIXPlugin bad(path.c_str());
			const bool loaded = bad.loadPlugin();
			POSIXPlugin good(HostTest::goodPlugin("testengine").c_str());
			const bool goodLoaded = good.loadPlugin();
			fprintf(stderr, "loaded %d %d\n", (int)loaded, (int)goodLoaded);
			good.unloadPlugin();
		});
		EXPECT_TRUE(r.exited) << "signal " << r.signal;
		EXPECT_EQ(0, r.exitStatus);
		EXPECT_EQ(0u, r.err.find("WARNING: Failed loading plugin '" + path + "' (")) << r.err;
		EXPECT_NE(std::string::npos, r.err.find("loaded 0 1\n")) << r.err;
	}
}

// The same at start-up: the scan finds plugins/x.plugin in the working directory, the manager skips it
// with the warning and loads the good plug-ins of "pluginspath".
TEST_F(ElfCheckPluginTest, StartUpScanSkipsATruncatedPluginFile) {
	_cwd.file("plugins/x.plugin", plugin().substr(0, 3000));
	const TestSupport::ChildResult r = TestSupport::runInChild([&] {
		Common::ConfigManager::instance().set("pluginspath", TAVRION_TEST_PLUGIN_DIR);
		PluginManager::instance().addPluginProvider(new POSIXPluginProvider());
		PluginManager::instance().loadPlugins();
		for (Plugin *p : PluginManager::instance().getPlugins(kPluginTypeEngine))
			fprintf(stderr, "engine %s\n", p->getName());
		PluginManager::instance().unloadPlugins();
	});
	EXPECT_TRUE(r.exited) << "signal " << r.signal;
	EXPECT_EQ(0, r.exitStatus);
	EXPECT_NE(std::string::npos, r.err.find("WARNING: Failed loading plugin 'plugins/x.plugin' (truncated: "))
	    << r.err;
	EXPECT_NE(std::string::npos, r.err.find("engine Test Engine\n")) << r.err;
	EXPECT_NE(std::string::npos, r.err.find("engine Other Engine\n")) << r.err;
}

} // namespace
