// The goods at a station: storing, merging, delivering and handing out packets; the loading queue, departure
// slots, statistics and status.
#include <algorithm>

#include "bauer/goods_manager.h"
#include "boden/grund.h"
#include "dataobj/translator.h"
#include "descriptor/goods_desc.h"
#include "display/velcolor.h"
#include "freight_list_sorter.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "utils/velrandom.h"
#include "vehicle/velpeople.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velfab.h"
#include "velhalt.h"
#include "velintr.h"
#include "velmesg.h"
#include "velplan.h"
#include "velworld.h"

namespace {

karte_t *welt()
{
	return karte_t::world;
}

} // namespace

// Null for a category out of range and for one that has no list yet. add_ware_to_halt() creates
// lists on first use, so callers have to test the result.
vector_tpl<ware_t> *haltestelle_t::goods_list(uint8 catg_index)
{
	return catg_index < cargo.get_count() ? cargo[catg_index] : nullptr;
}

const vector_tpl<ware_t> *haltestelle_t::get_goods(uint8 catg_index) const
{
	return catg_index < cargo.get_count() ? cargo[catg_index] : nullptr;
}

bool haltestelle_t::serves(koord pos) const
{
	const planquadrat_t *plan = welt() ? welt()->access(pos) : nullptr;
	return plan && plan->is_connected(self);
}

// Goods in

void haltestelle_t::add_ware_to_halt(ware_t ware)
{
	const uint8 catg = ware.get_catg();
	if (catg >= cargo.get_count()) {
		return;
	}
	if (!cargo[catg]) {
		cargo[catg] = new vector_tpl<ware_t>(4);
	}
	resort_freight_info = true;
	// A packet with amount 0 is a free slot. fetch_goods() and recall_ware() set amounts to zero
	// but remove no entries, so reusing slots here keeps the list from growing with each delivery.
	for (ware_t &w : *cargo[catg]) {
		if (w.get_amount() == 0) {
			w = ware;
			return;
		}
	}
	cargo[catg]->append(ware);
}

// True means the goods are stored, including what overflowed; false means nothing was changed and
// the caller still has to store them.
bool haltestelle_t::vereinige_waren(const ware_t &ware)
{
	vector_tpl<ware_t> *list = goods_list(ware.get_catg());
	if (!list) {
		return false;
	}
	for (ware_t &w : *list) {
		if (w.same_destination(ware)) {
			// What does not fit into the waiting packet waits beside it.
			const uint32 rest = w.merge(ware, self);
			if (rest) {
				ware_t overflow = ware;
				overflow.set_amount(rest);
				// This may append to the list being walked and move its packets, so w must not be
				// used afterwards. The return below ends the loop in time.
				add_ware_to_halt(overflow);
			}
			resort_freight_info = true;
			return true;
		}
	}
	return false;
}

void haltestelle_t::liefere_an_fabrik(const ware_t &ware) const
{
	if (fabrik_t *fab = fabrik_t::get_fab(ware.zielpos)) {
		fab->liefere_an(ware.get_desc(), sint32(ware.get_amount()));
	}
}

// The full amount is returned on each path, also when the goods go straight to a factory here or
// when no route is found and nothing is stored.
uint32 haltestelle_t::starte_mit_route(ware_t ware)
{
	if (ware.ziel == self) {
		if (ware.get_to_factory()) {
			liefere_an_fabrik(ware);
		}
		return ware.get_amount();
	}
	if (ware.zwischenziel == self) {
		dbg->error(
		    "haltestelle_t::starte_mit_route()", "route cannot contain us as first transfer stop => recalc route!");
		if (search_route(&self, 1, false, ware, nullptr) == search_result_none) {
			dbg->error("haltestelle_t::starte_mit_route()", "no route found!");
			return ware.get_amount();
		}
	}
	if (!vereinige_waren(ware)) {
		add_ware_to_halt(ware);
	}
	return ware.get_amount();
}

uint32 haltestelle_t::liefere_an(ware_t ware)
{
	if (!ware.ziel.is_bound() || !ware.zwischenziel.is_bound()) {
		dbg->warning("haltestelle_t::liefere_an()",
		    "%d %s delivered to %s have no longer a route to their destination!", ware.get_amount(),
		    translator::translate(ware.get_name()), get_name());
		return ware.get_amount();
	}
	// Goods end their trip as soon as this station serves their target square, even if ware.ziel
	// names another station.
	if (serves(ware.zielpos)) {
		if (ware.get_to_factory()) {
			liefere_an_fabrik(ware);
		}
		else if (ware.get_index() == 0 && welt()->get_settings().stop_pedestrians) {
			int left = int(ware.get_amount());
			for (const tile_t &t : tiles) {
				if (left <= 0) {
					break;
				}
				left = generate_pedestrians(t.grund->get_pos(), left);
			}
			interrupt_check("haltestelle_t::liefere_an()");
		}
		return ware.get_amount();
	}
	// Merging is tried before routing, since goods that join a waiting packet need no route
	// search. A second attempt follows only if the search picked another destination station.
	if (vereinige_waren(ware)) {
		return ware.get_amount();
	}
	const halthandle_t old_ziel = ware.ziel;
	search_route_resumable(ware);
	if (!ware.ziel.is_bound()) {
		fabrik_t::update_transit(ware, false);
		return ware.get_amount();
	}
	if (ware.ziel != old_ziel && vereinige_waren(ware)) {
		return ware.get_amount();
	}
	add_ware_to_halt(ware);
	return ware.get_amount();
}

// Goods out

void haltestelle_t::fetch_goods(slist_tpl<ware_t> &load, const goods_desc_t *good_category, uint32 amount,
    const vector_tpl<halthandle_t> &destination_halts)
{
	vector_tpl<ware_t> *list = good_category ? goods_list(good_category->get_catg_index()) : nullptr;
	if (!list || list->empty() || amount == 0) {
		return;
	}
	// Stops are served in the caller's order: the first may use up the whole amount before the
	// next is looked at.
	for (const halthandle_t &dest : destination_halts) {
		// The list is not empty here, so the random start and the modulo get a count of at least
		// 1. With 5 packets and start 3 the order is 3, 4, 0, 1, 2, so the front of the list is
		// not favoured.
		const uint32 count = list->get_count();
		const uint32 start = velrand(count);
		for (uint32 n = 0; n < count; n++) {
			ware_t &w = (*list)[(start + n) % count];
			if (w.get_amount() == 0) {
				continue;
			}
			if (!w.zwischenziel.is_bound()) {
				search_route_resumable(w);
				if (!w.ziel.is_bound()) {
					// Goods without any route are discarded by emptying the packet, which also
					// frees its slot.
					w.set_amount(0);
					continue;
				}
			}
			if (w.zwischenziel != dest) {
				continue;
			}
			// With the setting on, goods that would change at a crowded stop stay here, while
			// goods that end there still leave.
			if (dest.is_bound() && dest->is_overcrowded(w.get_index()) && welt()->get_settings().avoid_overcrowding &&
			    dest != w.ziel) {
				continue;
			}
			ware_t leaving = w;
			// With room for 30 and packets of 20 and 25, the first leaves whole and the second is
			// split into 10 leaving and 15 waiting.
			const uint32 taken = std::min(amount, w.get_amount());
			leaving.set_amount(taken);
			w.set_amount(w.get_amount() - taken);
			leaving.zwischenziel = dest;
			load.insert(leaving);
			book(taken, HALT_STAT_DEPARTED);
			resort_freight_info = true;
			amount -= taken;
			if (amount == 0) {
				return;
			}
		}
	}
}

bool haltestelle_t::recall_ware(ware_t &ware, uint32 amount)
{
	// Cleared first, so that ware holds no goods when the result is false. On success it holds
	// what a single packet gave: asking for 50 from a packet of 20 yields 20, and later packets
	// are not touched.
	ware.set_amount(0);
	vector_tpl<ware_t> *list = goods_list(ware.get_catg());
	if (!list) {
		return false;
	}
	for (ware_t &w : *list) {
		if (w.get_amount() > 0 && w.get_index() == ware.get_index() && w.zielpos == ware.zielpos) {
			const uint32 taken = std::min(amount, w.get_amount());
			w.set_amount(w.get_amount() - taken);
			ware.set_amount(taken);
			book(taken, HALT_STAT_ARRIVED);
			fabrik_t::update_transit(ware, false);
			resort_freight_info = true;
			return true;
		}
	}
	return false;
}

// Queries

uint32 haltestelle_t::get_ware_summe(const goods_desc_t *desc) const
{
	const vector_tpl<ware_t> *list = desc ? get_goods(desc->get_catg_index()) : nullptr;
	uint32 sum = 0;
	for (uint32 i = 0; list && i < list->get_count(); i++) {
		if ((*list)[i].get_index() == desc->goods_index) {
			sum += (*list)[i].get_amount();
		}
	}
	return sum;
}

uint32 haltestelle_t::get_ware_fuer_zielpos(const goods_desc_t *desc, koord zielpos) const
{
	const vector_tpl<ware_t> *list = desc ? get_goods(desc->get_catg_index()) : nullptr;
	for (uint32 i = 0; list && i < list->get_count(); i++) {
		if ((*list)[i].get_index() == desc->goods_index && (*list)[i].zielpos == zielpos) {
			// The first match ends the search, so this is one packet's amount and not a total.
			return (*list)[i].get_amount();
		}
	}
	return 0;
}

uint32 haltestelle_t::get_ware_fuer_zwischenziel(const goods_desc_t *desc, halthandle_t via) const
{
	const vector_tpl<ware_t> *list = desc ? get_goods(desc->get_catg_index()) : nullptr;
	uint32 sum = 0;
	for (uint32 i = 0; list && i < list->get_count(); i++) {
		if ((*list)[i].get_index() == desc->goods_index && (*list)[i].zwischenziel == via) {
			sum += (*list)[i].get_amount();
		}
	}
	return sum;
}

bool haltestelle_t::is_halt_covered(halthandle_t other) const
{
	if (!other.is_bound() || !welt()) {
		return false;
	}
	for (const tile_t &t : other->get_tiles()) {
		if (!t.grund->suche_obj(obj_t::gebaeude)) {
			continue;
		}
		const koord at = t.grund->get_pos().get_2d();
		const grund_t *nearest = get_ground_closest_to(at);
		if (!nearest) {
			return false;
		}
		const koord k = nearest->get_pos().get_2d();
		// The distances along both axes are added: with a coverage of 2, a building at offset (1,
		// 1) is covered and one at (2, 1) is not.
		if (std::abs(k.x - at.x) + std::abs(k.y - at.y) <= welt()->get_settings().station_coverage) {
			return true;
		}
	}
	return false;
}

int haltestelle_t::generate_pedestrians(koord3d pos, int count)
{
	// count holds those still to be placed, so the neighbours only get what the square itself did
	// not take. The caller receives the rest and can pass it on to the next tile.
	count = pedestrian_t::generate_pedestrians_at(pos, count);
	for (const koord d : {koord::north, koord::south, koord::east, koord::west}) {
		if (count <= 0) {
			break;
		}
		count = pedestrian_t::generate_pedestrians_at(pos + d, count);
	}
	return count;
}

// Convoys

void haltestelle_t::request_loading(convoihandle_t cnv)
{
	loading_queue.append_unique(cnv);
	const uint32 step = uint32(welt()->get_steps());
	// The first request in a step serves the whole queue. Later ones in the same step only join it
	// and wait for a request in another step.
	if (step == last_loading_step) {
		return;
	}
	last_loading_step = step;
	const auto loading = [](const convoihandle_t &c) {
		return c.is_bound() && (c->get_state() == convoi_t::LOADING || c->get_state() == convoi_t::COUPLED_LOADING);
	};
	for (auto i = loading_queue.begin(); i != loading_queue.end();) {
		const convoihandle_t c = *i;
		if (!c.is_bound()) {
			i = loading_queue.erase(i);
			continue;
		}
		if (loading(c)) {
			c->hat_gehalten(self);
		}
		// The state is read again after hat_gehalten(), so a convoy that stopped loading there
		// leaves the queue at once.
		i = loading(c) ? std::next(i) : loading_queue.erase(i);
	}
}

bool haltestelle_t::book_departure(
    uint32 arrival_time, uint32 departure_time, uint32 latest_departure, convoihandle_t cnv)
{
	// Equal departure times share a list, so searching this one is enough to find a clash. Other
	// times with the same remainder are in it too, hence the full comparison below.
	vector_tpl<departure_slot_t> &list = departure_slots[departure_time % DEPARTURE_LISTS];
	const uint32 now = welt()->get_ticks();
	for (uint32 i = 0; i < list.get_count();) {
		if (list[i].latest_departure < now) {
			list.remove_at(i);
		}
		else {
			i++;
		}
	}
	for (const departure_slot_t &slot : list) {
		if (slot.convoy == cnv && slot.arrival_time == arrival_time) {
			return true;
		}
		if (slot.departure_time == departure_time) {
			// The same time is refused to the convoy itself under another arrival time and to a
			// convoy of the same line. Convoys of different lines may share it.
			if (slot.convoy == cnv) {
				return false;
			}
			if (slot.convoy.is_bound() && cnv.is_bound() && slot.convoy->has_same_line(cnv)) {
				return false;
			}
		}
	}
	list.insert_at(0, departure_slot_t{arrival_time, departure_time, latest_departure, cnv});
	return true;
}

// Statistics

void haltestelle_t::book(sint64 amount, int cost_type)
{
	assert(cost_type >= 0 && cost_type < MAX_HALT_COST);
	financial_history[0][cost_type] += amount;
}

void haltestelle_t::add_pax_happy(int n)
{
	book(n, HALT_STAT_HAPPY);
	recalc_status();
}

void haltestelle_t::add_pax_unhappy(int n)
{
	book(n, HALT_STAT_UNHAPPY);
	recalc_status();
}

void haltestelle_t::add_pax_no_route(int n)
{
	// recalc_status() does not read this count, so the status needs no update.
	book(n, HALT_STAT_NO_ROUTE);
}

void haltestelle_t::add_pax_walked(int n)
{
	book(n, HALT_STAT_WALKED);
}

void haltestelle_t::recalc_status()
{
	overcrowded.reset();
	// Bit 2 stands for badly crowded and bit 1 for crowded. Mail and freight add their bits with
	// OR, so a value of 3 is shown like 2.
	uint8 s = 0;
	sint64 total = 0;
	if (enables & 1) {
		const uint32 w = get_ware_summe(goods_manager_t::passengers), m = capacity[0];
		const sint64 unhappy = financial_history[0][HALT_STAT_UNHAPPY];
		if (w > m) {
			overcrowded.set(0);
		}
		// With room for 100 passengers, 101 to 300 waiting give 1 and 301 give 2. More than 40
		// unhappy ones give at least 1, and more than 200 turn any overflow into 2.
		if (unhappy > 40) {
			s = w > m + 200 || (w > m && unhappy > 200) ? 2 : 1;
		}
		else {
			s = w > m + 200 ? 2 : w > m ? 1 : 0;
		}
		total += w;
	}
	if (enables & 2) {
		const uint32 w = get_ware_summe(goods_manager_t::mail), m = capacity[1];
		if (w > m) {
			overcrowded.set(1);
			s |= w > m + 200 ? 2 : 1;
		}
		total += w;
	}
	if (enables & 4) {
		for (uint32 i = 3; i < goods_manager_t::get_count(); i++) {
			const goods_desc_t *desc = goods_manager_t::goods[i];
			// Each kind of freight is measured by itself against the whole freight capacity, not
			// their sum.
			const uint32 w = get_ware_summe(desc), m = capacity[2];
			total += w;
			if (w > m) {
				overcrowded.set(i);
				s |= w > m + 32 ? 2 : 1;
			}
		}
	}
	// The waiting figure read here is the one stored by the previous call, because the new total
	// is written only at the end.
	const bool busy = financial_history[0][HALT_STAT_WAITING] + financial_history[0][HALT_STAT_DEPARTED] != 0;
	status_color = color_idx_to_rgb(s & 2 ? 131 : s == 1 ? 155 : busy ? 140 : 171);
	financial_history[0][HALT_STAT_WAITING] = total;
}

void haltestelle_t::new_month()
{
	if (welt() && owner && owner == welt()->get_active_player() && status_color == color_idx_to_rgb(131)) {
		cbuffer_t text;
		text.printf(translator::translate("%s\nis crowded."), get_name());
		welt()->get_message()->add_message(text.get_str(), get_basis_pos(), message_t::full,
		    message_t::PLAYER_FLAG | owner->get_player_nr());
	}
	for (int k = 0; k < MAX_HALT_COST; k++) {
		// Runs from the oldest month down, so that a value is copied before it is overwritten: 5,
		// 3, 2 becomes 0, 5, 3. The waiting goods keep their value in month 0, being a level and
		// not a monthly count.
		for (int m = MAX_MONTHS - 1; m > 0; m--) {
			financial_history[m][k] = financial_history[m - 1][k];
		}
		if (k != HALT_STAT_WAITING) {
			financial_history[0][k] = 0;
		}
	}
}

// Texts

void haltestelle_t::get_freight_info(cbuffer_t &buf)
{
	// When nothing has changed buf is left as it is, so the caller has to pass the buffer that
	// still holds the last text.
	if (!resort_freight_info) {
		return;
	}
	resort_freight_info = false;
	buf.clear();
	for (vector_tpl<ware_t> *list : cargo) {
		if (list) {
			freight_list_sorter_t::sort_freight(
			    *list, buf, freight_list_sorter_t::sort_mode_t(freight_sort_mode), nullptr, "waiting");
		}
	}
}

void haltestelle_t::get_short_freight_info(cbuffer_t &buf) const
{
	// The text is appended without clearing buf, in the form "20t Coal, 5t Oil waiting".
	bool any = false;
	for (uint32 i = 0; i < goods_manager_t::get_count(); i++) {
		const goods_desc_t *desc = goods_manager_t::goods[i];
		const uint32 sum = get_ware_summe(desc);
		if (sum == 0) {
			continue;
		}
		if (any) {
			buf.append(", ");
		}
		any = true;
		buf.printf(
		    "%d%s %s", sum, translator::translate(desc->get_mass_unit()), translator::translate(desc->get_name()));
	}
	if (any) {
		buf.append(" ");
		buf.append(translator::translate("waiting"));
	}
	else {
		buf.append(translator::translate("no goods waiting"));
	}
	buf.append("\n");
}
