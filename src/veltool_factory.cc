// The factories that make tools by number, the dialog tools and the registries of the standard tools.
#include <cassert>

#include "dataobj/environment.h"
#include "dataobj/scenario.h"
#include "dataobj/translator.h"
#include "gui/baum_edit.h"
#include "gui/citybuilding_edit.h"
#include "gui/citylist_frame_t.h"
#include "gui/climates_gui.h"
#include "gui/convoi_frame.h"
#include "gui/curiosity_edit.h"
#include "gui/curiositylist_frame_t.h"
#include "gui/depotlist_frame.h"
#include "gui/display_settings.h"
#include "gui/enlarge_map_frame.h"
#include "gui/factory_edit.h"
#include "gui/factorylist_frame_t.h"
#include "gui/farbengui.h"
#include "gui/goods_frame_t.h"
#include "gui/halt_list_frame.h"
#include "gui/help_frame.h"
#include "gui/jump_frame.h"
#include "gui/labellist_frame_t.h"
#include "gui/loadsave_frame.h"
#include "gui/map_frame.h"
#include "gui/messagebox.h"
#include "gui/message_frame_t.h"
#include "gui/money_frame.h"
#include "gui/optionen.h"
#include "gui/player_frame_t.h"
#include "gui/scenario_frame.h"
#include "gui/scenario_info.h"
#include "gui/schedule_list.h"
#include "gui/server_frame.h"
#include "gui/settings_frame.h"
#include "gui/sound_frame.h"
#include "gui/sprachen.h"
#include "gui/themeselector.h"
#include "gui/vehiclelist_frame.h"
#include "gui/velwin.h"
#include "obj/baum.h"
#include "player/velplayer.h"
#include "veldebug.h"
#include "veltool.h"
#include "veltool_bridge.h"
#include "veltool_city.h"
#include "veltool_command.h"
#include "veltool_depot.h"
#include "veltool_factory_place.h"
#include "veltool_general.h"
#include "veltool_headquarter.h"
#include "veltool_numbers.h"
#include "veltool_remover.h"
#include "veltool_roadsign.h"
#include "veltool_schedule.h"
#include "veltool_station.h"
#include "veltool_stop.h"
#include "veltool_transformer.h"
#include "veltool_way.h"
#include "velworld.h"

namespace {

/// What a dialog tool opens.
struct dialog_entry_t {
	// A key for the translator, not the text that is shown.
	const char *tooltip;
	/// The window identifier; the player number is added for a window of each player.
	uint32 magic;
	// When set, the player number is added to magic, so the windows of two companies can be open
	// side by side and the identifiers that follow magic are taken as well.
	bool per_player;
};

// The position in this table is the tool number n that the tests in tool_dialog_t compare with, so
// an entry cannot be moved or inserted without changing them. An entry left out at the end would
// still compile and leave a null tooltip. Per-player entries need free numbers behind them: 29 is
// followed by 45 and 0x401D6 by 0x401E6, which leaves room for 16 players each. Entries 12 and 30
// share identifier 12, so the load and the scenario window count as the same window.
constexpr dialog_entry_t dialogs[tool_t::DIALOG_TOOL_COUNT] = {
    {"Help", 28, false},
    {"Einstellungen aendern", 10, false},
    {"Reliefkarte", 6, false},
    {"Line Management", 109, true},
    {"Mailbox", 193, false},
    {"Finanzen", 29, true},
    {"Spielerliste", 9, false},
    {"Helligk.", 8, false},
    {"Sound", 11, false},
    {"Sprache", 2, false},
    {"Farbe", 7, false},
    {"Jump to", 173, false},
    {"Laden", 12, false},
    {"Speichern", 13, false},
    {"hl_title", 0x401D6, true},
    {"cl_title", 45, true},
    {"tl_title", 27, false},
    {"gl_title", 192, false},
    {"fl_title", 191, false},
    {"curlist_title", 190, false},
    {"factorybuilder", 197, false},
    {"curiosity builder", 198, false},
    {"citybuilding builder", 199, false},
    {"baum builder", 200, false},
    {"enlarge map", 201, false},
    {"labellist_title", 202, false},
    {"Climate Control", 5, false},
    {"Setting", 1, false},
    {"Game info", 204, false},
    {"Select a theme for display", 3, false},
    {"Load scenario", 12, false},
    {"Scenario", 196, false},
    {"dp_title", 0x401E6, true},
    {"vh_title", 0x401F6, false},
};

/// Opens a window of the game.
class tool_dialog_t : public tool_t {
public:
	// The dialog flag and the number together form the id that create_tool() takes apart again. n
	// has to be a valid index into dialogs; create_dialog_tool() checks that before it constructs
	// the tool.
	explicit tool_dialog_t(int n) : tool_t(uint16(DIALOGE_TOOL | n)), n(n) {}

	bool is_init_network_save() const override { return n != 24 && n != 26 && n != 27; }
	bool is_work_network_save() const override
	{
		// Numbers 26 and 27 are ruled out through is_init_network_save(). 12, 13, 30 and 31 differ
		// between the two methods: true for init, false for work.
		return n != 12 && n != 13 && n != 24 && n != 30 && n != 31 && is_init_network_save();
	}

	image_id get_icon(const player_t *player) const override
	{
		const bool client = env_t::networkmode && !env_t::server;
		const bool public_service = player && player->is_public_service();
		const karte_t *world = karte_t::world;
		const player_t *active = world ? world->get_active_player() : nullptr;
		const bool active_public_service = active && active->is_public_service();
		const scenario_t *scenario = world ? world->get_scenario() : nullptr;
		// An empty image hides the tool where init() would refuse it or where it has no use for
		// the player. The line list, number 3, is judged by the player passed in, the convoy and
		// depot lists, 15 and 32, by the active player. The tree editor needs at least two entries
		// in the tree list, the same limit as in init().
		if ((n == 24 && env_t::networkmode) || ((n == 26 || n == 27) && client) || (n == 3 && public_service) ||
		    ((n == 15 || n == 32) && active_public_service) || (n == 23 && baum_t::tree_list.get_count() < 2) ||
		    (n == 31 && !(scenario && scenario->is_scripted()))) {
			return IMG_EMPTY;
		}
		return icon;
	}

	const char *get_tooltip(const player_t *) const override
	{
		const bool client = env_t::networkmode && !env_t::server;
		if ((n == 24 && env_t::networkmode) || ((n == 26 || n == 27) && client)) {
			return translator::translate("deactivated in online mode");
		}
		return translator::translate(dialogs[n].tooltip);
	}

	// The button follows the window and not the tool's selection: init() returns false, so an open
	// window is the sign that the tool is in use. For per-player windows the one of the active
	// player counts.
	bool is_selected() const override
	{
		const karte_t *world = karte_t::world;
		return win_get_magic(magic(world ? world->get_active_player() : nullptr)) != nullptr;
	}

	// Opens the window for n and returns false in every case, so the tool does not stay selected.
	// A number whose condition stands in the head of its branch, such as 14 without a player, goes
	// on to the message at the end; one that tests inside its branch, such as 24 in a network
	// game, ends without a message.
	bool init(player_t *player) override
	{
		if (n == 0) {
			help_frame_t::open_help_on("general.txt");
		}
		else if (n == 1) {
			create_win(240, 120, new optionen_gui_t(), w_info, magic(player));
		}
		else if (n == 7) {
			create_win(new color_gui_t(), w_info, magic(player));
		}
		else if (n == 8) {
			create_win(new sound_frame_t(), w_info, magic(player));
		}
		else if (n == 12 || n == 30) {
			open_load_window(player);
		}
		else if (n == 13) {
			create_win(new loadsave_frame_t(false), w_info, magic(player));
		}
		else if (n == 9) {
			create_win(new sprachengui_t(), w_info, magic(player));
		}
		else if (n == 24) {
			if (!env_t::networkmode) {
				// The other windows are closed first, so the order matters: closing them
				// afterwards would take the new window along.
				destroy_all_win(true);
				create_win(new enlarge_map_frame_t(), w_info, magic(player));
			}
		}
		else if (n == 16) {
			create_win(new citylist_frame_t(), w_info, magic(player));
		}
		else if (n == 18) {
			create_win(new factorylist_frame_t(), w_info, magic(player));
		}
		else if (n == 26) {
			// As the settings window: a client's command must not open it on the server's screen.
			if (karte_t::world && (!env_t::networkmode || (env_t::server && (flags & WFL_LOCAL)))) {
				create_win(new climate_gui_t(&karte_t::world->get_settings()), w_info, magic(player));
			}
		}
		else if (n == 27) {
			// On the server only for its own player: a client's command must not open it on the server's screen.
			if (karte_t::world && (!env_t::networkmode || (env_t::server && (flags & WFL_LOCAL)))) {
				create_win(new settings_frame_t(&karte_t::world->get_settings()), w_info, magic(player));
			}
		}
		else if (n == 11) {
			create_win(new jump_frame_t(), w_info, magic(player));
		}
		else if (n == 14 && player) {
			create_win(new halt_list_frame_t(player), w_info, magic(player));
		}
		else if (n == 17) {
			create_win(new goods_frame_t(), w_info, magic(player));
		}
		else if (n == 2 && karte_t::world) {
			create_win(new map_frame_t(), w_info, magic(player));
		}
		else if (n == 4 && karte_t::world) {
			create_win(new message_frame_t(), w_info, magic(player));
		}
		else if (n == 5 && player) {
			create_win(new money_frame_t(player), w_info, magic(player));
		}
		else if (n == 6 && karte_t::world) {
			create_win(272, 160, new ki_kontroll_t(), w_info, magic(player));
		}
		else if (n == 10 && player) {
			create_win(new farbengui_t(player), w_info, magic(player));
		}
		else if (n == 3 && player && !player->is_public_service()) {
			// The lambda captures the player pointer but does not outlive this call: open_once()
			// runs it at once or not at all.
			open_once(player, [player] { return new schedule_list_gui_t(player); });
		}
		else if (n == 15 && player) {
			open_once(player, [player] { return new convoi_frame_t(player); });
		}
		else if (n == 31) {
			const scenario_t *scenario = karte_t::world ? karte_t::world->get_scenario() : nullptr;
			if (scenario && scenario->is_scripted()) {
				open_once(player, [] { return new scenario_info_t(); });
			}
		}
		else if (n == 32 && player) {
			open_once(player, [player] { return new depotlist_frame_t(player); });
		}
		else if (n == 33) {
			open_once(player, [] { return new vehiclelist_frame_t(); });
		}
		else if (n == 29) {
			open_once(player, [] { return new themeselector_t(); });
		}
		else if (n == 28) {
			// The game information toggles.
			if (gui_frame_t *open = win_get_magic(magic_server_frame_t)) {
				destroy_win(open);
			}
			else {
				create_win(new server_frame_t(), w_info, magic_server_frame_t);
			}
		}
		else if (n == 20 && player) {
			open_once(player, [player] { return new factory_edit_frame_t(player); });
		}
		else if (n == 21 && player) {
			open_once(player, [player] { return new curiosity_edit_frame_t(player); });
		}
		else if (n == 22 && player) {
			open_once(player, [player] { return new citybuilding_edit_frame_t(player); });
		}
		else if (n == 23 && player && baum_t::tree_list.get_count() >= 2) {
			open_once(player, [player] { return new baum_edit_frame_t(player); });
		}
		else if (n == 19 && karte_t::world) {
			open_once(player, [] { return new curiositylist_frame_t(); });
		}
		else if (n == 25 && karte_t::world) {
			open_once(player, [] { return new labellist_frame_t(); });
		}
		else {
			// Without a player, a world, a running script or trees to choose from.
			dbg->message("tool_dialog_t::init()", "the window \"%s\" of dialog tool %i has nothing to show",
			    dialogs[n].tooltip, n);
		}
		return false;
	}

	bool exit(player_t *player) override
	{
		// The identifier is worked out as in init(), so for a per-player window the same player
		// has to be passed to close the window that was opened.
		destroy_win(ptrdiff_t(magic(player)));
		return false;
	}

private:
	/// The load or the scenario window. A server keeps its other windows open and is warned that it ends its
	/// session; a local game closes them, as loading replaces the world they show.
	void open_load_window(const player_t *player) const
	{
		destroy_win(magic_save_t);
		if (env_t::server) {
			create_win(make_load_window(), w_info, magic(player));
			// The new window is looked up again by its identifier to learn where it was placed.
			// The warning goes 20 pixels right and down of it: a window at 100, 80 puts the
			// warning at 120, 100. When the window is not found, no warning appears.
			if (gui_frame_t *load = win_get_magic(magic(player))) {
				const scr_coord at = win_get_pos(load);
				create_win(at.x + 20, at.y + 20,
				    new news_img("Loading a new game will end the current server session!"),
				    w_no_overlap, magic_none);
			}
		}
		else {
			// Has to run before the load window is created, or it would be closed with the rest.
			destroy_all_win(true);
			create_win(make_load_window(), w_info, magic(player));
		}
	}

	gui_frame_t *make_load_window() const
	{
		if (n == 30) {
			return new scenario_frame_t();
		}
		// True makes it the window for loading; the save tool, number 13, builds the same frame
		// with false.
		return new loadsave_frame_t(true);
	}

	/// Raises the window when it is open already, so that no second frame is built for nothing.
	template <class F>
	void open_once(const player_t *player, F make) const
	{
		// make is a callable and not a finished frame, so the frame is constructed just when no
		// window with this identifier exists.
		if (gui_frame_t *open = win_get_magic(ptrdiff_t(magic(player)))) {
			top_win(open);
		}
		else {
			create_win(make(), w_info, magic(player));
		}
	}

	uint32 magic(const player_t *player) const
	{
		// The parentheses keep the sum out of the condition: && binds before the question mark,
		// and the choice is between the player number and 0. The line list of player 3 gets 109 +
		// 3 = 112, without a player it is 109. The line command looks for its window under the
		// same sum, so the 109 in the table and the one there have to change together.
		return dialogs[n].magic + (dialogs[n].per_player && player ? player->get_player_nr() : 0);
	}

	// Index into dialogs and the number that init() branches on; it is set once, in the
	// constructor.
	int n;
};

} // namespace

// Returns a new tool, or null with an error in the log when n is out of range. The case numbers
// are the tool numbers that the constructors put into their ids, so a tool keeps its number when
// others are added.
tool_t *create_general_tool(int n)
{
	if (n < 0 || n >= tool_t::GENERAL_TOOL_COUNT) {
		dbg->error("create_general_tool()", "cannot satisfy request for general_tool[%i]!", n);
		return nullptr;
	}
	tool_t *tool;
	switch (n) {
	case 0:
		tool = new tool_query_t();
		break;
	case 1:
		tool = new tool_remover_t();
		break;
	case 2:
		tool = new tool_raise_t();
		break;
	case 3:
		tool = new tool_lower_t();
		break;
	case 4:
		tool = new tool_setslope_t();
		break;
	case 5:
		tool = new tool_restoreslope_t();
		break;
	case 6:
		tool = new tool_marker_t();
		break;
	case 7:
		tool = new tool_clear_reservation_t();
		break;
	case 8:
		tool = new tool_transformer_t();
		break;
	case 9:
		tool = new tool_add_city_t();
		break;
	case 10:
		tool = new tool_change_city_size_t();
		break;
	case 11:
		tool = new tool_plant_tree_t();
		break;
	case 12:
		tool = new tool_schedule_add_t();
		break;
	case 13:
		tool = new tool_schedule_ins_t();
		break;
	case 14:
		tool = new tool_build_way_t();
		break;
	case 15:
		tool = new tool_build_bridge_t();
		break;
	case 16:
		tool = new tool_build_tunnel_t();
		break;
	case 17:
		tool = new tool_wayremover_t();
		break;
	case 18:
		tool = new tool_build_wayobj_t();
		break;
	case 19:
		tool = new tool_build_station_t();
		break;
	case 20:
		tool = new tool_build_roadsign_t();
		break;
	case 21:
		tool = new tool_build_depot_t();
		break;
	case 22:
		tool = new tool_build_house_t();
		break;
	case 23:
		tool = new tool_build_land_chain_t();
		break;
	case 24:
		tool = new tool_city_chain_t();
		break;
	case 25:
		tool = new tool_build_factory_t();
		break;
	case 26:
		tool = new tool_link_factory_t();
		break;
	case 27:
		tool = new tool_headquarter_t();
		break;
	case 28:
		tool = new tool_lock_game_t();
		break;
	case 29:
		tool = new tool_add_citycar_t();
		break;
	case 30:
		tool = new tool_forest_t();
		break;
	case 31:
		tool = new tool_stop_mover_t();
		break;
	case 32:
		tool = new tool_make_stop_public_t();
		break;
	case 33:
		tool = new tool_remove_wayobj_t();
		break;
	case 34:
		// The one number served by a simple tool. It is an object of its own, separate from the
		// entry at 15 in the simple registry, and carries the id of a simple tool.
		tool = create_simple_tool(15);
		break;
	case 35:
		tool = new tool_buy_house_t();
		break;
	case 36:
		tool = new tool_build_cityroad();
		break;
	case 37:
		tool = new tool_error_message_t();
		break;
	case 38:
		tool = new tool_change_water_height_t();
		break;
	case 39:
		tool = new tool_set_climate_t();
		break;
	case 40:
		tool = new tool_rotate_building_t();
		break;
	case 41:
		tool = new tool_merge_stop_t();
		break;
	default:
		// A number within the range but without a case still gets an object with the right id, so
		// the registry has no gap here.
		tool = new tool_unbuilt_t(uint16(tool_t::GENERAL_TOOL | n));
		break;
	}
	// Catches a case that creates a tool whose constructor uses another number; the depot tool,
	// for example, has to be case 21 because it passes GENERAL_TOOL | 21. Number 34 is exempt
	// because its id is that of a simple tool. The test disappears in builds with NDEBUG.
	assert(tool && (tool->get_id() == (n | tool_t::GENERAL_TOOL) || n == 34));
	return tool;
}

tool_t *create_dialog_tool(int n)
{
	// The dialog tool uses n as an index into its table without another test, so this check has to
	// stay in front of the constructor.
	if (n < 0 || n >= tool_t::DIALOG_TOOL_COUNT) {
		dbg->error("create_dialog_tool()", "cannot satisfy request for dialog_tool[%i]!", n);
		return nullptr;
	}
	return new tool_dialog_t(n);
}

// The flag bits choose the kind and the low 12 bits the number: 0x2019 gives number 0x19, which is
// 25. The kinds are tested in a fixed order, so the general flag wins if several are set. An id
// without any of the flags gives null, and the caller has to be ready for that.
tool_t *create_tool(int id)
{
	tool_t *tool = nullptr;
	if (id & tool_t::GENERAL_TOOL) {
		tool = create_general_tool(id & 0xFFF);
	}
	else if (id & tool_t::SIMPLE_TOOL) {
		tool = create_simple_tool(id & 0xFFF);
	}
	else if (id & tool_t::DIALOGE_TOOL) {
		tool = create_dialog_tool(id & 0xFFF);
	}
	if (!tool) {
		dbg->error("create_tool()", "cannot satisfy request for tool with id %i!", id);
	}
	return tool;
}

// Answers without building a tool or writing to the log, and tests the flags in the same order as
// create_tool(). The mask keeps n from being negative, so the upper limit is the one bound to
// test.
bool is_tool_id(int id)
{
	const int n = id & 0xFFF;
	if (id & tool_t::GENERAL_TOOL) {
		return n < tool_t::GENERAL_TOOL_COUNT;
	}
	if (id & tool_t::SIMPLE_TOOL) {
		return n < tool_t::SIMPLE_TOOL_COUNT && n != 27; // retired
	}
	return (id & tool_t::DIALOGE_TOOL) && n < tool_t::DIALOG_TOOL_COUNT;
}

// Fills the three registries so that the position of a tool is its number, which is why
// select_query_tool() can expect the query tool at general_tool[0]. Calling it again replaces the
// entries, so a tool pointer taken from a registry earlier is no longer the registered one.
void tool_t::init_menu()
{
	general_tool.clear();
	simple_tool.clear();
	dialog_tool.clear();
	general_tool.resize(GENERAL_TOOL_COUNT);
	simple_tool.resize(SIMPLE_TOOL_COUNT);
	dialog_tool.resize(DIALOG_TOOL_COUNT);
	for (int n = 0; n < GENERAL_TOOL_COUNT; n++) {
		general_tool.append(create_general_tool(n));
	}
	for (int n = 0; n < SIMPLE_TOOL_COUNT; n++) {
		// The null holds the place of the retired number 27; without it the tools from 28 on would
		// move down by one. Code that walks this registry has to expect the null.
		simple_tool.append(n == 27 ? nullptr : create_simple_tool(n));
	}
	for (int n = 0; n < DIALOG_TOOL_COUNT; n++) {
		dialog_tool.append(create_dialog_tool(n));
	}
	// Created at the first call and kept by later ones, unlike the registries, which are filled
	// anew.
	if (!dummy) {
		dummy = new tool_dummy_t();
	}
}
