/*
 * Builds the summary of a running game from its world, and reads or writes that summary as a
 * record. Construction from a world samples the map into a small square picture and then copies
 * counts, ratios, settings, player slots and the pak set's checksum. Construction from a file goes
 * through the same routine that writes the record, so both directions share one layout. The
 * picture is stored as palette indices, and the screen colours are derived from them again on
 * loading.
 */
#include "dataobj/gameinfo.h"

#include <algorithm>
#include <cstring>
#include <strings.h>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "descriptor/factory_desc.h"
#include "obj/gebaeude.h"
#include "velfab.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "descriptor/ground_desc.h"
#include "display/velcolor.h"
#include "network/network_socket_list.h"
#include "network/pakset_info.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "velhalt.h"
#include "velworld.h"

namespace {

// Size of the buffer for one text, including the terminating null. It bounds what is read as well
// as what is written.
constexpr size_t MAX_TEXT = 1024;

/// The minimap's height colours: water from deep to shallow, then land from low to high.
constexpr uint8 map_type_color[36] = {97, 99, 19, 21, 23, 160, 161, 162, 163, 164, 165, 166, 167, 205, 206, 207, 172, 174,
    159, 158, 157, 156, 154, 115, 114, 113, 112, 216, 217, 218, 219, 220, 221, 222, 223, 224};

PIXVAL height_colour(const karte_t *world, sint16 height, sint16 groundwater)
{
	// Zero or less is water and uses the first five colours: 0 gives index 4, and -4 or deeper
	// gives index 0.
	sint32 d = height - groundwater;
	if (d > 0) {
		// At least 1, because it is the divisor below.
		const sint32 top = std::max<sint32>(world->get_settings().world_maximum_height, 1);
		// Scales land to 1 to 31 and rounds up, so that the lowest land never falls back to a
		// water colour. With a top of 16, a height of 1 gives (31 + 15) / 16 = 2 and 16 gives 31,
		// the last index being 31 + 4 = 35.
		d = (d * 31 + top - 1) / top;
	}
	return color_idx_to_rgb(map_type_color[std::clamp<sint32>(d + 4, 0, 35)]);
}

/// The factory's map colour when a building of a factory stands on the ground, else -1.
int factory_colour(const grund_t *gr)
{
	// The result may be null for ground without a building, and a building need not belong to a
	// factory. Both cases end in -1.
	const auto *building = static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
	const fabrik_t *fab = building ? building->get_fabrik() : nullptr;
	return fab && fab->get_desc() ? fab->get_desc()->color : -1;
}

/// The minimap's colour of a ground; a missing ground has the lowest land colour.
PIXVAL ground_colour(const karte_t *world, const grund_t *gr)
{
	const sint8 groundwater = world->get_groundwater();
	if (!gr) {
		return height_colour(world, sint16(groundwater + 1), groundwater);
	}
	// The order of the tests decides what wins: a stop hides the type of ground, which hides a
	// way, which hides a power line. Plain height comes last.
	if (gr->is_halt()) {
		return color_idx_to_rgb(131);
	}
	const koord k = gr->get_pos().get_2d();
	switch (gr->get_typ()) {
		case grund_t::wasser: {
			// A factory standing in water shows its own colour instead of the depth.
			if (const int colour = factory_colour(gr); colour >= 0) {
				return color_idx_to_rgb(uint16(colour));
			}
			// Depth is measured from the water level at this place, not from the general
			// groundwater level, so a lake on high ground still gets water colours.
			return height_colour(world, sint16(world->get_grid_hgt(k) + gr->get_grund_hang() % 3), world->get_water_hgt(k));
		}
		case grund_t::fundament: {
			const int colour = factory_colour(gr);
			// 212 is the colour for buildings that have no factory colour.
			return color_idx_to_rgb(uint16(colour >= 0 ? colour : 212));
		}
		case grund_t::tunnelboden:
			return color_idx_to_rgb(189);
		case grund_t::brueckenboden:
			return color_idx_to_rgb(232);
		case grund_t::monorailboden:
			return color_idx_to_rgb(155);
		default:
			break;
	}
	if (const weg_t *way = gr->get_weg(any_wt)) {
		switch (way->get_waytype()) {
			case road_wt:
				return color_idx_to_rgb(208);
			case track_wt:
			case tram_wt:
				return color_idx_to_rgb(185);
			case water_wt:
				return color_idx_to_rgb(147);
			case air_wt:
				return color_idx_to_rgb(28);
			default:
				return color_idx_to_rgb(135);
		}
	}
	if (gr->suche_obj(obj_t::leitung)) {
		return color_idx_to_rgb(55);
	}
	if (gr->get_hoehe() > groundwater) {
		return height_colour(world, sint16(gr->get_hoehe() + gr->get_grund_hang() % 3), groundwater);
	}
	// Dry land at or below groundwater level is drawn as the lowest land, as its real height would
	// give it a water colour.
	return height_colour(world, sint16(groundwater + 1), groundwater);
}

// Passes a std::string through a fixed buffer in either direction. A longer text is cut when
// saving.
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
			// Takes one tile for each picture point, without averaging. On a map 256 tiles wide,
			// column 10 shows tile 40; on one 32 wide it shows tile 5, and tiles repeat.
			const koord k(static_cast<sint16>(map_width * i / PICTURE_SIZE), static_cast<sint16>(map_height * j / PICTURE_SIZE));
			const PIXVAL colour = ground_colour(world, world->lookup_kartenboden(k));
			map_colours.at(i, j) = colour;
			// The index is what rdwr() stores, so it must be filled together with the colour.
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
	// Only the lowest bit of the setting counts: 3 can switch the timeline on, 2 cannot. A month
	// whose low 16 bits are zero also reports it as off.
	use_timeline = (sets.use_timeline & 1) && (world->get_current_month() & 0xFFFF) != 0;
	start_money = sets.get_starting_money(static_cast<sint16>(world->get_last_year()));
	current_month = static_cast<uint32>(world->get_current_month());
	month_shift = sets.bits_per_month;
	tstrncpy(name_language_code, sets.name_language_iso, sizeof(name_language_code));
	game_name = sets.filename;
	const ground_desc_t *outside = ground_desc_t::outside;
	const char *author = outside ? outside->get_author_text() : "";
	// The author text of the outside ground names the pak set, unless it is empty or "none" in any
	// case. Then the folder name serves, without its closing '/': "mypak/" becomes "mypak".
	if (*author && strcasecmp(author, "none") != 0) {
		pak_name = author;
	}
	else {
		pak_name = env_t::objfilename.empty() ? "" : env_t::objfilename.substr(0, env_t::objfilename.size() - 1);
	}
	for (uint8 slot = 0; slot < 16; slot++) {
		const player_t *player = world->get_player(slot);
		if (player) {
			// The AI kind occupies the lower bits and 0x80 marks a password, of which nothing else
			// is passed on. A slot without a player keeps the 0 from its initialiser.
			player_kinds[slot] = static_cast<uint8>(player->get_ai_id() | (player->get_password_hash().empty() ? 0 : 0x80));
		}
	}
	client_count = uint8(socket_list_t::get_playing_clients());
	// Without a valid checksum the member stays as it was constructed.
	if (pakset_info_t::general.is_valid()) {
		pak_checksum = pakset_info_t::general;
	}
}

gameinfo_t::gameinfo_t(loadsave_t *file)
{
	rdwr(file);
}

// There are no version tests here, so the order and width of the fields are a fixed agreement
// between writer and reader.
void gameinfo_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "gameinfo_t");
	file->rdwr_long(map_width);
	file->rdwr_long(map_height);
	for (int j = 0; j < PICTURE_SIZE; j++) {
		for (int i = 0; i < PICTURE_SIZE; i++) {
			file->rdwr_short(map_indices.at(i, j));
			if (file->is_loading()) {
				// Screen colours are not part of the record; they are worked out here for the
				// display of the reading program.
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
	// Loading replaces this program's own number with the one of the writer.
	file->rdwr_long(revision);
	for (uint8 &kind : player_kinds) {
		file->rdwr_byte(kind);
	}
	file->rdwr_byte(client_count);
	pak_checksum.rdwr(file);
}
