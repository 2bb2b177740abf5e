// Reading and writing a ground's object list.
#include "dataobj/objlist.h"

#include <algorithm>
#include <span>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/objlist_internal.h"
#include "obj/baum.h"
#include "obj/bruecke.h"
#include "obj/crossing.h"
#include "obj/gebaeude.h"
#include "obj/groundobj.h"
#include "obj/label.h"
#include "obj/roadsign.h"
#include "obj/signal.h"
#include "obj/transformer.h"
#include "obj/tunnel.h"
#include "obj/wayobj.h"
#include "obj/wolke.h"
#include "obj/zeiger.h"
#include "veldebug.h"
#include "veldepot.h"
#include "vehicle/movingobj.h"
#include "vehicle/velpeople.h"
#include "vehicle/velroadtraffic.h"

namespace {

bool saved_with_ground(const obj_t *o, uint32 version)
{
	switch (o->get_typ()) {
		case obj_t::weg:
		case obj_t::wolke:
		case obj_t::async_wolke:
		case obj_t::raucher:
		case obj_t::field:
		// Ground markers reserve a place only while the game runs; no loader reads them back.
		case obj_t::zeiger:
			return false;
		case obj_t::baum:
			return !(env_t::server && version > 110000);
		case obj_t::gebaeude:
		{
			const auto *building = dynamic_cast<const gebaeude_t *>(o);
			return !building || !building->get_fabrik();
		}
		default:
			return !is_convoy_vehicle(o->get_typ());
	}
}

/// A depot without a building tile cannot stand on the map.
obj_t *loaded_depot(depot_t *depot)
{
	if (!depot->get_tile()) {
		depot->set_flag(obj_t::not_on_map);
		delete depot;
		return nullptr;
	}
	return depot;
}

/// A rail depot's record also stood for monorail and tram depots, told apart by their building's way type.
obj_t *loaded_rail_depot(loadsave_t *file)
{
	auto *rail = new bahndepot_t(file);
	const building_tile_desc_t *tile = rail->get_tile();
	const uint32 way = tile ? tile->building->extra_data : uint32(track_wt);
	if (way != uint32(monorail_wt) && way != uint32(tram_wt)) {
		return loaded_depot(rail);
	}
	depot_t *depot = way == uint32(monorail_wt) ? static_cast<depot_t *>(new monoraildepot_t(rail))
	                                              : static_cast<depot_t *>(new tramdepot_t(rail));
	rail->set_flag(obj_t::not_on_map);
	delete rail;
	return depot;
}

/// The object, or null after deleting it when it has no descriptor.
template <class kind_t>
obj_t *with_desc(kind_t *o)
{
	if (!o->get_desc()) {
		o->set_flag(obj_t::not_on_map);
		delete o;
		return nullptr;
	}
	return o;
}

/// The type that a saved id stands for: older games saved some types under other numbers.
sint16 current_type(sint16 id)
{
	switch (id) {
		case 41: return obj_t::private_car;
		case 42: return obj_t::pedestrian;
		case 97: return obj_t::roadsign;
		case 98: return obj_t::pillar;
		case 99: return obj_t::airdepot;
		case 100: return obj_t::monoraildepot;
		case 101: return obj_t::tramdepot;
		default: return id;
	}
}

/// The object that a saved type stands for, reading its record; null for a record that is dropped.
obj_t *read_obj(loadsave_t *file, sint16 type)
{
	switch (type) {
		case obj_t::zeiger: {
			// A marker belongs to the running game's cursor, which no list may own: it is read and dropped.
			auto *marker = new zeiger_t(file);
			marker->set_flag(obj_t::not_on_map);
			delete marker;
			return nullptr;
		}
		case obj_t::crossing: return new crossing_t(file);
		case obj_t::leitung: return new leitung_t(file);
		case obj_t::wayobj: return with_desc(new wayobj_t(file));
		case obj_t::roadsign: return with_desc(new roadsign_t(file));
		case obj_t::signal: return new signal_t(file);
		case obj_t::tunnel: return new tunnel_t(file);
		case obj_t::bruecke: return new bruecke_t(file);
		case obj_t::pillar: {
			auto *p = new pillar_t(file);
			if (!p->get_desc() || p->get_desc()->pillars == 0) {
				p->set_flag(obj_t::not_on_map);
				delete p;
				return nullptr;
			}
			return p;
		}
		case obj_t::pumpe: return new pumpe_t(file);
		case obj_t::senke: return new senke_t(file);
		case obj_t::baum:
			return new baum_t(file);
		case obj_t::gebaeude: {
			auto *building = new gebaeude_t(file);
			if (!building->get_tile()) {
				building->set_flag(obj_t::not_on_map);
				delete building;
				return nullptr;
			}
			return building;
		}
		case obj_t::bahndepot: return loaded_rail_depot(file);
		case obj_t::strassendepot: return loaded_depot(new strassendepot_t(file));
		case obj_t::schiffdepot: return loaded_depot(new schiffdepot_t(file));
		case obj_t::airdepot: return loaded_depot(new airdepot_t(file));
		case obj_t::monoraildepot: return loaded_depot(new monoraildepot_t(file));
		case obj_t::tramdepot: return loaded_depot(new tramdepot_t(file));
		case obj_t::maglevdepot: return loaded_depot(new maglevdepot_t(file));
		case obj_t::narrowgaugedepot: return loaded_depot(new narrowgaugedepot_t(file));
		case obj_t::groundobj: {
			auto *scenery = new groundobj_t(file);
			if (!scenery->get_desc()) {
				scenery->set_flag(obj_t::not_on_map);
				discard_loaded(file, scenery);
				return nullptr;
			}
			return scenery;
		}
		case obj_t::movingobj: {
			auto *mover = new movingobj_t(file);
			if (!mover->get_desc()) {
				mover->set_flag(obj_t::not_on_map);
				delete mover;
				return nullptr;
			}
			return mover;
		}
		case obj_t::private_car: {
			auto *car = new private_car_t(file);
			if (!car->get_desc()) {
				car->set_flag(obj_t::not_on_map);
				car->set_time_to_life(0);
				delete car;
				return nullptr;
			}
			return car;
		}
		case obj_t::pedestrian: {
			auto *walker = new pedestrian_t(file);
			if (!walker->get_desc()) {
				walker->set_flag(obj_t::not_on_map);
				walker->set_time_to_life(0);
				delete walker;
				return nullptr;
			}
			return walker;
		}
		case obj_t::label:
			return new label_t(file);
		case obj_t::wolke:
			delete new wolke_t(file);
			return nullptr;
		case obj_t::async_wolke:
			delete new async_wolke_t(file);
			return nullptr;
		case obj_t::raucher:
			delete new raucher_t(file);
			return nullptr;
		case obj_t::old_fundament: {
			dummy_obj_t dummy;
			dummy.rdwr(file);
			return nullptr;
		}
		default:
			// The stream reads nothing more after the error, so the load stops cleanly.
			file->report_corrupt("objlist_t::rdwr()", "During loading: Unknown object type '%d'", type);
			return nullptr;
	}
}

} // namespace

void discard_loaded(loadsave_t *file, obj_t *obj)
{
	if (scenery_reading_t *apart = file->get_scenery_reading()) {
		apart->discarded.push_back(obj);
	}
	else {
		delete obj;
	}
}

void objlist_t::rdwr(loadsave_t *file, const koord3d &current_pos)
{
	if (file->is_saving()) {
		// On the stack: the writer visits every ground of the map.
		obj_t *saved[256];
		uint8 saved_count = 0;
		const uint32 version = file->get_version_number();
		for (uint8 i = 0; i < top; i++) {
			if (obj_t *o = bei(i); saved_with_ground(o, version)) {
				saved[saved_count++] = o;
			}
		}
		if (version >= 110001) {
			file->rdwr_byte(saved_count);
		}
		else {
			sint32 count = static_cast<sint32>(saved_count) - 1;
			file->rdwr_long(count);
		}
		for (obj_t *o : std::span(saved, saved_count)) {
			const koord3d at = o->get_pos();
			if (at == current_pos) {
				file->wr_obj_id(o->get_typ());
				o->rdwr(file);
			}
			else if (at.get_2d() == current_pos.get_2d()) {
				dbg->warning("objlist_t::rdwr()", "position error: z pos corrected on %i,%i from %i to %i", at.x,
				    at.y, at.z, current_pos.z);
				o->set_pos(current_pos);
				o->set_flag(obj_t::dirty);
				file->wr_obj_id(o->get_typ());
				o->rdwr(file);
			}
			else {
				dbg->error("objlist_t::rdwr()",
				    "unresolvable position error: %i,%i instead %i,%i (object type %i will be not saved!)", at.x,
				    at.y, current_pos.x, current_pos.y, o->get_typ());
				file->wr_obj_id(-1);
			}
		}
		return;
	}
	sint32 count;
	if (file->get_version_number() >= 110001) {
		uint8 small_count = 0;
		file->rdwr_byte(small_count);
		count = small_count;
	}
	else {
		sint32 stored = 0;
		file->rdwr_long(stored);
		count = static_cast<sint32>(std::min<sint64>(sint64(stored) + 1, INT32_MAX));
		if (stored >= 255) {
			dbg->error("objlist_t::rdwr()", "Too many objects (%i) at (%i,%i), some vehicle may not appear immediately.",
			    stored, current_pos.x, current_pos.y);
		}
	}
	scenery_reading_t *const apart = file->get_scenery_reading();
	// All places at once, instead of growing the array with each object.
	if (const sint32 wanted = top + count; wanted > 1 && wanted > capacity) {
		set_capacity(static_cast<uint16>(std::min<sint32>(wanted, MAX_OBJECTS)));
	}
	for (sint32 i = 0; i < count && !file->has_error(); i++) {
		const sint16 id = file->rd_obj_id();
		if (id == -1) {
			continue;
		}
		if (id == obj_t::baum) {
			// Most objects of a map are trees: the same steps as below, without asking the object for its type.
			auto *tree = new baum_t(file);
			if (tree->get_pos() == koord3d::invalid) {
				tree->set_pos(current_pos);
				tree->set_flag(obj_t::dirty);
			}
			const bool here = tree->get_pos() == current_pos;
			bool placed;
			if (here && apart && !tree->has_kind()) {
				// A new kind is a random draw, which has to come in the file's order.
				placed = add(tree, true);
				if (placed) {
					apart->missing_kind.push_back(tree);
				}
			}
			else {
				placed = here && tree->replace_missing_kind() && add(tree, true);
			}
			if (!placed) {
				if (!here) {
					const koord3d at = tree->get_pos();
					dbg->warning("objlist_t::rdwr()", "position error: %i,%i,%i instead %i,%i,%i (object will be ignored)",
					    at.x, at.y, at.z, current_pos.x, current_pos.y, current_pos.z);
				}
				tree->set_flag(obj_t::not_on_map);
				discard_loaded(file, tree);
			}
			continue;
		}
		if (apart && id != obj_t::groundobj) {
			file->report_corrupt("objlist_t::rdwr()", "object type %d among the squares noted as scenery", id);
			return;
		}
		const sint16 type = current_type(id);
		obj_t *o = read_obj(file, type);
		if (!o) {
			continue;
		}
		// A rail depot's record may hold a monorail or tram depot.
		if (o->get_typ() != type && type != obj_t::bahndepot) {
			dbg->warning("objlist_t::rdwr()", "typ error : %i instead %i on %i,%i, object ignored!", o->get_typ(), type,
			    o->get_pos().x, o->get_pos().y);
			o->set_flag(obj_t::not_on_map);
			discard_loaded(file, o);
			continue;
		}
		if (o->get_pos() == koord3d::invalid) {
			o->set_pos(current_pos);
			o->set_flag(obj_t::dirty);
		}
		if (o->get_typ() == obj_t::baum && o->get_pos() == current_pos &&
		    !static_cast<baum_t *>(o)->replace_missing_kind()) {
			o->set_flag(obj_t::not_on_map);
			discard_loaded(file, o);
			continue;
		}
		if (o->get_pos() != current_pos || !add(o, true)) {
			if (o->get_pos() != current_pos) {
				const koord3d at = o->get_pos();
				dbg->warning("objlist_t::rdwr()", "position error: %i,%i,%i instead %i,%i,%i (object will be ignored)",
				    at.x, at.y, at.z, current_pos.x, current_pos.y, current_pos.z);
			}
			o->set_flag(obj_t::not_on_map);
			discard_loaded(file, o);
		}
	}
}
