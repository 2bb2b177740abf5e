// Harness of computer players' scripts that change the world while the game asks them: the input is the "ai.nut"
// of a scripted company on the world of the default pak set, which has a bus line of its own besides the other
// companies' convoys, lines, stops and depots. The game makes every call into it that a game makes: the script is
// chosen (its start), the world steps, a month and a year go by, the game is saved and loaded again (its save and
// its resume), and the player list switches the company off and on (a reload of the script with its data). Whatever
// the script removes or destroys in a call, nothing may be used freed, and nothing may still wait once the calls
// have returned.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "fuzz/fuzz_harness.h"
#include "fuzz/fuzz_pakset.h"
#include "gui/ai_selector.h"
#include "gui/player_frame_t.h"
#include "gui/velwin.h"
#include "player/ai_scripted.h"
#include "script/script_changes.h"
#include "velversion.h"
#include "velworld.h"

namespace {

/// The slot of the scripted company: above the computer companies of the world.
constexpr uint8 SLOT = 5;

/// Every change the script asked for was made when the game's call returned.
void expect_nothing_waits()
{
	if (script_changes_t::count_waiting() != 0) {
		std::abort();
	}
}

/// A scripted company in the slot as the player list makes it, with its bus line, whose script the chooser then
/// starts from the user's add-ons, where a loaded game looks first. False when the script did not load.
bool start_company(karte_t &world, const uint8_t *data, size_t size)
{
	std::filesystem::create_directories(fuzz_folder() + "addons/ai/fuzz");
	fuzz_input_file("addons/ai/fuzz/ai.nut", data, size);
	world.call_change_player_tool(1, SLOT, 4, false);
	player_t *company = world.get_player(SLOT);
	if (!company) {
		std::abort();
	}
	fuzz_add_bus_line(world, company);
	ai_selector_t chooser(SLOT);
	return chooser.item_action("addons/ai/fuzz");
}

void run_world(karte_t &world)
{
	for (int i = 0; i < 4; i++) {
		world.sync_step(100, true, false);
		world.step();
	}
}

/// The player list switches the company off and on again, which reloads its script with the saved data.
void switch_off_and_on(karte_t &world)
{
	auto *list = new ki_kontroll_t();
	create_win(list, w_info, magic_ki_kontroll_t);
	for (int i = 0; i < 2 && world.get_player(SLOT); i++) {
		list->action_triggered(&list->get_active_toggle(SLOT), value_t());
	}
	destroy_all_win(true);
}

} // namespace

void fuzz_ai_script(const uint8_t *data, size_t size)
{
	karte_t &world = fuzz_pakset_world();
	const std::filesystem::path old_folder = std::filesystem::current_path();
	std::filesystem::current_path(fuzz_folder());
	if (start_company(world, data, size)) {
		expect_nothing_waits();
		run_world(world);
		world.step_month();
		world.step_month(sint16(12 - world.get_last_month()));
		expect_nothing_waits();
		const std::string saved = fuzz_folder() + "ai_script.sve";
		if (world.save(saved.c_str(), false, SAVEGAME_VERSION, true) && world.load(saved.c_str())) {
			expect_nothing_waits();
			run_world(world);
		}
		switch_off_and_on(world);
		run_world(world);
		expect_nothing_waits();
	}
	destroy_all_win(true);
	std::filesystem::current_path(old_folder);
}
