// The bridge tool: where a bridge may start, the preview of its ramps and spans with a cost estimate, and the build.
#include "veltool_bridge.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "bauer/brueckenbauer.h"
#include "bauer/builder_tools.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/monorailboden.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/bridge_desc.h"
#include "descriptor/groundobj_desc.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "gui/overtaking_mode.h"
#include "gui/velwin.h"
#include "network/memory_rw.h"
#include "obj/baum.h"
#include "obj/groundobj.h"
#include "obj/leitung.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// The way at index 0 or 1 of the ground, null when there is none.
const weg_t *way_at(const grund_t *gr, uint8 n)
{
	// The ways of a ground stand first in its object list, so their number tells whether index 0
	// or 1 holds one. Without this test the cast below would take some other object for a way.
	if (n == 0 ? !gr->hat_wege() : !gr->has_two_ways()) {
		return nullptr;
	}
	return static_cast<const weg_t *>(gr->obj_bei(n));
}

bool is_road_or_tram(const weg_t *w)
{
	const way_desc_t *desc = w->get_desc();
	return w->get_waytype() == road_wt || w->get_waytype() == tram_wt ||
	    (w->get_waytype() == track_wt && desc && desc->get_styp() == type_tram);
}

image_id bridge_image(const bridge_desc_t *desc, bridge_desc_t::img_t img, bool front)
{
	return img == bridge_desc_t::no_image ? IMG_EMPTY : desc->get_images(false, front).get_image_id(uint32(img));
}

/// 0, 1 or 2 for a flat, single or double slope.
sint8 slope_height(slope_t::type slope)
{
	return slope == slope_t::flat ? 0 : slope_t::is_doubles(slope) ? 2 : 1;
}

} // namespace

void draw_road_tool_after(
    const tool_t *tool, waytype_t wt, sint32 overtaking_mode, uint8 street_flags, scr_coord pos, bool dirty)
{
	const karte_t *world = karte_t::world;
	// The qualified call skips the virtual dispatch. tool_build_bridge_t::draw_after() comes here
	// itself, so a plain tool->draw_after() would call it again without end.
	tool->tool_t::draw_after(pos, dirty);
	if (wt != road_wt || tool->get_icon(world ? world->get_active_player() : nullptr) == IMG_EMPTY ||
	    !tool->is_selected()) {
		return;
	}
	static constexpr char letters[] = "HOTLPI";
	// The modes -1 to 4 map to the indices 0 to 5: mode -1 gives 'H', mode 1 gives 'T', and a mode
	// outside the range gives 'X'.
	const char letter[2] = {overtaking_mode >= -1 && overtaking_mode <= 4 ? letters[overtaking_mode + 1] : 'X', 0};
	const uint8 color = street_flags == 1 ? 140 : street_flags == 2 ? 63 : street_flags == 3 ? 155 : 171;
	display_text_proportional_len_clip_rgb(
	    pos.x + 4, pos.y + 4, letter, align_left | text_clip, color_idx_to_rgb(color), dirty);
}

bool builder_tool_available(const obj_desc_timelined_t *desc, const player_t *player)
{
	const uint16 month = builder_tools::timeline_date();
	// Month 0 offers everything; the public service and a call without a player are not bound by
	// the timeline either.
	return month == 0 || !player || player->is_public_service() || desc->is_available(month);
}

const char *bridge_tunnel_tooltip(const obj_desc_transport_related_t *desc, const char *name)
{
	const karte_t *world = karte_t::world;
	const sint32 shift = world ? sint32(world->get_ticks_per_world_month_shift()) - 18 : 0;
	const sint64 maintenance = shift >= 0 ? sint64(desc->maintenance) << shift : sint64(desc->maintenance) >> -shift;
	int n = snprintf(tool_t::toolstr, sizeof(tool_t::toolstr), "%s, %s (%s)", translator::translate(name),
	    money_to_string(double(desc->get_price()) / 100.0).c_str(),
	    money_to_string(double(maintenance) / 100.0).c_str());
	// snprintf returns the length that the full text would have had. If the text was cut, toolstr
	// + n would point beyond the buffer, so the speed is appended only when it fitted.
	if (desc->get_waytype() != powerline_wt && n > 0 && size_t(n) < sizeof(tool_t::toolstr)) {
		snprintf(tool_t::toolstr + n, sizeof(tool_t::toolstr) - size_t(n), ", %dkm/h", desc->get_topspeed());
	}
	return tool_t::toolstr;
}

const bridge_desc_t *tool_build_bridge_t::get_desc() const
{
	return bridge_builder_t::get_desc(default_param);
}

image_id tool_build_bridge_t::get_icon(const player_t *) const
{
	return grund_t::underground_mode == 1 ? IMG_EMPTY : icon;
}

const char *tool_build_bridge_t::get_tooltip(const player_t *) const
{
	const bridge_desc_t *desc = get_desc();
	if (!desc) {
		return "";
	}
	bridge_tunnel_tooltip(desc, desc->get_name());
	if (desc->get_max_length() > 0) {
		const size_t n = strlen(toolstr);
		snprintf(toolstr + n, sizeof(toolstr) - n, ", %dkm", int(desc->get_max_length()));
	}
	return toolstr;
}

void tool_build_bridge_t::draw_after(scr_coord pos, bool dirty) const
{
	draw_road_tool_after(this, get_waytype(), overtaking_mode, street_flags, pos, dirty);
}

waytype_t tool_build_bridge_t::get_waytype() const
{
	const bridge_desc_t *desc = get_desc();
	return desc ? desc->get_waytype() : invalid_wt;
}

bool tool_build_bridge_t::init(player_t *player)
{
	two_click_tool_t::init(player);
	const bridge_desc_t *desc = get_desc();
	// The options window needs control held and a call on this machine: WFL_CTRL and WFL_LOCAL
	// together give 6, while a script call gives 14 and fails the test. The tool's address is the
	// window's key, which keeps a second window from opening for the same tool.
	if (desc && desc->get_waytype() == road_wt && player &&
	    (flags & (WFL_CTRL | WFL_LOCAL | WFL_SCRIPT)) == (WFL_CTRL | WFL_LOCAL) &&
	    !win_get_magic(reinterpret_cast<ptrdiff_t>(this))) {
		create_win(new overtaking_mode_frame_t(player, this), w_info, reinterpret_cast<ptrdiff_t>(this));
	}
	return desc && builder_tool_available(desc, player);
}

bool tool_build_bridge_t::exit(player_t *player)
{
	destroy_win(reinterpret_cast<ptrdiff_t>(this));
	return init(player);
}

void tool_build_bridge_t::rdwr_custom_data(memory_rw_t *packet)
{
	// The data of the base class come first and three bytes follow. Writing and reading run
	// through the same calls, so the order here is the format of the packet.
	two_click_tool_t::rdwr_custom_data(packet);
	uint8 dirs = allowed_dirs;
	packet->rdwr_byte(dirs);
	allowed_dirs = dirs;
	sint8 mode = sint8(overtaking_mode);
	packet->rdwr_byte(mode);
	uint8 street = street_flags;
	packet->rdwr_byte(street);
	// The options arrive from other machines: only the values the option windows offer are taken.
	overtaking_mode = mode >= -1 && mode <= 4 ? mode : 1;
	street_flags = street & 3;
}

koord3d tool_build_bridge_t::find_end(
    player_t *player, koord3d start, koord3d end, sint8 &bridge_height, const char **why) const
{
	const koord delta = end.get_2d() - start.get_2d();
	const koord zv = koord::from_ribi[ribi_type(delta)];
	const char *ignored = nullptr;
	const char *&msg = why ? *why : ignored;
	msg = nullptr;
	// Both outputs are reset before the search; do_work() and mark_tiles() pass an uninitialised
	// height and rely on this.
	bridge_height = 0;
	// On a straight line one difference is zero, so the sum is the distance in squares: from (2,5)
	// to (6,5) it is 4.
	const uint32 length = uint32(std::abs(delta.x) + std::abs(delta.y));
	return bridge_builder_t::find_end_pos(
	    player, start, zv, get_desc(), msg, bridge_height, false, length, (flags & WFL_CTRL) != 0);
}

uint8 tool_build_bridge_t::check_start(player_t *, const grund_t *gr, waytype_t wt, const char *&error)
{
	// Besides judging the tile, this sets allowed_dirs, the directions in which a bridge may
	// leave; a refusal leaves the earlier value. VALID_ONE is added only when a single direction
	// remains, because one click gives no end to take a direction from.
	if (!gr->ist_karten_boden()) {
		const weg_t *w = way_at(gr, 0);
		if (gr->get_grund_hang() == slope_t::flat &&
		    (gr->get_typ() == grund_t::monorailboden || gr->get_typ() == grund_t::tunnelboden) && w) {
			// The bridge may leave in the directions that the way does not use yet: way bits 0101
			// give 1010 in the low four bits. The higher bits have no effect, as is_valid_pos()
			// masks the value with a single direction.
			allowed_dirs = ribi_t::ribi(~gr->get_weg_ribi_unmasked(w->get_waytype()) & 0xFF);
			return VALID_TWO;
		}
		error = NOT_ON_WAY;
		return 0;
	}
	// A slope counts like the end of a way: its direction is merged with those of the ways, and
	// the result must be at most one direction.
	ribi_t::ribi dirs = ribi_type(gr->get_grund_hang());
	if (wt != powerline_wt) {
		if (gr->get_objlist().get_leitung()) {
			error = "Tile not empty.";
			return 0;
		}
		if (wt == road_wt) {
			// A road may share its tile with a tram line, so both ways are checked and their
			// directions merged.
			for (uint8 n = 0; n < 2; n++) {
				if (const weg_t *w = way_at(gr, n)) {
					if (!is_road_or_tram(w)) {
						error = OTHER_WAY;
						return 0;
					}
					dirs |= w->get_ribi_unmasked();
				}
			}
		}
		else if (gr->has_two_ways()) {
			error = ON_CROSSING;
			return 0;
		}
		else if (const weg_t *w = way_at(gr, 0)) {
			if (w->get_waytype() != wt) {
				error = OTHER_WAY;
				return 0;
			}
			dirs |= w->get_ribi_unmasked();
		}
	}
	else {
		if (gr->hat_wege()) {
			error = POWER_ON_WAY;
			return 0;
		}
		if (const leitung_t *lt = gr->get_objlist().get_leitung()) {
			dirs |= lt->get_ribi();
		}
	}
	if (dirs == ribi_t::none) {
		allowed_dirs = ribi_t::all;
		return VALID_TWO;
	}
	if (!ribi_t::is_single(dirs)) {
		error = NOT_AT_WAY_END;
		return 0;
	}
	// The way or slope takes up one side of the tile, so the bridge goes on to the opposite one.
	allowed_dirs = ribi_t::backward(dirs);
	return VALID_ONE | VALID_TWO;
}

// Every refusal names its reason, as the way tools do, so that a player who clicked sees why nothing happened.
uint8 tool_build_bridge_t::is_valid_pos(player_t *player, const koord3d &pos, const char *&error, const koord3d &start)
{
	error = nullptr;
	karte_t *world = karte_t::world;
	const bridge_desc_t *desc = get_desc();
	if (!world || !desc) {
		return 0;
	}
	const grund_t *gr = world->lookup(pos);
	if (!gr) {
		error = NO_GROUND;
		return 0;
	}
	const slope_t::type slope = gr->get_grund_hang();
	if (slope != slope_t::flat && !slope_t::is_way(slope)) {
		error = "Bruecke muss an\neinfachem\nHang beginnen!\n";
		return 0;
	}
	const waytype_t wt = desc->get_waytype();
	const bool second = start != koord3d::invalid;
	const ribi_t::ribi d = second ? ribi_type(pos.get_2d() - start.get_2d()) : ribi_t::none;
	if (second && !ribi_t::is_single(d)) {
		error = NOT_STRAIGHT;
		return 0;
	}
	// A click is judged by what the player sees first: for a start the ways on its tile, for an end the direction
	// from the start (which comes with a network command, judged as the first click was); then by the ramp's needs.
	uint8 result = VALID_TWO;
	if (!second) {
		result = check_start(player, gr, wt, error);
		if (result == 0) {
			return 0;
		}
	}
	else {
		const grund_t *start_gr = world->lookup(start);
		if (!start_gr) {
			error = NO_GROUND;
			return 0;
		}
		// Sets allowed_dirs anew from the start tile for the test below; of the result only zero
		// or non-zero matters here.
		if (check_start(player, start_gr, wt, error) == 0) {
			return 0;
		}
		if (!(d & allowed_dirs)) {
			error = WRONG_DIRECTION;
			return 0;
		}
	}
	if (!bridge_builder_t::can_place_ramp(player, gr, wt, d)) {
		const grund_t::typ typ = gr->get_typ();
		const bool ramp_ground = typ == grund_t::boden || typ == grund_t::tunnelboden || typ == grund_t::monorailboden;
		error = ramp_ground ? bridge_builder_t::check_tile(gr, player, wt, d) : NO_GROUND;
		if (second && strcmp(error, NOT_ON_WAY) == 0) {
			error = NOT_AT_END_OF_WAY;
		}
		return 0;
	}
	const planquadrat_t *plan = world->access(pos.get_2d());
	// A ground at height 3 needs height 4 free above it, and with a clearance of 2 also height 5.
	if (plan->get_boden_in_hoehe(sint16(pos.z + 1)) ||
	    (world->get_settings().way_height_clearance == 2 && plan->get_boden_in_hoehe(sint16(pos.z + 2)))) {
		error = NO_ROOM_ABOVE;
		return 0;
	}
	if (!second) {
		return result;
	}
	sint8 bridge_height = 0;
	const char *builder_error = nullptr;
	// The builder's search must end exactly on the clicked tile, its height included. Any other
	// result is a refusal, with the builder's own reason if it gave one.
	if (find_end(player, start, pos, bridge_height, &builder_error) != pos) {
		error = builder_error && *builder_error ? builder_error : "End position is not valid";
		return 0;
	}
	return VALID_TWO;
}

const char *tool_build_bridge_t::do_work(player_t *player, const koord3d &start, const koord3d &end)
{
	const bridge_desc_t *desc = get_desc();
	if (!desc) {
		return "";
	}
	// A one-click work has no end, so the builder gets only the start.
	if (end == koord3d::invalid) {
		return bridge_builder_t::build(player, start, desc, overtaking_mode, street_flags);
	}
	sint8 bridge_height;
	// The search runs again because is_valid_pos() drops the height it found, and build_bridge()
	// needs it.
	if (find_end(player, start, end, bridge_height) != end) {
		return "End position is not valid";
	}
	const koord zv = koord::from_ribi[ribi_type(end.get_2d() - start.get_2d())];
	const way_desc_t *way_desc =
	    way_builder_t::weg_search(desc->get_waytype(), desc->get_topspeed(), builder_tools::timeline_date(), type_flat);
	bridge_builder_t::build_bridge(
	    player, start, end, zv, bridge_height, desc, way_desc, overtaking_mode, street_flags);
	return nullptr;
}

void tool_build_bridge_t::mark_tiles(player_t *player, const koord3d &start, const koord3d &end)
{
	karte_t *world = karte_t::world;
	const bridge_desc_t *desc = get_desc();
	grund_t *start_gr = world->lookup(start);
	grund_t *end_gr = world->lookup(end);
	if (!desc || !start_gr || !end_gr) {
		return;
	}
	const koord delta = end.get_2d() - start.get_2d();
	const ribi_t::ribi d = ribi_type(delta);
	const koord zv = koord::from_ribi[d];
	sint8 bridge_height;
	find_end(player, start, end, bridge_height);
	const slope_t::type start_way_slope = start_gr->get_weg_hang();
	if (start_way_slope != slope_t::flat) {
		// On a slope the height of the slope replaces the one from the search: a start at height 2
		// on a single slope puts the deck at 3.
		bridge_height = slope_height(start_way_slope);
	}
	const sint8 deck = sint8(start.z + bridge_height);
	const sint8 height_step = env_t::pak_tile_height_step;

	// A marker goes into the object list of its ground and also into markers, the list that the
	// tool keeps of its preview. Raising is a negative offset: a raise of 1 with a step of 16
	// gives -16.
	auto add_marker = [&](grund_t *gr, bridge_desc_t::img_t img, sint8 raise) {
		auto *marker = new zeiger_t(gr->get_pos(), player);
		marker->set_image(bridge_image(desc, img, false));
		marker->set_foreground_image(bridge_image(desc, img, true));
		marker->set_yoff(sint8(-raise * height_step));
		gr->obj_add(marker);
		markers.insert(marker);
		marker->mark_image_dirty(marker->get_image(), 0);
		marker->mark_image_dirty(marker->get_front_image(), 0);
	};

	const slope_t::type start_ramp = slope_t::type(slope_type(d) * bridge_height);
	add_marker(start_gr, desc->get_end(start_way_slope, start_gr->get_grund_hang(), start_ramp),
	    start_gr->get_grund_hang() != slope_t::flat ? bridge_height : 0);

	const uint32 length = uint32(std::abs(delta.x) + std::abs(delta.y));
	for (koord3d pos = start + zv; pos.get_2d() != end.get_2d(); pos = pos + zv) {
		planquadrat_t *plan = world->access(pos.get_2d());
		if (!plan) {
			break;
		}
		grund_t *gr = plan->get_boden_in_hoehe(deck);
		// Where no ground lies at deck height, one is created and added to the square for the
		// marker to stand on.
		if (!gr) {
			gr = new monorailboden_t(koord3d(pos.get_2d(), deck), slope_t::flat);
			plan->boden_hinzufuegen(gr);
		}
		const grund_t *surface = plan->get_kartenboden();
		const sint8 top = sint8(surface->get_hoehe() + slope_height(surface->get_grund_hang()));
		// The deck's height above the surface goes in here: deck 5 over a single slope at height
		// 2, whose top is 3, gives 2. Without the clamp a deck below the top would wrap, -1
		// becoming 255.
		add_marker(gr, desc->get_straight(d, uint8(std::max(deck - top, 0))), 0);
	}

	const slope_t::type end_slope = end_gr->get_grund_hang();
	// A flat end counts as reaching the deck, since a ramp can make up the difference, while a
	// slope must itself end at deck height. With the deck at 3, a single slope at height 2 fits as
	// it is, and a flat end at height 2 gets a ramp of height 1. An end off the surface gets no
	// ramp marker.
	const sint8 end_top = end_slope == slope_t::flat ? deck : sint8(end.z + slope_height(end_slope));
	const bool ramp_end = end_gr->ist_karten_boden() && end_top == deck;
	if (ramp_end) {
		const slope_t::type ramp = end_slope == slope_t::flat
		    ? slope_t::type(slope_type(ribi_t::backward(d)) * (deck - end.z))
		    : slope_t::flat;
		add_marker(end_gr, desc->get_end(end_gr->get_weg_hang(), end_slope, ramp), slope_height(end_slope));
	}

	sint64 costs = 0;
	const waytype_t wt = desc->get_waytype();
	if (wt != powerline_wt) {
		for (const grund_t *gr : {static_cast<const grund_t *>(start_gr), static_cast<const grund_t *>(end_gr)}) {
			for (uint8 i = 0; i < gr->get_objlist().get_top(); i++) {
				const obj_t *obj = gr->obj_bei(i);
				if (obj->get_typ() == obj_t::baum) {
					costs -= world->get_settings().cost_remove_tree;
				}
				else if (obj->get_typ() == obj_t::groundobj) {
					costs += static_cast<const groundobj_t *>(obj)->get_desc()->price;
				}
			}
		}
	}
	costs += sint64(length) * desc->get_price();
	// length leaves out one of the two end tiles: from x 2 to x 6 it is 4, and the end ramp adds
	// the fifth piece. Without a ramp the end tile adds the price of a way piece instead, if it
	// has no such way yet.
	if (ramp_end) {
		costs += desc->get_price();
	}
	else {
		const bool has_way = wt == powerline_wt ? end_gr->get_objlist().get_leitung() != nullptr : end_gr->hat_weg(wt);
		if (!has_way) {
			if (const way_desc_t *way =
			        way_builder_t::weg_search(wt, desc->get_topspeed(), builder_tools::timeline_date(), type_flat)) {
				costs += way->get_price();
			}
		}
	}
	char length_text[64];
	snprintf(length_text, sizeof(length_text), translator::translate("length: %d"), int(length));
	snprintf(toolstr, sizeof(toolstr), "%s, %s: %s", length_text, translator::translate("Building costs estimates"),
	    money_to_string(double(-costs) / 100.0).c_str());
	// The estimate is in the buffer shared by the tooltips, so it is handed on directly after it
	// is built.
	win_set_static_tooltip(toolstr);
}
