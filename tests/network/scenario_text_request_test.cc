// A client's requests for the scenario's texts on a server: what they may leave in the text cache, which every
// saved game and every joining client receives.
#include <gmock/gmock.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

#include "dataobj/loadsave.h"
#include "dataobj/scenario_fixture.h"
#include "network/network.h"
#include "network/network_cmd_scenario.h"
#include "network/network_socket_list.h"
#include "script/dynamic_string.h"
#include "velversion.h"

namespace {

class ScenarioTextRequestTest : public scenario_test_t {
protected:
	void SetUp() override
	{
		ASSERT_EQ(start("texts", "function get_info_text(pl) { return \"info \" + pl }\n"
		                         "function get_rule_text(pl) { local s = \"r\"; for (local i = 0; i < 14; i++) s += s;"
		                         " return s + pl }"),
		    nullptr);
		network_server_port = 4000;
		env_t::networkmode = true;
		socket_list_t::list.clear();
		socket_list_t::reset();
		int listening[2], fd[2];
		ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, listening), 0);
		close(listening[1]);
		socket_list_t::add_server(listening[0]);
		ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, fd), 0);
		peer = fd[1];
		socket_list_t::add_client(fd[0], 0x7F000001u);
		client = socket_list_t::get_client_id(fd[0]);
		socket_list_t::change_state(client, socket_info_t::playing);
	}
	void TearDown() override
	{
		network_core_shutdown();
		socket_list_t::list.clear();
		close(peer);
		network_server_port = 0;
		env_t::networkmode = false;
	}

	/// The client asks for the text; the server runs the request as received and sends its answer, which the
	/// client reads and drops.
	void request(const std::string &function)
	{
		nwc_scenario_t cmd;
		cmd.what = nwc_scenario_t::CALL_FUNCTION_FORCED;
		cmd.function = function.c_str();
		ASSERT_TRUE(cmd.send(peer));
		network_command_t *received = nullptr;
		for (int i = 0; i < 10 && !received; i++) {
			received = socket_list_t::get_client(client).receive_nwc();
		}
		ASSERT_NE(received, nullptr);
		network_command_t::run(std::unique_ptr<network_command_t>(received), world.get());
		network_process_send_queues(0);
		char drop[65536];
		while (recv(peer, drop, sizeof(drop), MSG_DONTWAIT) > 0) {
		}
	}

	size_t saved_cache_bytes()
	{
		const std::string path = folder.path("cache.sve");
		loadsave_t file;
		EXPECT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 1, "pak/", SAVEGAME_VERSION));
		dynamic_string::rdwr_cache(&file);
		EXPECT_EQ(file.close(), nullptr);
		return read_file(path).size();
	}

	int peer = -1;
	uint32 client = 0;
};

TEST_F(ScenarioTextRequestTest, RequestsLeaveTheTextCacheBounded)
{
	request("get_info_text(3)");
	EXPECT_STREQ(dynamic_string::fetch_result("get_info_text(3)", nullptr), "info 3");
	const uint32 start_count = dynamic_string::get_cache_count();

	// Texts that only begin like a call are refused: each would be a key of its own of up to 8 KB.
	for (int i = 0; i < 100; i++) {
		request("get_info_text(3" + std::string(4000, ' ') + std::to_string(i) + ")");
		request("get_info_text(" + std::to_string(i) + ")x");
	}
	EXPECT_EQ(dynamic_string::get_cache_count(), start_count);

	// Calls in their form, each with a text of its own: the oldest make room.
	for (int i = 0; i < 600; i++) {
		request("get_info_text(" + std::to_string(i) + ")");
	}
	EXPECT_EQ(dynamic_string::get_cache_count(), dynamic_string::MAX_CACHE_ENTRIES);
	EXPECT_STREQ(dynamic_string::fetch_result("get_info_text(599)", nullptr), "info 599");
	EXPECT_LT(saved_cache_bytes(), 64 * 1024u);

	// Long results: the cache keeps to its bytes too.
	for (int i = 0; i < 200; i++) {
		request("get_rule_text(" + std::to_string(i) + ")");
	}
	EXPECT_LE(saved_cache_bytes(), dynamic_string::MAX_CACHE_BYTES + 64 * 1024);
	EXPECT_NE(dynamic_string::fetch_result("get_rule_text(199)", nullptr), nullptr) << "the newest stays";
}

} // namespace
