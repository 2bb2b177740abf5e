// The view, screenshot and quit tools.
#include "veltool_view.h"

#include <cstdio>

#include "boden/grund.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "descriptor/skin_desc.h"
#include "display/velcolor.h"
#include "display/velgraph16.h"
#include "gui/gui_frame.h"
#include "gui/messagebox.h"
#include "gui/velwin.h"
#include "obj/baum.h"
#include "obj/zeiger.h"
#include "player/velplayer.h"
#include "veldebug.h"
#include "velskin.h"
#include "velworld.h"

namespace {

/// Outline, 25 % transparent.
constexpr uint32 TREE_OUTLINE_BLEND = 0x280000;
/// Outline, 50 % transparent: the highlight of a selected tool.
constexpr uint32 SELECTED_BLEND = 0x480000;

// Does nothing while no world is loaded, so the tree tool can be switched at any time.
void mark_world()
{
	if (karte_t::world) {
		karte_t::world->set_dirty();
	}
}

} // namespace

const char *tool_screenshot_t::get_tooltip(const player_t *) const
{
	return translator::translate("Screenshot");
}

bool tool_screenshot_t::init(player_t *)
{
	// Ctrl without an open window falls back to the whole screen.
	const gui_frame_t *top = (flags & WFL_CTRL) ? win_get_top() : nullptr;
	bool saved;
	if (top) {
		const scr_coord pos = win_get_pos(top);
		const scr_size size = top->get_windowsize();
		saved = display_snapshot(pos.x, pos.y, size.w, size.h);
	}
	else {
		saved = display_snapshot(0, 0, display_get_width(), display_get_height());
	}
	// The message window opens after the picture is taken and so does not appear in it. It reports
	// failure as well as success.
	create_win(new news_img(saved ? "Screenshot\ngespeichert.\n" : "Kann Screenshot\nnicht speichern.\n"), w_time_delete,
	    magic_none);
	// False means there is nothing to do on the map, so the tool does not stay active.
	return false;
}

const char *tool_show_trees_t::get_tooltip(const player_t *) const
{
	return translator::translate("hide trees");
}

bool tool_show_trees_t::is_selected() const
{
	return env_t::hide_trees;
}

bool tool_show_trees_t::init(player_t *)
{
	env_t::hide_trees = !env_t::hide_trees;
	// The outline colour is set only if trees are hidden and transparency is on; otherwise it
	// returns to 0. Both settings are read after the switch above, so the colour fits the new
	// state.
	baum_t::outline_color =
	    env_t::hide_trees && env_t::hide_with_transparency ? uint32(color_idx_to_rgb(240)) | TREE_OUTLINE_BLEND : 0;
	mark_world();
	return false;
}

// A missing or empty parameter counts as U, which lets the tooltip and the selected state work
// before init has filled in the default.
char tool_show_underground_t::command() const
{
	return default_param && *default_param ? default_param[0] : 'U';
}

const char *tool_show_underground_t::get_tooltip(const player_t *) const
{
	switch (command()) {
	case 'C':
	case 'K':
		return translator::translate("sliced underground mode");
	case 'D':
		return translator::translate("decrease underground view level");
	case 'I':
		return translator::translate("increase underground view level");
	default:
		return translator::translate("underground mode");
	}
}

bool tool_show_underground_t::is_selected() const
{
	switch (command()) {
	case 'U':
		return grund_t::underground_mode == 1;
	case 'C':
	case 'K':
		return grund_t::underground_mode == 2;
	default:
		return false;
	}
}

bool tool_show_underground_t::init(player_t *)
{
	if (!default_param) {
		default_param = "U";
	}
	karte_t *world = karte_t::world;
	zeiger_t *cursor = world ? world->get_zeiger() : nullptr;
	const koord3d cursor_pos = cursor ? cursor->get_pos() : koord3d::invalid;
	// The cursor leaves the map while the mode switches and returns to the same position
	// afterwards, on every path through the switch.
	if (cursor) {
		cursor->change_pos(koord3d::invalid);
	}
	const sint8 old = grund_t::underground_level;
	const uint8 mode = grund_t::underground_mode;
	bool changed = false;
	bool keep = false;
	switch (default_param[0]) {
	case 'C':
		// In the normal view C changes nothing yet and only keeps the tool active; the click then
		// reaches work. In a slice it leads back to the normal view.
		if (mode == 0) {
			keep = true;
		}
		else if (mode == 2) {
			grund_t::set_underground_mode(0, old);
			changed = true;
		}
		break;
	case 'K':
		// K needs a cursor on the map, because the cursor's height becomes the slice level.
		if (mode == 0 && cursor_pos != koord3d::invalid) {
			grund_t::set_underground_mode(2, cursor_pos.z);
			changed = true;
		}
		else if (mode == 2) {
			grund_t::set_underground_mode(0, old);
			changed = true;
		}
		break;
	case 'U':
		if (mode == 1) {
			// Either end of the sint8 range as the saved level means there is no slice to come
			// back to, so U ends in the normal view. A saved level of 3 would bring back the slice
			// at 3.
			const bool no_slice = save_underground_level == 127 || save_underground_level == -128;
			grund_t::set_underground_mode(no_slice ? 0 : 2, no_slice ? old : save_underground_level);
		}
		else {
			grund_t::set_underground_mode(1, old);
		}
		changed = true;
		break;
	case 'I':
		if (mode == 2) {
			// The level stops at the world's maximum height, and D stops at the minimum. At the
			// limit the level stays, yet the view is still refreshed.
			if (world && old < world->get_maximum_height()) {
				grund_t::set_underground_mode(2, sint8(old + 1));
			}
			changed = true;
		}
		break;
	case 'D':
		if (mode == 2) {
			if (world && old > world->get_minimum_height()) {
				grund_t::set_underground_mode(2, sint8(old - 1));
			}
			changed = true;
		}
		break;
	default:
		dbg->error("tool_show_underground_t::init()", "Unknown command string \"%s\"", default_param);
		break;
	}
	if (cursor) {
		cursor->change_pos(cursor_pos);
	}
	if (changed) {
		// Keeps the level from before the change: a step from 3 to 4 saves 3. The toolbars are
		// updated after the switch, because is_selected reads the new mode.
		save_underground_level = old;
		tool_t::update_toolbars();
		if (world) {
			world->update_underground();
		}
	}
	return keep;
}

const char *tool_show_underground_t::work(player_t *player, koord3d pos)
{
	karte_t *world = karte_t::world;
	zeiger_t *cursor = world ? world->get_zeiger() : nullptr;
	const koord3d cursor_pos = cursor ? cursor->get_pos() : koord3d::invalid;
	if (cursor) {
		cursor->change_pos(koord3d::invalid);
	}
	save_underground_level = grund_t::underground_level;
	grund_t::set_underground_mode(2, pos.z);
	if (cursor) {
		cursor->change_pos(cursor_pos);
	}
	tool_t::update_toolbars();
	if (world) {
		world->update_underground();
		// The choice of a slice is a single click, so the active player gets the first general
		// tool back afterwards. For another player the tool in hand is left alone.
		if (player && player == world->get_active_player() && !general_tool.empty() && general_tool[0]) {
			world->set_tool(general_tool[0], player);
		}
	}
	return nullptr;
}

void tool_show_underground_t::draw_after(scr_coord pos, bool dirty) const
{
	const karte_t *world = karte_t::world;
	const image_id image = get_icon(world ? world->get_active_player() : nullptr);
	if (image == IMG_EMPTY || !is_selected()) {
		return;
	}
	display_rezoomed_img_blend(image, pos.x, pos.y, 0, color_idx_to_rgb(240) | SELECTED_BLEND, false, dirty, 0);
	// The level is written over the icon in the sliced view only. Eight characters are enough, as
	// the longest value, -128, takes four and the end mark.
	if (default_param && grund_t::underground_mode == 2) {
		char level[8];
		snprintf(level, sizeof(level), "%i", int(grund_t::underground_level));
		display_text_proportional_len_clip_rgb(
		    pos.x + 4, pos.y + 4, level, align_left | text_clip, color_idx_to_rgb(171), true);
	}
}

image_id tool_rotate90_t::get_icon(const player_t *) const
{
	return env_t::networkmode ? IMG_EMPTY : icon;
}

const char *tool_rotate90_t::get_tooltip(const player_t *) const
{
	return translator::translate(env_t::networkmode ? "deactivated in online mode" : "Rotate map");
}

bool tool_rotate90_t::is_init_network_save() const
{
	// In a network game neither init nor work counts as harmless to run locally, since a turned
	// map would no longer match the other machines.
	return !env_t::networkmode;
}

bool tool_rotate90_t::is_work_network_save() const
{
	return !env_t::networkmode;
}

void tool_rotate90_t::draw_after(scr_coord pos, bool dirty) const
{
	if (env_t::networkmode) {
		return;
	}
	const karte_t *world = karte_t::world;
	if (const skin_desc_t *compass = skinverwaltung_t::compass_map; compass && world) {
		// The compass picture follows the current rotation, offset by 4: rotation 1 shows image 5.
		display_img_aligned(compass->get_image_id(uint32(world->get_settings().rotation + 4)),
		    scr_rect(pos, env_t::iconsize), align_center_h | align_center_v, false);
	}
	tool_t::draw_after(pos, dirty);
}

bool tool_rotate90_t::init(player_t *)
{
	karte_t *world = karte_t::world;
	// Tested here too, so the map stays as it is even if init is reached in a network game.
	if (env_t::networkmode || !world) {
		return false;
	}
	world->rotate90();
	world->update_map();
	return false;
}

const char *tool_quit_t::get_tooltip(const player_t *) const
{
	return translator::translate("Beenden");
}

bool tool_quit_t::init(player_t *)
{
	// The windows close while the world still exists; only then is its loop told to stop. Without
	// a world, closing the windows is all that happens.
	destroy_all_win(true);
	if (karte_t::world) {
		karte_t::world->stop(true);
	}
	return false;
}
