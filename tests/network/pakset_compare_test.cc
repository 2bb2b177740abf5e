// The pak set comparison with a server: a client in a child process compares its checksums with this process's,
// which serves, and reports what differs.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "network/network.h"
#include "network/pakset_info.h"
#include "network/network_support.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "velsys.h"

namespace {

void put(const std::string &key, uint8 value)
{
	auto checksum = std::make_unique<checksum_t>();
	checksum->input(value);
	checksum->finish();
	pakset_info_t::info.set(key.c_str(), std::move(checksum));
}

/// The server's pak set: ten objects.
void fill_server_set()
{
	pakset_info_t::reset();
	for (int i = 0; i < 10; i++) {
		put("VHCBus" + std::to_string(i), uint8(i));
	}
	pakset_info_t::calculate_checksum();
}

/// Serves while a child changes its copy of the set and compares; the child's report. before runs once the server
/// listens, during on every pass of the server while the child compares.
std::string compare_in_child(const std::function<void()> &change_client_set,
    const std::function<void(int port)> &before = nullptr, const std::function<void()> &during = nullptr)
{
	fill_server_set();
	loopback_server_t server;
	EXPECT_TRUE(env_t::networkmode);
	if (before) {
		before(server.port);
	}
	int pipe_fd[2];
	EXPECT_EQ(pipe(pipe_fd), 0);
	const pid_t child = fork();
	if (child == 0) {
		close(pipe_fd[0]);
		network_core_shutdown();
		network_server_port = 0;
		env_t::networkmode = false;
		change_client_set();
		pakset_info_t::calculate_checksum();
		std::string report;
		network_compare_pakset_with_server(server.address.c_str(), report);
		const ssize_t written = write(pipe_fd[1], report.data(), report.size());
		_exit(written == ssize_t(report.size()) ? 0 : 1);
	}
	close(pipe_fd[1]);
	fcntl(pipe_fd[0], F_SETFL, O_NONBLOCK);
	std::string report;
	int status = -1;
	const uint32 deadline = dr_time() + 30000;
	while (dr_time() < deadline) {
		network_command_t::run(std::unique_ptr<network_command_t>(network_check_activity(nullptr, 10)), nullptr);
		network_process_send_queues(0);
		network_new_step();
		if (during) {
			during();
		}
		read_client_report(pipe_fd[0], report);
		if (waitpid(child, &status, WNOHANG) == child) {
			break;
		}
		status = -1;
	}
	end_unfinished_client(child, status);
	read_client_report(pipe_fd[0], report);
	close(pipe_fd[0]);
	EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
	return report;
}

const std::string title = "<title>Pakset differences</title>\n";

} // namespace

ISOLATED_TEST(PaksetCompare, ReportsWhatDiffersBySection)
{
	const struct {
		const char *what;
		std::function<void()> change;
		std::string report;
	} cases[] = {
	    {"identical sets", [] {}, title},
	    {"only the whole set's checksum differs",
	        [] {
		        // The objects are equal; only the summary differs, which has no line of its own.
		        pakset_info_t::calculate_checksum();
		        pakset_info_t::general.reset();
		        pakset_info_t::general.input(uint8(99));
	        },
	        title},
	    {"one of each kind",
	        [] {
		        put("VHCBus3", 77);
		        pakset_info_t::info.remove("VHCBus5");
		        pakset_info_t::info.remove("VHCBus1");
		        put("VHCTram", 1);
	        },
	        title + "<h1>Pak(s) not on server:</h1><br>\nTram<br>\n<br>\n" +
	            "<h1>Pak(s) different:</h1><br>\nBus3<br>\n<br>\n" +
	            "<h1>Pak(s) missing on client:</h1><br>\nBus1<br>\nBus5<br>\n"},
	};
	for (const auto &[what, change, expected] : cases) {
		EXPECT_EQ(compare_in_child(change), expected) << what;
	}
}

ISOLATED_TEST(PaksetCompare, NoOtherConnectionCanEndOrHoldUpAComparison)
{
	const uint32 old_timeout = env_t::server_packet_timeout;
	env_t::server_packet_timeout = 1;
	int silent = -1, meddler = -1;
	uint32 last_meddling = 0;
	const std::string report = compare_in_child(
	    [] {
		    put("VHCBus3", 77);
		    pakset_info_t::info.remove("VHCBus5");
		    put("VHCTram", 1);
	    },
	    [&](int port) {
		    // A connection begins a comparison and then says nothing more.
		    silent = connect_loopback(port);
		    meddler = connect_loopback(port);
		    EXPECT_TRUE(nwc_pakset_info_t(nwc_pakset_info_t::CL_INIT).send(silent));
		    const uint32 start = dr_time();
		    while (nwc_pakset_info_t::server_receiver == -1 && dr_time() - start < 5000) {
			    network_command_t::run(
			        std::unique_ptr<network_command_t>(network_check_activity(nullptr, 10)), nullptr);
		    }
		    EXPECT_NE(nwc_pakset_info_t::server_receiver, -1);
		    // Longer than a packet may take: the comparison gives way to the next one.
		    while (dr_time() - start < 1500) {
			    network_command_t::run(
			        std::unique_ptr<network_command_t>(network_check_activity(nullptr, 10)), nullptr);
		    }
	    },
	    [&] {
		    // Another connection tries to end or advance the comparison that runs.
		    if (dr_time() - last_meddling >= 50) {
			    last_meddling = dr_time();
			    nwc_pakset_info_t(nwc_pakset_info_t::CL_QUIT).send(meddler);
			    nwc_pakset_info_t(nwc_pakset_info_t::CL_WANT_NEXT).send(meddler);
		    }
	    });
	env_t::server_packet_timeout = old_timeout;
	EXPECT_EQ(report, title + "<h1>Pak(s) not on server:</h1><br>\nTram<br>\n<br>\n" +
	                      "<h1>Pak(s) different:</h1><br>\nBus3<br>\n<br>\n" +
	                      "<h1>Pak(s) missing on client:</h1><br>\nBus5<br>\n");
	close(silent);
	close(meddler);
}

ISOLATED_TEST(PaksetCompare, StopsAfterElevenDifferences)
{
	const std::string report = compare_in_child([] {
		pakset_info_t::reset();
		for (int i = 0; i < 20; i++) {
			put("VHCOther" + std::to_string(i), uint8(i));
		}
	});
	EXPECT_EQ(report.find("Pak(s) not on server:"), std::string::npos) << report;
	EXPECT_NE(report.find("Pak(s) missing on client:"), std::string::npos) << report;
	EXPECT_NE(report.find("Only first 11 differing paks reported. There are probably more."), std::string::npos)
	    << report;
}

ISOLATED_TEST(PaksetCompare, NoServerLeavesTheReportEmpty)
{
	std::string report;
	network_compare_pakset_with_server(("127.0.0.1:" + std::to_string(free_loopback_port())).c_str(), report);
	EXPECT_TRUE(report.empty());
}
