// The window that shows a fatal error before the program ends.
#include <string>

#include "display/velgraph16.h"
#include "gui/messagebox.h"
#include "gui/velwin_internal.h"
#include "velevent.h"
#include "velsys.h"

bool is_news_frame(const gui_frame_t *gui)
{
	return dynamic_cast<const news_window *>(gui) != nullptr;
}

bool win_show_fatal(const char *text)
{
	if (!is_display_init()) {
		return false;
	}
	destroy_all_win(true);
	const std::string shown = std::string(text) + "PRESS ANY KEY\n";
	gui_frame_t *frame = new fatal_news(shown.c_str());
	const scr_size size = frame->get_windowsize();
	const int x = display_get_width() / 2 - size.w / 2;
	const int y = display_get_height() / 2 - size.h / 2;
	if (create_win(x, y, frame, w_info, magic_none) < 0) {
		return false;
	}
	while (win_is_top(frame)) {
		dr_sleep(50);
		dr_prepare_flush();
		frame->draw(win_get_pos(frame), frame->get_windowsize());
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
