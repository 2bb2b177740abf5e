// The real game under a real window: the player picks a road from the road toolbar and drags it across the map.
#include <gmock/gmock.h>

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "descriptor/reader/obj_reader.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "support/x_server.h"
#include "velversion.h"
#include "velworld.h"

using namespace testing;

namespace {

constexpr scr_size SCREEN = {704, 560};
constexpr sint16 MAP = 24;

class GameWayTool : public Test {
protected:
	GameWayTool()
	{
		for (const auto &entry : std::filesystem::directory_iterator(VELU_PROGRAM_DIR)) {
			if (entry.path().filename() != "velu") {
				std::filesystem::copy(
				    entry.path(), dir.path(entry.path().filename()), std::filesystem::copy_options::recursive);
			}
		}
	}

	void save_flat_map()
	{
		run_isolated([&] {
			settings_t sets = env_t::default_settings;
			sets.size_x = sets.size_y = MAP;
			karte_t world;
			world.init(&sets, flat_grid(sets).data());
			std::filesystem::create_directories(user_folder + "save");
			ASSERT_TRUE(world.save((user_folder + "save/flat.sve").c_str(), false, SAVEGAME_VERSION, true));
		});
	}

	void xdotool(const x_server_t &server, const std::string &actions) const
	{
		const std::string command = "DISPLAY=" + server.get_display() + " xdotool " + actions;
		EXPECT_EQ(run_command(command).status, 0) << command;
	}

	static std::string at(scr_coord p) { return std::to_string(p.x) + " " + std::to_string(p.y); }

	/// Every fourth pixel of the rectangle between two corners.
	static std::vector<uint32> sample(const x_server_t &server, scr_coord a, scr_coord b)
	{
		std::vector<uint32> pixels;
		for (int y = std::min(a.y, b.y); y <= std::max(a.y, b.y); y += 4) {
			for (int x = std::min(a.x, b.x); x <= std::max(a.x, b.x); x += 4) {
				pixels.push_back(server.get_pixel({x, y}));
			}
		}
		return pixels;
	}

	static int changed(const std::vector<uint32> &a, const std::vector<uint32> &b)
	{
		int n = 0;
		for (size_t i = 0; i < std::min(a.size(), b.size()); i++) {
			n += a[i] != b[i];
		}
		return n;
	}

	static bool wait_for_change(const x_server_t &server, scr_coord where, uint32 was)
	{
		for (int i = 0; i < 600; i++) {
			if (server.get_pixel(where) != was) {
				return true;
			}
			usleep(100000);
		}
		return false;
	}

	temp_dir_t dir;
	scoped_env_t data_home{"XDG_DATA_HOME", dir.path("home").c_str()};
	std::string user_folder = dir.path("home/velmardon/");
};

TEST_F(GameWayTool, ARoadDraggedAcrossTheMapIsBuiltAndPaidFor)
{
	const x_server_t server(SCREEN, 96);
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	save_flat_map();
	const std::string shots = VELU_PROGRAM_DIR "../game_input/";
	std::filesystem::create_directories(shots);
	// The main menu: six dialogs, the query and removal tools, then the road toolbar.
	const scr_coord road_tools = {8 * 32 + 16, 16};
	const scr_coord first_tool = {16, 32 + 18 + 16};
	// Five tiles along the map's y axis, which runs down to the left on the screen.
	const scr_coord from = {300, 180}, to = {300 - 5 * 32, 180 + 5 * 16};
	int redrawn = 0;
	const command_result_t result =
	    run_until_marker("cd " + dir.path() + " && exec env DISPLAY=" + server.get_display() +
	            " SDL_VIDEODRIVER=x11 SDL_VIDEO_X11_XRANDR=0 DBUS_SESSION_BUS_ADDRESS=disabled: XMODIFIERS= "
	            "SDL_AUDIODRIVER=dummy"
	            " LSAN_OPTIONS=detect_leaks=0 '" VELU_PROGRAM_DIR
	            "velu' -use_workdir -lang en -debug 3 -screensize 704x560 -load flat",
	        "Running world", 120, [&] {
		        for (int i = 0; i < 1200 && server.get_pixel(from) == 0; i++) {
			        usleep(50000);
		        }
		        usleep(500000);
		        const uint32 toolbar_pixel = server.get_pixel(first_tool);
		        xdotool(server, "mousemove " + at(road_tools) + " sleep 0.3 click 1 sleep 0.5");
		        EXPECT_TRUE(wait_for_change(server, first_tool, toolbar_pixel)) << "the road toolbar opens";
		        EXPECT_TRUE(server.save_bmp(shots + "way_toolbar.bmp", SCREEN));
		        xdotool(server, "mousemove " + at(first_tool) + " sleep 0.3 click 1 sleep 0.5");
		        // The cursor off the map's land while the land is sampled.
		        xdotool(server, "mousemove 600 500 sleep 0.5");
		        const std::vector<uint32> land = sample(server, from, to);
		        // Press on the start, drag with the button held through the tiles, and hold there for the preview.
		        // The first move goes with the press: a loaded game that takes a move more than 400 ms after the
		        // press by its own clock turns it into a button repeat, which starts no drag.
		        std::string drag = "mousemove " + at(from) + " sleep 0.3 mousedown 1 mousemove " +
		            at({from.x + 1, from.y}) + " sleep 0.2";
		        for (int step = 1; step <= 5; step++) {
			        drag += " mousemove " + at({from.x - step * 32, from.y + step * 16}) + " sleep 0.2";
		        }
		        xdotool(server, drag + " sleep 0.5");
		        EXPECT_TRUE(server.save_bmp(shots + "way_preview.bmp", SCREEN));
		        xdotool(server, "mouseup 1 sleep 0.5");
		        // The cursor off the route, so that the picture shows the road alone.
		        xdotool(server, "mousemove 600 500 sleep 0.5");
		        for (int i = 0; i < 600 && redrawn < 40; i++, usleep(100000)) {
			        redrawn = changed(land, sample(server, from, to));
		        }
		        EXPECT_TRUE(server.save_bmp(shots + "way_built.bmp", SCREEN));
	        });
	EXPECT_EQ(result.status, 0) << result.output;
	// The route of the release, the last one searched.
	const std::string found = "builder found route with ";
	const size_t last = result.output.rfind(found);
	ASSERT_NE(last, std::string::npos) << result.output;
	const int route = atoi(result.output.c_str() + last + found.size());
	EXPECT_GE(route, 4) << "the drag crossed five tiles";
	EXPECT_THAT(result.output, HasSubstr("Setting end to"));
	// A road tile covers about a tenth of the sampled rectangle's 800 points.
	EXPECT_GE(redrawn, 40) << "the road is drawn where the land was";
	EXPECT_TRUE(std::filesystem::exists(shots + "way_built.bmp"));

	// What the game saved on quitting: the straight road of the route, paid for by the player at its price.
	const std::string autosave = user_folder + "autosave-velpak64.sve";
	ASSERT_TRUE(std::filesystem::exists(autosave)) << result.output;
	run_isolated([&] {
		// The saved ways name their descriptors, which the pak set brings.
		ASSERT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		ASSERT_TRUE(obj_reader_t::finish_loading());
		karte_t world;
		ASSERT_TRUE(world.load(autosave.c_str()));
		player_t *player = world.get_player(0);
		int tiles = 0, owned = 0;
		sint64 prices = 0;
		koord lo(MAP, MAP), hi(-1, -1);
		for (sint16 y = 0; y < MAP; y++) {
			for (sint16 x = 0; x < MAP; x++) {
				const weg_t *w = world.lookup_kartenboden(koord(x, y))->get_weg(road_wt);
				if (!w) {
					continue;
				}
				tiles++;
				owned += w->get_owner() == player;
				prices += w->get_desc()->get_price();
				lo = koord(std::min(lo.x, x), std::min(lo.y, y));
				hi = koord(std::max(hi.x, x), std::max(hi.y, y));
			}
		}
		const finance_t *finance = player->get_finance();
		const sint64 spent = finance->get_account_balance() - finance->get_starting_money();
		write_file(dir.path("result.txt"),
		    std::to_string(tiles) + " " + std::to_string(owned) + " " + std::to_string(spent) + " " +
		        std::to_string(prices) + " " + std::to_string(hi.x - lo.x) + " " + std::to_string(hi.y - lo.y));
	});
	const std::string numbers = read_file(dir.path("result.txt"));
	long long tiles = 0, owned = 0, spent = 0, prices = 0, dx = 0, dy = 0;
	ASSERT_EQ(sscanf(numbers.c_str(), "%lld %lld %lld %lld %lld %lld", &tiles, &owned, &spent, &prices, &dx, &dy), 6)
	    << numbers;
	EXPECT_EQ(tiles, route) << numbers;
	EXPECT_EQ(owned, route) << numbers;
	EXPECT_EQ(dx + dy, route - 1) << "one straight line: " << numbers;
	EXPECT_TRUE(dx == 0 || dy == 0) << numbers;
	EXPECT_GT(prices, 0) << numbers;
	EXPECT_EQ(spent, -prices) << numbers;
}

} // namespace
