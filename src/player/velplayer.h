#pragma once

#include "dataobj/koord.h"
#include "dataobj/koord3d.h"
#include "network/pwd_hash.h"
#include "tpl/slist_tpl.h"
#include "veltypes.h"

class loadsave_t;

/// A company: a human player, the public service or the base of a computer player.
class player_t {
public:
	/// Slot 0 the first company, 1 the public service; 15 means no owner.
	enum { HUMAN_PLAYER_NR = 0, PUBLIC_PLAYER_NR = 1, MAX_PLAYER_COUNT = 16, PLAYER_UNOWNED = 15 };

	explicit player_t(uint8 player_nr);
	virtual ~player_t();
	player_t(const player_t &) = delete;
	player_t &operator=(const player_t &) = delete;

	virtual void set_active(bool active) { automat = active; }
	/// 1 for a human player.
	virtual uint8 get_ai_id() const { return 1; }
	virtual void step() {}
	/// False asks the world to remove the player.
	virtual bool new_month();
	virtual void new_year() {}

	uint8 get_player_nr() const { return player_nr; }
	/// The name through the translator.
	const char *get_name() const;
	void set_name(const char *name);
	/// Colour indices, each a multiple of 8.
	uint8 get_player_color1() const { return player_color_1; }
	uint8 get_player_color2() const { return player_color_2; }
	/// Stores both colours and installs them as this player's colour scheme in the renderer.
	void set_player_color(uint8 color1, uint8 color2);
	bool is_active() const { return automat; }
	bool is_locked() const { return locked; }
	const pwd_hash_t &get_password_hash() const { return pwd_hash; }

	/// A floating money text over the map at a tile.
	void add_money_message(sint64 amount, koord pos);
	/// Ages the floating texts by delta_t; old ones are dropped.
	void age_messages(uint32 delta_t);
	/// Draws the floating money texts over the map.
	void display_messages();

private:
	struct income_message_t {
		char str[34];
		koord pos;
		sint64 amount;
		sint8 alter;
	};

	char player_name_buf[256];
	uint16 player_age = 0;
	slist_tpl<income_message_t> messages;
	uint8 player_color_1 = 0, player_color_2 = 0;
	uint8 player_nr;
	bool automat = false;
	bool locked = false;
	bool unlock_pending = false;
	pwd_hash_t pwd_hash;
};
