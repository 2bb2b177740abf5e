#pragma once

#include <cstddef>

#include "dataobj/koord.h"
#include "display/velimg.h"
#include "tpl/slist_tpl.h"
#include "veltypes.h"

class karte_t;
class loadsave_t;

/// The world's news store. Each message kind can go to the ticker, to a window, to a window that closes by itself,
/// or be ignored; the four masks hold one bit per kind.
class message_t {
public:
	enum msg_typ : uint16 {
		general = 0,
		ai = 1,
		city = 2,
		problems = 3,
		industry = 4,
		chat = 5,
		new_vehicle = 6,
		full = 7,
		warnings = 8,
		traffic_jams = 9,
		scenario = 10,
		MAX_MESSAGE_TYPE,
		EXPAND_MESSAGE = 0x4000,
		/// A local message, which a server does not save.
		local_flag = 0x8000
	};

	/// The flag of a colour that names a player slot in its low bits.
	static constexpr uint32 PLAYER_FLAG = 0x800000;
	/// The most messages a saved game keeps.
	static constexpr uint32 MAX_SAVED = 2000;

	struct node {
		char msg[256] = {};
		sint32 type = 0;
		koord pos = koord::invalid;
		uint32 color = 0;
		image_id image = IMG_EMPTY;
		sint32 time = 0;

		/// The colour with the flag, the player's colour replacing a slot.
		uint32 get_player_color(const karte_t *world) const;
		void rdwr(loadsave_t *file);
		int get_type_shifted() const { return 1 << (type & 31); }
	};

	message_t();
	~message_t();
	message_t(const message_t &) = delete;
	message_t &operator=(const message_t &) = delete;

	void add_message(const char *text, koord pos, uint16 what, uint32 color = PLAYER_FLAG, image_id image = IMG_EMPTY);
	void set_message_flags(int ticker, int window, int auto_window, int ignore);
	void get_message_flags(int *ticker, int *window, int *auto_window, int *ignore) const;
	/// Deletes every message and empties the ticker.
	void clear();
	void rotate90(sint16 y_max);
	void rdwr(loadsave_t *file);
	/// The first "@x,y" or "(x,y)" in the text that lies on the map, or invalid.
	static koord get_coord_from_text(const char *text);

	/// Newest first.
	const slist_tpl<node *> &get_list() const { return list; }
	/// Changes whenever the messages are deleted, so that a view holding nodes knows to let go of them.
	uint32 get_generation() const { return generation; }

private:
	int ticker_flags, win_flags, auto_win_flags, ignore_flags;
	uint32 generation = 0;
	slist_tpl<node *> list;
};
