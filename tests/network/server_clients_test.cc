/*
 * Runs a server and its two clients in one process and one thread, and checks what the server does
 * with passwords, nicknames, joins, tool requests and company changes. A test writes a command
 * into the far end of a client's socket pair, lets the server receive and run it, and then reads
 * what the server queued for either client. Commands that are to run at a later sync step arrive
 * in the server's own queue of received commands, where the tests take them out before a world
 * could run them. The client list, the server port, the pending join and the limits are shared by
 * the whole process, so they are set before the commands that depend on them.
 */
#include <gmock/gmock.h>

#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <utility>

#include "network/network_support.h"
#include "player/velplayer.h"
#include "veltool.h"
#include "support/test_support.h"
#include "world/world_support.h"

using namespace testing;

namespace {

/// A server with two playing clients, each the far end of a socket pair, and companies in slots 0, 1, 2 and 5.
class ServerClientsTest : public world_test_t {
protected:
	// The checks in here are EXPECT and not ASSERT, because an ASSERT returns from the function
	// and GoogleTest does not allow that in a constructor.
	ServerClientsTest()
	{
		world->init_new_player(2, 1);
		world->init_new_player(5, 1);
		// A port other than 0 makes this process a server. next_to() sets it to 0 while it reads a
		// packet the way a client does.
		network_server_port = 4000;
		// Every client here comes from one address: the joins of a test must not wait for each other.
		env_t::server_join_interval = 0;
		env_t::nickname.clear();
		socket_list_t::list.clear();
		socket_list_t::reset();
		int listening[2];
		EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, listening), 0);
		// Nobody connects through this pair. The list only needs a descriptor for the server's own
		// entry, and the clients are added directly below.
		close(listening[1]);
		// The server has to be added first: it takes entry 0, so the clients become 1 and 2 and
		// client n is reached through peers[n - 1].
		socket_list_t::add_server(listening[0]);
		for (int &peer : peers) {
			int fd[2];
			EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
			peer = fd[1];
			// Both clients get the address 0, which the log shows as 0.0.0.0. Whatever the server
			// counts per address therefore counts for the two together.
			socket_list_t::add_client(fd[0], 0);
			socket_list_t::change_state(socket_list_t::get_client_id(fd[0]), socket_info_t::playing);
		}
	}
	// The far ends are known only to the fixture, so it closes them itself.
	~ServerClientsTest() override
	{
		network_core_shutdown();
		env_t::server_join_interval = join_interval;
		for (int peer : peers) {
			close(peer);
		}
	}

	/// Client 1 or 2 sends the command; the server executes it as received.
	void from_client(uint32 client, network_command_t *cmd)
	{
		// Takes over the command, so that it is deleted even when an ASSERT below leaves the
		// function early.
		std::unique_ptr<network_command_t> sent(cmd);
		ASSERT_TRUE(sent->send(peers[client - 1]));
		network_command_t *received = nullptr;
		// One call may not yield a whole command yet, so it is repeated; the bound of ten turns a
		// command that never arrives into a failure instead of a hang.
		for (int i = 0; i < 10 && !received; i++) {
			received = socket_list_t::get_client(client).receive_nwc();
		}
		// In a helper an ASSERT ends only the helper: the test is marked as failed, but goes on
		// after the call.
		ASSERT_NE(received, nullptr);
		network_command_t::run(std::unique_ptr<network_command_t>(received), world.get());
		EXPECT_EQ(world->get_next_command_step(), 0xFFFFFFFFu);
	}

	/// The server's next command to the client, or null when it sent none.
	std::unique_ptr<network_command_t> next_to(uint32 client)
	{
		// What the server queued goes out as the main loop would send it.
		network_process_send_queues(0);
		// Deleted here when nothing is there to read; otherwise it is handed on to
		// read_from_packet() below.
		packet_t *p = new packet_t(peers[client - 1]);
		for (int i = 0; i < 10 && !p->is_ready() && !p->has_failed(); i++) {
			// No waiting is needed: the server sent from this same thread, so an empty socket
			// means that it had nothing for this client.
			if (!network_wait_socket(peers[client - 1], false, 0)) {
				delete p;
				return nullptr;
			}
			p->recv();
		}
		// As a client reads it.
		const uint16 port = std::exchange(network_server_port, 0);
		std::unique_ptr<network_command_t> cmd(network_command_t::read_from_packet(p));
		network_server_port = port;
		return cmd;
	}

	/// The unlock set of the server's last answer to the client, or -1 without one.
	int answer_to(uint32 client)
	{
		// Takes one command off the socket whatever its kind, so each call looks at the next one
		// and a command of another kind also gives -1.
		std::unique_ptr<network_command_t> cmd = next_to(client);
		if (!cmd || cmd->get_id() != network_command_t::NWC_AUTH_PLAYER) {
			return -1;
		}
		return static_cast<nwc_auth_player_t *>(cmd.get())->unlock;
	}

	// One bit for each company slot, so company 2 is 1 << 2, or 4. It is a reference into the
	// client list: tests both set the starting point and read the result through it.
	uint16 &unlocked(uint32 client) { return socket_list_t::get_client(client).player_unlocked; }

	static pwd_hash_t hash_of(uint8 byte)
	{
		pwd_hash_t h;
		h[0] = byte;
		return h;
	}

	int peers[2] = {-1, -1};
	// Initialised before the constructor's body runs, so it holds the interval from before the
	// body sets it to 0.
	const uint32 join_interval = env_t::server_join_interval;
};

// The same command sets a password or tries one. Client 1 already has company 2 unlocked, so the
// hash it sends becomes the new password.
TEST_F(ServerClientsTest, PasswordChangesReachEveryOtherClient)
{
	unlocked(1) = unlocked(2) = 1 << 2;
	// Client 1 sets a password: client 2 loses the company, client 1 keeps it and hears its set.
	from_client(1, new nwc_auth_player_t(2, hash_of(7)));
	EXPECT_EQ(world->get_player(2)->get_password_hash(), hash_of(7));
	EXPECT_EQ(unlocked(1), 1 << 2);
	EXPECT_EQ(unlocked(2), 0);
	EXPECT_EQ(answer_to(2), 0);
	EXPECT_EQ(answer_to(1), 1 << 2);
	// Clearing it unlocks the company for every playing client.
	from_client(1, new nwc_auth_player_t(2, pwd_hash_t()));
	EXPECT_TRUE(world->get_player(2)->get_password_hash().empty());
	EXPECT_EQ(unlocked(2), 1 << 2);
	EXPECT_EQ(answer_to(2), 1 << 2);
	EXPECT_EQ(answer_to(1), 1 << 2);
}

TEST_F(ServerClientsTest, UnlockingWithThePasswordOrThePublicPlayer)
{
	world->get_player(5)->set_password_hash(hash_of(9));
	// `before` and `after` are client 1's whole unlock set. Bit 1 is the public player, who opens
	// a company even with a wrong password: 2 becomes 2 | 32 = 34 for company 5. A password of 0
	// sends the empty hash.
	const struct {
		const char *what;
		uint16 before;
		uint8 plnr;
		uint8 password;
		uint16 after;
	} cases[] = {
	    {"right password", 0, 5, 9, 1 << 5},
	    {"wrong password", 0, 5, 8, 0},
	    {"wrong password with the public player", 1 << 1, 5, 8, (1 << 1) | (1 << 5)},
	    {"empty slot without the public player", 0, 7, 0, 0},
	    {"empty slot with the public player", 1 << 1, 7, 0, (1 << 1) | (1 << 7)},
	    {"slot above 14", 1 << 1, 15, 0, 1 << 1},
	};
	for (const auto &[what, before, plnr, password, after] : cases) {
		SCOPED_TRACE(what);
		unlocked(1) = before;
		unlocked(2) = 0;
		from_client(1, new nwc_auth_player_t(plnr, password ? hash_of(password) : pwd_hash_t()));
		EXPECT_EQ(unlocked(1), after);
		EXPECT_EQ(answer_to(1), after);
		// The other client is not affected, and hears nothing.
		EXPECT_EQ(unlocked(2), 0);
		EXPECT_EQ(answer_to(2), -1);
		// A wrong password that is let through for the public player's sake must not become the
		// company's password.
		EXPECT_EQ(world->get_player(5)->get_password_hash(), hash_of(9));
	}
}

TEST_F(ServerClientsTest, ServerLocksEveryCompanyWhoseHashItDoesNotKnow)
{
	world->get_player(2)->set_password_hash(hash_of(3));
	world->get_player(5)->set_password_hash(hash_of(4));
	// Only company 5's hash is made known to the server. Company 2 has a hash that was not stored
	// and gets locked, while company 0 has no password and stays open.
	world->store_player_password_hash(5, hash_of(4));
	nwc_auth_player_t::init_player_lock_server(world.get());
	EXPECT_TRUE(world->get_player(2)->is_locked());
	EXPECT_FALSE(world->get_player(5)->is_locked());
	EXPECT_FALSE(world->get_player(0)->is_locked());
	// Entry 0 is the server itself. 0x7FFF has the bits of slots 0 to 14, and without company 2 it
	// is 0x7FFB.
	EXPECT_EQ(socket_list_t::get_client(0).player_unlocked, 0x7FFF & ~(1 << 2));
}

TEST_F(ServerClientsTest, NicknamesThatAreTakenOrReservedAreRefused)
{
	log_capture_t capture;
	from_client(1, new nwc_nick_t("Bob,\"the\" builder"));
	EXPECT_EQ(socket_list_t::get_client(1).nickname, "Bob,\"the\" builder");
	std::unique_ptr<network_command_t> told = next_to(1);
	ASSERT_NE(told, nullptr);
	EXPECT_EQ(static_cast<nwc_nick_t *>(told.get())->nickname, "Bob,\"the\" builder");
	// The nickname stays one field of the chat log.
	EXPECT_THAT(capture.text(), HasSubstr("namechange,1,0.0.0.0,,\"Bob,\"\"the\"\" builder\""));
	// A nickname longer than the server window's field would grow every notice and log line that names it.
	const std::string too_long(256, 'x');
	for (const std::string &refused : {std::string("Bob,\"the\" builder"), std::string("Admin"), std::string("Server#0"),
	         too_long}) {
		SCOPED_TRACE(refused.substr(0, 20));
		from_client(2, new nwc_nick_t(refused.c_str()));
		// A refused name leaves the client without a nickname, and no answer tells it so.
		EXPECT_EQ(socket_list_t::get_client(2).nickname, nullptr);
		EXPECT_EQ(next_to(2), nullptr);
	}
	// The same name again changes nothing and tells nobody.
	from_client(1, new nwc_nick_t("Bob,\"the\" builder"));
	EXPECT_EQ(next_to(1), nullptr);
	// The longest name that is accepted, one byte below the refused one above.
	const std::string longest(255, 'y');
	from_client(2, new nwc_nick_t(longest.c_str()));
	EXPECT_EQ(socket_list_t::get_client(2).nickname, longest.c_str());
}

TEST_F(ServerClientsTest, OneJoinAtATime)
{
	const std::string too_long(300, 'z');
	// `pending` is the socket of the client whose join is under way, or -1 for none. A taken or
	// overlong nickname does not refuse the join: the client is let in under the name made from
	// its number, Client#2. A refused join returns the name as it was asked for.
	const struct {
		const char *what;
		int pending;
		const char *nick;
		uint8 answer;
		const char *given;
	} cases[] = {
	    {"another join under way", 99, "Carl", 0, "Carl"},
	    {"a nickname that is taken", -1, "Server#0", 1, "Client#2"},
	    {"a nickname too long", -1, too_long.c_str(), 1, "Client#2"},
	    {"free", -1, "Carl", 1, "Carl"},
	};
	for (const auto &[what, pending, nick, answer, given] : cases) {
		SCOPED_TRACE(what);
		// Set anew for each row, because an accepted join leaves the client's socket in it.
		nwc_join_t::pending_join_client = pending;
		from_client(2, new nwc_join_t(nick));
		std::unique_ptr<network_command_t> reply = next_to(2);
		ASSERT_NE(reply, nullptr);
		ASSERT_EQ(reply->get_id(), network_command_t::NWC_JOIN);
		const auto *join = static_cast<const nwc_join_t *>(reply.get());
		EXPECT_EQ(join->answer, answer);
		EXPECT_EQ(join->client_id, 2u);
		EXPECT_EQ(join->nickname, given);
		std::unique_ptr<network_command_t> sync = next_to(2);
		if (answer == 1) {
			// The synchronisation at the next step, with a new map counter; the server waits for this client.
			ASSERT_NE(sync, nullptr);
			ASSERT_EQ(sync->get_id(), network_command_t::NWC_SYNC);
			EXPECT_EQ(static_cast<const nwc_sync_t *>(sync.get())->client_id, 2u);
			EXPECT_EQ(static_cast<const nwc_sync_t *>(sync.get())->sync_step, world->get_sync_steps() + 1);
			EXPECT_EQ(nwc_join_t::pending_join_client, socket_list_t::get_client(2).socket);
		}
		else {
			EXPECT_EQ(sync, nullptr);
			EXPECT_EQ(nwc_join_t::pending_join_client, 99);
		}
		// The server's own copy of the synchronisation.
		while (network_command_t *own = network_get_received_command()) {
			// The queue hands over ownership. A copy left in it would be taken for the result of a
			// later request.
			delete own;
		}
	}
	nwc_join_t::pending_join_client = -1;
}

tool_t *create_plain_tool(int id)
{
	return new tool_t(uint16(id));
}

TEST_F(ServerClientsTest, ToolRequestsActOnlyForUnlockedCompanies)
{
	nwc_tool_t::tool_factory = create_plain_tool;
	world->init_new_player(3, 1);
	world->init_new_player(4, 1);
	constexpr uint16 ROAD = 0x1005, MESSAGE = 0x2020, FACTORY = 0x1019;
	// `plnr` is the company the request names and `sent_as` the one it is passed on with, -1 when
	// it is refused. A message for a company that is not the client's own goes out as 15, and an
	// editor tool goes out as the public player, 1, if the client has that one unlocked.
	const struct {
		const char *what;
		uint16 tool_id;
		uint8 plnr, flags;
		uint16 unlocks;
		int sent_as;
	} cases[] = {
	    {"own company", ROAD, 3, 0, 1 << 3, 3},
	    {"another company", ROAD, 4, 0, 1 << 3, -1},
	    {"a message as another company", MESSAGE, 4, 0, 1 << 3, 15},
	    {"an editor tool with the public player", FACTORY, 0, 0, (1 << 0) | (1 << 1), 1},
	    {"an editor tool without the public player", FACTORY, 0, 0, 1 << 0, -1},
	    {"a scenario flag from a client", ROAD, 4, tool_t::WFL_NO_CHK, 0, -1},
	};
	for (const auto &[what, tool_id, plnr, flags, unlocks, sent_as] : cases) {
		SCOPED_TRACE(what);
		unlocked(1) = unlocks;
		log_capture_t capture;
		tool_t tool(tool_id);
		tool.flags = flags;
		auto *request = new nwc_tool_t(nullptr, &tool, koord3d(1, 1, 0), 0, world->get_map_counter(), false);
		// Set after the construction, which was given no player, so that the request can name any
		// company.
		request->plnr = plnr;
		from_client(1, request);
		std::unique_ptr<network_command_t> copy(network_get_received_command());
		if (sent_as < 0) {
			EXPECT_EQ(copy, nullptr);
			EXPECT_THAT(capture.text(), HasSubstr("not allowed to act as player"));
			continue;
		}
		ASSERT_NE(copy, nullptr);
		const auto *cmd = static_cast<const nwc_tool_t *>(copy.get());
		EXPECT_TRUE(cmd->exec);
		EXPECT_EQ(cmd->plnr, sent_as);
		EXPECT_EQ(cmd->client, 1u);
		// Passed on for the next sync step and not run at once, so that every machine can run it
		// at the same step.
		EXPECT_EQ(cmd->sync_step, world->get_sync_steps() + 1);
		EXPECT_EQ(cmd->flags & tool_t::WFL_NO_CHK, 0);
	}
	nwc_tool_t::tool_factory = nullptr;
}

TEST_F(ServerClientsTest, ToolRequestsWithWhatNoToolTakesAreRefused)
{
	nwc_tool_t::tool_factory = create_plain_tool;
	world->init_new_player(3, 1);
	constexpr uint16 ROAD = 0x1005, MESSAGE = 0x2020;
	const koord last = world->get_size() - koord(1, 1);
	// `refused` is a part of the log line that gives the reason, or null for a request that is
	// passed on.
	const struct {
		const char *what;
		uint16 tool_id;
		uint8 plnr;
		koord3d pos;
		uint16 wt;
		std::string param;
		const char *refused;
	} cases[] = {
	    {"the map's last tile", ROAD, 3, koord3d(last, 0), road_wt, "road", nullptr},
	    {"no position", ROAD, 3, koord3d::invalid, road_wt, "road", nullptr},
	    {"one tile beyond the map", ROAD, 3, koord3d(last + koord(1, 0), 0), road_wt, "road", "outside the map"},
	    {"a negative position", ROAD, 3, koord3d(-1, 2, 0), road_wt, "road", "outside the map"},
	    {"an unknown way type", ROAD, 3, koord3d(1, 1, 0), 77, "road", "unknown way type"},
	    {"a parameter of 1025 bytes", ROAD, 3, koord3d(1, 1, 0), road_wt, std::string(1025, 'p'), "too long"},
	    {"the server's own number", ROAD, 255, koord3d(1, 1, 0), road_wt, "road", "the server's own"},
	    {"a server notice", MESSAGE, 3, koord3d::invalid, ignore_wt, "32768,Server closing", "only the server"},
	    {"a message", MESSAGE, 3, koord3d::invalid, ignore_wt, "0,Hello", nullptr},
	};
	for (const auto &[what, tool_id, plnr, pos, wt, param, refused] : cases) {
		SCOPED_TRACE(what);
		// All slots from 0 to 14 are unlocked, so a refusal comes from the request's contents and
		// not from a missing right to the company.
		unlocked(1) = 0x7FFF;
		log_capture_t capture;
		tool_t tool(tool_id);
		tool.default_param = param.c_str();
		auto *request = new nwc_tool_t(nullptr, &tool, pos, 0, world->get_map_counter(), false);
		request->plnr = plnr;
		request->wt = wt;
		from_client(1, request);
		std::unique_ptr<network_command_t> copy(network_get_received_command());
		EXPECT_EQ(copy == nullptr, refused != nullptr);
		if (refused) {
			EXPECT_THAT(capture.text(), HasSubstr(refused));
		}
	}
	nwc_tool_t::tool_factory = nullptr;
}

TEST_F(ServerClientsTest, PasswordAttemptsAreLimitedPerClientAndPerAddress)
{
	world->get_player(5)->set_password_hash(hash_of(9));
	const uint32 attempts = env_t::server_auth_attempts, delay = env_t::server_auth_delay_ms;
	env_t::server_auth_attempts = 3;
	// Without a delay each password is looked at straight away, and only the count of three
	// decides.
	env_t::server_auth_delay_ms = 0;
	// Both clients come from one address: its wrong passwords add up.
	const struct {
		const char *what;
		uint32 client;
		uint8 password;
		bool unlocks, connected;
	} steps[] = {
	    {"a wrong one", 1, 1, false, true},
	    {"another wrong one", 1, 2, false, true},
	    {"the right one", 1, 9, true, true},
	    {"the third wrong one of the address", 2, 3, false, false},
	    {"the right one from a locked address", 1, 9, false, true},
	};
	// Client 1's two wrong passwords and client 2's one make three for the address. The right
	// password in between does not start the count again. The third wrong one disconnects client
	// 2, and after it even the right password fails for client 1, which stays connected.
	for (const auto &[what, client, password, unlocks, connected] : steps) {
		SCOPED_TRACE(what);
		unlocked(client) = 0;
		from_client(client, new nwc_auth_player_t(5, hash_of(password)));
		EXPECT_EQ(unlocked(client), unlocks ? 1 << 5 : 0);
		EXPECT_EQ(socket_list_t::get_client(client).socket >= 0, connected);
	}
	// After a wrong password the next is not looked at until the delay has passed.
	address_records_t::clear();
	env_t::server_auth_delay_ms = 60000;
	// Client 1's own waiting time is kept in its list entry, apart from the address records, and
	// has to be reset as well.
	socket_list_t::get_client(1).auth_retry_at = 0;
	from_client(1, new nwc_auth_player_t(5, hash_of(1)));
	// The right password comes well within the 60000 ms after the wrong one, so it unlocks
	// nothing.
	from_client(1, new nwc_auth_player_t(5, hash_of(9)));
	EXPECT_EQ(unlocked(1), 0);
	env_t::server_auth_delay_ms = delay;
	env_t::server_auth_attempts = attempts;
}

TEST_F(ServerClientsTest, OneAddressJoinsAtMostOnceInTheInterval)
{
	env_t::server_join_interval = 60;
	const struct {
		uint32 client;
		uint8 answer;
	} joins[] = {{2, 1}, {1, 0}, {2, 0}};
	for (const auto &[client, answer] : joins) {
		SCOPED_TRACE(testing::Message() << "client " << client);
		// Cleared before each join, so that a refusal can come only from the interval and not from
		// a join still under way.
		nwc_join_t::pending_join_client = -1;
		from_client(client, new nwc_join_t("Dora"));
		std::unique_ptr<network_command_t> reply = next_to(client);
		ASSERT_NE(reply, nullptr);
		ASSERT_EQ(reply->get_id(), network_command_t::NWC_JOIN);
		EXPECT_EQ(static_cast<const nwc_join_t *>(reply.get())->answer, answer);
		// The synchronisation of an accepted join goes to both clients.
		for (uint32 c : {1u, 2u}) {
			std::unique_ptr<network_command_t> sync = next_to(c);
			EXPECT_EQ(sync != nullptr, answer == 1);
		}
		while (network_command_t *own = network_get_received_command()) {
			delete own;
		}
	}
	nwc_join_t::pending_join_client = -1;
}

TEST_F(ServerClientsTest, CompanyChangesNeedThePublicPlayer)
{
	const uint32 mc = world->get_map_counter();
	// Without the public player a client may create a human company but neither a computer player nor remove one.
	unlocked(1) = 0;
	// For CREATE `param` is the kind of player, 1 a human and 2 a computer player. `broadcast`
	// tells whether the server passes the change on.
	const struct {
		uint8 cmd, plnr;
		uint16 param;
		uint16 client_unlocks;
		bool broadcast;
	} cases[] = {
	    {nwc_chg_player_t::CREATE, 3, 1, 0, true},
	    {nwc_chg_player_t::CREATE, 3, 2, 0, false},
	    {nwc_chg_player_t::CREATE, 3, 2, 1 << 1, true},
	    {nwc_chg_player_t::DELETE, 2, 0, 0, false},
	};
	for (const auto &[cmd, plnr, param, client_unlocks, broadcast] : cases) {
		SCOPED_TRACE(testing::Message() << "cmd " << int(cmd) << " kind " << param);
		unlocked(1) = client_unlocks;
		from_client(1, new nwc_chg_player_t(0, mc, cmd, plnr, param));
		std::unique_ptr<network_command_t> copy(network_get_received_command());
		EXPECT_EQ(copy != nullptr, broadcast);
		if (copy) {
			const auto *change = static_cast<const nwc_chg_player_t *>(copy.get());
			EXPECT_TRUE(change->exec);
			ASSERT_NE(change->pending_company_creator, nullptr);
			EXPECT_EQ(change->pending_company_creator->nickname, socket_list_t::get_client(1).nickname);
		}
		// Slot 3 stays empty after an accepted request, which is why several rows can ask for the
		// same slot.
		EXPECT_EQ(world->get_player(3), nullptr) << "runs only at its sync step";
		EXPECT_NE(world->get_player(2), nullptr);
	}
	nwc_chg_player_t::company_active_clients[2].push_back(connection_info_t{net_address_t(1, 0), "x"});
	// The list of a slot's clients goes with the company, or a later company in slot 2 would start
	// with the clients of the old one.
	nwc_chg_player_t::company_removed(2);
	EXPECT_TRUE(nwc_chg_player_t::company_active_clients[2].empty());
}

} // namespace
