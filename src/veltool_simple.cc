// The simple tools: switches of the display, control of the game, and the command tools.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "boden/grund.h"
#include "boden/wege/schiene.h"
#include "boden/wege/strasse.h"
#include "dataobj/environment.h"
#include "dataobj/koord.h"
#include "dataobj/translator.h"
#include "display/velcolor.h"
#include "gui/velwin.h"
#include "obj/baum.h"
#include "player/velplayer.h"
#include "utils/log.h"
#include "velconvoi_tool.h"
#include "veldebug.h"
#include "veldepot.h"
#include "velmesg.h"
#include "velskin.h"
#include "veltool.h"
#include "veltool_command.h"
#include "veltool_general.h"
#include "veltool_view.h"
#include "velworld.h"

namespace {

// Bit in the type of a message: set, the message needs no player and takes a fixed colour. It is
// masked out before the type is checked against its range.
constexpr uint16 LOCAL_MESSAGE = 0x8000;
// Marks a colour value that holds a player number instead of a plain colour: player 3 gives
// 0x800003.
constexpr uint32 PLAYER_COLOR_FLAG = 0x800000;

karte_t *world()
{
	return karte_t::world;
}

// Asks for a redraw after a display switch. Does nothing without a world, so the switches that
// touch only static settings also work before one exists.
void mark_world()
{
	if (karte_t::world) {
		karte_t::world->set_dirty();
	}
}

// The default parameter as a number; 0 when there is none or when it does not begin with a number.
int param_number(const tool_t *tool)
{
	return tool->default_param ? atoi(tool->default_param) : 0;
}

/// A simple tool that acts when selected and is never kept selected.
class simple_tool_t : public tool_t {
public:
	using tool_t::tool_t;
	// Runs the action at once and returns false, which tells the caller not to keep the tool
	// selected. Subclasses supply act() and the untranslated tooltip() text instead of overriding
	// init().
	bool init(player_t *player) override
	{
		act(player);
		return false;
	}
	const char *get_tooltip(const player_t *) const override { return translator::translate(tooltip()); }

protected:
	virtual void act(player_t *player) = 0;
	virtual const char *tooltip() const = 0;
};

/// A switch that only changes what this machine shows.
class local_switch_t : public simple_tool_t {
public:
	using simple_tool_t::simple_tool_t;
	// True means that the tool runs here without being sent as a network command. That holds for
	// these switches because they alter display state and not the game that the players share.
	bool is_init_network_save() const override { return true; }
	bool is_work_network_save() const override { return true; }
};

/// A switch whose exit switches back, so that a right click on its pressed button undoes it.
template <class base_t>
class toggle_t : public base_t {
public:
	using base_t::base_t;
	// Running init() a second time undoes the first only because act() flips a two-state value. A
	// tool that steps through three or more states must not use this base.
	bool exit(player_t *player) override { return base_t::init(player); }
};

// Works in local games only: in a network game the icon is empty, the tooltip says why, and act()
// does nothing.
class tool_pause_t : public toggle_t<simple_tool_t> {
public:
	tool_pause_t() : toggle_t(SIMPLE_TOOL | 0) {}
	image_id get_icon(const player_t *) const override { return env_t::networkmode ? IMG_EMPTY : icon; }
	bool is_selected() const override { return world() && world()->is_paused(); }
	bool is_init_network_save() const override { return !env_t::networkmode; }
	bool is_work_network_save() const override { return !env_t::networkmode; }

protected:
	void act(player_t *) override
	{
		if (!env_t::networkmode) {
			// Fast forward ends before the pause flips, so the game does not resume from the pause
			// in fast forward.
			world()->set_fast_forward(false);
			world()->set_pause(!world()->is_paused());
		}
	}
	const char *tooltip() const override { return env_t::networkmode ? "deactivated in online mode" : "Pause"; }
};

class tool_fastforward_t : public toggle_t<simple_tool_t> {
public:
	tool_fastforward_t() : toggle_t(SIMPLE_TOOL | 1) {}
	image_id get_icon(const player_t *) const override { return env_t::networkmode ? IMG_EMPTY : icon; }
	bool is_selected() const override { return world() && world()->is_fast_forward(); }
	bool is_init_network_save() const override { return !env_t::networkmode; }
	bool is_work_network_save() const override { return !env_t::networkmode; }

protected:
	void act(player_t *) override
	{
		if (env_t::networkmode) {
			return;
		}
		// Tested before the flag flips, while it still tells that fast forward is being left: what
		// was drawn in the simple manner then has to be drawn again in full.
		if (world()->is_fast_forward() && env_t::simple_drawing_fast_forward) {
			mark_world();
		}
		// Lifts a pause first, because a paused game would not run any faster.
		world()->set_pause(false);
		world()->set_fast_forward(!world()->is_fast_forward());
	}
	const char *tooltip() const override { return env_t::networkmode ? "deactivated in online mode" : "Fast forward"; }
};

class tool_switch_player_t : public local_switch_t {
public:
	tool_switch_player_t() : local_switch_t(SIMPLE_TOOL | 5) {}

protected:
	// Steps to the next player number; the cast keeps the sum within uint8, as 255 + 1 would give
	// 0.
	void act(player_t *) override { world()->switch_active_player(uint8(world()->get_active_player_nr() + 1), true); }
	const char *tooltip() const override { return "Change player"; }
};

class tool_step_year_t : public simple_tool_t {
public:
	tool_step_year_t() : simple_tool_t(SIMPLE_TOOL | 6) {}

protected:
	void act(player_t *) override { world()->step_year(); }
	const char *tooltip() const override { return "Step timeline one year"; }
};

// Changes the time multiplier by the number in the parameter; its sign decides between faster and
// slower and also picks the tooltip.
class tool_change_game_speed_t : public simple_tool_t {
public:
	tool_change_game_speed_t() : simple_tool_t(SIMPLE_TOOL | 7) {}

protected:
	void act(player_t *player) override
	{
		// In a network game the speed concerns everybody, so only the public service player may
		// change it; a null player is refused there.
		if (!env_t::networkmode || (player && player->is_public_service())) {
			world()->change_time_multiplier(param_number(this));
		}
	}
	const char *tooltip() const override { return param_number(this) > 0 ? "Accelerate time" : "Deccelerate time"; }
};

/// Zooming by the menu and its keys.
class tool_zoom_t : public local_switch_t {
public:
	// One class serves both directions: the flag picks tool number 8 for zooming in or 9 for
	// zooming out.
	explicit tool_zoom_t(bool in) : local_switch_t(uint16(SIMPLE_TOOL | (in ? 8 : 9))), in(in) {}

protected:
	void act(player_t *) override
	{
		win_change_zoom_factor(in);
		mark_world();
	}
	const char *tooltip() const override { return in ? "zooming in" : "zooming out"; }

private:
	bool in;
};

class tool_show_coverage_t : public toggle_t<local_switch_t> {
public:
	tool_show_coverage_t() : toggle_t(SIMPLE_TOOL | 10) {}
	bool is_selected() const override { return env_t::station_coverage_show; }

protected:
	void act(player_t *) override
	{
		env_t::station_coverage_show = !env_t::station_coverage_show;
		mark_world();
	}
	const char *tooltip() const override { return "show station coverage"; }
};

class tool_show_name_t : public local_switch_t {
public:
	tool_show_name_t() : local_switch_t(SIMPLE_TOOL | 11) {}

	/// The next of the display modes 0, 1, 5, 9, 13, 2, 3, 7, 11.
	static uint8 next_mode(uint8 v)
	{
		// Adding 4 walks through a group of modes that share their two low bits, and from 11 on
		// the group is finished. So 1, 5, 9, 13 leads to 2, as 13 & 3 is 1, while 3, 7, 11 leads
		// back to 0, as 11 & 3 is 3.
		if (v >= 11) {
			return (v & 3) == 3 ? 0 : 2;
		}
		return v == 2 ? 3 : v == 0 ? 1 : uint8(v + 4);
	}

protected:
	void act(player_t *) override
	{
		env_t::show_names = next_mode(uint8(env_t::show_names));
		mark_world();
	}
	const char *tooltip() const override
	{
		const int v = env_t::show_names;
		return v >= 8 && v <= 11 ? "hide station names" : (v & 1) ? "show waiting bars" : "show station names";
	}
};

class tool_show_grid_t : public toggle_t<local_switch_t> {
public:
	tool_show_grid_t() : toggle_t(SIMPLE_TOOL | 12) {}
	bool is_selected() const override { return grund_t::show_grid; }

protected:
	void act(player_t *) override
	{
		grund_t::show_grid = !grund_t::show_grid;
		mark_world();
	}
	const char *tooltip() const override { return "show grid"; }
};

class tool_show_houses_t : public local_switch_t {
public:
	tool_show_houses_t() : local_switch_t(SIMPLE_TOOL | 14) {}

protected:
	void act(player_t *) override
	{
		// Cycles 0, 1, 2 and back to 0; a value above 2 also returns to 0.
		env_t::hide_buildings = env_t::hide_buildings + 1 >= 3 ? 0 : env_t::hide_buildings + 1;
		mark_world();
	}
	const char *tooltip() const override
	{
		static const char *const texts[] = {"hide city building", "hide all building", "show all building"};
		// The text names what the next click does, not the present state: at 0 it offers to hide
		// the city buildings. The limit keeps a larger stored value inside the table.
		return texts[std::min<int>(env_t::hide_buildings, 2)];
	}
};

class tool_fill_trees_t : public simple_tool_t {
public:
	tool_fill_trees_t() : simple_tool_t(SIMPLE_TOOL | 18) {}
	// With fewer than two entries in the tree list there is nothing to plant, so the icon
	// disappears; act() repeats the test because the tool can also be started without its icon.
	image_id get_icon(const player_t *) const override { return baum_t::tree_list.get_count() > 1 ? icon : IMG_EMPTY; }

protected:
	void act(player_t *) override
	{
		if (baum_t::tree_list.get_count() > 1 && default_param) {
			baum_t::fill_trees(atoi(default_param));
		}
	}
	const char *tooltip() const override { return "Fill trees"; }
};

class tool_vehicle_tooltips_t : public local_switch_t {
public:
	explicit tool_vehicle_tooltips_t(uint16 id = SIMPLE_TOOL | 20) : local_switch_t(id) {}

protected:
	void act(player_t *) override
	{
		// Cycles through the three states 0, 1 and 2, which is why this is no toggle_t: a second
		// run would not lead back.
		env_t::show_vehicle_states = uint8((env_t::show_vehicle_states + 1) % 3);
		mark_world();
	}
	const char *tooltip() const override { return "Toggle vehicle tooltips"; }
};

/// A game setting switched outside network games.
class tool_setting_toggle_t : public toggle_t<simple_tool_t> {
public:
	// One class for two settings: pax picks stop_pedestrians, otherwise random_pedestrians. The
	// tip pointer is kept and not copied, so it must point to text that lives as long as the tool,
	// such as a literal.
	tool_setting_toggle_t(uint16 id, const char *tip, bool pax) : toggle_t(id), tip(tip), pax(pax) {}
	bool is_selected() const override
	{
		// The pressed state can be asked for before a world exists; act() by contrast needs one.
		if (!world()) {
			return false;
		}
		const settings_t &s = world()->get_settings();
		return pax ? s.stop_pedestrians != 0 : s.random_pedestrians;
	}

protected:
	void act(player_t *) override
	{
		// The settings belong to the shared game, so changing them on one machine would let it
		// drift apart from the others.
		if (env_t::networkmode) {
			return;
		}
		settings_t &s = world()->get_settings();
		if (pax) {
			s.stop_pedestrians = !s.stop_pedestrians;
		}
		else {
			s.random_pedestrians = !s.random_pedestrians;
		}
	}
	const char *tooltip() const override { return tip; }

private:
	const char *tip;
	bool pax;
};

class tool_traffic_level_t : public simple_tool_t {
public:
	tool_traffic_level_t() : simple_tool_t(SIMPLE_TOOL | 23) {}
	bool is_selected() const override { return false; }

protected:
	void act(player_t *) override
	{
		if (!default_param) {
			dbg->error("tool_traffic_level_t::init()", "default_param");
			return;
		}
		// Limits the level to 0 to 16: a parameter of 20 gives 16, and -1 gives 0. Text that is no
		// number gives 0.
		world()->get_settings().citycar_level = std::clamp(atoi(default_param), 0, 16);
	}
	const char *tooltip() const override { return "6WORLD_CHOOSE"; }
};

class tool_toggle_reservation_t : public local_switch_t {
public:
	tool_toggle_reservation_t() : local_switch_t(SIMPLE_TOOL | 33) {}
	bool is_selected() const override { return schiene_t::show_reservations; }

protected:
	void act(player_t *) override
	{
		schiene_t::show_reservations = !schiene_t::show_reservations;
		// Copies the rail flag instead of flipping the road flag, so both agree after each click
		// even if they differed before.
		strasse_t::show_reservations = schiene_t::show_reservations;
		mark_world();
	}
	const char *tooltip() const override { return "show/hide block reservations"; }
};

class tool_view_owner_t : public local_switch_t {
public:
	tool_view_owner_t() : local_switch_t(SIMPLE_TOOL | 34) {}
	bool is_selected() const override { return obj_t::show_owner; }

protected:
	void act(player_t *) override
	{
		obj_t::show_owner = !obj_t::show_owner;
		mark_world();
	}
	const char *tooltip() const override { return "show/hide object owner"; }
};

class tool_hide_under_cursor_t : public toggle_t<local_switch_t> {
public:
	tool_hide_under_cursor_t() : toggle_t(SIMPLE_TOOL | 35) {}
	bool is_selected() const override { return env_t::hide_under_cursor; }

protected:
	void act(player_t *) override
	{
		// Can only switch on when the hiding range is not 0; with range 0 the result is false
		// whatever the old state was, so the button does not stay pressed without effect.
		env_t::hide_under_cursor = !env_t::hide_under_cursor && env_t::cursor_hide_range != 0;
		mark_world();
	}
	const char *tooltip() const override { return "hide objects under cursor"; }
};

class tool_show_ribi_t : public local_switch_t {
public:
	tool_show_ribi_t() : local_switch_t(SIMPLE_TOOL | 37) {}
	bool is_selected() const override { return strasse_t::show_masked_ribi; }

protected:
	void act(player_t *) override
	{
		// The arrows are drawn from a skin that a graphics set may lack. Without it the flag stays
		// as it is and only a warning is logged.
		if (skinverwaltung_t::ribi_arrow) {
			strasse_t::show_masked_ribi = !strasse_t::show_masked_ribi;
			mark_world();
		}
		else {
			dbg->warning("tool_show_ribi_t::init()", "the ribi_arrow pak is not installed!");
		}
	}
	const char *tooltip() const override { return "view masked ribi"; }
};

class tool_money_messages_t : public local_switch_t {
public:
	tool_money_messages_t() : local_switch_t(SIMPLE_TOOL | 38) {}

protected:
	void act(player_t *) override { env_t::show_money_message = uint8((env_t::show_money_message + 1) % 3); }
	const char *tooltip() const override { return "Toggle vehicle tooltips"; }
};

} // namespace

// Expects the parameter as a type number, a comma and the text, and returns false on each path, so
// the tool is never kept selected. For example "2,Hello" posts Hello with type 2 in the colour of
// the player.
bool tool_add_message_t::init(player_t *player)
{
	const char *param = default_param;
	if (!param || !*param) {
		return false;
	}
	const char *comma = strchr(param, ',');
	// strtol() stops at the comma, so the number is read without splitting the text.
	const long type = strtol(param, nullptr, 10);
	// Without the local bit the type must be at most 10: 11 is refused, while 0x8002 passes
	// because 2 remains after masking. The limit of 0xFFFF makes the later cast to uint16
	// lossless.
	if (!comma || type < 0 || type > 0xFFFF || (type & ~LOCAL_MESSAGE) > 10) {
		return false;
	}
	uint32 color;
	if (type & LOCAL_MESSAGE) {
		color = color_idx_to_rgb(240);
	}
	else if (player) {
		// Stores the player number and not a fixed colour, so the message follows the player's
		// colours.
		color = player->get_player_nr() | PLAYER_COLOR_FLAG;
	}
	else {
		// A message that is not local needs a player for its colour; without one it is dropped.
		return false;
	}
	if (karte_t::world && karte_t::world->get_message()) {
		// The type is passed on with its local bit. The text begins right after the first comma,
		// so further commas belong to it, and koord::invalid means that the message has no place
		// on the map.
		karte_t::world->get_message()->add_message(comma + 1, koord::invalid, uint16(type), color, IMG_EMPTY);
	}
	return false;
}

// Makes a new tool object for number n, which the caller receives as a plain pointer. The result
// is null for the retired number 27 and for numbers outside the range, so callers have to test it.
tool_t *create_simple_tool(int n)
{
	// Comes before the range test and the switch, so this number logs a warning and never reaches
	// the default branch.
	if (n == 27) {
		dbg->warning("create_simple_tool()", "deprecated tool [%i] requested", n);
		return nullptr;
	}
	if (n < 0 || n >= tool_t::SIMPLE_TOOL_COUNT) {
		dbg->error("create_simple_tool()", "cannot satisfy request for simple_tool[%i]!", n);
		return nullptr;
	}
	// The full id for the classes that serve several numbers and so cannot set it themselves.
	const uint16 id = uint16(tool_t::SIMPLE_TOOL | n);
	switch (n) {
	case 0:
		return new tool_pause_t();
	case 1:
		return new tool_fastforward_t();
	case 2:
		return new tool_screenshot_t();
	case 3:
		return new tool_increase_industry_t();
	case 4:
		return new tool_undo_t();
	case 5:
		return new tool_switch_player_t();
	case 6:
		return new tool_step_year_t();
	case 7:
		return new tool_change_game_speed_t();
	case 8:
		return new tool_zoom_t(true);
	case 9:
		return new tool_zoom_t(false);
	case 10:
		return new tool_show_coverage_t();
	case 11:
		return new tool_show_name_t();
	case 12:
		return new tool_show_grid_t();
	case 13:
		return new tool_show_trees_t();
	case 14:
		return new tool_show_houses_t();
	case 15:
		return new tool_show_underground_t();
	case 16:
		return new tool_rotate90_t();
	case 17:
		return new tool_quit_t();
	case 18:
		return new tool_fill_trees_t();
	case 19:
		return new tool_daynight_level_t();
	case 20:
		return new tool_vehicle_tooltips_t();
	case 21:
		return new tool_setting_toggle_t(id, "5LIGHT_CHOOSE", true);
	case 22:
		return new tool_setting_toggle_t(id, "6LIGHT_CHOOSE", false);
	case 23:
		return new tool_traffic_level_t();
	// The low 12 bits of an id are the tool's number within its group. Taking the label from the
	// class keeps both in step, and two tools with the same number would not compile.
	case tool_change_depot_t::ID & 0xFFF:
		return new tool_change_depot_t();
	case tool_change_convoi_t::ID & 0xFFF:
		return new tool_change_convoi_t();
	case tool_change_line_t::ID & 0xFFF:
		return new tool_change_line_t();
	case tool_change_player_t::ID & 0xFFF:
		return new tool_change_player_t();
	case tool_change_traffic_light_t::ID & 0xFFF:
		return new tool_change_traffic_light_t();
	case tool_change_city_t::ID & 0xFFF:
		return new tool_change_city_t();
	case tool_rename_t::ID & 0xFFF:
		return new tool_rename_t();
	case 32:
		return new tool_add_message_t();
	case 33:
		return new tool_toggle_reservation_t();
	case 34:
		return new tool_view_owner_t();
	case 35:
		return new tool_hide_under_cursor_t();
	case tool_change_roadsign_t::ID & 0xFFF:
		return new tool_change_roadsign_t();
	case 37:
		return new tool_show_ribi_t();
	case 38:
		return new tool_money_messages_t();
	default:
		// A number inside the range without a class of its own still gives an object with the
		// right id, not null.
		return new tool_unbuilt_t(id);
	}
}
