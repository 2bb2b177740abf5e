// The route-search drivers of the way remover and the way-object tools.
#pragma once

#include <memory>

#include "boden/grund.h"
#include "dataobj/scenario.h"
#include "dataobj/test_driver.h"
#include "obj/leitung.h"
#include "velworld.h"

namespace way_tool_drivers {

/// Follows the existing ways of one type in every direction they are connected; signs and one-way rules do not
/// matter for what is taken away or put along.
class way_follower_t : public test_driver_t {
public:
	explicit way_follower_t(waytype_t wt) : wt(wt) {}
	bool check_next_tile(const grund_t *gr) const override { return gr->hat_weg(wt); }
	ribi_t::ribi get_ribi(const grund_t *gr) const override { return gr->get_weg_ribi_unmasked(wt); }
	waytype_t get_waytype() const override { return wt; }
	int get_cost(const grund_t *, const weg_t *, int, ribi_t::ribi) const override { return 1; }
	bool is_target(const grund_t *, const grund_t *) const override { return false; }

private:
	waytype_t wt;
};

/// Follows power lines, which are no ways: the search takes every neighbouring ground and asks here.
class power_follower_t : public test_driver_t {
public:
	bool check_next_tile(const grund_t *gr) const override { return gr->get_objlist().get_leitung() != nullptr; }
	ribi_t::ribi get_ribi(const grund_t *gr) const override
	{
		const leitung_t *line = gr->get_objlist().get_leitung();
		return line ? line->get_ribi() : ribi_t::none;
	}
	waytype_t get_waytype() const override { return invalid_wt; }
	int get_cost(const grund_t *, const weg_t *, int, ribi_t::ribi) const override { return 1; }
	bool is_target(const grund_t *, const grund_t *) const override { return false; }
};

/// Another driver that also refuses the grounds where a scenario forbids the tool's work.
class scenario_checker_t : public test_driver_t {
public:
	scenario_checker_t(
	    std::unique_ptr<test_driver_t> inner, const scenario_t *scenario, uint16 tool_id, const player_t *player)
	    : inner(std::move(inner)), scenario(scenario), tool_id(tool_id), player(player)
	{
	}
	bool check_next_tile(const grund_t *gr) const override
	{
		return inner->check_next_tile(gr) &&
		    !scenario->is_work_allowed_here(player, tool_id, sint16(inner->get_waytype()), gr->get_pos());
	}
	ribi_t::ribi get_ribi(const grund_t *gr) const override { return inner->get_ribi(gr); }
	waytype_t get_waytype() const override { return inner->get_waytype(); }
	int get_cost(const grund_t *gr, const weg_t *way, int max_speed, ribi_t::ribi from) const override
	{
		return inner->get_cost(gr, way, max_speed, from);
	}
	bool is_target(const grund_t *gr, const grund_t *previous) const override { return inner->is_target(gr, previous); }

private:
	std::unique_ptr<test_driver_t> inner;
	const scenario_t *scenario;
	uint16 tool_id;
	const player_t *player;
};

/// The driver for a search along ways of wt (power lines for powerline_wt), guarded while a scenario runs.
inline std::unique_ptr<test_driver_t> make_driver(waytype_t wt, uint16 tool_id, const player_t *player)
{
	std::unique_ptr<test_driver_t> driver;
	if (wt == powerline_wt) {
		driver = std::make_unique<power_follower_t>();
	}
	else {
		driver = std::make_unique<way_follower_t>(wt);
	}
	const scenario_t *scenario = karte_t::world ? karte_t::world->get_scenario() : nullptr;
	if (scenario && scenario->is_scripted()) {
		driver = std::make_unique<scenario_checker_t>(std::move(driver), scenario, tool_id, player);
	}
	return driver;
}

} // namespace way_tool_drivers
