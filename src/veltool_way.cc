// The way tool and the city-road tool: a route searched between two clicks, previewed, then built.
#include "veltool_way.h"

#include <cstdlib>
#include <cstring>

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/monorailboden.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/sound_desc.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "gui/overtaking_mode.h"
#include "gui/simple_number_input.h"
#include "gui/velwin.h"
#include "network/memory_rw.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velplan.h"
#include "veltool_way_preview.h"
#include "velworld.h"

namespace {

// Air ways of the elevated style are left out here, so the tool treats them as ordinary ways: no
// clearance is added and no height option is offered.
bool is_elevated_desc(const way_desc_t *d)
{
	return d && d->get_styp() == type_elevated && d->get_waytype() != air_wt;
}

/// The entry of tool_build_way_t::defaults for a descriptor, or -1.
int defaults_index(const way_desc_t *d)
{
	// Tram track shares its way type with other track, so the style picks its entry. The mask
	// keeps the low six bits, which also turns a negative number such as -1 into 63. The test
	// against 17 then rejects it, because defaults has entries 0 to 16.
	const int n = d->get_styp() == type_tram ? int(tram_wt) : (d->get_waytype() & 63);
	return n < 17 ? n : -1;
}

const weg_t *way_of(const grund_t *gr, waytype_t wt)
{
	return gr ? gr->get_weg(wt) : nullptr;
}

} // namespace

image_id way_preview_image(const way_desc_t *d, slope_t::type slope, ribi_t::ribi dir)
{
	if (slope != slope_t::flat) {
		const int index = way_slope_index(slope);
		// A slope without a preview image gives a negative index, which must not reach the
		// unsigned conversion below.
		if (index < 0) {
			return IMG_EMPTY;
		}
		const image_list_t &list = d->get_images(way_images_t::slope, false, false);
		// Indices from 4 on are double slopes. With only four images in the list, index 6 becomes
		// image 2, the single slope of the same direction.
		const bool doubles_missing = list.get_count() < 5;
		return index >= 4 && doubles_missing ? list.get_image_id(uint32(index - 4)) : list.get_image_id(uint32(index));
	}
	if (ribi_t::is_curve(dir) && d->get_waytype() != powerline_wt) {
		const image_list_t &diagonal = d->get_images(way_images_t::diagonal, false, false);
		if (diagonal.get_count() > 0) {
			// The bends are the direction masks 3, 6, 9 and 12, which this maps to images 0, 1, 2
			// and 3. A way without diagonal images falls through to the flat image of the same
			// mask.
			return diagonal.get_image_id(uint32(dir / 3 - 1));
		}
	}
	return d->get_images(way_images_t::flat, false, false).get_image_id(dir);
}

uint16 tool_build_way_t::timeline_month()
{
	const karte_t *world = karte_t::world;
	return world && (world->get_settings().use_timeline & 1) ? uint16(world->get_current_month()) : 0;
}

void tool_build_way_t::set_mode_str(char *str, sint32 mode)
{
	static constexpr char letters[] = "HOTLPI";
	// The letters start at mode -1, so the index is one higher than the mode: -1 gives H, 1 gives
	// T and 4 gives I. The buffer needs room for two characters.
	str[0] = mode >= -1 && mode <= 4 ? letters[mode + 1] : 'X';
	str[1] = 0;
}

uint8 tool_build_way_t::get_flag_color(uint8 flags)
{
	// Values 1 to 3 are the combinations of the two street_flags bits with at least one set; the
	// default serves 0.
	switch (flags) {
	case 1:
		return 140;
	case 2:
		return 63;
	case 3:
		return 155;
	default:
		return 171;
	}
}

// Walks the list of ways offered for building and asks for the builder only when the descriptor is
// in it. The dynamic_cast gives null for a builder that is no way tool, so callers must check the
// result.
tool_build_way_t *tool_build_way_t::get_build_way_tool_from_toolbar(const way_desc_t *d)
{
	if (!d) {
		return nullptr;
	}
	for (const way_desc_t *listed : way_builder_t::get_way_list(d->get_waytype(), d->get_styp())) {
		if (listed == d) {
			return dynamic_cast<tool_build_way_t *>(way_builder_t::get_builder(d));
		}
	}
	return nullptr;
}

const tool_build_way_t *tool_build_way_t::settings_source() const
{
	// Falls back to this tool when the builder tool cannot be found, so the result is never null
	// and callers use it unchecked. The preview, the build, the saved data and the drawn icon text
	// take their options through here.
	if (take_settings_from_builder) {
		if (const tool_build_way_t *builder = get_build_way_tool_from_toolbar(desc)) {
			return builder;
		}
	}
	return this;
}

const way_desc_t *tool_build_way_t::get_desc(uint16 month, bool remember) const
{
	if (!default_param) {
		return nullptr;
	}
	// The name is tried first, and the month is not passed on. A named descriptor is therefore
	// returned whatever its dates, and init() and get_icon() check availability themselves.
	const way_desc_t *found = way_builder_t::get_desc(default_param, 0);
	if (!found) {
		// Text without a leading number gives 0 here. The entry uses the same mask as
		// defaults_index(), and a remembered descriptor that is unavailable in the month is passed
		// over for the searches below.
		const int w = atoi(default_param);
		const int entry = w & 63;
		if (w >= 0 && entry < 17 && defaults[entry] && (month == 0 || defaults[entry]->is_available(month))) {
			found = defaults[entry];
		}
		else if (w == powerline_wt || w == tram_wt) {
			found = way_builder_t::weg_search(waytype_t(w), -1, month, type_flat);
		}
		else if (w == road_wt || w == track_wt || w == water_wt || w == monorail_wt || w == maglev_wt ||
		    w == narrowgauge_wt || w == air_wt) {
			// A way object made for the moment reveals the descriptor its type starts with. It is
			// deleted at once, and since descriptors are shared data the pointer stays usable. The
			// month plays no part in this branch.
			weg_t *way = weg_t::alloc(waytype_t(w));
			found = way ? way->get_desc() : nullptr;
			delete way;
		}
	}
	// defaults is shared by all way tools, so remembering here changes what every tool with a
	// numeric parameter resolves to next. Lookups for icons, tooltips and selection pass false to
	// leave it alone.
	if (found && remember) {
		if (const int entry = defaults_index(found); entry >= 0) {
			defaults[entry] = found;
		}
	}
	return found;
}

bool tool_build_way_t::is_elevated() const
{
	return is_elevated_desc(desc);
}

// Resolves the descriptor that the other methods work with, and fails when there is none or when
// it is outside the timeline. The option window comes last, so a refused tool never opens one.
bool tool_build_way_t::init(player_t *player, bool reopened)
{
	two_click_tool_t::init(player);
	if (ok_sound == -1) {
		ok_sound = sound_desc_t::compatible_sound_id[15];
	}
	const uint16 month = timeline_month();
	// Only a choice made by hand on this machine is remembered: WFL_LOCAL must be set and
	// WFL_SCRIPT clear.
	desc = get_desc(month, (flags & (WFL_LOCAL | WFL_SCRIPT)) == WFL_LOCAL);
	if (!desc) {
		return false;
	}
	// Image 0 of the descriptor's skin is the cursor, while get_icon() takes image 1. Without a
	// usable image the cursor set before stays.
	const image_list_t &skin = desc->get_cursor().get_images();
	if (skin.get_count() > 0 && skin.get_image_id(0) != IMG_EMPTY) {
		cursor = skin.get_image_id(0);
	}
	// The public service may build ways outside their dates, and a call without a player is not
	// held back either.
	if (month != 0 && !desc->is_available(month) && player && !player->is_public_service()) {
		return false;
	}
	// The window is offered for Ctrl on this machine only. The tool's address serves as its key,
	// so win_get_magic() prevents a second window and exit() can close the right one.
	if (!reopened && (flags & (WFL_CTRL | WFL_LOCAL | WFL_SCRIPT)) == (WFL_CTRL | WFL_LOCAL) && player &&
	    !win_get_magic(reinterpret_cast<ptrdiff_t>(this))) {
		if (desc->get_waytype() == road_wt) {
			create_win(new overtaking_mode_frame_t(player, this, desc->get_styp() == type_flat), w_info,
			    reinterpret_cast<ptrdiff_t>(this));
		}
		else if (desc->get_styp() == type_elevated) {
			create_win(new height_offset_frame_t(player, this), w_info, reinterpret_cast<ptrdiff_t>(this));
		}
	}
	return true;
}

bool tool_build_way_t::exit(player_t *player)
{
	// The window holds a pointer to this tool and goes first; then the descriptor is resolved
	// anew, and the result is that of init().
	destroy_win(reinterpret_cast<ptrdiff_t>(this));
	return init(player);
}

const char *tool_build_way_t::move(player_t *player, uint16 buttonstate, koord3d pos)
{
	// Back on the start tile the framework starts over, without the options again.
	if (buttonstate != 0 && pos == start) {
		init(player, true);
	}
	return two_click_tool_t::move(player, buttonstate, pos);
}

// Answers 0 with a reason in error, or VALID_TWO. The checks run from the ground to its objects,
// and for an elevated way the later ones look at the upper ground instead of the clicked one.
// Without a descriptor the answer is 0 and error stays as it was.
uint8 tool_build_way_t::is_valid_pos(player_t *player, const koord3d &pos, const char *&error, const koord3d &)
{
	karte_t *world = karte_t::world;
	const grund_t *gr = world ? world->lookup(pos) : nullptr;
	if (!desc) {
		return 0;
	}
	if (!gr) {
		error = NO_GROUND;
		return 0;
	}
	const slope_t::type way_slope = gr->get_weg_hang();
	if (way_slope != slope_t::flat && !slope_t::is_way(way_slope)) {
		error = NO_SLOPE;
		return 0;
	}
	if (gr->ist_tunnel() && !gr->ist_karten_boden()) {
		// The cast relies on ways standing first in the object list, so hat_wege() has to be asked
		// before object 0 is taken as a way.
		const weg_t *first = gr->hat_wege() ? static_cast<const weg_t *>(gr->obj_bei(0)) : nullptr;
		if (desc->get_waytype() != track_wt || desc->get_styp() != type_tram || !first ||
		    first->get_waytype() != road_wt) {
			error = NOT_IN_TUNNEL;
			return 0;
		}
	}
	if (is_elevated()) {
		// Elevated ways may cross shallow water. With the water at height 0, a grid height of -1
		// is refused and 0 is accepted.
		if (gr->is_water() && desc->get_waytype() != water_wt &&
		    world->get_grid_hgt(pos.get_2d()) < world->get_water_hgt(pos.get_2d())) {
			error = NO_ELEVATED_OVER_SEA;
			return 0;
		}
		// The way would lie one clearance above the clicked tile. No ground there means free
		// space; an existing ground is acceptable only if it is itself of the elevated kind.
		const grund_t *above = world->lookup(pos + koord3d(0, 0, world->get_settings().way_height_clearance));
		if (!above) {
			return VALID_TWO;
		}
		if (above->get_typ() != grund_t::monorailboden) {
			error = NO_ROOM_ABOVE;
			return 0;
		}
		// From here on the way and the objects of the upper level count, not those on the tile
		// below.
		gr = above;
	}
	else if (gr->is_water() && desc->get_waytype() != water_wt) {
		error = NOT_ON_WATER;
		return 0;
	}
	if (weg_t *way = gr->get_weg(desc->get_waytype())) {
		// An existing road or waterway is accepted without asking whether the player may remove
		// it. For other types the way's own refusal decides.
		if (desc->get_waytype() == road_wt || desc->get_waytype() == water_wt) {
			return VALID_TWO;
		}
		error = way->is_deletable(player);
		return error ? 0 : VALID_TWO;
	}
	if (!player) {
		return VALID_TWO;
	}
	const uint8 ways = gr->get_first_obj_index();
	const objlist_t &objects = gr->get_objlist();
	// The ways stand first; the range below counts them and leaves out as many objects at the end.
	for (uint8 i = 0; i + ways < objects.get_top(); i++) {
		obj_t *obj = objects.bei(i);
		// Vehicles move on and labels do not stand in the way, so neither is asked.
		if (!obj || obj->is_moving() || obj->get_typ() == obj_t::label) {
			continue;
		}
		if (const char *refusal = obj->is_deletable(player)) {
			error = refusal;
			return 0;
		}
	}
	return VALID_TWO;
}

void tool_build_way_t::start_at(koord3d &new_start)
{
	const karte_t *world = karte_t::world;
	// With Shift a click on an elevated way means that way. The builder expects the level below
	// it, so the start drops by the clearance: with a clearance of 1, a click at height 5 starts
	// at 4. calc_route() does the same for the end.
	if ((flags & WFL_SHIFT) && is_elevated() && world && way_of(world->lookup(new_start), desc->get_waytype())) {
		new_start.z = sint8(new_start.z - world->get_settings().way_height_clearance);
	}
	two_click_tool_t::start_at(new_start);
}

// Both the preview and the build come through here with a fresh builder, so equal flags and
// options lead to the same search. The descriptor must be set, which init() and is_valid_pos() see
// to.
void tool_build_way_t::calc_route(way_builder_t &builder, const koord3d &from, const koord3d &to)
{
	const karte_t *world = karte_t::world;
	way_builder_t::bautyp_t kind =
	    desc->get_styp() == type_tram ? way_builder_t::schiene_tram : way_builder_t::bautyp_t(desc->get_waytype());
	if (is_elevated()) {
		builder.height_offset = sint8(settings_source()->height_offset);
		kind = kind | way_builder_t::elevated_flag;
	}
	builder.init_builder(kind, desc, nullptr, nullptr);
	// Ctrl has two effects in this method: it lifts the keeping of existing ways here and asks for
	// the straight route below.
	if (flags & WFL_CTRL) {
		builder.set_keep_existing_ways(false);
	}
	else {
		builder.set_keep_existing_faster_ways(true);
	}
	koord3d end = to;
	if ((flags & WFL_SHIFT) && is_elevated() && way_of(world->lookup(end), desc->get_waytype())) {
		end.z = sint8(end.z - world->get_settings().way_height_clearance);
	}
	// The straight-way setting counts only outside network games and scripts; there the Ctrl flag
	// alone decides, so the route does not depend on the settings of one machine.
	if ((flags & WFL_CTRL) || (env_t::straight_way_without_control && !env_t::networkmode && !(flags & WFL_SCRIPT))) {
		dbg->message("tool_build_way_t::calc_route()", "try straight route");
		builder.calc_straight_route(from, end);
	}
	else {
		builder.calc_route(from, end);
	}
	dbg->message(
	    "tool_build_way_t::calc_route()", "builder found route with %d squares length.", int(builder.get_count()));
}

void tool_build_way_t::mark_tiles(player_t *player, const koord3d &from, const koord3d &to)
{
	karte_t *world = karte_t::world;
	way_builder_t builder(player);
	calc_route(builder, from, to);
	// Route positions of an elevated way are on the lower level. With a clearance of 1 and a
	// height offset of 2, a route tile at height 3 is shown at height 6.
	const sint8 offset =
	    is_elevated() ? sint8(settings_source()->height_offset + world->get_settings().way_height_clearance) : 0;
	const koord3d_vector_t &route = builder.get_route();
	// Fewer than two tiles is no route, the same limit do_work() uses, so nothing is previewed
	// that would not be built.
	if (route.get_count() < 2) {
		return;
	}
	win_set_static_tooltip(
	    tooltip_with_price_length("Building costs estimates", builder.calc_costs(), sint64(route.get_count())));
	for (uint32 j = 0; j < route.get_count(); j++) {
		const koord3d pos = route[j] + koord3d(0, 0, offset);
		grund_t *gr = world->lookup(pos);
		if (!gr) {
			// Only an elevated way gets past this point: with offset 0 both lookups ask for the
			// same position, and the tile is skipped.
			const grund_t *below = world->lookup(route[j]);
			planquadrat_t *plan = world->access(pos.get_2d());
			if (!below || !plan) {
				continue;
			}
			// The marker needs a ground to stand on, so one is added to the map in the air, with
			// the slope of the ground below for the right image.
			gr = new monorailboden_t(pos, slope_t::flat);
			gr->set_grund_hang(below->get_grund_hang());
			plan->boden_hinzufuegen(gr);
		}
		if (gr->is_water()) {
			continue;
		}
		// Directions already present are joined with those of the route, so a junction shows as
		// one: route mask 5 over an existing 2 gives 7.
		const ribi_t::ribi dir = ribi_t::ribi(route.get_ribi(j) | gr->get_weg_ribi_unmasked(desc->get_waytype()));
		auto *marker = new zeiger_t(pos, player);
		marker->set_image(way_preview_image(desc, gr->get_weg_hang(), dir));
		gr->obj_add(marker);
		marker->set_yoff(sint8(-gr->get_weg_yoff()));
		markers.insert(marker);
		marker->mark_image_dirty(marker->get_image(), 0);
	}
}

const char *tool_build_way_t::do_work(player_t *player, const koord3d &from, const koord3d &to)
{
	way_builder_t builder(player);
	calc_route(builder, from, to);
	const tool_build_way_t *source = settings_source();
	// Both options must be set before build(). They come from the source tool, which for a menu
	// copy is the builder tool.
	builder.overtaking_mode = source->overtaking_mode;
	builder.street_flags = source->street_flags;
	if (builder.get_count() < 2) {
		// Back on the start tile the player built nothing on purpose.
		return from == to ? "" : NO_ROUTE;
	}
	karte_t *world = karte_t::world;
	// The former state is restored rather than sound simply turned on, so a muted game stays
	// muted. Nothing may return between the two calls.
	const bool sound = world->is_sound_enabled();
	world->set_sound(false);
	builder.build();
	world->set_sound(sound);
	return nullptr;
}

bool tool_build_way_t::remove_preview_necessary() const
{
	// Only elevated previews add grounds to the map, in mark_tiles(); other previews consist of
	// markers alone.
	return !first_click && is_elevated();
}

void tool_build_way_t::rdwr_custom_data(memory_rw_t *packet)
{
	two_click_tool_t::rdwr_custom_data(packet);
	// Saving writes the options of the source tool, so a menu copy sends those of its builder.
	// Loading overwrites the locals below, whose first values then do not matter. The order of the
	// three bytes is the format for both directions.
	const tool_build_way_t *source = packet->is_saving() ? settings_source() : this;
	sint8 mode = sint8(source->overtaking_mode);
	uint8 street = source->street_flags, height = source->height_offset;
	packet->rdwr_byte(mode);
	packet->rdwr_byte(street);
	packet->rdwr_byte(height);
	// The options arrive from other machines: only the values the option windows offer are taken.
	overtaking_mode = mode >= -1 && mode <= 4 ? mode : 1;
	// Values out of range are handled differently: mode 9 becomes 1, street flags 6 become 2 and
	// height 40 becomes 0.
	street_flags = street & 3;
	height_offset = height <= 32 ? height : 0;
}

const char *tool_build_way_t::get_tooltip(const player_t *) const
{
	const way_desc_t *d = get_desc(timeline_month(), false);
	if (!d) {
		return "";
	}
	const karte_t *world = karte_t::world;
	// Upkeep is scaled to the length of a month, with a shift of 18 as the unit. At 20 a
	// maintenance of 50 shows as 200, at 17 as 25. The value is widened first so that the left
	// shift has room, and a negative shift is turned into a right shift.
	const sint32 shift = world ? sint32(world->get_ticks_per_world_month_shift()) - 18 : 0;
	const sint64 upkeep = shift >= 0 ? sint64(d->maintenance) << shift : sint64(d->maintenance) >> -shift;
	snprintf(toolstr, sizeof(toolstr), "%s, %s (%s), %dkm/h", translator::translate(d->get_name()),
	    money_to_string(double(d->get_price()) / 100.0).c_str(), money_to_string(double(upkeep) / 100.0).c_str(),
	    int(d->get_topspeed()));
	return toolstr;
}

image_id tool_build_way_t::get_icon(const player_t *) const
{
	// Only names are looked up here. Where a numeric parameter finds no descriptor, the tool keeps
	// its own icon and is not checked against the timeline.
	const way_desc_t *d = default_param ? way_builder_t::get_desc(default_param, 0) : nullptr;
	image_id image = icon;
	if (image == IMG_EMPTY && d) {
		const image_list_t &skin = d->get_cursor().get_images();
		image = skin.get_count() > 1 ? skin.get_image_id(1) : IMG_EMPTY;
	}
	const uint16 month = timeline_month();
	if (d && month != 0 && !d->is_available(month)) {
		return IMG_EMPTY;
	}
	// In the full underground view only tram tools stay visible; a tool without a descriptor is
	// hidden as well.
	if (grund_t::underground_mode == grund_t::ugm_all &&
	    !(d && (d->get_waytype() == tram_wt || d->get_styp() == type_tram))) {
		return IMG_EMPTY;
	}
	return image;
}

const char *tool_build_way_t::get_default_param(const player_t *player) const
{
	if (!player) {
		return default_param;
	}
	// Turns a numeric parameter into the name of the way it stands for now, so the result no
	// longer depends on what defaults holds later.
	const way_desc_t *d = desc ? desc : get_desc(0, false);
	return d ? d->get_name() : default_param;
}

bool tool_build_way_t::is_selected() const
{
	const karte_t *world = karte_t::world;
	const auto *selected =
	    world ? dynamic_cast<const tool_build_way_t *>(world->get_tool(world->get_active_player_nr())) : nullptr;
	if (!selected || selected->get_id() != get_id()) {
		return false;
	}
	const uint16 month = timeline_month();
	// Comparing resolved descriptors lets a button with a number and one with a name both show as
	// selected when they mean the same way.
	return selected->get_desc(month, false) == get_desc(month, false);
}

void tool_build_way_t::draw_after(scr_coord pos, bool dirty) const
{
	const karte_t *world = karte_t::world;
	const way_desc_t *d = get_desc(timeline_month(), false);
	const bool road = d && d->get_waytype() == road_wt;
	if (!d || (!road && d->get_styp() != type_elevated)) {
		tool_t::draw_after(pos, dirty);
		return;
	}
	if (get_icon(world ? world->get_active_player() : nullptr) == IMG_EMPTY || !is_selected()) {
		return;
	}
	tool_t::draw_after(pos, dirty);
	const tool_build_way_t *source = settings_source();
	char text[8];
	// An elevated road takes this branch too and shows its mode letter, not its height.
	if (road) {
		set_mode_str(text, source->overtaking_mode);
		display_text_proportional_len_clip_rgb(
		    pos.x + 4, pos.y + 4, text, align_left, color_idx_to_rgb(get_flag_color(source->street_flags)), dirty);
	}
	else if (source->height_offset != 0) {
		snprintf(text, sizeof(text), "%d", int(source->height_offset));
		display_text_proportional_len_clip_rgb(pos.x + 28, pos.y + 4, text, align_right, color_idx_to_rgb(171), dirty);
	}
}

waytype_t tool_build_way_t::get_waytype() const
{
	const way_desc_t *d = get_desc(timeline_month(), false);
	if (!d) {
		return invalid_wt;
	}
	return d->get_styp() == type_tram ? tram_wt : d->get_waytype();
}

// The city road

const way_desc_t *tool_build_cityroad::get_desc(uint16, bool) const
{
	// Both parameters are ignored: the world's settings decide, with a search for a road of speed
	// 50 as the fallback. The inherited methods reach this through the virtual call, and nothing
	// is stored in defaults.
	karte_t *world = karte_t::world;
	if (!world) {
		return nullptr;
	}
	// What the world takes as its city road at each new month.
	const uint16 now = timeline_month();
	const way_desc_t *road = world->get_settings().get_city_road_type(now);
	return road ? road : way_builder_t::weg_search(road_wt, 50, now, type_flat);
}

const char *tool_build_cityroad::do_work(player_t *player, const koord3d &from, const koord3d &to)
{
	way_builder_t builder(player);
	// Set before the search, unlike the mode, which only has to be in place for build(). The mode
	// is this tool's own; no builder tool is consulted.
	builder.build_sidewalk = true;
	calc_route(builder, from, to);
	builder.overtaking_mode = overtaking_mode;
	if (builder.get_count() < 2) {
		return from == to ? "" : NO_ROUTE;
	}
	karte_t *world = karte_t::world;
	const bool sound = world->is_sound_enabled();
	world->set_sound(false);
	builder.build();
	world->set_sound(sound);
	return nullptr;
}
