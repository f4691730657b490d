// The base of the tests' event managers: no mouse, no buttons or modifiers held, no quit or return to
// the launcher asked for. A test's manager supplies only how events come in and go out.
#ifndef TEST_SUPPORT_QUIET_EVENT_MANAGER_H
#define TEST_SUPPORT_QUIET_EVENT_MANAGER_H

#include "core/events.h"

namespace TestSupport {

class QuietEventManager : public Common::EventManager {
public:
	Common::Point getMousePos() const override { return Common::Point(); }
	int getButtonState() const override { return 0; }
	int getModifierState() const override { return 0; }
	int shouldQuit() const override { return 0; }
	int shouldRTL() const override { return 0; }
	void resetRTL() override {}
};

} // namespace TestSupport

#endif
