// The station tool worked through the world's tool calls: stops on ways, upgrades, joining, harbours and
// extension buildings, with what each placement books.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "boden/monorailboden.h"
#include "boden/wasser.h"
#include "dataobj/translator.h"
#include "gui/velwin.h"
#include "player/finance.h"
#include "velevent.h"
#include "velsys.h"
#include "veltool_remover.h"
#include "veltool_station.h"
#include "veltool_station_support.h"

namespace {

using enum building_desc_t::btype;

// The base constructor empties the registry once, before these kinds are added. fresh() replaces
// the map and the stations but leaves the registry alone, so the tests can call it for each case
// and go on using the same kinds.
class StationTool : public station_tool_test_t {
protected:
	StationTool()
	{
		bus_stop = kind("bus stop", station, road_wt, 2);
		terminus = kind("bus terminus", station, road_wt, 4);
		platform = kind("platform", station, track_wt, 2);
		tram_stop = kind("tram stop", station, tram_wt, 2);
		// Differs from the bus stop in capacity alone, 64 against 32, since kind() gives both
		// level 1 and the same price. The replacement test relies on this to tell larger from
		// smaller.
		big_stop = kind("big bus stop", station, road_wt, 2, 64);
		mail_office =
		    kind("mail office", station_extension, road_wt, 4, 16, koord(1, 1), building_desc_t::ENABLES_MAIL);
	}

	building_desc_t *bus_stop, *terminus, *platform, *tram_stop, *big_stop, *mail_office;
};

// Every case has a new map with at most one way tile at (5, 5), so no neighbouring station or way
// can influence the result.
TEST_F(StationTool, StopsGoOnlyWhereTheirWayAllowsAndBookTheirPrice)
{
	enum way_t { none, road_way, rival_road, track_way, tram_way };
	const struct {
		const char *what;
		way_t way;
		ribi_t::ribi ribi;
		int kind; ///< 0 bus stop, 1 terminus, 2 platform, 3 tram stop
		const char *error;
		// Through stops use 0 for a north-south way and 1 for an east-west one, and a dead end
		// counts by its axis. Termini use 0, 1, 2 and 3 for a road leaving south, east, north and
		// west. In the error cases -1 stands for no building.
		sint32 layout;
	} cases[] = {
	    {"through stop north-south", road_way, ribi_t::northsouth, 0, nullptr, 0},
	    {"through stop east-west", road_way, ribi_t::eastwest, 0, nullptr, 1},
	    {"through stop at a dead end", road_way, ribi_t::west, 0, nullptr, 1},
	    {"through stop on a curve", road_way, ribi_t::northeast, 0, "No through station here!", -1},
	    {"through stop at a junction", road_way, ribi_t::all, 0, "No through station here!", -1},
	    {"terminus leaving north", road_way, ribi_t::north, 1, nullptr, 2},
	    {"terminus leaving west", road_way, ribi_t::west, 1, nullptr, 3},
	    {"terminus leaving east", road_way, ribi_t::east, 1, nullptr, 1},
	    {"terminus leaving south", road_way, ribi_t::south, 1, nullptr, 0},
	    {"terminus on a straight road", road_way, ribi_t::northsouth, 1, "No terminal station here!", -1},
	    {"no way at all", none, ribi_t::none, 0, "No suitable way on the ground!", -1},
	    {"another company's road", rival_road, ribi_t::northsouth, 0, "No suitable way on the ground!", -1},
	    {"platform on a road", road_way, ribi_t::northsouth, 2, "No suitable way on the ground!", -1},
	    {"platform on track", track_way, ribi_t::eastwest, 2, nullptr, 1},
	    {"tram stop on plain track", track_way, ribi_t::eastwest, 3, "No suitable way on the ground!", -1},
	    {"tram stop on tram track", tram_way, ribi_t::eastwest, 3, nullptr, 1},
	};
	for (const auto &[what, way, ribi, kind_index, error, layout] : cases) {
		SCOPED_TRACE(what);
		fresh();
		switch (way) {
		case road_way:
			road_at(5, 5, ribi);
			break;
		case rival_road:
			road_at(5, 5, ribi, rival);
			break;
		case track_way:
			lay(5, 5, track, ribi, company);
			break;
		case tram_way:
			lay(5, 5, tram, ribi, company);
			break;
		case none:
			break;
		}
		// The order must follow the numbers given at the kind field, as kind_index picks from
		// here.
		building_desc_t *kinds[] = {bus_stop, terminus, platform, tram_stop};
		// Read after the way is laid, so the difference is what the click books and nothing else.
		const sint64 before = money(company);
		const char *result = click(tool_of(kinds[kind_index]), at(5, 5));
		// A refused click must leave no trace: no station, no building and no booking.
		if (error) {
			EXPECT_STREQ(result, error);
			EXPECT_FALSE(halt_at(5, 5).is_bound());
			EXPECT_EQ(building_at(5, 5), nullptr);
			EXPECT_EQ(money(company), before);
			continue;
		}
		EXPECT_EQ(result, nullptr);
		const halthandle_t halt = halt_at(5, 5);
		ASSERT_TRUE(halt.is_bound());
		EXPECT_EQ(halt->get_owner(), company);
		EXPECT_EQ(layout_at(5, 5), layout);
		EXPECT_EQ(money(company), before - PRICE);
		EXPECT_NE(halt->get_name(), nullptr);
		EXPECT_STRNE(halt->get_name(), "");
	}
}

TEST_F(StationTool, ANewStopJoinsTheStationAlongItsRoadOrAroundItAndOtherwiseFoundsOne)
{
	for (sint16 y = 2; y <= 8; y++) {
		road_at(5, y, ribi_t::northsouth);
	}
	// These two road tiles touch only at a corner, so no way leads from one to the other.
	road_at(9, 5, ribi_t::eastwest);
	road_at(10, 6, ribi_t::eastwest);
	tool_t &tool = tool_of(bus_stop);
	ASSERT_EQ(click(tool, at(5, 4)), nullptr);
	const halthandle_t first = halt_at(5, 4);
	ASSERT_TRUE(first.is_bound());
	const std::string name = first->get_name();
	// Along the road two tiles on, no: the search looks at the neighbouring squares only.
	ASSERT_EQ(click(tool, at(5, 5)), nullptr);
	EXPECT_EQ(halt_at(5, 5), first);
	EXPECT_EQ(first->get_tiles().get_count(), 2u);
	EXPECT_EQ(first->get_name(), name) << "a station that grows keeps its name";
	ASSERT_EQ(click(tool, at(5, 8)), nullptr);
	// The road tiles (5, 6) and (5, 7) lie between without a stop, so the squares around (5, 8)
	// hold no station and a new one is founded with its own name.
	EXPECT_NE(halt_at(5, 8), first);
	EXPECT_STRNE(halt_at(5, 8)->get_name(), name.c_str());
	// Diagonal to (9, 5): found on the ring around the new stop.
	ASSERT_EQ(click(tool, at(9, 5)), nullptr);
	ASSERT_EQ(click(tool, at(10, 6)), nullptr);
	EXPECT_EQ(halt_at(10, 6), halt_at(9, 5));
	// Another company's stop beside it is never joined.
	road_at(6, 4, ribi_t::eastwest, rival);
	EXPECT_STREQ(click(tool, at(5, 4), rival), "Das Feld gehoert\neinem anderen Spieler\n");
}

TEST_F(StationTool, ReplacingAStopCostsTheNewPriceLessHalfTheOldOne)
{
	const struct {
		const char *what;
		const building_desc_t *first, *second;
		uint8 flags;
		const char *error;
		// With PRICE at 10000 a real replacement costs 10000 - 5000 = 5000, also when Ctrl forces
		// a smaller stop. Clicking the same kind again succeeds and costs nothing.
		sint64 cost;
	} cases[] = {
	    {"the same stop again", bus_stop, bus_stop, 0, nullptr, 0},
	    {"a larger stop", bus_stop, big_stop, 0, nullptr, PRICE - PRICE / 2},
	    {"a smaller stop", big_stop, bus_stop, 0, "Upgrade must have\na higher level", 0},
	    {"a smaller stop with Ctrl", big_stop, bus_stop, tool_t::WFL_CTRL, nullptr, PRICE - PRICE / 2},
	};
	for (const auto &[what, first, second, flags, error, cost] : cases) {
		SCOPED_TRACE(what);
		fresh();
		road_at(5, 5, ribi_t::northsouth);
		ASSERT_EQ(click(tool_of(first), at(5, 5)), nullptr);
		const halthandle_t halt = halt_at(5, 5);
		// The first stop is already paid here, so only the replacement is measured.
		const sint64 before = money(company);
		if (flags & tool_t::WFL_CTRL) {
			// Ctrl on the first click starts a rectangle; the second ends it on the same tile.
			ASSERT_EQ(click(tool_of(second), at(5, 5), company, flags), nullptr);
		}
		const char *result = click(tool_of(second), at(5, 5), company, flags);
		EXPECT_STREQ(result ? result : "", error ? error : "");
		EXPECT_EQ(before - money(company), cost);
		// The building is exchanged beneath a living station: the handle taken before must still
		// be the one on the tile, and the tile must not be counted twice.
		EXPECT_EQ(halt_at(5, 5), halt);
		EXPECT_EQ(building_at(5, 5)->get_tile()->building, error ? first : second);
		EXPECT_EQ(halt->get_tiles().get_count(), 1u);
	}
}

TEST_F(StationTool, UsingAPublicStationCostsSixtyMonthsOfMaintenanceMore)
{
	road_at(5, 5, ribi_t::northsouth);
	// The road is the company's, but the public player may build on it, and the station founded
	// this way is public.
	ASSERT_EQ(click(tool_of(bus_stop), at(5, 5), public_player), nullptr);
	ASSERT_EQ(halt_at(5, 5)->get_owner(), public_player);
	const sint64 before = money(company);
	ASSERT_EQ(click(tool_of(big_stop), at(5, 5)), nullptr);
	// 10000 - 5000 + 60 * 100 = 11000. The company pays this for the upgrade, yet the station
	// stays with the public player.
	EXPECT_EQ(before - money(company), PRICE - PRICE / 2 + 60 * MAINTENANCE);
	EXPECT_EQ(halt_at(5, 5)->get_owner(), public_player);
}

TEST_F(StationTool, AMailOfficeFacesTheStopItJoins)
{
	road_at(5, 6, ribi_t::eastwest);
	tool_t &stop = tool_of(bus_stop);
	tool_t &office = tool_of(mail_office);
	// No stop stands near (5, 5) yet, and an extension cannot found a station of its own.
	EXPECT_STREQ(click(office, at(5, 5)), "Post muss neben\nHaltestelle\nliegen!\n");
	EXPECT_EQ(building_at(5, 5), nullptr);
	ASSERT_EQ(click(stop, at(5, 6)), nullptr);
	const halthandle_t halt = halt_at(5, 6);
	const sint64 before = money(company);
	ASSERT_EQ(click(office, at(5, 5)), nullptr);
	EXPECT_EQ(halt_at(5, 5), halt);
	EXPECT_EQ(layout_at(5, 5), 2) << "facing the stop to its south";
	// The office joins a station of the same company on bare land, so there is neither an old
	// building to set off nor the surcharge for a public station.
	EXPECT_EQ(before - money(company), PRICE);
	// The bus stop was registered for passengers only; the office adds mail to the whole station.
	EXPECT_TRUE(halt->get_mail_enabled());
	// Its own tile is taken now.
	EXPECT_STREQ(click(office, at(5, 5)), "Tile not empty.");
}

TEST_F(StationTool, ABuildingClickedAboveTheLandSaysWhy)
{
	road_at(5, 6, ribi_t::eastwest);
	ASSERT_EQ(click(tool_of(bus_stop), at(5, 6)), nullptr);
	// An elevated ground over the office's square, as an elevated way or a bridge's span has.
	world->access(koord(5, 5))->boden_hinzufuegen(new monorailboden_t(koord3d(5, 5, 1), slope_t::flat));
	const sint64 before = money(company);
	// The land below is empty and has a stop beside it at (5, 6), so an office could stand there.
	// The height of the click alone causes the refusal, and the tool must not fall back to the
	// ground beneath.
	EXPECT_STREQ(click(tool_of(mail_office), koord3d(5, 5, 1)), tool_build_station_t::NOT_ON_SURFACE);
	EXPECT_EQ(building_at(5, 5), nullptr);
	EXPECT_EQ(money(company), before);
}

TEST_F(StationTool, AMailOfficeBesideAPublicStopIsBuiltForThePublicService)
{
	road_at(5, 6, ribi_t::eastwest);
	ASSERT_EQ(click(tool_of(bus_stop), at(5, 6), public_player), nullptr);
	const sint64 before = money(company);
	ASSERT_EQ(click(tool_of(mail_office), at(5, 5)), nullptr);
	EXPECT_EQ(halt_at(5, 5), halt_at(5, 6));
	EXPECT_EQ(building_at(5, 5)->get_owner(), public_player);
	// 10000 + 60 * 100 = 16000: the company that clicked pays, although the building belongs to
	// the public player.
	EXPECT_EQ(before - money(company), PRICE + 60 * MAINTENANCE);
}

TEST_F(StationTool, TheParameterNamesTheBuildingAndItsRotation)
{
	tool_build_station_t tool;
	const struct {
		const char *param;
		const building_desc_t *desc;
		// A rotation of -1 means that the parameter names none, which leaves the layout for the
		// tool to choose.
		sint8 rotation;
	} cases[] = {
	    {"mail office", mail_office, -1},
	    {"mail office,0", mail_office, 0},
	    {"mail office,3", mail_office, 3},
	    {"no such building", nullptr, -1},
	};
	for (const auto &[param, desc, rotation] : cases) {
		SCOPED_TRACE(param);
		tool.default_param = param;
		const auto [found, r] = tool.get_desc();
		EXPECT_EQ(found, desc);
		// Without a descriptor the rotation has no meaning, so it is not compared.
		if (desc) {
			EXPECT_EQ(r, rotation);
		}
	}
	tool.default_param = "no such building";
	// The name is looked up from the parameter, so an unknown one already fails in init().
	// check_pos() has its own message for the same condition.
	EXPECT_FALSE(tool.init(company));
	EXPECT_STREQ(
	    tool.check_pos(company, at(3, 3)), "ENGINE ERROR: Build station tool cannot resolve a building descriptor.");
	// The mail office with a fixed rotation has its north-west corner at the click.
	road_at(5, 6, ribi_t::eastwest);
	ASSERT_EQ(click(tool_of(bus_stop), at(5, 6)), nullptr);
	tool.default_param = "mail office,1";
	ASSERT_EQ(click(tool, at(5, 5)), nullptr);
	// The stop lies to the south, where an office without a fixed rotation would take layout 2.
	// The 1 from the parameter wins.
	EXPECT_EQ(layout_at(5, 5), 1);
}

TEST_F(StationTool, TheRegistryOffersStationToolsThatTellPriceAndCapacity)
{
	tool_t &tool = tool_of(bus_stop);
	EXPECT_EQ(tool.get_id(), 0x1013);
	ASSERT_NE(dynamic_cast<tool_build_station_t *>(&tool), nullptr);
	EXPECT_EQ(tool.get_waytype(), road_wt);
	const std::string tip = tool.get_tooltip(company);
	// Searching backwards from position 0 can match only at the very start, so this asks whether
	// the tip begins with the translated name.
	EXPECT_EQ(tip.rfind(translator::translate("bus stop"), 0), 0u) << tip;
	// 32 is the default capacity in kind(). The comma before it and the space after it keep a
	// longer number such as 132 or 320 from matching.
	EXPECT_NE(tip.find(", 32 "), std::string::npos) << tip;
	EXPECT_NE(tip.find(translator::translate("Passagiere")), std::string::npos) << tip;
}

TEST_F(StationTool, ACtrlRectanglePlacesAStopOnEveryRoadTileInIt)
{
	for (sint16 x = 3; x <= 6; x++) {
		road_at(x, 4, ribi_t::eastwest);
	}
	tool_t &tool = tool_of(bus_stop);
	const sint64 before = money(company);
	// The first click only starts the rectangle: nothing is built.
	EXPECT_EQ(click(tool, at(6, 5), company, tool_t::WFL_CTRL), nullptr);
	EXPECT_FALSE(halt_at(6, 4).is_bound());
	// The corners may come in any order: (6, 5) and (3, 3) span x 3 to 6 and y 3 to 5. This second
	// click carries no Ctrl flag and still ends the rectangle.
	EXPECT_EQ(click(tool, at(3, 3)), nullptr);
	for (sint16 x = 3; x <= 6; x++) {
		EXPECT_TRUE(halt_at(x, 4).is_bound()) << x;
		EXPECT_EQ(halt_at(x, 4), halt_at(3, 4)) << x;
	}
	// Tiles without a road inside the rectangle are passed over without an error and without a
	// charge, which is why only the four road tiles are paid below.
	EXPECT_FALSE(halt_at(4, 3).is_bound());
	EXPECT_EQ(before - money(company), 4 * PRICE);
	// The next click is a single one again.
	road_at(9, 9, ribi_t::eastwest);
	EXPECT_EQ(click(tool, at(9, 9)), nullptr);
	EXPECT_TRUE(halt_at(9, 9).is_bound());
}

/// Water in the west (tiles x < 2), a shore tile at x = 2 rising east, land from x = 3 on.
class HarbourTool : public station_tool_test_t {
protected:
	HarbourTool()
	{
		// The heights belong to the corners of tiles. Tile 2 has its west corners at -2 and its
		// east corners at -1, which makes the slope; tiles 0 and 1 are flat at -2. This map
		// replaces the flat one made by the base constructor.
		fresh(16, 12, [](sint16 x, sint16) { return sint8(x <= 2 ? -2 : -1); });
		dock = kind("dock", building_desc_t::harbour, water_wt, 4);
		long_dock = kind("long dock", building_desc_t::harbour, water_wt, 4, 32, koord(1, 2));
		flat_dock = kind("flat dock", building_desc_t::flat_harbour, water_wt, 4);
	}

	/// Makes a tile water at the height of its neighbour's land, as a flat harbour wants it.
	void flood(sint16 x, sint16 y)
	{
		planquadrat_t *plan = world->access(koord(x, y));
		// The water level is raised to the height of the land first. The new ground then takes the
		// position of the old one, which is read before the old one is replaced.
		world->set_water_hgt(koord(x, y), surface(x, y)->get_hoehe());
		plan->kartenboden_setzen(new wasser_t(surface(x, y)->get_pos()));
	}

	building_desc_t *dock, *long_dock, *flat_dock;
};

TEST_F(HarbourTool, AHarbourStandsOnASingleSlopeFacingTheWater)
{
	// The cases below rest on this shape of the map, so it is checked before anything is built.
	ASSERT_TRUE(surface(1, 5)->is_water());
	ASSERT_TRUE(slope_t::is_single(surface(2, 5)->get_grund_hang()));
	const sint64 before = money(company);
	// Tile (4, 5) is flat land away from the shore, so the slope is missing and nothing may be
	// booked.
	EXPECT_STREQ(click(tool_of(dock), at(4, 5)), "Dock must be built on single slope!");
	EXPECT_EQ(money(company), before);
	ASSERT_EQ(click(tool_of(dock), at(2, 5)), nullptr);
	const halthandle_t halt = halt_at(2, 5);
	ASSERT_TRUE(halt.is_bound());
	EXPECT_EQ(layout_at(2, 5), 3) << "water to the west";
	EXPECT_EQ(before - money(company), PRICE);
	EXPECT_TRUE(halt->get_station_type() & haltestelle_t::dock);
	// A two-tile harbour reaches one tile into the water and pays for both.
	const sint64 before_long = money(company);
	ASSERT_EQ(click(tool_of(long_dock), at(2, 7)), nullptr);
	EXPECT_EQ(before_long - money(company), 2 * PRICE);
	// The second tile stands on the water at (1, 7) and must belong to a station as well, not just
	// the shore tile that was clicked.
	EXPECT_TRUE(surface(1, 7)->get_halt().is_bound());
	// A road on the shore is in the way.
	road_at(2, 9, ribi_t::northsouth);
	EXPECT_STREQ(click(tool_of(dock), at(2, 9)), "Tile not empty.");
}

TEST_F(HarbourTool, RemovingATwoTileHarbourAtEitherTileTakesTheWholeStop)
{
	// Both rounds use the same map. The second can build at (2, 7) only if the first removal,
	// clicked on the shore tile, cleared both tiles; it then removes from the water tile.
	for (const sint16 x : {2, 1}) {
		SCOPED_TRACE(x);
		ASSERT_EQ(click(tool_of(long_dock), at(2, 7)), nullptr);
		const halthandle_t halt = halt_at(2, 7);
		ASSERT_TRUE(halt.is_bound());
		ASSERT_EQ(surface(1, 7)->get_halt(), halt);
		tool_remover_t remover;
		remover.init(company);
		EXPECT_EQ(click(remover, at(x, 7), company, tool_t::WFL_LOCAL), nullptr);
		for (const sint16 tile : {1, 2}) {
			EXPECT_FALSE(surface(tile, 7)->get_halt().is_bound()) << tile;
			EXPECT_EQ(building_at(tile, 7), nullptr) << tile;
		}
		EXPECT_FALSE(halt.is_bound()) << "no tile is left to the station";
	}
}

TEST_F(HarbourTool, AFlatHarbourNeedsWaterOnOneSideOrAStationToChoose)
{
	// Tile (6, 5) lies inland with no water on any side until the tile to its north is flooded.
	EXPECT_STREQ(click(tool_of(flat_dock), at(6, 5)), "No suitable ground!");
	flood(6, 4);
	ASSERT_STREQ(click(tool_of(flat_dock), at(6, 5)), nullptr);
	EXPECT_EQ(layout_at(6, 5), 2) << "water to the north";
	EXPECT_TRUE(halt_at(6, 5).is_bound());
	// Water on two sides and no station: which side is not clear.
	flood(10, 4);
	flood(10, 6);
	EXPECT_STREQ(click(tool_of(flat_dock), at(10, 5)), "More than one possibility to build this dock found.");
	// Water to the north and to the south would fit two different layouts. The tool refuses
	// instead of picking one, and founds no station.
	EXPECT_FALSE(halt_at(10, 5).is_bound());
}

} // namespace

namespace {

class RotateTool : public station_tool_test_t {
protected:
	/// A registered building without a tool, standing at (x, y) in the layout.
	building_desc_t *standing(
	    const std::string &name, koord size, uint8 layouts, sint16 x, sint16 y, player_t *owner = nullptr)
	{
		building_desc_t *desc = make_building(name, building_desc_t::attraction_land, size, layouts);
		EXPECT_TRUE(hausbauer_t::register_desc(desc));
		// Placed directly in layout 0, without a tool, so the turns in the tests count from 0.
		EXPECT_NE(hausbauer_t::build(owner ? owner : company, at(x, y), 0, desc), nullptr);
		return desc;
	}

	tool_rotate_building_t tool;
};

TEST_F(RotateTool, EachClickTurnsABuildingToTheLayoutThatKeepsItsFootprint)
{
	const struct {
		const char *what;
		koord size;
		uint8 layouts;
		// The layout expected after each click. Two by one tiles go from 0 to 2 and back, because
		// the odd layouts would cover one by two tiles. A building with a single layout accepts
		// the click and stays at 0.
		std::vector<sint32> sequence;
	} cases[] = {
	    {"square with four layouts", {1, 1}, 4, {1, 2, 3, 0}},
	    {"two by one with four layouts", {2, 1}, 4, {2, 0, 2}},
	    {"square with two layouts", {2, 2}, 2, {1, 0}},
	    {"a single layout", {1, 1}, 1, {0, 0}},
	};
	for (const auto &[what, size, layouts, sequence] : cases) {
		SCOPED_TRACE(what);
		hausbauer_t::reset();
		fresh();
		standing(what, size, layouts, 5, 5);
		for (const sint32 layout : sequence) {
			EXPECT_EQ(click(tool, at(5, 5)), nullptr);
			EXPECT_EQ(layout_at(5, 5), layout);
			// The far corner shows that every click turns the building as a whole: for two by one
			// tiles this is (6, 5), and for a single tile it is the clicked one again.
			EXPECT_EQ(layout_at(sint16(5 + size.x - 1), sint16(5 + size.y - 1)), layout);
		}
	}
}

TEST_F(RotateTool, RefusedRotationsLeaveTheBuildingAsItWas)
{
	// Its only other layout would cover one by two tiles, so there is no turn that keeps the
	// footprint.
	standing("long hall", koord(2, 1), 2, 3, 3);
	standing("their tower", koord(1, 1), 4, 7, 3, rival);
	const building_desc_t *platform = kind("platform", building_desc_t::station, track_wt, 2);
	lay(9, 8, track, ribi_t::northsouth, company);
	ASSERT_EQ(click(tool_of(platform), at(9, 8)), nullptr);
	const struct {
		const char *what;
		koord k;
		const char *error;
	} cases[] = {
	    {"two layouts, not square", {3, 3}, "Cannot rotate this building!"},
	    {"another company's", {7, 3}, "Das Feld gehoert\neinem anderen Spieler\n"},
	    {"a stop of fewer than sixteen layouts", {9, 8}, "Cannot rotate this building!"},
	    {"bare land", {12, 10}, nullptr},
	};
	for (const auto &[what, k, error] : cases) {
		SCOPED_TRACE(what);
		// On bare land this is -1 before and after; the click there does nothing and reports no
		// error.
		const sint32 before = layout_at(k.x, k.y);
		EXPECT_STREQ(click(tool, at(k.x, k.y)), error);
		EXPECT_EQ(layout_at(k.x, k.y), before);
	}
}

TEST_F(RotateTool, ASixteenLayoutPlatformSwitchesOnlyTheClickedTilesVariant)
{
	const building_desc_t *platform = kind("long platform", building_desc_t::station, track_wt, 16);
	for (sint16 y = 3; y <= 7; y++) {
		lay(6, y, track, ribi_t::northsouth, company);
	}
	for (sint16 y = 4; y <= 6; y++) {
		ASSERT_EQ(click(tool_of(platform), at(6, y)), nullptr);
	}
	// Read after the last platform is placed, so that only the rotating click lies between these
	// values and the checks.
	const sint32 north = layout_at(6, 4), middle = layout_at(6, 5), south = layout_at(6, 6);
	EXPECT_EQ(click(tool, at(6, 5)), nullptr);
	// Bit 8 holds the variant, and the other bits must survive: layout 0 becomes 8, and 9 becomes
	// 1.
	EXPECT_EQ(layout_at(6, 5), middle ^ 8);
	EXPECT_EQ(layout_at(6, 4), north);
	EXPECT_EQ(layout_at(6, 6), south);
}

} // namespace

namespace {

TEST_F(RotateTool, ANewPlatformTakesTheVariantOfItsNeighboursAlongAndOppositeBeside)
{
	const building_desc_t *platform = kind("long platform", building_desc_t::station, track_wt, 16);
	for (sint16 y = 3; y <= 7; y++) {
		lay(6, y, track, ribi_t::northsouth, company);
		lay(7, y, track, ribi_t::northsouth, company);
	}
	ASSERT_EQ(click(tool_of(platform), at(6, 4)), nullptr);
	for (const sint32 variant : {8, 0}) {
		SCOPED_TRACE(variant);
		// The first platform is brought to the wanted variant with the rotate tool, so the test
		// does not depend on the variant it was built in.
		if ((layout_at(6, 4) & 8) != variant) {
			ASSERT_EQ(click(tool, at(6, 4)), nullptr);
		}
		ASSERT_EQ(layout_at(6, 4) & 8, variant);
		ASSERT_EQ(click(tool_of(platform), at(6, 5)), nullptr);
		EXPECT_EQ(layout_at(6, 5) & 8, variant) << "along the track";
		ASSERT_EQ(click(tool_of(platform), at(7, 4)), nullptr);
		// Beside the first platform the bit is reversed: 8 gives 0, and 0 gives 8.
		EXPECT_EQ(layout_at(7, 4) & 8, variant ^ 8) << "beside it";
		for (const koord k : {koord(6, 5), koord(7, 4)}) {
			// Both neighbours go before the next round so that they are placed anew instead of
			// replaced. The platform at (6, 4) stays as the one that sets the variant.
			hausbauer_t::remove(company, building_at(k.x, k.y));
		}
	}
}

} // namespace

namespace {

TEST_F(StationTool, DraggingWithTheLeftButtonPlacesAStopOnEveryTileReached)
{
	for (sint16 x = 3; x <= 7; x++) {
		road_at(x, 4, ribi_t::eastwest);
	}
	tool_t &tool = tool_of(bus_stop);
	tool.init(company);
	// The second argument is the mouse button held during the move. 1 builds on each tile reached,
	// while 2 in the next loop returns null and builds nothing.
	for (sint16 x = 3; x <= 5; x++) {
		tool.move(company, 1, at(x, 4));
	}
	for (sint16 x = 6; x <= 7; x++) {
		EXPECT_EQ(tool.move(company, 2, at(x, 4)), nullptr);
	}
	for (sint16 x = 3; x <= 7; x++) {
		EXPECT_EQ(halt_at(x, 4).is_bound(), x <= 5) << x;
	}
	// Without money or assets a drag builds nothing.
	company->get_finance()->set_account_balance(-1);
	// Tile (6, 4) has a fitting road and a stop of the same company beside it, so the balance is
	// the one reason left to refuse.
	EXPECT_STREQ(tool.move(company, 1, at(6, 4)), "Out of funds");
	EXPECT_FALSE(halt_at(6, 4).is_bound());
}

TEST_F(StationTool, AnExtensionTurnsToFaceTheMostPlatformTiles)
{
	const building_desc_t *hall = kind("hall", station_extension, track_wt, 4, 16, koord(2, 1));
	for (sint16 y = 2; y <= 8; y++) {
		lay(6, y, track, ribi_t::northsouth, company);
	}
	for (sint16 y = 4; y <= 5; y++) {
		ASSERT_EQ(click(tool_of(platform), at(6, y)), nullptr);
	}
	const sint64 before = money(company);
	// Unturned, the hall would touch the platform with a single tile. Turned to cover (5, 4) and
	// (5, 5), it lies along both platform tiles.
	ASSERT_EQ(click(tool_of(hall), at(5, 5)), nullptr);
	EXPECT_EQ(layout_at(5, 5), 3) << "turned, its east side along the platform";
	EXPECT_EQ(layout_at(5, 4), 3);
	EXPECT_EQ(halt_at(5, 4), halt_at(6, 4));
	// The price counts per tile: 2 * 10000 = 20000.
	EXPECT_EQ(before - money(company), 2 * PRICE);
}

TEST_F(HarbourTool, SixteenLayoutHarboursSideBySideCloseTheirSharedQuayEdge)
{
	const building_desc_t *quay = kind("quay", building_desc_t::harbour, water_wt, 16);
	ASSERT_EQ(click(tool_of(quay), at(2, 5)), nullptr);
	ASSERT_EQ(click(tool_of(quay), at(2, 6)), nullptr);
	EXPECT_EQ(halt_at(2, 5), halt_at(2, 6)) << "the second joins the first";
	// Water to the west is layout 6, whose bits 4 and 2 are the open north and south ends.
	EXPECT_EQ(layout_at(2, 5), 6 & ~2);
	// The northern quay keeps 4, its open north end, and the southern one keeps 2. Building the
	// second must therefore also change the layout of the first.
	EXPECT_EQ(layout_at(2, 6), 6 & ~4);
}

} // namespace

namespace {

TEST_F(StationTool, TheJoinedStationIsSoughtOnTheSquareThenAlongTheWayThenOnTheRing)
{
	// The first three values are also indexes into halts and places below, so their order must
	// match. The last has no entry there and must be tested before indexing.
	enum where_t { nw_corner, se_corner, south_along_road, nobody };
	const struct {
		const char *what;
		bool nw, se, south, road;
		where_t expected;
	} cases[] = {
	    {"two on the ring: the first row wins", true, true, false, false, nw_corner},
	    {"only the far corner", false, true, false, false, se_corner},
	    {"along the road before the ring", true, false, true, true, south_along_road},
	    {"none around", false, false, false, false, nobody},
	};
	for (const auto &[what, nw, se, south, road_here, expected] : cases) {
		SCOPED_TRACE(what);
		fresh();
		halthandle_t halts[3];
		// No case uses two squares that touch each other, so each stop founds its own station and
		// the handles differ.
		const koord places[3] = {{4, 4}, {6, 6}, {5, 6}};
		const bool wanted[3] = {nw, se, south};
		for (int i = 0; i < 3; i++) {
			if (wanted[i]) {
				road_at(places[i].x, places[i].y, ribi_t::eastwest);
				ASSERT_EQ(click(tool_of(bus_stop), at(places[i].x, places[i].y)), nullptr);
				halts[i] = halt_at(places[i].x, places[i].y);
			}
		}
		if (road_here) {
			// The road at the searched square leads south to (5, 6), which must then win over the
			// stop at the north-west corner.
			road_at(5, 5, ribi_t::south);
		}
		const halthandle_t found = suche_nahe_haltestelle(company, world.get(), at(5, 5));
		EXPECT_EQ(found, expected == nobody ? halthandle_t() : halts[expected]);
		// The same search for the rival finds nothing, even where the company has a station.
		EXPECT_FALSE(suche_nahe_haltestelle(rival, world.get(), at(5, 5)).is_bound()) << "only the player's own";
	}
}

} // namespace

TEST_F(StationTool, ControlOpensTheLayoutChooserForAnExtensionWithoutLayout)
{
	const building_desc_t *hall = kind("hall", station_extension, track_wt, 4, 16, koord(2, 1));
	tool_t &tool = tool_of(hall);
	tool.flags = tool_t::WFL_LOCAL;
	event_t polled;
	const struct {
		uint16 modifiers;
		bool chooser;
	} cases[] = {{0, false}, {MODIFIER_CONTROL, true}, {MODIFIER_CONTROL, true}};
	for (const auto &[modifiers, chooser] : cases) {
		// Ctrl is given here as the state of the keyboard, not as WFL_CTRL on the tool, whose
		// flags stay at WFL_LOCAL.
		sys_event.modifiers = modifiers;
		display_poll_event(&polled);
		EXPECT_EQ(tool.init(company), !chooser) << "the chooser selects the tool itself, with the layout";
		EXPECT_EQ(win_get_magic(magic_station_building_select) != nullptr, chooser);
		event_t none;
		check_pos_win(&none);
	}
	EXPECT_EQ(win_get_open_count(), 1) << "a second chooser replaces the first";
	// The modifiers and the open windows are shared by the whole program, so both are put back for
	// the tests that follow.
	sys_event.modifiers = 0;
	display_poll_event(&polled);
	destroy_all_win(true);
}
