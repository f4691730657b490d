// The OPL FM synthesizer chip as emulators implement it (OPL::OPL), the table of available emulators
// and the rules that pick one for a requested chip kind (OPL::Config), and free functions that
// forward to a chip object.
#ifndef AUDIO_SYNTH_OPL_H
#define AUDIO_SYNTH_OPL_H

#include "core/str.h"
#include "core/types.h"

namespace OPL {

class OPL;

class Config {
public:
	// The requested chip kind.
	enum OplType : int {
		kOpl2 = 0,     // one YM3812
		kDualOpl2 = 1, // two YM3812 chips
		kOpl3 = 2      // one YMF262
	};

	// Chip kinds an emulator supports (EmulatorEntry::flags).
	enum { kFlagOpl2 = 1 << 0, kFlagDualOpl2 = 1 << 1, kFlagOpl3 = 1 << 2 };

	// Emulator ids: 0 chooses automatically, -1 is an invalid id or no emulator.
	typedef int8 DriverId;

	// One row of the emulator table; the table ends with a row whose name is null.
	struct EmulatorEntry {
		const char *name;        // value stored under "opl_driver"
		const char *description; // text shown to the user
		DriverId id;             // the row of id n is row n
		uint32 flags;            // supported chip kinds
	};

	// The emulator table, starting with "auto".
	static const EmulatorEntry *getAvailable() { return _drivers; }
	// The id of the row named name ignoring case; -1 when none is (also for an empty name).
	static DriverId parse(const Common::String &name);
	// The emulator for the chip kind: the configured "opl_driver" when it supports the kind (with a
	// warning and -1 when it does not), otherwise the first emulator that does; -1 when none.
	static DriverId detect(OplType type);

	// A new, uninitialised emulator for the id and chip kind, owned by the caller; null (with a
	// warning) when none can be made. Id 0 chooses through detect, -1 warns and falls back to it.
	static OPL *create(DriverId driver, OplType type);
	// The same with the automatic choice.
	static OPL *create(OplType type) { return create(0, type); }

private:
	static const EmulatorEntry _drivers[];
};

// An OPL chip. Owners serialise every call to one object.
class OPL {
public:
	OPL() { _hasInstance = true; }
	virtual ~OPL() { _hasInstance = false; }

	// (Re)creates the chip for an output rate in Hz; false when no chip was made.
	virtual bool init(int rate) = 0;
	// Back to the power-on state.
	virtual void reset() = 0;
	// An I/O port write: an even port selects the register, an odd port writes the selected register
	// (for two chips or an OPL3 the port also selects the chip or register bank).
	virtual void write(int a, int v) = 0;
	// An I/O port read; an even port returns the status byte (timer flags).
	virtual byte read(int a) = 0;
	// Writes one register directly.
	virtual void writeReg(int r, int v) = 0;
	// Renders length signed 16-bit values; a stereo chip writes length/2 left/right pairs.
	virtual void readBuffer(int16 *buffer, int length) = 0;
	// Whether readBuffer produces interleaved stereo.
	virtual bool isStereo() const = 0;

	// True from the construction of a chip until the destruction of one; read by engine plug-ins.
	static bool _hasInstance;
};

} // End of namespace OPL

// Forwarders to the chip object; only OPLDestroy accepts a null chip.
void OPLDestroy(OPL::OPL *opl);
void OPLResetChip(OPL::OPL *opl);
void OPLWrite(OPL::OPL *opl, int a, int v);
byte OPLRead(OPL::OPL *opl, int a);
void OPLWriteReg(OPL::OPL *opl, int r, int v);
void YM3812UpdateOne(OPL::OPL *opl, int16 *buffer, int length);

// An initialised single OPL2 at the rate from the configured or automatically chosen emulator, owned
// by the caller; null when none can be made.
OPL::OPL *makeAdLibOPL(int rate);

#endif
