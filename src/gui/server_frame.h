// The join-game dialog: the public server list, a server typed by hand, the description of the chosen game, the
// nickname, the pak set comparison and joining. In a network game only the description and the nickname.
#pragma once

#include <memory>
#include <string>

#include "dataobj/gameinfo.h"
#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_scrolled_list.h"
#include "gui/components/gui_textarea.h"
#include "gui/components/gui_textinput.h"
#include "gui/gui_frame.h"
#include "utils/cbuffer_t.h"

class gameinfo_query_t;
class network_join_t;
class pakset_comparison_t;

/// The small map of a game description in a raised frame.
class gui_minimap_t : public gui_component_t {
public:
	scr_size get_min_size() const override;
	scr_size get_max_size() const override { return get_min_size(); }
	void draw(scr_coord offset) override;

	/// Not owned; null draws nothing.
	const gameinfo_t *shown_info = nullptr;
};

class server_frame_t : public gui_frame_t, public action_listener_t {
public:
	/// A server of the list: its name with the address, the address alone to query and join.
	class server_scrollitem_t : public gui_scrolled_list_t::const_text_scrollitem_t {
	public:
		server_scrollitem_t(const char *name, const char *address, bool online, PIXVAL colour);
		~server_scrollitem_t() override = default;
		const char *get_text() const override { return shown_text.get_str(); }
		void set_text(const char *text) override;

		cbuffer_t shown_text;
		cbuffer_t address;
		bool online;
	};

	server_frame_t();
	~server_frame_t() override;

	const char *get_help_filename() const override { return "server.txt"; }
	bool infowin_event(const event_t *ev) override { return gui_frame_t::infowin_event(ev); }
	void draw(scr_coord pos, scr_size size) override;
	/// The query, the comparison and the join go on.
	void step_frame() override;
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	void update_info();
	/// False, with the list as it was, when the list could not be downloaded.
	bool update_serverlist();
	void update_error(const char *text);

	/// The address typed by hand; kept for the whole run.
	static char newserver_name[2048];

	// For the tests: what the dialog shows.
	const gui_scrolled_list_t &get_server_list() const { return server_list; }
	const cbuffer_t &get_summary() const { return summary_buf; }
	const gui_textarea_t &get_summary_area() const { return summary_area; }
	const button_t &get_join_button() const { return join_button; }
	const button_t &get_mismatch_button() const { return mismatch_button; }
	/// Whether a server is being asked for its game now.
	bool is_querying() const { return query != nullptr; }
	/// Whether the join goes on; once it has joined, the main loop loads the game.
	bool is_joining() const { return join != nullptr; }
	/// Whether the pak sets are being compared now.
	bool is_comparing() const { return comparison != nullptr; }

private:
	gameinfo_t shown_game;
	cbuffer_t summary_buf;
	bool manual_server_ok = false;
	gui_textinput_t address_input;
	gui_textinput_t nickname_input;
	gui_scrolled_list_t server_list;
	button_t query_button, join_button, mismatch_button;
	button_t show_mismatched_box, show_offline_box;
	gui_label_t pakset_label;
	gui_label_buf_t revision_label, date_label, size_label;
	gui_textarea_t summary_area;
	std::unique_ptr<gui_minimap_t> preview;

	/// The question to a server that goes on with the frames; null when none runs.
	std::unique_ptr<gameinfo_query_t> query;
	/// The join that goes on with the frames; closing the window ends it.
	std::unique_ptr<network_join_t> join;
	/// The pak set comparison that goes on with the frames; its report opens once it has finished.
	std::unique_ptr<pakset_comparison_t> comparison;
	/// The list item that the query asks; -1 for the address typed by hand.
	int query_item = -1;
	/// The address whose game shown_game describes; empty for the running game.
	std::string answered_address;
	/// The address typed by hand that was asked last.
	std::string asked_address;
	/// The server to join is the list's, not the one typed by hand.
	bool list_chosen = false;
	/// What the progress shows, so that it is laid out again only when it changes.
	int shown_stage = -1;
	uint32 shown_seconds = 0;

	/// The address of the chosen list item, else of the server typed by hand when it answered; null for none.
	const char *chosen_address() const;
	/// On leaving the address field only a changed address is asked: leaving it for the button asks once.
	void query_manual_server(bool left_field);
	/// One action asks once: the same question while it runs starts nothing.
	void start_query(const char *address, int item);
	void show_query_progress();
	void finish_query();
	void show_join_progress();
	void finish_join();
	/// The text instead of a game description, with joining disabled.
	void show_text(const char *text);
	/// Lays the window out again for lines that came or went: its least size is the layout's.
	void fit_layout();
};
