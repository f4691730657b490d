// MIDI output to a TiMidity server, a software synthesizer reached over TCP ("TIMIDITY_HOST", by
// default the loopback address, port 7777). A control connection carries a line protocol, a data
// connection the sequencer events of the OSS sequencer driver and the server's 8-byte meta events.
// The server is a peer on the network: every wait on it has a time-out and its replies are checked.
#ifndef AUDIO_MIDI_TIMIDITY_H
#define AUDIO_MIDI_TIMIDITY_H

#include <stddef.h>

#include "audio/midi/mpu401.h"
#include "audio/midi/musicplugin.h"

// Control protocol (each reply starts with a decimal status code, read with atoi):
//   connect                 -> 220 greeting
//   "SETBUF 0.100000 0.150000" -> 200 (anything else only warns)
//   "OPEN lsb" / "OPEN msb" -> "200 <data port>"; then, once the data connection is made, 200
//   sync meta event (data)  -> "301 <seconds to wait>"
//   "QUIT"                  -> 302
//   400-499                 an error report, printed and skipped; the reply follows
// Meta event on the data connection:
//   0x92 0x00 0xFF 0x7F type arg1 arg2(16 bits, host byte order as announced by OPEN)
//   type 0: end of track; type 2: synchronisation request
class MidiDriver_TIMIDITY : public MidiDriver_MPU401 {
public:
	enum {
		kDefaultPort = 7777,
		kBufferSize = 8192,
		kMaxSysExLength = 264,        // data bytes of one System Exclusive message
		kDefaultTimeoutMillis = 5000, // longest wait for a connection, a reply line or a data write
		kMaxSyncSleepMillis = 2000,   // longest pause a sync reply may ask for
		kMaxErrorLines = 16,          // 4xx lines skipped before a reply counts as lost
		kMaxSyncReplies = 16,         // other replies read while waiting for the sync reply
		kMaxQuitTries = 4             // QUIT commands sent before giving up on a 302
	};

	// timeoutMillis bounds each wait on the server (connecting, one reply line, one data write).
	explicit MidiDriver_TIMIDITY(int timeoutMillis = kDefaultTimeoutMillis);
	// Does not tear the connections down: close the driver before deleting it.
	~MidiDriver_TIMIDITY() override {}

	// Connects to the server and opens its data port. 0 on success, kMidiAlreadyOpen when already
	// open (also after a failed open, until close), -1 on every connection or protocol failure.
	int open() override;
	// Ends the track, waits for the server, says QUIT, closes both connections, then does the
	// MPU-401 close (whose notes-off find no connection).
	void close() override;
	// Writes a channel message as sequencer events; system messages are refused with a warning.
	void send(uint32 b) override;
	// Writes 0xF0, the data bytes and 0xF7; a message longer than kMaxSysExLength is refused.
	void sysEx(const byte *msg, uint16 length) override;

	using MidiDriver_MPU401::send;

	// Reading the server's reply lines ----------------------------------------------------------
	// The status code at the start of a line (atoi; 0 when there is none).
	static int replyCode(const char *line);
	// The text from the fifth character of the line on; empty for a shorter line.
	static const char *replyArgument(const char *line);
	// The data port of an OPEN reply; false unless it is 1..65535.
	static bool parseDataPort(const char *line, int &port);
	// The pause in microseconds a sync reply asks for, capped at kMaxSyncSleepMillis; false (and 0)
	// when it is not a number or negative.
	static bool parseSyncDelay(const char *line, uint32 &micros);
	// The line with everything but printable ASCII removed, so that a server cannot send escape
	// sequences to the terminal; cut to fit out (size bytes, at least 1).
	static void printableLine(const char *line, char *out, size_t size);

protected:
	// Pause of a sync reply; a separate step so that it can be observed.
	virtual void sleepMicros(uint32 micros);

	// A connected TCP socket to host:port, or -1 with a warning.
	int connect_to_server(const char *host, int port);
	// The IPv4 address of a dotted address or host name (network byte order); all ones with a
	// warning when the name cannot be resolved.
	uint32 host_to_addr(const char *host);
	// Reads one line of the control connection into buff (with its "\n", NUL-terminated); its length,
	// 0 at the end of the stream, -1 on a receive error or time-out.
	int fdgets(char *buff, size_t buf_size);
	// Sends a command (printf format; none when null) and returns the reply line, or "Read error\n".
	// The text stays valid until the next command.
	const char *timidity_ctl_command(const char *fmt, ...) GCC_PRINTF(2, 3);
	// Writes to the data connection; a failed write disables the output (both connections closed).
	void timidity_write_data(const void *buf, size_t nbytes);
	void timidity_meta_seq(int p1, int p2, int p3);
	// Asks the server to synchronise and waits for it; 0, or -1 when no sync reply came.
	int timidity_sync(int centsec);
	void timidity_eot();
	// End of track, sync and QUIT when both connections are up; then close_all.
	void teardown();
	void close_all();

	bool _isOpen;
	int _device_num;
	int _control_fd;
	int _data_fd;
	int _timeoutMillis;

	char _controlbuffer[kBufferSize]; // received and not yet consumed
	int _controlbuffer_count;         // read position
	int _controlbuffer_size;          // bytes held

	char _reply[kBufferSize]; // the last command and reply
};

class TimidityMusicPlugin : public MidiDevicePlugin<MidiDriver_TIMIDITY> {
public:
	const char *getName() const override { return "TiMidity"; }
	const char *getId() const override { return "timidity"; }
};

#endif
