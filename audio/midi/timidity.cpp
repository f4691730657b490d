// The TiMidity network synthesizer driver and its music plug-in.
#include "audio/midi/timidity.h"

#include <arpa/inet.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <math.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include "audio/midi/seq.h"
#include "core/textconsole.h"
#include "core/util.h"

namespace {

// Plays MIDI through a TiMidity server over two TCP connections: text commands and numbered
// replies on the control connection, 4-byte sequencer events on the data connection. Opening
// connects the first, reads the greeting, announces the byte order and learns from the reply which
// port the second needs. After that send and sysEx just write data, while timidity_sync writes a
// request on one connection and awaits its answer on the other. Command text and replies share
// _reply, so a returned line lasts until the next command or read.
const char kDefaultHost[] = "127.0.0.1";
const char kReadError[] = "Read error\n";

// atoi without its undefined behaviour on overflow: the value is clamped to the int range.
int toInt(const char *text) {
	const long v = strtol(text, nullptr, 10);
	if (v > INT_MAX)
		return INT_MAX;
	if (v < INT_MIN)
		return INT_MIN;
	return (int)v;
}

int64 nowMillis() {
	struct timespec ts;
	clock_gettime(CLOCK_MONOTONIC, &ts);
	return (int64)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

// Waits until fd is ready for events or the deadline passes; false on time-out or error (errno set).
// Readiness is checked at least once, even when the deadline has already passed.
bool waitReady(int fd, short events, int64 deadline) {
	for (;;) {
		// Recomputed on each pass, so interruptions by signals do not restart the wait; a passed
		// deadline gives 0, and poll then checks without blocking.
		const int64 left = MAX<int64>(deadline - nowMillis(), 0);
		struct pollfd p;
		p.fd = fd;
		p.events = events;
		p.revents = 0;
		const int r = poll(&p, 1, (int)MIN<int64>(left, INT_MAX));
		if (r > 0)
			return true;
		if (r == 0 && left == 0) {
			errno = ETIMEDOUT;
			return false;
		}
		if (r < 0 && errno != EINTR)
			return false;
	}
}

bool isLittleEndianHost() {
	const uint16 probe = 1;
	byte first;
	memcpy(&first, &probe, 1);
	return first == 1;
}

} // End of anonymous namespace

// A time-out below 1 ms becomes 1, since a zero SO_SNDTIMEO would let writes wait without limit.
MidiDriver_TIMIDITY::MidiDriver_TIMIDITY(int timeoutMillis)
    : _isOpen(false), _device_num(0), _control_fd(-1), _data_fd(-1),
      _timeoutMillis(timeoutMillis < 1 ? 1 : timeoutMillis), _controlbuffer_count(0), _controlbuffer_size(0) {
	_reply[0] = 0;
}

// Reply lines ---------------------------------------------------------------------------------------

int MidiDriver_TIMIDITY::replyCode(const char *line) {
	return toInt(line);
}

const char *MidiDriver_TIMIDITY::replyArgument(const char *line) {
	// Skips the three-digit code and its separator: "200 4000" gives "4000". A line shorter than
	// four characters gives an empty argument instead of a pointer past its terminator.
	return strnlen(line, 4) < 4 ? "" : line + 4;
}

bool MidiDriver_TIMIDITY::parseDataPort(const char *line, int &port) {
	const char *arg = replyArgument(line);
	char *end;
	errno = 0;
	const long v = strtol(arg, &end, 10);
	port = 0;
	// Text after the number is accepted, so "200 4000 is ready" yields 4000; a missing number, 0
	// or 70000 is refused and port stays 0.
	if (end == arg || errno == ERANGE || v < 1 || v > 65535)
		return false;
	port = (int)v;
	return true;
}

bool MidiDriver_TIMIDITY::parseSyncDelay(const char *line, uint32 &micros) {
	const char *arg = replyArgument(line);
	char *end;
	const double seconds = strtod(arg, &end);
	micros = 0;
	if (end == arg || isnan(seconds) || seconds < 0)
		return false;
	const double maxSeconds = kMaxSyncSleepMillis / 1000.0;
	// Capped before the conversion, so a huge or infinite delay cannot overflow the result; 0.25
	// becomes 250000 when the cap is not lower.
	micros = (uint32)((seconds > maxSeconds ? maxSeconds : seconds) * 1000000);
	return true;
}

void MidiDriver_TIMIDITY::printableLine(const char *line, char *out, size_t size) {
	size_t n = 0;
	// Control characters, the newline and bytes above 0x7E are dropped to keep server text on one
	// log line. The terminator needs a place too, so size must be at least 1.
	for (; *line && n + 1 < size; ++line) {
		const byte c = (byte)*line;
		if (c >= 0x20 && c < 0x7F)
			out[n++] = (char)c;
	}
	out[n] = 0;
}

// Connections ---------------------------------------------------------------------------------------

uint32 MidiDriver_TIMIDITY::host_to_addr(const char *host) {
	struct in_addr in;
	if (inet_aton(host, &in))
		return in.s_addr;

	const struct hostent *hp = gethostbyname(host);
	if (!hp || hp->h_addrtype != AF_INET || !hp->h_addr_list || !hp->h_addr_list[0] || hp->h_length <= 0) {
		warning("TiMidity: unknown hostname: %s", host);
		return 0xFFFFFFFF;
	}
	uint32 addr = 0;
	memcpy(&addr, hp->h_addr_list[0], MIN<int>(hp->h_length, sizeof(addr)));
	return addr;
}

int MidiDriver_TIMIDITY::connect_to_server(const char *host, int port) {
	if (port < 1 || port > 65535) {
		warning("TiMidity: connect(): port %d out of range", port);
		return -1;
	}

	const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
	if (fd < 0) {
		warning("TiMidity: socket(): %s", strerror(errno));
		return -1;
	}

	struct sockaddr_in addr;
	memset(&addr, 0, sizeof(addr));
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = host_to_addr(host);
	addr.sin_port = htons((uint16)port);

	// Connect without blocking so that an unanswering host costs at most the time-out.
	const int flags = fcntl(fd, F_GETFL);
	fcntl(fd, F_SETFL, flags | O_NONBLOCK);
	bool connected = ::connect(fd, (const struct sockaddr *)&addr, sizeof(addr)) == 0;
	if (!connected && (errno == EINPROGRESS || errno == EINTR)) {
		if (waitReady(fd, POLLOUT, nowMillis() + _timeoutMillis)) {
			int err = 0;
			socklen_t len = sizeof(err);
			// POLLOUT tells that the attempt has ended, not that it succeeded; SO_ERROR holds the
			// outcome. It is put into errno so that the warning below names the real cause.
			if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) < 0)
				err = errno;
			connected = err == 0;
			errno = err;
		}
	}
	if (!connected) {
		warning("TiMidity: connect(): %s", strerror(errno));
		::close(fd);
		return -1;
	}
	fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);

	// Writes wait for the server at most the time-out as well.
	struct timeval tv;
	tv.tv_sec = _timeoutMillis / 1000;
	tv.tv_usec = (_timeoutMillis % 1000) * 1000;
	setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &tv, sizeof(tv));
	// Events are small and due now: do not hold them back to fill a segment.
	int one = 1;
	setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
	return fd;
}

// The descriptors become -1 so that writers and a second call see them as closed. Unread control
// bytes are discarded, or a later connection would take them for its own replies.
void MidiDriver_TIMIDITY::close_all() {
	if (_control_fd >= 0)
		::close(_control_fd);
	if (_data_fd >= 0)
		::close(_data_fd);
	_control_fd = -1;
	_data_fd = -1;
	_controlbuffer_count = 0;
	_controlbuffer_size = 0;
}

// Control connection --------------------------------------------------------------------------------

int MidiDriver_TIMIDITY::fdgets(char *buff, size_t buf_size) {
	if (!buf_size)
		return -1;
	// One deadline serves the whole line, not each receive. The result is the length including the
	// newline, 0 at end of stream with nothing read, or -1 on error or time-out; an overlong line
	// comes in pieces over successive calls.
	const int64 deadline = nowMillis() + _timeoutMillis;
	size_t len = 0;

	while (len + 1 < buf_size) {
		if (_controlbuffer_count >= _controlbuffer_size) {
			if (_control_fd < 0) {
				buff[len] = 0;
				return -1;
			}
			ssize_t n;
			do {
				n = waitReady(_control_fd, POLLIN, deadline)
				        ? recv(_control_fd, _controlbuffer, kBufferSize, 0)
				        : -1;
			} while (n < 0 && errno == EINTR);
			if (n == 0) { // end of stream
				buff[len] = 0;
				_controlbuffer_count = 0;
				_controlbuffer_size = 0;
				return (int)len;
			}
			if (n < 0) { // receive error or time-out
				buff[len] = 0;
				return -1;
			}
			_controlbuffer_count = 0;
			_controlbuffer_size = (int)n;
		}

		// Bytes after the newline stay in _controlbuffer for the next call, since one receive may
		// bring several replies.
		const char c = _controlbuffer[_controlbuffer_count++];
		buff[len++] = c;
		if (c == '\n')
			break;
	}
	buff[len] = 0;
	return (int)len;
}

// With a format it sends a command line first; with null it just reads the next reply. Lines with
// a 4xx code are reported and skipped, and when no other line comes the result is "Read error",
// which replyCode turns into 0.
const char *MidiDriver_TIMIDITY::timidity_ctl_command(const char *fmt, ...) {
	if (fmt) {
		va_list ap;
		va_start(ap, fmt);
		int len = vsnprintf(_reply, kBufferSize, fmt, ap);
		va_end(ap);
		if (len < 0)
			len = 0;
		if (len > kBufferSize - 1)
			len = kBufferSize - 1;
		if (len == 0 || _reply[len - 1] != '\n') {
			// A full buffer gives up its last character for the newline that ends the command.
			if (len == kBufferSize - 1)
				--len;
			_reply[len++] = '\n';
		}

		const int64 deadline = nowMillis() + _timeoutMillis;
		int sent = 0;
		while (_control_fd >= 0 && sent < len) {
			// MSG_NOSIGNAL makes a vanished server an EPIPE error instead of a SIGPIPE that could
			// end the program. After a short send the loop goes on with the first unsent byte.
			const ssize_t n = ::send(_control_fd, _reply + sent, len - sent, MSG_NOSIGNAL);
			if (n > 0)
				sent += (int)n;
			else if (n < 0 && errno == EINTR)
				continue;
			else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
			         waitReady(_control_fd, POLLOUT, deadline))
				continue;
			else
				break; // the reply read below fails as well
		}
	}

	int errorLines = 0;
	while (fdgets(_reply, kBufferSize) > 0) {
		const int status = replyCode(_reply);
		if (status < 400 || status > 499)
			return _reply;
		char shown[512];
		printableLine(_reply, shown, sizeof(shown));
		warning("TiMidity: error from server: %s", shown);
		if (++errorLines >= kMaxErrorLines)
			break;
	}

	memcpy(_reply, kReadError, sizeof(kReadError));
	return _reply;
}

// Data connection -----------------------------------------------------------------------------------

void MidiDriver_TIMIDITY::timidity_write_data(const void *buf, size_t nbytes) {
	if (_data_fd < 0)
		return;
	ssize_t n;
	do {
		n = ::send(_data_fd, buf, nbytes, MSG_NOSIGNAL);
	} while (n < 0 && errno == EINTR);
	if (n < 0) {
		warning("TiMidity: DATA WRITE FAILED (%s), DISABLING MUSIC OUTPUT", strerror(errno));
		// With both descriptors at -1, later writes return at the first test, so the warning is
		// not repeated for each message.
		close_all();
	}
}

void MidiDriver_TIMIDITY::timidity_meta_seq(int p1, int p2, int p3) {
	// 0x92 0x00 0xFF 0x7F type arg1 arg2(16 bits, host order)
	byte buf[8];
	buf[0] = 0x92;
	buf[1] = 0x00;
	buf[2] = 0xFF;
	buf[3] = 0x7F;
	buf[4] = (byte)p1;
	buf[5] = (byte)p2;
	const uint16 arg = (uint16)p3;
	// Copied without swapping because OPEN told the server this host's byte order: 0x0102 is
	// stored as 02 01 on a little-endian host.
	memcpy(buf + 6, &arg, 2);
	timidity_write_data(buf, sizeof(buf));
}

void MidiDriver_TIMIDITY::sleepMicros(uint32 micros) {
	struct timespec ts;
	ts.tv_sec = micros / 1000000;
	ts.tv_nsec = (long)(micros % 1000000) * 1000;
	// An interrupted nanosleep leaves the remaining time in ts, so the next pass sleeps just the
	// rest.
	while (nanosleep(&ts, &ts) < 0 && errno == EINTR) {
	}
}

int MidiDriver_TIMIDITY::timidity_sync(int centsec) {
	// The request goes out on the data connection and its answer, code 301, comes back on the
	// control connection. A lost reply or kMaxSyncReplies other replies give -1; an unreadable
	// delay merely skips the sleep.
	timidity_meta_seq(0x02, 0x00, centsec);

	const char *res;
	int status;
	int replies = 0;
	for (;;) {
		res = timidity_ctl_command(nullptr);
		status = replyCode(res);
		if (status == 301)
			break;
		// Every other reply is reported, a lost one ("Read error", code 0) included.
		char shown[512];
		printableLine(res, shown, sizeof(shown));
		warning("TiMidity: error: SYNC: %s", shown);
		if (status == 0 || ++replies >= kMaxSyncReplies)
			return -1;
	}

	uint32 micros;
	if (!parseSyncDelay(res, micros)) {
		char shown[512];
		printableLine(res, shown, sizeof(shown));
		warning("TiMidity: bad delay in SYNC reply, not waiting: %s", shown);
	} else if (micros) {
		sleepMicros(micros);
	}
	return 0;
}

void MidiDriver_TIMIDITY::timidity_eot() {
	timidity_meta_seq(0x00, 0x00, 0); // end of track
	timidity_sync(0);
}

void MidiDriver_TIMIDITY::teardown() {
	if (_control_fd >= 0 && _data_fd >= 0) {
		timidity_eot();
		timidity_sync(0);
		for (int tries = 0; tries < kMaxQuitTries; ++tries) {
			const char *res = timidity_ctl_command("QUIT");
			if (!*res)
				break;
			const int status = replyCode(res);
			// 302 is taken as the answer to QUIT and 0 as a lost reply. Another code, perhaps a
			// late answer to an earlier command, leads to a new QUIT, up to kMaxQuitTries in all.
			if (status == 0 || status == 302)
				break;
		}
	}
	close_all();
}

// Driver --------------------------------------------------------------------------------------------

int MidiDriver_TIMIDITY::open() {
	if (_isOpen)
		return kMidiAlreadyOpen;
	_isOpen = true;

	char host[64];
	const char *env = getenv("TIMIDITY_HOST");
	snprintf(host, sizeof(host), "%s", env ? env : kDefaultHost);

	int port = kDefaultPort;
	char *colon = strrchr(host, ':');
	if (colon) {
		*colon = 0;
		// "synth:4000" gives host synth and port 4000; "synth:" gives port 0, which
		// connect_to_server refuses.
		port = toInt(colon + 1);
	}

	_controlbuffer_count = 0;
	_controlbuffer_size = 0;
	_control_fd = connect_to_server(host, port);
	if (_control_fd < 0) {
		warning("TiMidity: can't open control connection (host=%s, port=%d)", host, port);
		return -1;
	}

	char shown[512];
	// The server speaks first: its greeting must be read here, or it would be taken for the answer
	// to SETBUF.
	const char *res = timidity_ctl_command(nullptr);
	if (replyCode(res) != 220) {
		printableLine(res, shown, sizeof(shown));
		warning("TiMidity: bad response from server (host=%s, port=%d): %s", host, port, shown);
		close_all();
		return -1;
	}

	res = timidity_ctl_command("SETBUF %f %f", 0.1, 0.15);
	// A refusal of the buffer settings is reported but does not stop the opening.
	if (replyCode(res) != 200) {
		printableLine(res, shown, sizeof(shown));
		warning("TiMidity: bad reply for SETBUF command: %s", shown);
	}

	// Announces the byte order timidity_meta_seq writes; the reply carries the port for the data
	// connection.
	res = timidity_ctl_command("OPEN %s", isLittleEndianHost() ? "lsb" : "msb");
	int dataPort = 0;
	if (replyCode(res) != 200 || !parseDataPort(res, dataPort)) {
		printableLine(res, shown, sizeof(shown));
		warning("TiMidity: bad reply for OPEN command: %s", shown);
		close_all();
		return -1;
	}

	_data_fd = connect_to_server(host, dataPort);
	if (_data_fd < 0) {
		warning("TiMidity: can't open data connection (host=%s, port=%d)", host, dataPort);
		close_all();
		return -1;
	}

	// A second 200 is expected on the control connection once the data connection stands.
	res = timidity_ctl_command(nullptr);
	if (replyCode(res) != 200) {
		printableLine(res, shown, sizeof(shown));
		warning("Can't connect timidity: %s\t(host=%s, port=%d)", shown, host, dataPort);
		close_all();
		return -1;
	}

	const char *devicePort = getenv("TAVRION_MIDIPORT");
	// Events carry the low 8 bits of this number, so 257 addresses device 1.
	if (devicePort)
		_device_num = toInt(devicePort);
	return kMidiNoError;
}

void MidiDriver_TIMIDITY::close() {
	teardown();
	MidiDriver_MPU401::close();
	_isOpen = false;
}

void MidiDriver_TIMIDITY::send(uint32 b) {
	byte buf[12];
	// Shares the sequencer driver's event format: 0x00643C90, a note on, becomes 12 bytes, with
	// 0x90, 0x3C and 0x64 in one event each.
	const int count = MidiDriver_SEQ::formatMessage(b, _device_num, buf);
	if (!count) {
		warning("MidiDriver_TIMIDITY::send: unknown : %08x", b);
		return;
	}
	timidity_write_data(buf, count);
}

void MidiDriver_TIMIDITY::sysEx(const byte *msg, uint16 length) {
	fprintf(stderr, "Timidity::sysEx\n");
	// Tested before formatting, because buf has room for kMaxSysExLength data bytes plus 0xF0 and
	// 0xF7. Ten data bytes make 12 events, or 48 bytes.
	if (length > kMaxSysExLength) {
		warning("MidiDriver_TIMIDITY::sysEx: message of %d bytes is longer than %d, not sent", length,
		        (int)kMaxSysExLength);
		return;
	}
	byte buf[4 * (kMaxSysExLength + 2)];
	const int count = MidiDriver_SEQ::formatSysEx(msg, length, _device_num, buf);
	timidity_write_data(buf, count);
}

// Plug-in -------------------------------------------------------------------------------------------

MidiDriver *MidiDriver_TIMIDITY_create() {
	return createDriverOf<TimidityMusicPlugin>();
}

PluginObject *g_TIMIDITY_getObject() {
	return new TimidityMusicPlugin();
}

int32 g_TIMIDITY_type = kPluginTypeMusic;
