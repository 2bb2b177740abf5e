/*
 * Runs power lines and keeps each connected group of them on one shared net. gimme_neighbours()
 * decides which adjacent lines connect, and the other steps build on it: verbinde() and replace()
 * spread a net through the group, calc_neighbourhood() records the directions of the same net, and
 * calc_image() draws from those. Nets must be settled before directions, and directions before
 * images. Nets are not saved, so finish_rd() builds them again after loading.
 */
#include "obj/leitung.h"

#include <cassert>
#include <vector>

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/loadsave.h"
#include "dataobj/powernet.h"
#include "dataobj/translator.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "veldebug.h"
#include "velplan.h"
#include "velworld.h"

ribi_t::ribi get_powerline_ribi(const grund_t *gr)
{
	const slope_t::type way_slope = gr->get_weg_hang();
	if (way_slope != slope_t::flat) {
		// On a slope the line can only run along the slope's axis, so the one direction of the
		// slope is widened to include its opposite.
		return ribi_t::doppelr[ribi_type(way_slope)];
	}
	if (gr->ist_karten_boden() && (gr->ist_tunnel() || gr->ist_bruecke())) {
		return ribi_t::doppelr[ribi_type(gr->get_grund_hang())];
	}
	return ribi_t::all;
}

leitung_t::leitung_t(koord3d pos, player_t *owner) : obj_t(pos), desc(way_builder_t::leitung_desc)
{
	set_owner(owner);
}

leitung_t::leitung_t(loadsave_t *file)
{
	rdwr(file);
}

leitung_t::~leitung_t()
{
	if (!karte_t::world || get_flag(not_on_map)) {
		return;
	}
	grund_t *gr = welt()->lookup(get_pos());
	if (!gr) {
		return;
	}
	leitung_t *neighbours[4];
	// The neighbours must be collected while the line is still on the map. It is then taken off
	// before any replace(), as the search would otherwise pass through the gap and reach both
	// sides.
	const int count = gimme_neighbours(neighbours);
	gr->obj_remove(this);
	set_flag(not_on_map);
	if (count >= 2) {
		bool first = true;
		for (leitung_t *n : neighbours) {
			if (!n) {
				continue;
			}
			// The first neighbour keeps the old net. In a row A, this, B, the line A stays on it
			// and B's side moves to a new one.
			if (first) {
				first = false;
				continue;
			}
			n->replace(new powernet_t());
		}
	}
	else if (count == 0 && net) {
		delete net;
	}
	net = nullptr;
	for (leitung_t *n : neighbours) {
		if (n) {
			// Neighbours still hold the direction towards this line; calc_neighbourhood() clears
			// their directions and collects them afresh.
			n->calc_neighbourhood();
		}
	}
	if (!gr->ist_tunnel() && desc && get_owner_nr() != player_t::PLAYER_UNOWNED) {
		if (player_t *owner = get_owner()) {
			owner->add_maintenance(-static_cast<sint64>(desc->maintenance), powerline_wt);
		}
	}
}

void leitung_t::cleanup(player_t *player)
{
	if (desc) {
		player_t::book_construction_costs(player, -desc->get_price() / 2, get_pos().get_2d(), powerline_wt);
	}
	mark_image_dirty(image, 0);
}

const char *leitung_t::is_deletable(const player_t *player)
{
	if (player && get_owner_nr() == player_t::PUBLIC_PLAYER_NR) {
		return nullptr;
	}
	return obj_t::is_deletable(player);
}

void leitung_t::rotate90()
{
	obj_t::rotate90();
	const ribi_t::ribi r = get_ribi();
	// Turns the four direction bits in a ring: 9 (1001) becomes 18 | 1 = 19, and the mask leaves 3
	// (0011).
	set_ribi(((r << 1) | (r >> 3)) & 15);
}

int leitung_t::gimme_neighbours(leitung_t *out[4]) const
{
	int count = 0;
	const grund_t *gr = welt()->lookup(get_pos());
	// Without a ground no direction is allowed, which also keeps the loop from using the null gr.
	const ribi_t::ribi own = gr ? get_powerline_ribi(gr) : ribi_t::none;
	for (int i = 0; i < 4; i++) {
		out[i] = nullptr;
		const ribi_t::ribi d = ribi_t::nsew[i];
		grund_t *to;
		if (!(own & d) || !gr->get_neighbour(to, invalid_wt, d)) {
			continue;
		}
		leitung_t *line = to->get_objlist().get_leitung();
		// Both ends must allow the connection, so a line on a slope refuses one coming from its
		// side.
		if (!line || !(get_powerline_ribi(to) & ribi_t::backward(d))) {
			continue;
		}
		// Two surface grounds always match, even at a tunnel mouth; otherwise both must be tunnels
		// or neither.
		const bool levels_match = (gr->ist_karten_boden() && to->ist_karten_boden()) || gr->ist_tunnel() == to->ist_tunnel();
		const bool owners_match = line->get_owner_nr() == player_t::PUBLIC_PLAYER_NR ||
		                          line->get_owner_nr() == get_owner_nr() ||
		                          get_owner_nr() == player_t::PUBLIC_PLAYER_NR;
		if (levels_match && owners_match) {
			out[i] = line;
			count++;
		}
	}
	return count;
}

void leitung_t::replace(powernet_t *new_net)
{
	// A work list, not recursion: a long line would exhaust the stack.
	std::vector<leitung_t *> todo{this};
	while (!todo.empty()) {
		leitung_t *line = todo.back();
		todo.pop_back();
		// A line can be queued by several neighbours. Carrying the new net marks it as done, so an
		// override of set_net() must still store the net or the loop would not end.
		if (line->net == new_net) {
			continue;
		}
		line->set_net(new_net);
		leitung_t *neighbours[4];
		line->gimme_neighbours(neighbours);
		for (leitung_t *n : neighbours) {
			if (n && n->net != new_net) {
				todo.push_back(n);
			}
		}
	}
}

void leitung_t::verbinde()
{
	leitung_t *neighbours[4];
	gimme_neighbours(neighbours);
	if (!net) {
		powernet_t *found = nullptr;
		for (leitung_t *n : neighbours) {
			if (n && n->net) {
				found = n->net;
				break;
			}
		}
		// The spread starts here and reaches the whole group, so neighbours on other nets are
		// merged as well.
		replace(found ? found : new powernet_t());
		return;
	}
	for (leitung_t *n : neighbours) {
		if (n && n->net != net) {
			n->replace(net);
		}
	}
}

void leitung_t::calc_neighbourhood()
{
	set_ribi(ribi_t::none);
	leitung_t *neighbours[4];
	gimme_neighbours(neighbours);
	for (int i = 0; i < 4; i++) {
		leitung_t *n = neighbours[i];
		if (n && n->net == net) {
			add_ribi(ribi_t::nsew[i]);
			// The neighbour learns of the connection at once, so a new line need not have its
			// neighbours recalculated separately.
			n->add_ribi(ribi_t::backward(ribi_t::nsew[i]));
			n->calc_image();
		}
	}
	set_flag(dirty);
	calc_image();
}

bool leitung_t::is_snowy() const
{
	if (get_pos().z >= welt()->get_snowline()) {
		return true;
	}
	const planquadrat_t *plan = welt()->access(get_pos().get_2d());
	return plan && plan->get_climate() == arctic_climate;
}

void leitung_t::calc_image()
{
	std::lock_guard<std::recursive_mutex> lock(calc_image_mutex);
	// Taken before the flag is cleared, because get_image() depends on that flag.
	const image_id old_image = get_image();
	line_flags &= ~1;
	const grund_t *gr = welt()->lookup(get_pos());
	if (!gr || !desc) {
		image = IMG_EMPTY;
	}
	else if (gr->ist_bruecke() || (gr->ist_tunnel() && gr->ist_karten_boden())) {
		image = IMG_EMPTY;
	}
	else {
		const bool snow = is_snowy();
		const slope_t::type way_slope = gr->get_weg_hang();
		if (way_slope != slope_t::flat) {
			image = weg_t::slope_image(desc, way_slope, snow, false);
		}
		else if (gr->hat_wege()) {
			const weg_t *way = gr->get_weg(any_wt);
			const bool east_west = way && way->get_ribi() == ribi_t::eastwest;
			// Above a way the line uses entries 0 and 1 of the diagonal images, and the flag below
			// moves the image to the front.
			image = desc->get_images(way_images_t::diagonal, snow && desc->seasons, false).get_image_id(east_west ? 0 : 1);
			line_flags |= 1;
		}
		else {
			const ribi_t::ribi r = get_ribi();
			const bool straight = r == ribi_t::northsouth || r == ribi_t::eastwest;
			const image_list_t &flat = desc->get_images(way_images_t::flat, snow && desc->seasons, false);
			// Straight lines alternate between two images: at (3, 4) the sum 7 is odd and takes a
			// diagonal entry, at (3, 5) the sum 8 takes the flat one.
			if (straight && (get_pos().x + get_pos().y) % 2 != 0) {
				image = desc->get_images(way_images_t::diagonal, snow && desc->seasons, false)
				            .get_image_id(r == ribi_t::northsouth ? 2 : 3);
			}
			else {
				image = flat.get_image_id(r);
			}
		}
	}
	if (get_image() != old_image) {
		mark_image_dirty(old_image, 0);
	}
}

void leitung_t::finish_rd()
{
	{
		std::lock_guard<std::mutex> lock(verbinde_mutex);
		verbinde();
	}
	{
		// The mutex is recursive because calc_image() locks it again further down this call.
		std::lock_guard<std::recursive_mutex> lock(calc_image_mutex);
		calc_neighbourhood();
	}
	assert(welt()->lookup(get_pos()));
	if (desc && get_owner_nr() != player_t::PLAYER_UNOWNED) {
		if (player_t *owner = get_owner()) {
			owner->add_maintenance(desc->maintenance, powerline_wt);
		}
	}
}

void leitung_t::rdwr(loadsave_t *file)
{
	xml_tag_t tag(file, "leitung_t");
	obj_t::rdwr(file);
	if (file->get_version_number() <= 120003) {
		// Files up to this version carry an extra number here; it has to be read to stay in step,
		// and its value is dropped.
		uint32 ignored = 0;
		file->rdwr_long(ignored);
	}
	if (file->is_loading()) {
		net = nullptr;
	}
	// Derived types stop here: no name is stored for them, and they take the default line.
	if (get_typ() != leitung) {
		if (file->is_loading()) {
			desc = way_builder_t::leitung_desc;
		}
		return;
	}
	if (file->get_version_number() < 102003) {
		if (file->is_loading()) {
			desc = way_builder_t::leitung_desc;
		}
		return;
	}
	if (file->is_saving()) {
		const char *name = desc ? desc->get_name() : "";
		file->rdwr_str(name);
		return;
	}
	char name[128] = {};
	file->rdwr_str(name, sizeof(name));
	desc = way_builder_t::get_desc(name);
	if (!desc) {
		desc = way_builder_t::get_desc(translator::compatibility_name(name));
		if (!desc) {
			desc = way_builder_t::leitung_desc;
			karte_t::add_missing_paks(name, karte_t::MISSING_WAY);
		}
		dbg->warning("leitung_t::rdwr()", "Unknown powerline %s replaced by %s", name,
		    desc ? desc->get_name() : "nothing");
	}
}

void leitung_t::info(cbuffer_t &buf) const
{
	obj_t::info(buf);
	if (!net) {
		return;
	}
	// A number rather than an address: the text is the same in every run.
	buf.printf(translator::translate("Net ID: %p"), reinterpret_cast<void *>(uintptr_t(net->get_id())));
	buf.append("\n");
	buf.printf(translator::translate("Demand: %.0f MW"), double(net->get_demand() >> powernet_t::POWER_TO_MW));
	buf.append("\n");
	buf.printf(translator::translate("Generation: %.0f MW"), double(net->get_supply() >> powernet_t::POWER_TO_MW));
	buf.append("\n");
	// The use is a fraction of 65536, so 32768 gives 50 %. Widening comes first to keep the
	// product from overflowing.
	buf.printf(translator::translate("Usage: %.0f %%"), double((uint64(net->get_supply_use()) * 100) >> 16));
}
