/*
 * Checks the movement arithmetic of vehicle_base_t with a minimal vehicle that takes its tiles
 * from a queue instead of a route. A direction is set first, since it decides the screen steps and
 * the last step on a tile; then the vehicle is driven, turned or queried. Most expectations stand
 * in tables with the input beside the result. The diagonal multiplier is static and outlives a
 * vehicle, so the fixture restores it after each test.
 */
#include <gmock/gmock.h>

#include <deque>

#include "vehicle/velvehicle.h"
#include "world/world_support.h"

using namespace testing;

namespace {

/// Hops onto the grounds it is given, one per hop, and stops when they run out.
class stepper_t : public vehicle_base_t {
public:
	/// Stands on no ground's list.
	explicit stepper_t(koord3d pos) : vehicle_base_t(pos) { set_flag(not_on_map); }
	typ get_typ() const override { return road_vehicle; }
	// A null result refuses the hop, and the vehicle then stays at the last step of its tile. A
	// granted tile leaves the queue at once, so it is not offered twice.
	grund_t *hop_check() override
	{
		if (ahead.empty()) {
			return nullptr;
		}
		grund_t *gr = ahead.front();
		ahead.pop_front();
		return gr;
	}
	void hop(grund_t *gr) override
	{
		// The direction is worked out before set_pos(), while get_pos() is still the tile being
		// left.
		calc_set_direction(get_pos(), gr->get_pos());
		set_pos(gr->get_pos());
		hops++;
	}
	// Lets a case begin in the middle of a tile.
	void set_steps(uint8 s) { steps = s; }
	// Holds borrowed pointers: the grounds belong to the world.
	std::deque<grund_t *> ahead;
	int hops = 0;
};

class VehicleBaseTest : public world_test_t {
protected:
	VehicleBaseTest() : world_test_t(8, 8) {}
	// The multiplier is shared by all vehicles, so a test that changed it would otherwise alter
	// the step counts of the next one in the same process.
	~VehicleBaseTest() override { vehicle_base_t::set_diagonal_multiplier(724, 724); }

	// Heads the vehicle from (1, 1) to (2, 1) and queues the tiles from (2, 1) eastwards. With
	// tiles_ahead 0 the first hop is refused. The map is 8 tiles wide, so at most 6 tiles fit.
	void aim_east(stepper_t &m, int tiles_ahead)
	{
		m.calc_set_direction(surface(1, 1)->get_pos(), surface(2, 1)->get_pos());
		for (int i = 0; i < tiles_ahead; i++) {
			m.ahead.push_back(surface(sint16(2 + i), 1));
		}
	}
};

TEST_F(VehicleBaseTest, DirectionsAndScreenStepsOfEveryMove)
{
	// The last row has no move at all: equal positions give southwest, with the screen steps and
	// last step of that diagonal.
	const struct {
		sint16 dx, dy;
		ribi_t::ribi dir;
		sint8 screen_dx, screen_dy;
		// Steps count from 0, so 255 means 256 steps on a straight tile and 180 means 181 on a
		// diagonal one.
		uint8 last_step;
	} cases[] = {
	    {0, -1, ribi_t::north, 2, -1, 255},
	    {0, 1, ribi_t::south, -2, 1, 255},
	    {-1, 0, ribi_t::west, -2, -1, 255},
	    {1, 0, ribi_t::east, 2, 1, 255},
	    {1, 1, ribi_t::southeast, 0, 2, 180},
	    {-1, -1, ribi_t::northwest, 0, -2, 180},
	    {1, -1, ribi_t::northeast, 4, 0, 180},
	    {-1, 1, ribi_t::southwest, -4, 0, 180},
	    {0, 0, ribi_t::southwest, -4, 0, 180},
	};
	for (const auto &[dx, dy, dir, sdx, sdy, last] : cases) {
		stepper_t m(koord3d(3, 3, 0));
		EXPECT_EQ(m.calc_set_direction(koord3d(3, 3, 0), koord3d(sint16(3 + dx), sint16(3 + dy), 0)), dir);
		EXPECT_EQ(m.get_screen_dx(), sdx) << dx << "," << dy;
		EXPECT_EQ(m.get_screen_dy(), sdy) << dx << "," << dy;
		EXPECT_EQ(m.get_last_step(), last) << dx << "," << dy;
		// The saved form's table agrees with the move.
		EXPECT_EQ(vehicle_base_t::dxdy[ribi_t::dirs[dir]][0], sdx);
		EXPECT_EQ(vehicle_base_t::dxdy[ribi_t::dirs[dir]][1], sdy);
	}
}

TEST_F(VehicleBaseTest, DrivingTurnsDistanceIntoStepsAndHops)
{
	// One step costs 4096 units of distance, and the result is the distance really used. From step
	// 10, 245 steps reach 255 and the 246th hops and leaves step 0. From step 200 with no tile
	// ahead, 55 of 100 steps are used. With one tile ahead, 256 steps include the hop and 255 more
	// reach its end, 511 in all.
	const struct {
		const char *what;
		uint8 start;
		uint32 distance;
		int tiles_ahead;
		uint32 used;
		uint8 steps_after;
		int hops;
	} cases[] = {
	    {"less than a step moves nothing", 10, 4095, 1, 0, 10, 0},
	    {"whole steps only", 10, 3 * 4096 + 100, 1, 3 * 4096, 13, 0},
	    {"up to the last step without a hop", 10, 245 * 4096, 1, 245 * 4096, 255, 0},
	    {"one step more hops", 10, 246 * 4096, 1, 246 * 4096, 0, 1},
	    {"over two tiles", 0, 600 * 4096, 2, 600 * 4096, 600 - 512, 2},
	    {"a refused hop stops at the last step", 200, 100 * 4096, 0, 55 * 4096, 255, 0},
	    {"the second hop refused", 0, 600 * 4096, 1, 511 * 4096, 255, 1},
	};
	for (const auto &[what, start, distance, tiles_ahead, used, steps_after, hops] : cases) {
		stepper_t m(surface(1, 1)->get_pos());
		aim_east(m, tiles_ahead);
		m.set_steps(start);
		EXPECT_EQ(m.do_drive(distance), used) << what;
		EXPECT_EQ(m.get_steps(), steps_after) << what;
		EXPECT_EQ(m.hops, hops) << what;
	}
}

TEST_F(VehicleBaseTest, DiagonalTilesFollowTheMultiplier)
{
	// Expects the multiplier 724 on entry. A larger multiplier means fewer steps on a diagonal:
	// 724 gives 181 and 1024 gives 128, whose last step is 127.
	EXPECT_EQ(vehicle_base_t::diagonal_vehicle_steps_per_tile, 181);
	vehicle_base_t::set_diagonal_multiplier(1024, 1024);
	EXPECT_EQ(vehicle_base_t::diagonal_vehicle_steps_per_tile, 128);
	stepper_t diagonal(koord3d(3, 3, 0));
	diagonal.calc_set_direction(koord3d(3, 3, 0), koord3d(4, 4, 0));
	EXPECT_EQ(diagonal.get_last_step(), 127);
	EXPECT_FALSE(diagonal.need_realignment()) << "same multiplier as saved";
	// The two arguments now differ, which makes a vehicle on a diagonal need realignment. A
	// straight tile keeps its length, so the vehicle heading east does not.
	vehicle_base_t::set_diagonal_multiplier(724, 1024);
	EXPECT_TRUE(diagonal.need_realignment());
	stepper_t straight(koord3d(3, 3, 0));
	straight.calc_set_direction(koord3d(3, 3, 0), koord3d(4, 3, 0));
	EXPECT_FALSE(straight.need_realignment());
}

TEST_F(VehicleBaseTest, FourTurnsRestoreDirectionAndScreenSteps)
{
	// Straight and diagonal headings are both covered. After each quarter turn the screen step
	// must match the table entry of the new direction, and four turns must lead back to the start.
	for (const koord to : {koord(1, 0), koord(0, 1), koord(1, 1), koord(-1, 1), koord(-1, -1)}) {
		stepper_t m(surface(3, 3)->get_pos());
		m.calc_set_direction(koord3d(3, 3, 0), koord3d(sint16(3 + to.x), sint16(3 + to.y), 0));
		const ribi_t::ribi dir = m.get_direction();
		const sint8 dx = m.get_screen_dx(), dy = m.get_screen_dy();
		for (int turn = 0; turn < 4; turn++) {
			m.rotate90();
			EXPECT_EQ(vehicle_base_t::dxdy[ribi_t::dirs[m.get_direction()]][0], m.get_screen_dx())
			    << "turn " << turn << " keeps the table's deltas";
		}
		EXPECT_EQ(m.get_direction(), dir);
		EXPECT_EQ(m.get_screen_dx(), dx);
		EXPECT_EQ(m.get_screen_dy(), dy);
	}
}

TEST_F(VehicleBaseTest, OldOffsetsPastTheTileEdge)
{
	// The cases agree with |x| + 2 * |y| reaching 32, as a tile is twice as wide as high. (16, 8)
	// gives 16 + 16 = 32 and hops, (10, 10) gives 10 + 20 = 30 and does not.
	const struct {
		sint8 x, y;
		bool hops;
	} cases[] = {{0, 0, false}, {31, 0, false}, {32, 0, true}, {0, 16, true}, {0, 15, false}, {-31, 0, false},
	    {-32, 0, true}, {16, 8, true}, {-16, -8, true}, {10, 10, false}};
	for (const auto &[x, y, hops] : cases) {
		EXPECT_EQ(vehicle_base_t::is_about_to_hop(x, y), hops) << int(x) << "," << int(y);
	}
}

TEST_F(VehicleBaseTest, LaneCrossingYieldsToTheTurnOnTheFarSide)
{
	stepper_t m(koord3d(3, 3, 0));
	// Heading north: east is a right turn (-1), west a left turn (+1).
	const struct {
		bool drive_left;
		ribi_t::ribi own, other;
		bool passing, forced, result;
	} cases[] = {
	    {false, ribi_t::west, ribi_t::north, false, false, true},
	    {false, ribi_t::north, ribi_t::west, false, false, false},
	    {false, ribi_t::north, ribi_t::north, false, false, false},
	    {false, ribi_t::north, ribi_t::north, false, true, true},
	    {true, ribi_t::west, ribi_t::north, false, false, false},
	    {true, ribi_t::east, ribi_t::north, false, false, true},
	    {false, ribi_t::east, ribi_t::north, true, false, true},
	};
	for (const auto &[left, own, other, passing, forced, result] : cases) {
		// The driving side is read from the world's settings, so it is set before each call and
		// put back to false after the loop.
		world->get_settings().drive_left = left;
		// When driving on the right, own west against other north gives true. With drive_left the
		// same pair gives false and own east gives true. Passing swaps the side again, and equal
		// directions give true just when forced.
		EXPECT_EQ(m.judge_lane_crossing(ribi_t::north, own, other, passing, forced), result)
		    << left << " " << int(own) << " " << int(other);
	}
	world->get_settings().drive_left = false;
}

} // namespace
