// What the video tests share: a mixer double that keeps the stream it is given so that a test can read
// the queued sound directly, an event manager fed by the test, little-endian byte writers, a film held
// in memory for a player with its frame buffer read back, and running ffmpeg to decode a file into RGB
// frames.
#ifndef TEST_GRAPHICS_VIDEO_VIDEO_TEST_SUPPORT_H
#define TEST_GRAPHICS_VIDEO_VIDEO_TEST_SUPPORT_H

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "audio/audiostream.h"
#include "audio/mixer.h"
#include "core/events.h"
#include "core/memstream.h"
#include "test/support/byte_writers.h"
#include "test/support/file_io.h"
#include "test/support/quiet_event_manager.h"
#include "test/support/tool_run.h"

namespace VideoTest {

using TestSupport::writeFile;

typedef std::vector<byte> Bytes;

using TestSupport::append;
using TestSupport::putLE16;
using TestSupport::putLE32;
using TestSupport::putTag;
using TestSupport::setLE16;
using TestSupport::setLE32;

// A pattern for EXPECT_EXIT and EXPECT_DEATH that matches the text literally.
inline std::string literally(const std::string &text) {
	std::string pattern;
	for (char c : text) {
		if (strchr("\\^$.|?*+()[]{}", c))
			pattern += '\\';
		pattern += c;
	}
	return pattern;
}

// A film's bytes and the stream over them, kept for as long as a player reads it.
class FilmFile {
public:
	Common::MemoryReadStream &open(const Bytes &file) {
		_file = file;
		_stream.reset(new Common::MemoryReadStream(_file.data(), (uint32)_file.size()));
		return *_stream;
	}

private:
	Bytes _file;
	std::unique_ptr<Common::MemoryReadStream> _stream;
};

// The frame buffer of the player's film, as a film-sized picture.
template <class Film> std::vector<byte> framePicture(Film &film) {
	const int w = film.getWidth(), h = film.getHeight();
	std::vector<byte> f(w * h);
	film.copyCurrentFrame(f.data(), 0, 0, w, h, 0, 0, w);
	return f;
}

// Keeps the one stream it plays (deleting it when stopped or at the end) and reports it active.
class RecordingMixer : public Audio::Mixer {
public:
	~RecordingMixer() override { stopAll(); }

	Audio::AudioStream *stream = nullptr;
	int playCount = 0;
	bool refuse = false; // refuse (and delete) every stream, as a mixer without output does

	// Everything the stream delivers now, up to max samples.
	std::vector<int16> drain(int max = 1 << 20) {
		std::vector<int16> out(max);
		int got = stream ? stream->readBuffer(out.data(), max) : 0;
		out.resize(got > 0 ? got : 0);
		return out;
	}

	bool isReady() const override { return true; }
	void playInputStream(SoundType, Audio::SoundHandle *handle, Audio::AudioStream *input, int, uint8, int8,
	                     DisposeAfterUse::Flag autofree, bool, bool) override {
		++playCount;
		if (refuse) {
			if (autofree == DisposeAfterUse::YES)
				delete input;
			return;
		}
		stopAll();
		stream = input;
		if (handle)
			*handle = _handle;
	}
	void stopAll() override {
		delete stream;
		stream = nullptr;
	}
	void stopID(int) override {}
	void stopHandle(Audio::SoundHandle) override { stopAll(); }
	void pauseAll(bool) override {}
	void pauseID(int, bool) override {}
	void pauseHandle(Audio::SoundHandle, bool) override {}
	bool isSoundIDActive(int) override { return stream != nullptr; }
	int getSoundID(Audio::SoundHandle) override { return 0; }
	bool isSoundHandleActive(Audio::SoundHandle) override { return stream != nullptr; }
	void setChannelVolume(Audio::SoundHandle, uint8) override {}
	void setChannelBalance(Audio::SoundHandle, int8) override {}
	uint32 getSoundElapsedTime(Audio::SoundHandle) override { return elapsedMs; }
	Audio::Timestamp getElapsedTime(Audio::SoundHandle) override { return Audio::Timestamp(elapsedMs, 1000); }
	bool hasActiveChannelOfType(SoundType) override { return stream != nullptr; }
	void setVolumeForSoundType(SoundType, int) override {}
	int getVolumeForSoundType(SoundType) const override { return 256; }
	uint getOutputRate() const override { return 22050; }

	uint32 elapsedMs = 0;

private:
	Audio::SoundHandle _handle;
};

// Hands out the events a test pushed, oldest first.
class QueueEventManager : public TestSupport::QuietEventManager {
public:
	bool pollEvent(Common::Event &event) override {
		++polls;
		if (events.empty())
			return false;
		event = events.front();
		events.pop_front();
		return true;
	}
	void pushEvent(const Common::Event &event) override { events.push_back(event); }

	std::deque<Common::Event> events;
	int polls = 0;
};

inline bool haveFfmpeg() {
	return system("ffmpeg -version >/dev/null 2>&1") == 0;
}

// ffmpeg's decoding of the file: every frame as width x height RGB triples, one after another.
inline Bytes ffmpegFrames(const std::string &path) {
	const std::string out =
	    TestSupport::runTool("ffmpeg -v error -i '" + path + "' -f rawvideo -pix_fmt rgb24 - 2>/dev/null");
	return Bytes(out.begin(), out.end());
}

// A frame of palette indices as RGB triples through a 256-entry RGB palette.
inline Bytes toRGB(const byte *indices, size_t count, const byte *palette) {
	Bytes rgb;
	rgb.reserve(count * 3);
	for (size_t i = 0; i < count; ++i)
		rgb.insert(rgb.end(), palette + indices[i] * 3, palette + indices[i] * 3 + 3);
	return rgb;
}

} // namespace VideoTest

#endif
