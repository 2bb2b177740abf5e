// A join given by the server's address alone, as a "net:" name typed into the load dialog: it goes on beside the
// running game in a window of its own, which shows how far it has come and, when it fails, why; rolled up to its
// title too.
#include <gtest/gtest.h>

#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "gui/join_progress_frame.h"
#include "gui/loadsave_dialog_fixture.h"
#include "gui/server_frame.h"
#include "gui/gui_test_parts.h"
#include "network/network_join.h"
#include "network/network_query.h"
#include "network/network_support.h"
#include "support/pak_support.h"
#include "support/test_support.h"

namespace {

class join_by_name : public loadsave_dialog {
protected:
	~join_by_name() override
	{
		network_join_times = {};
		network_query_times = {};
	}

	static join_progress_frame_t *progress_window()
	{
		for (int i = win_get_open_count() - 1; i >= 0; i--) {
			if (auto *frame = dynamic_cast<join_progress_frame_t *>(win_get_record(i).gui)) {
				return frame;
			}
		}
		return nullptr;
	}

	static bool rolled_up(const gui_frame_t *frame)
	{
		for (int i = 0; i < win_get_open_count(); i++) {
			if (win_get_record(i).gui == frame) {
				return win_get_record(i).rollup;
			}
		}
		return false;
	}

	/// A right click on the title bar, which rolls the window up or down.
	static void toggle_roll(const gui_frame_t *frame)
	{
		const scr_coord title = win_get_pos(frame) + scr_coord(frame->get_windowsize().w / 2,
		                                                gui_theme_t::gui_titlebar_height / 2);
		route(click_event(EVC_PRESS, title, BUTTON_RIGHT));
		route(click_event(EVC_RELEASE, title, BUTTON_RIGHT));
	}

	/// The main loop's passes: a frame of the game with its windows, and the load of a game that has come.
	void frames(int count) const
	{
		for (int i = 0; i < count; i++) {
			world->sync_step(20, true, true);
			display_all_win();
			EXPECT_FALSE(world->load_joined_game()) << "no game has come";
		}
	}
};

} // namespace

TEST_F(join_by_name, a_net_name_typed_into_the_load_dialog_joins_beside_the_game_and_says_why_it_failed)
{
	run_isolated([this] {
		set_up_folder();
		env_t::listen.clear();
		env_t::listen.append("127.0.0.1");
		// The server takes the connection into its queue and never answers.
		const int port = free_loopback_port();
		const int listener = listen_loopback(port);
		const std::string address = "127.0.0.1:" + std::to_string(port);
		// The waits are a minute long: whatever the machine's load, the time-out comes only when the test brings it.
		network_query_times = {60000, 60000};
		network_join_times.answer_ms = 60000;

		loadsave_frame_t *dialog = open_dialog(true);
		ASSERT_NE(dialog, nullptr);
		type(("net:" + address).c_str());
		route(key_event(KEY_ENTER));
		settle();
		EXPECT_EQ(win_get_magic(magic_load_t), nullptr) << "the load dialog closes";
		join_progress_frame_t *progress = progress_window();
		ASSERT_NE(progress, nullptr) << "the join's window";
		ASSERT_TRUE(progress->is_joining()) << "Enter comes back before the server answers";
		EXPECT_FALSE(env_t::networkmode);

		// The game goes on and its windows are drawn while the server keeps silent.
		const uint32 ticks = world->get_ticks();
		const std::string waiting = "Waiting for the server's answer ...\n" + address + "\n";
		for (int i = 0; i < 500 && !std::string(progress->get_text().get_str()).starts_with(waiting); i++) {
			frames(1);
			pollfd p = {listener, POLLIN, 0};
			poll(&p, 1, 1);
		}
		frames(20);
		ASSERT_TRUE(progress->is_joining());
		EXPECT_TRUE(std::string(progress->get_text().get_str()).starts_with(waiting)) << progress->get_text().get_str();
		const scr_coord_val waiting_width = progress->get_windowsize().w;
		EXPECT_GT(world->get_ticks(), ticks) << "the running game went on";
		screenshot("join_by_name_waiting");
		EXPECT_GT(drawn_pixels(progress, *pixel_address(0, display_get_height() - 1)), 0);

		// Keys reach the windows: the join dialog's nickname field takes a name.
		env_t::announce_address.clear();
		auto *other = new server_frame_t();
		create_win(other, w_info, magic_server_frame_t);
		std::vector<gui_textinput_t *> inputs;
		collect(other, inputs);
		ASSERT_FALSE(inputs.empty());
		click(other, inputs.back());
		type("Cy");
		frames(2);
		EXPECT_STREQ(inputs.back()->get_text(), "Cy");
		destroy_win(other);
		settle();
		EXPECT_TRUE(progress->is_joining());

		// Rolled up to its title, the window's join goes on: the wait runs out, and the window says why.
		toggle_roll(progress);
		ASSERT_TRUE(rolled_up(progress));
		frames(5);
		network_join_times.answer_ms = 0;
		const uint32 end = dr_time() + 10000;
		while (progress->is_joining() && sint32(end - dr_time()) > 0) {
			frames(1);
		}
		EXPECT_FALSE(progress->is_joining()) << "the join of a rolled-up window ends";
		EXPECT_EQ(progress_window(), progress) << "the window stays";
		EXPECT_EQ(std::string(progress->get_text().get_str()), "Server did not respond!\n" + address);
		EXPECT_GE(progress->get_windowsize().w, waiting_width) << "the window does not shrink under the pointer";
		EXPECT_FALSE(env_t::networkmode);
		toggle_roll(progress);
		EXPECT_FALSE(rolled_up(progress));
		screenshot("join_by_name_no_answer");
		EXPECT_GT(drawn_pixels(progress, *pixel_address(0, display_get_height() - 1)), 0);
		close(listener);
	});
}

TEST_F(join_by_name, one_join_at_a_time)
{
	run_isolated([this] {
		set_up_folder();
		env_t::listen.clear();
		env_t::listen.append("127.0.0.1");
		const int port = free_loopback_port();
		const int listener = listen_loopback(port);
		network_join_times.answer_ms = 60000;
		join_progress_frame_t *first = join_progress_frame_t::open(("127.0.0.1:" + std::to_string(port)).c_str());
		ASSERT_TRUE(first->is_joining());
		// A second would take the first one's connection away.
		join_progress_frame_t *second = join_progress_frame_t::open(("127.0.0.1:" + std::to_string(port)).c_str());
		EXPECT_FALSE(second->is_joining());
		EXPECT_STREQ(second->get_text().get_str(), "Another join goes on already.");
		frames(5);
		EXPECT_TRUE(first->is_joining());
		// Closing the window ends its join; then another may begin.
		destroy_win(first);
		settle();
		EXPECT_FALSE(network_join_t::exists());
		destroy_win(second);
		settle();
		join_progress_frame_t *third = join_progress_frame_t::open(("127.0.0.1:" + std::to_string(port)).c_str());
		EXPECT_TRUE(third->is_joining());
		close(listener);
	});
}
