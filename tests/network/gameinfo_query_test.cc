// The join dialog's question to a server, against a server played by hand on a loopback socket: what it sends
// before its answer.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "network/network_cmd_chat.h"
#include "network/network_query.h"
#include "network/network_support.h"
#include "support/test_support.h"

namespace {

class GameinfoQuery : public testing::Test {
protected:
	GameinfoQuery() : old_listen(env_t::listen)
	{
		env_t::listen.clear();
		env_t::listen.append("127.0.0.1");
		port = free_loopback_port();
		listening = listen_loopback(port);
	}
	~GameinfoQuery() override
	{
		close(listening);
		network_core_shutdown();
		env_t::listen = old_listen;
	}

	/// Asks the server; once the question is out, `serve` gets the server's end of the connection. Steps the query
	/// as the main loop does until it has finished, at most ten seconds.
	std::unique_ptr<gameinfo_query_t> ask(const std::function<void(int)> &serve) const
	{
		auto query = std::make_unique<gameinfo_query_t>(("127.0.0.1:" + std::to_string(port)).c_str());
		for (int i = 0; i < 500 && query->get_stage() == gameinfo_query_t::connecting; i++) {
			query->step(10);
		}
		EXPECT_EQ(query->get_stage(), gameinfo_query_t::waiting);
		const int peer = accept(listening, nullptr, nullptr);
		EXPECT_GE(peer, 0);
		serve(peer);
		for (int i = 0; i < 1000 && query->step(10); i++) {
		}
		close(peer);
		EXPECT_EQ(query->get_stage(), gameinfo_query_t::finished);
		return query;
	}

	int port = 0, listening = -1;
	vector_tpl<std::string> old_listen;
};

/// A step command of the server's game, as it sends one to every connection at each sync step.
void send_step(int peer, uint32 step)
{
	nwc_step_t command(step, 1);
	EXPECT_TRUE(command.send(peer));
}

void send_busy(int peer)
{
	nwc_gameinfo_t answer;
	answer.len = 0;
	EXPECT_TRUE(answer.send(peer));
}

TEST_F(GameinfoQuery, TheCommandsOfTheServersGameBeforeItsAnswerPassBy)
{
	// A busy server's answer, the shortest there is: the query stands for what it found as the answer.
	struct case_t {
		const char *name;
		std::function<void(int)> before;
		const char *error;
		bool busy;
	};
	const std::vector<case_t> cases = {
	    {"nothing", [](int) {}, "Server busy", true},
	    {"steps, a check and a chat message",
	        [](int peer) {
		        send_step(peer, 10);
		        send_step(peer, 11);
		        nwc_check_t check(12, 1, checklist_t(), 12);
		        EXPECT_TRUE(check.send(peer));
		        nwc_chat_t chat("hello", 0, "someone");
		        EXPECT_TRUE(chat.send(peer));
	        },
	        "Server busy", true},
	    {"as many steps as may come",
	        [](int peer) {
		        for (int i = 0; i < gameinfo_query_t::MAX_PASSED_BY; i++) {
			        send_step(peer, uint32(i));
		        }
	        },
	        "Server busy", true},
	    // A server that never answers but keeps the connection busy is no server of this game.
	    {"more steps than may come",
	        [](int peer) {
		        for (int i = 0; i <= gameinfo_query_t::MAX_PASSED_BY; i++) {
			        send_step(peer, uint32(i));
		        }
	        },
	        "Protocol error (expected NWC_GAMEINFO)", false},
	};
	for (const case_t &c : cases) {
		SCOPED_TRACE(c.name);
		const std::unique_ptr<gameinfo_query_t> query = ask([&](int peer) {
			c.before(peer);
			send_busy(peer);
		});
		ASSERT_NE(query->get_error(), nullptr);
		EXPECT_STREQ(query->get_error(), c.error);
		EXPECT_EQ(query->is_busy(), c.busy);
	}
}

TEST_F(GameinfoQuery, GameInformationThatCannotBeReadIsCalledSoAndIsNoErrorOfTheProgram)
{
	const struct {
		const char *what;
		std::string bytes;
	} cases[] = {
	    {"no saved game", std::string(2000, 'x')},
	    {"too short for a header", "VEL"},
	};
	for (const auto &[what, bytes] : cases) {
		SCOPED_TRACE(what);
		const log_capture_t log;
		const std::unique_ptr<gameinfo_query_t> query = ask([&](int peer) {
			nwc_gameinfo_t answer;
			answer.len = uint32(bytes.size());
			EXPECT_TRUE(answer.send(peer));
			EXPECT_EQ(write(peer, bytes.data(), bytes.size()), ssize_t(bytes.size()));
		});
		EXPECT_STREQ(query->get_error(), "Unreadable game information");
		EXPECT_FALSE(query->is_busy()) << "the server answered";
		EXPECT_EQ(log.text().find("ERROR"), std::string::npos) << log.text();
	}
}

TEST_F(GameinfoQuery, AServerThatSendsOnlyItsGameIsOneThatDoesNotAnswer)
{
	const int old_answer = network_query_times.answer_ms;
	network_query_times.answer_ms = 1000;
	const std::unique_ptr<gameinfo_query_t> query = ask([](int peer) {
		send_step(peer, 1);
		send_step(peer, 2);
	});
	network_query_times.answer_ms = old_answer;
	EXPECT_STREQ(query->get_error(), "Server did not respond!");
	EXPECT_FALSE(query->is_busy());
}

} // namespace
