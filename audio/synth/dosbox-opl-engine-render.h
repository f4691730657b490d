// One build of the DOSBox FM engine: sample generation. Included after dosbox-opl-engine-regs.h by
// dosbox-opl2.cpp and dosbox-opl3.cpp inside the build's namespace; no include guard.

// Operator steps ---------------------------------------------------------------------------------------
// The phase and envelope clock of one output sample; the product wraps at 32 bits and the division
// truncates toward zero.
static DOSBOX_OPL_INLINE void advancePhase(operator_struct *o, int32 vib) {
	o->phase += o->phase_step;
	o->phase += (uint32)((int32)(o->phase_step * (uint32)vib) / 65536);
	o->gen_pos += gen_step;
}

static DOSBOX_OPL_INLINE void advanceOp(operator_struct *o, int32 vib) {
	o->wave_pos = o->phase;
	advancePhase(o, vib);
}

void operator_advance(operator_struct *o, int32 vib) {
	advanceOp(o, vib);
}

static DOSBOX_OPL_INLINE void advanceDrums(operator_struct *hh, int32 vib1, operator_struct *sd, int32 vib2,
                                           operator_struct *cy, int32 vib3) {
	uint32 c1 = hh->phase >> 16;
	uint32 c3 = cy->phase >> 16;
	uint32 phasebit = (((c1 & 0x88) ^ ((c1 << 5) & 0x80)) | ((c3 ^ (c3 << 2)) & 0x20)) ? 2 : 0;
	uint32 noisebit = (uint32)rand() & 1;
	uint32 snare_phase_bit = (hh->phase >> 24) & 1;

	hh->wave_pos = ((phasebit << 8) | (0x34u << (phasebit ^ (noisebit << 1)))) << 16;
	advancePhase(hh, vib1);
	sd->wave_pos = (((1 + snare_phase_bit) ^ noisebit) << 8) << 16;
	advancePhase(sd, vib2);
	cy->wave_pos = ((1 + phasebit) << 8) << 16;
	advancePhase(cy, vib3);
}

void operator_advance_drums(operator_struct *hh, int32 vib1, operator_struct *sd, int32 vib2,
                            operator_struct *cy, int32 vib3) {
	advanceDrums(hh, vib1, sd, vib2, cy, vib3);
}

// The output with the tremolo factor already divided by 16: scaling by a power of two is exact, so
// this is the same product as (env_out x volume x wave) x trem / 16.
static DOSBOX_OPL_INLINE void outputOp(operator_struct *o, int32 modulator, double tremBy16) {
	if (o->env_state == kEnvOff)
		return;
	o->prev_out = o->out;
	uint32 i = (o->wave_pos + (uint32)modulator) >> 16;
	o->out = (int32)(o->env_out * o->volume * o->wave_base[i & o->wave_mask] * tremBy16);
}

void operator_output(operator_struct *o, int32 modulator, int32 trem) {
	outputOp(o, modulator, trem / 16.0);
}

void clip_int16(int32 ival, int16 *dest) {
	if (ival > 32767)
		*dest = 32767;
	else if (ival < -32768)
		*dest = -32768;
	else
		*dest = (int16)ival;
}

// Blocks -----------------------------------------------------------------------------------------------
namespace {

// The sums of one block and the low-frequency oscillator values of its frames.
struct Block {
	int32 *left;
	int32 *right; // null when the frames are mono (always in the OPL2 build)
	const int32 *vib_steps;
	const double *trem_by16;  // the block's tremolo factors / 16
	const double *unity_by16; // 65536 / 16 throughout
	int frames;
};

// Where a group's values go: the sums, weighted by the output enables of the channel in stereo.
struct Sink {
	int32 *left, *right;
	int32 pan_left, pan_right;

	Sink(const Block &b, const operator_struct *panOp)
	    : left(b.left), right(b.right), pan_left(1), pan_right(0) {
#if DOSBOX_OPL_BUILD_OPL3
		pan_left = panOp->pan_left;
		pan_right = panOp->pan_right;
#else
		(void)panOp;
#endif
	}
	DOSBOX_OPL_INLINE void add(int i, int32 value) const {
		if (right) {
			left[i] += value * pan_left;
			right[i] += value * pan_right;
		} else {
			left[i] += value;
		}
	}
};

inline bool isOff(const operator_struct *o) {
	return o->env_state == kEnvOff;
}

// The vibrato column of an operator: its offsets computed into work when it takes vibrato, else zeros.
const int32 *vibColumn(const Block &b, const operator_struct *o, bool takes, int32 *work) {
	if (!takes)
		return vib_zero;
	for (int i = 0; i < b.frames; ++i)
		work[i] = ((b.vib_steps[i] * o->fnum_high) / 8) * 4587520 / 50000;
	return work;
}

inline const double *tremColumn(const Block &b, const operator_struct *o) {
	return o->tremolo_on ? b.trem_by16 : b.unity_by16;
}

// The usual rule: vibrato when the operator asks for it and is not off.
inline bool takesVibrato(const operator_struct *o) {
	return o->vibrato_on && !isOff(o);
}

// The modulation of a channel's first operator: feedback from its last two outputs.
DOSBOX_OPL_INLINE int32 feedback(const operator_struct *o) {
	return (int32)((uint32)(o->prev_out + o->out) * (uint32)o->feedback_mult) / 2;
}

// A carrier's modulation: its modulator's output in whole waveform steps.
DOSBOX_OPL_INLINE int32 modulation(const operator_struct *o) {
	return (int32)((uint32)o->out * 65536u);
}

DOSBOX_OPL_INLINE void runOperator(operator_struct *o, int32 vib, int32 mod, double trem) {
	advanceOp(o, vib);
	envelopeStep(o);
	outputOp(o, mod, trem);
}

#if DOSBOX_OPL_BUILD_OPL3
// A chain of n operators, each modulating the next, the first one taking feedback when withFeedback;
// the value is the last one's output. Runs only when one of them is not off. Its first `vibrating`
// operators (those of the pair's first channel) take vibrato under the usual rule; the third and
// fourth operators of a four-operator channel never do.
void runChain(const Block &b, const Sink &sink, operator_struct *const *ops, int n, bool withFeedback,
              int vibrating) {
	bool anyOn = false;
	for (int j = 0; j < n; ++j)
		anyOn = anyOn || !isOff(ops[j]);
	if (!anyOn)
		return;
	const int32 *vib[4];
	const double *trem[4];
	int32 *work[2] = {vib_work1, vib_work2};
	for (int j = 0; j < n; ++j) {
		vib[j] = j < vibrating ? vibColumn(b, ops[j], takesVibrato(ops[j]), work[j]) : vib_zero;
		trem[j] = tremColumn(b, ops[j]);
	}
	operator_struct *first = ops[0], *last = ops[n - 1];
	for (int i = 0; i < b.frames; ++i) {
		advanceOp(first, vib[0][i]);
		envelopeStep(first);
		outputOp(first, withFeedback ? feedback(first) : 0, trem[0][i]);
		for (int j = 1; j < n; ++j)
			runOperator(ops[j], vib[j][i], modulation(ops[j - 1]), trem[j][i]);
		sink.add(i, last->out);
	}
}
#endif

// A two-operator channel with frequency modulation: the chain of two, written out so that it is
// compiled for this case alone.
void runFm(const Block &b, const Sink &sink, operator_struct *a, operator_struct *c) {
	if (isOff(a) && isOff(c))
		return;
	const int32 *vibA = vibColumn(b, a, takesVibrato(a), vib_work1);
	const int32 *vibC = vibColumn(b, c, takesVibrato(c), vib_work2);
	const double *tremA = tremColumn(b, a), *tremC = tremColumn(b, c);
	for (int i = 0; i < b.frames; ++i) {
		advanceOp(a, vibA[i]);
		envelopeStep(a);
		outputOp(a, feedback(a), tremA[i]);
		runOperator(c, vibC[i], modulation(a), tremC[i]);
		sink.add(i, c->out);
	}
}

// A two-operator channel with additive connection: both outputs count.
void runAdditive(const Block &b, const Sink &sink, operator_struct *a, operator_struct *c) {
	if (isOff(a) && isOff(c))
		return;
	const int32 *vibA = vibColumn(b, a, takesVibrato(a), vib_work1);
	const int32 *vibC = vibColumn(b, c, takesVibrato(c), vib_work2);
	const double *tremA = tremColumn(b, a), *tremC = tremColumn(b, c);
	for (int i = 0; i < b.frames; ++i) {
		advanceOp(a, vibA[i]);
		envelopeStep(a);
		outputOp(a, feedback(a), tremA[i]);
		runOperator(c, vibC[i], 0, tremC[i]);
		sink.add(i, a->out + c->out);
	}
}

// Channels 6, 7 and 8 of the first register set as bass drum, tom-tom, hi-hat, snare drum and cymbal.
void renderRhythm(const Block &b) {
	operator_struct *bd1 = &op[6], *bd2 = &op[15];
	const Sink bassSink(b, bd1);
	if (adlibreg[0xC6] & 1) {
		if (!isOff(bd2)) {
			const int32 *vib = vibColumn(b, bd2, bd2->vibrato_on, vib_work1);
			const double *trem = tremColumn(b, bd2);
			for (int i = 0; i < b.frames; ++i) {
				runOperator(bd2, vib[i], 0, trem[i]);
				bassSink.add(i, bd2->out * 2);
			}
		}
	} else if (!isOff(bd1) || !isOff(bd2)) {
		const int32 *vib1 = vibColumn(b, bd1, takesVibrato(bd1), vib_work1);
		const int32 *vib2 = vibColumn(b, bd2, takesVibrato(bd2), vib_work2);
		const double *trem1 = tremColumn(b, bd1), *trem2 = tremColumn(b, bd2);
		for (int i = 0; i < b.frames; ++i) {
			advanceOp(bd1, vib1[i]);
			envelopeStep(bd1);
			outputOp(bd1, feedback(bd1), trem1[i]);
			runOperator(bd2, vib2[i], modulation(bd1), trem2[i]);
			bassSink.add(i, bd2->out * 2);
		}
	}

	operator_struct *tt = &op[8];
	const Sink highSink(b, tt);
	if (!isOff(tt)) {
		const int32 *vib = vibColumn(b, tt, tt->vibrato_on, vib_work1);
		const double *trem = tremColumn(b, tt);
		for (int i = 0; i < b.frames; ++i) {
			runOperator(tt, vib[i], 0, trem[i]);
			highSink.add(i, tt->out * 2);
		}
	}

	operator_struct *hh = &op[7], *sd = &op[16], *cy = &op[17];
	if (isOff(hh) && isOff(sd) && isOff(cy))
		return;
	const int32 *vibH = vibColumn(b, hh, takesVibrato(hh), vib_work1);
	// The snare drum and the cymbal take vibrato only while they are off, and share one work column.
	const int32 *vibS = vibColumn(b, sd, sd->vibrato_on && isOff(sd), vib_work2);
	const int32 *vibC = vibColumn(b, cy, cy->vibrato_on && isOff(cy), vib_work2);
	const double *tremH = tremColumn(b, hh), *tremS = tremColumn(b, sd), *tremC = tremColumn(b, cy);
	for (int i = 0; i < b.frames; ++i) {
		advanceDrums(hh, vibH[i], sd, vibS[i], cy, vibC[i]);
		envelopeStep(hh);
		outputOp(hh, 0, tremH[i]);
		envelopeStep(sd);
		outputOp(sd, 0, tremS[i]);
		envelopeStep(cy);
		outputOp(cy, 0, tremC[i]);
		highSink.add(i, (hh->out + sd->out + cy->out) * 2);
	}
}

void renderMelodic(const Block &b, bool rhythm) {
	const bool opl3 = opl3Mode();
	const int lastChannel = opl3 ? 17 : 8;
	for (int ch = lastChannel; ch >= 0; --ch) {
		if (rhythm && ch >= 6 && ch <= 8)
			continue;
		const int f = ch <= 8 ? ch : ch + 9;
		const uint32 k = ch <= 8 ? (uint32)ch : 0x100 + ch - 9;
		operator_struct *first = &op[f];
		const Sink sink(b, first);
		// Cxx  -------c  connection: 1 additive, 0 frequency modulation
		const bool c1 = adlibreg[0xC0 + k] & 1;
#if DOSBOX_OPL_BUILD_OPL3
		if (opl3 && first->four_op_second)
			continue; // runs with the pair's first channel
		if (opl3 && first->four_op_first) {
			operator_struct *a = first, *bOp = &op[f + 9], *c = &op[f + 3], *d = &op[f + 12];
			const bool c2 = adlibreg[0xC3 + k] & 1;
			if (c1 && c2) {
				operator_struct *g1[] = {a}, *g2[] = {bOp, c}, *g3[] = {d};
				runChain(b, sink, g1, 1, true, 1);
				runChain(b, sink, g2, 2, false, 1);
				runChain(b, sink, g3, 1, false, 0);
			} else if (c1) {
				operator_struct *g1[] = {a}, *g2[] = {bOp, c, d};
				runChain(b, sink, g1, 1, true, 1);
				runChain(b, sink, g2, 3, false, 1);
			} else if (c2) {
				operator_struct *g1[] = {a, bOp}, *g2[] = {c, d};
				runChain(b, sink, g1, 2, true, 2);
				runChain(b, sink, g2, 2, false, 0);
			} else {
				operator_struct *g1[] = {a, bOp, c, d};
				runChain(b, sink, g1, 4, true, 2);
			}
			continue;
		}
#endif
		if (c1) {
			runAdditive(b, sink, first, &op[f + 9]);
		} else {
			runFm(b, sink, first, &op[f + 9]);
		}
	}
}

} // namespace

void adlib_getsample(int16 *sndptr, int numsamples) {
	int32 outbufl[kBlockSize];
	int32 vib_steps[kBlockSize];
	int32 trem_factors[kBlockSize];
	double trem_by16[kBlockSize];
	double unity_by16[kBlockSize];
#if DOSBOX_OPL_BUILD_OPL3
	int32 outbufr[kBlockSize];
#endif

	for (int cursmp = 0; cursmp < numsamples; cursmp += kBlockSize) {
		Block b;
		b.frames = numsamples - cursmp < kBlockSize ? numsamples - cursmp : kBlockSize;
		b.left = outbufl;
		b.right = nullptr;
		b.vib_steps = vib_steps;
		b.trem_by16 = trem_by16;
		b.unity_by16 = unity_by16;
		memset(outbufl, 0, b.frames * sizeof(int32));
#if DOSBOX_OPL_BUILD_OPL3
		const bool stereo = opl3Mode();
		if (stereo) {
			memset(outbufr, 0, b.frames * sizeof(int32));
			b.right = outbufr;
		}
#endif

		// 0xBD  dv------  deep tremolo, deep vibrato
		const int vibShift = (adlibreg[0xBD] & 0x40) ? 0 : 1;
		const int tremBase = (adlibreg[0xBD] & 0x80) ? 0 : 53;
		for (int i = 0; i < b.frames; ++i) {
			vibtab_pos += vibtab_add;
			while (vibtab_pos >= 8u << 24)
				vibtab_pos -= 8u << 24;
			vib_steps[i] = vibtab[vibtab_pos >> 24] >> vibShift;

			tremtab_pos += tremtab_add;
			while (tremtab_pos >= 53u << 24)
				tremtab_pos -= 53u << 24;
			trem_factors[i] = tremtab[tremBase + (tremtab_pos >> 24)];
			trem_by16[i] = trem_factors[i] / 16.0;
			unity_by16[i] = trem_unity[i] / 16.0;
		}

		const bool rhythm = (adlibreg[0xBD] & 0x20) != 0;
		if (rhythm)
			renderRhythm(b);
		renderMelodic(b, rhythm);

#if DOSBOX_OPL_BUILD_OPL3
		for (int i = 0; i < b.frames; ++i) {
			clip_int16(outbufl[i] * 2, sndptr++);
			clip_int16((stereo ? outbufr[i] : outbufl[i]) * 2, sndptr++);
		}
#else
		for (int i = 0; i < b.frames; ++i)
			clip_int16(outbufl[i] * 2, sndptr++);
#endif
	}
}
