// The audio mixer as everybody outside the backend sees it: sounds are started from audio streams on
// one of 16 channels, named afterwards by a handle or an id, and mixed at the output rate with a volume
// per sound type, a volume and a balance per channel. The system interface's getMixer returns it.
#ifndef AUDIO_MIXER_H
#define AUDIO_MIXER_H

#include "audio/timestamp.h"
#include "core/dispose.h"
#include "core/types.h"

namespace Audio {

class AudioStream;
class MixerImpl;

// Names one playing sound. A new handle names none; a handle of a sound that has ended never names a
// later sound (until the mixer's 32-bit counter wraps).
class SoundHandle {
	friend class MixerImpl;

public:
	SoundHandle() : _val(-1) {}

	// The raw value: slot + 16 x counter, -1 for no sound (for diagnostics).
	int32 value() const { return _val; }

private:
	int32 _val;
};

class Mixer {
public:
	// Each type has its own volume; types 1 to 3 follow "music_volume", "sfx_volume" and
	// "speech_volume". Other values are refused.
	enum SoundType : int {
		kSoundPlain = 0,   // no configuration key; the software synthesizers play as this type
		kSoundMusic = 1,   // music and CD audio
		kSoundEffects = 2, // sound effects
		kSoundSpeech = 3   // speech
	};

	virtual ~Mixer() {}

	// True once the audio output runs; while false every new sound is refused.
	virtual bool isReady() const = 0;

	// Plays input on a free channel and writes the new sound's handle to *handle (when not null).
	// volume 0..255, balance -127 (left) .. 127 (right). With YES the mixer deletes input when the sound
	// ends or is refused. A permanent sound survives stopAll. Refused (handle unchanged) for a null
	// stream, an invalid type or rate, an id already playing, a mixer not ready, or no free channel.
	virtual void playInputStream(SoundType type, SoundHandle *handle, AudioStream *input, int id = -1,
	                             uint8 volume = 255, int8 balance = 0,
	                             DisposeAfterUse::Flag autofreeStream = DisposeAfterUse::YES,
	                             bool permanent = false, bool reverseStereo = false) = 0;

	// Stops every sound that is not permanent.
	virtual void stopAll() = 0;
	// Stops every sound with that id.
	virtual void stopID(int id) = 0;
	// Stops the sound; nothing for a handle that names none.
	virtual void stopHandle(SoundHandle handle) = 0;

	// Pauses (true) or resumes (false) every sound, permanent ones too. Pauses nest.
	virtual void pauseAll(bool paused) = 0;
	// Pauses or resumes the first sound (lowest channel) with that id.
	virtual void pauseID(int id, bool paused) = 0;
	// Pauses or resumes the sound; nothing for a handle that names none.
	virtual void pauseHandle(SoundHandle handle, bool paused) = 0;

	// True while a sound with that id has a channel.
	virtual bool isSoundIDActive(int id) = 0;
	// The sound's id; 0 for a handle that names none.
	virtual int getSoundID(SoundHandle handle) = 0;
	// True while the handle names a sound with a channel (also one whose stream has just ended).
	virtual bool isSoundHandleActive(SoundHandle handle) = 0;

	// Sets the sound's volume, 0..255.
	virtual void setChannelVolume(SoundHandle handle, uint8 volume) = 0;
	// Sets the sound's balance, -127..127 (-128 counts as -127).
	virtual void setChannelBalance(SoundHandle handle, int8 balance) = 0;

	// How long the sound has played, in milliseconds; 0 for a handle that names none.
	virtual uint32 getSoundElapsedTime(SoundHandle handle) = 0;
	// How long the sound has played, at the output rate; zero for a handle that names none.
	virtual Timestamp getElapsedTime(SoundHandle handle) = 0;

	// True while any sound of that type has a channel.
	virtual bool hasActiveChannelOfType(SoundType type) = 0;

	// Sets the type's volume, clamped to 0..256; ignored with a warning for an invalid type.
	virtual void setVolumeForSoundType(SoundType type, int volume) = 0;
	// The type's volume; 0 for an invalid type.
	virtual int getVolumeForSoundType(SoundType type) const = 0;

	// The output rate in frames per second; 0 while no audio output runs.
	virtual uint getOutputRate() const = 0;
};

} // End of namespace Audio

#endif
