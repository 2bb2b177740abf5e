// The line selectors of the depot window and the schedule editor: what they offer, and that every choice reaches
// the convoy and the line through the convoy, depot and line commands.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "dataobj/loadsave.h"
#include "dataobj/schedule.h"
#include "gui/components/gui_scrolled_list.h"
#include "gui/depot_scene.h"
#include "gui/line_item.h"
#include "gui/line_management_gui.h"
#include "gui/schedule_gui.h"
#include "player/velplayer.h"
#include "vellinemgmt.h"
#include "veltool_schedule.h"
#include "velversion.h"

namespace {

// Drives the line selectors of the depot window and the schedule editor with real convoys and
// lines. A test makes a scene, opens the depot's window, buys a bus through it and creates lines
// directly in a player's line management; update_data then lets the open window list them. Choices
// go in as clicks or triggered actions, and results are read from the selector's texts, the
// convoy's line and schedule, and the line's convoy list. The helpers are static and work on the
// scene passed to them. Entries are chosen by index, so reordering a selector's entries shifts the
// numbers used here.
class DepotLines : public DepotWindow {
protected:
	/// A road line of the player with stops at the given stations.
	static linehandle_t make_line(depot_scene_t &scene, player_t *owner, const char *name,
	    std::initializer_list<int> stops, int type = velline_t::truckline)
	{
		const linehandle_t line = owner->get_line_management().create_line(type, owner);
		line->set_name(name);
		// The stops go into a copy, which is marked finished before it is handed to the line. With
		// no stops given the line ends up with an empty schedule, which is enough for tests that
		// only look at its type.
		schedule_t *s = line->get_schedule()->copy();
		for (int i : stops) {
			s->append(scene.world->lookup(scene.stops[size_t(i)]->get_basis_pos3d()));
		}
		s->finish_editing();
		line->set_schedule(s);
		return line;
	}

	/// A bus bought through the window.
	static convoihandle_t buy_bus(depot_scene_t &scene, depot_frame_t *win)
	{
		const auto [list, bus] = scene.entry(win, "city_bus");
		// An ASSERT_ macro needs a function returning void, so this check is an EXPECT_ and
		// callers test the returned handle with is_bound().
		EXPECT_NE(list, nullptr);
		scene.click(win, list, bus);
		// The purchase is taken from the end of the depot's list; an empty list gives an unbound
		// handle.
		return scene.depot->get_convoy_list().empty() ? convoihandle_t() : scene.depot->get_convoy_list().back();
	}

	// Tests unpack this with structured bindings, which go by position, so the order of the
	// members must stay window, convoy, first line, second line.
	struct bus_and_lines_t {
		depot_frame_t *win = nullptr;
		convoihandle_t cnv;
		linehandle_t a, b;
	};
	/// The scene's window opened, a bus bought in it, and the road lines "Bus A" (stops 0, 1) and "Bus B" (1, 0).
	static bus_and_lines_t bus_and_two_lines(depot_scene_t &scene)
	{
		scene.depot->show_info();
		bus_and_lines_t out;
		out.win = scene.window();
		// Without a window the handles stay unbound, so callers must assert win before they use
		// the rest.
		if (out.win) {
			out.cnv = buy_bus(scene, out.win);
			out.a = make_line(scene, scene.player, "Bus A", {0, 1});
			out.b = make_line(scene, scene.player, "Bus B", {1, 0});
			// The lines were made behind the window's back; this refresh brings them into its
			// selector.
			out.win->update_data();
		}
		return out;
	}

	static std::vector<std::string> texts(gui_combobox_t &box)
	{
		std::vector<std::string> out;
		for (int i = 0; i < box.count_elements(); i++) {
			out.emplace_back(box.get_element(i)->get_text());
		}
		return out;
	}

	static std::string selected_text(gui_combobox_t &box)
	{
		const int i = box.get_selection();
		// An index outside the list, such as -1 for no selection, yields an empty text, so a
		// comparison fails instead of reading a missing element.
		return i >= 0 && i < box.count_elements() ? box.get_element(i)->get_text() : "";
	}

	/// The stop positions, read independently of any comparison the windows make.
	static std::vector<koord3d> stops_of(const schedule_t *s)
	{
		std::vector<koord3d> out;
		// A null schedule gives an empty list. The order of stops is kept, so lines over stops 0,
		// 1 and 1, 0 compare as different.
		for (uint8 i = 0; s && i < s->get_count(); i++) {
			out.push_back(s->get_entry(i).pos);
		}
		return out;
	}

	// Whether the line itself counts the convoy among its own. The tests check this next to
	// cnv->get_line(), because the link is held on both sides and each could be wrong alone.
	static bool lists(linehandle_t line, convoihandle_t cnv)
	{
		for (const convoihandle_t &c : line->get_convoys()) {
			if (c == cnv) {
				return true;
			}
		}
		return false;
	}

	static const std::string separator;
};

// Compared as text with the selector's entry, so it must match character for character. Being
// static, it also keeps the c_str() pointers in the step table valid.
const std::string DepotLines::separator = "--------------------------------";

TEST_F(DepotLines, AConvoyInTheDepotGetsALineThroughTheSelector)
{
	run_isolated([this] {
		use_game_theme();
		depot_scene_t scene;
		scene.depot->show_info();
		depot_frame_t *win = scene.window();
		ASSERT_NE(win, nullptr);
		const convoihandle_t cnv = buy_bus(scene, win);
		ASSERT_TRUE(cnv.is_bound());
		const linehandle_t line = make_line(scene, scene.player, "Bus A", {0, 1});
		win->update_data();
		EXPECT_EQ(texts(win->line_selector),
		    (std::vector<std::string>{"<no schedule set>", "<create new line>", separator, "Bus A"}));
		EXPECT_EQ(win->line_selector.get_selection(), 0);

		// The open list, as the player sees it before choosing: its four entries cover the rows under the box.
		scr_coord box;
		// The pixel count below needs the box in screen coordinates, hence the assertion that it
		// was found.
		ASSERT_TRUE(find_on_screen(win, &win->line_selector, win_get_pos(win) + win->get_pos(), box));
		const auto text_under_box = [&] {
			// Clearing first keeps pixels of the previous drawing out of the count.
			fill_screen(0);
			display_all_win();
			int count = 0;
			const scr_coord_val top = box.y + win->line_selector.get_size().h;
			for (scr_coord_val y = top; y < top + 4 * large_font_total_height; y++) {
				for (scr_coord_val x = box.x; x < box.x + win->line_selector.get_size().w; x++) {
					count += pixel(x, y) == gui_theme_t::gui_color_text;
				}
			}
			return count;
		};
		// Whatever the window itself shows below the box may use the text colour too, so the open
		// list is judged by the increase over this count.
		const int closed = text_under_box();
		// Half the width keeps the click away from the arrows at both ends, so it opens the list
		// instead of stepping.
		click_on(win, &win->line_selector, {win->line_selector.get_size().w / 2, 4});
		ASSERT_TRUE(win->line_selector.is_open());
		EXPECT_GT(text_under_box(), closed + 50) << "the entries' texts show below the box";
		EXPECT_GE(screenshot(win, "depot_line_selector"), 1000);

		// Index 3 is "Bus A", after the two commands at 0 and 1 and the separator at 2.
		scene.click(win, &win->line_selector, 3);
		EXPECT_EQ(cnv->get_line(), line);
		EXPECT_EQ(stops_of(cnv->get_schedule()),
		    (std::vector<koord3d>{scene.stops[0]->get_basis_pos3d(), scene.stops[1]->get_basis_pos3d()}));
		EXPECT_TRUE(lists(line, cnv));
		EXPECT_EQ(win->get_selected_line(), line);
		EXPECT_EQ(scene.depot->last_selected_line, line);
		// The line becomes the shortcut entry, and the convoy's line is the selection.
		EXPECT_EQ(texts(win->line_selector),
		    (std::vector<std::string>{"<clear schedule>", "<create new line>", "Bus A", separator, "Bus A"}));
		// "Bus A" now stands at 2 as the shortcut and at 4 as the listed line. The texts are
		// equal, so only the index tells which one is selected.
		EXPECT_EQ(win->line_selector.get_selection(), 4);

		// "<clear schedule>" takes the convoy out of the line with an empty schedule; the shortcut puts it back.
		scene.click(win, &win->line_selector, 0);
		EXPECT_FALSE(cnv->get_line().is_bound());
		EXPECT_TRUE(cnv->get_schedule()->empty());
		EXPECT_FALSE(lists(line, cnv));
		EXPECT_EQ(selected_text(win->line_selector), "<no schedule set>");
		// Clearing the convoy's schedule leaves the shortcut in place: index 2 is still "Bus A"
		// and not the separator.
		scene.click(win, &win->line_selector, 2);
		EXPECT_EQ(cnv->get_line(), line);
		EXPECT_TRUE(lists(line, cnv));
	});
}

// The arrows beside the closed selector step through every entry, separator and lines included, one at a time, and
// wrap at both ends; stepping onto a line gives it to the convoy, onto the first entry takes it away.
TEST_F(DepotLines, TheSelectorsArrowsStepThroughEveryEntryAndWrap)
{
	run_isolated([this] {
		depot_scene_t scene;
		const auto [win, cnv, a, b] = bus_and_two_lines(scene);
		ASSERT_NE(win, nullptr);
		ASSERT_TRUE(cnv.is_bound());
		ASSERT_EQ(selected_text(win->line_selector), "<no schedule set>");
		gui_combobox_t &box = win->line_selector;
		const scr_coord_val middle = box.get_size().h / 2;
		const scr_coord left{gui_theme_t::gui_arrow_left_size.w / 2, middle};
		// Both points aim at the middle of an arrow, the right one 2 pixels further in. With a box
		// 200 wide and an arrow 14 wide, x is 200 - 7 - 2 = 191.
		const scr_coord right{box.get_size().w - gui_theme_t::gui_arrow_right_size.w / 2 - 2, middle};
		// Each row is a click, the text then shown and the line the convoy then has. Rows build on
		// each other and cannot be reordered. Going left, the separator and "<create new line>"
		// leave line a in place; only the first entry removes it. The second "Bus A" on that way
		// is the shortcut above the separator, which is why "<create new line>" follows it.
		struct {
			scr_coord arrow;
			const char *shown;
			linehandle_t line;
		} const steps[] = {
		    {right, "<create new line>", {}},
		    {right, separator.c_str(), {}},
		    {right, "Bus A", a},
		    {right, "Bus B", b},
		    {right, "<no schedule set>", {}},
		    {left, "Bus B", b},
		    {left, "Bus A", a},
		    {left, separator.c_str(), a},
		    {left, "Bus A", a},
		    {left, "<create new line>", a},
		    {left, "<no schedule set>", {}},
		};
		int n = 0;
		for (const auto &[arrow, shown, line] : steps) {
			SCOPED_TRACE(testing::Message() << "step " << ++n << " to " << shown);
			click_on(win, &box, arrow);
			EXPECT_FALSE(box.is_open());
			EXPECT_EQ(selected_text(box), shown);
			EXPECT_EQ(cnv->get_line(), line);
		}
		// The steps land on "<create new line>" twice, once from each side, yet only the two lines
		// made by the helper may exist.
		vector_tpl<linehandle_t> lines;
		scene.player->get_line_management().get_lines(velline_t::truckline, &lines);
		EXPECT_EQ(lines.get_count(), 2u) << "stepping made no line";
	});
}

// Checks the filter and the sorting of the lines, and how the entries above them change with the
// convoy's state.
TEST_F(DepotLines, TheSelectorOffersTheOwnersLinesOfTheDepotsKindInOrder)
{
	run_isolated([this] {
		depot_scene_t scene;
		scene.depot->show_info();
		depot_frame_t *win = scene.window();
		ASSERT_NE(win, nullptr);
		// "10 bus" is made before "2 bus" and also precedes it in plain character order, so the
		// expected "2 bus", "10 bus" shows that the numbers are compared by value.
		make_line(scene, scene.player, "10 bus", {0, 1});
		const linehandle_t two = make_line(scene, scene.player, "2 bus", {1, 0});
		// This line has the wrong type and the next one the wrong owner; neither may appear in any
		// of the lists.
		make_line(scene, scene.player, "train", {}, velline_t::trainline);
		make_line(scene, scene.world->get_player(1), "foreign", {0, 1});
		const convoihandle_t cnv = buy_bus(scene, win);
		ASSERT_TRUE(cnv.is_bound());

		// A private copy that reaches the convoy only as text, so the test deletes it itself at
		// the end.
		schedule_t *own = cnv->create_schedule()->copy();
		own->append(scene.world->lookup(scene.stops[0]->get_basis_pos3d()));
		own->finish_editing();
		// The cases run in order on the same convoy. The last one clicks index 3, which is "2 bus"
		// only in the list without a shortcut that the case before it leaves.
		struct {
			const char *state;
			std::function<void()> prepare;
			std::vector<std::string> expected;
		} const cases[] = {
		    {"no convoy selected", [&] { scene.click(win, &win->convoy_selector, 0); },
		        {"<no schedule set>", "<create new line>", separator, "2 bus", "10 bus"}},
		    {"an empty schedule", [&] { scene.click(win, &win->convoy_selector, 1); },
		        {"<no schedule set>", "<create new line>", separator, "2 bus", "10 bus"}},
		    {"its own schedule",
		        [&] {
			        cbuffer_t text;
			        own->sprintf_schedule(text);
			        // The command changes the convoy without the window taking part, so the window
			        // is refreshed afterwards.
			        cnv->call_convoi_tool('g', text);
			        win->update_data();
		        },
		        {"<individual schedule>", "<promote to line>", separator, "2 bus", "10 bus"}},
		    {"a line", [&] { scene.click(win, &win->line_selector, 3); },
		        {"<clear schedule>", "<create new line>", "2 bus", separator, "2 bus", "10 bus"}},
		};
		for (const auto &[state, prepare, expected] : cases) {
			SCOPED_TRACE(state);
			prepare();
			EXPECT_EQ(texts(win->line_selector), expected);
		}
		EXPECT_EQ(cnv->get_line(), two);
		delete own;
	});
}

// Covers the difference between stepping over "<promote to line>" and choosing it from the open
// list.
TEST_F(DepotLines, PromotingMakesALineOfTheSchedule)
{
	run_isolated([this] {
		depot_scene_t scene;
		scene.depot->show_info();
		depot_frame_t *win = scene.window();
		ASSERT_NE(win, nullptr);
		const convoihandle_t cnv = buy_bus(scene, win);
		ASSERT_TRUE(cnv.is_bound());
		schedule_t *own = cnv->create_schedule()->copy();
		// The stops go in reversed, so the comparison with the new line's schedule would also
		// notice a changed order.
		for (int i : {1, 0}) {
			own->append(scene.world->lookup(scene.stops[size_t(i)]->get_basis_pos3d()));
		}
		cbuffer_t text;
		own->sprintf_schedule(text);
		// The text now carries the whole schedule, so the copy is no longer needed when the
		// command is sent.
		delete own;
		cnv->call_convoi_tool('g', text);
		win->update_data();
		ASSERT_EQ(selected_text(win->line_selector), "<individual schedule>");
		// A reference to the player's live list: the checks below see new lines without fetching
		// it again.
		const vector_tpl<linehandle_t> &lines = scene.player->get_line_management().get_line_list();

		// Stepping through the closed box passes the entry without making a line.
		scene.click(win, &win->line_selector, 1);
		EXPECT_TRUE(lines.empty());

		display_all_win();
		click_on(win, &win->line_selector, {win->line_selector.get_size().w / 2, 4});
		ASSERT_TRUE(win->line_selector.is_open());
		// The same call as the one that made no line above; that the list is open is what turns it
		// into a choice.
		scene.click(win, &win->line_selector, 1);
		ASSERT_EQ(lines.get_count(), 1u);
		const linehandle_t line = lines[0];
		EXPECT_EQ(line->get_linetype(), velline_t::truckline);
		EXPECT_EQ(stops_of(line->get_schedule()),
		    (std::vector<koord3d>{scene.stops[1]->get_basis_pos3d(), scene.stops[0]->get_basis_pos3d()}));
		EXPECT_EQ(cnv->get_line(), line) << "the window hands the new line to its convoy";
		EXPECT_TRUE(lists(line, cnv));
		// The new line opens in its own window; the company's line list is left as it was.
		EXPECT_NE(
		    dynamic_cast<line_management_gui_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(line.get_rep()))), nullptr);
		EXPECT_EQ(win_get_magic(magic_line_management_t + scene.player->get_player_nr()), nullptr);
	});
}

// Follows the editor's chosen line through a choice, a differing schedule and a new choice, up to
// the closing that applies it to the convoy.
TEST_F(DepotLines, TheScheduleEditorChoosesALineAndDropsItWhenTheStopsDiffer)
{
	run_isolated([this] {
		depot_scene_t scene;
		scene.depot->show_info();
		depot_frame_t *win = scene.window();
		ASSERT_NE(win, nullptr);
		const convoihandle_t cnv = buy_bus(scene, win);
		ASSERT_TRUE(cnv.is_bound());
		const linehandle_t line = make_line(scene, scene.player, "Bus A", {0, 1});
		make_line(scene, scene.player, "train", {}, velline_t::trainline);
		cnv->open_schedule_window(true);
		// The editor is registered under the address of the convoy's schedule, so that pointer
		// finds it.
		auto *editor = dynamic_cast<schedule_gui_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(cnv->get_schedule())));
		ASSERT_NE(editor, nullptr);
		EXPECT_EQ(texts(editor->line_selector), (std::vector<std::string>{"<no line>", "Bus A"}));
		EXPECT_EQ(editor->line_selector.get_selection(), 0);
		// A click beside the open list closes it without a choice.
		display_all_win();
		click_on(editor, &editor->line_selector, {editor->line_selector.get_size().w / 2, 4});
		ASSERT_TRUE(editor->line_selector.is_open());
		click_on(editor, &editor->stats);
		EXPECT_FALSE(editor->line_selector.is_open());
		EXPECT_FALSE(editor->get_new_line().is_bound());

		// Value 1 is "Bus A" here, because "<no line>" takes index 0.
		editor->action_triggered(&editor->line_selector, value_t(sint64(1)));
		EXPECT_EQ(editor->get_new_line(), line);
		EXPECT_EQ(stops_of(editor->get_schedule()), stops_of(line->get_schedule())) << "the line's stops are copied";
		// The line's schedule was finished by make_line; the copy in the editor must still be open
		// for changes.
		EXPECT_FALSE(editor->get_schedule()->is_editing_finished());

		// A stop more and the schedule is no longer the line's.
		EXPECT_EQ(tool_schedule_insert_aux(
		              scene.world.get(), scene.player, scene.stops[0]->get_basis_pos3d(), editor->get_schedule(), true),
		    nullptr);
		// The stop was inserted past the editor's own controls. The windows are drawn once before
		// the editor is asked for its line, which has two stops against the three now in the
		// schedule.
		display_all_win();
		EXPECT_FALSE(editor->get_new_line().is_bound());
		EXPECT_EQ(selected_text(editor->line_selector), "<no line>");

		// Back to the line, and closing sends the convoy into it.
		editor->action_triggered(&editor->line_selector, value_t(sint64(1)));
		// Closing applies the choice, and editor must not be used after this call.
		destroy_win(editor);
		EXPECT_EQ(cnv->get_line(), line);
		EXPECT_TRUE(lists(line, cnv));
		EXPECT_EQ(stops_of(cnv->get_schedule()), stops_of(line->get_schedule()));
		EXPECT_EQ(win->get_selected_line(), line) << "the depot window follows";
	});
}

// Promotes from within the editor, where the new line is selected at once but the convoy gets it
// only on closing.
TEST_F(DepotLines, TheScheduleEditorPromotesItsScheduleAndOffersTheNewLine)
{
	run_isolated([this] {
		depot_scene_t scene;
		scene.depot->show_info();
		depot_frame_t *win = scene.window();
		ASSERT_NE(win, nullptr);
		const convoihandle_t cnv = buy_bus(scene, win);
		ASSERT_TRUE(cnv.is_bound());
		cnv->open_schedule_window(true);
		auto *editor = dynamic_cast<schedule_gui_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(cnv->get_schedule())));
		ASSERT_NE(editor, nullptr);
		for (const halthandle_t &h : scene.stops) {
			EXPECT_EQ(tool_schedule_insert_aux(
			              scene.world.get(), scene.player, h->get_basis_pos3d(), editor->get_schedule(), true),
			    nullptr);
		}
		editor->action_triggered(&editor->bt_promote, value_t());
		const vector_tpl<linehandle_t> &lines = scene.player->get_line_management().get_line_list();
		ASSERT_EQ(lines.get_count(), 1u);
		const linehandle_t line = lines[0];
		EXPECT_EQ(stops_of(line->get_schedule()),
		    (std::vector<koord3d>{scene.stops[0]->get_basis_pos3d(), scene.stops[1]->get_basis_pos3d()}));
		EXPECT_EQ(editor->get_new_line(), line) << "the line command refreshed this editor's selector";
		// The test did not name this line, so the expected text is taken from the line itself.
		EXPECT_EQ(texts(editor->line_selector), (std::vector<std::string>{"<no line>", line->get_name()}));
		EXPECT_EQ(selected_text(editor->line_selector), line->get_name());
		EXPECT_FALSE(cnv->get_line().is_bound()) << "nothing reaches the convoy before the editor closes";

		destroy_win(editor);
		EXPECT_EQ(cnv->get_line(), line);
		EXPECT_TRUE(lists(line, cnv));
	});
}

TEST_F(DepotLines, ASavedWindowKeepsItsChosenLineButNoOtherCompanys)
{
	run_isolated([this] {
		depot_scene_t scene;
		const linehandle_t own = make_line(scene, scene.player, "Bus A", {0, 1});
		const linehandle_t foreign = make_line(scene, scene.world->get_player(1), "Bus B", {0, 1});
		// The player's own line must come back after loading; the other company's must come back
		// as an unbound handle.
		struct {
			linehandle_t chosen, restored;
		} const cases[] = {{own, own}, {foreign, linehandle_t()}};
		for (const auto &[chosen, restored] : cases) {
			SCOPED_TRACE(chosen->get_name());
			scene.depot->show_info();
			depot_frame_t *win = scene.window();
			ASSERT_NE(win, nullptr);
			// A damaged or foreign record is what puts another company's line there.
			win->set_selected_line(chosen);
			const std::string path = folder.path("windows.xml");
			{
				// The block ends the writer's lifetime before the same path is opened for reading.
				loadsave_t file;
				ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::xml, 0, "test/", SAVEGAME_VERSION));
				rdwr_all_win(&file);
				ASSERT_EQ(file.close(), nullptr);
			}
			// With every window closed, the one found after loading can only come from the file.
			destroy_all_win(true);
			{
				loadsave_t file;
				ASSERT_TRUE(file.rd_open(path.c_str()));
				// The same call as for saving; the file's mode decides that it now recreates the
				// windows.
				rdwr_all_win(&file);
				file.close();
			}
			depot_frame_t *again = scene.window();
			ASSERT_NE(again, nullptr);
			EXPECT_EQ(again->get_selected_line(), restored);
			const std::vector<std::string> offered = texts(again->line_selector);
			EXPECT_EQ(std::count(offered.begin(), offered.end(), "Bus B"), 0) << "not even as the shortcut";
			// The next case must start without windows, or scene.window() could find the one
			// restored here.
			destroy_all_win(true);
		}
	});
}

// When the edited stops stop matching the chosen line, the convoy's present line is the one the
// editor can return to.
TEST_F(DepotLines, TheScheduleEditorFallsBackToTheConvoysOwnLine)
{
	run_isolated([this] {
		depot_scene_t scene;
		const auto [win, cnv, own, other] = bus_and_two_lines(scene);
		ASSERT_NE(win, nullptr);
		ASSERT_TRUE(cnv.is_bound());
		scene.click(win, &win->line_selector, 3);
		ASSERT_EQ(cnv->get_line(), own);
		cnv->open_schedule_window(true);
		auto *editor = dynamic_cast<schedule_gui_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(cnv->get_schedule())));
		ASSERT_NE(editor, nullptr);
		EXPECT_EQ(texts(editor->line_selector), (std::vector<std::string>{"Bus A", "Bus B"})) << "no \"<no line>\"";
		EXPECT_EQ(editor->get_new_line(), own);

		// Another line, then one of its stops removed: neither line matches, and "<no line>" shows at once.
		editor->action_triggered(&editor->line_selector, value_t(sint64(1)));
		ASSERT_EQ(editor->get_new_line(), other);
		editor->action_triggered(&editor->bt_remove, value_t());
		// With removal switched on, this takes one entry out of "Bus B": stops 1, 0 become just 1.
		editor->action_triggered(&editor->stats, value_t(sint64(1)));
		EXPECT_FALSE(editor->get_new_line().is_bound());
		EXPECT_EQ(selected_text(editor->line_selector), "<no line>");

		// Stops like the convoy's own line again: the editor takes that line back.
		EXPECT_EQ(tool_schedule_insert_aux(
		              scene.world.get(), scene.player, scene.stops[0]->get_basis_pos3d(), editor->get_schedule(), false),
		    nullptr);
		// The insertion put stop 0 ahead of the remaining stop 1, giving 0, 1 as in "Bus A"; the
		// other order would have been "Bus B" again.
		editor->action_triggered(&editor->bt_add, value_t());
		EXPECT_EQ(editor->get_new_line(), own);
		EXPECT_EQ(selected_text(editor->line_selector), "Bus A");
		destroy_win(editor);
		EXPECT_EQ(cnv->get_line(), own) << "the convoy keeps its line";
		// "Bus B" was chosen only inside the editor, so it must never have gained the convoy.
		EXPECT_FALSE(lists(other, cnv));
	});
}

} // namespace
