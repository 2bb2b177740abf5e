// Ships: the water route search answers, tile entry through level crossings and the canal statistics.
#include "vehicle/velvehicle_water.h"

#include "bauer/goods_manager.h"
#include "bauer/vehicle_builder.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/crossing_logic.h"
#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "descriptor/goods_desc.h"
#include "descriptor/vehicle_desc.h"
#include "obj/crossing.h"
#include "velconvoi.h"
#include "veldebug.h"

namespace {

/// The ship read before in the same convoy, the context for the replacement of a missing descriptor.
const vehicle_desc_t *last_desc = nullptr;

} // namespace

water_vehicle_t::water_vehicle_t(koord3d pos, const vehicle_desc_t *desc, player_t *owner, convoi_t *c)
    : vehicle_t(pos, desc, owner)
{
	cnv = c;
}

water_vehicle_t::water_vehicle_t(loadsave_t *file, bool is_first, bool is_last)
{
	rdwr_from_convoi(file);
	if (!file->is_loading()) {
		return;
	}
	if (is_first) {
		last_desc = nullptr;
	}
	if (desc) {
		last_desc = desc;
		return;
	}
	if (file->has_error()) {
		return;
	}
	const goods_desc_t *goods = cargo.empty() ? goods_manager_t::passengers : cargo.front().get_desc();
	dbg->warning("water_vehicle_t::water_vehicle_t()", "try to find a fitting vehicle for %s.",
	    !cargo.empty() && goods ? goods->get_name() : "passengers");
	desc = vehicle_builder_t::get_best_matching(
	    water_wt, 0, cargo.empty() ? 0 : 30, 100, 40, goods, false, last_desc, is_last);
	if (desc) {
		current_weight = desc->get_weight();
		calc_image();
		last_desc = desc;
	}
}

weg_t *water_vehicle_t::water_way_of(const grund_t *gr)
{
	if (!gr) {
		return nullptr;
	}
	weg_t *w = gr->get_weg(water_wt);
	return w && w->get_waytype() == water_wt ? w : nullptr;
}

bool water_vehicle_t::check_next_tile(const grund_t *gr) const
{
	if (gr->is_water()) {
		return true;
	}
	const weg_t *w = water_way_of(gr);
	return w && w->get_max_speed() > 0;
}

bool water_vehicle_t::can_enter_tile(const grund_t *gr, sint32 &restart_speed, uint8 second_check_count)
{
	(void)second_check_count;
	restart_speed = -1;
	if (!leading) {
		return true;
	}
	assert(gr);
	if (gr->obj_count() > 251) {
		return false;
	}
	const weg_t *w = water_way_of(gr);
	if (!w || !w->is_crossing()) {
		return true;
	}
	if (auto *cr = static_cast<crossing_t *>(gr->suche_obj(obj_t::crossing))) {
		if (crossing_logic_t *logic = cr->get_logic(); logic && !logic->request_crossing(this)) {
			restart_speed = 0;
			return false;
		}
	}
	return true;
}

void water_vehicle_t::enter_tile(grund_t *gr)
{
	vehicle_t::enter_tile(gr);
	if (weg_t *w = water_way_of(gr)) {
		w->book(total_freight, way_stat_goods);
		if (leading) {
			w->book(1, way_stat_convoys);
		}
	}
}

void water_vehicle_t::calc_friction(const grund_t *gr)
{
	current_friction = gr->get_weg_hang() != slope_t::flat ? 16 : 1;
	if (direction != last_direction) {
		current_friction = sint16(current_friction * 2);
	}
}

schedule_t *water_vehicle_t::generate_new_schedule() const
{
	return new ship_schedule_t();
}
