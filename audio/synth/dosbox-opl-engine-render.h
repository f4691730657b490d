// One build of the DOSBox FM engine: sample generation. Included after dosbox-opl-engine-regs.h by
// dosbox-opl-engine-build.h inside the build's namespace; no include guard.
//
// A block renders group by group (a channel's chain of operators, or a rhythm voice). A group's operators
// run frame by frame from locals; those held (sustaining or off) take no envelope steps, and two groups of
// two held operators with the same shape share one frame loop. Groups meet only in the sums, and an
// operator belongs to one group, so the order of the groups changes nothing.

// Operator steps ---------------------------------------------------------------------------------------
// The phase increment of one output sample at vibrato offset vib; the product wraps at 32 bits and the
// division truncates toward zero.
static inline uint32 phaseIncrement(uint32 phase_step, int32 vib) {
	return phase_step + (uint32)((int32)(phase_step * (uint32)vib) / 65536);
}

static inline void advancePhase(operator_struct *o, int32 vib) {
	o->phase += phaseIncrement(o->phase_step, vib);
	o->gen_pos += gen_step;
}

void operator_advance(operator_struct *o, int32 vib) {
	o->wave_pos = o->phase;
	advancePhase(o, vib);
}

// The phase bits of the hi-hat, snare drum and cymbal for one sample; rand() gives the noise bit.
struct DrumPositions {
	uint32 hh, sd, cy;
};

static inline DrumPositions drumPositions(uint32 hhPhase, uint32 cyPhase) {
	uint32 c1 = hhPhase >> 16;
	uint32 c3 = cyPhase >> 16;
	uint32 phasebit = (((c1 & 0x88) ^ ((c1 << 5) & 0x80)) | ((c3 ^ (c3 << 2)) & 0x20)) ? 2 : 0;
	uint32 noisebit = (uint32)rand() & 1;
	uint32 snare_phase_bit = (hhPhase >> 24) & 1;
	DrumPositions p;
	p.hh = ((phasebit << 8) | (0x34u << (phasebit ^ (noisebit << 1)))) << 16;
	p.sd = (((1 + snare_phase_bit) ^ noisebit) << 8) << 16;
	p.cy = ((1 + phasebit) << 8) << 16;
	return p;
}

void operator_advance_drums(operator_struct *hh, int32 vib1, operator_struct *sd, int32 vib2,
                            operator_struct *cy, int32 vib3) {
	DrumPositions p = drumPositions(hh->phase, cy->phase);
	hh->wave_pos = p.hh;
	advancePhase(hh, vib1);
	sd->wave_pos = p.sd;
	advancePhase(sd, vib2);
	cy->wave_pos = p.cy;
	advancePhase(cy, vib3);
}

void operator_output(operator_struct *o, int32 modulator, int32 trem) {
	if (o->env_state == kEnvOff)
		return;
	o->prev_out = o->out;
	uint32 i = (o->wave_pos + (uint32)modulator) >> 16;
	o->out = (int32)(o->env_out * o->volume * o->wave_base[i & o->wave_mask] * trem / 16.0);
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
	int32 *right;            // null when the frames are mono (always in the OPL2 build)
	const uint8 *vib_pos;    // the vibrato table position of each frame (0-7)
	int vib_shift;           // 0 with deep vibrato, else 1
	const double *trem_by16; // the tremolo factor / 16 of each frame
	int frames;
};

inline bool isOff(const operator_struct *o) {
	return o->env_state == kEnvOff;
}

// The usual rule: vibrato when the operator asks for it and is not off.
inline bool takesVibrato(const operator_struct *o) {
	return o->vibrato_on && !isOff(o);
}

// The vibrato offsets of an operator at each vibrato table position (all 0 without vibrato).
struct VibratoOffsets {
	int32 at[8];
};

VibratoOffsets vibratoOf(const Block &b, const operator_struct *o, bool takes) {
	VibratoOffsets v;
	for (int k = 0; k < 8; ++k)
		v.at[k] = takes ? (((vibtab[k] >> b.vib_shift) * o->fnum_high) / 8) * 4587520 / 50000 : 0;
	return v;
}

// How an operator is modulated.
enum Modulation {
	kNoModulation, // modulation 0
	kFeedback,     // from its own last two outputs (a channel's first operator)
	kModulated     // by the output of the operator before it in its chain
};

// One operator through the frames of a block: phase, envelope step and output of each frame, kept in
// locals while the block runs. An operator that is held (sustaining or off) takes no envelope step: its
// envelope clock is counted up for the whole block at once and its amplitude is fixed.
class OperatorFrames {
public:
	// Takes the operator into locals at the start of the block.
	void start(const Block &b, operator_struct *o, const VibratoOffsets &vib) {
		_o = o;
		_values = wave_values + (o->wave_base - wave_table);
		_mask = o->wave_mask;
		_trem = o->tremolo_on ? b.trem_by16 : nullptr;
		_vibPos = b.vib_pos;
		_phase = o->phase;
		_wavePos = o->wave_pos;
		_out = o->out;
		_prev = o->prev_out;
		_amp = 0;
		_moving = false;
		_sounding = !isOff(o);
		for (int k = 0; k < 8; ++k)
			_incs[k] = phaseIncrement(o->phase_step, vib.at[k]);
		// The feedback (prev_out + out) x 2^(FB + 8) / 2 is even before its halving, so it equals
		// (prev_out + out) << (FB + 7) in all but the top bit, and the wave index reads only bits 16-25.
		_feedbackShift = 0;
		while ((2u << _feedbackShift) < (uint32)o->feedback_mult)
			++_feedbackShift;

		const uint32 frames = (uint32)b.frames;
		if (o->env_state == kEnvOff) {
			o->gen_pos += frames * gen_step; // nothing consumes it before a key-on
		} else if (o->env_state == kEnvSustain) {
			// After one frame gen_pos is below 2^16 and each frame adds less than 2^32 - 2^16, so the
			// whole internal samples of the other frames add up without wrapping.
			o->gen_pos += gen_step;
			envSustain(o);
			const uint64 clock = o->gen_pos + (uint64)gen_step * (frames - 1);
			o->env_tick = (int32)((uint32)o->env_tick + (uint32)(clock >> 16));
			o->gen_pos = (uint32)(clock & 0xFFFF);
			_amp = amplitude();
		} else {
			_moving = true;
		}
	}

	// The phase position of frame i; the phase moves on by the frame's increment.
	FORCE_INLINE uint32 advance(int i) {
		const uint32 pos = _phase;
		_phase += _incs[_vibPos[i]];
		return pos;
	}

	// The envelope step and output of frame i at phase position pos. modulator is the output of the
	// operator before in the chain (kModulated).
	// kHeld: the operator is known to be held.
	template <Modulation kMod, bool kHeld> FORCE_INLINE void render(int i, uint32 pos, int32 modulator) {
		_wavePos = pos;
		if (!kHeld && _moving) {
			_o->gen_pos += gen_step;
			envelopeStep(_o);
			_sounding = !isOff(_o);
			if (_sounding)
				_amp = amplitude();
		}
		if (!_sounding)
			return; // the output stays as it was
		if (kMod == kFeedback)
			pos += ((uint32)_prev << _feedbackShift) + ((uint32)_out << _feedbackShift);
		else if (kMod == kModulated)
			pos += (uint32)modulator << 16; // whole waveform steps
		const double wave = _values[(pos >> 16) & _mask];
		_prev = _out;
		_out = _trem ? (int32)(_amp * wave * _trem[i]) : (int32)(_amp * wave);
	}

	int32 out() const { return _out; }
	bool held() const { return !_moving; }
	uint32 phase() const { return _phase; }

	// Stores the locals back into the operator.
	void finish() {
		_o->phase = _phase;
		_o->wave_pos = _wavePos;
		_o->out = _out;
		_o->prev_out = _prev;
	}

private:
	// env_out x volume, times the tremolo factor / 16 of 65536 / 16 when there is no tremolo: scaling by a
	// power of two is exact, so (amplitude x wave) is the product (env_out x volume x wave) x 4096.
	double amplitude() const { return _trem ? _o->env_out * _o->volume : _o->env_out * _o->volume * 4096.0; }

	operator_struct *_o;
	const double *_values;
	uint32 _mask;
	int _feedbackShift;
	const double *_trem; // the block's tremolo factors / 16, or null
	const uint8 *_vibPos;
	uint32 _incs[8]; // phase increment by vibrato table position
	uint32 _phase;
	uint32 _wavePos; // of the last frame rendered
	int32 _out, _prev;
	double _amp;
	bool _moving;   // attack, decay or release: an envelope step every frame
	bool _sounding; // not off
};

// Where a group's values go: the sums, in stereo as the output enables of its channel say, each value
// counted scale times.
struct Sums {
	int32 *left, *right;
	int32 scale;

	Sums() : left(nullptr), right(nullptr), scale(0) {}
	Sums(const Block &b, const operator_struct *panOp, int32 valueScale)
	    : left(b.left), right(nullptr), scale(valueScale) {
#if DOSBOX_OPL_BUILD_OPL3
		if (b.right) {
			left = panOp->pan_left ? b.left : nullptr;
			right = panOp->pan_right ? b.right : nullptr;
		}
#else
		(void)panOp;
#endif
	}
	FORCE_INLINE void add(int i, int32 value) const {
		if (left)
			left[i] += value * scale;
		if (right)
			right[i] += value * scale;
	}
};

// Frame i of operator J of a group and of those after it (see Group), written out for each J so that the
// operators' locals stay in registers.
template <int kOps, Modulation kFirst, bool kAdditive, bool kHeld, int J>
FORCE_INLINE void renderFrame(OperatorFrames *f, int i) {
	const uint32 pos = f[J].advance(i);
	if constexpr (J == 0)
		f[J].template render<kFirst, kHeld>(i, pos, 0);
	else if constexpr (kAdditive)
		f[J].template render<kNoModulation, kHeld>(i, pos, 0);
	else
		f[J].template render<kModulated, kHeld>(i, pos, f[J - 1].out());
	if constexpr (J + 1 < kOps)
		renderFrame<kOps, kFirst, kAdditive, kHeld, J + 1>(f, i);
}

// A group of operators ready to render: n of them, each modulating the next, the first one modulated as
// `first` says; the value is the last one's output, or with `additive` (two operators) the sum of both, the
// second then unmodulated. held: all of them are held.
struct Group {
	OperatorFrames f[4];
	int n;
	Modulation first;
	bool additive;
	bool held;
	Sums sums;

	// Groups of two held operators render in pairs when their shape is the same, each hiding the other's
	// latency (three or more at once run out of registers).
	bool pairable() const { return n == 2 && held; }
	bool pairsWith(const Group &g) const {
		return g.pairable() && first == g.first && additive == g.additive;
	}

	void finish() {
		for (int j = 0; j < n; ++j)
			f[j].finish();
	}
};

// The frames of groups with the same shape (kCount of them) together, frame by frame.
template <int kOps, Modulation kFirst, bool kAdditive, bool kHeld, int kCount>
void renderFrames(const Block &b, Group *const *groups) {
	OperatorFrames *f[kCount];
	Sums sums[kCount]; // copies the sums' stores cannot reach
	for (int g = 0; g < kCount; ++g) {
		f[g] = groups[g]->f;
		sums[g] = groups[g]->sums;
	}
	for (int i = 0; i < b.frames; ++i) {
		for (int g = 0; g < kCount; ++g) {
			renderFrame<kOps, kFirst, kAdditive, kHeld, 0>(f[g], i);
			sums[g].add(i, kAdditive ? f[g][0].out() + f[g][1].out() : f[g][kOps - 1].out());
		}
	}
}

template <int kOps, bool kAdditive, bool kHeld, int kCount>
void renderShape(const Block &b, Group *const *groups) {
	if (groups[0]->first == kFeedback)
		renderFrames<kOps, kFeedback, kAdditive, kHeld, kCount>(b, groups);
	else
		renderFrames<kOps, kNoModulation, kAdditive, kHeld, kCount>(b, groups);
}

// One group on its own.
void renderGroup(const Block &b, Group *g) {
	switch (g->n) {
		case 1:
			g->held ? renderShape<1, false, true, 1>(b, &g) : renderShape<1, false, false, 1>(b, &g);
			break;
		case 2:
			if (g->additive)
				g->held ? renderShape<2, true, true, 1>(b, &g) : renderShape<2, true, false, 1>(b, &g);
			else
				g->held ? renderShape<2, false, true, 1>(b, &g) : renderShape<2, false, false, 1>(b, &g);
			break;
#if DOSBOX_OPL_BUILD_OPL3
		case 3:
			renderFrames<3, kNoModulation, false, false, 1>(b, &g); // only B, C, D
			break;
		default:
			renderShape<4, false, false, 1>(b, &g);
			break;
#endif
	}
}

// Renders the groups of a block as they come, holding back a pairable one until the next group shows
// whether it pairs with it.
class GroupQueue {
public:
	explicit GroupQueue(const Block &b) : _b(b), _waiting(false) {}

	// A group of n operators (a chain, or the additive pair), running only when one of them is not off.
	// The first one takes feedback when withFeedback and its factor is not 0; the first `vibrating`
	// operators take vibrato under the usual rule (the third and fourth operators of a four-operator
	// channel never do).
	void add(operator_struct *const *ops, int n, bool additive, bool withFeedback, int vibrating,
	         const Sums &sums) {
		bool anyOn = false;
		for (int j = 0; j < n; ++j)
			anyOn = anyOn || !isOff(ops[j]);
		if (!anyOn)
			return;
		Group &g = _groups[_waiting ? 1 : 0];
		g.n = n;
		g.first = withFeedback && ops[0]->feedback_mult != 0 ? kFeedback : kNoModulation;
		g.additive = additive;
		g.sums = sums;
		g.held = true;
		for (int j = 0; j < n; ++j) {
			g.f[j].start(_b, ops[j], vibratoOf(_b, ops[j], j < vibrating && takesVibrato(ops[j])));
			g.held = g.held && g.f[j].held();
		}
		if (_waiting) {
			if (_groups[0].pairsWith(g)) {
				renderPair();
				return;
			}
			flush(); // no partner: it renders alone
			_groups[0] = g;
		}
		_waiting = _groups[0].pairable();
		if (!_waiting)
			renderAlone(_groups[0]);
	}

	// Renders the group held back.
	void flush() {
		if (_waiting)
			renderAlone(_groups[0]);
		_waiting = false;
	}

private:
	void renderAlone(Group &g) {
		renderGroup(_b, &g);
		g.finish();
	}

	void renderPair() {
		Group *pair[2] = {&_groups[0], &_groups[1]};
		pair[0]->additive ? renderShape<2, true, true, 2>(_b, pair)
		                  : renderShape<2, false, true, 2>(_b, pair);
		pair[0]->finish();
		pair[1]->finish();
		_waiting = false;
	}

	const Block &_b;
	Group _groups[2]; // the one held back, and the next
	bool _waiting;    // _groups[0] waits for a partner
};

// The hi-hat, snare drum and cymbal: their phase positions come from their phase bits and the noise.
void runNoiseDrums(const Block &b) {
	operator_struct *hh = &op[7], *sd = &op[16], *cy = &op[17];
	if (isOff(hh) && isOff(sd) && isOff(cy))
		return;
	// The snare drum and the cymbal take vibrato only while they are off; when both do, the snare drum
	// takes the cymbal's offsets.
	const bool sdVibrato = sd->vibrato_on && isOff(sd), cyVibrato = cy->vibrato_on && isOff(cy);
	OperatorFrames h, s, c;
	h.start(b, hh, vibratoOf(b, hh, takesVibrato(hh)));
	s.start(b, sd, vibratoOf(b, cyVibrato ? cy : sd, sdVibrato));
	c.start(b, cy, vibratoOf(b, cy, cyVibrato));
	const Sums sums(b, &op[8], 2);
	for (int i = 0; i < b.frames; ++i) {
		const DrumPositions p = drumPositions(h.phase(), c.phase());
		h.advance(i);
		s.advance(i);
		c.advance(i);
		h.render<kNoModulation, false>(i, p.hh, 0);
		s.render<kNoModulation, false>(i, p.sd, 0);
		c.render<kNoModulation, false>(i, p.cy, 0);
		sums.add(i, h.out() + s.out() + c.out());
	}
	h.finish();
	s.finish();
	c.finish();
}

// Channels 6, 7 and 8 of the first register set as bass drum, tom-tom, hi-hat, snare drum and cymbal.
void renderRhythm(const Block &b, GroupQueue &queue) {
	operator_struct *bd1 = &op[6], *bd2 = &op[15];
	const Sums bass(b, bd1, 2);
	if (adlibreg[0xC6] & 1) {
		// Only the second operator sounds; it takes vibrato when it asks for it.
		operator_struct *alone[] = {bd2};
		queue.add(alone, 1, false, false, 1, bass);
	} else {
		operator_struct *pair[] = {bd1, bd2};
		queue.add(pair, 2, false, true, 2, bass);
	}
	operator_struct *tt[] = {&op[8]};
	queue.add(tt, 1, false, false, 1, Sums(b, &op[8], 2));
	runNoiseDrums(b);
}

void renderMelodic(const Block &b, GroupQueue &queue, bool rhythm) {
	const bool opl3 = opl3Mode();
	const int lastChannel = opl3 ? 17 : 8;
	for (int ch = lastChannel; ch >= 0; --ch) {
		if (rhythm && ch >= 6 && ch <= 8)
			continue;
		const int f = ch <= 8 ? ch : ch + 9;
		const uint32 k = ch <= 8 ? (uint32)ch : 0x100 + ch - 9;
		operator_struct *first = &op[f];
		const Sums sums(b, first, 1);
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
				queue.add(g1, 1, false, true, 1, sums);
				queue.add(g2, 2, false, false, 1, sums);
				queue.add(g3, 1, false, false, 0, sums);
			} else if (c1) {
				operator_struct *g1[] = {a}, *g2[] = {bOp, c, d};
				queue.add(g1, 1, false, true, 1, sums);
				queue.add(g2, 3, false, false, 1, sums);
			} else if (c2) {
				operator_struct *g1[] = {a, bOp}, *g2[] = {c, d};
				queue.add(g1, 2, false, true, 2, sums);
				queue.add(g2, 2, false, false, 0, sums);
			} else {
				operator_struct *g1[] = {a, bOp, c, d};
				queue.add(g1, 4, false, true, 2, sums);
			}
			continue;
		}
#endif
		operator_struct *pair[] = {first, &op[f + 9]};
		queue.add(pair, 2, c1, true, 2, sums);
	}
}

} // namespace

void adlib_getsample(int16 *sndptr, int numsamples) {
	int32 outbufl[kBlockSize];
	uint8 vib_pos[kBlockSize];
	double trem_by16[kBlockSize];
#if DOSBOX_OPL_BUILD_OPL3
	int32 outbufr[kBlockSize];
#endif

	for (int cursmp = 0; cursmp < numsamples; cursmp += kBlockSize) {
		Block b;
		b.frames = numsamples - cursmp < kBlockSize ? numsamples - cursmp : kBlockSize;
		b.left = outbufl;
		b.right = nullptr;
		b.vib_pos = vib_pos;
		b.trem_by16 = trem_by16;
		memset(outbufl, 0, b.frames * sizeof(int32));
#if DOSBOX_OPL_BUILD_OPL3
		const bool stereo = opl3Mode();
		if (stereo) {
			memset(outbufr, 0, b.frames * sizeof(int32));
			b.right = outbufr;
		}
#endif

		// 0xBD  dv------  deep tremolo, deep vibrato
		b.vib_shift = (adlibreg[0xBD] & 0x40) ? 0 : 1;
		const int tremBase = (adlibreg[0xBD] & 0x80) ? 0 : 53;
		for (int i = 0; i < b.frames; ++i) {
			vibtab_pos += vibtab_add;
			while (vibtab_pos >= 8u << 24)
				vibtab_pos -= 8u << 24;
			vib_pos[i] = (uint8)(vibtab_pos >> 24);

			tremtab_pos += tremtab_add;
			while (tremtab_pos >= 53u << 24)
				tremtab_pos -= 53u << 24;
			trem_by16[i] = tremtab[tremBase + (tremtab_pos >> 24)] / 16.0;
		}

		const bool rhythm = (adlibreg[0xBD] & 0x20) != 0;
		GroupQueue queue(b);
		if (rhythm)
			renderRhythm(b, queue);
		renderMelodic(b, queue, rhythm);
		queue.flush();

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
