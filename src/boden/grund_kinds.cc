// The image calculations and records of the ground kinds.
#include <algorithm>
#include <cassert>

#include "bauer/brueckenbauer.h"
#include "bauer/tunnelbauer.h"
#include "boden/boden.h"
#include "boden/brueckenboden.h"
#include "boden/fundament.h"
#include "boden/monorailboden.h"
#include "boden/tunnelboden.h"
#include "boden/wasser.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "descriptor/bridge_desc.h"
#include "descriptor/ground_desc.h"
#include "descriptor/skin_desc.h"
#include "descriptor/tunnel_desc.h"
#include "obj/baum.h"
#include "obj/bruecke.h"
#include "obj/tunnel.h"
#include "utils/cbuffer_t.h"
#include "utils/log.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velplan.h"
#include "velskin.h"
#include "velworld.h"

namespace {

// Chooses the images of the ground kinds and handles what their save records add to the common
// one. The calc_image_internal methods pick an image from slope, heights and underground view. The
// rdwr methods call grund_t::rdwr first, because ways and objects must be in place before a
// missing tunnel portal or bridge can be noticed and replaced. Water also keeps three direction
// sets, which recalc_ribis derives from the neighbours and rotate90 turns. The helpers at the top
// turn slopes into image numbers.
karte_t *world()
{
	assert(karte_t::world);
	return karte_t::world;
}

/// The image of a slope in the sidewalk and tunnel textures; 255 or more for a slope without one.
uint32 slope_image_index(slope_t::type slope)
{
	// A slope counts its corners in base 3: south-west 1, south-east 3, north-east 9, north-west
	// 27. Straight slopes two steps high are multiples of 8, so 8 is looked up as 4 and moved on
	// by 12, while 4 itself is looked up directly. The wide sum keeps 255 + 12 above the limit.
	if (slope == slope_t::flat || (slope & 7) != 0) {
		return ground_desc_t::slopetable[slope];
	}
	return ground_desc_t::slopetable[slope / 2] + 12u;
}

image_id tunnel_texture(slope_t::type slope)
{
	const skin_desc_t *texture = skinverwaltung_t::tunnel_texture;
	const uint32 index = slope_image_index(slope);
	return texture && index < 255 && index < texture->get_count() ? texture->get_image_id(index) : IMG_EMPTY;
}

/// An image of the skin that it has and that is not empty.
image_id skin_image(const skin_desc_t *skin, uint32 index)
{
	if (!skin || index >= skin->get_count()) {
		return IMG_EMPTY;
	}
	return skin->get_image_id(index);
}

} // namespace

// Plain ground

image_id boden_t::sidewalk_image(slope_t::type disp_slope) const
{
	const skin_desc_t *skin = skinverwaltung_t::fussweg;
	const uint32 i = slope_image_index(disp_slope);
	if (i >= 255) {
		return IMG_EMPTY;
	}
	const karte_t *w = world();
	const sint16 snowline = w->get_snowline();
	const planquadrat_t *plan = w->access(pos.get_2d());
	image_id image = IMG_EMPTY;
	// Image i is the plain one, i + 1 the one for snow and i + 2 the one for a slope just below
	// the snowline. With a snowline of 5, height 5 takes i + 1, a slope at height 4 takes i + 2
	// and flat ground there takes i.
	if (pos.z >= snowline || (plan && plan->get_climate() == arctic_climate)) {
		image = skin_image(skin, i + 1);
	}
	if (image == IMG_EMPTY && pos.z == snowline - 1 && disp_slope != slope_t::flat) {
		image = skin_image(skin, i + 2);
	}
	return image != IMG_EMPTY ? image : skin_image(skin, i);
}

boden_t::boden_t(loadsave_t *file, koord pos) : grund_t(koord3d(pos, 0))
{
	boden_t::rdwr(file);
}

const char *boden_t::get_name() const
{
	const obj_t *first = objlist.bei(0);
	// A tram track in a road makes no crossing: the ground is named after its road.
	if (const auto *second = has_two_ways() ? static_cast<const weg_t *>(objlist.bei(1)) : nullptr;
	    second && (!second->get_desc() || second->get_desc()->get_styp() != type_tram)) {
		return "Kreuzung";
	}
	if ((flags & has_way1) && first) {
		return first->get_name();
	}
	return "Boden";
}

// The trees come after the common record, because they are planted with the position and slope it
// sets.
void boden_t::rdwr(loadsave_t *file)
{
	grund_t::rdwr(file);
	rdwr_trees(file);
}

void boden_t::rdwr_trees(loadsave_t *file)
{
	if (file->get_version_number() < 110001) {
		return;
	}
	// A server keeps the trees of a wayless ground in this compact list; its object list leaves them out.
	sint16 id = -1;
	if (file->is_saving()) {
		if (env_t::server && !hat_wege()) {
			for (uint8 i = 0; i < objlist.get_top(); i++) {
				if (const auto *tree = dynamic_cast<const baum_t *>(objlist.bei(i))) {
					file->wr_obj_id(tree->get_tree_id());
					uint32 age = tree->get_age();
					file->rdwr_long(age);
				}
			}
		}
		// The id -1 ends the list and is written even when no tree was, since the reading loop
		// runs until it meets it.
		file->wr_obj_id(id);
		return;
	}
	while ((id = file->rd_obj_id()) != -1 && !file->has_error()) {
		uint32 age = 0;
		// The age is read before the id is judged, so that an unknown tree type is skipped whole
		// and the next id is found.
		file->rdwr_long(age);
		if (id >= 0 && static_cast<uint32>(id) < baum_t::tree_list.get_count() && baum_t::tree_list[id]) {
			auto *tree = new baum_t(pos, static_cast<uint8>(id), static_cast<sint32>(age), slope);
			if (!objlist.add(tree)) {
				tree->set_flag(obj_t::not_on_map);
				discard_loaded(file, tree);
			}
		}
		else {
			dbg->warning("boden_t::rdwr()", "Could not restore tree type %i at (%s)", id, pos.get_str());
		}
	}
}

void boden_t::calc_image_internal(bool calc_only_snowline_change)
{
	slope_t::type disp_slope = get_disp_slope();
	// In the level view a tunnel mouth at the displayed height is drawn flat, whatever slope it
	// has.
	if (ist_tunnel() && ist_karten_boden() && grund_t::underground_mode == ugm_level &&
	    pos.z == grund_t::underground_level) {
		disp_slope = slope_t::flat;
	}
	const obj_t *first = (flags & has_way1) ? objlist.bei(0) : nullptr;
	const auto *road = first && first->get_typ() == obj_t::weg && static_cast<const weg_t *>(first)->get_waytype() == road_wt
	                       ? static_cast<const weg_t *>(first)
	                       : nullptr;
	if (road && road->hat_gehweg()) {
		set_image(sidewalk_image(disp_slope));
	}
	else {
		set_image(ground_desc_t::get_ground_tile(this));
	}
	set_flag(dirty);
	// The back image follows from height and slope, which a moved snowline leaves as they are.
	if (!calc_only_snowline_change) {
		calc_back_image(get_disp_height(), disp_slope);
	}
}

// Tunnel ground

void tunnelboden_t::calc_image_internal(bool calc_only_snowline_change)
{
	// Below the surface neither snow nor a back wall shows, so a snowline change has nothing to
	// do.
	if (!ist_karten_boden()) {
		if (calc_only_snowline_change) {
			return;
		}
		clear_back_image();
		set_image(tunnel_texture(get_disp_slope()));
		set_flag(dirty);
		return;
	}
	if (underground_mode == ugm_all) {
		clear_back_image();
		set_image(tunnel_texture(slope_t::flat));
		clear_flag(draw_as_obj);
		set_flag(dirty);
		return;
	}
	boden_t::calc_image_internal(calc_only_snowline_change);
	if (underground_mode == ugm_level && pos.z == underground_level) {
		set_image(tunnel_texture(slope_t::flat));
		clear_flag(draw_as_obj);
		set_flag(dirty);
		return;
	}
	set_flag(draw_as_obj);
	mark_front_neighbours();
}

void tunnelboden_t::info(cbuffer_t &buf) const
{
	if (const auto *portal = static_cast<const tunnel_t *>(suche_obj(obj_t::tunnel)); portal && portal->get_desc()) {
		buf.printf("%s\n", translator::translate(portal->get_desc()->get_name()));
	}
	grund_t::info(buf);
}

void tunnelboden_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "tunnelboden_t");
	grund_t::rdwr(file);
	const uint32 v = file->get_version_number();
	// Up to version 88008 the slope follows the common record, which sets it flat on loading. It
	// is held as four corner bits: 3 gives 1 + 3 = 4, and a height factor of 2 makes it 8.
	if (v <= 88008) {
		sint32 old_slope = slope_to_corner_bits(slope);
		file->rdwr_long(old_slope);
		if (file->is_loading()) {
			slope = corner_bits_to_slope(static_cast<uint8>(old_slope & 15)) * env_t::pak_height_conversion_factor;
		}
	}
	const tunnel_desc_t *named = nullptr;
	// Version 99003 alone carries the tunnel's name. It is read even if a portal exists, or the
	// rest of the file would be out of step.
	if (v == 99003) {
		char name[256] = "";
		if (const auto *portal = static_cast<const tunnel_t *>(suche_obj(obj_t::tunnel)); portal && portal->get_desc()) {
			tstrncpy(name, portal->get_desc()->get_name(), sizeof(name));
		}
		file->rdwr_str(name, sizeof(name));
		named = file->is_loading() ? tunnel_builder_t::get_desc(name) : nullptr;
	}
	if (file->is_loading() && !suche_obj(obj_t::tunnel)) {
		add_missing_portal(named);
	}
}

void tunnelboden_t::add_missing_portal(const tunnel_desc_t *desc)
{
	const obj_t *first = obj_bei(0);
	player_t *owner = first ? first->get_owner() : nullptr;
	if (!first) {
		dbg->error("tunnelboden_t::rdwr()", "Loading without a way at (%s)! Assuming road tunnel!", pos.get_str());
	}
	// Without a named tunnel, one is sought for the way type of the first object. If none is
	// found, the ground stays without a portal.
	if (!desc) {
		desc = tunnel_builder_t::get_tunnel_desc(first ? first->get_waytype() : road_wt, 450, 0);
	}
	if (!desc) {
		return;
	}
	obj_add(new tunnel_t(pos, owner, desc));
	dbg->message("tunnelboden_t::rdwr()", "added tunnel to pos (%i,%i,%i)", pos.x, pos.y, pos.z);
}

// Water

wasser_t::wasser_t(const koord3d &pos) : grund_t(koord3d(pos.get_2d(), world()->get_water_hgt(pos.get_2d()))) {}

void wasser_t::calc_image_internal(bool calc_only_snowline_change)
{
	if (calc_only_snowline_change) {
		return;
	}
	const koord k = pos.get_2d();
	const sint8 h = world()->get_water_hgt(k);
	const sint8 g = world()->get_grid_hgt(k);
	// The depth runs from the water down to the grid and cannot fall below 0. Water at 0 over a
	// grid of -3 gives image 3, while a grid of 2 gives m = 0 and image 0.
	const sint8 m = std::min(h, g);
	if (underground_mode == ugm_level && m > underground_level) {
		set_image(IMG_EMPTY);
	}
	else {
		set_image(image_id(std::min<sint32>(h - m, ground_desc_t::water_depth_levels)));
	}
	set_flag(dirty);
	recalc_ribis();
	calc_back_image(h, slope_t::flat);
}

ribi_t::ribi get_base_water_ribi(const grund_t *gr)
{
	return gr->is_water() ? ribi_t::all : gr->get_weg_ribi(water_wt);
}

// Asks the four neighbours for three sets. water_ribi holds the sides where water goes on,
// canal_end_ribi those where a canal ends at this water, and drawn_ribi those drawn as joined. Two
// water squares are drawn as joined only if both or neither hold a building.
void wasser_t::recalc_ribis()
{
	ribi_t::ribi water_ribi = ribi_t::none, canal_end_ribi = ribi_t::none, drawn_ribi = ribi_t::none;
	// Nearly no ground of a new map holds anything yet.
	const auto holds_building = [](const grund_t *gr) {
		return gr->get_objlist().get_top() != 0 && gr->suche_obj(obj_t::gebaeude) != nullptr;
	};
	const bool has_building = holds_building(this);
	const karte_t *w = karte_t::world;
	// The neighbour that get_neighbour() takes first: the only ground of its square, at this height and flat as
	// this one. Nearly every neighbour of water is such a ground. Inside the map's edge, the neighbours' squares lie
	// at fixed distances from this one's in the array.
	const bool flat = w && get_grund_hang() == slope_t::flat && get_weg_hang() == slope_t::flat;
	const koord k = pos.get_2d();
	// The pointer arithmetic below needs all four neighbours inside the array, so squares on the
	// map's edge go through access() instead. On a map 64 wide, a step of (0, 1) moves the pointer
	// by 64 squares.
	const bool inner = flat && k.x > 0 && k.y > 0 && k.x < w->get_size_x() - 1 && k.y < w->get_size_y() - 1;
	const planquadrat_t *square = inner ? w->access(k) : nullptr;
	for (const ribi_t::ribi d : {ribi_t::north, ribi_t::south, ribi_t::east, ribi_t::west}) {
		grund_t *neighbour = nullptr;
		const koord step = koord::from_ribi[d];
		const planquadrat_t *plan = nullptr;
		if (inner) {
			plan = square + (step.x + step.y * w->get_size_x());
		}
		else if (flat) {
			plan = w->access(k + step);
		}
		if (grund_t *only = plan ? plan->get_only_flat_ground(pos.z) : nullptr) {
			neighbour = only;
		}
		else if (!get_neighbour(neighbour, invalid_wt, d)) {
			continue;
		}
		// As get_base_water_ribi(), with the neighbour's kind asked once.
		const bool neighbour_water = neighbour->is_water();
		const ribi_t::ribi r = neighbour_water ? ribi_t::all : neighbour->get_weg_ribi(water_wt);
		if (!(r & ribi_t::backward(d))) {
			continue;
		}
		water_ribi |= d;
		if (neighbour_water) {
			if (holds_building(neighbour) == has_building) {
				drawn_ribi |= d;
			}
		}
		else {
			// Turns d by one bit to get the axis at right angles to it; for 8 the shifts give 16 |
			// 1, which the mask cuts to 1. A canal running along both directions of that axis
			// passes by, so it does not end here.
			const ribi_t::ribi across = ribi_t::doppelr[((d << 1) | (d >> 3)) & 15];
			if ((r & across) != across) {
				canal_end_ribi |= d;
			}
			drawn_ribi |= d;
		}
	}
	set_ribis(water_ribi, canal_end_ribi, drawn_ribi);
}

// The sets depend on what the neighbours are and hold, so a change here is carried on to them. The
// water test must come before the cast.
void wasser_t::recalc_water_neighbours()
{
	recalc_ribis();
	for (const ribi_t::ribi d : {ribi_t::north, ribi_t::south, ribi_t::east, ribi_t::west}) {
		grund_t *neighbour = nullptr;
		if (get_neighbour(neighbour, invalid_wt, d) && neighbour->is_water()) {
			static_cast<wasser_t *>(neighbour)->recalc_ribis();
		}
	}
}

void wasser_t::prepare_for_refresh()
{
	// An animation time of 0 turns the animation off and is kept away from the division. With 1000
	// ticks, a time of 300 and 5 stages, the stage is 3. change_stage is true only when the stage
	// differs from the last one.
	if (karte_t::world && !karte_t::world->is_fast_forward() && env_t::water_animation != 0) {
		const uint32 new_stage =
		    (karte_t::world->get_ticks() / env_t::water_animation) % std::max<uint16>(ground_desc_t::water_animation_stages, 1);
		change_stage = new_stage != stage;
		stage = new_stage;
	}
	else {
		change_stage = false;
	}
}

void wasser_t::rotate90()
{
	grund_t::rotate90();
	// A quarter turn moves each direction to the next bit, and the last one wraps around: 8
	// becomes 1.
	auto turn = [](ribi_t::ribi d) { return static_cast<ribi_t::ribi>(((d >> 3) | (d << 1)) & 15); };
	set_ribis(turn(get_water_ribi()), turn(get_canal_ribi()), turn(get_display_ribi()));
}

// Foundation

fundament_t::fundament_t(koord3d pos, slope_t::type slope) : grund_t(pos)
{
	set_image(IMG_EMPTY);
	set_flag(dirty);
	// A foundation levels its slope at the top: at height 2 a single slope puts it at 3 and a
	// double one at 4.
	if (slope != slope_t::flat) {
		this->pos.z += slope_t::is_doubles(slope) ? 2 : 1;
	}
	this->slope = slope_t::flat;
}

fundament_t::fundament_t(loadsave_t *file, koord pos) : grund_t(koord3d(pos, 0))
{
	grund_t::rdwr(file);
	slope = slope_t::flat;
}

void fundament_t::calc_image_internal(bool calc_only_snowline_change)
{
	set_image(ground_desc_t::get_ground_tile(this));
	set_flag(dirty);
	if (!calc_only_snowline_change) {
		calc_back_image(get_disp_height(), slope_t::flat);
	}
}

// Bridge deck

brueckenboden_t::brueckenboden_t(koord3d pos, slope_t::type grund_hang, slope_t::type weg_hang) :
    grund_t(pos), weg_hang(weg_hang)
{
	slope = grund_hang;
}

void brueckenboden_t::calc_image_internal(bool calc_only_snowline_change)
{
	if (!ist_karten_boden()) {
		clear_back_image();
		set_image(IMG_EMPTY);
		set_flag(dirty);
		return;
	}
	set_image(ground_desc_t::get_ground_tile(this));
	set_flag(dirty);
	if (!calc_only_snowline_change) {
		calc_back_image(pos.z, slope);
		set_flag(draw_as_obj);
		mark_front_neighbours();
	}
}

sint8 brueckenboden_t::get_weg_yoff() const
{
	if (ist_karten_boden() && weg_hang == slope_t::flat) {
		return env_t::pak_tile_height_step * get_vmove_top();
	}
	return 0;
}

void brueckenboden_t::info(cbuffer_t &buf) const
{
	if (const auto *bridge = static_cast<const bruecke_t *>(suche_obj(obj_t::bruecke)); bridge && bridge->get_desc()) {
		buf.printf("%s\n", translator::translate(bridge->get_desc()->get_name()));
	}
	grund_t::info(buf);
}

void brueckenboden_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "brueckenboden_t");
	grund_t::rdwr(file);
	const uint32 v = file->get_version_number();
	if (v <= 88008) {
		uint8 old_slope = slope;
		file->rdwr_byte(old_slope);
		slope = corner_bits_to_slope(old_slope) * env_t::pak_height_conversion_factor;
	}
	// Up to version 112006 the way slope is held as corner bits and scaled on loading; later files
	// hold the slope value itself.
	if (v <= 112006) {
		uint8 bits = slope_to_corner_bits(weg_hang);
		file->rdwr_byte(bits);
		if (file->is_loading()) {
			weg_hang = corner_bits_to_slope(bits) * env_t::pak_height_conversion_factor;
		}
	}
	else {
		file->rdwr_byte(weg_hang);
	}
	if (file->is_loading()) {
		if (weg_hang > slope_t::max_number) {
			file->report_corrupt("brueckenboden_t::rdwr()", "way slope %u at %s", weg_hang, pos.get_str());
			weg_hang = slope_t::flat;
		}
		if (!suche_obj(obj_t::bruecke)) {
			dbg->error("brueckenboden_t::rdwr()", "no bridge on bridge ground at (%s); try replacement", pos.get_str());
			add_replacement_bridge();
		}
	}
}

void brueckenboden_t::add_replacement_bridge()
{
	const weg_t *way = get_weg(any_wt);
	const bridge_desc_t *desc = way ? bridge_builder_t::find_bridge(way->get_waytype(), way->get_max_speed(), 0) : nullptr;
	if (!desc) {
		return;
	}
	// While its square is read, a ground without a surface ground before it is the surface itself.
	const grund_t *surface = welt()->lookup_kartenboden(get_pos().get_2d());
	bridge_desc_t::img_t img;
	// A surface ground gets an end image chosen by both slopes, any other a straight piece for a
	// height of 1 or 2: a deck at 5 over ground at 2 uses 2. The way exists here, because a
	// descriptor is found only through it.
	if (!surface || surface == this) {
		img = desc->get_end(slope, slope, weg_hang);
	}
	else {
		img = desc->get_straight(way->get_ribi_unmasked(), get_pos().z - surface->get_pos().z <= 1 ? 1 : 2);
	}
	obj_add(new bruecke_t(get_pos(), welt()->get_public_player(), desc, img));
}

void brueckenboden_t::rotate90()
{
	// The lowest base 3 digit, the south-west corner, goes to the top as the north-west one, and
	// the others move down a place. Slope 4 gives 1 + 1 * 27 = 28.
	weg_hang = weg_hang / 3 + (weg_hang % 3) * 27;
	grund_t::rotate90();
}

// Elevated way ground

monorailboden_t::monorailboden_t(koord3d pos, slope_t::type slope) : grund_t(pos)
{
	this->slope = slope;
	if (karte_t::world) {
		karte_t::world->update_min_max_height(pos.z);
	}
}

void monorailboden_t::rdwr(loadsave_t *file)
{
	grund_t::rdwr(file);
	const uint32 v = file->get_version_number();
	// Only versions 88006 to 88008 have this extra byte; from 88009 on the common record holds the
	// slope.
	if (v >= 88006 && v <= 88008) {
		uint8 old_slope = slope_to_corner_bits(slope);
		file->rdwr_byte(old_slope);
		if (file->is_loading()) {
			slope = corner_bits_to_slope(old_slope) * env_t::pak_height_conversion_factor;
		}
	}
}

void monorailboden_t::calc_image_internal(bool calc_only_snowline_change)
{
	set_image(IMG_EMPTY);
	set_flag(dirty);
	clear_back_image();
	// The ground itself has no image, so the work passes to its way: a season check for a moved
	// snowline, a full calculation otherwise.
	if (obj_t *way = (flags & has_way1) ? objlist.bei(0) : nullptr) {
		if (calc_only_snowline_change) {
			way->check_season(false);
		}
		else {
			way->calc_image();
		}
	}
}
