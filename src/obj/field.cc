/*
 * Ties a map object to the factory whose field list holds it: destruction removes the entry there,
 * and a click opens the factory's window. Deletion is allowed only above the group's minimum. The
 * picture is worked out anew at each call from month, climate and snow line.
 */
#include "obj/field.h"

#include "player/velplayer.h"
#include "velfab.h"
#include "velplan.h"
#include "velworld.h"

field_t::field_t(koord3d pos, player_t *owner, const field_class_desc_t *desc, fabrik_t *fab) :
    obj_t(koord3d(pos.get_2d(), welt() ? welt()->max_hgt(pos.get_2d()) : pos.z)), fab(fab), desc(desc)
{
	set_owner(owner);
	set_flag(dirty);
}

field_t::~field_t()
{
	mark_image_dirty(get_image(), 0);
	if (fab) {
		fab->remove_field_at(get_pos().get_2d());
	}
}

const char *field_t::is_deletable(const player_t *)
{
	const field_group_desc_t *group = fab && fab->get_desc() ? fab->get_desc()->get_field_group() : nullptr;
	const uint32 minimum = group ? group->min_fields : 0;
	// With a minimum of 5, one of six fields may go, but none of five.
	return fab && fab->get_fields().get_count() > minimum ? nullptr : "Not enough fields would remain.";
}

void field_t::cleanup(player_t *player)
{
	player_t::book_construction_costs(player, welt()->get_settings().cost_multiply_remove_field, get_pos().get_2d(), ignore_wt);
	mark_image_dirty(get_image(), 0);
}

image_id field_t::get_image() const
{
	const skin_desc_t *skin = desc ? desc->get_images() : nullptr;
	const karte_t *w = welt();
	if (!skin || !w) {
		return IMG_EMPTY;
	}
	const uint32 c = skin->get_count();
	const planquadrat_t *plan = w->access(get_pos().get_2d());
	if (desc->snow_image &&
	    (get_pos().z >= w->get_snowline() || (plan && plan->get_climate() == arctic_climate))) {
		return c ? skin->get_image_id(c - 1) : IMG_EMPTY;
	}
	const uint32 n = desc->snow_image && c ? c - 1 : c;
	if (n == 0) {
		return IMG_EMPTY;
	}
	const uint32 m = static_cast<uint32>(w->get_current_month()) % 12;
	const uint32 shift = w->get_ticks_per_world_month_shift();
	const uint32 e = (shift >= 3 ? w->get_ticks() >> (shift - 3) : w->get_ticks() << (3 - shift)) & 7;
	// Spreads n images over the year's 96 eighths of months. For n = 4, month 2 with e = 7 gives v
	// = 95, image 0; the next eighth gives 99, image 1, whose remainder 3 < 4 marks the change.
	const uint32 v = (8 * m + e + 1) * n - 1;
	const image_id image = v / 96 < c ? skin->get_image_id(v / 96) : IMG_EMPTY;
	if (v % 96 < n) {
		mark_image_dirty(image, 0);
	}
	return image;
}

void field_t::show_info()
{
	if (fab) {
		fab->open_info_window();
	}
}
