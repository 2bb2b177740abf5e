/*
 * Holds the facts about a game that someone needs before joining it, detached from the world they
 * came from. An object is filled once, either from a world or from a record, and is then read
 * through its getters. rdwr() can also write it out again, so one object serves the sending and
 * the receiving side.
 */
#pragma once

#include <string>

#include "display/velcolor.h"
#include "network/checksum.h"
#include "tpl/array2d_tpl.h"
#include "veltypes.h"

class karte_t;
class loadsave_t;

/// A summary of a running game, which a server sends to those who ask and the server list shows.
class gameinfo_t {
public:
	// Initial value of the revision member, which a loaded record overwrites.
	static constexpr uint32 REVISION = 8943;
	// Side of the square picture. It fixes the record's length, 64 * 64 = 4096 indices, so
	// changing it breaks the exchange with other programs.
	static constexpr int PICTURE_SIZE = 64;

	// Copies what it needs and keeps no pointer to the world.
	explicit gameinfo_t(const karte_t *world);
	explicit gameinfo_t(loadsave_t *file);

	// Loads or saves, depending on the mode of the file.
	void rdwr(loadsave_t *file);

	sint32 get_map_width() const { return map_width; }
	sint32 get_map_height() const { return map_height; }
	const array2d_tpl<uint16> &get_map_indices() const { return map_indices; }
	const array2d_tpl<PIXVAL> &get_map_colours() const { return map_colours; }
	sint32 get_factory_count() const { return factory_count; }
	sint32 get_attraction_count() const { return attraction_count; }
	sint32 get_city_count() const { return city_count; }
	sint32 get_inhabitant_count() const { return inhabitant_count; }
	uint16 get_convoy_count() const { return convoy_count; }
	uint16 get_station_count() const { return station_count; }
	sint64 get_passenger_ratio() const { return passenger_ratio; }
	sint64 get_mail_ratio() const { return mail_ratio; }
	sint64 get_goods_ratio() const { return goods_ratio; }
	bool get_freeplay() const { return freeplay; }
	bool get_use_timeline() const { return use_timeline; }
	sint64 get_start_money() const { return start_money; }
	uint32 get_current_month() const { return current_month; }
	sint16 get_month_shift() const { return month_shift; }
	const char *get_name_language_code() const { return name_language_code; }
	const std::string &get_file_name() const { return file_name; }
	const std::string &get_game_name() const { return game_name; }
	const std::string &get_pak_name() const { return pak_name; }
	uint32 get_revision() const { return revision; }
	/// 0 for an empty slot, else the kind, with 0x80 for a password.
	uint8 get_player_kind(uint8 slot) const { return slot < 16 ? player_kinds[slot] : 0; }
	uint8 get_client_count() const { return client_count; }
	const checksum_t &get_pak_checksum() const { return pak_checksum; }

private:
	sint32 map_width = 0, map_height = 0;
	// The same picture twice: palette indices for the record, and the colours derived for the
	// screen.
	array2d_tpl<uint16> map_indices{PICTURE_SIZE, PICTURE_SIZE};
	array2d_tpl<PIXVAL> map_colours{PICTURE_SIZE, PICTURE_SIZE};
	sint32 factory_count = 0, attraction_count = 0, city_count = 0, inhabitant_count = 0;
	uint16 convoy_count = 0, station_count = 0;
	sint64 passenger_ratio = 0, mail_ratio = 0, goods_ratio = 0;
	bool freeplay = false, use_timeline = false;
	sint64 start_money = 0;
	uint32 current_month = 0;
	sint16 month_shift = 0;
	// Room for three letters and the terminating null.
	char name_language_code[4] = {};
	std::string file_name, game_name, pak_name;
	uint32 revision = REVISION;
	// Zero initialisation matters, as the constructor from a world writes only the slots that have
	// a player.
	uint8 player_kinds[16] = {};
	uint8 client_count = 0;
	checksum_t pak_checksum;
};
