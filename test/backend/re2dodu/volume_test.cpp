// The handheld's hardware volume: the level steps and their clamping, the OSS value written for both
// channels, and a device that is missing or refuses the request.
#include <gtest/gtest.h>

#include <stdio.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "backend/re2dodu/volume.h"
#include "test/backend/re2dodu/re2dodu_test_support.h"

namespace {

using Re2doduTest::RecordingVolumeDevice;

class VolumeTest : public ::testing::Test {
protected:
	void SetUp() override {
		_savedLevel = WIZ_HW::volumeLevel;
		WIZ_HW::setVolumeDevice(&_device);
	}
	void TearDown() override {
		WIZ_HW::setVolumeDevice(nullptr);
		WIZ_HW::volumeLevel = _savedLevel;
	}
	RecordingVolumeDevice _device;
	int _savedLevel = 0;
};

int ossValue(int level) {
	return (level << 8) | level;
}

TEST_F(VolumeTest, StepsAreCoarseAboveTenAndClampAtTheEnds) {
	struct Case {
		int start;
		int direction;
		std::vector<int> levels; // after each press
	};
	const Case cases[] = {
	    {60, WIZ_HW::kVolumeUp, {68, 76, 84, 92, 100, 100}},
	    {12, WIZ_HW::kVolumeDown, {4, 0, 0}},
	    {10, WIZ_HW::kVolumeUp, {14, 22}},
	    {11, WIZ_HW::kVolumeDown, {3, 0}},
	    {96, WIZ_HW::kVolumeUp, {100}},
	    {60, WIZ_HW::kVolumeNoChange, {60, 60}},
	    {60, 3, {60}}, // an unknown direction only writes the level again
	    {60, -1, {60}},
	};
	for (const Case &c : cases) {
		SCOPED_TRACE(testing::Message() << "from " << c.start << " direction " << c.direction);
		WIZ_HW::volumeLevel = c.start;
		_device.written.clear();
		std::vector<int> expectedWrites;
		for (int level : c.levels) {
			WIZ_HW::mixerMoveVolume(c.direction);
			EXPECT_EQ(level, WIZ_HW::volumeLevel);
			expectedWrites.push_back(ossValue(level));
		}
		EXPECT_EQ(expectedWrites, _device.written);
	}
}

TEST_F(VolumeTest, AMissingDeviceKeepsTheNewLevel) {
	_device.absent = true;
	WIZ_HW::volumeLevel = 60;
	WIZ_HW::mixerMoveVolume(WIZ_HW::kVolumeUp);
	EXPECT_EQ(68, WIZ_HW::volumeLevel);
	EXPECT_EQ(1, _device.attempts);
	EXPECT_TRUE(_device.written.empty());
}

TEST(OssVolumeDevice, OpensTheNamedDeviceAndIgnoresARefusedRequest) {
	WIZ_HW::OssVolumeDevice missing("/nonexistent-dir/mixer");
	EXPECT_FALSE(missing.writePcmVolume(ossValue(60)));

	// A plain file opens but refuses the mixer request: that is no failure of the write.
	char path[] = "/tmp/tavrion-mixer-XXXXXX";
	const int fd = mkstemp(path);
	ASSERT_GE(fd, 0);
	close(fd);
	WIZ_HW::OssVolumeDevice file(path);
	EXPECT_TRUE(file.writePcmVolume(ossValue(60)));
	unlink(path);

	EXPECT_EQ(0xC0044D04UL, WIZ_HW::kSoundMixerWritePcm);
}

TEST(OssVolumeDevice, IsTheDefaultDevice) {
	WIZ_HW::setVolumeDevice(nullptr);
	EXPECT_NE(nullptr, dynamic_cast<WIZ_HW::OssVolumeDevice *>(WIZ_HW::getVolumeDevice()));
	// Without the handheld's device (as on a desktop) a step still works.
	const int saved = WIZ_HW::volumeLevel;
	if (access("/dev/mixer", F_OK) != 0) {
		WIZ_HW::volumeLevel = 60;
		WIZ_HW::mixerMoveVolume(WIZ_HW::kVolumeDown);
		EXPECT_EQ(52, WIZ_HW::volumeLevel);
	}
	WIZ_HW::volumeLevel = saved;
}

} // namespace
