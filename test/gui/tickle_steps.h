// Dialogs that run a test's steps on the GUI loop's tickles, so that a test can act on a dialog while it
// runs modally and look at what happened after each pass.
#ifndef TEST_GUI_TICKLE_STEPS_H
#define TEST_GUI_TICKLE_STEPS_H

#include <deque>
#include <functional>

namespace GuiTest {

// A dialog of class Base that runs the test's steps while it runs modally: one step a tickle, after the
// dialog's own tickle, in the order queued. A step may queue the next.
template <class Base> class TickleSteps : public Base {
public:
	using Base::Base;

	void handleTickle() override {
		Base::handleTickle();
		if (steps.empty() || !readyForStep())
			return;
		const std::function<void()> step = steps.front();
		steps.pop_front();
		step();
	}

	std::deque<std::function<void()>> steps;

protected:
	// Whether the dialog is where the next step may run (a derived dialog may hold the steps back).
	virtual bool readyForStep() const { return true; }
};

} // namespace GuiTest

#endif
