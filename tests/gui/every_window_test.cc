// Every window that the menu bar, its toolbars, the dialog tools and the inspection tool open, in a world of the
// default pak set in English and in German, on the game's default 704 x 560 window, on 1024 x 768 and on 1920 x 1080:
// each is opened as the game opens it, checked to lie whole between the menu bar and the status bar with nothing
// cut off inside it, drawn, resized by its corner, drawn again and closed, and left as a screenshot under
// windows/every_window_<language>_<size>/. What the windows write is read as it is drawn and checked for keys that
// reached the screen untranslated.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "bauer/fabrikbauer.h"
#include "bauer/hausbauer.h"
#include "bauer/vehicle_builder.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/weg.h"
#include "dataobj/schedule.h"
#include "dataobj/translator.h"
#include "descriptor/reader/obj_reader.h"
#include "display/font.h"
#include "display/text_observer.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_combobox.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/convoi_info_t.h"
#include "gui/convoy_item.h"
#include "gui/depot_frame.h"
#include "gui/extend_edit.h"
#include "gui/game_scene.h"
#include "gui/gui_test_parts.h"
#include "gui/gui_window_fixture.h"
#include "gui/halt_info.h"
#include "gui/help_frame.h"
#include "gui/player_frame_t.h"
#include "gui/schedule_list.h"
#include "gui/tool_selector.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/screen_picture.h"
#include "support/test_fonts.h"
#include "support/test_support.h"
#include "vehicle/velvehicle.h"
#include "velcity.h"
#include "velconvoi.h"
#include "veldepot.h"
#include "velfab.h"
#include "velhalt.h"
#include "vellinemgmt.h"
#include "veltool.h"
#include "velworld.h"

namespace {

/// A language of the game and the screen that its windows are opened on.
struct screen_case_t {
	const char *language;
	scr_coord_val width, height;
};

void PrintTo(const screen_case_t &screen, std::ostream *out)
{
	*out << screen.language << " at " << screen.width << " x " << screen.height;
}

std::string case_name(const testing::TestParamInfo<screen_case_t> &info)
{
	return std::string(info.param.language) + "_" + std::to_string(info.param.width) + "x" +
	    std::to_string(info.param.height);
}

/// The lines drawn since the last clear.
std::set<std::string> &drawn_lines()
{
	static std::set<std::string> lines;
	return lines;
}

void remember_line(const char *text, size_t len)
{
	drawn_lines().emplace(text, len);
}

/// The keys of a language file: the first line of each pair after the language's name.
std::vector<std::string> table_keys(const std::string &path)
{
	std::ifstream file(path);
	std::string line;
	std::getline(file, line);
	std::vector<std::string> keys;
	while (std::getline(file, line)) {
		if (line.starts_with('#')) {
			continue;
		}
		keys.push_back(line);
		std::getline(file, line);
	}
	return keys;
}

/// A word glued to a number ("Throughput136", "Profit-183", "1930Jahr") or a comma without a blank behind it
/// ("cars,Station"). Units ("8.0t", "20Kg") and names ("v12", "48x48") are shorter than the words looked for.
bool runs_together(const std::string &line)
{
	const auto letters = [&](size_t from, size_t n) {
		for (size_t i = from; i < from + n; i++) {
			if (i >= line.size() || !std::isalpha(static_cast<unsigned char>(line[i]))) {
				return false;
			}
		}
		return true;
	};
	const auto digit = [&](size_t i) { return i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); };
	for (size_t i = 0; i < line.size(); i++) {
		const bool sign = line[i] == '-' || line[i] == '+';
		if ((i >= 3 && letters(i - 3, 3) && (digit(i) || (sign && digit(i + 1)))) || (digit(i) && letters(i + 1, 4)) ||
		    (line[i] == ',' && letters(i + 1, 1))) {
			return true;
		}
	}
	return false;
}

/// A key as the program writes them: a word with an underscore between letters and no blank.
bool looks_like_key(const std::string &line)
{
	if (line.find(' ') != std::string::npos || line.size() < 3) {
		return false;
	}
	for (size_t i = 1; i + 1 < line.size(); i++) {
		if (line[i] == '_' && std::isalpha(static_cast<unsigned char>(line[i - 1])) &&
		    std::isalpha(static_cast<unsigned char>(line[i + 1]))) {
			return true;
		}
	}
	return false;
}

class EveryWindow : public window_test_t, public testing::WithParamInterface<screen_case_t> {
protected:
	EveryWindow() : window_test_t({GetParam().width, GetParam().height}) {}

	void run()
	{
		const char *language = GetParam().language;
		const std::string table = std::string(language) + ".tab";
		run_isolated([&] {
			env_t::fontsize = 11;
			ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
			ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
			folder = VELU_PROGRAM_DIR "../windows/every_window_" + case_name({GetParam(), 0}) + "/";
			std::filesystem::remove_all(folder);
			std::filesystem::create_directories(folder + "user/save");
			const std::string user = folder + "user/";
			strcpy(env_t::program_dir, VELU_PROGRAM_DIR);
			env_t::user_dir = user.c_str();
			env_t::objfilename = "velpak64/";
			game_scene_t scene(language);
			for (const std::string &key : table_keys(VELU_PROGRAM_DIR "text/" + table)) {
				if (key != translator::translate(key.c_str())) {
					untranslated.insert(key);
				}
			}
			ASSERT_GT(untranslated.size(), 100u);
			// The file dialogs list the scenarios by their folders' names.
			for (const auto &entry : std::filesystem::directory_iterator(VELU_PROGRAM_DIR "velpak64/scenario")) {
				file_names.insert(entry.path().stem().string());
			}
			display_text_observer = remember_line;
			open_every_window(scene);
			display_text_observer = nullptr;
		});
	}

private:
	void open_every_window(game_scene_t &scene)
	{
		player_t *player = scene.player;
		karte_t *world = scene.world.get();
		// The dialog tools that open nothing in this world: the scenario's information without a scenario.
		const std::set<int> opens_nothing = {31};
		for (int n = 0; n < tool_t::DIALOG_TOOL_COUNT; n++) {
			check(std::string("dialog_") + std::to_string(n), opens_nothing.contains(n),
			    [&] { world->set_tool(tool_t::dialog_tool[n], player); });
		}
		// The keyboard help, which a key that no tool uses opens, names the keys of the menu configuration.
		check("keys", false, [] { help_frame_t::open_help_on("keys.txt"); });
		help_frame_t::open_help_on("keys.txt");
		drawn_lines().clear();
		fill_screen(0);
		display_all_win();
		EXPECT_TRUE(drawn_lines().contains("Q")) << "the key that quits is listed";
		EXPECT_GT(drawn_lines().size(), 20u) << "a line for every key";
		destroy_all_win(true);
		tool_t::update_toolbars();
		check_menu_bar("menu_bar");
		for (toolbar_t *bar : tool_t::toolbar_tool) {
			if (bar->get_id() != tool_t::TOOLBAR_TOOL && strcmp(bar->get_title(), "EDITTOOLS") != 0) {
				check("toolbar_" + std::string(bar->get_title()), false, [&] { world->set_tool(bar, player); });
			}
		}
		// The map editor's toolbar is the public service's: the player list switches to it.
		world->set_tool(tool_t::dialog_tool[6], player);
		auto *players = dynamic_cast<ki_kontroll_t *>(win_get_magic(9));
		ASSERT_NE(players, nullptr);
		button_t &to_public = players->get_switch_button(1);
		ASSERT_TRUE(to_public.is_visible()) << "the public service can be chosen";
		const scr_coord at = win_get_pos(players) + players->get_pos() + to_public.get_pos() + scr_coord(3, 3);
		route(click_event(EVC_PRESS, at));
		route(click_event(EVC_RELEASE, at));
		ASSERT_EQ(world->get_active_player(), world->get_public_player());
		player_t *public_service = world->get_public_player();
		toolbar_t *main_menu = tool_t::toolbar_tool[0];
		bool offered = false;
		for (tool_t *tool : main_menu->get_tools()) {
			auto *bar = dynamic_cast<toolbar_t *>(tool);
			offered |= bar && strcmp(bar->get_title(), "EDITTOOLS") == 0 && bar->get_icon(public_service) != IMG_EMPTY;
		}
		EXPECT_TRUE(offered) << "the menu bar shows the map editor's toolbar";
		check_menu_bar("menu_bar_public_service");
		for (toolbar_t *bar : tool_t::toolbar_tool) {
			if (strcmp(bar->get_title(), "EDITTOOLS") == 0) {
				check("toolbar_EDITTOOLS", false, [&] { world->set_tool(bar, public_service); });
			}
		}
		for (int n : {20, 21, 22, 23}) {
			check(
			    "editor_" + std::to_string(n), false, [&] { world->set_tool(tool_t::dialog_tool[n], public_service); });
		}
		world->switch_active_player(0, false);
		tool_t *query = tool_t::general_tool[0];
		const struct {
			const char *name;
			koord at;
		} inspected[] = {
		    {"depot", koord(3, 40)},
		    {"stop", koord(8, 40)},
		    {"road", koord(5, 40)},
		    {"factory", koord(30, 30)},
		};
		for (const auto &[name, at] : inspected) {
			check(std::string("inspect_") + name, false, [&] {
				world->set_tool(query, player);
				query->work(player, scene.surface(at.x, at.y)->get_pos());
			});
		}
		// The first bus stands on the depot's tile, so the depot opens its window as the inspection of the depot does.
		check("depot", false, [&] { scene.depot->show_info(); });
		// The depot's convoy chooser shows its convoys in their status colours.
		scene.depot->show_info();
		auto *depot_window = dynamic_cast<depot_frame_t *>(win_get_top());
		ASSERT_NE(depot_window, nullptr);
		ASSERT_EQ(depot_window->convoy_selector.count_elements(), 2) << "new convoy and the bus in the depot";
		auto *in_depot = dynamic_cast<convoy_scrollitem_t *>(depot_window->convoy_selector.get_element(1));
		ASSERT_NE(in_depot, nullptr);
		EXPECT_EQ(in_depot->get_convoy(), scene.convoys[1]);
		EXPECT_EQ(in_depot->get_color(), gui_theme_t::gui_color_text_highlight) << "in the depot";
		drawn_lines().clear();
		fill_screen(0);
		display_all_win();
		shoot("depot_convoys", depot_window);
		char cars[64];
		snprintf(cars, sizeof cars, translator::translate("%i car(s),"), 2);
		EXPECT_TRUE(drawn_lines().contains(std::string(cars) + " " + translator::translate("Station tiles:") + " 1"))
		    << "the length of the selected convoy";
		destroy_all_win(true);
		check("city", false, [&] { scene.cities[0]->open_info_window(); });
		check("convoy", false, [&] { scene.convoys[0]->open_info_window(); });
		// The convoy window's line button opens the line management at the convoy's line.
		scene.convoys[0]->open_info_window();
		auto *info = dynamic_cast<convoi_info_t *>(win_get_top());
		ASSERT_NE(info, nullptr);
		drawn_lines().clear();
		fill_screen(0);
		display_all_win();
		EXPECT_TRUE(drawn_lines().contains("Market line")) << "the line row names the line";
		button_t &line_button = info->get_line_button();
		ASSERT_TRUE(line_button.is_enabled()) << "the convoy serves a line";
		info->action_triggered(&line_button, value_t(sint64(0)));
		auto *lines = dynamic_cast<schedule_list_gui_t *>(win_get_magic(109 + player->get_player_nr()));
		ASSERT_NE(lines, nullptr) << "the line management opens";
		EXPECT_EQ(lines->get_line(), scene.line);
		drawn_lines().clear();
		fill_screen(0);
		display_all_win();
		EXPECT_TRUE(drawn_lines().contains(" -183.60$")) << "the line's profit stands a blank behind its label";
		destroy_all_win(true);
		check("station", false, [&] { scene.stops[0]->open_info_window(); });
		// The connections tab lists the line with a button that opens the line management at it.
		scene.stops[0]->open_info_window();
		auto *station = dynamic_cast<halt_info_t *>(win_get_top());
		ASSERT_NE(station, nullptr);
		station->get_tabs().set_active_tab_index(2);
		station->get_tabs().notify_listeners(value_t(sint64(2)));
		drawn_lines().clear();
		fill_screen(0);
		display_all_win();
		EXPECT_TRUE(drawn_lines().contains("Market line")) << "the stop's line is listed";
		gui_halt_detail_t::gui_line_button_t *to_line = nullptr;
		for (gui_component_t *c : station->get_details().get_components()) {
			to_line = to_line ? to_line : dynamic_cast<gui_halt_detail_t::gui_line_button_t *>(c);
		}
		ASSERT_NE(to_line, nullptr);
		to_line->action_triggered(to_line, value_t(sint64(0)));
		auto *managed = dynamic_cast<schedule_list_gui_t *>(win_get_magic(109 + player->get_player_nr()));
		ASSERT_NE(managed, nullptr) << "the line management opens";
		EXPECT_EQ(managed->get_line(), scene.line);
		destroy_all_win(true);
	}

	/// The menu bar, one row of icons, holds every tool of the main menu for the active player within the screen.
	void check_menu_bar(const std::string &name)
	{
		SCOPED_TRACE(name);
		destroy_all_win(true);
		auto *bar = dynamic_cast<tool_selector_t *>(tool_t::toolbar_tool[0]->get_tool_selector());
		ASSERT_NE(bar, nullptr);
		EXPECT_GT(bar->get_tool_count(), 10u);
		EXPECT_EQ(bar->get_end_shown(), bar->get_tool_count()) << "every tool has its cell";
		EXPECT_LE(scr_coord_val(bar->get_tool_count()) * env_t::iconsize.w, width())
		    << bar->get_tool_count() << " icons reach beyond the screen's right edge";
		EXPECT_LE(scr_coord_val(tool_t::toolbar_tool[0]->get_tools().get_count()) * env_t::iconsize.w, width())
		    << "with every toolbar and the last used tools shown";
		fill_screen(0);
		win_display_flush(0);
		EXPECT_TRUE(save_screen_picture(folder + name + ".bmp", width(), height())) << name;
	}

	/// Opens a window by the action given and checks it; `none` says the action opens nothing here.
	template <class F>
	void check(const std::string &name, bool none, F open)
	{
		SCOPED_TRACE(name);
		destroy_all_win(true);
		drawn_lines().clear();
		// The log at "-debug 3" keeps warnings and errors for real problems, which opening a window is not. Some
		// windows still lay out their tables once at the frame's first size while they are built; what counts is
		// the finished window, which find_squeezed() looks at. The language chooser tells of every language
		// whose font it found, as a warning.
		std::optional<log_capture_t> log(std::in_place, log_t::LEVEL_MESSAGE);
		const auto no_warnings = [&](const char *when) {
			std::istringstream lines(log->text());
			for (std::string line; std::getline(lines, line);) {
				const bool problem = line.starts_with("Warning") || line.starts_with("Error");
				const bool expected = line.find("gui_aligned_container_t::set_size") != std::string::npos ||
				    (line.find("sprachengui_t::sprachengui_t()") != std::string::npos &&
				        line.find("needs BDF fonts with most likely more than 256 characters!") != std::string::npos);
				EXPECT_FALSE(problem && !expected) << when << ": " << line;
			}
			log.emplace(log_t::LEVEL_MESSAGE);
		};
		open();
		gui_frame_t *frame = win_get_top();
		if (none) {
			EXPECT_EQ(frame, nullptr) << "opens a window";
			return;
		}
		ASSERT_NE(frame, nullptr) << "opens no window";
		fill_screen(0);
		display_all_win();
		no_warnings("opened");
		std::vector<std::string> squeezed;
		for (gui_component_t *child : frame->get_components()) {
			find_squeezed(child, "", squeezed);
		}
		EXPECT_THAT(squeezed, testing::IsEmpty()) << "controls with less room than their texts need";
		const scr_coord at = win_get_pos(frame);
		const scr_size shown = frame->get_windowsize();
		EXPECT_TRUE(at.x >= 0 && at.y >= env_t::iconsize.h && at.x + shown.w <= width() &&
		    at.y + shown.h <= height() - win_get_statusbar_height())
		    << "the window at " << at.x << "," << at.y << " of " << shown.w << "x" << shown.h
		    << " reaches beyond the screen between the menu bar and the status bar";
		std::vector<std::string> cut;
		find_cut(frame, shown - scr_size(0, frame->get_pos().y), "", cut);
		EXPECT_THAT(cut, testing::IsEmpty()) << "controls that reach beyond what holds them";
		shoot(name, frame);
		const scr_size size = frame->get_windowsize();
		EXPECT_GT(size.w, 0);
		EXPECT_GT(size.h, 0);
		// Every page of every tab panel, as a click on its header shows it.
		std::vector<gui_tab_panel_t *> panels;
		// The map editors' second tab lists the objects by their own names, on purpose.
		if (!dynamic_cast<extend_edit_gui_t *>(frame)) {
			find_tab_panels(frame, panels);
		}
		for (gui_tab_panel_t *panel : panels) {
			for (int i = 1; i < panel->get_count(); i++) {
				panel->set_active_tab_index(i);
				panel->notify_listeners(value_t(sint64(i)));
				fill_screen(0);
				display_all_win();
				if (i == 1 || panel->get_count() <= 4) {
					shoot(name + "_tab" + std::to_string(i), frame);
				}
			}
			panel->set_active_tab_index(0);
			panel->notify_listeners(value_t(sint64(0)));
		}
		for (const std::string &line : drawn_lines()) {
			EXPECT_FALSE(untranslated.contains(line)) << "\"" << line << "\" is drawn untranslated";
			EXPECT_FALSE(looks_like_key(line) && !file_names.contains(line)) << "\"" << line << "\" looks like a key";
			EXPECT_FALSE(runs_together(line)) << "\"" << line << "\" runs words together";
		}

		if (frame->get_resizemode() != gui_frame_t::no_resize) {
			// Larger by the corner, then as small as it goes, each drawn.
			for (const scr_coord by : {scr_coord(120, 90), scr_coord(-2000, -2000)}) {
				const scr_coord corner =
				    win_get_pos(frame) + scr_coord(frame->get_windowsize().w - 4, frame->get_windowsize().h - 4);
				route(click_event(EVC_PRESS, corner));
				route(make_event(EVC_DRAG, BUTTON_LEFT, corner, corner + by));
				route(make_event(EVC_RELEASE, BUTTON_LEFT, corner, corner + by));
				fill_screen(0);
				display_all_win();
			}
			EXPECT_LE(frame->get_windowsize().w, size.w + 120);
		}
		EXPECT_TRUE(destroy_win(frame));
		fill_screen(0);
		display_all_win();
	}

	/// The labels and combo boxes inside the component, as the window shows it now, that have less room than their
	/// texts need. A scroll pane's client may be larger than the pane; what the client holds must still fit it.
	/// Text fields and text areas scroll or wrap their texts, and a button's least size is the theme's, not its text's.
	static void find_squeezed(gui_component_t *component, const std::string &path, std::vector<std::string> &squeezed)
	{
		if (!component->is_visible()) {
			return;
		}
		const scr_size size = component->get_size(), min = component->get_min_size();
		const std::string here = path + "/" + typeid(*component).name();
		if (auto *pane = dynamic_cast<gui_scrollpane_t *>(component)) {
			if (pane->get_client_component()) {
				find_squeezed(pane->get_client_component(), here, squeezed);
			}
			return;
		}
		if (auto *panel = dynamic_cast<gui_tab_panel_t *>(component)) {
			if (panel->get_count() > 0) {
				find_squeezed(panel->get_active_tab(), here, squeezed);
			}
			return;
		}
		// An empty label draws nothing that could be cut.
		const auto *label = dynamic_cast<gui_label_t *>(component);
		const bool blank = label && (!label->get_text_pointer() || !*label->get_text_pointer());
		const bool fixed_text = (label && !blank) || dynamic_cast<gui_combobox_t *>(component);
		if (fixed_text && min.w < scr_size::inf.w && min.h < scr_size::inf.h && (size.w < min.w || size.h < min.h)) {
			const char *text = label ? label->get_text_pointer() : "";
			squeezed.push_back(here + " \"" + text + "\" " + std::to_string(size.w) + "x" + std::to_string(size.h) + " < " +
			    std::to_string(min.w) + "x" + std::to_string(min.h));
			return;
		}
		if (auto *button = dynamic_cast<button_t *>(component)) {
			// The room that the button's kind leaves its text, which it would shorten with an ellipsis.
			const char *text = button->get_shown_text();
			const int kind = button->get_type() & button_t::type_mask;
			scr_coord_val room = -1;
			if (kind == button_t::checkbox) {
				room = size.w - gui_theme_t::gui_hspace - gui_theme_t::gui_checkbox_size.w;
			}
			else if (kind == button_t::box) {
				room = size.w - gui_theme_t::gui_color_button_text_offset.w -
				    gui_theme_t::gui_color_button_text_offset_right.w;
			}
			else if (kind == button_t::round_box) {
				room = size.w - gui_theme_t::gui_button_text_offset.w - gui_theme_t::gui_button_text_offset_right.w;
			}
			const scr_coord_val need = text && *text ? display_calc_proportional_string_len_width(text, strlen(text)) : 0;
			if (room >= 0 && need > room) {
				squeezed.push_back(here + " \"" + text + "\" in " + std::to_string(room) + " < " + std::to_string(need));
			}
			return;
		}
		if (auto *combo = dynamic_cast<gui_combobox_t *>(component); combo && !combo->is_open()) {
			if (combo->count_elements() > 0 && combo->get_selection() < 0) {
				squeezed.push_back(here + " shows none of its " + std::to_string(combo->count_elements()) + " entries");
			}
			// The field between the arrows shows every entry whole, with the two pixels it keeps at each side.
			const scr_coord_val field = size.w - gui_theme_t::gui_arrow_left_size.w -
			    gui_theme_t::gui_arrow_right_size.w - gui_theme_t::gui_hspace;
			for (int i = 0; i < combo->count_elements(); i++) {
				const char *text = combo->get_element(i)->get_text();
				const scr_coord_val need = text && !combo->get_element(i)->is_editable()
				    ? display_calc_proportional_string_len_width(text, strlen(text)) + 4
				    : 0;
				if (field < need) {
					squeezed.push_back(here + " \"" + text + "\" in " + std::to_string(field) + " < " +
					    std::to_string(need));
					return;
				}
			}
		}
		if (auto *container = dynamic_cast<gui_container_t *>(component)) {
			for (gui_component_t *child : container->get_components()) {
				find_squeezed(child, here, squeezed);
			}
		}
	}

	/// The visible components inside the container, as the window shows it now, that reach beyond its room of the
	/// given size: they are drawn cut off or not at all. What a scroll pane holds may be larger than the pane.
	static void find_cut(gui_container_t *container, scr_size room, const std::string &path, std::vector<std::string> &cut)
	{
		for (gui_component_t *child : container->get_components()) {
			find_cut_in(child, room, path, cut);
		}
	}

	static void find_cut_in(gui_component_t *child, scr_size room, const std::string &path, std::vector<std::string> &cut)
	{
		if (!child->is_visible()) {
			return;
		}
		const scr_coord at = child->get_pos();
		const scr_size size = child->get_size();
		const std::string here = path + "/" + typeid(*child).name();
		if (size.w > 0 && size.h > 0 &&
		    (at.x < 0 || at.y < 0 || at.x + size.w > room.w || at.y + size.h > room.h)) {
			cut.push_back(here + " at " + std::to_string(at.x) + "," + std::to_string(at.y) + " of " +
			    std::to_string(size.w) + "x" + std::to_string(size.h) + " in " + std::to_string(room.w) + "x" +
			    std::to_string(room.h));
			return;
		}
		if (auto *panel = dynamic_cast<gui_tab_panel_t *>(child)) {
			if (panel->get_count() > 0) {
				find_cut_in(panel->get_active_tab(), size, here, cut);
			}
		}
		else if (auto *container = dynamic_cast<gui_container_t *>(child)) {
			find_cut(container, size, here, cut);
		}
	}

	static void find_tab_panels(gui_component_t *component, std::vector<gui_tab_panel_t *> &panels)
	{
		if (auto *panel = dynamic_cast<gui_tab_panel_t *>(component)) {
			panels.push_back(panel);
		}
		else if (auto *pane = dynamic_cast<gui_scrollpane_t *>(component)) {
			if (pane->get_client_component()) {
				find_tab_panels(pane->get_client_component(), panels);
			}
		}
		else if (auto *container = dynamic_cast<gui_container_t *>(component)) {
			for (gui_component_t *child : container->get_components()) {
				find_tab_panels(child, panels);
			}
		}
	}

	/// Keeps the screen as NAME.bmp in the test's folder; the window shows the theme's background #A8B0BE.
	void shoot(const std::string &name, gui_frame_t *frame)
	{
		EXPECT_TRUE(save_screen_picture(folder + name + ".bmp", width(), height())) << name;
		const scr_coord at = win_get_pos(frame);
		const scr_size size = frame->get_windowsize();
		int themed = 0, all = 0;
		for (scr_coord_val y = at.y + gui_theme_t::gui_titlebar_height; y < at.y + size.h && y < height(); y++) {
			for (scr_coord_val x = std::max<scr_coord_val>(at.x, 0); x < at.x + size.w && x < width(); x++) {
				const PIXVAL p = pixel(x, y);
				themed += std::abs((p >> 11) - 168 / 8) <= 1 && std::abs((p >> 6 & 31) - 176 / 8) <= 1 &&
				    std::abs((p & 31) - 190 / 8) <= 1;
				all++;
			}
		}
		EXPECT_GT(themed, 0) << "the window is drawn in the theme";
		if (frame->has_title() && frame->get_titlecolor() == env_t::default_window_title_color && at.y >= 0) {
			// The title bar's top row, in the colour that the game derives from the preferences when it opens the
			// display; it was black when the tests opened the display by hand.
			int titled = 0;
			for (scr_coord_val x = std::max<scr_coord_val>(at.x, 0); x < at.x + size.w / 2 && x < width(); x++) {
				titled += pixel(x, at.y + 1) == PIXVAL(env_t::default_window_title_color);
			}
			EXPECT_GT(titled, size.w / 4) << "the title bar is drawn in the title colour";
			EXPECT_NE(env_t::default_window_title_color, 0) << "the title colour is not the black of the screen";
		}
	}

	static scr_coord_val width() { return GetParam().width; }
	static scr_coord_val height() { return GetParam().height; }

	std::string folder;
	std::set<std::string> untranslated, file_names;
};

TEST_P(EveryWindow, OpensDrawsResizesAndCloses)
{
	run();
}

// The default window of the game, the screen the windows were laid out on, and a large screen.
INSTANTIATE_TEST_SUITE_P(Screens, EveryWindow,
    testing::Values(screen_case_t{"en", 704, 560}, screen_case_t{"de", 704, 560}, screen_case_t{"en", 1024, 768},
        screen_case_t{"de", 1024, 768}, screen_case_t{"en", 1920, 1080}, screen_case_t{"de", 1920, 1080}),
    case_name);

} // namespace
