// Test doubles for stream code: a seekable source over a byte vector that can deliver short reads and
// fail on demand, and records every read request and seek made on it; and memory streams over copies.
#ifndef TEST_SUPPORT_TEST_STREAMS_H
#define TEST_SUPPORT_TEST_STREAMS_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <utility>
#include <vector>

#include "core/memstream.h"
#include "core/stream.h"

namespace TestSupport {

class ScriptedReadStream : public Common::SeekableReadStream {
public:
	// maxPerRead caps what one read delivers even when more data is left (a pipe-like source); such a
	// capped read does not set eos.
	explicit ScriptedReadStream(std::vector<uint8_t> data, uint32_t maxPerRead = UINT32_MAX)
	    : _data(std::move(data)), _maxPerRead(maxPerRead) {}

	bool err() const override { return _err; }
	void clearErr() override {
		_err = false;
		_eos = false;
		++clearErrCalls;
	}
	bool eos() const override { return _eos; }

	uint32 read(void *dataPtr, uint32 dataSize) override {
		readRequests.push_back(dataSize);
		if (_failReads) {
			_err = true;
			return 0;
		}
		const uint32_t left = (uint32_t)_data.size() - _pos;
		uint32_t n = dataSize < _maxPerRead ? dataSize : _maxPerRead;
		if (n > left) {
			n = left;
			_eos = true;
		}
		for (uint32_t i = 0; i < n; ++i)
			((uint8_t *)dataPtr)[i] = _data[_pos + i];
		_pos += n;
		return n;
	}

	int32 pos() const override { return (int32)_pos; }
	int32 size() const override { return (int32)_data.size(); }

	bool seek(int32 offset, int whence) override {
		seeks.push_back(std::make_pair(offset, whence));
		int64_t target = offset;
		if (whence == SEEK_CUR)
			target += _pos;
		else if (whence == SEEK_END)
			target += (int64_t)_data.size();
		else if (whence != SEEK_SET)
			return false;
		if (_refuseSeeks || target < 0 || target > (int64_t)_data.size())
			return false;
		_pos = (uint32_t)target;
		_eos = false;
		return true;
	}

	// From now on every read fails with err() set.
	void failReads(bool fail) { _failReads = fail; }
	// From now on every seek is refused.
	void refuseSeeks(bool refuse) { _refuseSeeks = refuse; }

	std::vector<uint32_t> readRequests;
	std::vector<std::pair<int32_t, int>> seeks;
	int clearErrCalls = 0;
	bool *deletedFlag = nullptr; // set to true by the destructor when given

	~ScriptedReadStream() override {
		if (deletedFlag)
			*deletedFlag = true;
	}

private:
	std::vector<uint8_t> _data;
	uint32_t _maxPerRead;
	uint32_t _pos = 0;
	bool _eos = false;
	bool _err = false;
	bool _failReads = false;
	bool _refuseSeeks = false;
};

// A memory stream over a copy of the bytes (a vector or a string) that owns the copy, as a file read into
// memory is handed over; positioned at offset.
template <typename Buffer> Common::MemoryReadStream *memoryStream(const Buffer &bytes, uint32_t offset = 0) {
	byte *copy = (byte *)malloc(bytes.empty() ? 1 : bytes.size());
	if (!bytes.empty())
		memcpy(copy, bytes.data(), bytes.size());
	Common::MemoryReadStream *s =
	    new Common::MemoryReadStream(copy, (uint32)bytes.size(), DisposeAfterUse::YES);
	s->seek((int32)offset, SEEK_SET);
	return s;
}

// Bytes 0, 1, 2, ... (mod 256) of the given length.
inline std::vector<uint8_t> countingBytes(size_t length) {
	std::vector<uint8_t> v(length);
	for (size_t i = 0; i < length; ++i)
		v[i] = (uint8_t)i;
	return v;
}

} // namespace TestSupport

#endif
