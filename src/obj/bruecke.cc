/*
 * Draws bridge decks and pillars, and moves a way's speed limit and upkeep to the bridge and back.
 * The bridge object returns only its front image itself; calc_image() hands the back layer and the
 * vertical offset to the way on the same ground. A loaded bridge is complete only after two steps:
 * rdwr() reads name and image kind and may leave the descriptor null, then finish_rd() picks a
 * replacement and books the maintenance. cleanup() undoes that booking. Pillars keep their own
 * image, which depends on their offset and the slope beneath.
 */
#include "obj/bruecke.h"

#include <cstring>

#include "bauer/brueckenbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "player/velplayer.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"

// The kind to draw when a bridge has no image of the wanted one: kinds 12 to 23 fall back to the
// kind 12 lower, so 14 becomes 2, and the lower half maps to itself.
const uint8 bruecke_t::single_img[24] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
// The kind after a quarter turn. Each half stays within itself, and four turns lead back to the
// start: 2, 4, 3, 5, 2.
const uint8 bruecke_t::rotate90_img[24] = {1, 0, 4, 5, 3, 2, 8, 9, 7, 6, 11, 10, 13, 12, 16, 17, 15, 14, 20, 21,
    19, 18, 23, 22};

namespace {

// Arctic squares are snowy at any height. Off the map only the height decides.
bool climate_or_height_snow(koord3d pos, sint16 height)
{
	const planquadrat_t *plan = karte_t::world->access(pos.get_2d());
	return (plan && plan->get_climate() == arctic_climate) || height >= karte_t::world->get_snowline();
}

} // namespace

// Books only the price; the maintenance is booked in finish_rd().
bruecke_t::bruecke_t(koord3d pos, player_t *owner, const bridge_desc_t *desc, bridge_desc_t::img_t img) :
    obj_no_info_t(pos), desc(desc), img(img)
{
	set_owner(owner);
	player_t::book_construction_costs(owner, -desc->get_price(), pos.get_2d(), desc->get_waytype());
}

bruecke_t::bruecke_t(loadsave_t *file)
{
	rdwr(file);
}

// Measures at the deck, which lies get_vmove_top() above the ground, so a high bridge can be in
// snow while the ground below is not.
bool bruecke_t::is_snowy() const
{
	const grund_t *gr = welt()->lookup(get_pos());
	return climate_or_height_snow(get_pos(), gr ? sint16(gr->get_hoehe() + gr->get_vmove_top()) : get_pos().z);
}

// Searches from the exact kind to the plain one. For kind 14 in snow: the snow image of 14, then
// its snowless one; if the other layer has a 14, nothing; otherwise the same search for kind 2.
image_id bruecke_t::get_layer_image(bridge_desc_t::img_t kind, bool snow, bool front) const
{
	if (!desc) {
		return IMG_EMPTY;
	}
	const bool seasonal = snow && desc->seasons;
	auto pick = [&](bool layer, int k) {
		// A single image missing from the snow set falls back to the snowless one.
		const image_id s = seasonal ? desc->get_images(true, layer).get_image_id(k) : IMG_EMPTY;
		return s != IMG_EMPTY ? s : desc->get_images(false, layer).get_image_id(k);
	};
	if (const image_id own = pick(front, kind); own != IMG_EMPTY) {
		return own;
	}
	// The kind has an image in the other layer only: this layer shows nothing rather than the plain piece.
	if (pick(!front, kind) != IMG_EMPTY) {
		return IMG_EMPTY;
	}
	return pick(front, single_img[kind]);
}

image_id bruecke_t::get_front_image() const
{
	return get_foreground(img, is_snowy());
}

bool bruecke_t::check_season(bool calc_only_season_change)
{
	// The front image looks up the snow whenever it is asked for, but the way holds a stored
	// background that has to be renewed here.
	if (!calc_only_season_change) {
		calc_image();
	}
	return true;
}

void bruecke_t::calc_image()
{
	grund_t *gr = welt()->lookup(get_pos());
	if (!gr) {
		return;
	}
	// Negated, because a raised deck needs a negative offset: a way offset of 8 gives -8.
	const sint8 yoff = static_cast<sint8>(-gr->get_weg_yoff());
	if (weg_t *way = gr->get_weg(any_wt)) {
		weg_t::lock_mutex();
		way->set_bridge_images(get_background(img, is_snowy()));
		way->set_yoff(yoff);
		way->set_flag(dirty);
		// The second way on the tile has to be shifted as well, or it would be drawn at another
		// height than the first.
		if (gr->has_two_ways()) {
			if (obj_t *second = gr->obj_bei(1)) {
				second->set_yoff(yoff);
			}
		}
		weg_t::unlock_mutex();
	}
	set_yoff(yoff);
}

void bruecke_t::rotate90()
{
	// The offset belongs to the ground's shape; calc_image() derives it anew.
	set_yoff(0);
	obj_t::rotate90();
	img = bridge_desc_t::img_t(rotate90_img[img]);
}

const char *bruecke_t::is_deletable(const player_t *player)
{
	// A bridge of the public player passes for every player, without the owner check of obj_t.
	if (get_owner_nr() == player_t::PUBLIC_PLAYER_NR) {
		return nullptr;
	}
	return obj_t::is_deletable(player);
}

// The descriptor must be settled first, since its waytype selects the way that is taken over
// below.
void bruecke_t::finish_rd()
{
	grund_t *gr = welt()->lookup(get_pos());
	if (!gr) {
		return;
	}
	const uint16 date = welt()->get_settings().use_timeline & 1 ? welt()->get_current_month() : 0;
	// The replacement is chosen by the way's type and speed limit, so this has to run before that
	// limit is overwritten with the bridge's. If the current month offers no bridge, date 0
	// searches without the timeline.
	if (!desc) {
		if (const weg_t *way = gr->get_weg(any_wt)) {
			desc = bridge_builder_t::find_bridge(way->get_waytype(), way->get_max_speed(), date);
			if (!desc) {
				desc = bridge_builder_t::find_bridge(way->get_waytype(), way->get_max_speed(), 0);
			}
			if (!desc) {
				dbg->fatal("bruecke_t::finish_rd()", "Unknown bridge for type %x at (%i,%i)", way->get_waytype(),
				    get_pos().x, get_pos().y);
			}
		}
		else {
			// A bridge tile without any way is taken to carry a power line.
			desc = bridge_builder_t::find_bridge(powerline_wt, 0, date);
			if (!desc) {
				desc = bridge_builder_t::find_bridge(powerline_wt, 0, 0);
			}
			if (!desc) {
				dbg->fatal("bruecke_t::finish_rd()", "No powerbridge to built bridge type at (%i,%i)", get_pos().x,
				    get_pos().y);
			}
		}
	}
	player_t *owner = get_owner_nr() == player_t::PLAYER_UNOWNED ? nullptr : get_owner();
	if (desc->get_waytype() != powerline_wt) {
		weg_t *way = gr->get_weg(desc->get_waytype());
		// The missing way is replaced by one without directions, so that speed limit and owner
		// have something to be set on.
		if (!way) {
			dbg->error("bruecke_t::finish_rd()", "Bridge without way at(%s)!", get_pos().get_str());
			way = weg_t::alloc(desc->get_waytype());
			gr->neuen_weg_bauen(way, ribi_t::none, welt()->get_public_player());
		}
		way->set_max_speed(static_cast<uint16>(desc->get_topspeed()));
		// Takes the way's upkeep off its present owner. This must precede set_owner(), after which
		// the old owner could no longer be found. From here on the bridge's maintenance is charged
		// instead.
		if (way->get_desc() && way->get_owner_nr() != player_t::PLAYER_UNOWNED) {
			if (player_t *way_owner = way->get_owner()) {
				way_owner->add_maintenance(-static_cast<sint64>(way->get_desc()->maintenance),
				    way->get_desc()->get_finance_waytype());
			}
		}
		way->set_owner(owner);
	}
	if (owner) {
		owner->add_maintenance(desc->maintenance, desc->get_waytype());
	}
	// A ramp on sloping surface ground takes its kind from the slope, whatever kind was saved.
	if (gr->ist_karten_boden() && gr->get_grund_hang() != slope_t::flat) {
		img = desc->get_start(gr->get_grund_hang());
	}
}

// Reverses finish_rd(): the way regains the speed of its own descriptor, and its upkeep returns to
// the bridge's owner, who also owns the way since then. The price is charged to the player who
// removes the bridge, who may be someone else.
void bruecke_t::cleanup(player_t *player)
{
	if (!desc) {
		return;
	}
	player_t *owner = get_owner_nr() == player_t::PLAYER_UNOWNED ? nullptr : get_owner();
	if (grund_t *gr = welt()->lookup(get_pos())) {
		if (weg_t *way = gr->get_weg(desc->get_waytype())) {
			if (way->get_desc()) {
				way->set_max_speed(static_cast<uint16>(way->get_desc()->get_topspeed()));
				if (owner) {
					owner->add_maintenance(way->get_desc()->maintenance, way->get_desc()->get_finance_waytype());
				}
			}
			way->set_yoff(0);
			if (gr->has_two_ways()) {
				if (obj_t *second = gr->obj_bei(1)) {
					second->set_yoff(0);
				}
			}
		}
	}
	if (owner) {
		owner->add_maintenance(-static_cast<sint64>(desc->maintenance), desc->get_waytype());
	}
	player_t::book_construction_costs(player, -desc->get_price(), get_pos().get_2d(), desc->get_waytype());
}

void bruecke_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "bruecke_t");
	obj_t::rdwr(file);
	if (file->is_saving()) {
		const char *name = desc ? desc->get_name() : "";
		file->rdwr_str(name);
	}
	else {
		char name[256] = {};
		file->rdwr_str(name, sizeof(name));
		desc = bridge_builder_t::get_desc(name);
		// A name that is still unknown after the compatibility lookup leaves the descriptor null,
		// which makes finish_rd() choose a substitute.
		if (!desc) {
			desc = bridge_builder_t::get_desc(translator::compatibility_name(name));
		}
		if (!desc) {
			dbg->warning("bruecke_t::rdwr()", "unknown bridge \"%s\" at (%i,%i) will be replaced with best match!", name,
			    get_pos().x, get_pos().y);
			karte_t::add_missing_paks(name, karte_t::MISSING_BRIDGE);
		}
	}
	sint32 kind = img;
	file->rdwr_long(kind);
	if (file->is_loading()) {
		// The kind indexes the tables of 24 entries, so it must lie between 0 and 23.
		if (kind < 0 || kind >= 24) {
			file->report_corrupt("bruecke_t::rdwr()", "bridge image kind %i", kind);
			kind = 0;
		}
		// Games up to this version saved kinds of the lower half; with a conversion factor of 2
		// they move to the upper one, 3 to 15. Where a bridge lacks that image, single_img leads
		// back to 3.
		if (file->get_version_number() <= 112006 && env_t::pak_height_conversion_factor == 2 && kind < 12) {
			kind += 12;
		}
		img = bridge_desc_t::img_t(kind);
	}
}

// Pillars

pillar_t::pillar_t(koord3d pos, player_t *owner, const bridge_desc_t *desc, bridge_desc_t::img_t img, int height) :
    obj_t(pos), desc(desc), dir(static_cast<uint8>(img)), asymmetric(desc->asymmetric)
{
	set_owner(owner);
	// Must be set before calc_image(), which starts from this offset.
	set_yoff(static_cast<sint8>(-height));
	calc_image();
}

pillar_t::pillar_t(loadsave_t *file)
{
	rdwr(file);
}

// Adds the ground's rise to the negative offset. With step 16, offset -32 and corners sw 0, se 1,
// ne 1, a symmetric pillar gets -32 + 16 * 3 / 4 = -20, and an asymmetric one along the other axis
// than ns_pillar gets -32 + 16 * 2 / 2 = -16.
void pillar_t::calc_image()
{
	int o = get_yoff();
	const sint8 step = env_t::pak_tile_height_step;
	if (const grund_t *gr = welt()->lookup(get_pos())) {
		const slope_t::type s = gr->get_grund_hang();
		const int sw = slope_t::corner_sw(s), se = slope_t::corner_se(s), ne = slope_t::corner_ne(s);
		if (asymmetric) {
			const int e = dir == bridge_desc_t::ns_pillar ? se + sw : se + ne;
			o += (step * e) / 2;
			// The ground reaches above the pillar's top, so there is nothing to show: offset 0 and
			// one raised corner at step 16 give 8.
			if (o > 0) {
				image = IMG_EMPTY;
				return;
			}
		}
		else {
			o += (step * (sw + 2 * se + ne)) / 4;
		}
	}
	// Subtracting the negative offset raises the height: -16 at step 16 is one level above the
	// tile. A step of 0 would divide by zero.
	const sint16 top = static_cast<sint16>(get_pos().z - (step ? o / step : 0));
	const bool snow = climate_or_height_snow(get_pos(), top);
	image_id found = snow && desc && desc->seasons ? desc->get_images(true, false).get_image_id(dir) : IMG_EMPTY;
	if (found == IMG_EMPTY && desc) {
		found = desc->get_images(false, false).get_image_id(dir);
	}
	image = found;
}

void pillar_t::rotate90()
{
	obj_t::rotate90();
	// Swaps the two directions within each half, the same pairs as in rotate90_img.
	switch (dir) {
		case 10: dir = 11; break;
		case 11: dir = 10; break;
		case 22: dir = 23; break;
		case 23: dir = 22; break;
		default: break;
	}
}

void pillar_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "pillar_t");
	obj_t::rdwr(file);
	if (file->is_saving()) {
		const char *name = desc ? desc->get_name() : "";
		file->rdwr_str(name);
	}
	else {
		char name[256] = {};
		file->rdwr_str(name, sizeof(name));
		desc = bridge_builder_t::get_desc(name);
		if (!desc) {
			// The missing first letter lets both "Rail" and "rail" match. A name that fits neither
			// test leaves the descriptor null, and calc_image() then yields no image.
			if (strstr(name, "ail")) {
				desc = bridge_builder_t::get_desc("ClassicRail");
				dbg->warning("pillar_t::rdwr()", "Unknown bridge %s replaced by ClassicRail", name);
			}
			else if (strstr(name, "oad")) {
				desc = bridge_builder_t::get_desc("ClassicRoad");
				dbg->warning("pillar_t::rdwr()", "Unknown bridge %s replaced by ClassicRoad", name);
			}
		}
		// Not saved, so it has to be derived from the descriptor after each load.
		asymmetric = desc && desc->asymmetric;
	}
	file->rdwr_byte(dir);
	if (file->is_loading() && file->get_version_number() <= 112006 && env_t::pak_height_conversion_factor == 2 &&
	    (dir == 10 || dir == 11)) {
		dir += 12;
	}
}
