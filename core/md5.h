// MD5 checksums of byte streams, as the game detection tables hold them: of a whole stream or of its
// first N bytes.
#ifndef CORE_MD5_H
#define CORE_MD5_H

#include "core/stream.h"
#include "core/types.h"

namespace Common {

// Writes into digest the MD5 of the stream from its current position: of everything up to its end
// when length is 0, else of at most its first length bytes. The stream is read in pieces of at most
// 1000 bytes and never sought; a read failure ends the input. Always true.
bool md5_file(ReadStream &stream, uint8 digest[16], uint32 length = 0);

// As md5_file, writing the digest into md5str as 32 lower-case hexadecimal digits and a NUL (the
// buffer holds at least 33 bytes). False only when md5_file fails.
bool md5_file_string(ReadStream &stream, char md5str[32 + 1], uint32 length = 0);

} // End of namespace Common

#endif
