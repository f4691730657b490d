// The MAME OPL emulator: a software YM3812 (OPL2) as free functions on a chip record, with nine
// two-operator channels, rhythm mode, four waveforms, tremolo and vibrato, two timers and a mono 16-bit
// output. The large tables are shared by every chip of the process; OPL::MAME::OPL wraps one chip.
#ifndef AUDIO_SYNTH_MAME_OPL_H
#define AUDIO_SYNTH_MAME_OPL_H

#include "audio/synth/opl.h"
#include "core/random.h"
#include "core/types.h"

namespace OPL {
namespace MAME {

// Envelope parameters set by OPLBuildTables (always 16 and 4096 here). One envelope step is 96 dB /
// EG_ENT; counters carry ENV_BITS fraction bits.
extern int ENV_BITS; // fraction bits of the envelope counter
extern int EG_ENT;   // envelope steps
extern int EG_DST;   // counter value where the decay part of the envelope curve begins
extern int EG_AED;   // end of the attack part
extern int EG_OFF;   // counter value of a silent operator
extern int EG_DED;   // end of the decay and release part

// One operator.
struct fm_opl_slot {
	int tl;                // total level in envelope steps (register 0x40 bits 0-5, times 32)
	int tll;               // tl plus key scaling
	uint8 ksrShift;        // 0 with key scale rate, else 2
	const int *attackRow;  // rate * 4 into the chip's attack rates (or the zero row), read at ksrIndex
	const int *decayRow;   // the same for the decay rate
	int sustainLevel;      // counter value where decay stops
	const int *releaseRow; // release rate * 4 into the decay rates
	uint8 kslShift;        // 31 for key scale level 0, else 3 - level
	uint8 ksrIndex;        // channel key code >> ksrShift
	uint32 mul;            // twice the frequency multiple
	uint32 phase;          // phase counter; bits 13-23 index the wave
	uint32 phaseInc;       // channel fc * mul
	uint8 sustaining;      // register 0x20 bit 5: hold at the sustain level until key off
	uint8 egMode;          // 2 attack, 1 decay/sustain, 0 release or off
	int egCounter;
	int egEnd;  // counter value at which the current phase ends
	int egStep; // counter increment per sample in the current phase
	int attackStep, decayStep, releaseStep;
	uint8 amOn, vibOn; // register 0x20 bits 7 and 6
	const int *wave;   // the first of the waveform's 2048 entries
};

// One channel: modulator then carrier.
struct fm_opl_channel {
	fm_opl_slot slots[2];
	uint8 connection;    // register 0xC0 bit 0: 1 = both operators heard
	uint8 feedbackShift; // 0 = no feedback, else 9 - feedback
	int32 *modOutput;    // the output sum with connection 1, else the carrier's phase input
	int32 *carOutput;    // the output sum
	int modHistory[2];   // the modulator's last two outputs
	uint32 blockFnum;    // block in bits 10-12, F-number in bits 0-9
	uint8 keyCode;       // blockFnum >> 9
	uint32 fc;           // frequency step
	uint32 kslBase;      // key-scale table entry for blockFnum >> 6
	uint8 keyOn;
};

// (parameter + timer number, interval in seconds, 0 to stop)
typedef void (*OPL_TIMERHANDLER)(int channel, double intervalSec);
// (parameter, IRQ line 1 or 0)
typedef void (*OPL_IRQHANDLER)(int param, int irq);
// (parameter, 0): called before every register write through the port
typedef void (*OPL_UPDATEHANDLER)(int param, int minIntervalUs);

// One chip, allocated with its nine channels in one zero-filled block.
struct fm_opl_f {
	uint8 type;       // bit 0: the waveform-select register works
	int clock;        // Hz
	int rate;         // output Hz
	double freqBase;  // clock / rate / 72; 0 when the rate is 0
	double timerBase; // 72 / clock seconds
	uint8 address;    // the latched register address
	uint8 status;
	uint8 statusMask;
	int timerCounts[2];
	uint8 timerRunning[2];
	fm_opl_channel *channels;
	int channelCount;
	uint8 rhythm; // register 0xBD bits 0-5
	int attackRates[76];
	int decayRates[76];
	uint32 fnTable[1024];
	const int *amDepth;  // the chosen half of the tremolo table
	const int *vibDepth; // the chosen half of the vibrato table
	uint32 amCounter, amIncrement;
	uint32 vibCounter, vibIncrement;
	uint8 waveSelect; // register 0x01 bit 5
	OPL_TIMERHANDLER timerHandler;
	int timerParam;
	OPL_IRQHANDLER irqHandler;
	int irqParam;
	OPL_UPDATEHANDLER updateHandler;
	int updateParam;
	Common::RandomSource noise;
};
typedef fm_opl_f FM_OPL;

// The renderer's view of the chip it rendered last: its rhythm operators and the depth tables of the
// current call.
extern fm_opl_slot *SLOT7_1, *SLOT7_2, *SLOT8_1, *SLOT8_2;
extern const int *ams_table;
extern const int *vib_table;

// Sets the envelope parameters and fills the key-scale and sustain-level tables from them.
void OPLBuildTables(int envBits, int egEnt);
// A new chip (reset), holding the shared tables; null when memory ran out.
FM_OPL *OPLCreate(int type, int clock, int rate);
// A YM3812 at 3579545 Hz for the output rate; null when it cannot be made.
FM_OPL *makeAdLibOPL(int rate);
// Frees the chip and its hold on the shared tables.
void OPLDestroy(FM_OPL *opl);
void OPLResetChip(FM_OPL *opl);
// An even port latches the register address, an odd one writes it; returns the IRQ line.
int OPLWrite(FM_OPL *opl, int port, int value);
// An even port returns the status byte; an odd one 0.
unsigned char OPLRead(FM_OPL *opl, int port);
void OPLWriteReg(FM_OPL *opl, int reg, int value);
// Timer c (0 or 1) has expired: sets its status flag and restarts it; returns the IRQ line.
int OPLTimerOver(FM_OPL *opl, int c);
void OPLSetTimerHandler(FM_OPL *opl, OPL_TIMERHANDLER handler, int param);
void OPLSetIRQHandler(FM_OPL *opl, OPL_IRQHANDLER handler, int param);
void OPLSetUpdateHandler(FM_OPL *opl, OPL_UPDATEHANDLER handler, int param);
// Renders length mono samples.
void YM3812UpdateOne(FM_OPL *opl, int16 *buffer, int length);

// The emulator as an OPL chip: one YM3812, mono.
class OPL : public ::OPL::OPL {
public:
	OPL() : _opl(nullptr) {}
	~OPL() override;

	bool init(int rate) override;
	void reset() override;
	void write(int a, int v) override;
	byte read(int a) override;
	void writeReg(int r, int v) override;
	void readBuffer(int16 *buffer, int length) override;
	bool isStereo() const override { return false; }

private:
	FM_OPL *_opl;
};

} // End of namespace MAME
} // End of namespace OPL

#endif
