// Rate converters: which converter the factory picks, the exact outputs of copy, decimation and linear
// interpolation on ramps (mono, stereo, reversed, with volumes), saturation, independence of how the
// output is split into calls, streams that run dry, and the fatal constructor errors.
#include <gtest/gtest.h>

#include <math.h>
#include <stdint.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "audio/audiostream.h"
#include "audio/rate.h"
#include "test/support/child_process.h"

using Audio::RateConverter;

namespace {

// Plays a vector of samples; can cap what one read delivers and can stall (return nothing without
// having ended) until released.
class VectorStream : public Audio::AudioStream {
public:
	VectorStream(std::vector<int16> samples, bool stereo, int rate = 22050, int maxPerRead = 1 << 30)
	    : _samples(std::move(samples)), _stereo(stereo), _rate(rate), _maxPerRead(maxPerRead) {}

	int readBuffer(int16 *buffer, const int numSamples) override {
		++reads;
		if (stalled)
			return 0;
		int n = std::min(numSamples, _maxPerRead);
		n = std::min(n, (int)(_samples.size() - _pos));
		for (int i = 0; i < n; ++i)
			buffer[i] = _samples[_pos++];
		return n;
	}
	bool isStereo() const override { return _stereo; }
	int getRate() const override { return _rate; }
	bool endOfData() const override { return !stalled && _pos >= _samples.size(); }

	bool stalled = false;
	int reads = 0;

private:
	std::vector<int16> _samples;
	size_t _pos = 0;
	bool _stereo;
	int _rate;
	int _maxPerRead;
};

std::vector<int16> ramp(int first, int step, int count) {
	std::vector<int16> v;
	for (int i = 0; i < count; ++i)
		v.push_back((int16)(first + i * step));
	return v;
}

// Interleaves two channels.
std::vector<int16> interleave(const std::vector<int16> &left, const std::vector<int16> &right) {
	std::vector<int16> v;
	for (size_t i = 0; i < left.size(); ++i) {
		v.push_back(left[i]);
		v.push_back(right[i]);
	}
	return v;
}

std::vector<int16> leftOf(const std::vector<int16> &out, int frames) {
	std::vector<int16> v;
	for (int i = 0; i < frames; ++i)
		v.push_back(out[2 * i]);
	return v;
}

std::vector<int16> rightOf(const std::vector<int16> &out, int frames) {
	std::vector<int16> v;
	for (int i = 0; i < frames; ++i)
		v.push_back(out[2 * i + 1]);
	return v;
}

// Deterministic noise over the whole 16-bit range.
std::vector<int16> noise(int count, uint32_t seed) {
	std::vector<int16> v;
	for (int i = 0; i < count; ++i) {
		seed = seed * 1664525u + 1013904223u;
		v.push_back((int16)(seed >> 16));
	}
	return v;
}

// Runs flow once into a zeroed buffer of maxFrames frames; returns the frames written through *written.
std::vector<int16> flowOnce(RateConverter &conv, Audio::AudioStream &in, int maxFrames, int *written,
                            uint16 vl = 256, uint16 vr = 256) {
	std::vector<int16> out(2 * maxFrames, 0);
	*written = conv.flow(in, out.data(), maxFrames, vl, vr);
	return out;
}

// True when p is instance 0 <false,false>, 1 <true,false> or 2 <true,true> of the template.
template <template <bool, bool> class Converter> bool isInstance(RateConverter *p, int instance) {
	switch (instance) {
		case 0:
			return dynamic_cast<Converter<false, false> *>(p) != nullptr;
		case 1:
			return dynamic_cast<Converter<true, false> *>(p) != nullptr;
		default:
			return dynamic_cast<Converter<true, true> *>(p) != nullptr;
	}
}

TEST(RateConverterTest, FactoryPicksTheAlgorithmAndInstance) {
	enum Kind { kCopy, kSimple, kLinear };
	struct Case {
		uint in, out;
		bool stereo, reverse;
		Kind kind;
		int instance; // 0 <false,false>, 1 <true,false>, 2 <true,true>
	};
	const Case cases[] = {
	    {22050, 22050, false, false, kCopy, 0},   {44100, 22050, false, false, kSimple, 0},
	    {11025, 22050, false, false, kLinear, 0}, {48000, 22050, false, false, kLinear, 0},
	    {22050, 22050, false, true, kCopy, 0},    {44100, 22050, false, true, kSimple, 0},
	    {11025, 22050, false, true, kLinear, 0},  {22050, 22050, true, false, kCopy, 1},
	    {44100, 11025, true, false, kSimple, 1},  {8000, 22050, true, false, kLinear, 1},
	    {22050, 22050, true, true, kCopy, 2},     {44100, 22050, true, true, kSimple, 2},
	    {11025, 44100, true, true, kLinear, 2},   {100000, 100000, true, false, kCopy, 1},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message()
		             << c.in << " -> " << c.out << " stereo " << c.stereo << " rev " << c.reverse);
		std::unique_ptr<RateConverter> conv(Audio::makeRateConverter(c.in, c.out, c.stereo, c.reverse));
		ASSERT_NE(conv, nullptr);
		RateConverter *p = conv.get();
		const bool match = c.kind == kCopy     ? isInstance<Audio::CopyRateConverter>(p, c.instance)
		                   : c.kind == kSimple ? isInstance<Audio::SimpleRateConverter>(p, c.instance)
		                                       : isInstance<Audio::LinearRateConverter>(p, c.instance);
		EXPECT_TRUE(match);
		int16 buf[2] = {5, 5};
		EXPECT_EQ(p->drain(buf, 1, 256), 0);
		EXPECT_EQ(buf[0], 5);
	}
}

TEST(RateConverterTest, ZeroRateIsRefusedWithAWarning) {
	const uint pairs[][2] = {{0, 22050}, {22050, 0}, {0, 0}};
	for (const auto &p : pairs) {
		testing::internal::CaptureStderr();
		RateConverter *conv = Audio::makeRateConverter(p[0], p[1], false, false);
		const std::string err = testing::internal::GetCapturedStderr();
		EXPECT_EQ(conv, nullptr);
		EXPECT_EQ(err.compare(0, 9, "WARNING: "), 0) << err;
	}
}

TEST(RateConverterTest, ConstructorErrorsAreFatal) {
	struct Case {
		const char *name;
		std::function<void()> make;
		const char *message;
	};
	const Case cases[] = {
	    {"simple equal", [] { Audio::SimpleRateConverter<false, false> c(44100, 44100); },
	     "Input and Output rates must be different to use rate effect!\n"},
	    {"simple no multiple", [] { Audio::SimpleRateConverter<false, false> c(44100, 20000); },
	     "Input rate must be a multiple of Output rate to use rate effect!\n"},
	    {"simple range", [] { Audio::SimpleRateConverter<true, false> c(88200, 44100); },
	     "rate effect can only handle rates < 65536!\n"},
	    {"linear equal", [] { Audio::LinearRateConverter<false, false> c(22050, 22050); },
	     "Input and Output rates must be different to use rate effect!\n"},
	    {"linear range", [] { Audio::LinearRateConverter<false, false> c(70000, 22050); },
	     "rate effect can only handle rates < 65536!\n"},
	    {"linear output range", [] { Audio::LinearRateConverter<true, true> c(22050, 70000); },
	     "rate effect can only handle rates < 65536!\n"},
	    {"factory range", [] { delete Audio::makeRateConverter(96000, 44100, true, false); },
	     "rate effect can only handle rates < 65536!\n"},
	    {"simple zero", [] { Audio::SimpleRateConverter<false, false> c(44100, 0); },
	     "rate effect needs rates above 0!\n"},
	    {"linear zero", [] { Audio::LinearRateConverter<false, false> c(0, 22050); },
	     "rate effect needs rates above 0!\n"},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		const TestSupport::ChildResult r = TestSupport::runInChild(c.make);
		EXPECT_TRUE(r.exited);
		EXPECT_EQ(r.exitStatus, 1);
		EXPECT_EQ(r.err, c.message);
	}
}

// One mono sample mixed at one volume into one prior output value, on every converter kind: the 16.16
// scaling floors toward minus infinity and the sum saturates.
TEST(RateConverterTest, ScalingFloorsAndSaturates) {
	struct Case {
		int16 sample;
		uint16 volume;
		int16 prior;
		int16 expected;
	};
	const Case cases[] = {
	    {1000, 255, 0, 999},        // 999.98 floored
	    {1000, 256, 0, 1003},       // 1003.9 floored
	    {-1000, 255, 0, -1000},     // -999.98 floored
	    {-1000, 256, 0, -1004},     // -1003.9 floored
	    {1000, 128, 0, 501},        // 1000 * 32896 / 65536 = 501.95
	    {1000, 0, 77, 77},          // silent
	    {32767, 256, 0, 32767},     // 33278 saturated
	    {32767, 256, 100, 32767},   // saturated
	    {-32768, 256, 0, -32768},   // -33280 saturated
	    {-32768, 256, -5, -32768},  // saturated
	    {30001, 255, 30000, 32767}, // 30000 + 30000
	    {-30000, 256, -30000, -32768},
	    {-100, 255, 32767, 32667},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << c.sample << " at " << c.volume << " into " << c.prior);
		// Copy, decimation by 2 (the second frame is kept) and interpolation from a constant.
		std::unique_ptr<RateConverter> convs[] = {
		    std::unique_ptr<RateConverter>(Audio::makeRateConverter(22050, 22050, false, false)),
		    std::unique_ptr<RateConverter>(Audio::makeRateConverter(44100, 22050, false, false)),
		    std::unique_ptr<RateConverter>(Audio::makeRateConverter(11025, 22050, false, false)),
		};
		for (auto &conv : convs) {
			VectorStream in(std::vector<int16>(4, c.sample), false);
			int16 out[2] = {c.prior, c.prior};
			ASSERT_EQ(conv->flow(in, out, 1, c.volume, c.volume), 1);
			EXPECT_EQ(out[0], c.expected);
			EXPECT_EQ(out[1], c.expected);
		}
	}
}

TEST(RateConverterTest, CopyMonoStereoAndReversed) {
	// Mono: both sides get the sample, each with its own volume.
	{
		std::unique_ptr<RateConverter> conv(Audio::makeRateConverter(22050, 22050, false, false));
		VectorStream in(ramp(-300, 100, 6), false);
		int n;
		std::vector<int16> out = flowOnce(*conv, in, 8, &n, 256, 128);
		ASSERT_EQ(n, 6);
		EXPECT_EQ(leftOf(out, 6), (std::vector<int16>{-302, -201, -101, 0, 100, 200}));
		EXPECT_EQ(rightOf(out, 6), (std::vector<int16>{-151, -101, -51, 0, 50, 100}));
		EXPECT_EQ(out[12], 0); // beyond what was written
	}
	// Stereo keeps the sides; reversed swaps them, the volumes staying with the output side.
	for (bool reverse : {false, true}) {
		SCOPED_TRACE(reverse ? "reversed" : "straight");
		std::unique_ptr<RateConverter> conv(Audio::makeRateConverter(22050, 22050, true, reverse));
		VectorStream in(interleave({1000, 2000, 3000}, {0, -10, -20}), true);
		int n;
		std::vector<int16> out = flowOnce(*conv, in, 3, &n, 255, 255);
		ASSERT_EQ(n, 3);
		const std::vector<int16> l = {999, 1999, 2999}, r = {0, -10, -20};
		EXPECT_EQ(leftOf(out, 3), reverse ? r : l);
		EXPECT_EQ(rightOf(out, 3), reverse ? l : r);
	}
}

TEST(RateConverterTest, CopyAddsIntoWhatIsThereAndDropsAHalfFrame) {
	std::unique_ptr<RateConverter> conv(Audio::makeRateConverter(22050, 22050, true, false));
	VectorStream in({10, 20, 30}, true); // one whole frame and a half
	int16 out[4] = {1, 2, 3, 4};
	EXPECT_EQ(conv->flow(in, out, 2, 256, 256), 1);
	EXPECT_EQ(out[0], 11);
	EXPECT_EQ(out[1], 22);
	EXPECT_EQ(out[2], 3); // the half frame is not paired with anything
	EXPECT_EQ(out[3], 4);
}

TEST(RateConverterTest, DecimationKeepsEveryStepthFrameFromTheSecond) {
	// Mono by 2: 10..15 keeps 11, 13, 15.
	{
		std::unique_ptr<RateConverter> conv(Audio::makeRateConverter(44100, 22050, false, false));
		VectorStream in(ramp(10, 1, 6), false);
		int n;
		std::vector<int16> out = flowOnce(*conv, in, 5, &n, 256, 256);
		ASSERT_EQ(n, 3);
		EXPECT_EQ(leftOf(out, 3), (std::vector<int16>{11, 13, 15}));
		EXPECT_EQ(rightOf(out, 3), (std::vector<int16>{11, 13, 15}));
	}
	{
		std::unique_ptr<RateConverter> conv(Audio::makeRateConverter(44100, 22050, false, false));
		VectorStream in(ramp(10, 1, 6), false);
		int n;
		std::vector<int16> out = flowOnce(*conv, in, 5, &n, 255, 255);
		ASSERT_EQ(n, 3);
		EXPECT_EQ(leftOf(out, 3), (std::vector<int16>{10, 12, 14}));
	}
	// Stereo by 3 (frames 1, 4, 7), plain and reversed.
	for (bool reverse : {false, true}) {
		SCOPED_TRACE(reverse ? "reversed" : "straight");
		std::unique_ptr<RateConverter> conv(Audio::makeRateConverter(33075, 11025, true, reverse));
		VectorStream in(interleave(ramp(0, 10, 9), ramp(0, -10, 9)), true);
		int n;
		std::vector<int16> out = flowOnce(*conv, in, 4, &n, 256, 256);
		ASSERT_EQ(n, 3);
		// At volume 256 a value v is mixed as floor(v * 257 / 256).
		const std::vector<int16> l = {10, 40, 70}, r = {-11, -41, -71};
		EXPECT_EQ(leftOf(out, 3), reverse ? r : l);
		EXPECT_EQ(rightOf(out, 3), reverse ? l : r);
	}
}

TEST(RateConverterTest, LinearInterpolatesOnRamps) {
	struct Case {
		const char *name;
		uint in, out;
		std::vector<int16> input; // mono
		std::vector<int16> expected;
	};
	const Case cases[] = {
	    // Upsampling by two: the inputs and their midpoints; the last input is reached once a later
	    // one is known.
	    {"x2", 11025, 22050, {0, 100, 200, 300}, {0, 50, 100, 150, 200, 250}},
	    // By four.
	    {"x4", 11025, 44100, {0, 400, 800}, {0, 100, 200, 300, 400, 500, 600, 700}},
	    // Down by 1.5: input times 0, 1.5, 3, 4.5.
	    {"2/3", 33075, 22050, {0, 100, 200, 300, 400, 500}, {0, 150, 300, 450}},
	    // Halves round up: -0.5 gives 0, 0.5 gives 1, -1.5 gives -1.
	    {"rounding", 11025, 22050, {-1, 0, 1, 2, -2, -1, 0}, {-1, 0, 0, 1, 1, 2, 2, 0, -2, -1, -1, 0}},
	    // The extremes stay exact.
	    {"extremes", 11025, 22050, {-32768, 32767, -32768}, {-32768, 0, 32767, 0}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(c.name);
		std::unique_ptr<RateConverter> conv(Audio::makeRateConverter(c.in, c.out, false, false));
		VectorStream in(c.input, false);
		int n;
		std::vector<int16> out = flowOnce(*conv, in, 64, &n, 256, 256);
		ASSERT_EQ(n, (int)c.expected.size());
		// At volume 256 a value v is mixed as floor(v * 257 / 256), saturated.
		std::vector<int16> scaled;
		for (int16 v : c.expected)
			scaled.push_back((int16)std::max(-32768, std::min(32767, (int)(((int64_t)v * 65792) >> 16))));
		EXPECT_EQ(leftOf(out, n), scaled);
		EXPECT_EQ(rightOf(out, n), scaled);
	}
}

TEST(RateConverterTest, LinearStereoWithVolumesAndReverse) {
	for (bool reverse : {false, true}) {
		SCOPED_TRACE(reverse ? "reversed" : "straight");
		std::unique_ptr<RateConverter> conv(Audio::makeRateConverter(11025, 22050, true, reverse));
		VectorStream in(interleave({0, 1000, 2000}, {0, -1000, -2000}), true);
		int n;
		// Left at 128 (x 32896 / 65536), right at 255 (x 65535 / 65536).
		std::vector<int16> out = flowOnce(*conv, in, 8, &n, 128, 255);
		ASSERT_EQ(n, 4);
		// Values before scaling: left 0, 500, 1000, 1500; right 0, -500, -1000, -1500.
		if (!reverse) {
			EXPECT_EQ(leftOf(out, 4), (std::vector<int16>{0, 250, 501, 752}));
			EXPECT_EQ(rightOf(out, 4), (std::vector<int16>{0, -500, -1000, -1500}));
		} else {
			EXPECT_EQ(leftOf(out, 4), (std::vector<int16>{0, -251, -502, -753}));
			EXPECT_EQ(rightOf(out, 4), (std::vector<int16>{0, 499, 999, 1499}));
		}
	}
}

TEST(RateConverterTest, ReversedStereoAtFullVolume) {
	for (uint inRate : {22050u, 44100u, 11025u}) {
		SCOPED_TRACE(inRate);
		std::unique_ptr<RateConverter> conv(Audio::makeRateConverter(inRate, 22050, true, true));
		VectorStream in(interleave(std::vector<int16>(8, 1000), std::vector<int16>(8, 0)), true);
		int16 out[2] = {0, 0};
		ASSERT_EQ(conv->flow(in, out, 1, 255, 255), 1);
		EXPECT_EQ(out[0], 0);
		EXPECT_EQ(out[1], 999);
	}
}

TEST(RateConverterTest, EmptyOrStalledStreamWritesNothing) {
	for (uint inRate : {22050u, 44100u, 11025u, 48000u}) {
		for (bool stereo : {false, true}) {
			SCOPED_TRACE(testing::Message() << inRate << (stereo ? " stereo" : " mono"));
			std::unique_ptr<RateConverter> conv(Audio::makeRateConverter(inRate, 22050, stereo, false));
			VectorStream in({}, stereo);
			std::vector<int16> out(16, 9);
			EXPECT_EQ(conv->flow(in, out.data(), 8, 256, 256), 0);
			EXPECT_EQ(out, std::vector<int16>(16, 9));
			EXPECT_LE(in.reads, 1); // one attempt, no spinning

			// A stereo stream that only ever has half a frame is no frame either.
			VectorStream half({5}, true);
			if (stereo) {
				EXPECT_EQ(conv->flow(half, out.data(), 8, 256, 256), 0);
			}
		}
	}
}

struct SplitCase {
	const char *name;
	uint in, out;
	bool stereo, reverse;
	int maxPerRead; // what one read of the stream delivers at most
	uint16 vl, vr;
};

// The output of a converter must not depend on how the mix is split into calls: a stream mixed in four
// small calls equals the same stream mixed in one large call, frame for frame and in count.
TEST(RateConverterTest, SplitCallsEqualOneCall) {
	const SplitCase cases[] = {
	    {"linear up mono", 11025, 22050, false, false, 1 << 30, 256, 256},
	    {"linear 22050->44100 stereo", 22050, 44100, true, false, 1 << 30, 200, 100},
	    {"linear 11025->44100 reversed", 11025, 44100, true, true, 1 << 30, 255, 17},
	    {"linear 8000->22050 short reads", 8000, 22050, false, false, 7, 256, 256},
	    {"linear down 48000->22050", 48000, 22050, true, false, 1 << 30, 256, 256},
	    {"linear up 44100->48000 short reads", 44100, 48000, false, false, 100, 255, 255},
	    {"linear down 32000->11025", 32000, 11025, true, false, 1 << 30, 256, 256},
	    {"decimate by 3", 33075, 11025, false, false, 1 << 30, 256, 256},
	    {"decimate by 2 stereo", 44100, 22050, true, false, 6, 256, 256},
	    {"copy stereo", 22050, 22050, true, false, 1 << 30, 256, 256},
	};
	for (const SplitCase &c : cases) {
		SCOPED_TRACE(c.name);
		const int channels = c.stereo ? 2 : 1;
		const std::vector<int16> data = noise(3000 * channels, 1234);

		std::unique_ptr<RateConverter> one(Audio::makeRateConverter(c.in, c.out, c.stereo, c.reverse));
		VectorStream inOne(data, c.stereo, (int)c.in, c.maxPerRead);
		const int total = 1000; // well inside what the input covers at every ratio here
		std::vector<int16> outOne(2 * total, 0);
		ASSERT_EQ(one->flow(inOne, outOne.data(), total, c.vl, c.vr), total);

		std::unique_ptr<RateConverter> four(Audio::makeRateConverter(c.in, c.out, c.stereo, c.reverse));
		VectorStream inFour(data, c.stereo, (int)c.in, c.maxPerRead);
		std::vector<int16> outFour(2 * total, 0);
		const int sizes[] = {1, 37, 511, total - 1 - 37 - 511};
		int at = 0;
		for (int size : sizes) {
			ASSERT_EQ(four->flow(inFour, outFour.data() + 2 * at, size, c.vl, c.vr), size);
			at += size;
		}
		EXPECT_EQ(outFour, outOne);
	}
}

// Long calls mix whole blocks at once, single-frame calls one frame at a time; both must give the same
// samples at every volume, over noise of the whole range added to noise already in the output (so that
// both ends saturate often).
TEST(RateConverterTest, FrameByFrameEqualsOneCallAtEveryVolume) {
	const uint16 volumes[] = {0, 1, 2, 100, 127, 128, 129, 200, 254, 255, 256};
	const int frames = 203;
	auto run = [&](uint inRate, bool stereo, bool reverse, uint16 vl, uint16 vr) {
		const std::vector<int16> data = noise(1000 * (stereo ? 2 : 1), inRate + vl);
		const std::vector<int16> prior = noise(2 * frames, vr);

		std::unique_ptr<RateConverter> whole(Audio::makeRateConverter(inRate, 22050, stereo, reverse));
		VectorStream inWhole(data, stereo, (int)inRate);
		std::vector<int16> outWhole = prior;
		ASSERT_EQ(whole->flow(inWhole, outWhole.data(), frames, vl, vr), frames);

		std::unique_ptr<RateConverter> single(Audio::makeRateConverter(inRate, 22050, stereo, reverse));
		VectorStream inSingle(data, stereo, (int)inRate);
		std::vector<int16> outSingle = prior;
		for (int i = 0; i < frames; ++i)
			ASSERT_EQ(single->flow(inSingle, outSingle.data() + 2 * i, 1, vl, vr), 1);
		EXPECT_EQ(outSingle, outWhole);

		// On the copy converter, where the value is the input sample itself, also the formula:
		// out + floor(value * volume * 257 / 65536), saturated.
		if (inRate != 22050)
			return;
		auto expected = [](int prev, int value, int volume) {
			const int64_t sum = prev + (int64_t)floor((double)value * volume * 257 / 65536.0);
			return (int16)std::max<int64_t>(-32768, std::min<int64_t>(32767, sum));
		};
		for (int i = 0; i < frames; ++i) {
			const int16 a = stereo ? data[2 * i + (reverse ? 1 : 0)] : data[i];
			const int16 b = stereo ? data[2 * i + (reverse ? 0 : 1)] : data[i];
			ASSERT_EQ(outWhole[2 * i], expected(prior[2 * i], a, vl)) << i;
			ASSERT_EQ(outWhole[2 * i + 1], expected(prior[2 * i + 1], b, vr)) << i;
		}
	};
	for (uint inRate : {22050u, 44100u, 11025u, 48000u}) {
		for (int layout = 0; layout < 3; ++layout) {
			for (uint16 vl : volumes) {
				for (uint16 vr : volumes) {
					SCOPED_TRACE(testing::Message() << inRate << " " << layout << " " << vl << "/" << vr);
					run(inRate, layout != 0, layout == 2, vl, vr);
				}
			}
		}
	}
}

// A stream that runs dry for a while (a queue waiting for its producer) continues the same sequence
// once it has data again.
TEST(RateConverterTest, RunningDryDoesNotRepeatOrDropFrames) {
	for (uint inRate : {11025u, 48000u, 44100u}) {
		SCOPED_TRACE(inRate);
		const std::vector<int16> data = noise(4000, 99);

		std::unique_ptr<RateConverter> ref(Audio::makeRateConverter(inRate, 22050, false, false));
		VectorStream inRef(data, false, (int)inRate);
		std::vector<int16> outRef(2 * 1500, 0);
		const int refFrames = ref->flow(inRef, outRef.data(), 1500, 256, 256);

		// The same data delivered in two pieces with a dry spell between them.
		std::unique_ptr<RateConverter> conv(Audio::makeRateConverter(inRate, 22050, false, false));
		VectorStream first(std::vector<int16>(data.begin(), data.begin() + 601), false, (int)inRate);
		std::vector<int16> out(2 * 1500, 0);
		const int a = conv->flow(first, out.data(), 1500, 256, 256);
		ASSERT_GT(a, 0);
		ASSERT_LT(a, 1500);
		VectorStream second(std::vector<int16>(data.begin() + 601, data.end()), false, (int)inRate);
		second.stalled = true;
		EXPECT_EQ(conv->flow(second, out.data() + 2 * a, 1500 - a, 256, 256), 0);
		second.stalled = false;
		const int b = conv->flow(second, out.data() + 2 * a, 1500 - a, 256, 256);
		EXPECT_EQ(a + b, refFrames);
		EXPECT_EQ(out, outRef);
	}
}

} // namespace
