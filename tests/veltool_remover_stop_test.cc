// The removal tool on stop tiles: a company's own stop goes tile by tile, another company's stays.
#include <gmock/gmock.h>

#include <memory>
#include <vector>

#include "player/finance.h"
#include "player/velplayer.h"
#include "support/road_depots.h"
#include "support/station_fixture.h"
#include "veldepot.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "veltool_remover.h"

using namespace testing;

namespace {

/// Takes cargo by hand, as if loaded at a stop.
class carrying_vehicle_t : public road_vehicle_t {
public:
	using road_vehicle_t::road_vehicle_t;
	// Puts the packet straight into the vehicle, without a station handing it over. The cargo list
	// and total_freight must change together, or the vehicle's load would no longer match its
	// packets.
	void carry(const ware_t &w)
	{
		cargo.append(w);
		total_freight = uint16(total_freight + w.get_amount());
	}
};

class RemoverOnStops : public station_world_test_t {
protected:
	RemoverOnStops()
	{
		// The fixture's world may come without a player 2, so one is made only if missing, and the
		// pointer is fetched afterwards.
		if (!world->get_player(2)) {
			world->init_new_player(2, 1);
		}
		rival = world->get_player(2);
	}

	// Uses a new tool without a parameter for each click, so nothing carries over between clicks.
	// Returns null if something was removed, else the refusal text.
	const char *click(koord k, player_t *by)
	{
		tool_remover_t tool;
		tool.flags = tool_t::WFL_LOCAL;
		tool.init(by);
		bool suspended = false;
		return world->call_work(&tool, by, surface(k.x, k.y)->get_pos(), suspended);
	}

	/// A road depot of the owner on a road at (x, y).
	depot_t *place_depot(sint16 x, sint16 y)
	{
		// The road has to be on the tile before the depot is placed on it. It leads only east, so
		// the depot stands at a dead end.
		grund_t *gr = surface(x, y);
		weg_t *w = weg_t::alloc(road_wt);
		w->set_desc(road);
		gr->neuen_weg_bauen(w, ribi_t::east, owner);
		return depots.place(gr, owner);
	}

	player_t *rival = nullptr;
	road_depots_t depots;
};

TEST_F(RemoverOnStops, AStopTileGoesWithItsBuildingAndTheLastTakesTheStation)
{
	// One station with two tiles. The handle can still be asked after the station is gone, which a
	// plain pointer could not.
	const halthandle_t halt = stop({koord(4, 4), koord(5, 4)});
	ASSERT_TRUE(halt.is_bound());
	EXPECT_EQ(click(koord(4, 4), owner), nullptr);
	EXPECT_FALSE(surface(4, 4)->is_halt());
	EXPECT_EQ(surface(4, 4)->suche_obj(obj_t::gebaeude), nullptr);
	EXPECT_TRUE(surface(4, 4)->hat_weg(road_wt)) << "one step: the stop, not its road";
	ASSERT_TRUE(halt.is_bound()) << "the other tile keeps the station";
	EXPECT_EQ(click(koord(5, 4), owner), nullptr);
	EXPECT_FALSE(halt.is_bound());
}

TEST_F(RemoverOnStops, AnotherCompanysStopIsRefusedWithItsBuildingsText)
{
	const halthandle_t halt = stop({koord(6, 6)});
	// The expected text is asked from the building itself, so the test holds whatever the wording
	// is; what counts is that the tool passes it on unchanged.
	obj_t *building = surface(6, 6)->suche_obj(obj_t::gebaeude);
	ASSERT_NE(building, nullptr);
	const char *refusal = building->is_deletable(rival);
	ASSERT_NE(refusal, nullptr);
	const sint64 before = rival->get_finance()->get_account_balance();
	EXPECT_STREQ(click(koord(6, 6), rival), refusal);
	EXPECT_TRUE(halt.is_bound());
	EXPECT_TRUE(surface(6, 6)->is_halt());
	EXPECT_EQ(rival->get_finance()->get_account_balance(), before);
}

TEST_F(RemoverOnStops, ADepotGoesBeforeItsRoadAndTheWayRemoverRefusesItsTile)
{
	place_depot(8, 8);
	bool suspended = false;
	tool_t *remover = create_tool(0x1011);
	remover->default_param = "1";
	remover->init(owner);
	EXPECT_STREQ(world->call_work(remover, owner, surface(8, 8)->get_pos(), suspended), "No suitable ground!");
	// The tool from create_tool belongs to the caller.
	delete remover;
	ASSERT_NE(surface(8, 8)->get_depot(), nullptr);
	// Both rounds work on the same depot, so the one that must leave it standing comes first.
	for (const auto &[param, gone] :
	    {std::pair<const char *, bool>("25", false), std::pair<const char *, bool>("12", true)}) {
		SCOPED_TRACE(param);
		tool_remover_t tool;
		tool.default_param = param;
		tool.init(owner);
		world->call_work(&tool, owner, surface(8, 8)->get_pos(), suspended);
		EXPECT_EQ(surface(8, 8)->get_depot() == nullptr, gone);
	}
	EXPECT_TRUE(surface(8, 8)->hat_weg(road_wt)) << "the depot went, its road stays";
}

} // namespace

namespace {

TEST_F(RemoverOnStops, ALineThatNoLongerCallsAtAStationRedirectsTheFreightForIt)
{
	// Station s has two tiles and the line calls at (7, 2) only. Removing that tile ends the
	// line's service while s itself lives on through (6, 2).
	const halthandle_t a = stop({koord(2, 2)}), s = stop({koord(6, 2), koord(7, 2)});
	const linehandle_t line = owner->get_line_management().create_line(velline_t::truckline, owner);
	auto *schedule = new truck_schedule_t();
	ASSERT_TRUE(schedule->append(surface(2, 2)));
	ASSERT_TRUE(schedule->append(surface(7, 2)));
	schedule->finish_editing();
	line->set_schedule(schedule);
	auto *cnv = new convoi_t(owner);
	auto *v = new carrying_vehicle_t(koord3d::invalid, vehicle_kind(coal), owner, nullptr);
	cnv->add_vehikel(v);
	cnv->set_line(line);
	ASSERT_THAT(s->get_registered_lines(), Contains(line));
	ASSERT_THAT(s->get_registered_convoys(), Not(Contains(cnv->self_handle()))) << "the line calls for its convoys";
	// The packet has s as its next stop and as its destination, so the checks below can tell which
	// of the two was changed.
	v->carry(packet(coal, 10, s, s, koord(7, 2)));

	// The line called at the tile that goes; the station keeps its other tile.
	EXPECT_EQ(click(koord(7, 2), owner), nullptr);
	ASSERT_TRUE(s.is_bound());
	EXPECT_THAT(s->get_registered_lines(), Not(Contains(line)));
	// The cargo is looked at after a world step, not straight after the click.
	world->step();
	ASSERT_EQ(v->get_cargo().get_count(), 1u);
	// After the click the line's only remaining station is a, so that is where the packet can
	// change next.
	EXPECT_EQ(v->get_cargo().front().zwischenziel, a) << "no longer bound for a station the line does not serve";
	EXPECT_EQ(v->get_cargo().front().ziel, s) << "the destination still exists";
}

} // namespace
