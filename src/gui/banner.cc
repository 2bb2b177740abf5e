/*
 * Draws the start screen and its scrolling credits. The banner's constructor stacks labels, the
 * logo, a banner_text_t and the five buttons, and action_triggered closes the windows and opens
 * the chooser that fits the button. The credits keep their own clock: their draw paints the rows
 * at scroll_pos and then moves it by at most one pixel, so they advance only while the window is
 * drawn. The colour table, the six rows drawn and the wrap line depend on each other and must
 * change together.
 */
#include "gui/banner.h"

#include <algorithm>
#include <iterator>

#include "dataobj/environment.h"
#include "descriptor/skin_desc.h"
#include "display/font.h"
#include "display/velcolor.h"
#include "gui/components/gui_image.h"
#include "gui/components/gui_label.h"
#include "gui/gui_theme.h"
#include "gui/loadsave_frame.h"
#include "gui/scenario_frame.h"
#include "gui/server_frame.h"
#include "gui/velwin.h"
#include "velevent.h"
#include "velskin.h"
#include "velsys.h"
#include "velversion.h"

#ifdef VELU_DEBUG_BUILD
#define BUILD_KIND " (debug)"
#else
#define BUILD_KIND ""
#endif

namespace {

constexpr uint32 SCROLL_MS = 70;
constexpr int LINES = 122;
constexpr int WRAP_LINE = 116;

struct credit_line_t {
	// The left text starts at the left edge and the right text ends at the right edge of the same
	// row. A leading space indents an entry under its heading.
	const char *left, *right;
};

// Empty lines lead in and out, so that the restart shows no jump.
const credit_line_t scrolltext[] = {
	{"", ""},
	{"", ""},
	{"", ""},
	{"", ""},
	{"", ""},
	{"", ""},
	{"", ""},
	{"Current team:", ""},
	{" The Velmardon developers", "design and programming"},
	{" The default object set", "drawn in code"},
	{" The script engine", "written for the game"},
	{"and many more", ""},
	{"", ""},
	{"Additional programming:", ""},
	{" Window system", "components and themes"},
	{" World", "map squares and grounds"},
	{" Ways", "roads, rails, canals"},
	{" Vehicles", "convoys and routes"},
	{" Stations", "goods and schedules"},
	{" Cities", "growth and traffic"},
	{" Factories", "supply chains"},
	{" Network", "lockstep play"},
	{" Scripts", "scenarios and players"},
	{"and many more", ""},
	{"", ""},
	{"Game design assistance:", ""},
	{" Playtesters", "balance"},
	{" Mapmakers", "terrain"},
	{" Timetable fans", "schedules"},
	{" Economists", "accounts"},
	{"and many more", ""},
	{"", ""},
	{"Graphics:", ""},
	{" Grounds", "procedural textures"},
	{" Ways", "road and rail images"},
	{" Vehicles", "eight directions"},
	{" Buildings", "houses and stations"},
	{" Trees", "four seasons"},
	{" Skins", "menus and symbols"},
	{" Theme", "window frames"},
	{"and many more", ""},
	{"", ""},
	{"Translation:", ""},
	{" English", "en"},
	{" Deutsch", "de"},
	{"and many more", ""},
	{"", ""},
	{"Additional thanks:", ""},
	{" Everyone who tried it", ""},
	{"", "for finding faults"},
	{" Everyone who played it", ""},
	{"", "for the ideas"},
	{" Everyone who modded it", ""},
	{"", "for the objects"},
	{" Everyone who hosted games", ""},
	{"", "for the servers"},
	{" Everyone who wrote scenarios", ""},
	{"", "for the stories"},
	{" Everyone who translated", ""},
	{"", "for the words"},
	{" Everyone who reported a fault", ""},
	{"", "for the patience"},
	{" Everyone who drew a picture", ""},
	{"", "for the colours"},
	{" Everyone who measured", ""},
	{"", "for the speed"},
	{" Everyone who documented", ""},
	{"", "for the help texts"},
	{" Everyone who packaged it", ""},
	{"", "for the installers"},
	{" Everyone who asked", ""},
	{"", "for the questions"},
	{" Everyone who answered", ""},
	{"", "for the answers"},
	{" Everyone who waited", ""},
	{"", "for the time"},
	{" Everyone who built a railway", ""},
	{"", "for the timetables"},
	{" Everyone who built a road", ""},
	{"", "for the traffic"},
	{" Everyone who built a canal", ""},
	{"", "for the ships"},
	{" Everyone who built an airport", ""},
	{"", "for the flights"},
	{" Everyone who founded a city", ""},
	{"", "for the citizens"},
	{" Everyone who ran a factory", ""},
	{"", "for the goods"},
	{" Everyone who lost a company", ""},
	{"", "for trying again"},
	{" Everyone who won a scenario", ""},
	{"", "for the stories"},
	{" Everyone who drove a bus", ""},
	{"", "for the passengers"},
	{" Everyone who ran a tram", ""},
	{"", "for the streets"},
	{" Everyone who flew a plane", ""},
	{"", "for the skies"},
	{" Everyone who sailed a ship", ""},
	{"", "for the harbours"},
	{" Everyone who laid a signal", ""},
	{"", "for the blocks"},
	{" Everyone who planted a tree", ""},
	{"", "for the forests"},
	{" Everyone who dug a tunnel", ""},
	{"", "for the mountains"},
	{" Everyone who spanned a bridge", ""},
	{"", "for the rivers"},
	{" Everyone who read this", ""},
	{"", "for reading"},
	{"and many more", ""},
	{"", ""},
	{" Thanks to all testers", ""},
	{" and to all players", ""},
	{" for playing Velmardon!", ""},
	{"", ""},
	{"", ""},
	{"", ""},
	{"", ""},
	{"", ""},
	{"", ""},
	{"", ""},
};

// A credit added to the table needs LINES and WRAP_LINE raised by one as well, so that the wrap
// still falls on the empty entries at the end.
static_assert(std::size(scrolltext) == LINES);

/// Brightest at the top: text that enters at the bottom brightens as it rises.
constexpr uint8 row_colors[6] = {215, 215, 15, 213, 11, 212};

} // namespace

// Starting one step in the past lets the credits move as soon as the clock has passed the moment
// of construction.
banner_text_t::banner_text_t() : last_ms(dr_time() - SCROLL_MS)
{
}

scr_size banner_text_t::get_min_size() const
{
	// Wide enough that no left text runs into the right text of its line, in any font.
	scr_coord_val widest = 0;
	for (const auto &[left, right] : scrolltext) {
		widest = std::max(widest, display_calc_proportional_string_len_width(left) +
		                              display_calc_proportional_string_len_width(right));
	}
	// The gap between left and right text grows with the font, as it is one line high.
	const scr_coord_val gap = large_font_total_height;
	return scr_size(gui_theme_t::gui_frame_left + 4 + widest + gap + 4 + gui_theme_t::gui_frame_right,
	    5 * large_font_total_height + 2);
}

void banner_text_t::draw(scr_coord offset)
{
	const scr_coord_val x = offset.x + pos.x + gui_theme_t::gui_frame_left;
	const scr_coord_val y = offset.y + pos.y;
	const scr_coord_val w = size.w - gui_theme_t::gui_frame_left - gui_theme_t::gui_frame_right;
	const scr_coord_val h = size.h;
	// Without a loaded font the height could be 0, and the two divisions below would fail.
	const sint32 line_height = large_font_total_height > 0 ? large_font_total_height : 1;
	const sint32 line = scroll_pos / line_height;
	const sint32 sub = scroll_pos % line_height;

	// The clip rectangle is shared by all drawing, so the old one is kept and put back after the
	// text. Without the new one the first and last rows would run over the edges.
	const clip_dimension old_clip = display_get_clip_wh();
	display_set_clip_wh(x, y, w, h, 0, true);
	display_fillbox_wh_clip_rgb(x, y, w, h, color_idx_to_rgb(208), true);
	// The two border lines lie one pixel above and just below the clip rectangle, hence the calls
	// that do not clip.
	display_fillbox_wh_rgb(x, y - 1, w, 1, color_idx_to_rgb(212), true);
	display_fillbox_wh_rgb(x, y + h, w, 1, color_idx_to_rgb(15), true);
	// The area is five lines high, but a sixth row is needed to fill the bottom while the top one
	// is partly scrolled out.
	for (int k = 0; k < 6; k++) {
		// The remainder keeps the index inside the table even when set_scroll_pos has put the
		// credits past the wrap line.
		const int index = (line + k) % LINES;
		const scr_coord_val row_y = y + 1 - sub + k * line_height;
		const PIXVAL color = color_idx_to_rgb(row_colors[k]);
		display_text_proportional_len_clip_rgb(x + 4, row_y, scrolltext[index].left, align_left | text_clip, color, true);
		display_text_proportional_len_clip_rgb(
		    x + w - 4, row_y, scrolltext[index].right, align_right | text_clip, color, true);
	}
	display_set_clip_wh(old_clip.x, old_clip.y, old_clip.w, old_clip.h);

	if (dr_time() > last_ms + SCROLL_MS) {
		// Adding one step instead of taking the current time keeps the average pace: after a pause
		// of 350 ms the next few draws each move a pixel until the clock is caught up.
		last_ms += SCROLL_MS;
		scroll_pos++;
	}
	// Here line is still the value from before the step above. With 14 pixel lines the reset comes
	// once a draw has started at 1624, which is 116 * 14.
	if (line == WRAP_LINE) {
		scroll_pos = 0;
	}
}

banner_t::banner_t() : gui_frame_t("")
{
	set_table_layout(1, 0);
	const PIXVAL shadow = gui_theme_t::gui_color_text_shadow;
	auto shadowed = [&](gui_label_t *label) { label->set_shadow(shadow, true); };

	shadowed(new_component<gui_label_t>("This is Velmardon Nightly", gui_theme_t::gui_color_text_title));
	shadowed(new_component<gui_label_t>("Version " VERSION_TEXT BUILD_KIND,
	    gui_theme_t::gui_color_text_highlight));

	// Five columns: filler, text, filler, logo, filler. The fillers share the spare width, so both
	// blocks stay apart and clear of the edges; the heading spans all five.
	add_table(5, 0);
	shadowed(new_component_span<gui_label_t>(5, "The authors of Velmardon", gui_theme_t::gui_color_text_title));
	new_component<gui_fill_t>();
	add_table(1, 0);
	for (const char *text : {"Developed by the Velmardon team", "under a free licence,",
	         "a game of transport and cities"}) {
		shadowed(new_component<gui_label_t>(text, gui_theme_t::gui_color_text_highlight));
	}
	end_table();
	new_component<gui_fill_t>();
	const skin_desc_t *logo = skinverwaltung_t::logosymbol;
	// Without a logo in the loaded skins an empty image takes the cell, so the filler after it
	// stays in its column.
	new_component<gui_image_t>(logo ? logo->get_image_id(0) : IMG_EMPTY, 0, 0, true);
	new_component<gui_fill_t>();
	end_table();

	shadowed(new_component<gui_label_t>("Selling of the program is forbidden.", color_idx_to_rgb(155)));
	shadowed(new_component<gui_label_t>("For questions and support please visit:", gui_theme_t::gui_color_text_title));
	add_table(3, 0);
	new_component<gui_fill_t>();
	add_table(1, 0);
	for (const char *text : {"the project's web site", "the forum", "the wiki"}) {
		shadowed(new_component<gui_label_t>(text, gui_theme_t::gui_color_text_highlight));
	}
	end_table();
	new_component<gui_fill_t>();
	end_table();

	new_component<banner_text_t>();

	gui_aligned_container_t *buttons = add_table(3, 2);
	buttons->set_force_equal_columns(true);
	const int kind = button_t::round_box | button_t::flexible;
	// The rows hold references, so the loop sets up the member buttons themselves, whose addresses
	// action_triggered compares.
	struct {
		button_t &button;
		const char *text;
	} const rows[] = {{new_map, "Neue Karte"}, {load_game, "Load game"}, {load_scenario, "Load scenario"},
	    {join_game, "join game"}, {quit, "Beenden"}};
	for (int i = 0; i < 5; i++) {
		// The empty cell comes before the fourth button, so the second row reads: empty, join
		// game, quit.
		if (i == 3) {
			new_component<gui_empty_t>();
		}
		rows[i].button.init(kind, rows[i].text);
		rows[i].button.add_listener(this);
		buttons->add_component(&rows[i].button);
	}
	end_table();

	reset_min_windowsize();
	set_windowsize(get_min_windowsize());
}

FLAGGED_PIXVAL banner_t::get_titlecolor() const
{
	return env_t::default_window_title_color;
}

bool banner_t::infowin_event(const event_t *ev)
{
	const scr_size window = get_windowsize();
	// The window claims hits everywhere, so events from outside its area arrive here too. They are
	// dropped; only those inside reach the buttons.
	if (0 <= ev->mouse_x && ev->mouse_x < window.w && 0 <= ev->mouse_y && ev->mouse_y < window.h) {
		gui_frame_t::infowin_event(ev);
	}
	return false;
}

void banner_t::draw(scr_coord pos, scr_size size)
{
	gui_frame_t::draw(pos, size);
	// Drawn after the frame, which would otherwise paint over this light line along the top edge.
	display_fillbox_wh_rgb(pos.x, pos.y, size.w, 1, color_idx_to_rgb(15), true);
}

bool banner_t::action_triggered(gui_action_creator_t *creator, value_t)
{
	if (creator == &quit) {
		env_t::quit_velmardon = true;
	}
	// Closing comes before opening, or the new chooser would be closed with the rest. A new map
	// has no branch below: for it, closing the windows is all that happens here.
	destroy_all_win(true);
	// The chooser stays open over the default world and loads the game or starts the scenario.
	if (creator == &load_game) {
		create_win(new loadsave_frame_t(true), w_info, magic_load_t);
	}
	else if (creator == &load_scenario) {
		create_win(new scenario_frame_t(), w_info, magic_load_t);
	}
	else if (creator == &join_game) {
		create_win(new server_frame_t(), w_info, magic_server_frame_t);
	}
	return true;
}
