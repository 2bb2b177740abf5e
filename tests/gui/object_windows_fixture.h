// The list scene of the default pak set on the screen of the station windows, for the windows of single map
// objects and their lists. Screenshots go to windows/ of the build.
#pragma once

#include <string>

#include "gui/list_windows_scene.h"
#include "gui/station_window_fixture.h"
#include "veltool.h"

class ObjectWindows : public ListWindow {
protected:
	/// The mouse moved onto a screen position, then a press and release of the left button there, routed as the
	/// game loop does.
	static void click(scr_coord p)
	{
		set_mouse(p.x, p.y);
		event_t move;
		move.event_class = EVC_MOVE;
		move.mouse_x = move.click_x = p.x;
		move.mouse_y = move.click_y = p.y;
		check_pos_win(&move);
		event_t press;
		press.event_class = EVC_PRESS;
		press.event_code = BUTTON_LEFT;
		press.mouse_x = press.click_x = p.x;
		press.mouse_y = press.click_y = p.y;
		press.buttons = BUTTON_LEFT;
		check_pos_win(&press);
		event_t release = press;
		release.event_class = EVC_RELEASE;
		release.buttons = 0;
		check_pos_win(&release);
	}
	/// The centre of a component of a window on the screen.
	static scr_coord centre_of(gui_frame_t *frame, const gui_component_t *c)
	{
		scr_rect r;
		EXPECT_TRUE(locate_component(frame, c, win_get_pos(frame), r));
		return scr_coord(r.x + r.w / 2, r.y + r.h / 2);
	}
	/// The inspection tool's click on a tile, as the player makes it.
	static void query(const list_scene_t &scene, sint16 x, sint16 y)
	{
		tool_t::general_tool[0]->work(scene.player, scene.surface(x, y)->get_pos());
	}
	/// The parameter that a window last gave the shared simple tool.
	static std::string last_param(uint16 id)
	{
		const char *p = tool_t::simple_tool[id & 0xFFF]->default_param;
		return p ? p : "";
	}
	template <class T>
	static T *window_of(const void *object)
	{
		return dynamic_cast<T *>(win_get_magic(reinterpret_cast<ptrdiff_t>(object)));
	}
};
