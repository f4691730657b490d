/*
 * Plays several sounds at once by adding them into one interleaved 16-bit stereo buffer.
 * playInputStream wraps a stream in a Channel with its own rate converter and puts it in a free
 * slot; mixCallback then visits the slots, frees finished channels and lets the running ones add
 * their frames. A handle carries the slot and a serial number, which tells a sound from a later
 * one in the same slot. _mutex guards the slots between callers and the mixing pass. The output
 * rate has to be set before sounds are played, and sounds offered before the first mixCallback are
 * dropped.
 */
#include "audio/mixer_intern.h"

#include <string.h>

#include "audio/audiostream.h"
#include "audio/rate.h"
#include "core/system.h"
#include "core/textconsole.h"
#include "core/util.h"

namespace Audio {

namespace {

const int kMaxTypeVolume = 256;

bool isValidSoundType(int type) {
	return type >= Mixer::kSoundPlain && type <= Mixer::kSoundSpeech;
}

} // End of anonymous namespace

// MixerImpl --------------------------------------------------------------------------------------------

MixerImpl::MixerImpl(OSystem *system) : _syst(system), _sampleRate(0), _mixerReady(false), _handleSeed(0) {
	for (int i = 0; i < 4; ++i)
		_volumeForSoundType[i] = kMaxTypeVolume;
	for (int i = 0; i < kNumChannels; ++i)
		_channels[i] = nullptr;
}

MixerImpl::~MixerImpl() {
	Common::StackLock lock(_mutex);
	for (int i = 0; i < kNumChannels; ++i)
		freeSlot(i);
}

void MixerImpl::setOutputRate(uint sampleRate) {
	// Channels build their converters for the rate in force, so only the first value, or the same
	// one again, is accepted.
	if (_sampleRate != 0 && _sampleRate != sampleRate)
		error("Changing the Audio::Mixer output sample rate is not supported");
	_sampleRate = sampleRate;
}

void MixerImpl::freeSlot(int i) {
	delete _channels[i];
	_channels[i] = nullptr;
}

// The low bits of a handle are the slot, which needs kNumChannels to be a power of two. Comparing
// the whole value rejects the handle of an ended sound whose slot has been taken over. The caller
// holds _mutex.
Channel *MixerImpl::findChannel(SoundHandle handle) const {
	Channel *chan = _channels[handle._val & (kNumChannels - 1)];
	if (chan && chan->getHandle()._val == handle._val)
		return chan;
	return nullptr;
}

// Takes ownership of chan: with no free slot it is deleted and *handle stays as it was.
void MixerImpl::insertChannel(SoundHandle *handle, Channel *chan) {
	int slot = -1;
	for (int i = 0; i < kNumChannels; ++i) {
		if (!_channels[i]) {
			slot = i;
			break;
		}
	}
	if (slot == -1) {
		warning("MixerImpl::out of mixer slots");
		delete chan;
		return;
	}

	_channels[slot] = chan;
	// Slot 3 with seed 5 gives 5 * kNumChannels + 3. The seed grows with each sound, so a reused
	// slot gets a new value.
	uint32 value = (uint32)slot + _handleSeed * kNumChannels;
	if ((int32)value == -1) {
		// -1 is the value of a handle that names no sound; when the counter lands on it, skip it.
		++_handleSeed;
		value = (uint32)slot + _handleSeed * kNumChannels;
	}
	++_handleSeed;

	SoundHandle chanHandle;
	chanHandle._val = (int32)value;
	chan->setHandle(chanHandle);
	if (handle)
		*handle = chanHandle;
}

void MixerImpl::playInputStream(SoundType type, SoundHandle *handle, AudioStream *input, int id, uint8 volume,
                                int8 balance, DisposeAfterUse::Flag autofreeStream, bool permanent,
                                bool reverseStereo) {
	Common::StackLock lock(_mutex);

	if (!input) {
		warning("input stream is 0");
		return;
	}
	// Until release() below hands the stream to the channel, an early return deletes it here when
	// autofreeStream asks for that.
	Common::DisposablePtr<AudioStream> stream(input, autofreeStream);
	if (!isValidSoundType(type)) {
		warning("MixerImpl::playInputStream: invalid sound type %d", (int)type);
		return;
	}

	// One sound per id at a time.
	if (id != -1) {
		// The sound already there wins and the new one is dropped. A finished sound still blocks
		// its id until the next mixing pass frees it.
		for (int i = 0; i < kNumChannels; ++i) {
			if (_channels[i] && _channels[i]->getId() == id)
				return;
		}
	}

	if (!_mixerReady)
		return;

	Channel *chan = new Channel(this, type, stream.release(), autofreeStream, reverseStereo, id, permanent);
	if (!chan->hasConverter()) {
		// The converter factory has said why; the channel takes the stream with it when it owns it.
		delete chan;
		return;
	}
	chan->setVolume(volume);
	chan->setBalance(balance);
	insertChannel(handle, chan);
}

void MixerImpl::mixCallback(byte *samples, uint len) {
	if (!samples)
		return;

	Common::StackLock lock(_mutex);

	int16 *buf = (int16 *)samples;
	const uint frames = len >> 2;
	_mixerReady = true;

	// A length that is no multiple of a frame leaves a tail we do not mix into; it is silence too.
	memset(samples, 0, len);

	for (int i = 0; i < kNumChannels; ++i) {
		Channel *chan = _channels[i];
		if (!chan)
			continue;
		// Tested before the pause state, so a paused sound whose stream has ended gives up its
		// slot too.
		if (chan->isFinished())
			freeSlot(i);
		else if (!chan->isPaused())
			chan->mix(buf, frames);
	}
}

// Spares permanent sounds, unlike stopID and stopHandle, which end them as well.
void MixerImpl::stopAll() {
	Common::StackLock lock(_mutex);
	for (int i = 0; i < kNumChannels; ++i) {
		if (_channels[i] && !_channels[i]->isPermanent())
			freeSlot(i);
	}
}

void MixerImpl::stopID(int id) {
	Common::StackLock lock(_mutex);
	for (int i = 0; i < kNumChannels; ++i) {
		if (_channels[i] && _channels[i]->getId() == id)
			freeSlot(i);
	}
}

void MixerImpl::stopHandle(SoundHandle handle) {
	Common::StackLock lock(_mutex);
	if (findChannel(handle))
		freeSlot(handle._val & (kNumChannels - 1));
}

void MixerImpl::pauseAll(bool paused) {
	Common::StackLock lock(_mutex);
	for (int i = 0; i < kNumChannels; ++i) {
		if (_channels[i])
			_channels[i]->pause(paused);
	}
}

// Stops at the first match, which is enough because ids other than -1 are unique among the slots.
void MixerImpl::pauseID(int id, bool paused) {
	Common::StackLock lock(_mutex);
	for (int i = 0; i < kNumChannels; ++i) {
		if (_channels[i] && _channels[i]->getId() == id) {
			_channels[i]->pause(paused);
			return;
		}
	}
}

void MixerImpl::pauseHandle(SoundHandle handle, bool paused) {
	Common::StackLock lock(_mutex);
	if (Channel *chan = findChannel(handle))
		chan->pause(paused);
}

bool MixerImpl::isSoundIDActive(int id) {
	Common::StackLock lock(_mutex);
	for (int i = 0; i < kNumChannels; ++i) {
		if (_channels[i] && _channels[i]->getId() == id)
			return true;
	}
	return false;
}

int MixerImpl::getSoundID(SoundHandle handle) {
	Common::StackLock lock(_mutex);
	Channel *chan = findChannel(handle);
	return chan ? chan->getId() : 0;
}

bool MixerImpl::isSoundHandleActive(SoundHandle handle) {
	Common::StackLock lock(_mutex);
	return findChannel(handle) != nullptr;
}

void MixerImpl::setChannelVolume(SoundHandle handle, uint8 volume) {
	Common::StackLock lock(_mutex);
	if (Channel *chan = findChannel(handle))
		chan->setVolume(volume);
}

void MixerImpl::setChannelBalance(SoundHandle handle, int8 balance) {
	Common::StackLock lock(_mutex);
	if (Channel *chan = findChannel(handle))
		chan->setBalance(balance);
}

uint32 MixerImpl::getSoundElapsedTime(SoundHandle handle) {
	return (uint32)getElapsedTime(handle).msecs();
}

Timestamp MixerImpl::getElapsedTime(SoundHandle handle) {
	Common::StackLock lock(_mutex);
	if (Channel *chan = findChannel(handle))
		return chan->getElapsedTime();
	return Timestamp(0, _sampleRate ? _sampleRate : 1);
}

bool MixerImpl::hasActiveChannelOfType(SoundType type) {
	Common::StackLock lock(_mutex);
	for (int i = 0; i < kNumChannels; ++i) {
		if (_channels[i] && _channels[i]->getType() == type)
			return true;
	}
	return false;
}

void MixerImpl::setVolumeForSoundType(SoundType type, int volume) {
	if (!isValidSoundType(type)) {
		warning("MixerImpl::setVolumeForSoundType: invalid sound type %d", (int)type);
		return;
	}
	volume = CLIP(volume, 0, kMaxTypeVolume);

	Common::StackLock lock(_mutex);
	_volumeForSoundType[type] = volume;
	// Channels keep their computed side volumes, so those of this type have to work them out
	// again.
	for (int i = 0; i < kNumChannels; ++i) {
		if (_channels[i] && _channels[i]->getType() == type)
			_channels[i]->notifyGlobalVolChange();
	}
}

int MixerImpl::getVolumeForSoundType(SoundType type) const {
	if (!isValidSoundType(type))
		return 0;
	return _volumeForSoundType[type];
}

// Channel ----------------------------------------------------------------------------------------------

Channel::Channel(Mixer *mixer, Mixer::SoundType type, AudioStream *stream,
                 DisposeAfterUse::Flag autofreeStream, bool reverseStereo, int id, bool permanent)
    : _type(type), _permanent(permanent), _pauseLevel(0), _id(id), _volume(255), _balance(0), _leftVolume(0),
      _rightVolume(0), _mixer(mixer), _samplesConsumed(0), _samplesDecoded(0), _mixerTimeStamp(0),
      _pauseStartTime(0), _pauseTime(0), _converter(nullptr), _stream(stream, autofreeStream) {
	// A negative rate would turn into a huge unsigned one, so it is passed on as 0.
	const int rate = stream->getRate();
	_converter = makeRateConverter(rate > 0 ? (uint)rate : 0, mixer->getOutputRate(), stream->isStereo(),
	                               reverseStereo);
}

Channel::~Channel() {
	delete _converter;
}

void Channel::setVolume(uint8 volume) {
	_volume = volume;
	updateChannelVolumes();
}

void Channel::setBalance(int8 balance) {
	// -128 would make 127 + _balance negative, and the right volume would wrap around in its
	// uint16.
	_balance = MAX<int8>(balance, -127);
	updateChannelVolumes();
}

void Channel::updateChannelVolumes() {
	// 0..65280; 32385 = 127 * 255.
	const int vol = _mixer->getVolumeForSoundType(_type) * _volume;
	// The balance only lowers the side it moves away from. With type volume 256 and channel volume
	// 255, vol is 65280: centred, both sides get 256; balance 64 keeps the right at 256 and gives
	// the left 63 * 65280 / 32385 = 126.
	if (_balance == 0) {
		_leftVolume = (uint16)(vol / 255);
		_rightVolume = (uint16)(vol / 255);
	} else if (_balance < 0) {
		_leftVolume = (uint16)(vol / 255);
		_rightVolume = (uint16)(((127 + _balance) * vol) / 32385);
	} else {
		_leftVolume = (uint16)(((127 - _balance) * vol) / 32385);
		_rightVolume = (uint16)(vol / 255);
	}
}

void Channel::mix(int16 *data, uint frames) {
	if (_stream->endOfData())
		return;

	// This pass starts where the last one ended. getElapsedTime adds the time since this stamp to
	// _samplesConsumed, so pauses from before it must no longer be subtracted.
	_samplesConsumed = _samplesDecoded;
	_mixerTimeStamp = g_system->getMillis();
	_pauseTime = 0;

	// A converter stops short when its stream runs dry; one that has more after all (a short read) is
	// asked again, but a stream that answers nothing ends this pass for the channel.
	uint written = 0;
	while (written < frames) {
		const int n =
		    _converter->flow(*_stream, data + 2 * written, frames - written, _leftVolume, _rightVolume);
		if (n <= 0)
			break;
		written += (uint)n;
		if (_stream->endOfData())
			break;
	}
	_samplesDecoded += written;
}

// Pauses nest: the sound runs again after as many resumes as pauses, and extra resumes are
// ignored. Only the outermost pause is timed.
void Channel::pause(bool paused) {
	if (paused) {
		++_pauseLevel;
		if (_pauseLevel == 1)
			_pauseStartTime = g_system->getMillis();
	} else if (_pauseLevel > 0) {
		--_pauseLevel;
		if (_pauseLevel == 0) {
			// Several pauses between two passes all count.
			_pauseTime += g_system->getMillis() - _pauseStartTime;
			_pauseStartTime = 0;
		}
	}
}

Timestamp Channel::getElapsedTime() {
	const uint32 rate = MAX<uint32>(_mixer->getOutputRate(), 1);
	if (_mixerTimeStamp == 0)
		return Timestamp(0, rate);

	uint32 delta;
	// During a pause the clock stands at the moment the pause began; _pauseTime holds the pauses
	// already over since the last pass.
	if (isPaused())
		delta = _pauseStartTime - _mixerTimeStamp - _pauseTime;
	else
		delta = g_system->getMillis() - _mixerTimeStamp - _pauseTime;

	// Whole seconds and the remaining frames, so that long sounds do not overflow a frame count.
	const Timestamp played(_samplesConsumed / rate, _samplesConsumed % rate, rate);
	// At a rate of 44100, 66150 frames are 1 second and 22050 frames; with a delta of 20 ms the
	// result is 1.52 seconds.
	return played.addMsecs((int)delta);
}

// Asks for endOfStream, while mix skips on endOfData: a stream that is dry for now but not at its
// end keeps its slot.
bool Channel::isFinished() const {
	return _stream->endOfStream();
}

} // End of namespace Audio
