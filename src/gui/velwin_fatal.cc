// The window that shows a fatal error before the program ends.
#include <algorithm>
#include <string>

#include "display/font.h"
#include "display/velgraph16.h"
#include "gui/gui_frame.h"
#include "gui/gui_theme.h"
#include "gui/velwin_internal.h"
#include "velevent.h"
#include "velsys.h"

namespace {

/// The text of a fatal error, half the screen wide.
class fatal_frame_t : public gui_frame_t {
public:
	explicit fatal_frame_t(const char *text) : gui_frame_t("Error"), text(text)
	{
		int w = 0;
		int h = 0;
		display_calc_proportional_multiline_string_len_width(w, h, text);
		const scr_coord_val width = std::max<scr_coord_val>(w, display_get_width() / 2);
		set_windowsize(scr_size(width + gui_theme_t::gui_frame_left + gui_theme_t::gui_frame_right,
		    h + gui_theme_t::gui_titlebar_height + gui_theme_t::gui_frame_top + gui_theme_t::gui_frame_bottom));
	}

	bool has_sticky() const override { return false; }

	void draw(scr_coord pos, scr_size size) override
	{
		gui_frame_t::draw(pos, size);
		display_multiline_text_rgb(pos.x + gui_theme_t::gui_frame_left,
		    pos.y + gui_theme_t::gui_titlebar_height + gui_theme_t::gui_frame_top, text.c_str(),
		    gui_theme_t::gui_color_text);
	}

private:
	std::string text;
};

} // namespace

bool is_news_frame(const gui_frame_t *)
{
	return false;
}

bool win_show_fatal(const char *text)
{
	if (!is_display_init()) {
		return false;
	}
	destroy_all_win(true);
	const std::string shown = std::string(text) + "PRESS ANY KEY\n";
	gui_frame_t *frame = new fatal_frame_t(shown.c_str());
	const scr_size size = frame->get_windowsize();
	const int x = display_get_width() / 2 - size.w / 2;
	const int y = display_get_height() / 2 - size.h / 2;
	if (create_win(x, y, frame, w_info, magic_none) < 0) {
		return false;
	}
	while (win_is_top(frame)) {
		dr_sleep(50);
		dr_prepare_flush();
		const scr_coord pos = win_get_pos(frame);
		frame->draw(pos, frame->get_windowsize());
		dr_flush();
		event_t ev;
		display_poll_event(&ev);
		check_pos_win(&ev);
		// A request to quit ends the wait too: there may be no keyboard left.
		if (ev.event_class == EVC_KEY || (ev.event_class == EVC_SYSTEM && ev.event_code == SYS_QUIT)) {
			break;
		}
	}
	return true;
}
