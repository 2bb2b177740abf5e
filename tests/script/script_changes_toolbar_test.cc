// A scenario's rule for tools that removes the active company while the game updates or opens the toolbars of the
// program folder's menu: the toolbars are done with the company before it goes.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "dataobj/scenario_fixture.h"
#include "gui/game_scene.h"
#include "support/pak_support.h"
#include "velversion.h"

ISOLATED_TEST(ScriptChangesToolbars, ARuleThatRemovesTheActiveCompanyWhileTheToolbarsAskTakesItOnceTheyAreDone)
{
	// The scene reads the program folder's files before the scenario's folder takes its place.
	game_scene_t scene("en");
	scenario_folder_t programs;
	karte_t *world = scene.world.get();
	ASSERT_GT(tool_t::toolbar_tool.get_count(), 1u) << "the menu has toolbars";
	// Every question about a tool of the company named "Doomed" removes it; the company that takes the slot is
	// named otherwise, so the removal is asked for once.
	ASSERT_EQ(programs.start(world, "toolbars",
	              "asked <- 0\n"
	              "function asked_count() { local n = ::asked; ::asked = 0; return n }\n"
	              "function is_tool_allowed(pl, tool, wt) {\n"
	              "  if (pl == 0 && player_x(0).get_name() == \"Doomed\") { ::asked++; world.remove_player(player_x(0)) }\n"
	              "  return true\n"
	              "}\n"),
	    nullptr);

	const std::string path = programs.folder.path("toolbars.sve");
	const struct {
		const char *when;
		std::function<void()> reach;
	} cases[] = {
		{"a month begins", [&] { world->step_month(); }},
		{"the game loads",
		    [&] {
			    ASSERT_TRUE(world->save(path.c_str(), false, SAVEGAME_VERSION, true));
			    ASSERT_TRUE(world->load(path.c_str()));
		    }},
		// As the game opens its main toolbar once a game has loaded.
		{"the main toolbar opens", [&] { tool_t::toolbar_tool[0]->init(world->get_active_player()); }},
	};
	for (const auto &[when, reach] : cases) {
		SCOPED_TRACE(when);
		world->get_player(0)->set_name("Doomed");
		reach();
		EXPECT_GT(call_scenario<sint32>(world, "asked_count"), 0) << "the toolbars asked about their tools";
		ASSERT_NE(world->get_player(0), nullptr);
		EXPECT_STRNE(world->get_player(0)->get_name(), "Doomed") << "the company went once the toolbars were done";
	}
}
