// The sign and signal tool: where a sign may stand, turning an existing one, and the signs every few tiles of a drag.
#include "veltool_roadsign.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/route.h"
#include "dataobj/test_driver.h"
#include "dataobj/translator.h"
#include "descriptor/roadsign_desc.h"
#include "descriptor/way_desc.h"
#include "display/velgraph16.h"
#include "gui/signal_spacing.h"
#include "gui/velwin.h"
#include "network/memory_rw.h"
#include "obj/roadsign.h"
#include "obj/signal.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "veltool_way.h"
#include "veltool_way_drivers.h"
#include "velworld.h"

namespace {

// Places signs and signals on ways, turns existing ones, and lines a dragged route with them at a
// set spacing. A click goes through check_pos_intern() and then place_sign_intern(), which builds,
// turns or reverses. For a drag, mark_tiles() walks the route from calc_route() and leaves markers
// with a parallel list of directions; do_work() runs it again and carries that plan out. The
// methods share desc, which lookup_desc() sets from the parameter, and current_options, which
// init() loads from the player's stored options and rdwr_custom_data() sends along.
constexpr const char *NO_SIGN_HERE = "Hier kann kein\nSignal aufge-\nstellt werden!\n";
constexpr const char *NOT_YOURS = "Das Feld gehoert\neinem anderen Spieler\n";

/// One-way, choose and the signal kinds: signs that face one way along the route.
constexpr uint16 DIRECTED_SIGNS = roadsign_desc_t::ONE_WAY | roadsign_desc_t::CHOOSE_SIGN | roadsign_desc_t::ANY_SIGNAL;

/// The single directions in the order in which a signal turns.
constexpr ribi_t::ribi TURN_ORDER[4] = {ribi_t::north, ribi_t::south, ribi_t::east, ribi_t::west};

bool is_signal_kind(const roadsign_desc_t *desc)
{
	return desc->flags & roadsign_desc_t::ANY_SIGNAL;
}

int direction_count(ribi_t::ribi d)
{
	// One for each of the four low bits that is set: 5, which is 1 + 4, gives 2.
	return ((d & 1) != 0) + ((d & 2) != 0) + ((d & 4) != 0) + ((d & 8) != 0);
}

/// Whether the way's shape takes the sign: one-way signs and signals on exactly two directions, traffic lights at
/// junctions; a sign that is both passes if either holds.
bool fits_shape(const roadsign_desc_t *desc, ribi_t::ribi d)
{
	const bool directed = desc->is_single_way() || is_signal_kind(desc);
	const bool light = desc->is_traffic_light();
	if (!directed && !light) {
		return true;
	}
	// A dead end, with one direction, suits neither kind.
	return (directed && direction_count(d) == 2) || (light && direction_count(d) >= 3);
}

/// Follows the ways of one type in their open directions, every tile at the same cost.
class sign_route_driver_t : public test_driver_t {
public:
	explicit sign_route_driver_t(waytype_t wt) : wt(wt) {}
	bool check_next_tile(const grund_t *gr) const override { return gr->get_weg(wt) != nullptr; }
	ribi_t::ribi get_ribi(const grund_t *gr) const override { return gr->get_weg_ribi(wt); }
	waytype_t get_waytype() const override { return wt; }
	int get_cost(const grund_t *, const weg_t *, int, ribi_t::ribi) const override { return 1; }
	// The search ends at the position handed to calc_route(), so no tile counts as a goal by
	// itself.
	bool is_target(const grund_t *, const grund_t *) const override { return false; }

private:
	waytype_t wt;
};

} // namespace

const roadsign_desc_t *tool_build_roadsign_t::lookup_desc()
{
	// An absent parameter or an unknown name leaves desc null, and the callers then refuse to
	// work.
	desc = default_param ? roadsign_t::find_desc(default_param) : nullptr;
	return desc;
}

waytype_t tool_build_roadsign_t::carrying_waytype() const
{
	// Tram signs are placed on ways of the track type, so way lookups go through this instead of
	// the sign's own type. desc must be set.
	return desc->get_waytype() == tram_wt ? track_wt : desc->get_waytype();
}

roadsign_t *tool_build_roadsign_t::find_sign(const grund_t *gr)
{
	if (obj_t *sig = gr->suche_obj(obj_t::signal)) {
		return static_cast<roadsign_t *>(sig);
	}
	return static_cast<roadsign_t *>(gr->suche_obj(obj_t::roadsign));
}

const char *tool_build_roadsign_t::get_tooltip(const player_t *) const
{
	// The descriptor is looked up here without storing it, so the tooltip works before init() and
	// leaves desc alone.
	const roadsign_desc_t *d = default_param ? roadsign_t::find_desc(default_param) : nullptr;
	if (!d) {
		return nullptr;
	}
	// Prices are divided by 100 for display: 2500 is shown as 25.
	snprintf(toolstr, sizeof(toolstr), "%s, %s", translator::translate(d->get_name()),
	    money_to_string(double(d->get_price()) / 100.0).c_str());
	return toolstr;
}

waytype_t tool_build_roadsign_t::get_waytype() const
{
	// Before init() has set desc the parameter decides; without either the answer is invalid_wt.
	const roadsign_desc_t *d = desc ? desc : default_param ? roadsign_t::find_desc(default_param) : nullptr;
	return d ? d->get_waytype() : invalid_wt;
}

void tool_build_roadsign_t::draw_after(scr_coord pos, bool dirty) const
{
	const karte_t *world = karte_t::world;
	const player_t *active = world ? world->get_active_player() : nullptr;
	if (get_icon(active) == IMG_EMPTY || !is_selected()) {
		return;
	}
	tool_t::draw_after(pos, dirty);
	// The active player's stored spacing replaces the current one if there is such a player. The
	// other two values are fetched just because get_values() hands them out together.
	uint8 spacing = current_options.spacing;
	bool remove, replace;
	if (active) {
		get_values(active, spacing, remove, replace);
	}
	char text[8];
	snprintf(text, sizeof(text), "%i", int(spacing));
	display_text_proportional_len_clip_rgb(
	    pos.x + 4, pos.y + 4, text, align_left | text_clip, color_idx_to_rgb(171), dirty);
}

bool tool_build_roadsign_t::init(player_t *player)
{
	lookup_desc();
	if (player) {
		// The mask keeps the index within 0 to 15. Without a player the current options stay as
		// they are.
		current_options = player_options[player->get_player_nr() & 15];
	}
	const bool ok = two_click_tool_t::init(player) && desc;
	// Ctrl held at the selection on this machine: the spacing dialog, under the tool's address.
	if (ok && player && (flags & (WFL_CTRL | WFL_LOCAL | WFL_SCRIPT)) == (WFL_CTRL | WFL_LOCAL) &&
	    !win_get_magic(reinterpret_cast<ptrdiff_t>(this))) {
		// The dialog opens when ctrl and local are set and the script flag is not, so a scripted
		// selection does not bring it up. The tool's address serves as the window's key, which
		// prevents a second dialog and lets exit() close this one.
		create_win(new signal_spacing_frame_t(player, this), w_info, reinterpret_cast<ptrdiff_t>(this));
	}
	return ok;
}

bool tool_build_roadsign_t::exit(player_t *player)
{
	destroy_win(reinterpret_cast<ptrdiff_t>(this));
	const uint8 held = flags;
	// init() would open the spacing dialog again if it saw ctrl, so the flag is hidden during the
	// call and restored afterwards.
	flags = uint8(flags & ~WFL_CTRL);
	const bool ok = init(player);
	flags = held;
	return ok;
}

void tool_build_roadsign_t::rdwr_custom_data(memory_rw_t *packet)
{
	two_click_tool_t::rdwr_custom_data(packet);
	// The options travel with the command, so that it is carried out with the sender's spacing.
	// Reading and writing share this code, so the order of the fields is part of the format.
	packet->rdwr_byte(current_options.spacing);
	packet->rdwr_bool(current_options.remove_intermediate);
	packet->rdwr_bool(current_options.replace_other);
}

void tool_build_roadsign_t::get_values(const player_t *player, uint8 &spacing, bool &remove, bool &replace) const
{
	// Without a player, slot 0 is used here and in set_values().
	const sign_options &o = player_options[player ? player->get_player_nr() & 15 : 0];
	spacing = o.spacing;
	remove = o.remove_intermediate;
	replace = o.replace_other;
}

void tool_build_roadsign_t::set_values(const player_t *player, uint8 spacing, bool remove, bool replace)
{
	sign_options &o = player_options[player ? player->get_player_nr() & 15 : 0];
	o = sign_options{spacing, remove, replace};
	// The running tool takes the new values at once, without waiting for the next init().
	current_options = o;
}

const char *tool_build_roadsign_t::check_pos_intern(player_t *player, koord3d pos)
{
	// The position may be tested before init() has run, so the descriptor is fetched on demand.
	if (!desc && !lookup_desc()) {
		return NO_SIGN_HERE;
	}
	const grund_t *gr = tool_intern_koord_to_weg_grund(player, karte_t::world, pos, desc->get_waytype());
	if (!gr) {
		return NO_SIGN_HERE;
	}
	// A signal of another kind blocks the tile, while one of the same kind passes, since a click
	// on it turns it.
	if (const auto *sig = static_cast<const roadsign_t *>(gr->suche_obj(obj_t::signal));
	    sig && sig->get_desc() != desc) {
		return NO_SIGN_HERE;
	}
	if (is_signal_kind(desc) && gr->suche_obj(obj_t::roadsign)) {
		return NO_SIGN_HERE;
	}
	const weg_t *way = gr->get_weg(carrying_waytype());
	// place_sign_intern() judges the same unmasked directions, so the test and the placing agree
	// on the shape of the way.
	const ribi_t::ribi d = way->get_ribi_unmasked();
	if (way->get_waytype() == air_wt && way->get_desc() && way->get_desc()->get_styp() == type_runway) {
		return NO_SIGN_HERE;
	}
	// fits_shape() accepts a descriptor that is both signal and traffic light at a junction; this
	// rules it out there.
	if (is_signal_kind(desc) && direction_count(d) >= 3) {
		return NO_SIGN_HERE;
	}
	// A private way sign needs a straight piece or a dead end, so curves and junctions are
	// refused.
	if (desc->is_private_way() && !ribi_t::is_straight(d) && !ribi_t::is_single(d)) {
		return NO_SIGN_HERE;
	}
	if (!fits_shape(desc, d)) {
		return NO_SIGN_HERE;
	}
	// A road sign of another kind but the right owner passes here. place_sign_intern() then
	// refuses it, and a drag replaces it if replace_other is set.
	const obj_t *same = gr->suche_obj(is_signal_kind(desc) ? obj_t::signal : obj_t::roadsign);
	if (same && !player_t::check_owner(same->get_owner(), player)) {
		return NOT_YOURS;
	}
	return nullptr;
}

uint8 tool_build_roadsign_t::is_valid_pos(
    player_t *player, const koord3d &pos, const char *&error, const koord3d &start)
{
	// The second position is accepted as it is, because mark_tiles() judges the tiles of the route
	// one by one.
	if (start != koord3d::invalid) {
		error = nullptr;
		return VALID_TWO;
	}
	error = check_pos_intern(player, pos);
	// A valid start can serve as a single click or as the beginning of a drag.
	return error ? 0 : VALID_ONE | VALID_TWO;
}

bool tool_build_roadsign_t::calc_route(route_t &route, player_t *player, koord3d start, koord3d end)
{
	karte_t *world = karte_t::world;
	if (!desc || !world) {
		return false;
	}
	route.clear();
	if (start == end) {
		route.append(start);
		return true;
	}
	const waytype_t wt = carrying_waytype();
	// The drag's route keeps out of the places where the scenario forbids signs.
	std::unique_ptr<test_driver_t> driver = std::make_unique<sign_route_driver_t>(wt);
	if (const scenario_t *scenario = world->get_scenario(); scenario && scenario->is_scripted()) {
		driver = std::make_unique<way_tool_drivers::scenario_checker_t>(std::move(driver), scenario, get_id(), player);
	}
	if (route.calc_route(world, start, end, driver.get(), 0, 0) == route_t::route_none) {
		return false;
	}
	const koord delta = end.get_2d() - start.get_2d();
	// Two adjoining tiles should give a route of two. If it is longer although the way joins them
	// directly, the search had to go around, and the drag is refused instead of placing signs
	// along the detour. Without a direct connection the longer route is accepted.
	if (std::abs(delta.x) + std::abs(delta.y) == 1 && route.get_count() > 2) {
		const grund_t *start_gr = world->lookup(start);
		grund_t *next = nullptr;
		if (start_gr && start_gr->get_neighbour(next, wt, ribi_type(delta))) {
			return next != world->lookup(end);
		}
	}
	return true;
}

void tool_build_roadsign_t::mark_tiles(player_t *player, const koord3d &start, const koord3d &end)
{
	karte_t *world = karte_t::world;
	route_t route;
	if (!calc_route(route, player, start, end)) {
		return;
	}
	directions.clear();
	// This object lends its images to the markers and is never added to a ground. Its position is
	// made invalid again before it is deleted, so that it is not tied to the last marked tile.
	roadsign_t *preview = is_signal_kind(desc) ? new signal_t(player, koord3d::invalid, 0, desc, true)
	                                           : new roadsign_t(player, koord3d::invalid, 0, desc, true);
	preview->set_flag(obj_t::not_on_map);

	// Distance is counted in half tiles, 2 for a straight tile and 1 for a bend. With spacing 3
	// the limit is 6: a starts at 7, so the first tile reaches 9 and gets a sign, a returns to 0,
	// and the next three tiles make 2, 4 and 6, which places the next sign on the third. In a
	// staircase of bends it takes six tiles.
	const sint32 spacing2 = 2 * sint32(current_options.spacing);
	sint32 a = spacing2 + 1;
	sint64 costs = 0;
	const waytype_t wt = carrying_waytype();
	const uint32 count = route.get_count();
	image_id remover_image = IMG_EMPTY;
	// The removal tool's cursor marks the signs that are to disappear.
	if (tool_t::general_tool.get_count() > 1 && tool_t::general_tool[1]) {
		remover_image = tool_t::general_tool[1]->cursor;
	}
	for (uint32 i = 0; i < count; i++) {
		const koord3d pos = route.at(i);
		grund_t *gr = world->lookup(pos);
		const weg_t *way = gr ? gr->get_weg(wt) : nullptr;
		if (!way) {
			continue;
		}
		ribi_t::ribi d = way->get_ribi_unmasked();
		if (desc->flags & DIRECTED_SIGNS) {
			if (i > 0) {
				// A directed sign gets the direction back to the previous tile: at (5,6) after
				// (5,5), the difference (0,-1) points to where the drag came from. The first tile
				// has no predecessor, so it takes the way's directions without the one leading
				// onward.
				d = ribi_type(route.at(i - 1).get_2d() - pos.get_2d());
			}
			else if (count > 1) {
				d &= ribi_t::ribi(~ribi_type(route.at(1).get_2d() - pos.get_2d()));
			}
		}
		roadsign_t *existing = find_sign(gr);
		// A sign for another way type, as where two ways share the tile, is left alone, and the
		// tile does not count toward the spacing.
		if (existing && existing->get_desc() && existing->get_desc()->get_waytype() != desc->get_waytype()) {
			continue;
		}
		sint32 step = 2;
		if (i > 0 && i + 1 < count) {
			const koord across = route.at(i + 1).get_2d() - route.at(i - 1).get_2d();
			// The tile is a bend if its two neighbours on the route differ in both x and y, such
			// as (4,5) and (5,6).
			if (across.x != 0 && across.y != 0) {
				step = 1;
			}
		}
		a += step;
		const bool removable = existing && !existing->is_deletable(player);
		// Between two signs, nothing is placed. A removable sign gets a marker with direction 0 if
		// intermediate signs are to go, and do_work() reads that 0 as removal.
		if (a < spacing2) {
			if (current_options.remove_intermediate && removable) {
				auto *marker = new zeiger_t(pos, player);
				marker->set_image(remover_image);
				gr->obj_add(marker);
				markers.append(marker);
				directions.append(0);
				costs += existing->get_desc()->get_price();
			}
			continue;
		}
		// On a tile that fails this test a keeps growing, so the sign moves on to the next
		// suitable tile.
		if (check_pos_intern(player, pos) == nullptr || (current_options.replace_other && removable)) {
			auto *marker = new zeiger_t(pos, player);
			gr->obj_add(marker);
			markers.append(marker);
			directions.append(d);
			preview->set_pos(pos);
			preview->set_dir(d);
			marker->set_image(preview->get_image());
			marker->set_foreground_image(preview->get_front_image());
			marker->mark_image_dirty(marker->get_image(), 0);
			// A new sign adds its price, and replacing another kind adds both prices: 500 for the
			// new and 300 for the old make 800. A sign of the same kind is merely turned and adds
			// nothing.
			if (!existing) {
				costs += desc->get_price();
			}
			else if (existing->get_desc() != desc) {
				costs += desc->get_price() + (existing->get_desc() ? existing->get_desc()->get_price() : 0);
			}
			a = 0;
		}
	}
	preview->set_pos(koord3d::invalid);
	delete preview;

	char length_text[64];
	snprintf(length_text, sizeof(length_text), translator::translate("length: %d"), int(count));
	snprintf(toolstr, sizeof(toolstr), "%s, %s: %s", length_text, translator::translate("Building costs estimates"),
	    money_to_string(double(-costs) / 100.0).c_str());
	win_set_static_tooltip(toolstr);
}

const char *tool_build_roadsign_t::do_work(player_t *player, const koord3d &start, const koord3d &end)
{
	karte_t *world = karte_t::world;
	if (!lookup_desc()) {
		return NO_SIGN_HERE;
	}
	// A drag that ends where it began counts as a click, which turns an existing sign instead of
	// planning a route.
	if (end == koord3d::invalid || end == start) {
		return place_sign_intern(player, world->lookup(start));
	}
	// Running the preview's own code yields the markers and directions, so what gets built follows
	// the same plan.
	mark_tiles(player, start, end);
	const waytype_t wt = carrying_waytype();
	uint32 n = 0;
	for (const zeiger_t *marker : markers) {
		const ribi_t::ribi d = n < directions.get_count() ? directions[n] : ribi_t::none;
		// The index moves on before a tile can be skipped, which keeps markers and directions
		// paired.
		n++;
		grund_t *gr = world->lookup(marker->get_pos());
		if (!gr) {
			continue;
		}
		if (d != ribi_t::none) {
			const char *error = place_sign_intern(player, gr);
			// Another kind of sign makes the first attempt fail. If replacing is wanted and the
			// sign may go, it is removed and the placing tried once more.
			if (error && current_options.replace_other) {
				if (roadsign_t *other = find_sign(gr); other && !other->is_deletable(player)) {
					other->cleanup(player);
					delete other;
					error = place_sign_intern(player, gr);
				}
			}
			// An error ends the drag here, and the signs placed so far remain.
			if (error) {
				return error;
			}
			if (roadsign_t *sign = find_sign(gr)) {
				// place_sign_intern() picks a direction for single clicks, such as both ways for a
				// new signal or the next turn of an old one. The drag's direction has to overwrite
				// it.
				sign->set_dir(d);
			}
		}
		else if (roadsign_t *sign = find_sign(gr); sign && !sign->is_deletable(player)) {
			sign->cleanup(player);
			delete sign;
		}
		if (weg_t *way = gr->get_weg(wt)) {
			// The count is repeated because the direction was changed, or the sign deleted, after
			// the last one.
			way->count_sign();
		}
		gr->calc_image();
	}
	cleanup(true);
	directions.clear();
	return nullptr;
}

const char *tool_build_roadsign_t::place_sign_intern(player_t *player, grund_t *gr)
{
	if (!gr || !desc) {
		return NO_SIGN_HERE;
	}
	weg_t *way = gr->get_weg(carrying_waytype());
	if (!way) {
		return NO_SIGN_HERE;
	}
	const ribi_t::ribi d = way->get_ribi_unmasked();
	roadsign_t *existing = find_sign(gr);
	// A sign of another kind is not replaced here; that decision belongs to do_work().
	if (existing && existing->get_desc() != desc) {
		return NO_SIGN_HERE;
	}
	if (!fits_shape(desc, d)) {
		return NO_SIGN_HERE;
	}
	roadsign_t *sign;
	if (is_signal_kind(desc)) {
		if (existing) {
			if (!player_t::check_owner(existing->get_owner(), player)) {
				return NOT_YOURS;
			}
			// Both ways, then each single direction of the way in turn, then both ways again.
			const ribi_t::ribi now = existing->get_dir();
			ribi_t::ribi next = d;
			// k is the place of the present direction in TURN_ORDER, -1 for both ways, and 4 if it
			// fits neither. On a north-south way, both ways gives north, north gives south, and
			// south finds nothing further and returns to both. A direction the way no longer has
			// also leads back to both.
			int k = now == d ? -1 : 4;
			for (int j = 0; j < 4 && k == 4; j++) {
				if (TURN_ORDER[j] == now && (d & now)) {
					k = j;
				}
			}
			if (k < 4) {
				for (int j = k + 1; j < 4; j++) {
					if (d & TURN_ORDER[j]) {
						next = TURN_ORDER[j];
						break;
					}
				}
			}
			// Turning returns before the booking, so it costs nothing.
			existing->set_dir(next);
			return nullptr;
		}
		sign = new signal_t(player, gr->get_pos(), d, desc);
		dbg->message("tool_roadsign()", "new signal, dir is %i", int(d));
	}
	else {
		if (existing) {
			if (!player_t::check_owner(existing->get_owner(), player)) {
				return NOT_YOURS;
			}
			if (desc->is_single_way() || desc->is_choose_sign()) {
				// Taking the present direction away from the way's two leaves the opposite one:
				// north on a north-south way becomes south. Signs without a facing stay unchanged,
				// and the click still counts as a success.
				const ribi_t::ribi reversed = ribi_t::ribi(d & ~existing->get_dir());
				existing->set_dir(reversed);
				dbg->message("tool_roadsign()", "reverse ribi %i", int(reversed));
			}
			return nullptr;
		}
		// Signs without a facing get the way's full set of directions. One-way and choose signs
		// start with the first direction in TURN_ORDER that the way has, which is east on an
		// east-west way.
		ribi_t::ribi dir = d;
		if (desc->is_single_way() || desc->is_choose_sign()) {
			for (ribi_t::ribi r : TURN_ORDER) {
				if (d & r) {
					dir = r;
					break;
				}
			}
		}
		sign = new roadsign_t(player, gr->get_pos(), dir, desc);
		dbg->message("tool_roadsign()", "new roadsign, dir is %i", int(dir));
	}
	// The sign has to be on the ground before the way counts its signs.
	gr->obj_add(sign);
	sign->finish_rd();
	way->count_sign();
	// The cost is booked under the type of the way that carries the sign, so a tram sign counts as
	// track.
	player_t::book_construction_costs(player, -sint64(desc->get_price()), gr->get_pos().get_2d(), way->get_waytype());
	return nullptr;
}
