// The state and functions of one build of the DOSBox FM engine. Included twice by dosbox-opl-engine.h,
// inside namespace OPL::DOSBox::OPL2 with DOSBOX_OPL_BUILD_OPL3 0 and inside OPL::DOSBox::OPL3 with 1;
// it has no include guard on purpose and includes nothing.

#if DOSBOX_OPL_BUILD_OPL3
enum { kNumRegs = 512, kNumOperators = 36, kNumChannels = 18, kNumWaveSel = 44, kNumOffsets = 44 };
#else
enum { kNumRegs = 256, kNumOperators = 18, kNumChannels = 9, kNumWaveSel = 22, kNumOffsets = 22 };
#endif

// Frames rendered per block: the low-frequency oscillators and the per-operator columns are prepared
// once per block.
enum { kBlockSize = 512 };

// Envelope states (operator_struct::env_state), also the index into opfuncs.
enum { kEnvAttack = 0, kEnvDecay = 1, kEnvRelease = 2, kEnvSustain = 3, kEnvSustainNoHold = 4, kEnvOff = 5 };

// Key sources (operator_struct::key_flags).
enum { kKeyChannel = 1, kKeyRhythm = 2 };

// One operator. Phases are 16.16 fixed point over a waveform cycle of 1024 steps.
struct operator_struct {
	int32 out;      // output of the last rendered sample
	int32 prev_out; // the output before that (feedback)
	uint32 phase;
	uint32 wave_pos;   // phase used for the current sample
	uint32 phase_step; // phase increment per output sample
	double env_amp;    // envelope amplitude 0.0 to 1.0, updated every output sample
	double env_out;    // envelope amplitude applied to the output, follows env_amp at envelope ticks
	double volume;     // total level and key scale level as a linear factor
	double sustain_amp;
	int32 feedback_mult; // 0 or 2^(FB + 8); per channel, kept in its first operator
	double attack_c0, attack_c1, attack_c2, attack_c3;
	double decay_mult, release_mult; // per output sample
	uint32 env_state;
	uint32 rate_offset; // key scale rate offset 0-15
	int32 fnum_high;    // top three F-number bits (vibrato depth)
	const int16 *wave_base;
	uint32 wave_mask;
	uint32 key_flags; // kKeyChannel, kKeyRhythm; 0 when not keyed
	bool hold_sustain;
	bool vibrato_on, tremolo_on;
	uint32 gen_pos; // 16.16 internal chip samples not yet consumed by the envelope
	int32 env_tick; // running count of internal chip samples
	int32 attack_tick_mask, decay_tick_mask, release_tick_mask;
	uint8 attack_skip_bit;
	int32 attack_skip_mask;
#if DOSBOX_OPL_BUILD_OPL3
	// Per channel, kept in the channel's first operator.
	bool four_op_first;        // first channel of an enabled four-operator pair
	bool four_op_second;       // second channel of an enabled pair: its A0/B0/C0 writes are ignored
	int32 pan_left, pan_right; // output enables, 0 or 1
#endif
};

typedef void (*optype_fptr)(operator_struct *);

// Chip state ---------------------------------------------------------------------------------------
extern uint8 adlibreg[kNumRegs];
extern operator_struct op[kNumOperators];
extern uint8 wave_sel[kNumWaveSel]; // waveform by operator register offset
extern uint8 status;
extern uint32 opl_index; // register chosen by the last adlib_write_index
extern int32 int_samplerate;
// Low-frequency oscillators, 8.24 fixed point positions and increments per output sample.
extern uint32 vibtab_pos, vibtab_add, tremtab_pos, tremtab_add;
extern optype_fptr opfuncs[6];
extern uint32 gen_step; // internal chip samples per output sample, 16.16
extern double inv_rate;
extern double mult_factor[16];
extern uint8 ksl_table[8][16];
extern int16 wave_table[3072];
extern int32 vibtab[8];
extern int32 tremtab[106]; // deep tremolo, then shallow tremolo, 53 each, scaled by 65536
extern bool tables_built;
extern int32 vib_zero[kBlockSize];   // all 0: no vibrato
extern int32 trem_unity[kBlockSize]; // all 65536: no tremolo

// Constant tables ------------------------------------------------------------------------------------
extern const double mult_steps[16];
extern const double ksl_scale[4];
extern const double decay_rel_const[4];
extern const double attack_const[4];
extern const uint8 attack_skip_masks[5];
extern const int32 wave_offsets[8];
extern const uint32 wave_masks[8];
extern const int32 wave_starts[8];
extern const uint8 chan_of_offset[kNumOffsets]; // first operator of the offset's channel
extern const uint8 op_of_offset[kNumOffsets];
extern const uint8 mod_offset[9];

// Reset and registers ----------------------------------------------------------------------------------
// Resets the chip for an output rate in Hz (which must not be 0); builds the wave and key scale tables
// on the first call in the process.
void adlib_init(uint32 samplerate);
// One register write (below 256 for OPL2, 512 for OPL3; higher numbers wrap into that range).
void adlib_write(uint32 idx, uint8 val);
// An address port write: selects the register the next data write goes to (opl_index).
void adlib_write_index(uint32 port, uint8 val);
// The status port (even port) or the data port (odd).
uint32 adlib_reg_read(uint32 port);

// Recomputations at register write time; regbase is the operator's register offset, chanbase the
// channel's register (both with 0x100 for the OPL3's second register set).
void change_frequency(uint32 chanbase, uint32 regbase, operator_struct *o);
void change_attackrate(uint32 regbase, operator_struct *o);
void change_decayrate(uint32 regbase, operator_struct *o);
void change_releaserate(uint32 regbase, operator_struct *o);
void change_sustainlevel(uint32 regbase, operator_struct *o);
void change_feedback(uint32 chanbase, operator_struct *o);
void change_waveform(uint32 regbase, operator_struct *o);
void change_keepsustain(uint32 regbase, operator_struct *o);
void change_vibrato(uint32 regbase, operator_struct *o);

// Key on and off by one key source.
void enable_operator(uint32 regbase, operator_struct *o, uint32 act_type);
void disable_operator(operator_struct *o, uint32 act_type);

// The envelope step of each state, once per output sample.
void operator_attack(operator_struct *o);
void operator_decay(operator_struct *o);
void operator_release(operator_struct *o);
void operator_sustain(operator_struct *o);
void operator_off(operator_struct *o);

// Rendering -------------------------------------------------------------------------------------------
// Renders numsamples frames (OPL2: one value each; OPL3: left and right); nothing for 0 or less.
void adlib_getsample(int16 *sndptr, int numsamples);
void operator_advance(operator_struct *o, int32 vib);
void operator_advance_drums(operator_struct *hh, int32 vib1, operator_struct *sd, int32 vib2,
                            operator_struct *cy, int32 vib3);
void operator_output(operator_struct *o, int32 modulator, int32 trem);
void clip_int16(int32 ival, int16 *dest);
