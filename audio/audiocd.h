// CD audio for engines whose games play music from the audio tracks of the game CD: a track plays from a
// compressed copy among the game files ("track%d" or "track%02d", Ogg Vorbis or MP3) through the mixer
// as music, and only when there is none from the real CD drive through the system interface.
// CD positions are frames of 1/75 second.
#ifndef AUDIO_AUDIOCD_H
#define AUDIO_AUDIOCD_H

#include "audio/mixer.h"
#include "core/singleton.h"

namespace Audio {

class AudioCDManager : public Common::Singleton<AudioCDManager> {
public:
	// The last request and whether it still plays.
	struct Status {
		bool playing;
		int track;
		int start;    // start frame
		int duration; // frames; 0 plays to the end of the track
		int numLoops; // -1 plays forever
	};

	// Plays numLoops times (-1 forever) duration frames (0: to the end) of the track from the start
	// frame. A loop count and a start of 0 is no request at all: nothing changes. A track file is
	// preferred; without one the CD drive plays unless onlyEmulate is set.
	void play(int track, int numLoops, int startFrame, int duration, bool onlyEmulate = false);
	// Stops the track (the file's channel, or the drive).
	void stop();
	// True while the track's channel, or the drive, plays.
	bool isPlaying() const;
	// Notices the end of a track; the engine calls it regularly.
	void updateCD();
	// The last request, with playing as isPlaying() answers now.
	Status getStatus() const;

private:
	friend class Common::Singleton<AudioCDManager>;
	// Idle, with the system interface's mixer.
	AudioCDManager();
	// Leaves a playing track alone (the engine's end has stopped its sounds already).
	~AudioCDManager() override;

	SoundHandle _handle; // the channel of the track played from a file
	bool _emulating;     // the current track plays from a file
	Status _cd;
	Mixer *_mixer;
};

} // End of namespace Audio

EXTERN_SINGLETON(Audio::AudioCDManager)

#endif
