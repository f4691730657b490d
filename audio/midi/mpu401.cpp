// Channels, channel allocation and the timer tick shared by the external-output MIDI drivers.
#include "audio/midi/mpu401.h"

#include "core/system.h"
#include "core/timer.h"

// Turns channel operations such as note on or pitch bend into MIDI channel messages and hands them
// to the owning driver's send, which derived drivers supply. The driver's constructor binds its
// sixteen channels to itself through init, before a channel can be handed out. Allocation then
// combines a flag on the channel with a mask on the driver, and one timer procedure at a time is
// kept on the system's timer manager.
void MidiChannel_MPU401::init(MidiDriver *owner, byte channel) {
	_owner = owner;
	_channel = channel;
	_allocated = false;
}

bool MidiChannel_MPU401::allocate() {
	if (_allocated)
		return false;
	_allocated = true;
	return true;
}

void MidiChannel_MPU401::send(uint32 b) {
	_owner->send((b & 0xFFFFFFF0) | (_channel & 0x0F));
}

void MidiChannel_MPU401::noteOff(byte note) {
	_owner->send(0x80 | _channel, note, 0);
}

void MidiChannel_MPU401::noteOn(byte note, byte velocity) {
	_owner->send(0x90 | _channel, note, velocity);
}

void MidiChannel_MPU401::programChange(byte program) {
	_owner->send(0xC0 | _channel, program, 0);
}

void MidiChannel_MPU401::pitchBend(int16 bend) {
	// Moves the signed bend into the 14-bit MIDI range, centre 0x2000, sent low seven bits first:
	// 0 goes out as 0x00, 0x40 and -8192 as 0x00, 0x00.
	const int v = bend + 0x2000;
	_owner->send(0xE0 | _channel, v & 0x7F, (v >> 7) & 0x7F);
}

void MidiChannel_MPU401::controlChange(byte control, byte value) {
	_owner->send(0xB0 | _channel, control, value);
}

void MidiChannel_MPU401::pitchBendFactor(byte value) {
	_owner->setPitchBendRange(_channel, value);
}

void MidiChannel_MPU401::sysEx_customInstrument(uint32 type, const byte *instr) {
	_owner->sysEx_customInstrument(_channel, type, instr);
}

MidiDriver_MPU401::MidiDriver_MPU401() : _timerProc(nullptr), _channelMask(0xFFFF) {
	for (int i = 0; i < ARRAYSIZE(_midiChannels); ++i)
		_midiChannels[i].init(this, i);
}

MidiDriver_MPU401::~MidiDriver_MPU401() {}

void MidiDriver_MPU401::close() {
	// The procedure goes first so that a later tick cannot start a note after the notes-off
	// messages.
	if (_timerProc)
		g_system->getTimerManager()->removeTimerProc(_timerProc);
	_timerProc = nullptr;
	for (int i = 0; i < 16; ++i)
		send(0xB0 | i, 123, 0); // all notes off
}

uint32 MidiDriver_MPU401::property(int prop, uint32 param) {
	switch (prop) {
		case kMidiPropertyChannelMask:
			_channelMask = param & 0xFFFF;
			return 1;
		default:
			return 0;
	}
}

MidiChannel *MidiDriver_MPU401::allocateChannel() {
	for (int i = 0; i < ARRAYSIZE(_midiChannels); ++i) {
		// Bit i of the mask stands for channel i. With a mask of 0x0203 just channels 0 and 1 can
		// be returned.
		if (i == 9 || !(_channelMask & (1 << i)))
			continue;
		if (_midiChannels[i].allocate())
			return &_midiChannels[i];
	}
	return nullptr;
}

MidiChannel *MidiDriver_MPU401::getPercussionChannel() {
	return &_midiChannels[9];
}

void MidiDriver_MPU401::setTimerCallback(void *timerParam, TimerProc timerProc) {
	if (_timerProc && timerProc)
		return; // keep the installed procedure and its parameter

	if (_timerProc)
		g_system->getTimerManager()->removeTimerProc(_timerProc);
	_timerProc = timerProc;
	if (timerProc)
		g_system->getTimerManager()->installTimerProc(timerProc, 10000, timerParam);
}
