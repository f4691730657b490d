// The SID's filter and output stage. Products that can exceed 32 bits at full resonance and volume
// are formed in 64 bits; the results equal the 32-bit ones wherever those do not overflow.
#include "audio/synth/sid-filter.h"

namespace Resid {

namespace {

const double kTwoPi = 6.2831853071795864769;

} // End of anonymous namespace

const int Filter::f0_points_6581[31][2] = {
    {0, 220},      {0, 220},      {128, 230},   {256, 250},    {384, 300},    {512, 420},    {640, 780},
    {768, 1600},   {832, 2300},   {896, 3200},  {960, 4300},   {992, 5000},   {1008, 5400},  {1016, 5700},
    {1023, 6000},  {1023, 6000},  {1024, 4600}, {1024, 4600},  {1032, 4800},  {1056, 5300},  {1088, 6000},
    {1120, 6600},  {1152, 7200},  {1280, 9500}, {1408, 12000}, {1536, 14500}, {1664, 16000}, {1792, 17100},
    {1920, 17700}, {2047, 18000}, {2047, 18000}};

Filter::Filter()
    : enabled(true), fc(0), res(0), filt(0), voice3off(0), hp_bp_lp(0), vol(0), mixer_DC(-454), Vhp(0),
      Vbp(0), Vlp(0), Vnf(0), w0(0), w0_ceil_dt(0), inv_Q_1024(0) {
	for (int i = 0; i < 2048; ++i)
		f0_6581[i] = 0;
	// Step 1.0 writes each index from 0 to 2047, the whole range of fc, and must come before
	// set_w0(), which reads the table. The doubled points at 1023 and 1024 split the curve there,
	// so it drops from 6000 to 4600 Hz in one step instead of being smoothed across.
	interpolate(f0_points_6581, f0_points_6581 + 30, PointPlotter<int>(f0_6581), 1.0);
	set_w0();
	set_Q();
}

void Filter::reset() {
	fc = res = filt = voice3off = hp_bp_lp = vol = 0;
	Vhp = Vbp = Vlp = Vnf = 0;
	set_w0();
	set_Q();
}

void Filter::writeFC_LO(uint32 v) {
	fc = (fc & 0x7F8) | (v & 0x007);
	set_w0();
}

void Filter::writeFC_HI(uint32 v) {
	fc = ((v << 3) & 0x7F8) | (fc & 0x007);
	set_w0();
}

void Filter::writeRES_FILT(uint32 v) {
	res = (v >> 4) & 0x0F;
	set_Q();
	filt = v & 0x0F;
}

void Filter::writeMODE_VOL(uint32 v) {
	voice3off = v & 0x80;
	hp_bp_lp = (v >> 4) & 0x07;
	vol = v & 0x0F;
}

void Filter::set_w0() {
	// 1.048576 is 2^20 / 10^6, so w0 is the angular cutoff per cycle of a 1 MHz clock with 20
	// fraction bits: fc 0 gives 220 Hz and thus 1449.
	w0 = (int)(f0_6581[fc] * kTwoPi * 1.048576);
	// The value for 4000 Hz keeps the filter stable at steps of 8 cycles.
	w0_ceil_dt = w0 <= 26353 ? w0 : 26353;
}

void Filter::set_Q() {
	// 1/Q with 10 fraction bits, which spares clock() a division: res 0 gives 1448, res 15 gives
	// 599 and so less damping.
	inv_Q_1024 = (int)(1024.0 / (0.707 + res / 15.0));
}

void Filter::clock(int delta_t, int voice1, int voice2, int voice3) {
	voice1 >>= 7;
	voice2 >>= 7;
	// The off bit mutes voice 3 only while it bypasses the filter; a voice 3 routed into the
	// filter is kept.
	if (voice3off && !(filt & 0x04))
		voice3 = 0;
	else
		voice3 >>= 7;

	if (!enabled) {
		Vnf = voice1 + voice2 + voice3;
		Vhp = Vbp = Vlp = 0;
		return;
	}

	int Vi;
	switch (filt & 7) {
		default:
		case 0:
			Vi = 0;
			Vnf = voice1 + voice2 + voice3;
			break;
		case 1:
			Vi = voice1;
			Vnf = voice2 + voice3;
			break;
		case 2:
			Vi = voice2;
			Vnf = voice1 + voice3;
			break;
		case 3:
			Vi = voice1 + voice2;
			Vnf = voice3;
			break;
		case 4:
			Vi = voice3;
			Vnf = voice1 + voice2;
			break;
		case 5:
			Vi = voice1 + voice3;
			Vnf = voice2;
			break;
		case 6:
			Vi = voice2 + voice3;
			Vnf = voice1;
			break;
		case 7:
			Vi = voice1 + voice2 + voice3;
			Vnf = 0;
			break;
	}

	// Steps are at most 8 cycles and the last may be shorter: 22 cycles run as 8, 8 and 6.
	int dt = 8;
	while (delta_t) {
		if (delta_t < dt)
			dt = delta_t;
		const int w = (w0_ceil_dt * dt) >> 6;
		// Both integrator steps use the state from before this step; Vhp is then formed from the
		// updated pair. The shifts by 6 and 14 together remove the 20 fraction bits of w0.
		const int dVbp = (int)(((int64)w * Vhp) >> 14);
		const int dVlp = (int)(((int64)w * Vbp) >> 14);
		Vbp -= dVbp;
		Vlp -= dVlp;
		Vhp = (int)(((int64)Vbp * inv_Q_1024) >> 10) - Vlp - Vi;
		delta_t -= dt;
	}
}

int Filter::output() const {
	if (!enabled)
		return (Vnf + mixer_DC) * (int)vol;
	int Vf = 0;
	if (hp_bp_lp & 1)
		Vf += Vlp;
	if (hp_bp_lp & 2)
		Vf += Vbp;
	if (hp_bp_lp & 4)
		Vf += Vhp;
	return (Vnf + Vf + mixer_DC) * (int)vol;
}

ExternalFilter::ExternalFilter() : enabled(true), mixer_DC(0), Vlp(0), Vhp(0), Vo(0), w0lp(0), w0hp(0) {
	reset();
	set_sampling_parameter(15915.6);
	mixer_DC = 280065;
}

void ExternalFilter::reset() {
	Vlp = Vhp = Vo = 0;
}

void ExternalFilter::set_sampling_parameter(double pass_freq) {
	w0hp = 105;
	const double w = pass_freq * 6.588397316661141;
	// The limit is about 0.1 × 2^20: a step of 8 cycles then closes at most 0.8 of the gap between
	// Vlp and its input, so the low-pass cannot overshoot.
	w0lp = w >= 104858.0 ? 104858 : (int)w;
}

void ExternalFilter::clock(int delta_t, int Vi) {
	if (!enabled) {
		Vlp = Vhp = 0;
		// With the high-pass bypassed, the DC level is subtracted as a constant.
		Vo = Vi - mixer_DC;
		return;
	}
	int dt = 8;
	while (delta_t) {
		if (delta_t < dt)
			dt = delta_t;
		const int dVlp = (int)((((int64)((w0lp * dt) >> 8)) * ((int64)Vi - Vlp)) >> 12);
		const int dVhp = (int)(((int64)w0hp * dt * ((int64)Vlp - Vhp)) >> 20);
		Vo = Vlp - Vhp;
		Vlp += dVlp;
		Vhp += dVhp;
		delta_t -= dt;
	}
}

} // End of namespace Resid
