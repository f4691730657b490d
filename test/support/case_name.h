// For parameterised tests over a table of cases: a case derives from NamedCase, and CaseName names each
// instance of the test after its case (the name is letters, digits and underscores only), so that a
// failure says which row of the table it was.
#ifndef TEST_SUPPORT_CASE_NAME_H
#define TEST_SUPPORT_CASE_NAME_H

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace TestSupport {

struct NamedCase {
	const char *name;

	// What GoogleTest prints for the parameter of a test.
	friend std::ostream &operator<<(std::ostream &os, const NamedCase &c) { return os << c.name; }
};

struct CaseName {
	template <typename Case> std::string operator()(const testing::TestParamInfo<Case> &info) const {
		return info.param.name;
	}
};

} // namespace TestSupport

#endif
