// A join of a server given by its address alone, as a "net:" name of the load dialog or of the command line: the
// join goes on beside the running game, and the window shows how far it has come, or why it failed.
#pragma once

#include <memory>
#include <string>

#include "gui/components/gui_textarea.h"
#include "gui/gui_frame.h"
#include "utils/cbuffer_t.h"

class network_join_t;

/// What a join that goes on shows: the stage, the address, the seconds, and the share of the game's file once it
/// comes.
std::string join_progress_text(const network_join_t &join);
/// Why the join failed, translated; a connection that did not come says so first.
std::string join_failure_text(const network_join_t &join);
/// The step of a join as the window shows it: a new value whenever the shown text changes.
int join_progress_key(const network_join_t &join);

class join_progress_frame_t : public gui_frame_t {
public:
	/// Begins the join; the game's file goes into the user folder. Closing the window ends the join.
	explicit join_progress_frame_t(const char *address);
	~join_progress_frame_t() override;

	/// Opens the window over the running game: a network game that runs ends first, as one machine joins one game.
	/// Null when a full window stack refused it.
	static join_progress_frame_t *open(const char *address);

	void step_frame() override;

	/// Whether the join goes on; once it has joined, the window closes and the main loop loads the game.
	bool is_joining() const { return join != nullptr; }
	const cbuffer_t &get_text() const { return text; }

private:
	void show(const std::string &shown);

	std::unique_ptr<network_join_t> join;
	cbuffer_t text;
	gui_textarea_t text_area;
	int shown_key = -1;
	uint32 shown_seconds = 0;
};
