// The join-game dialog: the server list with its filters, offline servers, a server that does not answer, the
// nickname, and the information window it becomes inside a network game.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gui/server_frame.h"
#include "gui/settings_windows_fixture.h"
#include "network/http_peer.h"
#include "network/network_http.h"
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
		EXPECT_STREQ(dialog->get_summary().get_str(), "Server did not respond!");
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
