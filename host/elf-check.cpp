// The ELF header and program header checks of plug-in files.
#include "host/elf-check.h"

#include "core/endian.h"

#include <string.h>

namespace {

// e_ident bytes and the values this program needs.
//   0  4  0x7F 'E' 'L' 'F'
//   4  1  class: 1 = 32-bit, 2 = 64-bit
//   5  1  data encoding: 1 = little-endian, 2 = big-endian
const byte kElfMagic[4] = {0x7F, 'E', 'L', 'F'};
const byte kClass32 = 1, kClass64 = 2;
const byte kDataLittle = 1, kDataBig = 2;
const uint16 kTypeDyn = 3;     // ET_DYN
const uint32 kSegmentLoad = 1; // PT_LOAD

const byte kOwnClass = sizeof(void *) == 8 ? kClass64 : kClass32;
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
const byte kOwnData = kDataBig;
#else
const byte kOwnData = kDataLittle;
#endif

// The e_machine value of this build.
#if defined(__x86_64__)
const uint16 kOwnMachine = 62; // EM_X86_64
#elif defined(__i386__)
const uint16 kOwnMachine = 3; // EM_386
#elif defined(__aarch64__)
const uint16 kOwnMachine = 183; // EM_AARCH64
#elif defined(__arm__)
const uint16 kOwnMachine = 40; // EM_ARM
#elif defined(__riscv)
const uint16 kOwnMachine = 243; // EM_RISCV
#elif defined(__powerpc64__)
const uint16 kOwnMachine = 21; // EM_PPC64
#else
#error "the ELF machine of this architecture is not known"
#endif

// Where the fields lie in the two classes of file.
struct Layout {
	uint32 headerSize;       // e_ehsize of a whole header
	uint32 phoff, phoffSize; // e_phoff
	uint32 phentsize;        // e_phentsize (16 bits)
	uint32 phnum;            // e_phnum (16 bits)
	uint32 entrySize;        // size of one program header
	uint32 pOffset, pFilesz; // p_offset and p_filesz in a program header; both phoffSize wide
};
const Layout kLayout32 = {52, 28, 4, 42, 44, 32, 4, 16};
const Layout kLayout64 = {64, 32, 8, 54, 56, 56, 8, 32};

// A field of the file's byte order (the check has already found it to be ours).
uint64 field(const byte *p, uint32 size) {
	if (kOwnData == kDataBig)
		return size == 2 ? READ_BE_UINT16(p) : size == 4 ? READ_BE_UINT32(p) : READ_BE_UINT64(p);
	return size == 2 ? READ_LE_UINT16(p) : size == 4 ? READ_LE_UINT32(p) : READ_LE_UINT64(p);
}

bool readAt(Common::SeekableReadStream &file, uint64 pos, byte *buf, uint32 n) {
	if (pos > (uint64)file.size() || !file.seek((int32)pos, SEEK_SET))
		return false;
	return file.read(buf, n) == n && !file.err();
}

} // End of anonymous namespace

bool isLoadableSharedObject(Common::SeekableReadStream &file, Common::String &reason) {
	const uint64 fileSize = file.size() < 0 ? 0 : (uint64)file.size();
	byte h[64];
	if (!readAt(file, 0, h, 16) || memcmp(h, kElfMagic, sizeof(kElfMagic)) != 0) {
		reason = "not an ELF file";
		return false;
	}
	if (h[4] != kOwnClass) {
		reason = Common::String::printf("a %s ELF file, this program is %s",
		                                h[4] == kClass32   ? "32-bit"
		                                : h[4] == kClass64 ? "64-bit"
		                                                   : "broken",
		                                kOwnClass == kClass64 ? "64-bit" : "32-bit");
		return false;
	}
	if (h[5] != kOwnData) {
		reason = "an ELF file of the other byte order";
		return false;
	}
	const Layout &l = kOwnClass == kClass64 ? kLayout64 : kLayout32;
	if (!readAt(file, 0, h, l.headerSize)) {
		reason = "truncated: the ELF header is cut short";
		return false;
	}
	const uint32 type = (uint32)field(h + 16, 2);
	const uint32 machine = (uint32)field(h + 18, 2);
	if (machine != kOwnMachine) {
		reason = Common::String::printf("an ELF file for machine %u, this program runs on machine %u",
		                                machine, (uint32)kOwnMachine);
		return false;
	}
	if (type != kTypeDyn) {
		reason = "not a shared object";
		return false;
	}

	const uint64 phoff = field(h + l.phoff, l.phoffSize);
	const uint32 phentsize = (uint32)field(h + l.phentsize, 2);
	const uint32 phnum = (uint32)field(h + l.phnum, 2);
	if (phnum == 0 || phentsize < l.entrySize) {
		reason = "no usable program header table";
		return false;
	}
	if (phoff > fileSize || (uint64)phentsize * phnum > fileSize - phoff) {
		reason = "truncated: the program header table ends past the end of the file";
		return false;
	}
	for (uint32 i = 0; i < phnum; ++i) {
		byte ph[56];
		if (!readAt(file, phoff + (uint64)i * phentsize, ph, l.entrySize)) {
			reason = "truncated: a program header cannot be read";
			return false;
		}
		if (field(ph, 4) != kSegmentLoad)
			continue;
		const uint64 offset = field(ph + l.pOffset, l.phoffSize);
		const uint64 filesz = field(ph + l.pFilesz, l.phoffSize);
		if (offset > fileSize || filesz > fileSize - offset) {
			reason =
			    Common::String::printf("truncated: loadable segment %u ends past the end of the file", i);
			return false;
		}
	}
	return true;
}
