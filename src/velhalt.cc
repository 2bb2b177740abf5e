#include "velhalt.h"

#include <algorithm>

#include "boden/grund.h"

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
