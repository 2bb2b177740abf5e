// The player list, the company colour chooser and the password window, driven through their controls.
#include <gtest/gtest.h>

#include <filesystem>

#include "display/velcolor.h"
#include "display/velgraph16_internal.h"
#include "gui/farbengui.h"
#include "gui/gui_window_fixture.h"
#include "gui/settings_windows_fixture.h"
#include "gui/password_frame.h"
#include "gui/player_frame_t.h"
#include "network/network_support.h"
#include "network/pwd_hash.h"
#include "network/network_packet.h"
#include "network/network_cmd_player.h"
#include "veltool_command.h"
#include "player/velplayer.h"
#include "script/script_fixture.h"
#include "support/flat_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/sha1.h"
#include "veltool.h"
#include "velworld.h"

namespace {

// Drives the player list, the colour chooser and the password window through their controls, and
// compares what they show with the players of a small 8 by 8 world. Most tests call
// action_triggered() as a control would and then read the player, the settings or the list again.
// The network tests further down use a fixture of their own, where commands travel over a
// connection and the world executes them as they arrive. Windows refer to players, so both
// fixtures close them before the rest is torn down.
class player_windows_test_t : public window_test_t {
protected:
	player_windows_test_t()
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 8;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		win_set_world(world.get());
		saved_defaults = env_t::default_settings;
	}
	~player_windows_test_t() override
	{
		// The windows go first because they hold players of this world. The world is deleted last,
		// once the window system no longer points to it.
		destroy_all_win(true);
		env_t::default_settings = saved_defaults;
		win_set_world(nullptr);
		world.reset();
	}

	// The test's own SHA1 of the characters without the terminating zero, as a reference for the
	// hashes that the password window stores.
	static pwd_hash_t hash_of(const char *text)
	{
		pwd_hash_t h;
		SHA1 sha;
		sha.Input(text, strlen(text));
		h.set(sha);
		return h;
	}

	/// Puts a text into an input and reports Return as the input does.
	static void type_and_return(password_frame_t &frame, gui_textinput_t &input, const char *text)
	{
		// Writes straight into the input's buffer, so the text including its terminating zero has
		// to fit there.
		strcpy(input.get_text(), text);
		// The value tells the two reports of an input apart: 1 is Return, 0 is the loss of focus,
		// which the password test sends by hand.
		frame.action_triggered(&input, value_t(sint64(1)));
	}

	std::unique_ptr<karte_t> world;
	settings_t saved_defaults;
};

} // namespace

TEST_F(player_windows_test_t, the_player_list_shows_companies_and_empty_slots)
{
	auto *list = new ki_kontroll_t();
	create_win(10, 10, list, w_info, 9);
	win_display_flush(0);
	// Each slot shows either a company with its lock or the chooser for the kind, never both, so
	// the expected visibilities are opposites.
	for (int i = 0; i < ki_kontroll_t::SLOTS; i++) {
		const player_t *p = world->get_player(uint8(i));
		EXPECT_EQ(list->get_company_button(i).is_visible(), p != nullptr) << i;
		EXPECT_EQ(list->get_kind_chooser(i).is_visible(), p == nullptr) << i;
		EXPECT_EQ(list->get_lock_button(i)->is_visible(), p != nullptr) << i;
		if (i >= 2 && p && p->get_ai_id() == 1) {
			EXPECT_FALSE(list->get_active_toggle(i).is_visible()) << "a human company has no toggle";
		}
	}
	ASSERT_NE(world->get_player(0), nullptr);
	EXPECT_TRUE(list->get_switch_button(world->get_active_player_nr()).pressed);
	EXPECT_EQ(list->get_lock_button(0)->background_color, color_idx_to_rgb(ki_kontroll_t::LOCK_OPEN));

	// The company button opens that company's finance window.
	list->action_triggered(&list->get_company_button(0), value_t(sint64(0)));
	EXPECT_NE(win_get_magic(29), nullptr);

	const std::string shots = VELU_PROGRAM_DIR "../windows/players/";
	std::filesystem::create_directories(shots);
	const scoped_chdir_t in_shots(shots);
	// The paths are relative to the directory entered above. Emptying the folder keeps a picture
	// of an earlier run from passing for this one.
	std::filesystem::remove_all("screenshot");
	std::filesystem::create_directories("screenshot");
	ASSERT_TRUE(display_snapshot(0, 0, 800, 600));
}

TEST_F(player_windows_test_t, the_kind_chooser_records_the_kind_of_an_empty_slot)
{
	int empty = -1;
	// An occupied slot leaves the result at -1 and the search goes on. The first free slot from 2
	// upwards ends it.
	for (int i = 2; i < ki_kontroll_t::SLOTS && empty < 0; i++) {
		empty = world->get_player(uint8(i)) ? -1 : i;
	}
	ASSERT_GE(empty, 2);
	ki_kontroll_t list;
	// The order matters for the toggle: after 4 has shown it, 0 has to hide it again. A choice of
	// 9 is recorded as kind 0, like no player.
	const struct {
		sint64 choice;
		uint8 kind;
		bool toggle;
	} cases[] = {{2, 2, true}, {4, 4, true}, {0, 0, false}, {9, 0, false}};
	for (const auto &[choice, kind, toggle] : cases) {
		list.action_triggered(&list.get_kind_chooser(empty), value_t(choice));
		EXPECT_EQ(world->get_settings().player_type[size_t(empty)], kind) << choice;
		EXPECT_EQ(list.get_active_toggle(empty).is_visible(), toggle) << choice;
	}
}

TEST_F(player_windows_test_t, the_colour_chooser_marks_others_and_sets_both_colours)
{
	player_t *p = world->get_player(0);
	player_t *other = world->get_player(1);
	ASSERT_TRUE(p && other);
	// Colours are stored as the first index of a ramp of eight. Ramp 5 becomes 40 and ramp 9
	// becomes 72, and the chooser's buttons are numbered by ramp.
	other->set_player_color(8 * 5, 8 * 9);
	p->set_player_color(8 * 2, 8 * 3);
	auto *chooser = new farbengui_t(p);
	create_win(10, 10, chooser, w_info, 7);
	EXPECT_STREQ(chooser->get_primary_button(5)->get_text(), "X");
	EXPECT_STREQ(chooser->get_primary_button(2)->get_text(), " ") << "the own colour marks nothing";
	EXPECT_STREQ(chooser->get_secondary_button(9)->get_text(), "X");
	EXPECT_TRUE(chooser->get_primary_button(2)->pressed);
	// The button shows a middle shade of its ramp: for ramp 7 this is index 8 * 7 + 4 = 60.
	EXPECT_EQ(chooser->get_primary_button(7)->background_color, color_idx_to_rgb(8 * 7 + 4));

	chooser->action_triggered(chooser->get_primary_button(5), value_t(sint64(0)));
	EXPECT_EQ(p->get_player_color1(), 40) << "a used ramp may be chosen";
	// Still 8 * 3: choosing the first colour must leave the second one alone.
	EXPECT_EQ(p->get_player_color2(), 24);
	chooser->action_triggered(chooser->get_secondary_button(11), value_t(sint64(0)));
	EXPECT_EQ(p->get_player_color2(), 88);
	// Exactly one button stays pressed in each row, so the former choices, ramps 2 and 3, must
	// have been released.
	for (int k = 0; k < farbengui_t::RAMPS; k++) {
		EXPECT_EQ(chooser->get_primary_button(k)->pressed, k == 5);
		EXPECT_EQ(chooser->get_secondary_button(k)->pressed, k == 11);
	}
}

TEST_F(player_windows_test_t, in_a_network_game_the_colour_choice_goes_out_as_the_companys_command)
{
	tool_t::init_menu();
	{
		// The inner block limits the life of the connection. Network mode is switched off while it
		// still exists, and the windows and tools are cleaned up after it.
		quiet_server_connection_t server;
		env_t::networkmode = true;
		player_t *p = world->get_player(0);
		p->set_player_color(8 * 2, 8 * 3);
		auto *chooser = new farbengui_t(p);
		create_win(10, 10, chooser, w_info, 7);
		chooser->action_triggered(chooser->get_primary_button(5), value_t(sint64(0)));
		EXPECT_EQ(p->get_player_color1(), 16) << "this machine does not change it alone";
		// What reaches the server: the command that every machine runs at one step.
		auto *in = new packet_t(server.peer);
		// A packet can arrive in pieces, so sending and receiving repeat until it is complete. The
		// limit of 50 passes turns a missing command into a failure instead of an endless wait.
		for (int i = 0; i < 50 && !in->is_ready(); i++) {
			network_process_send_queues(0);
			network_wait_socket(server.peer, false, 20);
			in->recv();
		}
		std::unique_ptr<network_command_t> cmd(network_command_t::read_from_packet(in));
		ASSERT_NE(cmd, nullptr);
		ASSERT_EQ(cmd->get_id(), network_command_t::NWC_TOOL);
		// The check of the command's number above is what permits this static cast.
		const auto *tool = static_cast<const nwc_tool_t *>(cmd.get());
		EXPECT_EQ(tool->tool_id, tool_change_player_t::ID);
		EXPECT_EQ(tool->plnr, 0);
		// The parameter carries the player number 0, the new first colour 8 * 5 = 40 and the
		// unchanged second colour 8 * 3 = 24.
		EXPECT_STREQ(tool->defpar.c_str(), "c,0,40,24");
		env_t::networkmode = false;
	}
	destroy_all_win(true);
	tool_t::exit_menu();
}

TEST_F(player_windows_test_t, passwords_set_unlock_and_stay_locked_when_wrong)
{
	player_t *p = world->get_player(0);
	{
		password_frame_t frame(p);
		EXPECT_TRUE(frame.shows_name_input());
		type_and_return(frame, frame.get_password_input(), "secret");
	}
	EXPECT_EQ(p->get_password_hash(), hash_of("secret"));
	// The world keeps a hash per player beside the one in the player itself, and setting a
	// password has to update both.
	EXPECT_EQ(world->get_player_password_hash(0), hash_of("secret"));
	EXPECT_FALSE(p->is_locked());

	p->set_locked(true);
	const struct {
		const char *typed;
		bool locked_after;
	} cases[] = {{"wrong", true}, {"", true}, {"secret", false}};
	for (const auto &[typed, locked_after] : cases) {
		// Locked anew in each round, so that every typed text meets a locked company whatever the
		// round before did.
		p->set_locked(true);
		// A new window is needed each time, since Return closes it. The pointer must not be used
		// after type_and_return().
		auto *frame = new password_frame_t(p);
		create_win(frame, w_info, 157);
		if (world->get_active_player_nr() != 1) {
			EXPECT_FALSE(frame->shows_name_input()) << "a locked company shows its name as text";
		}
		type_and_return(*frame, frame->get_password_input(), typed);
		EXPECT_EQ(p->is_locked(), locked_after) << typed;
		EXPECT_EQ(win_get_magic(157), nullptr) << "Return closes the window";
	}
	EXPECT_EQ(p->get_password_hash(), hash_of("secret")) << "unlocking keeps the password";

	// Losing the focus with an empty text does nothing; Return with it sets no password.
	password_frame_t frame(p);
	frame.action_triggered(&frame.get_password_input(), value_t(sint64(0)));
	EXPECT_EQ(p->get_password_hash(), hash_of("secret"));
	// On the locked company above, an empty text merely failed to unlock. Now that it is unlocked,
	// the same input with Return removes the password.
	type_and_return(frame, frame.get_password_input(), "");
	EXPECT_TRUE(p->get_password_hash().empty());
}

TEST_F(player_windows_test_t, hashes_compare_equal_only_when_every_byte_matches)
{
	const pwd_hash_t a = hash_of("a");
	// Changes a single bit in one byte at a time, over all positions. A comparison that skipped
	// the last bytes or stopped early would call one of these pairs equal.
	for (size_t i = 0; i < SHA1::DIGEST_SIZE; i++) {
		pwd_hash_t b = a;
		b[i] = uint8(b[i] ^ 0x40);
		EXPECT_FALSE(password_frame_t::same_hash(a, b)) << i;
	}
	EXPECT_TRUE(password_frame_t::same_hash(a, hash_of("a")));
}

TEST_F(player_windows_test_t, return_in_the_name_input_closes_the_window)
{
	player_t *p = world->get_player(0);
	auto *frame = new password_frame_t(p);
	create_win(frame, w_info, 157);
	type_and_return(*frame, frame->get_name_input(), "Velmardon Freight");
	EXPECT_EQ(win_get_magic(157), nullptr);
}

TEST_F(player_windows_test_t, a_locked_company_asks_for_its_password_before_a_tool_is_selected)
{
	player_t *p = world->get_player(0);
	p->set_locked(true);
	// Raising land is not safe to select and work in a network game.
	const std::unique_ptr<tool_t> raise(create_tool(tool_t::GENERAL_TOOL | 2));
	// A precondition of the test: the password is expected for a tool that lacks at least one of
	// the two properties.
	ASSERT_FALSE(raise->is_init_network_save() && raise->is_work_network_save());
	world->set_tool(raise.get(), p);
	// The window number contains the player number, so each company has a password window of its
	// own.
	EXPECT_NE(dynamic_cast<password_frame_t *>(win_get_magic(magic_pwd_t + p->get_player_nr())), nullptr);
	EXPECT_NE(world->get_tool(p->get_player_nr()), raise.get()) << "the tool stays unselected";
	destroy_all_win(true);
	p->set_locked(false);
}

namespace {

/// This machine as a client of a network game whose server is the far end of a socket pair: the test sends what
/// the server would, and the world runs it as it arrives.
class network_player_list_test_t : public settings_windows_test_t {
protected:
	// Windows are closed while world and connection still exist. Network mode is reset last,
	// because the other tests expect it to be off.
	~network_player_list_test_t() override
	{
		destroy_all_win(true);
		server.reset();
		env_t::networkmode = false;
	}

	void join_as_client()
	{
		set_up();
		server = std::make_unique<quiet_server_connection_t>();
		env_t::networkmode = true;
		// The commands in these tests carry OLD_MAP as their map counter, so the world has to
		// start with the same value.
		world->set_map_counter(OLD_MAP);
		world->network_game_set_pause(false, 10);
	}

	/// Passes of the client's main loop until the condition holds, at most a bounded number.
	template <class F> bool run_until(F done)
	{
		for (int i = 0; i < 2000 && !done(); i++) {
			world->process_network_commands(&ms);
			// A frame runs only while the world is below the barrier, so the client does not get
			// ahead of the step that the server has released.
			if (env_t::networkmode && !world->is_paused() && world->get_sync_steps() < world->get_sync_steps_barrier()) {
				world->network_frame(ms);
			}
			network_wait_socket(server->peer, false, 0);
		}
		// Asked once more after the loop, so a condition that came true in the very last pass
		// still counts.
		return done();
	}

	/// The server's creation of a human company in the slot at the sync step.
	void found_company(uint8 slot, uint32 step)
	{
		nwc_chg_player_t create(step, OLD_MAP, nwc_chg_player_t::CREATE, slot, 1);
		create.exec = true;
		ASSERT_TRUE(create.send(server->peer));
		// Releases steps beyond the creation. With step 12 the barrier moves to 17, and the client
		// can reach step 12 and execute the command.
		ASSERT_TRUE(nwc_step_t(step + 5, OLD_MAP).send(server->peer));
		ASSERT_TRUE(run_until([&] { return world->get_player(slot) != nullptr; })) << "slot " << int(slot);
	}

	uint8 empty_slot() const
	{
		for (uint8 i = 2; i < ki_kontroll_t::SLOTS; i++) {
			if (!world->get_player(i)) {
				return i;
			}
		}
		ADD_FAILURE() << "no empty slot";
		// Recording the failure does not leave the method, so the caller still needs some slot
		// number.
		return 14;
	}

	/// The pixels of the button drawn in the colour of the texts on coloured buttons.
	static int text_pixels(const ki_kontroll_t *list, const button_t &button)
	{
		// Reads the screen, so the list must have been drawn since its last change. Each pixel
		// that matches the text colour exactly adds one.
		const scr_coord at = screen_pos(list, &button);
		int count = 0;
		for (scr_coord_val y = at.y; y < at.y + button.get_size().h; y++) {
			for (scr_coord_val x = at.x; x < at.x + button.get_size().w; x++) {
				count += *pixel_address(x, y) == gui_theme_t::gui_color_colored_button_text;
			}
		}
		return count;
	}

	static constexpr uint32 OLD_MAP = 100, NEW_MAP = 200;
	std::unique_ptr<quiet_server_connection_t> server;
	sint32 ms = 0;
};

} // namespace

TEST_F(network_player_list_test_t, an_open_list_shows_a_company_founded_over_the_network)
{
	run_isolated([this] {
		join_as_client();
		auto *list = new ki_kontroll_t();
		create_win(10, 10, list, w_info, 9);
		const uint8 slot = empty_slot();
		// Drawn once with the slot empty, so the list has to change a row it has already shown.
		display_all_win();
		ASSERT_TRUE(list->get_kind_chooser(slot).is_visible());

		found_company(slot, 12);
		display_all_win();
		EXPECT_TRUE(list->get_company_button(slot).is_visible()) << "the company's row, not the chooser";
		EXPECT_FALSE(list->get_kind_chooser(slot).is_visible());
		EXPECT_TRUE(list->get_lock_button(slot)->is_visible());
		EXPECT_STREQ(list->get_company_button(slot).get_text(), world->get_player(slot)->get_name());
		screenshot("players_network_company");
		EXPECT_GT(text_pixels(list, list->get_company_button(slot)), 0) << "the name is drawn";
	});
}

TEST_F(network_player_list_test_t, after_the_reload_of_another_clients_join_the_list_shows_the_names)
{
	run_isolated([this] {
		join_as_client();
		const uint8 slot = empty_slot();
		found_company(slot, 12);
		// Opened as a player opens it, with the companies there.
		auto *list = new ki_kontroll_t();
		create_win(10, 10, list, w_info, 9);
		display_all_win();

		// Another client joins: every machine saves its game and loads it again, companies and names anew.
		ASSERT_TRUE(nwc_sync_t(world->get_sync_steps() + 1, OLD_MAP, 7, NEW_MAP).send(server->peer));
		// The save and reload is set for the next step. This message releases four steps more, so
		// that the client can get there.
		ASSERT_TRUE(nwc_step_t(world->get_sync_steps() + 5, OLD_MAP).send(server->peer));
		// The new map counter is the sign that the reload is complete. Only then are the players
		// asked for again.
		ASSERT_TRUE(run_until([&] { return world->get_map_counter() == NEW_MAP; }));
		ASSERT_EQ(win_get_magic(magic_ki_kontroll_t), list) << "the list stays open through the reload";
		display_all_win();
		int companies = 0;
		for (uint8 i = 0; i < ki_kontroll_t::SLOTS; i++) {
			// Fetched from the world after the reload, because player pointers from before it
			// belong to objects that were replaced.
			if (const player_t *p = world->get_player(i)) {
				companies++;
				ASSERT_TRUE(list->get_company_button(i).is_visible()) << int(i);
				EXPECT_STREQ(list->get_company_button(i).get_text(), p->get_name()) << int(i);
				EXPECT_GT(text_pixels(list, list->get_company_button(i)), 0) << int(i);
			}
		}
		EXPECT_GE(companies, 3);
		screenshot("players_after_reload");
	});
}

TEST_F(player_windows_test_t, the_open_player_list_drops_a_company_that_the_month_removed)
{
	world->call_change_player_tool(1, 3, 1, false);
	player_t *broke = world->get_player(3);
	ASSERT_NE(broke, nullptr);
	// Books one more than the whole net wealth: a company worth 1000 gets -1001 and ends at -1,
	// just below zero.
	broke->get_finance()->book_account(-broke->get_finance()->get_netwealth() - 1);
	auto *list = new ki_kontroll_t();
	create_win(10, 10, list, w_info, 9);
	ASSERT_TRUE(list->get_company_button(3).is_visible());
	world->get_settings().freeplay = false;
	// Steps to the next January from whatever month the world is in: with a last month of 5, these
	// are 12 - 5 = 7 months.
	world->step_month(sint16(12 - world->get_last_month()));
	ASSERT_EQ(world->get_player(3), nullptr) << "a bankrupt company goes in January";
	// Checked before the test draws again, so the list must have learned of the removal without a
	// redraw requested here.
	EXPECT_FALSE(list->get_company_button(3).is_visible());
	EXPECT_TRUE(list->get_kind_chooser(3).is_visible()) << "the slot is free again";
	win_display_flush(0);
	const std::string shots = VELU_PROGRAM_DIR "../windows/players_removed/";
	std::filesystem::create_directories(shots);
	const scoped_chdir_t in_shots(shots);
	std::filesystem::remove_all("screenshot");
	std::filesystem::create_directories("screenshot");
	ASSERT_TRUE(display_snapshot(0, 0, 800, 600));
}

TEST_F(network_player_list_test_t, the_public_service_switching_to_a_locked_company_asks_the_server_to_unlock_it)
{
	run_isolated([this] {
		join_as_client();
		const uint8 slot = empty_slot();
		found_company(slot, 12);
		player_t *target = world->get_player(slot);
		player_t *pub = world->get_public_player();
		ASSERT_NE(target, nullptr);
		ASSERT_NE(pub, nullptr);
		auto *list = new ki_kontroll_t();
		create_win(10, 10, list, w_info, 9);

		// Who switches, and whether the company has a password this machine has not matched.
		const struct {
			uint8 from;
			bool locked;
			bool asks;
		} cases[] = {
		    {1, true, true},
		    {1, false, false},
		    {0, true, false},
		};
		for (const auto &[from, locked, asks] : cases) {
			SCOPED_TRACE(testing::Message() << "from " << int(from) << " locked " << locked);
			world->switch_active_player(from, true);
			ASSERT_EQ(world->get_active_player_nr(), from);
			// Set after the switch to the starting player and before drawing, so each round begins
			// with a known lock, no pending request and a matching picture.
			target->set_locked(locked);
			target->set_unlock_pending(false);
			display_all_win();
			const scr_coord lock_at = screen_pos(list, list->get_lock_button(slot));
			const scr_size lock_size = list->get_lock_button(slot)->get_size();
			// The middle of the lock square as drawn before the click, kept as the reference for
			// the changed colour below.
			const PIXVAL locked_square = *pixel_address(lock_at.x + lock_size.w / 2, lock_at.y + lock_size.h / 2);
			click(list, &list->get_switch_button(slot));
			ASSERT_EQ(world->get_active_player_nr(), slot);
			// The click does not alter the lock itself. A request on its way shows only in the
			// pending flag.
			EXPECT_EQ(target->is_locked(), locked);
			EXPECT_EQ(target->is_unlock_pending(), asks);
			if (asks) {
				// What reaches the server: the company's number with the empty password.
				std::unique_ptr<network_command_t> cmd;
				// Other commands may come first, so up to 20 packets are read until the request is
				// found.
				for (int tries = 0; tries < 20 && !cmd; tries++) {
					auto *in = new packet_t(server->peer);
					for (int i = 0; i < 50 && !in->is_ready(); i++) {
						network_process_send_queues(0);
						network_wait_socket(server->peer, false, 20);
						in->recv();
					}
					// Nothing complete after 50 passes means that no more is coming. The
					// unfinished packet was not handed on, so it is deleted here.
					if (!in->is_ready()) {
						delete in;
						break;
					}
					std::unique_ptr<network_command_t> got(network_command_t::read_from_packet(in));
					// Answers about unlocked companies name none; the request names one.
					if (got && got->get_id() == network_command_t::NWC_AUTH_PLAYER &&
					    static_cast<const nwc_auth_player_t *>(got.get())->plnr != 255) {
						cmd = std::move(got);
					}
				}
				ASSERT_NE(cmd, nullptr) << "no request to unlock";
				const auto *auth = static_cast<const nwc_auth_player_t *>(cmd.get());
				EXPECT_EQ(auth->plnr, slot);
				EXPECT_TRUE(auth->hash.empty());
				EXPECT_EQ(auth->unlock, 0);
				// The lock square shows the company unlocked on this machine.
				screenshot("players_public_service_unlocks");
				const scr_coord at = screen_pos(list, list->get_lock_button(slot));
				const scr_size size = list->get_lock_button(slot)->get_size();
				const PIXVAL now = *pixel_address(at.x + size.w / 2, at.y + size.h / 2);
				EXPECT_NE(now, locked_square) << "the square still shows the lock";
				// Yellow: strong red and green, little blue (16-bit screen colours: 5, 6, 5 bits).
				EXPECT_GT((now >> 11) & 31, 20);
				// Full yellow, 0xFFE0, would give 31, 63 and 0 in these three checks.
				EXPECT_GT((now >> 5) & 63, 40);
				EXPECT_LT(now & 31, 12);
			}
		}
		target->set_locked(false);
		target->set_unlock_pending(false);
	});
}

namespace {

/// The player list under the game's own font and theme, in a world of its own.
class player_list_test_t : public settings_windows_test_t {};

} // namespace

TEST_F(player_list_test_t, a_company_that_a_scenario_removes_leaves_the_open_list)
{
	run_isolated([this] {
		set_up();
		temp_dir_t dir;
		test_host_t scenario(dir);
		ASSERT_TRUE(scenario.load_ok);
		auto *list = new ki_kontroll_t();
		create_win(10, 10, list, w_info, 9);
		// A computer player and a human company, each removed by the scenario while the list is open.
		const struct {
			uint8 slot;
			uint8 kind;
		} cases[] = {{5, 2}, {6, 1}};
		for (const auto &[slot, kind] : cases) {
			SCOPED_TRACE(testing::Message() << "slot " << int(slot));
			ASSERT_EQ(world->init_new_player(slot, kind), nullptr);
			// The new company is announced to the list by hand. No such call follows the removal
			// below, so the list has to notice that by itself.
			list->update_data();
			display_all_win();
			// The button belongs to the list, not to the player, so this reference stays usable
			// after the company is gone.
			const button_t &company = list->get_company_button(slot);
			ASSERT_TRUE(company.is_visible());
			const scr_coord at = screen_pos(list, &company) + scr_coord(company.get_size().w / 2, company.get_size().h / 2);
			const PIXVAL shown = *pixel_address(at.x, at.y);

			// The script's result comes back as text, hence the comparison with "true". For slot 5
			// the script removes player_x(5).
			EXPECT_EQ(scenario.evaluate("world.remove_player(player_x(" + std::to_string(slot) + "))"), "true");
			ASSERT_EQ(world->get_player(slot), nullptr);
			screenshot("players_removed_by_scenario");
			EXPECT_FALSE(company.is_visible()) << "the row of a company that is gone";
			EXPECT_TRUE(list->get_kind_chooser(slot).is_visible());
			EXPECT_FALSE(list->get_lock_button(slot)->is_visible());
			// Compares the same screen position before and after, because a hidden button could
			// still leave its old picture behind.
			EXPECT_NE(*pixel_address(at.x, at.y), shown) << "the company's box is still drawn";
		}
	});
}
