// The jump-to dialog opened by its dialog tool moves the main view to the tile typed, and sets the automatic jump.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "display/velview.h"
#include "display/viewport.h"
#include "gui/jump_frame.h"
#include "gui/station_window_fixture.h"
#include "veltool.h"
#include "velworld.h"

namespace {

class JumpDialog : public station_window_test_t {
protected:
	JumpDialog()
	{
		jump_frame_t::auto_jump = false;
		jump_frame_t::auto_jump_interval = 30;
	}

	jump_frame_t *open()
	{
		tool_t *tool = create_tool(tool_t::DIALOGE_TOOL | 11);
		world->set_tool(tool, owner);
		delete tool;
		return dynamic_cast<jump_frame_t *>(win_get_magic(173));
	}

	/// Where the view goes when it is centred on the tile, by the viewport itself.
	koord centred_on(koord k) const
	{
		viewport_t *view = world->get_viewport();
		const koord before = view->get_world_position();
		view->change_world_position(koord3d(k, world->min_hgt(k)));
		const koord there = view->get_world_position();
		view->change_world_position(before);
		return there;
	}
};

TEST_F(JumpDialog, TheTypedTileCentresTheViewAndTilesOutsideTheMapDoNothing)
{
	jump_frame_t *dialog = open();
	ASSERT_NE(dialog, nullptr);
	viewport_t *view = world->get_viewport();
	ASSERT_NE(view, nullptr);
	const koord start = view->get_world_position();
	EXPECT_EQ(std::string(dialog->get_text()), std::to_string(start.x) + "," + std::to_string(start.y));

	const struct {
		const char *text;
		bool moves;
		koord tile;
	} cases[] = {
	    {"12,14", true, koord(12, 14)},
	    {"12,16", false, koord()},
	    {"-1,3", false, koord()},
	    {"12", true, koord(12, 0)},
	    {"abc", true, koord(0, 0)},
	    {"15,15", true, koord(15, 15)},
	};
	display_all_win();
	for (const auto &[text, moves, tile] : cases) {
		view->change_world_position(koord(3, 3));
		const koord before = view->get_world_position();
		strcpy(const_cast<char *>(dialog->get_text()), text);
		click(centre_of(dialog, &dialog->get_jump_button()));
		EXPECT_EQ(view->get_world_position(), moves ? centred_on(tile) : before) << text;
	}
}

TEST_F(JumpDialog, TheCheckboxAndTheIntervalRestartTheCountdown)
{
	jump_frame_t *dialog = open();
	ASSERT_NE(dialog, nullptr);
	EXPECT_STREQ(jump_frame_t::auto_jump_countdown_char, "-----");
	jump_frame_t::auto_jump_base_time = 0;
	dialog->action_triggered(&dialog->get_auto_jump_button(), value_t());
	EXPECT_TRUE(jump_frame_t::auto_jump);
	EXPECT_TRUE(dialog->get_auto_jump_button().pressed);
	EXPECT_NE(jump_frame_t::auto_jump_base_time, 0);

	// One step above the top wraps to the bottom.
	dialog->get_interval_input().init(65535, 5, 65535, 1, true, 5);
	dialog->get_interval_input().set_value(dialog->get_interval_input().get_next_value());
	dialog->action_triggered(&dialog->get_interval_input(), value_t());
	EXPECT_EQ(jump_frame_t::auto_jump_interval, 5);

	// A second use of the dialog tool raises the open dialog instead of opening another.
	const int count = win_get_open_count();
	EXPECT_EQ(open(), dialog);
	EXPECT_EQ(win_get_open_count(), count);
	jump_frame_t::auto_jump = false;
}

TEST_F(JumpDialog, TheAutomaticJumpCountsDownAndThenGoesToAStation)
{
	const halthandle_t halt = stop({koord(9, 3)});
	main_view_t view(world.get());
	jump_frame_t::auto_jump_interval = 30;
	jump_frame_t::auto_jump_base_time = time(nullptr);
	strcpy(jump_frame_t::auto_jump_countdown_char, "-----");
	view.autojump();
	EXPECT_STREQ(jump_frame_t::auto_jump_countdown_char, "-----") << "switched off, the view leaves it alone";

	jump_frame_t::auto_jump = true;
	const koord before = world->get_viewport()->get_world_position();
	view.autojump();
	const long counting = strtol(jump_frame_t::auto_jump_countdown_char, nullptr, 10);
	EXPECT_GE(counting, 29);
	EXPECT_LE(counting, 30);
	EXPECT_EQ(world->get_viewport()->get_world_position(), before) << "not yet";

	// The interval is over: with no convoy on its way the only target is the station.
	jump_frame_t::auto_jump_base_time = time(nullptr) - 31;
	view.autojump();
	EXPECT_EQ(world->get_viewport()->get_world_position(), centred_on(halt->get_basis_pos()));
	EXPECT_GE(jump_frame_t::auto_jump_base_time, time(nullptr) - 1) << "the next interval begins";
	jump_frame_t::auto_jump = false;
}

} // namespace
