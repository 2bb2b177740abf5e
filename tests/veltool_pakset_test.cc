// The default pak set's toolbars offer the bridge, tunnel and sign tools, and a bridge built with the road
// toolbar's tool shows on the map and is paid for; the screenshots go under test/world_view/pakset_bridge_*.
#include <gmock/gmock.h>

#include <string>
#include <tuple>
#include <vector>

#include "bauer/brueckenbauer.h"
#include "bauer/tunnelbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "descriptor/bridge_desc.h"
#include "descriptor/reader/obj_reader.h"
#include "descriptor/tunnel_desc.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "obj/roadsign.h"
#include "obj/zeiger.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/toolbar_support.h"
#include "veltool_bridge.h"
#include "veltool_roadsign.h"
#include "velworld.h"

using namespace testing;

namespace {

// Loads the pak set under the program directory, reads its toolbars and plays one bridge click on
// a small flat world, all within a single isolated run. The descriptors come first, then the menu
// whose tools name them, then the world that supplies the player. From there the test compares
// descriptors with the tools that build them, and finally two rendered frames and two account
// balances taken around the click. The fixture and every frame use the same screen size, so a
// pixel position means the same spot in both frames.
constexpr scr_coord_val WIDTH = 640, HEIGHT = 480;

class PaksetBridgeTool : public display_test_t {
protected:
	PaksetBridgeTool() : display_test_t({WIDTH, HEIGHT}) {}
};

/// The kind of each tool shown by the toolbars that list the metatool, with its parameter.
std::vector<std::string> tools_of(const char *metatool, player_t *player)
{
	// Keeps the order of the toolbars and any duplicates. The test looks for names such as "bridge
	// road_bridge", so each kind ends in a space before the parameter.
	std::vector<std::string> shown;
	for (const tool_t *tool : tools_of_toolbars(metatool, player)) {
		const char *param = tool->get_default_param(player);
		const char *kind = dynamic_cast<const tool_build_bridge_t *>(tool) ? "bridge "
		    : dynamic_cast<const tool_build_tunnel_t *>(tool)              ? "tunnel "
		    : dynamic_cast<const tool_build_roadsign_t *>(tool)            ? "sign "
		                                                                   : nullptr;
		// A tool of another class has a null kind and is skipped, as is one without a parameter,
		// which could not be appended to a string.
		if (kind && param) {
			shown.push_back(kind + std::string(param));
		}
	}
	return shown;
}

TEST_F(PaksetBridgeTool, TheRoadToolbarsBridgeToolBuildsOverACanalAndBooksItsPrice)
{
	run_isolated([this] {
		env_t::iconsize = {32, 32};
		env_t::num_threads = 1;
		env_t::show_money_message = 0;
		ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		ASSERT_TRUE(obj_reader_t::finish_loading());
		display_set_base_raster_width(64);
		tool_t::init_menu();
		tool_t::read_menu(VELU_PROGRAM_DIR "velpak64/");

		auto world = std::make_unique<karte_t>();
		// A copy, so the changes below leave the default settings alone. With no cities, factories
		// or attractions asked for, none can stand where the canal and road are laid.
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 16;
		sets.use_timeline = 0;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		// The grid is a temporary that lives until the end of this statement, so its data may be
		// used only while init runs.
		world->init(&sets, flat_grid(sets).data());
		world->get_viewport()->metrics_updated();
		// (8, 8) is where the canal and the road line cross, so the bridge lies in the middle of
		// what is drawn.
		world->get_viewport()->change_world_position(koord3d(8, 8, 0));
		player_t *player = world->get_player(0);

		// Contains and IsSupersetOf let the toolbars offer more than is listed here; only a
		// missing tool fails.
		EXPECT_THAT(tools_of("bridges(1)", player), Contains("bridge road_bridge"));
		EXPECT_THAT(tools_of("tunnels(1)", player), Contains("tunnel road_tunnel"));
		EXPECT_THAT(tools_of("signs(1)", player), IsSupersetOf({"sign one_way_sign", "sign traffic_light", "sign road_choose_sign",
		                                                     "sign road_end_of_choose_sign", "sign private_way_sign"}));
		EXPECT_THAT(tools_of("bridges(2)", player), Contains("bridge rail_bridge"));
		EXPECT_THAT(tools_of("signs(2)", player), IsSupersetOf({"sign block_signal", "sign pre_signal", "sign choose_signal",
		                                                     "sign end_of_choose_sign", "sign priority_signal",
		                                                     "sign longblock_signal"}));
		// Each signal of the pak set is of the kind its name says, as the block reservation tells them apart.
		struct kind_t {
			const char *name;
			bool simple, pre, priority, choose, longblock, end_choose, private_way;
		};
		// The names are bound by position, so their order must follow the members of kind_t. Each
		// row sets exactly one flag, so a sign that answers to two kinds fails as well. The rail
		// signal and the road sign for choosing share one flag.
		for (const auto &[name, simple, pre, priority, choose, longblock, end_choose, private_way] : {
		         kind_t{"block_signal", true, false, false, false, false, false, false},
		         kind_t{"pre_signal", false, true, false, false, false, false, false},
		         kind_t{"priority_signal", false, false, true, false, false, false, false},
		         kind_t{"choose_signal", false, false, false, true, false, false, false},
		         kind_t{"longblock_signal", false, false, false, false, true, false, false},
		         kind_t{"end_of_choose_sign", false, false, false, false, false, true, false},
		         kind_t{"road_choose_sign", false, false, false, true, false, false, false},
		         kind_t{"private_way_sign", false, false, false, false, false, false, true},
		     }) {
			const roadsign_desc_t *d = roadsign_t::find_desc(name);
			ASSERT_NE(d, nullptr) << name;
			EXPECT_EQ(d->is_simple_signal(), simple) << name;
			EXPECT_EQ(d->is_pre_signal(), pre) << name;
			EXPECT_EQ(d->is_priority_signal(), priority) << name;
			EXPECT_EQ(d->is_choose_sign(), choose) << name;
			EXPECT_EQ(d->is_longblock_signal(), longblock) << name;
			EXPECT_EQ(d->is_end_choose_signal(), end_choose) << name;
			EXPECT_EQ(d->is_private_way(), private_way) << name;
			EXPECT_FALSE(d->is_traffic_light()) << name;
			ASSERT_NE(d->builder, nullptr) << name;
			// Signs differ here from bridges and tunnels: their builder's icon is compared with
			// image 0 of the cursor skin, while the loop further down expects image 1 as the icon
			// and image 0 as the cursor.
			EXPECT_EQ(d->builder->icon, d->get_cursor().get_image_id(0)) << name << ": the icon, not the cursor";
		}

		// A canal north to south at x = 8; the road ends on both banks.
		const way_desc_t *road = way_builder_t::get_desc("road");
		const way_desc_t *canal = way_builder_t::get_desc("canal");
		ASSERT_NE(road, nullptr);
		ASSERT_NE(canal, nullptr);
		// The canal is laid for no player, unlike the road, so it belongs to no company.
		for (sint16 y = 0; y < 16; y++) {
			weg_t *w = weg_t::alloc(water_wt);
			w->set_desc(canal);
			world->lookup_surface(koord(8, y))->neuen_weg_bauen(w, ribi_t::northsouth, nullptr);
		}
		// Tile 8 is left out for the canal. Tile 7 leads only west and tile 9 only east, so both
		// are dead ends at the water; the other six are straight pieces.
		for (sint16 x : {4, 5, 6, 7, 9, 10, 11, 12}) {
			weg_t *w = weg_t::alloc(road_wt);
			w->set_desc(road);
			const ribi_t::ribi ribi = x == 7 ? ribi_t::west : x == 9 ? ribi_t::east : ribi_t::eastwest;
			world->lookup_surface(koord(x, 8))->neuen_weg_bauen(w, ribi, player);
		}
		// Taken once both ways are laid, so the canal and road themselves do not count as a
		// difference later.
		const pixels_t before = world_frame(world.get(), WIDTH, HEIGHT);
		world_view_screenshot("pakset_bridge_before", WIDTH, HEIGHT);

		const bridge_desc_t *bridge = bridge_builder_t::get_desc("road_bridge");
		ASSERT_NE(bridge, nullptr);
		tool_t *tool = bridge_builder_t::get_builder(bridge);
		ASSERT_NE(dynamic_cast<tool_build_bridge_t *>(tool), nullptr);
		// The bridge and tunnel tools take the first image of their cursor skin as the map cursor.
		const tunnel_desc_t *tunnel = tunnel_builder_t::get_desc("road_tunnel");
		ASSERT_NE(tunnel, nullptr);
		ASSERT_NE(tunnel->builder, nullptr);
		// Both tuples must have the same type for the braced list to be deduced, hence the cast of
		// the tunnel's builder to tool_t.
		for (const auto &[what, builder, skin] : {std::tuple{"bridge", tool, &bridge->get_cursor()},
		         std::tuple{"tunnel", static_cast<tool_t *>(tunnel->builder), &tunnel->get_cursor()}}) {
			EXPECT_NE(builder->cursor, IMG_EMPTY) << what;
			EXPECT_EQ(builder->cursor, skin->get_image_id(0)) << what;
			EXPECT_EQ(builder->icon, skin->get_image_id(1)) << what;
			world->set_tool(builder, player);
			EXPECT_EQ(world->get_zeiger()->get_image(), builder->cursor) << what << ": the map cursor shows it";
		}
		// The loop above leaves the tunnel tool selected, so the bridge tool is selected again
		// before its click.
		world->set_tool(tool, player);
		const sint64 money = player->get_finance()->get_account_balance();
		bool suspended = false;
		// One click on the western road end is enough: the far end at (9, 8) is not clicked but
		// must become part of the bridge too.
		EXPECT_EQ(world->call_work(tool, player, world->lookup_surface(koord(7, 8))->get_pos(), suspended), nullptr);
		EXPECT_TRUE(world->lookup_surface(koord(7, 8))->ist_bruecke());
		EXPECT_TRUE(world->lookup_surface(koord(9, 8))->ist_bruecke());
		// The bridge covers x = 7, 8 and 9, so three tiles are paid for, the two ends included.
		EXPECT_EQ(money - player->get_finance()->get_account_balance(), 3 * sint64(bridge->get_price()));

		const pixels_t after = world_frame(world.get(), WIDTH, HEIGHT);
		world_view_screenshot("pakset_bridge_built", WIDTH, HEIGHT);
		// The offset of half a raster width moves from the tile's screen position towards the
		// middle of its image, 32 pixels each way at a width of 64.
		const scr_coord p = world->get_viewport()->get_screen_coord(world->lookup_surface(koord(8, 8))->get_pos());
		const scr_coord centre(p.x + tile_raster_width / 2, p.y + tile_raster_width / 2);
		EXPECT_GT(differing_around(before, after, centre, WIDTH, HEIGHT), 40) << "the deck over the canal";
		// The counter-check: a spot far from the bridge must be identical in both frames,
		// otherwise the difference over the canal could come from a change of the whole picture.
		const scr_coord q = world->get_viewport()->get_screen_coord(world->lookup_surface(koord(3, 3))->get_pos());
		EXPECT_EQ(differing_around(before, after,
		              scr_coord(q.x + tile_raster_width / 2, q.y + tile_raster_width * 3 / 4), WIDTH, HEIGHT),
		    0)
		    << "land away from the bridge";
		// The world still has the bridge tool selected, so it is destroyed before the menu is
		// taken down.
		world.reset();
		tool_t::exit_menu();
	});
}

} // namespace
