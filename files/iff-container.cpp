// The IFF FORM walker.
#include "files/iff-container.h"

#include <string.h>

#include "core/endian-fields.h"
#include "core/substream.h"
#include "core/textconsole.h"

namespace Common {

namespace {

const uint32 kIdForm = 0x464F524D; // "FORM"

// The header in front of every chunk, the form's own included.
struct ChunkHeader {
	BE32 id;
	BE32 size; // data bytes, without the pad byte
};
static_assert(sizeof(ChunkHeader) == 8, "IFF chunk header size");

// Chunk bytes nobody asked for are skipped in pieces of this size.
const uint32 kSkipBlock = 256;

} // namespace

void IFFParser::IFFChunkNav::setInputStream(ReadStream *input) {
	_input = input;
	_size = 0;
	_bytesRead = 0;
}

void IFFParser::IFFChunkNav::readHeader() {
	ChunkHeader header;
	memset(&header, 0, sizeof(header));
	if (_input)
		_input->read(&header, sizeof(header));
	_id = header.id;
	_size = header.size;
	_bytesRead = 0;
}

bool IFFParser::IFFChunkNav::incBytesRead(uint32 count) {
	if (count > _size - _bytesRead) {
		_bytesRead = _size;
		return false;
	}
	_bytesRead += count;
	return true;
}

void IFFParser::IFFChunkNav::feed() {
	// The pad byte belongs to the chunk. A size of 2^32 - 1 cannot grow; no form can hold it anyway.
	if ((_size & 1) && _size != 0xFFFFFFFF)
		++_size;
	byte buf[kSkipBlock];
	while (!hasReadAll()) {
		const uint32 left = _size - _bytesRead;
		read(buf, left < kSkipBlock ? left : kSkipBlock);
		// A declared size may be far beyond what the input holds: stop where the input does.
		if (eos() || err())
			break;
	}
}

void IFFParser::IFFChunkNav::clearErr() {
	if (_input)
		_input->clearErr();
}

uint32 IFFParser::IFFChunkNav::read(void *dataPtr, uint32 dataSize) {
	const uint32 left = _size - _bytesRead;
	if (!incBytesRead(dataSize))
		dataSize = left;
	if (!_input || dataSize == 0)
		return 0;
	return _input->read(dataPtr, dataSize);
}

IFFParser::IFFParser(ReadStream *stream, bool disposeStream)
    : _formSize(0), _formType(0),
      _stream(stream, disposeStream ? DisposeAfterUse::YES : DisposeAfterUse::NO) {
	String failure;
	if (!setInputStream(stream, failure))
		error("%s", failure.c_str());
}

IFFParser::IFFParser(ReadStream *stream, bool disposeStream, String &failure)
    : _formSize(0), _formType(0),
      _stream(stream, disposeStream ? DisposeAfterUse::YES : DisposeAfterUse::NO) {
	setInputStream(stream, failure);
}

bool IFFParser::setInputStream(ReadStream *stream, String &failure) {
	_formChunk.setInputStream(stream);
	_chunk.setInputStream(stream);

	_formChunk.readHeader();
	if (_formChunk._id != kIdForm)
		failure = "IFFParser input is not a FORM type IFF file";
	else if (_formChunk._size < 4) // the form type itself counts against the size
		failure = "Chunk overread";
	else {
		_formSize = _formChunk._size;
		_formType = _formChunk.readUint32BE();
		return true;
	}
	// An empty form: the walk finds nothing.
	_formChunk.setInputStream(stream);
	_formSize = 0;
	_formType = 0;
	return false;
}

void IFFParser::parse(IFFCallback &callback) {
	String failure;
	if (!parse(callback, failure))
		error("%s", failure.c_str());
}

bool IFFParser::parse(IFFCallback &callback, String &failure) {
	if (!callback.isValid())
		return true;

	byte buf[kSkipBlock];
	for (;;) {
		// What the previous chunk still holds, and its pad byte, belong to the form.
		_chunk.feed();
		const uint32 consumed = _chunk._size;
		// Counted once: a walk started again after this one ended does not count the chunk again.
		_chunk._size = _chunk._bytesRead = 0;
		if (!_formChunk.incBytesRead(consumed))
			break;
		if (_formChunk.hasReadAll())
			return true;
		// A form that claims more than the input holds ends with the input.
		if (_formChunk.eos() || _formChunk.err())
			return true;

		if (!_formChunk.incBytesRead(sizeof(ChunkHeader)))
			break;
		_chunk.readHeader();
		if (_chunk.eos() || _chunk.err())
			return true; // the header itself is cut short: there is no chunk to show

		SubReadStream window(&_chunk, _chunk._size, DisposeAfterUse::NO);
		IFFChunk chunk(_chunk._id, _chunk._size, &window);
		const bool stop = callback(chunk);

		// Whatever the callback left of the data is skipped; the window ends at the chunk's end.
		while (!window.eos() && !window.err()) {
			if (window.read(buf, kSkipBlock) == 0)
				break;
		}

		if (stop)
			return true;
	}
	failure = "Chunk overread";
	return false;
}

} // End of namespace Common
