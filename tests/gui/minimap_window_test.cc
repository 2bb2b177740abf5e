// The map window driven by clicks on its buttons, on a world of the default pak set with a town, a coal mine that
// supplies a steel mill, and bus lines of the first company; every case checks pixels on the screen and leaves a
// screenshot in minimap/ of the build.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <numeric>
#include <string>

#include "bauer/fabrikbauer.h"
#include "bauer/goods_manager.h"
#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "descriptor/building_desc.h"
#include "descriptor/factory_desc.h"
#include "descriptor/image.h"
#include "descriptor/image_list.h"
#include "descriptor/reader/obj_reader.h"
#include "descriptor/skin_desc.h"
#include "descriptor/vehicle_desc.h"
#include "display/font.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/components/gui_combobox.h"
#include "gui/depot_scene.h"
#include "gui/gui_window_fixture.h"
#include "gui/line_item.h"
#include "gui/line_management_gui.h"
#include "gui/map_frame.h"
#include "gui/minimap.h"
#include "gui/schedule_list.h"
#include "obj/gebaeude.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_fonts.h"
#include "vehicle/velvehicle.h"
#include "velcity.h"
#include "velconvoi.h"
#include "velfab.h"
#include "velhalt.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velskin.h"
#include "veltool.h"
#include "velware.h"
#include "velworld.h"

namespace {

constexpr scr_coord_val WIDTH = 900, HEIGHT = 700;

/// A road vehicle whose load a test sets.
class loaded_vehicle_t : public road_vehicle_t {
public:
	using road_vehicle_t::road_vehicle_t;
	void carry(const ware_t &w)
	{
		cargo.append(w);
		total_freight = uint16(total_freight + w.get_amount());
	}
};

/// A flat world of 40 x 30 tiles: a town at (8, 6), a coal mine at (6, 20) that supplies the steel mill at
/// (26, 20), a road along y = 12 with bus stops at x = 4, 16 and 30 of the first company.
struct minimap_scene_t {
	minimap_scene_t()
	{
		env_t::num_threads = 1;
		EXPECT_TRUE(obj_reader_t::load(VELU_PROGRAM_DIR "velpak64/", ""));
		EXPECT_TRUE(obj_reader_t::finish_loading());
		display_set_base_raster_width(64);
		std::string error;
		EXPECT_TRUE(stadt_t::cityrules_parse(VELU_PROGRAM_DIR "velpak64/config/cityrules.tab", error)) << error;
		tool_t::init_menu();
		settings_t sets = env_t::default_settings;
		sets.size_x = 40;
		sets.size_y = 30;
		sets.use_timeline = 0;
		sets.just_in_time = 0;
		sets.city_count = sets.factory_count = sets.tourist_attractions = 0;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		world->set_city_road(way_builder_t::get_desc("city_road"));
		world->get_viewport()->metrics_updated();
		player = world->get_player(0);
		mill = factory_builder_t::build_factory(nullptr, factory_builder_t::get_desc("steel_mill"), -1, 0,
		    surface(26, 20)->get_pos(), world->get_public_player());
		koord3d mill_pos = mill->get_pos();
		mine = factory_builder_t::build_factory(&mill_pos, factory_builder_t::get_desc("coal_mine"), -1, 0,
		    surface(6, 20)->get_pos(), world->get_public_player());
	}
	~minimap_scene_t()
	{
		destroy_all_win(true);
		haltestelle_t::destroy_all();
		world.reset();
	}
	grund_t *surface(sint16 x, sint16 y) const { return world->lookup_surface(koord(x, y)); }

	/// The road along y = 12 and the stops of the first company on it: a bus stop at x = 4, a bus stop with an
	/// airport at 16 and one with a harbour at 30.
	void build_stops()
	{
		const way_desc_t *road = way_builder_t::get_desc("city_road");
		for (sint16 x = 2; x <= 34; x++) {
			weg_t *w = weg_t::alloc(road_wt);
			w->set_desc(road);
			surface(x, 12)->neuen_weg_bauen(w, (x > 2 ? ribi_t::west : 0) | (x < 34 ? ribi_t::east : 0), player);
		}
		const struct {
			sint16 x;
			haltestelle_t::stationtyp kind;
			const char *name;
		} stops[] = {{4, haltestelle_t::busstop, "West"}, {16, haltestelle_t::airstop, "Airfield"},
		    {30, haltestelle_t::dock, "Harbour"}};
		for (const auto &[x, kind, name] : stops) {
			const halthandle_t halt = haltestelle_t::create(player, kind);
			halt->add_grund(surface(x, 12));
			halt->set_name(name);
			halts.push_back(halt);
		}
	}

	/// A running bus of the first company at x on the road, carrying that many passengers.
	convoi_t *bus(sint16 x, uint16 passengers)
	{
		const vehicle_desc_t *kind = vehicle_builder_t::get_info("city_bus");
		EXPECT_NE(kind, nullptr);
		auto *cnv = new convoi_t(player);
		auto *v = new loaded_vehicle_t(surface(x, 12)->get_pos(), kind, player, nullptr);
		cnv->add_vehikel(v);
		if (passengers > 0) {
			ware_t w(goods_manager_t::passengers);
			w.set_amount(passengers);
			v->carry(w);
		}
		return cnv;
	}

	/// A bus line over the stops at the given x, with its convoys started.
	linehandle_t line(std::vector<sint16> stops, std::vector<convoi_t *> convoys)
	{
		const linehandle_t l = player->get_line_management().create_line(velline_t::truckline, player);
		auto *schedule = new truck_schedule_t();
		for (const sint16 x : stops) {
			EXPECT_TRUE(schedule->append(surface(x, 12)));
		}
		schedule->finish_editing();
		l->set_schedule(schedule);
		for (convoi_t *cnv : convoys) {
			cnv->set_line(l);
			cnv->start();
		}
		return l;
	}

	std::unique_ptr<karte_t> world;
	player_t *player = nullptr;
	fabrik_t *mill = nullptr, *mine = nullptr;
	std::vector<halthandle_t> halts;
};

class MinimapWindow : public window_test_t {
protected:
	MinimapWindow() : window_test_t({WIDTH, HEIGHT}) {}

	void use_game_theme()
	{
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
	}

	/// Opens the map window through the map dialog tool, as the menu does.
	static map_frame_t *open_map(player_t *player)
	{
		tool_t::dialog_tool[2]->init(player);
		return dynamic_cast<map_frame_t *>(win_get_magic(6));
	}

	/// A left click inside the component, routed through the window system as the game loop does.
	static void click_on(gui_frame_t *win, const gui_component_t *target, scr_coord inside = {4, 4})
	{
		scr_coord at;
		ASSERT_TRUE(find_on_screen(win, target, win_get_pos(win) + win->get_pos(), at));
		route(click_event(EVC_PRESS, at + inside));
		route(click_event(EVC_RELEASE, at + inside));
	}

	/// The mode button of a mode bit.
	static button_t &mode_button(map_frame_t *win, uint32 bit)
	{
		for (int i = 0; i < map_frame_t::MAP_MAX_BUTTONS; i++) {
			if (map_frame_t::button_init[i].mode == bit) {
				return win->get_mode_button(i);
			}
		}
		ADD_FAILURE() << "no button for " << bit;
		return win->get_mode_button(0);
	}

	/// The screen rectangle of the scroll pane's visible part.
	static scr_rect pane_on_screen(map_frame_t *win)
	{
		gui_scrollpane_t *pane = win->get_scrolly();
		scr_coord at;
		EXPECT_TRUE(find_on_screen(win, pane, win_get_pos(win) + win->get_pos(), at));
		const scr_rect client = pane->get_client();
		return scr_rect(at, scr_size(client.w, client.h));
	}

	/// Where tile k is drawn on the screen.
	static scr_coord tile_on_screen(map_frame_t *win, koord k)
	{
		const scr_rect pane = pane_on_screen(win);
		gui_scrollpane_t *p = win->get_scrolly();
		return scr_coord(pane.x, pane.y) + minimap_t::get_instance()->map_to_screen_coord(k) -
		    scr_coord(p->get_scroll_x(), p->get_scroll_y());
	}

	/// Draws the windows on a black screen and keeps it as FOLDER/NAME/screenshot/ of the build's tests.
	static void screenshot(const std::string &name, const std::string &folder = "minimap")
	{
		fill_screen(0);
		display_all_win();
		const std::string shots = VELU_PROGRAM_DIR "../" + folder + "/" + name + "/";
		std::filesystem::remove_all(shots);
		std::filesystem::create_directories(shots + "screenshot");
		{
			const scoped_chdir_t in_shots(shots);
			EXPECT_TRUE(display_snapshot(0, 0, WIDTH, HEIGHT));
		}
		EXPECT_FALSE(std::filesystem::is_empty(shots + "screenshot"));
	}

	/// Opens the map window at 4 pixels a tile with its legend open and only the given modes pressed, by clicks.
	map_frame_t *open_legend(player_t *player, std::vector<uint32> modes)
	{
		env_t::default_mapmode = 0;
		map_frame_t::legend_visible = false;
		map_frame_t *win = open_map(player);
		EXPECT_NE(win, nullptr);
		if (!win) {
			return nullptr;
		}
		win->set_windowsize(scr_size(620, 560));
		for (int i = 0; i < 3; i++) {
			click_on(win, &win->get_zoom_in_button());
		}
		EXPECT_STREQ(win->get_zoom_text(), "4:1");
		click_on(win, &win->get_legend_toggle());
		display_all_win();
		for (const uint32 bit : modes) {
			click_on(win, &mode_button(win, bit));
		}
		EXPECT_EQ(env_t::default_mapmode, std::accumulate(modes.begin(), modes.end(), 0u, std::bit_or<>()));
		display_all_win();
		return win;
	}

	/// The mouse moved to the screen point, as the platform reports it.
	static void move_mouse(scr_coord at)
	{
		set_mouse(at.x, at.y);
		route(click_event(EVC_MOVE, at, 0));
	}

	/// The held keys, as the platform reports them.
	static void hold(sint32 modifiers)
	{
		event_t polled;
		sys_event.modifiers = modifiers;
		display_poll_event(&polled);
	}

	/// How many pixels of the area show the colour.
	static int count_in(scr_rect area, PIXVAL colour)
	{
		int n = 0;
		for (scr_coord_val y = area.y; y < area.y + area.h; y++) {
			for (scr_coord_val x = area.x; x < area.x + area.w; x++) {
				n += pixel(x, y) == colour;
			}
		}
		return n;
	}
};

TEST_F(MinimapWindow, BesideTheMapThePaneShowsTheWindowAndTheMapKeepsItsHeightWhenBoxesOpen)
{
	run_isolated([this] {
		use_game_theme();
		minimap_scene_t scene;
		env_t::default_mapmode = minimap_t::MAP_TOWN;
		map_frame_t::legend_visible = map_frame_t::scale_visible = map_frame_t::directory_visible = false;
		map_frame_t *win = open_map(scene.player);
		ASSERT_NE(win, nullptr);
		// (window size to start from, the box's toggle: legend, scale, industry); the first is the smallest size.
		const struct {
			scr_size size;
			int toggle;
		} cases[] = {{scr_size(0, 0), 0}, {scr_size(520, 420), 0}, {scr_size(520, 300), 1}, {scr_size(560, 330), 2}};
		for (const auto &[size, toggle] : cases) {
			win->set_windowsize(size);
			button_t *const toggles[3] = {
			    &win->get_legend_toggle(), &win->get_scale_toggle(), &win->get_directory_toggle()};
			button_t &box = *toggles[toggle];
			const std::string name = "layout_" + std::to_string(toggle) + "_" + std::to_string(size.w);
			screenshot(name + "_closed");
			const scr_rect before = pane_on_screen(win);
			const scr_size window_before = win->get_windowsize();
			ASSERT_GE(before.h, 30) << name << ": at least the whole map";

			// Right of and below the map of 40 x 30 pixels the window's background, no black band.
			const scr_rect beside(before.x + 40, before.y, before.w - 40, before.h);
			EXPECT_EQ(count_in(beside, 0), 0) << name;

			click_on(win, &box);
			ASSERT_TRUE(box.pressed) << name;
			screenshot(name + "_open");
			const scr_rect open = pane_on_screen(win);
			EXPECT_EQ(open.h, before.h) << name << ": the window grew by the box instead";
			EXPECT_GT(win->get_windowsize().h, window_before.h) << name;
			EXPECT_GT(open.y, before.y) << name;

			click_on(win, &box);
			ASSERT_FALSE(box.pressed) << name;
			display_all_win();
			EXPECT_EQ(pane_on_screen(win).h, before.h) << name;
			EXPECT_EQ(win->get_windowsize().h, window_before.h) << name << ": and shrank by it again";
		}
	});
}

TEST_F(MinimapWindow, TheCompassStandsInTheCornerOfTheMapThatThePreferenceNames)
{
	run_isolated([this] {
		use_game_theme();
		minimap_scene_t scene;
		const skin_desc_t *compass = skinverwaltung_t::compass_map;
		ASSERT_NE(compass, nullptr) << "the pak set's CompassMap";
		env_t::default_mapmode = minimap_t::MAP_TOWN;
		map_frame_t::legend_visible = map_frame_t::scale_visible = map_frame_t::directory_visible = false;
		map_frame_t *win = open_map(scene.player);
		ASSERT_NE(win, nullptr);
		win->set_windowsize(scr_size(520, 420));
		// (preference, isometric map, the corner: 0 left or top, 1 middle, 2 right or bottom)
		const struct {
			sint16 position;
			bool iso;
			int column, row;
		} cases[] = {{align_right | align_top, false, 2, 0}, {align_right | align_bottom, true, 2, 2},
		    {align_left | align_center_v, false, 0, 1}, {align_center_h | align_bottom, true, 1, 2}};
		for (const auto &[position, iso, column, row] : cases) {
			SCOPED_TRACE(position);
			if (minimap_t::get_instance()->is_isometric() != iso) {
				click_on(win, &win->get_isometric_button());
			}
			ASSERT_EQ(minimap_t::get_instance()->is_isometric(), iso);
			env_t::compass_map_position = 0;
			fill_screen(0);
			display_all_win();
			const pixels_t without = pixels({0, 0, WIDTH, HEIGHT});
			env_t::compass_map_position = position;
			const std::string name = "compass_" + std::to_string(position) + (iso ? "_iso" : "");
			screenshot(name);

			// The compass image of the map's view, placed in the pane shrunk by 4 pixels; its box reaches a pixel
			// beyond the size the image reports. The pak set has only the image of the unturned flat map.
			const image_id image = compass->get_image_id(iso ? 4 : 0);
			ASSERT_EQ(image == IMG_EMPTY, iso);
			scr_coord_val ix = 0, iy = 0, w = 0, h = 0;
			display_get_image_offset(image, &ix, &iy, &w, &h);
			const scr_rect pane = pane_on_screen(win);
			const scr_rect area(pane.x + 4, pane.y + 4, pane.w - 8, pane.h - 8);
			const scr_rect box(area.x +
			        (column == 0          ? 0
			                : column == 1 ? (area.w - w) / 2
			                              : area.w - w),
			    area.y +
			        (row == 0          ? 0
			                : row == 1 ? (area.h - h) / 2
			                           : area.h - h),
			    w + 1, h + 1);
			size_t inside = 0, outside = 0;
			for (scr_coord_val y = 0; y < HEIGHT; y++) {
				for (scr_coord_val x = 0; x < WIDTH; x++) {
					if (pixel(x, y) != without[size_t(y) * WIDTH + x]) {
						const bool in = x >= box.x && x < box.get_right() && y >= box.y && y < box.get_bottom();
						(in ? inside : outside)++;
					}
				}
			}
			if (iso) {
				EXPECT_EQ(inside, 0u) << name;
			}
			else {
				EXPECT_GT(inside, size_t(w * h / 8)) << name;
			}
			EXPECT_EQ(outside, 0u) << name;
		}
		env_t::compass_map_position = 13;
	});
}

TEST_F(MinimapWindow, TheFactoryOverlayJoinsTheFactoryUnderTheMouseToItsConsumersOrWithShiftItsSuppliers)
{
	run_isolated([this] {
		use_game_theme();
		minimap_scene_t scene;
		map_frame_t *win = open_legend(scene.player, {minimap_t::MAP_FACTORIES});
		ASSERT_NE(win, nullptr);
		ASSERT_EQ(scene.mine->get_lieferziele().get_count(), 1u);
		const scr_coord mine = tile_on_screen(win, scene.mine->get_pos().get_2d());
		const scr_coord mill = tile_on_screen(win, scene.mill->get_pos().get_2d());
		ASSERT_EQ(mine.y, mill.y) << "both on one row of the map";
		// On the line, clear of both factories' name boxes right of their points.
		const scr_coord middle(mill.x - 4, mine.y);
		const PIXVAL ground = pixel(middle.x, middle.y);
		const scr_rect pane = pane_on_screen(win);
		EXPECT_EQ(count_in(pane, color_idx_to_rgb(5)), 0) << "no factory label without the mouse on a factory";

		// The consumers of the mine in colour 215, with the mill's name in a box of colour 5.
		move_mouse(mine + scr_coord(1, 1));
		EXPECT_EQ(minimap_t::get_instance()->get_pointer_tile(), scene.mine->get_pos().get_2d());
		screenshot("factory_consumers");
		EXPECT_EQ(pixel(middle.x, middle.y), color_idx_to_rgb(215)) << "the line from the mine to the mill";
		EXPECT_GT(count_in(scr_rect(mine.x, mine.y - 1, mill.x - mine.x, 3), color_idx_to_rgb(215)), 20);
		EXPECT_NE(ground, color_idx_to_rgb(215));
		EXPECT_GT(count_in(scr_rect(mill.x + 10, mill.y, pane.get_right() - mill.x - 10, 12), color_idx_to_rgb(5)), 20)
		    << "the consumer's name box";

		// Over the mill the line runs to its supplier in colour 131 while shift is held, and nowhere without it.
		move_mouse(mill + scr_coord(1, 1));
		EXPECT_EQ(minimap_t::get_instance()->get_pointer_tile(), scene.mill->get_pos().get_2d());
		hold(MODIFIER_SHIFT);
		EXPECT_EQ(event_get_last_control_shift(), MODIFIER_SHIFT);
		screenshot("factory_suppliers");
		EXPECT_EQ(pixel(middle.x, middle.y), color_idx_to_rgb(131)) << "the line from the mill to the mine";
		hold(0);
		display_all_win();
		EXPECT_EQ(pixel(middle.x, middle.y), ground) << "the mill supplies no factory";

		// The overlay off: only the name of the factory under the mouse.
		click_on(win, &mode_button(win, minimap_t::MAP_FACTORIES));
		move_mouse(mine + scr_coord(1, 1));
		display_all_win();
		EXPECT_EQ(pixel(middle.x, middle.y), ground);
	});
}

/// Whether the glyph's 'X' pixels show the colour with its top left corner at (x, y). The station's circle may
/// cover the first column.
bool glyph_at(const char *const (&rows)[11], scr_coord_val x, scr_coord_val y, PIXVAL colour)
{
	for (int r = 0; r < 11; r++) {
		for (int c = 1; c < 11; c++) {
			if (rows[r][c] == 'X' && *pixel_address(scr_coord_val(x + c), scr_coord_val(y + r)) != colour) {
				return false;
			}
		}
	}
	return true;
}

/// Where the glyph shows in the colour within the area, or invalid.
scr_coord find_glyph(const char *const (&rows)[11], scr_rect area, PIXVAL colour)
{
	for (scr_coord_val y = area.y; y + 11 <= area.get_bottom(); y++) {
		for (scr_coord_val x = area.x; x + 11 <= area.get_right(); x++) {
			if (glyph_at(rows, x, y, colour)) {
				return scr_coord(x, y);
			}
		}
	}
	return scr_coord::invalid;
}

TEST_F(MinimapWindow, TheNetworkShowsAirportAndHarbourGlyphsBesideTheirStations)
{
	run_isolated([this] {
		use_game_theme();
		minimap_scene_t scene;
		scene.build_stops();
		scene.line({4, 16}, {scene.bus(5, 0)});
		scene.line({16, 30}, {scene.bus(20, 0)});
		scene.world->get_viewport()->change_world_position(koord3d(36, 27, 0));
		map_frame_t *win = open_legend(scene.player, {});
		click_on(win, &win->get_networks_button());
		ASSERT_TRUE(win->get_networks_button().pressed);
		screenshot("station_glyphs");

		const char *const airport[11] = {"XXXXXXXXXXX", "X....X....X", "X....X....X", "X....X....X", "X...XXX...X",
		    "X.XXXXXXX.X", "XXXXXXXXXXX", "XX...X...XX", "X....X....X", "X...XXX...X", "XXXXXXXXXXX"};
		const char *const harbour[11] = {"XXXXXXXXXXX", "X...XXX...X", "X....X....X", "X.XXXXXXX.X", "X...XXX...X",
		    "X....X....X", "XXX..X..XXX", "XXXX.X.XXXX", "X.XXXXXXX.X", "X..XXXXX..X", "XXXXXXXXXXX"};
		const PIXVAL owner = color_idx_to_rgb(PIXVAL(scene.player->get_player_color1() + 3));
		const scr_rect pane = pane_on_screen(win);
		const struct {
			sint16 x;
			bool airport, harbour;
		} cases[] = {{4, false, false}, {16, true, false}, {30, false, true}};
		for (const auto &[x, with_airport, with_harbour] : cases) {
			const scr_coord c = tile_on_screen(win, koord(x, 12));
			// Right of the station, the airport above its line and the harbour below it.
			const scr_rect above(c.x + 1, c.y - 16, 24, 20), below(c.x + 1, c.y, 24, 20);
			EXPECT_EQ(find_glyph(airport, above, owner) != scr_coord::invalid, with_airport) << x;
			EXPECT_EQ(find_glyph(harbour, below, owner) != scr_coord::invalid, with_harbour) << x;
		}
		const scr_coord airfield = tile_on_screen(win, koord(16, 12));
		EXPECT_EQ(find_glyph(airport, pane, owner),
		    find_glyph(airport, scr_rect(airfield.x + 1, airfield.y - 16, 24, 20), owner))
		    << "the only airport glyph on the map";

		// The mouse near a station of the network: its name in a box of the owner's colour below to the right.
		const scr_rect label(airfield.x + 10, airfield.y + 8, 30, 8);
		EXPECT_LT(count_in(label, owner), 10);
		move_mouse(tile_on_screen(win, koord(17, 13)));
		screenshot("station_name");
		EXPECT_GT(count_in(label, owner), 100) << "the box of the name";
	});
}

TEST_F(MinimapWindow, WithTheStationKindSkinTheNetworkShowsTheKindImagesInsteadOfTheGlyphs)
{
	run_isolated([this] {
		use_game_theme();
		minimap_scene_t scene;
		scene.build_stops();
		scene.line({4, 16}, {scene.bus(5, 0)});
		// One image of 4 x 4 pixels a kind bit, each of a colour of its own.
		std::vector<std::unique_ptr<obj_desc_t>> keep;
		auto list = std::make_unique<image_list_t>();
		std::vector<PIXVAL> shown;
		for (int bit = 0; bit < 9; bit++) {
			const PIXVAL code = PIXVAL(0x0841 * (bit + 2));
			auto image = std::make_unique<image_t>();
			image->imageid = add_image(std::vector<pixels_t>(4, pixels_t(4, code)));
			shown.push_back(shown_colour(image->imageid));
			list->children.push_back(image.get());
			keep.push_back(std::move(image));
		}
		list->count = 9;
		auto skin = std::make_unique<skin_desc_t>();
		skin->children = {nullptr, nullptr, list.get()};
		skinverwaltung_t::station_type = skin.get();
		map_frame_t *win = open_legend(scene.player, {});
		click_on(win, &win->get_networks_button());
		screenshot("station_kind_images");
		// Each stop has one line: its images start 3 pixels right of and below its point.
		const struct {
			sint16 x;
			int bit;
		} cases[] = {{4, 3}, {16, 4}};
		for (const auto &[x, bit] : cases) {
			const scr_coord c = tile_on_screen(win, koord(x, 12));
			EXPECT_EQ(pixel(c.x + 4, c.y + 4), shown[size_t(bit)]) << x;
		}
		const char *const airport[11] = {"XXXXXXXXXXX", "X....X....X", "X....X....X", "X....X....X", "X...XXX...X",
		    "X.XXXXXXX.X", "XXXXXXXXXXX", "XX...X...XX", "X....X....X", "X...XXX...X", "XXXXXXXXXXX"};
		EXPECT_EQ(
		    find_glyph(airport, pane_on_screen(win), color_idx_to_rgb(PIXVAL(scene.player->get_player_color1() + 3))),
		    scr_coord::invalid);
		skinverwaltung_t::station_type = nullptr;
	});
}

TEST_F(MinimapWindow, FreeCapacityColoursEachLineByTheLoadOfAllItsConvoys)
{
	run_isolated([this] {
		use_game_theme();
		minimap_scene_t scene;
		scene.build_stops();
		const uint16 seats = vehicle_builder_t::get_info("city_bus")->get_capacity();
		ASSERT_GT(seats, 0);
		// The first convoy of the west line runs full and the second empty: the line is half full.
		scene.line({4, 16}, {scene.bus(5, seats), scene.bus(8, 0)});
		scene.line({16, 30}, {scene.bus(20, 0)});
		scene.world->get_viewport()->change_world_position(koord3d(36, 27, 0));
		map_frame_t *win = open_legend(scene.player, {});
		click_on(win, &win->get_networks_button());
		const scr_coord west = tile_on_screen(win, koord(10, 12)), east = tile_on_screen(win, koord(23, 12));
		// The second line runs beside the first from their shared stop on: a few pixels below the road.
		const auto shows = [](scr_coord at, PIXVAL colour) {
			return count_in(scr_rect(at.x, at.y - 4, 1, 9), colour) > 0;
		};
		// Without free capacity every line has a colour of its own.
		display_all_win();
		EXPECT_TRUE(shows(west, color_idx_to_rgb(8)));
		EXPECT_TRUE(shows(east, color_idx_to_rgb(16)));

		click_on(win, &win->get_free_capacity_button());
		ASSERT_TRUE(win->get_free_capacity_button().pressed);
		screenshot("free_capacity");
		// Half the seats free: scale step 10 - 5; all free: the top step.
		EXPECT_TRUE(shows(west, color_idx_to_rgb(minimap_t::severity_color[5])));
		EXPECT_FALSE(shows(west, color_idx_to_rgb(minimap_t::severity_color[0]))) << "not the full first convoy alone";
		EXPECT_TRUE(shows(east, color_idx_to_rgb(minimap_t::severity_color[9])));
	});
}

TEST_F(MinimapWindow, ThePassengerDestinationButtonShowsTheDestinationsOfTheCityWindowOnTop)
{
	run_isolated([this] {
		use_game_theme();
		minimap_scene_t scene;
		auto *city = new stadt_t(scene.world->get_public_player(), koord(10, 6), 200);
		scene.world->add_city(city);
		city->finish_rd();
		map_frame_t *win = open_legend(scene.player, {minimap_t::MAP_PAX_DEST});
		ASSERT_TRUE(mode_button(win, minimap_t::MAP_PAX_DEST).pressed);
		city->open_info_window();
		gui_frame_t *city_window = win_get_magic(reinterpret_cast<ptrdiff_t>(city));
		ASSERT_NE(city_window, nullptr);
		win_set_pos(city_window, 640, 40);
		const PIXVAL route = color_idx_to_rgb(stadt_t::COLOR_ROUTE);
		// A tile whose cell of the city's destination grid (256 cells a side) begins at the tile itself.
		const koord target(30, 15);
		const scr_coord far = tile_on_screen(win, target);
		display_all_win();
		EXPECT_NE(pixel(far.x, far.y), route);
		// The next destination of the city shows on the map; the map window stays behind the city window.
		city->merke_passagier_ziel(target, route);
		screenshot("passenger_destinations");
		EXPECT_EQ(pixel(far.x, far.y), route);
		// Released, the button takes the destinations off the map.
		top_win(win);
		click_on(win, &mode_button(win, minimap_t::MAP_PAX_DEST));
		display_all_win();
		EXPECT_NE(pixel(far.x, far.y), route);
	});
}

TEST_F(MinimapWindow, TheLineWindowsShowTheChosenLinesScheduleAloneUntilTheyClose)
{
	run_isolated([this] {
		use_game_theme();
		minimap_scene_t scene;
		scene.build_stops();
		const linehandle_t west = scene.line({4, 16}, {scene.bus(5, 0)});
		const linehandle_t east = scene.line({16, 30}, {scene.bus(20, 0)});
		scene.world->get_viewport()->change_world_position(koord3d(36, 27, 0));
		map_frame_t *map = open_legend(scene.player, {});
		click_on(map, &map->get_networks_button());
		ASSERT_TRUE(map->get_networks_button().pressed);
		win_set_pos(map, 0, 20);
		const PIXVAL owner = color_idx_to_rgb(PIXVAL(scene.player->get_player_color1() + 1));
		const PIXVAL west_colour = color_idx_to_rgb(8), east_colour = color_idx_to_rgb(16);
		ASSERT_NE(owner, west_colour);
		ASSERT_NE(owner, east_colour);
		// A column across the road halfway between two stops; lines sharing a stop run a few pixels apart.
		const auto shows = [&](sint16 x, PIXVAL colour) {
			const scr_coord at = tile_on_screen(map, koord(x, 12));
			return count_in(scr_rect(at.x, at.y - 4, 1, 9), colour) > 0;
		};
		const auto whole_network = [&](const char *when) {
			display_all_win();
			EXPECT_TRUE(shows(10, west_colour)) << when;
			EXPECT_TRUE(shows(23, east_colour)) << when;
			EXPECT_FALSE(shows(10, owner) || shows(23, owner)) << when;
		};
		const auto only = [&](sint16 x, sint16 other_x, const char *when) {
			display_all_win();
			EXPECT_TRUE(shows(x, owner)) << when;
			for (const PIXVAL c : {owner, west_colour, east_colour}) {
				EXPECT_FALSE(shows(other_x, c)) << when;
			}
			EXPECT_FALSE(shows(x, west_colour) || shows(x, east_colour)) << when;
		};
		whole_network("before any line window");

		// The line management window from its menu tool; a click on a line's entry chooses it.
		tool_t::dialog_tool[3]->init(scene.player);
		auto *lines = dynamic_cast<schedule_list_gui_t *>(win_get_magic(109));
		ASSERT_NE(lines, nullptr);
		win_set_pos(lines, 320, 20);
		display_all_win();
		whole_network("no line chosen yet");
		const auto choose = [&](linehandle_t line) {
			for (int i = 0; i < lines->scl.get_count(); i++) {
				const auto *item = dynamic_cast<const line_scrollitem_t *>(lines->scl.get_element(i));
				if (item && item->get_line() == line) {
					click_on(lines, lines->scl.get_element(i));
					return;
				}
			}
			ADD_FAILURE() << "no entry for " << line->get_name();
		};
		choose(west);
		ASSERT_EQ(lines->get_line(), west);
		screenshot("west_chosen", "minimap_schedule");
		only(10, 23, "west line chosen");
		choose(east);
		ASSERT_EQ(lines->get_line(), east);
		only(23, 10, "east line chosen");

		// The map window opened anew forgets the choice; bringing the line window to the top shows it again.
		destroy_win(map);
		map = open_map(scene.player);
		ASSERT_NE(map, nullptr);
		ASSERT_TRUE(map->get_networks_button().pressed);
		win_set_pos(map, 0, 20);
		whole_network("map opened again");
		// The map window covers the left of the line window.
		ASSERT_GT(win_get_pos(lines).x + lines->get_windowsize().w, 700);
		const scr_coord title(660, win_get_pos(lines).y + 4);
		route(click_event(EVC_PRESS, title));
		route(click_event(EVC_RELEASE, title));
		only(23, 10, "line window on top");

		// The line schedule editor from "Update Line" shows its line; closed, it clears whatever is chosen.
		click_on(lines, &lines->bt_edit_line);
		auto *editor =
		    dynamic_cast<line_management_gui_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(east.get_rep())));
		ASSERT_NE(editor, nullptr);
		win_set_pos(editor, 320, 400);
		only(23, 10, "editor of the east line open");
		choose(west);
		only(10, 23, "west chosen beside the editor");
		destroy_win(editor);
		whole_network("editor closed");

		choose(east);
		only(23, 10, "east chosen again");
		destroy_win(lines);
		screenshot("line_window_closed", "minimap_schedule");
		whole_network("line window closed");
	});
}

TEST_F(MinimapWindow, WithoutTheNetworkTheScheduleEditorsConvoyShowsItsStops)
{
	run_isolated([this] {
		use_game_theme();
		minimap_scene_t scene;
		scene.build_stops();
		convoi_t *cnv = scene.bus(6, 0);
		auto *schedule = new truck_schedule_t();
		for (const sint16 x : {4, 16}) {
			ASSERT_TRUE(schedule->append(scene.surface(x, 12)));
		}
		schedule->finish_editing();
		cnv->set_schedule(schedule);
		cnv->start();
		scene.world->get_viewport()->change_world_position(koord3d(36, 27, 0));
		map_frame_t *map = open_legend(scene.player, {});
		ASSERT_FALSE(map->get_networks_button().pressed);
		win_set_pos(map, 0, 20);
		const PIXVAL stop_colour = color_idx_to_rgb(PIXVAL(scene.player->get_player_color1() + 3));
		// The filled circle of a stop around the middle of its tile.
		const auto marked = [&](sint16 x) {
			const scr_coord at = tile_on_screen(map, koord(x, 12));
			return count_in(scr_rect(at.x - 2, at.y - 2, 5, 5), stop_colour);
		};
		display_all_win();
		for (const sint16 x : {4, 16, 30}) {
			EXPECT_EQ(marked(x), 0) << x << ": no stop is marked without an editor";
		}

		cnv->open_schedule_window(true);
		gui_frame_t *editor = win_get_top();
		ASSERT_NE(editor, nullptr);
		win_set_pos(editor, 560, 20);
		screenshot("editor_stops", "minimap_schedule");
		EXPECT_GT(marked(4), 0);
		EXPECT_GT(marked(16), 0);
		EXPECT_EQ(marked(30), 0) << "a stop that is not in the schedule";

		destroy_win(editor);
		display_all_win();
		EXPECT_EQ(marked(4), 0) << "the editor closed";
	});
}

TEST_F(MinimapWindow, TheGoodsChooserOffersEveryFreightCategoryAndItsArrowFiltersTheNetwork)
{
	run_isolated([this] {
		use_game_theme();
		minimap_scene_t scene;
		scene.build_stops();
		scene.line({4, 16}, {scene.bus(5, 0)});
		scene.world->get_viewport()->change_world_position(koord3d(36, 27, 0));
		map_frame_t *win = open_legend(scene.player, {});
		click_on(win, &win->get_networks_button());
		gui_combobox_t &chooser = win->get_goods_chooser();
		// The pak set's goods: coal and iron ore share category 1, steel, goods and grain have 2, 3 and 4.
		std::vector<std::string> expected;
		for (const char *key :
		    {"All", "Passagiere", "Post", "Fracht", "CATEGORY_01", "CATEGORY_02", "CATEGORY_03", "CATEGORY_04"}) {
			expected.emplace_back(translator::translate(key));
		}
		std::vector<std::string> shown;
		for (int i = 0; i < chooser.count_elements(); i++) {
			shown.emplace_back(chooser.get_element(i)->get_text());
		}
		EXPECT_EQ(shown, expected);

		const scr_coord west = tile_on_screen(win, koord(10, 12));
		const auto shows_line = [&] {
			display_all_win();
			return count_in(scr_rect(west.x, west.y - 4, 1, 9), color_idx_to_rgb(8)) > 0;
		};
		EXPECT_TRUE(shows_line()) << "all goods";
		// The next arrow at the chooser's right end, four steps on: the first freight category.
		const scr_coord arrow(chooser.get_size().w - 5, chooser.get_size().h / 2);
		for (int i = 0; i < 4; i++) {
			click_on(win, &chooser, arrow);
		}
		ASSERT_EQ(chooser.get_selection(), 4);
		EXPECT_EQ(minimap_t::get_instance()->goods_filter, goods_manager_t::get_info("Coal"));
		screenshot("goods_category", "minimap_schedule");
		EXPECT_FALSE(shows_line()) << "a bus line carries no coal";
	});
}

} // namespace
