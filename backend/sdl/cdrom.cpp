// CD audio of the SDL backend on SDL's CD-ROM interface. SDL plays a track only once, so the loops are
// counted here, with a wall-clock estimate of when each play ends.
#include "backend/sdl/cdrom.h"

#include "backend/sdl/sdl.h"
#include "core/textconsole.h"

namespace {

// A stop is carried out by the first updateCD this long after stopCD.
const Uint32 kStopDelay = 100;
// A drive still playing at the estimated end is asked again this much later.
const Uint32 kStillPlayingDelay = 1000;

class RealSdlCd : public SdlCdInterface {
public:
	int initSubSystem() override { return SDL_InitSubSystem(SDL_INIT_CDROM); }
	SDL_CD *open(int drive) override { return SDL_CDOpen(drive); }
	CDstatus status(SDL_CD *cd) override { return SDL_CDStatus(cd); }
	int playTracks(SDL_CD *cd, int startTrack, int startFrame, int nTracks, int nFrames) override {
		return SDL_CDPlayTracks(cd, startTrack, startFrame, nTracks, nFrames);
	}
	int stop(SDL_CD *cd) override { return SDL_CDStop(cd); }
	void close(SDL_CD *cd) override { SDL_CDClose(cd); }
	const char *getError() override { return SDL_GetError(); }
	Uint32 getTicks() override { return SDL_GetTicks(); }
};

RealSdlCd s_realCd;
SdlCdInterface *s_cd = &s_realCd;

// When the whole track would have played, counted from now.
Uint32 trackEndTime(SdlCdInterface *cd, SDL_CD *drive, int track) {
	return cd->getTicks() + (Uint32)drive->track[track].length * 1000 / CD_FPS;
}

} // End of anonymous namespace

SdlCdInterface *getSdlCdInterface() {
	return s_cd;
}

void setSdlCdInterface(SdlCdInterface *cd) {
	s_cd = cd ? cd : &s_realCd;
}

bool OSystem_SDL::openCD(int drive) {
	SdlCdInterface *cd = getSdlCdInterface();
	if (cd->initSubSystem() == -1) {
		_cdDrive = nullptr;
	} else {
		_cdDrive = cd->open(drive);
		if (!_cdDrive) {
			warning("Couldn't open drive: %s", cd->getError());
		} else {
			_cdLoops = 0;
			_cdStopTime = 0;
			_cdEndTime = 0;
		}
	}
	return _cdDrive != nullptr;
}

void OSystem_SDL::stopCD() {
	_cdStopTime = getSdlCdInterface()->getTicks() + kStopDelay;
	_cdLoops = 0;
}

void OSystem_SDL::playCD(int track, int num_loops, int start_frame, int duration) {
	if (!num_loops && !start_frame)
		return;
	if (!_cdDrive)
		return;

	SdlCdInterface *cd = getSdlCdInterface();
	if (duration > 0)
		duration += 5;

	// Refreshes the table of contents, against which the track is checked: the end time is read from it.
	cd->status(_cdDrive);
	if (track < 0 || track >= _cdDrive->numtracks || track >= SDL_MAX_TRACKS) {
		warning("playCD: track %d is not on the CD (%d tracks)", track, _cdDrive->numtracks);
		return;
	}

	_cdTrack = track;
	_cdLoops = num_loops;
	_cdStartFrame = start_frame;

	if (start_frame == 0 && duration == 0)
		cd->playTracks(_cdDrive, track, 0, 1, 0);
	else
		cd->playTracks(_cdDrive, track, start_frame, 0, duration);
	_cdDuration = duration;
	_cdStopTime = 0;
	_cdEndTime = trackEndTime(cd, _cdDrive, track);
}

bool OSystem_SDL::pollCD() {
	if (!_cdDrive)
		return false;
	SdlCdInterface *cd = getSdlCdInterface();
	return _cdLoops != 0 && (cd->getTicks() < _cdEndTime || cd->status(_cdDrive) == CD_PLAYING);
}

void OSystem_SDL::updateCD() {
	if (!_cdDrive)
		return;
	SdlCdInterface *cd = getSdlCdInterface();

	if (_cdStopTime != 0 && cd->getTicks() >= _cdStopTime) {
		cd->stop(_cdDrive);
		_cdLoops = 0;
		_cdStopTime = 0;
		return;
	}

	if (_cdLoops == 0 || cd->getTicks() < _cdEndTime)
		return;

	if (_cdLoops != 1 && cd->status(_cdDrive) != CD_STOPPED) {
		// Still playing: the estimate was short.
		_cdEndTime += kStillPlayingDelay;
		return;
	}

	if (_cdLoops > 0)
		--_cdLoops;

	if (_cdLoops != 0) {
		if (_cdStartFrame == 0 && _cdDuration == 0)
			cd->playTracks(_cdDrive, _cdTrack, 0, 1, 0);
		else
			cd->playTracks(_cdDrive, _cdTrack, _cdStartFrame, 0, _cdDuration);
		_cdEndTime = trackEndTime(cd, _cdDrive, _cdTrack);
	}
}
