// Helpers for the MIDI driver tests: one packed message split into its bytes, an MPU-401 style driver
// that records the words it is sent and the custom instruments it is given, and the sequencer events
// that carry MIDI bytes.
#ifndef TEST_AUDIO_MIDI_MIDI_TEST_UTIL_H
#define TEST_AUDIO_MIDI_MIDI_TEST_UTIL_H

#include <initializer_list>
#include <ostream>
#include <vector>

#include "audio/midi/mpu401.h"

namespace MidiTest {

// One channel message as (status, data1, data2).
struct Msg {
	int status;
	int data1;
	int data2;

	bool operator==(const Msg &o) const { return status == o.status && data1 == o.data1 && data2 == o.data2; }
	bool operator!=(const Msg &o) const { return !(*this == o); }
};

inline std::ostream &operator<<(std::ostream &os, const Msg &m) {
	return os << std::hex << "{0x" << m.status << ", " << std::dec << m.data1 << ", " << m.data2 << "}";
}

// The bytes of a packed word (bits 24-31 are not part of the message).
inline Msg unpack(uint32 w) {
	return Msg{(int)(w & 0xFF), (int)((w >> 8) & 0xFF), (int)((w >> 16) & 0xFF)};
}

// An MPU-401 driver whose send records the packed words.
class RecordingMpuDriver : public MidiDriver_MPU401 {
public:
	int open() override { return 0; }
	void send(uint32 b) override { words.push_back(b); }
	using MidiDriver_MPU401::send;

	void sysEx_customInstrument(byte channel, uint32 type, const byte *instr) override {
		customChannel = channel;
		customType = type;
		customInstr = instr;
	}

	std::vector<Msg> messages() const {
		std::vector<Msg> out;
		for (uint32 w : words)
			out.push_back(unpack(w));
		return out;
	}

	std::vector<uint32> words;
	int customChannel = -1;
	uint32 customType = 0;
	const byte *customInstr = nullptr;
};

// The OSS sequencer's events for a run of MIDI bytes on device dev, as the sequencer driver writes them
// to its device and the TiMidity driver to its data connection: four bytes each (0x05, the byte, the
// device, 0).
inline std::vector<byte> seqEvents(std::initializer_list<int> midi, int dev) {
	std::vector<byte> out;
	for (int b : midi) {
		out.push_back(0x05);
		out.push_back((byte)b);
		out.push_back((byte)dev);
		out.push_back(0x00);
	}
	return out;
}

} // namespace MidiTest

#endif
