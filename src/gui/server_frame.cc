/*
 * Shows the description of a game, the own one or that of a chosen server, and lets the player
 * join that server or compare pak sets with it. A click in the list or a typed address starts a
 * query; step_frame() carries query, join and comparison on a little with each call, and their
 * results end in update_info(), show_text() or a report window. shown_game is what update_info()
 * displays and checks against the running world to enable the buttons. list_chosen and
 * manual_server_ok decide whether the list entry or the typed address is meant. In network mode
 * the server list, the manual query and the join buttons are left out.
 */
#include "gui/server_frame.h"

#include <cstring>
#include <vector>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "gui/help_frame.h"
#include "gui/join_progress_frame.h"
#include "gui/velwin.h"
#include "network/network.h"
#include "network/network_cmd.h"
#include "network/network_http.h"
#include "network/network_join.h"
#include "network/network_query.h"
#include "network/pakset_compare.h"
#include "utils/csv.h"
#include "utils/velstring.h"
#include "veldebug.h"
#include "velworld.h"

// Static, so the typed address is still there when the window is opened again. The address field
// edits this buffer in place.
char server_frame_t::newserver_name[2048] = "";

namespace {

constexpr const char *DEFAULT_PORT_SUFFIX = ":13353";
/// The share of a frame that the pak set comparison takes: each question to the server waits for its answer.
constexpr int COMPARISON_MS = 15;
constexpr size_t NICK_SIZE = 256;
// The nickname field edits this buffer, while env_t::nickname holds the name in force. draw() and
// action_triggered() copy between the two.
char nick_buf[NICK_SIZE] = "";

/// The description of the running world.
gameinfo_t own_game()
{
	return gameinfo_t(karte_t::world);
}

/// A list field counts as read when the reader gives at least one character for it.
bool read_field(CSV_t &csv, cbuffer_t &out)
{
	out.clear();
	return csv.get_next_field(out) >= 1;
}

} // namespace

scr_size gui_minimap_t::get_min_size() const
{
	if (!shown_info) {
		return scr_size(0, 0);
	}
	const array2d_tpl<PIXVAL> &map = shown_info->get_map_colours();
	// One pixel of frame on each side: a map of 64 x 32 needs 66 x 34. Without a description the
	// preview takes no room at all.
	return scr_size(scr_coord_val(map.get_width() + 2), scr_coord_val(map.get_height() + 2));
}

void gui_minimap_t::draw(scr_coord offset)
{
	if (!shown_info) {
		return;
	}
	const array2d_tpl<PIXVAL> &map = shown_info->get_map_colours();
	const scr_coord at = offset + get_pos();
	const scr_coord_val w = scr_coord_val(map.get_width()), h = scr_coord_val(map.get_height());
	display_ddd_box_clip_rgb(at.x, at.y, w + 2, h + 2, color_idx_to_rgb(229), color_idx_to_rgb(233));
	// The colours are gathered into one row at a time, because display_array_wh() gets them as one
	// run of pixels. The rows start one pixel inside the frame.
	std::vector<PIXVAL> row(static_cast<size_t>(w));
	for (scr_coord_val y = 0; y < h; y++) {
		for (scr_coord_val x = 0; x < w; x++) {
			row[size_t(x)] = map.at(uint32(x), uint32(y));
		}
		display_array_wh(at.x + 1, at.y + 1 + y, w, 1, row.data());
	}
}

// The base class is built before shown_text exists, so it gets no text at first; the pointer is
// set once the text is written. The address is kept apart from the shown text, because a query
// needs it without the name.
server_frame_t::server_scrollitem_t::server_scrollitem_t(
    const char *name, const char *address_text, bool online, PIXVAL colour) :
    gui_scrolled_list_t::const_text_scrollitem_t(nullptr, colour), online(online)
{
	shown_text.printf("%s (%s)", name, address_text);
	address.append(address_text);
	set_text_pointer(shown_text.get_str());
}

void server_frame_t::server_scrollitem_t::set_text(const char *text)
{
	shown_text.clear();
	shown_text.append(text);
	address.clear();
	address.append(text);
	// Set again because writing to the buffer may have moved its text.
	set_text_pointer(shown_text.get_str());
}

server_frame_t::server_frame_t() :
    gui_frame_t(translator::translate("Game info")),
    shown_game(own_game()),
    server_list(gui_scrolled_list_t::listskin, gui_scrolled_list_t::scrollitem_t::compare),
    summary_area(&summary_buf),
    preview(std::make_unique<gui_minimap_t>())
{
	// The name is cut to fit: at most 255 characters and the closing zero.
	tstrncpy(nick_buf, env_t::nickname.c_str(), NICK_SIZE);
	set_table_layout(1, 0);

	if (!env_t::networkmode) {
		new_component<gui_label_t>("Select a server to join:");
		server_list.add_listener(this);
		add_component(&server_list);

		add_table(2, 1);
		show_mismatched_box.init(button_t::checkbox | button_t::keeps_state, "Show mismatched");
		show_mismatched_box.set_tooltip("Show servers where game version or pakset does not match your client");
		// With revision 0 the own program cannot be matched to a server by revision. The box then
		// starts pressed, which switches off the filter for the pak set as well.
		show_mismatched_box.pressed = shown_game.get_revision() == 0;
		show_mismatched_box.add_listener(this);
		add_component(&show_mismatched_box);
		show_offline_box.init(button_t::checkbox | button_t::keeps_state, "Show offline");
		show_offline_box.set_tooltip("Show servers that are offline");
		show_offline_box.add_listener(this);
		add_component(&show_offline_box);
		end_table();
		new_component<gui_divider_t>();

		new_component<gui_label_t>("Or enter a server manually:");
		add_table(2, 1);
		address_input.set_text(newserver_name, sizeof(newserver_name));
		address_input.add_listener(this);
		add_component(&address_input);
		query_button.init(button_t::round_box | button_t::flexible, "Query server");
		query_button.add_listener(this);
		add_component(&query_button);
		end_table();
		new_component<gui_divider_t>();
	}

	revision_label.init(gui_theme_t::gui_color_text, gui_label_t::left);
	add_component(&revision_label);
	pakset_label.set_color(gui_theme_t::gui_color_text);
	add_component(&pakset_label);
	new_component<gui_divider_t>();

	// Two by two cells: the preview, beside it a nested table with size and date above the
	// summary, and two fillers below. The order of the add calls decides the cell, so a component
	// added in between shifts all that follow.
	gui_aligned_container_t *info = add_table(2, 2);
	info->set_alignment(align_center_h | align_center_v);
	add_component(preview.get());
	add_table(1, 2);
	add_table(3, 1);
	size_label.init(gui_theme_t::gui_color_text, gui_label_t::left);
	add_component(&size_label);
	new_component<gui_fill_t>();
	date_label.init(gui_theme_t::gui_color_text, gui_label_t::left);
	add_component(&date_label);
	end_table();
	add_component(&summary_area);
	end_table();
	new_component<gui_fill_t>();
	new_component<gui_fill_t>();
	end_table();
	new_component<gui_divider_t>();

	add_table(2, 1);
	new_component<gui_label_t>("Nickname:");
	nickname_input.set_text(nick_buf, NICK_SIZE);
	nickname_input.add_listener(this);
	add_component(&nickname_input);
	end_table();
	new_component<gui_divider_t>();

	if (!env_t::networkmode) {
		gui_aligned_container_t *buttons = add_table(3, 1);
		buttons->set_force_equal_columns(true);
		new_component<gui_empty_t>();
		mismatch_button.init(button_t::round_box | button_t::flexible, "find mismatch");
		mismatch_button.add_listener(this);
		add_component(&mismatch_button);
		join_button.init(button_t::round_box | button_t::flexible, "join game");
		join_button.add_listener(this);
		// Disabled until a query has brought a description that fits; update_info() decides that.
		join_button.disable();
		add_component(&join_button);
		end_table();
	}

	// The texts are filled in before the smallest window size is taken below, because they
	// determine it.
	update_info();
	set_resizemode(diagonal_resize);
	if (!env_t::networkmode) {
		update_serverlist();
	}
	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

// Query, join and comparison are held by unique pointers, so closing the window ends whichever is
// still running.
server_frame_t::~server_frame_t() = default;

// Gives the address that joining and comparing use: that of the chosen list entry, else the typed
// one if it has answered, else null. The text belongs to the list item or to newserver_name, so it
// must be used before the list is cleared.
const char *server_frame_t::chosen_address() const
{
	const sint32 selection = server_list.get_selection();
	if (list_chosen && selection >= 0) {
		if (const auto *item = dynamic_cast<const server_scrollitem_t *>(server_list.get_element(selection))) {
			return item->address.get_str();
		}
	}
	return manual_server_ok ? newserver_name : nullptr;
}

void server_frame_t::update_info()
{
	preview->shown_info = &shown_game;
	const gameinfo_t own = own_game();
	// Revision 0 means unknown on either side and counts as fitting.
	const bool revision_ok =
	    own.get_revision() == 0 || shown_game.get_revision() == 0 || own.get_revision() == shown_game.get_revision();
	// Two finished checksums have to be equal. If just one side has a finished checksum the sets
	// count as different, and if neither has one they count as fitting.
	const checksum_t &theirs = shown_game.get_pak_checksum(), &ours = own.get_pak_checksum();
	// A description without a finished checksum has no pak set to compare.
	const bool pakset_ok = theirs.is_valid() && ours.is_valid() ? theirs == ours : theirs.is_valid() == ours.is_valid();

	mismatch_button.enable(!pakset_ok);
	// For a list entry the fitting description is enough. For a typed address the server must also
	// have answered, because the own game is shown at first and would fit itself.
	if (list_chosen && server_list.get_selection() >= 0) {
		join_button.enable(revision_ok && pakset_ok);
	}
	else {
		join_button.enable(manual_server_ok && revision_ok && pakset_ok);
	}

	size_label.buf().printf("%ux%u\n", unsigned(shown_game.get_map_width()), unsigned(shown_game.get_map_height()));
	size_label.update();

	summary_buf.clear();
	// A client count of 255 leaves the lines on players and clients out.
	if (shown_game.get_client_count() != 255) {
		unsigned players = 0, locked = 0;
		for (uint8 slot = 0; slot < 16; slot++) {
			const uint8 kind = shown_game.get_player_kind(slot);
			// The low seven bits tell the kind of player, with 0 for an empty slot, and the top
			// bit marks a locked one. 0x81 counts as a player and as locked, while 0x80 counts as
			// neither.
			if (kind & 0x7F) {
				players++;
				locked += (kind & 0x80) != 0;
			}
		}
		summary_buf.printf(translator::translate("%u Player (%u locked)\n"), players, locked);
		summary_buf.printf(translator::translate("%u Client(s)\n"), unsigned(shown_game.get_client_count()));
	}
	summary_buf.printf("%s %u\n", translator::translate("Towns"), unsigned(shown_game.get_city_count()));
	summary_buf.printf("%s %s\n", translator::translate("citicens"),
	    number_to_string(double(shown_game.get_inhabitant_count()), 0).c_str());
	summary_buf.printf("%s %u\n", translator::translate("Factories"), unsigned(shown_game.get_factory_count()));
	summary_buf.printf("%s %u\n", translator::translate("Convoys"), unsigned(shown_game.get_convoy_count()));
	summary_buf.printf("%s %u\n", translator::translate("Stops"), unsigned(shown_game.get_station_count()));
	summary_area.recalc_size();

	revision_label.buf().printf("%s %u", translator::translate("Revision:"), unsigned(shown_game.get_revision()));
	revision_label.set_color(revision_ok ? gui_theme_t::gui_color_text : gui_theme_t::gui_color_text_strong);
	revision_label.update();

	// The label keeps a pointer into shown_game, so each change of shown_game has to be followed
	// by update_info().
	pakset_label.set_text_pointer(shown_game.get_pak_name().c_str(), false);
	pakset_label.set_color(pakset_ok ? gui_theme_t::gui_color_text : gui_theme_t::gui_color_text_strong);

	// Months are counted through from year 0: 23165 is 1930 * 12 + 5, the year 1930 and month 5
	// counted from 0.
	const uint32 month = shown_game.get_current_month();
	date_label.buf().append(translator::get_date(uint16(month / 12), uint16(month % 12)));
	date_label.update();

	fit_layout();
}

void server_frame_t::fit_layout()
{
	set_dirty();
	// The smallest size is worked out anew from the present texts, and the resize by nothing
	// applies it to the window.
	reset_min_windowsize();
	resize(scr_coord(0, 0));
}

void server_frame_t::update_error(const char *text)
{
	show_text(translator::translate(text));
}

// Puts a message in place of the description and disables joining and comparing. shown_game itself
// is not touched, so update_info() can bring the description back. The text is shown as given;
// update_error() translates it first.
void server_frame_t::show_text(const char *text)
{
	summary_buf.clear();
	summary_buf.append(text);
	summary_area.recalc_size();
	preview->shown_info = nullptr;
	// Asking for the buffer and writing nothing empties the label.
	date_label.buf();
	date_label.update();
	size_label.buf();
	size_label.update();
	revision_label.buf();
	revision_label.update();
	pakset_label.set_text_pointer("", false);
	join_button.disable();
	mismatch_button.disable();
	fit_layout();
}

// Adds the servers to the list without clearing it, so a caller that refreshes has to clear it
// first. Without an announce address, or when the download fails, it returns false and leaves the
// list as it was.
bool server_frame_t::update_serverlist()
{
	const gameinfo_t own = own_game();
	const bool all = show_mismatched_box.pressed;
	// A filter of 0 or an empty name lets everything pass, which is how the pressed box switches
	// both off.
	const uint32 revision_filter = all ? 0 : own.get_revision();
	const std::string pakset_filter = all ? std::string() : own.get_pak_name();

	if (env_t::announce_address.empty()) {
		return false;
	}
	cbuffer_t document;
	if (const char *err = network_http_get(env_t::announce_address.c_str(), "/list?format=csv", document)) {
		dbg->error("server_frame_t::update_serverlist", "could not download list: %s", err);
		return false;
	}
	dbg->message("server_frame_t::update_serverlist", "CSV_t: %s", document.get_str());

	CSV_t csv(document.get_str());
	cbuffer_t name, dns, revision_text, pakset, status_text;
	do {
		// In this loop continue jumps to the condition, so next_line() still runs. A line with a
		// missing field is thus skipped and the next one read.
		if (!read_field(csv, name)) {
			continue;
		}
		dbg->message("server_frame_t::update_serverlist", "servername: %s", name.get_str());
		if (!read_field(csv, dns)) {
			continue;
		}
		dbg->message("server_frame_t::update_serverlist", "serverdns: %s", dns.get_str());
		std::string address = dns.get_str();
		const size_t suffix = strlen(DEFAULT_PORT_SUFFIX);
		// "host:13353" is listed as "host", while any other port stays in the address.
		if (address.size() >= suffix && address.compare(address.size() - suffix, suffix, DEFAULT_PORT_SUFFIX) == 0) {
			dbg->message("server_frame_t::update_serverlist", "stripping default port from entry %s", address.c_str());
			address.resize(address.size() - suffix);
		}
		if (!read_field(csv, revision_text)) {
			continue;
		}
		dbg->message("server_frame_t::update_serverlist", "serverrevision: %s", revision_text.get_str());
		const uint32 revision = uint32(strtoul(revision_text.get_str(), nullptr, 10));
		if (revision_filter != 0 && revision != revision_filter) {
			dbg->warning("server_frame_t::update_serverlist", "revision %i does not match our revision (%i), skipping",
			    int(revision), int(revision_filter));
			continue;
		}
		if (!read_field(csv, pakset)) {
			continue;
		}
		dbg->message("server_frame_t::update_serverlist", "serverpakset: %s", pakset.get_str());
		// Just the beginning is compared, over the length of the own name: with "abc" a server
		// offering "abc 1.2" passes, but one offering "ab" does not.
		if (!pakset_filter.empty() && strncmp(pakset.get_str(), pakset_filter.c_str(), pakset_filter.size()) != 0) {
			dbg->warning("server_frame_t::update_serverlist", "pakset '%s' does not match our pakset ('%s'), skipping",
			    pakset.get_str(), pakset_filter.c_str());
			continue;
		}
		// A missing status counts as 0, which is offline.
		int status = 0;
		if (read_field(csv, status_text)) {
			dbg->message("server_frame_t::update_serverlist", "serverstatus: %s", status_text.get_str());
			status = int(strtol(status_text.get_str(), nullptr, 10));
		}
		if (status == 1) {
			server_list.new_component<server_scrollitem_t>(
			    name.get_str(), address.c_str(), true, color_idx_to_rgb(147));
		}
		else if (show_offline_box.pressed) {
			// A status other than 0 and 1 is listed here too, but as online: status 2 appears with
			// the offline servers and can still be queried.
			server_list.new_component<server_scrollitem_t>(
			    name.get_str(), address.c_str(), status != 0, gui_theme_t::gui_color_text_strong);
		}
		else {
			continue;
		}
		dbg->message("server_frame_t::update_serverlist", "Appended %s (%s) to list", name.get_str(), address.c_str());
	} while (csv.next_line());

	server_list.set_selection(-1);
	server_list.set_size(server_list.get_size());
	fit_layout();
	return true;
}

// Leaving the field without a change must not ask the same server again, so left_field skips the
// address asked last. The button and a confirmed entry do ask again.
void server_frame_t::query_manual_server(bool left_field)
{
	if (!*newserver_name || (left_field && asked_address == newserver_name)) {
		return;
	}
	join_button.disable();
	// The player's own query, not a problem: a message, so that warnings keep to real ones.
	dbg->message("action_triggered()", "newserver_name: %s", newserver_name);
	// From now on the typed address is meant, even if an entry in the list is still selected.
	list_chosen = false;
	start_query(newserver_name, -1);
}

void server_frame_t::start_query(const char *address, int item)
{
	// The same question is already under way and goes on. Any other running query is ended by the
	// assignment below.
	if (query && query->get_address() == address && query_item == item) {
		return;
	}
	query = std::make_unique<gameinfo_query_t>(address);
	query_item = item;
	// An item below 0 stands for the typed address. Its former answer no longer counts, so joining
	// has to wait for the new one.
	if (item < 0) {
		asked_address = address;
		manual_server_ok = false;
	}
	// No stage has the number -1, so the progress is shown at once.
	shown_stage = -1;
	show_query_progress();
}

void server_frame_t::show_query_progress()
{
	const int stage = int(query->get_stage());
	const uint32 seconds = query->get_age() / 1000;
	// This is called again and again while the query runs, but the text changes just with the
	// stage or the full second. Without this test the layout would be worked out at each call.
	if (stage == shown_stage && seconds == shown_seconds) {
		return;
	}
	shown_stage = stage;
	shown_seconds = seconds;
	const char *what = stage == gameinfo_query_t::connecting ? "Connecting to the server ..."
	                   : stage == gameinfo_query_t::waiting  ? "Waiting for the server's answer ..."
	                                                         : "Receiving the game description ...";
	cbuffer_t text;
	text.printf("%s\n%s\n%u s", translator::translate(what), query->get_address().c_str(), unsigned(seconds));
	show_text(text.get_str());
}

void server_frame_t::finish_query()
{
	// The query is taken out first, so the window counts as having none while the result is shown.
	// done keeps the answer and its texts alive until the end of this method.
	const std::unique_ptr<gameinfo_query_t> done = std::move(query);
	auto *item = query_item >= 0 ? dynamic_cast<server_scrollitem_t *>(server_list.get_element(query_item)) : nullptr;
	if (const gameinfo_t *info = done->get_info()) {
		shown_game = *info;
		answered_address = done->get_address();
		// An answer to the typed address sets the flag; one to a list entry leaves it as it was.
		manual_server_ok = manual_server_ok || query_item < 0;
		if (item) {
			item->set_color(gui_theme_t::gui_color_text);
		}
		update_info();
		return;
	}
	if (done->is_busy() && answered_address == done->get_address()) {
		// Asked again too soon: what the server told a moment ago still holds.
		manual_server_ok = manual_server_ok || query_item < 0;
		update_info();
		// The text is copied before the buffer is cleared, because the new summary contains the
		// old one.
		const std::string summary = std::string(translator::translate("Server busy")) + "\n" + summary_buf.get_str();
		summary_buf.clear();
		summary_buf.append(summary.c_str());
		summary_area.recalc_size();
		fit_layout();
		return;
	}
	if (item) {
		item->set_color(gui_theme_t::gui_color_text_strong);
	}
	// The description shown before is no longer valid for this server, so a later "busy" must not
	// bring it back.
	answered_address.clear();
	// A server that refuses for now is not down; a server that answered with what this program cannot read has
	// answered; and a server that is down, is down for a reason.
	const char *reason = done->get_error();
	const bool answered = reason && (strcmp(reason, "Unreadable game information") == 0 ||
	                                    strcmp(reason, "Server version too new") == 0);
	std::string text = translator::translate(done->is_busy() ? "Server busy"
	                                         : answered      ? reason
	                                                         : "Server did not respond!");
	// The reason is added when it says more than the first line, so neither a busy server nor a
	// repeated text gets a second line.
	if (!done->is_busy() && !answered && reason && strcmp(reason, "Server did not respond!") != 0) {
		text = text + "\n" + translator::translate(reason);
	}
	show_text(text.c_str());
}

bool server_frame_t::action_triggered(gui_action_creator_t *creator, value_t value)
{
	if (creator == &server_list) {
		// The list is ignored during a join, so that the progress shown is not replaced.
		if (join) {
			return true;
		}
		join_button.disable();
		// The selection was taken back. A query for a list entry is dropped, one for the typed
		// address goes on, and the own game is shown again.
		if (value.i < 0) {
			if (query && query_item >= 0) {
				query.reset();
			}
			list_chosen = false;
			shown_game = own_game();
			answered_address.clear();
			update_info();
			return true;
		}
		auto *item = dynamic_cast<server_scrollitem_t *>(server_list.get_element(int(value.i)));
		if (!item) {
			return true;
		}
		// An offline entry is not queried. With list_chosen false, chosen_address() passes over it
		// although it stays selected.
		if (!item->online) {
			if (query && query_item >= 0) {
				query.reset();
			}
			list_chosen = false;
			item->set_color(gui_theme_t::gui_color_text_strong);
			update_error("Cannot connect to offline server!");
			return true;
		}
		list_chosen = true;
		start_query(item->address.get_str(), int(value.i));
	}
	else if (creator == &query_button || creator == &address_input) {
		// While a join goes on the window shows its progress; closing the window ends it.
		if (!join) {
			// From the address field the value 0 means that the player left it; another value is a
			// confirmed entry.
			query_manual_server(creator == &address_input && value.i == 0);
		}
	}
	else if (creator == &show_mismatched_box || creator == &show_offline_box) {
		button_t &box = creator == &show_mismatched_box ? show_mismatched_box : show_offline_box;
		box.pressed = !box.pressed;
		if (query && query_item >= 0) {
			// Its item goes with the list.
			query.reset();
			update_info();
		}
		// The list is emptied below and its selection goes with it.
		list_chosen = false;
		server_list.clear_elements();
		update_serverlist();
	}
	else if (creator == &nickname_input) {
		if (env_t::networkmode) {
			// In a network game the server is told, and just when the name differs, so leaving the
			// field unchanged sends nothing. Outside of one the name is merely stored.
			if (env_t::nickname != nick_buf) {
				env_t::nickname = nick_buf;
				network_send_server(new nwc_nick_t(nick_buf));
			}
		}
		else {
			env_t::nickname = nick_buf;
		}
	}
	else if (creator == &join_button) {
		// Taken over here as well, so the join uses what stands in the field now.
		env_t::nickname = nick_buf;
		const char *address = chosen_address();
		if (!address) {
			dbg->error("server_frame_t::action_triggered()", "join pressed without valid selection or custom server entry");
			join_button.disable();
			return true;
		}
		if (join || comparison) {
			return true;
		}
		if (network_join_t::exists()) {
			show_text(translator::translate("Another join goes on already."));
			return true;
		}
		// The join goes on with the frames; the game is loaded by the main loop once it has come.
		query.reset();
		join = std::make_unique<network_join_t>(address, env_t::user_dir);
		// Stays disabled for the whole join; finish_join() enables it again after a failure.
		query_button.disable();
		shown_stage = -1;
		show_join_progress();
	}
	else if (creator == &mismatch_button) {
		// 205 is the magic number of the report window. An open report is brought to the top and
		// no new comparison starts until it is closed.
		if (gui_frame_t *open = win_get_magic(205)) {
			top_win(open);
			return true;
		}
		const char *address = chosen_address();
		if (!address) {
			dbg->error("server_frame_t::action_triggered()",
			    "find_mismatch pressed without valid selection or custom server entry");
			mismatch_button.disable();
			return true;
		}
		// One question at a time: the comparison and a join read the same connections.
		if (!comparison && !join) {
			comparison = std::make_unique<pakset_comparison_t>(address);
			// Both buttons stay disabled during the comparison. update_info() in step_frame() sets
			// them again when it is done.
			mismatch_button.disable();
			join_button.disable();
		}
	}
	return true;
}

void server_frame_t::show_join_progress()
{
	// The key stands for the progress shown. As with the query, the text is renewed when the key
	// or the full second changes.
	const int shown = join_progress_key(*join);
	const uint32 seconds = join->get_age() / 1000;
	if (shown == shown_stage && seconds == shown_seconds) {
		return;
	}
	shown_stage = shown;
	shown_seconds = seconds;
	show_text(join_progress_text(*join).c_str());
}

void server_frame_t::finish_join()
{
	if (join->get_stage() == network_join_t::joined) {
		// The join is handed over before the window is destroyed, because the window would end a
		// join it still owns.
		network_join_t::set_joined(std::move(join));
		destroy_win(this);
		return;
	}
	const std::unique_ptr<network_join_t> done = std::move(join);
	query_button.enable();
	// show_text() leaves the join button disabled, so the server has to be queried again before
	// another try.
	show_text(join_failure_text(*done).c_str());
}

void server_frame_t::step_frame()
{
	// The join goes on with every frame as the query does, also while the window is rolled up.
	if (join) {
		// step() returns true as long as there is more to do; the result is then dealt with once.
		if (join->step(0)) {
			show_join_progress();
		}
		else {
			finish_join();
		}
	}
	// The query goes on with every frame, so that the game never waits for a server.
	if (query) {
		if (query->step(0)) {
			show_query_progress();
		}
		else {
			finish_query();
		}
	}
	if (comparison && !comparison->step(COMPARISON_MS)) {
		const std::unique_ptr<pakset_comparison_t> done = std::move(comparison);
		// Brings back the description and the state of the two buttons. An empty report opens no
		// window.
		update_info();
		if (!done->get_report().empty()) {
			auto *window = new help_frame_t();
			window->set_text(done->get_report().c_str(), true);
			create_win(window, w_info, 205);
		}
	}
}

void server_frame_t::draw(scr_coord pos, scr_size size)
{
	// A nickname changed elsewhere is taken into the field, but not while the player is typing
	// there, or the input would be overwritten at each drawing.
	if (get_focus() != &nickname_input && env_t::nickname != nick_buf) {
		tstrncpy(nick_buf, env_t::nickname.c_str(), NICK_SIZE);
	}
	gui_frame_t::draw(pos, size);
}
