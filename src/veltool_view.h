// The simple tools that change what this machine shows, take a screenshot or end the program.
#pragma once

#include "veltool.h"

/// Writes a picture of the screen, or with Ctrl of the top window, into the screenshot folder.
class tool_screenshot_t : public tool_t {
public:
	tool_screenshot_t() : tool_t(SIMPLE_TOOL | 2) {}
	const char *get_tooltip(const player_t *) const override;
	bool is_init_network_save() const override { return true; }
	bool is_work_network_save() const override { return true; }
	bool init(player_t *player) override;
};

/// Hides the trees, or shows only their outlines when the preference asks for it.
class tool_show_trees_t : public tool_t {
public:
	tool_show_trees_t() : tool_t(SIMPLE_TOOL | 13) {}
	const char *get_tooltip(const player_t *) const override;
	bool is_selected() const override;
	bool is_init_network_save() const override { return true; }
	bool is_work_network_save() const override { return true; }
	bool init(player_t *player) override;
	bool exit(player_t *player) override { return init(player); }
};

/// The underground and sliced views by the first letter of the parameter: U all underground, C choose a slice
/// with a click, K slice at the cursor, I and D a slice up or down.
class tool_show_underground_t : public tool_t {
public:
	tool_show_underground_t() : tool_t(SIMPLE_TOOL | 15) {}
	/// The slice level before the last change, for U to come back to; -128 before any.
	static inline sint8 save_underground_level = -128;

	const char *get_tooltip(const player_t *) const override;
	bool is_selected() const override;
	bool is_init_network_save() const override { return true; }
	bool is_work_network_save() const override { return true; }
	void draw_after(scr_coord pos, bool dirty) const override;
	/// True only for C in the normal view: the tool waits for a click on the map.
	bool init(player_t *player) override;
	bool exit(player_t *) override { return false; }
	/// Shows the slice at the height of the click.
	const char *work(player_t *player, koord3d pos) override;

private:
	char command() const;
};

/// Turns the whole map by 90 degrees; refused in a network game.
class tool_rotate90_t : public tool_t {
public:
	tool_rotate90_t() : tool_t(SIMPLE_TOOL | 16) {}
	image_id get_icon(const player_t *player) const override;
	const char *get_tooltip(const player_t *) const override;
	bool is_init_network_save() const override;
	bool is_work_network_save() const override;
	void draw_after(scr_coord pos, bool dirty) const override;
	bool init(player_t *player) override;
};

/// Closes every window and ends the game's main loop and the program.
class tool_quit_t : public tool_t {
public:
	tool_quit_t() : tool_t(SIMPLE_TOOL | 17) {}
	const char *get_tooltip(const player_t *) const override;
	bool is_init_network_save() const override { return true; }
	bool is_work_network_save() const override { return true; }
	bool init(player_t *player) override;
};
