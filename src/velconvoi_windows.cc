// The windows that a convoy opens for the player: its own window, its schedule editor and its depot's window.
#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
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
#include "velworld.h"

void convoi_t::open_info_window()
{
	const player_t *active = karte_t::world ? karte_t::world->get_active_player() : nullptr;
	if (in_depot() && active == owner) {
		const grund_t *gr = karte_t::world->lookup(home_depot);
		if (depot_t *depot = gr ? gr->get_depot() : nullptr) {
			depot->show_info();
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
	freight_info_resort = true;
}

void convoi_t::get_freight_info(cbuffer_t &buf)
{
	vector_tpl<ware_t> packets;
	for (uint8 i = 0; i < anz_vehikel; i++) {
		for (const ware_t &w : vehicles[i]->get_cargo()) {
			packets.append(w);
		}
	}
	buf.clear();
	freight_list_sorter_t::sort_freight(
	    packets, buf, freight_list_sorter_t::sort_mode_t(freight_info_order & 3), nullptr, "loaded");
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
	if (win_get_magic(magic_convoi_info + self.get_id())) {
		convoi_info_t::route_search_in_progress = false;
	}
}
