// The order of the objects that every frame steps, kept across a save and a load.
#include <unordered_map>

#include "boden/grund.h"
#include "dataobj/loadsave.h"
#include "veldebug.h"
#include "velobj.h"
#include "velworld.h"

namespace {

/// The kinds of map objects that may step in the frames; others are passed over without a look-up.
bool may_step(obj_t::typ type)
{
	switch (type) {
	case obj_t::signal:
	case obj_t::roadsign:
	case obj_t::senke:
	case obj_t::pedestrian:
	case obj_t::private_car:
	case obj_t::movingobj:
		return true;
	default:
		return false;
	}
}

} // namespace

void karte_t::sync_list_t::reorder(const std::vector<uint32> &places)
{
	vector_tpl<sync_steppable *> ordered;
	ordered.resize(list.get_count());
	std::vector<bool> taken(list.get_count(), false);
	for (const uint32 place : places) {
		ordered.append(list[place]);
		taken[place] = true;
	}
	for (uint32 i = 0; i < list.get_count(); i++) {
		if (!taken[i]) {
			ordered.append(list[i]);
		}
	}
	list = std::move(ordered);
}

void karte_t::save_sync_order(loadsave_t *file) const
{
	// Where each object stands in the frames' order.
	std::unordered_map<const sync_steppable *, uint32> stepped_at;
	const vector_tpl<sync_steppable *> &objects = sync_list.get_objects();
	for (uint32 i = 0; i < objects.get_count(); i++) {
		stepped_at.emplace(objects[i], i);
	}
	// A load adds the objects of the squares as it reads them, then the convoys that are not in a depot.
	std::vector<uint32> loaded_at(objects.get_count(), UINT32_MAX);
	uint32 loaded = 0;
	const auto count = [&](const sync_steppable *obj) {
		if (const auto it = stepped_at.find(obj); it != stepped_at.end()) {
			loaded_at[it->second] = loaded++;
		}
	};
	for (sint16 y = 0; y < map_size.y; y++) {
		for (sint16 x = 0; x < map_size.x; x++) {
			const planquadrat_t *plan = access_nocheck(koord(x, y));
			for (uint8 g = 0; g < plan->get_boden_count(); g++) {
				const grund_t *gr = plan->get_boden_bei(g);
				for (uint8 n = 0; n < gr->get_objlist().get_top(); n++) {
					const obj_t *obj = gr->obj_bei(n);
					if (may_step(obj->get_typ())) {
						count(dynamic_cast<const sync_steppable *>(obj));
					}
				}
			}
		}
	}
	for (const convoihandle_t &cnv : convoi_array) {
		if (cnv->get_state() != convoi_t::INITIAL) {
			// One that the frames do not step still gets its place in the load.
			if (stepped_at.contains(cnv.get_rep())) {
				count(cnv.get_rep());
			}
			else {
				loaded++;
			}
		}
	}
	xml_tag_t tag(file, "sync_order_t");
	uint32 placed = 0;
	for (const uint32 at : loaded_at) {
		placed += at != UINT32_MAX;
	}
	file->rdwr(loaded, placed);
	for (const uint32 at : loaded_at) {
		if (at != UINT32_MAX) {
			uint32 place = at;
			file->rdwr(place);
		}
	}
}

bool karte_t::load_sync_order(loadsave_t *file)
{
	xml_tag_t tag(file, "sync_order_t");
	uint32 loaded = 0, placed = 0;
	file->rdwr(loaded, placed);
	if (placed > loaded || loaded > 0x4000000) {
		file->report_corrupt("karte_t::load()", "%u of %u objects in the frames' order", placed, loaded);
		return false;
	}
	std::vector<uint32> places(placed);
	std::vector<bool> seen(loaded, false);
	bool usable = sync_list.get_count() == loaded;
	for (uint32 &place : places) {
		file->rdwr(place);
		if (place >= loaded || seen[place]) {
			file->report_corrupt("karte_t::load()", "place %u in the frames' order of %u objects", place, loaded);
			return false;
		}
		seen[place] = true;
	}
	if (!usable) {
		// Objects that the load dropped or made: the order of the file names other ones.
		dbg->warning("karte_t::load()", "%u objects step in the frames instead of %u: they keep the order of the file",
		    sync_list.get_count(), loaded);
		return !file->has_error();
	}
	sync_list.reorder(places);
	return !file->has_error();
}
