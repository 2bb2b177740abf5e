// The windows that a convoy opens for the player: its own window, its schedule editor and its depot's window.
#include <algorithm>
#include <array>

#include "bauer/goods_manager.h"
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "descriptor/goods_desc.h"
#include "descriptor/vehicle_desc.h"
#include "freight_list_sorter.h"
#include "gui/convoi_info_t.h"
#include "gui/depot_frame.h"
#include "gui/schedule_gui.h"
#include "gui/velwin.h"
#include "utils/cbuffer_t.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "veldebug.h"
#include "veldepot.h"
#include "velintr.h"
#include "velworld.h"

// A convoy in its depot is shown in the depot's window if the active player owns it; otherwise it
// gets a window of its own. That window is keyed by the convoy id, so a second call raises the
// open one instead of creating another. An empty convoy gets no window of its own.
void convoi_t::open_info_window()
{
	const player_t *active = karte_t::world ? karte_t::world->get_active_player() : nullptr;
	if (in_depot() && active == owner) {
		const grund_t *gr = karte_t::world->lookup(home_depot);
		if (depot_t *depot = gr ? gr->get_depot() : nullptr) {
			depot->show_info();
			// The depot window is looked up by the depot's address, so show_info() has to run
			// first for it to be found.
			if (auto *win = dynamic_cast<depot_frame_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(depot)))) {
				win->activate_convoi(self);
			}
			return;
		}
	}
	if (anz_vehikel == 0) {
		return;
	}
	if (env_t::verbose_debug && !in_depot()) {
		dump();
	}
	const ptrdiff_t magic = magic_convoi_info + self.get_id();
	if (gui_frame_t *open = win_get_magic(magic)) {
		top_win(open);
		return;
	}
	create_win(new convoi_info_t(self), w_info, magic);
}

void vehicle_t::show_info()
{
	if (cnv) {
		cnv->open_info_window();
	}
	else {
		dbg->warning("vehicle_t::show_info()", "cnv is null, can't open convoi window!");
	}
}

void vehicle_t::info(cbuffer_t &buf) const
{
	if (cnv) {
		cnv->info(buf);
	}
}

void convoi_t::set_sortby(uint8 order)
{
	freight_info_order = order;
	// Just marks the list as stale; get_freight_info() applies the new order when it next runs and
	// clears the mark.
	freight_info_resort = true;
}

void convoi_t::get_freight_info(cbuffer_t &buf)
{
	std::array<uint32, 256> capacity{};
	vector_tpl<ware_t> packets;
	for (uint8 i = 0; i < anz_vehikel; i++) {
		const vehicle_t *v = vehicles[i];
		const goods_desc_t *goods = v->get_desc() ? v->get_desc()->get_freight_type() : nullptr;
		if (goods && goods->goods_index != goods_manager_t::INDEX_NONE) {
			capacity[goods->goods_index] += v->get_desc()->get_capacity();
		}
		for (const ware_t &w : v->get_cargo()) {
			if (w.get_amount() == 0) {
				continue;
			}
			// Packets that same_destination() matches are merged across vehicles, so 10 units in
			// one and 5 in another appear as a single packet of 15.
			auto same = std::find_if(
			    packets.begin(), packets.end(), [&](const ware_t &p) { return p.same_destination(w); });
			if (same != packets.end()) {
				same->add_goods(w.get_amount());
			}
			else {
				packets.append(w);
			}
		}
		interrupt_check("convoi_t::get_freight_info()");
	}
	buf.clear();
	// One heading per category, in the order of the category index, with the capacity of all its goods.
	vector_tpl<ware_t> capacities;
	for (uint32 index = 0; index < capacity.size(); index++) {
		const goods_desc_t *goods = ware_t::index_to_desc[index];
		if (index == goods_manager_t::INDEX_NONE || capacity[index] == 0 || !goods) {
			continue;
		}
		// Finds the first heading whose category is not lower: either the one to add to or the
		// place to insert before. With headings for categories 1 and 4, goods of category 3 go in
		// before 4, and further goods of category 3 then add to that heading.
		auto at = std::find_if(capacities.begin(), capacities.end(),
		    [&](const ware_t &c) { return c.get_catg() >= goods->get_catg_index(); });
		if (at != capacities.end() && at->get_catg() == goods->get_catg_index()) {
			at->set_amount(at->get_amount() + capacity[index]);
			continue;
		}
		ware_t heading(goods);
		heading.set_amount(capacity[index]);
		capacities.insert_at(uint32(at - capacities.begin()), heading);
	}
	freight_list_sorter_t::sort_freight(
	    packets, buf, freight_list_sorter_t::sort_mode_t(freight_info_order & 3), &capacities, "loaded");
	freight_info_resort = false;
}

void convoi_t::close_info_window()
{
	destroy_win(magic_convoi_info + self.get_id());
}

void convoi_t::info_window_renamed()
{
	if (auto *win = dynamic_cast<convoi_info_t *>(win_get_magic(magic_convoi_info + self.get_id()))) {
		win->reset_cnv_name();
	}
}

void convoi_t::depot_search_done()
{
	// The flag belongs to the window class, not to one window, and is left alone unless this
	// convoy's window is open.
	if (win_get_magic(magic_convoi_info + self.get_id())) {
		convoi_info_t::route_search_in_progress = false;
	}
}
