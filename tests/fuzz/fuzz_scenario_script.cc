// Harness of scenario scripts that the game asks while they change the world: the input is the script of a
// scenario started on the world of the default pak set, with its companies, convoys, lines, stops and depots, and
// the game then makes every call into it that a player's game makes (the rules of its tools, a click, a schedule, a
// convoy leaving its depot, its steps, months and years, its texts and a save). Whatever the script removes or
// destroys in a call, nothing may be used freed, and nothing may still wait once the calls have returned.
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "boden/grund.h"
#include "dataobj/scenario.h"
#include "dataobj/schedule.h"
#include "fuzz/fuzz_harness.h"
#include "fuzz/fuzz_pakset.h"
#include "gui/velwin.h"
#include "player/velplayer.h"
#include "script/script_changes.h"
#include "utils/cbuffer_t.h"
#include "velconvoi.h"
#include "velconvoi_tool.h"
#include "veldepot.h"
#include "velline.h"
#include "vellinemgmt.h"
#include "veltool.h"
#include "veltool_command.h"
#include "veltool_remover.h"
#include "velversion.h"
#include "velworld.h"

namespace {

/// The script as a scenario of its own that attaches itself to the running world; the input follows a header, so
/// that the fuzzer spends its mutations on the callbacks. A zero byte ends the text, as it ends a script file's.
bool start_scenario_of(karte_t &world, const uint8_t *data, size_t size)
{
	const std::string base = fuzz_folder() + "scenarios/";
	std::filesystem::create_directories(base + "fuzz");
	const std::string code = "function get_map_file() { return \"<attach>\" }\n"
	                         "function get_api_version() { return \"*\" }\n" +
	    std::string(reinterpret_cast<const char *>(data), size);
	fuzz_input_file("scenarios/fuzz/scenario.nut", reinterpret_cast<const uint8_t *>(code.c_str()), code.size());
	auto scenario = std::make_unique<scenario_t>(&world);
	if (scenario->init(base.c_str(), "fuzz", &world) != nullptr) {
		return false;
	}
	// The world has taken it.
	(void)scenario.release();
	return true;
}

/// Runs the tool as the player's click or window runs it.
void use_tool(karte_t &world, uint16 id, const std::string &param, uint8 player_nr)
{
	player_t *player = world.get_player(player_nr);
	if (!player) {
		return;
	}
	std::unique_ptr<tool_t> tool(create_tool(id));
	tool->default_param = param.c_str();
	world.set_tool(tool.get(), player);
}

std::string schedule_text(const schedule_t *schedule)
{
	cbuffer_t text;
	schedule->sprintf_schedule(text);
	return text.get_str();
}

/// A convoy of the first company asks the script whether it may change its schedule, and its line too.
void change_schedules(karte_t &world)
{
	for (const convoihandle_t &cnv : world.convoys()) {
		if (cnv->get_owner() == world.get_player(0) && cnv->get_schedule()) {
			const std::string convoy = "g," + std::to_string(cnv.get_id()) + "," + schedule_text(cnv->get_schedule());
			use_tool(world, tool_change_convoi_t::ID, convoy, 0);
			break;
		}
	}
	if (player_t *first = world.get_player(0)) {
		const vector_tpl<linehandle_t> &lines = first->get_line_management().get_line_list();
		if (!lines.empty() && lines[0]->get_schedule()) {
			const linehandle_t line = lines[0];
			use_tool(world, tool_change_line_t::ID,
			    "g," + std::to_string(line.get_id()) + "," + schedule_text(line->get_schedule()), 0);
		}
	}
}

/// The schedule of the first company's first convoy on the way type, as a text; empty when there is none.
std::string first_schedule(karte_t &world, waytype_t wt)
{
	for (const convoihandle_t &cnv : world.convoys()) {
		if (cnv->get_owner() == world.get_player(0) && cnv->get_schedule() &&
		    cnv->get_schedule()->get_waytype() == wt) {
			return schedule_text(cnv->get_schedule());
		}
	}
	return "";
}

/// A bus bought in the first company's road depot, given the bus line's schedule, then started: the script is
/// asked whether it may leave.
void start_from_depot(karte_t &world)
{
	for (depot_t *depot : depot_t::get_depot_list()) {
		if (depot->get_waytype() != road_wt || depot->get_owner() != world.get_player(0)) {
			continue;
		}
		const koord3d pos = depot->get_pos();
		const std::string schedule = first_schedule(world, road_wt);
		use_tool(world, tool_change_depot_t::ID, std::string("a,") + pos.get_str() + ",0,city_bus", 0);
		// Each call may have let the script remove the company, and with it the depot.
		const auto bought = [&] {
			const grund_t *gr = world.lookup(pos);
			const depot_t *again = gr ? gr->get_depot() : nullptr;
			return again && !again->get_convoy_list().empty() ? again->get_convoy_list().back() : convoihandle_t();
		};
		if (const convoihandle_t cnv = bought(); cnv.is_bound() && !schedule.empty()) {
			use_tool(world, tool_change_convoi_t::ID, "g," + std::to_string(cnv.get_id()) + "," + schedule, 0);
		}
		if (const convoihandle_t cnv = bought(); cnv.is_bound()) {
			const std::string start = std::string("b,") + pos.get_str() + "," + std::to_string(cnv.get_id());
			use_tool(world, tool_change_depot_t::ID, start, 0);
		}
		return;
	}
}

/// The first company and a computer company click with the remover on the tile of the first convoy.
void click(karte_t &world)
{
	for (const uint8 player_nr : {0, 3}) {
		player_t *player = world.get_player(player_nr);
		if (!player || world.convoys().empty()) {
			continue;
		}
		const koord3d pos = world.convoys()[0]->get_pos();
		tool_remover_t remover;
		bool suspended = false;
		world.call_work(&remover, player, pos, suspended);
	}
}

} // namespace

void fuzz_scenario_script(const uint8_t *data, size_t size)
{
	karte_t &world = fuzz_pakset_world();
	const std::filesystem::path old_folder = std::filesystem::current_path();
	std::filesystem::current_path(fuzz_folder());
	if (start_scenario_of(world, data, size)) {
		tool_t::update_toolbars();
		world.get_scenario()->open_info_win();
		click(world);
		change_schedules(world);
		start_from_depot(world);
		for (int i = 0; i < 4; i++) {
			world.sync_step(100, true, false);
			world.step();
		}
		world.step_month();
		world.step_month(sint16(12 - world.get_last_month()));
		world.save((fuzz_folder() + "scenario.sve").c_str(), false, SAVEGAME_VERSION, true);
		// Every change the script asked for was made when the game's call returned.
		if (script_changes_t::count_waiting() != 0) {
			std::abort();
		}
	}
	destroy_all_win(true);
	std::filesystem::current_path(old_folder);
}
