// Decoding cost of the compressed streams: the same 60-second stereo files (made here with sox, lame and
// oggenc) decoded whole through our MP3 and Vorbis streams against a plain libmad frame loop and a
// plain ov_read loop over the same bytes in memory. The goal is a ratio within 1.05.
#include <benchmark/benchmark.h>

#include <mad.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <tremor/ivorbisfile.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "audio/audiostream.h"
#include "audio/decoders/mp3.h"
#include "audio/decoders/vorbis.h"
#include "core/memstream.h"

namespace {

// The two files, made on first use in a temporary directory.
struct Files {
	std::vector<uint8_t> mp3, ogg;
	// Set only when both files could be made and read, so a missing lame or oggenc makes the MP3
	// and the Vorbis cases skip alike.
	bool ok = false;

	Files() {
		char tmpl[] = "/tmp/tavrion-codec-bench-XXXXXX";
		// mkdtemp replaces the X's in place, which is why tmpl is a writable array. On failure ok
		// stays false and the benchmarks skip.
		if (!mkdtemp(tmpl))
			return;
		const std::string dir = tmpl;
		const std::string wav = dir + "/m.wav";
		const std::string make =
		    "sox -n -r 44100 -c 2 -b 16 " + wav +
		    " synth 60 sine 220-1760 sine 330 pinknoise remix 1,2v0.2,3v0.1 2,1v0.2,3v0.1"
		    " gain -6 >/dev/null 2>&1";
		// The && order matters: both encoders read the WAV file, so they run only after sox has
		// succeeded.
		if (system(make.c_str()) == 0 &&
		    system(("lame --quiet -b 128 " + wav + " " + dir + "/m.mp3 >/dev/null 2>&1").c_str()) == 0 &&
		    system(("oggenc -Q -q 4 -o " + dir + "/m.ogg " + wav + " >/dev/null 2>&1").c_str()) == 0) {
			mp3 = read(dir + "/m.mp3");
			ogg = read(dir + "/m.ogg");
			ok = !mp3.empty() && !ogg.empty();
		}
		// Runs after a failed tool as well. By now the encoded bytes are in the vectors, so the
		// timed loops never touch the disk.
		system(("rm -rf " + dir).c_str());
	}

	// A file that cannot be opened yields an empty vector, which the check for ok catches.
	static std::vector<uint8_t> read(const std::string &path) {
		std::ifstream in(path, std::ios::binary);
		return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
	}
};

// The static makes the tools run once per program, on the first call. The benchmarks call this
// before their loops to keep that work out of the timing.
const Files &files() {
	static Files f;
	return f;
}

// Pulls the whole stream through a mixer-sized buffer; returns a checksum.
int64_t drainStream(Audio::AudioStream *s) {
	// 2048 samples, that is 1024 stereo pairs per call.
	int16 buf[2048];
	int64_t sum = 0;
	int n;
	// Zero or a negative count ends the loop, so buf[n - 1] is always a sample just delivered.
	while ((n = s->readBuffer(buf, 2048)) > 0)
		sum += buf[n - 1];
	return sum;
}

void BM_MP3Decode60s_Ours(benchmark::State &state) {
	const Files &f = files();
	if (!f.ok) {
		state.SkipWithError("sox or lame failed");
		return;
	}
	for (auto _ : state) {
		// Opening and deleting the stream are timed too, as the reference sets up and tears down
		// its decoder in each iteration.
		Audio::SeekableAudioStream *s = Audio::makeMP3Stream(
		    new Common::MemoryReadStream(f.mp3.data(), (uint32)f.mp3.size()), DisposeAfterUse::YES);
		benchmark::DoNotOptimize(drainStream(s));
		delete s;
	}
}

// Turns libmad's fixed point, where 1 << 28 is 1.0, into 16 bits: add half an output step, clip,
// drop 13 bits. 0.5 (1 << 27) becomes 16384; 1.0 is clipped and becomes 32767 instead of wrapping
// to -32768.
inline int16 scale(mad_fixed_t sample) {
	int64_t s = (int64_t)sample + (1 << 12);
	if (s >= (1 << 28))
		s = (1 << 28) - 1;
	else if (s < -(1 << 28))
		s = -(1 << 28);
	return (int16)(s >> 13);
}

void BM_MP3Decode60s_Ref(benchmark::State &state) {
	const Files &f = files();
	if (!f.ok) {
		state.SkipWithError("sox or lame failed");
		return;
	}
	std::vector<uint8_t> input(f.mp3);
	// libmad decodes the last frame only when MAD_BUFFER_GUARD bytes follow it, hence the zeroed
	// tail on a private copy.
	input.resize(f.mp3.size() + MAD_BUFFER_GUARD, 0);
	// An MPEG audio frame holds at most 1152 samples per channel; two channels are interleaved
	// here.
	std::vector<int16> pcm(1152 * 2);
	for (auto _ : state) {
		// The plain libmad loop: one buffer, a header scan for the length (as any seekable player needs),
		// then decode, synthesise and convert every frame.
		mad_stream stream;
		mad_header header;
		mad_stream_init(&stream);
		mad_header_init(&header);
		mad_stream_buffer(&stream, input.data(), input.size());
		mad_timer_t total = mad_timer_zero;
		while (mad_header_decode(&header, &stream) == 0 || MAD_RECOVERABLE(stream.error))
			mad_timer_add(&total, header.duration);
		mad_stream_finish(&stream);
		benchmark::DoNotOptimize(total);

		mad_frame frame;
		mad_synth synth;
		// The header scan has used up the stream, so decoding starts over on the same buffer with
		// a new one.
		mad_stream_init(&stream);
		mad_frame_init(&frame);
		mad_synth_init(&synth);
		mad_stream_buffer(&stream, input.data(), input.size());
		int64_t sum = 0;
		for (;;) {
			if (mad_frame_decode(&frame, &stream) != 0) {
				// A recoverable error costs one frame and the loop goes on. Running out of input
				// (MAD_ERROR_BUFLEN) is not recoverable and ends it.
				if (MAD_RECOVERABLE(stream.error))
					continue;
				break;
			}
			mad_synth_frame(&synth, &frame);
			const unsigned n = synth.pcm.length;
			for (unsigned i = 0; i < n; ++i) {
				pcm[2 * i] = scale(synth.pcm.samples[0][i]);
				pcm[2 * i + 1] = scale(synth.pcm.samples[1][i]);
			}
			sum += pcm[2 * n - 1];
		}
		mad_frame_finish(&frame);
		mad_stream_finish(&stream);
		benchmark::DoNotOptimize(sum);
	}
}

void BM_VorbisDecode60s_Ours(benchmark::State &state) {
	const Files &f = files();
	if (!f.ok) {
		state.SkipWithError("sox or oggenc failed");
		return;
	}
	for (auto _ : state) {
		Audio::SeekableAudioStream *s = Audio::makeVorbisStream(
		    new Common::MemoryReadStream(f.ogg.data(), (uint32)f.ogg.size()), DisposeAfterUse::YES);
		benchmark::DoNotOptimize(drainStream(s));
		delete s;
	}
}

// The reference reads straight from memory.
struct MemSource {
	// Borrowed from the Files vectors. pos never exceeds size, so size - pos in memRead cannot
	// wrap.
	const uint8_t *data;
	size_t size, pos;
};

// Follows fread: copies what is left at most and returns whole items. With 100 bytes left, a
// request for 4096 items of 1 byte returns 100, and the next one 0, the end of the file.
size_t memRead(void *ptr, size_t size, size_t nmemb, void *src) {
	MemSource *m = (MemSource *)src;
	size_t n = size * nmemb;
	if (n > m->size - m->pos)
		n = m->size - m->pos;
	memcpy(ptr, m->data + m->pos, n);
	m->pos += n;
	return n / size;
}
int memSeek(void *src, ogg_int64_t offset, int whence) {
	MemSource *m = (MemSource *)src;
	ogg_int64_t target = whence == SEEK_SET   ? offset
	                     : whence == SEEK_CUR ? (ogg_int64_t)m->pos + offset
	                                          : (ogg_int64_t)m->size + offset;
	// A target equal to size is valid: the library seeks to the end and asks memTell for the
	// length. A refused seek leaves pos as it was.
	if (target < 0 || target > (ogg_int64_t)m->size)
		return -1;
	m->pos = (size_t)target;
	return 0;
}
// Nothing to release, as the bytes belong to Files.
int memClose(void *) {
	return 0;
}
long memTell(void *src) {
	return (long)((MemSource *)src)->pos;
}

void BM_VorbisDecode60s_Ref(benchmark::State &state) {
	const Files &f = files();
	if (!f.ok) {
		state.SkipWithError("sox or oggenc failed");
		return;
	}
	// In the order of the struct: read, seek, close, tell. A working seek makes the file seekable,
	// which ov_time_total needs.
	const ov_callbacks callbacks = {memRead, memSeek, memClose, memTell};
	std::vector<char> pcm(8192);
	for (auto _ : state) {
		// Made anew per iteration, because reading moves pos.
		MemSource src = {f.ogg.data(), f.ogg.size(), 0};
		OggVorbis_File vf;
		if (ov_open_callbacks(&src, &vf, nullptr, 0, callbacks) < 0) {
			state.SkipWithError("ov_open_callbacks failed");
			return;
		}
		// Asks for the length, the counterpart of the header scan in the MP3 reference.
		benchmark::DoNotOptimize(ov_time_total(&vf, -1));
		int64_t sum = 0;
		long n;
		// ov_read counts bytes, not samples. Zero is the end; a negative value reports a gap or
		// damaged data, after which reading goes on.
		while ((n = ov_read(&vf, pcm.data(), (int)pcm.size(), nullptr)) != 0) {
			if (n > 0)
				sum += pcm[n - 1];
		}
		ov_clear(&vf);
		benchmark::DoNotOptimize(sum);
	}
}

} // namespace

BENCHMARK(BM_MP3Decode60s_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MP3Decode60s_Ref)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VorbisDecode60s_Ours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VorbisDecode60s_Ref)->Unit(benchmark::kMillisecond);
