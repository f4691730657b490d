// Feeds arbitrary bytes to the network synthesizer driver as the replies of its control connection: the
// bytes arrive on a local socket pair, and the driver reads them as greeting, command replies and sync
// replies (line splitting, status codes, skipped error lines, port and delay parsing, the printable
// form of each line) until they run out.
#include <stdint.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include "audio/midi/timidity.h"
#include "core/textconsole.h"
#include "fuzz/fuzz_check.h"

namespace {

class FuzzDriver : public MidiDriver_TIMIDITY {
public:
	explicit FuzzDriver(int controlFd) : MidiDriver_TIMIDITY(1) { _control_fd = controlFd; }
	~FuzzDriver() override { close_all(); }

	void run() {
		for (int i = 0; i < 64 && _control_fd >= 0; ++i) {
			const char *line = timidity_ctl_command(nullptr);
			FUZZ_CHECK(strlen(line) < kBufferSize);
			int port;
			FUZZ_CHECK(!parseDataPort(line, port) || (port >= 1 && port <= 65535));
			uint32 micros;
			FUZZ_CHECK(!parseSyncDelay(line, micros) || micros <= kMaxSyncSleepMillis * 1000u);
			char shown[64];
			printableLine(line, shown, sizeof(shown));
			for (const char *p = shown; *p; ++p)
				FUZZ_CHECK(*p >= 0x20 && *p <= 0x7E);
			if (!strcmp(line, "Read error\n"))
				break;
			if (i % 4 == 3)
				timidity_sync(0); // no data connection: only the replies are read
		}
	}

protected:
	void sleepMicros(uint32) override {}
};

} // End of anonymous namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
	if (size > 16384) // stays within what a socket pair buffers
		return 0;
	int fds[2];
	if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) < 0)
		return 0;
	size_t sent = 0;
	while (sent < size) {
		const ssize_t n = send(fds[1], data + sent, size - sent, MSG_NOSIGNAL);
		if (n <= 0)
			break;
		sent += n;
	}
	close(fds[1]); // end of stream after the bytes

	FuzzDriver d(fds[0]);
	d.run();
	return 0;
}
