// The junction that a one-way sign leads to, and the searches of the sign, way-object, bridge and tunnel kinds.
#include <gmock/gmock.h>

#include "bauer/brueckenbauer.h"
#include "bauer/tunnelbauer.h"
#include "obj/roadsign.h"
#include "obj/wayobj.h"
#include "utils/cbuffer_t.h"
#include "ways/way_support.h"

using namespace testing;

namespace {

// The map is 12 by 12 so that the ring of roads from (2, 2) to (8, 8) fits with free tiles around
// it, one of which later takes a side branch.
class IntersectionTest : public way_world_test_t {
protected:
	IntersectionTest() : way_world_test_t(12, 12)
	{
		one_way = descs.sign("one way", road_wt, roadsign_desc_t::ONE_WAY, 4);
	}

	// Builds a road whose open directions are exactly r, then sets the mode, because build takes
	// none. The default is one-way, the mode that the junction search follows from tile to tile.
	// The cast holds because the road kind yields a strasse_t.
	strasse_t *road_at(
	    sint16 x, sint16 y, ribi_t::ribi r, strasse_t::overtaking_mode_t mode = strasse_t::overtaking_oneway)
	{
		auto *s = static_cast<strasse_t *>(build(x, y, road, r));
		s->set_overtaking_mode(mode);
		return s;
	}

	// Puts a one-way sign on a tile. The tests build the road there first, and the sign joins the
	// ground's object list before its direction is set again.
	roadsign_t *sign_at(sint16 x, sint16 y, ribi_t::ribi dir)
	{
		auto *s = new roadsign_t(world->get_player(0), surface(x, y)->get_pos(), dir, one_way);
		surface(x, y)->obj_add(s);
		s->set_dir(dir);
		return s;
	}

	const roadsign_desc_t *one_way;
};

// The sign at (3, 6) has direction south and the road goes on north, so the search runs away from
// the sign's direction: (3, 5), then (3, 4), then (3, 3). Only the tile at (3, 4) changes between
// cases, and it decides whether the walk passes, stops there or fails.
TEST_F(IntersectionTest, FollowsOneWayRoadsToTheFirstJunction)
{
	enum { ONEWAY, TWOWAY, HALT, DEAD_END, TEE };
	const struct {
		int middle; ///< what the road at (3, 4) is
		bool found;
	} cases[] = {{ONEWAY, true}, {TWOWAY, false}, {HALT, true}, {DEAD_END, false}, {TEE, true}};
	for (const auto &[middle, found] : cases) {
		// A fresh world for each case keeps the road of the case before from blocking or joining
		// the new one. The sign is therefore placed again each time.
		make_world(12, 12);
		// The sign's own tile is two-way, yet the junction is found in three cases. The one-way
		// condition thus applies to the tiles after the sign, not to the one below it.
		road_at(3, 6, ribi_t::northsouth, strasse_t::overtaking_twoway);
		roadsign_t *s = sign_at(3, 6, ribi_t::south);
		road_at(3, 5, ribi_t::northsouth);
		switch (middle) {
		case ONEWAY:
			road_at(3, 4, ribi_t::northsouth);
			break;
		case TWOWAY:
			road_at(3, 4, ribi_t::northsouth, strasse_t::overtaking_twoway);
			break;
		case HALT:
			road_at(3, 4, ribi_t::northsouth, strasse_t::overtaking_halt);
			break;
		case DEAD_END:
			// With south alone, this tile has no way on to (3, 3), although the road there is open
			// towards it.
			road_at(3, 4, ribi_t::south);
			break;
		case TEE:
			// Three open directions make this tile a junction itself, so the walk ends here, one
			// tile before (3, 3).
			road_at(3, 4, ribi_t::northsouth | ribi_t::east);
			break;
		}
		// No road is built east, west or north of this tile. It counts as a junction by its
		// direction bits, not by its neighbours.
		road_at(3, 3, ribi_t::all);
		const koord3d expected = !found ? koord3d::invalid
		    : middle == TEE             ? surface(3, 4)->get_pos()
		                                : surface(3, 3)->get_pos();
		EXPECT_EQ(s->get_intersection(), expected) << "case " << middle;
	}
}

// The ring has 24 tiles with two directions each, so the walk finds neither a junction nor an end.
// Only a limit on the steps lets it return, and it then reports no junction.
TEST_F(IntersectionTest, FollowsBendsAndGivesUpOnARingAfterFiveHundredSteps)
{
	// A ring of one-way roads from (2, 2) to (8, 8) without any junction.
	for (sint16 i = 2; i <= 8; i++) {
		for (const koord k : {koord(i, 2), koord(i, 8), koord(2, i), koord(8, i)}) {
			// The four corners turn up twice in these lists, for example (2, 2) as koord(i, 2) and
			// as koord(2, i) when i is 2. Each tile must be built only once.
			if (surface(k.x, k.y)->hat_wege()) {
				continue;
			}
			ribi_t::ribi r = 0;
			// The vertical sides give north and south, the horizontal ones west and east, and the
			// outer limits drop one bit at the ends. So (5, 2) gets west and east, while the
			// corner (2, 2) gets south and east.
			r |= k.y > 2 && (k.x == 2 || k.x == 8) ? ribi_t::north : 0;
			r |= k.y < 8 && (k.x == 2 || k.x == 8) ? ribi_t::south : 0;
			r |= k.x > 2 && (k.y == 2 || k.y == 8) ? ribi_t::west : 0;
			r |= k.x < 8 && (k.y == 2 || k.y == 8) ? ribi_t::east : 0;
			road_at(k.x, k.y, r);
		}
	}
	roadsign_t *s = sign_at(5, 2, ribi_t::west);
	EXPECT_EQ(s->get_intersection(), koord3d::invalid);
	// Cut the ring open into a junction: the search goes round the bends to it.
	surface(2, 5)->get_weg(road_wt)->add_ribi(ribi_t::west);
	// The west bit just added gives (2, 5) a third direction, and this stub is the other end of
	// that branch. Whichever way round the ring the walk goes, it passes at least one corner on
	// the way there.
	road_at(1, 5, ribi_t::east);
	EXPECT_EQ(s->get_intersection(), surface(2, 5)->get_pos());
}

TEST_F(IntersectionTest, TheInformationAsksForTheJunction)
{
	road_at(3, 5, ribi_t::northsouth, strasse_t::overtaking_twoway);
	roadsign_t *s = sign_at(3, 5, ribi_t::south);
	road_at(3, 4, ribi_t::all);
	// Before the first show_info the stored position is all zeros, as no search has run yet.
	EXPECT_EQ(s->get_stored_intersection(), koord3d(0, 0, 0));
	// This call runs the search and stores its result, so it must come before the checks on the
	// stored junction and on the text.
	s->show_info();
	const koord3d junction = surface(3, 4)->get_pos();
	EXPECT_EQ(s->get_stored_intersection(), junction);
	EXPECT_EQ(s->get_lane_choice(), 0) << "a junction is known";
	cbuffer_t buf;
	s->info(buf);
	EXPECT_THAT(buf.get_str(), HasSubstr("intersection:(3,4," + std::to_string(junction.z) + ")"));
	EXPECT_THAT(buf.get_str(), HasSubstr("single way"));
	// With only north and south left, (3, 4) is no junction any more, and there is no road at (3,
	// 3) to go on to. The next search must fail.
	surface(3, 4)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::northsouth);
	// Any value other than 4 does here: it shows that the 4 below was written by show_info and was
	// not there before.
	s->set_lane_choice(1);
	s->show_info();
	EXPECT_EQ(s->get_stored_intersection(), koord3d::invalid);
	EXPECT_EQ(s->get_lane_choice(), 4);
}

// The kinds made here are entered in registries that belong to the classes, not to a world, so
// each test has to leave those registries empty for the next one.
class KindSearchTest : public way_world_test_t {
protected:
	~KindSearchTest() override
	{
		// This body runs before the inherited part of the fixture is destroyed, so the registries
		// let go of the kinds while the fixture still exists.
		roadsign_t::reset();
		wayobj_t::reset();
		bridge_builder_t::reset();
		tunnel_builder_t::reset();
	}

	/// The names of a list, for comparing orders.
	template <class list_t>
	static std::vector<std::string> names(const list_t &list)
	{
		std::vector<std::string> out;
		// The order of the list is kept, so ElementsAre on the result checks the sorting and
		// UnorderedElementsAre only the selection.
		for (const auto *d : list) {
			out.emplace_back(d->get_name());
		}
		return out;
	}

	// In the searches below date 0 means that dates do not count, and now() - 1 would wrap round
	// to 65535 in month 0. A failed assertion here keeps the test body from running.
	void SetUp() override { ASSERT_GT(now(), 0) << "the dates below count from the world's month"; }

	void set_timeline(bool on) { world->get_settings().use_timeline = on ? 1 : 0; }
	uint16 now() const { return static_cast<uint16>(world->get_current_month()); }
};

TEST_F(KindSearchTest, SignsByExactKindAndDate)
{
	using f = roadsign_desc_t;
	roadsign_desc_t *old_one_way = descs.sign("old one way", road_wt, f::ONE_WAY, 4);
	// The retirement month itself no longer counts as available, while the introduction month
	// does. At now() only the new sign is valid, and one month earlier only the old one.
	old_one_way->retire_date = now();
	roadsign_desc_t *new_one_way = descs.sign("new one way", road_wt, f::ONE_WAY, 4);
	new_one_way->intro_date = now();
	roadsign_desc_t *private_one_way = descs.sign("private", road_wt, f::ONE_WAY | f::PRIVATE_WAY, 4);
	roadsign_desc_t *tram_one_way = descs.sign("tram one way", tram_wt, f::ONE_WAY, 4);
	for (roadsign_desc_t *d : {old_one_way, new_one_way, private_one_way, tram_one_way}) {
		roadsign_t::register_desc(d);
	}
	// Flags must match exactly: a search for ONE_WAY alone does not return the private sign, which
	// has one flag more. The cast to uint16 is needed because now() - 1 is an int, which braces
	// would not narrow.
	const struct {
		uint16 flags;
		waytype_t wt;
		uint16 date;
		const roadsign_desc_t *expected;
	} cases[] = {{f::ONE_WAY, road_wt, now(), new_one_way}, {f::ONE_WAY, road_wt, uint16(now() - 1), old_one_way},
	    {f::ONE_WAY | f::PRIVATE_WAY, road_wt, now(), private_one_way}, {f::ONE_WAY, tram_wt, now(), tram_one_way},
	    {f::ONE_WAY, track_wt, 0, nullptr}, {f::CHOOSE_SIGN, road_wt, 0, nullptr}};
	for (const auto &[flags, wt, date, expected] : cases) {
		EXPECT_EQ(roadsign_t::roadsign_search(flags, wt, date), expected) << flags << " " << wt << " " << date;
	}
	// These lists take no date but follow the timeline setting. Without it the retired sign is
	// offered too. The tram sign is missing either way, as it has another way type.
	set_timeline(false);
	EXPECT_THAT(
	    names(roadsign_t::get_available_signs(road_wt)), UnorderedElementsAre("old one way", "new one way", "private"));
	set_timeline(true);
	EXPECT_THAT(names(roadsign_t::get_available_signs(road_wt)), UnorderedElementsAre("new one way", "private"));
}

TEST_F(KindSearchTest, SignalsInTheToolbarsOrder)
{
	using f = roadsign_desc_t;
	// Registered out of order on purpose of comparison: plain signals come first, by name, then
	// pre-signals, long block signals, choose signals and ends of choose.
	const struct {
		const char *name;
		uint16 flags;
		bool tool;
	} kinds[] = {{"choose", f::SIGNAL | f::CHOOSE_SIGN, true}, {"long block", f::SIGNAL | f::LONGBLOCK_SIGNAL, true},
	    {"beta", f::SIGNAL, true}, {"pre", f::SIGNAL | f::PRE_SIGNAL, true}, {"alpha", f::SIGNAL, true},
	    {"no icon", f::SIGNAL, false}, {"end of choose", f::SIGNAL | f::END_OF_CHOOSE, true}};
	for (const auto &[name, flags, tool] : kinds) {
		roadsign_desc_t *d = descs.sign(name, track_wt, flags, 16);
		// A kind without a cursor cannot stand in a toolbar, so "no icon" is registered but
		// missing from the menu below.
		if (tool) {
			descs.add_cursor(d, 3);
		}
		roadsign_t::register_desc(d);
	}
	roadsign_desc_t *road_sign = descs.sign("road sign", road_wt, f::ONE_WAY, 4);
	descs.add_cursor(road_sign, 3);
	roadsign_t::register_desc(road_sign);
	EXPECT_THAT(names(roadsign_t::get_menu_signs(track_wt)),
	    ElementsAre("alpha", "beta", "pre", "long block", "choose", "end of choose"));
	EXPECT_THAT(names(roadsign_t::get_menu_signs(road_wt)), ElementsAre("road sign"));
}

TEST_F(KindSearchTest, WayObjectsInTheToolbarsOrder)
{
	// The menu sorts by speed, and by name where speeds are equal, as with the two lines of 80.
	// The fence is both the slowest kind and the only one that is no overhead line; "hidden" has
	// no cursor and drops out.
	const struct {
		const char *name;
		waytype_t wt;
		sint32 speed;
		bool overhead, tool;
	} kinds[] = {{"fast line", track_wt, 200, true, true}, {"b slow line", track_wt, 80, true, true},
	    {"a slow line", track_wt, 80, true, true}, {"fence", track_wt, 60, false, true},
	    {"hidden", track_wt, 90, true, false}, {"tram line", tram_wt, 60, true, true}};
	for (const auto &[name, wt, speed, overhead, tool] : kinds) {
		way_obj_desc_t *d = descs.way_obj(name, wt, speed, overhead);
		if (tool) {
			descs.add_cursor(d, 8);
		}
		wayobj_t::register_desc(d);
	}
	EXPECT_THAT(
	    names(wayobj_t::get_menu_wayobjs(track_wt)), ElementsAre("fence", "a slow line", "b slow line", "fast line"));
	EXPECT_THAT(names(wayobj_t::get_menu_wayobjs(tram_wt)), ElementsAre("tram line"));
	// Several lines fit this request, so only the properties that every valid answer has are
	// checked, not which one is picked.
	const way_obj_desc_t *line = wayobj_t::get_overhead_line(track_wt, 0);
	ASSERT_NE(line, nullptr);
	EXPECT_TRUE(line->is_overhead_line());
	EXPECT_EQ(line->get_waytype(), track_wt);
	EXPECT_EQ(wayobj_t::get_overhead_line(road_wt, 0), nullptr);
}

/// Bridges and tunnels choose alike: of those fast enough the cheapest to keep, else the fastest.
TEST_F(KindSearchTest, BridgesAndTunnelsByMaintenanceAmongTheFastEnough)
{
	const struct {
		const char *name;
		sint32 speed, maintenance;
		bool retired;
	} kinds[] = {
	    {"slow", 60, 100, false}, {"medium", 100, 300, false}, {"fast", 120, 200, false}, {"old cheap", 200, 50, true}};
	for (const auto &[name, speed, maintenance, retired] : kinds) {
		bridge_desc_t *b = descs.bridge(std::string(name) + " bridge", road_wt, speed, {0}, {});
		descs.add_cursor(b, 4, std::string(name) + " bridge");
		tunnel_desc_t *t = descs.tunnel(std::string(name) + " tunnel", road_wt, speed);
		// Both pointers are cast to their common base so that one braced list can hold them and
		// one loop can set the same upkeep and dates for bridge and tunnel.
		for (obj_desc_transport_related_t *d :
		    {static_cast<obj_desc_transport_related_t *>(b), static_cast<obj_desc_transport_related_t *>(t)}) {
			d->maintenance = maintenance;
			if (retired) {
				d->retire_date = now();
			}
		}
		bridge_builder_t::register_desc(b);
		tunnel_builder_t::register_desc(t);
	}
	// At 90, medium (upkeep 300) and fast (upkeep 200) qualify, and fast is cheaper. At 150 no
	// current kind is quick enough, so the fastest, 120, is taken. Date 0 admits the retired kind:
	// it wins at 90 with upkeep 50, and at 250 as the fastest with 200.
	const struct {
		sint32 min_speed;
		uint16 date;
		const char *expected;
	} cases[] = {
	    {90, now(), "fast"}, {150, now(), "fast"}, {50, now(), "slow"}, {90, 0, "old cheap"}, {250, 0, "old cheap"}};
	for (const auto &[min_speed, date, expected] : cases) {
		const bridge_desc_t *b = bridge_builder_t::find_bridge(road_wt, min_speed, date);
		const tunnel_desc_t *t = tunnel_builder_t::get_tunnel_desc(road_wt, min_speed, date);
		ASSERT_TRUE(b && t);
		// The std::string on one side makes this a comparison of text, not of two char pointers.
		EXPECT_EQ(b->get_name(), std::string(expected) + " bridge") << min_speed << " " << date;
		EXPECT_EQ(t->get_name(), std::string(expected) + " tunnel") << min_speed << " " << date;
	}
	EXPECT_EQ(bridge_builder_t::find_bridge(track_wt, 50, 0), nullptr);
	EXPECT_EQ(tunnel_builder_t::get_tunnel_desc(track_wt, 50, 0), nullptr);

	// With the timeline on, the retired kinds vanish from the lists, and the menus run by rising
	// speed: 60, 100, 120.
	set_timeline(true);
	EXPECT_THAT(names(bridge_builder_t::get_available_bridges(road_wt)),
	    UnorderedElementsAre("slow bridge", "medium bridge", "fast bridge"));
	EXPECT_THAT(
	    names(bridge_builder_t::get_menu_bridges(road_wt)), ElementsAre("slow bridge", "medium bridge", "fast bridge"));
	EXPECT_THAT(
	    names(tunnel_builder_t::get_menu_tunnels(road_wt)), ElementsAre("slow tunnel", "medium tunnel", "fast tunnel"));
	set_timeline(false);
	EXPECT_THAT(names(tunnel_builder_t::get_available_tunnels(road_wt)),
	    UnorderedElementsAre("slow tunnel", "medium tunnel", "fast tunnel", "old cheap tunnel"));
}

TEST_F(KindSearchTest, TunnelsOfOneSpeedByIntroductionThenName)
{
	// All three have speed 100, so speed cannot decide. Dates count months, 1920 * 12 = 23040
	// being earlier than 1950 * 12 = 23400. "b late" is registered before "a late", so their order
	// in the menu comes from the name.
	const struct {
		const char *name;
		uint16 intro;
	} kinds[] = {{"b late", 1950 * 12}, {"a late", 1950 * 12}, {"early", 1920 * 12}};
	for (const auto &[name, intro] : kinds) {
		tunnel_desc_t *t = descs.tunnel(name, track_wt, 100);
		t->intro_date = intro;
		tunnel_builder_t::register_desc(t);
	}
	// Without the timeline the introduction dates affect only the order, not which tunnels are
	// listed.
	set_timeline(false);
	EXPECT_THAT(names(tunnel_builder_t::get_menu_tunnels(track_wt)), ElementsAre("early", "a late", "b late"));
}

} // namespace
