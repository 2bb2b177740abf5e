// The connections between stations, the routing pass that keeps them and the waiting goods current, and the goods
// route searches over them.
#include <algorithm>
#include <memory>

#include "bauer/goods_manager.h"
#include "dataobj/schedule.h"
#include "player/velplayer.h"
#include "tpl/minivec_tpl.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velfab.h"
#include "velhalt.h"
#include "velintr.h"
#include "velline.h"
#include "velplan.h"
#include "velworld.h"

namespace {

karte_t *welt()
{
	return karte_t::world;
}

constexpr uint32 HANDLE_SLOTS = 65536;

} // namespace

/// The working data of the goods route searches: a record and a marker per possible handle, so that a search
/// allocates nothing and costs what it touches.
struct haltestelle_t::search_state_t {
	// The records are not cleared between searches. A record counts only while the marker with the
	// same index equals current_marker; otherwise its contents are left over and must be set
	// before they are read.
	std::unique_ptr<halt_data_t[]> halt_data{new halt_data_t[HANDLE_SLOTS]};
	std::unique_ptr<uint8[]> markers{new uint8[HANDLE_SLOTS]()};
	uint8 current_marker = 0;
	bucket_heap_tpl<route_node_t> open_list;
	// This origin and the category below are the key of the resumable search. While both match,
	// search_route_resumable() goes on with the open list and the records the previous call left.
	halthandle_t last_search_origin;
	uint8 last_search_ware_catg_idx = 255;
	// Counts the nodes the resumable search has opened. It is carried over from call to call, so
	// max_hops bounds the whole continued search and not each packet's share of it.
	uint32 allocation_pointer = 0;
	vector_tpl<halthandle_t> end_halts{16};
	vector_tpl<uint16> end_conn_comp{16};
	vector_tpl<halthandle_t> dest_indices{16};

	// Raising the marker makes the records of the previous search unseen without touching them.
	// After 255 the 8-bit value wraps to 0 and old markers could match again, so the table is
	// cleared and counting restarts at 1.
	void next_marker()
	{
		if (++current_marker == 0) {
			std::fill_n(markers.get(), HANDLE_SLOTS, uint8(0));
			current_marker = 1;
		}
	}
	bool seen(uint16 index) const { return markers[index] == current_marker; }
	halt_data_t &data(uint16 index) { return halt_data[index]; }
};

haltestelle_t::search_state_t &haltestelle_t::search_state()
{
	static search_state_t state;
	return state;
}

// Gives a newly made station the current marker, so it counts as seen until the next call of
// next_marker().
void haltestelle_t::search_state_mark(halthandle_t halt)
{
	search_state_t &st = search_state();
	st.markers[halt.get_id()] = st.current_marker;
}

// With an unbound origin the next search_route_resumable() finds no match with its own station and
// starts anew. The records and the open list stay until then.
void haltestelle_t::search_state_forget()
{
	search_state().last_search_origin = halthandle_t();
}

/// Holds the search data for one search; a second search while it is held is refused.
class search_guard_t {
public:
	search_guard_t() : held(!haltestelle_t::search_running)
	{
		if (held) {
			haltestelle_t::search_running = true;
		}
		else {
			dbg->error("haltestelle_t::search_route()", "refused: another goods route search is running");
		}
	}
	// A refused guard must not clear the flag, because it still belongs to the search that is
	// running.
	~search_guard_t()
	{
		if (held) {
			haltestelle_t::search_running = false;
		}
	}
	search_guard_t(const search_guard_t &) = delete;
	search_guard_t &operator=(const search_guard_t &) = delete;
	explicit operator bool() const { return held; }

private:
	bool held;
};

// Connections

namespace {

// Per category, for rebuild_connections(); the pass never runs twice at once.
vector_tpl<halthandle_t> consecutive_halts[256];
// The neighbours found in a single schedule, cleared for each one visited. Their number is set
// against consecutive_halts, which gathers over all schedules of the station.
vector_tpl<halthandle_t> consecutive_halts_schedule[256];
// The last stop passed that takes the category; the station itself means that none has been passed
// since the vehicle left it.
halthandle_t previous_halt[256];
// Index into alle_haltestellen at which step_all() goes on. It has to return to 0 whenever a stage
// starts or ends.
uint32 pass_iter = 0;

// Keeps the list sorted by handle id, which the binary search relies on, with one entry per
// target. Of two ways to the same station the lighter stays: 300 followed by 200 leaves 200, and a
// later 250 changes nothing.
void add_connection(vector_tpl<haltestelle_t::connection_t> &connections, halthandle_t target, uint16 weight)
{
	const auto at = std::lower_bound(connections.begin(), connections.end(), target.get_id(),
	    [](const haltestelle_t::connection_t &c, uint16 id) { return c.halt.get_id() < id; });
	if (at != connections.end() && at->halt == target) {
		if (at->get_weight() > (weight & 0x7FFF)) {
			at->set_weight(weight);
		}
		return;
	}
	haltestelle_t::connection_t c;
	c.halt = target;
	// The weight uses the low 15 bits; the top bit starts out clear.
	c.word = weight & 0x7FFF;
	connections.insert_at(uint32(at - connections.begin()), c);
}

} // namespace

// Throws away the station's links and builds them again from the schedules of its lines and
// convoys. Components stay undecided and the transfer marks on the connections unset until
// fill_connected_component() has run, which needs the is_transfer result of the neighbours too.
// Returns the number of schedule entries walked, from which step_all() works out the cost.
sint32 haltestelle_t::rebuild_connections()
{
	const uint8 categories = uint8(all_links.get_count());
	for (uint8 c = 0; c < categories; c++) {
		all_links[c].connections.clear();
		all_links[c].is_transfer = false;
		all_links[c].catg_connected_component = UNDECIDED_COMPONENT;
		consecutive_halts[c].clear();
	}
	resort_freight_info = true;
	// Makes the next reroute_goods() begin with the first category, even if an earlier run had
	// stopped half way.
	last_catg_index = 255;

	const settings_t &sets = welt()->get_settings();
	uint8 max_per_schedule[256] = {};
	sint32 entries_seen = 0;
	const auto visit = [&](const schedule_t *schedule, const player_t *player, const minivec_tpl<uint8> &carried,
	                       const convoihandle_t &cnv) {
		if (!schedule || schedule->has_flag(schedule_t::TEMPORARY)) {
			return;
		}
		const uint8 count = schedule->get_count();
		uint8 start = 0;
		// The walk begins at the first entry that calls here, so that costs are counted from this
		// station.
		while (start < count && get_halt(schedule->get_entry(start).pos, player) != self) {
			start++;
		}
		if (start == count) {
			// A line that no longer calls here is left out; a convoy's schedule must call here.
			if (!cnv.is_bound()) {
				return;
			}
			dbg->fatal("haltestelle_t::rebuild_connections()", "schedule of convoy %d does not stop at %s",
			    cnv.get_id(), get_name());
		}
		vector_tpl<uint8> supported;
		for (const uint8 c : carried) {
			if (c < categories && is_enabled(c)) {
				supported.append_unique(c);
			}
		}
		if (supported.empty()) {
			return;
		}
		// Each schedule is judged by itself, so the traces of the previous one must go before the
		// walk.
		for (const uint8 c : supported) {
			previous_halt[c] = self;
			consecutive_halts_schedule[c].clear();
		}
		interrupt_check("haltestelle_t::rebuild_connections()");
		// Leaving here costs one wait, and each stop on the way adds routecost_halt. With a wait
		// of 8 and a halt cost of 1, the first stop weighs 9 and the second 10.
		uint16 aggregate = sets.routecost_wait;
		bool no_load = schedule->get_entry(start).is_flag_set(schedule_entry_t::NO_LOAD);
		vector_tpl<halthandle_t> skipped;
		// Running up to and including count brings the walk back to its start, which records the
		// last stop of the round as a neighbour. With 4 entries and start 2 the order is 3, 0, 1,
		// 2.
		for (uint8 n = 1; n <= count; n++) {
			const schedule_entry_t &e = schedule->get_entry(uint8((start + n) % count));
			const halthandle_t h = get_halt(e.pos, player);
			if (!h.is_bound()) {
				continue;
			}
			// A further call here closes one round: the stop just before it is a neighbour as
			// well, and cost, skipped stops and the loading ban begin afresh from this entry.
			if (h == self) {
				for (const uint8 c : supported) {
					if (previous_halt[c] != self) {
						consecutive_halts[c].append_unique(previous_halt[c]);
						consecutive_halts_schedule[c].append_unique(previous_halt[c]);
						previous_halt[c] = self;
					}
				}
				aggregate = sets.routecost_wait;
				skipped.clear();
				no_load = e.is_flag_set(schedule_entry_t::NO_LOAD);
				continue;
			}
			// The station stays skipped until the schedule returns here, even if a later entry for
			// it allows unloading.
			if (e.is_flag_set(schedule_entry_t::NO_UNLOAD)) {
				skipped.append_unique(h);
			}
			// Added before the tests below, so a stop that gets no connection still makes the
			// later ones dearer.
			aggregate = uint16(aggregate + sets.routecost_halt);
			if (no_load || skipped.is_contained(h)) {
				continue;
			}
			// A stop that does not take the category leaves previous_halt alone, so the next one
			// that does still counts as directly following this station.
			for (const uint8 c : supported) {
				if (!h->is_enabled(c)) {
					continue;
				}
				if (previous_halt[c] == self) {
					consecutive_halts[c].append_unique(h);
					consecutive_halts_schedule[c].append_unique(h);
				}
				previous_halt[c] = h;
				add_connection(all_links[c].connections, h, aggregate);
			}
		}
		for (const uint8 c : supported) {
			max_per_schedule[c] =
			    std::max<uint8>(max_per_schedule[c], uint8(consecutive_halts_schedule[c].get_count()));
		}
		entries_seen += count;
	};
	// Lines first: a convoy on a line is registered through its line alone.
	for (const linehandle_t &line : registered_lines) {
		if (line.is_bound()) {
			visit(line->get_schedule(), line->get_owner(), line->get_goods_catg_index(), convoihandle_t());
		}
	}
	for (const convoihandle_t &cnv : registered_convoys) {
		if (cnv.is_bound()) {
			visit(cnv->get_schedule(), cnv->get_owner(), cnv->get_goods_catg_index(), cnv);
		}
	}
	// Goods can change here when the schedules together have more neighbours than any one of them.
	// One line A-S-B gives S the neighbours A and B, 2 against 2, no transfer; a second line S-C
	// makes it 3 against 2, a transfer. Two lines over the same neighbours do not make one.
	for (uint8 c = 0; c < categories; c++) {
		if (!consecutive_halts[c].empty() && consecutive_halts[c].get_count() != max_per_schedule[c]) {
			all_links[c].is_transfer = true;
		}
	}
	return entries_seen;
}

// The neighbours are gathered first, so that a station linked in several categories is rebuilt
// once.
void haltestelle_t::rebuild_linked_connections()
{
	vector_tpl<halthandle_t> linked;
	for (const link_t &link : all_links) {
		for (const connection_t &c : link.connections) {
			linked.append_unique(c.halt);
		}
	}
	for (const halthandle_t &h : linked) {
		if (h.is_bound()) {
			h->rebuild_connections();
		}
	}
}

// Spreads the component number from this station along the connections and copies each target's
// transfer flag into the connection, where the searches read it. It must run after the stations'
// links have been rebuilt, or it would copy flags that are out of date.
void haltestelle_t::fill_connected_component(uint8 catg, uint16 comp)
{
	// An explicit stack: a long chain of stations must not exhaust the call stack.
	vector_tpl<halthandle_t> pending;
	if (all_links[catg].catg_connected_component != UNDECIDED_COMPONENT) {
		return;
	}
	all_links[catg].catg_connected_component = comp;
	pending.append(self);
	while (!pending.empty()) {
		const halthandle_t h = pending.pop_back();
		for (connection_t &c : h->all_links[catg].connections) {
			if (!c.halt.is_bound()) {
				continue;
			}
			link_t &target = c.halt->all_links[catg];
			// The number is set before the station goes on the stack, so a ring of stations ends
			// and none is put there twice.
			if (target.catg_connected_component == UNDECIDED_COMPONENT) {
				target.catg_connected_component = comp;
				pending.append(c.halt);
			}
			c.set_transfer(target.is_transfer);
		}
	}
}

// Returns 1 for the same component, 0 for no connection and -1 while a rebuilt station still waits
// for its component. A caller must not read -1 as a yes.
sint8 haltestelle_t::is_connected(halthandle_t other, uint8 catg) const
{
	if (!other.is_bound() || catg >= all_links.get_count()) {
		return 0;
	}
	const link_t &mine = all_links[catg], &theirs = other->all_links[catg];
	if (mine.connections.empty() || theirs.connections.empty()) {
		return 0;
	}
	if (mine.catg_connected_component == UNDECIDED_COMPONENT ||
	    theirs.catg_connected_component == UNDECIDED_COMPONENT) {
		return -1;
	}
	return mine.catg_connected_component == theirs.catg_connected_component ? 1 : 0;
}

// Routes the waiting goods again, category by category. False means that the budget ran out;
// last_catg_index then holds the place, and the next call on this station goes on from there. True
// means the station is finished.
bool haltestelle_t::reroute_goods(sint16 &budget)
{
	if (last_catg_index == 255) {
		last_catg_index = 0;
	}
	for (; last_catg_index < cargo.get_count(); last_catg_index++) {
		// The budget is tested between categories. One that has been started is completed, so the
		// budget may end below zero.
		if (budget <= 0) {
			return false;
		}
		const uint8 c = last_catg_index;
		vector_tpl<ware_t> *list = cargo[c];
		if (!list) {
			continue;
		}
		auto *fresh = new vector_tpl<ware_t>(list->get_count());
		// Going backwards turns the list round once per pass; the order in which a load stores
		// packets counts on that.
		for (uint32 i = list->get_count(); i-- > 0;) {
			const ware_t &w = (*list)[i];
			if (w.get_amount() == 0) {
				continue;
			}
			// Goods whose destination this station serves have arrived: those for a factory are
			// delivered, and either kind leaves the list.
			if (serves(w.zielpos)) {
				if (w.get_to_factory()) {
					liefere_an_fabrik(w);
				}
				continue;
			}
			fresh->append(w);
		}
		delete list;
		cargo[c] = nullptr;
		if (fresh->empty() && all_links[c].connections.empty()) {
			delete fresh;
			continue;
		}
		cargo[c] = fresh;
		// The number of packets is capped at 32767 to fit the signed 16-bit budget.
		budget = sint16(budget - sint16(std::min<uint32>(fresh->get_count(), 0x7FFF)));
		// The index moves only when the packet stays, since remove_at() brings the next packet to
		// the same place.
		for (uint32 i = 0; i < fresh->get_count();) {
			ware_t &w = (*fresh)[i];
			// A packet that was handed in without its first transfer (the trip back from a station of many
			// transfers) finds it when a vehicle loads it: rerouting it here as well would make the pass after
			// loading a game give it one that the game it was saved from did not have. Where no vehicle loads
			// any more, it is routed here, or it would wait for ever.
			if (w.ziel.is_bound() && !w.zwischenziel.is_bound() && !w.get_to_factory() &&
			    !all_links[c].connections.empty()) {
				i++;
				continue;
			}
			search_route_resumable(w);
			if (!w.ziel.is_bound()) {
				fabrik_t::update_transit(w, false);
				fresh->remove_at(i);
			}
			else {
				i++;
			}
		}
		// Packets that now go the same way are one, as loading a game makes them: the game saved from here and the
		// game loaded from that save hold the same packets.
		for (uint32 i = 0; i < fresh->get_count(); i++) {
			ware_t &a = (*fresh)[i];
			for (uint32 j = i + 1; a.get_amount() > 0 && j < fresh->get_count(); j++) {
				ware_t &b = (*fresh)[j];
				if (b.get_amount() > 0 && a.same_destination(b)) {
					// A packet emptied by the merge keeps its place with amount 0; if it is still
					// empty at the next pass, it is left out there.
					b.set_amount(a.add_goods(b.get_amount()));
				}
			}
		}
	}
	resort_freight_info = true;
	last_catg_index = 255;
	return true;
}

namespace {

// A component is named by the handle id of the station from which it was filled. Stations already
// reached from an earlier one are passed over.
void fill_all_components()
{
	for (uint8 c = 0; c < goods_manager_t::max_catg_index; c++) {
		for (const halthandle_t &halt : haltestelle_t::alle_haltestellen) {
			if (c < halt->get_link_count() &&
			    halt->get_link(c).catg_connected_component == haltestelle_t::UNDECIDED_COMPONENT) {
				halt->fill_connected_component(c, halt.get_id());
			}
		}
	}
}

} // namespace

// Does the work of the first stage for the whole map at once, without rerouting goods. Taking over
// the schedule counter keeps step_all() from starting a pass for changes already covered here.
void haltestelle_t::connect_all_stations()
{
	for (const halthandle_t &halt : alle_haltestellen) {
		halt->rebuild_connections();
	}
	fill_all_components();
	status_step = 0;
	pass_iter = 0;
	reconnect_counter = welt() ? welt()->get_schedule_counter() : 0;
}

// Sets the counter one behind, so the next step_all() sees a difference and starts a pass. The
// cast lets it wrap: for a counter of 0 it becomes 255.
void haltestelle_t::reset_routing()
{
	reconnect_counter = welt() ? uint8(welt()->get_schedule_counter() - 1) : 0;
}

bool haltestelle_t::is_routing_settled()
{
	return status_step == 0 && (!welt() || welt()->get_schedule_counter() == reconnect_counter);
}

// Does one slice of the routing pass. Stage 1 rebuilds the links of each station, stage 2 reroutes
// the goods over them, and 0 is rest. pass_iter and status_step carry the place from one call to
// the next.
void haltestelle_t::step_all()
{
	if (!stale_convois.empty()) {
		const convoihandle_t cnv = stale_convois.pop_back();
		if (cnv.is_bound()) {
			cnv->check_freight();
		}
	}
	if (!stale_lines.empty()) {
		const linehandle_t line = stale_lines.pop_back();
		if (line.is_bound()) {
			line->check_freight();
		}
	}
	if (alle_haltestellen.empty() || !welt()) {
		return;
	}
	// A schedule change during a pass restarts it from stage 1, since links already rebuilt may be
	// out of date.
	if (welt()->get_schedule_counter() != reconnect_counter) {
		status_step = 1;
		reconnect_counter = welt()->get_schedule_counter();
		pass_iter = 0;
	}
	sint16 budget = ROUTING_BUDGET;
	while (pass_iter < alle_haltestellen.get_count()) {
		const halthandle_t halt = alle_haltestellen[pass_iter];
		if (status_step == 1) {
			// Each station costs at least 2, so those without schedules use up the budget too; one
			// with 512 schedule entries costs 4.
			budget = sint16(budget - (halt->rebuild_connections() / 256 + 2));
		}
		else if (status_step == 2) {
			// pass_iter is left alone here, so the next step returns to the same station and its
			// unfinished category.
			if (!halt->reroute_goods(budget)) {
				return;
			}
			halt->recalc_status();
		}
		pass_iter++;
		// After the last station the step goes on in spite of a spent budget, so that the change
		// of stage below is made at once.
		if (pass_iter < alle_haltestellen.get_count() && budget <= 0) {
			return;
		}
	}
	if (status_step == 1) {
		// Components can be filled only now, when each station has its new links and its transfer
		// flag.
		fill_all_components();
		status_step = 2;
	}
	else if (status_step == 2) {
		status_step = 0;
	}
	pass_iter = 0;
}

// Goods route searches

int haltestelle_t::search_route(const halthandle_t *start_halts, uint16 start_halt_count,
    bool no_routing_over_overcrowding, ware_t &ware, ware_t *return_ware)
{
	// Clears the handles of both packets, so that no old route outlives a failed search.
	const auto no_route = [&] {
		ware.ziel = ware.zwischenziel = halthandle_t();
		if (return_ware) {
			return_ware->ziel = return_ware->zwischenziel = halthandle_t();
		}
		return search_result_none;
	};
	search_guard_t guard;
	const planquadrat_t *plan = welt() ? welt()->access(ware.zielpos) : nullptr;
	if (!guard || !plan) {
		return no_route();
	}
	search_state_t &st = search_state();
	const uint8 c = ware.get_catg();

	st.end_halts.clear();
	st.end_conn_comp.clear();
	bool any_undecided = false;
	for (uint8 i = 0; i < plan->get_halt_list_count(); i++) {
		const halthandle_t e = plan->get_halt_list()[i];
		if (!e.is_bound() || !e->is_enabled(c)) {
			continue;
		}
		// A starting station that also covers the destination needs no vehicle, whatever routes
		// exist.
		if (std::find(start_halts, start_halts + start_halt_count, e) != start_halts + start_halt_count) {
			ware.ziel = e;
			ware.zwischenziel = halthandle_t();
			if (return_ware) {
				return_ware->ziel = e;
				return_ware->zwischenziel = halthandle_t();
			}
			return search_result_walk;
		}
		st.end_halts.append(e);
		const uint16 comp = e->all_links[c].catg_connected_component;
		// A single undecided component among the destinations switches off the filter on the
		// starting stations, as it could shut out a usable one.
		if (comp == UNDECIDED_COMPONENT) {
			any_undecided = true;
		}
		else if (!any_undecided) {
			st.end_conn_comp.append_unique(comp);
		}
	}
	if (st.end_halts.empty()) {
		return no_route();
	}
	// This search overwrites the records and the open list it shares with
	// search_route_resumable(), which must therefore not continue from them.
	st.last_search_origin = halthandle_t();
	st.next_marker();
	// Destinations are marked as seen beforehand with the highest weight, so the first connection
	// to reach one improves it, even when it is no transfer station. Depth 1 keeps them apart from
	// starting stations, which have 0 and are not entered again.
	for (const halthandle_t &e : st.end_halts) {
		halt_data_t &d = st.data(e.get_id());
		st.markers[e.get_id()] = st.current_marker;
		d.best_weight = 65535;
		d.destination = 1;
		d.depth = 1;
	}
	const settings_t &sets = welt()->get_settings();
	const uint16 max_transfers = uint16(sets.max_transfers), max_hops = uint16(sets.max_hops);
	const uint16 extra_cost = uint16(sets.routecost_wait + sets.routecost_halt);
	st.open_list.clear();
	for (uint16 i = 0; i < start_halt_count; i++) {
		const halthandle_t s = start_halts[i];
		if (!s.is_bound()) {
			continue;
		}
		const uint16 comp = s->all_links[c].catg_connected_component;
		if (!any_undecided && comp != UNDECIDED_COMPONENT && !st.end_conn_comp.is_contained(comp)) {
			continue;
		}
		halt_data_t &d = st.data(s.get_id());
		d.depth = 0;
		d.destination = 0;
		d.overcrowded = 0;
		d.transfer = halthandle_t();
		// Not 0, because 0 marks a finished node. Sums wrap at 16 bits, so a first leg of weight 9
		// gives 65535 + 9 = 8; routes from every start are shifted alike and compare correctly.
		d.best_weight = 65535;
		st.markers[s.get_id()] = st.current_marker;
		st.open_list.insert(route_node_t{s.get_id(), 0});
	}
	uint32 allocations = start_halt_count;
	uint16 best_destination_weight = 65535;
	uint32 overcrowded_nodes = 0;
	const uint8 goods_index = ware.get_index();

	while (!st.open_list.empty()) {
		// When every open node lies behind an overcrowded station the search gives up. The packets
		// then keep the handles they came with, so the caller has to go by the result.
		if (overcrowded_nodes == st.open_list.get_count()) {
			return search_result_overcrowded;
		}
		const route_node_t node = st.open_list.pop();
		halthandle_t current;
		current.set_id(node.halt_index);
		halt_data_t &cd = st.data(node.halt_index);
		if (cd.destination) {
			ware.ziel = current;
			if (return_ware) {
				// The trip back first changes where the trip out changed last. If the destination
				// and its neighbours count two or more transfers, that stop is left open, to be
				// found when the goods are loaded.
				uint32 transfers = current->all_links[c].is_transfer ? 1 : 0;
				for (const connection_t &conn : current->all_links[c].connections) {
					transfers += conn.halt.is_bound() && conn.is_transfer();
				}
				return_ware->zwischenziel = transfers >= 2 ? halthandle_t() : cd.transfer;
			}
			// In this search transfer names the stop before. Following it back to depth 1 gives
			// the first stop after the start, and the transfer of that one is the starting station
			// used, the goal of the trip back.
			halthandle_t back = current;
			while (st.data(back.get_id()).depth >= 2) {
				back = st.data(back.get_id()).transfer;
				assert(back.is_bound());
			}
			ware.zwischenziel = back;
			if (return_ware) {
				return_ware->ziel = st.data(back.get_id()).transfer;
			}
			return cd.overcrowded ? search_result_overcrowded : search_result_found;
		}
		if (cd.overcrowded) {
			overcrowded_nodes--;
		}
		// A node improved after it was opened is in the heap more than once; the later copies are
		// dropped here.
		if (cd.best_weight == 0 || !current.is_bound()) {
			continue;
		}
		// With max_transfers 2, nodes of depth 0, 1 and 2 are expanded, so a route has at most
		// three legs.
		if (cd.depth > max_transfers) {
			continue;
		}
		for (const connection_t &conn : current->all_links[c].connections) {
			const halthandle_t t = conn.halt;
			if (!t.is_bound()) {
				continue;
			}
			const uint16 w = uint16(conn.get_weight() + cd.best_weight);
			halt_data_t &td = st.data(t.get_id());
			// Crowding is passed on along the route. A destination that is itself crowded does not
			// count.
			const auto crowded = [&](bool target_is_destination) {
				return no_routing_over_overcrowding &&
				    (cd.overcrowded || (!target_is_destination && t->is_overcrowded(goods_index)));
			};
			if (st.seen(t.get_id())) {
				if (td.best_weight != 0 && td.depth != 0 && w < td.best_weight && w < best_destination_weight &&
				    allocations < max_hops) {
					td.overcrowded = crowded(td.destination);
					td.best_weight = w;
					td.transfer = current;
					td.depth = uint16(cd.depth + 1);
					if (td.destination) {
						st.open_list.insert(route_node_t{t.get_id(), w});
						// From here on a route is followed only if it is lighter than this one.
						best_destination_weight = w;
					}
					else {
						// A node that is no destination needs at least one more leg, which costs
						// no less than a wait and a halt. With an extra cost of 9, a transfer at
						// 15 gets key 24, so a destination at 20 is taken first.
						st.open_list.insert(route_node_t{t.get_id(), uint16(w + extra_cost)});
					}
					allocations++;
					overcrowded_nodes += td.overcrowded;
				}
			}
			else {
				st.markers[t.get_id()] = st.current_marker;
				if (conn.is_transfer() && allocations < max_hops && w < best_destination_weight) {
					td.overcrowded = crowded(false);
					td.best_weight = w;
					td.destination = 0;
					td.transfer = current;
					td.depth = uint16(cd.depth + 1);
					st.open_list.insert(route_node_t{t.get_id(), uint16(w + extra_cost)});
					allocations++;
					overcrowded_nodes += td.overcrowded;
				}
				else {
					// No destination, as those were marked beforehand, and not worth opening:
					// weight 0 closes the station for the rest of the search.
					td.best_weight = 0;
				}
			}
		}
		cd.best_weight = 0;
	}
	return no_route();
}

void haltestelle_t::search_route_resumable(ware_t &ware)
{
	search_guard_t guard;
	ware.ziel = ware.zwischenziel = halthandle_t();
	if (!guard || !welt()) {
		return;
	}
	search_state_t &st = search_state();
	const uint8 c = ware.get_catg();
	// reroute_goods() asks for one packet of a category after another, all from the same station,
	// so what was found for one can answer the next.
	const bool anew = st.last_search_origin != self || st.last_search_ware_catg_idx != c;
	if (anew) {
		st.last_search_origin = self;
		st.last_search_ware_catg_idx = c;
		st.open_list.clear();
		st.next_marker();
	}
	st.dest_indices.clear();
	if (serves(ware.zielpos)) {
		ware.ziel = self;
		return;
	}
	const planquadrat_t *plan = welt()->access(ware.zielpos);
	uint16 best_weight = 65535;
	// An earlier call may have reached the destination already. Its weight is final once no open
	// node has a lower key; otherwise the search below goes on with it as the value to beat.
	if (!anew && plan) {
		for (uint8 i = 0; i < plan->get_halt_list_count(); i++) {
			const halthandle_t e = plan->get_halt_list()[i];
			if (e.is_bound() && st.seen(e.get_id()) && st.data(e.get_id()).best_weight < best_weight) {
				best_weight = st.data(e.get_id()).best_weight;
				ware.ziel = e;
				ware.zwischenziel = st.data(e.get_id()).transfer;
			}
		}
		if (ware.ziel.is_bound() && (st.open_list.empty() || st.open_list.front().get_key() >= best_weight)) {
			return;
		}
	}
	if (!plan || plan->get_halt_list_count() == 0) {
		return;
	}
	const uint16 own_comp = all_links[c].catg_connected_component;
	for (uint8 i = 0; i < plan->get_halt_list_count(); i++) {
		const halthandle_t e = plan->get_halt_list()[i];
		if (!e.is_bound() || !e->is_enabled(c)) {
			continue;
		}
		const uint16 comp = e->all_links[c].catg_connected_component;
		// A different component rules a destination out only when both numbers are decided.
		if (comp != own_comp && comp != UNDECIDED_COMPONENT && own_comp != UNDECIDED_COMPONENT) {
			continue;
		}
		halt_data_t &d = st.data(e.get_id());
		d.destination = 1;
		// A station seen earlier keeps its weight and first leg. One not yet seen gets the highest
		// weight, so that any connection improves it.
		if (!st.seen(e.get_id())) {
			st.markers[e.get_id()] = st.current_marker;
			d.best_weight = 65535;
		}
		st.dest_indices.append(e);
	}
	if (st.dest_indices.empty()) {
		return;
	}
	const settings_t &sets = welt()->get_settings();
	const uint32 max_transfers = uint32(sets.max_transfers), max_hops = uint32(sets.max_hops);
	if (anew) {
		st.allocation_pointer = 1;
		st.open_list.insert(route_node_t{self.get_id(), 0});
		halt_data_t &d = st.data(self.get_id());
		d.depth = 0;
		d.destination = 0;
		d.transfer = halthandle_t();
		d.best_weight = 0;
		st.markers[self.get_id()] = st.current_marker;
	}
	while (!st.open_list.empty()) {
		// The front node stays in the open list, so a later packet can continue from here.
		if (st.open_list.front().get_key() >= best_weight) {
			break;
		}
		const route_node_t node = st.open_list.pop();
		halthandle_t t;
		t.set_id(node.halt_index);
		halt_data_t &td = st.data(node.halt_index);
		// A copy left behind by an improvement: opened at 30 and again at 20, the station is
		// expanded at 20 and the entry of 30 is dropped.
		if (!t.is_bound() || node.aggregate_weight > td.best_weight) {
			continue;
		}
		const link_t &link = t->all_links[c];
		if (td.destination) {
			ware.ziel = t;
			ware.zwischenziel = td.transfer;
			best_weight = node.aggregate_weight;
			// A destination that is also a transfer station is expanded all the same, because
			// later packets may have to travel through it.
			if (!link.is_transfer) {
				continue;
			}
		}
		if (!(td.depth == 0 || link.is_transfer) || td.depth > max_transfers) {
			continue;
		}
		for (const connection_t &conn : link.connections) {
			const halthandle_t u = conn.halt;
			halt_data_t &ud = st.data(u.get_id());
			const uint16 w = uint16(conn.get_weight() + node.aggregate_weight);
			// Here transfer holds the first stop after the origin, not the stop before as in
			// search_route(). On S-A-B both A and B carry A, so the packet's next transfer can be
			// read straight from the destination's record.
			const halthandle_t first_leg = td.transfer.is_bound() ? td.transfer : u;
			if (!u.is_bound()) {
				st.markers[u.get_id()] = st.current_marker;
				ud.best_weight = 0;
			}
			else if (!st.seen(u.get_id())) {
				st.markers[u.get_id()] = st.current_marker;
				// The weight is noted even for a station that is not opened, so that a later
				// packet bound for it can be answered from the record.
				ud.best_weight = w;
				ud.destination = 0;
				ud.depth = uint16(td.depth + 1);
				ud.transfer = first_leg;
				if (conn.is_transfer() && st.allocation_pointer < max_hops) {
					st.allocation_pointer++;
					st.open_list.insert(route_node_t{u.get_id(), w});
				}
			}
			else if (w < ud.best_weight) {
				ud.best_weight = w;
				ud.transfer = first_leg;
				// A destination is opened even if it is no transfer station, since it is accepted
				// when it is taken from the open list.
				if ((ud.destination || conn.is_transfer()) && st.allocation_pointer < max_hops) {
					ud.depth = uint16(td.depth + 1);
					st.allocation_pointer++;
					st.open_list.insert(route_node_t{u.get_id(), w});
				}
			}
		}
	}
	// The destination flags belong to this packet and must not stop the search for the next. A
	// destination that was not reached gets a marker other than the current one, so a later call
	// meets it as unseen.
	for (const halthandle_t &e : st.dest_indices) {
		halt_data_t &d = st.data(e.get_id());
		d.destination = 0;
		if (d.best_weight == 65535) {
			st.markers[e.get_id()]--;
		}
	}
}
