// The schedule editor of a line: it edits a copy of the line's schedule and sends it to the line when it closes,
// and closes itself when the line goes away.
#pragma once

#include <memory>

#include "gui/schedule_gui.h"
#include "velline.h"

class line_management_gui_t : public schedule_gui_t {
public:
	/// An unbound line builds an empty window for rdwr().
	line_management_gui_t(linehandle_t line = linehandle_t(), player_t *player = nullptr);

	uint32 get_rdwr_id() override { return 207; }
	void rdwr(loadsave_t *file) override;
	bool infowin_event(const event_t *ev) override;

	linehandle_t get_line() const { return line; }

private:
	linehandle_t line;
	/// The copy of the line's schedule that the editor started from; the editor's working copy is made from it.
	std::unique_ptr<schedule_t> line_schedule;
	player_t *owner_player = nullptr;
};
