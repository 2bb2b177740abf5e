// The announcement of a server to the public server list.
#include <cstdio>
#include <strings.h>

#include "dataobj/environment.h"
#include "descriptor/ground_desc.h"
#include "network/network.h"
#include "network/network_http.h"
#include "network/network_socket_list.h"
#include "player/velplayer.h"
#include "utils/cbuffer_t.h"
#include "utils/log.h"
#include "velhalt.h"
#include "velsys.h"
#include "velversion.h"
#include "velworld.h"

namespace {

/// Letters, digits and "-._~" pass; every other byte becomes %XX.
void append_encoded(std::string &out, const std::string &text)
{
	for (const unsigned char c : text) {
		if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-' || c == '.' ||
		    c == '_' || c == '~') {
			out += static_cast<char>(c);
		}
		else {
			char hex[4];
			snprintf(hex, sizeof(hex), "%%%02X", c);
			out += hex;
		}
	}
}

void append_number(std::string &out, const char *key, unsigned value)
{
	out += key;
	out += std::to_string(value);
}

std::string pak_name()
{
	const ground_desc_t *outside = ground_desc_t::outside;
	const char *notice = outside ? outside->get_author_text() : "";
	if (*notice && strcasecmp(notice, "none") != 0) {
		return notice;
	}
	return env_t::objfilename.empty() ? "" : env_t::objfilename.substr(0, env_t::objfilename.size() - 1);
}

} // namespace

std::string karte_t::get_announcement(int status) const
{
	std::string text;
	text += "&dns=";
	append_encoded(text, env_t::server_dns);
	text += "&alt_dns=";
	append_encoded(text, env_t::server_alt_dns);
	append_number(text, "&port=", env_t::server);
	append_number(text, "&aiv=", static_cast<unsigned>(env_t::server_announce_interval));
	text += status == 2 ? "&st=0" : "&st=1";
	append_number(text, "&rev=", 8943);
	text += "&ver=";
	append_encoded(text, "Velmardon " VERSION_NUMBER " (r8943) built " VERSION_DATE);
	text += "&pak=";
	append_encoded(text, pak_name());
	text += "&start=" + std::to_string(settings.starting_month + 1) + "," + std::to_string(settings.starting_year);
	text += "&name=";
	append_encoded(text, env_t::server_name);
	text += "&comments=";
	append_encoded(text, env_t::server_comments);
	text += "&email=";
	append_encoded(text, env_t::server_email);
	text += "&pakurl=";
	append_encoded(text, env_t::server_pakurl);
	text += "&infurl=";
	append_encoded(text, env_t::server_infurl);
	text += "&time=" + std::to_string(current_month % 12 + 1) + "," + std::to_string(current_month / 12);
	text += "&size=" + std::to_string(map_size.x) + "," + std::to_string(map_size.y);
	unsigned active = 0, locked = 0;
	for (const auto &player : players) {
		if (player) {
			active++;
			locked += player->is_locked();
		}
	}
	append_number(text, "&active=", active);
	append_number(text, "&locked=", locked);
	append_number(text, "&clients=", socket_list_t::playing_clients);
	append_number(text, "&towns=", cities.get_count());
	append_number(text, "&citizens=", cities.get_sum_weight());
	append_number(text, "&factories=", fab_list.get_count());
	append_number(text, "&convoys=", convoi_array.get_count());
	append_number(text, "&stops=", haltestelle_t::alle_haltestellen.get_count());
	return text;
}

void karte_t::announce_server(int status)
{
	dbg->message("announce_server()", "status: %i", status);
	if (!env_t::server || !env_t::server_announce) {
		return;
	}
	if (status != 2 && env_t::easy_server) {
		cbuffer_t address, alt_address;
		if (get_external_IP(address, alt_address)) {
			if (status == 1 && (env_t::server_dns != address.get_str() || env_t::server_alt_dns != alt_address.get_str())) {
				// The list still shows the old address: end it before the new one starts.
				announce_server(2);
				char ip[256] = "", alt_ip[256] = "";
				prepare_for_server(ip, alt_ip, env_t::server_port);
				status = 0;
			}
			env_t::server_dns = address.get_str();
			env_t::server_alt_dns = alt_address.get_str();
		}
	}
	if (env_t::announce_address.empty()) {
		dbg->warning("announce_server()", "announce_server is set, but no announce_address names the list");
	}
	else if (const char *err = network_http_post(
	             env_t::announce_address.c_str(), "/announce", get_announcement(status).c_str(), nullptr)) {
		// The next periodic announcement tries again.
		dbg->warning("announce_server()", "%s", err);
	}
	// Also without a list, so that the main loop waits its interval before the next try.
	server_last_announce_time = dr_time();
}
