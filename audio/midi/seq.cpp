// The OSS sequencer device driver and its music plug-in.
#include "audio/midi/seq.h"

#include <errno.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/textconsole.h"

namespace {

const byte kSeqMidiPutc = 0x05; // OSS sequencer event: one byte to a MIDI output

inline void putEvent(byte *out, byte value, int deviceNum) {
	out[0] = kSeqMidiPutc;
	out[1] = value;
	out[2] = (byte)deviceNum;
	out[3] = 0;
}

// How long open waits for a reader to come to a FIFO, and how often it looks.
const int kFifoReaderWaitMillis = 1000;
const int kFifoReaderPollMillis = 10;

bool isFifo(const char *path) {
	struct stat st;
	return stat(path, &st) == 0 && S_ISFIFO(st.st_mode);
}

// Opens path write-only without creating it. The open itself never blocks: a FIFO without a reader is
// given a moment for one to come (a reader that is just starting), then fails instead of waiting for
// ever. The writes that follow block as a device's writes do.
int openForOutput(const char *path) {
	int fd;
	int waited = 0;
	for (;;) {
		fd = ::open(path, O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
		if (fd >= 0)
			break;
		if (errno == EINTR)
			continue;
		if (errno != ENXIO || waited >= kFifoReaderWaitMillis || !isFifo(path))
			break;
		usleep(kFifoReaderPollMillis * 1000); // a FIFO that no one reads yet
		waited += kFifoReaderPollMillis;
	}
	if (fd < 0)
		return -1;
	const int flags = fcntl(fd, F_GETFL);
	if (flags >= 0)
		fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
	return fd;
}

// Writes the events, best effort: errors and short writes are not reported. A FIFO whose reader went
// away (or a device answering EPIPE) must not end the program through SIGPIPE, so the signal is held
// back for this thread during the write, and one the write raised is taken back before it is let go.
void writeEvents(int fd, const byte *buf, int count) {
	sigset_t pipeOnly, old, pending;
	sigemptyset(&pipeOnly);
	sigaddset(&pipeOnly, SIGPIPE);
	sigemptyset(&pending);
	sigpending(&pending);
	const bool pendingBefore = sigismember(&pending, SIGPIPE) == 1; // someone else's: left alone
	pthread_sigmask(SIG_BLOCK, &pipeOnly, &old);
	const ssize_t written = ::write(fd, buf, count);
	if (written < 0 && errno == EPIPE && !pendingBefore) {
		const struct timespec now = {0, 0};
		while (sigtimedwait(&pipeOnly, nullptr, &now) < 0 && errno == EINTR) {
		}
	}
	pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

} // End of anonymous namespace

MidiDriver_SEQ::MidiDriver_SEQ() : _isOpen(false), _device(-1), _deviceNum(0) {}

int MidiDriver_SEQ::open() {
	if (_isOpen)
		return kMidiAlreadyOpen;
	_isOpen = true;

	const char *path = getenv("TAVRION_MIDI");
	if (!path) {
		warning("TAVRION_MIDI environment variable not set, using /dev/sequencer");
		path = "/dev/sequencer";
	}

	_device = openForOutput(path);
	if (_device < 0) {
		warning("Cannot open rawmidi device %s - using /dev/null (no music will be heard) ", path);
		_device = openForOutput("/dev/null");
		if (_device < 0)
			error("Cannot open /dev/null to dump midi output");
	}

	const char *port = getenv("TAVRION_MIDIPORT");
	if (port)
		_deviceNum = atoi(port);
	return kMidiNoError;
}

void MidiDriver_SEQ::close() {
	MidiDriver_MPU401::close();
	if (_device >= 0)
		::close(_device);
	_device = -1;
	_isOpen = false;
}

int MidiDriver_SEQ::formatMessage(uint32 b, int deviceNum, byte *out) {
	const byte status = b & 0xFF;
	const byte data1 = (b >> 8) & 0x7F;
	const byte data2 = (b >> 16) & 0x7F;

	switch (status & 0xF0) {
		case 0x80: // note off
		case 0x90: // note on
		case 0xA0: // key pressure
		case 0xB0: // controller
		case 0xE0: // pitch bend
			putEvent(out, status, deviceNum);
			putEvent(out + 4, data1, deviceNum);
			putEvent(out + 8, data2, deviceNum);
			return 12;
		case 0xC0: // program change
		case 0xD0: // channel pressure
			putEvent(out, status, deviceNum);
			putEvent(out + 4, data1, deviceNum);
			return 8;
		default:
			return 0;
	}
}

int MidiDriver_SEQ::formatSysEx(const byte *msg, uint16 length, int deviceNum, byte *out) {
	int pos = 0;
	putEvent(out + pos, 0xF0, deviceNum);
	pos += 4;
	for (uint16 i = 0; i < length; ++i, pos += 4)
		putEvent(out + pos, msg[i] & 0x7F, deviceNum);
	putEvent(out + pos, 0xF7, deviceNum);
	return pos + 4;
}

void MidiDriver_SEQ::send(uint32 b) {
	byte buf[12];
	const int count = formatMessage(b, _deviceNum, buf);
	if (!count) {
		warning("MidiDriver_SEQ::send: unknown : %08x", b);
		return;
	}
	if (_device >= 0)
		writeEvents(_device, buf, count);
}

void MidiDriver_SEQ::sysEx(const byte *msg, uint16 length) {
	if (length > kMaxSysExLength) {
		warning("MidiDriver_SEQ::sysEx: message of %d bytes is longer than %d, not sent", length,
		        (int)kMaxSysExLength);
		return;
	}
	byte buf[4 * (kMaxSysExLength + 2)];
	const int count = formatSysEx(msg, length, _deviceNum, buf);
	if (_device >= 0)
		writeEvents(_device, buf, count);
}

MidiDriver *MidiDriver_SEQ_create() {
	return createDriverOf<SeqMusicPlugin>();
}

PluginObject *g_SEQ_getObject() {
	return new SeqMusicPlugin();
}

int32 g_SEQ_type = kPluginTypeMusic;
