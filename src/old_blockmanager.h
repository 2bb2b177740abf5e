// Signals of very old saved games, which kept them in a list of signal blocks instead of on the map.
#pragma once

#include "dataobj/ribi.h"
#include "velobj.h"

class karte_t;
class loadsave_t;

/// One signal of an old block, held between reading the block list and the conversion. Never stands in an object
/// list and cannot be saved.
class oldsignal_t : public obj_t {
public:
	oldsignal_t(loadsave_t *file, obj_t::typ type);

	typ get_typ() const override { return type; }
	image_id get_image() const override { return IMG_EMPTY; }
	/// Reads only: writing ends the program.
	void rdwr(loadsave_t *file) override;

	uint8 get_state() const { return state; }
	bool is_blockend() const { return blockend != 0; }
	ribi_t::ribi get_dir() const { return dir; }

private:
	uint8 state = 0;
	uint8 blockend = 0;
	ribi_t::ribi dir = ribi_t::none;
	obj_t::typ type;
};

/// Reads the old block list while a game up to 88999 loads and turns each pair of old signals into one signal.
class old_blockmanager_t {
public:
	/// Empties the list; reads the block section of files up to 88999.
	static void rdwr(karte_t *welt, loadsave_t *file);
	/// Puts a signal on the way for every pair read, and reports those that cannot be restored.
	static void finish_rd(karte_t *welt);

	/// The signals read and not yet converted.
	static uint32 get_count();

private:
	static void rdwr_block(karte_t *welt, loadsave_t *file);
};
