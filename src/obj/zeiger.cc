/*
 * Moves a map cursor and keeps the marked area and station coverage in step with it. Every change
 * follows one order: unmark with the old values, store the new ones, mark again. Swapping these
 * steps would leave stale marks on the map.
 */
#include "obj/zeiger.h"

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "velhalt.h"
#include "velworld.h"

zeiger_t::zeiger_t(koord3d pos, player_t *owner) : obj_no_info_t(pos)
{
	set_owner(owner);
}

zeiger_t::zeiger_t(loadsave_t *file) : obj_no_info_t()
{
	rdwr(file);
}

void zeiger_t::mark(bool on) const
{
	// Off the map the area would reach onto the tiles at its corner.
	if (get_pos() == koord3d::invalid) {
		return;
	}
	welt()->mark_area(get_pos() - offset, area, on);
}

void zeiger_t::change_pos(koord3d new_pos)
{
	const koord3d old_pos = get_pos();
	if (new_pos == old_pos) {
		return;
	}
	karte_t *const world = welt();
	grund_t *gr = world->lookup(old_pos);
	// A position without a ground of its own falls back to the surface tile.
	if (!gr) {
		gr = world->lookup_surface(old_pos.get_2d());
	}
	if (gr) {
		if (const halthandle_t halt = gr->get_halt(); halt.is_bound()) {
			// Cleared whatever the display setting says, as it may have been switched off since
			// the coverage was marked.
			halt->mark_unmark_coverage(false);
		}
		mark(false);
	}
	if (old_pos.x >= world->get_size().x - 1 || old_pos.y >= world->get_size().y - 1) {
		world->set_background_dirty();
	}
	mark_image_dirty(image, 0);
	mark_image_dirty(foreground_image, 0);
	set_flag(dirty);
	set_pos(new_pos);
	if (get_yoff() == MARKS_AREA) {
		gr = world->lookup(new_pos);
		if (!gr) {
			gr = world->lookup_surface(new_pos.get_2d());
		}
		if (gr) {
			if (const halthandle_t halt = gr->get_halt(); halt.is_bound() && env_t::station_coverage_show) {
				halt->mark_unmark_coverage(true);
			}
			mark(true);
		}
	}
}

void zeiger_t::set_image(image_id new_image)
{
	if (new_image != image) {
		mark_image_dirty(image, 0);
		mark_image_dirty(new_image, 0);
		image = new_image;
	}
}

void zeiger_t::set_foreground_image(image_id new_image)
{
	if (new_image != foreground_image) {
		mark_image_dirty(foreground_image, 0);
		mark_image_dirty(new_image, 0);
		foreground_image = new_image;
	}
}

void zeiger_t::set_area(koord new_area, bool center, koord new_offset)
{
	// Centring a 5 by 5 area gives offset 2, so a cursor at 10,10 marks from 8,8.
	const koord wanted_offset = center ? koord(new_area.x / 2, new_area.y / 2) : new_offset;
	if (new_area == area && wanted_offset == offset) {
		return;
	}
	mark(false);
	area = new_area;
	offset = wanted_offset;
	mark(true);
}
