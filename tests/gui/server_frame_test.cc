// The join-game dialog: the server list with its filters, offline servers, a server that does not answer, the
// nickname, and the information window it becomes inside a network game.
#include <gtest/gtest.h>

#include <memory>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <string>

#include "dataobj/translator.h"
#include "display/velgraph16_internal.h"
#include "gui/server_frame.h"
#include "gui/settings_windows_fixture.h"
#include "network/http_peer.h"
#include "network/network_http.h"
#include "network/network_join.h"
#include "network/pakset_compare.h"
#include "network/network_query.h"
#include "network/network_support.h"
#include "network/pakset_info.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/velstring.h"
#include "veltool.h"

namespace {

std::string http_answer(const std::string &body)
{
	return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

class server_dialog : public settings_windows_test_t {
protected:
	void set_up_dialog_world()
	{
		env_t::objfilename = "pak.test/";
		// Connections go out from the loopback address, as the game's own list of addresses would allow.
		env_t::listen.clear();
		env_t::listen.append("127.0.0.1");
		set_up();
		old_address = env_t::announce_address;
		http_timeouts = {2000, 1000, 1000};
	}

	~server_dialog() override { env_t::announce_address = old_address; }

	static std::vector<std::string> items(const server_frame_t *dialog)
	{
		std::vector<std::string> texts;
		const gui_scrolled_list_t &list = dialog->get_server_list();
		for (int i = 0; i < list.get_count(); i++) {
			texts.push_back(list.get_element(i)->get_text());
		}
		return texts;
	}

	static PIXVAL colour_of(const server_frame_t *dialog, int index)
	{
		const auto *item =
		    dynamic_cast<const server_frame_t::server_scrollitem_t *>(dialog->get_server_list().get_element(index));
		return item ? item->get_color() : 0;
	}

	/// Types the text into the field as a player does: a click into it, all marked, then key by key.
	static void type_into(const server_frame_t *dialog, gui_textinput_t *field, const std::string &text)
	{
		click(dialog, field);
		// Ctrl+A: what was there goes with the first key.
		route(key_event(1, MODIFIER_CONTROL));
		for (const char c : text) {
			route(key_event(uint64(uint8(c))));
		}
	}

	static gui_textinput_t *address_field(const server_frame_t *dialog)
	{
		std::vector<gui_textinput_t *> inputs;
		collect(dialog, inputs);
		return inputs.empty() ? nullptr : inputs[0];
	}

	static gui_textinput_t *nickname_field(const server_frame_t *dialog)
	{
		std::vector<gui_textinput_t *> inputs;
		collect(dialog, inputs);
		return inputs.empty() ? nullptr : inputs.back();
	}

	/// Draws frames, as the main loop does, until the query has ended or ten seconds have passed.
	static bool finish_query(const server_frame_t *dialog)
	{
		const uint32 end = dr_time() + 10000;
		while (dialog->is_querying() && sint32(end - dr_time()) > 0) {
			display_all_win();
		}
		return !dialog->is_querying();
	}

	/// Pixels of the summary drawn in the text colour.
	static int summary_pixels(const server_frame_t *dialog)
	{
		const gui_textarea_t &area = dialog->get_summary_area();
		const scr_coord at = screen_pos(dialog, &area);
		int count = 0;
		for (scr_coord_val y = at.y; y < at.y + area.get_size().h; y++) {
			for (scr_coord_val x = at.x; x < at.x + area.get_size().w; x++) {
				count += *pixel_address(x, y) == gui_theme_t::gui_color_text;
			}
		}
		return count;
	}

	static size_t count_of(const std::string &text, const std::string &part)
	{
		size_t n = 0;
		for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
			n++;
		}
		return n;
	}

	std::string old_address;
};

/// This pak set's servers beside ones of another revision, another pak set, offline ones and a short row.
const std::string server_list = "Alpha,alpha.example:13353,8943,pak.test 1.0,1\n"
                                "Beta,beta.example:4000,8943,pak.test,2\n"
                                "Gamma,gamma.example,8943,pak.test,0\n"
                                "Delta,delta.example,0,pak.test,1\n"
                                "Epsilon,eps.example,8943,pak.other,1\n"
                                "\"Zeta, the short\",z.example,8943,pak.test\n"
                                "Eta,e:1,8943,pak.test,1\n";

} // namespace

TEST_F(server_dialog, lists_the_fitting_servers_and_the_offline_ones_on_request)
{
	run_isolated([this] {
		set_up_dialog_world();
		http_peer_t peer({http_answer(server_list), http_answer(server_list), http_answer(server_list)});
		env_t::announce_address = peer.address();
		const std::unique_ptr<tool_t> tool(create_tool(tool_t::DIALOGE_TOOL | 28));
		world->set_tool(tool.get(), world->get_active_player());
		auto *dialog = dynamic_cast<server_frame_t *>(win_get_magic(magic_server_frame_t));
		ASSERT_NE(dialog, nullptr);
		EXPECT_TRUE(tool->is_selected()) << "the tool shows the open window";
		// The default port is cut off; another port and a short address stay as they are.
		EXPECT_EQ(items(dialog), (std::vector<std::string>{"Alpha (alpha.example)", "Eta (e:1)"}));
		EXPECT_EQ(colour_of(dialog, 0), color_idx_to_rgb(147));
		EXPECT_FALSE(dialog->get_join_button().is_enabled()) << "nothing chosen yet";
		screenshot("join_game");

		click(dialog, "Show offline");
		EXPECT_EQ(items(dialog), (std::vector<std::string>{"Alpha (alpha.example)", "Beta (beta.example:4000)",
		                             "Gamma (gamma.example)", "Zeta, the short (z.example)", "Eta (e:1)"}));
		EXPECT_EQ(colour_of(dialog, 1), gui_theme_t::gui_color_text_strong);
		EXPECT_EQ(dialog->get_server_list().get_selection(), -1);

		// An offline server is not asked.
		dialog->action_triggered(const_cast<gui_scrolled_list_t *>(&dialog->get_server_list()), value_t(sint64(2)));
		EXPECT_STREQ(dialog->get_summary().get_str(), "Cannot connect to offline server!");
		EXPECT_FALSE(dialog->get_join_button().is_enabled());

		click(dialog, "Show mismatched");
		std::vector<std::string> all = items(dialog);
		EXPECT_EQ(all.size(), 7u) << "every revision and pak set";

		tool->init(world->get_active_player());
		EXPECT_EQ(win_get_magic(magic_server_frame_t), nullptr) << "the tool closes it again";
		EXPECT_EQ(peer.requests().size(), 3u) << "each filter change downloads the list again";
	});
}

TEST_F(server_dialog, names_no_list_of_its_own_and_asks_none)
{
	run_isolated([this] {
		set_up_dialog_world();
		EXPECT_EQ(old_address, "") << "no public list runs for this game";
		create_win(new server_frame_t(), w_info, magic_server_frame_t);
		auto *dialog = dynamic_cast<server_frame_t *>(win_get_magic(magic_server_frame_t));
		ASSERT_NE(dialog, nullptr);
		EXPECT_TRUE(items(dialog).empty());
		EXPECT_FALSE(dialog->update_serverlist()) << "nothing to download";
	});
}

TEST_F(server_dialog, a_server_that_does_not_answer_disables_joining)
{
	run_isolated([this] {
		set_up_dialog_world();
		env_t::announce_address = closed_address();
		create_win(new server_frame_t(), w_info, magic_server_frame_t);
		auto *dialog = dynamic_cast<server_frame_t *>(win_get_magic(magic_server_frame_t));
		ASSERT_NE(dialog, nullptr);
		EXPECT_TRUE(items(dialog).empty()) << "no list, and no message either";
		EXPECT_NE(std::string(dialog->get_summary().get_str()).find("Towns 0"), std::string::npos)
		    << "the running game is shown: " << dialog->get_summary().get_str();
		tstrncpy(server_frame_t::newserver_name, closed_address().c_str(), sizeof(server_frame_t::newserver_name));
		{
			// The query is the player's own doing: the log names the address as a message, not as a warning.
			const log_capture_t log(log_t::LEVEL_MESSAGE);
			click(dialog, "Query server");
			const std::string text = log.text();
			EXPECT_EQ(text.find("Warning"), std::string::npos) << text;
			EXPECT_TRUE(text.starts_with("Message")) << text;
			EXPECT_NE(text.find(std::string("newserver_name: ") + server_frame_t::newserver_name), std::string::npos)
			    << text;
		}
		ASSERT_TRUE(finish_query(dialog));
		// And it says why.
		EXPECT_EQ(std::string(dialog->get_summary().get_str()),
		    "Server did not respond!\nCould not connect to " + std::string(server_frame_t::newserver_name));
		EXPECT_FALSE(dialog->get_join_button().is_enabled());
		EXPECT_FALSE(dialog->get_mismatch_button().is_enabled());

		// Joining without an answered server does nothing but log.
		const_cast<button_t &>(dialog->get_join_button()).enable();
		dialog->action_triggered(const_cast<button_t *>(&dialog->get_join_button()), value_t());
		EXPECT_EQ(win_get_magic(magic_server_frame_t), dialog);
		EXPECT_FALSE(dialog->get_join_button().is_enabled());
	});
}

TEST_F(server_dialog, inside_a_network_game_it_only_informs)
{
	run_isolated([this] {
		set_up_dialog_world();
		env_t::networkmode = true;
		env_t::announce_address = closed_address();
		env_t::nickname = "Ann";
		create_win(new server_frame_t(), w_info, magic_server_frame_t);
		auto *dialog = dynamic_cast<server_frame_t *>(win_get_magic(magic_server_frame_t));
		ASSERT_NE(dialog, nullptr);
		std::vector<button_t *> buttons;
		collect(dialog, buttons);
		for (const button_t *b : buttons) {
			EXPECT_STRNE(b->get_text(), "join game");
			EXPECT_STRNE(b->get_text(), "Query server");
		}
		// A name the server gave shows up in the field.
		env_t::nickname = "Ann#2";
		display_all_win();
		std::vector<gui_textinput_t *> inputs;
		collect(dialog, inputs);
		ASSERT_EQ(inputs.size(), 1u);
		EXPECT_STREQ(inputs[0]->get_text(), "Ann#2");
		env_t::networkmode = false;
	});
}

TEST_F(server_dialog, one_click_asks_once_and_a_refusal_for_now_is_no_silence)
{
	run_isolated([this] {
		set_up_dialog_world();
		env_t::announce_address = closed_address();
		// Every question after the first is one too many for this server, however long the test takes.
		env_t::server_join_interval = 600;
		// The pak set of both machines, as after loading it.
		pakset_info_t::calculate_checksum();
		forked_server_t server(world.get());
		create_win(new server_frame_t(), w_info, magic_server_frame_t);
		auto *dialog = dynamic_cast<server_frame_t *>(win_get_magic(magic_server_frame_t));
		ASSERT_NE(dialog, nullptr);
		type_into(dialog, address_field(dialog), server.address);
		// The click leaves the field that was changed, and presses the button.
		click(dialog, "Query server");
		EXPECT_TRUE(dialog->is_querying()) << "the click comes back before the answer";
		ASSERT_TRUE(finish_query(dialog));
		EXPECT_TRUE(dialog->get_join_button().is_enabled()) << dialog->get_summary().get_str();
		screenshot("join_game_answered");
		EXPECT_GT(summary_pixels(dialog), 0);

		// Asked again at once, the server refuses for now: what it told a moment ago holds.
		click(dialog, "Query server");
		ASSERT_TRUE(finish_query(dialog));
		const std::string summary = dialog->get_summary().get_str();
		EXPECT_TRUE(summary.starts_with("Server busy\n")) << summary;
		EXPECT_EQ(summary.find("Server did not respond!"), std::string::npos) << summary;
		EXPECT_TRUE(dialog->get_join_button().is_enabled());
		screenshot("join_game_busy");
		// The line that came grows the window: its buttons stand whole inside it, drawn over the black screen.
		const scr_coord at = win_get_pos(dialog);
		const scr_size size = dialog->get_windowsize();
		for (const button_t *b : {&dialog->get_join_button(), &dialog->get_mismatch_button()}) {
			const scr_coord p = screen_pos(dialog, b);
			EXPECT_LE(p.y + b->get_size().h, at.y + size.h) << b->get_text() << " is cut by the window's edge";
			EXPECT_NE(*pixel_address(p.x + b->get_size().w / 2, p.y + b->get_size().h - 2), PIXVAL(0))
			    << b->get_text() << "'s lower edge is drawn";
		}
		EXPECT_GE(size.h, dialog->get_min_windowsize().h);

		const std::string log = server.stop();
		EXPECT_EQ(count_of(log, "received cmd id=1 nwc_gameinfo_t"), 2u) << "one question for each click\n" << log;
		EXPECT_EQ(count_of(log, "asks too often"), 1u) << log;
	});
}

TEST_F(server_dialog, a_running_server_answers_between_the_steps_it_sends)
{
	run_isolated([this] {
		set_up_dialog_world();
		env_t::announce_address = closed_address();
		pakset_info_t::calculate_checksum();
		// A running game sends its steps to every connection, the one that only asks among them.
		forked_server_t server(world.get(), true);
		create_win(new server_frame_t(), w_info, magic_server_frame_t);
		auto *dialog = dynamic_cast<server_frame_t *>(win_get_magic(magic_server_frame_t));
		ASSERT_NE(dialog, nullptr);
		tstrncpy(server_frame_t::newserver_name, server.address.c_str(), sizeof(server_frame_t::newserver_name));
		click(dialog, "Query server");
		ASSERT_TRUE(finish_query(dialog));
		EXPECT_TRUE(dialog->get_join_button().is_enabled()) << dialog->get_summary().get_str();
		EXPECT_NE(std::string(dialog->get_summary().get_str()).find("Towns 0"), std::string::npos)
		    << dialog->get_summary().get_str();
		const std::string log = server.stop();
		EXPECT_EQ(count_of(log, "received cmd id=1 nwc_gameinfo_t"), 1u) << log;
	});
}

TEST_F(server_dialog, game_information_that_cannot_be_read_is_called_so_and_not_silence)
{
	run_isolated([this] {
		set_up_dialog_world();
		env_t::announce_address = closed_address();
		const int port = free_loopback_port();
		const int listener = listen_loopback(port);
		create_win(new server_frame_t(), w_info, magic_server_frame_t);
		auto *dialog = dynamic_cast<server_frame_t *>(win_get_magic(magic_server_frame_t));
		ASSERT_NE(dialog, nullptr);
		const std::string address = "127.0.0.1:" + std::to_string(port);
		type_into(dialog, address_field(dialog), address);
		route(key_event(KEY_ENTER));
		ASSERT_TRUE(dialog->is_querying());
		// The server answers the question with bytes that are no game information.
		int peer = -1;
		for (int frames = 0; frames < 500 && peer < 0; frames++) {
			display_all_win();
			if (network_wait_socket(listener, false, 10)) {
				peer = accept(listener, nullptr, nullptr);
			}
		}
		ASSERT_GE(peer, 0);
		// The question goes out as the window is drawn.
		bool asked = false;
		for (int frames = 0; frames < 500 && !asked; frames++) {
			display_all_win();
			asked = network_wait_socket(peer, false, 10);
		}
		char request[64];
		ASSERT_TRUE(asked);
		ASSERT_GT(recv(peer, request, sizeof(request), 0), 0);
		const std::string bytes(2000, 'x');
		nwc_gameinfo_t answer;
		answer.len = uint32(bytes.size());
		ASSERT_TRUE(answer.send(peer));
		ASSERT_EQ(write(peer, bytes.data(), bytes.size()), ssize_t(bytes.size()));
		ASSERT_TRUE(finish_query(dialog));
		const std::string said = dialog->get_summary().get_str();
		EXPECT_EQ(said, translator::translate("Unreadable game information")) << said;
		EXPECT_FALSE(dialog->get_join_button().is_enabled());
		screenshot("join_game_unreadable_answer");
		EXPECT_GT(summary_pixels(dialog), 0);
		destroy_win(dialog);
		close(peer);
		close(listener);
	});
}

TEST_F(server_dialog, a_server_that_does_not_answer_holds_neither_the_game_nor_the_window)
{
	run_isolated([this] {
		set_up_dialog_world();
		env_t::announce_address = closed_address();
		const struct {
			const char *what;
			/// Whether the listening socket's queue is full, so that no further connection is taken.
			bool full;
			const char *stage;
			const char *reason;
		} cases[] = {
		    {"takes no connection", true, "Connecting to the server ...", "\nCould not connect to "},
		    {"takes the connection and never answers", false, "Waiting for the server's answer ...", nullptr},
		};
		for (const auto &[what, full, stage, reason] : cases) {
			SCOPED_TRACE(what);
			const int port = free_loopback_port();
			const int listener = socket(AF_INET, SOCK_STREAM, 0);
			sockaddr_in a = {};
			a.sin_family = AF_INET;
			a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			a.sin_port = htons(uint16_t(port));
			ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof(a)), 0);
			ASSERT_EQ(listen(listener, full ? 0 : 8), 0);
			// A queue of one place, taken.
			const int filler = full ? connect_loopback(port) : -1;
			ASSERT_TRUE(!full || filler >= 0);

			// The waits are a minute long: whatever the machine's load, the time-out comes only when the test
			// brings it.
			network_query_times = {60000, 60000};
			create_win(new server_frame_t(), w_info, magic_server_frame_t);
			auto *dialog = dynamic_cast<server_frame_t *>(win_get_magic(magic_server_frame_t));
			ASSERT_NE(dialog, nullptr);
			const std::string address = "127.0.0.1:" + std::to_string(port);
			type_into(dialog, address_field(dialog), address);
			route(key_event(KEY_ENTER));
			ASSERT_TRUE(dialog->is_querying()) << "Return comes back before the answer";
			// The game goes on and the window is drawn again and again while the server keeps silent.
			int frames = 0;
			for (; frames < 200 && !std::string(dialog->get_summary().get_str()).starts_with(stage); frames++) {
				display_all_win();
				network_wait_socket(listener, false, 1);
			}
			for (int i = 0; i < 20; i++, frames++) {
				world->sync_step(20, true, true);
				display_all_win();
			}
			ASSERT_TRUE(dialog->is_querying()) << dialog->get_summary().get_str();
			EXPECT_GE(frames, 20);
			const std::string progress = dialog->get_summary().get_str();
			EXPECT_TRUE(progress.starts_with(std::string(stage) + "\n" + address + "\n")) << progress;
			EXPECT_FALSE(dialog->get_join_button().is_enabled());
			screenshot(std::string("join_game_waiting_") + (full ? "connect" : "answer"));
			EXPECT_GT(summary_pixels(dialog), 0) << "the progress shows";

			network_query_times = {0, 0};
			ASSERT_TRUE(finish_query(dialog));
			const std::string said = dialog->get_summary().get_str();
			EXPECT_EQ(said, std::string("Server did not respond!") + (reason ? reason + address : "")) << said;
			EXPECT_FALSE(dialog->get_join_button().is_enabled());
			screenshot(std::string("join_game_no_answer_") + (full ? "connect" : "answer"));
			EXPECT_GT(summary_pixels(dialog), 0);
			destroy_win(dialog);
			network_query_times = {};
			if (filler >= 0) {
				close(filler);
			}
			close(listener);
		}
	});
}

TEST_F(server_dialog, a_join_to_a_server_that_stops_answering_holds_neither_the_game_nor_the_window)
{
	run_isolated([this] {
		set_up_dialog_world();
		env_t::announce_address = closed_address();
		pakset_info_t::calculate_checksum();
		const struct {
			const char *what;
			/// Whether the listening socket's queue is full, so that no further connection is taken.
			bool full;
			const char *stage;
			const char *reason;
		} cases[] = {
		    {"takes no connection", true, "Connecting to the server ...", "Server did not respond!\nCould not connect to "},
		    {"takes the connection and never answers", false, "Waiting for the server's answer ...",
		        "Server did not respond!"},
		};
		for (const auto &[what, full, stage, reason] : cases) {
			SCOPED_TRACE(what);
			// The server answers the dialog's question, then hangs: its port takes connections no more, or only
			// into a queue that nobody reads.
			auto server = std::make_unique<forked_server_t>(world.get());
			const int port = server->port;
			const std::string address = server->address;
			create_win(new server_frame_t(), w_info, magic_server_frame_t);
			auto *dialog = dynamic_cast<server_frame_t *>(win_get_magic(magic_server_frame_t));
			ASSERT_NE(dialog, nullptr);
			tstrncpy(server_frame_t::newserver_name, address.c_str(), sizeof(server_frame_t::newserver_name));
			click(dialog, "Query server");
			ASSERT_TRUE(finish_query(dialog));
			ASSERT_TRUE(dialog->get_join_button().is_enabled()) << dialog->get_summary().get_str();
			server->stop();
			server.reset();
			const int listener = socket(AF_INET, SOCK_STREAM, 0);
			const int on = 1;
			setsockopt(listener, SOL_SOCKET, SO_REUSEADDR, &on, sizeof(on));
			sockaddr_in a = {};
			a.sin_family = AF_INET;
			a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
			a.sin_port = htons(uint16_t(port));
			ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr *>(&a), sizeof(a)), 0);
			ASSERT_EQ(listen(listener, full ? 0 : 8), 0);
			const int filler = full ? connect_loopback(port) : -1;
			ASSERT_TRUE(!full || filler >= 0);

			// The waits are a minute long: whatever the machine's load, the time-out comes only when the test
			// brings it.
			network_query_times = {60000, 60000};
			network_join_times.answer_ms = 60000;
			click(dialog, &dialog->get_join_button());
			ASSERT_TRUE(dialog->is_joining()) << "the click comes back before the server answers";
			EXPECT_FALSE(env_t::networkmode);
			// The game goes on, the window is drawn again and again and takes keys while the server keeps silent.
			const uint32 ticks = world->get_ticks();
			int frames = 0;
			for (; frames < 200 && !std::string(dialog->get_summary().get_str()).starts_with(stage); frames++) {
				world->sync_step(20, true, true);
				display_all_win();
				network_wait_socket(listener, false, 1);
			}
			for (int i = 0; i < 20; i++, frames++) {
				world->sync_step(20, true, true);
				display_all_win();
				EXPECT_FALSE(world->load_joined_game());
			}
			type_into(dialog, nickname_field(dialog), "Cy");
			ASSERT_TRUE(dialog->is_joining()) << dialog->get_summary().get_str();
			EXPECT_GE(frames, 20);
			EXPECT_GT(world->get_ticks(), ticks) << "the running game went on";
			EXPECT_STREQ(nickname_field(dialog)->get_text(), "Cy");
			const std::string progress = dialog->get_summary().get_str();
			EXPECT_TRUE(progress.starts_with(std::string(stage) + "\n" + address + "\n")) << progress;
			EXPECT_FALSE(dialog->get_join_button().is_enabled());
			screenshot(std::string("join_waiting_") + (full ? "connect" : "answer"));
			EXPECT_GT(summary_pixels(dialog), 0) << "the progress shows";

			// Then the wait runs out, and the window says why.
			network_query_times = {0, 0};
			network_join_times.answer_ms = 0;
			const uint32 end = dr_time() + 10000;
			while (dialog->is_joining() && sint32(end - dr_time()) > 0) {
				display_all_win();
			}
			ASSERT_FALSE(dialog->is_joining());
			EXPECT_FALSE(world->load_joined_game());
			EXPECT_FALSE(env_t::networkmode);
			EXPECT_EQ(win_get_magic(magic_server_frame_t), dialog) << "the window stays";
			const std::string said = dialog->get_summary().get_str();
			EXPECT_EQ(said, std::string(reason) + (full ? address : "")) << said;
			screenshot(std::string("join_no_answer_") + (full ? "connect" : "answer"));
			EXPECT_GT(summary_pixels(dialog), 0);

			// The comparison of the pak sets with the silent server goes on with the frames too.
			network_query_times = {60000, 60000};
			pakset_comparison_t::answer_ms = 60000;
			auto &mismatch = const_cast<button_t &>(dialog->get_mismatch_button());
			mismatch.enable();
			dialog->action_triggered(&mismatch, value_t());
			ASSERT_TRUE(dialog->is_comparing()) << "the click comes back before the server answers";
			const uint32 ticks_comparing = world->get_ticks();
			for (int i = 0; i < 20; i++) {
				world->sync_step(20, true, true);
				display_all_win();
			}
			EXPECT_TRUE(dialog->is_comparing());
			EXPECT_GT(world->get_ticks(), ticks_comparing);
			EXPECT_FALSE(dialog->get_join_button().is_enabled()) << "one question at a time";
			network_query_times = {0, 0};
			pakset_comparison_t::answer_ms = 0;
			const uint32 compared_end = dr_time() + 10000;
			while (dialog->is_comparing() && sint32(compared_end - dr_time()) > 0) {
				display_all_win();
			}
			EXPECT_FALSE(dialog->is_comparing());
			destroy_win(205);
			destroy_win(dialog);
			pakset_comparison_t::answer_ms = 50000;
			network_query_times = {};
			network_join_times = {};
			if (filler >= 0) {
				close(filler);
			}
			close(listener);
		}
	});
}

TEST_F(server_dialog, in_a_network_game_a_new_nickname_goes_to_the_server_once)
{
	run_isolated([this] {
		set_up_dialog_world();
		env_t::announce_address = closed_address();
		quiet_server_connection_t server;
		env_t::networkmode = true;
		env_t::nickname = "Ann";
		create_win(new server_frame_t(), w_info, magic_server_frame_t);
		auto *dialog = dynamic_cast<server_frame_t *>(win_get_magic(magic_server_frame_t));
		ASSERT_NE(dialog, nullptr);
		std::vector<gui_textinput_t *> inputs;
		collect(dialog, inputs);
		ASSERT_EQ(inputs.size(), 1u) << "only the nickname";
		type_into(dialog, inputs[0], "Bea");
		route(key_event(KEY_ENTER));
		route(key_event(KEY_ENTER));
		EXPECT_EQ(env_t::nickname, "Bea");
		// What reaches the server.
		std::vector<std::string> names;
		for (int packets = 0; packets < 2; packets++) {
			auto *in = new packet_t(server.peer);
			for (int i = 0; i < 20 && !in->is_ready() && !in->has_failed(); i++) {
				network_process_send_queues(0);
				network_wait_socket(server.peer, false, 50);
				in->recv();
			}
			if (!in->is_ready()) {
				delete in;
				break;
			}
			std::unique_ptr<network_command_t> cmd(network_command_t::read_from_packet(in));
			ASSERT_NE(cmd, nullptr);
			ASSERT_EQ(cmd->get_id(), network_command_t::NWC_NICK);
			names.push_back(static_cast<const nwc_nick_t *>(cmd.get())->nickname.c_str());
		}
		EXPECT_EQ(names, std::vector<std::string>{"Bea"}) << "once per change";
		destroy_win(dialog);
		env_t::networkmode = false;
	});
}
