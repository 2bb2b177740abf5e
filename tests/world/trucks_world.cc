/*
 * Brings a world to the moment when loaded trucks have just lost both their stops. The constructor
 * only makes an empty map; build() must then run once, and it works through the player's tools and
 * commands and plays steps until the trucks are under way. The pending lists are static members of
 * haltestelle_t, so their readers here are static too and return plain ids.
 */
#include "world/trucks_world.h"

#include <gtest/gtest.h>

#include "bauer/goods_manager.h"
#include "dataobj/schedule.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "support/command_support.h"
#include "support/flat_world.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "veltool_depot.h"
#include "veltool_remover.h"
#include "veltool_station.h"
#include "veltool_way.h"
#include "velware.h"
#include "world/step_identity.h"

using namespace step_identity;

namespace {

constexpr sint16 SIZE = 32, ROAD = 10;
const koord FROM(6, ROAD), TO(26, ROAD);

} // namespace

trucks_world_t::trucks_world_t()
{
	settings_t sets = empty_map_settings(SIZE);
	world = world_on(sets, flat_grid(sets));
	me = world->get_player(0);
}

trucks_world_t::~trucks_world_t()
{
	// The world member is destroyed after this body, so the windows close and lose their world
	// pointer while it still exists.
	destroy_all_win(true);
	win_set_world(nullptr);
}

void trucks_world_t::build()
{
	EXPECT_EQ(click_tool<tool_build_way_t>(*world, me, "road", {koord(1, ROAD), koord(30, ROAD)}), "");
	for (const koord k : {FROM, TO}) {
		EXPECT_EQ(click_tool<tool_build_station_t>(*world, me, "truck_stop", {k}), "");
	}
	EXPECT_EQ(click_tool<tool_build_depot_t>(*world, me, "road_depot", {koord(1, ROAD)}), "");
	depot_t *depot = world->lookup_kartenboden(koord(1, ROAD))->get_depot();
	// A failed ASSERT only leaves build(); the caller goes on with a half-built world unless it
	// checks for the failure.
	ASSERT_NE(depot, nullptr);
	ware_t goods(goods_manager_t::get_info("Goods"));
	goods.set_amount(400);
	const halthandle_t to = world->lookup_kartenboden(TO)->get_halt();
	goods.ziel = goods.zwischenziel = to;
	goods.zielpos = to->get_basis_pos();
	world->lookup_kartenboden(FROM)->get_halt()->starte_mit_route(goods);

	std::vector<convoihandle_t> trucks;
	for (int i = 0; i < 4; i++) {
		convoihandle_t cnv;
		send_depot_command(me, depot, 'a', cnv, "goods_truck");
		// The command went out with an unbound handle; the new convoy is taken from the end of the
		// depot's list.
		cnv = depot->get_convoy_list().back();
		schedule_t *schedule = cnv->front()->generate_new_schedule();
		for (const koord k : {FROM, TO}) {
			EXPECT_TRUE(schedule->append(world->lookup_kartenboden(k), 0, 0, 0));
		}
		schedule->finish_editing();
		send_schedule(me, cnv, *schedule);
		delete schedule;
		trucks.push_back(cnv);
	}
	const linehandle_t line =
	    me->get_line_management().create_line(velline_t::truckline, me, trucks[2]->get_schedule());
	for (const convoihandle_t &cnv : trucks) {
		// Trucks 0 and 1 keep their own schedules; 2 and 3 join the line before they start.
		if (cnv == trucks[2] || cnv == trucks[3]) {
			command(cnv, 'l', std::to_string(line.get_id()));
		}
		send_depot_command(me, depot, 'b', cnv);
		play_steps(*world, 12, frames_of(*world));
	}
	bool loaded = false;
	for (int step = 0; step < 4000 && !loaded; step++) {
		play_steps(*world, 1, frames_of(*world));
		// Stays true only if all four trucks drive with freight in the same step; one empty or
		// stopping truck means another round.
		loaded = true;
		for (const convoihandle_t &cnv : trucks) {
			loaded &= cnv->get_state() == convoi_t::DRIVING && cnv->front()->get_total_freight() > 0;
		}
	}
	ASSERT_TRUE(loaded) << "the trucks never carried goods at once";
	for (const koord k : {FROM, TO}) {
		EXPECT_EQ(click_tool<tool_remover_t>(*world, me, "", {k}), "");
		EXPECT_FALSE(world->lookup_kartenboden(k)->get_halt().is_bound());
	}
	// Four trucks leave two convoy entries and one line entry, as the line stands for both its
	// trucks.
	EXPECT_EQ(stale_convoys().size(), 2u);
	EXPECT_EQ(stale_lines(), std::vector<uint16>{line.get_id()});
}

void trucks_world_t::command(convoihandle_t cnv, char letter, const std::string &argument)
{
	send_convoy_command(me, cnv, letter, argument);
}

uint32 trucks_world_t::carried() const
{
	uint32 sum = 0;
	for (const convoihandle_t &cnv : world->convoys()) {
		// Counts the front vehicle alone, which is enough for the single-truck convoys of build().
		sum += cnv->front()->get_total_freight();
	}
	return sum;
}

std::vector<uint16> trucks_world_t::stale_convoys()
{
	std::vector<uint16> ids;
	for (const convoihandle_t &cnv : haltestelle_t::stale_convois) {
		// A handle whose convoy has gone is reported as 0, so the result keeps the length of the
		// list.
		ids.push_back(cnv.is_bound() ? cnv.get_id() : 0);
	}
	return ids;
}

std::vector<uint16> trucks_world_t::stale_lines()
{
	std::vector<uint16> ids;
	for (const linehandle_t &line : haltestelle_t::stale_lines) {
		ids.push_back(line.is_bound() ? line.get_id() : 0);
	}
	return ids;
}
