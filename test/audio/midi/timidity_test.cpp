// The network synthesizer driver against a scripted TiMidity server on 127.0.0.1 run by the test: the
// control dialogue, the data connection and its events, sync and QUIT, error replies, replies that are
// refused, a silent server that must time out, and the reply-line helpers.
#include "audio/midi/timidity.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "test/audio/midi/midi_test_util.h"
#include "test/support/capture_output.h"
#include "test/support/scoped_env.h"
#include "test/support/wait.h"

namespace {

using MidiTest::seqEvents;
using TestSupport::ScopedEnv;

typedef std::vector<byte> Bytes;

// Milliseconds the driver waits for a reply the server never sends, in the tests of a silent server.
// Every other wait of the driver is for a reply on its way, and may be long on a loaded machine.
const int kSilenceTimeout = 300;

// A listening TCP socket on 127.0.0.1; port 0 picks a free port.
int listenOn(int port, int *boundPort) {
	const int fd = socket(AF_INET, SOCK_STREAM, 0);
	if (fd < 0)
		return -1;
	int one = 1;
	setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
	sockaddr_in a;
	memset(&a, 0, sizeof(a));
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	a.sin_port = htons(port);
	if (bind(fd, (sockaddr *)&a, sizeof(a)) < 0 || listen(fd, 4) < 0) {
		close(fd);
		return -1;
	}
	socklen_t len = sizeof(a);
	getsockname(fd, (sockaddr *)&a, &len);
	*boundPort = ntohs(a.sin_port);
	return fd;
}

// A port on which nothing listens (bound once, then released).
int freePort() {
	int port = 0;
	const int fd = listenOn(0, &port);
	close(fd);
	return port;
}

// What the scripted server answers. Replies are sent as they stand (so several lines can be one reply);
// an empty reply sends nothing.
struct Script {
	std::string greeting = "220 TiMidity++ v2 ready\n";
	std::string setbufReply = "200 OK\n";
	std::string openReply; // empty: "200 <port of its data listener>\n"
	std::string dataReply = "200 Ready data connection\n";
	std::vector<std::string> syncReplies = {"301 0 Sync OK\n"}; // per sync request; the last repeats
	std::vector<std::string> quitReplies = {"302 Bye\n"};       // per QUIT; the last repeats
	bool closeDataAfterOpen = false; // drops the data connection right after the "200" of step 9
};

// A TiMidity server played by a script on one thread: control lines are recorded and answered, the data
// connection is recorded and every sync meta event on it is answered on the control connection.
class ScriptedServer {
public:
	explicit ScriptedServer(const Script &script) : _script(script) {
		_listen = listenOn(0, &_port);
		_thread = std::thread([this] { run(); });
	}
	~ScriptedServer() {
		_stop = true;
		_thread.join();
		if (_listen >= 0)
			close(_listen);
	}

	int port() const { return _port; }
	std::string hostValue() const { return "127.0.0.1:" + std::to_string(_port); }

	// Waits until the driver has closed its connections, then reports.
	void waitForClient() {
		EXPECT_TRUE(TestSupport::waitUntil([this] { return _finished.load(); }));
	}
	std::vector<std::string> commands() {
		std::lock_guard<std::mutex> lock(_mutex);
		return _commands;
	}
	Bytes data() {
		std::lock_guard<std::mutex> lock(_mutex);
		return _data;
	}
	int dataPort() const { return _dataPort; }
	bool dataConnected() const { return _dataConnected; }

private:
	void sendText(const std::string &s) {
		if (_control >= 0 && !s.empty())
			::send(_control, s.data(), s.size(), MSG_NOSIGNAL);
	}

	// A connection accepted on fd once the driver makes one; -1 when the test ends the server first.
	int acceptConnection(int fd) {
		pollfd p = {fd, POLLIN, 0};
		while (poll(&p, 1, 20) <= 0) {
			if (_stop)
				return -1;
		}
		const int c = accept(fd, nullptr, nullptr);
		int one = 1;
		if (c >= 0)
			setsockopt(c, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
		return c;
	}

	void handleLine(const std::string &line) {
		{
			std::lock_guard<std::mutex> lock(_mutex);
			_commands.push_back(line);
		}
		if (line.compare(0, 6, "SETBUF") == 0) {
			sendText(_script.setbufReply);
		} else if (line.compare(0, 4, "OPEN") == 0) {
			if (!_script.openReply.empty()) {
				sendText(_script.openReply);
				return;
			}
			int dport = 0;
			_dataListen = listenOn(0, &dport);
			_dataPort = dport;
			sendText("200 " + std::to_string(dport) + " is available\n");
			_dataFd = acceptConnection(_dataListen);
			_dataConnected = _dataFd >= 0;
			sendText(_script.dataReply);
			if (_script.closeDataAfterOpen && _dataFd >= 0) {
				close(_dataFd);
				_dataFd = -1;
			}
		} else if (line.compare(0, 4, "QUIT") == 0) {
			const size_t i = std::min(_quits++, _script.quitReplies.size() - 1);
			sendText(_script.quitReplies[i]);
		}
	}

	// Answers each complete sync meta event among the data bytes received so far.
	void scanData() {
		std::lock_guard<std::mutex> lock(_mutex);
		while (_scan < _data.size()) {
			const size_t len = _data[_scan] == 0x92 ? 8 : 4;
			if (_scan + len > _data.size())
				break;
			if (len == 8 && _data[_scan + 4] == 0x02) {
				const size_t i = std::min(_syncs++, _script.syncReplies.size() - 1);
				sendText(_script.syncReplies[i]);
			}
			_scan += len;
		}
	}

	void run() {
		_control = acceptConnection(_listen);
		if (_control < 0) {
			_finished = true;
			return;
		}
		sendText(_script.greeting);
		std::string pending;
		bool controlOpen = true;
		while (!_stop && (controlOpen || _dataFd >= 0)) {
			pollfd p[2] = {{controlOpen ? _control : -1, POLLIN, 0}, {_dataFd, POLLIN, 0}};
			if (poll(p, 2, 20) <= 0)
				continue;
			char buf[4096];
			if (p[0].revents) {
				const ssize_t n = recv(_control, buf, sizeof(buf), 0);
				if (n <= 0) {
					controlOpen = false;
				} else {
					pending.append(buf, n);
					size_t nl;
					while ((nl = pending.find('\n')) != std::string::npos) {
						handleLine(pending.substr(0, nl));
						pending.erase(0, nl + 1);
					}
				}
			}
			if (p[1].revents && _dataFd >= 0) {
				const ssize_t n = recv(_dataFd, buf, sizeof(buf), 0);
				if (n <= 0) {
					close(_dataFd);
					_dataFd = -1;
				} else {
					{
						std::lock_guard<std::mutex> lock(_mutex);
						_data.insert(_data.end(), buf, buf + n);
					}
					scanData();
				}
			}
		}
		close(_control);
		if (_dataFd >= 0)
			close(_dataFd);
		if (_dataListen >= 0)
			close(_dataListen);
		_finished = true;
	}

	Script _script;
	int _listen = -1, _port = 0;
	int _control = -1, _dataListen = -1, _dataFd = -1;
	std::atomic<int> _dataPort{0};
	std::atomic<bool> _dataConnected{false}, _stop{false}, _finished{false};
	size_t _quits = 0, _syncs = 0, _scan = 0;
	std::mutex _mutex;
	std::vector<std::string> _commands;
	Bytes _data;
	std::thread _thread;
};

// The driver with the pauses of sync replies recorded instead of slept, waiting as long as a test waits
// for another thread until told that the server stays silent.
class TestDriver : public MidiDriver_TIMIDITY {
public:
	TestDriver() : MidiDriver_TIMIDITY(TestSupport::kPatientMillis) {}
	std::vector<uint32> sleeps;

	// The waits from now on are for replies that never come.
	void expectSilence() { _timeoutMillis = kSilenceTimeout; }

protected:
	void sleepMicros(uint32 micros) override { sleeps.push_back(micros); }
};

Bytes meta(int type, int arg1, int arg2) {
	Bytes out = {0x92, 0x00, 0xFF, 0x7F, (byte)type, (byte)arg1, 0, 0};
	const uint16 a = (uint16)arg2;
	memcpy(&out[6], &a, 2);
	return out;
}

Bytes concat(std::initializer_list<Bytes> parts) {
	Bytes out;
	for (const Bytes &p : parts)
		out.insert(out.end(), p.begin(), p.end());
	return out;
}

bool contains(const std::string &text, const std::string &part) {
	return text.find(part) != std::string::npos;
}

const char *openCommand() {
	const uint16 probe = 1;
	return *(const byte *)&probe == 1 ? "OPEN lsb" : "OPEN msb";
}

TEST(TimidityDriverTest, FullSessionSendsEventsAndTearsDownInOrder) {
	ScriptedServer server{Script()};
	ScopedEnv host("TIMIDITY_HOST", server.hostValue().c_str());
	ScopedEnv port("TAVRION_MIDIPORT", "2");
	TestDriver d;
	ASSERT_EQ(d.open(), 0);
	EXPECT_TRUE(server.dataConnected());

	d.send(0x91, 60, 100);
	d.send(0xC3, 7, 0);
	const byte sx[] = {0x41, 0x90};
	const std::string err = TestSupport::stderrOf([&] { d.sysEx(sx, 2); });
	EXPECT_TRUE(contains(err, "Timidity::sysEx\n")) << err;
	d.close();
	server.waitForClient();

	const std::vector<std::string> expectedCommands = {"SETBUF 0.100000 0.150000", openCommand(), "QUIT"};
	EXPECT_EQ(server.commands(), expectedCommands);
	// The notes-off of close come after the teardown and reach no one.
	const Bytes expected =
	    concat({seqEvents({0x91, 60, 100}, 2), seqEvents({0xC3, 7}, 2),
	            seqEvents({0xF0, 0x41, 0x10, 0xF7}, 2), meta(0, 0, 0), meta(2, 0, 0), meta(2, 0, 0)});
	EXPECT_EQ(server.data(), expected);
	EXPECT_TRUE(d.sleeps.empty()); // "301 0" asks for no pause

	// Closed: open tries again (and fails: the session of the server has ended, no greeting comes).
	d.expectSilence();
	TestSupport::stderrOf([&] { EXPECT_EQ(d.open(), -1); });
	d.close();
}

TEST(TimidityDriverTest, SystemMessagesAndLongSysExAreRefused) {
	ScriptedServer server{Script()};
	ScopedEnv host("TIMIDITY_HOST", server.hostValue().c_str());
	ScopedEnv port("TAVRION_MIDIPORT", nullptr);
	TestDriver d;
	ASSERT_EQ(d.open(), 0);
	std::vector<byte> big(265, 1);
	const std::string err = TestSupport::stderrOf([&] {
		d.send(0x000000FF);
		d.sysEx(big.data(), 265);
	});
	EXPECT_TRUE(contains(err, "WARNING: MidiDriver_TIMIDITY::send: unknown : 000000ff!")) << err;
	EXPECT_TRUE(contains(err, "WARNING: MidiDriver_TIMIDITY::sysEx")) << err;
	TestSupport::stderrOf([&] { d.sysEx(big.data(), 264); });
	d.close();
	server.waitForClient();
	const Bytes data = server.data();
	ASSERT_EQ(data.size(), 4u * 266 + 24); // the one accepted message and the teardown's events
	EXPECT_EQ(data[2], 0);                 // device number 0 by default
}

TEST(TimidityDriverTest, ErrorLinesAreReportedAndSkipped) {
	Script s;
	s.greeting = "401 busy\n402 still busy\n220 ready\n";
	s.setbufReply = "450 hold on\n200 OK\n";
	ScriptedServer server(s);
	ScopedEnv host("TIMIDITY_HOST", server.hostValue().c_str());
	TestDriver d;
	std::string err = TestSupport::stderrOf([&] { EXPECT_EQ(d.open(), 0); });
	EXPECT_TRUE(contains(err, "WARNING: TiMidity: error from server: 401 busy!")) << err;
	EXPECT_TRUE(contains(err, "WARNING: TiMidity: error from server: 402 still busy!")) << err;
	EXPECT_TRUE(contains(err, "WARNING: TiMidity: error from server: 450 hold on!")) << err;
	EXPECT_FALSE(contains(err, "bad reply")) << err;
	d.close();
	server.waitForClient();
	EXPECT_EQ(server.commands().size(), 3u); // the commands were not sent again
}

TEST(TimidityDriverTest, EndlessErrorLinesCountAsALostReply) {
	Script s;
	s.greeting.clear();
	for (int i = 0; i < 40; ++i)
		s.greeting += "499 no\n";
	s.greeting += "220 ready\n";
	ScriptedServer server(s);
	ScopedEnv host("TIMIDITY_HOST", server.hostValue().c_str());
	TestDriver d;
	const std::string err = TestSupport::stderrOf([&] { EXPECT_EQ(d.open(), -1); });
	EXPECT_TRUE(contains(err, "bad response from server (host=127.0.0.1, port=" +
	                              std::to_string(server.port()) + "): Read error!"))
	    << err;
	d.close();
}

TEST(TimidityDriverTest, OpenFailuresWarnReturnMinusOneAndKeepTheFlag) {
	struct Case {
		const char *what;
		Script script;
		std::string warning; // expected part of standard error
		bool triesData;      // whether the data connection was attempted
	};
	std::vector<Case> cases;
	{
		Script s;
		s.greeting = "500 go away\n";
		cases.push_back({"bad greeting", s,
		                 "TiMidity: bad response from server (host=127.0.0.1, port=PORT): 500 go away!",
		                 false});
	}
	{
		Script s;
		s.openReply = "500 no ports\n";
		cases.push_back({"OPEN refused", s, "TiMidity: bad reply for OPEN command: 500 no ports!", false});
	}
	for (const char *reply :
	     {"200 0\n", "200 65536\n", "200 -80\n", "200 x\n", "200\n", "200 99999999999999999999\n"}) {
		Script s;
		s.openReply = reply;
		cases.push_back({reply, s, "TiMidity: bad reply for OPEN command: ", false});
	}
	{
		Script s;
		s.openReply = "200 " + std::to_string(freePort()) + "\n";
		cases.push_back(
		    {"data port closed", s, "TiMidity: can't open data connection (host=127.0.0.1, port=", false});
	}
	{
		Script s;
		s.dataReply = "500 data failed\n";
		cases.push_back(
		    {"after data", s, "Can't connect timidity: 500 data failed\t(host=127.0.0.1, port=", true});
	}

	for (Case &c : cases) {
		SCOPED_TRACE(c.what);
		ScriptedServer server(c.script);
		ScopedEnv host("TIMIDITY_HOST", server.hostValue().c_str());
		TestDriver d;
		std::string expected = c.warning;
		const size_t at = expected.find("PORT");
		if (at != std::string::npos)
			expected.replace(at, 4, std::to_string(server.port()));
		const std::string err = TestSupport::stderrOf([&] { EXPECT_EQ(d.open(), -1); });
		EXPECT_TRUE(contains(err, "WARNING: " + expected)) << err;
		EXPECT_EQ(server.dataConnected(), c.triesData);
		// Both connections are closed again; the open flag stays until close.
		server.waitForClient();
		EXPECT_EQ(d.open(), kMidiAlreadyOpen);
		d.send(0x90, 1, 1); // dropped, no crash
		d.close();
		const std::vector<std::string> commands = server.commands();
		EXPECT_EQ(std::count(commands.begin(), commands.end(), "QUIT"), 0);
	}
}

TEST(TimidityDriverTest, BadSetbufReplyOnlyWarns) {
	Script s;
	s.setbufReply = "500 what\n";
	ScriptedServer server(s);
	ScopedEnv host("TIMIDITY_HOST", server.hostValue().c_str());
	TestDriver d;
	const std::string err = TestSupport::stderrOf([&] { EXPECT_EQ(d.open(), 0); });
	EXPECT_TRUE(contains(err, "WARNING: TiMidity: bad reply for SETBUF command: 500 what!")) << err;
	d.close();
}

TEST(TimidityDriverTest, ServerTextIsPrintedWithoutControlCharacters) {
	Script s;
	s.greeting = "500 \x1b]0;owned\x07\x1b[2Jok\r\x7f\n";
	ScriptedServer server(s);
	ScopedEnv host("TIMIDITY_HOST", server.hostValue().c_str());
	TestDriver d;
	const std::string err = TestSupport::stderrOf([&] { EXPECT_EQ(d.open(), -1); });
	EXPECT_EQ(err.find('\x1b'), std::string::npos);
	EXPECT_EQ(err.find('\x07'), std::string::npos);
	EXPECT_EQ(err.find('\r'), std::string::npos);
	EXPECT_TRUE(contains(err, "): 500 ]0;owned[2Jok!\n")) << err;
	d.close();
}

TEST(TimidityDriverTest, SilentServerTimesOut) {
	Script s;
	s.greeting.clear(); // accepts, then says nothing
	ScriptedServer server(s);
	ScopedEnv host("TIMIDITY_HOST", server.hostValue().c_str());
	TestDriver d;
	d.expectSilence();
	const std::string err = TestSupport::stderrOf([&] { EXPECT_EQ(d.open(), -1); });
	EXPECT_TRUE(contains(err, "): Read error!")) << err;
	d.close();
}

TEST(TimidityDriverTest, SilentSyncAndQuitEndCloseAnyway) {
	Script s;
	s.syncReplies = {""};
	s.quitReplies = {""};
	ScriptedServer server(s);
	ScopedEnv host("TIMIDITY_HOST", server.hostValue().c_str());
	TestDriver d;
	ASSERT_EQ(d.open(), 0);
	d.expectSilence();
	const std::string err = TestSupport::stderrOf([&] { d.close(); });
	// Both lost sync replies are reported as such.
	size_t lost = 0;
	for (size_t at = err.find("WARNING: TiMidity: error: SYNC: Read error!"); at != std::string::npos;
	     at = err.find("WARNING: TiMidity: error: SYNC: Read error!", at + 1))
		++lost;
	EXPECT_EQ(lost, 2u) << err;
	server.waitForClient();
	// One QUIT: its lost reply (code 0) ends the attempts.
	const std::vector<std::string> commands = server.commands();
	EXPECT_EQ(std::count(commands.begin(), commands.end(), "QUIT"), 1);
	EXPECT_EQ(server.data(), concat({meta(0, 0, 0), meta(2, 0, 0), meta(2, 0, 0)}));
}

TEST(TimidityDriverTest, QuitIsRepeatedUntil302ButNotForever) {
	struct Case {
		std::vector<std::string> replies;
		long quits;
	};
	const Case cases[] = {
	    {{"302 Bye\n"}, 1},
	    {{"200 what\n", "200 what\n", "302 Bye\n"}, 3},
	    {{"200 what\n"}, MidiDriver_TIMIDITY::kMaxQuitTries},
	};
	for (const Case &c : cases) {
		Script s;
		s.quitReplies = c.replies;
		ScriptedServer server(s);
		ScopedEnv host("TIMIDITY_HOST", server.hostValue().c_str());
		TestDriver d;
		ASSERT_EQ(d.open(), 0);
		d.close();
		server.waitForClient();
		const std::vector<std::string> commands = server.commands();
		EXPECT_EQ(std::count(commands.begin(), commands.end(), "QUIT"), c.quits);
	}
}

TEST(TimidityDriverTest, SyncRepliesSetTheRefusedOrCappedPause) {
	struct Case {
		const char *reply;
		std::vector<uint32> sleeps; // of the two syncs of close
		bool warns;
	};
	const Case cases[] = {
	    {"301 0.25 Sync OK\n", {250000, 250000}, false},
	    {"301 100\n", {2000000, 2000000}, false}, // capped
	    {"301 -1\n", {}, true},                   // negative: refused
	    {"301 nan\n", {}, true},                  // not a number
	    {"301 soon\n", {}, true},
	    {"301\n", {}, true},                         // no number at all
	    {"200 hm\n301 0.001\n", {1000, 1000}, true}, // other replies first
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.reply);
		Script s;
		s.syncReplies = {c.reply};
		ScriptedServer server(s);
		ScopedEnv host("TIMIDITY_HOST", server.hostValue().c_str());
		TestDriver d;
		ASSERT_EQ(d.open(), 0);
		const std::string err = TestSupport::stderrOf([&] { d.close(); });
		EXPECT_EQ(d.sleeps, c.sleeps);
		EXPECT_EQ(contains(err, "WARNING: TiMidity: "), c.warns) << err;
		if (c.reply[0] == '2') {
			EXPECT_TRUE(contains(err, "WARNING: TiMidity: error: SYNC: 200 hm!")) << err;
		}
	}
}

TEST(TimidityDriverTest, EndlessWrongSyncRepliesAreBounded) {
	Script s;
	std::string many;
	for (int i = 0; i < 100; ++i)
		many += "200 not a sync\n";
	s.syncReplies = {many};
	ScriptedServer server(s);
	ScopedEnv host("TIMIDITY_HOST", server.hostValue().c_str());
	TestDriver d;
	ASSERT_EQ(d.open(), 0);
	const std::string err = TestSupport::stderrOf([&] { d.close(); });
	EXPECT_TRUE(contains(err, "TiMidity: error: SYNC: 200 not a sync!")) << err;
	EXPECT_TRUE(d.sleeps.empty());
}

TEST(TimidityDriverTest, BrokenDataConnectionDisablesOutput) {
	Script s;
	s.closeDataAfterOpen = true;
	ScriptedServer server(s);
	ScopedEnv host("TIMIDITY_HOST", server.hostValue().c_str());
	TestDriver d;
	ASSERT_EQ(d.open(), 0);
	// Sent until the system has seen the connection go.
	std::string err;
	TestSupport::waitUntil(
	    [&] {
		    err += TestSupport::stderrOf([&] { d.send(0x90, 60, 100); });
		    return contains(err, "DATA WRITE FAILED");
	    },
	    TestSupport::kPatientMillis, 2);
	EXPECT_TRUE(contains(err, "WARNING: TiMidity: DATA WRITE FAILED (")) << err;
	EXPECT_TRUE(contains(err, "), DISABLING MUSIC OUTPUT!")) << err;
	// Later output is dropped quietly; close has no connection left to tear down.
	const std::string later = TestSupport::stderrOf([&] {
		d.send(0x90, 60, 100);
		d.close();
	});
	EXPECT_FALSE(contains(later, "DATA WRITE FAILED")) << later;
	server.waitForClient();
	const std::vector<std::string> commands = server.commands();
	EXPECT_EQ(std::count(commands.begin(), commands.end(), "QUIT"), 0);
}

TEST(TimidityDriverTest, HostValueForms) {
	// A name is resolved.
	{
		ScriptedServer server{Script()};
		ScopedEnv host("TIMIDITY_HOST", ("localhost:" + std::to_string(server.port())).c_str());
		TestDriver d;
		EXPECT_EQ(d.open(), 0);
		d.close();
	}
	// The port is the part after the last ':'; out-of-range ports are refused before connecting.
	for (const char *value : {"127.0.0.1:0", "127.0.0.1:70000", "127.0.0.1:"}) {
		ScopedEnv host("TIMIDITY_HOST", value);
		TestDriver d;
		const std::string err = TestSupport::stderrOf([&] { EXPECT_EQ(d.open(), -1); });
		EXPECT_TRUE(contains(err, "TiMidity: can't open control connection (host=127.0.0.1, port="))
		    << value << err;
		d.close();
	}
	// Nobody listening.
	{
		const int port = freePort();
		ScopedEnv host("TIMIDITY_HOST", ("127.0.0.1:" + std::to_string(port)).c_str());
		TestDriver d;
		const std::string err = TestSupport::stderrOf([&] { EXPECT_EQ(d.open(), -1); });
		EXPECT_TRUE(contains(err, "WARNING: TiMidity: connect(): ")) << err;
		EXPECT_TRUE(contains(err, "WARNING: TiMidity: can't open control connection (host=127.0.0.1, port=" +
		                              std::to_string(port) + ")!"))
		    << err;
		d.close();
	}
}

TEST(TimidityDriverTest, WithoutAPortTheDefaultPortIsUsed) {
	int port = 0;
	const int probe = listenOn(MidiDriver_TIMIDITY::kDefaultPort, &port);
	if (probe < 0)
		GTEST_SKIP() << "port 7777 is in use here";
	close(probe);
	for (const char *value : {"127.0.0.1", (const char *)nullptr}) {
		SCOPED_TRACE(value ? value : "(unset)");
		// Accept on 7777 and say nothing: the driver must have connected there and time out.
		int bound = 0;
		const int fd = listenOn(MidiDriver_TIMIDITY::kDefaultPort, &bound);
		if (fd < 0)
			GTEST_SKIP() << "port 7777 was taken meanwhile";
		ScopedEnv host("TIMIDITY_HOST", value);
		TestDriver d;
		d.expectSilence();
		const std::string err = TestSupport::stderrOf([&] { EXPECT_EQ(d.open(), -1); });
		EXPECT_TRUE(contains(err, "bad response from server (host=127.0.0.1, port=7777): Read error!"))
		    << err;
		d.close();
		close(fd);
	}
}

TEST(TimidityDriverTest, ClosedDriverDropsEverything) {
	TestDriver d;
	d.send(0x90, 1, 1);
	const byte sx[] = {1};
	TestSupport::stderrOf([&] { d.sysEx(sx, 1); });
	d.close(); // never opened: no teardown, the notes-off are dropped
	EXPECT_TRUE(d.sleeps.empty());
}

TEST(TimidityReplyTest, LineHelpers) {
	EXPECT_EQ(MidiDriver_TIMIDITY::replyCode("220 ready\n"), 220);
	EXPECT_EQ(MidiDriver_TIMIDITY::replyCode("Read error\n"), 0);
	EXPECT_EQ(MidiDriver_TIMIDITY::replyCode("99999999999999999999"), INT32_MAX);
	EXPECT_STREQ(MidiDriver_TIMIDITY::replyArgument("301 1.5\n"), "1.5\n");
	EXPECT_STREQ(MidiDriver_TIMIDITY::replyArgument("301"), "");
	EXPECT_STREQ(MidiDriver_TIMIDITY::replyArgument("3014"), "");

	struct PortCase {
		const char *line;
		bool ok;
		int port;
	};
	const PortCase ports[] = {{"200 1\n", true, 1},
	                          {"200 65535\n", true, 65535},
	                          {"200 7778 x\n", true, 7778},
	                          {"200 65536\n", false, 0},
	                          {"200 0\n", false, 0},
	                          {"200 -1\n", false, 0},
	                          {"200 port\n", false, 0},
	                          {"200", false, 0},
	                          {"", false, 0}};
	for (const PortCase &c : ports) {
		int port = -5;
		EXPECT_EQ(MidiDriver_TIMIDITY::parseDataPort(c.line, port), c.ok) << c.line;
		EXPECT_EQ(port, c.port) << c.line;
	}

	struct DelayCase {
		const char *line;
		bool ok;
		uint32 micros;
	};
	const DelayCase delays[] = {{"301 0\n", true, 0},         {"301 1.5 Sync OK\n", true, 1500000},
	                            {"301 2\n", true, 2000000},   {"301 2.5\n", true, 2000000},
	                            {"301 inf\n", true, 2000000}, {"301 1e300\n", true, 2000000},
	                            {"301 -0.1\n", false, 0},     {"301 nan\n", false, 0},
	                            {"301 x\n", false, 0},        {"301", false, 0}};
	for (const DelayCase &c : delays) {
		uint32 micros = 77;
		EXPECT_EQ(MidiDriver_TIMIDITY::parseSyncDelay(c.line, micros), c.ok) << c.line;
		EXPECT_EQ(micros, c.micros) << c.line;
	}

	char out[8];
	MidiDriver_TIMIDITY::printableLine("a\tb\x1b"
	                                   "c\xc3\xa9"
	                                   "defgh\n",
	                                   out, sizeof(out));
	EXPECT_STREQ(out, "abcdefg");
	MidiDriver_TIMIDITY::printableLine("abc", out, 1);
	EXPECT_STREQ(out, "");
}

// The plug-in's name, id, device and driver are checked with the other music plug-ins in
// musicplugin_test.cpp.
TEST(TimidityMusicPluginTest, DriversAreMadeUnopened) {
	// The factory's driver is unopened: its open tries the server (nobody listens) and fails with -1.
	MidiDriver *f = MidiDriver_TIMIDITY_create();
	ASSERT_NE(f, nullptr);
	ScopedEnv host("TIMIDITY_HOST", ("127.0.0.1:" + std::to_string(freePort())).c_str());
	TestSupport::stderrOf([&] { EXPECT_EQ(f->open(), -1); });
	EXPECT_EQ(f->open(), kMidiAlreadyOpen);
	f->close();
	delete f;
}

} // End of anonymous namespace
