// The depot and headquarters tools worked through the world's tool calls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dataobj/translator.h"
#include "player/finance.h"
#include "veldepot.h"
#include "veltool_depot.h"
#include "veltool_general.h"
#include "veltool_headquarter.h"
#include "veltool_station_support.h"

namespace {

using enum building_desc_t::btype;

class DepotTool : public station_tool_test_t {};

TEST_F(DepotTool, ADepotStandsAtTheDeadEndOfItsWayFacingAlongIt)
{
	enum way_t { road_way, rival_road, track_way, tram_way, canal_way, water };
	// A way is a dead end when its ribi has one direction, and the layout follows it: south 0,
	// east 1, north 2, west 3. The field kind is the depot's way type and way is what is laid on
	// the tile, so the two can disagree on purpose. The -1 and undefined of the failing rows are
	// never compared, because the loop moves on after an error.
	const struct {
		const char *what;
		waytype_t kind;
		way_t way;
		ribi_t::ribi ribi;
		const char *error;
		sint32 layout;
		obj_t::typ type;
	} cases[] = {
	    {"road leading north", road_wt, road_way, ribi_t::north, nullptr, 2, obj_t::strassendepot},
	    {"road leading west", road_wt, road_way, ribi_t::west, nullptr, 3, obj_t::strassendepot},
	    {"road leading east", road_wt, road_way, ribi_t::east, nullptr, 1, obj_t::strassendepot},
	    {"road leading south", road_wt, road_way, ribi_t::south, nullptr, 0, obj_t::strassendepot},
	    {"middle of a road", road_wt, road_way, ribi_t::northsouth,
	        "A depot is built where its way ends, not where the way goes on.", -1, obj_t::undefined},
	    {"another company's road", road_wt, rival_road, ribi_t::north,
	        "A depot needs a way of its kind here that you may use.", -1,
	        obj_t::undefined},
	    {"road depot on track", road_wt, track_way, ribi_t::north,
	        "A depot needs a way of its kind here that you may use.", -1, obj_t::undefined},
	    {"train depot", track_wt, track_way, ribi_t::east, nullptr, 1, obj_t::bahndepot},
	    {"track running on into a platform's last tile", track_wt, track_way, ribi_t::eastwest,
	        "A depot is built where its way ends, not where the way goes on.", -1, obj_t::undefined},
	    {"tram depot on plain track", tram_wt, track_way, ribi_t::east, nullptr, 1, obj_t::tramdepot},
	    {"tram depot on tram track", tram_wt, tram_way, ribi_t::south, nullptr, 0, obj_t::tramdepot},
	    {"ship depot at a canal end", water_wt, canal_way, ribi_t::west, nullptr, 3, obj_t::schiffdepot},
	    {"ship depot on land", water_wt, water, ribi_t::none, "A depot needs a way of its kind here that you may use.", -1,
	        obj_t::undefined},
	};
	for (const auto &[what, kind_wt, way, ribi, error, layout, type] : cases) {
		SCOPED_TRACE(what);
		// Each row registers a kind named "depot" and uses tile 5,5, so both the building kinds
		// and the map start anew.
		hausbauer_t::reset();
		fresh();
		building_desc_t *desc = kind("depot", depot, uint32(kind_wt), 4);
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
		case canal_way:
			lay(5, 5, canal, ribi, company);
			break;
		// Lays nothing in spite of its name, so the row tests bare land.
		case water:
			break;
		}
		tool_t &tool = tool_of(desc);
		ASSERT_NE(dynamic_cast<tool_build_depot_t *>(&tool), nullptr);
		const sint64 before = money(company);
		const char *result = click(tool, at(5, 5));
		// Success is a null result and STREQ tells null from "", so both sides are mapped to the
		// empty string first.
		EXPECT_STREQ(result ? result : "", error ? error : "");
		if (error) {
			EXPECT_EQ(surface(5, 5)->get_depot(), nullptr);
			EXPECT_EQ(money(company), before);
			continue;
		}
		depot_t *built = surface(5, 5)->get_depot();
		ASSERT_NE(built, nullptr);
		EXPECT_EQ(built->get_typ(), type);
		EXPECT_EQ(built->get_owner(), company);
		EXPECT_EQ(built->get_tile()->get_layout(), layout);
		EXPECT_EQ(before - money(company), PRICE);
		// The way still ends here, so the refusal comes from the depot now standing on the tile.
		EXPECT_STREQ(click(tool, at(5, 5)), "There is a depot here already.") << "one depot a tile";
	}
}

TEST_F(DepotTool, AShipDepotOnOpenWaterFacesSouthAndThePublicServiceBuildsNone)
{
	// Columns 0 to 4 lie at height -2 and the rest at 0, so tile 2,5 is under water and has no way
	// whose end could give a direction.
	fresh(16, 12, [](sint16 x, sint16) { return sint8(x <= 4 ? -2 : 0); });
	building_desc_t *desc = kind("ship depot", depot, water_wt, 4);
	tool_t &tool = tool_of(desc);
	ASSERT_TRUE(surface(2, 5)->is_water());
	EXPECT_EQ(tool.get_icon(public_player), IMG_EMPTY);
	// The public service gets no error either, so the null result proves nothing; the missing
	// depot does. The same tile then takes the company's depot.
	EXPECT_EQ(click(tool, at(2, 5), public_player), nullptr);
	EXPECT_EQ(surface(2, 5)->get_depot(), nullptr);
	ASSERT_EQ(click(tool, at(2, 5)), nullptr);
	ASSERT_NE(surface(2, 5)->get_depot(), nullptr);
	EXPECT_EQ(surface(2, 5)->get_depot()->get_tile()->get_layout(), 0);
	EXPECT_NE(
	    std::string(tool.get_tooltip(company)).find(translator::translate("Build ship depot")), std::string::npos);
}

class HeadquarterTool : public station_tool_test_t {
protected:
	HeadquarterTool()
	{
		// The first two levels share a 2 by 3 shape, so one can replace the other on the same
		// tiles; the third, 1 by 1, differs. The company's level counts the levels built: it is 1
		// once hq0 stands, which makes hq1, registered as level 1, the next.
		level0 = kind("hq0", headquarter, 0, 2, 0, koord(2, 3));
		level1 = kind("hq1", headquarter, 1, 2, 0, koord(2, 3));
		level2 = kind("hq2", headquarter, 2, 1, 0, koord(1, 1));
	}

	building_desc_t *level0, *level1, *level2;
	tool_headquarter_t tool;
};

TEST_F(HeadquarterTool, EachUseBuildsTheNextLevelInPlaceOrAtTheNewSite)
{
	EXPECT_EQ(tool_headquarter_t::next_level(company), level0);
	EXPECT_NE(std::string(tool.get_tooltip(company)).find(translator::translate("build HQ")), std::string::npos);
	sint64 before = money(company);
	ASSERT_EQ(click(tool, at(4, 4)), nullptr);
	EXPECT_EQ(company->get_headquarter_level(), 1);
	EXPECT_EQ(company->get_headquarter_pos(), koord(4, 4));
	// From 4,4 the building covers x 4 to 5 and y 4 to 6, so the price is for 2 * 3 = 6 tiles and
	// 5,6, checked next, is the far corner.
	EXPECT_EQ(before - money(company), 6 * PRICE);
	EXPECT_EQ(building_at(5, 6)->get_tile()->building, level0);
	EXPECT_NE(std::string(tool.get_tooltip(company)).find(translator::translate("upgrade HQ")), std::string::npos);

	// Clicking the building: the next level of the same shape replaces its tiles.
	before = money(company);
	ASSERT_EQ(click(tool, at(5, 5)), nullptr);
	EXPECT_EQ(company->get_headquarter_level(), 2);
	EXPECT_EQ(company->get_headquarter_pos(), koord(4, 4));
	EXPECT_EQ(building_at(4, 4)->get_tile()->building, level1);
	EXPECT_EQ(building_at(5, 6)->get_tile()->building, level1);
	EXPECT_EQ(before - money(company), 6 * PRICE);

	// Elsewhere: the old building goes and the new level stands at the click.
	ASSERT_EQ(click(tool, at(10, 8)), nullptr);
	EXPECT_EQ(company->get_headquarter_level(), 3);
	EXPECT_EQ(company->get_headquarter_pos(), koord(10, 8));
	EXPECT_EQ(building_at(4, 4), nullptr);
	EXPECT_EQ(building_at(10, 8)->get_tile()->building, level2);

	// No further level: the tool cannot be chosen and a call does nothing.
	EXPECT_FALSE(tool.init(company));
	EXPECT_STREQ(click(tool, at(12, 2)), "");
	EXPECT_EQ(building_at(12, 2), nullptr);
}

TEST_F(HeadquarterTool, ASiteTooNarrowForTheBuildingTakesItTurnedOrRefusesIt)
{
	// Unturned, the building needs x 4 to 5 and y 4 to 6; turned, x 4 to 6 and y 4 to 5. A road on
	// 4,6 stops the first and one on 6,4 the second. The -1 is compared here: layout_at gives it
	// where no building stands.
	const struct {
		const char *what;
		std::vector<koord> roads;
		const char *error;
		sint32 layout;
	} cases[] = {
	    {"free site", {}, nullptr, 0},
	    {"too short, wide enough turned", {koord(4, 6)}, nullptr, 1},
	    {"blocked both ways", {koord(4, 6), koord(6, 4)}, "No suitable ground!", -1},
	};
	for (const auto &[what, roads, error, layout] : cases) {
		SCOPED_TRACE(what);
		// The map is renewed but not the building kinds, since those registered by the fixture's
		// constructor serve all rows.
		fresh();
		for (const koord k : roads) {
			road_at(k.x, k.y, ribi_t::northsouth);
		}
		const sint64 before = money(company);
		const char *result = click(tool, at(4, 4));
		EXPECT_STREQ(result ? result : "", error ? error : "");
		EXPECT_EQ(layout_at(4, 4), layout);
		EXPECT_EQ(before - money(company), error ? 0 : 6 * PRICE);
	}
}

TEST_F(HeadquarterTool, WithoutTheMoneyNothingIsBuilt)
{
	// Books away the whole balance and one more, so 500 would become 500 - 501 = -1 and the
	// company is just below zero.
	company->get_finance()->book_account(-money(company) - 1);
	EXPECT_STREQ(click(tool, at(4, 4)), "Insufficient funds!");
	EXPECT_EQ(building_at(4, 4), nullptr);
	EXPECT_EQ(company->get_headquarter_level(), 0);
}

} // namespace

namespace {

TEST_F(DepotTool, ADepotBuiltByHandSelectsTheQueryToolAndOneByAScriptDoesNot)
{
	ASSERT_EQ(world->get_active_player(), company);
	tool_query_t query;
	// The general tool list is shared, and a depot built by hand is expected to select its first
	// entry, so a known query tool is put there.
	tool_t::general_tool.insert_at(0, &query);
	const building_desc_t *desc = kind("depot", depot, road_wt, 4);
	road_at(5, 5, ribi_t::north);
	road_at(8, 5, ribi_t::north);
	tool_t &tool = tool_of(desc);
	world->set_tool(&tool, company);
	ASSERT_EQ(click(tool, at(5, 5), company, tool_t::WFL_SCRIPT), nullptr);
	EXPECT_EQ(world->get_tool(company->get_player_nr()), &tool);
	ASSERT_EQ(click(tool, at(8, 5)), nullptr);
	EXPECT_EQ(world->get_tool(company->get_player_nr()), &query);
	// query is a local object, so the world must hold another tool and the list must drop the
	// entry before the function ends.
	world->set_tool(&tool, company);
	tool_t::general_tool.remove_at(0);
}

} // namespace
