// Protracker module reading: header, patterns, sample data (own or common), and the period look-ups.
#include "audio/amiga/module.h"

#include <stdlib.h>
#include <string.h>

#include "core/stream.h"
#include "core/textconsole.h"
#include "core/util.h"

namespace Modules {

// ProTracker's period table by finetune, as the format's documentation publishes it for three octaves
// (notes 12 to 47); notes 0 to 11 are notes 12 to 23 doubled and notes 48 to 59 are notes 36 to 47 halved.
const int16 Module::periods[NUM_FINETUNES][NUM_NOTES] = {
    // finetune 0
    {1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 906, 856, 808, 762,
     720,  678,  640,  604,  570,  538,  508,  480,  453,  428,  404, 381, 360, 339, 320,
     302,  285,  269,  254,  240,  226,  214,  202,  190,  180,  170, 160, 151, 143, 135,
     127,  120,  113,  107,  101,  95,   90,   85,   80,   75,   71,  67,  63,  60,  56},
    // finetune +1
    {1700, 1604, 1514, 1430, 1348, 1274, 1202, 1134, 1070, 1010, 954, 900, 850, 802, 757,
     715,  674,  637,  601,  567,  535,  505,  477,  450,  425,  401, 379, 357, 337, 318,
     300,  284,  268,  253,  239,  225,  213,  201,  189,  179,  169, 159, 150, 142, 134,
     126,  119,  113,  106,  100,  94,   89,   84,   79,   75,   71,  67,  63,  59,  56},
    // finetune +2
    {1688, 1592, 1504, 1418, 1340, 1264, 1194, 1126, 1064, 1004, 948, 894, 844, 796, 752,
     709,  670,  632,  597,  563,  532,  502,  474,  447,  422,  398, 376, 355, 335, 316,
     298,  282,  266,  251,  237,  224,  211,  199,  188,  177,  167, 158, 149, 141, 133,
     125,  118,  112,  105,  99,   94,   88,   83,   79,   74,   70,  66,  62,  59,  56},
    // finetune +3
    {1676, 1582, 1492, 1408, 1330, 1256, 1184, 1118, 1056, 996, 940, 888, 838, 791, 746,
     704,  665,  628,  592,  559,  528,  498,  470,  444,  419, 395, 373, 352, 332, 314,
     296,  280,  264,  249,  235,  222,  209,  198,  187,  176, 166, 157, 148, 140, 132,
     125,  118,  111,  104,  99,   93,   88,   83,   78,   74,  70,  66,  62,  59,  55},
    // finetune +4
    {1664, 1570, 1482, 1398, 1320, 1246, 1176, 1110, 1048, 990, 934, 882, 832, 785, 741,
     699,  660,  623,  588,  555,  524,  495,  467,  441,  416, 392, 370, 350, 330, 312,
     294,  278,  262,  247,  233,  220,  208,  196,  185,  175, 165, 156, 147, 139, 131,
     124,  117,  110,  104,  98,   92,   87,   82,   78,   73,  69,  65,  62,  58,  55},
    // finetune +5
    {1652, 1558, 1472, 1388, 1310, 1238, 1168, 1102, 1040, 982, 926, 874, 826, 779, 736,
     694,  655,  619,  584,  551,  520,  491,  463,  437,  413, 390, 368, 347, 328, 309,
     292,  276,  260,  245,  232,  219,  206,  195,  184,  174, 164, 155, 146, 138, 130,
     123,  116,  109,  103,  97,   92,   87,   82,   77,   73,  69,  65,  61,  58,  54},
    // finetune +6
    {1640, 1548, 1460, 1378, 1302, 1228, 1160, 1094, 1032, 974, 920, 868, 820, 774, 730,
     689,  651,  614,  580,  547,  516,  487,  460,  434,  410, 387, 365, 345, 325, 307,
     290,  274,  258,  244,  230,  217,  205,  193,  183,  172, 163, 154, 145, 137, 129,
     122,  115,  109,  102,  96,   91,   86,   81,   77,   72,  68,  64,  61,  57,  54},
    // finetune +7
    {1628, 1536, 1450, 1368, 1292, 1220, 1150, 1086, 1026, 968, 914, 862, 814, 768, 725,
     684,  646,  610,  575,  543,  513,  484,  457,  431,  407, 384, 363, 342, 323, 305,
     288,  272,  256,  242,  228,  216,  204,  192,  181,  171, 161, 152, 144, 136, 128,
     121,  114,  108,  102,  96,   90,   85,   80,   76,   72,  68,  64,  60,  57,  54},
    // finetune -8
    {1814, 1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 907, 856, 808,
     762,  720,  678,  640,  604,  570,  538,  508,  480,  453,  428,  404, 381, 360, 339,
     320,  302,  285,  269,  254,  240,  226,  214,  202,  190,  180,  170, 160, 151, 143,
     135,  127,  120,  113,  107,  101,  95,   90,   85,   80,   75,   71,  67,  63,  60},
    // finetune -7
    {1800, 1700, 1604, 1514, 1430, 1350, 1272, 1202, 1134, 1070, 1010, 954, 900, 850, 802,
     757,  715,  675,  636,  601,  567,  535,  505,  477,  450,  425,  401, 379, 357, 337,
     318,  300,  284,  268,  253,  238,  225,  212,  200,  189,  179,  169, 159, 150, 142,
     134,  126,  119,  112,  106,  100,  94,   89,   84,   79,   75,   71,  67,  63,  59},
    // finetune -6
    {1788, 1688, 1592, 1504, 1418, 1340, 1264, 1194, 1126, 1064, 1004, 948, 894, 844, 796,
     752,  709,  670,  632,  597,  563,  532,  502,  474,  447,  422,  398, 376, 355, 335,
     316,  298,  282,  266,  251,  237,  223,  211,  199,  188,  177,  167, 158, 149, 141,
     133,  125,  118,  111,  105,  99,   94,   88,   83,   79,   74,   70,  66,  62,  59},
    // finetune -5
    {1774, 1676, 1582, 1492, 1408, 1330, 1256, 1184, 1118, 1056, 996, 940, 887, 838, 791,
     746,  704,  665,  628,  592,  559,  528,  498,  470,  444,  419, 395, 373, 352, 332,
     314,  296,  280,  264,  249,  235,  222,  209,  198,  187,  176, 166, 157, 148, 140,
     132,  125,  118,  111,  104,  99,   93,   88,   83,   78,   74,  70,  66,  62,  59},
    // finetune -4
    {1762, 1664, 1570, 1482, 1398, 1320, 1246, 1176, 1110, 1048, 988, 934, 881, 832, 785,
     741,  699,  660,  623,  588,  555,  524,  494,  467,  441,  416, 392, 370, 350, 330,
     312,  294,  278,  262,  247,  233,  220,  208,  196,  185,  175, 165, 156, 147, 139,
     131,  123,  117,  110,  104,  98,   92,   87,   82,   78,   73,  69,  65,  61,  58},
    // finetune -3
    {1750, 1652, 1558, 1472, 1388, 1310, 1238, 1168, 1102, 1040, 982, 926, 875, 826, 779,
     736,  694,  655,  619,  584,  551,  520,  491,  463,  437,  413, 390, 368, 347, 328,
     309,  292,  276,  260,  245,  232,  219,  206,  195,  184,  174, 164, 155, 146, 138,
     130,  123,  116,  109,  103,  97,   92,   87,   82,   77,   73,  69,  65,  61,  58},
    // finetune -2
    {1736, 1640, 1548, 1460, 1378, 1302, 1228, 1160, 1094, 1032, 974, 920, 868, 820, 774,
     730,  689,  651,  614,  580,  547,  516,  487,  460,  434,  410, 387, 365, 345, 325,
     307,  290,  274,  258,  244,  230,  217,  205,  193,  183,  172, 163, 154, 145, 137,
     129,  122,  115,  108,  102,  96,   91,   86,   81,   77,   72,  68,  64,  61,  57},
    // finetune -1
    {1724, 1628, 1536, 1450, 1368, 1292, 1220, 1150, 1086, 1026, 968, 914, 862, 814, 768,
     725,  684,  646,  610,  575,  543,  513,  484,  457,  431,  407, 384, 363, 342, 323,
     305,  288,  272,  256,  242,  228,  216,  203,  192,  181,  171, 161, 152, 144, 136,
     128,  121,  114,  108,  101,  96,   90,   85,   80,   76,   72,  68,  64,  60,  57},
};

// Each value is the four tag characters packed with the first one in the top byte, which is how
// the header's big-endian field delivers them, so the comparison needs no byte swapping.
const uint32 Module::signatures[3] = {0x4D2E4B2E, 0x4D214B21, 0x464C5434};

namespace {

// Bytes left in the stream from its current position.
uint32 bytesLeft(Common::SeekableReadStream &stream) {
	// Kept signed so that a position beyond the end gives a negative count, reported as 0, rather
	// than wrapping to a huge unsigned length.
	const int32 left = stream.size() - stream.pos();
	return left > 0 ? (uint32)left : 0;
}

// Reads up to length bytes of sample data; the header's length becomes what the stream really held.
void readSampleData(Common::SeekableReadStream &stream, SampleHeader &s) {
	// The old pointer is overwritten without being freed, so earlier sample data must already have
	// been released; load runs freeData before it gets here.
	s.data = nullptr;
	uint32 length = s.length;
	if (length > bytesLeft(stream))
		length = bytesLeft(stream);
	// An empty sample skips the allocation and keeps its null pointer.
	if (length > 0) {
		s.data = (int8 *)malloc(length);
		if (s.data)
			length = stream.read(s.data, length);
		else
			length = 0;
		// Covers both a failed allocation and a read that delivered nothing. Either way the
		// pointer ends up null, which keeps the rule that data is null whenever length is 0.
		if (length == 0) {
			free(s.data);
			s.data = nullptr;
		}
	}
	s.length = length;
	// The loop is cut to the data really read, the start first, because the subtraction below
	// would wrap if the start lay beyond the length. With 1000 bytes read, a loop of 800 at 600
	// shrinks to 400; one starting at 1200 becomes an empty loop at 1000.
	if (s.repeatStart > s.length)
		s.repeatStart = s.length;
	if (s.repeatLength > s.length - s.repeatStart)
		s.repeatLength = s.length - s.repeatStart;
}

// Compares at most 22 characters, treating the ASCII letters A to Z like a to z; other characters
// must match exactly.
bool equalNames22(const char *a, const char *b) {
	for (int i = 0; i < 22; ++i) {
		const int ca = (byte)a[i], cb = (byte)b[i];
		const int la = (ca >= 'A' && ca <= 'Z') ? ca + 32 : ca;
		const int lb = (cb >= 'A' && cb <= 'Z') ? cb + 32 : cb;
		if (la != lb)
			return false;
		// The characters are equal at this point, so a zero here means that both names end
		// together. Bytes after the terminator play no part.
		if (ca == 0)
			return true;
	}
	return true;
}

} // End of anonymous namespace

Module::Module() : patterns(nullptr), patternCount(0) {
	memset(songName, 0, sizeof(songName));
	// Zeroed sample headers carry null data pointers, so freeData can run on a module that was
	// never loaded.
	memset(samples, 0, sizeof(samples));
	memset(commonSamples, 0, sizeof(commonSamples));
	songLength = restart = 0;
	memset(orderList, 0, sizeof(orderList));
	signature = 0;
}

Module::~Module() {
	freeData();
}

// Pointers are reset after being freed, so repeated calls do no harm: load with an offset makes
// two in a row, and the destructor one more. Header fields and commonSamples are left alone, since
// the second pass of such a load still needs the common samples.
void Module::freeData() {
	free(patterns);
	patterns = nullptr;
	patternCount = 0;
	for (int i = 0; i < NUM_SAMPLES; ++i) {
		free(samples[i].data);
		samples[i].data = nullptr;
	}
}

bool Module::load(Common::SeekableReadStream &stream, int offset) {
	// The module at 0 is loaded just for its side effect of filling commonSamples, and its
	// patterns and sample data are then dropped. The inner call has offset 0, so the recursion
	// goes one level deep.
	if (offset != 0) {
		load(stream, 0);
		freeData();
	}
	freeData();

	stream.seek(offset);
	FileHeader header;
	// A short read leaves zeros in the rest of the header. The signature comes last and no known
	// one ends in a zero byte, so a header that is cut short gets rejected below.
	memset(&header, 0, sizeof(header));
	stream.read(&header, sizeof(header));
	// Must come before the check, which looks at the signature member. When load then returns
	// false, the name, order list and sample headers already hold what was read.
	takeHeader(header);
	if (!hasKnownSignature()) {
		warning("No known signature found in protracker module");
		return false;
	}
	// The order matters: reading the patterns leaves the stream at the first byte of sample data,
	// where readSamples begins when the module has its own samples.
	if (!readPatterns(stream))
		return false;
	readSamples(stream, offset != 0);
	return true;
}

void Module::takeHeader(const FileHeader &header) {
	memset(songName, 0, sizeof(songName));
	// Copies 20 characters into the 21 zeroed bytes, so the name stays terminated even when the
	// field is full.
	memcpy(songName, header.songName, sizeof(header.songName));
	for (int i = 0; i < NUM_SAMPLES; ++i) {
		const Audio::AmigaSampleRecord &record = header.samples[i];
		SampleHeader &s = samples[i];
		memset(s.name, 0, sizeof(s.name));
		memcpy(s.name, record.name, sizeof(record.name));
		// The record counts in words of two bytes: 3000 words become 6000 bytes. Widening before
		// the doubling keeps large counts from being cut to 16 bits; the loop fields below are
		// treated the same way.
		s.length = (uint32)record.lengthWords * 2;
		s.finetune = record.finetune;
		s.volume = record.volume;
		s.repeatStart = (uint32)record.repeatStartWords * 2;
		s.repeatLength = (uint32)record.repeatLengthWords * 2;
		// Drops any pointer held here without freeing it, which is why load calls freeData first.
		// readSampleData fills it in later.
		s.data = nullptr;
	}
	songLength = header.songLength;
	restart = header.restart;
	memcpy(orderList, header.orderList, sizeof(orderList));
	signature = header.signature;
}

bool Module::hasKnownSignature() const {
	for (int i = 0; i < 3; ++i)
		if (signature == signatures[i])
			return true;
	return false;
}

// Scans all 128 order entries, not just the first songLength, because the highest number also
// decides where the sample data starts. A highest entry of 11 gives 12 patterns, that is 3072
// cells or 12288 bytes of the stream.
bool Module::readPatterns(Common::SeekableReadStream &stream) {
	int highest = 0;
	for (int i = 0; i < NUM_ORDERS; ++i)
		if (orderList[i] > highest)
			highest = orderList[i];
	patternCount = highest + 1;
	patterns = (Note *)calloc((size_t)patternCount * NOTES_PER_PATTERN, sizeof(Note));
	if (!patterns) {
		warning("Not enough memory for the patterns of a protracker module");
		// Keeps the count in step with the null patterns pointer.
		patternCount = 0;
		return false;
	}
	// A cell: ssss pppp pppp pppp  ssss cccc xxxx yyyy (sample high and low nibble, period, command)
	for (int i = 0; i < patternCount * NOTES_PER_PATTERN; ++i) {
		const uint32 d = stream.readUint32BE();
		Note &n = patterns[i];
		// For the cell 0x11AC2C20 the high nibble 1 and low nibble 2 make sample 0x12 (18), the
		// period is 0x1AC (428) and the effect 0xC20.
		n.sample = (byte)(((d >> 24) & 0xF0) | ((d >> 12) & 0x0F));
		n.period = (uint16)((d >> 16) & 0xFFF);
		n.effect = (uint16)(d & 0xFFF);
		// Twelve bits at most, so the signed cast cannot turn negative. An empty cell with period
		// 0 gets note 59, so emptiness has to be tested on the period, not on the note.
		n.note = periodToNote((int16)n.period, 0);
	}
	return true;
}

// Without common samples, the data blocks are read one after another, and each one's name, length
// and position are noted for a later module. With them, a matching name redirects the read to the
// noted position.
void Module::readSamples(Common::SeekableReadStream &stream, bool useCommonSamples) {
	for (int i = 0; i < NUM_SAMPLES; ++i) {
		SampleHeader &s = samples[i];
		if (useCommonSamples) {
			for (int j = 0; j < NUM_SAMPLES; ++j) {
				if (equalNames22(s.name, commonSamples[j].name)) {
					// Only length and position come from the common sample; volume, finetune and
					// loop stay those of this module's header, and readSampleData fits the loop to
					// the data. The first match wins among duplicate names. A sample without a
					// match is read from the current position with its own length.
					s.length = commonSamples[j].length;
					stream.seek(commonSamples[j].position);
					break;
				}
			}
		} else {
			memcpy(commonSamples[i].name, s.name, sizeof(commonSamples[i].name));
			commonSamples[i].length = s.length;
			// Noted before readSampleData moves the stream on.
			commonSamples[i].position = stream.pos();
		}
		readSampleData(stream, s);
	}
}

// Both arguments are unsigned, so limiting them from above is enough. Note 24 gives 428 at
// finetune 0 and 453 in row 8, finetune -8.
int16 Module::noteToPeriod(byte note, byte finetune) {
	if (finetune > 15)
		finetune = 15;
	if (note > 59)
		note = 59;
	return periods[finetune][note];
}

byte Module::periodToNote(int16 period, byte finetune) {
	if (finetune > 15)
		finetune = 15;
	const int16 *row = periods[finetune];
	// The periods fall along the row: one at or below the last is nearest to it (as for the many
	// empty cells of period 0).
	if (period <= row[NUM_NOTES - 1])
		return NUM_NOTES - 1;
	// From here the period is longer than the row's last one. The distance to the entries shrinks
	// up to the nearest and then grows, so the search can stop as soon as it grows. A period above
	// the whole row, such as 2000, stops at the second entry and yields note 0.
	int d = ABS(row[0] - period);
	if (d == 0)
		return 0;
	for (int i = 1; i < NUM_NOTES; ++i) {
		const int e = ABS(row[i] - period);
		if (e == 0)
			return (byte)i;
		// For period 430 at finetune 0 the distances run 23 (453), 2 (428), 26 (404); the growth
		// at note 25 returns note 24.
		if (e > d)
			return (byte)(i - 1);
		d = e;
	}
	// Reached when the distance never grew, as for period 57 at finetune 0, which is 3 from 60 and
	// 1 from the last entry, 56.
	return 59;
}

} // End of namespace Modules
