// The mixer implementation the backend creates and feeds: a table of 16 channels, each pulling one
// stream through its rate converter, mixed by mixCallback on the audio thread under one mutex that
// every public operation shares.
#ifndef AUDIO_MIXER_INTERN_H
#define AUDIO_MIXER_INTERN_H

#include "audio/mixer.h"
#include "core/disposable-ptr.h"
#include "core/mutex.h"

class OSystem;

namespace Audio {

class Channel;
class RateConverter;

class MixerImpl : public Mixer {
public:
	enum { kNumChannels = 16 };

	// Not ready, output rate 0, every type volume 256. The system interface must have a mutex service.
	explicit MixerImpl(OSystem *system);
	// Deletes every channel, permanent ones too (with their streams when they own them).
	~MixerImpl() override;

	bool isReady() const override { return _mixerReady; }

	void playInputStream(SoundType type, SoundHandle *handle, AudioStream *input, int id = -1,
	                     uint8 volume = 255, int8 balance = 0,
	                     DisposeAfterUse::Flag autofreeStream = DisposeAfterUse::YES, bool permanent = false,
	                     bool reverseStereo = false) override;

	void stopAll() override;
	void stopID(int id) override;
	void stopHandle(SoundHandle handle) override;

	void pauseAll(bool paused) override;
	void pauseID(int id, bool paused) override;
	void pauseHandle(SoundHandle handle, bool paused) override;

	bool isSoundIDActive(int id) override;
	int getSoundID(SoundHandle handle) override;
	bool isSoundHandleActive(SoundHandle handle) override;

	void setChannelVolume(SoundHandle handle, uint8 volume) override;
	void setChannelBalance(SoundHandle handle, int8 balance) override;

	uint32 getSoundElapsedTime(SoundHandle handle) override;
	Timestamp getElapsedTime(SoundHandle handle) override;

	bool hasActiveChannelOfType(SoundType type) override;

	void setVolumeForSoundType(SoundType type, int volume) override;
	int getVolumeForSoundType(SoundType type) const override;

	uint getOutputRate() const override { return _sampleRate; }

	// For the backend ------------------------------------------------------------------------------------

	// Marks the audio output as running or not.
	void setReady(bool ready) { _mixerReady = ready; }
	// Sets the output rate once; setting the same rate again is allowed, another one is fatal.
	void setOutputRate(uint sampleRate);
	// Fills len bytes of samples with the mix of all playing channels as interleaved signed 16-bit
	// stereo (4 bytes a frame); called from the audio thread. Removes the channels that had ended.
	void mixCallback(byte *samples, uint len);

private:
	// Puts chan into the first free slot and hands out its handle; without a free slot the channel is
	// deleted with a warning and *handle left as it was.
	void insertChannel(SoundHandle *handle, Channel *chan);
	// The channel the handle names, or null when the handle is stale. Call with the mutex held.
	Channel *findChannel(SoundHandle handle) const;
	// Deletes the channel in slot i and empties the slot. Call with the mutex held.
	void freeSlot(int i);

	[[maybe_unused]] OSystem *_syst; // the system that owns the mixer; channels read its clock via g_system
	Common::Mutex _mutex;
	uint32 _sampleRate;
	bool _mixerReady;
	uint32 _handleSeed;
	int _volumeForSoundType[4];
	Channel *_channels[kNumChannels];
};

// One playing stream; owned by its mixer slot. Only used with the mixer's mutex held.
class Channel {
public:
	// Makes the converter for the stream's rate and the mixer's output rate; hasConverter() tells
	// whether that worked. With YES the channel deletes stream with itself.
	Channel(Mixer *mixer, Mixer::SoundType type, AudioStream *stream, DisposeAfterUse::Flag autofreeStream,
	        bool reverseStereo, int id, bool permanent);
	// Deletes the converter, and the stream when the channel owns it.
	~Channel();

	Channel(const Channel &) = delete;
	Channel &operator=(const Channel &) = delete;

	// Adds up to frames converted frames into the stereo output. Stops early when the stream has
	// nothing more at the moment.
	void mix(int16 *data, uint frames);

	// Volume 0..255.
	void setVolume(uint8 volume);
	// Balance -127..127; -128 counts as -127.
	void setBalance(int8 balance);

	// Nested pause: true raises the level, false lowers it (nothing when not paused).
	void pause(bool paused);
	// The frames played before the latest mix pass plus the wall-clock time since, at the output rate.
	Timestamp getElapsedTime();

	// True once the stream has ended for good.
	bool isFinished() const;
	bool isPermanent() const { return _permanent; }
	bool isPaused() const { return _pauseLevel != 0; }
	int getId() const { return _id; }
	Mixer::SoundType getType() const { return _type; }
	void setHandle(SoundHandle handle) { _handle = handle; }
	SoundHandle getHandle() const { return _handle; }
	// False when no converter could be made for the stream (a rate of 0); such a channel is dropped.
	bool hasConverter() const { return _converter != nullptr; }

	// Recomputes the left and right amplitudes after the type's volume changed.
	void notifyGlobalVolChange() { updateChannelVolumes(); }
	// Left and right amplitudes (0..256) from the type volume, the volume and the balance.
	void updateChannelVolumes();

private:
	const Mixer::SoundType _type;
	SoundHandle _handle;
	bool _permanent;
	int32 _pauseLevel;
	int32 _id;
	uint8 _volume;
	int8 _balance;
	uint16 _leftVolume;
	uint16 _rightVolume;
	Mixer *_mixer;
	uint32 _samplesConsumed; // output frames produced before the latest mix pass
	uint32 _samplesDecoded;  // output frames produced so far
	uint32 _mixerTimeStamp;  // getMillis() when the latest mix pass began; 0 before the first
	uint32 _pauseStartTime;  // getMillis() when the current pause began; 0 when not paused
	uint32 _pauseTime;       // time spent paused since the latest mix pass, completed pauses only
	RateConverter *_converter;
	Common::DisposablePtr<AudioStream> _stream;
};

} // End of namespace Audio

#endif
