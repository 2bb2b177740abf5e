// Stops removed under the trucks that carry goods for them: the freight of their convoys and lines is checked one a
// step afterwards. A game saved before those checks and loaded makes them at the same steps as the running game.
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "bauer/goods_manager.h"
#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "support/command_support.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "utils/velrandom.h"
#include "vehicle/velvehicle.h"
#include "velconvoi.h"
#include "velconvoi_tool.h"
#include "veldepot.h"
#include "velhalt.h"
#include "velintr.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "veltool.h"
#include "veltool_depot.h"
#include "veltool_remover.h"
#include "veltool_station.h"
#include "veltool_way.h"
#include "velware.h"
#include "velworld.h"
#include "world/step_identity.h"

using namespace testing;
using namespace step_identity;

namespace {

const std::string FOLDER = VELU_PROGRAM_DIR "../step_identity_stale/";
constexpr sint16 SIZE = 32, ROAD = 10;
const koord FROM(6, ROAD), TO(26, ROAD);

/// A road between two truck stops; two trucks of their own and two of a line carry goods from the first to the
/// second. The stops are removed while every truck is loaded.
struct trucks_world_t {
	trucks_world_t()
	{
		settings_t sets = empty_map_settings(SIZE);
		world = world_on(sets, flat_grid(sets));
		me = world->get_player(0);
	}

	~trucks_world_t()
	{
		destroy_all_win(true);
		win_set_world(nullptr);
	}

	void build()
	{
		EXPECT_EQ(click_tool<tool_build_way_t>(*world, me, "road", {koord(1, ROAD), koord(30, ROAD)}), "");
		for (const koord k : {FROM, TO}) {
			EXPECT_EQ(click_tool<tool_build_station_t>(*world, me, "truck_stop", {k}), "");
		}
		EXPECT_EQ(click_tool<tool_build_depot_t>(*world, me, "road_depot", {koord(1, ROAD)}), "");
		depot_t *depot = world->lookup_kartenboden(koord(1, ROAD))->get_depot();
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
			if (cnv == trucks[2] || cnv == trucks[3]) {
				command(cnv, 'l', std::to_string(line.get_id()));
			}
			send_depot_command(me, depot, 'b', cnv);
			play_steps(*world, 12, frames_of(*world));
		}
		bool loaded = false;
		for (int step = 0; step < 4000 && !loaded; step++) {
			play_steps(*world, 1, frames_of(*world));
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
		EXPECT_EQ(stale_convoys().size(), 2u);
		EXPECT_EQ(stale_lines(), std::vector<uint16>{line.get_id()});
	}

	/// The convoy command "letter,convoy[,argument]" as the convoy's windows send it.
	void command(convoihandle_t cnv, char letter, const std::string &argument = "")
	{
		send_convoy_command(me, cnv, letter, argument);
	}

	/// The goods that the trucks carry.
	uint32 carried() const
	{
		uint32 sum = 0;
		for (const convoihandle_t &cnv : world->convoys()) {
			sum += cnv->front()->get_total_freight();
		}
		return sum;
	}

	static std::vector<uint16> stale_convoys()
	{
		std::vector<uint16> ids;
		for (const convoihandle_t &cnv : haltestelle_t::stale_convois) {
			ids.push_back(cnv.is_bound() ? cnv.get_id() : 0);
		}
		return ids;
	}

	static std::vector<uint16> stale_lines()
	{
		std::vector<uint16> ids;
		for (const linehandle_t &line : haltestelle_t::stale_lines) {
			ids.push_back(line.is_bound() ? line.get_id() : 0);
		}
		return ids;
	}

	std::unique_ptr<karte_t> world;
	player_t *me = nullptr;
};

// Saved at once, the copy drops the trucks' goods at the steps at which the running game drops them.
ISOLATED_TEST(StepIdentity, ALoadedGameChecksTheFreightOfRemovedStopsAtTheSavedGamesSteps)
{
	trucks_world_t s;
	ASSERT_NO_FATAL_FAILURE(s.build());
	ASSERT_GT(s.carried(), 0u);
	expect_steps_as_saved(s.world, FOLDER, "stops_removed", 400, 11);
	EXPECT_EQ(s.carried(), 0u) << "the goods for the removed stops are dropped";
}

// The lists come back in their order; an earlier file has none, and its game runs on. A truck sold before its check
// leaves the list.
ISOLATED_TEST(StepIdentity, TheConvoysAndLinesToCheckComeBackAsSaved)
{
	trucks_world_t s;
	ASSERT_NO_FATAL_FAILURE(s.build());
	const std::vector<uint16> convoys = s.stale_convoys(), lines = s.stale_lines();
	const std::string path = FOLDER + "stale_lists.xml";
	save_xml(*s.world, path);
	ASSERT_TRUE(s.world->load(path.c_str())) << s.world->get_load_error();
	EXPECT_EQ(s.stale_convoys(), convoys);
	EXPECT_EQ(s.stale_lines(), lines);

	const std::string earlier = FOLDER + "stale_lists-0.121.0.32.xml";
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(earlier.c_str(), loadsave_t::xml, 0, "velpak64/", "0.121.0.32"));
		s.world->save(&file, true);
		ASSERT_EQ(file.close(), nullptr);
	}
	ASSERT_TRUE(s.world->load(earlier.c_str())) << s.world->get_load_error();
	EXPECT_THAT(s.stale_convoys(), IsEmpty());
	EXPECT_THAT(s.stale_lines(), IsEmpty());
	play_steps(*s.world, 100, frames_of(*s.world));
	EXPECT_EQ(s.world->convoys().get_count(), 4u);

	ASSERT_TRUE(s.world->load(path.c_str())) << s.world->get_load_error();
	s.me = s.world->get_player(0);
	ASSERT_FALSE(haltestelle_t::stale_convois.empty());
	s.command(haltestelle_t::stale_convois.front(), 'x');
	for (int step = 0; step < 400 && s.world->convoys().get_count() == 4; step++) {
		play_steps(*s.world, 1, frames_of(*s.world));
	}
	EXPECT_EQ(s.world->convoys().get_count(), 3u);
	EXPECT_THAT(s.stale_convoys(), Not(Contains(0))) << "no gone convoy is left to check";
}

} // namespace
