// The about dialog run with SDL input: its size, the lines it builds, scrolling with Shift and Alt,
// wrapping to the top, and which input closes it.
#include <gtest/gtest.h>

#include <SDL.h>

#include "app/launcher/about.h"
#include "test/gui/gui_fixture.h"

namespace {

using GUI::GuiManager;
using GuiTest::pushClick;
using GuiTest::pushKeyStroke;
using GuiTest::runGui;
using SdlTest::TestableSDL;

// The about dialog running the test's steps on its tickles, with a way to move its clock back.
class TestAbout : public GuiTest::TickleSteps<GUI::AboutDialog> {
public:
	// As if the last scroll step was ms ago.
	void rewind(int ms) { _scrollTime = (int)getMillis() - ms; }
};

TEST(GuiAbout, SizeAndLines) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		TestAbout about;
		EXPECT_EQ(220, about.getHeight()); // 240 less the outer border of 10 twice
		EXPECT_LE(about.getWidth(), 300);
		EXPECT_EQ((320 - about.getWidth()) / 2, about.x());
		EXPECT_EQ(10, about.y());
		EXPECT_EQ(GuiManager::instance().getFontHeight() + 3, about.getLineHeight());

		const Common::Array<Common::String> &lines = about.getLines();
		ASSERT_GT(lines.size(), 20u);
		EXPECT_EQ("", std::string(lines[0].c_str()));
		EXPECT_EQ(0, strncmp(lines[1].c_str(), "C0Tavrion ", 10));
		EXPECT_EQ(0, strncmp(lines[2].c_str(), "C2(built on ", 12));
		bool engines = false;
		for (uint32 i = 0; i < lines.size(); ++i) {
			engines = engines || lines[i] == "C1Available engines:";
			// Every line is empty or a code followed by text: a code alone adds nothing.
			EXPECT_TRUE(lines[i].empty() || lines[i].size() > 2) << i;
			// Wrapped to the dialog.
			if (lines[i].size() > 2) {
				EXPECT_LE(GuiManager::instance().getStringWidth(lines[i].c_str() + 2), about.getWidth() - 10);
			}
		}
		EXPECT_TRUE(engines);
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiAbout, ScrollsShiftFasterAltBackwardsAndOnlyCharacterKeysClose) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		TestAbout about;
		int plain = -1, shifted = -1, back = -1, atTop = -1, afterShift = -1;
		bool openAfterModifiers = false;
		about.steps = {
		    [&] {
			    EXPECT_EQ(0, about.getScrollPos()); // the pause before scrolling
			    about.rewind(630);
		    },
		    [&] {
			    plain = about.getScrollPos();
			    SDL_SetModState(KMOD_LSHIFT);
			    SdlTest::pushKey(true, SDLK_LSHIFT, KMOD_LSHIFT, 0);
		    },
		    [&] {
			    afterShift = about.getScrollPos();
			    about.rewind(630);
		    },
		    [&] {
			    shifted = about.getScrollPos();
			    SdlTest::pushKey(false, SDLK_LSHIFT, 0, 0);
			    SDL_SetModState(KMOD_LALT);
			    SdlTest::pushKey(true, SDLK_LALT, KMOD_LALT, 0);
		    },
		    [&] { about.rewind(630); },
		    [&] {
			    back = about.getScrollPos();
			    about.rewind(60 * 1000);
		    },
		    [&] {
			    atTop = about.getScrollPos();
			    SdlTest::pushKey(false, SDLK_LALT, 0, 0);
			    SDL_SetModState(KMOD_NONE);
		    },
		    [&] {
			    openAfterModifiers = about.isVisible();
			    pushKeyStroke(SDLK_a, 'a');
		    },
		};
		about.runModal();
		// Each step back of 630 ms and the loop's pass of 10 ms: 640 ms, ten steps of 60 ms.
		EXPECT_EQ(10, plain);
		EXPECT_EQ(40, shifted - afterShift);
		EXPECT_EQ(10, shifted - back);
		EXPECT_EQ(0, atTop);
		EXPECT_TRUE(openAfterModifiers);
		EXPECT_FALSE(about.isVisible());

		// A click closes it; a key released without its press in the dialog does not.
		pushClick(100, 100);
		about.runModal();
		EXPECT_FALSE(about.isVisible());
		about.steps = {
		    [&] { SdlTest::pushKey(false, SDLK_b, 0, 0); },
		    [&] {
			    openAfterModifiers = about.isVisible();
			    about.close();
		    },
		};
		about.runModal();
		EXPECT_TRUE(openAfterModifiers);
	});
	EXPECT_CHILD_OK(r);
}

TEST(GuiAbout, TheTextWrapsToTheTopAfterTheLastLine) {
	const TestSupport::ChildResult r = runGui([](TestableSDL &) {
		TestAbout about;
		const int total = (int)about.getLines().size() * about.getLineHeight();
		int wrapped = -1;
		about.steps = {
		    [&] { about.rewind(60 * (total + 5)); },
		    [&] {
			    wrapped = about.getScrollPos();
			    about.close();
		    },
		};
		about.runModal();
		EXPECT_EQ(0, wrapped);
	});
	EXPECT_CHILD_OK(r);
}

} // namespace
