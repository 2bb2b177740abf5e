/*
 * Tests the bridge builder on small maps where a company's road, or a power line, meets a canal.
 * Most tests lay the river with its road, turn the road ends on the banks into dead ends, build
 * from (4, 2) eastwards, and then look at grounds, ways, money and maintenance. Ramps are found as
 * the surface of the banks, decks as separate grounds at height 1 above the canal. Other tests
 * cover removal, the search for a bridge's end, the tools of the bridge kinds and the loading of a
 * game whose bridge objects are gone.
 */
#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "bauer/wegbauer_support.h"
#include "boden/brueckenboden.h"
#include "display/velgraph16_internal.h"
#include "gui/minimap.h"
#include "gui/velwin.h"
#include "obj/bruecke.h"
#include "obj/leitung.h"
#include "support/road_depots.h"
#include "support/test_support.h"
#include "support/minimap_support.h"
#include "utils/log.h"
#include "velplan.h"
#include "velversion.h"

namespace {

/// Roads cost 1000 and 100 a month; the bridge 5000 a tile and 200 a month. A canal runs north to south at x = 5
/// (and x = 6 for a wide one) of a flat map; the company's road comes from the west up to (4, 2), which points
/// west only when it is a dead end.
class BridgeBuilderTest : public builder_test_t {
protected:
	BridgeBuilderTest()
	{
		road->price = 1000;
		road->maintenance = 100;
	}

	// Bridges on roads are booked under the same heading, so this sum holds both plain roads and
	// bridge tiles.
	sint64 road_maintenance(const player_t *p) const { return p->get_finance()->get_maintenance(TT_ROAD); }

	/// The canal at x = 5 up to `last_canal`, the road west of it from x = 2 and east of it up to x = 9.
	void make_river(sint16 last_canal = 5, bool road_beyond = true)
	{
		// A new map for each call lets tests call this in a loop without meeting the previous
		// case's bridge. Grounds and ways must be looked up again afterwards.
		make_world(12, 6);
		for (sint16 x = 5; x <= last_canal; x++) {
			for (sint16 y = 0; y < 6; y++) {
				lay(x, y, canal, ribi_t::northsouth);
			}
		}
		// The road at x = 4 is laid running east and west, towards the canal. Tests that want a
		// bridge first narrow it to west, since the builder refuses a start that the road runs
		// through.
		for (sint16 x = 2; x <= 4; x++) {
			lay(x, 2, road, x == 2 ? ribi_t::east : ribi_t::eastwest, company);
		}
		if (road_beyond) {
			for (sint16 x = sint16(last_canal + 1); x <= 9; x++) {
				lay(x, 2, road, x == 9 ? ribi_t::west : ribi_t::eastwest, company);
			}
		}
	}
};

TEST_F(BridgeBuilderTest, ARoadBridgeOverACanalHasRampsADeckAndItsPrice)
{
	make_river();
	// Both banks become dead ends that point away from the river. The bridge adds the missing
	// direction, which is why all three tiles are expected to run east and west afterwards.
	surface(4, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::west);
	surface(6, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::east);
	const sint64 before = money(company);
	// Seven roads: x = 2 to 4 on the west bank and 6 to 9 on the east bank.
	ASSERT_EQ(road_maintenance(company), 7 * 100);

	// The last two arguments are the overtaking mode and the street flags for the roads on the
	// bridge. The result is an error text, or nullptr on success.
	EXPECT_EQ(bridge_builder_t::build(company, at(4, 2), bridge, 1, 0), nullptr);

	// Ramps on both banks climb to a deck one level up over the canal.
	const struct {
		sint16 x;
		bool on_surface;
		slope_t::type way_slope;
	} tiles[] = {{4, true, slope_t::rising_east}, {5, false, slope_t::flat}, {6, true, slope_t::rising_west}};
	for (const auto &[x, on_surface, way_slope] : tiles) {
		// A ramp replaces the surface of its bank, while the deck is a second ground over the
		// canal and has to be looked up by its height, 1.
		const grund_t *gr = on_surface ? surface(x, 2) : world->lookup(koord3d(x, 2, 1));
		ASSERT_NE(gr, nullptr) << x;
		EXPECT_TRUE(gr->ist_bruecke()) << x;
		EXPECT_EQ(gr->get_weg_hang(), way_slope) << x;
		// The ground below a ramp stays flat; only the way on it slopes.
		EXPECT_EQ(gr->get_grund_hang(), slope_t::flat) << x;
		const weg_t *w = gr->get_weg(road_wt);
		ASSERT_NE(w, nullptr) << x;
		EXPECT_EQ(w->get_ribi_unmasked(), ribi_t::eastwest) << x;
		EXPECT_EQ(w->get_max_speed(), 100) << "the bridge's speed";
		EXPECT_NE(gr->suche_obj(obj_t::bruecke), nullptr) << x;
		// Both ramps count as a start, the deck does not, so the answer has to match on_surface.
		EXPECT_TRUE(bridge_builder_t::is_start_of_bridge(gr) == on_surface) << x;
	}
	EXPECT_NE(surface(5, 2)->get_weg(water_wt), nullptr) << "the canal stays below";
	EXPECT_EQ(before - money(company), 3 * 5000);
	// Five roads off the bridge stay, the two ramps' roads are the bridge's now.
	EXPECT_EQ(road_maintenance(company), 5 * 100 + 3 * 200);
}

TEST_F(BridgeBuilderTest, ABridgeOntoAStreetOfTheElevatedSystemTypeRampsDownToIt)
{
	// The default pak set's town street has the elevated system type, yet lies on the surface.
	const way_desc_t *street = kind("street", road_wt, 50, type_elevated);
	make_river();
	surface(4, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::west);
	weg_t *far = surface(6, 2)->get_weg(road_wt);
	// Only the far bank gets the street, so the choice between a ramp and a level end there
	// depends on its system type.
	far->set_desc(street);
	far->set_ribi_unmasked(ribi_t::east);

	ASSERT_EQ(bridge_builder_t::build(company, at(4, 2), bridge, 1, 0), nullptr);
	const grund_t *end = surface(6, 2);
	EXPECT_TRUE(end->ist_bruecke());
	EXPECT_EQ(end->get_weg_hang(), slope_t::rising_west) << "the ramp down from the deck";
	grund_t *deck = world->lookup(koord3d(5, 2, 1));
	ASSERT_NE(deck, nullptr);
	grund_t *beyond = nullptr;
	// The deck lies at height 1 and the far bank at 0. They are neighbours only if the ramp joins
	// the two levels, so this checks that traffic can get down.
	EXPECT_TRUE(deck->get_neighbour(beyond, road_wt, ribi_t::east));
	EXPECT_EQ(beyond, end);
}

TEST_F(BridgeBuilderTest, ABridgeAskedToEndAtATileEndsThereOrIsNotBuilt)
{
	// With the canal up to 5 the far bank is 6, and with the canal up to 6 it is 7. Asking for 6
	// in the second case names a canal square, and asking for 7 in the first names a road one
	// square past the bank; both must be refused.
	const struct {
		sint16 last_canal, end_x;
		bool built;
	} cases[] = {{5, 6, true}, {6, 7, true}, {6, 6, false}, {5, 7, false}};
	for (const auto &[last_canal, end_x, built] : cases) {
		SCOPED_TRACE(testing::Message() << "canal up to " << last_canal << ", end at " << end_x);
		make_river(last_canal);
		surface(4, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::west);
		surface(sint16(last_canal + 1), 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::east);
		const sint64 before = money(company);
		// The optional last argument fixes the end; without it the builder looks for one itself.
		const char *err = bridge_builder_t::build(company, at(4, 2), bridge, 1, 0, at(end_x, 2));
		EXPECT_EQ(err == nullptr, built) << (err ? err : "built");
		EXPECT_EQ(surface(4, 2)->ist_bruecke(), built);
		EXPECT_EQ(surface(end_x, 2)->ist_bruecke(), built);
		if (!built) {
			EXPECT_EQ(money(company), before) << "a refused bridge costs nothing";
		}
	}
}

TEST_F(BridgeBuilderTest, AOneWayRoadBridgeMasksTheWayBackOnRampsAndDeck)
{
	// The bridge is built eastwards, so the way back is west. The halt mode is masked like the
	// one-way mode, and two-way traffic gets no mask.
	const struct {
		sint32 mode;
		ribi_t::ribi mask;
	} cases[] = {{strasse_t::overtaking_oneway, ribi_t::west}, {strasse_t::overtaking_halt, ribi_t::west},
	    {strasse_t::overtaking_twoway, ribi_t::none}};
	for (const auto &[mode, mask] : cases) {
		make_river();
		surface(4, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::west);
		surface(6, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::east);
		ASSERT_EQ(bridge_builder_t::build(company, at(4, 2), bridge, mode, 2), nullptr) << mode;
		// Ramp, deck and ramp must agree, or the rule for the traffic would change in the middle
		// of the bridge.
		for (const grund_t *gr : {surface(4, 2), world->lookup(koord3d(5, 2, 1)), surface(6, 2)}) {
			const auto *str = static_cast<const strasse_t *>(gr->get_weg(road_wt));
			EXPECT_EQ(str->get_ribi_mask_oneway(), mask) << mode << " at " << gr->get_pos().x;
			EXPECT_EQ(str->get_overtaking_mode(), mode) << mode << " at " << gr->get_pos().x;
			EXPECT_EQ(str->get_street_flags(), 2) << mode << " at " << gr->get_pos().x;
		}
	}
}

TEST_F(BridgeBuilderTest, PillarsStandWhereTheSpacingAsks)
{
	// The decks are at x = 5 and 6, one and two squares from the start at 4. Spacing 1 puts a
	// pillar under both, spacing 2 only under the second, and 0 means none.
	const struct {
		uint8 spacing;
		std::vector<sint16> with_pillar;
	} cases[] = {{0, {}}, {1, {5, 6}}, {2, {6}}};
	for (const auto &[spacing, with_pillar] : cases) {
		bridge->pillars = spacing;
		make_river(6);
		surface(4, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::west);
		surface(7, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::east);
		ASSERT_EQ(bridge_builder_t::build(company, at(4, 2), bridge, 1, 0), nullptr) << int(spacing);
		for (sint16 x = 5; x <= 6; x++) {
			const bool expected = std::find(with_pillar.begin(), with_pillar.end(), x) != with_pillar.end();
			// Pillars stand on the surface below the deck, here on the canal squares.
			EXPECT_EQ(surface(x, 2)->suche_obj(obj_t::pillar) != nullptr, expected) << int(spacing) << " at " << x;
		}
	}
	bridge->pillars = 0;
}

TEST_F(BridgeBuilderTest, RefusalsNameTheirReason)
{
	using setup_t = std::function<void()>;
	// Each setup makes its own map and leaves one obstacle. Row 4 has no road at all; the
	// untouched river still has its road running through (4, 2); two canal squares need two decks
	// where max_length allows one; and without a road beyond the canal the search runs on to the
	// edge, which gives the same message as a bridge that is too long.
	const struct {
		const char *what;
		setup_t setup;
		koord start;
		std::string message;
	} cases[] = {
	    {"a start without a way", [this] { make_river(); }, {3, 4}, "A bridge must start on a way!"},
	    {"a road through the start", [this] { make_river(); }, {4, 2}, "A bridge must start on a way!"},
	    {"too long for the kind",
	        [this] {
		        make_river(6);
		        bridge->max_length = 1;
		        surface(4, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::west);
		        surface(7, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::east);
	        },
	        {4, 2}, "Bridge is too long for this type!\n"},
	    {"no end before the map's edge",
	        [this] {
		        make_river(5, false);
		        surface(4, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::west);
	        },
	        {4, 2}, "Bridge is too long for this type!\n"},
	    {"an end right next to the start at deck height 0",
	        [this] {
		        make_world(12, 6);
		        lay(4, 2, road, ribi_t::west, company);
		        lay(5, 2, road, ribi_t::east, company);
	        },
	        {4, 2}, ""},
	};
	for (const auto &[what, setup, start, message] : cases) {
		setup();
		const sint64 before = money(company);
		const char *err = bridge_builder_t::build(company, at(start.x, start.y), bridge, 1, 0);
		// Taken back before the checks, because a failing ASSERT leaves the test at once and the
		// later cases must not inherit the limit of 1.
		bridge->max_length = 0;
		ASSERT_NE(err, nullptr) << what;
		EXPECT_EQ(std::string(err), message) << what;
		EXPECT_EQ(money(company), before) << what;
		// The whole row is checked, since a refusal must leave neither a ramp on a bank nor a deck
		// above the canal.
		for (sint16 x = 0; x < 12; x++) {
			EXPECT_FALSE(surface(x, 2)->ist_bruecke()) << what << " at " << x;
			EXPECT_EQ(world->access(koord(x, 2))->get_boden_count(), 1) << what << " at " << x;
		}
	}
}

TEST_F(BridgeBuilderTest, RemovalTakesTheWholeBridgeFromEitherEnd)
{
	// Either ramp is a valid place to start the removal, and both must give the same result.
	for (const sint16 from : {4, 6}) {
		make_river();
		surface(4, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::west);
		surface(6, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::east);
		ASSERT_EQ(bridge_builder_t::build(company, at(4, 2), bridge, 1, 0), nullptr);
		const sint64 before = money(company);
		EXPECT_EQ(bridge_builder_t::remove(company, at(from, 2), road_wt), nullptr) << from;
		for (sint16 x = 4; x <= 6; x++) {
			const grund_t *gr = surface(x, 2);
			EXPECT_EQ(gr->get_typ(), grund_t::boden) << from << " at " << x;
			EXPECT_EQ(gr->get_grund_hang(), slope_t::flat) << from << " at " << x;
			// One ground per square means that the deck over the canal is gone as well.
			EXPECT_EQ(world->access(koord(x, 2))->get_boden_count(), 1) << from << " at " << x;
			EXPECT_EQ(gr->suche_obj(obj_t::bruecke), nullptr);
		}
		// The roads that ran along the bridge's axis on the former ramps are gone.
		EXPECT_EQ(surface(4, 2)->get_weg(road_wt), nullptr) << from;
		EXPECT_EQ(surface(6, 2)->get_weg(road_wt), nullptr) << from;
		EXPECT_NE(surface(5, 2)->get_weg(water_wt), nullptr) << from;
		// The removal costs at least 3 * 5000 = 15000. This is a bound and not an exact sum, so
		// further charges for the removal do not fail the test.
		EXPECT_LE(money(company), before - 3 * 5000) << "every bridge tile charges its price";
		// What remains are the roads at 2, 3, 7, 8 and 9, without any share of the bridge.
		EXPECT_EQ(road_maintenance(company), 5 * 100) << from;
	}
}

TEST_F(BridgeBuilderTest, ADepotOnARampGoesWithTheBridge)
{
	road_depots_t depots;
	make_river();
	surface(4, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::west);
	surface(6, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::east);
	ASSERT_EQ(bridge_builder_t::build(company, at(4, 2), bridge, 1, 0), nullptr);
	ASSERT_TRUE(surface(6, 2)->ist_bruecke());
	// The depot stands on the far ramp while the removal starts at the near one, so the builder
	// has to clear it at the other end of the bridge.
	depots.place(surface(6, 2), company);
	ASSERT_NE(surface(6, 2)->get_depot(), nullptr);
	ASSERT_EQ(bridge_builder_t::remove(company, at(4, 2), road_wt), nullptr);
	const grund_t *gr = surface(6, 2);
	EXPECT_EQ(gr->get_typ(), grund_t::boden);
	EXPECT_EQ(gr->get_weg(road_wt), nullptr);
	EXPECT_EQ(gr->get_depot(), nullptr) << "no depot stays without its way";
	EXPECT_EQ(gr->suche_obj(obj_t::strassendepot), nullptr);
}

TEST_F(BridgeBuilderTest, ARemovedPowerBridgeLeavesLinesThatJoinTheNetsBesideThem)
{
	bridge_desc_t *power_bridge = descs.bridge("power bridge", powerline_wt, 0, {0}, {0});
	descs.add_cursor(power_bridge, 4, "power bridge");
	power_bridge->maintenance = 70;
	bridge_builder_t::register_desc(power_bridge);
	line->maintenance = 10;
	make_world(12, 6);
	for (sint16 y = 0; y < 6; y++) {
		lay(5, y, canal, ribi_t::northsouth);
	}
	// Three lines on each bank with a gap over the canal at x = 5, which the bridge is to close.
	for (const sint16 x : {2, 3, 4, 6, 7, 8}) {
		auto *l = new leitung_t(at(x, 2), company);
		surface(x, 2)->obj_add(l);
		l->finish_rd();
	}
	const auto power_maintenance = [&] { return company->get_finance()->get_maintenance(TT_POWERLINE); };
	const sint64 lines_only = power_maintenance();
	ASSERT_EQ(lines_only, 6 * 10);
	ASSERT_EQ(bridge_builder_t::build(company, at(4, 2), power_bridge, 0, 0), nullptr);
	ASSERT_NE(world->lookup(koord3d(5, 2, 1)), nullptr);
	// The ramps keep the lines that were there, while the deck needs a new one: 60 + 3 * 70 + 10 =
	// 280.
	EXPECT_EQ(power_maintenance(), lines_only + 3 * 70 + 10) << "the bridge's three tiles and the line over the deck";
	ASSERT_EQ(bridge_builder_t::remove(company, at(4, 2), powerline_wt), nullptr);
	EXPECT_EQ(world->lookup(koord3d(5, 2, 1)), nullptr);
	const auto line_at = [&](sint16 x) { return surface(x, 2)->get_objlist().get_leitung(); };
	// Each former ramp is compared with the line next to it on its own bank. The two banks are not
	// compared with each other, since the gap at x = 5 is open again.
	for (const auto &[ramp, beside] : {std::pair<sint16, sint16>{4, 3}, {6, 7}}) {
		SCOPED_TRACE(ramp);
		ASSERT_NE(line_at(ramp), nullptr);
		ASSERT_NE(line_at(beside), nullptr);
		EXPECT_NE(line_at(ramp)->get_net(), nullptr);
		EXPECT_EQ(line_at(ramp)->get_net(), line_at(beside)->get_net());
		EXPECT_EQ(line_at(ramp)->get_owner(), company);
	}
	EXPECT_EQ(power_maintenance(), lines_only) << "six lines again, no bridge";
}

TEST_F(BridgeBuilderTest, ARemovedBridgeLeavesTheOpenMapAtOnce)
{
	init_colors();
	make_river();
	surface(4, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::west);
	surface(6, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::east);
	ASSERT_EQ(bridge_builder_t::build(company, at(4, 2), bridge, 1, 0), nullptr);
	// The map is opened while the bridge stands and is not redrawn by the test, so the new colours
	// below can come only from the removal itself.
	const open_minimap_t open(minimap_t::MAP_TOWN);
	minimap_t *map = open.map;
	const auto pixel = [&](sint16 x, sint16 y) { return open.pixel(x, y); };
	const PIXVAL deck = pixel(5, 2);
	ASSERT_EQ(bridge_builder_t::remove(company, at(4, 2), road_wt), nullptr);
	for (sint16 x = 4; x <= 6; x++) {
		// The pixel shown must equal the colour calculated afresh for the ground that is now on
		// top.
		EXPECT_EQ(pixel(x, 2), map->calc_ground_color(surface(x, 2))) << x;
	}
	EXPECT_NE(pixel(5, 2), deck) << "the canal shows where the deck was";
	// The flag is static and would otherwise outlast this test.
	minimap_t::is_visible = false;
}

TEST_F(BridgeBuilderTest, ABridgeInUseOrEnteredAtItsCentreStays)
{
	// In the first case the removal starts at a ramp and meets a foreign object on the deck at 5.
	// In the second it starts on the deck at 6, which has further decks at 5 and 7 on either side.
	const struct {
		const char *what;
		bool rival_object;
		sint16 canal_end;
		koord3d at;
		std::string message;
	} cases[] = {
	    {"another company's object on a deck", true, 5, koord3d(4, 2, 0), "Die Bruecke ist nicht frei!\n"},
	    {"the middle of three decks", false, 7, koord3d(6, 2, 1), "Cannot delete a bridge from its centre"},
	};
	for (const auto &[what, rival_object, canal_end, pos, message] : cases) {
		make_river(canal_end);
		surface(4, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::west);
		surface(sint16(canal_end + 1), 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::east);
		ASSERT_EQ(bridge_builder_t::build(company, at(4, 2), bridge, 1, 0), nullptr) << what;
		if (rival_object) {
			const koord3d deck(5, 2, 1);
			world->lookup(deck)->obj_add(new pillar_t(deck, rival, bridge, bridge_desc_t::ew_pillar, 0));
		}
		const sint64 before = money(company);
		const char *err = bridge_builder_t::remove(company, pos, road_wt);
		ASSERT_NE(err, nullptr) << what;
		EXPECT_EQ(std::string(err), message) << what;
		EXPECT_EQ(money(company), before) << what;
		// A refused removal must not have taken down part of the bridge, so every deck has to be
		// there still.
		for (sint16 x = 5; x <= canal_end; x++) {
			EXPECT_NE(world->lookup(koord3d(x, 2, 1)), nullptr) << what << " at " << x;
		}
		EXPECT_TRUE(surface(4, 2)->ist_bruecke()) << what;
	}
}

TEST_F(BridgeBuilderTest, OneWalkForRisingSpansAnswersAsAFreshSearchForEach)
{
	// A valley with water at its bottom across the map, hills along it, and roads here and there.
	const sint8 across[] = {1, 1, 0, 0, 0, -1, -2, -2, -2, -2, -1, 0, 0, 1, 1, 0, 0, 0, -1, -1, 0};
	const sint8 along[] = {0, 0, 0, 1, 1, 0, 0, -1, -1, 0, 0, 1, 2, 1, 0, 0, 0, 1, 1, 0, 0};
	// The two profiles add up to heights between -3 and 3. They have 21 entries because a map of
	// 20 squares has 21 corners.
	make_world(20, 20, [&](sint16 x, sint16 y) { return sint8(std::max(across[x] + along[y], -3)); });
	const ribi_t::ribi road_dirs[] = {ribi_t::east, ribi_t::eastwest, ribi_t::north, ribi_t::all, ribi_t::west};
	for (sint16 y = 0; y < 20; y++) {
		for (sint16 x = 0; x < 20; x++) {
			const grund_t *gr = surface(x, y);
			// A fixed pattern instead of random numbers keeps the map the same in every run. For
			// (1, 5), 3 + 25 = 28 is divisible by 7; the sum 6 picks direction 1, east and west,
			// and being even leaves the road without an owner. Water and slopes that cannot carry
			// a way are left out.
			if ((x * 3 + y * 5) % 7 == 0 && !gr->is_water() && slope_t::is_way(gr->get_grund_hang())) {
				lay(x, y, road, road_dirs[(x + y) % 5], (x + y) % 2 ? company : nullptr);
			}
		}
	}
	const player_t *world_player = world->get_public_player();
	uint32 ends = 0, later_ends = 0;
	for (const bool high : {false, true}) {
		for (sint16 y = 0; y < 20; y++) {
			for (sint16 x = 0; x < 20; x++) {
				for (const ribi_t::ribi d : ribi_t::nsew) {
					const koord3d pos = at(x, y);
					const koord zv = koord::from_ribi[d];
					// One walk serves all eight spans and keeps its progress between calls, so the
					// spans must be asked in rising order. The search it is compared with starts
					// anew each time.
					bridge_end_walk_t walk(world_player, pos, zv, bridge, true, true, high);
					koord3d first = koord3d::invalid;
					for (uint32 span = 1; span <= 8; span++) {
						SCOPED_TRACE(testing::Message()
						    << pos.get_str() << " dir " << int(d) << " span " << span << (high ? " high" : ""));
						// Both offsets start with the same value, so they also agree where neither
						// search sets one.
						sint8 walked_offset = -1, fresh_offset = -1;
						const char *fresh_msg = nullptr;
						const koord3d walked = walk.next(span, walked_offset);
						const koord3d fresh = bridge_builder_t::find_end_pos(
						    world_player, pos, zv, bridge, fresh_msg, fresh_offset, true, span, high);
						ASSERT_EQ(walked, fresh);
						EXPECT_EQ(walked_offset, fresh_offset);
						if (span == 1) {
							// This compares pointers and not characters: both searches have to
							// hand out the very same text. It is checked for the first span only.
							EXPECT_EQ(walk.get_msg(), fresh_msg);
							first = walked;
						}
						// These counts keep the test from passing on a map where both searches
						// find nothing, or where longer spans just repeat the first end.
						ends += walked != koord3d::invalid;
						later_ends += walked != koord3d::invalid && walked != first;
					}
				}
			}
		}
	}
	// The valley is bridged at many places, and longer spans find other ends.
	EXPECT_GT(ends, 100u);
	EXPECT_GT(later_ends, 20u);
}

TEST_F(BridgeBuilderTest, EveryBridgeGetsOneToolThatALaterNamesakeReplaces)
{
	const uint32 tools = tool_t::general_tool.get_count();
	ASSERT_NE(bridge_builder_t::get_builder(bridge), nullptr);
	EXPECT_EQ(bridge_builder_t::get_builder(bridge)->get_id(), 0x100F);
	EXPECT_STREQ(bridge_builder_t::get_builder(bridge)->default_param, "road bridge");
	// The name given to add_cursor is the one that counts: this kind is found as "road bridge" and
	// so takes the place of the first.
	bridge_desc_t *again = descs.bridge("road bridge 2", road_wt, 120, {0}, {0});
	descs.add_cursor(again, 4, "road bridge");
	bridge_builder_t::register_desc(again);
	EXPECT_EQ(tool_t::general_tool.get_count(), tools) << "the old tool went, the new one came";
	// The replaced kind must forget its tool, which has left the list.
	EXPECT_EQ(bridge->builder, nullptr);
	EXPECT_NE(std::find(tool_t::general_tool.begin(), tool_t::general_tool.end(), again->builder),
	    tool_t::general_tool.end());
	EXPECT_EQ(bridge_builder_t::get_desc("road bridge"), again);
}

} // namespace

namespace {

TEST_F(BridgeBuilderTest, AGameSavedWithoutTheBridgeObjectsGetsThePublicServicesBridgeBack)
{
	make_river();
	surface(4, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::west);
	surface(6, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::east);
	ASSERT_EQ(bridge_builder_t::build(company, at(4, 2), bridge, 1, 0), nullptr);
	// The three tiles show different parts of the bridge, so each image is remembered by position
	// and compared after loading.
	const koord3d tiles[] = {surface(4, 2)->get_pos(), koord3d(5, 2, 1), surface(6, 2)->get_pos()};
	std::vector<bridge_desc_t::img_t> built;
	for (const koord3d &k : tiles) {
		grund_t *gr = world->lookup(k);
		ASSERT_NE(gr, nullptr) << k.get_str();
		auto *b = static_cast<bruecke_t *>(gr->suche_obj(obj_t::bruecke));
		ASSERT_NE(b, nullptr) << k.get_str();
		built.push_back(b->get_img());
		// Taking the object off its tile before deleting it keeps the tile's list free of a
		// dangling pointer. The ground itself stays bridge ground, which is the state to be saved.
		gr->obj_remove(b);
		delete b;
	}
	const temp_dir_t folder;
	const std::string name = folder.path("bridgeless.sve");
	ASSERT_TRUE(world->save(name.c_str(), false, SAVEGAME_VERSION, true));

	auto copy = std::make_unique<karte_t>();
	{
		// The capture lasts only for the loading, where an error message is expected.
		const log_capture_t log(log_t::LEVEL_ERROR);
		ASSERT_TRUE(copy->load(name.c_str()));
		EXPECT_NE(log.text().find("no bridge on bridge ground at (4,2"), std::string::npos) << log.text();
	}
	for (size_t i = 0; i < std::size(tiles); i++) {
		const grund_t *gr = copy->lookup(tiles[i]);
		ASSERT_NE(gr, nullptr) << tiles[i].get_str();
		const auto *b = static_cast<const bruecke_t *>(gr->suche_obj(obj_t::bruecke));
		ASSERT_NE(b, nullptr) << tiles[i].get_str();
		EXPECT_EQ(b->get_desc(), bridge);
		EXPECT_EQ(b->get_img(), built[i]) << tiles[i].get_str() << ": the image the builder chose";
		EXPECT_EQ(b->get_owner_nr(), player_t::PUBLIC_PLAYER_NR);
	}
	// Loading leaves its news window open.
	destroy_all_win(true);
	copy.reset();
}

} // namespace
