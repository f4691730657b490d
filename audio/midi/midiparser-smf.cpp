// The Standard MIDI File parser: formats 0, 1 (merged into one track on loading) and 2, the file behind
// an 8-byte RIFF prefix, and the single-track GMF form.
//
// Header (big-endian):
//   0   "MThd"        (or "RIFF" and 4 bytes first, moving everything 8 bytes on)
//   4   length        must be 6
//   8   format        low byte at 9: 0, 1 or 2
//   10  track count   low byte at 11
//   12  division      ticks per quarter note
//   14  "MTrk" length events, once per track
// GMF: 'G' 'M' 'F' 0x01, three unread bytes, then the events of its one track up to the end of the data.
#include <stdlib.h>
#include <string.h>

#include "audio/midi/midiparser.h"
#include "core/endian-fields.h"
#include "core/textconsole.h"
#include "core/util.h"

namespace {

// Length of an event as the merge counts it, status byte included; 0 marks the variable-length events.
const byte kCommandLengths[7] = {3, 3, 3, 3, 2, 2, 3};                            // 0x8n .. 0xEn
const byte kSystemLengths[16] = {0, 2, 3, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0}; // 0xF0 .. 0xFF

// The header chunk of a Standard MIDI File, and the header of each track chunk.
struct MThdChunk {
	char id[4]; // "MThd"
	Common::BE32 length;
	Common::BE16 format;
	Common::BE16 numTracks;
	Common::BE16 division;
};
static_assert(sizeof(MThdChunk) == 14, "MThd chunk size");

struct TrackChunkHeader {
	char id[4]; // "MTrk"
	Common::BE32 length;
};
static_assert(sizeof(TrackChunkHeader) == 8, "MTrk chunk header size");

// The end-of-track event added behind the data of a GMF track.
const byte kGmfTrackEnd[4] = {0xFF, 0x2F, 0x00, 0x00};

// Writes value as a variable-length quantity; returns the number of bytes (1 to 5).
int encodeVLQ(uint32 value, byte *out) {
	byte tmp[5];
	int count = 0;
	tmp[count++] = value & 0x7F;
	value >>= 7;
	while (value) {
		tmp[count++] = 0x80 | (value & 0x7F);
		value >>= 7;
	}
	for (int i = 0; i < count; ++i)
		out[i] = tmp[count - 1 - i];
	return count;
}

} // namespace

MidiParser *MidiParser::createParser_SMF() {
	return new MidiParser_SMF();
}

MidiParser_SMF::MidiParser_SMF() : _buffer(0), _malformedPitchBends(false) {}

MidiParser_SMF::~MidiParser_SMF() {
	free(_buffer);
	_buffer = 0;
}

void MidiParser_SMF::property(int prop, int value) {
	if (prop == kParserMalformedPitchBends)
		_malformedPitchBends = (value > 0);
	MidiParser::property(prop, value);
}

bool MidiParser_SMF::readStatus(byte *&pos, const byte *end, byte runningStatus, byte &status) const {
	while (true) {
		if (pos >= end)
			return false;
		if (*pos >= 0x80)
			status = *pos++;
		else
			status = runningStatus; // the byte stays: it is the first data byte
		if (!_malformedPitchBends || (status >> 4) != 0xE)
			return true;
		// A malformed pitch bend carries one byte; what follows it is read as the next status.
		if (pos >= end)
			return false;
		++pos;
	}
}

void MidiParser_SMF::parseNextEvent(EventInfo &info) {
	byte *pos, *end;
	if (!beginEvent(info, pos, end))
		return;

	uint32 delta;
	if (!readVLQ(pos, end, delta)) {
		endOfTrack(info, end);
		return;
	}
	info.delta = delta;

	byte status;
	if (!readStatus(pos, end, _position._runningStatus, status)) {
		endOfTrack(info, end, delta);
		return;
	}
	info.event = status;
	if (status < 0x80) {
		// No running status yet: the parser base stops playing here.
		_position._playPos = pos;
		return;
	}
	_position._runningStatus = status;

	bool complete;
	switch (status >> 4) {
		case 0xC:
		case 0xD:
			complete = readParams(info, pos, end, 1);
			info.length = 0;
			break;
		case 0xF:
			complete = parseSystemEvent(info, pos, end, "MidiParser_SMF");
			break;
		default:
			complete = readParams(info, pos, end, 2);
			info.length = 0;
			break;
	}
	if (!complete) {
		endOfTrack(info, end, delta);
		return;
	}
	if (info.command() == 0x9 && info.basic.param2 == 0)
		info.event = 0x80 | info.channel(); // a note-on of velocity 0 is a note-off

	_position._playPos = pos;
}

bool MidiParser_SMF::loadMusic(byte *data, uint32 size) {
	unloadMusic();
	if (!data)
		size = 0;

	uint32 off = 0;
	if (size >= 4 && !memcmp(data, "RIFF", 4))
		off = MIN<uint32>(8, size);
	Layout layout;
	if (!readHeader(data + off, size - off, layout, off))
		return false;
	if (layout.numTracks > kMaxTracks) {
		warning("Can only handle %d tracks but was handed %d", (int)kMaxTracks, layout.numTracks);
		return false;
	}
	if (!findTracks(data, size, off, layout))
		return false;

	free(_buffer);
	_buffer = 0;
	if (layout.gmf) {
		if (!copyGmfTrack())
			return false;
	} else if (layout.format == 1) {
		if (!mergeFormat1(size, layout.numTracks))
			return false;
		layout.numTracks = 1;
	}

	_numTracks = (byte)layout.numTracks;
	resetTracking();
	setTempo(500000);
	setTrack(0);
	return true;
}

bool MidiParser_SMF::readHeader(const byte *header, uint32 headerLeft, Layout &layout, uint32 &off) {
	if (headerLeft >= 4 && !memcmp(header, "MThd", 4)) {
		if (headerLeft < 8) {
			warning("MidiParser_SMF: the MIDI header is cut off after %u bytes", headerLeft);
			return false;
		}
		MThdChunk mthd;
		memset(&mthd, 0, sizeof(mthd));
		memcpy(&mthd, header, MIN<uint32>(headerLeft, sizeof(mthd)));
		if (mthd.length != 6) {
			warning("MThd length 6 expected but found %d", (int)(uint32)mthd.length);
			return false;
		}
		if (headerLeft < sizeof(mthd)) {
			warning("MidiParser_SMF: the MIDI header is cut off after %u bytes", headerLeft);
			return false;
		}
		// Only the low bytes of the format and the track count are read.
		layout.numTracks = (byte)mthd.numTracks;
		layout.format = (byte)mthd.format;
		if (layout.format > 2) {
			warning("No support for a Type %d MIDI with %d tracks", layout.format, layout.numTracks);
			return false;
		}
		_ppqn = mthd.division;
		off += sizeof(mthd);
		return true;
	}
	if (headerLeft >= 4 && header[0] == 0x47 && header[1] == 0x4D && header[2] == 0x46 && header[3] == 0x01) {
		layout.gmf = true;
		layout.format = 0;
		layout.numTracks = 1;
		_ppqn = 192;
		off += MIN<uint32>(7, headerLeft);
		return true;
	}
	if (headerLeft < 4)
		warning("Expected MThd or GMD header but found only %u bytes instead", headerLeft);
	else
		warning("Expected MThd or GMD header but found '%c%c%c%c' instead", header[0], header[1], header[2],
		        header[3]);
	return false;
}

bool MidiParser_SMF::findTracks(byte *data, uint32 size, uint32 off, const Layout &layout) {
	// Each track ends at its chunk's end or at the end of the data, whichever is first.
	for (int i = 0; i < layout.numTracks; ++i) {
		if (layout.gmf) {
			_tracks[i] = data + off;
			_trackEnds[i] = data + size;
			continue;
		}
		if (size - off < sizeof(TrackChunkHeader)) {
			warning("MidiParser_SMF: the data ends before track %d of %d", i, layout.numTracks);
			return false;
		}
		byte *chunk = data + off;
		TrackChunkHeader header;
		memcpy(&header, chunk, sizeof(header));
		if (memcmp(header.id, "MTrk", 4)) {
			warning("Position: %p ('%c')", (void *)chunk, chunk[0]);
			warning("Hit invalid block '%c%c%c%c' while scanning for track locations", chunk[0], chunk[1],
			        chunk[2], chunk[3]);
			return false;
		}
		const uint32 length = MIN<uint32>(header.length, size - off - sizeof(header));
		_tracks[i] = chunk + sizeof(header);
		_trackEnds[i] = chunk + sizeof(header) + length;
		off += sizeof(header) + length;
	}
	return true;
}

bool MidiParser_SMF::copyGmfTrack() {
	// The track is played from a copy that ends in an end-of-track event, so the caller's buffer is
	// never written.
	const uint32 length = (uint32)(_trackEnds[0] - _tracks[0]);
	_buffer = (byte *)malloc(length + sizeof(kGmfTrackEnd));
	if (!_buffer) {
		warning("MidiParser_SMF: no memory for a GMF track of %u bytes", length);
		clearTracks();
		return false;
	}
	memcpy(_buffer, _tracks[0], length);
	memcpy(_buffer + length, kGmfTrackEnd, sizeof(kGmfTrackEnd));
	_tracks[0] = _buffer;
	_trackEnds[0] = _buffer + length + sizeof(kGmfTrackEnd);
	return true;
}

bool MidiParser_SMF::mergeFormat1(uint32 size, int numTracks) {
	// The merged track never takes more than twice the bytes of the tracks it comes from.
	const uint64 capacity = (uint64)size * 2 + 16;
	if (capacity <= 0x7FFFFFFF)
		_buffer = (byte *)malloc((size_t)capacity);
	if (!_buffer) {
		warning("MidiParser_SMF: no memory to merge %d tracks of %u bytes", numTracks, size);
		clearTracks();
		return false;
	}
	_numTracks = (byte)numTracks;
	byte *const mergedEnd = mergeTracks((uint32)capacity);
	clearTracks();
	_tracks[0] = _buffer;
	_trackEnds[0] = mergedEnd;
	return true;
}

byte *MidiParser_SMF::mergeTracks(uint32 capacity) {
	MergeSource src[kMaxTracks];
	const int count = _numTracks;
	for (int i = 0; i < count; ++i) {
		src[i].pos = _tracks[i];
		src[i].end = _trackEnds[i];
		src[i].runningStatus = 0;
		if (!readVLQ(src[i].pos, src[i].end, src[i].timer))
			src[i].pos = 0;
	}

	byte *out = _buffer;
	byte *const outEnd = _buffer + capacity - 1; // room for the closing 0 byte
	int activeTracks = count;

	while (activeTracks > 0) {
		const int best = earliestSource(src, count);
		if (best < 0) {
			warning("Premature end of tracks");
			break;
		}
		MergeSource &track = src[best];
		const uint32 delta = track.timer;

		byte *pos = track.pos;
		byte status;
		if (!readStatus(pos, track.end, track.runningStatus, status)) {
			// The data ends here: nothing more comes from this track.
			track.pos = 0;
			continue;
		}
		track.runningStatus = status;

		uint32 length = 0;
		bool dropped = false;
		if (status < 0x80) {
			warning("Bad MIDI command %02X", status);
			track.pos = 0;
		} else if (!measureEvent(track, status, pos, length)) {
			track.pos = 0;
			continue;
		} else if (status == 0xFF && pos[0] == 0x2F) {
			// Only the last end of track is written.
			if (activeTracks > 1) {
				dropped = true;
				track.pos = 0;
			}
			--activeTracks;
		}

		if (!dropped) {
			for (int i = 0; i < count; ++i) {
				if (i != best && src[i].pos)
					src[i].timer -= delta;
			}
		}
		if (!track.pos)
			continue;

		track.timer = 0;
		if (!writeEvent(delta, status, pos, length, out, outEnd)) {
			warning("MidiParser_SMF: merged track too long");
			break;
		}
		track.pos = pos + length - 1;
		if (activeTracks > 0) {
			uint32 next;
			if (readVLQ(track.pos, track.end, next))
				track.timer += next;
			else
				track.pos = 0;
		}
	}

	*out++ = 0;
	return out;
}

int MidiParser_SMF::earliestSource(const MergeSource *src, int count) {
	int best = -1;
	for (int i = 0; i < count; ++i) {
		if (src[i].pos && (best < 0 || src[i].timer < src[best].timer))
			best = i;
	}
	return best;
}

bool MidiParser_SMF::measureEvent(const MergeSource &track, byte status, byte *pos, uint32 &length) {
	length = status < 0xF0 ? kCommandLengths[(status >> 4) - 8] : kSystemLengths[status & 0x0F];
	if (status == 0xF0 || status == 0xFF) {
		byte *p = pos;
		uint32 dataLength;
		if (status == 0xFF && p < track.end)
			++p; // meta type
		if (p == pos && status == 0xFF)
			return false;
		if (!readVLQ(p, track.end, dataLength) || (uint32)(track.end - p) < dataLength)
			return false;
		length = (uint32)(p - pos) + 1 + dataLength;
	}
	return (uint32)(track.end - pos) >= length - 1;
}

bool MidiParser_SMF::writeEvent(uint32 delta, byte status, const byte *pos, uint32 length, byte *&out,
                                const byte *outEnd) {
	byte vlq[5];
	const int vlqLength = encodeVLQ(delta, vlq);
	if ((uint32)(outEnd - out) < vlqLength + length)
		return false;
	memcpy(out, vlq, vlqLength);
	out += vlqLength;
	*out++ = status;
	memcpy(out, pos, length - 1);
	out += length - 1;
	return true;
}
