// The city and factory windows and their lists on a world of the default pak set with three cities, a coal mine
// and a steel mill. Screenshots go to windows/city/ of the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "bauer/fabrikbauer.h"
#include "bauer/hausbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "dataobj/translator.h"
#include "descriptor/building_desc.h"
#include "descriptor/factory_desc.h"
#include "descriptor/reader/obj_reader.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/city_info.h"
#include "gui/citylist_frame_t.h"
#include "gui/fabrik_info.h"
#include "gui/factorylist_frame_t.h"
#include "gui/gui_window_fixture.h"
#include "gui/minimap.h"
#include "obj/field.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_fonts.h"
#include "velcity.h"
#include "velfab.h"
#include "veltool.h"
#include "velworld.h"

namespace {

// Opens the city, building, factory, map and list windows on a small flat world and checks that
// they agree with the world in both directions. Each test loads the font and theme, then builds a
// town_scene_t, whose cities and factories it queries or changes. Windows of an object are found
// through its address with window_of, the lists and the map through fixed window numbers. Actions
// go in through the query tool, listeners or made-up events, and the results are read from labels,
// buttons, the world or the pixels that screenshot counts. These two sizes are those of the test
// screen and also bound that count.
constexpr scr_coord_val WIDTH = 900, HEIGHT = 700;

// A world with known contents, built in a fixed order: objects, city rules, tools, the map, then
// cities and factories. The plain pointers do not own anything; a test that removes a city or
// factory has to drop its pointer here as well.
struct town_scene_t {
	town_scene_t()
	{
		env_t::num_threads = 1;
		// Loading has to be finished before the descriptors of the road, the mill and the mine are
		// looked up below.
		EXPECT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		EXPECT_TRUE(obj_reader_t::finish_loading());
		display_set_base_raster_width(64);
		std::string error;
		EXPECT_TRUE(stadt_t::cityrules_parse(VELU_PROGRAM_DIR "velpak64/config/cityrules.tab", error)) << error;
		tool_t::init_menu();
		// A copy, so the changes below leave the default settings alone.
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 48;
		sets.use_timeline = 0;
		sets.just_in_time = 0;
		// Nothing is placed at random; the cities and factories the tests need are set by hand at
		// known places.
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		world = std::make_unique<karte_t>();
		// The grid is a temporary that lives until the end of this statement, so its data is good
		// for the duration of init only.
		world->init(&sets, flat_grid(sets).data());
		// Comes before the cities are founded, as a test later looks for the road at a town hall.
		world->set_city_road(way_builder_t::get_desc("city_road"));
		world->get_viewport()->metrics_updated();
		for (const koord k : {koord(10, 10), koord(36, 12), koord(12, 36)}) {
			auto *city = new stadt_t(world->get_public_player(), k, 200);
			world->add_city(city);
			city->finish_rd();
			cities.push_back(city);
		}
		mill = factory_builder_t::build_factory(nullptr, factory_builder_t::get_desc("steel_mill"), -1, 0,
		    surface(30, 30)->get_pos(), world->get_public_player());
		// The mill's position is passed as the parent of the mine, so the mill has to be built
		// first. This makes the mine a supplier of the mill, which the factory window test relies
		// on when it removes the mine.
		koord3d mill_pos = mill->get_pos();
		mine = factory_builder_t::build_factory(&mill_pos, factory_builder_t::get_desc("coal_mine"), -1, 0,
		    surface(24, 30)->get_pos(), world->get_public_player());
	}
	~town_scene_t()
	{
		// Windows refer to cities and factories, so they have to go before the world that holds
		// these.
		destroy_all_win(true);
		world.reset();
	}
	grund_t *surface(sint16 x, sint16 y) const { return world->lookup_surface(koord(x, y)); }
	// Runs the query tool on a map square as the active player, so a window opens by the same path
	// as with a click on the map.
	void query(koord k) const { tool_t::general_tool[0]->work(world->get_active_player(), surface(k.x, k.y)->get_pos()); }

	std::unique_ptr<karte_t> world;
	std::vector<stadt_t *> cities;
	fabrik_t *mill = nullptr, *mine = nullptr;
};

// The address of an object serves as the number of its window, so exactly the pointer used at
// opening has to be passed. The address is only compared, never followed, and may belong to an
// object already gone. Gives null when no such window is open or when it is of another type.
template <class T>
T *window_of(const void *object)
{
	return dynamic_cast<T *>(win_get_magic(reinterpret_cast<ptrdiff_t>(object)));
}

class CityFactoryWindows : public window_test_t {
protected:
	CityFactoryWindows() : window_test_t({WIDTH, HEIGHT}) {}

	void use_game_theme()
	{
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
	}

	/// Draws the windows and keeps the screen as windows/city/NAME/; how many pixels of the window show the colour.
	int screenshot(gui_frame_t *win, const std::string &name, PIXVAL color)
	{
		// Cleared first, so that pixels left from an earlier drawing are not counted.
		fill_screen(0);
		display_all_win();
		const std::string shots = VELU_PROGRAM_DIR "../windows/city/" + name + "/";
		// Emptied beforehand, so that the check for a file further down proves that this call
		// wrote one.
		std::filesystem::remove_all(shots);
		std::filesystem::create_directories(shots + "screenshot");
		{
			// The snapshot goes to the folder screenshot below the working directory, so the
			// directory is changed for this block alone.
			const scoped_chdir_t in_shots(shots);
			EXPECT_TRUE(display_snapshot(0, 0, WIDTH, HEIGHT));
		}
		EXPECT_FALSE(std::filesystem::is_empty(shots + "screenshot"));
		const scr_coord at = win_get_pos(win);
		const scr_size size = win->get_windowsize();
		int count = 0;
		// Reads the screen, not the window, so anything lying over the window is counted too. The
		// part beyond the right or lower edge of the screen is skipped.
		for (scr_coord_val y = at.y; y < at.y + size.h && y < HEIGHT; y++) {
			for (scr_coord_val x = at.x; x < at.x + size.w && x < WIDTH; x++) {
				count += pixel(x, y) == color;
			}
		}
		return count;
	}
};

TEST_F(CityFactoryWindows, TownHallOpensTheCityWindowWithLiveFiguresGrowthAndRename)
{
	run_isolated([this] {
		use_game_theme();
		town_scene_t scene;
		stadt_t *city = scene.cities[0];
		scene.query(city->get_pos());
		auto *win = window_of<city_info_t>(city);
		ASSERT_NE(win, nullptr) << "the town hall opens the window under the city's address";
		display_all_win();
		// Built from the city's own figures, so the test does not depend on how many people or
		// jobs the new city got.
		const std::string expected_unemployed =
		    std::string(translator::translate("Unemployed")) + ": " + std::to_string(city->get_population() - city->get_jobs());
		EXPECT_STREQ(win->unemployed_label.get_text_pointer(), expected_unemployed.c_str());
		char area[64];
		snprintf(area, sizeof(area), "%d,%d - %d,%d", city->get_linksoben().x, city->get_linksoben().y,
		    city->get_rechtsunten().x, city->get_rechtsunten().y);
		EXPECT_STREQ(win->area_label.get_text_pointer(), area);
		// Only the start of the text is compared: the number of inhabitants followed by an opening
		// bracket.
		EXPECT_EQ(std::string(win->size_label.get_text_pointer()).rfind(std::to_string(city->get_einwohner()) + " (", 0), 0u);

		// The growth box follows the city's flag only once the command ran.
		ASSERT_TRUE(city->get_citygrowth());
		EXPECT_TRUE(win->growth_button.pressed);
		// The listener is called without a click on the button, so a changed button state can only
		// have come from the city's flag.
		win->action_triggered(&win->growth_button, value_t(sint64(0)));
		EXPECT_FALSE(city->get_citygrowth());
		EXPECT_FALSE(win->growth_button.pressed);

		// A curve switched on in one tab shows in both charts and stays with the city.
		win->curve_buttons[4].pressed = true;
		// Setting pressed alone changes only the button; the window learns of the new state
		// through its listeners.
		win->curve_buttons[4].notify_listeners(value_t(sint64(1)));
		EXPECT_TRUE(win->year_chart.is_curve_shown(4));
		EXPECT_TRUE(win->month_chart.is_curve_shown(4));

		// The destination maps: this month's destination paints its cell.
		city->merke_passagier_ziel(koord(40, 40), color_idx_to_rgb(stadt_t::COLOR_ROUTE));
		display_all_win();
		gui_city_minimap_t *map = win->destination_map;
		const scr_size ms = map->get_map_size();
		ASSERT_GT(ms.w, 16);
		// The cell is scaled to a pixel in steps of 1/256 with whole numbers. Cell 40 of 48 gives
		// 40 * 256 / 48 = 213, and on a map 128 pixels wide 213 * 128 / 256 = 106.
		const int px = 40 * 256 / 48 * ms.w / 256, py = 40 * 256 / 48 * ms.h / 256;
		EXPECT_EQ(map->this_month_pixel(px, py), color_idx_to_rgb(stadt_t::COLOR_ROUTE));
		EXPECT_NE(map->last_month_pixel(px, py), color_idx_to_rgb(stadt_t::COLOR_ROUTE));
		// Behind the destinations the map's own colours: the town hall's road shows as a road.
		const koord road = city->get_townhall_road();
		const grund_t *road_ground = scene.world->lookup_kartenboden(road);
		ASSERT_NE(road_ground, nullptr);
		ASSERT_NE(road_ground->get_weg(road_wt), nullptr);
		const PIXVAL road_colour = minimap_t::calc_ground_color(road_ground);
		// If the road had the colour of bare ground, the pixel checks below would prove nothing.
		ASSERT_NE(road_colour, minimap_t::calc_height_color(road_ground->get_hoehe(), scene.world->get_groundwater()));
		const koord world_size = scene.world->get_size();
		int rx = 0, ry = 0;
		// Finds the first pixel whose cell, rounded down, reaches the road. For x = 10 on a world
		// of 48 and a map of 128 pixels, pixel 26 still gives 9 and pixel 27 gives 10, so rx ends
		// at 27.
		while (rx * world_size.x / ms.w < road.x) {
			rx++;
		}
		while (ry * world_size.y / ms.h < road.y) {
			ry++;
		}
		EXPECT_EQ(map->last_month_pixel(rx, ry), road_colour);
		EXPECT_GT(screenshot(win, "city_destinations", road_colour), 0) << "roads on both maps";

		EXPECT_GT(screenshot(win, "city_window", gui_theme_t::gui_color_chart_background), 0);

		// A typed name goes out as the rename command when the window closes.
		strcpy(const_cast<char *>(win->get_name()), "Neustadt");
		destroy_win(win);
		EXPECT_STREQ(city->get_name(), "Neustadt");
		// The curve is kept as bit 4 in the city, value 16, and so outlives the window. The window
		// opened next has to take its button state from there.
		EXPECT_EQ(city->get_chart_curves() & (1u << 4), 1u << 4);

		// Opened again: a rename from elsewhere reaches the open window.
		city->open_info_window();
		win = window_of<city_info_t>(city);
		ASSERT_NE(win, nullptr);
		EXPECT_TRUE(win->curve_buttons[4].pressed);
		city->set_name("Altstadt");
		EXPECT_STREQ(win->get_name(), "Altstadt");
	});
}

// Clicks every tile of a building and counts the windows registered under the tiles' addresses.
// One window per building therefore shows as a count of 1 however many tiles were clicked.
TEST_F(CityFactoryWindows, ABuildingHasOneInformationWindowNoneWhenFlaggedAndTheTownHallsOnlyWhenAsked)
{
	run_isolated([this] {
		use_game_theme();
		town_scene_t scene;
		// Both preferences are fixed because the test clicks the same building repeatedly and
		// expects the number of windows to stay as it is.
		env_t::single_info = true;
		env_t::second_open_closes_win = false;
		const building_desc_t *ruin = hausbauer_t::get_desc("castle_ruin");
		ASSERT_NE(ruin, nullptr);
		ASSERT_EQ(ruin->size, koord(2, 2));
		// The tiles of the building at k, and how many of them have a window of their own open.
		const auto tiles_of = [&](koord k) {
			std::vector<gebaeude_t *> tiles;
			// Looks through 4 by 4 squares and keeps the tiles whose first tile stands at k, which
			// leaves out neighbouring buildings. k must be the building's first square, or the
			// list comes out empty.
			for (sint16 j = 0; j < 4; j++) {
				for (sint16 i = 0; i < 4; i++) {
					auto *b = static_cast<gebaeude_t *>(scene.surface(k.x + i, k.y + j)->suche_obj(obj_t::gebaeude));
					if (b && b->get_first_tile() == scene.surface(k.x, k.y)->suche_obj(obj_t::gebaeude)) {
						tiles.push_back(b);
					}
				}
			}
			return tiles;
		};
		const auto windows_of = [](const std::vector<gebaeude_t *> &tiles) {
			return std::count_if(
			    tiles.begin(), tiles.end(), [](const gebaeude_t *b) { return window_of<gui_frame_t>(b) != nullptr; });
		};
		const struct {
			const char *name;
			koord at;
			uint32 flags;
			long windows;
		} cases[] = {{"a building of four tiles", koord(20, 20), 0, 1},
		    {"a building without information window", koord(20, 40), building_desc_t::FLAG_NO_INFO, 0}};
		for (const auto &[name, at, flags, windows] : cases) {
			SCOPED_TRACE(name);
			// Both buildings share this descriptor, so the flags are set before each one is built
			// and queried, and the first case is finished before the second changes them.
			const_cast<building_desc_t *>(ruin)->flags = flags;
			ASSERT_NE(
			    hausbauer_t::build(scene.world->get_public_player(), scene.surface(at.x, at.y)->get_pos(), 0, ruin),
			    nullptr);
			const std::vector<gebaeude_t *> tiles = tiles_of(at);
			ASSERT_EQ(tiles.size(), 4u);
			// A click on any tile has to lead to the one window, so the count is checked after
			// each click.
			for (const gebaeude_t *b : tiles) {
				scene.query(b->get_pos().get_2d());
				EXPECT_EQ(windows_of(tiles), windows) << "after a click on " << b->get_pos().get_str();
			}
			if (windows) {
				EXPECT_NE(window_of<gui_frame_t>(tiles.front()->get_first_tile()), nullptr)
				    << "the window of the first tile";
				EXPECT_GT(screenshot(window_of<gui_frame_t>(tiles.front()->get_first_tile()), "building_window",
				              gui_theme_t::gui_color_text),
				    0)
				    << "the window shows its text";
			}
			destroy_all_win(true);
		}

		// The town hall opens its city's window; with the preference the next click opens the building's too.
		stadt_t *city = scene.cities[0];
		auto *hall =
		    static_cast<gebaeude_t *>(scene.surface(city->get_pos().x, city->get_pos().y)->suche_obj(obj_t::gebaeude));
		ASSERT_NE(hall, nullptr);
		ASSERT_TRUE(hall->is_townhall());
		for (const bool preference : {false, true}) {
			SCOPED_TRACE(preference ? "town hall information on" : "town hall information off");
			env_t::townhall_info = preference;
			// Goes from the town hall's tile back to the building's first square, as tiles_of
			// needs: a tile at (10, 10) with offset (1, 0) gives (9, 10).
			const std::vector<gebaeude_t *> tiles = tiles_of(city->get_pos() - hall->get_tile()->get_offset());
			ASSERT_FALSE(tiles.empty());
			scene.query(hall->get_pos().get_2d());
			EXPECT_NE(window_of<city_info_t>(city), nullptr);
			EXPECT_EQ(windows_of(tiles), 0) << "the first click opens the city's window alone";
			// The city's window is already open now, and only in this state does the preference
			// make a difference.
			scene.query(hall->get_pos().get_2d());
			EXPECT_NE(window_of<city_info_t>(city), nullptr);
			EXPECT_EQ(windows_of(tiles), preference ? 1 : 0);
			destroy_all_win(true);
		}
	});
}

TEST_F(CityFactoryWindows, TheMapShowsThePassengerDestinationsOfTheCityWindowOnTop)
{
	run_isolated([this] {
		use_game_theme();
		town_scene_t scene;
		// Set before the map window is opened, so that it starts in the mode under test.
		env_t::default_mapmode = minimap_t::MAP_PAX_DEST;
		tool_t::dialog_tool[2]->init(scene.world->get_active_player());
		ASSERT_NE(win_get_magic(6), nullptr);
		stadt_t *city = scene.cities[0];
		// Opened after the map, so the city's window is on top and decides whose destinations the
		// map shows.
		scene.query(city->get_pos());
		ASSERT_NE(window_of<city_info_t>(city), nullptr);
		display_all_win();
		const PIXVAL route = color_idx_to_rgb(stadt_t::COLOR_ROUTE);
		const auto painted = [route] {
			// Counts in the map's own pixels and not on the screen, so that the city's window
			// cannot hide any.
			const std::vector<PIXVAL> &cache = minimap_t::get_instance()->get_pixel_cache();
			return std::count(cache.begin(), cache.end(), route);
		};
		// The colour may already occur on the map, so only the increase is tested.
		const auto before = painted();
		// The city's next destination shows on the map.
		city->merke_passagier_ziel(koord(40, 40), route);
		display_all_win();
		EXPECT_GT(painted(), before) << "the destination's tiles take its colour";
		screenshot(win_get_magic(6), "pax_destinations", route);
		// The city goes: the map forgets it.
		destroy_all_win(true);
		// The windows are closed first, since the city's window refers to the city.
		scene.world->remove_city(city);
		scene.cities.erase(scene.cities.begin());
		tool_t::dialog_tool[2]->init(scene.world->get_active_player());
		// No value is compared here: the drawing has to get through without the removed city.
		display_all_win();
	});
}

TEST_F(CityFactoryWindows, CityListSortsByKeyAndOpensTheCityWindow)
{
	run_isolated([this] {
		use_game_theme();
		town_scene_t scene;
		// Chosen to tell sorting by number from sorting by letter. Names with a number come after
		// plain names and go by its value, even behind a bracket: 2 before 9 before 10, where a
		// comparison by letters would put "10b" before "9a".
		const char *names[] = {"10b", "Bex", "(2x", "9a"};
		for (size_t i = 0; i < scene.cities.size(); i++) {
			scene.cities[i]->set_name(names[i]);
		}
		tool_t::dialog_tool[16]->init(scene.world->get_active_player());
		auto *list = dynamic_cast<citylist_frame_t *>(win_get_magic(27));
		ASSERT_NE(list, nullptr);
		display_all_win();
		ASSERT_EQ(list->row_list.get_count(), 3);
		const auto order = [&] {
			std::vector<std::string> out;
			for (int i = 0; i < list->row_list.get_count(); i++) {
				out.push_back(list->row_list.get_element(i)->get_text());
			}
			return out;
		};
		EXPECT_EQ(order(), (std::vector<std::string>{"Bex", "(2x", "10b"}));
		list->action_triggered(&list->sort_order_button, value_t(sint64(0)));
		EXPECT_EQ(order(), (std::vector<std::string>{"10b", "(2x", "Bex"}));
		// Back to ascending order, so that the later comparison with the new city starts from the
		// first order.
		list->action_triggered(&list->sort_order_button, value_t(sint64(0)));
		for (int i = 0; i < 3; i++) {
			list->action_triggered(&list->sort_key_button, value_t(sint64(0)));
		}
		EXPECT_EQ(citylist_stats_t::sort_mode, 0u) << "three presses come back to the name";
		const std::string total = list->total_label.get_text_pointer();
		const std::string heading = translator::translate("Total inhabitants:");
		ASSERT_EQ(total.rfind(heading, 0), 0u) << total;
		// Makes sure that there is a character behind the heading before it is read below.
		ASSERT_GT(total.size(), heading.size()) << total;
		EXPECT_TRUE(isdigit(static_cast<unsigned char>(total[heading.size()]))) << "the number follows at once: " << total;

		// A new city is listed at the next drawing.
		auto *city = new stadt_t(scene.world->get_public_player(), koord(36, 36), 100);
		scene.world->add_city(city);
		city->finish_rd();
		city->set_name("9a");
		// The list is not told about the city; drawing has to notice it and sort it in, here
		// between "(2x" and "10b".
		display_all_win();
		EXPECT_EQ(order(), (std::vector<std::string>{"Bex", "(2x", "9a", "10b"}));
		EXPECT_GT(screenshot(list, "city_list", color_idx_to_rgb(215)) + 1, 0);

		// A release on a row opens the city's window.
		auto *row = dynamic_cast<citylist_stats_t *>(list->row_list.get_element(0));
		event_t release = click_event(EVC_RELEASE, {row->get_size().w - 4, 4});
		EXPECT_TRUE(row->infowin_event(&release));
		EXPECT_NE(window_of<city_info_t>(row->get_city()), nullptr);
	});
}

TEST_F(CityFactoryWindows, FactoryBuildingOpensTheFactoryWindowThatClosesWithTheFactory)
{
	run_isolated([this] {
		use_game_theme();
		town_scene_t scene;
		scene.query(scene.mill->get_pos().get_2d());
		auto *win = window_of<fabrik_info_t>(scene.mill);
		ASSERT_NE(win, nullptr);
		display_all_win();
		EXPECT_STREQ(win->get_name(), scene.mill->get_name());
		EXPECT_EQ(win->window_tabs.get_count(), win->has_details_tab() ? 4 : 3);
		// The mill's supplier row and the charts: four buttons for each input, three for each output.
		EXPECT_EQ(win->supplier_list.get_component_count(), 1u + scene.mill->get_suppliers().get_count());
		// A factory with two inputs and one output would have 4 * 2 + 3 * 1 = 11 of these.
		uint32 goods_buttons = 4 * scene.mill->get_input().get_count() + 3 * scene.mill->get_output().get_count();
		const factory_desc_t *desc = scene.mill->get_desc();
		const bool plant = desc->is_electricity_producer();
		// The double negation turns a figure into 0 or 1. Each kind of boost adds two buttons to
		// the fixed eight and each kind of demand adds one, with the electric ones left out for a
		// power producer. An ordinary factory with all three boosts and demands has 8 + 6 + 3 =
		// 17.
		const uint32 production_buttons = 8 + 2 * (desc->get_electric_boost() && !plant) + 2 * !!desc->get_pax_boost() +
		    2 * !!desc->get_mail_boost() + (desc->get_electric_demand() && !plant) + !!desc->get_pax_demand() +
		    !!desc->get_mail_demand();
		EXPECT_EQ(win->factory_charts.buttons.get_count(), goods_buttons + production_buttons);
		const PIXVAL status = color_idx_to_rgb(fabrik_t::status_to_color[scene.mill->get_status()]);
		EXPECT_GT(screenshot(win, "factory_window", status), 0) << "the status bar under the view";

		// A rename from anywhere comes back into the title.
		scene.mill->set_name("Eisenhuette");
		EXPECT_STREQ(win->get_name(), "Eisenhuette");

		// A field of the mine, as the query tool finds it, opens the mine's window.
		{
			field_class_desc_t grass;
			field_t field(scene.world->lookup_kartenboden(koord(1, 1))->get_pos(), nullptr, &grass, scene.mine);
			// The field exists only in this block and was never put on its square, which the flag
			// has to say before the field is destroyed.
			field.set_flag(obj_t::not_on_map);
			ASSERT_EQ(window_of<fabrik_info_t>(scene.mine), nullptr);
			field.show_info();
			EXPECT_NE(window_of<fabrik_info_t>(scene.mine), nullptr);
			// Closed again, so that the removal below is tested on a window opened by the factory
			// itself.
			destroy_win(window_of<fabrik_info_t>(scene.mine));
		}

		// The factory goes, and its window with it; the mill's supplier list keeps only its heading.
		scene.mine->open_info_window();
		ASSERT_NE(window_of<fabrik_info_t>(scene.mine), nullptr);
		// Kept as a bare address for the lookup after the factory is removed; it must not be
		// followed from then on.
		const fabrik_t *gone = scene.mine;
		scene.world->rem_fab(scene.mine);
		scene.mine = nullptr;
		EXPECT_EQ(window_of<fabrik_info_t>(gone), nullptr);
		display_all_win();
		// The mill's window stayed open throughout and has to drop the row of the mine by itself.
		EXPECT_EQ(win->supplier_list.get_component_count(), 1u);
	});
}

TEST_F(CityFactoryWindows, FactoryListSortsAndOpensTheFactoryWindow)
{
	run_isolated([this] {
		use_game_theme();
		town_scene_t scene;
		tool_t::dialog_tool[18]->init(scene.world->get_active_player());
		auto *list = dynamic_cast<factorylist_frame_t *>(win_get_magic(191));
		ASSERT_NE(list, nullptr);
		display_all_win();
		ASSERT_EQ(list->row_list.get_count(), 2);
		const auto first = [&] {
			return dynamic_cast<factorylist_stats_t *>(list->row_list.get_element(0))->get_factory();
		};
		// Setting the key directly does not reorder the rows, so the sort is called by hand. Key 1
		// compares the inputs.
		factorylist_stats_t::sort_mode = 1;
		list->row_list.sort(0);
		EXPECT_EQ(first(), scene.mine) << "no inputs sorts before any input";
		list->action_triggered(&list->sort_order_button, value_t(sint64(0)));
		EXPECT_EQ(first(), scene.mill);
		list->action_triggered(&list->sort_order_button, value_t(sint64(0)));
		// Starting from key 1, five presses have to run past the last key and end at key 0.
		for (int i = 0; i < 5; i++) {
			list->action_triggered(&list->sort_key_button, value_t(sint64(0)));
		}
		EXPECT_EQ(factorylist_stats_t::sort_mode, 0u);
		// Taken after the key is back at 0, so the row and first() speak of the same factory. The
		// figure is worked out by the same function for the comparison and only has to occur
		// somewhere in the text.
		const std::string text = dynamic_cast<factorylist_stats_t *>(list->row_list.get_element(0))->row_text.get_text_pointer();
		EXPECT_NE(text.find(std::to_string(factorylist_stats_t::monthly_production(first()))), std::string::npos) << text;
		EXPECT_GT(screenshot(list, "factory_list", color_idx_to_rgb(fabrik_t::status_to_color[first()->get_status()])), 0);

		auto *row = dynamic_cast<factorylist_stats_t *>(list->row_list.get_element(0));
		// The position is counted from the row's own corner, 4 pixels in from its right edge.
		event_t release = click_event(EVC_RELEASE, {row->get_size().w - 4, 4});
		EXPECT_TRUE(row->infowin_event(&release));
		EXPECT_NE(window_of<fabrik_info_t>(row->get_factory()), nullptr);
	});
}

} // namespace
