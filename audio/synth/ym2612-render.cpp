// The samples of the YM2612-style FM engine: operator envelopes as stretches of known length, and a
// voice's four operators rendered together sample by sample in the connection of their algorithm.
#include "audio/synth/ym2612.h"

#include "core/util.h"

namespace {

// x / 2^n, truncated toward zero as the division of ints is.
FORCE_INLINE int divPow2(int x, int n) {
	return (x + ((x >> 31) & ((1 << n) - 1))) >> n;
}

// The sample arithmetic of one operator: a sample is (sine >> shift) x fine / 1024, where the level gives
// shift = level / 2^18 + 4 and fine = the power table's factor of its low bits. The feedback share of the
// next sample, (out x 2^(feedback - 1)) / 1024, equals that product / 2^(21 - feedback), both divisions
// truncating, so it comes from the product a step before the output does.
struct OperatorCore {
	// The 18-bit phase and its step in the top bits of 32, so that the phase wraps by itself.
	uint32 step;
	uint32 phase;
	int out;
	int share;        // the feedback's share of the next sample's sine index
	int feedbackMask; // all ones with feedback, else 0: the share stays 0
	int feedbackShift;

	// kFeedback: the operator may have feedback (operator 0); the others are known to have none.
	template <bool kFeedback> FORCE_INLINE int sample(const int32 *sine, int shift, int fine, int m) {
		if (kFeedback)
			m += share;
		const int product = (sine[((phase >> 21) + m) & 2047] >> shift) * fine;
		if (kFeedback)
			share = divPow2(product, feedbackShift) & feedbackMask;
		phase += step;
		return out = product / 1024;
	}
};

// An operator through a stretch of samples. kMoving: its level rises by inc every sample and gives the
// shift and fine factor anew, else they stay. One that makes no sound has a fine factor (or mask) and a
// phase step of 0: its samples are 0 and its phase stays. kFeedback: it may have feedback.
template <bool kFeedback, bool kMoving> struct StretchOperator {
	const int32 *sine, *power;
	OperatorCore core;
	int shift, fine;
	int level, inc, mask; // kMoving only

	FORCE_INLINE int sample(int m) {
		if (kMoving) {
			level += inc;
			shift = (level >> 18) + 4;
			fine = (power[511 - ((level >> 9) & 511)] >> 3) & mask;
		}
		return core.sample<kFeedback>(sine, shift, fine, m);
	}
};

// How an operator's envelope moves during a stretch of samples.
enum Mode {
	kModeOff,        // nothing sounds or advances
	kModeSteady,     // audible at one shift and fine factor: the level holds, or rises within them
	kModeRamp,       // audible, rising by a step that changes the fine factor within a few samples
	kModeSilent,     // rising (or not) above the audible levels: no output, the phase stays
	kModeAttack,     // along the attack curve
	kModeAttackEnd,  // the last attack sample, at full level; the decay follows
	kModeSegmentEnd, // the sample that reaches the segment's target, where the next state begins
};

const int kForever = 0x7FFFFFFF; // samples of a mode without an end

// A rising level that keeps its shift and fine factor for fewer samples than this renders sample by
// sample: stretches that short cost more than they save.
const int kShortestSteady = 32;

} // End of anonymous namespace

// One operator while a render call runs: its envelope as a mode that lasts a known number of samples,
// and its phase, level and output in locals.
class Operator2612::Run {
public:
	void start(Operator2612 *op) {
		_op = op;
		if (op->_state == kStateAttack && op->_attackStep <= 0) {
			op->_level = 0;
			op->_state = kStateDecay;
		}
		_sine = YM2612Tables::sineTable;
		_power = YM2612Tables::powerTable;
		_attackCurve = YM2612Tables::attackCurve;
		_core.step = (uint32)(op->_multiple > 0 ? op->_phaseStep * op->_multiple : op->_phaseStep / 2) << 14;
		_core.phase = (uint32)op->_phase << 14;
		_core.out = op->_lastOutput;
		const bool feedback = op->_feedback > 0;
		_core.feedbackMask = feedback ? ~0 : 0;
		_core.feedbackShift = 21 - op->_feedback;
		_core.share = feedback ? (_core.out * (1 << (op->_feedback - 1))) / 1024 : 0;
		_level = op->_level + op->_attenuation;
		_attackTick = op->_attackTick;
		_keepOutput = op->_state == kStateOff;
		enterMode();
	}

	// Samples the current mode lasts.
	int remaining() const { return _remaining; }

	// Whether the current mode is one that stretches render on their own (no attack, no segment's end).
	bool plain() const { return _mode <= kModeSilent; }
	bool ramping() const { return _mode == kModeRamp; }
	bool sounding() const { return _mode == kModeSteady || _mode == kModeRamp; }
	bool feedback() const { return _core.feedbackMask != 0; }

	template <bool kFeedback, bool kMoving> StretchOperator<kFeedback, kMoving> stretchOperator() const {
		StretchOperator<kFeedback, kMoving> s;
		s.sine = _sine;
		s.power = _power;
		s.core = _core;
		s.shift = _shift;
		s.fine = _fine;
		// A steady level keeps the factors of its first sample (it moves on in advance()); a ramp's goes
		// up every sample.
		s.level = _mode == kModeRamp ? _level : _level + _inc;
		s.inc = _mode == kModeRamp ? _inc : 0;
		s.mask = ~0;
		if (!sounding()) {
			// Any audible level's factors, masked to nothing.
			s.shift = 4;
			s.fine = s.level = s.inc = s.mask = 0;
			s.core.step = 0;
		}
		return s;
	}

	// Takes back the phase and output after a stretch.
	template <bool kFeedback, bool kMoving> void resume(const StretchOperator<kFeedback, kMoving> &s) {
		if (sounding())
			_core = s.core;
		if (_mode == kModeRamp)
			_level = s.level;
	}

	// The output of one sample modulated by m (the input's share) in the current mode.
	int sample(int m) {
		switch (_mode) {
			case kModeSteady:
				return _core.sample<true>(_sine, _shift, _fine, m);
			case kModeRamp:
				_level += _inc;
				return _core.sample<true>(_sine, (_level >> 18) + 4, fineFactor(_level), m);
			case kModeAttack:
				_level = (_attackCurve[++_attackTick * _op->_attackStep] << 7) + _op->_attenuation;
				return at(m);
			case kModeAttackEnd:
				++_attackTick;
				_level = _op->_attenuation;
				_op->_state = kStateDecay;
				return at(m);
			case kModeSegmentEnd:
				_level = _target;
				_op->_state = _nextState;
				return at(m);
			default:
				return 0;
		}
	}

	// Moves on after n samples of the current mode; framesLeft tells whether the call renders more.
	void advance(int n, bool framesLeft) {
		if (_mode == kModeOff)
			return;
		if (_mode == kModeSteady || _mode == kModeSilent)
			_level += n * _inc;
		if (_mode == kModeSilent && n > 0)
			_core.out = _core.share = 0;
		if (_remaining != kForever)
			_remaining -= n;
		if (_remaining > 0)
			return;
		// An operator that goes off before the call's last sample keeps the output and level it had.
		if (_mode == kModeSegmentEnd && _op->_state == kStateOff)
			_keepOutput = framesLeft;
		enterMode();
	}

	// Stores the locals back into the operator.
	void finish() {
		_op->_phase = (int)(_core.phase >> 14);
		_op->_attackTick = _attackTick;
		if (!_keepOutput) {
			_op->_lastOutput = _core.out;
			_op->_level = _level - _op->_attenuation;
		}
	}

private:
	int fineFactor(int level) const { return _power[511 - ((level >> 9) & 511)] >> 3; }

	// One sample at the current level, which may be silent: then 0, and the phase stays.
	FORCE_INLINE int at(int m) {
		if (_level > kLevelSilent)
			return _core.out = _core.share = 0;
		return _core.sample<true>(_sine, (_level >> 18) + 4, fineFactor(_level), m);
	}

	void setMode(Mode mode, int samples) {
		_mode = mode;
		_remaining = samples;
	}

	// The mode of the operator's state from its level: how long it stays audible or silent, and where its
	// segment ends.
	void enterMode() {
		const int state = _op->_state;
		_inc = 0;
		if (state == kStateOff)
			return setMode(kModeOff, kForever);
		if (state == kStateAttack) {
			// The attack ends at the first tick whose curve position reaches 1024.
			const int lastTick = (1024 + _op->_attackStep - 1) / _op->_attackStep;
			return lastTick - 1 > _attackTick ? setMode(kModeAttack, lastTick - 1 - _attackTick)
			                                  : setMode(kModeAttackEnd, 1);
		}
		_inc = _op->_releaseStep;
		_target = _op->_attenuation + kLevelOff;
		_nextState = kStateOff;
		if (state == kStateDecay) {
			_inc = _op->_decayStep;
			_target = _op->_attenuation + _op->_sustainAttenuation;
			_nextState = kStateSustain;
		} else if (state == kStateSustain) {
			_inc = _op->_sustainStep;
		}
		// The sample that reaches the target is clamped to it and ends the segment.
		const int64 toTarget =
		    _level >= _target ? 1 : (_inc > 0 ? ((int64)_target - _level + _inc - 1) / _inc : kForever);
		if (toTarget == 1)
			return setMode(kModeSegmentEnd, 1);
		const int rising = toTarget == kForever ? kForever : (int)toTarget - 1;
		if (_level <= kLevelSilent) {
			const int audible =
			    _inc > 0 ? (int)MIN<int64>(rising, ((int64)kLevelSilent - _level) / _inc) : rising;
			if (audible > 0) {
				// The next samples' levels, up to where the first of them changes its shift and fine factor.
				const int next = _level + _inc;
				const int sameFine = _inc > 0 ? ((((next >> 9) + 1) << 9) - 1 - _level) / _inc : kForever;
				if (sameFine < kShortestSteady)
					return setMode(kModeRamp, audible);
				_shift = (next >> 18) + 4;
				_fine = fineFactor(next);
				return setMode(kModeSteady, MIN(audible, sameFine));
			}
		}
		setMode(kModeSilent, rising); // the level only rises: nothing sounds before the segment ends
	}

	Operator2612 *_op;
	const int32 *_sine, *_power, *_attackCurve;
	OperatorCore _core;
	Mode _mode;
	int _remaining;
	int _level; // absolute: the envelope's level plus the attenuation
	int _attackTick;
	int _inc, _target, _nextState; // the segment's step, target and following state
	int _shift, _fine;             // of a steady stretch
	bool _keepOutput;              // _lastOutput and _level stay as they were before the call
};

namespace {

// Renders frames samples of the runs in stretches where none of them changes mode; stretch(n) renders n
// samples and moves the output on.
template <typename Stretch>
void renderStretches(Operator2612::Run *runs, int count, int frames, Stretch stretch) {
	while (frames > 0) {
		int n = frames;
		for (int j = 0; j < count; ++j)
			n = MIN(n, runs[j].remaining());
		stretch(n);
		frames -= n;
		for (int j = 0; j < count; ++j)
			runs[j].advance(n, frames > 0);
	}
	for (int j = 0; j < count; ++j)
		runs[j].finish();
}

// One sample of a voice's operators connected by algorithm kAlgorithm: the voice's output. Each operator
// is modulated by the sum of its modulators' outputs of the same sample.
template <int kAlgorithm, typename Op0, typename Op>
FORCE_INLINE int voiceSample(Op0 &op0, Op &op1, Op &op2, Op &op3) {
	int o0, o1, o2;
	switch (kAlgorithm) {
		case 0: // 0 -> 1 -> 2 -> 3
			o0 = op0.sample(0);
			o1 = op1.sample(o0 >> 2);
			o2 = op2.sample(o1 >> 2);
			return op3.sample(o2 >> 2);
		case 1: // (0 + 1) -> 2 -> 3
			o0 = op0.sample(0);
			o1 = op1.sample(0);
			o2 = op2.sample((o0 + o1) >> 2);
			return op3.sample(o2 >> 2);
		case 2: // (0 + (1 -> 2)) -> 3
			o1 = op1.sample(0);
			o2 = op2.sample(o1 >> 2);
			o0 = op0.sample(0);
			return op3.sample((o2 + o0) >> 2);
		case 3: // ((0 -> 1) + 2) -> 3
			o0 = op0.sample(0);
			o1 = op1.sample(o0 >> 2);
			o2 = op2.sample(0);
			return op3.sample((o1 + o2) >> 2);
		case 4: // (0 -> 1) + (2 -> 3)
			o0 = op0.sample(0);
			o1 = op1.sample(o0 >> 2);
			o2 = op2.sample(0);
			return o1 + op3.sample(o2 >> 2);
		case 5: // 0 modulates each of 1, 2, 3
			o0 = op0.sample(0);
			o1 = op1.sample(o0 >> 2);
			o2 = op2.sample(o0 >> 2);
			return o1 + o2 + op3.sample(o0 >> 2);
		case 6: // (0 -> 1) + 2 + 3
			o0 = op0.sample(0);
			o1 = op1.sample(o0 >> 2);
			o2 = op2.sample(0);
			return o1 + o2 + op3.sample(0);
		default: // 7: 0 + 1 + 2 + 3
			o0 = op0.sample(0);
			o1 = op1.sample(0);
			o2 = op2.sample(0);
			return o0 + o1 + o2 + op3.sample(0);
	}
}

// A stretch of n samples of a voice whose operators have plain modes, on copies of their arithmetic that
// the compiler keeps in registers; only operator 0 may have feedback. kMoving: some operator's level
// rises through its fine factors.
template <int kAlgorithm, bool kMoving> void renderStretch(Operator2612::Run *runs, int32 *out, int n) {
	StretchOperator<true, kMoving> a = runs[0].stretchOperator<true, kMoving>();
	StretchOperator<false, kMoving> b = runs[1].stretchOperator<false, kMoving>();
	StretchOperator<false, kMoving> c = runs[2].stretchOperator<false, kMoving>();
	StretchOperator<false, kMoving> d = runs[3].stretchOperator<false, kMoving>();
	for (int i = 0; i < n; ++i)
		out[i] += voiceSample<kAlgorithm>(a, b, c, d);
	runs[0].resume(a);
	runs[1].resume(b);
	runs[2].resume(c);
	runs[3].resume(d);
}

// n samples of a voice added into out: nothing while no operator sounds, stretches of plain modes on
// copies, the others (attacks and the ends of segments, and operators other than the first with feedback)
// operator by operator.
template <int kAlgorithm> void renderVoice(Operator2612::Run *runs, int32 *out, int n) {
	bool plain = true, moving = false, sounding = false;
	for (int j = 0; j < 4; ++j) {
		plain = plain && runs[j].plain() && (j == 0 || !runs[j].feedback());
		moving = moving || runs[j].ramping();
		sounding = sounding || runs[j].sounding();
	}
	if (plain && !sounding)
		return; // silent or off throughout: every sample is 0 and no phase moves
	if (!plain) {
		for (int i = 0; i < n; ++i)
			out[i] += voiceSample<kAlgorithm>(runs[0], runs[1], runs[2], runs[3]);
	} else if (moving) {
		renderStretch<kAlgorithm, true>(runs, out, n);
	} else {
		renderStretch<kAlgorithm, false>(runs, out, n);
	}
}

typedef void (*VoiceRenderer)(Operator2612::Run *, int32 *, int);
const VoiceRenderer kVoiceRenderers[8] = {
    renderVoice<0>, renderVoice<1>, renderVoice<2>, renderVoice<3>,
    renderVoice<4>, renderVoice<5>, renderVoice<6>, renderVoice<7>,
};

} // End of anonymous namespace

void Operator2612::nextTick(const int32 *input, int32 *output, int frames) {
	if (_state == kStateOff)
		return;
	Run run;
	run.start(this);
	renderStretches(&run, 1, frames, [&](int n) {
		for (int i = 0; i < n; ++i)
			output[i] += run.sample(input ? input[i] >> 2 : 0);
		if (input)
			input += n;
		output += n;
	});
}

void Voice2612::nextTick(int32 *outbuf, int frames) {
	if (_velocity == 0 || frames <= 0)
		return;
	Operator2612::Run runs[4];
	for (int j = 0; j < 4; ++j)
		runs[j].start(_operators[j]);
	const VoiceRenderer render = kVoiceRenderers[_algorithm];
	renderStretches(runs, 4, frames, [&](int n) {
		render(runs, outbuf, n);
		outbuf += n;
	});
}
