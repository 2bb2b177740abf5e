// The window of a company's headquarters, with the button that selects the headquarters tool.
#pragma once

#include "gui/base_info.h"
#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_world_view.h"
#include "utils/cbuffer_t.h"

class player_t;

/// Follows the headquarters on every frame and closes itself when the company has none.
class headquarter_info_t : public base_infowin_t, public action_listener_t {
public:
	/// One window for each company, under this number plus the player number.
	static constexpr ptrdiff_t MAGIC_BASE = 189;

	explicit headquarter_info_t(player_t *player);

	/// Takes the position, the building's text and the next level's cost again.
	void update();
	void draw(scr_coord pos, scr_size size) override;
	/// Selects the headquarters tool for the window's company, not for the active player.
	bool action_triggered(gui_action_creator_t *comp, value_t) override;

	/// Opens or raises the window of the company.
	static void open(player_t *player);

	button_t upgrade;
	location_view_t &get_view() { return view; }

private:
	player_t *player;
	location_view_t view;
	cbuffer_t tooltip;
};
