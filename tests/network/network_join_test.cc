// A join stepped as the main loop steps it, against a server played by hand on a loopback socket: the answer, the
// synchronisation and the game's file, and a server that goes away.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "network/network_join.h"
#include "network/network_support.h"
#include "support/test_support.h"
#include "velsys.h"

namespace {

class NetworkJoin : public testing::Test {
protected:
	NetworkJoin() : old_listen(env_t::listen)
	{
		env_t::listen.clear();
		env_t::listen.append("127.0.0.1");
		port = free_loopback_port();
		listening = listen_loopback(port);
	}
	~NetworkJoin() override
	{
		close(listening);
		network_core_shutdown();
		env_t::listen = old_listen;
		network_join_times = {};
	}

	/// A join that has connected and asked; the server's end of its connection in peer.
	std::unique_ptr<network_join_t> connected_join(int &peer) const
	{
		auto join = std::make_unique<network_join_t>(("127.0.0.1:" + std::to_string(port)).c_str(),
		    folder.path().c_str());
		for (int i = 0; i < 500 && join->get_stage() == network_join_t::connecting; i++) {
			join->step(10);
		}
		EXPECT_EQ(join->get_stage(), network_join_t::asking);
		peer = accept(listening, nullptr, nullptr);
		EXPECT_GE(peer, 0);
		return join;
	}

	/// Steps as the frames do, at most ten seconds.
	static void run(network_join_t &join)
	{
		for (int i = 0; i < 1000 && join.step(10); i++) {
		}
	}

	temp_dir_t folder;
	int port = 0, listening = -1;
	vector_tpl<std::string> old_listen;
};

TEST_F(NetworkJoin, TheGameRightAfterItsAnnouncementIsTheFileNotACommand)
{
	int peer = -1;
	const std::unique_ptr<network_join_t> join = connected_join(peer);
	nwc_step_t before(10, 1);
	ASSERT_TRUE(before.send(peer));
	nwc_join_t answer("Ann#2");
	answer.answer = 1;
	answer.client_id = 7;
	ASSERT_TRUE(answer.send(peer));
	nwc_sync_t sync(11, 1, 7, 2);
	ASSERT_TRUE(sync.send(peer));
	// The file's bytes look like a packet's header; they come in the same piece as the announcement.
	const std::string game = std::string("\x10\x00\x03\x00", 4) + std::string(5000, 'g');
	nwc_game_t announce(uint32(game.size()));
	ASSERT_TRUE(announce.send(peer));
	ASSERT_EQ(write(peer, game.data(), game.size()), ssize_t(game.size()));
	run(*join);
	ASSERT_EQ(join->get_stage(), network_join_t::joined) << (join->get_error() ? join->get_error() : "");
	EXPECT_EQ(network_get_client_id(), 7u);
	EXPECT_EQ(env_t::nickname, "Ann#2");
	EXPECT_EQ(join->get_received(), sint64(game.size()));
	EXPECT_EQ(read_file(folder.path("client7-network.sve")), game);
	EXPECT_EQ(join->hand_over(nullptr), nullptr);
	close(peer);
}

TEST_F(NetworkJoin, AServerThatGoesAwayEndsTheJoinAtOnce)
{
	// Each wait is longer than the test may take: only the closed connection can end it.
	network_join_times = {600000, 600000, 600000};
	const struct {
		const char *what;
		int answered;
		const char *error;
	} cases[] = {
	    {"before its answer", 0, "Server did not respond!"},
	    {"before the synchronisation", 1, "Protocol error (expected NWC_SYNC)"},
	    {"before the game", 2, "Protocol error (expected NWC_GAME)"},
	    {"during the transfer", 3, "Not enough bytes transferred"},
	};
	for (const auto &[what, answered, error] : cases) {
		SCOPED_TRACE(what);
		int peer = -1;
		const std::unique_ptr<network_join_t> join = connected_join(peer);
		if (answered >= 1) {
			nwc_join_t answer("Bo");
			answer.answer = 1;
			answer.client_id = 3;
			ASSERT_TRUE(answer.send(peer));
		}
		if (answered >= 2) {
			ASSERT_TRUE(nwc_sync_t(11, 1, 3, 2).send(peer));
		}
		if (answered >= 3) {
			ASSERT_TRUE(nwc_game_t(1000).send(peer));
			ASSERT_EQ(write(peer, "abc", 3), 3);
		}
		for (int i = 0; i < 20; i++) {
			join->step(5);
		}
		close(peer);
		const uint32 start = dr_time();
		run(*join);
		EXPECT_EQ(join->get_stage(), network_join_t::failed);
		EXPECT_STREQ(join->get_error(), error);
		EXPECT_LT(dr_time() - start, 10000u);
		EXPECT_FALSE(std::filesystem::exists(folder.path("client3-network.sve")));
		network_core_shutdown();
	}
}

} // namespace
