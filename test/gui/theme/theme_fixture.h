// A theme engine over a test system with a chosen overlay size, and a parser on it that reads theme
// documents from text and reports what it printed; the same over real theme files.
#ifndef TEST_GUI_THEME_THEME_FIXTURE_H
#define TEST_GUI_THEME_THEME_FIXTURE_H

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "files/archive.h"
#include "files/posix-fs-factory.h"
#include "gui/theme/theme-engine.h"
#include "gui/theme/theme-eval.h"
#include "gui/theme/theme-parser.h"
#include "test/support/child_process.h"
#include "test/support/temp_dir.h"
#include "test/support/test_system.h"

namespace ThemeTest {

struct Rect {
	int x, y, w, h;
	bool operator==(const Rect &o) const { return x == o.x && y == o.y && w == o.w && h == o.h; }
};

inline std::ostream &operator<<(std::ostream &os, const Rect &r) {
	return os << "(" << r.x << ", " << r.y << ", " << r.w << ", " << r.h << ")";
}

class ThemeFixture : public ::testing::Test {
protected:
	void SetUp() override {
		_system.install();
		setOverlay(320, 240);
	}
	void TearDown() override {
		_engine.reset();
		Common::SearchManager::destroy();
		_system.uninstall();
	}

	// Resizes the overlay and starts over with a fresh engine.
	void setOverlay(int w, int h) {
		_engine.reset();
		_system.setOverlaySize(w, h);
		_engine.reset(new GUI::ThemeEngine("builtin", GUI::ThemeEngine::kRendererStandard16));
	}

	GUI::ThemeEngine &engine() { return *_engine; }
	GUI::ThemeEval &eval() { return *_engine->getEvaluator(); }
	GUI::ThemeParser &parser() { return *_engine->getParser(); }

	// Parses the body as one document (the XML header is added); the parser's report goes to _err.
	bool parse(const std::string &body) {
		bool ok = false;
		_err = TestSupport::captureStderr([&] { ok = parseHere(body); });
		return ok;
	}

	// Parses the body with the parser's report going to standard error as it is.
	bool parseHere(const std::string &body) {
		_doc = "<?xml version = '1.0'?>\n" + body;
		parser().loadBuffer((const byte *)_doc.data(), (uint32)_doc.size());
		const bool ok = parser().parse();
		parser().close();
		return ok;
	}

	// The rectangle of the named dialog or widget; (-999, ...) when the evaluator does not know it.
	Rect rect(const char *name) {
		int16 x, y;
		uint16 w, h;
		if (!eval().getWidgetData(name, x, y, w, h))
			return Rect{-999, -999, -999, -999};
		return Rect{x, y, w, h};
	}

	TestSystem _system;
	std::unique_ptr<GUI::ThemeEngine> _engine;
	std::string _doc;
	std::string _err;
};

// The same over the real file system, run in a fresh temporary directory that is the working directory
// (one of the places theme files are looked for).
class ThemeFilesFixture : public ThemeFixture {
protected:
	void SetUp() override {
		_system.setFilesystemFactory(&_factory);
		ThemeFixture::SetUp();
		_oldDir = std::filesystem::current_path();
		std::filesystem::current_path(_tree.root());
	}
	void TearDown() override {
		std::filesystem::current_path(_oldDir);
		ThemeFixture::TearDown();
	}

	POSIXFilesystemFactory _factory;
	TestSupport::TempDir _tree;
	std::filesystem::path _oldDir;
};

} // namespace ThemeTest

#endif
