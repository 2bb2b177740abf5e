// Tools and toolbars, as far as the window system needs them.
#pragma once

#include <string>
#include <utility>

#include "dataobj/koord3d.h"
#include "display/scr_coord.h"
#include "display/velimg.h"
#include "tpl/vector_tpl.h"
#include "veltypes.h"

class gui_frame_t;
class memory_rw_t;
class player_t;
class toolbar_t;

/// Something the player does: a map tool, a simple action or a dialogue.
class tool_t {
public:
	/// The identifier bit of the tools that act on the map.
	static constexpr uint16 GENERAL_TOOL = 0x1000;

	explicit tool_t(uint16 id) : id(id) {}
	tool_t(const tool_t &) = delete;
	tool_t &operator=(const tool_t &) = delete;
	virtual ~tool_t() = default;

	uint16 get_id() const { return id; }

	/// IMG_EMPTY when the tool is not offered to the player.
	virtual image_id get_icon(const player_t *) const { return icon; }
	virtual const char *get_default_param(const player_t *) const { return default_param; }
	virtual const char *get_tooltip(const player_t *) const { return nullptr; }
	/// While it is the active tool of its kind.
	virtual bool is_selected() const { return false; }
	/// The decoration over the icon cell of a selected tool.
	virtual void draw_after(scr_coord, bool) const {}
	/// True when the tool may be replaced.
	virtual bool exit(player_t *) { return true; }

	/// Flags of one use: shift and control of the last input event, and where it runs.
	enum flag_t : uint8 { WFL_SHIFT = 1, WFL_CTRL = 2, WFL_LOCAL = 4, WFL_SCRIPT = 8, WFL_NO_CHK = 16 };
	uint8 flags = 0;

	/// On selection; false when the tool cannot be selected now.
	virtual bool init(player_t *) { return true; }
	/// Applies the tool at a position: null for success, an error key, or "" for a silent refusal.
	virtual const char *work(player_t *, koord3d) { return nullptr; }
	/// Whether selecting the tool changes nothing that every machine of a network game must share.
	virtual bool is_init_network_save() const { return false; }
	/// Whether its work changes nothing that every machine must share.
	virtual bool is_work_network_save() const { return false; }
	virtual bool is_work_here_network_save(player_t *, koord3d) { return false; }
	/// Shapes the map cursor while the tool is selected.
	virtual void init_cursor(class zeiger_t *) const {}
	virtual bool check_valid_pos(koord) const { return true; }
	virtual waytype_t get_waytype() const { return invalid_wt; }
	/// The tool's own data that travels with its network command (the first click of a two-click tool).
	virtual void rdwr_custom_data(memory_rw_t *) {}

	/// The key of a script waiting for the result of the tool; 0 for none.
	uint32 callback_id = 0;
	image_id icon = IMG_EMPTY;
	const char *default_param = nullptr;

	/// The toolbars; entry 0 is the main menu.
	static inline vector_tpl<toolbar_t *> toolbar_tool;
	/// Element 0 is the tool that a toolbar returns to.
	static inline vector_tpl<tool_t *> general_tool;
	/// Added to toolbars even without an icon.
	static inline tool_t *dummy = nullptr;

	/// Rebuilds every toolbar for the active player, so that new icon sizes apply.
	static void update_toolbars();

	/// The tools that exist before the paks are loaded.
	static void init_menu();
	/// Reads the pak set's "config/menuconf.tab" and builds the toolbars; a missing file is fatal.
	static void read_menu(const std::string &objfilename);
	/// Deletes every tool and toolbar.
	static void exit_menu();

	/// The tools that have a key, sorted by it.
	static inline vector_tpl<tool_t *> char_to_tool;
	/// 0xFFFF for none.
	uint16 command_key = 0xFFFF;

private:
	uint16 id;
};

/// Posts its parameter "type,text" as a news message; type 0 to 10, with 0x8000 a local server notice.
class tool_add_message_t : public tool_t {
public:
	static constexpr uint16 ID = 0x2020;
	tool_add_message_t() : tool_t(ID) {}
	/// Always false: the tool acts when selected and is never kept selected.
	bool init(player_t *player) override;
};

/// A new tool of that number, owned by the caller; null (with an error logged) for a number that has none.
tool_t *create_tool(int id);

/// A toolbar: a list of tools shown in a window of its own.
class toolbar_t {
public:
	toolbar_t() = default;
	toolbar_t(uint16 id, std::string title, std::string help_file) :
	    id(id), title(std::move(title)), help_file(std::move(help_file))
	{
	}
	toolbar_t(const toolbar_t &) = delete;
	toolbar_t &operator=(const toolbar_t &) = delete;
	/// The window frame is not owned; tool_t::exit_menu() deletes the frames it built.
	virtual ~toolbar_t() = default;

	/// The toolbar's window frame, a tool_selector_t; null until it is built.
	gui_frame_t *get_tool_selector() const { return tool_selector; }
	void set_tool_selector(gui_frame_t *frame) { tool_selector = frame; }

	/// Builds or updates the window frame for the player.
	virtual void update(player_t *player);
	/// Builds the window for the player and, but for the main menu, opens it.
	void init(player_t *player);
	/// The toolbar does not own the tool.
	void append(tool_t *tool) { tools.append(tool); }
	const vector_tpl<tool_t *> &get_tools() const { return tools; }
	uint16 get_id() const { return id; }
	const char *get_title() const { return title.c_str(); }
	const char *get_help_file() const { return help_file.c_str(); }

protected:
	gui_frame_t *tool_selector = nullptr;
	uint16 id = 0x8000;
	std::string title, help_file;
	vector_tpl<tool_t *> tools;
};

/// The toolbar of the tools used last; it exists once the toolbars have been created.
class toolbar_last_used_t : public toolbar_t {
public:
	using toolbar_t::toolbar_t;
	static inline toolbar_last_used_t *last_used_tools = nullptr;
};
