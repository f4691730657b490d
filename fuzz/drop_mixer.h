// The mixer of the film fuzz targets: it takes the sound stream it is handed, reads a little of it at
// once and drops it when stopped, so that queuing, playing and stopping all run.
#ifndef FUZZ_DROP_MIXER_H
#define FUZZ_DROP_MIXER_H

#include "audio/audiostream.h"
#include "audio/mixer.h"

class DropMixer : public Audio::Mixer {
public:
	~DropMixer() override { stopAll(); }
	bool isReady() const override { return true; }
	void playInputStream(SoundType, Audio::SoundHandle *, Audio::AudioStream *input, int, uint8, int8,
	                     DisposeAfterUse::Flag autofree, bool, bool) override {
		stopAll();
		_stream = input;
		_autofree = autofree;
		int16 buf[64];
		_stream->readBuffer(buf, 64);
	}
	void stopAll() override {
		if (_autofree == DisposeAfterUse::YES)
			delete _stream;
		_stream = nullptr;
	}
	void stopID(int) override {}
	void stopHandle(Audio::SoundHandle) override { stopAll(); }
	void pauseAll(bool) override {}
	void pauseID(int, bool) override {}
	void pauseHandle(Audio::SoundHandle, bool) override {}
	bool isSoundIDActive(int) override { return _stream != nullptr; }
	int getSoundID(Audio::SoundHandle) override { return 0; }
	bool isSoundHandleActive(Audio::SoundHandle) override { return _stream != nullptr; }
	void setChannelVolume(Audio::SoundHandle, uint8) override {}
	void setChannelBalance(Audio::SoundHandle, int8) override {}
	uint32 getSoundElapsedTime(Audio::SoundHandle) override { return 40; }
	Audio::Timestamp getElapsedTime(Audio::SoundHandle) override { return Audio::Timestamp(40, 1000); }
	bool hasActiveChannelOfType(SoundType) override { return _stream != nullptr; }
	void setVolumeForSoundType(SoundType, int) override {}
	int getVolumeForSoundType(SoundType) const override { return 256; }
	uint getOutputRate() const override { return 22050; }

private:
	Audio::AudioStream *_stream = nullptr;
	DisposeAfterUse::Flag _autofree = DisposeAfterUse::NO;
};

#endif
