// The line management window and the line schedule editor on a world with buses, stops and lines.
#include <gmock/gmock.h>

#include <cstring>
#include <memory>

#include "dataobj/loadsave.h"
#include "gui/line_item.h"
#include "gui/line_management_gui.h"
#include "gui/list_windows_scene.h"
#include "gui/schedule_list.h"
#include "utils/cbuffer_t.h"
#include "veltool.h"
#include "velversion.h"

using namespace testing;

namespace {

std::vector<std::string> listed(schedule_list_gui_t *win)
{
	std::vector<std::string> out;
	for (int i = 0; i < win->scl.get_count(); i++) {
		out.emplace_back(win->scl.get_element(i)->get_text());
	}
	return out;
}

schedule_list_gui_t *open_window(player_t *player)
{
	tool_t::dialog_tool[3]->init(player);
	return dynamic_cast<schedule_list_gui_t *>(win_get_magic(109 + player->get_player_nr()));
}

int tab_of(int type)
{
	for (int i = 0; i < schedule_list_gui_t::max_idx; i++) {
		if (schedule_list_gui_t::tabs_to_lineindex[i] == type) {
			return i;
		}
	}
	return -1;
}

void choose_tab(schedule_list_gui_t *win, int tab)
{
	win->tabs.set_active_tab_index(tab);
	win->action_triggered(&win->tabs, value_t(sint64(tab)));
}

} // namespace

TEST_F(ListWindow, LineManagementSendsEveryChangeAsALineCommand)
{
	run_isolated([this] {
		use_game_theme();
		list_scene_t scene;
		schedule_list_gui_t::selected_tab[0] = 0;
		schedule_list_gui_t *win = open_window(scene.player);
		ASSERT_NE(win, nullptr);
		// The default pak set has roads and rails, trams and ships: "All" comes first, the others in table order.
		EXPECT_EQ(schedule_list_gui_t::tabs_to_lineindex[0], 0);
		const int truck = tab_of(velline_t::truckline);
		ASSERT_GT(truck, 0);
		EXPECT_LT(tab_of(velline_t::trainline), truck);
		EXPECT_FALSE(win->bt_new_line.is_enabled()) << "no new line on All";
		EXPECT_FALSE(win->get_line().is_bound());
		EXPECT_FALSE(win->inp_name.is_visible());

		// "New Line" on the truck tab creates a road line with an empty schedule and selects it.
		choose_tab(win, truck);
		ASSERT_TRUE(win->bt_new_line.is_enabled());
		draw_all();
		{
			// Clicked as a player clicks it.
			const scr_coord at = win_get_pos(win) + win->get_pos() + win->bt_new_line.get_pos() +
			    scr_coord(win->bt_new_line.get_size().w / 2, win->bt_new_line.get_size().h / 2);
			set_mouse(at.x, at.y);
			route(click_event(EVC_PRESS, at));
			route(click_event(EVC_RELEASE, at));
		}
		const auto &lines = scene.player->get_line_management().get_line_list();
		ASSERT_EQ(lines.get_count(), 1u);
		const linehandle_t line = lines[0];
		// The new line's own schedule editor opens beside the list.
		auto *editor = dynamic_cast<line_management_gui_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(line.get_rep())));
		ASSERT_NE(editor, nullptr) << "the new line gets its schedule editor";
		EXPECT_EQ(win_get_top(), editor);
		screenshot(editor, "new_line_editor");
		destroy_win(editor);
		draw_all();
		EXPECT_EQ(line->get_linetype(), velline_t::truckline);
		EXPECT_EQ(win->get_line(), line);
		EXPECT_TRUE(win->inp_name.is_visible());
		EXPECT_TRUE(win->bt_delete_line.is_enabled()) << "no convoys";
		EXPECT_FALSE(win->bt_withdraw_line.is_enabled());
		EXPECT_THAT(listed(win), ElementsAre(line->get_name()));

		// A rename in the name field goes to the rename tool; a locked company's commands are refused.
		std::strcpy(win->inp_name.get_text(), "9 Coast");
		win->action_triggered(&win->inp_name, value_t(sint64(0)));
		EXPECT_STREQ(line->get_name(), "9 Coast");

		// A line with a convoy and two stops.
		schedule_t *s = line->get_schedule()->copy();
		for (const halthandle_t &h : scene.stops) {
			s->append(scene.surface(h->get_basis_pos().x, h->get_basis_pos().y), 0, 0);
		}
		line->set_schedule(s);
		const convoihandle_t cnv = scene.add_convoy("Bus 1");
		cnv->set_line(line);
		cnv->set_state(convoi_t::DRIVING);
		draw_all();
		EXPECT_EQ(win->scrolly_convois.get_count(), 1) << "the convoy count changed";
		EXPECT_EQ(win->scrolly_haltestellen.get_count(), 2);
		EXPECT_TRUE(win->bt_withdraw_line.is_enabled());
		EXPECT_FALSE(win->bt_delete_line.is_enabled());
		EXPECT_EQ(win->get_capacity(), vehicle_builder_t::get_info("city_bus")->get_capacity());
		EXPECT_EQ(win->get_load(), 0);

		// Withdrawing twice sends the flag 1, then 0.
		win->action_triggered(&win->bt_withdraw_line, value_t(sint64(0)));
		EXPECT_TRUE(line->get_withdraw());
		EXPECT_TRUE(cnv->get_withdraw());
		win->action_triggered(&win->bt_withdraw_line, value_t(sint64(0)));
		EXPECT_FALSE(line->get_withdraw());

		// A chart button shows its curve only while pressed.
		win->action_triggered(&win->filter_buttons[4], value_t(sint64(0)));
		EXPECT_TRUE(win->filter_buttons[4].pressed);
		EXPECT_TRUE(win->chart.is_curve_shown(4));
		EXPECT_GE(screenshot(win, "schedule_list"), 1000);
		const scr_coord chart_at =
		    win_get_pos(win) + scr_coord(0, gui_theme_t::gui_titlebar_height) + win->chart.get_pos();
		EXPECT_TRUE(shows_color(scr_rect(chart_at, win->chart.get_size()), color_idx_to_rgb(6))) << "the profit curve";
		const scr_coord stops_at =
		    win_get_pos(win) + scr_coord(0, gui_theme_t::gui_titlebar_height) + win->scrolly_haltestellen.get_pos();
		EXPECT_TRUE(shows_color(scr_rect(stops_at, scr_size(200, 30)), scene.stops[0]->get_status_color()))
		    << "the stops in their status colour";
		// The name field shows the line's name in the edit colours, the list its entry.
		EXPECT_THAT(listed(win), ElementsAre("9 Coast"));

		// Delete is refused while the line has convoys; without them the line goes and the window lets go.
		win->action_triggered(&win->bt_delete_line, value_t(sint64(0)));
		EXPECT_EQ(lines.get_count(), 1u);
		cnv->unset_line();
		draw_all();
		EXPECT_TRUE(win->bt_delete_line.is_enabled());
		win->action_triggered(&win->bt_delete_line, value_t(sint64(0)));
		EXPECT_EQ(lines.get_count(), 0u);
		draw_all();
		EXPECT_FALSE(win->get_line().is_bound());
		EXPECT_FALSE(win->inp_name.is_visible());
		EXPECT_THAT(listed(win), IsEmpty());
	});
}

TEST_F(ListWindow, LineManagementFiltersTabsAndRemembersTheSelection)
{
	run_isolated([] {
		list_scene_t scene;
		schedule_list_gui_t::selected_tab[0] = 0;
		const linehandle_t l12 = scene.add_line("Line 12");
		const linehandle_t express = scene.add_line("(2) Express");
		const linehandle_t two = scene.add_line("line two");
		const linehandle_t rail = scene.add_line("Rail 1", velline_t::trainline);
		schedule_list_gui_t *win = open_window(scene.player);
		ASSERT_NE(win, nullptr);
		EXPECT_THAT(listed(win), ElementsAre("Line 12", "Rail 1", "line two", "(2) Express"));

		const struct {
			const char *filter;
			std::vector<std::string> names;
		} cases[] = {
		    {"2", {"Line 12", "(2) Express"}},
		    {"Express", {"(2) Express"}},
		    {"express", {}},
		    {"", {"Line 12", "Rail 1", "line two", "(2) Express"}},
		};
		for (const auto &[filter, names] : cases) {
			std::strcpy(win->inp_filter.get_text(), filter);
			draw_all();
			EXPECT_THAT(listed(win), ElementsAreArray(names)) << filter;
		}

		// A line chosen in "All" stays chosen in its own tab; another type's tab shows its own line, or none.
		int index = -1;
		for (int i = 0; i < win->scl.get_count(); i++) {
			if (std::strcmp(win->scl.get_element(i)->get_text(), "(2) Express") == 0) {
				index = i;
			}
		}
		win->action_triggered(&win->scl, value_t(sint64(index)));
		EXPECT_EQ(win->get_line(), express);
		choose_tab(win, tab_of(velline_t::truckline));
		EXPECT_EQ(win->get_line(), express);
		EXPECT_THAT(listed(win), ElementsAre("Line 12", "line two", "(2) Express"));
		choose_tab(win, tab_of(velline_t::trainline));
		EXPECT_FALSE(win->get_line().is_bound());
		EXPECT_THAT(listed(win), ElementsAre("Rail 1"));

		// A filter that hides the current line keeps it current.
		choose_tab(win, 0);
		win->show_lineinfo(express);
		std::strcpy(win->inp_filter.get_text(), "Rail");
		draw_all();
		EXPECT_EQ(win->get_line(), express);
		EXPECT_EQ(win->scl.get_selection(), -1);

		// The next window of the player opens on the same tab with the same line.
		choose_tab(win, tab_of(velline_t::truckline));
		destroy_win(win);
		win = open_window(scene.player);
		ASSERT_NE(win, nullptr);
		EXPECT_EQ(win->tabs.get_active_tab_index(), tab_of(velline_t::truckline));
		EXPECT_EQ(win->get_line(), express);
		(void)l12;
		(void)two;
		(void)rail;
	});
}

TEST_F(ListWindow, ALineRenamedElsewhereShowsInTheOpenList)
{
	run_isolated([] {
		list_scene_t scene;
		schedule_list_gui_t::selected_tab[0] = 0;
		const linehandle_t coast = scene.add_line("Coast");
		scene.add_line("Hill");
		schedule_list_gui_t *win = open_window(scene.player);
		ASSERT_NE(win, nullptr);
		win->show_lineinfo(coast);
		EXPECT_THAT(listed(win), ElementsAre("Coast", "Hill"));

		// A rename from the line's own window or another machine comes as the rename command.
		cbuffer_t param;
		param.printf("l%u,Valley", unsigned(coast.get_id()));
		std::unique_ptr<tool_t> rename(create_tool(tool_t::SIMPLE_TOOL | 31));
		ASSERT_NE(rename, nullptr);
		rename->default_param = param.get_str();
		scene.world->set_tool(rename.get(), scene.player);
		ASSERT_STREQ(coast->get_name(), "Valley");
		EXPECT_STREQ(win->inp_name.get_text(), "Valley");
		EXPECT_THAT(listed(win), ElementsAre("Hill", "Valley"));

		// The name field renames again from the name it now shows.
		std::strcpy(win->inp_name.get_text(), "Bay");
		win->action_triggered(&win->inp_name, value_t(sint64(0)));
		EXPECT_STREQ(coast->get_name(), "Bay");
	});
}

TEST_F(ListWindow, LineScheduleEditorCommitsOnCloseAndClosesWithItsLine)
{
	run_isolated([] {
		list_scene_t scene;
		const linehandle_t line = scene.add_line("Coast");
		schedule_list_gui_t *win = open_window(scene.player);
		ASSERT_NE(win, nullptr);
		win->show_lineinfo(line);
		win->action_triggered(&win->bt_edit_line, value_t(sint64(0)));
		const ptrdiff_t magic = reinterpret_cast<ptrdiff_t>(line.get_rep());
		auto *editor = dynamic_cast<line_management_gui_t *>(win_get_magic(magic));
		ASSERT_NE(editor, nullptr);
		// The working copy gets the stops; the line's own schedule waits for the close.
		for (const halthandle_t &h : scene.stops) {
			editor->get_schedule()->append(scene.surface(h->get_basis_pos().x, h->get_basis_pos().y), 0, 0);
		}
		EXPECT_TRUE(line->get_schedule()->empty());
		destroy_win(editor);
		ASSERT_EQ(line->get_schedule()->get_count(), 2);
		EXPECT_EQ(line->get_schedule()->get_entry(1).pos, scene.stops[1]->get_basis_pos3d());

		// The editor of a deleted line closes at its next event without sending anything.
		win->action_triggered(&win->bt_edit_line, value_t(sint64(0)));
		editor = dynamic_cast<line_management_gui_t *>(win_get_magic(magic));
		ASSERT_NE(editor, nullptr);
		win->action_triggered(&win->bt_delete_line, value_t(sint64(0)));
		EXPECT_EQ(win_get_magic(magic), nullptr) << "the delete command closes the editor";
		draw_all();
		EXPECT_FALSE(win->get_line().is_bound());

		// A line that goes without the command: its editor closes at the next event that reaches it.
		const linehandle_t other = scene.add_line("Inland");
		win->show_lineinfo(other);
		win->action_triggered(&win->bt_edit_line, value_t(sint64(0)));
		const ptrdiff_t other_magic = reinterpret_cast<ptrdiff_t>(other.get_rep());
		gui_frame_t *orphan = win_get_magic(other_magic);
		ASSERT_NE(orphan, nullptr);
		scene.player->get_line_management().delete_line(other);
		draw_all();
		const scr_coord at = win_get_pos(orphan) + scr_coord(10, 30);
		route(click_event(EVC_PRESS, at));
		route(click_event(EVC_RELEASE, at));
		EXPECT_EQ(win_get_magic(other_magic), nullptr);
	});
}

TEST_F(ListWindow, LineWindowsComeBackFromTheirSavedRecords)
{
	run_isolated([this] {
		list_scene_t scene;
		// The window layer restores a player's window only for a player of its world.
		win_set_world(scene.world.get());
		const linehandle_t line = scene.add_line("Coast");
		schedule_t *s = line->get_schedule()->copy();
		s->append(scene.surface(8, 8), 0, 0);
		line->set_schedule(s);
		schedule_list_gui_t *win = open_window(scene.player);
		ASSERT_NE(win, nullptr);
		win->show_lineinfo(line);
		win->action_triggered(&win->filter_buttons[5], value_t(sint64(0)));
		win->action_triggered(&win->bt_edit_line, value_t(sint64(0)));
		const ptrdiff_t magic = reinterpret_cast<ptrdiff_t>(line.get_rep());
		auto *editor = dynamic_cast<line_management_gui_t *>(win_get_magic(magic));
		ASSERT_NE(editor, nullptr);
		editor->get_schedule()->append(scene.surface(12, 8), 0, 0);

		const std::string path = folder.path("windows.xml");
		{
			loadsave_t file;
			ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::xml, 0, "test/", SAVEGAME_VERSION));
			rdwr_all_win(&file);
			ASSERT_EQ(file.close(), nullptr);
		}
		// Closing sends the edited schedule; the saved editor started from the old one and is dropped.
		destroy_all_win(true);
		ASSERT_EQ(line->get_schedule()->get_count(), 2);
		{
			loadsave_t file;
			ASSERT_TRUE(file.rd_open(path.c_str()));
			rdwr_all_win(&file);
			file.close();
		}
		auto *again = dynamic_cast<schedule_list_gui_t *>(win_get_magic(109));
		ASSERT_NE(again, nullptr);
		EXPECT_EQ(again->get_line(), line);
		EXPECT_TRUE(again->filter_buttons[5].pressed);
		EXPECT_TRUE(again->chart.is_curve_shown(5));
		EXPECT_EQ(win_get_magic(magic), nullptr) << "the line's schedule changed since the editor was saved";

		// An editor closed without changes leaves the line's schedule as saved: it comes back.
		again->action_triggered(&again->bt_edit_line, value_t(sint64(0)));
		ASSERT_NE(win_get_magic(magic), nullptr);
		{
			loadsave_t file;
			ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::xml, 0, "test/", SAVEGAME_VERSION));
			rdwr_all_win(&file);
			ASSERT_EQ(file.close(), nullptr);
		}
		destroy_all_win(true);
		{
			loadsave_t file;
			ASSERT_TRUE(file.rd_open(path.c_str()));
			rdwr_all_win(&file);
			file.close();
		}
		editor = dynamic_cast<line_management_gui_t *>(win_get_magic(magic));
		ASSERT_NE(editor, nullptr);
		EXPECT_EQ(editor->get_line(), line);
		EXPECT_EQ(editor->get_schedule()->get_count(), 2);
		destroy_all_win(true);
		win_set_world(nullptr);
		(void)this;
	});
}
