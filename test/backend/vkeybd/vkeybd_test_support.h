// Shared pieces of the virtual keyboard tests: a temporary pack directory with 24-bit BMP pictures
// written byte by byte, a test system that reaches the real file system, and a source of backend
// events released in steps, one step per screen update of the keyboard's display loop.
#ifndef TEST_BACKEND_VKEYBD_VKEYBD_TEST_SUPPORT_H
#define TEST_BACKEND_VKEYBD_VKEYBD_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <stdio.h>
#include <stdlib.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "core/events.h"
#include "files/config-manager.h"
#include "files/posix-fs-factory.h"
#include "test/support/bmp_writer.h"
#include "test/support/event_makers.h"
#include "test/support/file_io.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace VkeybdTest {

using TestSupport::writeFile;

using TestSupport::makeBmp;
using TestSupport::Rgb;

// A rectangle as "left,top,right,bottom", for comparisons with readable failures.
inline std::string rectText(const Common::Rect &r) {
	return std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + "," +
	       std::to_string(r.bottom);
}

using TestSupport::TempDir;

// A description document: the XML header, then the keyboard element with the given attributes around
// the given modes.
inline std::string packXml(const std::string &modes,
                           const std::string &keyboardAttrs = "initial_mode='normal'") {
	return "<?xml version = '1.0'?>\n<keyboard " + keyboardAttrs + ">\n" + modes + "</keyboard>\n";
}

// A mode with one layout for 320x240 of the given picture, areas and events.
inline std::string modeXml(const std::string &name, const std::string &bitmap, const std::string &areas,
                           const std::string &events = "", const std::string &layoutAttrs = "") {
	return "<mode name='" + name + "' resolutions='320x240'>\n<layout resolution='320x240' bitmap='" +
	       bitmap + "' " + layoutAttrs + ">\n<map>\n" + areas + "</map>\n</layout>\n" + events + "</mode>\n";
}

inline std::string rectArea(const std::string &target, const std::string &coords) {
	return "<area shape='rect' coords='" + coords + "' target='" + target + "'/>\n";
}

inline std::string keyEvent(const std::string &name, int code, int ascii, const std::string &mods = "") {
	std::string e = "<event name='" + name + "' type='key' code='" + std::to_string(code) + "' ascii='" +
	                std::to_string(ascii) + "'";
	if (!mods.empty())
		e += " modifiers='" + mods + "'";
	return e + "/>\n";
}

inline std::string typedEvent(const std::string &name, const std::string &type,
                              const std::string &extra = "") {
	return "<event name='" + name + "' type='" + type + "' " + extra + "/>\n";
}

const Rgb kBlue = {0, 0, 255};
const Rgb kMagenta = {255, 0, 255};

inline std::string bluePicture(int w = 200, int h = 60) {
	return makeBmp(w, h, [](int x, int) { return x >= 190 ? kMagenta : kBlue; });
}

// The pack the display tests use as well: keys a and b, Shift, submit, cancel, delete, caret left,
// a switch to a symbols mode, and a text display.
inline std::string standardPack() {
	const std::string normal = modeXml(
	    "normal", "kbd.bmp",
	    rectArea("a", "0,0,20,20") + rectArea("b", "20, 0, 40, 20") + rectArea("shift", "40,0,60,20") +
	        rectArea("enter", "60,0,80,20") + rectArea("esc", "80,0,100,20") +
	        "<area shape='poly' coords='100,0 120,0 120,20 100,20' target='del'/>\n" +
	        rectArea("left", "120,0,140,20") + rectArea("sym", "140,0,160,20") +
	        rectArea("display_area", "0,30,200,58"),
	    keyEvent("a", 97, 97) + keyEvent("b", 98, 98) + typedEvent("shift", "modifier", "modifiers='shift'") +
	        typedEvent("enter", "submit") + typedEvent("esc", "cancel") + typedEvent("del", "delete") +
	        typedEvent("left", "move_left") + typedEvent("sym", "switch_mode", "mode='symbols'"),
	    "transparent_color='255,0,255' display_font_color='255, 255, 255'");
	const std::string symbols =
	    modeXml("Symbols", "sym.bmp", rectArea("one", "0,0,20,20") + rectArea("back", "20,0,40,20"),
	            keyEvent("one", 49, 49) + typedEvent("back", "switch_mode", "mode='NORMAL'") +
	                keyEvent("ret", 13, 13) + keyEvent("mods", 13, 13, "shift ctrl") +
	                keyEvent("caps", 1, 1, "Shift"));
	return packXml(normal + symbols, "initial_mode='normal' h_align='Center' v_align='bottom'");
}

// A system with a 320x240 overlay that opens files through the real file system, and a clean
// configuration whose "vkeybdpath" names the pack directory.
class PackTest : public ::testing::Test {
protected:
	TestSystem system;
	POSIXFilesystemFactory fsFactory;
	TempDir dir;

	void SetUp() override {
		system.install();
		system.useFakeClock(300);
		system.setFilesystemFactory(&fsFactory);
		Common::ConfigManager::destroy();
		setConfig("vkeybdpath", dir.root());
	}
	void TearDown() override {
		Common::ConfigManager::destroy();
		system.uninstall();
	}

	void setConfig(const std::string &key, const std::string &value) {
		Common::ConfigManager::instance().set(key.c_str(), value.c_str(),
		                                      Common::ConfigManager::kTransientDomain);
	}

	// Writes name.xml and the pictures into the pack directory.
	void writePack(const std::string &name, const std::string &xml,
	               const std::vector<std::pair<std::string, std::string>> &pictures) {
		writeFile(dir.path(name + ".xml"), xml);
		for (const auto &p : pictures)
			writeFile(dir.path(p.first), p.second);
	}

	uint16 overlayColor(uint8 r, uint8 g, uint8 b) const {
		return (uint16)system.getOverlayFormat().RGBToColor(r, g, b);
	}
	uint16 overlayPixel(int x, int y) const { return *(const uint16 *)system.overlay().getBasePtr(x, y); }
};

// Backend events released in steps: everything up to the first gate is available at once; each gate
// opens at the next screen update after the previous one opened, so that one step is handled per
// pass of a display loop. Actions run when they are reached, between the passes.
class SteppedSource : public Common::EventSource {
public:
	explicit SteppedSource(TestSystem &system) : _system(system) {}

	void event(const Common::Event &e) { _steps.push_back(Step{Step::kEvent, e, nullptr}); }
	void gate() { _steps.push_back(Step{Step::kGate, Common::Event(), nullptr}); }
	void action(std::function<void()> f) { _steps.push_back(Step{Step::kAction, Common::Event(), f}); }
	bool finished() const { return _steps.empty(); }

	bool pollEvent(Common::Event &e) override {
		while (!_steps.empty()) {
			Step &s = _steps.front();
			if (s.kind == Step::kGate) {
				if (_system.updateScreenCount() <= _opened)
					return false;
				_opened = _system.updateScreenCount();
				_steps.pop_front();
			} else if (s.kind == Step::kAction) {
				std::function<void()> f = s.fn;
				_steps.pop_front();
				f();
			} else {
				e = s.e;
				_steps.pop_front();
				return true;
			}
		}
		return false;
	}

private:
	struct Step {
		enum Kind { kEvent, kGate, kAction } kind;
		Common::Event e;
		std::function<void()> fn;
	};
	TestSystem &_system;
	std::deque<Step> _steps;
	int _opened = 0;
};

// The event makers the tests of this folder use.
using TestSupport::keyEvent;
using TestSupport::mouseEvent;

} // namespace VkeybdTest

#endif
