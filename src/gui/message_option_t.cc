/*
 * Shows a grid of checkboxes, one row per message type and one column per way of presenting it,
 * and passes each click straight on to the world's message store. The constructor reads the
 * store's four bit masks and derives the button states from them. A click flips one button and the
 * matching mask bit together, then hands all four masks to the store and to the user's settings.
 * Both halves rely on the same layout of the button array, row times COLUMNS plus column.
 */
#include "gui/message_option_t.h"

#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/skin_desc.h"
#include "display/font.h"
#include "display/velgraph16.h"
#include "gui/gui_theme.h"
#include "gui/velwin.h"
#include "velskin.h"
#include "velworld.h"

namespace {

// The comma expression exists to run the registration during static initialisation. 194 is also
// what get_rdwr_id() returns, so both must change together.
const bool restorer_registered =
    (register_window_restorer(194, 194, [](uint32) -> gui_frame_t * { return new message_option_t(); }), true);

} // namespace

message_option_t::message_option_t() : gui_frame_t(translator::translate("Mailbox Options")), help_area(&help_text)
{
	const scr_coord_val ls = scr_coord_val(large_font_total_height);
	help_text.append(translator::translate("MessageOptionsText"));
	const scr_coord_val help_x =
	    scr_coord_val(gui_theme_t::gui_frame_left + gui_theme_t::gui_checkbox_size.w + gui_theme_t::gui_hspace);
	help_area.set_pos(scr_coord(help_x, gui_theme_t::gui_frame_top));
	help_area.recalc_size();
	add_component(&help_area);

	const skin_desc_t *skin = skinverwaltung_t::message_options;
	legend.set_image(skin ? skin->get_image_id(0) : IMG_EMPTY, true);
	const scr_coord_val legend_width = skin ? legend.get_min_size().w : 0;
	// L is the legend's left edge and the base of the three right-hand columns; without a skin the
	// legend takes no width and L moves right.
	const scr_coord_val L = scr_coord_val(get_windowsize().w - legend_width - gui_theme_t::gui_frame_right);
	legend.set_pos(scr_coord(L, 0));
	add_component(&legend);

	karte_t::world->get_message()->get_message_flags(&ticker_mask, &stay_mask, &timed_mask, &ignore_mask);
	const scr_coord_val xs[COLUMNS] = {scr_coord_val(gui_theme_t::gui_frame_left), scr_coord_val(L + 10),
	    scr_coord_val(L + 30), scr_coord_val(L + 50)};
	for (int i = 0; i < TYPES; i++) {
		const scr_coord_val y = scr_coord_val(gui_theme_t::gui_frame_top + (2 * i + 1) * ls);
		const int bit = 1 << i;
		// The ignore mask is inverted: a set bit leaves the first box unchecked. The order here
		// must match the masks array in action_triggered().
		const bool states[COLUMNS] = {!(ignore_mask & bit), (ticker_mask & bit) != 0, (timed_mask & bit) != 0,
		    (stay_mask & bit) != 0};
		for (int c = 0; c < COLUMNS; c++) {
			button_t &b = toggles[i * COLUMNS + c];
			b.init(button_t::checkbox | button_t::keeps_state, nullptr, scr_coord(xs[c], y));
			b.pressed = states[c];
			b.add_listener(this);
			add_component(&b);
		}
	}
	set_windowsize(scr_size(L + 70, gui_theme_t::gui_titlebar_height + gui_theme_t::gui_frame_top + 22 * ls +
	                                    gui_theme_t::gui_frame_bottom));
}

bool message_option_t::action_triggered(gui_action_creator_t *comp, value_t)
{
	for (int i = 0; i < TYPES * COLUMNS; i++) {
		if (comp != &toggles[i]) {
			continue;
		}
		toggles[i].pressed = !toggles[i].pressed;
		// The index gives row and column back: button 6 is type 1, column 2, so bit value 2 of
		// timed_mask flips.
		const int bit = 1 << (i / COLUMNS);
		int *masks[COLUMNS] = {&ignore_mask, &ticker_mask, &timed_mask, &stay_mask};
		*masks[i % COLUMNS] ^= bit;
	}
	// Store and settings take the order ticker, stay, timed, ignore, which differs from the column
	// order.
	karte_t::world->get_message()->set_message_flags(ticker_mask, stay_mask, timed_mask, ignore_mask);
	// The user's settings keep the choice, also when the game ends other than through the main loop.
	env_t::message_flags[0] = ticker_mask;
	env_t::message_flags[1] = stay_mask;
	env_t::message_flags[2] = timed_mask;
	env_t::message_flags[3] = ignore_mask;
	return true;
}
