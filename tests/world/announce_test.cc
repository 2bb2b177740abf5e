/*
 * Checks how a server announces itself to a list server, from the text of the form to the moments
 * at which it is posted. Local HTTP peers stand in for the list server and the address service;
 * they give prepared answers and keep the requests for inspection. serve() points the global
 * settings at such a peer, then the tests announce directly, through a world step or through the
 * main loop. Since these settings are global, the fixture puts them back when it is destroyed.
 */
#include <gmock/gmock.h>

#include "dataobj/environment.h"
#include "network/http_peer.h"
#include "network/network.h"
#include "network/network_http.h"
#include "network/network_socket_list.h"
#include "support/test_support.h"
#include "velmesg.h"
#include "velsys.h"
#include "world/world_support.h"

using namespace testing;

namespace {

// The length is taken from the body, so that the client can tell where the answer ends. Without an
// argument the answer is a valid one with an empty body.
std::string ok_answer(const std::string &body = "")
{
	return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

/// The form of a posted request.
std::string body_of(const std::string &request)
{
	const size_t end = request.find("\r\n\r\n");
	// The blank line that ends the headers is found together with the line break before it, four
	// characters in all, and skipped. A request without that end gives an empty form.
	return end == std::string::npos ? "" : request.substr(end + 4);
}

class AnnounceTest : public world_test_t {
protected:
	AnnounceTest() { http_timeouts = {500, 250, 300}; }
	// These settings are static and outlive the test, so values left behind would reach the next
	// test in the same process.
	~AnnounceTest() override
	{
		env_t::server_name.clear();
		env_t::server_dns.clear();
		env_t::server_alt_dns.clear();
		env_t::server_announce = 0;
		env_t::easy_server = false;
		env_t::announce_address = saved_announce;
		env_t::address_service = saved_service;
		network_server_port = 0;
		socket_list_t::playing_clients = 0;
		http_timeouts = {};
	}

	/// Serves as a server on the port, announcing to the peer.
	void serve(const http_peer_t &list)
	{
		network_server_port = 13353;
		env_t::server_announce = 1;
		env_t::announce_address = list.address();
	}

	std::vector<std::string> news() const
	{
		std::vector<std::string> texts;
		// The texts are copied into strings, so the result does not depend on the message list
		// staying as it is.
		for (const message_t::node *n : world->get_message()->get_list()) {
			texts.emplace_back(n->msg);
		}
		return texts;
	}

	// Initialised while the fixture is constructed, before a test can call serve() and overwrite
	// the address.
	const std::string saved_announce = env_t::announce_address, saved_service = env_t::address_service;
};

TEST_F(AnnounceTest, TheTextEncodesNamesAndSaysWhetherTheServerStillServes)
{
	// The name mixes characters that must be encoded with ones that must not. The space becomes
	// %20 and # becomes %23, while the hyphen, dot, underscore and tilde stay.
	env_t::server_name = "My server #1 -._~";
	const std::string running = world->get_announcement(1);
	EXPECT_THAT(running, HasSubstr("&name=My%20server%20%231%20-._~&"));
	EXPECT_THAT(running, HasSubstr("&st=1&"));
	EXPECT_THAT(running, HasSubstr("&size=16,16&"));
	EXPECT_THAT(running, HasSubstr("&active=2&locked=0&"));
	// Empty addresses keep their keys in the text, with nothing after the equals sign.
	EXPECT_THAT(running, StartsWith("&dns=&alt_dns=&port="));
	// Status 2 is the one that reports the end of serving with st=0; 0 and 1 both say st=1.
	EXPECT_THAT(world->get_announcement(2), HasSubstr("&st=0&"));
	EXPECT_THAT(world->get_announcement(0), HasSubstr("&st=1&"));
}

TEST_F(AnnounceTest, TheFormIsPostedToTheListServerAndCannotBeExtendedByAName)
{
	http_peer_t list({ok_answer(), ok_answer()});
	serve(list);
	// Unencoded, this name would add a second st field to the form. With & as %26 and = as %3D it
	// stays one value.
	env_t::server_name = "a&st=0&b=c";
	socket_list_t::playing_clients = 3;
	world->announce_server(1);
	world->announce_server(2);
	const std::vector<std::string> requests = list.requests();
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_THAT(requests[0], StartsWith("POST /announce HTTP/1.1\r\n"));
	EXPECT_THAT(requests[0], HasSubstr("\r\nHost: " + list.address() + "\r\n"));
	const std::string form = body_of(requests[0]);
	// The text can be generated again for comparison because nothing it reports has changed since
	// the first request.
	EXPECT_EQ(form, world->get_announcement(1));
	EXPECT_THAT(requests[0], HasSubstr("\r\nContent-Length: " + std::to_string(form.size()) + "\r\n"));
	EXPECT_THAT(form, HasSubstr("&name=a%26st%3D0%26b%3Dc&"));
	EXPECT_THAT(form, HasSubstr("&st=1&"));
	EXPECT_THAT(form, Not(HasSubstr("&st=0")));
	EXPECT_THAT(form, HasSubstr("&clients=3&"));
	EXPECT_THAT(body_of(requests[1]), HasSubstr("&st=0&"));
}

TEST_F(AnnounceTest, NothingIsSentWithoutAnnouncing)
{
	// The peer has an answer ready, so a request sent in spite of the setting would be recorded
	// and fail the test.
	http_peer_t list({ok_answer()}, false, 300);
	serve(list);
	env_t::server_announce = 0;
	for (int status : {0, 1, 2}) {
		world->announce_server(status);
	}
	EXPECT_THAT(list.requests(), IsEmpty());
}

TEST_F(AnnounceTest, AChangedAddressEndsTheOldAnnouncementBeforeTheNewStarts)
{
	http_peer_t list({ok_answer(), ok_answer(), ok_answer()});
	// The first answer equals the address set below and the second differs, which makes the second
	// announcement the one that notices the change.
	http_peer_t service({ok_answer("198.51.100.1"), ok_answer("203.0.113.7"), ok_answer("203.0.113.7")});
	serve(list);
	env_t::address_service = service.address();
	env_t::easy_server = true;
	env_t::server_dns = "198.51.100.1";
	// The first call posts one form. The second posts two, an end under the old address and a
	// start under the new one, which makes three requests in this order.
	world->announce_server(1); // unchanged
	world->announce_server(1); // changed
	EXPECT_EQ(env_t::server_dns, "203.0.113.7");
	const std::vector<std::string> requests = list.requests();
	ASSERT_EQ(requests.size(), 3u);
	EXPECT_THAT(body_of(requests[0]), AllOf(HasSubstr("&dns=198.51.100.1&"), HasSubstr("&st=1&")));
	EXPECT_THAT(body_of(requests[1]), AllOf(HasSubstr("&dns=198.51.100.1&"), HasSubstr("&st=0&")));
	EXPECT_THAT(body_of(requests[2]), AllOf(HasSubstr("&dns=203.0.113.7&"), HasSubstr("&st=1&")));
	// The address service was asked by each announcement and once more to prepare the new address.
	EXPECT_EQ(service.requests().size(), 3u);
}

TEST_F(AnnounceTest, TheWorldStepAnnouncesAndTellsOnceWhenTheClientCountChanges)
{
	http_peer_t list({ok_answer(), ok_answer(), ok_answer()}, false, 500);
	serve(list);
	socket_list_t::playing_clients = 1;
	world->step();
	socket_list_t::playing_clients = 2;
	world->step();
	// The count is still 2 in this third step, so it neither posts a form nor adds a message.
	// Three steps lead to two requests.
	world->step();
	EXPECT_THAT(news(), Contains("Now 2 clients connected.").Times(1));
	EXPECT_THAT(news(), Contains("Now 1 client connected.").Times(1));
	const std::vector<std::string> requests = list.requests();
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_THAT(body_of(requests[1]), HasSubstr("&clients=2&"));

	// Back to none for the next test in this process; the count is the step's own.
	env_t::server_announce = 0;
	socket_list_t::playing_clients = 0;
	world->step();
}

TEST_F(AnnounceTest, TheMainLoopAnnouncesTheStartAndTheEndOfServing)
{
	http_peer_t list({ok_answer(), ok_answer()});
	serve(list);
	// Given the current month, the loop ends by itself. One call therefore covers both the
	// announcement at the start and the one at the end.
	world->interactive(world->get_current_month());
	const std::vector<std::string> requests = list.requests();
	ASSERT_EQ(requests.size(), 2u);
	EXPECT_THAT(body_of(requests[0]), HasSubstr("&st=1&"));
	EXPECT_THAT(body_of(requests[1]), HasSubstr("&st=0&"));
}

TEST_F(AnnounceTest, WithoutAListTheMainLoopWaitsItsIntervalAsWithOne)
{
	http_peer_t list({});
	serve(list);
	env_t::announce_address.clear();
	// The old interval is kept by hand, because the destructor of the fixture does not restore
	// this setting.
	const sint32 interval = std::exchange(env_t::server_announce_interval, 2);
	// The clock is past one interval, so that only a stored time keeps the loop from announcing at once.
	if (dr_time() < 2000) {
		dr_sleep(2000 - dr_time());
	}
	// Without a list address there is no request to inspect, so the log is the evidence. Capturing
	// has to begin before the loop runs.
	const log_capture_t log;
	world->interactive(world->get_current_month());
	env_t::server_announce_interval = interval;
	const std::string text = log.text();
	EXPECT_THAT(text, HasSubstr("status: 0"));
	// Status 1 would be the repeated announcement, which is not due yet because the loop ends
	// before the interval is over.
	EXPECT_THAT(text, Not(HasSubstr("status: 1"))) << "announced again at once";
	EXPECT_THAT(text, HasSubstr("status: 2"));
}

} // namespace
