// Setting an environment variable for a test: the variable is set (or removed) for the life of an object
// and given back its earlier value, or removed again, when the object goes.
#ifndef TEST_SUPPORT_SCOPED_ENV_H
#define TEST_SUPPORT_SCOPED_ENV_H

#include <stdlib.h>

#include <string>

namespace TestSupport {

// Sets name to value, or unsets it for a null value, and restores it afterwards.
class ScopedEnv {
public:
	ScopedEnv(const char *name, const char *value) : _name(name) {
		const char *old = getenv(name);
		_hadOld = old != nullptr;
		if (old)
			_old = old;
		if (value)
			setenv(name, value, 1);
		else
			unsetenv(name);
	}
	~ScopedEnv() {
		if (_hadOld)
			setenv(_name.c_str(), _old.c_str(), 1);
		else
			unsetenv(_name.c_str());
	}
	ScopedEnv(const ScopedEnv &) = delete;
	ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
	std::string _name, _old;
	bool _hadOld;
};

} // namespace TestSupport

#endif
