// What the bridge, tunnel and sign tools draw over their selected icons: the overtaking mode of road bridges and
// tunnels in the colour of the street flags, the signal spacing. The screenshots go under test/world_view/.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "bauer/brueckenbauer.h"
#include "bauer/tunnelbauer.h"
#include "dataobj/environment.h"
#include "display/font.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "obj/roadsign.h"
#include "player/velplayer.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/way_fixture.h"
#include "velsys.h"
#include "veltool_bridge.h"
#include "veltool_general.h"
#include "veltool_roadsign.h"
#include "velworld.h"

namespace {

constexpr scr_coord ICON_AT(40, 40);

/// A 32 x 32 icon of one pixel code; a font whose letters and digits are solid blocks.
class ToolIcon : public display_test_t {
protected:
	ToolIcon() : display_test_t({128, 96})
	{
		std::string font;
		for (const char c : std::string("HOTLPIX0123456789")) {
			char line[32];
			snprintf(line, sizeof(line), "%04X:FFFFFFFFFFFFFF\n", unsigned(c));
			font += line;
		}
		display_load_font(folder.write("blocks.hex", font).c_str(), true);
		icon = add_image(std::vector<pixels_t>(32, pixels_t(32, ICON_PIXEL)));
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 8;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		player = world->get_player(0);
	}
	~ToolIcon() override
	{
		world.reset();
		bridge_builder_t::reset();
		tunnel_builder_t::reset();
		roadsign_t::reset();
	}

	/// Draws the selected tool's icon cell on a black screen.
	void draw(tool_t &tool)
	{
		tool.icon = icon;
		world->set_tool(&tool, player);
		ASSERT_EQ(world->get_tool(world->get_active_player_nr()), &tool);
		fill_screen(0);
		mark_rect_dirty_wc(0, 0, 128, 96);
		display_color_img(icon, ICON_AT.x, ICON_AT.y, 0, false, true, 0);
		tool.draw_after(ICON_AT, true);
	}

	/// How many pixels of the palette colour lie in the text corner of the icon.
	static int in_corner(uint8 color)
	{
		int count = 0;
		for (scr_coord_val y = ICON_AT.y + 4; y < ICON_AT.y + 24; y++) {
			for (scr_coord_val x = ICON_AT.x + 4; x < ICON_AT.x + 16; x++) {
				count += pixel(x, y) == color_idx_to_rgb(color);
			}
		}
		return count;
	}

	static constexpr PIXVAL ICON_PIXEL = 0x8410;
	image_id icon = IMG_EMPTY;
	tool_query_t query;
	desc_factory_t descs;
	std::unique_ptr<karte_t> world;
	player_t *player = nullptr;
};

TEST_F(ToolIcon, RoadBridgesAndTunnelsShowTheOvertakingModeInTheStreetFlagsColour)
{
	bridge_desc_t *road_bridge = descs.bridge("road bridge", road_wt, 100, {0}, {0});
	descs.add_cursor(road_bridge, 4, "road bridge");
	bridge_builder_t::register_desc(road_bridge);
	bridge_desc_t *rail_bridge = descs.bridge("rail bridge", track_wt, 100, {0}, {0});
	descs.add_cursor(rail_bridge, 4, "rail bridge");
	bridge_builder_t::register_desc(rail_bridge);
	tunnel_desc_t *road_tunnel = descs.tunnel("road tunnel", road_wt, 90);
	tunnel_builder_t::register_desc(road_tunnel);

	const struct {
		const char *name;
		bool tunnel;
		uint8 flags;
		uint8 color;
		bool letter;
	} cases[] = {
	    {"road bridge", false, 0, 171, true},
	    {"road bridge", false, 1, 140, true},
	    {"road bridge", false, 2, 63, true},
	    {"road tunnel", true, 3, 155, true},
	    {"rail bridge", false, 1, 140, false},
	};
	for (const auto &[name, tunnel, flags, color, letter] : cases) {
		SCOPED_TRACE(testing::Message() << name << " flags " << int(flags));
		std::unique_ptr<tool_t> tool;
		if (tunnel) {
			auto *t = new tool_build_tunnel_t();
			t->street_flags = flags;
			tool.reset(t);
		}
		else {
			auto *t = new tool_build_bridge_t();
			t->street_flags = flags;
			tool.reset(t);
		}
		tool->default_param = name;
		draw(*tool);
		EXPECT_EQ(in_corner(color) > 10, letter);
		std::string shot = std::string("tool_icon_") + name + "_" + std::to_string(flags);
		std::replace(shot.begin(), shot.end(), ' ', '_');
		world_view_screenshot(shot, 128, 96);
		world->set_tool(&query, player);
	}
}

} // namespace
