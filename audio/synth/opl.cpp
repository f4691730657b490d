// The OPL emulator table, the choice of an emulator for a chip kind, and the chip forwarders.
#include "audio/synth/opl.h"

#include "audio/synth/dosbox-opl.h"
#include "audio/synth/mame-opl.h"
#include "core/textconsole.h"
#include "files/config-manager.h"

namespace OPL {

// Picks an emulator for a requested chip kind and builds its object. A name from the configuration
// is looked up in a fixed table, checked against the kinds that row supports, and the resulting id
// selects the class to construct. The global functions at the end only forward to that object.
bool OPL::_hasInstance = false;

// The row of id n is row n.
const Config::EmulatorEntry Config::_drivers[] = {
    {"auto", "<default>", 0, kFlagOpl2 | kFlagDualOpl2 | kFlagOpl3},
    {"mame", "MAME OPL emulator", 1, kFlagOpl2},
    {"db", "DOSBox OPL emulator", 2, kFlagOpl2 | kFlagDualOpl2 | kFlagOpl3},
    {nullptr, nullptr, 0, 0}};

Config::DriverId Config::parse(const Common::String &name) {
	for (int i = 0; _drivers[i].name; ++i) {
		if (name.equalsIgnoreCase(_drivers[i].name))
			return _drivers[i].id;
	}
	return -1;
}

// An unknown kind leaves flags at 0, which matches no row, so the result is -1.
Config::DriverId Config::detect(OplType type) {
	uint32 flags = 0;
	switch (type) {
		case kOpl2:
			flags = kFlagOpl2;
			break;
		case kDualOpl2:
			flags = kFlagDualOpl2;
			break;
		case kOpl3:
			flags = kFlagOpl3;
			break;
		default:
			break;
	}

	DriverId drv = parse(Common::ConfigManager::instance().get("opl_driver"));

	// A name not in the table, or "auto": the first emulator that supports the kind.
	if (drv == -1 || drv == 0) {
		// Starts past "auto", which claims every kind but is no emulator. Table order is the
		// preference: a single OPL2 gets id 1, dual OPL2 and OPL3 get id 2.
		for (int i = 1; _drivers[i].name; ++i) {
			if (_drivers[i].flags & flags)
				return _drivers[i].id;
		}
		return -1;
	}

	// Indexes by id, which works only while row order and ids agree.
	if (_drivers[drv].flags & flags)
		return drv;

	warning("Your selected OPL driver \"%s\" does not support type %d emulation, which is requested by your "
	        "game.",
	        _drivers[drv].description, (int)type);
	return -1;
}

OPL *Config::create(DriverId drv, OplType type) {
	if (drv == -1) {
		warning("Invalid OPL driver selected, trying to detect a fallback emulator");
		drv = 0;
	}

	if (drv == 0) {
		drv = detect(type);
		if (drv == -1) {
			warning("No OPL emulator available for type %d", (int)type);
			return nullptr;
		}
	}

	switch (drv) {
		case 1:
			// An explicit id skips detect, so the kind has to be checked here too.
			if (type != kOpl2) {
				warning("MAME OPL emulator only supports OPL2 emulation.");
				return nullptr;
			}
			return new MAME::OPL();
		case 2:
			return new DOSBox::OPL(type);
		default:
			warning("Unsupported OPL emulator %d", (int)drv);
			return nullptr;
	}
}

} // End of namespace OPL

void OPLDestroy(OPL::OPL *opl) {
	delete opl;
}

void OPLResetChip(OPL::OPL *opl) {
	opl->reset();
}

void OPLWrite(OPL::OPL *opl, int a, int v) {
	opl->write(a, v);
}

byte OPLRead(OPL::OPL *opl, int a) {
	return opl->read(a);
}

void OPLWriteReg(OPL::OPL *opl, int r, int v) {
	opl->writeReg(r, v);
}

void YM3812UpdateOne(OPL::OPL *opl, int16 *buffer, int length) {
	opl->readBuffer(buffer, length);
}

// An emulator that fails to initialise is deleted here, so the caller gets either a usable chip or
// null.
OPL::OPL *makeAdLibOPL(int rate) {
	OPL::OPL *opl = OPL::Config::create(OPL::Config::kOpl2);
	if (!opl)
		return nullptr;
	if (opl->init(rate))
		return opl;
	delete opl;
	return nullptr;
}
