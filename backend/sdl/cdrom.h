// The SDL CD-ROM calls the SDL backend makes, behind a small interface of our own so that the looping
// and end-time logic can run against a stand-in drive where no real drive exists. The installed
// interface defaults to the one that calls SDL.
#ifndef BACKEND_SDL_CDROM_H
#define BACKEND_SDL_CDROM_H

#include <SDL.h>

class SdlCdInterface {
public:
	virtual ~SdlCdInterface() {}

	// SDL_InitSubSystem(SDL_INIT_CDROM): 0 on success, -1 on failure.
	virtual int initSubSystem() = 0;
	// SDL_CDOpen: the opened drive, or null (the reason in getError).
	virtual SDL_CD *open(int drive) = 0;
	// SDL_CDStatus: refreshes the drive's table of contents and returns its status.
	virtual CDstatus status(SDL_CD *cd) = 0;
	// SDL_CDPlayTracks.
	virtual int playTracks(SDL_CD *cd, int startTrack, int startFrame, int nTracks, int nFrames) = 0;
	// SDL_CDStop.
	virtual int stop(SDL_CD *cd) = 0;
	// SDL_CDClose.
	virtual void close(SDL_CD *cd) = 0;
	// SDL_GetError.
	virtual const char *getError() = 0;
	// SDL_GetTicks: the clock the end times are kept on.
	virtual Uint32 getTicks() = 0;
};

// The interface the backend uses now; never null.
SdlCdInterface *getSdlCdInterface();
// Installs cd (not owned); null puts the real SDL one back.
void setSdlCdInterface(SdlCdInterface *cd);

#endif
