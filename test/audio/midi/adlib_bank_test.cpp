// The AdLib driver's built-in banks (audio/midi/adlib-bank.cpp): the committed tables are what
// tools/adlibbank/make_adlib_bank.py makes of Freedoom's GENMIDI bank, the driver's own rows and the
// percussion map stand as designed, and every program and drum, played through the driver and both OPL
// emulators, sounds: each program with its own timbre, the in-tune ones at their note's pitch.
#include <gtest/gtest.h>

#include <math.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <complex>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "audio/midi/adlib.h"
#include "files/config-manager.h"
#include "test/audio/midi/adlib_fixture.h"
#include "test/audio/signal_measures.h"
#include "test/support/file_io.h"

namespace {

using AudioTest::rms;
using TestSupport::firstDifferentLine;
using TestSupport::readFile;

const std::string kSourceDir = TAVRION_SOURCE_DIR;
const char *const kWadPath = "/usr/share/games/doom/freedoom2.wad";
const char *const kCopyrightPath = "/usr/share/doc/freedoom/copyright";

// Where the Debian package freedoom's files are: TAVRION_FREEDOOM_ROOT, else the user's cache that
// scripts/install-deps.sh unpacks the package into, else the system's root.
std::string freedoomRoot() {
	if (const char *root = getenv("TAVRION_FREEDOOM_ROOT"))
		return root;
	const char *cache = getenv("XDG_CACHE_HOME");
	const char *home = getenv("HOME");
	const std::string unpacked =
	    (cache ? std::string(cache) : std::string(home ? home : "") + "/.cache") + "/tavrion-freedoom";
	return access((unpacked + kWadPath).c_str(), R_OK) == 0 ? unpacked : "";
}

const std::string kWad = freedoomRoot() + kWadPath;
const std::string kCopyright = freedoomRoot() + kCopyrightPath;

// The first line where the two texts differ, counted from 1; 0 when they are equal.
TEST(AdLibBank, RegeneratedBankEqualsTheCommittedOne) {
	std::string missing;
	for (const std::string &path : {kWad, kCopyright}) {
		if (access(path.c_str(), R_OK) != 0)
			missing += " " + path;
	}
	if (system("command -v python3 >/dev/null 2>&1") != 0)
		missing += " python3";
	if (!missing.empty())
		GTEST_SKIP() << "the bank cannot be regenerated here (Debian packages freedoom, python3), missing:"
		             << missing;

	char out[] = "/tmp/tavrion-adlibbank-XXXXXX";
	const int fd = mkstemp(out);
	ASSERT_GE(fd, 0);
	close(fd);
	const std::string cmd = "python3 '" + kSourceDir + "/tools/adlibbank/make_adlib_bank.py' --wad '" + kWad +
	                        "' --copyright '" + kCopyright + "' --out '" + out + "'";
	const int status = system(cmd.c_str());
	const std::string fresh = readFile(out);
	unlink(out);
	ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
	EXPECT_EQ(0, firstDifferentLine(readFile(kSourceDir + "/audio/midi/adlib-bank.cpp"), fresh))
	    << "audio/midi/adlib-bank.cpp differs from the generator's output";
}

// Binary distributions reproduce the bank's licence from NOTICE: it holds every line of the licence that
// heads the generated file.
TEST(AdLibBank, NoticeCarriesTheLicenceOfTheBank) {
	std::istringstream bank(readFile(kSourceDir + "/audio/midi/adlib-bank.cpp"));
	const std::string notice = readFile(kSourceDir + "/NOTICE");
	std::string line;
	while (std::getline(bank, line) && line.find("whose licence follows") == std::string::npos) {
	}
	int lines = 0;
	while (std::getline(bank, line) && line.compare(0, 2, "//") == 0) {
		const std::string text = line.size() > 3 ? line.substr(3) : "";
		if (text.empty())
			continue;
		++lines;
		EXPECT_NE(notice.find(text), std::string::npos) << "NOTICE lacks: " << text;
	}
	EXPECT_GT(lines, 10) << "the generated file carries no licence";
}

// A row of the driver's own design: bytes 0-10 and the duration; bytes 11-28 are 0.
struct OwnRow {
	int index;
	byte head[11];
	byte duration;
};

void expectRow(const byte *row, const OwnRow &own, const char *bank) {
	std::vector<byte> want(own.head, own.head + 11);
	want.resize(29, 0);
	want.push_back(own.duration);
	EXPECT_EQ(want, std::vector<byte>(row, row + 30)) << bank << " row " << own.index;
}

TEST(AdLibBank, TheDriversOwnRowsAndThePercussionMapStandAsDesigned) {
	const OwnRow programs[] = {
	    {0, {0xC2, 0xC5, 0x2B, 0x99, 0x58, 0xC2, 0x1F, 0x1E, 0xC8, 0x7C, 0x0A}, 35},
	    {1, {0x22, 0x53, 0x0E, 0x8A, 0x30, 0x14, 0x06, 0x1D, 0x7A, 0x5C, 0x06}, 0},
	    {24, {0x02, 0xA3, 0x0D, 0xDA, 0x01, 0xC2, 0x35, 0x5D, 0x58, 0x00, 0x06}, 24},
	    {40, {0xA2, 0x40, 0x5D, 0xBA, 0x3F, 0xE2, 0x00, 0x8F, 0xD8, 0x79, 0x00}, 0},
	    {56, {0xB2, 0x20, 0xAD, 0xE9, 0x00, 0x62, 0x05, 0x8F, 0xC8, 0x68, 0x0E}, 0},
	    {127, {0x00, 0x3F, 0x4C, 0xFB, 0x00, 0x00, 0x3F, 0x0A, 0xE9, 0x7C, 0x0E}, 5},
	};
	for (const OwnRow &r : programs)
		expectRow(g_gmInstruments[r.index], r, "program");
	const OwnRow drums[] = {
	    {0, {0x1A, 0x3F, 0x15, 0x05, 0x7C, 0x02, 0x21, 0x2B, 0xE4, 0x7C, 0x0E}, 6},
	    {1, {0x11, 0x12, 0x04, 0x07, 0x7C, 0x02, 0x23, 0x0B, 0xE5, 0x7C, 0x0E}, 5},
	    {2, {0x0A, 0x3F, 0x0B, 0x01, 0x7C, 0x1F, 0x1C, 0x46, 0xD0, 0x7C, 0x0E}, 1},
	    {38, {0x0A, 0x0E, 0x7F, 0x00, 0x7D, 0x13, 0x20, 0x28, 0x03, 0x7C, 0x06}, 0},
	};
	for (const OwnRow &r : drums)
		expectRow(g_gmPercussionInstruments[r.index], r, "drum");

	// Keys 35-57, 60-69, 75-77, 80, 81 and 85 take the drum rows in order; no other key has one.
	std::vector<int> map(128, 255);
	int row = 0;
	for (int key = 0; key < 128; ++key) {
		if ((key >= 35 && key <= 57) || (key >= 60 && key <= 69) || (key >= 75 && key <= 77) || key == 80 ||
		    key == 81 || key == 85)
			map[key] = row++;
	}
	EXPECT_EQ(map, std::vector<int>(g_gmPercussionInstrumentMap, g_gmPercussionInstrumentMap + 128));
}

// Rendering through the driver ------------------------------------------------------------------------------

const int kRate = 22050;
const int kWindow = 4096;
// The note's sound is looked at in windows starting at these sample positions (0 to 0.74 s).
const int kWindowStarts[] = {0, 4096, 8192, 16384};
const int kRendered = 16384 + kWindow;

typedef std::vector<double> Spectrum; // power by FFT bin, 0 .. kWindow / 2

void fft(std::vector<std::complex<double>> &a) {
	const size_t n = a.size();
	for (size_t i = 1, j = 0; i < n; ++i) {
		size_t bit = n >> 1;
		for (; j & bit; bit >>= 1)
			j ^= bit;
		j ^= bit;
		if (i < j)
			std::swap(a[i], a[j]);
	}
	for (size_t len = 2; len <= n; len <<= 1) {
		const std::complex<double> w = std::polar(1.0, -2 * M_PI / len);
		for (size_t i = 0; i < n; i += len) {
			std::complex<double> t(1);
			for (size_t k = 0; k < len / 2; ++k, t *= w) {
				const std::complex<double> u = a[i + k], v = a[i + k + len / 2] * t;
				a[i + k] = u + v;
				a[i + k + len / 2] = u - v;
			}
		}
	}
}

// The power spectrum of a Hann-windowed stretch of samples.
Spectrum powerSpectrum(const std::vector<int16> &v, int from) {
	std::vector<std::complex<double>> a(kWindow);
	for (int i = 0; i < kWindow; ++i)
		a[i] = v[from + i] * (0.5 - 0.5 * cos(2 * M_PI * i / kWindow));
	fft(a);
	Spectrum p(kWindow / 2 + 1);
	for (size_t i = 0; i < p.size(); ++i)
		p[i] = std::norm(a[i]);
	return p;
}

double hzOfBin(size_t bin) {
	return (double)bin * kRate / kWindow;
}

// One note played on a freshly opened driver, so that no earlier note still releases on another voice.
class AdLibBankSound : public AudioTest::OplEmulatorFixture {
protected:
	AdLibBankSound() : OplEmulatorFixture(kRate) {}

	// kRendered samples from the note-on of a note on the channel (9: the drums) after a program change,
	// at full channel volume and velocity.
	std::vector<int16> play(int channel, int program, int note) {
		MidiDriver_ADLIB driver(_mixer);
		EXPECT_EQ(driver.open(), 0);
		driver.send(0xB0 | channel, 7, 127);
		driver.send(0xC0 | channel, program, 0);
		driver.send(0x90 | channel, note, 127);
		std::vector<int16> out(kRendered);
		driver.readBuffer(out.data(), kRendered);
		driver.close();
		return out;
	}
};

// A timbre print: the level of each third-octave band from 50 Hz to the Nyquist frequency in each window,
// in dB relative to the whole note's power (so loudness does not count), floored at -60 dB.
std::vector<double> timbreOf(const std::vector<int16> &v) {
	std::vector<std::vector<double>> bands;
	double total = 0;
	for (int start : kWindowStarts) {
		const Spectrum p = powerSpectrum(v, start);
		std::vector<double> b;
		for (double lo = 50; lo < kRate / 2; lo *= pow(2.0, 1.0 / 3)) {
			const double hi = lo * pow(2.0, 1.0 / 3);
			double e = 0;
			for (size_t i = 1; i < p.size(); ++i) {
				if (hzOfBin(i) >= lo && hzOfBin(i) < hi)
					e += p[i];
			}
			b.push_back(e);
			total += e;
		}
		bands.push_back(b);
	}
	std::vector<double> print;
	for (const std::vector<double> &b : bands) {
		for (double e : b)
			print.push_back(std::max(-60.0, 10 * log10(e / total + 1e-30)));
	}
	return print;
}

// The root mean square of the differences in dB.
double timbreDistance(const std::vector<double> &a, const std::vector<double> &b) {
	double s = 0;
	for (size_t i = 0; i < a.size(); ++i)
		s += (a[i] - b[i]) * (a[i] - b[i]);
	return sqrt(s / a.size());
}

// The share of the power above 40 Hz that lies within 4% of f around the harmonics of f.
double harmonicShare(const Spectrum &p, double f) {
	double all = 0, on = 0;
	for (size_t i = 0; i < p.size(); ++i) {
		const double hz = hzOfBin(i);
		if (hz < 40)
			continue;
		all += p[i];
		const double k = floor(hz / f + 0.5);
		if (k >= 1 && fabs(hz - k * f) <= 0.04 * f)
			on += p[i];
	}
	return all > 0 ? on / all : 0;
}

// Below this a rendered note counts as silent (-60 dB of full scale).
const double kSilence = 32;
// Neighbouring programs differ by at least this much in their timbre prints; a program played twice
// gives 0.
const double kMinTimbreDistance = 0.5;

TEST_P(AdLibBankSound, EveryProgramSoundsWithATimbreOfItsOwn) {
	std::vector<double> previous;
	for (int program = 0; program < 128; ++program) {
		const std::vector<int16> note = play(0, program, 60);
		EXPECT_GT(rms(note), kSilence) << "program " << program;
		const std::vector<double> timbre = timbreOf(note);
		if (program > 0) {
			EXPECT_GT(timbreDistance(timbre, previous), kMinTimbreDistance)
			    << "programs " << program - 1 << " and " << program << " sound alike";
		}
		previous = timbre;
	}
}

// Programs of several families whose conversion keeps them in tune, from both kinds of GENMIDI row: the
// pianos and leads without note offset and the rest an octave down.
TEST_P(AdLibBankSound, ProgramsSoundAtTheirNotesPitch) {
	// Key 69 as the driver tunes it, on an operator of multiple 2 (F-number 143, block 5).
	const double a = 143 * 49716.0 / (1 << 14);
	for (int program : {2, 20, 32, 52, 65, 73, 81}) {
		const Spectrum p = powerSpectrum(play(0, program, 69), 0);
		EXPECT_GT(harmonicShare(p, a), 0.9) << "program " << program << " is off the note's harmonics";
		EXPECT_LT(harmonicShare(p, 2 * a), 0.75) << "program " << program << " sounds an octave high";
	}
}

TEST_P(AdLibBankSound, EveryDrumOfTheMapSounds) {
	for (int key = 0; key < 128; ++key) {
		if (g_gmPercussionInstrumentMap[key] != 255) {
			EXPECT_GT(rms(play(9, 0, key)), kSilence) << "key " << key;
		}
	}
}

INSTANTIATE_TEST_SUITE_P(BothEmulators, AdLibBankSound, ::testing::Values("mame", "db"));

} // namespace
