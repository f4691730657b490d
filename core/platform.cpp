/*
 * Maps platforms to and from their text names through one table. Parsing tries three legacy
 * numbers first and then the names in the table, while the getters go the other way, from id to
 * row. A failed search in either direction yields the closing row, whose fields thus serve as the
 * defaults.
 */
#include "core/platform.h"

#include "core/code-table.h"

namespace Common {

// No name occurs in two rows, so row order does not affect parsing; a new row must keep its names
// unique and stand before the closing row with the null codes.
const PlatformDescription g_platforms[] = {{"2gs", "2gs", "2gs", "Apple IIgs", kPlatformApple2GS},
                                           {"3do", "3do", "3do", "3DO", kPlatform3DO},
                                           {"acorn", "acorn", "acorn", "Acorn", kPlatformAcorn},
                                           {"amiga", "ami", "amiga", "Amiga", kPlatformAmiga},
                                           {"atari", "atari-st", "st", "Atari ST", kPlatformAtariST},
                                           {"c64", "c64", "c64", "Commodore 64", kPlatformC64},
                                           {"pc", "dos", "ibm", "DOS", kPlatformDOS},
                                           {"pc98", "pc98", "pc98", "PC-98", kPlatformPC98},
                                           {"wii", "wii", "wii", "Nintendo Wii", kPlatformWii},
                                           {"coco3", "coco3", "coco3", "CoCo3", kPlatformCoCo3},
                                           {"fmtowns", "towns", "fm", "FM-TOWNS", kPlatformFMTowns},
                                           {"linux", "linux", "linux", "Linux", kPlatformLinux},
                                           {"macintosh", "mac", "mac", "Macintosh", kPlatformMacintosh},
                                           {"pce", "pce", "pce", "PC-Engine", kPlatformPCEngine},
                                           {"nes", "nes", "nes", "NES", kPlatformNES},
                                           {"segacd", "segacd", "sega", "SegaCD", kPlatformSegaCD},
                                           {"windows", "win", "win", "Windows", kPlatformWindows},
                                           {"playstation", "psx", "psx", "Sony PlayStation", kPlatformPSX},
                                           {"cdi", "cdi", "cdi", "Phillips CD-i", kPlatformCDi},
                                           {nullptr, nullptr, nullptr, "Default", kPlatformUnknown}};

Platform parsePlatform(const String &str) {
	// Old configuration files stored these platforms by number.
	if (str == "1")
		return kPlatformAmiga;
	if (str == "2")
		return kPlatformAtariST;
	// These three numbers equal the enum values, but no others are understood: "4" matches no name
	// and gives kPlatformUnknown, not kPlatformFMTowns.
	if (str == "3")
		return kPlatformMacintosh;

	// Any of the three names selects the row, so "IBM" finds the "pc" row and gives kPlatformDOS.
	// The description is not compared.
	auto isNamed = [&str](const PlatformDescription &p) {
		return str.equalsIgnoreCase(p.code) || str.equalsIgnoreCase(p.code2) ||
		       str.equalsIgnoreCase(p.abbrev);
	};
	return findTableRow(g_platforms, isNamed).id;
}

const char *getPlatformCode(Platform id) {
	// Parsing and writing back normalises a name: "dos" parses to kPlatformDOS, whose code is
	// "pc".
	return findTableRowById(g_platforms, id).code;
}

const char *getPlatformAbbrev(Platform id) {
	return findTableRowById(g_platforms, id).abbrev;
}

const char *getPlatformDescription(Platform id) {
	// Unlike the code and abbreviation, this is text even for kPlatformUnknown.
	return findTableRowById(g_platforms, id).description;
}

} // End of namespace Common
