// The walker of IFF "FORM" containers (ILBM/PBM pictures, 8SVX sounds, game data): it hands every chunk
// of one FORM to a callback through a stream limited to that chunk's data, and counts every byte against
// the declared sizes so that no chunk is read past its length.
#ifndef FILES_IFF_CONTAINER_H
#define FILES_IFF_CONTAINER_H

#include "core/func.h"
#include "core/str.h"
#include "core/stream.h"
#include "core/types.h"

namespace Common {

// One chunk as the callback sees it. The stream delivers exactly the chunk's data (no pad byte) and is
// valid only during the callback.
struct IFFChunk {
	uint32 id;   // four-character id, first character in the top byte
	uint32 size; // data length from the chunk header, without the pad byte
	ReadStream *stream;

	IFFChunk(uint32 i, uint32 s, ReadStream *str) : id(i), size(s), stream(str) {}
};

// The callback of a walk: true stops it after this chunk.
typedef Functor1<IFFChunk &, bool> IFFCallback;

// Walks the chunks of one FORM, once. Layout (big-endian):
//   0  4  "FORM"
//   4  4  form size: the bytes after this field that belong to the form
//   8  4  form type
//   12    chunks: id (4), data length n (4), n bytes, a pad byte when n is odd
// Containers nested in the form ("FORM", "LIST", "CAT ") reach the callback as ordinary chunks.
class IFFParser {
public:
	// A stream that counts what is read through it against a declared size.
	class IFFChunkNav : public ReadStream {
	public:
		IFFChunkNav() : _input(nullptr), _bytesRead(0), _id(0), _size(0) {}

		// Reads from input from now on; size and bytes read become 0.
		void setInputStream(ReadStream *input);
		// Reads the id and the size straight from the input (not counted here); bytes read become 0.
		void readHeader();
		// True when everything the size declares has been counted.
		bool hasReadAll() const { return _bytesRead == _size; }
		// Counts count bytes; false when that passes the size (the parser's "Chunk overread"): the
		// count then stops at the size.
		bool incBytesRead(uint32 count);
		// Adds the pad byte to an odd size and reads what is left of it; stops early when the input
		// ends or fails.
		void feed();

		// The input's flags; without an input: no error, at its end.
		bool err() const override { return _input && _input->err(); }
		void clearErr() override;
		bool eos() const override { return !_input || _input->eos(); }
		// Counts the request and reads it from the input; a request beyond the size is cut to what is
		// left of it. Returns what the input delivered.
		uint32 read(void *dataPtr, uint32 dataSize) override;

	private:
		friend class IFFParser;

		ReadStream *_input;
		uint32 _bytesRead;
		uint32 _id;
		uint32 _size;
	};

	// Reads the form header and form type from the stream, which must stand at "FORM". Input that is
	// not a FORM is fatal: "IFFParser input is not a FORM type IFF file" (and a form size too small for
	// the form type: "Chunk overread"). With disposeStream the parser deletes the stream.
	IFFParser(ReadStream *stream, bool disposeStream = false);
	// As above, but those faults are not fatal: the message goes to failure (left alone otherwise)
	// and the walk finds no chunk. For tools that check files (the fuzz targets) and must
	// survive broken ones.
	IFFParser(ReadStream *stream, bool disposeStream, String &failure);
	~IFFParser();

	IFFParser(const IFFParser &) = delete;
	IFFParser &operator=(const IFFParser &) = delete;

	// Calls the callback for each chunk in order until it returns true or the form is used up. A chunk
	// running past its form (a form size too small for its chunks) is fatal: "Chunk overread". The end
	// of the input ends the walk, without a call for a chunk header that is cut short. Nothing happens
	// for an invalid callback.
	void parse(IFFCallback &callback);
	// As parse, but a chunk running past its form is not fatal: false, with the message in failure,
	// and the walk stops there. True when the walk ended soundly.
	bool parse(IFFCallback &callback, String &failure);

private:
	IFFChunkNav _formChunk;
	IFFChunkNav _chunk;
	uint32 _formSize;
	uint32 _formType;
	ReadStream *_stream;
	bool _disposeStream;

	// Binds both navigators to the stream and reads the form header; false, with the message in
	// failure, when the input is not a usable FORM (the walk then finds nothing).
	bool setInputStream(ReadStream *stream, String &failure);
};

} // End of namespace Common

#endif
