// Drives a chain of nested modal dialogs: an event source that, whenever a dialog comes on top of the
// GUI stack, runs the next step of the test on it. A step may queue key strokes or call the dialog,
// and returns false to be asked again at the next pass (to wait for the dialog to get somewhere).
#ifndef TEST_APP_LAUNCHER_DIALOG_SCRIPT_H
#define TEST_APP_LAUNCHER_DIALOG_SCRIPT_H

#include <deque>
#include <functional>
#include <typeinfo>
#include <vector>

#include "core/events.h"
#include "core/keyboard.h"
#include "core/system.h"
#include "gui/dialog.h"
#include "gui/gui-manager.h"
#include "test/support/event_makers.h"

namespace GuiTest {

class DialogScript : public Common::EventSource {
public:
	// A step gets the script, to queue its keys on, and the dialog on top.
	typedef std::function<bool(DialogScript &script, GUI::Dialog *top)> Step;

	explicit DialogScript(const std::vector<Step> &steps) : _steps(steps.begin(), steps.end()) {
		g_system->getEventManager()->getEventDispatcher()->registerSource(this, false);
	}
	~DialogScript() override { g_system->getEventManager()->getEventDispatcher()->unregisterSource(this); }
	DialogScript(const DialogScript &) = delete;
	DialogScript &operator=(const DialogScript &) = delete;

	// Queues a press and release of the key with its character and the modifiers.
	void key(Common::KeyCode code, uint16 ascii) {
		Common::Event e = TestSupport::keyEvent(Common::EVENT_KEYDOWN, code, ascii, modifiers);
		_events.push_back(e);
		e.type = Common::EVENT_KEYUP;
		_events.push_back(e);
	}

	bool pollEvent(Common::Event &event) override {
		GUI::Dialog *top = GUI::GuiManager::instance().getTopDialog();
		if (!top)
			_last = nullptr;
		// A dialog that follows another with no pass between them may lie at its address (two locals
		// of one function): its type tells them apart.
		if (_events.empty() && !_steps.empty() && top &&
		    (top != _last || typeid(*top) != *_lastType || _waiting)) {
			_last = top;
			_lastType = &typeid(*top);
			_waiting = !_steps.front()(*this, top);
			if (!_waiting) {
				_steps.pop_front();
				++_done;
			}
		}
		if (_events.empty())
			return false;
		event = _events.front();
		_events.pop_front();
		return true;
	}

	// The KBD_* bits the queued keys carry (the event manager's modifier state follows them).
	uint8 modifiers = 0;

	// Steps completed so far.
	int done() const { return _done; }
	bool finished() const { return _steps.empty(); }

private:
	std::deque<Step> _steps;
	std::deque<Common::Event> _events;
	GUI::Dialog *_last = nullptr;
	const std::type_info *_lastType = &typeid(void);
	bool _waiting = false;
	int _done = 0;
};

} // namespace GuiTest

#endif
