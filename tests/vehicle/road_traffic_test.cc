// City cars on small road grids: where they drive, a red light, their end, the tool, and their records.
#include <gmock/gmock.h>

#include "bauer/wegbauer.h"
#include "boden/wege/strasse.h"
#include "dataobj/crossing_logic.h"
#include "obj/roadsign.h"
#include "support/stream_fixture.h"
#include "support/way_fixture.h"
#include "utils/velrandom.h"
#include "vehicle/road_traffic_support.h"
#include "veltool_command.h"
#include "veltool_general.h"
#include "veltool_remover.h"

using namespace testing;

namespace {

// A test that moves its car through drive() steps that car alone: the world's clock and its other
// objects stand still, and the frame counts below are frames of 64 ticks for this one car.
class CityCarTest : public traffic_world_test_t {
protected:
	/// Where the car stands, tile by tile, while it drives the frames.
	std::vector<koord> trail(private_car_t *c, int frames)
	{
		std::vector<koord> seen;
		// The callback serves as a probe before each step and returns false, so drive() ends only
		// at the limit or when a step asks for deletion. The start tile is therefore the first
		// entry, and the place reached by the last step is not looked at.
		drive(c, frames, [&] {
			// Only repeats in a row are dropped. A car that goes 3, 4, 4, 3 leaves 3, 4, 3, so
			// turning back stays visible.
			if (seen.empty() || seen.back() != c->get_pos().get_2d()) {
				seen.push_back(c->get_pos().get_2d());
			}
			return false;
		});
		return seen;
	}

	/// A traffic light on (x, y) open for the directions given.
	roadsign_t *light_at(sint16 x, sint16 y, ribi_t::ribi open)
	{
		// The descriptor is made at the first call and shared by later lights of the same test.
		if (!light) {
			light = descs.sign("light", road_wt, roadsign_desc_t::NONE, 8);
		}
		grund_t *gr = surface(x, y);
		auto *sign = new roadsign_t(world->get_public_player(), gr->get_pos(), open, light);
		gr->obj_add(sign);
		sign->set_dir(open);
		return sign;
	}

	roadsign_desc_t *light = nullptr;
};

TEST_F(CityCarTest, FollowsEveryGridOfRoadsAndNeverLeavesIt)
{
	// A row, an L and a square ring: the car never leaves the road and drives all of it.
	const struct {
		const char *grid;
		std::vector<std::pair<koord, koord>> pieces;
		koord start;
	} cases[] = {
	    {"row", {{{2, 13}, {10, 13}}}, {5, 13}},
	    {"bend", {{{2, 10}, {8, 10}}, {{8, 7}, {8, 10}}}, {4, 10}},
	    {"ring", {{{2, 1}, {8, 1}}, {{2, 5}, {8, 5}}, {{2, 1}, {2, 5}}, {{8, 1}, {8, 5}}}, {5, 1}},
	};
	// Roads of earlier cases stay on the map, so the grids must not touch: the ring ends at y 5,
	// the bend spans y 7 to 10 and the row lies on y 13. A new grid needs a free strip around it
	// too, or the car could wander into a neighbour.
	for (const auto &[grid, pieces, start] : cases) {
		SCOPED_TRACE(grid);
		// Pairs in a std::set are sorted by x, then y. std::includes below needs both of its
		// ranges in that same order.
		std::set<std::pair<sint16, sint16>> road;
		for (const auto &[a, b] : pieces) {
			if (a.y == b.y) {
				road_row(a.x, b.x, a.y);
			}
			else {
				road_column(a.x, a.y, b.y);
			}
			// Each piece must run from the lower to the higher coordinate, or these loops insert
			// nothing. Tiles shared by two pieces count once: the bend has 7 + 4 - 1 = 10 tiles,
			// the ring 7 + 7 + 5 + 5 - 4 = 20.
			for (sint16 y = a.y; y <= b.y; y++) {
				for (sint16 x = a.x; x <= b.x; x++) {
					road.insert({x, y});
				}
			}
		}
		// Seeding before every car makes the random draws of a case start from the same point, so
		// a failure can be repeated.
		setvelrand(7, KEEP_SEED);
		private_car_t *c = car_at(start.x, start.y);
		ASSERT_EQ(c->get_desc(), car);
		const std::vector<koord> seen = trail(c, 6000);
		std::set<std::pair<sint16, sint16>> visited;
		for (size_t i = 0; i < seen.size(); i++) {
			visited.insert({seen[i].x, seen[i].y});
			if (i > 0) {
				// Standing frames are already gone from the trail, so every pair is a real move,
				// and a tile that was jumped over would show here as a larger distance.
				EXPECT_EQ(koord_distance(seen[i - 1], seen[i]), 1) << "one tile at a time";
			}
		}
		EXPECT_TRUE(std::includes(road.begin(), road.end(), visited.begin(), visited.end())) << "it left the road";
		// A dead end is left in the frame it is reached, so a frame's end may never find the car there.
		std::set<std::pair<sint16, sint16>> inner;
		for (const auto &[x, y] : road) {
			// Tiles with exactly two connections must be visited. That leaves out the two ends of
			// the row, so x 3 to 9 remain, while all 20 tiles of the ring qualify.
			if (ribi_t::is_twoway(surface(x, y)->get_weg_ribi(road_wt))) {
				inner.insert({x, y});
			}
		}
		EXPECT_TRUE(std::includes(visited.begin(), visited.end(), inner.begin(), inner.end())) << "it drove all of it";
		// Life left over shows that the trail was not cut short by the car reaching its end.
		EXPECT_GT(c->get_time_to_life(), 0);
		delete c;
	}
}

TEST_F(CityCarTest, WaitsAtARedLightFacingItAndGoesOnWhenItTurnsGreen)
{
	road_row(2, 12, 5);
	roadsign_t *sign = light_at(8, 5, ribi_t::northsouth);
	private_car_t *c = car_at(4, 5);
	// Being on x 7 is not enough, since a moving car passes there too; is_stuck() makes it a halt.
	// The road runs east-west and the light on x 8 is open north-south, so this is the last tile
	// before it.
	int frames = drive(c, 8000, [&] { return c->get_pos().x == 7 && c->is_stuck(); });
	ASSERT_GE(frames, 0) << "it stands in front of the light";
	// Only the car is stepped, so the sign keeps its directions until set_dir() below, and the car
	// has to stay put for all 3000 frames.
	drive(c, 3000, [] { return false; });
	EXPECT_EQ(c->get_pos().x, 7) << "red stays red";
	EXPECT_EQ(c->get_direction(), ribi_t::east) << "facing its next tile";
	EXPECT_EQ(c->get_current_speed(), 0);
	sign->set_dir(ribi_t::eastwest);
	// The light stands on x 8, so x 10 means the car has driven over its tile and beyond.
	frames = drive(c, 3000, [&] { return c->get_pos().x == 10; });
	EXPECT_GE(frames, 0) << "green lets it through";
	delete c;
}

TEST_F(CityCarTest, HoldsJunctionQuartersOnlyWhileItCrossesAndFreesThemWhenDeleted)
{
	road_row(2, 12, 6);
	road_column(7, 2, 10);
	// Quarters are taken only where the road has no passing lane of its own.
	auto *junction = static_cast<strasse_t *>(surface(7, 6)->get_weg(road_wt));
	junction->set_overtaking_mode(strasse_t::overtaking_oneway);
	const koord3d centre = surface(7, 6)->get_pos();
	private_car_t *c = car_at(4, 6);
	const auto holds = [&] {
		bool any = false;
		for (int q = 0; q < 4; q++) {
			any |= junction->get_reserved_by(q) == c;
		}
		return any;
	};
	int crossings = 0;
	bool was_on = false;
	drive(c, 8000, [&] {
		const bool on = c->get_pos() == centre;
		// On the junction the car must hold a quarter, and when the junction is neither its tile
		// nor its next one it must hold none. With the junction as next tile nothing is checked,
		// because the car may have reserved already or still be about to.
		if (on) {
			EXPECT_TRUE(holds()) << "on the junction";
		}
		else if (c->get_pos_next() != centre) {
			EXPECT_FALSE(holds()) << "away from it at " << c->get_pos().get_str();
		}
		// Counts entries, not frames: on, on, off, on adds 1, 0, 0, 1. The previous frame's answer
		// has to be stored after this line.
		crossings += on && !was_on;
		was_on = on;
		return false;
	});
	// The second crossing shows that quarters can be taken again after they were given back.
	EXPECT_GE(crossings, 2);
	// The car must stand on the junction when it is deleted. Elsewhere it might hold nothing, and
	// the loop after the delete would pass without testing the release.
	drive(c, 8000, [&] { return c->get_pos() == centre; });
	ASSERT_EQ(c->get_pos(), centre);
	delete c;
	for (int q = 0; q < 4; q++) {
		EXPECT_EQ(junction->get_reserved_by(q), nullptr) << "quarter " << q;
	}
}

TEST_F(CityCarTest, TheClearReservationToolOnOneJunctionFreesEveryTileTheCarHolds)
{
	road_row(2, 12, 6);
	// The two columns lie side by side, so the junctions on x 7 and x 8 are neighbours and one car
	// can hold quarters of both at once.
	road_column(7, 2, 10);
	road_column(8, 2, 10);
	strasse_t *junctions[2];
	for (const sint16 x : {sint16(7), sint16(8)}) {
		junctions[x - 7] = static_cast<strasse_t *>(surface(x, 6)->get_weg(road_wt));
		junctions[x - 7]->set_overtaking_mode(strasse_t::overtaking_oneway);
	}
	private_car_t *c = car_at(4, 6);
	const auto held = [&](const strasse_t *road) {
		int n = 0;
		for (int q = 0; q < 4; q++) {
			n += road->get_reserved_by(q) == c;
		}
		return n;
	};
	// drive() gives -1 at its limit, so this fails if both junctions were not held in the same
	// frame.
	ASSERT_GE(drive(c, 8000, [&] { return held(junctions[0]) > 0 && held(junctions[1]) > 0; }), 0)
	    << "the car never held both junctions";
	tool_clear_reservation_t tool;
	bool suspended = false;
	EXPECT_EQ(world->call_work(&tool, world->get_player(0), junctions[0]->get_pos(), suspended), nullptr);
	// The tool was used on the first junction only. The quarters on the tiles and the car's own
	// list of reserved tiles describe the same holdings, so both have to be empty afterwards.
	EXPECT_EQ(held(junctions[1]), 0) << "the other junction is free too";
	EXPECT_TRUE(c->get_reserved_tiles().empty());
	delete c;
}

TEST_F(CityCarTest, ALaneCrossingRequestRunsOutAfterEightThousandTicksAndIsRenewedAfterTenThousand)
{
	road_row(2, 12, 6);
	private_car_t *c = car_at(4, 6);
	// Standing still: a tile entry would clear the request.
	world->sync_remove(c);
	expect_lane_crossing_timing(*c);
	delete c;
}

TEST_F(CityCarTest, LivesItsMonthsAndIsDeletedByItsStepAtTheEnd)
{
	road_row(2, 12, 5);
	// The life comes from the setting at construction, at 1 << 20 ticks a month: 36 months give 36
	// * 1048576 = 37748736 ticks. The setting therefore has to be written before car_at().
	for (const auto &[months, expected] : {std::pair{36, 36u << 20}, std::pair{1, 1u << 20}}) {
		world->get_settings().default_citycar_life = months;
		private_car_t *c = car_at(6, 5);
		EXPECT_EQ(uint32(c->get_time_to_life()), expected);
		delete c;
	}
	private_car_t *c = car_at(6, 5);
	// Ten steps of 64 use 640 of the 641 ticks and leave 1; the eleventh uses that up and no
	// longer answers SYNC_OK, so the loop has counted 10.
	c->set_time_to_life(64 * 10 + 1);
	int steps = 0;
	while (c->sync_step(64) == sync_steppable::SYNC_OK && steps < 100) {
		steps++;
	}
	EXPECT_EQ(steps, 10) << "the step that uses up its time deletes it";
	// The car was stepped by hand, so the sync list has not acted on the answer. The test takes it
	// off the list and deletes it itself.
	world->sync_remove(c);
	delete c;
	EXPECT_TRUE(surface(6, 5)->get_objlist().get_top() >= 1);
	EXPECT_EQ(surface(6, 5)->suche_obj(obj_t::private_car), nullptr);
}

TEST_F(CityCarTest, AtTheEndOfTheRoadItTurnsBackAndOffTheRoadItDies)
{
	road_row(2, 4, 5);
	private_car_t *c = car_at(3, 5);
	const std::vector<koord> seen = trail(c, 3000);
	// The road has three tiles and the trail holds no repeats in a row, so four entries mean that
	// at least one tile was entered again: the car has turned back.
	ASSERT_GE(seen.size(), 4u);
	for (const koord k : seen) {
		EXPECT_TRUE(k.x >= 2 && k.x <= 4 && k.y == 5) << k.get_str();
	}
	// The road goes from under it: the next tile check ends its life.
	for (sint16 x : {2, 4}) {
		surface(x, 5)->obj_loesche_alle(nullptr);
		surface(x, 5)->weg_entfernen(road_wt, true);
	}
	// The callback does not end the run, so any result but -1 means that a step asked for the
	// car's deletion.
	const int frames = drive(c, 3000, [] { return false; });
	EXPECT_GE(frames, 0);
	EXPECT_LE(c->get_time_to_life(), 0);
	delete c;
}

TEST_F(CityCarTest, TheToolAddsOneCarOrAHundredOnAStraightRoadOnly)
{
	road_row(2, 8, 5);
	road_column(5, 2, 8);
	tool_add_citycar_t tool;
	const struct {
		koord at;
		uint8 flags;
		size_t cars;
	} cases[] = {
	    {{3, 5}, 0, 1}, {{3, 5}, 0, 1},   // a car stands there already
	    {{5, 5}, 0, 0},                   // a junction
	    {{2, 5}, 0, 0},                   // a dead end
	    {{7, 5}, tool_t::WFL_SHIFT, 100}, // shift: a hundred
	};
	// The cases share one map and run in order, and the whole tile is counted. The second click on
	// (3, 5) therefore expects 1 again, not 2: it adds nothing where a car stands.
	for (const auto &[at, flags, count] : cases) {
		SCOPED_TRACE(at.get_str());
		tool.flags = flags;
		tool.work(world->get_player(0), surface(at.x, at.y)->get_pos());
		size_t n = 0;
		const grund_t *gr = surface(at.x, at.y);
		for (uint8 i = 0; i < gr->get_objlist().get_top(); i++) {
			n += gr->obj_bei(i)->get_typ() == obj_t::private_car;
		}
		EXPECT_EQ(n, count);
	}
	// The test has no pointers to the cars the tool made, so it clears the two tiles that received
	// some.
	surface(7, 5)->obj_loesche_alle(nullptr);
	surface(3, 5)->obj_loesche_alle(nullptr);
}

TEST_F(CityCarTest, TheRemoverTakesACarThenAWalkerOffTheTileAndTheirStepsWithThem)
{
	road_row(2, 8, 5);
	private_car_t *c = car_at(5, 5);
	ASSERT_EQ(pedestrian_t::generate_pedestrians_at(surface(5, 5)->get_pos(), 1), 0);
	const auto *p = static_cast<const pedestrian_t *>(surface(5, 5)->suche_obj(obj_t::pedestrian));
	ASSERT_NE(p, nullptr);
	// Taken while both the car and the walker are listed, hence listed - 2 after the two clicks.
	const uint32 listed = world->get_sync_list().get_count();
	// Every click makes a tool of its own, so the second one carries nothing over from the first.
	const auto click = [&] {
		tool_remover_t tool;
		tool.flags = tool_t::WFL_LOCAL;
		tool.init(world->get_player(0));
		bool suspended = false;
		return world->call_work(&tool, world->get_player(0), surface(5, 5)->get_pos(), suspended);
	};
	EXPECT_EQ(click(), nullptr);
	EXPECT_EQ(surface(5, 5)->suche_obj(obj_t::private_car), nullptr) << "the car goes first";
	EXPECT_NE(surface(5, 5)->suche_obj(obj_t::pedestrian), nullptr);
	// Only the pointer's value is looked up; c must not be dereferenced after the click.
	EXPECT_FALSE(world->get_sync_list().is_contained(c));
	EXPECT_EQ(click(), nullptr);
	EXPECT_EQ(surface(5, 5)->suche_obj(obj_t::pedestrian), nullptr);
	EXPECT_EQ(world->get_sync_list().get_count(), listed - 2);
	EXPECT_NE(surface(5, 5)->get_weg(road_wt), nullptr) << "the road stays";
}

TEST_F(CityCarTest, ACarOnALevelCrossingGoesWithItsWorldWithoutLookingAtTheGroundBeingTornDown)
{
	road_row(2, 8, 5);
	way_desc_t *track = descs.way("track", track_wt, 120);
	way_builder_t::register_desc(track);
	// Both the track and the crossing kind have to be registered before the rails are laid across
	// the road, for that is when the crossing appears on the tile.
	crossing_logic_t::register_desc(descs.crossing("level crossing", road_wt, track_wt, 80, 120));
	weg_t *rails = weg_t::alloc(track_wt);
	rails->set_desc(track);
	surface(5, 5)->neuen_weg_bauen(rails, ribi_t::northsouth, nullptr);
	ASSERT_NE(surface(5, 5)->suche_obj(obj_t::crossing), nullptr);
	car_at(5, 5);
	// The crossing is listed before the car on its ground and goes first.
	world.reset();
	// Comes after the world is gone, because the crossing in it was made from the kind registered
	// here.
	crossing_logic_t::reset();
}

TEST_F(CityCarTest, TheTimelineSortsByIntroductionSpeedAndNameAndDropsRetiredKinds)
{
	citycar_desc_t *slow = citycar("Slow", 300, 1), *b = citycar("B", 640, 1), *old = citycar("Old", 640, 1);
	old->retire_date = 10;
	// With equal dates and speeds, B and Car can only be told apart by name. Slow, at 300 against
	// 640, comes before both.
	b->intro_date = car->intro_date;
	world->get_settings().use_timeline = 0;
	private_car_t::build_timeline_list(world.get());
	EXPECT_EQ(private_car_t::get_timeline().get_count(), 4u) << "without the timeline every kind";
	world->get_settings().use_timeline = 1;
	private_car_t::build_timeline_list(world.get());
	std::vector<std::string> names;
	for (const citycar_desc_t *d : private_car_t::get_timeline()) {
		names.push_back(d->get_name());
	}
	EXPECT_THAT(names, ElementsAre("Slow", "B", "Car"));
	(void)slow;
}

/// The car world, reachable from a stream test.
class traffic_fixture_t : public traffic_world_test_t {
public:
	// Test declares this pure virtual, so the empty body lets make_unique build the fixture
	// outside a TEST_F. GoogleTest does not run SetUp() for such an object, so the setup must
	// happen in constructors.
	void TestBody() override {}
	using traffic_world_test_t::car_at;
	using traffic_world_test_t::citycar;
	using traffic_world_test_t::drive;
	using traffic_world_test_t::road_row;
	using traffic_world_test_t::surface;
	using traffic_world_test_t::world;
};

class RoadTrafficRecord : public stream_test_t {
protected:
	RoadTrafficRecord() { f = std::make_unique<traffic_fixture_t>(); }
	~RoadTrafficRecord() override { f.reset(); }

	// Puts the car's state into one string, so a failed comparison shows which value differs.
	// Every slot of the route ring is listed, not just those still ahead.
	static std::string describe(const private_car_t &c)
	{
		// get_str() shares one buffer, so each position is copied before the next is printed.
		const auto at = [](const koord3d &p) { return std::string(p.get_str()); };
		std::string out = at(c.get_pos());
		out += " next " + at(c.get_pos_next());
		out += " steps " + std::to_string(c.get_steps()) + "/" + std::to_string(c.get_last_step());
		out += " dir " + std::to_string(c.get_direction()) + " speed " + std::to_string(c.get_current_speed());
		out += " life " + std::to_string(c.get_time_to_life()) + " prev " + at(c.get_pos_prev());
		out += " index " + std::to_string(c.get_route_index());
		out += std::string(" kind ") + (c.get_desc() ? c.get_desc()->get_name() : "none");
		out += " offsets " + std::to_string(c.get_xoff()) + "," + std::to_string(c.get_yoff());
		for (uint8 i = 0; i < c.get_ring_length(); i++) {
			out += " " + at(c.get_route_slot(i));
		}
		return out;
	}

	std::unique_ptr<traffic_fixture_t> f;
};

TEST_F(RoadTrafficRecord, ACarComesBackAsItWasAndSavesToTheSameBytes)
{
	f->road_row(2, 12, 5);
	private_car_t *c = f->car_at(5, 5);
	// 40 frames of 64 ticks bring the car into the middle of its drive before its record is taken.
	f->drive(c, 40, [] { return false; });
	for (const auto mode : {loadsave_t::binary, loadsave_t::xml, loadsave_t::zstd}) {
		SCOPED_TRACE(mode);
		const uint16 speed = c->get_current_speed();
		const std::string saved = save([&](loadsave_t &file) { c->rdwr(&file); }, mode);
		EXPECT_EQ(c->get_current_speed(), speed) << "saving changes nothing";
		const std::string expected = describe(*c);
		private_car_t *back = nullptr;
		load([&](loadsave_t &file) { back = new private_car_t(&file); });
		back->set_flag(obj_t::not_on_map);
		// The object list gives a loaded object its position.
		back->set_pos(c->get_pos());
		EXPECT_EQ(describe(*back), expected);
		// Nothing here adds the loaded car to the list; the loading constructor does so itself.
		EXPECT_TRUE(f->world->get_sync_list().is_contained(back));
		// The original is saved twice to show that saving is repeatable, and only then is the
		// loaded car's record compared with it.
		const std::string again = save([&](loadsave_t &file) { c->rdwr(&file); }, mode);
		EXPECT_EQ(again, saved);
		EXPECT_EQ(save([&](loadsave_t &file) { back->rdwr(&file); }, mode), again);
		delete back;
	}
	delete c;
}

TEST_F(RoadTrafficRecord, ACarOfAnUnknownKindTakesAnAvailableOneOrIsDropped)
{
	f->road_row(2, 12, 5);
	private_car_t *c = f->car_at(5, 5);
	save([&](loadsave_t &file) { c->rdwr(&file); });
	delete c;
	citycar_desc_t *other = f->citycar("Other", 500, 1);
	// With "Car" out of the table and the timeline rebuilt, the name in the record finds no kind
	// and "Other" is the only one left to take its place.
	private_car_t::table.remove("Car");
	private_car_t::build_timeline_list(f->world.get());
	private_car_t *back = nullptr;
	load([&](loadsave_t &file) { back = new private_car_t(&file); });
	back->set_flag(obj_t::not_on_map);
	EXPECT_EQ(back->get_desc(), other);
	delete back;
	// The same saved record is loaded again, now with no kind at all to fall back on. The car then
	// has no descriptor and stays out of the sync list.
	private_car_t::table.clear();
	private_car_t::build_timeline_list(f->world.get());
	log_capture_t log;
	load([&](loadsave_t &file) { back = new private_car_t(&file); });
	back->set_flag(obj_t::not_on_map);
	EXPECT_EQ(back->get_desc(), nullptr);
	EXPECT_FALSE(f->world->get_sync_list().is_contained(back));
	EXPECT_THAT(log.text(), HasSubstr("no private car objects found"));
	back->set_time_to_life(0);
	delete back;
}

TEST_F(RoadTrafficRecord, AWorldWithCarsAndWalkersLoadsAndSavesAgainToTheSameBytes)
{
	f->road_row(2, 12, 5);
	f->road_row(2, 12, 9);
	std::vector<private_car_t *> cars = {f->car_at(4, 5), f->car_at(9, 5), f->car_at(6, 9)};
	// Four a tile: figures of one lane and heading share tiles, whose order the file must keep.
	for (const sint16 x : {4, 8, 11}) {
		ASSERT_EQ(pedestrian_t::generate_pedestrians_at(f->surface(x, 9)->get_pos(), 4), 0);
	}
	// Short of the least walking time left, 6000 - 3 * 1536 ticks.
	for (int i = 0; i < 20; i++) {
		// 20 frames of 64 are 1280 ticks, below the 1392 of that sum, so all 12 walkers are still
		// there to be counted.
		f->world->sync_step(64, true, false);
	}
	const auto count = [](const karte_t &w, obj_t::typ t) {
		int n = 0;
		for (sint16 y = 0; y < w.get_size_y(); y++) {
			for (sint16 x = 0; x < w.get_size_x(); x++) {
				const grund_t *gr = w.lookup_kartenboden(koord(x, y));
				for (uint8 i = 0; i < gr->get_objlist().get_top(); i++) {
					n += gr->obj_bei(i)->get_typ() == t;
				}
			}
		}
		return n;
	};
	ASSERT_EQ(count(*f->world, obj_t::private_car), 3);
	ASSERT_EQ(count(*f->world, obj_t::pedestrian), 12);
	for (const auto mode : {loadsave_t::binary, loadsave_t::xml}) {
		SCOPED_TRACE(int(mode));
		const std::string first = save([&](loadsave_t &file) { f->world->save(&file, true); }, mode);
		// The static pointer names the current world. Clearing it does not delete the running
		// game, which the fixture still owns, and lets a second world be made beside it.
		karte_t::world = nullptr;
		auto copy = std::make_unique<karte_t>();
		load([&](loadsave_t &file) { EXPECT_TRUE(copy->load(&file)); });
		EXPECT_EQ(count(*copy, obj_t::private_car), 3);
		EXPECT_EQ(count(*copy, obj_t::pedestrian), 12);
		// Saving raised the speed of the cars in the running game as it did for the loaded ones.
		const std::string again = save([&](loadsave_t &file) { copy->save(&file, true); }, mode);
		karte_t::world = f->world.get();
		const std::string original_again = save([&](loadsave_t &file) { f->world->save(&file, true); }, mode);
		EXPECT_EQ(again, original_again);
		// The copy is made current again while it is torn down, so its objects go with their own
		// world. Afterwards the running game is put back for the next mode and for the fixture's
		// end.
		karte_t::world = copy.get();
		copy.reset();
		karte_t::world = f->world.get();
	}
}

} // namespace
