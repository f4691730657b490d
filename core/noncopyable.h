// Base of the classes that must never be copied: singletons, managers, files and the system object.
// Deriving from NonCopyable removes copy construction and copy assignment from the derived class.
#ifndef CORE_NONCOPYABLE_H
#define CORE_NONCOPYABLE_H

namespace Common {

class NonCopyable {
public:
	NonCopyable() {}

	NonCopyable(const NonCopyable &) = delete;
	NonCopyable &operator=(const NonCopyable &) = delete;
};

} // End of namespace Common

#endif
