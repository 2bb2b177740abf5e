/*
 * Keeps a station's list of stop tiles and all that is derived from it in step: station kind,
 * capacity, base position, linked factories, registered lines and convoys, and the station lists
 * of the map squares in reach. Tiles enter through add_grund() and leave through rem_grund(),
 * which recompute these or trigger their recomputation; remove() wraps the latter for the tools
 * and destroys a station left without tiles. The first tile in the list is special, as it carries
 * the name and defines init_pos. The destructor undoes each of these ties. Much of the code
 * tolerates a null world and then skips the map work.
 */
#include "velhalt.h"

#include <algorithm>
#include <string>

#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "boden/grund.h"
#include "dataobj/schedule.h"
#include "descriptor/building_desc.h"
#include "descriptor/factory_desc.h"
#include "display/velcolor.h"
#include "gui/gui_theme.h"
#include "gui/halt_info.h"
#include "gui/velwin.h"
#include "obj/gebaeude.h"
#include "obj/label.h"
#include "player/velplayer.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velfab.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velplan.h"
#include "velworld.h"

namespace {

karte_t *welt()
{
	// Null while there is no world, which is why callers test the result before they use it.
	return karte_t::world;
}

/// Tiles between two positions, a diagonal step counting 181/128 of a straight one.
uint32 diagonal_distance(koord a, koord b)
{
	const uint32 dx = std::abs(a.x - b.x), dy = std::abs(a.y - b.y);
	const uint32 smaller = std::min(dx, dy), larger = std::max(dx, dy);
	// The shorter axis is walked diagonally and the rest straight, with 64 added to round to the
	// nearest whole. For dx 3 and dy 5 this gives 2 + (543 + 64) / 128 = 2 + 4 = 6.
	return (larger - smaller) + (smaller * 181 + 64) / 128;
}

/// The ground became a stop or ceased to be one: a convoy whose current stop lies there passes it as a waypoint or
/// stops at it, as a load of the game finds it.
void tell_convoys_of_stop_at(const grund_t *gr)
{
	if (!welt()) {
		return;
	}
	const koord3d pos = gr->get_pos();
	for (const convoihandle_t &cnv : welt()->convoys()) {
		const schedule_t *schedule = cnv->get_schedule();
		// Only the entry the convoy is heading for now matters; later entries are not looked at
		// here.
		if (schedule && !schedule->empty() && schedule->get_current_entry().pos == pos) {
			cnv->set_schedule_target(cnv->is_waypoint(pos) ? pos : koord3d::invalid);
		}
	}
}

const gebaeude_t *building_on(const grund_t *gr)
{
	return static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
}

const building_desc_t *building_desc_of(const gebaeude_t *gb)
{
	// Null for a missing building as well as for one without a tile, so callers need a single
	// test.
	return gb && gb->get_tile() ? gb->get_tile()->building : nullptr;
}

// The handle's index is added to this, so each station has its own window number and the
// destructor can close the window by it.
constexpr uint32 window_magic_base = 131283;

} // namespace

// The handle is not taken here: create() calls take_handle() once the fields are set up.
haltestelle_t::haltestelle_t(koord pos, player_t *owner) : init_pos(pos), owner(owner)
{
	init_fields();
}

void haltestelle_t::init_fields()
{
	init_financial_history();
	status_color = gui_theme_t::gui_color_text_unused;
	last_status_color = color_idx_to_rgb(76);
	last_loading_step = welt() ? uint32(welt()->get_steps()) : 0;
	last_catg_index = 255;
	// This counter is shared by all stations. Setting it one behind the world's makes the two
	// differ, with the uint8 wrapping from 0 to 255.
	reconnect_counter = welt() ? uint8(welt()->get_schedule_counter() - 1) : 0;
	all_links.resize(goods_manager_t::max_catg_index);
	cargo.resize(goods_manager_t::max_catg_index);
	// One link record and one goods slot per category, so that a category index serves directly as
	// the index into both. A null slot stands for a category without a goods list, and loops over
	// cargo have to test for it.
	for (uint8 i = 0; i < goods_manager_t::max_catg_index; i++) {
		all_links.append(link_t());
		cargo.append(nullptr);
	}
}

halthandle_t haltestelle_t::create(koord pos, player_t *owner)
{
	auto *halt = new haltestelle_t(pos, owner);
	halt->take_handle();
	return halt->self;
}

halthandle_t haltestelle_t::create(player_t *owner, stationtyp type)
{
	const halthandle_t halt = create(koord::invalid, owner);
	// The fixed kind is what rebuild_station_type() starts from, so it survives each
	// recalculation; station_type is set as well because no tile has triggered one yet.
	halt->fixed_station_type = type;
	halt->station_type = type;
	return halt;
}

void haltestelle_t::open_info_window()
{
	create_win(new halt_info_t(self), w_info, ptrdiff_t(window_magic_base + self.get_id()));
}

void haltestelle_t::destroy(halthandle_t halt)
{
	// An unbound handle is ignored, so destroying a station that is already gone does nothing.
	if (halt.is_bound()) {
		delete halt.get_rep();
	}
}

void haltestelle_t::destroy_all()
{
	while (!alle_haltestellen.empty()) {
		// A copy, not a reference, because the destructor takes the handle out of this very list.
		// That removal also moves the loop on; a handle without a station is popped by hand
		// instead, or the loop would not end.
		const halthandle_t last = alle_haltestellen.back();
		if (last.is_bound()) {
			delete last.get_rep();
		}
		else {
			alle_haltestellen.pop_back();
		}
	}
	end_load_game();
	status_step = 0;
	// Handles are taken again by the next game's stations.
	all_names.clear();
}

haltestelle_t::~haltestelle_t()
{
	const uint32 found = alle_haltestellen.is_contained(self) ? 1 : 0;
	// The handle should be listed exactly once. Any other count is logged, and the loop below
	// takes out every copy so that none outlives the station.
	uint32 count = 0;
	for (const halthandle_t &h : alle_haltestellen) {
		count += h == self;
	}
	if (count != 1) {
		dbg->error("haltestelle_t::~haltestelle_t()", "handle %i found %i times in haltlist!", self.get_id(), count);
	}
	while (found && alle_haltestellen.remove(self)) {
	}
	// The name would stay on the map and in the table of taken names.
	set_name(nullptr);

	// The box starts inside out, so a station without tiles leaves lo above hi and the map walk is
	// skipped.
	koord lo(SHRT_MAX, SHRT_MAX), hi(SHRT_MIN, SHRT_MIN);
	while (!tiles.empty()) {
		grund_t *gr = tiles.remove_first().grund;
		const koord k = gr->get_pos().get_2d();
		lo = koord(std::min(lo.x, k.x), std::min(lo.y, k.y));
		hi = koord(std::max(hi.x, k.x), std::max(hi.y, k.y));
		gr->set_halt(halthandle_t());
	}
	if (welt() && lo.x <= hi.x) {
		const sint16 r = welt()->get_settings().station_coverage;
		// Walks the tiles' bounding box widened by the coverage instead of each tile's own
		// surroundings. Tiles at (10,10) and (12,11) with coverage 2 give x 8 to 14 and y 8 to 13.
		// access() yields null beyond the map edge.
		for (sint16 y = lo.y - r; y <= hi.y + r; y++) {
			for (sint16 x = lo.x - r; x <= hi.x + r; x++) {
				if (planquadrat_t *plan = welt()->access(koord(x, y)); plan && plan->get_halt_list_count()) {
					plan->halt_list_remove(self);
				}
			}
		}
	}
	destroy_win(window_magic_base + self.get_id());
	search_state_forget();
	// The steps above pass the handle to the station list, the squares and the window, so it is
	// given up only after them.
	self.detach();

	for (vector_tpl<ware_t> *list : cargo) {
		if (list) {
			for (const ware_t &w : *list) {
				// Packets still waiting are reported to the factories' transit records before
				// their list is freed, since they vanish with the station.
				fabrik_t::update_transit(w, false);
			}
			delete list;
		}
	}
	cargo.clear();
	all_links.clear();
	// The tile list is empty by now, so this only releases the old factory links and makes no new
	// ones.
	verbinde_fabriken();
}

bool haltestelle_t::is_enabled(uint8 catg_index) const
{
	// Category 0 reads bit 1, category 1 bit 2, and all higher categories share bit 4. With
	// enables at 5, categories 0 and 2 are accepted but 1 is not.
	return catg_index == 0 ? enables & 1 : catg_index == 1 ? enables & 2 : enables & 4;
}

bool haltestelle_t::is_enabled(const goods_desc_t *desc) const
{
	// A null description counts as not enabled.
	return desc && is_enabled(desc->get_catg_index());
}

haltestelle_t::tile_t *haltestelle_t::find_tile(const grund_t *gr)
{
	for (tile_t &t : tiles) {
		if (t.grund == gr) {
			return &t;
		}
	}
	return nullptr;
}

const haltestelle_t::tile_t *haltestelle_t::find_tile(const grund_t *gr) const
{
	// Borrows the search of the non-const overload, which changes nothing itself; the result is
	// const again for the caller.
	return const_cast<haltestelle_t *>(this)->find_tile(gr);
}

// Tiles

bool haltestelle_t::add_grund(grund_t *gr, bool relink_factories)
{
	assert(gr);
	// A ground can be a tile only once; a repeat changes nothing and reports false.
	if (find_tile(gr)) {
		return false;
	}
	// Has to run before the tile is appended: an empty tile list is the sign for
	// add_to_station_type() to start from zero.
	add_to_station_type(gr);
	gr->set_halt(self);
	tiles.append(tile_t{gr, {}, {}});

	const koord k = gr->get_pos().get_2d();
	if (all_koords && welt()) {
		// While a game is loaded, the position is packed into one key as x times the map's height
		// plus y. On a map 256 high, (3,5) becomes 773.
		all_koords->set(uint32(k.x) * uint32(welt()->get_size().y) + uint32(k.y), self);
	}
	if (welt()) {
		const sint16 r = welt()->get_settings().station_coverage;
		for (sint16 dy = -r; dy <= r; dy++) {
			for (sint16 dx = -r; dx <= r; dx++) {
				if (planquadrat_t *plan = welt()->access(k + koord(dx, dy))) {
					// The second argument is true while loading, when the station is put in
					// unsorted and the order is made later.
					plan->add_to_haltlist(self, !relink_factories);
					plan->get_kartenboden()->set_flag(grund_t::dirty);
				}
			}
		}
	}
	if (relink_factories) {
		verbinde_fabriken();
	}

	if (welt() && owner) {
		for (uint8 slot = 0; slot < player_t::MAX_PLAYER_COUNT; slot++) {
			const player_t *pl = welt()->get_player(slot);
			// A public station looks through the lines of every player, any other station only
			// through its owner's.
			if (!pl || (!owner->is_public_service() && pl != owner)) {
				continue;
			}
			for (const linehandle_t &line : pl->get_line_management().get_line_list()) {
				// Lines without convoys are not registered, and neither is one already in the
				// list.
				if (!line.is_bound() || !line->get_schedule() || line->count_convoys() == 0 ||
				    registered_lines.is_contained(line)) {
					continue;
				}
				for (const schedule_entry_t &e : line->get_schedule()->get_entries()) {
					// The lookup uses the line owner's view, so an entry on water can also lead
					// here through a dock's catchment. One matching entry is enough.
					if (get_halt(e.pos, pl) == self) {
						registered_lines.append(line);
						break;
					}
				}
			}
		}
	}
	if (welt()) {
		for (const convoihandle_t &cnv : welt()->convoys()) {
			// A convoy on a line calls here through its line, which no longer holds it once it leaves the line.
			if (!cnv.is_bound() || cnv->get_line().is_bound() || registered_convoys.is_contained(cnv)) {
				continue;
			}
			if (owner && !owner->is_public_service() && cnv->get_owner() != owner) {
				continue;
			}
			const schedule_t *schedule = cnv->get_schedule();
			if (!schedule) {
				continue;
			}
			for (const schedule_entry_t &e : schedule->get_entries()) {
				if (get_halt(e.pos, cnv->get_owner()) == self) {
					registered_convoys.append(cnv);
					break;
				}
			}
		}
	}

	// Comes after set_halt(), so that the convoys judge the ground by its new state.
	tell_convoys_of_stop_at(gr);

	// A consistency check that only logs: the ground must be on its square, point to this station
	// and count as a stop. The tile stays added either way.
	const planquadrat_t *plan = welt() ? welt()->access(k) : nullptr;
	bool on_square = false;
	for (uint8 i = 0; plan && i < plan->get_ground_count(); i++) {
		on_square |= plan->get_ground_at(i) == gr;
	}
	if (!on_square || gr->get_halt() != self || !gr->is_halt()) {
		dbg->error("haltestelle_t::add_grund()", "no ground added to (%s)", gr->get_pos().get_str());
	}
	// init_pos must match the first tile, which get_basis_pos() asserts; each change to the front
	// of the list has to renew it.
	init_pos = tiles.front().grund->get_pos().get_2d();
	if (welt()) {
		// Touching the world's schedule counter signals that the connections between stations may
		// have changed.
		welt()->set_schedule_counter();
	}
	// Loading adds the tiles unsorted; the squares are put in order once all are in.
	if (relink_factories) {
		reorder_in_served_squares();
	}
	return true;
}

bool haltestelle_t::square_still_served(koord k) const
{
	const planquadrat_t *plan = welt() ? welt()->access(k) : nullptr;
	// Several grounds can lie above each other on one square, such as a bridge over a road, so all
	// of them are asked.
	for (uint8 i = 0; plan && i < plan->get_ground_count(); i++) {
		if (plan->get_ground_at(i)->get_halt() == self) {
			return true;
		}
	}
	return false;
}

bool haltestelle_t::rem_grund(grund_t *gr)
{
	if (!gr) {
		return false;
	}
	const tile_t *tile = find_tile(gr);
	if (!tile) {
		dbg->error("haltestelle_t::rem_grund()", "removed illegal ground from halt");
		return false;
	}
	std::string name;
	// The name hangs on the first tile. If that one goes, the text is copied first, up to 255
	// characters, because set_name(nullptr) takes it away, and it is given to the next first tile
	// further down.
	const bool was_first = tiles.front().grund == gr;
	if (was_first) {
		if (const char *text = gr->get_text()) {
			name.assign(text, std::min<size_t>(strlen(text), 255));
		}
		set_name(nullptr);
	}
	// Tiles compare by ground alone, so the reservations they hold play no part in finding the one
	// to remove.
	tiles.remove(*tile);
	if (welt()) {
		welt()->set_schedule_counter();
	}
	if (!tiles.empty()) {
		grund_t *first = tiles.front().grund;
		init_pos = first->get_pos().get_2d();
		if (was_first && !name.empty()) {
			// A label on the new base tile would keep its own text, so labels are deleted before
			// the station's name is put there.
			while (obj_t *label = first->suche_obj(obj_t::label)) {
				delete label;
			}
			set_name(name.c_str());
		}
	}
	else {
		init_pos = koord::invalid;
	}

	// The ground is released before the convoys are told and before square_still_served() asks, as
	// both go by what the ground now says.
	gr->set_halt(halthandle_t());
	tell_convoys_of_stop_at(gr);
	const koord k = gr->get_pos().get_2d();
	// While another ground of the same square belongs to the station, the reach is unchanged and
	// the squares and factories are left alone.
	if (welt() && !square_still_served(k)) {
		welt()->access(k)->get_kartenboden()->set_flag(grund_t::dirty);
		const sint16 r = welt()->get_settings().station_coverage;
		for (sint16 dy = -r; dy <= r; dy++) {
			for (sint16 dx = -r; dx <= r; dx++) {
				if (planquadrat_t *plan = welt()->access(k + koord(dx, dy))) {
					plan->remove_from_haltlist(self);
					plan->get_kartenboden()->set_flag(grund_t::dirty);
				}
			}
		}
		verbinde_fabriken();
	}
	recalc_station_type();
	// Needs the ground released above: a schedule entry pointing at it would otherwise still be
	// found to lead here.
	prune_registered();
	reorder_in_served_squares();
	return true;
}

void haltestelle_t::reorder_in_served_squares()
{
	if (!welt()) {
		return;
	}
	const sint16 r = welt()->get_settings().station_coverage;
	for (const tile_t &t : tiles) {
		const koord k = t.grund->get_pos().get_2d();
		for (sint16 dy = -r; dy <= r; dy++) {
			for (sint16 dx = -r; dx <= r; dx++) {
				if (planquadrat_t *plan = welt()->access(k + koord(dx, dy))) {
					plan->reorder_in_haltlist(self);
				}
			}
		}
	}
	for (const fabrik_t *fab : fab_list) {
		if (planquadrat_t *plan = welt()->access(fab->get_pos().get_2d())) {
			plan->reorder_in_haltlist(self);
		}
	}
}

void haltestelle_t::prune_registered()
{
	// Runs backwards so that remove_at() does not shift entries still to be visited. A line stays
	// if at least one of its entries leads here in its owner's view; otherwise it moves to
	// stale_lines, where step_all() checks its freight.
	for (uint32 i = registered_lines.get_count(); i-- > 0;) {
		const linehandle_t line = registered_lines[i];
		const schedule_t *schedule = line.is_bound() ? line->get_schedule() : nullptr;
		bool leads_here = false;
		if (schedule) {
			for (const schedule_entry_t &e : schedule->get_entries()) {
				leads_here |= get_halt(e.pos, line->get_owner()) == self;
			}
		}
		if (!leads_here) {
			registered_lines.remove_at(i);
			stale_lines.append_unique(line);
		}
	}
	// The same for convoys, judged by their own schedule and owner and handed to stale_convois.
	for (uint32 i = registered_convoys.get_count(); i-- > 0;) {
		const convoihandle_t cnv = registered_convoys[i];
		const schedule_t *schedule = cnv.is_bound() ? cnv->get_schedule() : nullptr;
		bool leads_here = false;
		if (schedule) {
			for (const schedule_entry_t &e : schedule->get_entries()) {
				leads_here |= get_halt(e.pos, cnv->get_owner()) == self;
			}
		}
		if (!leads_here) {
			registered_convoys.remove_at(i);
			stale_convois.append_unique(cnv);
		}
	}
}

void haltestelle_t::rebuild_station_type()
{
	// Reset by hand, since add_to_station_type() clears the sums only while the tile list is
	// empty, which it normally is not here.
	capacity[0] = capacity[1] = capacity[2] = 0;
	enables = 0;
	station_type = fixed_station_type;
	for (const tile_t &t : tiles) {
		add_to_station_type(t.grund);
	}
}

void haltestelle_t::recalc_station_type()
{
	rebuild_station_type();
	for (const tile_t &t : tiles) {
		// Sets the station on every tile's ground again after the kind has been worked out, then
		// the status follows from the new capacities.
		t.grund->set_halt(self);
	}
	recalc_status();
}

void haltestelle_t::add_to_station_type(grund_t *gr)
{
	// The first tile starts the sums afresh from the fixed kind; later tiles add their bits and
	// capacity to what is there.
	if (tiles.empty()) {
		capacity[0] = capacity[1] = capacity[2] = 0;
		enables = 0;
		station_type = fixed_station_type;
	}
	const gebaeude_t *gb = building_on(gr);
	const building_desc_t *desc = building_desc_of(gb);
	// A building on water makes the station a dock whatever its type. Without a description it
	// adds nothing more, neither enabled goods nor capacity.
	if (gb && gr->is_water()) {
		station_type |= dock;
		if (!desc) {
			return;
		}
		enables |= desc->enables;
	}
	else {
		if (!desc) {
			dbg->error("haltestelle_t::get_station_type()", "ground belongs to halt but no desc?");
			return;
		}
		const bool pax_or_mail = desc->enables & (building_desc_t::ENABLES_PAX | building_desc_t::ENABLES_MAIL);
		// A road stop that takes passengers or mail is a bus stop; one for freight only is a
		// loading bay.
		const uint32 road_kind = pax_or_mail ? busstop : loadingbay;
		switch (desc->get_type()) {
		case building_desc_t::station:
			switch (desc->extra_data) {
			case road_wt:
				// Where a second way crosses or shares the ground, a road stop also serves trams,
				// and a tram stop below likewise serves road vehicles.
				station_type |= road_kind | (gr->has_two_ways() ? tramstop : 0);
				break;
			case track_wt:
				station_type |= railstation;
				break;
			case water_wt:
				station_type |= dock;
				break;
			case monorail_wt:
				station_type |= monorailstop;
				break;
			case maglev_wt:
				station_type |= maglevstop;
				break;
			case tram_wt:
				station_type |= tramstop | (gr->has_two_ways() ? road_kind : 0);
				break;
			case narrowgauge_wt:
				station_type |= narrowgaugestop;
				break;
			case air_wt:
				station_type |= airstop;
				break;
			default:
				break;
			}
			break;
		case building_desc_t::harbour:
		case building_desc_t::flat_harbour:
			station_type |= dock;
			break;
		// Other building types add no kind of stop, but their enabled goods and capacity still
		// count below.
		default:
			break;
		}
		enables |= desc->enables;
	}
	const uint32 cap = desc->get_capacity();
	// With separate capacities, a building of 32 for passengers and mail adds 32 to slots 0 and 1
	// and nothing to slot 2. Otherwise all goods share one sum that each slot repeats, so two
	// buildings of 32 give 64 in all three.
	if (welt() && welt()->get_settings().separate_halt_capacities) {
		capacity[0] += desc->enables & building_desc_t::ENABLES_PAX ? cap : 0;
		capacity[1] += desc->enables & building_desc_t::ENABLES_MAIL ? cap : 0;
		capacity[2] += desc->enables & building_desc_t::ENABLES_FREIGHT ? cap : 0;
	}
	else {
		capacity[0] += cap;
		capacity[1] = capacity[2] = capacity[0];
	}
}

void haltestelle_t::mark_unmark_coverage(bool mark) const
{
	if (!welt()) {
		return;
	}
	const sint16 r = welt()->get_settings().station_coverage;
	for (const tile_t &t : tiles) {
		// The area begins at the corner r squares before the tile and is 2r + 1 wide, so coverage
		// 2 marks 5 by 5 squares around it.
		welt()->mark_area(t.grund->get_pos() - koord(r, r), koord(2 * r + 1, 2 * r + 1), mark);
	}
}

// Lookup and positions

halthandle_t haltestelle_t::get_halt(koord3d pos, const player_t *player)
{
	const karte_t *world = welt();
	const grund_t *gr = world ? world->lookup(pos) : nullptr;
	if (!gr) {
		return halthandle_t();
	}
	const halthandle_t own = gr->get_halt();
	// A station on the ground that the player may not use is passed over; on land that ends the
	// search, on water a dock may still be found.
	if (own.is_bound() && player_t::check_owner(player, own->get_owner())) {
		return own;
	}
	if (!gr->is_water()) {
		return halthandle_t();
	}
	const planquadrat_t *plan = world->access(pos.get_2d());
	// Returns the first dock in the square's list whose owner passes the test. Two passes are
	// needed because list order alone could put a public dock before the player's own.
	const auto find_dock = [plan](const auto &is_owner) {
		for (uint8 i = 0; i < plan->get_halt_list_count(); i++) {
			const halthandle_t halt = plan->get_halt_list()[i];
			if (halt.is_bound() && (halt->get_station_type() & dock) && is_owner(halt->get_owner())) {
				return halt;
			}
		}
		return halthandle_t();
	};
	const halthandle_t mine = find_dock([player](const player_t *owner) { return owner == player; });
	return mine.is_bound() ? mine
	                       : find_dock([](const player_t *owner) { return owner && owner->is_public_service(); });
}

koord haltestelle_t::get_basis_pos() const
{
	if (tiles.empty()) {
		return koord::invalid;
	}
	assert(init_pos == tiles.front().grund->get_pos().get_2d());
	return init_pos;
}

koord3d haltestelle_t::get_basis_pos3d() const
{
	return tiles.empty() ? koord3d::invalid : tiles.front().grund->get_pos();
}

grund_t *haltestelle_t::get_ground_closest_to(koord pos) const
{
	grund_t *best = nullptr;
	uint32 best_distance = UINT32_MAX;
	for (const tile_t &t : tiles) {
		const uint32 d = diagonal_distance(t.grund->get_pos().get_2d(), pos);
		// The strict comparison lets the earlier tile win a tie, so the result depends on the
		// order of the tiles. Without tiles it stays null.
		if (d < best_distance) {
			best_distance = d;
			best = t.grund;
			if (d == 0) {
				break;
			}
		}
	}
	return best;
}

koord haltestelle_t::get_next_pos(koord pos) const
{
	const grund_t *gr = get_ground_closest_to(pos);
	return gr ? gr->get_pos().get_2d() : koord::invalid;
}

void haltestelle_t::recalc_basis_pos()
{
	sint64 cx = 0, cy = 0, weights = 0;
	for (const tile_t &t : tiles) {
		if (const building_desc_t *desc = building_desc_of(building_on(t.grund))) {
			// One is added so that a building of level 0 still has weight. Level 0 at x 10 and
			// level 2 at x 14 weigh 1 and 3, giving (10 + 42) / 4 = 13.
			const sint64 w = desc->level + 1;
			cx += w * t.grund->get_pos().x;
			cy += w * t.grund->get_pos().y;
			weights += w;
		}
	}
	// Covers an empty station and one without described buildings, and so keeps the division and
	// the access to the first tile below from failing.
	if (weights == 0) {
		return;
	}
	grund_t *nearest = get_ground_closest_to(koord(sint16(cx / weights), sint16(cy / weights)));
	grund_t *first = tiles.front().grund;
	// Nothing moves if the first tile is already nearest, or if the nearest one bears a text that
	// the name would overwrite.
	if (nearest == first || nearest->get_text()) {
		return;
	}
	// Copied before the text is cleared, since the pointer belongs to the ground.
	const std::string name = first->get_text() ? first->get_text() : "";
	first->set_text(nullptr);
	nearest->set_text(name.empty() ? nullptr : name.c_str());
	// The tile goes first with the convoys that hold it.
	tile_t moved{nearest, {}, {}};
	for (const tile_t &t : tiles) {
		if (t.grund == nearest) {
			moved = t;
			break;
		}
	}
	// Removal matches by ground; insert() then puts the copy, reservations included, at the front,
	// where init_pos expects it.
	tiles.remove(moved);
	tiles.insert(moved);
	init_pos = nearest->get_pos().get_2d();
	reorder_in_served_squares();
}

// Factories

void haltestelle_t::release_factory_links()
{
	for (fabrik_t *fab : fab_list) {
		// Both sides hold the link, so each factory is told before the list is emptied.
		fab->unlink_halt(self);
	}
	fab_list.clear();
}

void haltestelle_t::verbinde_fabriken()
{
	// Links are rebuilt from nothing, so factories no longer in reach drop out without being
	// searched for.
	release_factory_links();
	if (!welt()) {
		return;
	}
	const sint16 r = welt()->get_settings().station_coverage;
	for (const tile_t &t : tiles) {
		const koord k = t.grund->get_pos().get_2d();
		for (fabrik_t *fab : fabrik_t::sind_da_welche(k - koord(r, r), k + koord(r, r))) {
			// Neighbouring tiles reach the same factory again and again; it is linked only once.
			if (fab_list.is_contained(fab)) {
				continue;
			}
			const bool water_site = fab->get_desc() && fab->get_desc()->placement == factory_desc_t::water;
			// A factory placed in water can be served only by a station that includes a dock.
			if (water_site && !(station_type & dock)) {
				continue;
			}
			fab_list.insert(fab);
			fab->link_halt(self);
		}
	}
}

void haltestelle_t::remove_fabriken(fabrik_t *fab)
{
	// Drops the link on this side only and does not call back into the factory, unlike
	// release_factory_links().
	fab_list.remove(fab);
}

void haltestelle_t::rotate90(sint16 y_max)
{
	if (init_pos != koord::invalid) {
		// A quarter turn maps (x, y) to (y_max - y, x): with y_max 63, (10,20) becomes (43,10).
		// The invalid position must stay as it is to remain recognisable.
		init_pos = koord(y_max - init_pos.y, init_pos.x);
	}
	for (vector_tpl<ware_t> *list : cargo) {
		if (!list) {
			continue;
		}
		// Empty packets are dropped rather than turned, going backwards so that removal skips
		// none.
		for (uint32 i = list->get_count(); i-- > 0;) {
			if ((*list)[i].get_amount() == 0) {
				list->remove_at(i);
			}
			else {
				(*list)[i].rotate90(y_max);
			}
		}
	}
	verbinde_fabriken();
}

sint64 haltestelle_t::calc_maintenance() const
{
	sint64 sum = 0;
	const sint64 per_level = welt() ? welt()->get_settings().maintenance_building : 0;
	for (const tile_t &t : tiles) {
		if (const building_desc_t *desc = building_desc_of(building_on(t.grund))) {
			// Cost grows with the plain level, so a building of level 0 costs nothing here.
			sum += per_level * desc->level;
		}
	}
	return sum;
}

void haltestelle_t::init_financial_history()
{
	for (auto &month : financial_history) {
		std::fill(std::begin(month), std::end(month), 0);
	}
}

bool haltestelle_t::remove(player_t *player, koord3d pos)
{
	(void)player;
	grund_t *gr = welt() ? welt()->lookup(pos) : nullptr;
	if (!gr) {
		dbg->error("haltestelle_t::remove()", "illegal ground at %d,%d,%d", pos.x, pos.y, pos.z);
		return false;
	}
	// Reads the station straight from the ground, without the ownership test of get_halt(); the
	// player is only passed on to the building's removal.
	const halthandle_t halt = gr->get_halt();
	if (!halt.is_bound()) {
		dbg->error("haltestelle_t::remove()", "no halt at %d,%d,%d", pos.x, pos.y, pos.z);
		return false;
	}
	dbg->message("haltestelle_t::remove()", "removing segment from %d,%d,%d", pos.x, pos.y, pos.z);
	// Done while the tile is still in the list, because the marks are cleared tile by tile and
	// those of a removed one would remain.
	halt->mark_unmark_coverage(false);
	if (halt->rem_grund(gr)) {
		if (gebaeude_t *gb = static_cast<gebaeude_t *>(gr->suche_obj(obj_t::gebaeude))) {
			dbg->message("haltestelle_t::remove()", "removing building");
			hausbauer_t::remove(player, gb);
			// Removing the building can end the station itself, so the handle is tested before it
			// is used again.
			if (!halt.is_bound()) {
				return true;
			}
		}
	}
	// With tiles left, the base may shift towards the new centre; without any, the station is
	// destroyed.
	if (halt->existiert_in_welt()) {
		halt->recalc_basis_pos();
	}
	else {
		dbg->message("haltestelle_t::remove()", "remove last");
		dbg->message("haltestelle_t::remove()", "destroy");
		destroy(halt);
	}
	// The building's removal may have taken the ground with it.
	if (grund_t *still = welt()->lookup(pos); still == gr) {
		gr->calc_image();
	}
	return true;
}
