// The station's save record, the bracket around loading and the completion after it.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boden/grund.h"
#include "dataobj/loadsave.h"
#include "descriptor/goods_desc.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "velfab.h"
#include "velhalt.h"
#include "velline.h"
#include "velplan.h"
#include "velworld.h"

namespace {

karte_t *welt()
{
	return karte_t::world;
}

void rdwr_convoy_handle(loadsave_t *file, convoihandle_t &cnv)
{
	if (file->get_version_number() < 112003) {
		return;
	}
	uint16 id = cnv.is_bound() ? cnv.get_id() : 0;
	file->rdwr_short(id);
	if (file->is_loading()) {
		cnv.set_id(id);
	}
}

} // namespace

haltestelle_t::haltestelle_t(loadsave_t *file) : init_pos(koord::invalid)
{
	init_fields();
	enables = 0;
	freight_sort_mode = 0;
	resort_freight_info = true;
	rdwr(file);
}

halthandle_t haltestelle_t::create(loadsave_t *file)
{
	auto *halt = new haltestelle_t(file);
	search_state_mark(halt->self);
	alle_haltestellen.append(halt->self);
	return halt->self;
}

void haltestelle_t::take_handle()
{
	self = halthandle_t(this);
	assert(!alle_haltestellen.is_contained(self));
	alle_haltestellen.append(self);
	search_state_mark(self);
}

namespace {

/// The packets of a list with an amount, as a load gives them to finish_rd(): turned round when `turned` and, when
/// `merged`, each merged into the first equal one before it. Files of later editions hold them so (turned back):
/// the running game may keep equal packets apart, which a load merges, and the loaded game would not save to the
/// same bytes.
std::vector<ware_t> as_loading_merges(const vector_tpl<ware_t> *list, bool merged, bool turned)
{
	std::vector<ware_t> packets;
	if (!list) {
		return packets;
	}
	for (const ware_t &w : *list) {
		if (w.get_amount() > 0) {
			packets.push_back(w);
		}
	}
	if (turned) {
		std::reverse(packets.begin(), packets.end());
	}
	for (size_t i = 0; merged && i < packets.size(); i++) {
		ware_t &a = packets[i];
		for (size_t j = i + 1; a.get_amount() > 0 && j < packets.size(); j++) {
			ware_t &b = packets[j];
			if (b.get_amount() > 0 && a.same_destination(b)) {
				b.set_amount(a.add_goods(b.get_amount()));
			}
		}
	}
	std::erase_if(packets, [](const ware_t &w) { return w.get_amount() == 0; });
	return packets;
}

} // namespace

void haltestelle_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "haltestelle_t");
	const uint32 v = file->get_version_number();

	if (v >= 110006) {
		uint16 id = self.get_id();
		file->rdwr_short(id);
		if (file->is_loading()) {
			// A damaged file must not end the program: the station takes a free handle and the load fails.
			halthandle_t probe;
			probe.set_id(id);
			if (id == 0 || probe.is_bound()) {
				file->report_corrupt("haltestelle_t::rdwr()", "station handle %u is invalid or taken", id);
				self = halthandle_t(this);
			}
			else {
				self = halthandle_t(this, id);
			}
		}
	}
	else if (file->is_loading()) {
		self = halthandle_t(this);
	}

	if (v < 99008) {
		koord old_pos = init_pos;
		old_pos.rdwr(file);
	}
	sint32 owner_n = owner ? owner->get_player_nr() : -1;
	file->rdwr_long(owner_n);
	if (file->is_loading()) {
		owner = welt() ? welt()->get_player(uint8(owner_n & 15)) : nullptr;
	}
	if (v < 88006) {
		bool ignored = false;
		file->rdwr_bool(ignored);
		file->rdwr_bool(ignored);
		file->rdwr_bool(ignored);
	}

	if (file->is_saving()) {
		for (const tile_t &t : tiles) {
			koord3d pos = t.grund->get_pos();
			pos.rdwr(file);
		}
		koord3d end = koord3d::invalid;
		end.rdwr(file);
	}
	else {
		while (!file->has_error()) {
			koord3d pos;
			pos.rdwr(file);
			if (pos == koord3d::invalid) {
				break;
			}
			grund_t *gr = welt() ? welt()->lookup(pos) : nullptr;
			if (!gr) {
				dbg->error("haltestelle_t::rdwr()", "invalid position %s", pos.get_str());
				gr = welt() ? welt()->lookup_surface(pos.get_2d()) : nullptr;
				if (!gr) {
					continue;
				}
				dbg->error("haltestelle_t::rdwr()", "setting to %s", gr->get_pos().get_str());
			}
			if (gr->get_halt().is_bound()) {
				dbg->warning("haltestelle_t::rdwr()", "bound to ground twice at (%i,%i)!", pos.x, pos.y);
			}
			const auto *gb = static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
			if (gb && gb->get_tile() && gb->get_tile()->building) {
				add_grund(gr, false);
			}
			else {
				dbg->warning(
				    "haltestelle_t::rdwr()", "will no longer add ground without building at %s!", pos.get_str());
			}
		}
		init_pos = tiles.empty() ? koord::invalid : tiles.front().grund->get_pos().get_2d();
	}

	// A load that keeps the routes takes the lists as they are: new goods fill the places of packets that were
	// taken, and the convoys load in the lists' order, so that a load which closed the gaps and merged equal
	// packets would load other goods.
	const bool as_running = file->get_edition_number() >= 30 && file_keeps_routes;
	goods_as_running = file->is_loading() && as_running;
	if (file->is_saving()) {
		for (uint32 c = 0; c < cargo.get_count(); c++) {
			const vector_tpl<ware_t> *list = cargo[c];
			// A load that routes the goods again turns the lists round; one that keeps the routes does not.
			const bool turned = !file_keeps_routes;
			std::vector<ware_t> packets = as_running && list ? std::vector<ware_t>(list->begin(), list->end())
			                                                 : as_loading_merges(list, file->get_edition_number() >= 25, turned);
			if (turned) {
				std::reverse(packets.begin(), packets.end());
			}
			// An empty list is a group of no packets; its name says its category, which no packet can.
			const bool empty_group = packets.empty() && list && file->get_edition_number() >= 32;
			if (packets.empty() && !empty_group) {
				continue;
			}
			char name[16] = "y";
			if (empty_group) {
				snprintf(name, sizeof(name), "y%u", unsigned(c));
			}
			const char *group = name;
			file->rdwr_str(group);
			uint32 count = uint32(packets.size());
			if (v >= 112003) {
				file->rdwr_long(count);
			}
			else {
				uint16 small = uint16(count);
				file->rdwr_short(small);
			}
			for (ware_t &packet : packets) {
				packet.rdwr(file);
			}
		}
		const char *end = "";
		file->rdwr_str(end);
	}
	else {
		char group[256];
		for (;;) {
			group[0] = 0;
			file->rdwr_str(group, sizeof(group));
			if (group[0] == 0 || file->has_error()) {
				break;
			}
			uint32 count = 0;
			if (v >= 112003) {
				file->rdwr_long(count);
			}
			else {
				uint16 small = 0;
				file->rdwr_short(small);
				count = small;
			}
			if (count == 0 && file->get_edition_number() >= 32) {
				// An empty list of the saved game, named "y" and its category's number.
				char *end = nullptr;
				const unsigned long c = std::strtoul(group + 1, &end, 10);
				if (group[1] >= '0' && group[1] <= '9' && *end == 0 && c < cargo.get_count() && !cargo[c]) {
					cargo[c] = new vector_tpl<ware_t>(4);
				}
				continue;
			}
			// The routing pass after loading turns every list round once; stored the other way round, the packets
			// come out of it in the saved order, and the loaded game saves to the same bytes. A file that keeps its
			// routes has no such pass.
			std::vector<ware_t> kept;
			// A damaged count ends with the stream instead of running on.
			for (uint32 i = 0; i < count && !file->has_error(); i++) {
				ware_t w(file);
				// The table has a place for every 8-bit index.
				const bool known = ware_t::index_to_desc[w.get_index()] != nullptr;
				const bool on_map = welt() && welt()->is_within_limits(w.zielpos);
				if (known && w.get_amount() > 0 && on_map) {
					kept.push_back(w);
					fabrik_t::update_transit(w, true);
				}
				else if (known && w.get_amount() == 0 && as_running) {
					kept.push_back(w);
				}
				else if (w.get_amount() > 0) {
					if (known) {
						dbg->error("haltestelle_t::rdwr()", "%i of %s to %s ignored!", w.get_amount(), w.get_name(),
						    w.zielpos.get_str());
					}
					else {
						dbg->error("haltestelle_t::rdwr()", "%i of unknown to %s ignored!", w.get_amount(),
						    w.zielpos.get_str());
					}
				}
			}
			if (!file_keeps_routes) {
				std::reverse(kept.begin(), kept.end());
			}
			for (const ware_t &w : kept) {
				if (!as_running) {
					add_ware_to_halt(w);
				}
				else if (w.get_catg() < cargo.get_count()) {
					// Each packet at its place, an empty one too.
					if (!cargo[w.get_catg()]) {
						cargo[w.get_catg()] = new vector_tpl<ware_t>(4);
					}
					cargo[w.get_catg()]->append(w);
				}
			}
		}
	}

	if (v < 99013) {
		uint16 count = 0;
		file->rdwr_short(count);
		char name[256];
		for (uint16 i = 0; i < count && !file->has_error(); i++) {
			koord k;
			k.rdwr(file);
			file->rdwr_str(name, sizeof(name));
		}
	}

	const int kinds = v >= 111001 ? MAX_HALT_COST : MAX_HALT_COST - 1;
	// Counts of units and convoys; far below this, so that sums of them and of merged stops cannot overflow.
	constexpr sint64 MAX_STATISTIC = sint64(1) << 48;
	for (int k = 0; k < kinds; k++) {
		for (int m = MAX_MONTHS - 1; m >= 0; m--) {
			file->rdwr_longlong(financial_history[m][k]);
			if (file->is_loading() && (financial_history[m][k] < 0 || financial_history[m][k] > MAX_STATISTIC)) {
				file->report_corrupt("haltestelle_t::rdwr()", "statistic %lld of kind %d", (long long)financial_history[m][k], k);
				financial_history[m][k] = 0;
			}
		}
	}
	if (file->is_loading() && kinds < MAX_HALT_COST) {
		for (int m = 0; m < MAX_MONTHS; m++) {
			financial_history[m][HALT_STAT_WALKED] = 0;
		}
	}

	if (file->get_edition_number() >= 24) {
		for (vector_tpl<departure_slot_t> &list : departure_slots) {
			uint32 count = list.get_count();
			file->rdwr_long(count);
			if (file->is_loading()) {
				list.clear();
			}
			for (uint32 i = 0; i < count && !file->has_error(); i++) {
				departure_slot_t slot = file->is_saving() ? list[i] : departure_slot_t();
				file->rdwr_long(slot.arrival_time);
				file->rdwr_long(slot.departure_time);
				file->rdwr_long(slot.latest_departure);
				rdwr_convoy_handle(file, slot.convoy);
				if (file->is_loading()) {
					list.append(slot);
				}
			}
		}
	}
}

void haltestelle_t::finish_rd()
{
	verbinde_fabriken();
	for (vector_tpl<ware_t> *list : cargo) {
		if (!list) {
			continue;
		}
		for (ware_t &w : *list) {
			w.finish_rd(welt());
		}
		for (uint32 i = 0; !goods_as_running && i < list->get_count(); i++) {
			ware_t &a = (*list)[i];
			for (uint32 j = i + 1; a.get_amount() > 0 && j < list->get_count(); j++) {
				ware_t &b = (*list)[j];
				if (b.get_amount() > 0 && a.same_destination(b)) {
					// What does not fit into one packet stays with the later one.
					b.set_amount(a.add_goods(b.get_amount()));
				}
			}
		}
	}
	goods_as_running = false;
	recalc_station_type();
	if (!tiles.empty() && !tiles.front().grund->get_text()) {
		grund_t *surface = welt() ? welt()->lookup_surface(get_basis_pos()) : nullptr;
		if (surface && surface != tiles.front().grund && surface->get_text()) {
			const std::string name = surface->get_text();
			surface->set_text(nullptr);
			set_name(name.c_str());
		}
		else {
			set_name("Unknown");
		}
	}
	else if (!tiles.empty() && !tiles.front().grund->suche_obj(obj_t::label)) {
		// A new station must not be given the name of a loaded one.
		all_names.set(tiles.front().grund->get_text(), self);
	}
	recalc_status();
	reconnect_counter = welt() ? uint8(welt()->get_schedule_counter() - 1) : 0;
}

bool haltestelle_t::rdwr_loading_queues(loadsave_t *file, const std::vector<halthandle_t> &loaded)
{
	xml_tag_t tag(file, "loading_queues");
	const char *who = "haltestelle_t::rdwr_loading_queues()";
	if (file->is_saving()) {
		std::vector<std::pair<uint32, std::vector<uint16>>> queues;
		uint32 place = 0;
		for (const halthandle_t &halt : alle_haltestellen) {
			std::vector<uint16> ids;
			for (const convoihandle_t &cnv : halt->loading_queue) {
				if (cnv.is_bound()) {
					ids.push_back(cnv.get_id());
				}
			}
			if (!ids.empty()) {
				queues.emplace_back(place, std::move(ids));
			}
			place++;
		}
		uint32 count = uint32(queues.size());
		file->rdwr(count);
		for (auto &[at, ids] : queues) {
			uint16 n = uint16(ids.size());
			file->rdwr(at, n);
			for (uint16 &id : ids) {
				file->rdwr(id);
			}
		}
		return true;
	}
	uint32 count = 0;
	file->rdwr(count);
	if (count > loaded.size()) {
		file->report_corrupt(who, "loading queues of %u stations", count);
		return false;
	}
	std::vector<std::pair<halthandle_t, std::vector<convoihandle_t>>> queues;
	for (uint32 i = 0; i < count && !file->has_error(); i++) {
		uint32 at = 0;
		uint16 n = 0;
		file->rdwr(at, n);
		if (at >= loaded.size() || !loaded[at].is_bound()) {
			file->report_corrupt(who, "loading queue of station %u", at);
			return false;
		}
		std::vector<convoihandle_t> convoys;
		for (uint16 k = 0; k < n && !file->has_error(); k++) {
			uint16 id = 0;
			file->rdwr(id);
			convoihandle_t cnv;
			cnv.set_id(id);
			if (id == 0 || !cnv.is_bound()) {
				file->report_corrupt(who, "convoy %u in a loading queue", id);
				return false;
			}
			convoys.push_back(cnv);
		}
		queues.emplace_back(loaded[at], std::move(convoys));
	}
	if (file->has_error()) {
		return false;
	}
	for (auto &[halt, convoys] : queues) {
		for (const convoihandle_t &cnv : convoys) {
			halt->loading_queue.append_unique(cnv);
		}
	}
	return true;
}

namespace {

/// Every handle a table can hold; a bound on what a damaged count can make us read.
constexpr uint32 max_stale_entries = 65535;

/// One of the lists of stale_freight_t: its count, then its handles in their order.
template <class H>
bool rdwr_stale_list(
    loadsave_t *file, const vector_tpl<H> &saved, vector_tpl<H> &read, void (*rdwr_handle)(loadsave_t *, H &))
{
	uint32 count = file->is_saving() ? saved.get_count() : 0;
	file->rdwr(count);
	if (count > max_stale_entries) {
		file->report_corrupt("haltestelle_t::rdwr_stale_freight()", "%u convoys or lines to check", count);
		return false;
	}
	for (uint32 i = 0; i < count && !file->has_error(); i++) {
		H handle = file->is_saving() ? saved[i] : H();
		rdwr_handle(file, handle);
		if (file->is_loading()) {
			read.append(handle);
		}
	}
	return !file->has_error();
}

/// The handles read that name a convoy or line.
template <class H>
vector_tpl<H> existing(const vector_tpl<H> &read)
{
	vector_tpl<H> found;
	for (const H &handle : read) {
		if (handle.is_bound()) {
			found.append_unique(handle);
		}
	}
	return found;
}

} // namespace

bool haltestelle_t::rdwr_stale_freight(loadsave_t *file, stale_freight_t &read)
{
	xml_tag_t tag(file, "stale_freight");
	return rdwr_stale_list(file, stale_convois, read.convoys, &rdwr_convoy_handle) &&
	    rdwr_stale_list(file, stale_lines, read.lines, &velline_t::rdwr_linehandle_t);
}

void haltestelle_t::restore_stale_freight(const stale_freight_t &read)
{
	stale_convois = existing(read.convoys);
	stale_lines = existing(read.lines);
}

void haltestelle_t::start_load_game()
{
	end_load_game();
	file_keeps_routes = false;
	stale_convois.clear();
	stale_lines.clear();
	all_koords = new inthashtable_tpl<uint32, halthandle_t>();
}

void haltestelle_t::end_load_game()
{
	file_keeps_routes = false;
	delete all_koords;
	all_koords = nullptr;
}

halthandle_t haltestelle_t::get_halt_koord_index(koord pos)
{
	assert(all_koords);
	if (!welt() || !welt()->is_within_limits(pos)) {
		return halthandle_t();
	}
	const uint32 key = uint32(pos.x) * uint32(welt()->get_size().y) + uint32(pos.y);
	if (const halthandle_t *found = all_koords->access(key)) {
		return *found;
	}
	const halthandle_t placeholder = create(pos, nullptr);
	all_koords->set(key, placeholder);
	return placeholder;
}
