// The stop mover, the make-public tool and the merge tool on small worlds with convoys' schedules.
#include <gtest/gtest.h>

#include <vector>

#include "dataobj/schedule.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "velconvoi.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "veltool_station_support.h"
#include "veltool_stop.h"

namespace {

using enum building_desc_t::btype;

// Fixture for tools that act on stations. Its helpers build stops through the real building tools,
// so that halts join, register and change owner as they do in play, and they give convoys
// schedules without needing any vehicles.
class StopTools : public station_tool_test_t {
protected:
	StopTools()
	{
		bus_stop = kind("bus stop", station, road_wt, 2);
		platform = kind("platform", station, track_wt, 2);
	}

	/// A road stop on a new road of the owner at (x, y).
	halthandle_t bus_stop_at(sint16 x, sint16 y, player_t *player = nullptr, ribi_t::ribi ribi = ribi_t::northsouth)
	{
		// A null player stands for the company, and the road and the stop on it then get the same
		// owner. Tests that need a stop on somebody else's road change the way's owner afterwards.
		player = player ? player : company;
		road_at(x, y, ribi, player);
		// EXPECT is used because ASSERT macros return without a value and so do not compile in a
		// function that returns one. After a failed build the test runs on with whatever halt_at
		// finds.
		EXPECT_EQ(click(tool_of(bus_stop), at(x, y), player), nullptr);
		return halt_at(x, y);
	}

	/// A convoy of the player without vehicles whose schedule calls at the tiles.
	convoihandle_t convoy(player_t *player, schedule_t *schedule, std::initializer_list<koord> stops)
	{
		// The entries are appended before the convoy gets the schedule. A refused append is
		// reported, since the schedule would then be shorter than the list the test compares with.
		for (const koord k : stops) {
			EXPECT_TRUE(schedule->append(surface(k.x, k.y)));
		}
		auto *cnv = new convoi_t(player);
		cnv->set_schedule(schedule);
		return cnv->self_handle();
	}

	// Keeps the order of the entries but drops their height, so tests can compare with plain map
	// coordinates.
	static std::vector<koord> stops_of(convoihandle_t cnv)
	{
		std::vector<koord> result;
		for (const schedule_entry_t &e : cnv->get_schedule()->get_entries()) {
			result.push_back(e.pos.get_2d());
		}
		return result;
	}

	/// Both clicks of a two-click tool.
	const char *two_clicks(tool_t &tool, koord3d first, koord3d second, player_t *player = nullptr)
	{
		const char *start = click(tool, first, player);
		// A first click that only sets the start returns an empty text, which is no error. Only a
		// non-empty text ends the sequence early, so the caller sees the error of whichever click
		// gave one.
		if (start && *start) {
			return start;
		}
		return click(tool, second, player);
	}

	building_desc_t *bus_stop, *platform;
};

TEST_F(StopTools, MovingABusStopChangesOnlyTheEntriesAtTheClickedTile)
{
	const halthandle_t a = bus_stop_at(5, 3);
	bus_stop_at(5, 4);
	// Both tiles must belong to one station. Otherwise the entry at (5, 4) would stay merely
	// because it is another halt, and the test would not show that the mover goes by tile.
	ASSERT_EQ(halt_at(5, 4), a);
	const halthandle_t b = bus_stop_at(9, 3);
	bus_stop_at(12, 3);
	const convoihandle_t own = convoy(company, new truck_schedule_t(), {{5, 3}, {5, 4}, {12, 3}});
	// This schedule already calls at the target. Replacing (5, 3) gives (9, 3) twice in a row,
	// which must shrink to one entry.
	const convoihandle_t revisit = convoy(company, new truck_schedule_t(), {{5, 3}, {9, 3}});
	const convoihandle_t rivals = convoy(rival, new truck_schedule_t(), {{5, 3}, {12, 3}});
	tool_stop_mover_t mover;
	ASSERT_EQ(two_clicks(mover, at(5, 3), at(9, 3)), nullptr);
	EXPECT_EQ(stops_of(own), (std::vector<koord>{{9, 3}, {5, 4}, {12, 3}}));
	EXPECT_EQ(stops_of(revisit), (std::vector<koord>{{9, 3}})) << "the repeated stop goes";
	EXPECT_EQ(stops_of(rivals), (std::vector<koord>{{5, 3}, {12, 3}})) << "another company's schedule stays";
	// The schedule alone is not enough: the target halt must also list the convoy among those that
	// call there.
	EXPECT_TRUE(b->get_registered_convoys().is_contained(own));
}

TEST_F(StopTools, MovingAStopChangesTheLinesThatCallThereAndTheirConvoysKeepIt)
{
	bus_stop_at(5, 3);
	const halthandle_t a = halt_at(5, 3);
	const halthandle_t b = bus_stop_at(9, 3);
	bus_stop_at(12, 3);
	const convoihandle_t cnv = convoy(company, new truck_schedule_t(), {{5, 3}, {12, 3}});
	vellinemgmt_t &lines = company->get_line_management();
	const linehandle_t line = lines.create_line(velline_t::truckline, company, cnv->get_schedule());
	cnv->set_line(line);
	ASSERT_EQ(cnv->get_line(), line);
	// Checked before the move, so that the missing registration afterwards is known to be the
	// mover's work and not a line that was never registered.
	ASSERT_TRUE(a->get_registered_lines().is_contained(line));
	tool_stop_mover_t mover;
	ASSERT_EQ(two_clicks(mover, at(5, 3), at(9, 3)), nullptr);
	std::vector<koord> line_stops;
	for (const schedule_entry_t &e : line->get_schedule()->get_entries()) {
		line_stops.push_back(e.pos.get_2d());
	}
	EXPECT_EQ(line_stops, (std::vector<koord>{{9, 3}, {12, 3}}));
	EXPECT_FALSE(a->get_registered_lines().is_contained(line));
	EXPECT_TRUE(b->get_registered_lines().is_contained(line));
	// The line's next update of its convoys brings them the moved stop, not the old one.
	cnv->check_pending_updates();
	EXPECT_EQ(stops_of(cnv), (std::vector<koord>{{9, 3}, {12, 3}}));
}

TEST_F(StopTools, MovingAPlatformChangesEntriesAtAnyTileOfItsRun)
{
	for (const bool north_south : {true, false}) {
		SCOPED_TRACE(north_south ? "north-south" : "east-west");
		// Both layouts use tiles such as (3, 3) and (7, 7), so each direction begins with fresh()
		// before any track is laid.
		fresh();
		// Lets one set of numbers serve both directions: tile(5, 3) is (3, 5) on the north-south
		// track and (5, 3) on the east-west one.
		const auto tile = [&](sint16 along, sint16 across) {
			return north_south ? koord(across, along) : koord(along, across);
		};
		const ribi_t::ribi line = north_south ? ribi_t::northsouth : ribi_t::eastwest;
		for (sint16 i = 2; i <= 10; i++) {
			// Two parallel tracks, each nine tiles long. The first gets a platform of three tiles,
			// 4 to 6, and the second a single platform tile at 5.
			for (const sint16 across : {3, 7}) {
				lay(tile(i, across).x, tile(i, across).y, track, line, company);
			}
		}
		for (sint16 i = 4; i <= 6; i++) {
			ASSERT_EQ(click(tool_of(platform), at(tile(i, 3).x, tile(i, 3).y)), nullptr);
		}
		ASSERT_EQ(click(tool_of(platform), at(tile(5, 7).x, tile(5, 7).y)), nullptr);
		// The schedules name the two ends of the platform and a tile of the same track outside it.
		// None names tile 5, the one clicked, so an entry can change only because the mover looks
		// along the whole run.
		const convoihandle_t end = convoy(company, new train_schedule_t(), {tile(6, 3), tile(9, 7)});
		const convoihandle_t first = convoy(company, new train_schedule_t(), {tile(4, 3), tile(9, 7)});
		const convoihandle_t off = convoy(company, new train_schedule_t(), {tile(8, 3), tile(9, 7)});
		tool_stop_mover_t mover;
		const koord from = tile(5, 3), to = tile(5, 7);
		ASSERT_EQ(two_clicks(mover, at(from.x, from.y), at(to.x, to.y)), nullptr);
		// Whichever tile of the run an entry named, it ends up on the exact tile of the second
		// click.
		EXPECT_EQ(stops_of(end), (std::vector<koord>{to, tile(9, 7)}));
		EXPECT_EQ(stops_of(first), (std::vector<koord>{to, tile(9, 7)}));
		EXPECT_EQ(stops_of(off), (std::vector<koord>{tile(8, 3), tile(9, 7)})) << "track beyond the platform";
	}
}

TEST_F(StopTools, TheMoverRefusesMixedOrUnsuitablePlaces)
{
	bus_stop_at(5, 3);
	road_at(9, 3, ribi_t::northsouth);
	lay(9, 6, track, ribi_t::northsouth, company);
	ASSERT_EQ(click(tool_of(platform), at(9, 6)), nullptr);
	bus_stop_at(12, 3, rival);
	// The places are an own road stop at (5, 3), plain road at (9, 3), an own platform at (9, 6),
	// a rival's stop at (12, 3) and bare land at (2, 2).
	const struct {
		const char *what;
		koord first, second;
		const char *error;
	} cases[] = {
	    {"station to waypoint", {5, 3}, {9, 3}, "Can only move from halt to halt or waypoint to waypoint."},
	    {"waypoint to station", {9, 3}, {5, 3}, "Can only move from halt to halt or waypoint to waypoint."},
	    {"road stop to a platform", {5, 3}, {9, 6}, "No suitable ground!"},
	    {"first click on bare land", {2, 2}, {5, 3}, "No suitable ground!"},
	    // Another company's stop is no station the player may use: it counts as a waypoint.
	    {"another company's stop", {12, 3}, {5, 3}, "Can only move from halt to halt or waypoint to waypoint."},
	};
	// The schedule calls at both the station and the waypoint, so a refusal that had already
	// changed entries for either would show.
	const convoihandle_t cnv = convoy(company, new truck_schedule_t(), {{5, 3}, {9, 3}});
	for (const auto &[what, first, second, error] : cases) {
		SCOPED_TRACE(what);
		// A new mover for each case keeps a start set by the previous case from turning the next
		// first click into a second one.
		tool_stop_mover_t mover;
		EXPECT_STREQ(two_clicks(mover, at(first.x, first.y), at(second.x, second.y)), error);
		EXPECT_EQ(stops_of(cnv), (std::vector<koord>{{5, 3}, {9, 3}}));
	}
}

TEST_F(StopTools, AStationMadePublicGoesWithItsRoadAndJoinsItsPublicNeighbour)
{
	const halthandle_t own = bus_stop_at(5, 5);
	// The stations touch only at a corner and have different owners, so they are still two when
	// the tool is used.
	const halthandle_t neighbour = bus_stop_at(6, 6, public_player);
	tool_make_stop_public_t tool;
	EXPECT_STREQ(click(tool, at(2, 2)), "No suitable ground!");
	// Read after the refused click on bare land, so the difference covers the successful click
	// alone.
	const sint64 before = money(company);
	ASSERT_EQ(click(tool, at(5, 5)), nullptr);
	EXPECT_LT(money(company), before);
	// The clicked station is the one that survives the merge. Its handle stays valid, while the
	// neighbour's becomes unbound and its tile passes over.
	ASSERT_TRUE(own.is_bound());
	EXPECT_EQ(own->get_owner(), public_player);
	EXPECT_EQ(surface(5, 5)->get_weg(road_wt)->get_owner(), public_player);
	EXPECT_FALSE(neighbour.is_bound()) << "merged into the station made public";
	EXPECT_EQ(halt_at(6, 6), own);
	// Shift takes it back.
	ASSERT_EQ(click(tool, at(5, 5), company, tool_t::WFL_SHIFT), nullptr);
	EXPECT_EQ(own->get_owner(), company);
}

TEST_F(StopTools, APrivateWayIsRefusedWhenPublicWaysAreDisabled)
{
	world->get_settings().disable_make_way_public = true;
	const halthandle_t own = bus_stop_at(5, 5);
	tool_make_stop_public_t tool;
	const sint64 before = money(company);
	// The refusal must come before anything is changed or paid, hence the checks of owner and
	// money after it.
	EXPECT_STREQ(click(tool, at(5, 5)), "Not allowed to make publicly owned ways!");
	EXPECT_EQ(own->get_owner(), company);
	EXPECT_EQ(money(company), before);
	// With only a public road under it the station may go.
	const halthandle_t on_public_road = bus_stop_at(9, 5, company);
	// Only the way changes hands; the stop on it is still the company's. With no private way left
	// under the station, the setting has nothing to forbid.
	surface(9, 5)->get_weg(road_wt)->set_owner(public_player);
	EXPECT_EQ(click(tool, at(9, 5)), nullptr);
	EXPECT_EQ(on_public_road->get_owner(), public_player);
}

TEST_F(StopTools, MergingCostsMoreTheFartherApartTheStationsAre)
{
	// The cast makes the subtraction signed, as the result may be negative. A month shift of 20
	// gives 2 and multiplies the price by four; 17 gives -1 and halves it.
	const sint32 shift = sint32(world->get_ticks_per_world_month_shift()) - 18;
	// Shifting by a negative count is undefined in C++, so a negative shift becomes a right shift
	// by its absolute value.
	const auto scaled = [&](sint64 v) { return shift >= 0 ? v << shift : v >> -shift; };
	// Negated because the check below compares the money spent, which is positive, with the
	// setting's cost.
	const sint64 unit = -world->get_settings().cost_multiply_merge_halt;
	// Stations a tile apart join when built, so the nearest pair is two tiles apart.
	const struct {
		sint16 distance;
		uint32 allowed;
		const char *error;
		sint64 factor;
	} cases[] = {
	    {2, 10, nullptr, 1},
	    {3, 10, nullptr, 2},
	    {4, 10, nullptr, 4},
	    {2, 2, "Too far away to merge stations!", 0},
	    {2, 0, "Too far away to merge stations!", 0},
	};
	for (const auto &[distance, allowed, error, factor] : cases) {
		SCOPED_TRACE(testing::Message() << "distance " << distance << " allowed " << allowed);
		fresh();
		world->get_settings().allow_merge_distant_halt = allowed;
		const halthandle_t a = bus_stop_at(3, 5, company, ribi_t::eastwest);
		const halthandle_t b = bus_stop_at(sint16(3 + distance), 5, company, ribi_t::eastwest);
		ASSERT_NE(a, b);
		EXPECT_EQ(tool_merge_stop_t::distance(a, b), distance);
		tool_merge_stop_t merge;
		const sint64 before = money(company);
		const char *result = two_clicks(merge, at(3, 5), at(sint16(3 + distance), 5));
		// EXPECT_STREQ tells a null pointer from an empty text. Both mean success here, so both
		// are turned into the empty text first.
		EXPECT_STREQ(result ? result : "", error ? error : "");
		// A refused merge has factor 0, so this also checks that it costs nothing.
		EXPECT_EQ(before - money(company), scaled(unit * factor));
		EXPECT_EQ(b.is_bound(), error != nullptr);
		if (!error) {
			EXPECT_EQ(halt_at(sint16(3 + distance), 5), a);
		}
	}
}

TEST_F(StopTools, MergedStationsKeepTheLinesThatCallAtTheirTiles)
{
	// Stations made by the merge tool and by a station made private that joins its neighbour.
	const struct {
		const char *how;
		bool make_private;
	} cases[] = {{"merge tool", false}, {"made private", true}};
	for (const auto &[how, make_private] : cases) {
		SCOPED_TRACE(how);
		fresh();
		world->get_settings().allow_merge_distant_halt = 10;
		// The two stations must not join while being built. For the merge tool they lie two tiles
		// apart; for the other case they are adjacent but belong to different owners.
		const halthandle_t kept = bus_stop_at(3, 5, make_private ? public_player : company, ribi_t::eastwest);
		const halthandle_t merged = bus_stop_at(make_private ? 4 : 5, 5, company, ribi_t::eastwest);
		const halthandle_t far = bus_stop_at(10, 5, company, ribi_t::eastwest);
		ASSERT_NE(kept, merged);
		const linehandle_t line = company->get_line_management().create_line(velline_t::truckline, company);
		// The line calls at the tile of the station that will vanish and at a distant one, never
		// at the station that is kept.
		for (const sint16 x : {sint16(make_private ? 4 : 5), sint16(10)}) {
			ASSERT_TRUE(line->get_schedule()->append(surface(x, 5)));
		}
		auto *cnv = new convoi_t(company);
		// The convoy gets a copy, so that it and the line do not share one schedule object.
		cnv->set_schedule(line->get_schedule()->copy());
		cnv->set_line(line);
		ASSERT_EQ(cnv->get_line(), line);
		ASSERT_TRUE(merged->get_registered_lines().is_contained(line));
		// Without this the later check would prove nothing: the kept station must gain the line
		// through the merge.
		ASSERT_FALSE(kept->get_registered_lines().is_contained(line));

		if (make_private) {
			tool_make_stop_public_t tool;
			ASSERT_EQ(click(tool, at(3, 5), company, tool_t::WFL_SHIFT), nullptr);
		}
		else {
			tool_merge_stop_t merge;
			// The first click names the station that is kept, the second the one that is absorbed.
			const char *result = two_clicks(merge, at(3, 5), at(5, 5));
			ASSERT_STREQ(result ? result : "", "");
		}
		ASSERT_FALSE(merged.is_bound());
		ASSERT_EQ(halt_at(make_private ? 4 : 5, 5), kept);
		EXPECT_TRUE(kept->get_registered_lines().is_contained(line));
		// The distant station took no part in the merge and must not lose the line when the
		// registrations are renewed.
		EXPECT_TRUE(far->get_registered_lines().is_contained(line));
		// Removes the convoy before the next round calls fresh().
		cnv->destroy();
	}
}

} // namespace
