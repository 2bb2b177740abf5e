/*
 * Drives the HTTP client functions against a scripted peer. A test gives http_peer_t the raw
 * replies to send, calls the client with the peer's address, then checks the returned error, the
 * collected text and, in several tests, the exact bytes the peer received. The client calls return
 * a null pointer on success and a message on failure. Timeouts and address service names are
 * process-wide settings, so the fixture changes and restores them around each test.
 */
#include <gmock/gmock.h>

#include <cstring>
#include <filesystem>
#include <unistd.h>

#include "dataobj/environment.h"
#include "network/http_peer.h"
#include "network/network_http.h"
#include "support/test_support.h"
#include "utils/cbuffer_t.h"

using namespace testing;

namespace {

// Each header passed in must bring its own CRLF, because only the blank line that ends the header
// block is added here.
std::string answer(const std::string &headers, const std::string &body)
{
	return "HTTP/1.1 200 OK\r\n" + headers + "\r\n" + body;
}

std::string with_length(const std::string &body)
{
	return answer("Content-Length: " + std::to_string(body.size()) + "\r\n", body);
}

class NetworkHttp : public Test {
protected:
	// Shortened timeouts keep the cases with a silent or stalled peer from holding up the run.
	NetworkHttp() { http_timeouts = {500, 250, 300}; }
	~NetworkHttp() override
	{
		http_timeouts = {};
		env_t::address_service = saved_service;
		env_t::address_service_ipv4 = saved_service_ipv4;
	}

	// Member initialisers run before the test body can change the settings, so the destructor puts
	// back what was there before.
	const std::string saved_service = env_t::address_service, saved_service_ipv4 = env_t::address_service_ipv4;
};

TEST_F(NetworkHttp, APostSendsOneRequestWithItsFormAndReadsNoBody)
{
	http_peer_t peer({with_length("ignored")});
	// The form must go out unchanged, with %26 still encoded. It has 22 bytes, so the request has
	// to announce Content-Length: 22.
	const std::string form = "&name=a%26b&port=13353";
	EXPECT_EQ(network_http_post(peer.address().c_str(), "/announce", form.c_str(), nullptr), nullptr);
	const std::vector<std::string> requests = peer.requests();
	ASSERT_EQ(requests.size(), 1u);
	EXPECT_EQ(requests[0], "POST /announce HTTP/1.1\r\nUser-Agent: Velmardon/r8943\r\nHost: " + peer.address() +
	        "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
	        std::to_string(form.size()) + "\r\n\r\n" + form);
}

TEST_F(NetworkHttp, APostWithALocalFileStoresTheAnswer)
{
	// The process id keeps test runs going on at the same time from sharing one file.
	const std::string file =
	    (std::filesystem::temp_directory_path() / ("velu_http_answer_" + std::to_string(getpid()))).string();
	http_peer_t peer({with_length("stored body")});
	EXPECT_EQ(network_http_post(peer.address().c_str(), "/x", "a=1", file.c_str()), nullptr);
	FILE *in = fopen(file.c_str(), "rb");
	ASSERT_NE(in, nullptr);
	// The zeroed buffer terminates the text for the string comparison. Asking for 32 bytes and
	// getting 11 also proves that no header or trailing data was stored.
	char text[32] = {};
	EXPECT_EQ(fread(text, 1, sizeof(text), in), 11u);
	fclose(in);
	EXPECT_STREQ(text, "stored body");
	remove(file.c_str());
}

TEST_F(NetworkHttp, AnOverlongPostIsRefusedWithoutEndingTheGame)
{
	// The form alone fits in 4096 bytes, but the request line and headers take it over. Getting
	// this error from a closed address, not a connection error, shows that the length is checked
	// first.
	const std::string form(4000, 'x');
	EXPECT_STREQ(network_http_post(closed_address().c_str(), "/announce", form.c_str(), nullptr),
	    "Error: String too long (>4096)");
}

TEST_F(NetworkHttp, AGetSendsItsRequestAndTakesTheAnnouncedBody)
{
	const std::string long_line = "X-Filler: " + std::string(2000, 'f') + "\r\n";
	const struct {
		const char *what;
		std::string reply;
		const char *error;
		// Text expected after the prefilled "kept:". It is empty for failures, even for "short
		// body", where three of the ten announced bytes do arrive.
		std::string body;
	} cases[] = {
	    {"length", with_length("hello world!"), nullptr, "hello world!"},
	    {"lower case", answer("content-length: 12\r\n", "hello world!"), nullptr, "hello world!"},
	    {"after a long line", answer(long_line + "Content-Length: 3\r\n", "abc"), nullptr, "abc"},
	    {"empty", answer("Content-Length: 0\r\n", ""), nullptr, ""},
	    {"short body", answer("Content-Length: 10\r\n", "abc"), "Error: network_receive_data failed!", ""},
	    {"no length", answer("", "abc"), "Error: network_receive_data failed!", ""},
	    {"too long", answer("Content-Length: 70000\r\n", std::string(70000, 'b')),
	        "Error: Bytes received does not match length!", ""},
	    {"silent", "", "Server did not respond!", ""},
	};
	for (const auto &[what, reply, error, body] : cases) {
		http_peer_t peer({reply});
		cbuffer_t result;
		// Existing content shows that the client appends to the buffer and adds nothing to it on
		// failure.
		result.append("kept:");
		const char *err = network_http_get(peer.address().c_str(), "/list?format=csv", result);
		if (error) {
			EXPECT_STREQ(err, error) << what;
		}
		else {
			EXPECT_EQ(err, nullptr) << what << ": " << err;
		}
		EXPECT_EQ(std::string(result.get_str()), "kept:" + body) << what;
		const std::vector<std::string> requests = peer.requests();
		// Stops here on a wrong count, since indexing an empty vector below would be undefined.
		ASSERT_EQ(requests.size(), 1u) << what;
		EXPECT_EQ(requests[0], "GET /list?format=csv HTTP/1.1\r\nUser-Agent: Velmardon/r8943\r\nHost: " +
		        peer.address() + "\r\n\r\n")
		    << what;
	}
}

TEST_F(NetworkHttp, AServiceThatClosesEarlyAgainAndAgainFillsNoLog)
{
	constexpr int REQUESTS = 40;
	http_peer_t peer(std::vector<std::string>(REQUESTS, answer("Content-Length: 10\r\n", "abc")));
	log_capture_t capture(log_t::LEVEL_WARNING);
	for (int i = 0; i < REQUESTS; i++) {
		cbuffer_t result;
		EXPECT_STREQ(network_http_get(peer.address().c_str(), "/", result), "Error: network_receive_data failed!");
	}
	EXPECT_EQ(peer.requests().size(), size_t(REQUESTS));
	const std::string text = capture.text();
	size_t closed = 0;
	for (size_t at = text.find("already closed"); at != std::string::npos; at = text.find("already closed", at + 1)) {
		closed++;
	}
	EXPECT_GT(closed, 0u);
	// With 40 requests the limit is 10, so between one and nine mentions pass: the closed
	// connection must be reported, but not for every request.
	EXPECT_LT(closed, size_t(REQUESTS / 4)) << text.substr(0, 4000);
}

TEST_F(NetworkHttp, FailedConnectionsAndOverlongRequestsGiveTheirErrors)
{
	cbuffer_t result;
	const std::string closed = closed_address();
	EXPECT_EQ(std::string(network_http_get(closed.c_str(), "/", result)), "Could not connect to " + closed);
	EXPECT_STREQ(network_http_get(":80", "/", result), "Bad address :80");
	EXPECT_EQ(std::string(network_http_post(closed.c_str(), "/", "a=1", nullptr)), "Could not connect to " + closed);

	http_peer_t peer({""});
	const std::string path = "/" + std::string(1000, 'p');
	EXPECT_STREQ(network_http_get(peer.address().c_str(), path.c_str(), result), "Error: String too long");
	// The same buffer went through all three failed gets and must still be empty.
	EXPECT_EQ(result.len(), 0u);
}

TEST_F(NetworkHttp, IPv6LoopbackIsReached)
{
	http_peer_t peer({with_length("six")}, true);
	cbuffer_t result;
	EXPECT_EQ(network_http_get(peer.address().c_str(), "/", result), nullptr);
	EXPECT_STREQ(result.get_str(), "six");
}

TEST_F(NetworkHttp, TheOwnAddressComesFromTheAddressService)
{
	// main and ipv4 are the raw replies of the two services. When both answer differently, the
	// IPv4 answer becomes the address and the other the alternative; equal answers are reported
	// once. A lone IPv6 answer still succeeds, but fills only the alternative.
	const struct {
		const char *what;
		std::string main, ipv4;
		bool ok;
		const char *address, *alt_address;
	} cases[] = {
	    {"IPv4", with_length("203.0.113.7\n"), "", true, "203.0.113.7", ""},
	    {"both", with_length("2001:db8::7"), with_length("203.0.113.7"), true, "203.0.113.7", "2001:db8::7"},
	    {"equal", with_length("2001:db8::7"), with_length("2001:db8::7"), true, "2001:db8::7", ""},
	    {"no IPv4 variant", with_length("2001:db8::7"), "", true, "", "2001:db8::7"},
	    {"bad answer", with_length("<html>busy</html>"), "", false, "", ""},
	    {"too long", with_length(std::string(300, '1')), "", false, "", ""},
	    {"name injection", with_length("203.0.113.7&st=0"), "", false, "", ""},
	    {"no answer", "", "", false, "", ""},
	};
	for (const auto &[what, main, ipv4, ok, address, alt_address] : cases) {
		http_peer_t service({main});
		http_peer_t service4(ipv4.empty() ? std::vector<std::string>{} : std::vector<std::string>{ipv4});
		env_t::address_service = service.address();
		// Without a scripted IPv4 reply, the second lookup is pointed at an address that refuses
		// connections.
		env_t::address_service_ipv4 = ipv4.empty() ? closed_address() : service4.address();
		cbuffer_t got, got_alt;
		// Unlike a plain get, the lookup replaces old content, and a failed one leaves both
		// buffers empty.
		got.append("old");
		got_alt.append("old");
		EXPECT_EQ(get_external_IP(got, got_alt), ok) << what;
		EXPECT_STREQ(got.get_str(), address) << what;
		EXPECT_STREQ(got_alt.get_str(), alt_address) << what;
		EXPECT_THAT(service.requests(), ElementsAre(HasSubstr("GET /get_IP.php HTTP/1.1\r\n"))) << what;
	}
}

TEST_F(NetworkHttp, PreparingForServerFillsOnlyTheFirstAddress)
{
	char ip[256] = "kept", alt[256] = "alt";
	{
		// The rejected answer must leave ip as it was, unlike the buffers of the lookup above.
		http_peer_t service({with_length("nonsense")});
		env_t::address_service = service.address();
		EXPECT_FALSE(prepare_for_server(ip, alt, 13353));
		EXPECT_STREQ(ip, "kept");
	}
	// The trailing CRLF must be stripped before the address is copied to ip.
	http_peer_t service({with_length("198.51.100.4\r\n")});
	env_t::address_service = service.address();
	EXPECT_TRUE(prepare_for_server(ip, alt, 13353));
	EXPECT_STREQ(ip, "198.51.100.4");
	EXPECT_STREQ(alt, "alt");
}

} // namespace
