// The XMIDI parser: an IFF container of event tracks, read with nested loops, the callback controller
// and note durations turned into hanging notes by the parser base.
//
//   "FORM" length "XDIR"   directory form holding an "INFO" chunk: track count, little-endian 16-bit
//   "CAT " length "XMID"   one "FORM" length "XMID" per track, each with "TIMB" and "EVNT" chunks
// A file may also be a single "FORM" length "XMID" holding one track.
#include <string.h>

#include "audio/midi/midiparser.h"
#include "core/endian.h"
#include "core/textconsole.h"
#include "core/util.h"

namespace {

bool isTag(const byte *p, const char *tag) {
	return !memcmp(p, tag, 4);
}

// isTag, with a warning naming what was found instead.
bool expectTag(const byte *p, const char *tag) {
	if (isTag(p, tag))
		return true;
	warning("Expected '%s' but found '%c%c%c%c'", tag, p[0], p[1], p[2], p[3]);
	return false;
}

// The offset behind a chunk of the given length starting its data at dataOffset, padded to even and
// limited to size.
uint32 behindChunk(uint32 dataOffset, uint32 length, uint32 size) {
	return (uint32)MIN<uint64>((uint64)dataOffset + length + (length & 1), size);
}

} // namespace

MidiParser *MidiParser::createParser_XMIDI(XMidiCallbackProc proc, void *refCon) {
	return new MidiParser_XMIDI(proc, refCon);
}

MidiParser_XMIDI::MidiParser_XMIDI(XMidiCallbackProc proc, void *refCon)
    : _loopCount(-1), _callbackProc(proc), _callbackData(refCon) {
	memset(_loops, 0, sizeof(_loops));
}

uint32 MidiParser_XMIDI::readVLQ2(byte *&pos) {
	uint32 value = 0;
	while (*pos < 0x80)
		value += *pos++;
	return value;
}

void MidiParser_XMIDI::handleController(byte control, byte value, byte *&pos) {
	switch (control) {
		case 116: // loop start
			if (_loopCount < kMaxLoops - 1)
				++_loopCount;
			else
				warning("XMIDI: Exceeding maximum loop count %d", (int)kMaxLoops);
			_loops[_loopCount].pos = pos;
			_loops[_loopCount].repeat = value;
			break;

		case 117: { // loop end
			if (_loopCount < 0)
				break;
			if (value < 64) { // break out of the loop
				--_loopCount;
				break;
			}
			Loop &loop = _loops[_loopCount];
			if (loop.repeat > 0 && --loop.repeat == 0) {
				--_loopCount;
				break;
			}
			// Loops survive track changes; a loop begun in another track's data is closed instead of
			// jumping there.
			if (_activeTrack < _numTracks && loop.pos >= _tracks[_activeTrack] &&
			    loop.pos <= _trackEnds[_activeTrack])
				pos = loop.pos;
			else
				--_loopCount;
			break;
		}

		case 119: // callback
			if (_callbackProc)
				_callbackProc(value, _callbackData);
			break;

		case 110:
		case 111:
		case 112:
		case 113:
		case 114:
		case 115:
		case 118:
		case 120:
			warning("Unsupported XMIDI controller %d (0x%2x)", control, control);
			break;

		default:
			break;
	}
}

void MidiParser_XMIDI::parseNextEvent(EventInfo &info) {
	byte *pos, *end;
	if (!beginEvent(info, pos, end))
		return;

	uint32 delta = 0;
	while (pos < end && *pos < 0x80)
		delta += *pos++;
	if (pos >= end) {
		endOfTrack(info, end, delta);
		return;
	}
	info.delta = delta;
	info.event = *pos++;

	bool complete;
	switch (info.command()) {
		case 0x9: // note on, then its duration
			complete = readParams(info, pos, end, 2) && readVLQ(pos, end, info.length);
			if (complete && info.basic.param2 == 0) {
				info.event = 0x80 | info.channel();
				info.length = 0;
			}
			break;

		case 0xC:
		case 0xD:
			complete = readParams(info, pos, end, 1);
			info.length = 0;
			break;

		case 0xF:
			complete = parseSystemEvent(info, pos, end, "MidiParser_XMIDI");
			if (complete && info.event == 0xFF && info.ext.type == 0x51 && info.length == 3) {
				// XMIDI plays at a fixed 500000 microseconds per quarter note.
				info.ext.data[0] = 0x07;
				info.ext.data[1] = 0xA1;
				info.ext.data[2] = 0x20;
			}
			break;

		default: // 0x8, 0xA, 0xB, 0xE
			complete = readParams(info, pos, end, 2);
			info.length = 0;
			if (complete && info.command() == 0xB)
				handleController(info.basic.param1, info.basic.param2, pos);
			break;
	}
	if (!complete) {
		endOfTrack(info, end, delta);
		return;
	}

	_position._playPos = pos;
}

bool MidiParser_XMIDI::loadMusic(byte *data, uint32 size) {
	_loopCount = -1;
	unloadMusic();

	if (!data || size < 4 || !isTag(data, "FORM"))
		return false;
	if (size < 12) {
		warning("XMIDI: the data ends after %u bytes of its header", size);
		return false;
	}

	uint32 pos = 12;
	int numTracks = 0;
	if (isTag(data + 8, "XMID")) {
		warning("XMIDI doesn't have XDIR");
		numTracks = 1;
	} else if (!expectTag(data + 8, "XDIR") || !readDirectory(data, size, numTracks, pos)) {
		return false;
	}
	if (numTracks > kMaxTracks) {
		warning("Can only handle %d tracks but was handed %d", (int)kMaxTracks, numTracks);
		return false;
	}
	if (!findEventChunks(data, size, pos, numTracks))
		return false;

	_numTracks = (byte)numTracks;
	_ppqn = 60;
	resetTracking();
	setTempo(500000);
	setTrack(0);
	return true;
}

bool MidiParser_XMIDI::readDirectory(const byte *data, uint32 size, int &numTracks, uint32 &pos) {
	// The directory's chunks, up to "INFO".
	const uint32 formLength = READ_BE_UINT32(data + 4);
	const uint32 formEnd = (uint32)MIN<uint64>((uint64)8 + formLength, size);
	while (pos < formEnd && formEnd - pos >= 8) {
		const byte *chunk = data + pos;
		const uint32 length = READ_BE_UINT32(chunk + 4);
		pos += 8;
		if (isTag(chunk, "INFO")) {
			if (length < 2) {
				warning("Invalid chunk length %d for 'INFO' block", (int)length);
				return false;
			}
			if (formEnd - pos < 2)
				break;
			numTracks = data[pos]; // low byte of a little-endian count
			if (length > 2)
				warning("Chunk length %d is greater than 2", (int)length);
			break;
		}
		pos = behindChunk(pos, length, formEnd);
	}
	if (numTracks == 0) {
		warning("Didn't find a valid track count");
		return false;
	}

	// The tracks follow the directory in a "CAT " of type "XMID".
	pos = behindChunk(8, formLength, size);
	if (size - pos < 12) {
		warning("XMIDI: the data ends before the 'CAT ' chunk of its tracks");
		return false;
	}
	if (!expectTag(data + pos, "CAT ") || !expectTag(data + pos + 8, "XMID"))
		return false;
	pos += 12;
	return true;
}

bool MidiParser_XMIDI::findEventChunks(byte *data, uint32 size, uint32 pos, int numTracks) {
	// Each track ends at its chunk's end or at the end of the data.
	int found = 0;
	while (found < numTracks) {
		const uint32 left = size - pos;
		const byte *chunk = data + pos;
		if (left >= 4 && isTag(chunk, "XMID")) {
			pos += 4;
			continue;
		}
		if (left < 8) {
			warning("XMIDI: the data ends after %d of %d tracks", found, numTracks);
			return false;
		}
		const uint32 length = READ_BE_UINT32(chunk + 4);
		if (isTag(chunk, "FORM")) {
			pos += 8;
		} else if (isTag(chunk, "TIMB")) {
			pos = behindChunk(pos + 8, length, size);
		} else if (isTag(chunk, "EVNT")) {
			_tracks[found] = data + pos + 8;
			_trackEnds[found] = data + pos + 8 + MIN<uint32>(length, left - 8);
			++found;
			pos = behindChunk(pos + 8, length, size);
		} else {
			warning("Hit invalid block '%c%c%c%c' while scanning for track locations", chunk[0], chunk[1],
			        chunk[2], chunk[3]);
			clearTracks();
			return false;
		}
	}
	return true;
}
