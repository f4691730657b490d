// Running a real command-line tool (zip, arj, gzip...) from a test to make or inspect fixtures.
#ifndef TEST_SUPPORT_TOOL_RUN_H
#define TEST_SUPPORT_TOOL_RUN_H

#include <stdio.h>

#include <string>

namespace TestSupport {

// Everything the shell command prints on standard output; empty when it cannot be started.
inline std::string runTool(const std::string &cmd) {
	std::string out;
	FILE *p = popen(cmd.c_str(), "r");
	if (!p)
		return out;
	char buf[4096];
	size_t n;
	while ((n = fread(buf, 1, sizeof(buf), p)) > 0)
		out.append(buf, n);
	pclose(p);
	return out;
}

} // namespace TestSupport

#endif
