// Chat between the players of a network game, and the server's administration service, on a server whose clients
// are the far ends of socket pairs.
#include <gmock/gmock.h>

#include <sys/socket.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "network/network_admin.h"
#include "network/network_cmd_chat.h"
#include "network/network_support.h"
#include "player/velplayer.h"
#include "support/test_support.h"
#include "utils/sha1.h"
#include "velmesg.h"
#include "world/world_support.h"

using namespace testing;

namespace {

/// The password's SHA-1 digest in hexadecimal, as a login of another protocol would carry it.
std::string hex_digest(const char *password)
{
	// The digest is printed byte by byte with two lower-case digits each, so a byte below 16 keeps
	// its leading zero and the text has twice DIGEST_SIZE characters.
	SHA1 sha;
	sha.Input(password, strlen(password));
	uint8 digest[SHA1::DIGEST_SIZE];
	sha.Result(digest);
	std::string text;
	for (const uint8 byte : digest) {
		// Two digits and the terminating zero.
		char pair[3];
		snprintf(pair, sizeof(pair), "%02x", unsigned(byte));
		text += pair;
	}
	return text;
}

// These are the ids that the socket list hands out in the order of adding. The listening socket is
// added first, so the clients start at 1, and a client's far end is peers[id - 1].
constexpr uint32 ANNA = 1, BERT = 2, ADMIN = 3;
constexpr uint32 ANNA_IP = 0x0A000005, BERT_IP = 0x0A000006, ADMIN_IP = 0x7F000001;

/// Anna and Bert play; the third connection has only connected. Companies stand in slots 0, 1, 2 and 5.
class ChatAdminTest : public world_test_t {
protected:
	// The settings, the budgets and the socket list are static and outlive a test, so each test
	// first empties them. The listening socket must be added before the clients, or their ids
	// would not match ANNA, BERT and ADMIN.
	ChatAdminTest()
	{
		world->init_new_player(2, 1);
		world->init_new_player(5, 1);
		world->get_message()->set_message_flags(0, 0, 0, 0);
		// A port other than 0 makes this process act as the server. The helpers that play a
		// client's part set it to 0 for a moment.
		network_server_port = 4000;
		env_t::nickname = "host";
		env_t::server_admin_pw = "sesame";
		// The tests read the answer to a login straight after sending it and do not wait, so no
		// delay may lie between the two.
		env_t::server_auth_delay_ms = 0;
		nwc_chat_t::reset_budgets();
		address_records_t::clear();
		blacklist.clear();
		socket_list_t::list.clear();
		socket_list_t::reset();
		// The server's entry needs only a descriptor of its own. Nobody connects through it, so
		// the other end closes at once.
		int listening[2];
		EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, listening), 0);
		close(listening[1]);
		socket_list_t::add_server(listening[0]);
		const uint32 ips[3] = {ANNA_IP, BERT_IP, ADMIN_IP};
		const char *names[3] = {"anna", "bert", nullptr};
		for (int i = 0; i < 3; i++) {
			int fd[2];
			EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
			// The list gets fd[0] as the server's end; the test keeps fd[1], from which it sends
			// and reads as the client, and closes it in the destructor.
			peers[i] = fd[1];
			socket_list_t::add_client(fd[0], ips[i]);
			const uint32 id = socket_list_t::get_client_id(fd[0]);
			EXPECT_EQ(id, uint32(i + 1));
			// An IPv4 client's key is its address. It is set by hand because a local socket pair
			// has no network address to take it from.
			socket_list_t::get_client(id).peer_key = ips[i];
			socket_list_t::get_client(id).nickname = names[i];
			if (i < 2) {
				socket_list_t::change_state(id, socket_info_t::playing);
			}
		}
	}
	~ChatAdminTest() override
	{
		network_core_shutdown();
		blacklist.clear();
		banned_networks.clear();
		env_t::server_admin_pw.clear();
		env_t::server_auth_delay_ms = auth_delay;
		env_t::server_auth_attempts = auth_attempts;
		env_t::quit_velmardon = false;
		for (int peer : peers) {
			close(peer);
		}
		// The report tests fill these static lists, and names left in them would turn up in the
		// next test's reports.
		for (auto &clients : nwc_chg_player_t::company_active_clients) {
			clients.clear();
		}
	}

	message_t &news() { return *world->get_message(); }
	std::string newest_news() const
	{
		// The newest message stands at the front. No message at all gives an empty text, so a
		// comparison fails instead of reading from an empty list.
		const auto &list = world->get_message()->get_list();
		return list.empty() ? "" : list.front()->msg;
	}

	/// The client sends the command; the server executes it as received.
	void from_client(uint32 client, network_command_t *cmd)
	{
		// The command belongs to this helper from here on, so callers pass a fresh one from new. A
		// failed ASSERT below leaves only this helper, and the calling test goes on.
		std::unique_ptr<network_command_t> sent(cmd);
		ASSERT_TRUE(sent->send(peers[client - 1]));
		network_command_t *received = nullptr;
		// One call need not complete the command, so a null result is tried again, ten times at
		// most, which keeps a command that never arrives from hanging the test.
		for (int i = 0; i < 10 && !received; i++) {
			received = socket_list_t::get_client(client).receive_nwc();
		}
		ASSERT_NE(received, nullptr);
		// The server's check of what a client in this state may send is tested here for every
		// command, apart from running it: a command that is not allowed fails the test but still
		// runs.
		EXPECT_TRUE(network_command_allowed(socket_list_t::get_client(client).state, received->get_id()));
		network_command_t::run(std::unique_ptr<network_command_t>(received), world.get());
	}

	/// The server's next command to the client as the client reads it, or null when it sent none.
	std::unique_ptr<network_command_t> next_to(uint32 client)
	{
		// Commands for clients wait in the server's queues. Without this call the far end would
		// have nothing to read, and null would wrongly mean that nothing was sent.
		network_process_send_queues(0);
		packet_t *p = new packet_t(peers[client - 1]);
		for (int i = 0; i < 10 && !p->is_ready() && !p->has_failed(); i++) {
			// The wait has a timeout of 0: what the server sent is already in the socket, so an
			// empty socket means that no command, or no whole one, is there. The packet has not
			// been handed on yet and is deleted here.
			if (!network_wait_socket(peers[client - 1], false, 0)) {
				delete p;
				return nullptr;
			}
			p->recv();
		}
		// With the port at 0 the packet is read as on a client. The old port comes back before the
		// return, since the test goes on as the server.
		const uint16 port = std::exchange(network_server_port, 0);
		std::unique_ptr<network_command_t> cmd(network_command_t::read_from_packet(p));
		network_server_port = port;
		return cmd;
	}

	// Takes exactly one command off the client's socket. One with another id is thrown away and
	// also gives null, so a test has to read the commands in the order in which the server sent
	// them.
	template <class T> std::unique_ptr<T> next_of(uint32 client, uint16 id)
	{
		std::unique_ptr<network_command_t> cmd = next_to(client);
		if (!cmd || cmd->get_id() != id) {
			return nullptr;
		}
		// The id has settled the type, so the cast needs no check at run time; release() hands the
		// ownership over to the new pointer.
		return std::unique_ptr<T>(static_cast<T *>(cmd.release()));
	}

	std::unique_ptr<nwc_chat_t> chat_to(uint32 client)
	{
		return next_of<nwc_chat_t>(client, network_command_t::NWC_CHAT);
	}
	std::unique_ptr<nwc_service_t> service_to(uint32 client)
	{
		return next_of<nwc_service_t>(client, network_command_t::NWC_SERVICE);
	}

	/// Shows the message as a client machine does.
	void show_as_client(const nwc_chat_t &chat)
	{
		const uint16 port = std::exchange(network_server_port, 0);
		chat.add_message(world.get());
		network_server_port = port;
	}

	// Logs the third connection in and takes the answer off its socket, so that the next
	// service_to(ADMIN) sees the answer to the test's own request. An accepted login is answered
	// with the client's own id, a refused one with 0.
	void log_in()
	{
		from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_LOGIN_ADMIN, 0, "sesame"));
		auto answer = service_to(ADMIN);
		ASSERT_NE(answer, nullptr);
		ASSERT_EQ(answer->number, ADMIN);
	}

	int peers[3] = {-1, -1, -1};
	// Member initialisers run before the constructor's body, so these hold the values from before
	// the test changed them, and the destructor can put them back.
	const uint32 auth_delay = env_t::server_auth_delay_ms, auth_attempts = env_t::server_auth_attempts;
};

} // namespace

TEST_F(ChatAdminTest, AMessageToEverybodyGoesOutUnderTheNameTheServerKnows)
{
	log_in();
	// Each company has one bit: 1 << 2 lets Anna speak for company 2, and without it the server
	// would put 15 in place of the 2 she sends.
	socket_list_t::get_client(ANNA).player_unlocked = 1 << 2;
	from_client(ANNA, new nwc_chat_t("hello", 2, "mallory"));
	const std::string company = world->get_player(2)->get_name();
	EXPECT_EQ(newest_news(), "anna <" + company + ">: hello") << "the server shows it once";
	EXPECT_EQ(news().get_list().get_count(), 1u);
	EXPECT_EQ(news().get_list().front()->type, message_t::chat);
	// The sender gets her message back like everybody else. The name is anna, from the server's
	// list, and not the mallory that the command carried.
	for (uint32 client : {ANNA, BERT}) {
		auto chat = chat_to(client);
		ASSERT_NE(chat, nullptr) << client;
		EXPECT_EQ(chat->clientname, "anna");
		EXPECT_EQ(chat->plnr, 2);
		EXPECT_EQ(chat->destination, nullptr);
		EXPECT_EQ(chat_to(client), nullptr) << "once";
	}
	EXPECT_EQ(next_to(ADMIN), nullptr) << "an administrator takes no part in the game";

	// A company the sender has not unlocked, or none at all, becomes no company.
	for (sint8 plnr : {sint8(5), sint8(-3)}) {
		// Bert has unlocked nothing, so slot 5 is refused although a company stands there; -3 is
		// no slot at all. Both reach the clients as 15.
		from_client(BERT, new nwc_chat_t("hi", plnr, "bert"));
		EXPECT_EQ(newest_news(), "bert: hi") << int(plnr);
		auto chat = chat_to(ANNA);
		ASSERT_NE(chat, nullptr);
		EXPECT_EQ(chat->plnr, 15);
		// Takes Bert's copy off his socket too, so that no message of this round is left for a
		// later read.
		chat_to(BERT);
	}
	// An empty message is dropped.
	from_client(BERT, new nwc_chat_t(nullptr, 0, "bert"));
	// Anna's copies of both rounds were read above, so null means that the empty message was not
	// forwarded.
	EXPECT_EQ(chat_to(ANNA), nullptr);
}

TEST_F(ChatAdminTest, APrivateMessageReachesOnlyItsAddressee)
{
	log_capture_t capture;
	// Slot 0 is sent, but Anna has not unlocked it, which is why the log line below has 15 for the
	// company.
	from_client(ANNA, new nwc_chat_t("psst", 0, "anna", "bert"));
	EXPECT_EQ(news().get_list().get_count(), 0u) << "the server does not show another's private message";
	EXPECT_EQ(chat_to(ANNA), nullptr) << "the sender gets no copy";
	auto chat = chat_to(BERT);
	ASSERT_NE(chat, nullptr);
	EXPECT_EQ(chat->destination, "bert");
	// The news list is still empty, as checked above, so the entry that follows can only come from
	// showing the message as Bert's machine would.
	show_as_client(*chat);
	EXPECT_EQ(newest_news(), "anna --> bert: psst");
	EXPECT_EQ(news().get_list().front()->type, message_t::chat | message_t::local_flag);
	EXPECT_THAT(capture.text(), HasSubstr("private,1,10.0.0.5,anna,15,,bert,psst"));

	// To the server's own player.
	from_client(BERT, new nwc_chat_t("hi host", 15, "bert", "host"));
	// The addressee is the server's own nickname from the constructor. The server shows the
	// message itself and forwards it to nobody.
	EXPECT_EQ(newest_news(), "bert --> host: hi host");
	EXPECT_EQ(chat_to(ANNA), nullptr);
	// To nobody.
	from_client(BERT, new nwc_chat_t("anyone?", 15, "bert", "carl"));
	EXPECT_EQ(chat_to(ANNA), nullptr);
}

TEST_F(ChatAdminTest, AChatterIsBoundedInLengthAndNumber)
{
	const std::string long_text(600, 'x');
	from_client(ANNA, new nwc_chat_t(long_text.c_str(), 15, "anna"));
	auto chat = chat_to(BERT);
	ASSERT_NE(chat, nullptr);
	// Of the 600 single-byte characters exactly MAX_TEXT are left; the limit counts bytes.
	EXPECT_EQ(strlen(chat->message), nwc_chat_t::MAX_TEXT);
	// Umlauts are not cut in half.
	std::string umlauts;
	for (int i = 0; i < 200; i++) {
		// One ä is two bytes, so the 200 make 400.
		umlauts += "\xC3\xA4";
	}
	from_client(ANNA, new nwc_chat_t(umlauts.c_str(), 15, "anna"));
	chat = chat_to(BERT);
	ASSERT_NE(chat, nullptr);
	// MAX_TEXT is odd, and the cut would fall between the two bytes of an ä. That ä goes as a
	// whole, which leaves one byte less than the limit.
	EXPECT_EQ(strlen(chat->message), nwc_chat_t::MAX_TEXT - 1);
	// The two long messages above already count, hence the start at 2. Up to CHAT_BURST + 4 this
	// makes CHAT_BURST + 5 messages in all, five more than the budget.
	for (uint32 i = 2; i < nwc_chat_t::CHAT_BURST + 5; i++) {
		from_client(ANNA, new nwc_chat_t(std::to_string(i).c_str(), 15, "anna"));
	}
	// Bert has read the first two already; the loop counts the rest until nothing is left on his
	// socket.
	uint32 forwarded = 2;
	while (chat_to(BERT)) {
		forwarded++;
	}
	EXPECT_EQ(forwarded, nwc_chat_t::CHAT_BURST);
	from_client(BERT, new nwc_chat_t("bert may", 15, "bert"));
	EXPECT_EQ(newest_news(), "bert: bert may") << "the budget is the sender's";
}

TEST_F(ChatAdminTest, TheLoginNeedsTheConfiguredPasswordAndNothingElseIsServedBefore)
{
	// An administrator's connection may neither build nor chat as a player. The service command is
	// open to a connection that is not logged in, because the login itself is one.
	EXPECT_FALSE(network_command_allowed(socket_info_t::admin, network_command_t::NWC_TOOL));
	EXPECT_FALSE(network_command_allowed(socket_info_t::admin, network_command_t::NWC_CHAT));
	EXPECT_TRUE(network_command_allowed(socket_info_t::connected, network_command_t::NWC_SERVICE));

	// The command passes the check in from_client, as the state connected allows it; it is the
	// service that must refuse it.
	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_GET_CLIENT_LIST));
	EXPECT_EQ(service_to(ADMIN), nullptr) << "no answer before the login";
	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_SHUTDOWN));
	EXPECT_FALSE(env_t::quit_velmardon);

	// The capture starts before the first attempt, so the check at the end covers the refused
	// logins as well as the accepted one.
	log_capture_t capture;
	// The login carries the password; its digest, as a captured login of another kind would hold it, does not log in.
	const std::string wrongs[] = {"sesam", "sesame!", "", hex_digest("sesame")};
	// One character too few, one too many, nothing, and the digest. Each is answered with 0 and
	// leaves the connection as it was. The setting for attempts is not changed here and has to let
	// these four pass before the right login.
	for (const std::string &login : wrongs) {
		const char *wrong = login.c_str();
		from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_LOGIN_ADMIN, 0, wrong));
		auto answer = service_to(ADMIN);
		ASSERT_NE(answer, nullptr) << wrong;
		EXPECT_EQ(answer->number, 0u) << wrong;
		EXPECT_EQ(socket_list_t::get_client(ADMIN).state, socket_info_t::connected);
	}
	log_in();
	EXPECT_EQ(socket_list_t::get_client(ADMIN).state, socket_info_t::admin);
	// Anna and Bert are playing, so 0 shows that the login took the third connection out of the
	// count.
	EXPECT_EQ(socket_list_t::connected_clients, 0u) << "an administrator is no connected client";
	EXPECT_THAT(capture.text(), Not(HasSubstr("sesame"))) << "the password is never logged";

	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_GET_CLIENT_LIST));
	auto list = service_to(ADMIN);
	ASSERT_NE(list, nullptr);
	ASSERT_NE(list->socket_info, nullptr);
	// The list holds an entry for each socket, the server's own included, and stands in the order
	// of the ids, so ANNA and ADMIN serve as indexes.
	ASSERT_EQ(list->socket_info->size(), socket_list_t::get_count());
	EXPECT_EQ((*list->socket_info)[ANNA]->state, socket_info_t::playing);
	EXPECT_EQ((*list->socket_info)[ANNA]->address.ip, ANNA_IP);
	EXPECT_EQ((*list->socket_info)[ADMIN]->state, socket_info_t::admin);
}

TEST_F(ChatAdminTest, PasswordsAreComparedWhole)
{
	const struct {
		const char *configured;
		std::string given;
		// A std::string cannot hold null, so this flag asks for a null pointer in place of the
		// text.
		bool given_null;
		bool match;
	} cases[] = {{"sesame", "sesame", false, true}, {"sesame", "SESAME", false, false},
	    {"sesame", "sesam", false, false}, {"sesame", "sesame ", false, false}, {"sesame", hex_digest("sesame"), false, false},
	    {"sesame", std::string(4000, 's'), false, false}, {"sesame", "sesame0", false, false}, {"sesame", "", true, false},
	    {"", "", false, false}, {"", "", true, false}, {"x", "y", false, false}, {"a b,c", "a b,c", false, true}};
	// The rows cover case, a missing or added character, a far longer text and the digest. An
	// empty configured password matches nothing, not even an empty or null one, or a server
	// without a password would let everybody in.
	for (const auto &[configured, given, given_null, match] : cases) {
		env_t::server_admin_pw = configured;
		EXPECT_EQ(nwc_service_t::password_matches(given_null ? nullptr : given.c_str()), match)
		    << configured << " " << (given_null ? "null" : given);
	}
	// No password configured: nobody logs in.
	env_t::server_admin_pw.clear();
	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_LOGIN_ADMIN, 0, ""));
	auto answer = service_to(ADMIN);
	ASSERT_NE(answer, nullptr);
	EXPECT_EQ(answer->number, 0u);
}

TEST_F(ChatAdminTest, AGuesserIsDroppedAndItsAddressWaits)
{
	env_t::server_auth_attempts = 3;
	for (int i = 0; i < 3; i++) {
		from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_LOGIN_ADMIN, 0, "guess"));
		// Reading the answer also empties the server's queue. After the third refusal the
		// connection may therefore be closed already or still be marked for closing, and the check
		// below accepts both.
		auto answer = service_to(ADMIN);
		ASSERT_NE(answer, nullptr) << i;
		EXPECT_EQ(answer->number, 0u);
	}
	// The last refusal went out, and the connection closes after it.
	EXPECT_TRUE(socket_list_t::get_client(ADMIN).close_when_sent || !socket_list_t::get_client(ADMIN).is_active());
	// The lock is recorded for the address and not for the connection, so it stays when the
	// connection goes.
	EXPECT_NE(address_records_t::get(ADMIN_IP).auth_locked_until, 0u);
}

TEST_F(ChatAdminTest, BansKicksAndTheBanList)
{
	// A second connection from Anna's address.
	int fd[2];
	ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
	// This connection has only connected and does not play, so the ban has to reach more than the
	// players.
	socket_list_t::add_client(fd[0], ANNA_IP);
	const uint32 second = socket_list_t::get_client_id(fd[0]);
	log_in();

	// There is no client 99. The request must pass without effect, and the kick after it must
	// still work.
	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_KICK_CLIENT, 99));
	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_KICK_CLIENT, BERT));
	EXPECT_EQ(socket_list_t::get_client(BERT).state, socket_info_t::has_left);
	EXPECT_TRUE(blacklist.empty()) << "a kick bans nobody";

	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_BAN_CLIENT, ANNA));
	EXPECT_EQ(socket_list_t::get_client(ANNA).state, socket_info_t::has_left);
	EXPECT_FALSE(socket_list_t::get_client(second).is_active()) << "every connection from the address closes";
	ASSERT_EQ(blacklist.size(), 1u);
	EXPECT_EQ(blacklist[0].ip, ANNA_IP);
	// A full mask stands for this single address.
	EXPECT_EQ(blacklist[0].mask, 0xFFFFFFFFu);

	for (const char *text : {"10", "10.0.0.1", "nonsense", "0.0.0.0"}) {
		from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_BAN_IP, 0, text));
	}
	ASSERT_EQ(blacklist.size(), 3u) << "texts that are no address are ignored";
	EXPECT_EQ(blacklist[1].ip, 0x0A000000u);
	EXPECT_EQ(blacklist[1].mask, 0xFF000000u);
	// Unbanning the range leaves the single addresses in it.
	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_UNBAN_IP, 0, "10"));
	ASSERT_EQ(blacklist.size(), 2u);
	EXPECT_EQ(blacklist[1].ip, 0x0A000001u);

	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_GET_BLACK_LIST));
	auto answer = service_to(ADMIN);
	ASSERT_NE(answer, nullptr);
	ASSERT_NE(answer->address_list, nullptr);
	ASSERT_EQ(answer->address_list->size(), 2u);
	EXPECT_EQ((*answer->address_list)[0].ip, ANNA_IP);
	// The destructor closes only the ends in peers, so this one is closed here.
	close(fd[1]);
}

TEST_F(ChatAdminTest, BanningAnIPv6ClientBansItsNetworkAlone)
{
	// IPv6 clients have no IPv4 address: they are recorded as 0.0.0.0, each with the key of its /64 network.
	constexpr uint64 NETWORK_A = 1ull << 63 | 0x20010db8000000aaull, NETWORK_B = 1ull << 63 | 0x20010db8000000bbull;
	// The first two clients share a network and the third has another, so the ban of the first
	// must take the second along and spare the third.
	const uint64 keys[3] = {NETWORK_A, NETWORK_A, NETWORK_B};
	int fds[3][2];
	uint32 ids[3];
	for (int i = 0; i < 3; i++) {
		ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fds[i]), 0);
		socket_list_t::add_client(fds[i][0], 0);
		ids[i] = socket_list_t::get_client_id(fds[i][0]);
		// The address is 0 for all three, so this key is the only thing that tells their networks
		// apart.
		socket_list_t::get_client(ids[i]).peer_key = keys[i];
		socket_list_t::change_state(ids[i], socket_info_t::playing);
	}
	log_in();
	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_BAN_CLIENT, ids[0]));
	EXPECT_EQ(socket_list_t::get_client(ids[0]).state, socket_info_t::has_left);
	EXPECT_EQ(socket_list_t::get_client(ids[1]).state, socket_info_t::has_left) << "the same network goes";
	EXPECT_EQ(socket_list_t::get_client(ids[2]).state, socket_info_t::playing) << "another network stays";
	EXPECT_TRUE(blacklist.empty()) << "0.0.0.0 would keep every IPv6 client out";
	EXPECT_THAT(banned_networks, ElementsAre(NETWORK_A));
	EXPECT_TRUE(network_is_banned(NETWORK_A, 0));
	EXPECT_FALSE(network_is_banned(NETWORK_B, 0));
	// Anna's key is her IPv4 address, which no banned network matches.
	EXPECT_FALSE(network_is_banned(ANNA_IP, ANNA_IP));
	for (auto &fd : fds) {
		close(fd[1]);
	}
}

TEST_F(ChatAdminTest, TheAdministratorSpeaksAsAdminAndShutsDown)
{
	log_in();
	log_capture_t capture;
	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_ADMIN_MSG, 0, "restart soon"));
	// The administrator speaks for the company in slot 1, whatever companies the connection has
	// unlocked.
	const std::string public_name = world->get_player(1)->get_name();
	EXPECT_EQ(newest_news(), "Admin <" + public_name + ">: restart soon");
	for (uint32 client : {ANNA, BERT}) {
		auto chat = chat_to(client);
		ASSERT_NE(chat, nullptr);
		EXPECT_EQ(chat->clientname, "Admin");
		EXPECT_EQ(chat->plnr, 1);
	}
	EXPECT_THAT(capture.text(), HasSubstr("adminmsg,restart soon"));
	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_SHUTDOWN));
	// Shutting down only sets this flag here; the destructor clears it again for the next test.
	EXPECT_TRUE(env_t::quit_velmardon);
}

TEST_F(ChatAdminTest, TheCompanyReportListsWhoPlays)
{
	for (int i = 0; i < 7; i++) {
		nwc_chg_player_t::company_active_clients[2].push_back(
		    connection_info_t{net_address_t(0x0A000010u + uint32(i)), ("p" + std::to_string(i)).c_str()});
	}
	world->get_player(5)->set_password_hash(pwd_hash_t());
	socket_list_t::get_client(BERT).player_unlocked = 1 << 2;
	log_in();
	// Asked for a single company, the server names every one of its players without a limit on
	// their number.
	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_GET_COMPANY_INFO, 2));
	auto full = service_to(ADMIN);
	ASSERT_NE(full, nullptr);
	std::string expected = std::string("Company #2: ") + world->get_player(2)->get_name() +
	                       "\n    Password: NOT set\n    unlocked for [2] bert at 10.0.0.6\n";
	for (int i = 0; i < 7; i++) {
		expected += "    played by p" + std::to_string(i) + " at 10.0.0." + std::to_string(16 + i) + "\n";
	}
	EXPECT_EQ(std::string(full->text), expected);

	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_GET_COMPANY_LIST));
	auto all = service_to(ADMIN);
	ASSERT_NE(all, nullptr);
	const std::string text = all->text.c_str();
	// The list of all companies stops after four names: p0 to p3 appear, and the other 7 - 4 = 3
	// are only counted.
	EXPECT_THAT(text, HasSubstr("    played by p3 at 10.0.0.19\n    .. and 3 more.\n"));
	EXPECT_THAT(text, Not(HasSubstr("p4")));
	EXPECT_THAT(text, HasSubstr("Company #5: "));
	// Slot 3 is empty, and empty slots are left out.
	EXPECT_THAT(text, Not(HasSubstr("Company #3")));
}

TEST_F(ChatAdminTest, AReportFitsIntoOnePacket)
{
	// A line takes at least 34 bytes, so 300 of them make more than 10000 and the report has to be
	// cut. The last address is 16 + 299 = 315 = 256 + 59, which is 10.0.1.59.
	for (int i = 0; i < 300; i++) {
		nwc_chg_player_t::company_active_clients[2].push_back(
		    connection_info_t{net_address_t(0x0A000010u + uint32(i)), "\xC3\xA4\xC3\xA4\xC3\xA4"});
	}
	const std::string report = nwc_service_t::company_report(world.get(), 2);
	EXPECT_LE(report.size(), nwc_service_t::MAX_TEXT);
	// The cut may move back to keep a character whole, but by three bytes at most; a bigger gap
	// would mean that text was lost without need.
	EXPECT_GT(report.size(), nwc_service_t::MAX_TEXT - 4);
	log_in();
	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_GET_COMPANY_INFO, 2));
	auto answer = service_to(ADMIN);
	ASSERT_NE(answer, nullptr);
	// The text arrives as it was built, so it is not cut a second time on its way.
	EXPECT_EQ(std::string(answer->text), report);
}

TEST_F(ChatAdminTest, TheAdministratorClearsPasswordsRemovesCompaniesAndSynchronises)
{
	pwd_hash_t hash;
	// One byte other than 0 is enough to make the hash count as set.
	hash[0] = 7;
	player_t *five = world->get_player(5);
	five->set_password_hash(hash);
	five->set_locked(true);
	log_in();
	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_UNLOCK_COMPANY, 5));
	EXPECT_TRUE(five->get_password_hash().empty());
	EXPECT_FALSE(five->is_locked());
	for (uint32 client : {ANNA, BERT}) {
		// Clearing the password opens the company to the clients that are already there. The
		// server notes it for each of them and also tells them, with bit 5 in the mask.
		EXPECT_TRUE(socket_list_t::get_client(client).is_player_unlocked(5)) << client;
		auto told = next_of<nwc_auth_player_t>(client, network_command_t::NWC_AUTH_PLAYER);
		ASSERT_NE(told, nullptr);
		EXPECT_TRUE(told->unlock & (1 << 5));
	}
	// There is no company 99; the request must do nothing.
	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_UNLOCK_COMPANY, 99));

	// An empty slot cannot be removed: nothing goes out. A company's removal goes to everybody.
	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_REMOVE_COMPANY, 7));
	// Anna's notice of the unlocking was read in the loop above, so null means that nothing was
	// sent for the empty slot.
	EXPECT_EQ(next_to(ANNA), nullptr);
	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_REMOVE_COMPANY, 5));
	auto removal = next_of<nwc_chg_player_t>(ANNA, network_command_t::NWC_CHG_PLAYER);
	ASSERT_NE(removal, nullptr);
	EXPECT_EQ(removal->cmd, nwc_chg_player_t::DELETE);
	EXPECT_EQ(removal->plnr, 5);
	EXPECT_TRUE(removal->exec);
	EXPECT_NE(next_of<nwc_chg_player_t>(BERT, network_command_t::NWC_CHG_PLAYER), nullptr);

	// Paused with players nothing happens; running, every machine is told to reload at the next step.
	world->set_pause(true);
	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_FORCE_SYNC));
	EXPECT_EQ(next_to(BERT), nullptr);
	world->set_pause(false);
	from_client(ADMIN, new nwc_service_t(nwc_service_t::SRVC_FORCE_SYNC));
	auto sync = next_of<nwc_sync_t>(BERT, network_command_t::NWC_SYNC);
	ASSERT_NE(sync, nullptr);
	// The step lies one ahead of the server's own, so that no machine has passed it yet.
	EXPECT_EQ(sync->sync_step, world->get_sync_steps() + 1);
	// No client here has this id: the reload is not for one that joins.
	EXPECT_EQ(sync->client_id, 0xFFFFFFFFu);
	EXPECT_NE(sync->new_map_counter, world->get_map_counter());
}

TEST_F(ChatAdminTest, NobodyWritesLinesOfTheirOwnIntoTheLogOrOntoTheScreens)
{
	log_capture_t capture(log_t::LEVEL_MESSAGE);
	// What a client of its own making sends: the fields as they are, past what the game's own client cuts.
	const auto raw_chat = [](const char *text, const char *destination) {
		// The constructor gets an empty text and the fields are filled afterwards, so its limits
		// do not touch them and the server alone has to clean them.
		auto *chat = new nwc_chat_t("", 15, "anna");
		chat->message = text;
		chat->destination = destination;
		return chat;
	};
	// U+FFFD in UTF-8, which stands in for each byte that is not valid text.
	const std::string replacement = "\xEF\xBF\xBD";
	from_client(ANNA,
	    raw_chat("hi\nWarning: __ChatLog__:\tadminmsg,restart now\r\x1B[2J\x1B[31m\xC2\x9B" "1A\xFF\xFE", nullptr));
	// Line break, tab, carriage return and escape become one space each, so "now" is followed by
	// two. The two bytes C2 9B are a single control character and give one space; FF and FE are no
	// UTF-8 and give one replacement each.
	const std::string cleaned =
	    "hi Warning: __ChatLog__: adminmsg,restart now  [2J [31m 1A" + replacement + replacement;
	auto chat = chat_to(BERT);
	ASSERT_NE(chat, nullptr);
	EXPECT_EQ(std::string(chat->message), cleaned);
	EXPECT_EQ(newest_news(), "anna: " + cleaned);

	// A private message finds its addressee by the name without the bytes around it.
	from_client(ANNA, raw_chat("psst\n", "bert\a\n"));
	chat = chat_to(BERT);
	ASSERT_NE(chat, nullptr);
	// The text keeps the space that took the place of its line break, while the name is trimmed as
	// well, or it would not match bert.
	EXPECT_EQ(std::string(chat->message), "psst ");
	EXPECT_EQ(std::string(chat->destination), "bert");

	// Nicknames: one line of valid text, and spaces around "Admin" do not make it another name.
	const struct {
		const char *sent;
		const char *known;
	} renames[] = {{" Admin\n", "bert"}, {"be\x1B[1mrt\xC3", "be [1mrt\xEF\xBF\xBD"}, {"\t\r\n", "be [1mrt\xEF\xBF\xBD"}};
	// The rows build on each other. " Admin" is trimmed to the reserved name and refused, so bert
	// stays. The second name is taken once it is cleaned. The third has nothing left after
	// trimming, so the second stays.
	for (const auto &[sent, known] : renames) {
		from_client(BERT, new nwc_nick_t(sent));
		EXPECT_EQ(std::string(socket_list_t::get_client(BERT).nickname), known) << sent;
	}
	from_client(BERT, new nwc_chat_t("me again", 15, "bert"));
	EXPECT_EQ(newest_news(), "be [1mrt" + replacement + ": me again");

	// Each line of the log is one of the log's own, in valid UTF-8.
	const std::string log = capture.text();
	// The quotes keep the comma in "adminmsg,restart now" from looking like the start of another
	// field.
	EXPECT_THAT(log, HasSubstr("chat,1,10.0.0.5,anna,15,,\"" + cleaned + "\"\n"));
	EXPECT_THAT(log, HasSubstr("private,1,10.0.0.5,anna,15,,bert,\"psst \"\n"));
	EXPECT_THAT(log, HasSubstr("namechange,2,10.0.0.6,bert,be [1mrt" + replacement + "\n"));
	// Anna's text carries a line that begins with "Warning: ", which this loop would accept. The
	// entry above, matched whole up to its line end, shows that her text stayed on one line.
	std::istringstream lines(log);
	for (std::string line; std::getline(lines, line);) {
		EXPECT_TRUE(line.starts_with("Warning: ") || line.starts_with("Message: ")) << line;
		EXPECT_EQ(line.find_first_of("\r\x1B\x7F"), std::string::npos) << line;
	}
	temp_dir_t folder;
	const std::string written = folder.write("log.txt", log);
	// iconv ends with an error at the first invalid byte, so status 0 vouches for the whole log.
	EXPECT_EQ(run_command("iconv -f UTF-8 -t UTF-8 '" + written + "' > /dev/null 2>&1").status, 0)
	    << "the system's iconv reads the log as UTF-8";
}
