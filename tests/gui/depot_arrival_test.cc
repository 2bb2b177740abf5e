// The depot window and a convoy's own windows while convoys come into the depot, are copied, sold or given a new
// schedule. Screenshots go to windows/depot/ of the build.
#include <gmock/gmock.h>

#include <vector>

#include "dataobj/schedule.h"
#include "gui/convoi_info_t.h"
#include "gui/depot_scene.h"
#include "gui/schedule_gui.h"
#include "player/velplayer.h"
#include "support/command_support.h"
#include "velconvoi.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "velmesg.h"

using namespace testing;

namespace {

// Sends depot and convoy commands to a small world and checks both the game state and what the
// open windows make of it. Each test builds its own depot_scene_t inside run_isolated, so no
// convoy, line or window passes from one test to the next. The depot window is mostly opened
// before the commands and read after them, which shows that it follows the depot without being
// opened again. Windows are found by key: a convoy's window under a magic number plus its id, a
// schedule editor under the address of the convoy's schedule.
class DepotArrival : public DepotWindow {
protected:
	/// The pixels of the component's area on the screen, row by row.
	static std::vector<PIXVAL> pixels_of(gui_frame_t *win, const gui_component_t *c)
	{
		scr_coord at;
		EXPECT_TRUE(find_on_screen(win, c, win_get_pos(win) + win->get_pos(), at));
		// The result holds width times height values, so two samples are equal only if the
		// component kept its size and every pixel its colour.
		std::vector<PIXVAL> out;
		for (scr_coord_val y = at.y; y < at.y + c->get_size().h; y++) {
			for (scr_coord_val x = at.x; x < at.x + c->get_size().w; x++) {
				out.push_back(pixel(x, y));
			}
		}
		return out;
	}
};

TEST_F(DepotArrival, AnArrivingConvoyShowsInTheOpenDepotWindowAndClosesItsOwnWindow)
{
	run_isolated([this] {
		use_game_theme();
		depot_scene_t scene;
		// No news window in front of the depot window.
		scene.world->get_message()->set_message_flags(0, 0, 0, 0);
		// Command 'a' with an empty handle makes a new convoy from the named vehicle; with a
		// convoy's handle it would concern that convoy.
		send_depot_command(scene.player, scene.depot, 'a', {}, "city_bus");
		ASSERT_EQ(scene.depot->get_convoy_list().get_count(), 1u);
		const convoihandle_t cnv = scene.depot->get_convoy_list().front();
		truck_schedule_t schedule;
		// Nothing further down sends the bus home, so driving this schedule has to bring it back
		// into the depot.
		schedule.append(scene.surface(8, 8));
		schedule.append(scene.surface(3, 8));
		schedule.finish_editing();
		send_schedule(scene.player, cnv, schedule);
		send_depot_command(scene.player, scene.depot, 'b', cnv);
		ASSERT_FALSE(scene.depot->is_contained(cnv)) << "started";

		scene.depot->show_info();
		depot_frame_t *win = scene.window();
		ASSERT_NE(win, nullptr);
		EXPECT_STREQ(win->get_convoy_count_label().get_text_pointer(), "no convois");
		cnv->open_info_window();
		// The key is worked out once while the convoy stands outside; the same number later tells
		// whether that window is gone, without a pointer to it being kept.
		const ptrdiff_t magic = magic_convoi_info + cnv.get_id();
		ASSERT_NE(win_get_magic(magic), nullptr);
		// The convoy's window has just been opened and could cover the label whose pixels are read
		// from the screen.
		top_win(win);
		EXPECT_GT(screenshot(win, "arrival_before"), 0);
		const std::vector<PIXVAL> before = pixels_of(win, &win->get_convoy_count_label());

		// The limit keeps a bus that never returns from hanging the test. The counter is declared
		// outside the loop because the failure message below reports it.
		int frame = 0;
		for (; frame < 40000 && !scene.depot->is_contained(cnv); frame++) {
			scene.world->sync_step(64, true, false);
			scene.world->step();
		}
		ASSERT_TRUE(scene.depot->is_contained(cnv)) << "back in the depot after " << frame << " frames";
		EXPECT_EQ(win_get_magic(magic), nullptr) << "the convoy window closes in the depot";
		EXPECT_STREQ(win->get_convoy_count_label().get_text_pointer(), "1 convoi");
		EXPECT_GT(screenshot(win, "arrival_after"), 0);
		// The text check above would also pass if the label were never drawn again; only the
		// pixels show that the new count reached the screen.
		EXPECT_NE(pixels_of(win, &win->get_convoy_count_label()), before) << "the count on the screen changed";
	});
}

TEST_F(DepotArrival, TheSelectionStaysOnItsConvoyWhenAnotherLeavesTheDepot)
{
	run_isolated([] {
		depot_scene_t scene;
		scene.depot->show_info();
		depot_frame_t *win = scene.window();
		ASSERT_NE(win, nullptr);
		for (int i = 0; i < 3; i++) {
			send_depot_command(scene.player, scene.depot, 'a', {}, "city_bus");
		}
		// The handles are copied in depot order, so their indexes stay fixed while the sales below
		// shorten the depot's own list.
		std::vector<convoihandle_t> convoys;
		for (const convoihandle_t &c : scene.depot->get_convoy_list()) {
			convoys.push_back(c);
		}
		ASSERT_EQ(convoys.size(), 3u);
		EXPECT_EQ(win->get_convoy(), convoys[2]) << "a bought convoy is selected";
		// The selector's first entry is "new convoy".
		scene.click(win, &win->convoy_selector, 2);
		ASSERT_EQ(win->get_convoy(), convoys[1]);

		// The cases build on each other and must stay in order. With convoy 1 selected, selling 0
		// leaves 1 and 2, and the selection moves from place 1 to place 0 with its convoy. Selling
		// 1 then leaves convoy 2 at that place, and selling 2 leaves nothing to select.
		const struct {
			int sold;
			int selected; ///< index into convoys, -1 for none
		} cases[] = {
		    {0, 1}, // another convoy goes: the selection stays on its convoy
		    {1, 2}, // the selected one goes: the one now at its place
		    {2, -1},
		};
		for (const auto &[sold, selected] : cases) {
			SCOPED_TRACE(sold);
			send_depot_command(scene.player, scene.depot, 'v', convoys[size_t(sold)]);
			EXPECT_FALSE(convoys[size_t(sold)].is_bound());
			EXPECT_EQ(win->get_convoy(), selected < 0 ? convoihandle_t() : convoys[size_t(selected)]);
		}
		EXPECT_EQ(win->get_selected_index(), -1);
	});
}

TEST_F(DepotArrival, ACopyOfALineConvoyJoinsTheLineAndIsSelected)
{
	run_isolated([] {
		depot_scene_t scene;
		const linehandle_t line = scene.player->get_line_management().create_line(velline_t::truckline, scene.player);
		line->get_schedule()->append(scene.surface(8, 8));
		line->get_schedule()->append(scene.surface(12, 8));
		line->get_schedule()->finish_editing();
		send_depot_command(scene.player, scene.depot, 'a', {}, "city_bus");
		send_depot_command(scene.player, scene.depot, 'a', {}, "city_bus");
		const convoihandle_t on_line = scene.depot->get_convoy_list().front();
		const convoihandle_t lineless = scene.depot->get_convoy_list().back();
		// The last field of the command comes back as the current stop. A stop other than the
		// first makes the comparison of the copies' current stops below tell something.
		convoi_t::execute_command(scene.player,
		    ("l," + std::to_string(on_line.get_id()) + "," + std::to_string(line.get_id()) + ",1").c_str());
		ASSERT_EQ(on_line->get_line(), line);
		ASSERT_EQ(on_line->get_schedule()->get_current_stop(), 1);
		truck_schedule_t own;
		own.append(scene.surface(12, 8));
		own.finish_editing();
		send_schedule(scene.player, lineless, own);
		scene.depot->show_info();
		depot_frame_t *win = scene.window();
		ASSERT_NE(win, nullptr);

		// The convoy without a line is the counterpart: its copy must have an equally empty line
		// handle and stay out of the line's list.
		const struct {
			convoihandle_t original;
			bool joins;
		} cases[] = {{on_line, true}, {lineless, false}};
		for (const auto &[original, joins] : cases) {
			SCOPED_TRACE(joins);
			send_depot_command(scene.player, scene.depot, 'c', original);
			const convoihandle_t copy = scene.depot->get_convoy_list().back();
			ASSERT_NE(copy, original);
			EXPECT_EQ(win->get_convoy(), copy) << "the copy is selected";
			EXPECT_EQ(copy->get_line(), original->get_line());
			EXPECT_EQ(line->get_convoys().is_contained(copy), joins);
			ASSERT_NE(copy->get_schedule(), nullptr);
			// The copy needs a schedule object of its own, equal in stops and current stop, so
			// that editing or selling one convoy leaves the other's schedule alone.
			EXPECT_NE(copy->get_schedule(), original->get_schedule());
			EXPECT_TRUE(copy->get_schedule()->matches(scene.world.get(), original->get_schedule()));
			EXPECT_EQ(copy->get_schedule()->get_current_stop(), original->get_schedule()->get_current_stop());
		}
	});
}

TEST_F(DepotArrival, AConvoysScheduleEditorClosesWhenItsScheduleIsReplacedOrTheConvoyGoes)
{
	run_isolated([] {
		depot_scene_t scene;
		const struct {
			const char *what;
			char command; ///< 'g' a new schedule, 'v' the convoy is sold
		} cases[] = {{"a new schedule", 'g'}, {"sold", 'v'}};
		for (const auto &[what, command] : cases) {
			SCOPED_TRACE(what);
			send_depot_command(scene.player, scene.depot, 'a', {}, "city_bus");
			const convoihandle_t cnv = scene.depot->get_convoy_list().back();
			convoi_t::execute_command(scene.player, ("f," + std::to_string(cnv.get_id())).c_str(), true);
			// From here on this pointer serves as a window key and for comparison and is not read
			// through, since the schedule it points to may be gone after the command.
			const schedule_t *edited = cnv->get_schedule();
			ASSERT_NE(edited, nullptr);
			auto *editor = dynamic_cast<schedule_gui_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(edited)));
			ASSERT_NE(editor, nullptr);
			if (command == 'g') {
				truck_schedule_t next;
				next.append(scene.surface(12, 8));
				next.finish_editing();
				send_schedule(scene.player, cnv, next);
				ASSERT_NE(cnv->get_schedule(), edited);
				EXPECT_EQ(cnv->get_schedule()->get_count(), 1);
			}
			else {
				send_depot_command(scene.player, scene.depot, 'v', cnv);
				EXPECT_FALSE(cnv.is_bound());
			}
			EXPECT_EQ(win_get_magic(reinterpret_cast<ptrdiff_t>(edited)), nullptr) << "the editor closed";
			EXPECT_FALSE(win_is_open(editor));
			// Closing an editor normally sends its working copy, which is still empty here. A late
			// send would wipe out the new stop, so one entry at (12, 8) proves that nothing was
			// sent. A sold convoy has no schedule left to look at.
			if (cnv.is_bound()) {
				EXPECT_EQ(cnv->get_schedule()->get_count(), 1) << "the closed editor did not send its schedule";
				EXPECT_EQ(cnv->get_schedule()->get_entry(0).pos, scene.surface(12, 8)->get_pos());
			}
		}
	});
}

TEST_F(DepotArrival, AStuckConvoyIsAWarningWithItsPictureAndAConvoyWithoutARouteAProblem)
{
	run_isolated([] {
		depot_scene_t scene;
		// The months are what each state needs to bring exactly one message: two for a convoy
		// ready to start, one for the other two.
		const struct {
			convoi_t::states state;
			int months;
			uint16 type;
			const char *text;
		} cases[] = {
		    {convoi_t::CAN_START, 2, message_t::warnings, "is stucked"},
		    {convoi_t::WAITING_FOR_CLEARANCE_ONE_MONTH, 1, message_t::warnings, "is stucked"},
		    {convoi_t::NO_ROUTE, 1, message_t::problems, "can't find a route"},
		};
		for (const auto &[state, months, type, text] : cases) {
			SCOPED_TRACE(text);
			send_depot_command(scene.player, scene.depot, 'a', {}, "city_bus");
			const convoihandle_t cnv = scene.depot->get_convoy_list().back();
			const_cast<convoi_t *>(cnv.get_rep())->set_state(state);
			// Counted after the purchase, so that a message about buying would not be mistaken for
			// the one under test.
			const uint32 before = scene.world->get_message()->get_list().get_count();
			for (int m = 0; m < months; m++) {
				const_cast<convoi_t *>(cnv.get_rep())->new_month();
			}
			ASSERT_EQ(scene.world->get_message()->get_list().get_count(), before + 1);
			const message_t::node *news = scene.world->get_message()->get_list().front();
			EXPECT_EQ(news->type, type);
			EXPECT_THAT(news->msg, HasSubstr(text));
			EXPECT_EQ(news->image, cnv->get_vehikel(0)->get_desc()->get_image_id(ribi_t::dir_south, nullptr));
			EXPECT_NE(news->image, IMG_EMPTY);
			EXPECT_EQ(news->color, message_t::PLAYER_FLAG | scene.player->get_player_nr());
			// The convoy stays in the depot during the next pass, so it gets back the state of a
			// convoy standing there.
			const_cast<convoi_t *>(cnv.get_rep())->set_state(convoi_t::INITIAL);
		}
	});
}

TEST_F(DepotArrival, StartingWithTheScheduleEditorOpenTakesTheEditorsSchedule)
{
	run_isolated([] {
		depot_scene_t scene;
		send_depot_command(scene.player, scene.depot, 'a', {}, "city_bus");
		const convoihandle_t cnv = scene.depot->get_convoy_list().back();
		convoi_t::execute_command(scene.player, ("f," + std::to_string(cnv.get_id())).c_str(), true);
		auto *editor = dynamic_cast<schedule_gui_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(cnv->get_schedule())));
		ASSERT_NE(editor, nullptr);
		// The stops go into the editor's working copy; the convoy's own schedule gets them when
		// the editor closes.
		for (const sint16 x : {8, 12}) {
			ASSERT_TRUE(editor->get_schedule()->append(scene.surface(x, 8)));
		}
		// The start has to close the editor first: the convoy has no stops until the editor hands
		// over its two, and without them it could not leave.
		send_depot_command(scene.player, scene.depot, 'b', cnv);
		EXPECT_FALSE(win_is_open(editor));
		ASSERT_EQ(cnv->get_schedule()->get_count(), 2);
		EXPECT_FALSE(scene.depot->is_contained(cnv)) << "started on the schedule the editor gave it";
	});
}

} // namespace
