// The committed Indeo 3 codebooks (graphics/video/indeo3_codebooks.cpp) are exactly what
// tools/indeo3tables/measure_indeo3_codebooks.py measures from ffmpeg's decoder today: the script is run
// again and its output must equal the file byte for byte.
#include <gtest/gtest.h>

#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <sstream>
#include <string>

#include "test/support/file_io.h"
#include "test/support/temp_dir.h"

namespace {

using TestSupport::readFile;

const std::string kSourceDir = TAVRION_SOURCE_DIR;

// True only when the shell exits normally with status 0; a shell ended by a signal has no exit
// status to read, so WIFEXITED is tested first.
bool succeeds(const std::string &cmd) {
	const int status = system((cmd + " >/dev/null 2>&1").c_str());
	return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(Indeo3Codebooks, RemeasuredCodebooksEqualTheCommittedOnes) {
	if (!succeeds("command -v python3"))
		GTEST_SKIP() << "the codebooks cannot be measured here: python3 is missing";
	// The pipeline's status is that of grep, so a missing ffmpeg and one that doesn't list the
	// decoder both end in a skip.
	if (!succeeds("ffmpeg -hide_banner -decoders | grep -q ' indeo3 '"))
		GTEST_SKIP() << "the codebooks cannot be measured here: ffmpeg with its Indeo 3 decoder is missing";

	TestSupport::TempDir out;
	// Only standard output is dropped, so the script's error messages still reach the test log.
	const std::string cmd = "python3 '" + kSourceDir +
	                        "/tools/indeo3tables/measure_indeo3_codebooks.py' --out '" + out.root() +
	                        "' >/dev/null";
	const int status = system(cmd.c_str());
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;

	const std::string committed = readFile(kSourceDir + "/graphics/video/indeo3_codebooks.cpp");
	const std::string fresh = readFile(out.path("indeo3_codebooks.cpp"));
	ASSERT_FALSE(fresh.empty());
	if (committed != fresh) {
		int line = 1;
		for (size_t i = 0; i < committed.size() && i < fresh.size() && committed[i] == fresh[i]; ++i)
			line += committed[i] == '\n';
		ADD_FAILURE() << "graphics/video/indeo3_codebooks.cpp differs from the measurement from line "
		              << line;
	}
}

} // namespace
