// Temporary bodies of what the stations and depots call on convoys, vehicles, factories and pedestrians, until
// those classes bring their own. Nothing here is game logic of its own: it keeps the minimum that the callers
// can see.
#include <map>
#include <memory>
#include <vector>

#include "bauer/vehicle_builder.h"
#include "dataobj/loadsave.h"
#include "dataobj/route.h"
#include "dataobj/schedule.h"
#include "descriptor/vehicle_desc.h"
#include "player/velplayer.h"
#include "vehicle/velpeople.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "velfab.h"
#include "velhalt.h"
#include "velworld.h"

namespace {

// What the convoy members below keep per convoy, found by its address. The schedule is owned
// through its pointer, but the vehicles are raw pointers that stations_stub_forget() deletes, so a
// vehicle must leave the list before its caller frees it.
struct convoy_stub_t {
	int state = convoi_t::INITIAL;
	std::unique_ptr<schedule_t> schedule;
	minivec_tpl<uint8> catg;
	std::vector<vehicle_t *> vehicles;
	route_t route;
	koord3d home_depot = koord3d::invalid;
};

std::map<const convoi_t *, convoy_stub_t> &convoy_stubs()
{
	static std::map<const convoi_t *, convoy_stub_t> stubs;
	return stubs;
}

// Makes a default entry for a convoy not seen before, so even const getters can add to the table.
// References into a std::map survive later insertions, so callers may hold the result until the
// entry is erased.
convoy_stub_t &stub(const convoi_t *cnv)
{
	return convoy_stubs()[cnv];
}

// Rebuilt from nothing after a change of vehicles, as another vehicle may still carry the category
// of a removed one. Two vehicles of one category leave one entry.
void recalc_catg(convoy_stub_t &s)
{
	s.catg.clear();
	for (const vehicle_t *v : s.vehicles) {
		const vehicle_desc_t *d = v->get_desc();
		if (d && d->get_capacity() > 0 && d->get_freight_type()) {
			s.catg.append_unique(d->get_freight_type()->get_catg_index());
		}
	}
}

} // namespace

// Deletes the vehicles still in the convoy and drops its entry; otherwise a later convoy at the
// same address would inherit the old state.
void stations_stub_forget(const convoi_t *cnv)
{
	// With find() an unknown convoy gets no entry, which stub() would create.
	const auto found = convoy_stubs().find(cnv);
	if (found != convoy_stubs().end()) {
		for (vehicle_t *v : found->second.vehicles) {
			delete v;
		}
		convoy_stubs().erase(found);
	}
}

int convoi_t::get_state() const
{
	return stub(this).state;
}

void convoi_t::set_state(int new_state)
{
	stub(this).state = new_state;
}

schedule_t *convoi_t::get_schedule() const
{
	return stub(this).schedule.get();
}

// Takes ownership of the schedule and renews the registrations at the halts. Null leaves the
// convoy registered at none.
void convoi_t::set_schedule(schedule_t *schedule)
{
	convoy_stub_t &s = stub(this);
	// Resetting a unique_ptr to the pointer it already holds would delete the schedule in use.
	// Passing the current schedule therefore changes nothing, registrations included.
	if (s.schedule.get() == schedule) {
		return;
	}
	s.schedule.reset(schedule);
	// The old schedule is already freed and can't tell which halts it named, so all halts are
	// asked to drop the convoy.
	for (const halthandle_t &h : haltestelle_t::alle_haltestellen) {
		h->unregister_convoy(self);
	}
	for (const schedule_entry_t &e : schedule ? schedule->get_entries() : minivec_tpl<schedule_entry_t>()) {
		const halthandle_t h = haltestelle_t::get_halt(e.pos, owner);
		if (h.is_bound()) {
			h->register_convoy(self);
		}
	}
	if (karte_t::world) {
		karte_t::world->set_schedule_counter();
	}
}

const minivec_tpl<uint8> &convoi_t::get_goods_catg_index() const
{
	return stub(this).catg;
}

void convoi_t::hat_gehalten(halthandle_t) {}

void convoi_t::check_freight()
{
	for (vehicle_t *v : stub(this).vehicles) {
		v->remove_stale_cargo();
	}
}

bool convoi_t::has_same_line(convoihandle_t) const
{
	return false;
}

bool convoi_t::is_overtaking() const
{
	return false;
}

bool convoi_t::add_vehikel(vehicle_t *v, bool infront)
{
	convoy_stub_t &s = stub(this);
	// get_vehicle_count() returns a uint8, which a 256th vehicle would turn to 0. A refused
	// vehicle stays with the caller.
	if (s.vehicles.size() >= 255) {
		return false;
	}
	s.vehicles.insert(infront ? s.vehicles.begin() : s.vehicles.end(), v);
	v->set_convoi(this);
	recalc_catg(s);
	return true;
}

// Hands the vehicle over to the caller, who must free it, and moves those behind it up by one
// index. Null for an index past the end.
vehicle_t *convoi_t::remove_vehikel_bei(uint16 i)
{
	convoy_stub_t &s = stub(this);
	if (i >= s.vehicles.size()) {
		return nullptr;
	}
	vehicle_t *v = s.vehicles[i];
	s.vehicles.erase(s.vehicles.begin() + i);
	v->set_convoi(nullptr);
	recalc_catg(s);
	return v;
}

vehicle_t *convoi_t::get_vehikel(uint16 i) const
{
	const convoy_stub_t &s = stub(this);
	return i < s.vehicles.size() ? s.vehicles[i] : nullptr;
}

uint8 convoi_t::get_vehicle_count() const
{
	return uint8(stub(this).vehicles.size());
}

bool convoi_t::pruefe_alle()
{
	return true;
}

sint32 convoi_t::get_sum_power() const
{
	sint32 sum = 0;
	for (const vehicle_t *v : stub(this).vehicles) {
		sum += v->get_desc() ? sint32(v->get_desc()->power) : 0;
	}
	return sum;
}

// Multiplies before dividing to lose less: a top speed of 55 gives 55 * 128 / 10 = 704. A vehicle
// without a descriptor counts as 0, and a convoy without vehicles yields INT32_MAX.
sint32 convoi_t::get_min_top_speed() const
{
	sint32 speed = INT32_MAX;
	for (const vehicle_t *v : stub(this).vehicles) {
		speed = std::min(speed, v->get_desc() ? v->get_desc()->get_topspeed() * 128 / 10 : 0);
	}
	return speed;
}

route_t *convoi_t::get_route()
{
	return &stub(this).route;
}

void convoi_t::set_home_depot(koord3d pos)
{
	stub(this).home_depot = pos;
}

koord3d convoi_t::get_home_depot() const
{
	return stub(this).home_depot;
}

void convoi_t::set_name(const char *new_name, bool with_new_id)
{
	if (!with_new_id) {
		name = new_name;
		return;
	}
	// Id 12 and "Bus" give "(12) Bus", cut off at 159 characters.
	char buf[160];
	snprintf(buf, sizeof(buf), "(%u) %s", unsigned(self.get_id()), new_name);
	name = buf;
}

void convoi_t::start()
{
	stub(this).state = 2;
}

void convoi_t::self_destruct()
{
	destroy();
}

// Vehicles

vehicle_t::vehicle_t(koord3d pos, const vehicle_desc_t *desc, player_t *owner) : desc(desc)
{
	set_pos(pos);
	set_owner(owner);
	purchase_month = karte_t::world ? karte_t::world->get_current_month() : 0;
}

vehicle_t::vehicle_t(loadsave_t *file, bool is_leading, bool is_last) : leading(is_leading), last(is_last)
{
	rdwr_from_convoi(file);
}

// A vehicle without a descriptor comes out as road_vehicle, since get_waytype() then answers
// road_wt.
obj_t::typ vehicle_t::get_typ() const
{
	switch (get_waytype()) {
	case track_wt:
		return rail_vehicle;
	case water_wt:
		return water_vehicle;
	case air_wt:
		return air_vehicle;
	case monorail_wt:
		return monorail_vehicle;
	case maglev_wt:
		return maglev_vehicle;
	case narrowgauge_wt:
		return narrowgauge_vehicle;
	default:
		return road_vehicle;
	}
}

waytype_t vehicle_t::get_waytype() const
{
	return desc ? desc->get_waytype() : road_wt;
}

image_id vehicle_t::get_image() const
{
	return IMG_EMPTY;
}

const vehicle_desc_t *vehicle_t::get_desc() const
{
	return desc;
}

convoi_t *vehicle_t::get_convoi() const
{
	return cnv;
}

void vehicle_t::set_convoi(convoi_t *c)
{
	cnv = c;
}

void vehicle_t::set_leading(bool on)
{
	leading = on;
}

void vehicle_t::set_last(bool on)
{
	last = on;
}

sint32 vehicle_t::get_purchase_time() const
{
	return purchase_month;
}

sint64 vehicle_t::calc_sale_value() const
{
	return desc ? desc->get_price() : 0;
}

void vehicle_t::discard_cargo() {}

void vehicle_t::remove_stale_cargo() {}

// Makes no search: the route is just start and target, or a single position when they are equal.
bool vehicle_t::calc_route(koord3d start, koord3d target, sint32, route_t *route)
{
	route->clear();
	route->append(start);
	if (target != start) {
		route->append(target);
	}
	return true;
}

void vehicle_t::rdwr_from_convoi(loadsave_t *file)
{
	xml_tag_t tag(file, "vehikel_t");
	koord3d pos = get_pos();
	pos.rdwr(file);
	set_pos(pos);
	// The descriptor goes into the file as its name and is looked up again on loading. The order
	// of the fields is the file format.
	std::string name = desc ? desc->get_name() : "";
	file->rdwr_str(name);
	file->rdwr(purchase_month);
	if (file->is_loading()) {
		desc = vehicle_builder_t::get_info(name.c_str());
	}
}

// Factories

void fabrik_t::link_halt(halthandle_t) {}

void fabrik_t::unlink_halt(halthandle_t) {}

// Both corners are included, so (2,3) to (4,4) covers six tiles. A factory found on several of
// them is listed once.
vector_tpl<fabrik_t *> fabrik_t::sind_da_welche(koord min_pos, koord max_pos)
{
	vector_tpl<fabrik_t *> found;
	for (sint16 y = min_pos.y; y <= max_pos.y; y++) {
		for (sint16 x = min_pos.x; x <= max_pos.x; x++) {
			if (fabrik_t *fab = get_fab(koord(x, y))) {
				found.append_unique(fab);
			}
		}
	}
	return found;
}

void fabrik_t::liefere_an(const goods_desc_t *, sint32) {}

void fabrik_t::update_transit(const ware_t &, bool) {}

// Pedestrians

int pedestrian_t::generate_pedestrians_at(koord3d, int count)
{
	return count;
}
