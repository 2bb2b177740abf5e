#include "dataobj/gameinfo.h"

#include <cstring>
#include <strings.h>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "descriptor/ground_desc.h"
#include "display/velcolor.h"
#include "network/pakset_info.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "velhalt.h"
#include "velworld.h"

namespace {

constexpr size_t MAX_TEXT = 1024;

/// The picture's colour of a tile; the minimap's own colours take over once it exists.
PIXVAL ground_colour(const grund_t *gr)
{
	if (!gr) {
		return color_idx_to_rgb(0);
	}
	if (gr->is_water()) {
		return color_idx_to_rgb(147);
	}
	return color_idx_to_rgb(static_cast<uint16>(160 + std::clamp<int>(gr->get_hoehe(), 0, 7)));
}

void rdwr_text(loadsave_t *file, std::string &text)
{
	char buf[MAX_TEXT] = {};
	if (file->is_saving()) {
		tstrncpy(buf, text.c_str(), sizeof(buf));
	}
	file->rdwr_str(buf, sizeof(buf));
	if (file->is_loading()) {
		text = buf;
	}
}

} // namespace

gameinfo_t::gameinfo_t(const karte_t *world)
{
	const settings_t &sets = world->get_settings();
	map_width = world->get_size().x;
	map_height = world->get_size().y;
	for (int j = 0; j < PICTURE_SIZE; j++) {
		for (int i = 0; i < PICTURE_SIZE; i++) {
			const koord k(static_cast<sint16>(map_width * i / PICTURE_SIZE), static_cast<sint16>(map_height * j / PICTURE_SIZE));
			const PIXVAL colour = ground_colour(world->lookup_kartenboden(k));
			map_colours.at(i, j) = colour;
			map_indices.at(i, j) = color_rgb_to_idx(colour);
		}
	}
	factory_count = static_cast<sint32>(world->get_fab_list().get_count());
	attraction_count = static_cast<sint32>(world->get_attractions().get_count());
	city_count = static_cast<sint32>(world->get_cities().get_count());
	inhabitant_count = static_cast<sint32>(world->get_cities().get_sum_weight());
	convoy_count = static_cast<uint16>(world->convoys().get_count());
	station_count = static_cast<uint16>(haltestelle_t::alle_haltestellen.get_count());
	passenger_ratio = world->get_finance_history_month(1, karte_t::WORLD_PAS_RATIO);
	mail_ratio = world->get_finance_history_month(1, karte_t::WORLD_MAIL_RATIO);
	goods_ratio = world->get_finance_history_month(1, karte_t::WORLD_GOODS_RATIO);
	freeplay = sets.freeplay;
	use_timeline = (sets.use_timeline & 1) && (world->get_current_month() & 0xFFFF) != 0;
	start_money = sets.get_starting_money(static_cast<sint16>(world->get_last_year()));
	current_month = static_cast<uint32>(world->get_current_month());
	month_shift = sets.bits_per_month;
	tstrncpy(name_language_code, sets.name_language_iso, sizeof(name_language_code));
	game_name = sets.filename;
	const ground_desc_t *outside = ground_desc_t::outside;
	const char *author = outside ? outside->get_author_text() : "";
	if (*author && strcasecmp(author, "none") != 0) {
		pak_name = author;
	}
	else {
		pak_name = env_t::objfilename.empty() ? "" : env_t::objfilename.substr(0, env_t::objfilename.size() - 1);
	}
	for (uint8 slot = 0; slot < 16; slot++) {
		const player_t *player = world->get_player(slot);
		if (player) {
			player_kinds[slot] = static_cast<uint8>(player->get_ai_id() | (player->get_password_hash().empty() ? 0 : 0x80));
		}
	}
	if (pakset_info_t::general.is_valid()) {
		pak_checksum = pakset_info_t::general;
	}
}

gameinfo_t::gameinfo_t(loadsave_t *file)
{
	rdwr(file);
}

void gameinfo_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "gameinfo_t");
	file->rdwr_long(map_width);
	file->rdwr_long(map_height);
	for (int j = 0; j < PICTURE_SIZE; j++) {
		for (int i = 0; i < PICTURE_SIZE; i++) {
			file->rdwr_short(map_indices.at(i, j));
			if (file->is_loading()) {
				map_colours.at(i, j) = color_idx_to_rgb(map_indices.at(i, j));
			}
		}
	}
	file->rdwr_long(factory_count);
	file->rdwr_long(attraction_count);
	file->rdwr_long(city_count);
	file->rdwr_long(inhabitant_count);
	file->rdwr_short(convoy_count);
	file->rdwr_short(station_count);
	file->rdwr_longlong(passenger_ratio);
	file->rdwr_longlong(mail_ratio);
	file->rdwr_longlong(goods_ratio);
	file->rdwr_longlong(goods_ratio);
	file->rdwr_bool(freeplay);
	file->rdwr_bool(use_timeline);
	file->rdwr_longlong(start_money);
	file->rdwr_long(current_month);
	file->rdwr_short(month_shift);
	file->rdwr_str(name_language_code, sizeof(name_language_code));
	rdwr_text(file, file_name);
	rdwr_text(file, game_name);
	rdwr_text(file, pak_name);
	file->rdwr_long(revision);
	for (uint8 &kind : player_kinds) {
		file->rdwr_byte(kind);
	}
	file->rdwr_byte(client_count);
	pak_checksum.rdwr(file);
}
