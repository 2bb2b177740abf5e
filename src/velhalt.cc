#include "velhalt.h"

#include <algorithm>

#include "boden/grund.h"
#include "player/velplayer.h"
#include "velplan.h"
#include "velworld.h"

halthandle_t haltestelle_t::create(player_t *owner, stationtyp type)
{
	auto *halt = new haltestelle_t(owner, type);
	halt->self = halthandle_t(halt);
	alle_haltestellen.append(halt->self);
	return halt->self;
}

void haltestelle_t::destroy(halthandle_t halt)
{
	if (!halt.is_bound()) {
		return;
	}
	haltestelle_t *station = halt.get_rep();
	while (!station->tiles.empty()) {
		grund_t *gr = station->tiles.pop_back();
		gr->set_halt(halthandle_t());
	}
	alle_haltestellen.remove(halt);
	halt.detach();
	delete station;
}

void haltestelle_t::destroy_all()
{
	while (!alle_haltestellen.empty()) {
		destroy(alle_haltestellen.back());
	}
}

void haltestelle_t::step_all() {}

void haltestelle_t::add_grund(grund_t *gr)
{
	if (!tiles.is_contained(gr)) {
		tiles.append(gr);
		gr->set_halt(self);
	}
}

bool haltestelle_t::rem_grund(grund_t *gr)
{
	return tiles.remove(gr);
}

koord3d haltestelle_t::get_basis_pos3d() const
{
	return tiles.empty() ? koord3d::invalid : tiles[0]->get_pos();
}

koord haltestelle_t::get_next_pos(koord start) const
{
	koord best = koord::invalid;
	uint32 best_distance = UINT32_MAX;
	for (const grund_t *gr : tiles) {
		const koord p = gr->get_pos().get_2d();
		const uint32 dx = std::abs(p.x - start.x), dy = std::abs(p.y - start.y);
		const uint32 diagonal = std::min(dx, dy);
		const uint32 distance = diagonal * 181 + (std::max(dx, dy) - diagonal) * 128;
		if (distance < best_distance) {
			best_distance = distance;
			best = p;
		}
	}
	return best;
}

halthandle_t haltestelle_t::get_halt(koord3d pos, const player_t *player)
{
	const karte_t *world = karte_t::world;
	const grund_t *gr = world ? world->lookup(pos) : nullptr;
	if (!gr) {
		return halthandle_t();
	}
	const halthandle_t own = gr->get_halt();
	if (own.is_bound() && player_t::check_owner(player, own->get_owner())) {
		return own;
	}
	if (!gr->is_water()) {
		return halthandle_t();
	}
	const planquadrat_t *plan = world->access(pos.get_2d());
	const auto find_dock = [plan](const auto &is_owner) {
		for (uint8 i = 0; i < plan->get_halt_list_count(); i++) {
			const halthandle_t halt = plan->get_halt_list()[i];
			if (halt.is_bound() && (halt->get_station_type() & dock) && is_owner(halt->get_owner())) {
				return halt;
			}
		}
		return halthandle_t();
	};
	const halthandle_t mine = find_dock([player](const player_t *owner) { return owner == player; });
	return mine.is_bound() ? mine
	                       : find_dock([](const player_t *owner) { return owner && owner->is_public_service(); });
}

const char *haltestelle_t::get_name() const
{
	if (tiles.empty()) {
		return "Unnamed";
	}
	const grund_t *gr = karte_t::world ? karte_t::world->lookup(get_basis_pos3d()) : nullptr;
	const char *text = gr ? gr->get_text() : nullptr;
	return text ? text : "Unknown";
}
