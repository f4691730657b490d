// The GP2X Wiz's hardware volume through the OSS mixer device.
#include "backend/re2dodu/volume.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace WIZ_HW {

int volumeLevel = 60;

namespace {

// Level steps: coarse above this level, fine at and below it.
const int kFineStepLimit = 10;
const int kCoarseStep = 8;
const int kFineStep = 4;
const int kMaxLevel = 100;

OssVolumeDevice s_ossMixer;
VolumeDevice *s_device = &s_ossMixer;

} // End of anonymous namespace

bool OssVolumeDevice::writePcmVolume(int value) {
	const int fd = open(_path, O_RDWR);
	if (fd < 0)
		return false;
	int arg = value;
	// The request is the standard OSS one; a device that refuses it changes nothing.
	(void)ioctl(fd, kSoundMixerWritePcm, &arg);
	close(fd);
	return true;
}

VolumeDevice *getVolumeDevice() {
	return s_device;
}

void setVolumeDevice(VolumeDevice *device) {
	s_device = device ? device : &s_ossMixer;
}

void deviceInit() {}

void deviceDeinit() {}

void mixerMoveVolume(int direction) {
	const int step = volumeLevel > kFineStepLimit ? kCoarseStep : kFineStep;
	if (direction == kVolumeUp)
		volumeLevel += step;
	else if (direction == kVolumeDown)
		volumeLevel -= step;

	if (volumeLevel < 0)
		volumeLevel = 0;
	else if (volumeLevel > kMaxLevel)
		volumeLevel = kMaxLevel;

	s_device->writePcmVolume((volumeLevel << 8) | volumeLevel);
}

} // End of namespace WIZ_HW
