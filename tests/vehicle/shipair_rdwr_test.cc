/*
 * Saves a world with a ship and an aircraft under way, loads it into a fresh world and compares a
 * text description of both. The fixture object owns the world, and the tests swap that world for a
 * new one while the descriptors held by the fixture stay in use. One test repeats the round trip
 * in several stream modes and then runs the loaded convoys to their destinations, the other
 * reloads with a smaller set of vehicle kinds. Convoy pointers end with their world, so convoys
 * are looked up again after a load.
 */
#include <gmock/gmock.h>

#include "gui/velwin.h"
#include "support/stream_fixture.h"
#include "vehicle/shipair_support.h"

using namespace testing;

namespace {

// Republishes protected helpers of the world fixtures, so that a stream test can hold the world as
// a member instead of deriving from a second fixture.
class shipair_fixture_t : public shipair_world_test_t {
public:
	// testing::Test declares this pure virtual; without an override the class could not be
	// instantiated by hand.
	void TestBody() override {}
	using goods_world_test_t::passengers;
	using rail_world_test_t::coach;
	using rail_world_test_t::engine;
	using rail_world_test_t::holder;
	using rail_world_test_t::rail_stop;
	using rail_world_test_t::run;
	using rail_world_test_t::surface;
	using rail_world_test_t::vehicle;
	using rail_world_test_t::world;
	using shipair_world_test_t::canal;
	using shipair_world_test_t::plane;
	using shipair_world_test_t::runway;
	using shipair_world_test_t::ship;
	using shipair_world_test_t::single_at;
	using shipair_world_test_t::way_row;
};

class ShipAirRecord : public stream_test_t {
protected:
	// The canal joins both ports in row 1, while the two runways lie apart in rows 3 and 12, so
	// the aircraft has to fly to get from A to B.
	ShipAirRecord()
	{
		f = std::make_unique<shipair_fixture_t>();
		f->way_row(1, 14, 1, f->canal);
		f->rail_stop({koord(2, 1)}, "Port A", water_wt);
		f->rail_stop({koord(13, 1)}, "Port B", water_wt);
		f->way_row(2, 5, 3, f->runway);
		f->way_row(9, 12, 12, f->runway);
		f->rail_stop({koord(3, 3)}, "A", air_wt);
		f->rail_stop({koord(12, 12)}, "B", air_wt);
	}
	~ShipAirRecord() override
	{
		// Windows go first, while the world they may show still exists.
		destroy_all_win(true);
		f.reset();
	}

	/// Each convoy's state and vehicles, an aircraft's flight data, and who holds the runway tiles.
	std::string describe() const
	{
		std::string out;
		for (const convoihandle_t &cnv : f->world->convoys()) {
			out += std::to_string(cnv.get_id()) + " " + convoi_t::state_names[cnv->get_state()] + " route " +
			    std::to_string(cnv->get_route()->get_count());
			for (uint8 i = 0; i < cnv->get_vehicle_count(); i++) {
				const vehicle_t *v = cnv->get_vehikel(i);
				out += " " + std::to_string(v->get_typ()) + "@" + v->get_pos().get_str() + "/" +
				    std::to_string(v->get_steps()) + " index " + std::to_string(v->get_route_index());
				// The static_cast below has no run-time check, so the type has to be tested before
				// it.
				if (v->get_typ() == obj_t::air_vehicle) {
					const auto *a = static_cast<const air_vehicle_t *>(v);
					out += " flight " + std::to_string(a->get_flight_state()) + " height " +
					    std::to_string(a->get_flying_height()) + "->" + std::to_string(a->get_target_height()) +
					    " marks " + std::to_string(a->get_takeoff()) + "," + std::to_string(a->get_touchdown()) + "," +
					    std::to_string(a->get_search_for_stop());
				}
			}
			out += "\n";
		}
		out += "runways held:";
		// These are the tiles of both runways laid in the constructor, x 2 to 5 in row 3 and x 9
		// to 12 in row 12. If a runway moves or grows, this list has to follow.
		for (const koord k : {koord(2, 3), koord(3, 3), koord(4, 3), koord(5, 3), koord(9, 12), koord(10, 12),
		         koord(11, 12), koord(12, 12)}) {
			out += " " + std::to_string(f->holder(k.x, k.y, air_wt));
		}
		return out;
	}

	std::unique_ptr<shipair_fixture_t> f;
};

TEST_F(ShipAirRecord, ASailingShipAndAFlyingAircraftComeBackAndSaveTheSameBytes)
{
	convoi_t *boat = f->single_at(2, 1, f->ship, {koord(2, 1), koord(13, 1)});
	convoi_t *jet = f->single_at(3, 3, f->plane, {koord(3, 3), koord(12, 12)});
	boat->start();
	jet->start();
	const auto *a = static_cast<const air_vehicle_t *>(jet->front());
	const int frames = f->run({boat, jet}, 5000, [&] { return a->get_flight_state() == air_vehicle_t::flying; });
	ASSERT_GE(frames, 0);
	// The condition is never true, so this runs a few frames on and the save happens a little
	// after the change to flying.
	f->run({boat, jet}, 3, [] { return false; });
	ASSERT_EQ(boat->get_state(), convoi_t::DRIVING);
	ASSERT_TRUE(a->is_flying());
	const std::string expected = describe();
	// A vehicle is written as a space, its type number and '@'. Both types must be in the text, or
	// a description without vehicles could match itself and prove nothing.
	ASSERT_THAT(expected, HasSubstr(" 80@")) << expected;
	ASSERT_THAT(expected, HasSubstr(" 81@")) << expected;
	for (const auto mode : {loadsave_t::binary, loadsave_t::xml, loadsave_t::zstd}) {
		SCOPED_TRACE(int(mode));
		std::string previous;
		// Round 0 saves the world as it stands, rounds 1 and 2 save a world that was just loaded.
		// Bytes are compared in round 2, against those of round 1, so both sides come from loaded
		// worlds. The description is compared after every load.
		for (int round = 0; round < 3; round++) {
			const std::string bytes = save([&](loadsave_t &file) { f->world->save(&file, true); }, mode);
			if (round == 2) {
				EXPECT_TRUE(bytes == previous) << "a loaded ship and aircraft save the bytes they were read from";
			}
			previous = bytes;
			// The old world is destroyed before the new one is built. The assignment alone would
			// construct the new karte_t while the old one was still alive. The pointers boat, jet
			// and a are not used from here on.
			f->world.reset();
			f->world = std::make_unique<karte_t>();
			load([&](loadsave_t &file) { EXPECT_TRUE(f->world->load(&file)); });
			EXPECT_EQ(describe(), expected);
		}
	}
	// The loaded aircraft lands at B and the loaded ship reaches port B.
	ASSERT_EQ(f->world->convoys().get_count(), 2u);
	std::vector<convoi_t *> loaded;
	for (const convoihandle_t &c : f->world->convoys()) {
		loaded.push_back(c.get_rep());
	}
	// Looks at the first convoy whose front vehicle has the type. An aircraft passing over the
	// tile does not count, since it must also have stopped flying.
	const auto at = [&](obj_t::typ t, koord k) {
		for (const convoi_t *c : loaded) {
			if (c->front()->get_typ() == t) {
				return c->front()->get_pos().get_2d() == k && !c->front()->is_flying();
			}
		}
		return false;
	};
	bool plane_there = false, ship_there = false;
	const int later = f->run(loaded, 20000, [&] {
		// The flags keep an arrival once seen: the two need not stand at their destinations in the
		// same frame, and one may have left again before the other arrives.
		plane_there |= at(obj_t::air_vehicle, koord(12, 12));
		ship_there |= at(obj_t::water_vehicle, koord(13, 1));
		return plane_there && ship_there;
	});
	std::string where;
	for (const convoi_t *c : loaded) {
		where += std::string(convoi_t::state_names[c->get_state()]) + " " + c->front()->get_pos().get_str() + "; ";
	}
	EXPECT_GE(later, 0) << plane_there << ship_there << " " << where;
}

TEST_F(ShipAirRecord, ShipsAndAircraftOfKindsNoLongerInThePakSetAreReplacedByTheirOwnWayType)
{
	const vehicle_desc_t *old_ship = f->vehicle("Old ship", water_wt, 200, 50000, 25, 40, f->passengers);
	const vehicle_desc_t *old_plane = f->vehicle("Old plane", air_wt, 1500, 15000, 300, 40, f->passengers);
	convoi_t *boat = f->single_at(2, 1, old_ship, {koord(2, 1), koord(13, 1)});
	convoi_t *jet = f->single_at(3, 3, old_plane, {koord(3, 3), koord(12, 12)});
	boat->start();
	jet->start();
	// The return value is not needed: the condition never holds, and the run just gets both
	// vehicles going before the save.
	f->run({boat, jet}, 50, [] { return false; });
	const std::string bytes = save([&](loadsave_t &file) { f->world->save(&file, true); }, loadsave_t::binary);
	// The world goes before the vehicle kinds are reset, because its vehicles still refer to them.
	// The test relies on reset() leaving the descriptors alive, as it registers and compares the
	// same pointers afterwards.
	f->world.reset();
	vehicle_builder_t::reset();
	// The old kinds are left out here. Rail kinds are registered too, so a replacement that
	// ignored the way type could pick a wrong one.
	for (const vehicle_desc_t *kept : {f->engine, f->coach, f->ship, f->plane}) {
		vehicle_builder_t::register_desc(kept);
	}
	vehicle_builder_t::successfully_loaded();
	f->world = std::make_unique<karte_t>();
	load([&](loadsave_t &file) { EXPECT_TRUE(f->world->load(&file)); });
	ASSERT_EQ(f->world->convoys().get_count(), 2u);
	const struct {
		obj_t::typ type;
		const vehicle_desc_t *replacement;
	} cases[] = {{obj_t::water_vehicle, f->ship}, {obj_t::air_vehicle, f->plane}};
	for (const auto &[type, replacement] : cases) {
		SCOPED_TRACE(int(type));
		// Without the count, a type missing from the loaded world would skip the comparison and
		// pass unnoticed.
		int found = 0;
		for (const convoihandle_t &c : f->world->convoys()) {
			if (c->front()->get_typ() == type) {
				EXPECT_EQ(c->front()->get_desc(), replacement);
				found++;
			}
		}
		EXPECT_EQ(found, 1);
	}
}

} // namespace
