// The platforms games were made for, as detection tables, game descriptors, the command line and the
// "platform" key of the configuration name them: codes, abbreviations and descriptions.
#ifndef CORE_PLATFORM_H
#define CORE_PLATFORM_H

#include "core/str.h"

namespace Common {

// The values are fixed: plug-ins and configuration files carry them.
enum Platform : int {
	kPlatformDOS = 0,
	kPlatformAmiga = 1,
	kPlatformAtariST = 2,
	kPlatformMacintosh = 3,
	kPlatformFMTowns = 4,
	kPlatformWindows = 5,
	kPlatformNES = 6,
	kPlatformC64 = 7,
	kPlatformCoCo3 = 8,
	kPlatformLinux = 9,
	kPlatformAcorn = 10,
	kPlatformSegaCD = 11,
	kPlatform3DO = 12,
	kPlatformPCEngine = 13,
	kPlatformApple2GS = 14,
	kPlatformPC98 = 15,
	kPlatformWii = 16,
	kPlatformPSX = 17,
	kPlatformCDi = 18,

	kPlatformUnknown = -1 // not given, or not in the table
};

struct PlatformDescription {
	const char *code;   // written to the configuration
	const char *code2;  // also understood when parsing
	const char *abbrev; // short form, also understood when parsing
	const char *description;
	Platform id;
};

// One row per platform, ended by a row with null codes, the description "Default" and the id
// kPlatformUnknown.
extern const PlatformDescription g_platforms[];

// The platform named by any of its three codes, ignoring case, or by the numbers "1", "2" and "3" of
// old configuration files; kPlatformUnknown for the empty text or an unknown name.
Platform parsePlatform(const String &str);
// The first code of the platform; null when it has no row.
const char *getPlatformCode(Platform id);
// The abbreviation of the platform; null when it has no row.
const char *getPlatformAbbrev(Platform id);
// The description of the platform; "Default" when it has no row.
const char *getPlatformDescription(Platform id);

} // End of namespace Common

#endif
