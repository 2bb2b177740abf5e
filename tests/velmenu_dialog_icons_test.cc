// The list and editor buttons that a toolbar leaves out while what they open is of no use: convoy and depot lists
// for the public service, the tree editor without trees, the scenario window without a scenario.
#include <gmock/gmock.h>

#include <memory>
#include <string>
#include <vector>

#include "dataobj/scenario_fixture.h"
#include "descriptor/obj_desc.h"
#include "descriptor/tree_desc.h"
#include "gui/components/control_fixture.h"
#include "gui/tool_selector.h"
#include "obj/baum.h"
#include "player/velplayer.h"
#include "support/flat_world.h"
#include "velmenu.h"
#include "veltool.h"
#include "velworld.h"

using namespace testing;

namespace {

class DialogButtons : public control_test_t {
protected:
	DialogButtons() : control_test_t({1024, 768})
	{
		env_t::iconsize = scr_size(32, 32);
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 8;
		world = std::make_unique<karte_t>();
		world->init(&sets, flat_grid(sets).data());
		tool_t::init_menu();
		for (const int n : {15, 23, 31, 32}) {
			tool_t *tool = tool_t::dialog_tool[uint32(n)];
			tool->icon = solid_image({32, 32}, BUTTON[0]);
			bar.append(tool);
		}
	}
	~DialogButtons() override
	{
		delete bar.get_tool_selector();
		world.reset();
		tool_t::exit_menu();
		baum_t::reset();
	}

	/// The dialog numbers of the buttons that the toolbar shows for the active player.
	std::vector<int> shown()
	{
		bar.update(world->get_active_player());
		std::vector<int> numbers;
		auto *selector = static_cast<tool_selector_t *>(bar.get_tool_selector());
		for (uint32 i = 0; i < selector->get_tool_count(); i++) {
			numbers.push_back(selector->get_tool(i)->get_id() & 0xFFF);
		}
		return numbers;
	}

	void load_a_tree_kind()
	{
		tree.children.push_back(&name);
		tree.children.push_back(&maker);
		name.text = "oak";
		baum_t::register_desc(&tree);
	}

	std::unique_ptr<karte_t> world;
	toolbar_t bar{0x8007, "LISTTOOLS", ""};
	tree_desc_t tree;
	text_desc_t name, maker;
};

TEST_F(DialogButtons, ListsEditorsAndTheScenarioWindowShowOnlyWhereTheyServe)
{
	baum_t::successfully_loaded();
	EXPECT_THAT(shown(), ElementsAre(15, 32)) << "no trees, no scenario";
	world->switch_active_player(1, true);
	ASSERT_TRUE(world->get_active_player()->is_public_service());
	EXPECT_THAT(shown(), IsEmpty()) << "the public service has no convoys or depots to list";
	world->switch_active_player(0, true);

	load_a_tree_kind();
	baum_t::successfully_loaded();
	scenario_folder_t programs;
	ASSERT_EQ(programs.start(world.get(), "any", "function start() {}\n"), nullptr);
	ASSERT_TRUE(world->get_scenario()->is_scripted());
	EXPECT_THAT(shown(), ElementsAre(15, 23, 31, 32));
}

} // namespace
