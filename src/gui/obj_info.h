// The information window of a single map object, and the base of the sign windows.
#pragma once

#include "dataobj/environment.h"
#include "gui/base_info.h"
#include "gui/components/gui_obj_view_t.h"
#include "gui/velwin.h"

class obj_t;

/// The object's name, owner and information text, rebuilt on every frame, beside a view that follows it. The
/// object closes the window when it is deleted, so the view's pointer never dangles.
class obj_infowin_t : public base_infowin_t {
public:
	explicit obj_infowin_t(const obj_t *obj);

	void fill_buffer();
	/// Grows or shrinks the window when the text changed.
	void draw(scr_coord pos, scr_size size) override;
	koord3d get_weltpos(bool) override;
	bool is_weltpos() override;

	const obj_view_t &get_view() const { return view; }
	/// The size of the views in the object windows: a tile of the pak set, at least 64 × 56.
	static scr_size view_size();

	/// An information window under the address of what it shows: an open one is raised, or closed when the user
	/// asked a second opening to close; otherwise `make()` builds the window, which is only done then.
	template <class F>
	static void open_once(const void *shown, F make)
	{
		const ptrdiff_t magic = reinterpret_cast<ptrdiff_t>(shown);
		if (gui_frame_t *open = win_get_magic(magic)) {
			if (env_t::second_open_closes_win) {
				destroy_win(open);
			}
			else {
				top_win(open);
			}
			return;
		}
		create_win(make(), w_info, magic);
	}

protected:
	/// Sends a change of a sign as the shared simple tool for the active player, so that a network game applies
	/// it everywhere at the same step. The text is kept in a buffer that outlives the call.
	static void send_simple_tool(uint16 number, const char *param);

	obj_view_t view;
};
