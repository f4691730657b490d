// One build of the DOSBox FM engine: chip state, tables, reset, register writes and envelopes. Included
// by dosbox-opl-engine-build.h inside the build's namespace, with DOSBOX_OPL_BUILD_OPL3 set; no include
// guard, and the includes it needs come before the namespace.

// The chip's internal sample rate in Hz.
static const double kChipRate = 14318180.0 / 288.0;

// Chip state ---------------------------------------------------------------------------------------
uint8 adlibreg[kNumRegs];
operator_struct op[kNumOperators];
uint8 wave_sel[kNumWaveSel];
uint8 status;
uint32 opl_index;
int32 int_samplerate;
uint32 vibtab_pos, vibtab_add, tremtab_pos, tremtab_add;
optype_fptr opfuncs[6] = {operator_attack,  operator_decay,   operator_release,
                          operator_sustain, operator_release, operator_off};
uint32 gen_step;
double inv_rate;
double mult_factor[16];
uint8 ksl_table[8][16];
int16 wave_table[3072];
int32 vibtab[8];
int32 tremtab[106];
bool tables_built = false;
int32 vib_zero[kBlockSize];
int32 trem_unity[kBlockSize];

// Constant tables ------------------------------------------------------------------------------------
const double mult_steps[16] = {0.5, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 10, 12, 12, 15, 15};
const double ksl_scale[4] = {0.0, 0.5, 0.25, 1.0};
const double decay_rel_const[4] = {1.0 / 39.28064, 1.0 / 31.41608, 1.0 / 26.17344, 1.0 / 22.44608};
const double attack_const[4] = {1.0 / 2.82624, 1.0 / 2.25280, 1.0 / 1.88416, 1.0 / 1.59744};
const uint8 attack_skip_masks[5] = {0xFF, 0xFE, 0xEE, 0xBA, 0xAA};
const int32 wave_offsets[8] = {1024, 512, 1024, 768, 0, 0, 1280, 2048};
const uint32 wave_masks[8] = {1023, 1023, 511, 511, 1023, 767, 512, 1023};
const int32 wave_starts[8] = {0, 512, 0, 256, 0, 0, 0, 128};

// By operator register offset 0x00-0x15 (the second 22 entries of the OPL3 build serve the second
// register set); offsets 6, 7, 14 and 15 address no operator.
const uint8 chan_of_offset[kNumOffsets] = {
    0,  1,  2,  0,  1,  2,  0,  0,  3,  4,  5,  3,  4,  5,  0,  0,  6,  7,  8,  6,  7,  8,
#if DOSBOX_OPL_BUILD_OPL3
    18, 19, 20, 18, 19, 20, 18, 18, 21, 22, 23, 21, 22, 23, 18, 18, 24, 25, 26, 24, 25, 26,
#endif
};
const uint8 op_of_offset[kNumOffsets] = {
    0,  1,  2,  9,  10, 11, 0,  0,  3,  4,  5,  12, 13, 14, 0,  0,  6,  7,  8,  15, 16, 17,
#if DOSBOX_OPL_BUILD_OPL3
    18, 19, 20, 27, 28, 29, 18, 18, 21, 22, 23, 30, 31, 32, 18, 18, 24, 25, 26, 33, 34, 35,
#endif
};
const uint8 mod_offset[9] = {0, 1, 2, 8, 9, 10, 16, 17, 18};

// A non-negative double truncated to 32 bits; values past 2^32 (only at absurdly low output rates)
// wrap instead of being undefined.
static inline uint32 truncToUint32(double d) {
	return (uint32)(uint64)d;
}

static inline bool opl3Mode() {
#if DOSBOX_OPL_BUILD_OPL3
	return (adlibreg[0x105] & 1) != 0;
#else
	return false;
#endif
}

// wave_table as doubles: the rendering multiplies wave values without converting each one.
static double wave_values[3072];

// Reset ----------------------------------------------------------------------------------------------
static void buildTables() {
	for (int i = 0; i < 512; ++i) {
		wave_table[1024 + 2 * i] = (int16)(16384 * sin((double)(2 * i) * M_PI * 2 / 1024));
		wave_table[1025 + 2 * i] = (int16)(16384 * sin((double)(2 * i + 1) * M_PI * 2 / 1024));
		wave_table[i] = wave_table[1024 + 2 * i];
	}
	for (int i = 0; i < 128; ++i) {
		wave_table[2048 + i] = (int16)(wave_table[128 + i] - 16384);
		wave_table[2176 + i] = (int16)(wave_table[256 + i] + 16384);
	}
	for (int i = 0; i < 3072; ++i)
		wave_values[i] = wave_table[i];

	static const uint8 kTopBlock[16] = {0, 24, 32, 37, 40, 43, 45, 47, 48, 50, 51, 52, 53, 54, 55, 56};
	for (int i = 0; i < 16; ++i)
		ksl_table[7][i] = kTopBlock[i];
	for (int b = 6; b >= 0; --b) {
		for (int i = 0; i < 16; ++i) {
			int v = ksl_table[b + 1][i] - 8;
			ksl_table[b][i] = (uint8)(v < 0 ? 0 : v);
		}
	}
}

void adlib_init(uint32 samplerate) {
	int_samplerate = (int32)samplerate;
	gen_step = truncToUint32(kChipRate * 65536.0 / samplerate);

	memset(adlibreg, 0, sizeof(adlibreg));
	memset(op, 0, sizeof(op));
	memset(wave_sel, 0, sizeof(wave_sel));

	for (int i = 0; i < kNumOperators; ++i) {
		operator_struct *o = &op[i];
		o->env_state = kEnvOff;
		o->key_flags = 0;
		o->env_amp = o->env_out = o->volume = 0.0;
		o->phase = o->phase_step = 0;
		o->rate_offset = 0;
		o->fnum_high = 0;
		o->gen_pos = 0;
		o->env_tick = 0;
		o->attack_tick_mask = o->decay_tick_mask = o->release_tick_mask = 0;
		o->attack_skip_bit = 0;
		o->attack_skip_mask = 0;
		o->wave_mask = wave_masks[0];
		o->wave_base = wave_table + wave_offsets[0];
#if DOSBOX_OPL_BUILD_OPL3
		o->four_op_first = o->four_op_second = false;
		o->pan_left = o->pan_right = 1;
#endif
	}

	inv_rate = 1.0 / samplerate;
	for (int i = 15; i >= 0; --i)
		mult_factor[i] = mult_steps[i] * kChipRate / 1024 * 65536 * inv_rate;

	status = 0;
	opl_index = 0;

	static const int32 kVibrato[8] = {8, 4, 0, -4, -8, -4, 0, 4};
	memcpy(vibtab, kVibrato, sizeof(vibtab));
	vibtab_add = truncToUint32(8.0 * 16777216.0 * kChipRate / 8192.0 / samplerate);
	vibtab_pos = 0;

	for (int i = 0; i < 53; ++i) {
		int t = i <= 13 ? i - 13 : (i <= 40 ? 14 - i : i - 66);
		tremtab[i] = (int32)(pow(2.0, t * 4.8 / 26.0 / 6.0) * 65536);
		int q = t / 4;
		tremtab[53 + i] = (int32)(pow(2.0, q * 1.2 / 6.0 / 6.0) * 65536);
	}
	tremtab_add = truncToUint32(3290012057.6 / samplerate);
	tremtab_pos = 0;

	for (int i = 0; i < kBlockSize; ++i) {
		vib_zero[i] = 0;
		trem_unity[i] = 65536;
	}

	if (!tables_built) {
		buildTables();
		tables_built = true;
	}
}

// Recomputations -------------------------------------------------------------------------------------
// A tick happens every 2^(12 - steps) internal samples, at every sample from 13 steps on.
static inline int32 tickMask(uint32 steps) {
	return steps <= 12 ? (int32)((1u << (12 - steps)) - 1) : 0;
}

void change_attackrate(uint32 regbase, operator_struct *o) {
	uint32 attackrate = adlibreg[0x60 + regbase] >> 4;
	if (!attackrate) {
		o->attack_c0 = 0.0;
		o->attack_c1 = 1.0;
		o->attack_c2 = o->attack_c3 = 0.0;
		o->attack_tick_mask = 0;
		o->attack_skip_mask = 0;
		return;
	}
	double f = pow(2.0, (double)attackrate + (o->rate_offset >> 2) - 1) * attack_const[o->rate_offset & 3] *
	           inv_rate;
	o->attack_c0 = 0.0377 * f;
	o->attack_c1 = 10.73 * f + 1;
	o->attack_c2 = -17.57 * f;
	o->attack_c3 = 7.42 * f;

	uint32 steps = attackrate * 4 + o->rate_offset;
	o->attack_tick_mask = tickMask(steps >> 2);
	o->attack_skip_mask = attack_skip_masks[steps <= 48 ? 4 - (steps & 3) : 0];

#if DOSBOX_OPL_BUILD_OPL3
	const uint32 kInstantAttack = 60;
#else
	const uint32 kInstantAttack = 62;
#endif
	if (steps >= kInstantAttack) {
		// The next attack tick ends the attack.
		o->attack_c0 = 2.0;
		o->attack_c1 = o->attack_c2 = o->attack_c3 = 0.0;
	}
}

// The multiplier and tick mask of a decay or release rate.
static void decayRelease(uint32 rate, const operator_struct *o, double *mult, int32 *mask) {
	if (!rate) {
		*mult = 1.0;
		*mask = 0;
		return;
	}
	double f = -7.4493 * decay_rel_const[o->rate_offset & 3] * inv_rate;
	*mult = pow(2.0, f * pow(2.0, (double)(rate + (o->rate_offset >> 2))));
	*mask = tickMask((rate * 4 + o->rate_offset) >> 2);
}

void change_decayrate(uint32 regbase, operator_struct *o) {
	decayRelease(adlibreg[0x60 + regbase] & 15, o, &o->decay_mult, &o->decay_tick_mask);
}

void change_releaserate(uint32 regbase, operator_struct *o) {
	decayRelease(adlibreg[0x80 + regbase] & 15, o, &o->release_mult, &o->release_tick_mask);
}

void change_sustainlevel(uint32 regbase, operator_struct *o) {
	uint32 sustainlevel = adlibreg[0x80 + regbase] >> 4;
	o->sustain_amp = sustainlevel < 15 ? pow(2.0, sustainlevel * -0.5) : 0.0;
}

void change_waveform(uint32 regbase, operator_struct *o) {
#if DOSBOX_OPL_BUILD_OPL3
	if (regbase >= 256)
		regbase -= 234; // the second register set's wave_sel entries start at 22
#endif
	o->wave_mask = wave_masks[wave_sel[regbase]];
	o->wave_base = wave_table + wave_offsets[wave_sel[regbase]];
}

void change_keepsustain(uint32 regbase, operator_struct *o) {
	o->hold_sustain = (adlibreg[0x20 + regbase] & 0x20) != 0;
	if (o->env_state == kEnvSustain && !o->hold_sustain)
		o->env_state = kEnvSustainNoHold;
	else if (o->env_state == kEnvSustainNoHold && o->hold_sustain)
		o->env_state = kEnvSustain;
}

void change_vibrato(uint32 regbase, operator_struct *o) {
	o->vibrato_on = (adlibreg[0x20 + regbase] & 0x40) != 0;
	o->tremolo_on = (adlibreg[0x20 + regbase] & 0x80) != 0;
}

void change_feedback(uint32 chanbase, operator_struct *o) {
	uint32 feedback = (adlibreg[0xC0 + chanbase] >> 1) & 7;
	o->feedback_mult = feedback ? (int32)(1 << (feedback + 8)) : 0;
}

void change_frequency(uint32 chanbase, uint32 regbase, operator_struct *o) {
	// Axx  ffffffff  F-number low bits
	// Bxx  --kbbbff  key on, block, F-number high bits
	uint32 fnum = ((adlibreg[0xB0 + chanbase] & 3) << 8) + adlibreg[0xA0 + chanbase];
	uint32 block = (adlibreg[0xB0 + chanbase] >> 2) & 7;
	o->fnum_high = (int32)(fnum >> 7);

	// 0x08  -n------  note select: which F-number bit splits the keyboard
	uint32 split = (adlibreg[0x08] & 0x40) ? (fnum >> 8) & 1 : (fnum >> 9) & 1;
	o->rate_offset = block * 2 + split;
	// 20xx  avek mmmm  tremolo, vibrato, sustain hold, key scale rate, multiplier
	if (!(adlibreg[0x20 + regbase] & 0x10))
		o->rate_offset >>= 2;

	o->phase_step = truncToUint32((double)(fnum << block) * mult_factor[adlibreg[0x20 + regbase] & 15]);

	// 40xx  kktttttt  key scale level, total level
	double attenuation = (double)(adlibreg[0x40 + regbase] & 63) +
	                     ksl_scale[adlibreg[0x40 + regbase] >> 6] * ksl_table[block][fnum >> 6];
	o->volume = pow(2.0, attenuation * -0.125 - 14);

	change_attackrate(regbase, o);
	change_decayrate(regbase, o);
	change_releaserate(regbase, o);
}

// Key on and off ---------------------------------------------------------------------------------------
void enable_operator(uint32 regbase, operator_struct *o, uint32 act_type) {
	if (o->key_flags)
		return; // already keyed: the first key source stays the only one
#if DOSBOX_OPL_BUILD_OPL3
	uint32 wave = regbase >= 256 ? regbase - 234 : regbase;
#else
	uint32 wave = regbase;
#endif
	o->phase = (uint32)wave_starts[wave_sel[wave]] << 16;
	o->env_state = kEnvAttack;
	o->key_flags = act_type;
}

void disable_operator(operator_struct *o, uint32 act_type) {
	if (!o->key_flags)
		return;
	o->key_flags &= ~act_type;
	if (!o->key_flags && o->env_state != kEnvOff)
		o->env_state = kEnvRelease;
}

// Register writes ------------------------------------------------------------------------------------
// The channel registers (c or 0x100 + c) of the channel of an operator register offset; a second channel
// of a four-operator pair in OPL3 mode takes its frequency from the pair's first channel.
static inline uint32 chanbaseOfOffset(uint32 num, uint32 second) {
	uint32 first = chan_of_offset[num + (second ? 22 : 0)];
	uint32 chanbase = second ? 0x100 + first - 18 : first;
#if DOSBOX_OPL_BUILD_OPL3
	if (opl3Mode() && op[first].four_op_second)
		chanbase -= 3;
#endif
	return chanbase;
}

// Calls change_frequency for the operators of channel register c (0-8) of a register set.
static void channelFrequency(uint32 second, uint32 c) {
	uint32 chanbase = second + c;
	uint32 f = second ? c + 18 : c;
	uint32 modbase = second + mod_offset[c];
	change_frequency(chanbase, modbase, &op[f]);
	change_frequency(chanbase, modbase + 3, &op[f + 9]);
#if DOSBOX_OPL_BUILD_OPL3
	if (opl3Mode() && op[f].four_op_first) {
		change_frequency(chanbase, modbase + 8, &op[f + 3]);
		change_frequency(chanbase, modbase + 11, &op[f + 12]);
	}
#endif
}

// Keys the operators of channel register c (0-8) of a register set on or off from the channel's key bit.
static void channelKey(uint32 second, uint32 c, bool on) {
	uint32 f = second ? c + 18 : c;
	uint32 modbase = second + mod_offset[c];
	int count = 2;
#if DOSBOX_OPL_BUILD_OPL3
	if (opl3Mode() && op[f].four_op_first)
		count = 4;
#endif
	// The operators of the channel (and of the pair's second channel) with their register offsets.
	static const uint32 kOpDelta[4] = {0, 9, 3, 12};
	static const uint32 kRegDelta[4] = {0, 3, 8, 11};
	for (int i = 0; i < count; ++i) {
		if (on)
			enable_operator(modbase + kRegDelta[i], &op[f + kOpDelta[i]], kKeyChannel);
		else
			disable_operator(&op[f + kOpDelta[i]], kKeyChannel);
	}
}

// Keys one rhythm operator on or off from the rhythm register.
static void rhythmKey(bool on, uint32 chanbase, uint32 regbase, operator_struct *o) {
	if (on) {
		enable_operator(regbase, o, kKeyRhythm);
		change_frequency(chanbase, regbase, o);
	} else {
		disable_operator(o, kKeyRhythm);
	}
}

// 0xBD  dvrbstch  deep tremolo, deep vibrato, rhythm mode, bass drum, snare, tom-tom, cymbal, hi-hat
static void writeRhythm(uint8 val) {
	rhythmKey((val & 0x30) == 0x30, 6, 16, &op[6]);
	rhythmKey((val & 0x30) == 0x30, 6, 19, &op[15]);
	rhythmKey((val & 0x28) == 0x28, 7, 20, &op[16]);
	rhythmKey((val & 0x24) == 0x24, 8, 18, &op[8]);
	rhythmKey((val & 0x22) == 0x22, 8, 21, &op[17]);
	rhythmKey((val & 0x21) == 0x21, 7, 17, &op[7]);
}

// 0x04 of the first register set: the status flags; 0x104 of the OPL3's second: the four-operator pairs.
static void writeControl(uint32 second, uint8 val) {
	if (!second) {
		// 0x04  r--21---  reset flags; the timers themselves are the wrapper's
		if (val & 0x80)
			status &= ~0x60;
		else
			status = 0;
		return;
	}
#if DOSBOX_OPL_BUILD_OPL3
	// 0x104  --fedcba  four-operator pairs of channels 0-2 and 9-11 with 3-5 and 12-14
	static const uint8 kFirst[6] = {0, 1, 2, 18, 19, 20};
	for (int i = 0; i < 6; ++i) {
		bool on = (val >> i) & 1;
		op[kFirst[i]].four_op_first = on;
		op[kFirst[i] + 3].four_op_second = on;
	}
#endif
}

// A write to the operator registers 0x20-0x95 and 0xE0-0xF5 of a register set: lo is the register's low
// byte. An offset that addresses no operator (low three bits 6 or 7, or above 0x15) is only stored.
static void writeOperator(uint32 second, uint32 lo, uint8 val) {
	const uint32 group = lo & 0xE0, num = lo - group;
	if ((num & 7) >= 6 || num > 0x15)
		return;
	const uint32 regbase = second + num;
	const uint32 index = num + (second ? 22 : 0); // into the offset tables and wave_sel
	operator_struct *o = &op[op_of_offset[index]];
	switch (group) {
		case 0x20:
			change_keepsustain(regbase, o);
			change_vibrato(regbase, o);
			change_frequency(chanbaseOfOffset(num, second), regbase, o);
			break;
		case 0x40:
			change_frequency(chanbaseOfOffset(num, second), regbase, o);
			break;
		case 0x60:
			change_attackrate(regbase, o);
			change_decayrate(regbase, o);
			break;
		case 0x80:
			change_releaserate(regbase, o);
			change_sustainlevel(regbase, o);
			break;
		default: // 0xE0
#if DOSBOX_OPL_BUILD_OPL3
			wave_sel[index] = opl3Mode() ? (val & 7) : (val & 3);
			change_waveform(regbase, o);
#else
		         // 0x01  --w-----  waveform select enable
			if (adlibreg[0x01] & 0x20) {
				wave_sel[index] = val & 3;
				change_waveform(regbase, o);
			}
#endif
			break;
	}
}

// Whether a write to the frequency or key register of channel c of a register set counts: there are nine
// channels, and in OPL3 mode the second channel of a four-operator pair ignores its A0 and B0 registers.
static bool channelTakesWrite(uint32 second, uint32 c) {
	if (c > 8)
		return false;
#if DOSBOX_OPL_BUILD_OPL3
	if (opl3Mode() && op[second ? c + 18 : c].four_op_second)
		return false;
#else
	(void)second;
#endif
	return true;
}

// 0xC0-0xC8: feedback, connection and, on the OPL3, the output enables of channel c of a register set.
static void writeChannelControl(uint32 second, uint32 c, uint8 val) {
	operator_struct *o = &op[second ? c + 18 : c];
	change_feedback(second + c, o);
#if DOSBOX_OPL_BUILD_OPL3
	// Cxx  --rlfffc  right and left output, feedback, connection
	o->pan_left = (val >> 4) & 1;
	o->pan_right = (val >> 5) & 1;
#else
	(void)val;
#endif
}

void adlib_write(uint32 idx, uint8 val) {
	idx &= kNumRegs - 1; // a register number out of range must not write past the register file
	adlibreg[idx] = val;
#if DOSBOX_OPL_BUILD_OPL3
	const uint32 second = idx & 0x100;
#else
	const uint32 second = 0;
#endif
	const uint32 lo = idx & 0xFF;
	if ((lo >= 0x20 && lo < 0xA0) || lo >= 0xE0) {
		writeOperator(second, lo, val);
		return;
	}
	switch (lo & 0xF0) {
		case 0x00:
			if (lo == 0x04)
				writeControl(second, val);
			break;
		case 0xA0:
			if (channelTakesWrite(second, lo - 0xA0))
				channelFrequency(second, lo - 0xA0);
			break;
		case 0xB0:
			if (lo == 0xBD) {
				if (!second)
					writeRhythm(val);
			} else if (channelTakesWrite(second, lo - 0xB0)) {
				channelKey(second, lo - 0xB0, (val & 0x20) != 0);
				channelFrequency(second, lo - 0xB0);
			}
			break;
		case 0xC0:
			if (lo - 0xC0 <= 8)
				writeChannelControl(second, lo - 0xC0, val);
			break;
		default:
			break;
	}
}

void adlib_write_index(uint32 port, uint8 val) {
	opl_index = val;
#if DOSBOX_OPL_BUILD_OPL3
	if ((port & 3) && (opl3Mode() || val == 5))
		opl_index |= 0x100;
#else
	(void)port;
#endif
}

uint32 adlib_reg_read(uint32 port) {
#if DOSBOX_OPL_BUILD_OPL3
	return (port & 1) ? 0 : status;
#else
	return (port & 1) ? 0xFF : (status | 6);
#endif
}

// Envelopes ----------------------------------------------------------------------------------------------
// Consumes the whole internal samples in gen_pos, each an envelope tick; onTick runs at the ticks that
// tickMask lets through (those where env_tick AND tickMask is 0).
template <typename OnTick>
static FORCE_INLINE void runTicks(operator_struct *o, int32 tickMask, OnTick onTick) {
	uint32 num = o->gen_pos >> 16;
	for (uint32 i = 0; i < num; ++i) {
		o->env_tick = (int32)((uint32)o->env_tick + 1);
		if (!(o->env_tick & tickMask))
			onTick();
	}
	o->gen_pos -= num << 16;
}

static FORCE_INLINE void envAttack(operator_struct *o) {
	o->env_amp =
	    ((o->attack_c3 * o->env_amp + o->attack_c2) * o->env_amp + o->attack_c1) * o->env_amp + o->attack_c0;
	runTicks(o, o->attack_tick_mask, [o] {
		if (o->env_amp > 1.0) {
			o->env_state = kEnvDecay;
			o->env_amp = 1.0;
			o->env_out = 1.0;
		}
		o->attack_skip_bit = (uint8)(o->attack_skip_bit << 1);
		if (!o->attack_skip_bit)
			o->attack_skip_bit = 1;
		if (o->attack_skip_bit & o->attack_skip_mask)
			o->env_out = o->env_amp;
	});
}

static FORCE_INLINE void envDecay(operator_struct *o) {
	if (o->env_amp > o->sustain_amp)
		o->env_amp *= o->decay_mult;
	runTicks(o, o->decay_tick_mask, [o] {
		if (o->env_amp <= o->sustain_amp) {
			if (o->hold_sustain) {
				o->env_state = kEnvSustain;
				o->env_amp = o->sustain_amp;
			} else {
				o->env_state = kEnvSustainNoHold;
			}
		}
		o->env_out = o->env_amp;
	});
}

static FORCE_INLINE void envRelease(operator_struct *o) {
	if (o->env_amp > 1.0e-8)
		o->env_amp *= o->release_mult;
	runTicks(o, o->release_tick_mask, [o] {
		if (o->env_amp <= 1.0e-8) {
			o->env_amp = 0;
			if (o->env_state == kEnvRelease)
				o->env_state = kEnvOff;
		}
		o->env_out = o->env_amp;
	});
}

static FORCE_INLINE void envSustain(operator_struct *o) {
	uint32 num = o->gen_pos >> 16;
	o->env_tick = (int32)((uint32)o->env_tick + num);
	o->gen_pos -= num << 16;
}

// The envelope step of the operator's state, as opfuncs has it; inlined on the rendering path.
static FORCE_INLINE void envelopeStep(operator_struct *o) {
	switch (o->env_state) {
		case kEnvAttack:
			envAttack(o);
			break;
		case kEnvDecay:
			envDecay(o);
			break;
		case kEnvRelease:
		case kEnvSustainNoHold:
			envRelease(o);
			break;
		case kEnvSustain:
			envSustain(o);
			break;
		default:
			break;
	}
}

void operator_attack(operator_struct *o) {
	envAttack(o);
}

void operator_decay(operator_struct *o) {
	envDecay(o);
}

void operator_release(operator_struct *o) {
	envRelease(o);
}

void operator_sustain(operator_struct *o) {
	envSustain(o);
}

void operator_off(operator_struct *) {}
