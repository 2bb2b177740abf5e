/*
 * Runs smoke puffs from creation to their end and keeps the list of smoke kinds they refer to by
 * index. Each sync_step() adds to the age, from which both the image and the height follow, and
 * asks for deletion when the lifetime is reached. The loading constructors read old records just
 * to move past them in the file.
 */
#include "obj/wolke.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "dataobj/loadsave.h"
#include "utils/log.h"

bool wolke_t::register_desc(const skin_desc_t *desc)
{
	for (const skin_desc_t *&cloud : all_clouds) {
		if (strcmp(cloud->get_name(), desc->get_name()) == 0) {
			// The new descriptor takes over the old slot, so the indices held by existing puffs
			// stay valid.
			cloud = desc;
			return true;
		}
	}
	all_clouds.append(desc);
	return true;
}

void wolke_t::reset()
{
	all_clouds.clear();
}

namespace {

sint8 clamp8(sint32 v)
{
	return static_cast<sint8>(std::clamp<sint32>(v, -128, 127));
}

} // namespace

wolke_t::wolke_t(koord3d pos, sint8 x_off, sint8 y_off, const skin_desc_t *desc) : obj_no_info_t(pos)
{
	const auto at = std::ranges::find(all_clouds, desc);
	assert(at != all_clouds.end());
	cloud_nr = static_cast<uint8>(at - all_clouds.begin());
	// Clamped because an offset of -125 would give -133, which does not fit in eight signed bits.
	base_y_off = clamp8(y_off - 8);
	set_xoff(x_off);
	set_yoff(base_y_off);
}

wolke_t::wolke_t(loadsave_t *file)
{
	set_flag(not_on_map);
	rdwr(file);
}

wolke_t::~wolke_t()
{
	if (!get_flag(not_on_map) && cloud_nr < all_clouds.get_count()) {
		mark_image_dirty(get_image(), 0);
	}
	// The ground's list marks a puff off the map before it deletes it, so that flag cannot tell whether the puff
	// is in the smoke list; taking out one that never joined does nothing.
	if (age != LIFETIME && karte_t::world) {
		karte_t::world->sync_eyecandy_remove(this);
	}
}

image_id wolke_t::get_image() const
{
	if (cloud_nr >= all_clouds.get_count()) {
		dbg->fatal("wolke_t::get_image()", "%s: index out of bounds: %i not in 0..%d", "wolke_t", cloud_nr,
		    static_cast<int>(all_clouds.get_count()) - 1);
	}
	const image_list_t &images = all_clouds[cloud_nr]->get_images();
	const uint32 n = images.get_count();
	// Spreads the images evenly over the lifetime. With 5 images, age 500 shows image 1 and age
	// 2498 shows image 4; an age below 2500 never reaches n.
	return images.get_image_id(static_cast<uint32>(age) * n / 2500);
}

sync_steppable::sync_result wolke_t::sync_step(uint32 delta_t)
{
	const image_id old_image = get_image();
	age = static_cast<uint16>(age + delta_t);
	// delta_t is tested by itself because the 16-bit age can wrap: 100 + 65536 would be stored as
	// 100.
	if (age >= LIFETIME || delta_t >= LIFETIME) {
		// Tells the destructor not to take the puff out of the smoke list again.
		age = LIFETIME;
		return SYNC_DELETE;
	}
	const image_id new_image = get_image();
	const sint8 y = clamp8(base_y_off - age / 256);
	if (new_image != old_image || y != get_yoff()) {
		if (!get_flag(dirty)) {
			set_flag(dirty);
			// Marked before set_yoff(), while the puff still has its old height.
			mark_image_dirty(old_image, 0);
			if (new_image != old_image) {
				mark_image_dirty(new_image, 0);
			}
		}
		set_yoff(y);
	}
	return SYNC_OK;
}

void wolke_t::rotate90()
{
	// The rise is taken off first, so that the plain ground offset is what gets turned; afterwards
	// the 8 and the rise by age are put back.
	set_yoff(clamp8(base_y_off + 8));
	obj_t::rotate90();
	base_y_off = clamp8(get_yoff() - 8);
	set_yoff(clamp8(base_y_off - age / 256));
}

void wolke_t::rdwr(loadsave_t *file)
{
	assert(file->is_loading());
	obj_t::rdwr(file);
	uint32 ignored32 = 0;
	uint16 ignored16 = 0;
	file->rdwr_long(ignored32);
	file->rdwr_short(ignored16);
	file->rdwr_short(ignored16);
}

async_wolke_t::async_wolke_t(loadsave_t *file)
{
	assert(file->is_loading());
	set_flag(not_on_map);
	obj_t::rdwr(file);
	uint32 ignored = 0;
	file->rdwr_long(ignored);
}

raucher_t::raucher_t(loadsave_t *file)
{
	assert(file->is_loading());
	set_flag(not_on_map);
	obj_t::rdwr(file);
	char name[128];
	file->rdwr_str(name, sizeof(name));
}
