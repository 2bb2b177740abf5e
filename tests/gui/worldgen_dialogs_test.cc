// The new-world, climate, height map and map enlargement windows in the game's own theme, driven by clicks as a
// player gives them; each leaves a screenshot under windows/ in the build folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "boden/grund.h"
#include "display/font.h"
#include "display/velcolor.h"
#include "display/velgraph16_internal.h"
#include "gui/climates_gui.h"
#include "gui/components/gui_numberinput.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/enlarge_map_frame.h"
#include "gui/gui_window_fixture.h"
#include "gui/load_relief_frame.h"
#include "gui/minimap.h"
#include "gui/welt.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "veltool.h"
#include "velworld.h"

namespace {

// Drives the world creation, climate, enlargement and height map windows through mouse events and
// checks the settings, pixels and world that result. The tests call set_up first, inside
// run_isolated, then open a window and draw it. The search helpers walk the component tree, either
// to find a widget by kind or text or to turn it into a screen position. The click helpers route
// events to that position and redraw, so the checks that follow read fresh state and a fresh
// screen.
class worldgen_dialogs : public window_test_t {
protected:
	/// The game's font and theme, and a small world to create and enlarge without any pak set.
	void set_up()
	{
		env_t::fontsize = 11;
		ASSERT_NE(display_load_font(VELU_PROGRAM_DIR "font/DejaVuSans.ttf"), 0);
		ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
		// A reference, so these values stay in the defaults that the new-world dialog later edits
		// in place.
		settings_t &sets = env_t::default_settings;
		sets.size_x = sets.size_y = 64;
		sets.map_number = 11;
		sets.max_mountain_height = 200;
		sets.map_roughness = 0.65;
		sets.city_count = 4;
		sets.factory_count = 0;
		sets.tourist_attractions = 0;
		sets.groundwater = -2;
		world = std::make_unique<karte_t>();
		// init takes a pointer it can write through; with a copy, nothing it changes there reaches
		// the defaults.
		settings_t copy = sets;
		world->init(&copy, nullptr);
		win_set_world(world.get());
	}

	/// Where a component of the frame lies on the screen, searching its tables.
	static bool locate(const gui_container_t *container, const gui_component_t *target, scr_coord at, scr_coord &found)
	{
		for (const gui_component_t *c : container->get_components()) {
			// Positions are relative to the parent, so the sum along the path gives the place on
			// the screen.
			const scr_coord pos = at + c->get_pos();
			if (c == target) {
				found = pos;
				return true;
			}
			if (const auto *inner = dynamic_cast<const gui_container_t *>(c);
			    inner && locate(inner, target, pos, found)) {
				return true;
			}
			if (const auto *pane = dynamic_cast<const gui_scrollpane_t *>(c); pane && pane->get_client_component()) {
				const gui_component_t *client = pane->get_client_component();
				// Scrolling moves the content against the pane: with the pane at (10, 100), the
				// client at (0, 0) and a vertical scroll of 30, the content starts at (10, 70).
				const scr_coord inside =
				    pos + client->get_pos() - scr_coord(pane->get_scroll_x(), pane->get_scroll_y());
				// The client is compared itself before its children, as it may be a single
				// component and no container.
				if (client == target) {
					found = inside;
					return true;
				}
				const auto *inner = dynamic_cast<const gui_container_t *>(client);
				if (inner && locate(inner, target, inside, found)) {
					return true;
				}
			}
		}
		return false;
	}

	static scr_coord screen_pos(const gui_frame_t *frame, const gui_component_t *c)
	{
		// The value a caller gets when the search fails; the EXPECT below records the failure but
		// does not stop the test.
		scr_coord found(-1, -1);
		// The search starts from the window's corner plus the frame's own offset within it, the
		// origin of the positions in its tables.
		EXPECT_TRUE(locate(frame, c, win_get_pos(frame) + frame->get_pos(), found));
		return found;
	}

	/// Every component of a kind, in the order of the tables.
	template <class T>
	static void collect(const gui_container_t *container, std::vector<T *> &out)
	{
		// Depth first, a match being added before its own children. The tests pick number fields
		// by index, so this order decides which field they operate.
		for (gui_component_t *c : container->get_components()) {
			if (auto *t = dynamic_cast<T *>(c)) {
				out.push_back(t);
			}
			if (auto *inner = dynamic_cast<const gui_container_t *>(c)) {
				collect(inner, out);
			}
		}
	}

	static button_t *button(const gui_frame_t *frame, const char *text)
	{
		std::vector<button_t *> buttons;
		collect(frame, buttons);
		for (button_t *b : buttons) {
			// A button may have no text, and a std::string must not be built from null. The first
			// match in table order wins.
			if (b->get_text() && std::string(b->get_text()) == text) {
				return b;
			}
		}
		ADD_FAILURE() << "no button " << text;
		return nullptr;
	}

	// Collected anew at each call. In the new-world dialog, index 1 is the map's width.
	static std::vector<gui_numberinput_t *> fields(const gui_frame_t *frame)
	{
		std::vector<gui_numberinput_t *> out;
		collect(frame, out);
		return out;
	}

	static void click_at(scr_coord at)
	{
		// The pointer comes to the place first, as a player's does.
		set_mouse(at.x, at.y);
		// Move, press and release share one point, so they make a plain click and no drag. The
		// redraw at the end lets pixel checks see what the click changed.
		route(click_event(EVC_MOVE, at, 0));
		route(click_event(EVC_PRESS, at));
		route(click_event(EVC_RELEASE, at));
		display_all_win();
	}
	static void click(const gui_frame_t *frame, const gui_component_t *c)
	{
		const scr_coord p = screen_pos(frame, c);
		// Aims at the middle: a component of 80 x 14 at (100, 50) is clicked at (140, 57).
		click_at(p + scr_coord(c->get_size().w / 2, c->get_size().h / 2));
	}
	/// The arrow that raises a number field by its step.
	static void raise(const gui_frame_t *frame, const gui_numberinput_t *field)
	{
		const scr_coord p = screen_pos(frame, field);
		// Three pixels in from the right edge, at half height: for a field of 60 x 14 at (100, 50)
		// that is (157, 57).
		click_at(p + scr_coord(field->get_size().w - 3, field->get_size().h / 2));
	}

	static void screenshot(const std::string &name)
	{
		display_all_win();
		const std::string folder = VELU_PROGRAM_DIR "../windows/" + name + "/";
		// Emptied first, so that a file found afterwards can only come from this call.
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder + "screenshot");
		// The snapshot goes to screenshot/ under the working directory, and the check below uses
		// the same relative path, so both need this object in scope.
		const scoped_chdir_t in_folder(folder);
		ASSERT_TRUE(display_snapshot(0, 0, display_get_width(), display_get_height()));
		// The number counts on through the process.
		EXPECT_FALSE(std::filesystem::is_empty("screenshot"));
	}

	/// Whether the picture stands on the screen somewhere, pixel for pixel.
	static bool shown(const array2d_tpl<PIXVAL> &map)
	{
		const scr_coord_val w = map.get_width(), h = map.get_height();
		// The bounds keep each read within the display; a picture larger than the display runs no
		// pass and gives false. The inner loops stop at the first differing pixel.
		for (scr_coord_val y = 0; y + h <= display_get_height(); y++) {
			for (scr_coord_val x = 0; x + w <= display_get_width(); x++) {
				bool all = true;
				for (scr_coord_val i = 0; i < h && all; i++) {
					for (scr_coord_val j = 0; j < w && all; j++) {
						all = *pixel_address(x + j, y + i) == map.at(j, i);
					}
				}
				if (all) {
					return true;
				}
			}
		}
		return false;
	}

	// The fixture owns the world; the window layer is handed a plain pointer to it.
	std::unique_ptr<karte_t> world;
};

} // namespace

TEST_F(worldgen_dialogs, the_new_world_dialog_sets_up_the_map_opens_the_climates_and_starts_the_game)
{
	run_isolated([this] {
		set_up();
		settings_t &sets = env_t::default_settings;
		// The dialog works on the defaults themselves, so the checks read sets directly after each
		// click.
		auto *dialog = new welt_gui_t(&sets);
		create_win(10, 10, dialog, w_info, magic_welt_gui_t);
		display_all_win();
		EXPECT_TRUE(shown(*dialog->get_map())) << "the preview is on the screen";
		const std::vector<gui_numberinput_t *> inputs = fields(dialog);
		ASSERT_GE(inputs.size(), 9u);
		gui_numberinput_t *width = inputs[1];

		// A wider map: the picture follows the proportions, the towns the density.
		raise(dialog, width);
		EXPECT_EQ(sets.size_x, 128);
		// Towns grow more slowly than the land: twice the tiles give 6 towns here, not 8.
		EXPECT_EQ(sets.city_count, 6) << "4 towns on 64 x 64 are 6 on 128 x 64";
		EXPECT_EQ(sets.factory_count, 0) << "no factories stay none";
		// 128 x 64 is two to one, so a picture 62 wide is 31 high.
		EXPECT_EQ(dialog->get_map()->get_width(), 62);
		EXPECT_EQ(dialog->get_map()->get_height(), 31);
		EXPECT_TRUE(shown(*dialog->get_map()));

		click(dialog, button(dialog, "Random map"));
		EXPECT_GE(sets.map_number, 0);
		EXPECT_LT(sets.map_number, 9999);
		screenshot("new_world");

		// The climate window, and a higher sea in the preview.
		click(dialog, button(dialog, "Climate Control"));
		auto *climates = dynamic_cast<climate_gui_t *>(win_get_magic(magic_climate));
		ASSERT_NE(climates, nullptr);
		EXPECT_TRUE(button(dialog, "Climate Control")->pressed);
		// A copy by value, since the dialog's own picture changes with the clicks below.
		const array2d_tpl<PIXVAL> before = *dialog->get_map();
		const std::vector<gui_numberinput_t *> climate_fields = fields(climates);
		ASSERT_EQ(climate_fields.size(), 13u);
		for (int i = 0; i < 3; i++) {
			raise(climates, climate_fields[0]);
		}
		// Three steps of one up from the -2 of set_up.
		EXPECT_EQ(sets.groundwater, 1);
		int changed = 0;
		for (uint32 y = 0; y < before.get_height(); y++) {
			for (uint32 x = 0; x < before.get_width(); x++) {
				changed += before.at(x, y) != dialog->get_map()->at(x, y);
			}
		}
		EXPECT_GT(changed, 0) << "the preview shows the higher water";
		screenshot("climate");
		// The button is a toggle: the second click closes the window that the first one opened.
		click(dialog, button(dialog, "Climate Control"));
		EXPECT_EQ(win_get_magic(magic_climate), nullptr);

		// Starting builds the world from these settings and keeps them for the next time.
		temp_dir_t dir;
		// Starting writes default.sve to the working directory, so the test moves to a temporary
		// one first.
		const scoped_chdir_t in_dir(dir.path());
		const sint32 map_number = sets.map_number;
		click(dialog, button(dialog, "Starte Spiel"));
		EXPECT_EQ(win_get_magic(magic_welt_gui_t), nullptr);
		EXPECT_EQ(world->get_size_x(), 128);
		EXPECT_EQ(world->get_size_y(), 64);
		EXPECT_EQ(world->get_settings().map_number, map_number);
		EXPECT_EQ(world->get_groundwater(), 1);
		EXPECT_TRUE(std::filesystem::exists(dir.path("default.sve")));
	});
}

TEST_F(worldgen_dialogs, the_new_world_dialog_makes_room_for_a_longer_memory_estimate)
{
	run_isolated([this] {
		set_up();
		settings_t &sets = env_t::default_settings;
		auto *dialog = new welt_gui_t(&sets);
		create_win(10, 10, dialog, w_info, magic_welt_gui_t);
		display_all_win();
		std::vector<gui_label_buf_t *> labels;
		collect(dialog, labels);
		gui_label_buf_t *memory = nullptr;
		for (gui_label_buf_t *label : labels) {
			// Keeps the last label whose text begins this way; labels without text are skipped
			// before a string is built.
			memory = label->get_text_pointer() && std::string(label->get_text_pointer()).starts_with("Size (")
			    ? label
			    : memory;
		}
		ASSERT_NE(memory, nullptr);
		// Copied into a string, because the label's text is replaced as the map grows.
		const std::string first = memory->get_text_pointer();
		// A map this large needs more digits than the one the dialog was laid out for.
		gui_numberinput_t *width = fields(dialog)[1];
		// Stops once the width reaches 2048; the limit of 40 clicks ends the loop even if the
		// field stops rising.
		for (int i = 0; i < 40 && sets.size_x < 2048; i++) {
			raise(dialog, width);
		}
		const std::string now = memory->get_text_pointer();
		// Without a longer text the width check below would prove nothing.
		ASSERT_GT(now.size(), first.size()) << first << " / " << now;
		screenshot("new_world_large");
		EXPECT_GE(memory->get_size().w, memory->get_min_size().w) << now << " is shown whole";
		destroy_all_win(true);
	});
}

TEST_F(worldgen_dialogs, the_climate_window_keeps_its_limits_together)
{
	run_isolated([this] {
		set_up();
		// A local copy: this window edits these settings and not the defaults.
		settings_t sets = env_t::default_settings;
		sets.river_min_length = 16;
		sets.river_max_length = 256;
		sets.lakes = true;
		auto *climates = new climate_gui_t(&sets);
		create_win(10, 10, climates, w_info, magic_climate);
		display_all_win();
		const std::vector<gui_numberinput_t *> f = fields(climates);
		ASSERT_EQ(f.size(), 13u);
		// The order counts: field 12 first raises the longest river by 992 / 100 = 9 to 265, which
		// is the top of the range for field 11. That one then steps by 249 / 100 = 2, so three
		// clicks give 22. The values are read through functions because they must be fetched after
		// the clicks.
		const struct {
			int field;
			int clicks;
			std::function<sint32()> stored;
			sint32 expected;
		} cases[] = {
		    {1, 2, [&] { return sint32(sets.max_mountain_height); }, 220},
		    // Without a step of their own the fields move by a hundredth of their range.
		    {12, 1, [&] { return sint32(sets.river_max_length); }, 256 + (1024 - 32) / 100},
		    {11, 3, [&] { return sint32(sets.river_min_length); }, 16 + 3 * ((265 - 16) / 100)},
		};
		for (const auto &[field, clicks, stored, expected] : cases) {
			for (int i = 0; i < clicks; i++) {
				raise(climates, f[field]);
			}
			EXPECT_EQ(stored(), expected) << "field " << field;
		}
		// The river count steps through powers of two.
		const sint16 rivers = sets.river_number;
		raise(climates, f[10]);
		EXPECT_EQ(sets.river_number, rivers * 2);

		// Two clicks bring the box back to ticked, which the key loop below relies on: its first
		// space must untick it.
		click(climates, button(climates, "lake"));
		EXPECT_FALSE(sets.lakes);
		click(climates, button(climates, "lake"));
		EXPECT_TRUE(sets.lakes);
		// The space key on the focused box ticks it as a click does.
		for (const bool expected : {false, true}) {
			event_t space;
			space.event_class = EVC_KEY;
			space.event_code = ' ';
			button_t *lake = button(climates, "lake");
			// Handed straight to the button, without the window layer's routing.
			lake->infowin_event(&space);
			EXPECT_EQ(sets.lakes, expected);
			EXPECT_EQ(lake->pressed, expected);
		}

		// The summer snow line is the highest land climate.
		raise(climates, f[9]);
		// Worked out after the click, over the climates from desert to rocky; the arctic border
		// must equal the largest of them.
		sint16 highest = 0;
		for (int c = desert_climate; c <= rocky_climate; c++) {
			highest = std::max(highest, sets.climate_borders[c]);
		}
		EXPECT_EQ(sets.climate_borders[arctic_climate], highest);
	});
}

TEST_F(worldgen_dialogs, the_enlargement_dialog_shows_the_new_land_and_grows_the_world)
{
	run_isolated([this] {
		set_up();
		// The number of new towns expected below is reckoned from these 4.
		world->get_settings().city_count = 4;
		std::unique_ptr<tool_t> tool(create_dialog_tool(24));
		// Initialising the tool opens the window, which the test then finds by its magic number.
		tool->init(world->get_active_player());
		auto *dialog = dynamic_cast<enlarge_map_frame_t *>(win_get_magic(magic_bigger_map));
		ASSERT_NE(dialog, nullptr);
		display_all_win();
		EXPECT_EQ(dialog->get_settings().city_count, 0) << "the same size needs no new towns";
		EXPECT_TRUE(shown(dialog->get_map()));

		const std::vector<gui_numberinput_t *> f = fields(dialog);
		ASSERT_EQ(f.size(), 4u);
		raise(dialog, f[0]);
		EXPECT_EQ(dialog->get_settings().size_x, 128);
		// In this dialog the count means towns to add: 4 on the old land become 8 on twice the
		// land, so 4 are new.
		EXPECT_EQ(dialog->get_settings().city_count, 4) << "twice the land, twice the towns";
		// 128 tiles in 62 pixels: two tiles a pixel, and the old edge at pixel 32.
		EXPECT_EQ(dialog->get_map().at(32, 10), color_idx_to_rgb(215));
		// Pixel 20 lies on the old land and pixel 40 on the new; neither has the colour of the
		// edge line.
		EXPECT_NE(dialog->get_map().at(20, 10), color_idx_to_rgb(215));
		EXPECT_NE(dialog->get_map().at(40, 10), color_idx_to_rgb(215));
		// Each axis has its own scale: two tiles a pixel across but one down, so pixel (10, 40)
		// shows tile (20, 40).
		EXPECT_EQ(dialog->get_map().at(10, 40),
		    minimap_t::calc_height_color(world->get_grid_hgt(koord(20, 40)), world->get_groundwater()));
		screenshot("enlarge_map");

		// Sampled before the click, since the same world object is enlarged in place.
		std::vector<sint8> old_heights;
		for (sint16 x = 0; x < 64; x++) {
			old_heights.push_back(world->lookup_surface(koord(x, 30))->get_hoehe());
		}
		click(dialog, button(dialog, "enlarge map"));
		EXPECT_EQ(win_get_magic(magic_bigger_map), nullptr);
		EXPECT_EQ(world->get_size_x(), 128);
		EXPECT_EQ(world->get_size_y(), 64);
		// The last four old columns, next to the new land, are left out of the comparison.
		for (sint16 x = 0; x < 60; x++) {
			EXPECT_EQ(world->lookup_surface(koord(x, 30))->get_hoehe(), old_heights[x]) << x;
		}
	});
}

TEST_F(worldgen_dialogs, a_height_map_chosen_from_the_list_becomes_the_new_map)
{
	run_isolated([this] {
		set_up();
		temp_dir_t dir;
		const scoped_chdir_t in_dir(dir.path());
		std::filesystem::create_directories("maps");
		{
			// The block closes the stream, so the picture is complete on disk before the chooser
			// reads it.
			std::ofstream ppm("maps/relief.ppm", std::ios::binary);
			ppm << "P6\n# a ridge\n12 9\n255\n";
			for (int y = 0; y < 9; y++) {
				for (int x = 0; x < 12; x++) {
					// Brightness rises from 0 to 220 across the columns, within one byte; three
					// equal bytes make a grey pixel.
					const char v = char(x * 20);
					ppm << v << v << v;
				}
			}
		}
		std::ofstream("maps/notes.txt") << "no picture";

		// The pak set's own map folder is the second place to look.
		env_t::objfilename = "velpak64/";
		settings_t &sets = env_t::default_settings;
		auto *dialog = new welt_gui_t(&sets);
		create_win(10, 10, dialog, w_info, magic_welt_gui_t);
		display_all_win();
		click(dialog, button(dialog, "Lade Relief"));
		auto *chooser = dynamic_cast<load_relief_frame_t *>(win_get_magic(magic_load_t));
		ASSERT_NE(chooser, nullptr);
		display_all_win();
		const savegame_frame_t::dir_entry_t *relief = nullptr;
		int files = 0;
		for (const savegame_frame_t::dir_entry_t *entry : chooser->get_entries()) {
			// The list may hold entries of other kinds, which must not count as files.
			if (entry->kind == savegame_frame_t::LI_ENTRY) {
				files++;
				if (entry->button_text == "relief.ppm") {
					relief = entry;
				}
			}
		}
		ASSERT_NE(relief, nullptr);
		EXPECT_EQ(files, 1) << "only readable pictures are listed";
		EXPECT_EQ(relief->info_text, "12 x 9");
		screenshot("load_relief");

		click(chooser, relief->file_button.get());
		EXPECT_EQ(win_get_magic(magic_load_t), chooser) << "the chooser stays open for another try";
		EXPECT_NE(sets.heightfield.find("relief.ppm"), std::string::npos);
		EXPECT_TRUE(dialog->is_heightfield_loaded());
		// The size now comes from the picture, in place of the 64 x 64 of set_up.
		EXPECT_EQ(sets.size_x, 12);
		EXPECT_EQ(sets.size_y, 9);
		// A height map fixes the size.
		raise(dialog, fields(dialog)[1]);
		EXPECT_EQ(sets.size_x, 12);
	});
}

TEST_F(worldgen_dialogs, the_climate_tool_edits_the_running_worlds_settings)
{
	run_isolated([this] {
		set_up();
		std::unique_ptr<tool_t> tool(create_dialog_tool(26));
		tool->init(world->get_active_player());
		auto *climates = dynamic_cast<climate_gui_t *>(win_get_magic(magic_climate));
		ASSERT_NE(climates, nullptr);
		display_all_win();
		// Read from the running world before the click, to compare against its own earlier value.
		const sint16 water = world->get_settings().groundwater;
		const std::vector<gui_numberinput_t *> f = fields(climates);
		ASSERT_EQ(f.size(), 13u);
		raise(climates, f[0]);
		EXPECT_EQ(world->get_settings().groundwater, water + 1);
		// Still the value from set_up, which shows that the tool's window edits the world's
		// settings and not the defaults.
		EXPECT_EQ(env_t::default_settings.groundwater, -2) << "the next new world keeps its own";
		EXPECT_TRUE(tool->is_selected());
	});
}
