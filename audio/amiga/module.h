// A four-channel Protracker module with 31 samples, decoded for the player: name, sample headers and
// data, order list and patterns, plus the period table by finetune and note. A module may take its
// sample data from another module at the start of the same stream, matched by sample name.
#ifndef AUDIO_AMIGA_MODULE_H
#define AUDIO_AMIGA_MODULE_H

#include "audio/amiga/sample-record.h"
#include "core/types.h"

namespace Common {
class SeekableReadStream;
}

namespace Modules {

enum {
	NUM_SAMPLES = 31,
	NUM_ORDERS = 128,
	NUM_ROWS = 64,
	NUM_CHANNELS = 4,
	NUM_NOTES = 60,
	NUM_FINETUNES = 16
};

// One cell of a pattern.
struct Note {
	byte sample;   // 1 to 31 (up to 255 in a broken file); 0 = none
	byte note;     // note index of the period at finetune 0
	uint16 period; // 0 = no note
	uint16 effect; // command in bits 8 to 11, parameter in bits 0 to 7
};

// A pattern: 64 rows of 4 cells; the cell of channel c in row r is [r * 4 + c].
enum { NOTES_PER_PATTERN = NUM_ROWS * NUM_CHANNELS };

struct SampleHeader {
	char name[23];
	uint32 length;       // bytes of data
	byte finetune;       // as read: 0 to 7 are 0 to +7, 8 to 15 are -8 to -1
	byte volume;         // as read
	uint32 repeatStart;  // bytes; repeatStart + repeatLength never exceed length
	uint32 repeatLength; // bytes
	int8 *data;          // owned; null when length is 0
};

// A sample of the module at the start of the stream, available to a second module by name.
struct CommonSample {
	char name[23];
	uint32 length;  // bytes
	int32 position; // stream position of the data
};

// The fixed start of a module file; the patterns follow it, then the sample data.
struct FileHeader {
	char songName[20];
	Audio::AmigaSampleRecord samples[NUM_SAMPLES];
	byte songLength;
	byte restart;
	byte orderList[NUM_ORDERS];
	Common::BE32 signature;
};
static_assert(sizeof(FileHeader) == 1084, "module header size");

class Module {
public:
	// Rows 0 to 7 are finetunes 0 to +7, rows 8 to 15 finetunes -8 to -1.
	static const int16 periods[NUM_FINETUNES][NUM_NOTES];
	// "M.K.", "M!K!" and "FLT4".
	static const uint32 signatures[3];

	char songName[21];
	SampleHeader samples[NUM_SAMPLES]; // sample number n is entry n - 1
	CommonSample commonSamples[NUM_SAMPLES];
	byte songLength;
	byte restart;
	byte orderList[NUM_ORDERS];
	uint32 signature;
	Note *patterns; // owned: (highest order entry + 1) patterns of NOTES_PER_PATTERN cells
	int patternCount;

	Module();
	~Module();
	Module(const Module &) = delete;
	Module &operator=(const Module &) = delete;

	// Reads the module at offset (with an offset, the module at 0 supplies the common samples); false
	// with a warning when the signature is none of the known ones. A truncated file reads as zeros and
	// its samples end where the data ends.
	bool load(Common::SeekableReadStream &stream, int offset);

	// The cell of channel in row of pattern.
	const Note &note(int pattern, int row, int channel) const {
		return patterns[pattern * NOTES_PER_PATTERN + row * NUM_CHANNELS + channel];
	}

	// periods[finetune][note], both limited to the table.
	static int16 noteToPeriod(byte note, byte finetune);
	// The note of the finetune row whose period is nearest (the longer period on a tie).
	static byte periodToNote(int16 period, byte finetune);

private:
	void freeData();
	// Decodes the header's fields into the module's.
	void takeHeader(const FileHeader &header);
	bool hasKnownSignature() const;
	// Reads the patterns the order list uses; false when their memory could not be had.
	bool readPatterns(Common::SeekableReadStream &stream);
	// Reads each sample's data, from the common samples of the module at 0 when asked to.
	void readSamples(Common::SeekableReadStream &stream, bool useCommonSamples);
};

} // End of namespace Modules

#endif
