/*
 * Registers the kinds of static scenery and runs the scenery objects placed on tiles. Kinds gather
 * in desc_table; successfully_loaded() then numbers them in name order into groundobj_typen, and
 * an object stores only its index in that list. The list must therefore keep its order while
 * objects exist. Files hold the kind's name instead, which loading maps back to an index.
 */
#include "obj/groundobj.h"

#include <cassert>
#include <cstring>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "descriptor/desc_registry.h"
#include "player/velplayer.h"
#include "tpl/freelist.h"
#include "utils/cbuffer_t.h"
#include "utils/log.h"
#include "utils/velrandom.h"
#include "utils/velstring.h"
#include "velplan.h"
#include "velworld.h"

bool compare_groundobj_desc(const groundobj_desc_t *a, const groundobj_desc_t *b)
{
	return strcmp(a->get_name(), b->get_name()) < 0;
}

bool groundobj_t::register_desc(groundobj_desc_t *desc)
{
	assert(desc->speed == 0);
	register_by_name(desc_table, "groundobj", desc);
	return true;
}

bool groundobj_t::successfully_loaded()
{
	// rdwr() takes desc->index as the place in this list, so numbering and list order must agree.
	groundobj_typen = number_by_name(desc_table);
	if (desc_table.empty()) {
		// The null entry makes index 0 valid, so get_desc() yields null for it instead of the
		// fatal error.
		groundobj_typen.append(nullptr);
		dbg->message("groundobj_t", "No groundobj found - feature disabled");
	}
	return true;
}

const groundobj_desc_t *groundobj_t::random_groundobj_for_climate(climate_bits climates, slope_t::type slope)
{
	if (desc_table.empty()) {
		return nullptr;
	}
	const auto is_candidate = [&](const groundobj_desc_t *desc) {
		if (!desc || !(desc->allowed_climates & climates)) {
			return false;
		}
		// Slope 0 takes the kind without an image check. Other slopes need a row of their own, and
		// the count is tested first to keep the row in range.
		return slope == 0 ||
		    (desc->get_images().get_count() > slope && desc->get_images().get_image_id(slope, 0) != IMG_EMPTY);
	};
	return pick_by_weight(groundobj_typen, is_candidate);
}

const groundobj_desc_t *groundobj_t::pick_by_weight(
    const vector_tpl<const groundobj_desc_t *> &kinds, const std::function<bool(const groundobj_desc_t *)> &accepts)
{
	// Weights 3, 0 and 2 give a total of 5 and a draw from 0 to 4: 0 to 2 pick the first kind, 3
	// and 4 the third, and weight 0 is never drawn. accepts can run twice for a kind and must
	// answer alike both times.
	sint64 total = 0;
	for (const groundobj_desc_t *desc : kinds) {
		if (accepts(desc)) {
			total += desc->distribution_weight;
		}
	}
	// Leaves before velrand(), so a call without candidates uses up no random number.
	if (total <= 0) {
		return nullptr;
	}
	const sint64 r = velrand(static_cast<uint32>(total));
	sint64 sum = 0;
	for (const groundobj_desc_t *desc : kinds) {
		if (accepts(desc)) {
			sum += desc->distribution_weight;
			// Past the draw, not at it: the last kind's share would otherwise go to the first.
			if (sum > r) {
				return desc;
			}
		}
	}
	return nullptr;
}

void groundobj_t::reset()
{
	desc_table.clear();
	groundobj_typen.clear();
}

void *groundobj_t::operator new(size_t size)
{
	return freelist_t::gimme_map_node(size);
}

void groundobj_t::operator delete(void *node, size_t size)
{
	freelist_t::putback_map_node(size, node);
}

groundobj_t::groundobj_t(koord3d pos, const groundobj_desc_t *desc) : obj_t(pos)
{
	const auto at = std::ranges::find(groundobj_typen, desc);
	// Null is excluded separately, as find() would match the null entry of an empty registry.
	assert(desc && at != groundobj_typen.end());
	groundobjtype = static_cast<uint16>(at - groundobj_typen.begin());
	calc_image();
}

groundobj_t::groundobj_t(loadsave_t *file)
{
	rdwr(file);
}

const groundobj_desc_t *groundobj_t::get_desc() const
{
	if (groundobj_typen.empty()) {
		return nullptr;
	}
	if (groundobjtype >= groundobj_typen.get_count()) {
		dbg->fatal("groundobj_t::get_desc()", "%s: index out of bounds: %i not in 0..%d", "groundobj_t", groundobjtype,
		    static_cast<int>(groundobj_typen.get_count()) - 1);
	}
	return groundobj_typen[groundobjtype];
}

void groundobj_t::calc_image()
{
	const groundobj_desc_t *desc = get_desc();
	const karte_t *w = welt();
	if (!desc || !w) {
		image = IMG_EMPTY;
		return;
	}
	const uint8 n = desc->seasons;
	const sint16 z = get_pos().z;
	const planquadrat_t *plan = w->access(get_pos().get_2d());
	const bool snow = z >= w->get_snowline() || (plan && plan->get_climate() == arctic_climate);
	uint32 s = 0;
	if (n == 2) {
		s = snow ? 1 : 0;
	}
	else if (n == 3) {
		s = snow ? 2 : (w->get_season() == 1 ? 1 : 0);
	}
	else if (n >= 4) {
		if (snow) {
			s = n - 1;
		}
		else {
			const uint32 m = static_cast<uint32>(w->get_current_month()) % 12;
			const uint32 shift = w->get_ticks_per_world_month_shift();
			// The top three bits of the ticks within the month give its eighth; a month shorter
			// than 8 ticks needs the left shift instead.
			const uint32 e = (shift >= 3 ? w->get_ticks() >> (shift - 3) : w->get_ticks() << (3 - shift)) & 7;
			// Spreads the n - 1 snowless images over the year's 96 eighths. With n = 5, m = 2 and
			// e = 7 give (24 * 4 - 1) / 96 = 0, while m = 3 and e = 0 give 99 / 96 = 1, so each
			// image lasts three months.
			s = ((8 * m + e + 1) * (n - 1) - 1) / 96;
		}
	}
	const image_array_t &images = desc->get_images();
	uint32 row = 0;
	if (images.get_count() >= 2) {
		const grund_t *gr = w->lookup(get_pos());
		row = gr ? gr->get_grund_hang() : 0;
	}
	image = images.get_image_id(row, s);
}

bool groundobj_t::check_season(bool)
{
	const image_id old_image = image;
	calc_image();
	if (image != old_image) {
		mark_image_dirty(image, 0);
	}
	return true;
}

void groundobj_t::cleanup(player_t *player)
{
	const groundobj_desc_t *desc = get_desc();
	player_t::book_construction_costs(
	    player, desc ? -static_cast<sint64>(desc->price) : 0, get_pos().get_2d(), ignore_wt);
	mark_image_dirty(image, 0);
}

void groundobj_t::info(cbuffer_t &buf) const
{
	obj_t::info(buf);
	info_text(get_desc(), buf);
}

void groundobj_t::info_text(const groundobj_desc_t *desc, cbuffer_t &buf)
{
	if (!desc) {
		return;
	}
	buf.append(translator::translate(desc->get_name()));
	if (*desc->get_author_text()) {
		buf.append("\n");
		buf.printf(translator::translate("Constructed by %s"), desc->get_author_text());
	}
	buf.append("\n");
	buf.append(translator::translate("cost for removal"));
	buf.append(" ");
	buf.append(money_to_string(desc->price / 100.0).c_str());
}

void groundobj_t::show_info()
{
	if (env_t::tree_info) {
		obj_t::show_info();
	}
}

void groundobj_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "groundobj_t");
	obj_t::rdwr(file);
	if (file->is_saving()) {
		const groundobj_desc_t *desc = get_desc();
		const char *name = desc ? desc->get_name() : "";
		file->rdwr_str(name);
		return;
	}
	char name[128] = {};
	file->rdwr_str(name, sizeof(name));
	const groundobj_desc_t *desc = find_by_name(desc_table, name);
	if (!desc) {
		desc = find_by_name(desc_table, translator::compatibility_name(name));
	}
	if (desc) {
		groundobjtype = desc->index;
	}
	else if (scenery_reading_t *apart = file->get_scenery_reading(); apart && !groundobj_typen.empty()) {
		// Index 0 only holds the place until replace_missing_kind() draws for the queued object.
		groundobjtype = 0;
		apart->missing_kind.push_back(this);
	}
	else {
		replace_missing_kind();
	}
}

bool groundobj_t::replace_missing_kind()
{
	if (groundobj_typen.empty()) {
		groundobjtype = 0;
		return false;
	}
	// Each entry is equally likely here; distribution weights and climates play no part.
	groundobjtype = static_cast<uint16>(velrand(groundobj_typen.get_count()));
	return true;
}
