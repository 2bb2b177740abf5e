// Windows at the size they open with, in English at the default font: their texts are whole and their pictures
// keep clear of the texts. Each is opened as the player opens it and left as a screenshot under
// windows/window_fit/ in the build folder.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "display/font.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_scrollpane.h"
#include "gui/components/gui_tab_panel.h"
#include "gui/convoi_info_t.h"
#include "gui/game_scene.h"
#include "gui/gui_test_parts.h"
#include "gui/gui_window_fixture.h"
#include "gui/message_frame_t.h"
#include "gui/message_stats_t.h"
#include "gui/minimap.h"
#include "gui/schedule_gui.h"
#include "gui/vehiclelist_frame.h"
#include "support/screen_picture.h"
#include "support/test_fonts.h"
#include "velmesg.h"

namespace {

constexpr scr_coord_val WIDTH = 1024, HEIGHT = 768;

/// The width that a scroll pane shows of its client, less its vertical bar when that is shown.
scr_coord_val view_width(gui_scrollpane_t &pane)
{
	return pane.get_size().w - (pane.get_vertical_bar().is_visible() ? gui_theme_t::gui_scrollbar_size.w : 0);
}

scr_coord_val text_width(const char *text)
{
	return display_calc_proportional_string_len_width(text, strlen(text));
}

/// Adds the position of the component inside the container, through the containers between them.
bool add_offset(gui_container_t *container, const gui_component_t *wanted, scr_coord &at)
{
	for (gui_component_t *child : container->get_components()) {
		auto *inner = dynamic_cast<gui_container_t *>(child);
		if (child == wanted || (inner && add_offset(inner, wanted, at))) {
			at += child->get_pos();
			return true;
		}
	}
	return false;
}

class WindowFit : public window_test_t {
protected:
	WindowFit() : window_test_t({WIDTH, HEIGHT}) {}

	template <class F>
	void run(F body)
	{
		run_isolated([&] {
			env_t::fontsize = 11;
			ASSERT_NE(display_load_font(TRUETYPE_FONT), 0);
			ASSERT_TRUE(gui_theme_t::themes_init(VELU_PROGRAM_DIR "themes/themes.tab", false));
			std::filesystem::create_directories(folder);
			game_scene_t scene("en");
			body(scene);
		});
	}

	/// Draws the screen and keeps it as NAME.bmp in the test's folder.
	void shoot(const std::string &name)
	{
		fill_screen(0);
		display_all_win();
		EXPECT_TRUE(save_screen_picture(folder + name + ".bmp", WIDTH, HEIGHT)) << name;
	}

	/// How many pixels of the colour the rectangle shows.
	static int count_color(scr_rect r, PIXVAL color)
	{
		int n = 0;
		for (scr_coord_val y = std::max<scr_coord_val>(r.y, 0); y < r.y + r.h && y < HEIGHT; y++) {
			for (scr_coord_val x = std::max<scr_coord_val>(r.x, 0); x < r.x + r.w && x < WIDTH; x++) {
				n += pixel(x, y) == color;
			}
		}
		return n;
	}

	/// A press and release on the middle of a component of the window, as the player clicks it.
	static void click(gui_frame_t *frame, const gui_component_t *component)
	{
		scr_coord at =
		    win_get_pos(frame) + frame->get_pos() + scr_coord(component->get_size().w / 2, component->get_size().h / 2);
		ASSERT_TRUE(add_offset(frame, component, at));
		route(click_event(EVC_PRESS, at));
		route(click_event(EVC_RELEASE, at));
	}

	/// The player drags the window's lower right corner by the delta.
	static void drag_corner(gui_frame_t *frame, scr_coord delta)
	{
		const scr_size size = frame->get_windowsize();
		const scr_coord corner = win_get_pos(frame) + scr_coord(size.w - 4, size.h - 4);
		route(click_event(EVC_PRESS, corner));
		route(make_event(EVC_DRAG, BUTTON_LEFT, corner, corner + delta));
		route(make_event(EVC_RELEASE, BUTTON_LEFT, corner, corner + delta));
	}

	/// Gives the first bus six stops with long names; its line serves the first two.
	static void give_long_named_stops(game_scene_t &scene)
	{
		const char *names[] = {"Bad Oldstadt Hauptbahnhof Nord, Busbahnhof Steig 4",
		    "Neu Kleinstadt Marktplatz am Rathaus und Kirche", "Harbour Gate West Terminal by the Lighthouse",
		    "Old Mill Lane Crossing", "Upper Stonebridge Exhibition Grounds East", "Fishermen's Wharf"};
		std::vector<halthandle_t> stops = scene.stops;
		for (sint16 x : {5, 10, 6, 11}) {
			const halthandle_t halt = haltestelle_t::create(scene.player, haltestelle_t::busstop);
			halt->add_grund(scene.surface(x, 40));
			stops.push_back(halt);
		}
		for (size_t i = 0; i < stops.size(); i++) {
			stops[i]->set_name(names[i]);
		}
		const convoihandle_t bus = scene.convoys[0];
		EXPECT_EQ(bus->get_schedule()->get_count(), 2);
		for (size_t i = 2; i < stops.size(); i++) {
			bus->get_schedule()->append(scene.world->lookup(stops[i]->get_basis_pos3d()));
		}
		EXPECT_EQ(bus->get_schedule()->get_count(), 6);
	}

	/// Opens the first bus's schedule editor by the convoy window's schedule button.
	static schedule_gui_t *open_schedule_editor(game_scene_t &scene)
	{
		const convoihandle_t bus = scene.convoys[0];
		minimap_t::get_instance()->set_selected_cnv(convoihandle_t());
		bus->open_info_window();
		auto *info = dynamic_cast<convoi_info_t *>(win_get_top());
		if (!info) {
			ADD_FAILURE() << "the convoy window opens";
			return nullptr;
		}
		fill_screen(0);
		display_all_win();
		button_t &schedule_button = info->get_schedule_button();
		EXPECT_TRUE(schedule_button.is_enabled());
		click(info, &schedule_button);
		return dynamic_cast<schedule_gui_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(bus->get_schedule())));
	}

	const std::string folder = VELU_PROGRAM_DIR "../windows/window_fit/";
};

TEST_F(WindowFit, MailboxShowsLongMessagesWhole)
{
	run([this](game_scene_t &scene) {
		message_t &news = *scene.world->get_message();
		news.set_message_flags(0, 0, 0, 0);
		env_t::show_month = 1;
		const PIXVAL orange = color_idx_to_rgb(8 * 17 + 5);
		const char *texts[] = {
		    "Bus 1 has been waiting at Bad Oldstadt Hauptbahnhof for three months\nand finds no route to the "
		    "next stop.",
		    "A new vehicle is now available: Steam locomotive (steam), 600 kW, top speed 90 km/h",
		    "Market",
		};
		for (const char *text : texts) {
			news.add_message(text, koord(10, 10), message_t::full, orange);
		}
		// As the main menu's messages entry opens it.
		scene.world->set_tool(tool_t::dialog_tool[4], scene.player);
		auto *mailbox = dynamic_cast<message_frame_t *>(win_get_magic(193));
		ASSERT_NE(mailbox, nullptr);
		shoot("mailbox");
		// A line needs the position button's column or the date and its gap, then the text without line breaks.
		for (const char *text : texts) {
			std::string line = text;
			std::replace(line.begin(), line.end(), '\n', ' ');
			char date[32];
			message_stats_t::date_text(date, news.get_list().at(0)->time);
			const scr_coord_val need = text_width(date) + 22 + text_width(line.c_str());
			EXPECT_LE(need, view_width(mailbox->get_scroll())) << "clipped at the right: " << text;
		}
		EXPECT_FALSE(mailbox->get_scroll().get_horizontal_bar().is_visible()) << "nothing to scroll to";
		EXPECT_LE(mailbox->get_windowsize().w, WIDTH) << "no wider than the screen";
		const scr_coord at = win_get_pos(mailbox);
		EXPECT_GT(count_color(scr_rect(at, mailbox->get_windowsize()), orange), 300) << "the messages are shown";

		// A message that the screen cannot hold on one line still opens the window no wider than the screen.
		destroy_all_win(true);
		news.add_message(std::string(250, 'W').c_str(), koord::invalid, message_t::full, orange);
		scene.world->set_tool(tool_t::dialog_tool[4], scene.player);
		mailbox = dynamic_cast<message_frame_t *>(win_get_magic(193));
		ASSERT_NE(mailbox, nullptr);
		EXPECT_LE(mailbox->get_windowsize().w, WIDTH);
		EXPECT_TRUE(mailbox->get_scroll().get_horizontal_bar().is_visible()) << "the rest is scrolled to";
	});
}

TEST_F(WindowFit, MailboxBreaksMessagesThatComeLaterToItsWidth)
{
	run([this](game_scene_t &scene) {
		message_t &news = *scene.world->get_message();
		news.set_message_flags(0, 0, 0, 0);
		env_t::show_month = 1;
		const PIXVAL orange = color_idx_to_rgb(8 * 17 + 5), red = color_idx_to_rgb(131);
		news.add_message("Market", koord(10, 10), message_t::full, orange);
		scene.world->set_tool(tool_t::dialog_tool[4], scene.player);
		auto *mailbox = dynamic_cast<message_frame_t *>(win_get_magic(193));
		ASSERT_NE(mailbox, nullptr);
		const scr_size opened = mailbox->get_windowsize();
		shoot("mailbox_first");

		// While the window is open: enough news for the vertical bar, then one far wider than the window.
		for (int i = 0; i < 30; i++) {
			news.add_message(("Short news " + std::to_string(i)).c_str(), koord::invalid, message_t::full, orange);
		}
		const std::string wide = "Bus 12 has been waiting at Bad Oldstadt Hauptbahnhof Nord for three months\nand "
		                         "finds no route to the next stop, Neu Kleinstadt Marktplatz am Rathaus und Kirche; "
		                         "check its schedule and the roads between.";
		news.add_message(wide.c_str(), koord(12, 12), message_t::full, red);
		std::string wide_line = wide;
		std::replace(wide_line.begin(), wide_line.end(), '\n', ' ');
		ASSERT_GT(text_width(wide_line.c_str()), opened.w) << "the message needs breaking";

		const struct {
			const char *name;
			scr_coord drag;
		} cases[] = {{"mailbox_later", {0, 0}}, {"mailbox_narrowed", {-90, 0}}, {"mailbox_widened", {250, 0}}};
		for (const auto &[name, drag] : cases) {
			SCOPED_TRACE(name);
			const scr_size before = mailbox->get_windowsize();
			drag_corner(mailbox, drag);
			ASSERT_EQ(mailbox->get_windowsize().w, std::max(before.w + drag.x, mailbox->get_min_windowsize().w));
			shoot(name);
			gui_scrollpane_t &pane = mailbox->get_scroll();
			EXPECT_FALSE(pane.get_horizontal_bar().is_visible()) << "nothing to scroll to sideways";
			EXPECT_TRUE(pane.get_vertical_bar().is_visible()) << "the news below the view are scrolled to";

			// Every line within the view, and the wide message whole over the lines it takes.
			message_stats_t &list = mailbox->get_list();
			ASSERT_EQ(list.get_shown().get_count(), 32u);
			for (uint32 line = 0; line < list.get_line_count(); line++) {
				const std::string text = list.get_line_text(line);
				EXPECT_LE(list.get_line_x(line) + text_width(text.c_str()), view_width(pane)) << "clipped: " << text;
			}
			std::string joined;
			uint32 wide_lines = 0;
			for (; wide_lines < list.get_line_count() && list.get_line_text(wide_lines).rfind("Short", 0) != 0;
			     wide_lines++) {
				joined += (joined.empty() ? "" : " ") + list.get_line_text(wide_lines);
			}
			EXPECT_EQ(joined, wide_line);
			EXPECT_GE(wide_lines, 2u);
			EXPECT_EQ(list.get_line_count(), wide_lines + 31) << "the short ones take a line each";
			const scr_coord at = win_get_pos(mailbox);
			EXPECT_GT(count_color(scr_rect(at, mailbox->get_windowsize()), red), 300) << "the wide one is shown";
		}
	});
}

TEST_F(WindowFit, VehicleListKeepsPicturesClearOfTheirTexts)
{
	run([this](game_scene_t &scene) {
		// As the list toolbar's vehicle list entry opens it.
		scene.world->set_tool(tool_t::dialog_tool[33], scene.player);
		auto *list = dynamic_cast<vehiclelist_frame_t *>(win_get_magic(262646));
		ASSERT_NE(list, nullptr);
		// Tall enough for the screenshot to show most of the pak set's vehicles.
		list->set_windowsize(scr_size(list->get_windowsize().w, HEIGHT - win_get_pos(list).y));
		shoot("vehiclelist");
		EXPECT_GT(count_color(scr_rect(win_get_pos(list), list->get_windowsize()), gui_theme_t::gui_color_text), 1000)
		    << "the texts";
		ASSERT_GT(list->scrolly.get_count(), 4);
		for (int i = 0; i < list->scrolly.get_count(); i++) {
			auto *row = dynamic_cast<vehiclelist_stats_t *>(list->scrolly.get_element(i));
			ASSERT_NE(row, nullptr);
			const vehicle_desc_t *desc = row->get_desc();
			// The picture as the pak set draws it, by its offsets, and the theme's gap before the texts.
			scr_coord_val ox = 0, oy = 0, w = 0, h = 0;
			display_get_base_image_offset(desc->get_image_id(0, desc->get_freight_type()), &ox, &oy, &w, &h);
			EXPECT_LE(ox + w + gui_theme_t::gui_hspace, vehiclelist_stats_t::img_width)
			    << desc->get_name() << ": the picture reaches into its texts";
			EXPECT_LE(oy + h, row->get_size().h) << desc->get_name() << ": the picture reaches into the next row";
		}
	});
}

TEST_F(WindowFit, ScheduleEditorOpensWithItsStopsWholeAndMarksTheConvoyOnTheMinimap)
{
	run([this](game_scene_t &scene) {
		const convoihandle_t bus = scene.convoys[0];
		give_long_named_stops(scene);
		schedule_gui_t *editor = open_schedule_editor(scene);
		ASSERT_NE(editor, nullptr) << "the schedule editor opens";
		EXPECT_EQ(minimap_t::get_instance()->get_selected_cnv(), bus) << "the minimap marks the convoy";
		EXPECT_EQ(minimap_t::get_instance()->get_stops().size(), 6u) << "and draws its schedule alone";
		shoot("schedule");

		// Every stop's row at the first size, whole: its name in the width and its row in the height of the list.
		gui_scrollpane_t &pane = editor->get_scroll();
		std::vector<gui_schedule_entry_t *> rows;
		for (gui_component_t *c : editor->stats.get_components()) {
			if (auto *row = dynamic_cast<gui_schedule_entry_t *>(c)) {
				rows.push_back(row);
			}
		}
		ASSERT_EQ(rows.size(), 6u);
		for (gui_schedule_entry_t *row : rows) {
			for (gui_component_t *c : row->get_components()) {
				if (auto *label = dynamic_cast<gui_label_t *>(c)) {
					const scr_coord_val right =
					    row->get_pos().x + label->get_pos().x + text_width(label->get_text_pointer());
					EXPECT_LE(right, view_width(pane)) << "clipped: " << label->get_text_pointer();
				}
			}
			EXPECT_LE(row->get_pos().y + row->get_size().h, pane.get_size().h) << "a row below the list's end";
		}
		EXPECT_FALSE(pane.get_vertical_bar().is_visible()) << "every stop is in sight";
		EXPECT_FALSE(pane.get_horizontal_bar().is_visible()) << "every name is in sight";
		EXPECT_LE(editor->get_windowsize().w, WIDTH);
		scr_coord list_at = win_get_pos(editor) + editor->get_pos();
		ASSERT_TRUE(add_offset(editor, &pane, list_at));
		EXPECT_GT(count_color(scr_rect(list_at, pane.get_size()), gui_theme_t::gui_color_text), 300) << "the names";

		// Closing the editor lets go of the convoy on the minimap.
		EXPECT_TRUE(destroy_win(editor));
		EXPECT_FALSE(minimap_t::get_instance()->get_selected_cnv().is_bound());
	});
}

TEST_F(WindowFit, ScheduleEditorKeepsThePlayersSizeAroundItsMoreSettings)
{
	run([this](game_scene_t &scene) {
		const struct {
			const char *name;
			scr_coord drag;
			/// Moved this far above the screen's bottom edge first; 0 leaves it where it opened.
			scr_coord_val above_bottom;
		} cases[] = {{"as_opened", {0, 0}, 0}, {"enlarged", {120, 90}, 0}, {"at_the_bottom", {0, 0}, 40}};
		give_long_named_stops(scene);
		// One window through the cases, as the player opens it once.
		schedule_gui_t *editor = open_schedule_editor(scene);
		ASSERT_NE(editor, nullptr) << "the schedule editor opens";
		for (const auto &[name, drag, above_bottom] : cases) {
			SCOPED_TRACE(name);
			if (above_bottom) {
				const scr_coord at = win_get_pos(editor);
				win_set_pos(editor, at.x, HEIGHT - above_bottom - editor->get_windowsize().h);
			}
			drag_corner(editor, drag);
			fill_screen(0);
			display_all_win();
			const scr_size before = editor->get_windowsize();
			ASSERT_GT(before.h, editor->get_min_windowsize().h) << "the stop list got more than its least room";
			const scr_coord_val list_h = editor->get_scroll().get_size().h;
			ASSERT_FALSE(editor->bt_temporary.is_visible());

			// Opened: the settings below the arrow, the stop list as high as before while the screen has room.
			click(editor, &editor->bt_extend);
			ASSERT_TRUE(editor->bt_temporary.is_visible()) << "the arrow shows the settings";
			shoot(std::string("schedule_more_") + name);
			const scr_size shown = editor->get_windowsize();
			EXPECT_EQ(shown.w, std::max(before.w, editor->get_min_windowsize().w));
			EXPECT_GE(shown.h, editor->get_min_windowsize().h);
			EXPECT_LE(win_get_pos(editor).y + shown.h, std::max(HEIGHT, win_get_pos(editor).y + before.h))
			    << "no lower than the screen";
			if (!above_bottom) {
				EXPECT_EQ(editor->get_scroll().get_size().h, list_h) << "the stop list keeps its rows";
			}
			scr_coord list_at = win_get_pos(editor) + editor->get_pos();
			ASSERT_TRUE(add_offset(editor, &editor->bt_same_spacing, list_at));
			EXPECT_LE(list_at.y + editor->bt_same_spacing.get_size().h, win_get_pos(editor).y + shown.h)
			    << "the last setting inside the window";

			// Closed: back to the size the player had.
			click(editor, &editor->bt_extend);
			ASSERT_FALSE(editor->bt_temporary.is_visible()) << "the arrow hides the settings";
			EXPECT_EQ(editor->get_windowsize(), before);
			EXPECT_EQ(editor->get_scroll().get_size().h, list_h);
			shoot(std::string("schedule_less_") + name);
		}
	});
}

} // namespace
