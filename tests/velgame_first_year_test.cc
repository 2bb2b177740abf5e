// A first year on a generated map of the default pak set, played through the real window with the mouse and keys
// only, fast-forwarded with the game's own key: a bus line between two towns, and what the game saved on quitting.
// The screenshots go to build/test/first_year_*/.
#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <set>
#include <vector>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/game_window.h"
#include "support/generated_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "support/town_roads.h"
#include "velcity.h"
#include "velconvoi.h"
#include "velversion.h"
#include "velworld.h"

using namespace testing;

namespace {

constexpr scr_size SCREEN = {1024, 768};
// The main menu: six dialogs (the finances fourth), a separator, the query and removal tools, then the toolbars
// of the ways.
constexpr scr_coord FINANCES = {3 * 32 + 16, 16}, QUERY = {7 * 32 + 16, 16}, ROAD_TOOLS = {9 * 32 + 16, 16};

/// The n-th tool of the toolbar that the main menu opened.
scr_coord toolbar_tool(int n)
{
	return {n * 32 + 16, 32 + 18 + 16};
}

/// Tiles of the map, written by the child that plans the game and read back as the screen points of their ground.
class plan_t {
public:
	void add(const std::string &name, scr_coord p) { text += name + " " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n"; }
	void add(const std::string &name, long long n) { text += name + " " + std::to_string(n) + " 0\n"; }
	void write(const std::string &path) const { write_file(path, text); }

	/// Reads what the child wrote; false when it wrote nothing.
	bool read(const std::string &path)
	{
		if (!std::filesystem::exists(path)) {
			return false;
		}
		char name[64];
		int x = 0, y = 0, used = 0;
		const std::string all = read_file(path);
		for (const char *at = all.c_str(); sscanf(at, "%63s %d %d%n", name, &x, &y, &used) == 3; at += used) {
			points[name] = {x, y};
		}
		return !points.empty();
	}
	scr_coord operator[](const std::string &name) const
	{
		const auto found = points.find(name);
		EXPECT_NE(found, points.end()) << name;
		return found == points.end() ? scr_coord{0, 0} : found->second;
	}
	bool has(const std::string &name) const { return points.count(name) != 0; }

private:
	std::string text;
	std::map<std::string, scr_coord> points;
};

class FirstYear : public game_window_test_t {
protected:
	explicit FirstYear(const std::string &folder) : game_window_test_t(SCREEN, VELU_PROGRAM_DIR "../" + folder + "/")
	{
		// The player's own configuration lets fast forward run as fast as the machine can: at the pak set's
		// fifty times a year takes more than four minutes.
		write_file(user_folder + "veluconf.tab", "fast_forward = 1000\n");
	}

	/// Loads the default pak set with the display of the window's size, as the game has it.
	static void load_game()
	{
		env_t::iconsize = {32, 32};
		load_default_game_once();
		display_set_base_raster_width(64);
		display_set_actual_width(SCREEN.w);
		display_set_height(SCREEN.h);
	}

	using tiles_t = std::vector<std::pair<std::string, koord>>;

	/// The screen point in the middle of a tile's ground.
	static scr_coord on_screen(const karte_t &world, koord k)
	{
		const scr_coord top = world.get_viewport()->get_screen_coord(world.lookup_kartenboden(k)->get_pos());
		return {top.x + 32, top.y + 48};
	}

	/// Turns the view to the tile given and saves the world where the game loads it from. False when one of the
	/// tiles then lies outside the map's part of the screen below the toolbar, or a stop (named "stop_...") that
	/// the schedule editor takes from the map lies under the editor's place at the right.
	bool save_with_view(karte_t &world, const std::string &save_name, koord centre, const tiles_t &tiles) const
	{
		world.get_viewport()->change_world_position(world.lookup_kartenboden(centre)->get_pos());
		for (const auto &[name, k] : tiles) {
			const scr_coord p = on_screen(world, k);
			const int right = name.rfind("stop", 0) == 0 ? SCREEN.w - EDITOR_WINDOW.w - 24 : SCREEN.w - 24;
			if (p.x < 24 || p.x >= right || p.y < 110 || p.y >= SCREEN.h - 24) {
				return false;
			}
		}
		std::filesystem::create_directories(user_folder + "save");
		const std::string path = user_folder + "save/" + save_name + ".sve";
		EXPECT_TRUE(world.save(path.c_str(), false, SAVEGAME_VERSION, true)) << path;
		return true;
	}

	/// Loads the saved game as the game does and adds the screen point of each tile to the plan.
	void add_screen_points(const std::string &save_name, const tiles_t &tiles, plan_t &plan) const
	{
		karte_t world;
		ASSERT_TRUE(world.load((user_folder + "save/" + save_name + ".sve").c_str()));
		for (const auto &[name, k] : tiles) {
			plan.add(name, on_screen(world, k));
		}
	}

	/// Where a window of the size opens when the click that opens it falls there: centred on the pointer and
	/// above it, within the screen and below the menu.
	static scr_coord window_at(scr_coord click, scr_size size)
	{
		constexpr int MENU = 32;
		return {std::max(std::min(click.x - size.w / 2, SCREEN.w - size.w), 0),
		    std::max(std::min(click.y - size.h - MENU, SCREEN.h - size.h), MENU)};
	}

	/// Opens the depot window of the depot there with the query tool; the corner of the window.
	scr_coord open_depot(scr_coord depot) const
	{
		click(QUERY);
		click(depot);
		xdotool("sleep 1");
		return window_at(depot, DEPOT_WINDOW);
	}

	/// Buys the depot's first kind of vehicle for a new convoy, gives it a schedule of the stops clicked on the map
	/// and starts it. The depot window closes at the end.
	void buy_and_start(scr_coord depot, const std::vector<scr_coord> &stops, const std::string &name) const
	{
		const scr_coord window = open_depot(depot);
		click(window + DEPOT_FIRST_VEHICLE);
		shot(name + "_bought");
		click(window + DEPOT_SCHEDULE);
		xdotool("sleep 1");
		shot(name + "_editor");
		// The editor opens over the depot window: the depot window goes, the editor moves to the right edge by its
		// title bar, and the map takes the stops.
		click(window + DEPOT_CLOSE);
		const scr_coord editor = window_at(window + DEPOT_SCHEDULE, EDITOR_WINDOW);
		const int title_x = editor.x + 150, shift = SCREEN.w - EDITOR_WINDOW.w - editor.x;
		xdotool("mousemove " + at({title_x, editor.y + 9}) + " sleep 0.3 mousedown 1 sleep 0.2 mousemove " +
		    at({title_x + shift / 2, editor.y + 9}) + " sleep 0.2 mousemove " + at({title_x + shift, editor.y + 9}) +
		    " sleep 0.3 mouseup 1 sleep 0.5");
		for (const scr_coord stop : stops) {
			click(stop);
		}
		xdotool("mousemove " + at({SCREEN.w / 2, SCREEN.h - 8}) + " sleep 0.5");
		shot(name + "_schedule");
		click({SCREEN.w - 9, editor.y + 8});
		open_depot(depot);
		click(window + DEPOT_START);
		xdotool("sleep 1");
		shot(name + "_started");
		click(window + DEPOT_CLOSE);
	}

	/// Runs the game in fast forward until the months have begun, at most the seconds given.
	bool fast_forward(const game_process_t &game, int months, int seconds) const
	{
		const int begun = game.count("karte_t::new_month()");
		key("f");
		return game.wait_for("karte_t::new_month()", seconds, begun + months);
	}

	// The depot window's size, and in it its first vehicle, its schedule and start buttons and its close box; the
	// schedule editor's size.
	static constexpr scr_size DEPOT_WINDOW = {464, 566}, EDITOR_WINDOW = {396, 300};
	static constexpr scr_coord DEPOT_FIRST_VEHICLE = {20, 274}, DEPOT_SCHEDULE = {173, 210}, DEPOT_START = {60, 210},
	                           DEPOT_CLOSE = {455, 8};
};

class FirstYearBusLine : public FirstYear {
protected:
	FirstYearBusLine() : FirstYear("first_year_bus") {}

	/// A through stop in each of the two nearest towns of the map, a depot at the end of a road of one tile that
	/// leaves the first town's street, and whether a road joins the stops; saved with the view on them. False
	/// when the map has no such places on one screen.
	bool plan_bus_line(karte_t &world, tiles_t &tiles, plan_t &plan) const
	{
		if (world.get_cities().get_count() < 2) {
			return false;
		}
		const auto [nearest, distance] = nearest_towns(world);
		const stadt_t *town_a = world.get_cities()[nearest.first], *town_b = world.get_cities()[nearest.second];
		const grund_t *stop_a = road_near(world, town_a, false), *stop_b = road_near(world, town_b, false);
		if (!stop_a || !stop_b) {
			return false;
		}
		const grund_t *branch = nullptr;
		ribi_t::ribi branch_dir = 0;
		const koord c = town_a->get_pos();
		for (sint16 r = 1; r < 10 && !branch; r++) {
			for (sint16 y = sint16(c.y - r); y <= c.y + r && !branch; y++) {
				for (sint16 x = sint16(c.x - r); x <= c.x + r && !branch; x++) {
					const grund_t *gr = world.lookup_kartenboden(koord(x, y));
					if (!gr || gr == stop_a || !gr->hat_weg(road_wt) || gr->get_halt().is_bound() ||
					    gr->get_weg_hang() != slope_t::flat || gr->has_two_ways()) {
						continue;
					}
					for (const ribi_t::ribi d : ribi_t::nsew) {
						if (free_beside(world, gr, d)) {
							branch = gr;
							branch_dir = d;
							break;
						}
					}
				}
			}
		}
		if (!branch) {
			return false;
		}
		// Joined when the stops reach each other over roads.
		std::vector<const grund_t *> open = {stop_a};
		std::set<const grund_t *> seen = {stop_a};
		bool joined = false;
		while (!open.empty() && !joined) {
			const grund_t *gr = open.back();
			open.pop_back();
			for (const ribi_t::ribi d : ribi_t::nsew) {
				grund_t *to = nullptr;
				if ((gr->get_weg_ribi_unmasked(road_wt) & d) && gr->get_neighbour(to, road_wt, d) &&
				    seen.insert(to).second) {
					joined |= to == stop_b;
					open.push_back(to);
				}
			}
		}
		const koord a = stop_a->get_pos().get_2d(), b = stop_b->get_pos().get_2d();
		tiles = {{"stop_a", a}, {"stop_b", b}, {"branch", branch->get_pos().get_2d()},
		    {"depot", branch->get_pos().get_2d() + koord::from_ribi[branch_dir]}};
		if (!save_with_view(world, "first_year_bus", (a + b) / 2, tiles)) {
			return false;
		}
		std::fprintf(stderr, "towns %s (%d) and %s (%d), %u apart, %s by road\n", town_a->get_name(),
		    town_a->get_einwohner(), town_b->get_name(), town_b->get_einwohner(), distance,
		    joined ? "joined" : "not joined");
		plan.add("joined", joined);
		plan.add("starting_money", world.get_settings().get_starting_money(world.get_last_year()) / 100);
		return true;
	}
};

TEST_F(FirstYearBusLine, TwoBusesBetweenTheNearestTownsEarnInTheFirstYear)
{
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	run_isolated([&] {
		load_game();
		env_t::default_settings.city_count = 4;
		env_t::default_settings.tourist_attractions = 0;
		// The first map of a few that has it all within one screen.
		for (uint32 seed = 1; seed <= 20; seed++) {
			tiles_t tiles;
			plan_t plan;
			if (plan_bus_line(*generated_world(64, seed, 0), tiles, plan)) {
				std::fprintf(stderr, "map %u\n", seed);
				add_screen_points("first_year_bus", tiles, plan);
				plan.write(dir.path("plan.txt"));
				return;
			}
		}
	});
	plan_t plan;
	ASSERT_TRUE(plan.read(dir.path("plan.txt")));
	ASSERT_FALSE(HasFailure());
	const scr_coord stop_a = plan["stop_a"], stop_b = plan["stop_b"], depot = plan["depot"];

	const auto started = start_game("first_year_bus", stop_a);
	game_process_t &game = *started;
	ASSERT_FALSE(HasFailure());
	shot("1_start");

	// The road toolbar, its first road, the join when there is none, and the depot's road off the street.
	const uint32 toolbar_pixel = server.get_pixel(toolbar_tool(0));
	click(ROAD_TOOLS);
	ASSERT_TRUE(wait_for_change(toolbar_tool(0), toolbar_pixel)) << "the road toolbar opens";
	click(toolbar_tool(0));
	if (plan["joined"].x == 0) {
		drag(stop_a, stop_b, 16);
	}
	const uint32 depot_ground = server.get_pixel(depot);
	drag(plan["branch"], depot, 2);
	// The toolbar holds the four road builders, the five road signs, a gap, then the stop, loading bay and depot.
	click(toolbar_tool(10));
	click(stop_a);
	click(stop_b);
	click(toolbar_tool(12));
	click(depot);
	xdotool("mousemove " + at({SCREEN.w / 2, SCREEN.h - 8}) + " sleep 0.5");
	shot("2_stops_and_depot");
	EXPECT_NE(server.get_pixel(depot), depot_ground) << "a road and a depot stand on the free tile";

	buy_and_start(depot, {stop_a, stop_b}, "3_first_bus");
	buy_and_start(depot, {stop_a, stop_b}, "4_second_bus");
	shot("5_bus_line");

	EXPECT_TRUE(fast_forward(game, 12, 240)) << "a year in fast forward";
	key("f");
	shot("6_a_year_later");
	const uint32 map_pixel = server.get_pixel({300, 300});
	click(FINANCES);
	EXPECT_TRUE(wait_for_change({300, 300}, map_pixel)) << "the finance window opens";
	shot("7_finances");

	EXPECT_EQ(game.quit(60), 0) << game.output();
	write_file(shots + "game.log", game.output());

	// What the game saved on quitting: the player's two buses carried passengers and earned more than they cost,
	// and the company has more money than when it had built.
	ASSERT_TRUE(std::filesystem::exists(autosave()));
	run_isolated([&] {
		load_game();
		karte_t world;
		ASSERT_TRUE(world.load(autosave().c_str()));
		const player_t *player = world.get_player(0);
		long long carried = 0, profit = 0;
		int buses = 0;
		for (const convoihandle_t cnv : world.convoys()) {
			if (cnv->get_owner() == player) {
				buses++;
				for (int month = 0; month < 12; month++) {
					carried += cnv->get_financial_history(month, CONVOI_TRANSPORTED_GOODS);
					profit += cnv->get_financial_history(month, CONVOI_PROFIT);
				}
			}
		}
		const finance_t *finance = player->get_finance();
		sint64 spent = 0;
		for (int month = 0; month < finance_t::MAX_PLAYER_HISTORY_MONTHS; month++) {
			spent += finance->get_history_veh_month(TT_ALL, month, ATV_NEW_VEHICLE) +
			    finance->get_history_veh_month(TT_ALL, month, ATV_CONSTRUCTION_COST);
		}
		plan_t result;
		result.add("buses", buses);
		result.add("carried", carried);
		result.add("profit", profit / 100);
		result.add("built", (plan["starting_money"].x * 100 + spent) / 100);
		result.add("money", finance->get_account_balance() / 100);
		result.write(dir.path("result.txt"));
	});
	plan_t result;
	ASSERT_TRUE(result.read(dir.path("result.txt")));
	const std::string numbers = read_file(dir.path("result.txt"));
	std::fprintf(stderr, "%s", numbers.c_str());
	EXPECT_EQ(result["buses"].x, 2) << numbers;
	EXPECT_GT(result["carried"].x, 0) << numbers;
	EXPECT_GT(result["profit"].x, 0) << "the buses earned more than they cost to run: " << numbers;
	EXPECT_GT(result["money"].x, result["built"].x) << "richer than after building: " << numbers;
}

} // namespace
