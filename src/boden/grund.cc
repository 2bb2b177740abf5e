/*
 * Gives a ground its dealings outside its own drawing: its text, its stop, its memory, its quarter
 * turn, its visibility and its label and info window. Tile texts lie in one table keyed by
 * position, while has_text on the ground tells whether to look there, so set_text() and the
 * destructor change both together. A turn of the map takes two steps: rotate90() on the grounds,
 * then finish_rotate90() once for the table. Underground mode and level are shared by all grounds
 * and decide the height, slope and visibility they report. Changes set the dirty flag, which
 * display_overlay() clears once the ground is drawn.
 */
#include "boden/grund.h"

#include <cassert>
#include <map>
#include <string>

#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/bridge_desc.h"
#include "descriptor/ground_desc.h"
#include "descriptor/tunnel_desc.h"
#include "display/font.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/grund_info.h"
#include "gui/gui_theme.h"
#include "gui/obj_info.h"
#include "obj/bruecke.h"
#include "obj/tunnel.h"
#include "player/velplayer.h"
#include "tpl/freelist.h"
#include "utils/cbuffer_t.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velplan.h"
#include "velworld.h"

namespace {

/// Tile texts by position; std::map keeps a fixed order and one entry per key.
std::map<sint64, std::string> &ground_texts()
{
	static std::map<sint64, std::string> texts;
	return texts;
}

// Puts x at bit 0, y at bit 16 and z from bit 32 up. x and y must not be negative, or they would
// borrow from the part above; z may be: (5, 3, -2) gives -2 * 2^32 + 3 * 65536 + 5, and shifting
// right by 32 gives -2 again.
sint64 text_key(koord3d pos)
{
	return (static_cast<sint64>(pos.z) << 32) + (static_cast<sint64>(pos.y) << 16) + pos.x;
}

} // namespace

// Takes the height and slope as drawn, so a ground cut by the slice gets a flat tile at the slice
// level. A position without a square counts as water climate.
image_id ground_desc_t::get_ground_tile(const grund_t *gr)
{
	if (ground_desc_t::image_offset == IMG_EMPTY || !karte_t::world) {
		return IMG_EMPTY;
	}
	const karte_t *world = karte_t::world;
	const koord k = gr->get_pos().get_2d();
	const planquadrat_t *plan = world->access(k);
	const climate cl = plan ? plan->get_climate() : water_climate;
	return get_ground_tile(gr->get_disp_height(), gr->get_disp_slope(), world->get_water_hgt(k), world->get_snowline(), cl);
}

// The assertion is the sole check, so code that may run without a world tests karte_t::world
// before calling this.
karte_t *grund_t::welt()
{
	assert(karte_t::world);
	return karte_t::world;
}

// The level counts for ugm_level alone. The other modes set it to an end of the range, so that
// code may compare heights with it without asking the mode: get_disp_way_slope() finds every
// surface portal at or above -128. An unknown mode becomes ugm_none.
void grund_t::set_underground_mode(uint8 mode, sint8 level)
{
	underground_mode = mode;
	switch (mode) {
		case ugm_all:
			underground_level = -128;
			break;
		case ugm_level:
			underground_level = level;
			break;
		default:
			underground_mode = ugm_none;
			underground_level = 127;
	}
}

void grund_t::clear_ground_texts()
{
	ground_texts().clear();
}

void grund_t::enlarge_map(sint16, sint16)
{
	std::map<sint64, std::string> entered;
	for (auto &[key, text] : ground_texts()) {
		// Undoes text_key(): 15 bits each for x and y, and the shift keeps the sign of z.
		const koord3d pos(sint16(key & 0x7FFF), sint16((key >> 16) & 0x7FFF), sint8(key >> 32));
		entered[text_key(pos)] = std::move(text);
	}
	ground_texts() = std::move(entered);
}

void grund_t::finish_rotate90()
{
	// rotate90() turns by the same size.y - 1. On a map that is not square, a change of size
	// between the two steps would leave the texts under other keys than their grounds.
	const sint16 y_max = sint16(welt()->get_size().y - 1);
	std::map<sint64, std::string> entered;
	for (auto &[key, text] : ground_texts()) {
		koord3d pos(sint16(key & 0x7FFF), sint16((key >> 16) & 0x7FFF), sint8(key >> 32));
		pos.rotate90(y_max);
		entered[text_key(pos)] = std::move(text);
	}
	ground_texts() = std::move(entered);
}

void *grund_t::operator new(size_t size)
{
	return freelist_t::gimme_map_node(size);
}

// The destructor is virtual, so size is that of the derived kind and the node returns to the list
// it was taken from.
void grund_t::operator delete(void *p, size_t size)
{
	freelist_t::putback_map_node(size, p);
}

// After either result the caller must not use the ground again: above 0 its node is left to the
// pool without a destructor call, at 0 it has been deleted.
size_t grund_t::drop_for_restart(grund_t *gr)
{
	if (const size_t dropped = drop_scenery_for_restart(gr)) {
		return dropped;
	}
	delete gr;
	return 0;
}

size_t grund_t::drop_scenery_for_restart(grund_t *gr)
{
	// Their destructors only close their window, forget their text and leave their stop.
	const typ kind = gr->get_typ();
	// Ways and vehicles go as ever: a vehicle's removal still looks at the ways of its ground.
	if ((kind != boden && kind != wasser) || (gr->flags & (has_text | is_halt_flag))) {
		// A text or a stop needs the destructor, which changes the shared table or the stop;
		// threads working side by side must not do that here.
		return 0;
	}
	const ptrdiff_t dropped = gr->objlist.drop_scenery_for_restart();
	// One is added for the ground itself, so an empty list gives 1 and a count of 3 gives 4. That
	// keeps 0 free to mean that the ground was not dropped.
	return dropped < 0 ? 0 : size_t(dropped) + 1;
}

grund_t::~grund_t()
{
	// open_info_window() opens the window under this address, which the pool may later hand to
	// another ground.
	destroy_win(reinterpret_cast<ptrdiff_t>(this));
	if (flags & has_text) {
		ground_texts().erase(text_key(pos));
		flags &= ~has_text;
	}
	if (is_halt() && halt.is_bound()) {
		halt->rem_grund(this);
	}
	// The object list deletes the objects without cleanup.
}

void grund_t::calc_image()
{
	objlist.calc_image();
	calc_image_internal(false);
}

void grund_t::mark_image_dirty()
{
	if (get_image() == IMG_EMPTY || !karte_t::world || !welt()->get_viewport()) {
		return;
	}
	koord3d at = pos;
	if (underground_mode == ugm_level) {
		// A ground above the slice is drawn at the slice level, so the mark belongs there: height
		// 5 at level 2 is marked at 2.
		at.z = std::min<sint8>(at.z, underground_level);
	}
	const scr_coord s = welt()->get_viewport()->get_screen_coord(at);
	display_mark_img_dirty(get_image(), s.x, s.y);
}

// Null without a text, "undef" when the flag is set but the table has no entry. The pointer leads
// into the table's string and must not be kept past a change of the text or a rebuilding of the
// table.
const char *grund_t::get_text() const
{
	if (!(flags & has_text)) {
		return nullptr;
	}
	const auto found = ground_texts().find(text_key(pos));
	return found == ground_texts().end() ? "undef" : found->second.c_str();
}

// Null removes the text, while an empty string is kept as one. The key is the position at this
// moment: set_pos() and set_hoehe() move no entry, so a text must be taken off before the ground
// moves and set again after.
void grund_t::set_text(const char *text)
{
	if (!text && !(flags & has_text)) {
		return;
	}
	const sint64 key = text_key(pos);
	if (text) {
		ground_texts()[key] = text;
		set_flag(has_text);
	}
	else {
		ground_texts().erase(key);
		clear_flag(has_text);
	}
	set_flag(dirty);
	if (karte_t::world) {
		welt()->set_dirty();
	}
}

// A label's owner comes first, then the stop's, then that of the first object. A label or stop
// without an owner gives white, even if the first object has one.
FLAGGED_PIXVAL grund_t::text_farbe() const
{
	const obj_t *label = objlist.suche(obj_t::label, 0);
	const player_t *owner = nullptr;
	if (is_halt() && !label) {
		owner = halt.is_bound() ? halt->get_owner() : nullptr;
	}
	else {
		if (const obj_t *first = objlist.bei(0)) {
			owner = first->get_owner();
		}
		if (label) {
			owner = label->get_owner();
		}
	}
	if (owner) {
		return color_idx_to_rgb(owner->get_player_color1() + 4) | 0x800000;
	}
	return color_idx_to_rgb(COL_WHITE);
}

halthandle_t grund_t::get_halt() const
{
	return is_halt() ? halt : halthandle_t();
}

// Writes the ground's side alone; the stop is not told. An unbound handle clears the stop, and so
// does one refused here, hence a caller learns the outcome from is_halt().
void grund_t::set_halt(halthandle_t new_halt)
{
	bool bind = new_halt.is_bound();
	if (bind) {
		const planquadrat_t *plan = karte_t::world ? welt()->access(pos.get_2d()) : nullptr;
		// Water, a waterway, or a surface in water climate takes only a stop with a dock. A
		// surface whose square cannot be found counts as water too.
		const bool water_related = get_weg_ribi(water_wt) != 0 || is_water() ||
		                           (ist_karten_boden() && (!plan || plan->get_climate() == water_climate));
		bind = !water_related || (new_halt->get_station_type() & haltestelle_t::dock);
	}
	if (bind) {
		halt = new_halt;
		flags |= is_halt_flag | dirty;
	}
	else {
		halt = halthandle_t();
		flags &= ~is_halt_flag;
		flags |= dirty;
	}
	report_change();
}

depot_t *grund_t::get_depot() const
{
	// obj_count() leaves out the ways, so the loop ends at the list's top: two ways and three
	// objects give the indices 2 to 4.
	for (uint8 i = get_first_obj_index(); i < get_first_obj_index() + obj_count(); i++) {
		if (auto *depot = dynamic_cast<depot_t *>(obj_bei(i))) {
			return depot;
		}
	}
	return nullptr;
}

sint8 grund_t::get_disp_height() const
{
	return underground_mode == ugm_level ? std::min<sint8>(pos.z, underground_level) : pos.z;
}

// A ground exactly at the slice keeps its slope here, whereas slice_slope() in the drawing code
// also flattens a surface portal at that level.
slope_t::type grund_t::get_disp_slope() const
{
	return underground_mode == ugm_level && pos.z > underground_level ? slope_t::flat : slope;
}

bool grund_t::is_visible() const
{
	switch (underground_mode) {
		case ugm_none:
			// The surface first: it asks no virtual function, and the back walls ask it of every surface ground.
			return ist_karten_boden() || !ist_tunnel();
		case ugm_all:
			return ist_tunnel();
		default:
			if (ist_tunnel()) {
				// A tunnel shows when its floor or the top of its slope meets the slice. At level
				// 3 a tunnel at height 2 with a single slope is seen, as 2 + 1 = 3; a flat one
				// there is seen only if it is a surface portal.
				return pos.z == underground_level || pos.z + get_vmove_top() == underground_level ||
				       (pos.z <= underground_level && ist_karten_boden());
			}
			return pos.z <= underground_level;
	}
}

void grund_t::rotate90()
{
	// The texts follow in finish_rotate90().
	pos.rotate90(welt()->get_size().y - 1);
	// The slope is a number of four base-3 digits, one for each corner. The lowest digit moves to
	// the top and the others move down: 5 (0012) becomes 1 + 2 * 27 = 55 (2001), and four turns
	// restore it.
	slope = slope / 3 + (slope % 3) * 27;
	for (uint8 i = 0; i < objlist.get_top(); i++) {
		objlist.bei(i)->rotate90();
	}
	sort_trees();
}

void grund_t::sort_trees()
{
	if (get_typ() != boden) {
		return;
	}
	uint8 trees = 0, last = 0;
	for (uint8 i = 0; i < objlist.get_top(); i++) {
		if (objlist.bei(i)->get_typ() == obj_t::baum) {
			trees++;
			last = i;
		}
	}
	if (trees > 1) {
		// The start follows from the last tree and the count: trees in slots 1 to 3 give 3 + 1 - 3
		// = 1. Any other object between them would shift this range off the trees.
		objlist.sort_trees(uint8(last + 1 - trees), trees);
	}
}

void grund_t::info(cbuffer_t &buf) const
{
	if (!is_water() && (flags & has_way1)) {
		const obj_t *way = obj_bei(0);
		if (get_typ() != tunnelboden && get_typ() != brueckenboden) {
			buf.printf("%s\n", translator::translate(way->get_name()));
		}
		way->info(buf);
		const char *maker = nullptr;
		if (get_typ() == tunnelboden) {
			// The search starts past the way in slot 0.
			const auto *portal = static_cast<const tunnel_t *>(objlist.suche(obj_t::tunnel, 1));
			maker = portal && portal->get_desc() ? portal->get_desc()->get_author_text() : nullptr;
		}
		else if (get_typ() == brueckenboden) {
			const auto *bridge = static_cast<const bruecke_t *>(objlist.suche(obj_t::bruecke, 1));
			maker = bridge && bridge->get_desc() ? bridge->get_desc()->get_author_text() : nullptr;
		}
		if (maker && *maker) {
			// The translation serves as the format, so it must keep exactly one %s.
			buf.printf(translator::translate("Constructed by %s"), maker);
			buf.append("\n");
		}
		buf.append("\n");
		if (flags & has_way2) {
			const auto *second = static_cast<const weg_t *>(obj_bei(1));
			buf.printf("%s\n", translator::translate(second->get_name()));
			second->info(buf);
			buf.append("\n");
			if (!second->get_desc() || second->get_desc()->get_styp() != type_tram) {
				if (const obj_t *crossing = objlist.suche(obj_t::crossing, 2)) {
					crossing->info(buf);
				}
			}
		}
	}
	const planquadrat_t *plan = karte_t::world ? welt()->access(pos.get_2d()) : nullptr;
	const climate cl = plan ? plan->get_climate() : water_climate;
	buf.printf("%s\n%s", translator::translate(get_name()),
	    translator::translate(ground_desc_t::get_climate_name_from_bit(cl)));
}

void grund_t::open_info_window()
{
	if (!env_t::ground_info && !hat_wege()) {
		return;
	}
	obj_infowin_t::open_once(this, [this] { return new grund_info_t(this); });
}


namespace {

/// The palette index of a label's colour, from which the styles take lighter and darker shades.
int label_color_index(const player_t *owner)
{
	return owner ? owner->get_player_color1() + 4 : COL_WHITE;
}

} // namespace

void grund_t::display_text(sint16 xpos, sint16 ypos) const
{
	const char *text = get_text();
	if (!text) {
		text = "undef";
	}
	// The two low bits switch text and stop status in display_overlay(); the bits above choose the
	// style. A value of 5 shows the text in style 1.
	const int style = env_t::show_names >> 2;
	if (style > 2) {
		return;
	}
	// Follows the order of owners in text_farbe(); a change to one belongs in the other.
	const player_t *owner = nullptr;
	const obj_t *label = objlist.suche(obj_t::label, 0);
	if (is_halt() && !label) {
		owner = halt.is_bound() ? halt->get_owner() : nullptr;
	}
	else if (label) {
		owner = label->get_owner();
	}
	else if (const obj_t *first = objlist.bei(0)) {
		owner = first->get_owner();
	}
	const int c = label_color_index(owner);
	const scr_coord_val tw = display_calc_proportional_string_len_width(text, 0x7fff);
	// Centres the text and its 7 pixels of margin on the tile: xpos 100, tile width 64 and text
	// width 41 give 100 + 8 = 108. get_text_area() repeats this sum and must stay in step.
	const scr_coord_val x0 = scr_coord_val(xpos - (tw - tile_raster_width + 7) / 2);
	const scr_coord_val h = scr_coord_val(large_font_total_height);
	const PIXVAL outline = color_idx_to_rgb(240);
	switch (style) {
	case 0:
		display_ddd_proportional_clip(x0, ypos, scr_coord_val(tw + 7), 0, color_idx_to_rgb(c), outline, text, true);
		break;
	case 1:
		display_outline_proportional_rgb(x0, scr_coord_val(ypos - h / 2), color_idx_to_rgb(c + 3), outline, text, true);
		break;
	default:
		display_outline_proportional_rgb(scr_coord_val(x0 + h + gui_theme_t::gui_hspace), scr_coord_val(ypos - h / 2),
		    color_idx_to_rgb(171), outline, text, true);
		display_ddd_box_clip_rgb(x0, scr_coord_val(ypos - h / 2), h, h, color_idx_to_rgb(c - 2), color_idx_to_rgb(c + 2));
		// One pixel smaller on each side, so that the box's lighter and darker edges stay visible.
		display_fillbox_wh_rgb(
		    scr_coord_val(x0 + 1), scr_coord_val(ypos - h / 2 + 1), scr_coord_val(h - 2), scr_coord_val(h - 2),
		    color_idx_to_rgb(c), true);
		break;
	}
}

scr_rect grund_t::get_text_area(sint16 xpos, sint16 ypos) const
{
	if (!(flags & has_text) || !(env_t::show_names & 1)) {
		return {};
	}
	const char *text = get_text();
	const scr_coord_val tw = display_calc_proportional_string_len_width(text ? text : "undef", 0x7fff);
	const scr_coord_val x0 = scr_coord_val(xpos - (tw - tile_raster_width + 7) / 2);
	const scr_coord_val h = scr_coord_val(large_font_total_height);
	switch (env_t::show_names >> 2) {
	case 0:
		// Reaches equally far above and below ypos: a font height of 11 gives a top at ypos - 7
		// and a height of 14.
		return {scr_coord_val(x0 - 2), scr_coord_val(ypos - h / 2 - 2), scr_coord_val(tw + 7),
		    scr_coord_val(h / 2 * 2 + 4)};
	case 1:
		return {x0, scr_coord_val(ypos - h / 2), tw, h};
	case 2:
		return {x0, scr_coord_val(ypos - h / 2), scr_coord_val(h + gui_theme_t::gui_hspace + tw), h};
	default:
		return {};
	}
}

void grund_t::display_overlay(sint16 xpos, sint16 ypos)
{
	objlist.display_obj_overlay(xpos, ypos);
	if ((flags & has_text) && (env_t::show_names & 1)) {
		display_text(xpos, ypos);
	}
	if ((flags & has_text) && (env_t::show_names & 2)) {
		const halthandle_t halt = get_halt();
		// A stop may cover many grounds; the test for its base position draws its status once.
		if (halt.is_bound() && halt->get_basis_pos3d() == pos) {
			halt->display_status(xpos, ypos);
		}
	}
	// Comes last because the drawing of the ground and its objects reads this flag to mark changed
	// pixels; clearing it before them would leave a change unmarked.
	clear_flag(dirty);
}
