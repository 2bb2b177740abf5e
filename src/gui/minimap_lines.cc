// The line network of the minimap: segments collected from the convoys' schedules, drawn as offset strokes.
#include <algorithm>
#include <cassert>

#include "bauer/goods_manager.h"
#include "dataobj/schedule.h"
#include "descriptor/goods_desc.h"
#include "descriptor/skin_desc.h"
#include "descriptor/vehicle_desc.h"
#include "display/velcolor.h"
#include "gui/minimap.h"
#include "player/velplayer.h"
#include "utils/velrandom.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "velevent.h"
#include "velhalt.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velskin.h"
#include "velware.h"
#include "velworld.h"

namespace {

constexpr uint8 COL_BACKGROUND = 240;
constexpr uint8 COL_NO_CAPACITY = 132;

PIXVAL palette(int index) { return color_idx_to_rgb(PIXVAL(index)); }

/// The line type of the map window's transport chooser that serves a waytype.
int waytype_to_linetype(waytype_t wt)
{
	switch (wt) {
		case road_wt:
			return 1;
		case track_wt:
			return 2;
		case water_wt:
			return 3;
		case air_wt:
			return 4;
		case monorail_wt:
			return 5;
		case tram_wt:
			return 6;
		case maglev_wt:
			return 7;
		case narrowgauge_wt:
			return 8;
		// 0 matches no filter value, as collect_network() asks only when a line type is chosen.
		default:
			return 0;
	}
}

/// The airport and harbour glyphs of the map without station kind images, 11 x 11, top row first.
constexpr const char *airport_glyph[11] = {"XXXXXXXXXXX", "X....X....X", "X....X....X", "X....X....X", "X...XXX...X",
    "X.XXXXXXX.X", "XXXXXXXXXXX", "XX...X...XX", "X....X....X", "X...XXX...X", "XXXXXXXXXXX"};
constexpr const char *harbour_glyph[11] = {"XXXXXXXXXXX", "X...XXX...X", "X....X....X", "X.XXXXXXX.X", "X...XXX...X",
    "X....X....X", "XXX..X..XXX", "XXXX.X.XXXX", "X.XXXXXXX.X", "X..XXXXX..X", "XXXXXXXXXXX"};

void display_glyph(const char *const (&glyph)[11], scr_coord_val x, scr_coord_val y, PIXVAL colour)
{
	for (int row = 0; row < 11; row++) {
		for (int column = 0; column < 11; column++) {
			// Each X sets one pixel; a dot leaves the map visible.
			if (glyph[row][column] == 'X') {
				display_fillbox_wh_clip_rgb(scr_coord_val(x + column), scr_coord_val(y + row), 1, 1, colour, true);
			}
		}
	}
}

// The handle must be bound, since it is used at once; collect_network() tests that first.
bool runs(const convoihandle_t &cnv)
{
	const convoi_t::states s = cnv->get_state();
	return s != convoi_t::INITIAL && s != convoi_t::SELF_DESTRUCT && s != convoi_t::ENTERING_DEPOT;
}

/// Segments by the x of both ends and nothing else.
bool segment_before(const minimap_t::line_segment_t &a, const minimap_t::line_segment_t &b)
{
	// Segments between the same two columns count as equal here whatever their y. insert_segment()
	// needs this same order in the list for its search.
	return a.from.x < b.from.x || (a.from.x == b.from.x && a.to.x < b.to.x);
}

/// A line of a width; near 45 degrees the strokes are set diagonally so that the stroke keeps its width.
void display_thick_line(scr_coord_val x1, scr_coord_val y1, scr_coord_val x2, scr_coord_val y2, PIXVAL colour,
    bool dotted, int width)
{
	auto line = [&](scr_coord_val ax, scr_coord_val ay, scr_coord_val bx, scr_coord_val by) {
		if (dotted) {
			display_direct_line_dotted_rgb(ax, ay, bx, by, 5, 3, colour);
		}
		else {
			display_direct_line_rgb(ax, ay, bx, by, colour);
		}
	};
	const sint32 dx = std::abs(x1 - x2), dy = std::abs(y1 - y2);
	// Half the strokes go to the smaller side of the line: a width of 5 covers -2 to 2 and a width
	// of 4 covers -2 to 1.
	const sint32 g = -(width / 2);
	// dy / dx > 2.0 compared without a division
	if (dx == 0 || dy > 2 * dx) {
		for (int k = 0; k < width; k++) {
			line(scr_coord_val(x1 + g + k), y1, scr_coord_val(x2 + g + k), y2);
		}
		return;
	}
	if (dy == 0 || dx > 2 * dy) {
		for (int k = 0; k < width; k++) {
			line(x1, scr_coord_val(y1 + g + k), x2, scr_coord_val(y2 + g + k));
		}
		return;
	}
	// Diagonal strokes lie closer together than straight ones and each is doubled below, so fewer
	// are needed: a width of 5 gives 35 / 8 = 4 and a width of 2 gives 1.
	const int n = width * 7 / 8;
	if (n < 1) {
		return;
	}
	const int s = (x1 - x2) / (y1 - y2) < 0 ? 1 : -1;
	const scr_coord_val xa = scr_coord_val(x1 - n / 2), xb = scr_coord_val(x2 - n / 2);
	scr_coord_val ya = scr_coord_val(y1 - (n * s) / 2), yb = scr_coord_val(y2 - (n * s) / 2);
	for (int i = 0; i < n; i++) {
		line(scr_coord_val(xa + i), ya, scr_coord_val(xb + i), yb);
		// Neighbouring diagonal strokes touch only at pixel corners. This second one, a pixel to
		// the right, fills the gaps between them.
		line(scr_coord_val(xa + i + 1), ya, scr_coord_val(xb + i + 1), yb);
		ya = scr_coord_val(ya + s);
		yb = scr_coord_val(yb + s);
	}
}

} // namespace

minimap_t::line_segment_t::line_segment_t(koord f, uint8 fo, koord t, uint8 to_off, const schedule_t *schedule,
    const player_t *owner, uint8 colour, bool bend_flag)
    : from(f), to(t), schedule(schedule), owner(owner), waytype(schedule->get_waytype()), colour(colour),
      from_offset(fo), to_offset(to_off), bend_flag(bend_flag)
{
	// Both directions of travel give the same ends, so a leg and its return compare as equal. The
	// offsets are swapped with the ends, as each belongs to its own stop. The body works on the
	// members from and to, which is why the parameters have other names. The schedule must not be
	// null, because the waytype is read from it.
	const bool from_smaller = from.x < to.x || (from.x == to.x && from.y < to.y);
	if (!from_smaller) {
		std::swap(from, to);
		std::swap(from_offset, to_offset);
	}
}

bool minimap_t::line_segment_t::operator==(const line_segment_t &other) const
{
	// Colour, offsets and bend are left out, so of several similar schedules the first one
	// inserted decides how the segment looks. The comparison of the schedules comes last, after
	// the simple ones.
	return from == other.from && to == other.to && owner == other.owner &&
	       schedule->similar(other.schedule, owner);
}

void minimap_t::insert_segment(const line_segment_t &seg, bool &inserted)
{
	// A halving search that stops at an equal element it probes, as the order looks at x alone.
	size_t low = 0, high = segment_list.size();
	while (low < high) {
		const size_t mid = low + (high - low) / 2;
		if (segment_list[mid] == seg) {
			// The caller uses this to avoid registering the schedule at the stops, so a duplicate
			// takes up no parallel track.
			inserted = false;
			return;
		}
		if (segment_before(segment_list[mid], seg)) {
			low = mid + 1;
		}
		else {
			// An entry with the same x values also sends the search left, so a new segment goes in
			// front of all those between the same columns and the list stays sorted.
			high = mid;
		}
	}
	segment_list.insert(segment_list.begin() + ptrdiff_t(low), seg);
	inserted = true;
}

bool minimap_t::is_matching_freight_catg(const std::vector<uint8> &categories) const
{
	auto holds = [&](uint8 c) { return std::find(categories.begin(), categories.end(), c) != categories.end(); };
	auto holds_freight = [&] {
		// Categories 0 and 1 are passengers and mail, as the tests below show; freight starts
		// above 2.
		return std::any_of(categories.begin(), categories.end(), [](uint8 c) { return c > 2; });
	};
	// A chosen good takes precedence over the passenger, mail and freight modes. The goods type
	// none stands for freight of whatever category.
	if (goods_filter) {
		if (goods_filter == goods_manager_t::passengers) {
			return holds(0);
		}
		if (goods_filter == goods_manager_t::mail) {
			return holds(1);
		}
		if (goods_filter == goods_manager_t::none) {
			return holds_freight();
		}
		return holds(goods_filter->get_catg_index());
	}
	if (mode & MAP_PASSENGER) {
		return holds(0);
	}
	if (mode & MAP_MAIL) {
		return holds(1);
	}
	if (mode & MAP_FREIGHT) {
		return holds_freight();
	}
	return true;
}

// While a convoy is chosen, collect_network() leaves the lists alone, so they hold just its
// schedule, waypoints included. An unbound handle adds nothing; the counter set one behind then
// makes the next drawing with MAP_LINES gather the whole network again.
void minimap_t::set_selected_cnv(convoihandle_t cnv)
{
	chosen_convoy = cnv;
	segment_list.clear();
	stop_list.clear();
	colore_idx = 0;
	add_to_schedule_cache(cnv, true);
	if (karte_t::world) {
		seen_schedule_counter = uint8(karte_t::world->get_schedule_counter() - 1);
	}
}

void minimap_t::add_to_schedule_cache(convoihandle_t cnv, bool with_waypoints)
{
	if (!cnv.is_bound() || !cnv->get_schedule()) {
		return;
	}
	const karte_t *welt = karte_t::world;
	if (!capacity_colouring) {
		// Steps of 8 keep consecutive schedules apart in colour. From 0 the index runs 8, 16 up to
		// 200; 208 then wraps to 208 % 8 + 1 = 1, and the next run is 9, 17 and so on. A wrap to 7
		// restarts at 0 instead.
		colore_idx = uint8(colore_idx + 8);
		if (colore_idx >= 208) {
			colore_idx = uint8(colore_idx % 8 + 1);
			if (colore_idx == 7) {
				colore_idx = 0;
			}
		}
	}
	else {
		// A convoy of a line shows the load of the whole line.
		sint64 load = 0, capacity = 0;
		auto add_load = [&](const convoihandle_t &c) {
			for (uint16 i = 0; i < c->get_vehicle_count(); i++) {
				const vehicle_t *v = c->get_vehikel(i);
				for (const ware_t &w : v->get_cargo()) {
					load += w.get_amount();
				}
				capacity += v->get_desc() ? v->get_desc()->get_capacity() : 0;
			}
		};
		const linehandle_t line = cnv->get_line();
		if (!line.is_bound()) {
			if (cnv->get_state() != convoi_t::INITIAL) {
				add_load(cnv);
			}
		}
		else {
			for (const convoihandle_t &member : line->get_convoys()) {
				if (member.is_bound() && member->get_state() != convoi_t::INITIAL) {
					add_load(member);
				}
			}
		}
		// The scale is turned round: a full convoy gets entry 0, a half full one 10 - 5 = 5, and
		// an empty one 10, which is limited to 9. Without capacity there is nothing to divide by,
		// hence the separate colour.
		colore_idx = capacity < 1 ? COL_NO_CAPACITY
		                          : severity_color[std::clamp<sint64>(10 - load * 10 / capacity, 0, 9)];
	}

	const schedule_t *schedule = cnv->get_schedule();
	const waytype_t wt = schedule->get_waytype();
	const player_t *owner = cnv->get_owner();
	const sint32 width = welt->get_size().x;
	koord first, last;
	uint8 first_offset = 0, last_offset = 0;
	bool bend = false;
	int used = 0;
	for (const schedule_entry_t &entry : schedule->get_entries()) {
		koord pos;
		const halthandle_t halt = haltestelle_t::get_halt(entry.pos, owner);
		// A station stands for all its stops: its base position is used wherever the schedule
		// halts in it, and it enters the list once.
		if (halt.is_bound()) {
			if (std::find(stop_list.begin(), stop_list.end(), halt) == stop_list.end()) {
				stop_list.push_back(halt);
			}
			pos = halt->get_basis_pos();
		}
		else if (with_waypoints) {
			// Waypoints count for a chosen convoy only. In the network they are passed over, and
			// the segment joins the stops on either side.
			pos = entry.pos.get_2d();
		}
		else {
			continue;
		}
		// The key is the tile index: on a map 100 tiles wide, (3, 2) gives 203.
		// draw_network_stations() looks stations up by the same formula, so the two must stay
		// alike.
		const uint32 key = uint32(pos.x + pos.y * width);
		std::vector<const schedule_t *> &here = waypoint_hash[key];
		uint8 offset = 0;
		if (wt != air_wt) {
			const auto it = std::find(here.begin(), here.end(), schedule);
			// A schedule already registered here keeps its place; a new one gets the number of
			// those before it. With two others present the offset is 2, which is drawn 6 pixels
			// aside. Flights keep 0 and are not registered.
			offset = uint8(std::min<size_t>(255, size_t(it - here.begin())));
		}
		if (used > 0) {
			const bool diagonal = pos.x != last.x && pos.y != last.y;
			// Consecutive diagonal segments bend in alternate ways, and a straight one starts the
			// alternation anew.
			bend = diagonal && !bend;
			bool inserted = false;
			insert_segment(line_segment_t(last, last_offset, pos, offset, schedule, owner, colore_idx, bend), inserted);
			// Registering waits until a segment is really added, so that schedules similar to an
			// earlier one do not push later lines further out.
			if (inserted && wt != air_wt) {
				if (std::find(here.begin(), here.end(), schedule) == here.end()) {
					here.push_back(schedule);
				}
				// The first stop had no segment when it was visited, so it is registered along
				// with the second. The reference here stays valid, as inserting into a std::map
				// moves no other element.
				if (used == 1) {
					std::vector<const schedule_t *> &start = waypoint_hash[uint32(first.x + first.y * width)];
					if (std::find(start.begin(), start.end(), schedule) == start.end()) {
						start.push_back(schedule);
					}
				}
			}
		}
		else {
			first = pos;
			first_offset = offset;
		}
		last = pos;
		last_offset = offset;
		used++;
	}
	// The way back to the first stop is added from three points on; with two it would repeat the
	// only segment in reverse.
	if (used > 2) {
		bool inserted = false;
		insert_segment(line_segment_t(last, last_offset, first, first_offset, schedule, owner, colore_idx, !bend), inserted);
	}
}

void minimap_t::collect_network()
{
	karte_t *welt = karte_t::world;
	// The gathered network is kept until the schedule counter moves. Code that changes a filter
	// can force a new collection by setting the seen counter to another value, as draw() does.
	if (!(mode & MAP_LINES) || chosen_convoy.is_bound() || welt->get_schedule_counter() == seen_schedule_counter) {
		return;
	}
	seen_schedule_counter = welt->get_schedule_counter();
	segment_list.clear();
	stop_list.clear();
	waypoint_hash.clear();
	colore_idx = 0;
	auto passes_goods = [&](const minivec_tpl<uint8> &catg) {
		return is_matching_freight_catg(std::vector<uint8>(catg.begin(), catg.end()));
	};
	// A line is drawn once, through its first running convoy.
	for (int slot = 0; slot < player_t::MAX_PLAYER_COUNT; slot++) {
		const player_t *player = welt->get_player(uint8(slot));
		if (!player || (owner_filter >= 0 && slot != owner_filter)) {
			continue;
		}
		vector_tpl<linehandle_t> lines;
		player->get_line_management().get_lines(0, &lines);
		for (const linehandle_t &line : lines) {
			if (!line.is_bound() || (linetype_filter != 0 && int(line->get_linetype()) != linetype_filter) ||
			    !passes_goods(line->get_goods_catg_index())) {
				continue;
			}
			// If none of its convoys runs, the line is not drawn. Which one is taken does not
			// matter for the load colour, since that covers the whole line.
			for (const convoihandle_t &cnv : line->get_convoys()) {
				if (cnv.is_bound() && runs(cnv)) {
					add_to_schedule_cache(cnv, false);
					break;
				}
			}
		}
	}
	for (const convoihandle_t &cnv : welt->convoys()) {
		// Convoys of a line are skipped, as the loop above has dealt with their lines.
		if (!cnv.is_bound() || !cnv->get_owner() || cnv->get_line().is_bound()) {
			continue;
		}
		if (owner_filter >= 0 && cnv->get_owner()->get_player_nr() != owner_filter) {
			continue;
		}
		if (linetype_filter != 0) {
			// A convoy without vehicles has no line type and passes no filter.
			const vehicle_t *front = cnv->front();
			if (!front || waytype_to_linetype(front->get_waytype()) != linetype_filter) {
				continue;
			}
		}
		if (!runs(cnv) || !passes_goods(cnv->get_goods_catg_index())) {
			continue;
		}
		add_to_schedule_cache(cnv, false);
	}
}

bool minimap_t::draw_network(scr_coord pos)
{
	karte_t *welt = karte_t::world;
	if (!(mode & MAP_LINES)) {
		// Without the lines mode the segments go and the counter is set one behind, so switching
		// it on gathers anew. The stops stay, because draw_network_stations() still draws them.
		segment_list.clear();
		colore_idx = 0;
		seen_schedule_counter = uint8(welt->get_schedule_counter() - 1);
		return false;
	}
	if (segment_list.empty()) {
		return false;
	}
	if (!iso_view) {
		display_blend_wh_rgb(pos.x + shown_offset.x, pos.y + shown_offset.y, cache_size.w, cache_size.h, palette(215), 75);
	}
	else {
		const sint32 p = zoom_in, t = zoom_out;
		const sint32 a = welt->get_size().y * p, b = welt->get_size().x * p;
		// The tilted map is faded row by row: l rows widen from the top corner, l narrow to the
		// bottom one, and a slanted band of constant width lies between. For 100 x 100 tiles at
		// zoom 1, r = s = 99, h = 100 and l = 50, so the two triangles meet and the band is empty.
		const sint32 r = (a - 1) / t, s = (b - 1) / t, h = (a + b) / 2 / t, l = std::min(b / 2 / t, a / 2 / t);
		for (sint32 m = 0; m < l; m++) {
			display_blend_wh_rgb(pos.x + r - 2 * m, pos.y + m, 4 * m + 4, 1, palette(215), 75);
			display_blend_wh_rgb(pos.x + s - 2 * m, pos.y + h - 1 - m, 4 * m + 4, 1, palette(215), 75);
		}
		for (sint32 row = l; row < h - l; row++) {
			// The band leans to the right going down if the map is wider than high, otherwise to
			// the left, so it is then filled from the bottom.
			const sint32 y = r < s ? pos.y + row : pos.y + h - 1 - row;
			display_blend_wh_rgb(pos.x + 2 * (row - l), y, 4 * l + 4, 1, palette(215), 75);
		}
	}

	static uint8 last_color = segment_list.front().owner ? segment_list.front().owner->get_player_color1() : 0;
	int offset_factor = 1;
	const bool owner_style = event_get_last_control_shift() == 2 || chosen_convoy.is_bound();
	koord last_from = koord::invalid, last_to = koord::invalid;
	scr_coord start, end;
	bool bend = false;
	for (const line_segment_t &seg : segment_list) {
		// Segments with the same ends share the points and the bend of the first of them, so
		// parallel lines turn the same way and do not cross.
		if (seg.from != last_from || seg.to != last_to) {
			start = map_to_screen_coord(seg.from) + pos;
			end = map_to_screen_coord(seg.to) + pos;
			bend = seg.bend_flag;
			last_from = seg.from;
			last_to = seg.to;
		}
		uint8 colour = seg.colour;
		if (owner_style && seg.owner) {
			colour = uint8(seg.owner->get_player_color1() + 1);
			if (colour == last_color) {
				offset_factor = 0;
			}
			last_color = colour;
		}
		const PIXVAL c = palette(colour);
		if (seg.waytype == air_wt) {
			draw_bezier_rgb(start.x, start.y, end.x, end.y, 50, 50, 50, 50, c, 5, 5);
			// A second curve one pixel aside makes the flight thicker. Flights skip the offsets
			// and the bend below.
			draw_bezier_rgb(scr_coord_val(start.x + 1), scr_coord_val(start.y + 1), scr_coord_val(end.x + 1),
			    scr_coord_val(end.y + 1), 50, 50, 50, 50, c, 5, 5);
			continue;
		}
		const sint32 fo = seg.from_offset * offset_factor, to = seg.to_offset * offset_factor;
		// Each count moves the end 3 pixels right and down: an offset of 2 adds 6 to x and y.
		// draw_network_stations() stretches stations along the same diagonal to meet these ends.
		scr_coord a(scr_coord_val(start.x + 3 * fo), scr_coord_val(start.y + 3 * fo));
		scr_coord b(scr_coord_val(end.x + 3 * to), scr_coord_val(end.y + 3 * to));
		sint32 lo = fo, ro = to;
		// From here a is the left end, so dx is not negative below; the offsets have to change
		// places along with the ends.
		const bool swapped = b.x < a.x;
		if (swapped) {
			std::swap(a, b);
			std::swap(lo, ro);
		}
		int width = 3;
		bool dotted = false;
		switch (seg.waytype) {
			case road_wt:
				width = 2;
				break;
			case track_wt:
				width = 4;
				break;
			case monorail_wt:
			case maglev_wt:
				width = 5;
				break;
			case tram_wt:
			case narrowgauge_wt:
				width = 3;
				break;
			default:
				dotted = true;
				break;
		}
		if (a.x == b.x || a.y == b.y) {
			display_thick_line(a.x, a.y, b.x, b.y, c, dotted, width);
			continue;
		}
		const sint32 dy = b.y - a.y, dx = b.x - a.x;
		const sint32 sgn = dy < 0 ? -1 : 1;
		const bool steep = std::abs(dy) > dx;
		const bool f = swapped != bend;
		// The first form leaves a straight and reaches b diagonally, the second does the reverse.
		// On a falling line with an offset at just one end, that end gets the straight part.
		// Otherwise f decides, except that a falling line with both ends offset takes the first
		// form.
		const bool first_form = (dy < 0 && !f) || (dy > 0 && (lo != 0 || (ro == 0 && !f)));
		scr_coord m;
		if (first_form) {
			// The bend point leaves a diagonal of exactly 45 degrees. From (0, 0) to (10, 4) the
			// first form bends at (6, 0) and the second at (4, 4).
			m = steep ? scr_coord(a.x, scr_coord_val(b.y - sgn * dx)) : scr_coord(scr_coord_val(b.x - std::abs(dy)), a.y);
		}
		else {
			m = steep ? scr_coord(b.x, scr_coord_val(a.y + sgn * dx)) : scr_coord(scr_coord_val(a.x + std::abs(dy)), b.y);
		}
		display_thick_line(a.x, a.y, m.x, m.y, c, dotted, width);
		display_thick_line(m.x, m.y, b.x, b.y, c, dotted, width);
	}
	return true;
}

void minimap_t::draw_station_kinds(const haltestelle_t &halt, scr_coord c, sint32 e, PIXVAL colour) const
{
	const uint16 type = halt.get_station_type();
	if (const skin_desc_t *skin = skinverwaltung_t::station_type) {
		int drawn = 0;
		for (uint32 bit = 0; bit < 9; bit++) {
			if (!(type & (1u << bit))) {
				continue;
			}
			const image_id image = skin->get_image_id(bit);
			if (image == IMG_EMPTY) {
				continue;
			}
			// The images fill columns of two, 12 pixels apart: the third goes to the top of the
			// second column. Counting only those drawn leaves no gap for a missing image.
			display_color_img(image, scr_coord_val(c.x + e + 4 + 12 * (drawn / 2)),
			    scr_coord_val(c.y + e + 4 + 12 * (drawn % 2)), sint8(halt.get_owner()->get_player_nr()), false, true, 0);
			drawn++;
		}
		return;
	}
	const scr_coord_val x = scr_coord_val(c.x + e + 5);
	if (type & haltestelle_t::airstop) {
		// The airport ends above the harbour glyph, so a station with both shows both; the limit
		// keeps the glyph from starting above the display.
		display_glyph(airport_glyph, x, scr_coord_val(std::max<sint32>(0, c.y + e - 11)), colour);
	}
	if (type & haltestelle_t::dock) {
		display_glyph(harbour_glyph, x, scr_coord_val(std::max<sint32>(0, c.y + e + 2)), colour);
	}
}

void minimap_t::draw_network_stations(scr_coord pos)
{
	const bool owner_style = event_get_last_control_shift() == 2;
	const sint32 width = karte_t::world->get_size().x;
	const haltestelle_t *under_mouse = nullptr;
	scr_coord label_pos;
	for (const halthandle_t &halt : stop_list) {
		if (!halt.is_bound() || !halt->get_owner()) {
			continue;
		}
		const koord base = halt->get_basis_pos();
		const scr_coord c = map_to_screen_coord(base) + pos;
		const PIXVAL colour = palette(halt->get_owner()->get_player_color1() + 3);
		const uint16 type = halt->get_station_type();
		// Plain bus and tram stops get 1, a station with some other kind as well gets 3, and one
		// without a type gets 0.
		const sint32 v = type == 0 ? 0 : (type & ~uint16(haltestelle_t::busstop | haltestelle_t::tramstop)) ? 3 : 1;
		sint32 e = 0;
		if (!owner_style) {
			const auto it = waypoint_hash.find(uint32(base.x + base.y * width));
			// The stretch follows the parallel lines that end here: three schedules at 0, 3 and 6
			// pixels give 3 * 3 - 4 = 5. With one or none it is -1 and the station stays a single
			// circle. Using find() avoids adding empty entries to the map.
			e = it == waypoint_hash.end() || it->second.empty() ? -1 : 3 * sint32(it->second.size()) - 4;
		}
		draw_station_kinds(*halt.get_rep(), c, e, colour);
		const int r = int(zoom_in > 1 ? v + 1 : v);
		display_filled_circle_rgb(c.x, c.y, r, colour);
		display_circle_rgb(c.x, c.y, std::max(r, 1), palette(COL_BACKGROUND));
		if (e > 0) {
			display_filled_circle_rgb(scr_coord_val(c.x + e), scr_coord_val(c.y + e), r, colour);
			display_circle_rgb(scr_coord_val(c.x + e), scr_coord_val(c.y + e), std::max(r, 1), palette(COL_BACKGROUND));
			// Circles along the diagonal join the two ends into one long shape and cover the parts
			// of the rims that lie inside it.
			for (sint32 k = 1; k < e; k++) {
				display_filled_circle_rgb(scr_coord_val(c.x + k), scr_coord_val(c.y + k), r, colour);
			}
			// The two edge lines run beside the diagonal, moved by q to either side. A radius of 4
			// gives the root of 9, so q = 3.
			const sint32 q = sint32(sqrt_i32(uint32(2 * std::max(r, 1) + 1)));
			display_direct_line_rgb(scr_coord_val(c.x + q), scr_coord_val(c.y - q), scr_coord_val(c.x + q + e),
			    scr_coord_val(c.y - q + e), palette(COL_BACKGROUND));
			display_direct_line_rgb(scr_coord_val(c.x - q), scr_coord_val(c.y + q), scr_coord_val(c.x - q + e),
			    scr_coord_val(c.y + q + e), palette(COL_BACKGROUND));
		}
		if (koord_distance(base, pointer_tile) <= 2) {
			under_mouse = halt.get_rep();
			label_pos = c;
		}
	}
	if (under_mouse) {
		draw_halt_name(*under_mouse, label_pos);
	}
}
