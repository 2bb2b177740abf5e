// Opens a window with every control, and a news window beside it.
//
//   velu_gallery [--size WxH] [--font FILE] [--theme FILE] [--script FILE]
//
// The theme is the game's own from the program folder of the build unless --theme names another theme file.
// Without a script it runs until the window is closed. A script is a list of lines, each sent through the window
// manager as it would come from the user (positions on the screen):
//   press X Y [BUTTON]    release X Y [BUTTON]    move X Y    drag X Y    repeat X Y
//   key CODE [MODIFIERS]  text WORD               draw        pixel X Y   shot FILE    layout
// The program writes "heard NAME VALUE" for every action of a control, "at NAME X Y W H" for the layout,
// "pixel X Y VALUE" for a pixel (the screen colour in hexadecimal) and "shot FILE" once a screenshot is written.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "dataobj/environment.h"
#include "display/velgraph16.h"
#include "display/velcolor.h"
#include "display/velgraph16_internal.h"
#include "gallery_frame.h"
#include "gui/gui_theme.h"
#include "gui/messagebox.h"
#include "gui/velwin.h"
#include "velevent.h"
#include "velsys.h"

namespace {

struct options_t {
	int width = 800;
	int height = 720;
	std::string font;
	std::string theme = VELU_GALLERY_THEME;
	std::string script;
};

bool parse_options(int argc, char **argv, options_t &options)
{
	for (int i = 1; i < argc; i++) {
		const std::string arg = argv[i];
		if (i + 1 >= argc) {
			return false;
		}
		const char *value = argv[++i];
		if (arg == "--size") {
			if (std::sscanf(value, "%dx%d", &options.width, &options.height) != 2 || options.width < 64 ||
			    options.height < 64 || options.width > 8192 || options.height > 8192) {
				return false;
			}
		}
		else if (arg == "--font") {
			options.font = value;
		}
		else if (arg == "--theme") {
			options.theme = value;
		}
		else if (arg == "--script") {
			options.script = value;
		}
		else {
			return false;
		}
	}
	return true;
}

/// Draws every window and hands the screen to the platform.
void redraw()
{
	dr_prepare_flush();
	mark_screen_dirty();
	display_fillbox_wh_rgb(0, 0, display_get_width(), display_get_height(), color_idx_to_rgb(24), true);
	display_all_win();
	display_flush_buffer();
	dr_flush();
}

/// Runs one script line; false for a line it does not know.
bool run_line(const std::string &line, gallery_frame_t &gallery, scr_coord &click, sint32 &buttons)
{
	std::istringstream in(line);
	std::string command;
	if (!(in >> command) || command[0] == '#') {
		return true;
	}
	event_t ev;
	int x = 0, y = 0;
	if (command == "press" || command == "release" || command == "move" || command == "drag" || command == "repeat") {
		uint64 button = BUTTON_LEFT;
		if (!(in >> x >> y)) {
			return false;
		}
		in >> button;
		// The controls ask the platform where the pointer is.
		sys_event.mouse_x = x;
		sys_event.mouse_y = y;
		if (command == "press") {
			click = scr_coord(x, y);
			buttons |= sint32(button);
			ev.event_class = EVC_PRESS;
			ev.event_code = button;
		}
		else if (command == "release") {
			buttons &= ~sint32(button);
			ev.event_class = EVC_RELEASE;
			ev.event_code = button;
		}
		else if (command == "repeat") {
			ev.event_class = EVC_REPEAT;
			ev.event_code = BUTTON_LEFT;
		}
		else {
			ev.event_class = buttons ? EVC_DRAG : EVC_MOVE;
			ev.event_code = uint64(buttons);
		}
		ev.mouse_x = x;
		ev.mouse_y = y;
	}
	else if (command == "key") {
		uint64 code = 0;
		if (!(in >> code)) {
			return false;
		}
		in >> ev.modifiers;
		ev.event_class = EVC_KEY;
		ev.event_code = code;
		ev.mouse_x = get_mouse_x();
		ev.mouse_y = get_mouse_y();
	}
	else if (command == "text") {
		static std::string word;
		if (!(in >> word)) {
			return false;
		}
		ev.event_class = EVC_TEXT;
		ev.event_code = reinterpret_cast<uint64>(word.c_str());
		ev.mouse_x = get_mouse_x();
		ev.mouse_y = get_mouse_y();
	}
	else if (command == "draw") {
		redraw();
		return true;
	}
	else if (command == "layout") {
		gallery.write_layout();
		return true;
	}
	else if (command == "pixel") {
		if (!(in >> x >> y) || x < 0 || y < 0 || x >= display_get_width() || y >= display_get_height()) {
			return false;
		}
		redraw();
		std::printf("pixel %d %d %04X\n", x, y, *pixel_address(x, y));
		return true;
	}
	else if (command == "shot") {
		std::string file;
		if (!(in >> file)) {
			return false;
		}
		redraw();
		if (dr_screenshot(file.c_str(), 0, 0, display_get_width(), display_get_height()) != 1) {
			std::fprintf(stderr, "Cannot write %s\n", file.c_str());
			return false;
		}
		std::printf("shot %s\n", file.c_str());
		return true;
	}
	else {
		return false;
	}
	ev.click_x = click.x;
	ev.click_y = click.y;
	ev.buttons = buttons;
	check_pos_win(&ev);
	std::fflush(stdout);
	return true;
}

} // namespace

int main(int argc, char **argv)
{
	options_t options;
	if (!parse_options(argc, argv, options)) {
		std::fprintf(stderr, "usage: %s [--size WxH] [--font FILE] [--theme FILE] [--script FILE]\n", argv[0]);
		return 2;
	}
	env_t::init();
	if (!options.font.empty()) {
		env_t::fontname = options.font;
	}
	const int flags[2] = {0, 0};
	if (!dr_os_init(flags)) {
		std::fprintf(stderr, "Cannot start the platform layer\n");
		return 1;
	}
	velgraph_init(options.width, options.height, false);
	env_t_rgb_to_system_colors();
	if (!gui_theme_t::themes_init(options.theme.c_str(), true)) {
		std::fprintf(stderr, "Cannot read the theme %s\n", options.theme.c_str());
		velgraph_exit();
		return 1;
	}

	gallery_frame_t *gallery = new gallery_frame_t(stdout);
	create_win(10, 10, gallery, w_info, magic_none);
	news_img *news = new news_img("A news window shows a message with a picture in its corner.",
	    gui_theme_t::check_button_img[1], env_t::default_window_title_color);
	create_win(options.width - news->get_windowsize().w - 10, 10, news, w_info, magic_none);
	redraw();

	int status = 0;
	if (!options.script.empty()) {
		std::ifstream script(options.script);
		if (!script) {
			std::fprintf(stderr, "Cannot read %s\n", options.script.c_str());
			status = 1;
		}
		scr_coord click;
		sint32 buttons = 0;
		std::string line;
		for (int number = 1; status == 0 && std::getline(script, line); number++) {
			if (!run_line(line, *gallery, click, buttons)) {
				std::fprintf(stderr, "%s:%d: cannot run \"%s\"\n", options.script.c_str(), number, line.c_str());
				status = 1;
			}
		}
	}
	else {
		while (win_is_open(gallery)) {
			event_t ev;
			win_poll_event(&ev);
			if (ev.event_class == EVC_SYSTEM && ev.event_code == SYS_QUIT) {
				break;
			}
			check_pos_win(&ev);
			redraw();
			dr_sleep(16);
		}
	}
	destroy_all_win(true);
	velgraph_exit();
	return status;
}
