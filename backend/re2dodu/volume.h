// The GP2X Wiz's hardware volume: a level 0 to 100 stepped by the volume buttons and written to the
// PCM channel of the OSS mixer. The device sits behind a small interface of our own, so that the
// program runs where no such device exists and the writes can be watched elsewhere.
#ifndef BACKEND_RE2DODU_VOLUME_H
#define BACKEND_RE2DODU_VOLUME_H

namespace WIZ_HW {

// Where the PCM volume goes.
class VolumeDevice {
public:
	virtual ~VolumeDevice() {}
	// Writes value ((right << 8) | left, each 0 to 100) as the PCM volume; false when the device
	// could not be opened (nothing was written).
	virtual bool writePcmVolume(int value) = 0;
};

// The OSS mixer: opens the device for reading and writing, issues SOUND_MIXER_WRITE_PCM with the
// value (its result is not looked at) and closes it again.
class OssVolumeDevice : public VolumeDevice {
public:
	// "/dev/mixer" unless another device file is named (kept as a pointer; it must stay valid).
	explicit OssVolumeDevice(const char *path = "/dev/mixer") : _path(path) {}
	bool writePcmVolume(int value) override;

private:
	const char *_path;
};

// The OSS request that sets the PCM channel's volume.
const unsigned long kSoundMixerWritePcm = 0xC0044D04UL;

// Directions of mixerMoveVolume.
enum { kVolumeNoChange = 0, kVolumeDown = 1, kVolumeUp = 2 };

// The hardware volume, 0 to 100; 60 at start.
extern int volumeLevel;

// The device the level is written to now; never null (the OSS mixer unless replaced).
VolumeDevice *getVolumeDevice();
// Installs device (not owned); null puts the OSS mixer back.
void setVolumeDevice(VolumeDevice *device);

// Nothing to prepare or release on this hardware; kept as the start and end hooks of the device.
void deviceInit();
void deviceDeinit();

// Steps the level (kVolumeUp adds, kVolumeDown subtracts: 8 above level 10, else 4), clamps it to
// 0..100 and writes it to both channels; any other direction only writes the level again. A device
// that cannot be opened leaves the new level in volumeLevel unwritten.
void mixerMoveVolume(int direction);

} // End of namespace WIZ_HW

#endif
