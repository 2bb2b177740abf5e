/*
 * Loads saved games under various network settings and checks the mode, view, player, windows and
 * settings that the world has afterwards. A join is a load with a "net:" address. One test
 * replaces the connection and the client id by hooks, while the last one joins a forked server
 * over the loopback address. The temporary folder is also the current one, so plain file names
 * reach the games saved there. The fixture puts back the network mode, port and hooks, and tests
 * restore the other settings they need restored.
 */
#include <gmock/gmock.h>

#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "display/viewport.h"
#include "gui/gui_frame.h"
#include "gui/velwin.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "network/network_support.h"
#include "network/network_socket_list.h"
#include "player/velplayer.h"
#include "support/test_support.h"
#include "velintr.h"
#include "velmesg.h"
#include "velsys.h"
#include "velversion.h"
#include "world/world_support.h"

using namespace testing;

namespace {

/// A saved game in the current folder of the test, and the network state put back afterwards.
class NetworkLoadTest : public world_test_t {
protected:
	// The games saved by the tests carry this view, which can be told apart from the (5, 6) set
	// later.
	NetworkLoadTest() { world->get_viewport()->change_world_position(koord3d(1, 1, 0)); }
	~NetworkLoadTest() override
	{
		destroy_all_win(true);
		env_t::networkmode = false;
		env_t::restore_UI = false;
		network_server_port = 0;
		karte_t::network_client_id_hook = network_get_client_id;
		karte_t::network_connect_hook = network_connect;
	}

	void save_as(const std::string &name) { ASSERT_TRUE(world->save(name.c_str(), false, SAVEGAME_VERSION, false)); }
	koord view() const { return world->get_viewport()->get_world_position(); }

	temp_dir_t dir;
	// Declared after dir, so it is built once the folder exists and is destroyed before the folder
	// object.
	scoped_chdir_t in_dir{dir.path()};
};

TEST_F(NetworkLoadTest, AClientKeepsItsViewOnlyForItsOwnGameAndLeavesForAnotherFile)
{
	karte_t::network_client_id_hook = [] { return uint32(7); };
	ASSERT_EQ(karte_t::client_network_save_name(), "client7-network.sve");
	save_as("client7-network.sve");
	save_as("local.sve");

	env_t::networkmode = true;
	// The file is this client's own network save and also the game named in the settings, so the
	// view (1, 1) stored in it must not replace (5, 6).
	world->get_settings().filename = "client7-network.sve";
	world->get_viewport()->change_world_position(koord3d(5, 6, 0));
	ASSERT_TRUE(world->load("client7-network.sve"));
	EXPECT_TRUE(env_t::networkmode);
	// A client comes out of the load paused. The server in the next test gets FIX_RATIO without
	// the pause.
	EXPECT_EQ(world->get_step_mode(), karte_t::FIX_RATIO | karte_t::PAUSE_FLAG);
	EXPECT_EQ(view(), koord(5, 6)) << "the current game keeps its view";

	world->get_viewport()->change_world_position(koord3d(5, 6, 0));
	ASSERT_TRUE(world->load("local.sve"));
	EXPECT_FALSE(env_t::networkmode) << "a local file ends the network game";
	EXPECT_EQ(world->get_step_mode(), karte_t::NORMAL);
	EXPECT_EQ(view(), koord(1, 1));
}

TEST_F(NetworkLoadTest, AServerRunsWithFixedFramesAndAllowsChangingPlayers)
{
	network_server_port = 13353;
	ASSERT_EQ(karte_t::server_network_save_name(), "server13353-network.sve");
	// The file holds 0, so the 1 found afterwards must have been set by the load.
	world->get_settings().allow_player_change = 0;
	save_as("server13353-network.sve");
	env_t::networkmode = true;
	ASSERT_TRUE(world->load("server13353-network.sve"));
	EXPECT_EQ(world->get_step_mode(), karte_t::FIX_RATIO);
	EXPECT_EQ(world->get_settings().allow_player_change, 1);
	EXPECT_TRUE(env_t::networkmode) << "a server keeps serving";
}

TEST_F(NetworkLoadTest, AFailedJoinRefusesAndKeepsTheWorld)
{
	// Null means connected, and a text is the reason for a failure. The address arrives without
	// its "net:" prefix, so "example:1" connects and "nowhere:2" does not.
	karte_t::network_connect_hook = [](const char *address, karte_t *) -> const char * {
		return strcmp(address, "example:1") == 0 ? nullptr : "Server did not respond!";
	};
	// The join stops the frame pacing of the running game; one that fails gives the game its pacing back.
	intr_set(world.get(), nullptr);
	EXPECT_FALSE(world->load("net:nowhere:2"));
	EXPECT_FALSE(env_t::networkmode);
	EXPECT_EQ(world->get_step_mode(), karte_t::NORMAL);
	EXPECT_TRUE(intr_is_enabled()) << "the game goes on as it ran";
	intr_set(nullptr, nullptr);
	intr_disable();
	karte_t::network_client_id_hook = [] { return uint32(3); };
	// The hook transfers no game, so the file that the join of client 3 reads has to be there
	// beforehand.
	save_as("client3-network.sve");
	ASSERT_TRUE(world->load("net:example:1"));
	EXPECT_TRUE(env_t::networkmode);
	EXPECT_EQ(world->get_settings().filename, "net:example:1");
	EXPECT_EQ(karte_t::last_network_game, "example:1") << "remembered for joining again";
	karte_t::last_network_game.clear();
}

TEST_F(NetworkLoadTest, AServerWithPlayingClientsKeepsTheGamesTimeline)
{
	network_server_port = 13353;
	world->get_settings().allow_player_change = 1;
	world->get_settings().use_timeline = 1;
	save_as("server13353-network.sve");
	const uint8 user_default = env_t::default_settings.use_timeline;
	// The file says 1 and the user's default 0, so the result tells which of them won. Without
	// playing clients the default does; with two of them the game keeps its own 1.
	env_t::default_settings.use_timeline = 0;
	env_t::networkmode = true;
	struct {
		uint32 clients;
		uint8 timeline;
	} const cases[] = {{0, 0}, {2, 1}};
	for (const auto &c : cases) {
		SCOPED_TRACE(c.clients);
		socket_list_t::playing_clients = c.clients;
		ASSERT_TRUE(world->load("server13353-network.sve"));
		EXPECT_EQ(world->get_settings().use_timeline, c.timeline);
	}
	socket_list_t::playing_clients = 0;
	env_t::default_settings.use_timeline = user_default;
}

TEST_F(NetworkLoadTest, WithRestoredWindowsANetworkGameShowsNoReport)
{
	save_as("client0-network.sve");
	EXPECT_EQ(win_get_open_count(), 1) << "the news that the game was saved";
	// The news about saving is a window as well and would spoil the count after the load.
	destroy_all_win(true);
	env_t::networkmode = true;
	env_t::restore_UI = true;
	ASSERT_TRUE(world->load("client0-network.sve"));
	EXPECT_EQ(win_get_open_count(), 0);
	env_t::restore_UI = false;
	env_t::networkmode = false;
	ASSERT_TRUE(world->load("client0-network.sve"));
	EXPECT_EQ(win_get_open_count(), 1) << "the news that the game was loaded";
}

TEST_F(NetworkLoadTest, TheActivePlayerReturnsOnlyWithRestoredWindows)
{
	world->init_new_player(3, 1);
	world->switch_active_player(3, true);
	save_as("game.sve");
	// The first pass leaves player 0 active, so the 3 in the second pass can only come from the
	// file.
	for (const bool restore : {false, true}) {
		SCOPED_TRACE(restore);
		env_t::restore_UI = restore;
		ASSERT_TRUE(world->load("game.sve"));
		EXPECT_EQ(world->get_active_player_nr(), restore ? 3 : 0);
	}
}

TEST_F(NetworkLoadTest, TheMessageOfTheDayShowsOnClientsOnly)
{
	const std::string user = dir.path();
	const char *old_user_dir = env_t::user_dir;
	env_t::user_dir = user.c_str();
	env_t::server_motd_filename = "motd.txt";
	write_file(user + "motd.txt", "<title>Welcome</title>Be nice.");
	save_as("game.sve");
	// The name is set while saving and cleared before loading, so the window that appears is owed
	// to the saved game and not to this setting.
	env_t::server_motd_filename.clear();
	for (const uint16 port : {uint16(0), uint16(13353)}) {
		SCOPED_TRACE(port);
		network_server_port = port;
		// Closes the window of the first pass, which would otherwise be found again in the
		// server's pass.
		destroy_all_win(true);
		ASSERT_TRUE(world->load("game.sve"));
		auto *motd = win_get_magic(magic_motd);
		EXPECT_EQ(motd != nullptr, port == 0);
		if (motd) {
			EXPECT_STREQ(motd->get_name(), "Welcome");
		}
	}
	env_t::user_dir = old_user_dir;
}

/// A server on a loopback port that answers one join with the game given and then keeps the connection open and
/// says nothing, until the client closes it or ten seconds have passed. Its process ends with 0 when the client
/// closed the connection.
class silent_server_t {
public:
	explicit silent_server_t(const std::string &game) : port(free_loopback_port())
	{
		// The port listens before the fork, so a client can connect as soon as the constructor
		// returns, even if the child has not yet reached accept.
		const int listening = listen_loopback(port);
		nwc_join_t answer("Ann");
		answer.answer = 1;
		// This id makes the joining client use the name client7-network.sve, which the test looks
		// for.
		answer.client_id = 7;
		nwc_sync_t sync(11, 1, 7, 2);
		nwc_game_t announce(uint32(game.size()));
		// Output still buffered would be copied into the child together with the rest of the
		// process.
		fflush(nullptr);
		child = fork();
		if (child == 0) {
			const int peer = network_wait_socket(listening, false, 10000) ? accept(listening, nullptr, nullptr) : -1;
			char buffer[4096];
			// The join request.
			const bool asked = peer >= 0 && network_wait_socket(peer, false, 10000) && recv(peer, buffer, 6, 0) > 0;
			if (!asked || !answer.send(peer) || !sync.send(peer) || !announce.send(peer) ||
			    write(peer, game.data(), game.size()) != ssize_t(game.size())) {
				// Code 2 tells a join that could not be served from code 1, a client that stayed.
				// _exit skips the exit handlers and static destructors that the child inherited
				// from the test program.
				_exit(2);
			}
			// At most 100 rounds of 100 ms. Data from the client is read and ignored; a result of
			// 0 (closed) or below (error) means that it has gone.
			for (int waited = 0; waited < 10000; waited += 100) {
				if (network_wait_socket(peer, false, 100) && recv(peer, buffer, sizeof(buffer), 0) <= 0) {
					_exit(0);
				}
			}
			_exit(1);
		}
		// Closes the parent's copy alone; the child goes on with its own.
		close(listening);
	}
	~silent_server_t() { closed(); }

	/// Whether the client closed the connection; a bounded wait for the server's end.
	bool closed()
	{
		// A later call, such as the one from the destructor, finds the child already collected and
		// answers from the stored exit code. After a failed fork the status is still -1, which
		// gives false.
		if (child <= 0) {
			return status == 0;
		}
		// Waits up to 12 seconds, longer than the ten for which the server holds a silent
		// connection.
		for (int waited = 0; waited < 12000 && waitpid(child, &status, WNOHANG) == 0; waited += 10) {
			dr_sleep(10);
		}
		// If the loop has collected the child, this call returns -1 and leaves status alone. Only
		// 0, a child still running, leads to the kill.
		if (waitpid(child, &status, WNOHANG) == 0) {
			kill(child, SIGKILL);
			waitpid(child, &status, 0);
		}
		child = -1;
		// Turns the raw wait status into the exit code, or -1 for a child ended by a signal.
		status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
		return status == 0;
	}

	int port;

private:
	pid_t child = -1;
	int status = -1;
};

TEST_F(NetworkLoadTest, AServersGameThatDoesNotLoadEndsTheJoinAtOnceAndTheOwnGameGoesOn)
{
	const std::string user = dir.path();
	const char *old_user_dir = env_t::user_dir;
	env_t::user_dir = user.c_str();
	const vector_tpl<std::string> old_listen = env_t::listen;
	env_t::listen.clear();
	env_t::listen.append("127.0.0.1");
	save_as("whole.sve");
	const std::string whole = read_file(user + "whole.sve");
	// Makes sure that the half used below is still a sizeable beginning of a game.
	ASSERT_GT(whole.size(), 200u);
	const struct {
		const char *what;
		std::string game;
	} cases[] = {
	    {"no saved game at all", std::string(5000, 'x')},
	    {"a saved game cut short", whole.substr(0, whole.size() / 2)},
	};
	for (const auto &[what, game] : cases) {
		SCOPED_TRACE(what);
		silent_server_t server(game);
		intr_set(world.get(), nullptr);
		world->get_message()->clear();
		const uint32 ticks = world->get_ticks();
		const uint32 start = dr_time();
		EXPECT_FALSE(world->load(("net:127.0.0.1:" + std::to_string(server.port)).c_str()));
		EXPECT_TRUE(server.closed()) << "the client left the server's game";
		// The server gives up after ten seconds, so a shorter time shows that the client hung up
		// by itself.
		EXPECT_LT(dr_time() - start, 10000u);
		EXPECT_FALSE(env_t::networkmode);
		EXPECT_EQ(world->get_step_mode(), karte_t::NORMAL);
		EXPECT_TRUE(intr_is_enabled()) << "the own game is paced again";
		EXPECT_FALSE(std::filesystem::exists(user + "client7-network.sve"));
		// It says why.
		EXPECT_FALSE(world->get_load_error().empty());
		ASSERT_FALSE(world->get_message()->get_list().empty());
		EXPECT_THAT(std::string(world->get_message()->get_list().front()->msg), HasSubstr("client7-network.sve"));
		// The own game steps on a frame of the pacing.
		intr_set_last_time(dr_time() - 1000);
		// The last frame now lies 1000 ms back, so one is due at this check.
		interrupt_check();
		EXPECT_GT(world->get_ticks(), ticks);
		intr_set(nullptr, nullptr);
		intr_disable();
	}
	env_t::listen = old_listen;
	env_t::user_dir = old_user_dir;
}

} // namespace
