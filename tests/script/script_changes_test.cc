// Scripts that remove companies or destroy convoys, lines, stations and depots while the game asks them: the game
// goes on with nothing freed under it, and the change has happened once the game's call has returned.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bauer/hausbauer.h"
#include "dataobj/scenario_fixture.h"
#include "gui/ai_option_t.h"
#include "gui/gui_theme.h"
#include "gui/line_management_gui.h"
#include "gui/velwin.h"
#include "obj/gebaeude.h"
#include "player/ai_scripted.h"
#include "player/velplayer.h"
#include "support/road_depots.h"
#include "utils/cbuffer_t.h"
#include "vehicle/convoy_support.h"
#include "world/step_identity.h"
#include "velconvoi_tool.h"
#include "veldepot.h"
#include "velhalt.h"
#include "vellinemgmt.h"
#include "veltool.h"
#include "veltool_command.h"
#include "velmesg.h"
#include "velevent.h"
#include "velversion.h"

namespace {

/// What a script destroys, each from a function named by the test: `act(pl)` is called with the company the game
/// asked about, or -1.
struct change_t {
	const char *what;
	/// The script's body of act(pl); OWNER, CONVOY, LINE, STOP, DEPOT and their tiles are replaced by the test.
	const char *code;
	/// Whether what the change takes is still there, asked by the script right after it; null when not asked.
	const char *present;
};

const change_t changes[] = {
	{"the company asked about", "world.remove_player(player_x(pl < 0 ? OWNER : pl))", nullptr},
	{"the active company", "world.remove_player(player_x(0))", nullptr},
	{"another company", "world.remove_player(player_x(3))", nullptr},
	{"the convoy", "convoy_x(CONVOY).destroy(player_x(OWNER))", nullptr},
	{"its line", "line_x(LINE).destroy(player_x(OWNER))", nullptr},
	{"its station", "::answer = command_x(tool_remover).work(player_x(OWNER), STOP)", "STOP_TILE.get_halt() != null"},
	{"its depot", "::answer = command_x(tool_remover).work(player_x(OWNER), DEPOT)",
	    "DEPOT_TILE.find_object(mo_depot_road) != null"},
};

std::string replaced(std::string text, const std::string &name, const std::string &value)
{
	for (size_t at = text.find(name); at != std::string::npos; at = text.find(name, at + value.size())) {
		text.replace(at, name.size(), value);
	}
	return text;
}

/// A road from (2, 5) to (12, 5) with stops at x 3 and 10, an empty depot at the west end and at the east end a
/// depot with a bus whose schedule runs between the stops, and a line without convoys; all of one company. Slot 3
/// holds another human company, the active company has a name of its own.
class ScriptChanges : public convoy_world_test_t {
protected:
	ScriptChanges()
	{
		programs.folder.write("script/ai_base.nut", read_file(VELU_SOURCE_DIR "/data/script/ai_base.nut"));
		programs.folder.write("ai/quiet/ai.nut", "");
		tool_t::init_menu();
	}
	~ScriptChanges() override
	{
		destroy_all_win(true);
		win_set_world(nullptr);
		world.reset();
		tool_t::exit_menu();
		hausbauer_t::reset();
	}

	/// A fresh world with the service of the company in the slot, in slots above 3 a company of the script.
	void build(uint8 slot, const char *ai_name = "quiet")
	{
		destroy_all_win(true);
		make_world(16, 16);
		win_set_world(world.get());
		ASSERT_EQ(world->init_new_player(3, other_kind), nullptr);
		world->get_player(0)->set_name("Doomed");
		owner_nr = slot;
		if (slot > 3) {
			ai = new_ai(slot, ai_name);
			ASSERT_NE(ai, nullptr);
		}
		player = world->get_player(slot);
		road_row(2, 12, 5);
		stop(3, 5, "A");
		stop(10, 5, "B");
		west = depots.place(surface(2, 5), player);
		east = depots.place(surface(12, 5), player);
		depot_command(east, 'a', {}, "Bus");
		ASSERT_EQ(east->get_convoy_list().get_count(), 1u);
		cnv = east->get_convoy_list().back();
		send(tool_change_convoi_t::ID, "g," + std::to_string(cnv.get_id()) + "," + schedule_text());
		ASSERT_NE(cnv->get_schedule(), nullptr);
		send(tool_change_line_t::ID, "c,0,1,0," + schedule_text());
		ASSERT_EQ(player->get_line_management().get_line_list().get_count(), 1u);
		line = player->get_line_management().get_line_list()[0];
		keep_through_loading();
		destroy_all_win(true);
	}

	/// The kinds of the stops and depots made by hand get names that the registry knows, so that they come back
	/// with a loaded game.
	void keep_through_loading()
	{
		const auto *stop_building = static_cast<const gebaeude_t *>(surface(3, 5)->suche_obj(obj_t::gebaeude));
		ASSERT_NE(stop_building, nullptr);
		const std::pair<const building_tile_desc_t *, const char *> kinds[] = {
		    {stop_building->get_tile(), "stop"}, {west->get_tile(), "west depot"}, {east->get_tile(), "east depot"}};
		for (const auto &[tile, name] : kinds) {
			auto *kind = const_cast<building_desc_t *>(tile->building);
			auto &label = names.emplace_back(std::make_unique<text_desc_t>());
			label->text = name;
			kind->children[0] = label.get();
			ASSERT_TRUE(hausbauer_t::register_desc(kind));
		}
	}

	ai_scripted_t *new_ai(uint8 slot, const char *name)
	{
		world->call_change_player_tool(1, slot, 4, false);
		auto *made = dynamic_cast<ai_scripted_t *>(world->get_player(slot));
		if (made) {
			EXPECT_EQ(made->init(programs.folder.path("ai/").c_str(), name), nullptr);
		}
		return made;
	}

	/// The script's function `callback` with the parameters, acting once through act().
	std::string script(const std::string &callback, const std::string &params, const std::string &pl,
	    const change_t &change, const std::string &result) const
	{
		const koord3d stop = surface(3, 5)->get_pos(), depot = west->get_pos();
		const auto coord = [](koord3d k) {
			return "coord3d(" + std::to_string(k.x) + ", " + std::to_string(k.y) + ", " + std::to_string(k.z) + ")";
		};
		const auto tile = [](koord3d k) {
			return "tile_x(" + std::to_string(k.x) + ", " + std::to_string(k.y) + ", " + std::to_string(k.z) + ")";
		};
		std::string body = change.code;
		if (change.present) {
			body += std::string("; ::during = ") + change.present;
		}
		body = replaced(body, "STOP_TILE", tile(stop));
		body = replaced(body, "DEPOT_TILE", tile(depot));
		body = replaced(body, "OWNER", std::to_string(owner_nr));
		body = replaced(body, "CONVOY", std::to_string(cnv.get_id()));
		body = replaced(body, "LINE", std::to_string(line.get_id()));
		body = replaced(body, "STOP", coord(stop));
		body = replaced(body, "DEPOT", coord(depot));
		return "acted <- false\nduring <- null\nanswer <- \"not asked\"\n"
		       "function seen_during() { return ::during }\nfunction answered_done() { return ::answer == null }\n"
		       "function act(pl) { if (!::acted && pl < 15) { ::acted = true; " +
		    body + " } }\nfunction " + callback + "(" + params + ") { act(" + pl + "); " + result + " }\n";
	}

	void send(uint16 id, const std::string &param)
	{
		std::unique_ptr<tool_t> tool(create_tool(id));
		ASSERT_NE(tool, nullptr);
		tool->default_param = param.c_str();
		world->set_tool(tool.get(), player);
	}
	void depot_command(const depot_t *depot, char letter, convoihandle_t convoy, const std::string &extra = "")
	{
		std::string text =
		    std::string(1, letter) + "," + depot->get_pos().get_str() + "," + std::to_string(convoy.get_id());
		send(tool_change_depot_t::ID, extra.empty() ? text : text + "," + extra);
	}
	std::string schedule_text()
	{
		truck_schedule_t s;
		s.append(surface(3, 5));
		s.append(surface(10, 5));
		cbuffer_t text;
		s.sprintf_schedule(text);
		return text.get_str();
	}

	/// The company clicks with the remover on an empty tile.
	void click()
	{
		std::unique_ptr<tool_t> remover(create_tool(tool_t::GENERAL_TOOL | 1));
		bool suspended = false;
		world->call_work(remover.get(), player, surface(7, 9)->get_pos(), suspended);
	}

	/// The player ticks a box in the options window of the computer company in slot 3, which sends a company
	/// command; the window system routes the clicks.
	void click_company_options()
	{
		gui_theme_t::init_gui_defaults();
		auto *options = new ai_option_t(world->get_player(3));
		create_win(options, w_info, magic_ai_options_t + 3);
		ASSERT_EQ(win_get_top(), options);
		const button_t &box = options->get_toggle(ai_option_t::ROAD);
		const scr_coord at =
		    win_get_pos(options) + scr_coord(0, gui_theme_t::gui_titlebar_height) + box.get_pos() + scr_coord(2, 2);
		for (const event_class_t c : {EVC_PRESS, EVC_RELEASE}) {
			event_t ev;
			ev.event_class = c;
			ev.event_code = BUTTON_LEFT;
			ev.click_x = ev.mouse_x = at.x;
			ev.click_y = ev.mouse_y = at.y;
			ev.buttons = c == EVC_PRESS ? BUTTON_LEFT : 0;
			EXPECT_TRUE(check_pos_win(&ev));
		}
	}

	/// A saved game of the world, loaded again.
	void save_and_load()
	{
		const std::string path = programs.folder.path("game.sve");
		ASSERT_TRUE(world->save(path.c_str(), false, SAVEGAME_VERSION, true));
		ASSERT_TRUE(world->load(path.c_str()));
	}

	/// Whether the change is done, read anew from the world.
	void expect_done(const change_t &change, sint32 asked, bool allowed)
	{
		const std::string what = change.what;
		const uint8 asked_nr = uint8(asked < 0 ? owner_nr : asked);
		if (what == "the company asked about") {
			EXPECT_EQ(allowed && asked_nr != 0, world->get_player(asked_nr) == nullptr);
			if (asked_nr == 0) {
				EXPECT_STRNE(world->get_player(0)->get_name(), "Doomed") << "a new company in slot 0";
			}
		}
		else if (what == "the active company") {
			EXPECT_EQ(allowed, std::string(world->get_player(0)->get_name()) != "Doomed");
		}
		else if (what == "another company") {
			EXPECT_EQ(allowed, world->get_player(3) == nullptr);
		}
		else if (what == "the convoy") {
			// A convoy on its way goes at its next step, as when its owner destroys it.
			EXPECT_TRUE(world->convoys().empty() || world->convoys()[0]->get_state() == convoi_t::SELF_DESTRUCT);
		}
		else if (what == "its line") {
			const player_t *owner = world->get_player(owner_nr);
			ASSERT_NE(owner, nullptr);
			EXPECT_EQ(owner->get_line_management().get_line_list().get_count(), 0u);
		}
		else if (what == "its station") {
			EXPECT_FALSE(haltestelle_t::get_halt(surface(3, 5)->get_pos(), nullptr).is_bound());
		}
		else if (what == "its depot") {
			EXPECT_EQ(surface(2, 5)->get_depot(), nullptr);
		}
	}

	/// A removal asked for while the game asked the script waited: the script still saw what it removed, and the
	/// answer was that of a removal done.
	static void expect_waited(const change_t &change, script_vm_t *script)
	{
		if (!change.present) {
			return;
		}
		ASSERT_NE(script, nullptr);
		bool during = false, done = false;
		EXPECT_EQ(script->call_function(script_vm_t::FORCE, "seen_during", during), nullptr);
		EXPECT_TRUE(during) << "removed while the script still ran";
		EXPECT_EQ(script->call_function(script_vm_t::FORCE, "answered_done", done), nullptr);
		EXPECT_TRUE(done) << "the script was not told the removal was done";
	}

	/// The slot of the computer company of the tables.
	static constexpr uint8 SCRIPTED_SLOT = 4;

	scenario_folder_t programs;
	road_depots_t depots;
	std::vector<std::unique_ptr<text_desc_t>> names;
	/// The kind of company that build() puts into slot 3.
	uint8 other_kind = 1;
	uint8 owner_nr = 0;
	ai_scripted_t *ai = nullptr;
	depot_t *west = nullptr, *east = nullptr;
	convoihandle_t cnv;
	linehandle_t line;
};

// The rows of resume_game remove what a loaded game holds: without it they would pass on an empty world.
TEST_F(ScriptChanges, TheWorldOfTheTablesComesBackWholeFromItsSavedGame)
{
	build(SCRIPTED_SLOT);
	save_and_load();
	EXPECT_TRUE(haltestelle_t::get_halt(surface(3, 5)->get_pos(), nullptr).is_bound());
	EXPECT_NE(surface(2, 5)->get_depot(), nullptr);
	ASSERT_NE(surface(12, 5)->get_depot(), nullptr);
	EXPECT_EQ(surface(12, 5)->get_depot()->get_convoy_list().get_count(), 1u);
	ASSERT_NE(world->get_player(SCRIPTED_SLOT), nullptr);
	EXPECT_EQ(world->get_player(SCRIPTED_SLOT)->get_line_management().get_line_list().get_count(), 1u);
	EXPECT_NE(dynamic_cast<const ai_scripted_t *>(world->get_player(SCRIPTED_SLOT))->get_script(), nullptr);
}

TEST_F(ScriptChanges, AScenarioThatDestroysWhatTheGameAsksAboutChangesItWhenTheCallHasReturned)
{
	struct callback_t {
		const char *function, *params, *pl, *result;
		/// What the game does that reaches the function; the company asked about, or -1.
		std::function<sint32()> reach;
		/// The kind of the other company: a computer player (2) has an options window.
		uint8 other = 1;
	};
	const callback_t callbacks[] = {
		{"is_tool_allowed", "pl, tool, wt", "pl", "return true", [this] { return click(), sint32(0); }},
		{"is_work_allowed_here", "pl, tool, pos", "pl", "return null", [this] { return click(), sint32(0); }},
		{"is_tool_allowed", "pl, tool, wt", "pl", "return true",
		    [this] { return click_company_options(), sint32(0); }, 2},
		{"is_schedule_allowed", "pl, schedule", "pl", "return null",
		    [this] {
			    send(tool_change_convoi_t::ID, "g," + std::to_string(cnv.get_id()) + "," + schedule_text());
			    return sint32(0);
		    }},
		{"is_schedule_allowed", "pl, schedule", "pl", "return null",
		    [this] {
			    send(tool_change_line_t::ID, "g," + std::to_string(line.get_id()) + "," + schedule_text());
			    return sint32(0);
		    }},
		{"is_convoy_allowed", "pl, convoy, depot", "pl", "return null",
		    [this] {
			    depot_command(east, 'b', cnv);
			    return sint32(0);
		    }},
		{"is_scenario_completed", "pl", "pl", "return 0",
		    [this] {
			    world->step();
			    return sint32(0);
		    }},
		{"get_info_text", "pl", "pl", "return \"info\"",
		    [this] {
			    world->get_scenario()->open_info_win();
			    return sint32(0);
		    }},
		{"new_month", "", "-1", "", [this] { return world->step_month(), sint32(-1); }},
		{"new_year", "", "-1", "",
		    [this] { return world->step_month(sint16(12 - world->get_last_month())), sint32(-1); }},
		{"save", "", "-1", "return \"\"",
		    [this] {
			    const std::string path = programs.folder.path("game.sve");
			    EXPECT_TRUE(world->save(path.c_str(), false, SAVEGAME_VERSION, true));
			    return sint32(-1);
		    }},
		{"resume_game", "", "-1", "", [this] { return save_and_load(), sint32(-1); }},
	};
	for (const auto &[function, params, pl, result, reach, other] : callbacks) {
		for (const change_t &change : changes) {
			SCOPED_TRACE(std::string(function) + ", " + change.what);
			other_kind = other;
			build(0);
			ASSERT_EQ(programs.start(world.get(), "changes", script(function, params, pl, change, result)), nullptr);
			const sint32 asked = reach();
			expect_done(change, asked, true);
			expect_waited(change, world->get_scenario()->get_script());
		}
	}
	// The scenario's start, which has no company to be asked about.
	for (const change_t &change : changes) {
		SCOPED_TRACE(std::string("start, ") + change.what);
		build(0);
		ASSERT_EQ(programs.start(world.get(), "changes", script("start", "", "-1", change, "")), nullptr);
		expect_done(change, -1, true);
		expect_waited(change, world->get_scenario()->get_script());
	}
}

TEST_F(ScriptChanges, AComputerPlayerThatDestroysWhileTheGameAsksItChangesItWhenTheCallHasReturned)
{
	constexpr uint8 SLOT = SCRIPTED_SLOT;
	struct callback_t {
		const char *function, *params;
		std::function<void()> reach;
	};
	const callback_t callbacks[] = {
		{"start", "nr", [this] { ai = new_ai(SLOT + 1, "changes"); }},
		{"step", "", [this] { world->step(); }},
		{"new_month", "", [this] { world->step_month(); }},
		{"new_year", "", [this] { world->step_month(sint16(12 - world->get_last_month())); }},
		{"save", "",
		    [this] {
			    const std::string path = programs.folder.path("game.sve");
			    EXPECT_TRUE(world->save(path.c_str(), false, SAVEGAME_VERSION, true));
		    }},
		{"resume_game", "nr", [this] { save_and_load(); }},
	};
	for (const auto &[function, params, reach] : callbacks) {
		for (const change_t &change : changes) {
			SCOPED_TRACE(std::string(function) + ", " + change.what);
			// A company that starts has no service of its own: a second company of the script starts.
			const bool starts = std::string(function) == "start";
			const auto write = [&] {
				owner_nr = starts ? SLOT + 1 : SLOT;
				programs.folder.write("ai/changes/ai.nut",
				    script(function, params, "-1", change, std::string(function) == "save" ? "return \"\"" : ""));
				owner_nr = SLOT;
			};
			programs.folder.write("ai/changes/ai.nut", "");
			build(SLOT, starts ? "quiet" : "changes");
			// The script names the objects just built; a loaded game reads the file again.
			write();
			if (!starts && std::string(function) != "resume_game") {
				ASSERT_EQ(ai->reload_script(), nullptr);
			}
			reach();
			// A computer player may remove no company but its own.
			const bool own = std::string(change.what) == "the company asked about";
			if (starts && own) {
				EXPECT_EQ(world->get_player(SLOT + 1), nullptr);
			}
			else if (!starts) {
				expect_done(change, -1, own);
				const auto *scripted = dynamic_cast<const ai_scripted_t *>(world->get_player(SLOT));
				expect_waited(change, scripted ? scripted->get_script() : nullptr);
			}
		}
	}
}

TEST_F(ScriptChanges, AFailedLoadOverTheGameBringsBackTheGameAsItWasWhateverAComputerPlayerAskedInItsSave)
{
	for (const change_t &change : changes) {
		SCOPED_TRACE(change.what);
		programs.folder.write("ai/changes/ai.nut", "");
		build(SCRIPTED_SLOT, "changes");
		const std::string whole = programs.folder.path("whole.sve"), damaged = programs.folder.path("damaged.sve");
		ASSERT_TRUE(world->save(whole.c_str(), false, SAVEGAME_VERSION, true));
		const std::string bytes = read_file(whole);
		write_file(damaged, bytes.substr(0, bytes.size() / 2));
		const std::string before = step_identity::save_xml(*world, programs.folder.path("before.xml"));
		// The running game is kept before the load: the script's save() asks for the change while it is written.
		programs.folder.write("ai/changes/ai.nut", script("save", "", "-1", change, "return \"persistent = {}\""));
		ASSERT_EQ(ai->reload_script(), nullptr);
		const sint64 cash = world->get_player(SCRIPTED_SLOT)->get_finance()->get_account_balance();
		EXPECT_FALSE(world->load(damaged.c_str()));
		ASSERT_NE(world->get_player(SCRIPTED_SLOT), nullptr);
		// Nothing of the change reached the kept game: a convoy that comes back was not also paid for.
		EXPECT_EQ(world->get_player(SCRIPTED_SLOT)->get_finance()->get_account_balance(), cash);
		EXPECT_STREQ(world->get_player(0)->get_name(), "Doomed");
		EXPECT_NE(world->get_player(3), nullptr);
		EXPECT_EQ(world->convoys().get_count(), 1u);
		EXPECT_EQ(world->get_player(SCRIPTED_SLOT)->get_line_management().get_line_list().get_count(), 1u);
		EXPECT_TRUE(haltestelle_t::get_halt(surface(3, 5)->get_pos(), nullptr).is_bound());
		EXPECT_NE(surface(2, 5)->get_depot(), nullptr);
		// The game that came back is the one that was kept, record for record, but for the news of the refused
		// file (this save's change waits until it is written).
		world->get_message()->clear();
		const std::string after = step_identity::save_xml(*world, programs.folder.path("after.xml"));
		EXPECT_EQ(step_identity::first_record_difference(before, after), "");
	}
}

TEST_F(ScriptChanges, ALineWindowWhoseClosingLetsAScriptTakeItsCompanyClosesCleanly)
{
	build(0);
	ASSERT_GT(tool_t::general_tool.get_count(), 13u);
	// The line window's editor selects the schedule tool; closing it selects the first tool again, which the scenario
	// answers by removing the company and with it the line.
	const uint16 back = tool_t::general_tool[0]->get_id();
	ASSERT_EQ(programs.start(world.get(), "changes",
	              "function is_tool_allowed(pl, tool, wt) { if (tool == " + std::to_string(back) +
	                  ") world.remove_player(player_x(0)); return true }\n"),
	    nullptr);
	const ptrdiff_t magic = reinterpret_cast<ptrdiff_t>(line.get_rep());
	create_win(new line_management_gui_t(line, player), w_info, magic);
	ASSERT_NE(win_get_magic(magic), nullptr);
	destroy_win(magic);
	EXPECT_EQ(win_get_magic(magic), nullptr);
	EXPECT_STRNE(world->get_player(0)->get_name(), "Doomed") << "the company went once the closing was done";
}

TEST_F(ScriptChanges, AWaitingRemovalWhoseDepotHasChangedMeanwhileIsLoggedAndTakesNothing)
{
	build(0);
	const koord3d depot = west->get_pos();
	const std::string xyz =
	    std::to_string(depot.x) + ", " + std::to_string(depot.y) + ", " + std::to_string(depot.z);
	// The depot may go when the script asks; the bus it buys at once keeps it.
	ASSERT_EQ(programs.start(world.get(), "changes",
	              "answer <- \"not asked\"\n"
	              "function answered_done() { return ::answer == null }\n"
	              "function is_work_allowed_here(pl, tool, pos) {\n"
	              "  if (::answer == \"not asked\") {\n"
	              "    ::answer = command_x(tool_remover).work(player_x(0), coord3d(" + xyz + "))\n"
	              "    depot_x(" + xyz + ").append_vehicle(player_x(0), {}, vehicle_desc_x(\"Bus\"))\n"
	              "  }\n"
	              "  return null\n"
	              "}\n"),
	    nullptr);
	log_capture_t log(log_t::LEVEL_WARNING);
	click();
	EXPECT_TRUE(call_scenario<bool>(world.get(), "answered_done"));
	const depot_t *kept = surface(2, 5)->get_depot();
	ASSERT_NE(kept, nullptr) << "a depot with a vehicle stays";
	EXPECT_EQ(kept->get_convoy_list().get_count(), 1u);
	EXPECT_NE(log.text().find(std::string("the removal asked for at ") + depot.get_str() + " was not done"),
	    std::string::npos)
	    << log.text();
}

} // namespace
