/*
 * Drives a network join from a window and turns its state into text. open() creates the frame,
 * whose constructor starts the join, and step_frame() then advances it. While the join goes on,
 * the text is rebuilt when the key or the second changes. Success hands the join to set_joined()
 * and destroys the window; failure drops the join and leaves the reason on display.
 */
#include "gui/join_progress_frame.h"

#include <algorithm>

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "gui/velwin.h"
#include "network/network_join.h"
#include "velworld.h"

namespace {

/// The share of the game's file that has come, while it comes.
int received_percent(const network_join_t &join)
{
	// A length of 0 yields 0 instead of a division by zero; 3000 of 12000 bytes yield 25.
	const sint64 length = join.get_length();
	return join.get_stage() == network_join_t::receiving && length > 0 ? int(join.get_received() * 100 / length) : 0;
}

} // namespace

std::string join_progress_text(const network_join_t &join)
{
	const network_join_t::stage_t stage = join.get_stage();
	const char *what = stage == network_join_t::connecting         ? "Connecting to the server ..."
	                   : stage == network_join_t::waiting_to_ask   ? "Server busy"
	                   : stage == network_join_t::waiting_for_game ? "Server preparing game ..."
	                   : stage == network_join_t::receiving        ? "Transferring game ..."
	                                                               : "Waiting for the server's answer ...";
	std::string text = std::string(translator::translate(what)) + "\n" + join.get_address() + "\n" +
	                   std::to_string(join.get_age() / 1000) + " s";
	if (stage == network_join_t::receiving) {
		text += "  " + std::to_string(received_percent(join)) + "%";
	}
	return text;
}

std::string join_failure_text(const network_join_t &join)
{
	const char *reason = join.get_error();
	std::string text = translator::translate(reason ? reason : "Server did not respond!");
	if (join.get_failed_stage() == network_join_t::connecting) {
		text = std::string(translator::translate("Server did not respond!")) + "\n" + text;
	}
	return text;
}

int join_progress_key(const network_join_t &join)
{
	// The stage fills the thousands and the share the rest: a stage numbered 3 at 25 percent gives
	// 3025.
	return int(join.get_stage()) * 1000 + received_percent(join);
}

join_progress_frame_t::join_progress_frame_t(const char *address) :
    gui_frame_t(translator::translate("join game")),
    text_area(&text)
{
	set_table_layout(1, 0);
	add_component(&text_area);
	// A second window leaves join null, so it just shows this message and step_frame() returns at
	// once.
	if (network_join_t::exists()) {
		show(translator::translate("Another join goes on already."));
		return;
	}
	join = std::make_unique<network_join_t>(address, env_t::user_dir);
	show(join_progress_text(*join));
}

// Defaulted here because the unique_ptr needs the complete network_join_t to delete it, and the
// header only declares that class.
join_progress_frame_t::~join_progress_frame_t() = default;

join_progress_frame_t *join_progress_frame_t::open(const char *address)
{
	// While another join exists the constructor refuses this one, so the network game is then left
	// running.
	if (env_t::networkmode && !network_join_t::exists()) {
		// The join takes the connections over.
		karte_t::world->switch_server(false, true);
	}
	auto *frame = new join_progress_frame_t(address);
	// A full window stack deletes the frame.
	return create_win(frame, w_info, magic_none) < 0 ? nullptr : frame;
}

void join_progress_frame_t::show(const std::string &shown)
{
	text.clear();
	text.append(shown.c_str());
	text_area.recalc_size();
	// Only ever wider, so that the window does not twitch as the seconds count.
	const scr_coord_val width = get_windowsize().w;
	reset_min_windowsize();
	const scr_size least = get_min_windowsize();
	// The height follows the text both ways: at 300 wide, a text needing 260 keeps 300 but takes
	// its own height.
	set_windowsize(scr_size(std::max(least.w, width), least.h));
	set_dirty();
}

void join_progress_frame_t::step_frame()
{
	if (!join) {
		return;
	}
	if (join->step(0)) {
		const int key = join_progress_key(*join);
		const uint32 seconds = join->get_age() / 1000;
		// The key leaves out the seconds, so they are compared separately.
		if (key != shown_key || seconds != shown_seconds) {
			shown_key = key;
			shown_seconds = seconds;
			show(join_progress_text(*join));
		}
		return;
	}
	if (join->get_stage() == network_join_t::joined) {
		// The join moves out first, so that destroying the window does not end it.
		network_join_t::set_joined(std::move(join));
		destroy_win(this);
		return;
	}
	// Without the join dialog's address field the window names the server.
	const std::unique_ptr<network_join_t> done = std::move(join);
	// join is null from here on, so is_joining() turns false; done keeps the object alive until
	// its text is built.
	show(join_failure_text(*done) + "\n" + done->get_address());
}
