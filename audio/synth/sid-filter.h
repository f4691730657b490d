// The analog stages behind the SID's three voices: the multimode filter (a two-integrator
// state-variable filter whose cutoff follows the 6581's curve) and the output stage after the chip
// (a low-pass and a high-pass in series). Clocked paths are integer; the curve and the coefficients
// are computed in double precision when registers or sampling parameters change.
#ifndef AUDIO_SYNTH_SID_FILTER_H
#define AUDIO_SYNTH_SID_FILTER_H

#include "core/types.h"

namespace Resid {

// The chip's filter and its output mixer with master volume.
class Filter {
public:
	Filter();

	void enable_filter(bool enable) { enabled = enable; }
	// Registers and state to 0; `enabled` keeps its value.
	void reset();

	// 0x15  -----ccc  cutoff bits 2-0
	void writeFC_LO(uint32 v);
	// 0x16  cccccccc  cutoff bits 10-3
	void writeFC_HI(uint32 v);
	// 0x17  rrrrefff  resonance, external input (ignored), routing of voices 3-1
	void writeRES_FILT(uint32 v);
	// 0x18  3hbl vvvv  voice 3 off, high/band/low-pass outputs, master volume
	void writeMODE_VOL(uint32 v);

	// Advances the filter by delta_t cycles with the three voice outputs as input.
	void clock(int delta_t, int voice1, int voice2, int voice3);
	// The mixed and volume-scaled output.
	int output() const;

	void set_w0();
	void set_Q();

	// Cutoff curve points of the 6581 (fc, Hz), first and last repeated.
	static const int f0_points_6581[31][2];

	bool enabled;
	uint32 fc;
	uint32 res;
	uint32 filt;
	uint32 voice3off;
	uint32 hp_bp_lp;
	uint32 vol;
	int mixer_DC;
	int Vhp, Vbp, Vlp;
	int Vnf;
	int w0, w0_ceil_dt;
	int inv_Q_1024;
	int f0_6581[2048];
};

// The output stage: a low-pass at the pass frequency and a high-pass that removes the DC level.
class ExternalFilter {
public:
	ExternalFilter();

	void enable_filter(bool enable) { enabled = enable; }
	void reset();
	// The low-pass corner in Hz; the coefficient is limited to its value for about 15.9 kHz.
	void set_sampling_parameter(double pass_freq);

	void clock(int delta_t, int Vi);
	int output() const { return Vo; }

	bool enabled;
	int mixer_DC;
	int Vlp, Vhp, Vo;
	int w0lp, w0hp;
};

// Writes the points of a curve into an int table: y below 0 becomes 0, both truncated.
template <class T> class PointPlotter {
public:
	explicit PointPlotter(T *arr) : f(arr) {}
	void operator()(double px, double py) {
		if (py < 0)
			py = 0;
		f[(int)px] = (T)py;
	}

private:
	T *f;
};

template <class P> inline double x(P p) {
	return (*p)[0];
}
template <class P> inline double y(P p) {
	return (*p)[1];
}

// Coefficients of the cubic through (x1, y1) and (x2, y2) with slopes k1 and k2.
inline void cubic_coefficients(double x1, double y1, double x2, double y2, double k1, double k2, double &a,
                               double &b, double &c, double &d) {
	const double dx = x2 - x1, dy = y2 - y1;
	a = ((k1 + k2) + (dy * -2.0) / dx) / (dx * dx);
	b = ((k2 - k1) / dx + ((x1 + x2) * -3.0) * a) / 2.0;
	c = k1 - ((x1 * 3.0) * a + (b + b)) * x1;
	d = y1 - ((a * x1 + b) * x1 + c) * x1;
}

// Plots one cubic segment by forward differences at steps of res.
template <class Plotter>
inline void interpolate_segment(double x1, double y1, double x2, double y2, double k1, double k2,
                                Plotter plot, double res) {
	double a, b, c, d;
	cubic_coefficients(x1, y1, x2, y2, k1, k2, a, b, c, d);
	double yv = ((a * x1 + b) * x1 + c) * x1 + d;
	double dy = ((a * 3.0) * (x1 + res) + (b + b)) * x1 * res + ((a * res + b) * res + c) * res;
	double d2y = ((a * 6.0) * (x1 + res) + (b + b)) * res * res;
	const double d3y = (a * 6.0) * res * res * res;
	for (double xv = x1; xv <= x2; xv += res) {
		plot(xv, yv);
		yv += dy;
		dy += d2y;
		d2y += d3y;
	}
}

// A piecewise cubic through the points p0..pn with tangents estimated from the neighbours; repeated
// points end a segment without drawing.
template <class PointIter, class Plotter>
inline void interpolate(PointIter p0, PointIter pn, Plotter plot, double res) {
	double k1, k2;
	PointIter p1 = p0 + 1, p2 = p1 + 1, p3 = p2 + 1;
	for (; p2 != pn; ++p0, ++p1, ++p2, ++p3) {
		if (x(p1) == x(p2))
			continue;
		if (x(p0) == x(p1) && x(p2) == x(p3)) {
			k1 = k2 = (y(p2) - y(p1)) / (x(p2) - x(p1));
		} else if (x(p0) == x(p1)) {
			k2 = (y(p3) - y(p1)) / (x(p3) - x(p1));
			k1 = (3 * (y(p2) - y(p1)) / (x(p2) - x(p1)) - k2) / 2;
		} else if (x(p2) == x(p3)) {
			k1 = (y(p2) - y(p0)) / (x(p2) - x(p0));
			k2 = (3 * (y(p2) - y(p1)) / (x(p2) - x(p1)) - k1) / 2;
		} else {
			k1 = (y(p2) - y(p0)) / (x(p2) - x(p0));
			k2 = (y(p3) - y(p1)) / (x(p3) - x(p1));
		}
		interpolate_segment(x(p1), y(p1), x(p2), y(p2), k1, k2, plot, res);
	}
}

} // End of namespace Resid

#endif
