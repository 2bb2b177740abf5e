// The forest tool dragged over the map as a player does: the trees it plants and what they cost.
#include <gmock/gmock.h>

#include <algorithm>
#include <memory>

#include "boden/grund.h"
#include "obj/scenery_fixture.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "utils/velrandom.h"
#include "veltool_command.h"

using namespace testing;

namespace {

// Drags the forest tool over a map that is half desert and half temperate, and compares tree
// counts and the company's balance before and after. The tool must be selected first, then each
// drag is two clicks: one corner, then the opposite one. All drags share one world, so the checks
// work on differences.
class ForestTool : public scenery_world_t {
protected:
	ForestTool()
	{
		make_world(24, 24);
		// The west half is desert, where no kind of the fixture grows.
		for (sint16 y = 0; y < 24; y++) {
			for (sint16 x = 0; x < 24; x++) {
				world->set_climate(koord(x, y), x < 12 ? desert_climate : temperate_climate, false);
			}
		}
		tree_kind("oak", 4, 1 << temperate_climate, 3, 1000);
		tree_kind("birch", 2, 1 << temperate_climate, 5, 2000);
		// Comes after both kinds are made; the tool can only be selected when there are tree
		// kinds.
		baum_t::successfully_loaded();
		setvelrand(42, 0);
		player = world->get_player(0);
		tool.reset(create_tool(tool_t::GENERAL_TOOL | 30));
	}

	// No tile of the map lies in a rectangle at (-1, -1), so nothing is left out.
	uint32 trees() const { return trees_outside(koord(-1, -1), koord(-1, -1)); }
	/// The trees outside the rectangle of the corners a and b.
	uint32 trees_outside(koord a, koord b) const
	{
		uint32 n = 0;
		for (sint16 y = 0; y < 24; y++) {
			for (sint16 x = 0; x < 24; x++) {
				// The corners may come in either order, as a drag up and to the left gives them.
				if (x >= std::min(a.x, b.x) && x <= std::max(a.x, b.x) && y >= std::min(a.y, b.y) &&
				    y <= std::max(a.y, b.y)) {
					continue;
				}
				const grund_t *gr = world->lookup_surface(koord(x, y));
				// A tile can hold several trees, so objects are counted, not tiles.
				for (uint8 i = 0; i < gr->obj_count(); i++) {
					n += gr->obj_bei(i)->get_typ() == obj_t::baum;
				}
			}
		}
		return n;
	}
	sint64 money() const { return player->get_finance()->get_account_balance(); }
	const char *click(koord k)
	{
		bool suspended = false;
		const char *result = world->call_work(tool.get(), player, world->lookup_surface(k)->get_pos(), suspended);
		EXPECT_FALSE(suspended);
		return result;
	}

	player_t *player = nullptr;
	std::unique_ptr<tool_t> tool;
};

TEST_F(ForestTool, ADragPlantsAForestAndPaysForEachTree)
{
	world->set_tool(tool.get(), player);
	ASSERT_EQ(world->get_tool(player->get_player_nr()), tool.get()) << "selected: there are tree kinds";
	const sint64 each = world->get_settings().cost_remove_tree;
	// Negative, so the balance falls when the cost is added: 3 trees at -10 change it by -30.
	ASSERT_LT(each, 0);
	const struct {
		const char *name;
		koord from, to;
		bool plants;
	} cases[] = {
	    {"temperate, dragged down and right", koord(14, 4), koord(21, 11), true},
	    {"temperate, dragged up and left", koord(20, 22), koord(14, 15), true},
	    {"desert", koord(2, 2), koord(9, 9), false},
	};
	for (const auto &[name, from, to, plants] : cases) {
		SCOPED_TRACE(name);
		const uint32 trees_before = trees();
		const uint32 outside_before = trees_outside(from, to);
		const sint64 before = money();
		const char *first = click(from);
		// Either kind of silent answer will do for the first corner.
		EXPECT_TRUE(!first || !*first) << first;
		EXPECT_EQ(trees(), trees_before) << "the first click only marks a corner";
		EXPECT_EQ(click(to), nullptr);
		const uint32 planted = trees() - trees_before;
		// Chance decides how many trees grow, so only some or none is checked.
		EXPECT_EQ(planted > 0, plants) << planted;
		// With nothing planted, as in the desert, the balance must not move.
		EXPECT_EQ(money(), before + sint64(planted) * each);
		// Compared with the count before this drag, since the earlier forest still stands.
		EXPECT_EQ(trees_outside(from, to), outside_before) << "only inside the dragged rectangle";
	}
}

} // namespace
