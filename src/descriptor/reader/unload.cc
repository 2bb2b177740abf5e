// Emptying the registries that a pak set fills.
#include <set>

#include "bauer/brueckenbauer.h"
#include "bauer/fabrikbauer.h"
#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "dataobj/crossing_logic.h"
#include "descriptor/ground_desc.h"
#include "descriptor/reader/obj_reader.h"
#include "descriptor/sound_desc.h"
#include "display/velgraph16.h"
#include "network/pakset_info.h"
#include "obj/baum.h"
#include "obj/groundobj.h"
#include "obj/roadsign.h"
#include "obj/wayobj.h"
#include "obj/wolke.h"
#include "vehicle/movingobj.h"
#include "vehicle/velpeople.h"
#include "vehicle/velroadtraffic.h"
#include "velskin.h"

namespace {

/// Unregisters the images of the descriptors. When they are the last ones registered, their numbers are given back.
void free_images(const std::vector<std::unique_ptr<obj_desc_t>> &store)
{
	std::set<image_id> ids;
	for (const auto &desc : store) {
		if (const image_t *image = dynamic_cast<const image_t *>(desc.get()); image && image->imageid != IMG_EMPTY) {
			ids.insert(image->imageid);
		}
	}
	for (image_id id : ids) {
		display_free_image(id);
	}
	// Images registered after the pak set (by others) keep their numbers.
	image_id first = get_image_count();
	while (first > 0 && ids.contains(first - 1)) {
		first--;
	}
	display_free_all_images_above(first);
}

} // namespace

void obj_reader_t::unload_all()
{
	// The composed grounds go first: they were registered after the pak images.
	ground_desc_t::reset();
	goods_manager_t::reset();
	vehicle_builder_t::reset();
	skinverwaltung_t::reset();
	sound_desc_t::reset();
	way_builder_t::reset();
	bridge_builder_t::reset();
	tunnel_builder_t::reset();
	hausbauer_t::reset();
	factory_builder_t::reset();
	baum_t::reset();
	groundobj_t::reset();
	movingobj_t::reset();
	private_car_t::reset();
	pedestrian_t::reset();
	crossing_logic_t::reset();
	roadsign_t::reset();
	wayobj_t::reset();
	wolke_t::reset();
	pakset_info_t::reset();
	vehicle_desc_t::any_vehicle = nullptr;
	forget_loaded();

	std::vector<std::unique_ptr<obj_desc_t>> &store = get_store();
	free_images(store);
	store.clear();
}
