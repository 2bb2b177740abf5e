#include "network/network_cmd_chat.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "dataobj/environment.h"
#include "display/velcolor.h"
#include "network/network.h"
#include "network/network_socket_list.h"
#include "player/velplayer.h"
#include "unicode.h"
#include "utils/csv.h"
#include "utils/log.h"
#include "utils/velstring.h"
#include "velmesg.h"
#include "velworld.h"

namespace {

constexpr sint8 NO_COMPANY = 15;

/// The text as one line of valid UTF-8 cut to at most max bytes, never inside a character; a name also without
/// the spaces around it. Null stays null.
plainstring one_line(const char *text, size_t max, bool name)
{
	if (!text) {
		return plainstring();
	}
	std::string line = utf8_one_line(text);
	if (name) {
		line = trim(line);
	}
	if (line.size() > max) {
		size_t end = max;
		while (end > 0 && utf8_is_continuation(line[end])) {
			end--;
		}
		line.resize(end);
	}
	return plainstring(line.c_str());
}

struct chat_budget_t {
	uint32 window_start = 0;
	uint32 count = 0;
};

/// Indexed by client id.
std::vector<chat_budget_t> budgets;

/// Counts a message of the client; false when it has sent its share for now.
bool take_budget(uint32 client, uint32 now)
{
	if (client >= budgets.size()) {
		budgets.resize(client + 1);
	}
	chat_budget_t &b = budgets[client];
	if (b.count == 0 || now - b.window_start >= nwc_chat_t::CHAT_WINDOW_MS) {
		b.window_start = now;
		b.count = 0;
	}
	return ++b.count <= nwc_chat_t::CHAT_BURST;
}

const char *company_name(const karte_t *world, sint8 plnr)
{
	const player_t *p = plnr >= 0 && plnr < 15 ? world->get_player(uint8(plnr)) : nullptr;
	return p ? p->get_name() : "";
}

} // namespace

nwc_chat_t::nwc_chat_t(const char *text, sint8 plnr, const char *name, const char *destination) :
    network_command_t(NWC_CHAT), message(one_line(text, MAX_TEXT, false)), plnr(plnr),
    clientname(one_line(name, MAX_TEXT, true)), destination(one_line(destination, MAX_TEXT, true))
{
}

void nwc_chat_t::reset_budgets()
{
	budgets.clear();
}

void nwc_chat_t::log(std::initializer_list<const char *> fields)
{
	CSV_t csv;
	for (const char *field : fields) {
		// A company's name is a player's text too.
		csv.add_field(utf8_one_line(field).c_str());
	}
	dbg->warning("__ChatLog__", "%s", csv.get_str());
}

void nwc_chat_t::rdwr()
{
	network_command_t::rdwr();
	packet->rdwr_str(message);
	packet->rdwr_byte(plnr);
	packet->rdwr_str(clientname);
	packet->rdwr_str(destination);
	if (packet->is_loading()) {
		// What arrives is one line cut to what a news message can show, so that nothing longer is passed on and
		// nobody writes lines of their own into a log or a terminal.
		message = one_line(message, MAX_TEXT, false);
		clientname = one_line(clientname, MAX_TEXT, true);
		destination = one_line(destination, MAX_TEXT, true);
	}
	dbg->message("nwc_chat_t::rdwr", "rdwr message=%s plnr=%d clientname=%s destination=%s",
	    utf8_one_line(message).c_str(), plnr, utf8_one_line(clientname).c_str(), utf8_one_line(destination).c_str());
}

void nwc_chat_t::execute(karte_t *world)
{
	if (!message) {
		dbg->warning("nwc_chat_t::execute", "null message");
		return;
	}
	if (!env_t::server) {
		add_message(world);
		return;
	}
	const uint32 sender = socket_list_t::get_client_id(get_sender());
	dbg->message("nwc_chat_t::execute", "server, client id: %d", sender);
	if (sender >= socket_list_t::get_count()) {
		return;
	}
	socket_info_t &info = socket_list_t::get_client(sender);
	if (sender != 0 && !take_budget(sender, network_time_ms())) {
		network_log_peer(info.peer_key, peer_log_t::command, "client %u sends too many messages: dropped", sender);
		return;
	}
	sint8 checked = plnr;
	if ((plnr >= 0 && plnr < 15 && !info.is_player_unlocked(uint8(plnr))) || plnr < 0) {
		network_log_peer(info.peer_key, peer_log_t::command,
		    "attempt to send message as locked company by client %d, redirecting to PLAYER_UNOWNED", sender);
		checked = NO_COMPANY;
	}
	// The server's own player has no connection of its own: its name is this machine's.
	const char *nick = sender == 0 && !info.nickname ? env_t::nickname.c_str() : info.nickname.c_str();
	auto *forward = new nwc_chat_t(message, checked, nick, destination);
	const std::string id_text = std::to_string(sender);
	const std::string plnr_text = std::to_string(checked);
	if (destination) {
		for (uint32 i = 0; i < socket_list_t::get_count(); i++) {
			socket_info_t &other = socket_list_t::get_client(i);
			if (i == sender || !(other.state == socket_info_t::playing || i == 0) || !(other.nickname == destination)) {
				continue;
			}
			if (i == 0) {
				// Entry 0 is the server's listening socket: its player reads the message here.
				forward->add_message(world);
			}
			else {
				network_send_to(other.socket, *forward);
			}
		}
		log({"private", id_text.c_str(), info.address.get_str(), nick, plnr_text.c_str(),
		    company_name(world, checked), destination.c_str(), message.c_str()});
		delete forward;
		return;
	}
	forward->add_message(world);
	log({"chat", id_text.c_str(), info.address.get_str(), nick, plnr_text.c_str(), company_name(world, checked),
	    message.c_str()});
	network_send_all(forward, true, 255);
}

void nwc_chat_t::add_message(karte_t *world) const
{
	dbg->warning("nwc_chat_t::add_message", "%s", "");
	const player_t *company = plnr >= 0 && plnr < 15 ? world->get_player(uint8(plnr)) : nullptr;
	const uint32 color = color_idx_to_rgb(company ? company->get_player_color1() : 215);
	const char *name = clientname ? clientname.c_str() : "";
	const char *text = message ? message.c_str() : "";
	char buf[4 * (MAX_TEXT + 8)];
	if (!destination) {
		if (company) {
			snprintf(buf, sizeof(buf), "%s <%s>: %s", name, company->get_name(), text);
		}
		else {
			snprintf(buf, sizeof(buf), "%s: %s", name, text);
		}
	}
	else if (company) {
		snprintf(buf, sizeof(buf), "%s <%s> --> %s: %s", name, company->get_name(), destination.c_str(), text);
	}
	else {
		snprintf(buf, sizeof(buf), "%s --> %s: %s", name, destination.c_str(), text);
	}
	const uint16 type = destination ? uint16(message_t::chat | message_t::local_flag) : uint16(message_t::chat);
	world->get_message()->add_message(buf, koord::invalid, type, color, IMG_EMPTY);
}
