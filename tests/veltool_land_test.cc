// The map tools worked through the world's tool calls, with what they change and what they book.
#include <gmock/gmock.h>

#include <cstring>
#include <memory>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "descriptor/ground_desc.h"
#include "display/velcolor.h"
#include "display/velgraph16_internal.h"
#include "gui/minimap.h"
#include "network/memory_rw.h"
#include "network/network_cmd.h"
#include "network/network_packet.h"
#include "obj/baum.h"
#include "obj/groundobj.h"
#include "obj/label.h"
#include "obj/scenery_fixture.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/network_command_support.h"
#include "support/way_fixture.h"
#include "support/minimap_support.h"
#include "veltool.h"
#include "veltool_general.h"

using namespace testing;

namespace {

/// Height, slope and climate of every tile, and the grid heights: what a tool may change.
struct terrain_t {
	// A map of 12 by 12 tiles has 13 by 13 grid points, so the grid holds more entries than the
	// tiles and climates do.
	std::vector<int> tiles, grid, climates;
	bool operator==(const terrain_t &) const = default;
};

// Works the land tools on a small flat map and checks what they change and what they book. Most
// tests take terrain() and balance(), send clicks through click(), and compare. Grid tools are
// aimed with grid_point() and tile tools with tile(), as the two give different positions. A test
// that needs untouched land calls make_world() again and must then fetch the player anew, because
// the old one belonged to the old world.
class LandTool : public scenery_world_t {
protected:
	LandTool()
	{
		// The setting is shared by the whole program, so the destructor turns it back on for later
		// tests.
		ground_desc_t::double_grounds = false;
		make_world(12, 12);
		player = world->get_player(0);
	}
	~LandTool() override { ground_desc_t::double_grounds = true; }

	terrain_t terrain() const
	{
		terrain_t t;
		for (sint16 y = 0; y < 12; y++) {
			for (sint16 x = 0; x < 12; x++) {
				// Packs height and slope into one number: height 2 with slope 4 gives 204.
				t.tiles.push_back(surface(x, y)->get_hoehe() * 100 + surface(x, y)->get_grund_hang());
				t.climates.push_back(world->access(koord(x, y))->get_climate());
			}
		}
		// Runs to 12 inclusive, since the last tiles have their far corners there.
		for (sint16 y = 0; y <= 12; y++) {
			for (sint16 x = 0; x <= 12; x++) {
				t.grid.push_back(world->get_grid_hgt(koord(x, y)));
			}
		}
		return t;
	}

	sint64 balance() const { return player->get_finance()->get_account_balance(); }

	/// One click of a tool as the interaction gives it to the world.
	const char *click(tool_t &tool, koord3d pos, uint8 flags = 0)
	{
		tool.flags = flags;
		bool suspended = false;
		const char *result = world->call_work(&tool, player, pos, suspended);
		EXPECT_FALSE(suspended);
		return result;
	}

	// Takes the height from the grid, which also works at x or y 12, where there is no tile to
	// ask.
	koord3d grid_point(sint16 x, sint16 y) const { return koord3d(x, y, world->get_grid_hgt(koord(x, y))); }
	koord3d tile(sint16 x, sint16 y) const { return surface(x, y)->get_pos(); }
	const settings_t &settings() const { return world->get_settings(); }

	player_t *player = nullptr;
};

TEST_F(LandTool, RaisingAndLoweringMoveOneGridPointAndBookTheChange)
{
	// Read from the constructor's world, and valid in the loop because each new map is made the
	// same way.
	const sint8 h = world->get_grid_hgt(koord(5, 5));
	const struct {
		bool raise;
		koord point;
		int change; ///< of the point's height
	} cases[] = {
	    {true, {5, 5}, 1},
	    {false, {5, 5}, -1},
	    // The far corners of the map have no tile of their own, yet clicks reach them.
	    {true, {12, 12}, 1},
	    {true, {0, 12}, 1},
	};
	for (const auto &[raise, point, change] : cases) {
		SCOPED_TRACE(testing::Message() << raise << " " << point.x << "," << point.y);
		make_world(12, 12);
		player = world->get_player(0);
		std::unique_ptr<tool_t> tool(create_tool(raise ? 0x1002 : 0x1003));
		ASSERT_TRUE(tool->is_grid_tool());
		const sint64 before = balance();
		EXPECT_EQ(click(*tool, grid_point(point.x, point.y)), nullptr);
		EXPECT_EQ(world->get_grid_hgt(point), h + change);
		// Raising and lowering book the same cost, once for the single step.
		EXPECT_EQ(balance() - before, settings().cost_alter_land);
	}
}

TEST_F(LandTool, RefusedRaisesChangeNothingAndBookNothing)
{
	tool_raise_t raise;
	const terrain_t before = terrain();
	const sint64 money = balance();
	// Above the highest allowed height: the click does nothing, silently.
	world->get_settings().world_maximum_height = world->get_grid_hgt(koord(5, 5));
	EXPECT_EQ(click(raise, grid_point(5, 5)), nullptr);
	// Off the grid the position check refuses it before any work.
	EXPECT_STREQ(raise.check_pos(player, koord3d(13, 5, 0)), "");
	EXPECT_EQ(terrain(), before);
	EXPECT_EQ(balance(), money);

	// Lifts the limit again, so that the refusal below can only come from the underground view.
	world->get_settings().world_maximum_height = 32;
	grund_t::underground_mode = grund_t::ugm_level;
	grund_t::underground_level = sint8(world->get_grid_hgt(koord(5, 5)));
	EXPECT_STREQ(raise.check_pos(player, grid_point(5, 5)), "Terraforming not possible\nhere in underground view");
	// The view mode and level are static and would reach into later tests, so both are set back.
	grund_t::underground_mode = grund_t::ugm_none;
	grund_t::underground_level = 127;
}

TEST_F(LandTool, ADragBringsEveryPointToTheHeightBesideItsFirstPoint)
{
	tool_raise_t raise;
	tool_lower_t lower;
	// The drag starts at this point, so its target is one step above: h + 1.
	const sint8 h = world->get_grid_hgt(koord(3, 5));
	// A point two steps up on the way: the raise drag brings it down to the target.
	click(raise, grid_point(5, 5));
	click(raise, grid_point(5, 5));
	ASSERT_EQ(world->get_grid_hgt(koord(5, 5)), h + 2);
	// Starts the tool afresh after the two plain clicks, before the drag begins.
	raise.init(player);
	for (sint16 x = 3; x <= 6; x++) {
		// The flag marks each move as local work and is cleared again before the next step.
		raise.flags = tool_t::WFL_LOCAL;
		raise.move(player, 1, grid_point(x, 5));
		raise.flags = 0;
	}
	// Points 3, 4 and 6 went up by one, while point 5 came down from h + 2.
	for (sint16 x = 3; x <= 6; x++) {
		EXPECT_EQ(world->get_grid_hgt(koord(x, 5)), h + 1) << x;
	}
	// The release that ends the drag works only here and changes nothing more.
	EXPECT_TRUE(raise.is_work_network_save());
	click(raise, grid_point(6, 5));
	EXPECT_FALSE(raise.is_drag());
	EXPECT_EQ(world->get_grid_hgt(koord(6, 5)), h + 1);

	// Lowering never goes below the water of the tile.
	world->set_water_hgt(koord(8, 8), sint8(h));
	lower.init(player);
	// The drag would aim one step below the point, but the water there stands at h, so the point
	// stays.
	lower.move(player, 1, grid_point(8, 8));
	EXPECT_EQ(world->get_grid_hgt(koord(8, 8)), h);
}

TEST_F(LandTool, ACtrlAreaRaisesFlatLandAndLevelsUnevenLand)
{
	tool_raise_t raise;
	const sint8 h = world->get_grid_hgt(koord(3, 3));
	EXPECT_EQ(click(raise, grid_point(3, 3), tool_t::WFL_CTRL), nullptr);
	EXPECT_FALSE(raise.is_first_click()) << "a Ctrl click only sets the start";
	EXPECT_EQ(world->get_grid_hgt(koord(3, 3)), h);
	EXPECT_EQ(click(raise, grid_point(5, 5), tool_t::WFL_CTRL), nullptr);
	// Both clicked points belong to the area, which makes 3 by 3 points.
	for (sint16 y = 3; y <= 5; y++) {
		for (sint16 x = 3; x <= 5; x++) {
			EXPECT_EQ(world->get_grid_hgt(koord(x, y)), h + 1) << x << "," << y;
		}
	}
	// The nearest point diagonally outside the area keeps its height.
	EXPECT_EQ(world->get_grid_hgt(koord(6, 6)), h);
	EXPECT_TRUE(raise.is_first_click());

	// Uneven land is levelled to the height of the first click.
	tool_lower_t lower;
	click(lower, grid_point(8, 8), tool_t::WFL_CTRL);
	click(lower, grid_point(9, 9), tool_t::WFL_CTRL);
	for (const koord k : {koord(8, 8), koord(9, 8), koord(8, 9), koord(9, 9)}) {
		EXPECT_EQ(world->get_grid_hgt(k), h - 1) << k.x << "," << k.y;
	}
}

TEST_F(LandTool, AStartFarOffTheMapLevelsOnlyTheLandOnIt)
{
	// A second click as a network command may carry any start.
	tool_raise_t raise;
	const sint8 h = world->get_grid_hgt(koord(0, 0));
	uint8 data[6] = {0, 0x30, 0x8A, 0x30, 0x8A, uint8(h + 1)};
	memory_rw_t in(data, sizeof(data), false);
	raise.rdwr_custom_data(&in);
	// Makes sure that the start really was read before the click below relies on it. Both
	// coordinates lie far outside the map.
	ASSERT_EQ(raise.get_start(), koord3d(-30160, -30160, sint8(h + 1)));
	// The tool already has its start, so this first click here counts as the second one and does
	// the work.
	EXPECT_EQ(click(raise, grid_point(2, 1), tool_t::WFL_CTRL), nullptr);
	for (sint16 y = 0; y <= 3; y++) {
		for (sint16 x = 0; x <= 3; x++) {
			// Of the area only (0, 0) to (2, 1) lies on the map, six points. The loop looks one
			// row and two more rows of points around them.
			EXPECT_EQ(world->get_grid_hgt(koord(x, y)), x <= 2 && y <= 1 ? h + 1 : h) << x << "," << y;
		}
	}
}

TEST_F(LandTool, SlopeCodesShapeOneTileAndRefuseWhatCannotBe)
{
	const sint8 h = surface(5, 5)->get_hoehe();
	// Code 16 lifts a tile one step and 17 lowers it, while 1 and 15 raise corners. In the third
	// row 17 finds a slope and only flattens it, so the height stays.
	const struct {
		const char *param;
		int presets;       ///< how often the tile is raised first with code 16
		bool sloped_first; ///< the tile gets the south-west corner raised first
		koord at;
		const char *result;
		int height, slope; ///< of the tile afterwards, relative to h
	} cases[] = {
	    {"16", 0, false, {5, 5}, nullptr, 1, slope_t::flat},
	    {"17", 0, false, {5, 5}, nullptr, -1, slope_t::flat},
	    {"17", 0, true, {5, 5}, nullptr, 0, slope_t::flat},
	    {"1", 0, false, {5, 5}, nullptr, 0, slope_t::southwest},
	    {"15", 0, false, {5, 5}, nullptr, 0,
	        slope_t::southwest + slope_t::southeast + slope_t::northeast + slope_t::northwest},
	    {"0", 0, false, {5, 5}, "", 0, slope_t::flat},
	    {"90", 0, false, {5, 5}, "", 0, slope_t::flat},
	    {"16", 2, false, {5, 5}, "Maximum tile height difference reached.", 2, slope_t::flat},
	    {"16", 0, false, {0, 5}, "Zu nah am Kartenrand", 0, slope_t::flat},
	    {"16", 0, false, {11, 5}, "Zu nah am Kartenrand", 0, slope_t::flat},
	};
	for (const auto &[param, presets, sloped_first, at, result, height, slope] : cases) {
		SCOPED_TRACE(std::string(param) + " presets " + std::to_string(presets));
		make_world(12, 12);
		player = world->get_player(0);
		tool_setslope_t tool;
		// The preparing clicks use the same tool and are booked too, so land and balance are read
		// only after them.
		tool.default_param = "16";
		for (int i = 0; i < presets; i++) {
			ASSERT_EQ(click(tool, tile(at.x, at.y)), nullptr);
		}
		if (sloped_first) {
			tool.default_param = "1";
			ASSERT_EQ(click(tool, tile(at.x, at.y)), nullptr);
		}
		const terrain_t before = terrain();
		const sint64 money = balance();
		tool.default_param = param;
		const char *answer = click(tool, tile(at.x, at.y));
		if (result) {
			EXPECT_STREQ(answer, result);
			EXPECT_EQ(terrain(), before);
			EXPECT_EQ(balance(), money);
		}
		else {
			EXPECT_EQ(answer, nullptr);
			EXPECT_EQ(balance() - money, settings().cost_set_slope);
		}
		// Checked for refusals as well: after two presets the third lift is refused and the tile
		// stays at h + 2.
		EXPECT_EQ(surface(at.x, at.y)->get_hoehe(), h + height);
		EXPECT_EQ(surface(at.x, at.y)->get_grund_hang(), slope);
	}
}

TEST_F(LandTool, AWayEndRampsOnlyForItsOwner)
{
	desc_factory_t descs;
	const way_desc_t *road = descs.way("road", road_wt, 10);
	// The same click on the same road; only the owner differs.
	for (const bool foreign : {false, true}) {
		SCOPED_TRACE(foreign ? "another company's road" : "own road");
		make_world(12, 12);
		player = world->get_player(0);
		world->init_new_player(2, 1);
		player_t *owner = foreign ? world->get_player(2) : player;
		// Two joined tiles, (5, 4) open to the south and (5, 5) to the north, so the road ends on
		// (5, 5).
		for (const auto &[y, ribi] : {std::pair<sint16, ribi_t::ribi>{4, ribi_t::south}, {5, ribi_t::north}}) {
			weg_t *w = weg_t::alloc(road_wt);
			w->set_desc(road);
			surface(5, y)->neuen_weg_bauen(w, ribi, owner);
		}
		const terrain_t before = terrain();
		const sint64 money = balance();
		tool_setslope_t tool;
		tool.default_param = "16";
		const char *answer = click(tool, tile(5, 5));
		if (foreign) {
			// To another company the road is an obstacle, so nothing may be moved or booked.
			EXPECT_STREQ(answer, "Tile not empty.");
			EXPECT_EQ(terrain(), before);
			EXPECT_EQ(balance(), money);
		}
		else {
			EXPECT_EQ(answer, nullptr);
			// Code 16 would lift a free tile as a whole. On the road's end it makes a ramp that
			// keeps the connection.
			EXPECT_EQ(surface(5, 5)->get_grund_hang(), slope_type(ribi_t::south));
		}
	}
	// The road's kind goes before the map that holds it.
	world.reset();
}

TEST_F(LandTool, RestoringGivesBackTheSlopeTheCornersCallFor)
{
	tool_setslope_t slope;
	tool_restoreslope_t restore;
	const sint8 h = surface(5, 5)->get_hoehe();
	// Gives this one tile a slope, which the restore tool has to take away again.
	slope.default_param = "3";
	ASSERT_EQ(click(slope, tile(5, 5)), nullptr);
	ASSERT_NE(surface(5, 5)->get_grund_hang(), slope_t::flat);
	const sint64 money = balance();
	EXPECT_EQ(click(restore, tile(5, 5)), nullptr);
	EXPECT_EQ(surface(5, 5)->get_grund_hang(), slope_t::flat);
	EXPECT_EQ(surface(5, 5)->get_hoehe(), h);
	// Restoring costs as much as setting a slope.
	EXPECT_EQ(balance() - money, settings().cost_set_slope);
	// Nothing left to restore.
	EXPECT_STREQ(click(restore, tile(5, 5)), "");
	// Tiles are looked up with their height, so a wrong one is refused before any work.
	EXPECT_STREQ(restore.check_pos(player, koord3d(5, 5, sint8(h + 3))), "") << "no ground at that height";
}

TEST_F(LandTool, LabelsGoOnFreeTilesAndBookTheLand)
{
	tool_marker_t marker;
	marker.default_param = "Depot here";
	const sint64 money = balance();
	EXPECT_EQ(click(marker, tile(4, 4)), nullptr);
	const grund_t *gr = surface(4, 4);
	ASSERT_NE(gr->suche_obj(obj_t::label), nullptr);
	EXPECT_STREQ(gr->get_text(), "Depot here");
	// One label books the price of one piece of land.
	EXPECT_EQ(balance() - money, settings().cost_buy_land);
	const char *refused = "Das Feld gehoert\neinem anderen Spieler\n";
	EXPECT_STREQ(click(marker, tile(4, 4)), refused) << "a tile with a text";
	EXPECT_STREQ(click(marker, koord3d(40, 4, 0)), refused) << "off the map";
	// Measured from the start again: the two refused clicks added nothing to the first booking.
	EXPECT_EQ(balance() - money, settings().cost_buy_land);
}

TEST_F(LandTool, TreesArePlantedAtTheirPriceUnlessTreesAreOff)
{
	tool_plant_tree_t tool;
	// Without a kind to plant, the tool cannot be selected.
	EXPECT_FALSE(tool.init(player)) << "no tree kinds yet";
	tree_kind("oak", 1, climate_bits(0xFE), 3, 1000);
	baum_t::successfully_loaded();
	EXPECT_TRUE(tool.init(player));
	const struct {
		// The last two rows differ only in the player: the setting stops player 0 but not player
		// 1.
		bool no_trees;
		uint8 who;
		const char *param;
		const char *result;
		bool planted;
	} cases[] = {
	    {false, 0, nullptr, nullptr, true},
	    {false, 0, "10,oak", nullptr, true},
	    {false, 0, "10,elm", "", false},
	    {true, 0, nullptr, "Trees disabled!", false},
	    {true, 1, nullptr, nullptr, true},
	};
	// Each row gets its own tile, so a tree from an earlier row cannot pass for a new one.
	sint16 x = 2;
	for (const auto &[no_trees, who, param, result, planted] : cases) {
		SCOPED_TRACE(param ? param : "random");
		world->get_settings().no_trees = no_trees;
		player = world->get_player(who);
		const sint64 money = balance();
		tool.default_param = param;
		const char *answer = click(tool, tile(x, 3));
		if (result) {
			EXPECT_STREQ(answer, result);
		}
		else {
			EXPECT_EQ(answer, nullptr);
		}
		EXPECT_EQ(surface(x, 3)->suche_obj(obj_t::baum) != nullptr, planted);
		// Planting books the setting for removing a tree, and a refusal books nothing.
		EXPECT_EQ(balance() - money, planted ? settings().cost_remove_tree : 0);
		x++;
	}
}

TEST_F(LandTool, ClimatesChangeByAreaAndFlatLandBecomesWater)
{
	tool_set_climate_t tool;
	tool.default_param = "1";
	const sint64 money = balance();
	EXPECT_STREQ(click(tool, tile(2, 2)), "") << "the first click sets the start";
	// The parameter 1 stands for desert, and the two clicks span 2 by 3 tiles with both ends
	// included.
	EXPECT_EQ(click(tool, tile(3, 4)), nullptr);
	for (sint16 y = 2; y <= 4; y++) {
		for (sint16 x = 2; x <= 3; x++) {
			EXPECT_EQ(world->access(koord(x, y))->get_climate(), desert_climate) << x << "," << y;
		}
	}
	EXPECT_EQ(world->access(koord(4, 4))->get_climate(), temperate_climate);
	// Six tiles, each booked on its own.
	EXPECT_EQ(balance() - money, 6 * settings().cost_alter_climate);

	tool.default_param = "0";
	// Two clicks on the same tile make an area of one tile.
	click(tool, tile(7, 7));
	click(tool, tile(7, 7));
	EXPECT_TRUE(surface(7, 7)->is_water());
	// Water beside a tile at its own height does not keep it from becoming water; lower land does.
	click(tool, tile(8, 7));
	click(tool, tile(8, 7));
	EXPECT_TRUE(surface(8, 7)->is_water());
	tool_setslope_t slope;
	// Lowers the western neighbour of (5, 8), which then lies below the tile that should become
	// water.
	slope.default_param = "17";
	ASSERT_EQ(click(slope, tile(4, 8)), nullptr);
	click(tool, tile(5, 8));
	click(tool, tile(5, 8));
	EXPECT_FALSE(surface(5, 8)->is_water()) << "beside a lower tile";
}

TEST_F(LandTool, WaterCannotBeLoweredOnLandNorRaisedToTheMapEdge)
{
	tool_change_water_height_t tool;
	tool.default_param = "-1";
	const terrain_t before = terrain();
	// There is no water on this tile to lower.
	EXPECT_STREQ(click(tool, tile(5, 5)), "Cannot alter water");
	tool.default_param = "1";
	// Flat land all over: the water spreads to the edge of the map.
	EXPECT_STREQ(click(tool, tile(5, 5)), "Cannot alter water");
	EXPECT_EQ(terrain(), before);
}

TEST_F(LandTool, RaisingWaterInABasinFillsItAndCostsNothing)
{
	// Everything one step up but for the corners of a basin.
	tool_raise_t raise;
	for (sint16 y = 0; y <= 12; y++) {
		for (sint16 x = 0; x <= 12; x++) {
			// Leaves the points 4 to 7 low in both directions. A tile needs all four corners low
			// to be flat, so the floor is the 3 by 3 tiles from (4, 4) to (6, 6).
			if (x < 4 || x > 7 || y < 4 || y > 7) {
				ASSERT_EQ(click(raise, grid_point(x, y)), nullptr);
			}
		}
	}
	// Read after the rim is raised; the water is expected to stand at exactly this height.
	const sint8 bottom = surface(5, 5)->get_hoehe();
	ASSERT_EQ(surface(5, 5)->get_grund_hang(), slope_t::flat);
	ASSERT_FALSE(surface(5, 5)->is_water());
	tool_change_water_height_t water;
	water.default_param = "1";
	const sint64 money = balance();
	EXPECT_EQ(click(water, tile(5, 5)), nullptr);
	// The click hit only the middle tile, yet the water reaches opposite corners of the floor.
	for (const koord k : {koord(4, 4), koord(5, 5), koord(6, 6)}) {
		EXPECT_TRUE(surface(k.x, k.y)->is_water()) << k.x << "," << k.y;
		EXPECT_EQ(world->get_water_hgt(k), bottom) << k.x << "," << k.y;
	}
	// Tiles beyond the rim must stay dry.
	for (const koord k : {koord(1, 1), koord(9, 9), koord(5, 10)}) {
		EXPECT_FALSE(surface(k.x, k.y)->is_water()) << k.x << "," << k.y;
	}
	EXPECT_EQ(balance(), money);
}

TEST_F(LandTool, RaisingATilesCornersAndLoweringThemAgainLeavesTheLandAsItWas)
{
	// Tried with the groundwater below, at and above height 0, so the result cannot depend on its
	// sign.
	for (const sint16 groundwater : {sint16(-2), sint16(0), sint16(2)}) {
		SCOPED_TRACE(groundwater);
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 12;
		sets.groundwater = groundwater;
		use_temperate_lowland(sets);
		// The old world is gone before the next one is created, so two never exist together.
		world.reset();
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		player = world->get_player(0);
		const terrain_t before = terrain();
		ASSERT_FALSE(surface(5, 5)->is_water());
		tool_raise_t raise;
		tool_lower_t lower;
		// These four grid points are the corners of tile (5, 5). Raising one also tilts the tiles
		// around it, so the whole map is compared at the end.
		const koord corners[] = {{5, 5}, {6, 5}, {5, 6}, {6, 6}};
		for (const koord k : corners) {
			ASSERT_EQ(click(raise, grid_point(k.x, k.y)), nullptr);
		}
		// The land starts one step above the groundwater: with groundwater -2 it lies at -1 and is
		// raised to 0.
		ASSERT_EQ(surface(5, 5)->get_hoehe(), groundwater + 2);
		for (const koord k : corners) {
			ASSERT_EQ(click(lower, grid_point(k.x, k.y)), nullptr);
		}
		EXPECT_FALSE(surface(5, 5)->is_water()) << "a pond where the land was";
		EXPECT_TRUE(terrain() == before);
	}
}

TEST_F(LandTool, ErrorMessagesAndQueriesChangeNothing)
{
	tool_error_message_t error;
	EXPECT_STREQ(click(error, tile(3, 3)), "");
	error.default_param = "Not here!";
	EXPECT_STREQ(click(error, tile(3, 3)), "Not here!");
	std::unique_ptr<tool_t> query(create_tool(0x1000));
	// A query changes nothing in the world, so it may run on this machine alone.
	EXPECT_TRUE(query->is_work_network_save());
	EXPECT_EQ(click(*query, tile(3, 3)), nullptr);
}

TEST_F(LandTool, ANetworkCommandChangesTheWorldAsTheClickDoes)
{
	const struct {
		uint16 id;
		const char *param;
		bool grid;
		bool area; ///< a Ctrl click at (3, 3) sets the start first, on this machine alone
	} cases[] = {
	    {0x1002, nullptr, true, false},
	    {0x1003, nullptr, true, false},
	    {0x1002, nullptr, true, true},
	    {0x1004, "16", false, false},
	    {0x1006, "A", false, false},
	    {0x1027, "1", false, true},
	};
	for (const auto &[id, param, grid, area] : cases) {
		SCOPED_TRACE(testing::Message() << std::hex << id << " area " << area);
		terrain_t results[2];
		sint64 spent[2];
		// Way 0 clicks directly and way 1 sends the same work through a network command, each on a
		// new map.
		for (int way = 0; way < 2; way++) {
			make_world(12, 12);
			player = world->get_player(0);
			const sint64 money = balance();
			std::unique_ptr<tool_t> tool(create_tool(id));
			tool->default_param = param;
			const uint8 flags = area ? tool_t::WFL_CTRL : 0;
			if (area) {
				const koord3d first = grid ? grid_point(3, 3) : tile(3, 3);
				tool->flags = uint8(flags | tool_t::WFL_LOCAL);
				// The first click of an area only stores the start in the tool, so it need not
				// travel.
				EXPECT_TRUE(tool->is_work_here_network_save(player, first));
				click(*tool, first, flags);
			}
			const koord3d at = grid ? grid_point(6, 6) : tile(6, 6);
			if (way == 0) {
				EXPECT_EQ(click(*tool, at, flags), nullptr);
			}
			else {
				tool->flags = flags;
				EXPECT_FALSE(tool->is_work_here_network_save(player, at));
				// Built before the sender's tool starts over, so the command still carries the
				// start of the area.
				nwc_tool_t cmd(player, tool.get(), at, world->get_sync_steps(), world->get_map_counter(), false);
				// Executes what came through the packet and not the object made here, so anything
				// lost on the way would show.
				std::unique_ptr<network_command_t> received = as_received(cmd);
				ASSERT_NE(received, nullptr);
				// The sender's tool starts over, as the world's call does, which takes its start marker away.
				tool->flags = tool_t::WFL_LOCAL;
				tool->init(player);
				tool->flags = 0;
				static_cast<nwc_tool_t *>(received.get())->do_command(world.get());
			}
			results[way] = terrain();
			spent[way] = balance() - money;
		}
		EXPECT_EQ(results[0], results[1]);
		EXPECT_EQ(spent[0], spent[1]);
		// Two runs that both did nothing would agree as well; a booking proves that the tool
		// worked.
		EXPECT_NE(spent[0], 0);
	}
}

} // namespace

namespace {

TEST_F(LandTool, SlopeAndClimateChangesShowOnAnOpenMapAtOnce)
{
	init_colors();
	const open_minimap_t open(minimap_t::MAP_TOWN);
	minimap_t *map = open.map;
	const auto pixel = [&](sint16 x, sint16 y) { return open.pixel(x, y); };
	tool_setslope_t raise;
	raise.default_param = "16";
	tool_set_climate_t water;
	water.default_param = "0";
	// A slope needs one click, while a climate needs a start and an end, here on the same tile.
	const struct {
		tool_t *tool;
		int clicks;
		koord at;
	} cases[] = {{&raise, 1, {5, 5}}, {&water, 2, {8, 8}}};
	for (const auto &[tool, clicks, at] : cases) {
		SCOPED_TRACE(tool->get_id());
		const PIXVAL before = pixel(at.x, at.y);
		for (int i = 0; i < clicks; i++) {
			click(*tool, tile(at.x, at.y));
		}
		const grund_t *gr = surface(at.x, at.y);
		EXPECT_NE(pixel(at.x, at.y), before);
		// Compared with the map's own colour for this ground, so the pixel must be the right one
		// and not merely a new one.
		EXPECT_EQ(pixel(at.x, at.y), map->calc_ground_color(gr));
	}
	// A static flag, switched off so that later tests do not run with an open map.
	minimap_t::is_visible = false;
}

TEST_F(LandTool, ASlopeKeepsSceneryWithSlopeImagesAndRunsACanalDownIntoTheWater)
{
	const auto scenery = [&](const char *name, uint16 rows) {
		auto *desc = named<groundobj_desc_t>(name);
		desc->allowed_climates = climate_bits(0xFF);
		desc->seasons = 1;
		add_images(desc, rows, 1, 3000);
		groundobj_t::register_desc(desc);
		return desc;
	};
	// One kind has 16 rows of images and the other a single row, which serves flat ground only.
	const groundobj_desc_t *sloped = scenery("sloped rock", 16), *flat_only = scenery("flat rock", 1);
	groundobj_t::successfully_loaded();
	tool_setslope_t slope;
	slope.default_param = "1";
	const struct {
		const groundobj_desc_t *desc;
		bool stays;
	} cases[] = {{sloped, true}, {flat_only, false}};
	for (const auto &[desc, stays] : cases) {
		SCOPED_TRACE(desc->get_name());
		make_world(12, 12);
		player = world->get_player(0);
		grund_t *gr = surface(5, 5);
		gr->obj_add(new groundobj_t(gr->get_pos(), desc));
		ASSERT_EQ(click(slope, tile(5, 5)), nullptr);
		// Scenery that has no image for the new slope is removed together with the change.
		EXPECT_EQ(surface(5, 5)->suche_obj(obj_t::groundobj) != nullptr, stays);
	}

	// A canal that ends on land given back by the sea: lowered, it runs down into the water south of it.
	make_world(12, 12);
	player = world->get_player(0);
	const sint8 h = surface(5, 6)->get_hoehe();
	tool_set_climate_t climate;
	climate.default_param = "0";
	// Two clicks at (5, 6) and (5, 7) turn both tiles into water; the next pair turns (5, 6) back
	// into land.
	click(climate, tile(5, 6));
	click(climate, tile(5, 7));
	climate.default_param = "1";
	click(climate, tile(5, 6));
	click(climate, tile(5, 6));
	ASSERT_TRUE(surface(5, 7)->is_water());
	ASSERT_FALSE(surface(5, 6)->is_water());
	desc_factory_t descs;
	const way_desc_t *canal = descs.way("canal", water_wt, 10);
	// The canal runs from (5, 5) to (5, 6) and ends there: the last tile is open only to the
	// north, not to the water.
	for (const auto &[y, ribi] : {std::pair<sint16, ribi_t::ribi>{5, ribi_t::south}, {6, ribi_t::north}}) {
		weg_t *w = weg_t::alloc(water_wt);
		w->set_desc(canal);
		surface(5, y)->neuen_weg_bauen(w, ribi, player);
	}
	tool_setslope_t lower;
	lower.default_param = "17";
	ASSERT_EQ(click(lower, tile(5, 6)), nullptr);
	EXPECT_EQ(surface(5, 6)->get_hoehe(), h - 1);
	// The tile goes down by one, but its northern side stays up, so the canal still meets (5, 5).
	EXPECT_EQ(surface(5, 6)->get_grund_hang(), slope_type(ribi_t::north));
	// The southern direction was not set when the canal was laid; lowering the tile added it.
	EXPECT_EQ(surface(5, 6)->get_weg(water_wt)->get_ribi_unmasked(), ribi_t::northsouth) << "joined to the water";
	// The canal's kind goes before the map that holds it.
	world.reset();
}

} // namespace
