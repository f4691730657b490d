// The check a plug-in file passes before the dynamic loader maps it: a file cut short (an interrupted
// copy) or built for another machine would otherwise crash the loader (SIGBUS on the missing pages).
#ifndef HOST_ELF_CHECK_H
#define HOST_ELF_CHECK_H

#include "core/str.h"
#include "core/stream.h"

// True when the stream holds a whole ELF shared object of the machine this program runs on: ELF magic,
// the program's class (32/64-bit), byte order and machine, type ET_DYN, the program header table and
// the file data of every loadable segment inside the stream. Otherwise false, with what is wrong in
// reason.
bool isLoadableSharedObject(Common::SeekableReadStream &file, Common::String &reason);

#endif
