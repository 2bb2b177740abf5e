// Tools: every action of a player, a window or a script on the world, and the toolbars that offer them.
#pragma once

#include <string>
#include <utility>

#include "dataobj/koord3d.h"
#include "display/scr_coord.h"
#include "display/velimg.h"
#include "tpl/slist_tpl.h"
#include "tpl/vector_tpl.h"
#include "veltypes.h"

class gui_frame_t;
class memory_rw_t;
class obj_desc_timelined_t;
class player_t;
class toolbar_t;
class zeiger_t;

/// Something the player does: a map tool, a simple action or a dialogue. Identified by its number, configured
/// by its parameter text.
class tool_t {
public:
	/// The kind bits of the identifiers; the low twelve bits number the tool within its kind.
	static constexpr uint16 GENERAL_TOOL = 0x1000, SIMPLE_TOOL = 0x2000, DIALOGE_TOOL = 0x4000, TOOLBAR_TOOL = 0x8000;
	static constexpr uint16 LAST_USED_TOOLBAR = 0x83FE, SEPARATOR = 0xFFFF;
	static constexpr int GENERAL_TOOL_COUNT = 42, SIMPLE_TOOL_COUNT = 39, DIALOG_TOOL_COUNT = 34;
	/// The command key of a toolbar entry that is expanded into descriptors when the toolbar is shown.
	static constexpr uint16 METATOOL_KEY = 1;

	explicit tool_t(uint16 id) : id(id) {}
	tool_t(const tool_t &) = delete;
	tool_t &operator=(const tool_t &) = delete;
	virtual ~tool_t() = default;

	uint16 get_id() const { return id; }

	/// IMG_EMPTY hides the tool for that player.
	virtual image_id get_icon(const player_t *) const { return icon; }
	virtual const char *get_default_param(const player_t *) const { return default_param; }
	/// The tool's own data that travels with its network command.
	virtual void rdwr_custom_data(memory_rw_t *) {}
	/// While it is the selected tool of the active player.
	virtual bool is_selected() const;
	/// Whether selecting the tool changes nothing that every machine of a network game must share.
	virtual bool is_init_network_save() const { return false; }
	/// False keeps the interaction from calling move() in a network game.
	virtual bool is_move_network_save(const player_t *) const { return true; }
	/// Whether its work changes nothing that every machine must share.
	virtual bool is_work_network_save() const { return false; }
	/// Whether this one work may run on this machine alone.
	virtual bool is_work_here_network_save(player_t *, koord3d) { return false; }
	/// The highlight over the icon cell of a selected tool.
	virtual void draw_after(scr_coord pos, bool dirty) const;
	virtual const char *get_tooltip(const player_t *) const { return nullptr; }
	/// Grid tools work on the corners of the tiles.
	virtual bool is_grid_tool() const { return false; }
	/// On selection; true keeps the tool selected. False when it acted at once or refused.
	virtual bool init(player_t *) { return true; }
	/// When the tool stops being selected.
	virtual bool exit(player_t *) { return true; }
	/// Asked before work(): non-null refuses the position (the empty text without a message).
	virtual const char *check_pos(player_t *player, koord3d pos);
	/// A click: null for success, an error key, or "" for a silent refusal.
	virtual const char *work(player_t *, koord3d) { return nullptr; }
	/// The cursor moved with a button held.
	virtual const char *move(player_t *, uint16 /*buttonstate*/, koord3d) { return ""; }
	virtual bool move_has_effects() const { return false; }
	/// The cursor is placed anew from the mouse after a successful work (the land moved under it).
	virtual bool update_pos_after_use() const { return false; }
	virtual waytype_t get_waytype() const { return invalid_wt; }
	/// The map cursor takes the stop that the player sees under the pointer, its building and name included.
	virtual bool picks_stops() const { return false; }

	/// Shapes the map cursor while the tool is selected.
	void init_cursor(zeiger_t *zeiger) const;
	/// Whether k lies on the tiles, or for a grid tool on the grid corners.
	bool check_valid_pos(koord k) const;

	/// Flags of one call: shift and control of the last input event, and where it runs.
	enum flag_t : uint8 { WFL_SHIFT = 1, WFL_CTRL = 2, WFL_LOCAL = 4, WFL_SCRIPT = 8, WFL_NO_CHK = 16 };

	image_id icon = IMG_EMPTY;
	const char *default_param = nullptr;
	image_id cursor = IMG_EMPTY;
	koord cursor_area = koord(1, 1);
	bool cursor_centered = false;
	koord cursor_offset = koord(0, 0);
	/// 4 on the tile surface, 0 on the grid corners.
	uint8 cursor_placement = 4;
	/// -1 for none.
	sint16 ok_sound = -1;
	/// The key of a script waiting for the result of the tool; 0 for none.
	uint32 callback_id = 0;
	uint8 flags = 0;
	/// 0 for none.
	uint16 command_key = 0;

	/// The standard tools by number, followed by the copies that the menu configuration made.
	static inline vector_tpl<tool_t *> general_tool;
	static inline vector_tpl<tool_t *> simple_tool;
	static inline vector_tpl<tool_t *> dialog_tool;
	/// The toolbars; entry 0 is the main menu, the last-used toolbar is the last one.
	static inline vector_tpl<toolbar_t *> toolbar_tool;
	/// The tools that have a key, sorted by compare_tool().
	static inline vector_tpl<tool_t *> char_to_tool;
	/// The separator of toolbars.
	static inline tool_t *dummy = nullptr;
	/// Shared by all tools for their tooltips; valid until the next one is built.
	static char toolstr[1024];

	/// Rebuilds every toolbar for the active player; twice when a toolbar's visibility changed.
	static void update_toolbars();
	/// Creates the standard tools.
	static void init_menu();
	/// Reads the pak set's "config/menuconf.tab" and builds the toolbars; a missing file is fatal.
	static void read_menu(const std::string &objfilename);
	/// Deletes every tool and toolbar.
	static void exit_menu();

private:
	uint16 id;
};

/// A tool that works on the surface ground of the clicked square.
class kartenboden_tool_t : public tool_t {
public:
	using tool_t::tool_t;
	const char *check_pos(player_t *player, koord3d pos) override;
};

/// A tool that works between a start and an end position, or on one position for a one-click tool.
class two_click_tool_t : public tool_t {
public:
	/// Bits of is_valid_pos().
	enum { VALID_ONE = 1, VALID_TWO = 2 };

	using tool_t::tool_t;
	~two_click_tool_t() override;

	/// First-click flag and the start, six bytes.
	void rdwr_custom_data(memory_rw_t *packet) override;
	bool is_work_here_network_save(player_t *player, koord3d pos) override;
	bool init(player_t *player) override;
	bool exit(player_t *player) override { return init(player); }
	const char *work(player_t *player, koord3d pos) override;
	/// buttonstate 0: the pointer moved without a button while the second click is awaited; the preview follows.
	const char *move(player_t *player, uint16 buttonstate, koord3d pos) override;
	bool move_has_effects() const override { return true; }

	/// Whether the preview must go before a received tool command runs.
	virtual bool remove_preview_necessary() const { return false; }
	/// Removes the preview (and the start marker when asked).
	void cleanup(bool delete_start_marker);
	bool is_first_click() const { return first_click; }
	koord3d get_start() const { return start; }
	bool is_one_click() const { return one_click; }
	const slist_tpl<zeiger_t *> &get_markers() const { return markers; }

protected:
	virtual void mark_tiles(player_t *player, const koord3d &start, const koord3d &end) = 0;
	/// end is invalid for a one-position work.
	virtual const char *do_work(player_t *player, const koord3d &start, const koord3d &end) = 0;
	/// A set of VALID_ONE and VALID_TWO; 0 refuses, with error set to a key or left null for silence.
	virtual uint8 is_valid_pos(player_t *player, const koord3d &pos, const char *&error, const koord3d &start) = 0;
	virtual image_id get_marker_image() const;
	virtual void start_at(koord3d &new_start);

	/// A preview marker on the ground at pos.
	void mark_ground(koord3d pos);
	/// A preview marker on the surface of every square of the rectangle of a and b.
	void mark_rectangle(koord a, koord b);

	bool first_click = true;
	koord3d start = koord3d::invalid;
	zeiger_t *start_marker = nullptr;
	slist_tpl<zeiger_t *> markers;
	bool one_click = false;
};

/// A two-click tool on the surface grounds of squares.
class two_click_kartenboden_tool_t : public two_click_tool_t {
public:
	using two_click_tool_t::two_click_tool_t;
	const char *check_pos(player_t *player, koord3d pos) override;

protected:
	void mark_tiles(player_t *, const koord3d &, const koord3d &) override {}
	const char *do_work(player_t *player, const koord3d &, const koord3d &end) override { return work(player, end); }
	uint8 is_valid_pos(player_t *, const koord3d &, const char *&, const koord3d &) override { return VALID_TWO; }
};

/// A toolbar entry that does nothing: the separator and the metatools.
class tool_dummy_t : public tool_t {
public:
	tool_dummy_t() : tool_t(SEPARATOR) {}
	bool init(player_t *) override { return false; }
	bool is_init_network_save() const override { return true; }
	bool is_work_network_save() const override { return true; }
	bool is_move_network_save(const player_t *) const override { return true; }
};

/// A new tool of that number, owned by the caller; null (with an error logged) for a number that has none.
tool_t *create_tool(int id);
tool_t *create_general_tool(int n);
tool_t *create_simple_tool(int n);
tool_t *create_dialog_tool(int n);

/// The order of tool_t::char_to_tool: upper- and lower-case letters together, capitals first.
bool compare_tool(const tool_t *a, const tool_t *b);

/// The descriptor that a general tool's parameter names and that descriptor's builder tool; unchanged when none.
void general_tool_get_desc_builder(uint16 id, const char *param, const obj_desc_timelined_t *&desc, tool_t *&tool);
/// Takes over the appearance of the builder tool of the descriptor that param names.
void set_defaults_general_tool(tool_t *tool, const char *param);
/// Whether the timeline offers the tool's descriptor in that month (years * 12 + month); 0 offers everything.
bool check_tool_availability(const tool_t *tool, uint16 month);
/// Copies the fields of the base from `from` to `to`, the identifier included.
void copy_tool_fields(tool_t *to, const tool_t *from);

/// Tooltip texts in tool_t::toolstr. Prices are the stored negative amounts in hundredths.
const char *tooltip_with_price(const char *text, sint64 price);
const char *tooltip_with_price_length(const char *text, sint64 price, sint64 length);
const char *tooltip_with_price_maintenance(
    const class karte_t *world, const char *text, sint64 price, sint64 maintenance);
/// Opens a news window with the text; with a map position in it, one that shows the place.
void open_error_msg_win(const char *text);

/// A toolbar: a tool that opens a window of tool buttons.
class toolbar_t : public tool_t {
public:
	toolbar_t() : tool_t(TOOLBAR_TOOL) {}
	toolbar_t(uint16 id, std::string title, std::string help_file)
	    : tool_t(id), title(std::move(title)), help_file(std::move(help_file))
	{
		default_param = this->title.c_str();
	}
	/// The window frame belongs to tool_t::exit_menu(), which deletes the frames it built.
	~toolbar_t() override = default;

	image_id get_icon(const player_t *player) const override;
	bool is_selected() const override;
	bool is_init_network_save() const override { return true; }
	bool is_work_network_save() const override { return true; }
	const char *get_tooltip(const player_t *) const override;
	/// Opens the toolbar's window; false, for a toolbar is never the selected tool.
	bool init(player_t *player) override;
	bool exit(player_t *player) override;

	/// The toolbar's window frame, a tool_selector_t; null until it is built.
	gui_frame_t *get_tool_selector() const { return tool_selector; }
	void set_tool_selector(gui_frame_t *frame) { tool_selector = frame; }
	/// Builds or rebuilds the window's buttons for the player.
	virtual void update(player_t *player);
	/// The toolbar does not own the tool.
	void append(tool_t *tool) { tools.append(tool); }
	const slist_tpl<tool_t *> &get_tools() const { return tools; }
	const char *get_title() const { return title.c_str(); }
	const char *get_help_file() const { return help_file.c_str(); }
	/// The window identifier of a toolbar but the main menu.
	uint32 get_window_id() const;

protected:
	gui_frame_t *tool_selector = nullptr;
	std::string title, help_file;
	slist_tpl<tool_t *> tools;
};

/// The tools each player selected last, newest first.
class toolbar_last_used_t : public toolbar_t {
public:
	static constexpr uint32 MAX_LAST_USED = 10;

	toolbar_last_used_t(uint16 id, std::string title, std::string help_file)
	    : toolbar_t(id, std::move(title), std::move(help_file))
	{
	}

	void update(player_t *player) override;
	/// The world offers it every tool it sets for a player.
	void append(tool_t *tool, player_t *player);
	/// When a game is loaded.
	void clear();
	const slist_tpl<tool_t *> &get_list(uint8 player_nr) const { return last_used[player_nr & 15]; }

	static inline toolbar_last_used_t *last_used_tools = nullptr;

private:
	slist_tpl<tool_t *> last_used[16];
};

/// Posts its parameter "type,text" as a news message; type 0 to 10, with 0x8000 a local server notice.
class tool_add_message_t : public tool_t {
public:
	static constexpr uint16 ID = 0x2020;
	tool_add_message_t() : tool_t(ID) {}
	/// Always false: the tool acts when selected and is never kept selected.
	bool init(player_t *player) override;
};
