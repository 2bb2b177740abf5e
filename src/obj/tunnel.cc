/*
 * Gives a tunnel its portal images and shifts the upkeep of the way inside onto the tunnel. When
 * loading, rdwr() only looks up the descriptor by name; finish_rd() has to come later, when ground
 * and way can be looked up, because it fills in a missing descriptor from them and books the
 * maintenance. cleanup() hands the way its speed and upkeep back. calc_image() also reads the
 * portals to either side and keeps the result in broad_type, so a change to one portal can
 * recompute the next.
 */
#include "obj/tunnel.h"

#include <cassert>

#include "bauer/tunnelbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/loadsave.h"
#include "dataobj/translator.h"
#include "obj/leitung.h"
#include "player/velplayer.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"

namespace {

// Treats the four direction bits as a ring: the top bit drops out and comes back as the lowest. 1
// becomes 2, and 8 becomes (16 | 1) & 15 = 1.
constexpr ribi_t::ribi turn_clockwise(ribi_t::ribi r)
{
	return ((r << 1) | (r >> 3)) & 15;
}

} // namespace

tunnel_t::tunnel_t(koord3d pos, player_t *owner, const tunnel_desc_t *desc) : obj_no_info_t(pos), desc(desc)
{
	assert(desc);
	set_owner(owner);
}

tunnel_t::tunnel_t(loadsave_t *file)
{
	rdwr(file);
}

void tunnel_t::set_image(image_id i)
{
	// The old image is marked as well as the new one, since the two may cover different parts of
	// the screen.
	mark_image_dirty(image, 0);
	mark_image_dirty(i, 0);
	image = i;
}

void tunnel_t::set_foreground_image(image_id i)
{
	mark_image_dirty(after_image, 0);
	mark_image_dirty(i, 0);
	after_image = i;
}

bool tunnel_t::check_season(bool calc_only_season_change)
{
	if (!calc_only_season_change) {
		calc_image();
	}
	return true;
}

void tunnel_t::calc_image()
{
	// Recursive because the method calls itself on neighbouring portals in the same thread; a
	// plain mutex would lock up there.
	std::lock_guard<std::recursive_mutex> lock(tunnel_calc_image_mutex);
	const grund_t *gr = welt()->lookup(get_pos());
	// Tiles that are not surface ground show no portal. Setting the empty images also wipes
	// whatever was shown before.
	if (!gr || !gr->ist_karten_boden() || !desc) {
		set_image(IMG_EMPTY);
		set_foreground_image(IMG_EMPTY);
		return;
	}
	const slope_t::type h = gr->get_grund_hang();
	broad_type = 0;
	if (desc->b_portals) {
		if (ribi_type(h) == ribi_t::none) {
			dbg->error("tunnel_t::calc_image()", "pos=%s, dir=%i, hang=%i", get_pos().get_str(), 0, h);
		}
		else {
			// A quarter turn from the slope's direction points along the hillside, so d and -d are
			// the tiles to the left and right of the portal.
			const koord d = koord::from_ribi[turn_clockwise(ribi_type(h))];
			const std::pair<koord, uint8> sides[] = {{d, 1}, {-d, 2}};
			for (const auto &[offset, bit] : sides) {
				const grund_t *next = welt()->lookup(koord3d(get_pos().get_2d() + offset, get_pos().z));
				auto *other = next ? static_cast<tunnel_t *>(next->suche_obj(obj_t::tunnel)) : nullptr;
				if (other && other->desc == desc && next->get_grund_hang() == h) {
					// The bit is set before the neighbour is recomputed. Seen from there this
					// portal lies on the opposite side, so the neighbour needs bit 3 - bit: 2 when
					// ours is 1. When it looks back it finds our bit already set, which ends the
					// recursion.
					broad_type |= bit;
					if (!(other->broad_type & (3 - bit))) {
						other->calc_image();
					}
				}
			}
		}
	}
	bool snow = get_pos().z >= welt()->get_snowline();
	if (!snow) {
		const planquadrat_t *plan = welt()->access(get_pos().get_2d());
		snow = plan && plan->get_climate() == arctic_climate;
	}
	const int slope_index = tunnel_desc_t::slope_indices[h];
	if (slope_index < 0) {
		set_image(IMG_EMPTY);
		set_foreground_image(IMG_EMPTY);
		return;
	}
	// Each broad type has a block of four images: type 3 with slope index 2 gives image 3 * 4 + 2
	// = 14.
	const int index = broad_type * 4 + slope_index;
	set_image(desc->get_images(snow, false).get_image_id(index));
	set_foreground_image(desc->get_images(snow, true).get_image_id(index));
}

void tunnel_t::finish_rd()
{
	grund_t *gr = welt()->lookup(get_pos());
	if (!desc && gr) {
		if (const weg_t *way = gr->get_weg(any_wt)) {
			desc = tunnel_builder_t::get_tunnel_desc(way->get_waytype(), 450, 0);
			if (!desc) {
				dbg->error("tunnel_t::finish_rd()", "Completely unknown tunnel for this waytype: Lets use a rail tunnel!");
				desc = tunnel_builder_t::get_tunnel_desc(track_wt, 1, 0);
			}
		}
		else {
			if (gr->get_objlist().get_leitung()) {
				desc = tunnel_builder_t::get_tunnel_desc(powerline_wt, 1, 0);
			}
			if (!desc) {
				desc = tunnel_builder_t::get_tunnel_desc(road_wt, 1, 0);
			}
		}
	}
	player_t *owner = get_owner_nr() == player_t::PLAYER_UNOWNED ? nullptr : get_owner();
	// A tunnel without an owner books nothing and leaves the way's speed alone; cleanup() makes
	// the same test.
	if (!owner || !gr || !desc) {
		return;
	}
	if (weg_t *way = gr->get_weg(desc->get_waytype())) {
		way->set_max_speed(static_cast<uint16>(desc->get_topspeed()));
		if (way->get_desc()) {
			// The cast comes before the minus, so that an unsigned amount could not wrap around.
			owner->add_maintenance(-static_cast<sint64>(way->get_desc()->maintenance),
			    way->get_desc()->get_finance_waytype());
		}
	}
	if (const leitung_t *line = gr->get_objlist().get_leitung(); line && line->get_desc()) {
		owner->add_maintenance(-static_cast<sint64>(line->get_desc()->maintenance), powerline_wt);
	}
	owner->add_maintenance(desc->maintenance, desc->get_finance_waytype());
}

void tunnel_t::cleanup(player_t *player)
{
	if (!desc) {
		return;
	}
	player_t *owner = get_owner_nr() == player_t::PLAYER_UNOWNED ? nullptr : get_owner();
	if (grund_t *gr = welt()->lookup(get_pos()); owner && gr) {
		if (weg_t *way = gr->get_weg(desc->get_waytype()); way && way->get_desc()) {
			way->set_max_speed(static_cast<uint16>(way->get_desc()->get_topspeed()));
			owner->add_maintenance(way->get_desc()->maintenance, way->get_desc()->get_finance_waytype());
		}
		owner->add_maintenance(-static_cast<sint64>(desc->maintenance), desc->get_finance_waytype());
	}
	// The price is charged to the player who removes the tunnel, who need not be its owner.
	player_t::book_construction_costs(player, -desc->get_price(), get_pos().get_2d(), desc->get_finance_waytype());
}

const char *tunnel_t::is_deletable(const player_t *player)
{
	if (get_owner_nr() == player_t::PUBLIC_PLAYER_NR) {
		return nullptr;
	}
	return obj_t::is_deletable(player);
}

void tunnel_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "tunnel_t");
	obj_t::rdwr(file);
	// These saves carry no name. The descriptor stays null until finish_rd() picks one to suit the
	// way.
	if (file->get_version_number() <= 99000) {
		return;
	}
	if (file->is_saving()) {
		const char *name = desc ? desc->get_name() : "";
		file->rdwr_str(name);
		return;
	}
	char name[256] = {};
	file->rdwr_str(name, sizeof(name));
	desc = tunnel_builder_t::get_desc(name);
	if (!desc) {
		desc = tunnel_builder_t::get_desc(translator::compatibility_name(name));
	}
	if (!desc) {
		dbg->warning("tunnel_t::rdwr()", "tunnel %s not found, chosen after loading", name);
		karte_t::add_missing_paks(name, karte_t::MISSING_WAY);
	}
}
