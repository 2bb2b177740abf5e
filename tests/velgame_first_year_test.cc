// A first year on a generated map of the default pak set, played through the real window with the mouse and keys
// only and fast-forwarded with the game's own key: a bus line between two towns, a coal train from a mine to a power
// station, and two computer players started from the player list; then what the game saved on quitting. The
// screenshots go to build/test/first_year_*/.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <vector>

#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/environment.h"
#include "descriptor/factory_desc.h"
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
#include "velfab.h"
#include "velversion.h"
#include "velworld.h"

using namespace testing;

namespace {

constexpr scr_size SCREEN = {1024, 768};
// How long a year in fast forward may take: the sanitizer build on a machine loaded four times over can need more than
// four minutes; the test as a whole has ten under ctest.
constexpr int YEAR_SECONDS = 420;
// The main menu: six dialogs (the finances fourth, the player list sixth), the query and removal tools, then the
// toolbars of the ways.
constexpr scr_coord FINANCES = {3 * 32 + 16, 16}, QUERY = {6 * 32 + 16, 16}, ROAD_TOOLS = {8 * 32 + 16, 16},
                    RAIL_TOOLS = {9 * 32 + 16, 16}, PLAYER_LIST = {5 * 32 + 16, 16};

/// The n-th tool of the toolbar that the main menu opened.
scr_coord toolbar_tool(int n)
{
	return {n * 32 + 16, 32 + 18 + 16};
}

/// Named screen points and numbers, written by a child process (that plans the game or reads the saved one) and read
/// back by the test.
class plan_t {
public:
	void add(const std::string &name, scr_coord p)
	{
		text += name + " " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
	}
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

	/// A corner of the screen for the schedule editor where it leaves the stops (the tiles named "stop...") free
	/// for the clicks that take them from the map.
	static std::optional<scr_coord> editor_place(const std::vector<std::pair<std::string, scr_coord>> &points)
	{
		const int right = SCREEN.w - EDITOR_WINDOW.w, bottom = SCREEN.h - EDITOR_WINDOW.h;
		for (const scr_coord corner : {scr_coord{right, 32}, scr_coord{0, bottom}, scr_coord{right, bottom}}) {
			bool free = true;
			for (const auto &[name, p] : points) {
				free &= name.rfind("stop", 0) != 0 || p.x < corner.x - 16 || p.x >= corner.x + EDITOR_WINDOW.w + 16 ||
				    p.y < corner.y - 16 || p.y >= corner.y + EDITOR_WINDOW.h + 16;
			}
			if (free) {
				return corner;
			}
		}
		return std::nullopt;
	}

	/// Turns the view to the tile given and saves the world where the game loads it from. False when one of the
	/// tiles then lies outside the map's part of the screen below the toolbar, or the schedule editor finds no
	/// place beside the stops.
	bool save_with_view(karte_t &world, const std::string &save_name, koord centre, const tiles_t &tiles) const
	{
		world.get_viewport()->change_world_position(world.lookup_kartenboden(centre)->get_pos());
		std::vector<std::pair<std::string, scr_coord>> points;
		for (const auto &[name, k] : tiles) {
			const scr_coord p = on_screen(world, k);
			if (p.x < 24 || p.x >= SCREEN.w - 24 || p.y < 110 || p.y >= SCREEN.h - 24) {
				return false;
			}
			points.emplace_back(name, p);
		}
		if (!editor_place(points)) {
			return false;
		}
		std::filesystem::create_directories(user_folder + "save");
		const std::string path = user_folder + "save/" + save_name + ".sve";
		EXPECT_TRUE(world.save(path.c_str(), false, SAVEGAME_VERSION, true)) << path;
		return true;
	}

	/// Loads the saved game as the game does and adds the screen point of each tile to the plan, and the place of
	/// the schedule editor as "editor".
	void add_screen_points(const std::string &save_name, const tiles_t &tiles, plan_t &plan) const
	{
		karte_t world;
		ASSERT_TRUE(world.load((user_folder + "save/" + save_name + ".sve").c_str()));
		std::vector<std::pair<std::string, scr_coord>> points;
		for (const auto &[name, k] : tiles) {
			points.emplace_back(name, on_screen(world, k));
			plan.add(name, points.back().second);
		}
		const std::optional<scr_coord> editor = editor_place(points);
		ASSERT_TRUE(editor.has_value());
		plan.add("editor", *editor);
	}

	/// Where a window of the size opens when the click that opens it falls there: centred on the pointer and
	/// above it, within the screen and below the menu.
	static scr_coord window_at(scr_coord click, scr_size size)
	{
		constexpr int MENU = 32;
		return {std::max(std::min(click.x - size.w / 2, SCREEN.w - size.w), 0),
		    std::max(std::min(click.y - size.h - MENU, SCREEN.h - size.h), MENU)};
	}

	/// Opens the depot window of the depot there with the query tool; the window where the game says it opened,
	/// as its size follows its texts.
	scr_rect open_depot(const game_process_t &game, scr_coord depot, const std::string &title) const
	{
		const int before = game.count("create_win():\t\"" + title + "\" at ");
		click(QUERY);
		click(depot);
		const scr_rect window = opened(game, title, before + 1);
		EXPECT_GT(window.w, 0) << "the depot window opens";
		return window;
	}

	static scr_coord corner(const scr_rect &window) { return {window.x, window.y}; }

	/// Buys the depot's first kind of vehicle for a new convoy, gives it a schedule of the stops clicked on the map
	/// and starts it. The depot window closes at the end.
	void buy_and_start(const game_process_t &game, scr_coord depot, scr_coord editor_place,
	    const std::vector<scr_coord> &stops, const std::string &name) const
	{
		const scr_rect window = open_depot(game, depot, "Road depot");
		click(corner(window) + DEPOT_FIRST_VEHICLE);
		shot(name + "_bought");
		schedule(window, editor_place, stops, {}, name);
		const scr_rect again = open_depot(game, depot, "Road depot");
		click(corner(again) + DEPOT_START);
		xdotool("sleep 1");
		shot(name + "_started");
		click(close_button(again));
	}

	/// Opens the schedule editor of the depot window's convoy, clicks the stops on the map and closes the editor.
	/// The depot window goes first, and the editor moves by its title bar to its place beside the stops. `at_first`
	/// runs after the first stop.
	void schedule(const scr_rect &window, scr_coord editor_place, const std::vector<scr_coord> &stops,
	    const std::function<void(scr_coord editor)> &at_first, const std::string &name) const
	{
		click(corner(window) + DEPOT_SCHEDULE);
		xdotool("sleep 1");
		shot(name + "_editor");
		click(close_button(window));
		const scr_coord editor = window_at(corner(window) + DEPOT_SCHEDULE, EDITOR_WINDOW);
		const scr_coord from = editor + scr_coord{150, 9}, to = editor_place + scr_coord{150, 9};
		// Arrived when the window's far end covers the place of its close box there. The title bar's own place
		// may have shown the title of the depot window just closed.
		const scr_coord close_box = editor_place + scr_coord{EDITOR_WINDOW.w - 9, 8};
		const uint32 beside = server.get_pixel(close_box);
		move_window(from, to, [&] { return editor == editor_place || server.get_pixel(close_box) != beside; });
		EXPECT_TRUE(editor == editor_place || wait_for_change(close_box, beside)) << "the editor stands at its place";
		for (size_t i = 0; i < stops.size(); i++) {
			click(stops[i]);
			if (i == 0 && at_first) {
				at_first(editor_place);
			}
		}
		xdotool("mousemove " + at({SCREEN.w / 2, SCREEN.h - 8}) + " sleep 0.5");
		shot(name + "_schedule");
		click(editor_place + scr_coord{EDITOR_WINDOW.w - 9, 8});
	}

	/// Runs the game in fast forward until the months have begun, at most the seconds given.
	bool fast_forward(const game_process_t &game, int months, int seconds) const
	{
		const int begun = game.count("karte_t::new_month()");
		key("f");
		return game.wait_for("karte_t::new_month()", seconds, begun + months);
	}

	/// A year in fast forward, then the finance window, then the game quits and keeps its log; the two screenshots
	/// are numbered from `first`.
	void a_year_then_quit(game_process_t &game, int first) const
	{
		EXPECT_TRUE(fast_forward(game, 12, YEAR_SECONDS)) << "a year in fast forward";
		key("f");
		shot(std::to_string(first) + "_a_year_later");
		const uint32 map_pixel = server.get_pixel({300, 300});
		click(FINANCES);
		EXPECT_TRUE(wait_for_change({300, 300}, map_pixel)) << "the finance window opens";
		shot(std::to_string(first + 1) + "_finances");
		EXPECT_EQ(game.quit(60), 0) << game.output();
		write_file(shots + "game.log", game.output());
	}

	// In the depot window its first vehicle, its schedule and start buttons and the tabs of the engines and wagons;
	// the schedule editor's size, and in it the first stop's row (of a train, which has no button for the return
	// journey) and the button that raises its minimum load.
	static constexpr scr_size EDITOR_WINDOW = {396, 290};
	static constexpr scr_coord DEPOT_FIRST_VEHICLE = {20, 274}, DEPOT_SCHEDULE = {173, 210}, DEPOT_START = {60, 210},
	                           DEPOT_ENGINES = {111, 251}, DEPOT_WAGONS = {158, 251},
	                           EDITOR_FIRST_TRAIN_STOP = {100, 168}, EDITOR_MORE_LOAD = {150, 73};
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

	buy_and_start(game, depot, plan["editor"], {stop_a, stop_b}, "3_first_bus");
	buy_and_start(game, depot, plan["editor"], {stop_a, stop_b}, "4_second_bus");
	shot("5_bus_line");

	a_year_then_quit(game, 6);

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

/// Level land without way or building at the height given.
bool free_land(const karte_t &world, koord k, sint8 height)
{
	const grund_t *gr = world.lookup_kartenboden(k);
	return gr && gr->ist_natur() && gr->get_grund_hang() == slope_t::flat && gr->get_hoehe() == height &&
	    !gr->hat_wege() && !gr->suche_obj(obj_t::gebaeude);
}

/// How far the tile lies from the nearest tile of the factory.
uint32 distance_to(const fabrik_t *factory, koord k)
{
	vector_tpl<koord> tiles;
	factory->get_tile_list(tiles);
	uint32 nearest = UINT32_MAX;
	for (const koord t : tiles) {
		nearest = std::min<uint32>(nearest, uint32(std::max(std::abs(t.x - k.x), std::abs(t.y - k.y))));
	}
	return nearest;
}

class FirstYearCoalTrain : public FirstYear {
protected:
	FirstYearCoalTrain() : FirstYear("first_year_train") {}

	/// A straight run of level free land of the length from a tile on, whose tiles at the offsets given lie
	/// within reach of the factory: where a station of two tiles and its tracks go. The first tile, or none.
	static std::optional<koord> run_near(
	    const karte_t &world, const fabrik_t *factory, koord dir, int length, std::pair<int, int> station)
	{
		const koord c = factory->get_pos().get_2d();
		for (sint16 r = 0; r < 8; r++) {
			for (sint16 y = sint16(c.y - r); y <= c.y + r; y++) {
				for (sint16 x = sint16(c.x - r); x <= c.x + r; x++) {
					const koord start(x, y);
					const grund_t *gr = world.lookup_kartenboden(start);
					if (!gr) {
						continue;
					}
					bool fits = distance_to(factory, start + dir * station.first) <= 2 &&
					    distance_to(factory, start + dir * station.second) <= 2;
					for (int i = 0; i < length && fits; i++) {
						fits = free_land(world, start + dir * i, gr->get_hoehe());
					}
					if (fits) {
						return start;
					}
				}
			}
		}
		return std::nullopt;
	}

	/// A coal mine and the power station it supplies, a depot, a station of two tiles and a track on beside the
	/// mine, and a station of two tiles at the end of a track beside the power station, facing each other; saved
	/// with the view on them. False when the map has no such places on one screen.
	bool plan_coal_line(karte_t &world, tiles_t &tiles) const
	{
		for (const fabrik_t *mine : world.get_fab_list()) {
			if (strcmp(mine->get_desc()->get_name(), "coal_mine") != 0) {
				continue;
			}
			for (const koord target : mine->get_lieferziele()) {
				const fabrik_t *plant = fabrik_t::get_fab(target);
				if (!plant || strcmp(plant->get_desc()->get_name(), "Coal Power Plant") != 0) {
					continue;
				}
				const koord towards = plant->get_pos().get_2d() - mine->get_pos().get_2d();
				// Along the longer side of the way between them, the mine's end first.
				const koord dir = std::abs(towards.x) >= std::abs(towards.y) ? koord(sint16(towards.x > 0 ? 1 : -1), 0)
				                                                             : koord(0, sint16(towards.y > 0 ? 1 : -1));
				const std::optional<koord> a = run_near(world, mine, dir, 4, {1, 2});
				const std::optional<koord> b = run_near(world, plant, koord(0, 0) - dir, 3, {0, 1});
				if (!a || !b) {
					continue;
				}
				tiles = {{"depot", *a}, {"stop_a", *a + dir}, {"station_a", *a + dir * 2}, {"track_a", *a + dir * 3},
				    {"stop_b", *b}, {"station_b", *b - dir}, {"track_b", *b - dir * 2}};
				if (save_with_view(world, "first_year_train", (*a + *b) / 2, tiles)) {
					std::fprintf(stderr, "mine at %s, power station at %s\n", mine->get_pos().get_str(),
					    plant->get_pos().get_str());
					return true;
				}
			}
		}
		return false;
	}
};

TEST_F(FirstYearCoalTrain, ATrainWaitingForAFullLoadCarriesCoalToThePowerStationAndEarns)
{
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	run_isolated([&] {
		load_game();
		env_t::default_settings.city_count = 1;
		env_t::default_settings.tourist_attractions = 0;
		for (uint32 seed = 1; seed <= 30; seed++) {
			tiles_t tiles;
			if (plan_coal_line(*generated_world(64, seed, 3), tiles)) {
				std::fprintf(stderr, "map %u\n", seed);
				plan_t plan;
				add_screen_points("first_year_train", tiles, plan);
				plan.write(dir.path("plan.txt"));
				return;
			}
		}
	});
	plan_t plan;
	ASSERT_TRUE(plan.read(dir.path("plan.txt")));
	ASSERT_FALSE(HasFailure());
	const scr_coord depot = plan["depot"], stop_a = plan["stop_a"], stop_b = plan["stop_b"];

	const auto started = start_game("first_year_train", stop_a);
	game_process_t &game = *started;
	ASSERT_FALSE(HasFailure());
	shot("1_start");

	// The rail toolbar, its track: on from the depot's tile past the mine's station, on from the power station's,
	// and between the two.
	const uint32 toolbar_pixel = server.get_pixel(toolbar_tool(0));
	click(RAIL_TOOLS);
	ASSERT_TRUE(wait_for_change(toolbar_tool(0), toolbar_pixel)) << "the rail toolbar opens";
	shot("2_rail_toolbar");
	click(toolbar_tool(0));
	drag(depot, plan["track_a"], 3);
	drag(stop_b, plan["track_b"], 2);
	drag(plan["track_a"], plan["track_b"], 16);
	// The toolbar holds the track, the overhead line, the bridge and the tunnel, six signals, a gap, the station
	// and the depot.
	click(toolbar_tool(11));
	for (const char *tile : {"stop_a", "station_a", "stop_b", "station_b"}) {
		click(plan[tile]);
	}
	click(toolbar_tool(12));
	click(depot);
	xdotool("mousemove " + at({SCREEN.w / 2, SCREEN.h - 8}) + " sleep 0.5");
	shot("3_track_stations_depot");

	// The depot window: a steam engine from its engines, two coal wagons from its wagons, and a schedule that
	// waits at the mine for a full load.
	const scr_rect window = open_depot(game, depot, "Train depot");
	click(corner(window) + DEPOT_ENGINES);
	shot("4_engines");
	click(corner(window) + DEPOT_FIRST_VEHICLE);
	click(corner(window) + DEPOT_WAGONS);
	shot("5_wagons");
	click(corner(window) + DEPOT_FIRST_VEHICLE);
	click(corner(window) + DEPOT_FIRST_VEHICLE);
	shot("6_train_bought");
	// The stop's options wake when its row is chosen; the minimum load steps through 1, 5, 10, 20, 50 to 100 %.
	schedule(
	    window, plan["editor"], {stop_a, stop_b},
	    [&](scr_coord editor) {
		    click(editor + EDITOR_FIRST_TRAIN_STOP);
		    for (int i = 0; i < 6; i++) {
			    click(editor + EDITOR_MORE_LOAD);
		    }
	    },
	    "7_schedule");
	const scr_rect again = open_depot(game, depot, "Train depot");
	click(corner(again) + DEPOT_START);
	xdotool("sleep 1");
	shot("8_started");
	click(close_button(again));
	xdotool("mousemove " + at({SCREEN.w / 2, SCREEN.h - 8}) + " sleep 0.5");
	shot("9_coal_line");

	a_year_then_quit(game, 10);

	// What the game saved on quitting: the train carried coal and earned more than it cost to run, and the power
	// station received it.
	ASSERT_TRUE(std::filesystem::exists(autosave()));
	run_isolated([&] {
		load_game();
		karte_t world;
		ASSERT_TRUE(world.load(autosave().c_str()));
		const player_t *player = world.get_player(0);
		long long carried = 0, profit = 0, received = 0;
		int trains = 0;
		for (const convoihandle_t cnv : world.convoys()) {
			if (cnv->get_owner() == player) {
				trains++;
				for (int month = 0; month < 12; month++) {
					carried += cnv->get_financial_history(month, CONVOI_TRANSPORTED_GOODS);
					profit += cnv->get_financial_history(month, CONVOI_PROFIT);
				}
			}
		}
		for (const fabrik_t *factory : world.get_fab_list()) {
			if (strcmp(factory->get_desc()->get_name(), "Coal Power Plant") == 0) {
				for (const ware_production_t &input : factory->get_input()) {
					for (int month = 0; month < MAX_MONTH; month++) {
						received += input.get_stat(month, GOODS_STAT_RECEIVED);
					}
				}
			}
		}
		plan_t result;
		result.add("trains", trains);
		result.add("carried", carried);
		result.add("profit", profit / 100);
		result.add("received", received);
		result.write(dir.path("result.txt"));
	});
	plan_t result;
	ASSERT_TRUE(result.read(dir.path("result.txt")));
	const std::string numbers = read_file(dir.path("result.txt"));
	std::fprintf(stderr, "%s", numbers.c_str());
	EXPECT_EQ(result["trains"].x, 1) << numbers;
	EXPECT_GT(result["carried"].x, 0) << numbers;
	EXPECT_GT(result["received"].x, 0) << "the power station received coal: " << numbers;
	EXPECT_GT(result["profit"].x, 0) << "the train earned more than it cost to run: " << numbers;
}

/// The last lines at most of the game's log that came from the computer players of the kind (2 freight, 3
/// passengers) and from their common base, so that a company's failure carries its cause. A line that repeats
/// stands once with its count, so that a player idling at one step leaves room for what led there.
std::string computer_player_lines(const std::string &log, int kind, size_t last = 60)
{
	const char *const own = kind == 2 ? "ai_goods_t::" : "ai_passenger_t::";
	std::vector<std::pair<std::string, int>> lines;
	for (size_t at = 0; at < log.size();) {
		const size_t end = std::min(log.find('\n', at), log.size());
		const std::string line = log.substr(at, end - at);
		if (line.find(own) != std::string::npos || line.find("ai_t::") != std::string::npos) {
			if (!lines.empty() && lines.back().first == line) {
				lines.back().second++;
			}
			else {
				lines.emplace_back(line, 1);
			}
		}
		at = end + 1;
	}
	const size_t shown = std::min(last, lines.size());
	std::string text = "the last " + std::to_string(shown) + " of " + std::to_string(lines.size()) +
	    " lines of its computer player in game.log:\n";
	for (size_t i = lines.size() - shown; i < lines.size(); i++) {
		text += lines[i].first + (lines[i].second > 1 ? " (" + std::to_string(lines[i].second) + " times)" : "") + "\n";
	}
	return text;
}

class FirstYearComputerPlayers : public FirstYear {
protected:
	// Where the player list opens.
	static constexpr scr_coord PLAYER_LIST_WINDOW = {272, 160};

	FirstYearComputerPlayers() : FirstYear("first_year_computer_players")
	{
		// The player's own configuration lets computer players build at the pace of a few days a step.
		write_file(user_folder + "veluconf.tab", "fast_forward = 1000\nai_construction_speed = 200\n");
	}
};

TEST_F(FirstYearComputerPlayers, APassengerAndAFreightCompanyStartedFromThePlayerListEndTheYearSolvent)
{
	ASSERT_FALSE(server.get_display().empty()) << "no Xvfb";
	run_isolated([&] {
		load_game();
		const auto world = generated_world(128, 11, 8);
		ASSERT_TRUE(save_with_view(*world, "first_year_computer_players", koord(64, 64), {}));
	});
	ASSERT_FALSE(HasFailure());

	const auto started = start_game("first_year_computer_players", {SCREEN.w / 2, SCREEN.h / 2});
	game_process_t &game = *started;
	ASSERT_FALSE(HasFailure());
	shot("1_start");

	// The player list opens at its place of the menu; a free slot's kind steps on with the arrow right of it (free,
	// human, freight, passengers), and the box left of it starts the company.
	const scr_coord list_title = PLAYER_LIST_WINDOW + scr_coord{134, 8};
	const uint32 map_under_list = server.get_pixel(list_title);
	click(PLAYER_LIST);
	ASSERT_TRUE(wait_for_change(list_title, map_under_list)) << "the player list opens";
	// The kind arrows and the money stand at the list's right, which moves with the width it opens at.
	const scr_rect list = opened(game, "Players");
	ASSERT_GT(list.w, 0) << "the game logs where the player list opened";
	const scr_coord_val arrow_x = scr_coord_val(list.x + list.w - 131), money_x = scr_coord_val(list.x + list.w - 88);
	const auto slot_row = [](int slot) { return 191 + 21 * slot; };
	const struct {
		int slot, steps;
	} companies[] = {{2, 3}, {3, 2}}; // passengers, freight
	for (const auto &[slot, steps] : companies) {
		for (int i = 0; i < steps; i++) {
			click({arrow_x, slot_row(slot)});
		}
	}
	shot("2_kinds_chosen");
	for (const auto &[slot, steps] : companies) {
		click({PLAYER_LIST_WINDOW.x + 13, slot_row(slot)});
	}
	const auto started_in = [&](int slot) {
		return server.get_pixel({arrow_x, slot_row(slot)}) != server.get_pixel({arrow_x, slot_row(4)});
	};
	// A loaded machine redraws the list late.
	wait_until([&] { return started_in(companies[0].slot) && started_in(companies[1].slot); });
	shot("3_companies_started");
	for (const auto &[slot, steps] : companies) {
		EXPECT_TRUE(started_in(slot)) << "slot " << slot
		                              << " shows a company's name button where a free slot's arrow is";
	}
	const uint32 close_gadget = server.get_pixel(close_button(list));
	click(close_button(list));

	EXPECT_TRUE(fast_forward(game, 12, YEAR_SECONDS)) << "a year in fast forward";
	key("f");
	shot("4_a_year_later");
	click(PLAYER_LIST);
	const scr_rect again = opened(game, "Players", 2);
	ASSERT_GT(again.w, 0) << "the game logs where the player list opened again";
	ASSERT_TRUE(wait_until([&] { return server.get_pixel(close_button(again)) == close_gadget; }))
	    << "the player list shows again";
	shot("5_player_list");
	// The money of each company, right in its row, in the colour of the human player's money (the darkest of its
	// text), not in the red of a debt or a bankruptcy.
	const auto money_pixels = [&](int slot) {
		std::vector<uint32> pixels;
		for (int y = slot_row(slot) - 5; y <= slot_row(slot) + 5; y++) {
			for (int x = money_x; x < money_x + 82; x++) {
				pixels.push_back(server.get_pixel({x, y}));
			}
		}
		return pixels;
	};
	const auto brightness = [](uint32 c) { return (c >> 16) + ((c >> 8) & 0xFF) + (c & 0xFF); };
	const std::vector<uint32> own = money_pixels(0);
	const uint32 solvent_text =
	    *std::min_element(own.begin(), own.end(), [&](uint32 a, uint32 b) { return brightness(a) < brightness(b); });
	for (const auto &[slot, steps] : companies) {
		const std::vector<uint32> row = money_pixels(slot);
		EXPECT_NE(std::find(row.begin(), row.end(), solvent_text), row.end())
		    << "slot " << slot << " shows its money as the player's own is shown";
	}
	EXPECT_EQ(game.quit(60), 0) << game.output();
	const std::string game_log = game.output();
	write_file(shots + "game.log", game_log);

	// What the game saved on quitting: both companies built a service, and neither month of the year ended with
	// less than nothing in the account.
	ASSERT_TRUE(std::filesystem::exists(autosave()));
	run_isolated([&] {
		load_game();
		karte_t world;
		ASSERT_TRUE(world.load(autosave().c_str()));
		plan_t result;
		for (const auto &[slot, steps] : companies) {
			const player_t *player = world.get_player(uint8(slot));
			ASSERT_NE(player, nullptr) << "slot " << slot;
			int convoys = 0;
			for (const convoihandle_t cnv : world.convoys()) {
				convoys += cnv->get_owner() == player;
			}
			const finance_t *finance = player->get_finance();
			sint64 lowest = finance->get_account_balance();
			for (int month = 0; month < 12; month++) {
				lowest = std::min(lowest, finance->get_history_com_month(month, ATC_CASH));
			}
			const std::string name = "slot" + std::to_string(slot);
			result.add(name + "_kind", player->get_ai_id());
			result.add(name + "_convoys", convoys);
			result.add(name + "_money", finance->get_account_balance() / 100);
			result.add(name + "_lowest", lowest / 100);
		}
		result.write(dir.path("result.txt"));
	});
	plan_t result;
	ASSERT_TRUE(result.read(dir.path("result.txt")));
	const std::string numbers = read_file(dir.path("result.txt"));
	std::fprintf(stderr, "%s", numbers.c_str());
	for (const auto &[slot, steps] : companies) {
		const std::string name = "slot" + std::to_string(slot);
		EXPECT_EQ(result[name + "_kind"].x, steps) << numbers;
		// The kind is what the player list stepped to; the log lines are taken by it.
		EXPECT_GT(result[name + "_convoys"].x, 0) << numbers << computer_player_lines(game_log, steps);
		EXPECT_GE(result[name + "_money"].x, 0) << numbers << computer_player_lines(game_log, steps);
		EXPECT_GE(result[name + "_lowest"].x, 0)
		    << "never less than nothing in a month: " << numbers << computer_player_lines(game_log, steps);
	}
}

} // namespace
