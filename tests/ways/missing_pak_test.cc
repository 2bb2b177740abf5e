// A saved way, sign, way object, bridge, tunnel or power line whose kind the pak set lacks is reported with its
// severity.
#include <gmock/gmock.h>

#include <functional>
#include <memory>

#include "bauer/brueckenbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/wegbauer.h"
#include "boden/wege/kanal.h"
#include "boden/wege/runway.h"
#include "boden/wege/schiene.h"
#include "boden/wege/strasse.h"
#include "obj/bruecke.h"
#include "obj/leitung.h"
#include "obj/roadsign.h"
#include "obj/tunnel.h"
#include "obj/wayobj.h"
#include "support/stream_fixture.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

// Two fixtures are needed at once: the save stream comes by inheritance, the way world as a
// member. The destructor body drops the world, so it is gone before the stream part is torn down.
class MissingPakTest : public stream_test_t {
protected:
	MissingPakTest() { world_fixture = std::make_unique<fixture_t>(); }
	~MissingPakTest() override { world_fixture.reset(); }

	class fixture_t : public way_world_test_t {
	public:
		// Googletest leaves TestBody pure virtual; the empty override turns the world fixture into
		// an ordinary object that can be created by hand. The using lines open the inherited
		// members to the tests outside the class.
		void TestBody() override {}
		using way_world_test_t::build;
		using way_world_test_t::descs;
		using way_world_test_t::road;
		using way_world_test_t::surface;
		using way_world_test_t::world;
	};

	/// Saves the object and reads it back with the loading constructor.
	template <class obj_type>
	std::unique_ptr<obj_type> reload(std::unique_ptr<obj_type> saved)
	{
		// The object never stood on a tile, so it is marked not_on_map before it is saved and
		// before the by-value parameter is destroyed after the call. The loaded copy is left
		// unmarked, since a caller may still put it on the map.
		saved->set_flag(obj_t::not_on_map);
		save([&](loadsave_t &file) { saved->rdwr(&file); });
		std::unique_ptr<obj_type> loaded;
		load([&](loadsave_t &file) { loaded = std::make_unique<obj_type>(&file); });
		return loaded;
	}

	/// Saves the object, reads it back and deletes both.
	template <class obj_type>
	void round_trip(std::unique_ptr<obj_type> saved)
	{
		// The loaded object is a temporary: it gets its mark within the expression that ends its
		// life.
		reload(std::move(saved))->set_flag(obj_t::not_on_map);
	}

	template <class way_type>
	void way_round_trip(const way_desc_t *desc)
	{
		auto w = std::make_unique<way_type>();
		w->set_desc(desc);
		round_trip(std::move(w));
	}

	std::unique_ptr<fixture_t> world_fixture;
};

TEST_F(MissingPakTest, EveryRecordReportsItsMissingKind)
{
	desc_factory_t &descs = world_fixture->descs;
	const koord3d pos(2, 2, 0);
	using level_t = karte_t::missing_level_t;
	const struct {
		const char *name;
		level_t level;
		// A std::function hides the object type, so one table can hold round trips of different
		// classes.
		std::function<void(const char *)> save_and_load;
	} cases[] = {
	    {"lost road", karte_t::MISSING_WAY,
	        [&](const char *n) { way_round_trip<strasse_t>(descs.way(n, road_wt, 50)); }},
	    {"lost track", karte_t::MISSING_WAY,
	        [&](const char *n) { way_round_trip<schiene_t>(descs.way(n, track_wt, 50)); }},
	    {"lost canal", karte_t::MISSING_WAY,
	        [&](const char *n) { way_round_trip<kanal_t>(descs.way(n, water_wt, 10)); }},
	    {"lost runway", karte_t::MISSING_WAY,
	        [&](const char *n) { way_round_trip<runway_t>(descs.way(n, air_wt, 300)); }},
	    {"lost sign", karte_t::MISSING_SIGN,
	        [&](const char *n) {
		        round_trip(std::make_unique<roadsign_t>(
		            nullptr, pos, ribi_t::north, descs.sign(n, road_wt, roadsign_desc_t::ONE_WAY, 4), true));
	        }},
	    {"lost fence", karte_t::MISSING_WAYOBJ,
	        [&](const char *n) {
		        round_trip(
		            std::make_unique<wayobj_t>(pos, nullptr, ribi_t::north, descs.way_obj(n, track_wt, 50, false)));
	        }},
	    {"lost bridge", karte_t::MISSING_BRIDGE,
	        [&](const char *n) {
		        bridge_desc_t *lost = descs.bridge(n, road_wt, 50, {0}, {});
		        descs.add_cursor(lost, 4, n);
		        round_trip(std::make_unique<bruecke_t>(pos, nullptr, lost, bridge_desc_t::ns_segment));
	        }},
	    {"lost tunnel", karte_t::MISSING_WAY,
	        [&](const char *n) { round_trip(std::make_unique<tunnel_t>(pos, nullptr, descs.tunnel(n, road_wt, 50))); }},
	    {"lost power line", karte_t::MISSING_WAY,
	        [&](const char *n) {
		        // The constructor has no argument for the kind; the line takes it from the
		        // builder's static pointer. The pointer is cleared again before saving and
		        // loading, so the lost kind is not left behind as the builder's current one.
		        way_builder_t::leitung_desc = descs.way(n, powerline_wt, 0);
		        auto line = std::make_unique<leitung_t>(pos, nullptr);
		        way_builder_t::leitung_desc = nullptr;
		        round_trip(std::move(line));
	        }},
	};
	for (const auto &[name, level, save_and_load] : cases) {
		save_and_load(name);
		// The list is reached through a static function and is read after each case, so every case
		// uses a name of its own: an entry found here cannot stem from another case.
		const auto &missing = karte_t::get_missing_paks();
		const auto *found = missing.access(name);
		ASSERT_NE(found, nullptr) << name;
		EXPECT_EQ(*found, level) << name;
	}
	EXPECT_EQ(karte_t::get_missing_paks().access("road"), nullptr) << "a known kind is not missing";
}

// Loading alone leaves the kind null. The replacement is chosen in finish_rd, because it depends
// on the way under the object and that is only known once the object stands on its ground.
TEST_F(MissingPakTest, ALoadedBridgeOrTunnelWithoutItsKindTakesTheBestForItsWay)
{
	fixture_t &f = *world_fixture;
	desc_factory_t &descs = f.descs;
	const struct {
		const char *name;
		sint32 speed, maintenance;
	} kinds[] = {{"slow", 60, 100}, {"fast", 120, 200}, {"faster", 140, 300}};
	// Speed and maintenance rise together, so the cheapest and the fastest kind differ and the
	// name tells which rule made the choice.
	for (const auto &[name, speed, maintenance] : kinds) {
		bridge_desc_t *b = descs.bridge(std::string(name) + " bridge", road_wt, speed, {0}, {});
		descs.add_cursor(b, 4, std::string(name) + " bridge");
		b->maintenance = maintenance;
		bridge_builder_t::register_desc(b);
		tunnel_desc_t *t = descs.tunnel(std::string(name) + " tunnel", road_wt, speed);
		t->maintenance = maintenance;
		tunnel_builder_t::register_desc(t);
	}
	// Unlike the three kinds above, this one is not registered with the builder, so loading cannot
	// find it by name.
	bridge_desc_t *lost_bridge = descs.bridge("gone bridge", road_wt, 50, {0}, {});
	descs.add_cursor(lost_bridge, 4, "gone bridge");
	weg_t *way = f.build(3, 3, f.road, ribi_t::northsouth);
	ASSERT_NE(way, nullptr);
	grund_t *gr = f.surface(3, 3);

	std::unique_ptr<bruecke_t> bridge =
	    reload(std::make_unique<bruecke_t>(gr->get_pos(), nullptr, lost_bridge, bridge_desc_t::ns_segment));
	EXPECT_EQ(bridge->get_desc(), nullptr);
	// The order matters: position, then entry in the ground's object list, then finish_rd, which
	// looks for the way there.
	bridge->set_pos(gr->get_pos());
	gr->obj_add(bridge.get());
	bridge->finish_rd();
	ASSERT_NE(bridge->get_desc(), nullptr);
	// Of 60, 120 and 140 km/h only the last two reach 100; "fast" costs 200 against 300.
	EXPECT_STREQ(bridge->get_desc()->get_name(), "fast bridge") << "the cheapest that reaches the way's 100 km/h";
	// The chosen bridge also passes its own limit on to the way, which rises from 100 to 120.
	EXPECT_EQ(way->get_max_speed(), 120);
	bridge.release(); // the ground has it now

	std::unique_ptr<tunnel_t> tunnel =
	    reload(std::make_unique<tunnel_t>(gr->get_pos(), nullptr, descs.tunnel("gone tunnel", road_wt, 50)));
	EXPECT_EQ(tunnel->get_desc(), nullptr);
	tunnel->set_pos(gr->get_pos());
	gr->obj_add(tunnel.get());
	tunnel->finish_rd();
	ASSERT_NE(tunnel->get_desc(), nullptr);
	EXPECT_STREQ(tunnel->get_desc()->get_name(), "faster tunnel") << "none reaches 450 km/h: the fastest";
	tunnel.release(); // the ground has it now
	// The world goes first, as its bridge and tunnel still refer to registered kinds. The
	// builders' registers are static and are emptied so that no later test finds these kinds.
	f.world.reset();
	bridge_builder_t::reset();
	tunnel_builder_t::reset();
}

} // namespace
