// The pak set comparison between a client and a server, one object per request.
#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "network/network_query.h"
#include "network/network_socket_list.h"
#include "network/pakset_compare.h"
#include "network/pakset_info.h"
#include "utils/cbuffer_t.h"
#include "veldebug.h"
#include "velloadingscreen.h"
#include "velsys.h"
#include "velworld.h"

namespace {

/// The client stops asking after this many differences.
constexpr uint32 MAX_REPORTED = 10;
/// The client stays below the server's limit of commands per second.
constexpr uint32 REQUEST_SPACING_MS = 6;
/// When the connection being served last asked (network_time_ms()).
uint32 receiver_asked_at = 0;

/// The key as the report shows it: without the three letters of its type, translated.
std::string shown_name(const char *key)
{
	// A null key counts as length 0. A key keeps something only if it is longer than three
	// letters, so one of seven letters is looked up by its last four.
	const size_t length = key ? strlen(key) : 0;
	return translator::translate(length > 3 ? key + 3 : "");
}

// Keeps the list in byte order as it grows, so the report needs no sorting at the end.
void insert_sorted(std::vector<std::string> &list, const char *key)
{
	list.insert(std::upper_bound(list.begin(), list.end(), std::string(key)), key);
}

} // namespace

void nwc_pakset_info_t::rdwr()
{
	network_command_t::rdwr();
	packet->rdwr_byte(flag);
	packet->rdwr_str(name);
	// A checksum is finished as it is written; one that is read counts as finished.
	bool has_checksum = checksum != nullptr;
	packet->rdwr_bool(has_checksum);
	if (has_checksum) {
		if (packet->is_loading()) {
			checksum = std::make_unique<checksum_t>();
		}
		checksum->rdwr(packet.get());
	}
}

// The server's side of the exchange, for one connection at a time: server_receiver holds its
// socket, or -1 while the place is free. CL_INIT claims the place, and CL_WANT_NEXT moves
// server_position on by one pak. A client leaves at once, because its answers go through
// pakset_comparison_t::take instead.
void nwc_pakset_info_t::execute(karte_t *)
{
	if (!env_t::server) {
		return;
	}
	nwc_pakset_info_t answer(SV_ERROR);
	const uint32 now = network_time_ms();
	// Only the connection being served may go on with its comparison or end it.
	if ((flag == CL_QUIT || flag == CL_WANT_NEXT) && (server_receiver == -1 || get_sender() != server_receiver)) {
		return;
	}
	switch (flag) {
	case CL_QUIT:
		server_receiver = -1;
		return;
	case CL_INIT:
		// A comparison that has asked nothing for as long as a packet may take gives way to the next.
		if (server_receiver != -1 && socket_list_t::has_client(server_receiver) &&
		    sint32(now - receiver_asked_at) <= sint32(env_t::server_packet_timeout * 1000)) {
			// The refusal goes to the newcomer alone and leaves the running comparison as it is.
			// SV_ERROR makes take return false there, which ends the newcomer's attempt.
			nwc_pakset_info_t refusal(SV_ERROR);
			refusal.send(get_sender());
			return;
		}
		server_receiver = get_sender();
		server_position = 0;
		answer.flag = SV_PAKSET;
		answer.name = "pakset";
		answer.checksum = std::make_unique<checksum_t>(pakset_info_t::general);
		dbg->message("nwc_pakset_info_t::execute", "send info about %s", "pakset");
		break;
	case CL_WANT_NEXT: {
		// No iterator is kept between requests; the entry is found again by counting from the
		// start. With three entries, positions 0 to 2 give SV_DATA, and the fourth request meets
		// the end and gives SV_LAST.
		auto position = pakset_info_t::info.begin();
		for (uint32 i = 0; i < server_position && position != pakset_info_t::info.end(); i++) {
			++position;
		}
		if (position == pakset_info_t::info.end()) {
			answer.flag = SV_LAST;
		}
		else {
			answer.flag = SV_DATA;
			answer.name = position->key;
			answer.checksum = std::make_unique<checksum_t>(*position->value);
			dbg->message("nwc_pakset_info_t::execute", "send info about %s", position->key.c_str());
			server_position++;
		}
		break;
	}
	default:
		return;
	}
	// If the receiver is not a listed client, the place is freed at once and does not stay taken
	// until the timeout.
	if (!socket_list_t::has_client(server_receiver)) {
		server_receiver = -1;
		return;
	}
	receiver_asked_at = now;
	if (!answer.send(server_receiver) || answer.flag == SV_LAST) {
		server_receiver = -1;
	}
}

// The map borrows the checksums that pakset_info_t::info owns, so that table must stay unchanged
// while the comparison lives. The extra one in the maximum is the checksum of the whole set, which
// is a step of progress too: 200 paks give 201.
pakset_comparison_t::pakset_comparison_t(const char *address) :
    connector(std::make_unique<network_connector_t>(address))
{
	for (const auto &entry : pakset_info_t::info) {
		local.put(entry.key.c_str(), entry.value.get());
	}
	maximum = unsigned(local.get_count() + 1);
}

pakset_comparison_t::~pakset_comparison_t()
{
	if (sock >= 0 && !socket_list_t::remove_client(sock)) {
		network_close_socket(sock);
	}
}

// Takes in one answer and picks the next request, which step sends later. A key the server names
// is removed from local, so what is left after SV_LAST exists only on the client. SV_LAST and
// SV_ERROR both return false and so end the comparison.
bool pakset_comparison_t::take(nwc_pakset_info_t &answer)
{
	switch (answer.flag) {
	case nwc_pakset_info_t::SV_PAKSET:
		if (!answer.checksum || !(*answer.checksum == pakset_info_t::general)) {
			differences++;
		}
		next_request = nwc_pakset_info_t::CL_WANT_NEXT;
		progress++;
		break;
	case nwc_pakset_info_t::SV_DATA: {
		const char *key = answer.name.c_str() ? answer.name.c_str() : "";
		const checksum_t *ours = local.remove(key);
		if (!ours) {
			insert_sorted(missing, key);
			differences++;
		}
		else {
			if (!answer.checksum || !(*answer.checksum == *ours)) {
				insert_sorted(different, key);
				differences++;
			}
			progress++;
		}
		// An unequal checksum of the whole set is among the differences. After the tenth
		// difference the client still asks on; the eleventh sends CL_QUIT.
		next_request = differences <= MAX_REPORTED ? nwc_pakset_info_t::CL_WANT_NEXT : nwc_pakset_info_t::CL_QUIT;
		break;
	}
	default: return false;
	}
	return true;
}

// Returns true while there is more to do. Calls first drive the connector; the one that gets the
// socket sends CL_INIT, and later ones exchange requests and answers for about wait_ms. If
// connecting or that first send fails, finish is not run and no report is built.
bool pakset_comparison_t::step(int wait_ms)
{
	if (finished) {
		return false;
	}
	if (connector) {
		if (connector->step(wait_ms)) {
			return true;
		}
		sock = connector->take_socket();
		if (sock < 0) {
			dbg->warning("network_compare_pakset_with_server", "%s",
			    connector->get_error() ? connector->get_error() : "cannot connect");
			connector.reset();
			finished = true;
			return false;
		}
		connector.reset();
		network_activate();
		socket_list_t::add_client(sock, 0);
		nwc_pakset_info_t start(nwc_pakset_info_t::CL_INIT);
		if (!start.send(sock)) {
			dbg->warning("network_compare_pakset_with_server", "send of NWC_PAKSETINFO failed");
			socket_list_t::remove_client(sock);
			sock = -1;
			finished = true;
			return false;
		}
		last_request = answer_since = dr_time();
		return true;
	}
	const uint32 until = dr_time() + uint32(std::max(wait_ms, 0));
	do {
		// Paced, so that a long comparison never counts as a flood on the server.
		const uint32 since_request = dr_time() - last_request;
		// 255 means that no request is waiting. It is set back before the send, so that one answer
		// leads to one request.
		if (next_request != 255 && since_request >= REQUEST_SPACING_MS) {
			nwc_pakset_info_t next(next_request);
			const bool quit = next_request == nwc_pakset_info_t::CL_QUIT;
			next_request = 255;
			last_request = answer_since = dr_time();
			if (!next.send(sock)) {
				error = "send of NWC_PAKSETINFO failed";
				finish();
				return false;
			}
			if (quit) {
				finish();
				return false;
			}
		}
		std::unique_ptr<network_command_t> cmd(network_get_received_command());
		if (!cmd) {
			// A waiting request shortens the poll to the rest of its spacing: 2 ms after the last
			// request that is at most 4 ms. With none waiting, a poll lasts at most 6 ms.
			const int left = std::max(0, sint32(until - dr_time()));
			const int pacing = next_request != 255 ? int(REQUEST_SPACING_MS - std::min(since_request, REQUEST_SPACING_MS))
			                                       : int(REQUEST_SPACING_MS);
			cmd.reset(network_check_activity(karte_t::world, std::min(left, pacing)));
		}
		if (cmd && cmd->get_id() == network_command_t::NWC_PAKSETINFO) {
			if (!take(*static_cast<nwc_pakset_info_t *>(cmd.get()))) {
				finish();
				return false;
			}
			// This goes to the loop's condition, so a steady stream of answers still hands control
			// back once wait_ms is over.
			continue;
		}
		// Commands of other kinds do not restart answer_since, so unrelated traffic cannot hide a
		// server that has stopped answering.
		if (!socket_list_t::has_client(sock) || dr_time() - answer_since >= answer_ms) {
			dbg->warning("network_compare_pakset_with_server", "server did not answer");
			if (socket_list_t::has_client(sock)) {
				nwc_pakset_info_t quit(nwc_pakset_info_t::CL_QUIT);
				quit.send(sock);
			}
			finish();
			return false;
		}
	} while (sint32(until - dr_time()) > 0);
	return true;
}

void pakset_comparison_t::finish()
{
	finished = true;
	cbuffer_t text;
	text.append("<title>");
	text.append(translator::translate("Pakset differences"));
	text.append("</title>\n");
	// After an early quit, local still holds paks that the server never got to, so they cannot be
	// called absent there.
	if (differences <= MAX_REPORTED && !local.empty()) {
		text.append("<h1>");
		text.append(translator::translate("Pak(s) not on server:"));
		text.append("</h1><br>\n");
		for (const auto &entry : local) {
			dbg->warning("network_compare_pakset_with_server", "PAK NOT ON SERVER: %s", entry.key.c_str());
			text.append(shown_name(entry.key.c_str()).c_str());
			text.append("<br>\n");
		}
		text.append("<br>\n");
	}
	if (!different.empty()) {
		text.append("<h1>");
		text.append(translator::translate("Pak(s) different:"));
		text.append("</h1><br>\n");
		for (const std::string &key : different) {
			dbg->warning("network_compare_pakset_with_server", "PAK DIFFERENT: %s", key.c_str());
			text.append(shown_name(key.c_str()).c_str());
			text.append("<br>\n");
		}
		text.append("<br>\n");
	}
	if (!missing.empty()) {
		text.append("<h1>");
		text.append(translator::translate("Pak(s) missing on client:"));
		text.append("</h1><br>\n");
		for (const std::string &key : missing) {
			dbg->warning("network_compare_pakset_with_server", "PAK MISSING: %s", key.c_str());
			text.append(shown_name(key.c_str()).c_str());
			text.append("<br>\n");
		}
	}
	if (differences > MAX_REPORTED) {
		text.append("<br>\n<br>\n");
		text.printf(translator::translate("Only first %d differing paks reported. There are probably more."),
		    int(differences));
		text.append("<br>\n");
	}
	report = text.get_str();
	if (sock >= 0) {
		socket_list_t::remove_client(sock);
		sock = -1;
	}
	if (error) {
		dbg->warning("network_compare_pakset_with_server", "%s", error);
	}
}

void network_compare_pakset_with_server(const char *address, std::string &report)
{
	pakset_comparison_t comparison(address);
	std::optional<loadingscreen_t> screen;
	// The loading screen is made on the first pass after connecting; an attempt that cannot
	// connect shows none.
	while (comparison.step(100)) {
		if (!comparison.is_connecting()) {
			if (!screen) {
				screen.emplace(translator::translate("Comparing pak files ..."), comparison.get_maximum());
			}
			screen->set_progress(comparison.get_progress());
		}
	}
	report += comparison.get_report();
}
