// The CD audio manager: track files found through the compressed stream files and played as looping
// windows on a music channel, the CD drive of the system interface otherwise.
#include "audio/audiocd.h"

#include "audio/audiostream.h"
#include "core/str.h"
#include "core/system.h"

DECLARE_SINGLETON(Audio::AudioCDManager)

namespace Audio {

AudioCDManager::AudioCDManager() : _emulating(false), _mixer(g_system ? g_system->getMixer() : nullptr) {
	_cd.playing = false;
	_cd.track = 0;
	_cd.start = 0;
	_cd.duration = 0;
	_cd.numLoops = 0;
}

AudioCDManager::~AudioCDManager() {}

void AudioCDManager::play(int track, int numLoops, int startFrame, int duration, bool onlyEmulate) {
	if (numLoops == 0 && startFrame == 0)
		return;

	_cd.track = track;
	_cd.numLoops = numLoops;
	_cd.start = startFrame;
	_cd.duration = duration;

	// Without a mixer no file can play; the drive is the only way then.
	SeekableAudioStream *stream = nullptr;
	if (_mixer) {
		stream = SeekableAudioStream::openStreamFile(Common::String::printf("track%d", track));
		if (!stream)
			stream = SeekableAudioStream::openStreamFile(Common::String::printf("track%02d", track));
		_mixer->stopHandle(_handle);
	}

	if (stream) {
		const Timestamp start(0, (uint32)startFrame, 75);
		const Timestamp end =
		    duration ? Timestamp(0, (uint32)startFrame + (uint32)duration, 75) : stream->getLength();

		_emulating = true;
		// A loop count of 0 with a start frame plays once; -1 becomes 0, which loops forever.
		const uint loops = numLoops > 0 ? (uint)numLoops : (uint)(numLoops + 1);
		_mixer->playInputStream(Mixer::kSoundMusic, &_handle,
		                        makeLoopingAudioStream(stream, start, end, loops), -1, 255, 0,
		                        DisposeAfterUse::YES, false, false);
	} else {
		_emulating = false;
		if (!onlyEmulate && g_system)
			g_system->playCD(track, numLoops, startFrame, duration);
	}
}

void AudioCDManager::stop() {
	if (_emulating) {
		_mixer->stopHandle(_handle);
		_emulating = false;
	} else if (g_system) {
		g_system->stopCD();
	}
}

bool AudioCDManager::isPlaying() const {
	if (_emulating)
		return _mixer->isSoundHandleActive(_handle);
	return g_system && g_system->pollCD();
}

void AudioCDManager::updateCD() {
	if (_emulating) {
		if (!_mixer->isSoundHandleActive(_handle))
			_emulating = false;
	} else if (g_system) {
		g_system->updateCD();
	}
}

AudioCDManager::Status AudioCDManager::getStatus() const {
	Status info = _cd;
	info.playing = isPlaying();
	return info;
}

} // End of namespace Audio
