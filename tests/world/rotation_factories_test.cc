// Turning a generated world of the default pak set with every kind of factory, some of whose buildings have no
// turned layout: after one to four turns with the rotate tool, and again after the game is saved and loaded, every
// factory stands on its own buildings, no tree is lost and the trees of each tile stand in drawing order, and the
// climates with their transition corners are those that a fresh calculation gives, and the loaded game looks as the
// saved one did; four turns give back the world that was. Industry grown around a turn on the world of the fuzz
// harnesses keeps every factory on the map. The saved games and the pictures of the steel mill as it was saved and
// as it was loaded go under rotation_factories/ of the test build.
#include <gmock/gmock.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "boden/grund.h"
#include "descriptor/building_desc.h"
#include "descriptor/factory_desc.h"
#include "display/velgraph16.h"
#include "display/viewport.h"
#include "fuzz/fuzz_pakset.h"
#include "gui/velwin.h"
#include "obj/gebaeude.h"
#include "support/display_fixture.h"
#include "support/generated_world.h"
#include "support/pak_support.h"
#include "support/test_support.h"
#include "utils/velrandom.h"
#include "velfab.h"
#include "velplan.h"
#include "velversion.h"
#include "veltool.h"
#include "veltool_remover.h"

using namespace testing;

namespace {

const std::string FOLDER = VELU_PROGRAM_DIR "../rotation_factories/";

std::string at(koord k)
{
	return std::to_string(k.x) + "," + std::to_string(k.y);
}

/// Every tile's climate byte, row by row.
std::vector<uint8> climates(const karte_t &world)
{
	std::vector<uint8> bytes;
	for (sint16 y = 0; y < world.get_size().y; y++) {
		for (sint16 x = 0; x < world.get_size().x; x++) {
			bytes.push_back(world.access(koord(x, y))->get_climate_data());
		}
	}
	return bytes;
}

/// The climate and its transition corners, without the flag of bit 3 that a saved game does not keep.
uint8 shown(uint8 climate_data)
{
	return climate_data & ~8;
}

/// The squares whose transition corners are not those that the climates around give afresh; the world keeps its
/// own.
std::vector<std::string> stale_climates(karte_t &world)
{
	const std::vector<uint8> kept = climates(world);
	const koord size = world.get_size();
	world.recalc_transitions_loop(0, size.x, 0, size.y);
	const std::vector<uint8> fresh = climates(world);
	std::vector<std::string> stale;
	for (size_t i = 0; i < kept.size(); i++) {
		const koord k(sint16(i % size.x), sint16(i / size.x));
		if (shown(kept[i]) != shown(fresh[i])) {
			stale.push_back(at(k) + " has " + std::to_string(kept[i]) + " for " + std::to_string(fresh[i]));
		}
		world.access(k)->set_climate_data(kept[i]);
	}
	world.update_map();
	return stale;
}

/// Each factory whose buildings are not a whole rectangle of its building's size from its position, and each bare
/// foundation, as text.
std::vector<std::string> factories_off_their_buildings(const karte_t &world)
{
	std::map<const fabrik_t *, std::vector<koord>> tiles;
	std::vector<std::string> off;
	for (sint16 y = 0; y < world.get_size().y; y++) {
		for (sint16 x = 0; x < world.get_size().x; x++) {
			if (const fabrik_t *fab = fabrik_t::get_fab(koord(x, y))) {
				tiles[fab].push_back(koord(x, y));
			}
			const grund_t *gr = world.lookup_surface(koord(x, y));
			if (gr->get_typ() == grund_t::fundament && gr->obj_count() == 0) {
				off.push_back("bare foundation at " + at(koord(x, y)));
			}
		}
	}
	for (const fabrik_t *fab : world.get_fab_list()) {
		const koord size = fab->get_desc()->get_building()->get_size(0);
		const std::vector<koord> &own = tiles[fab];
		koord lo = fab->get_pos().get_2d(), hi = lo;
		for (const koord k : own) {
			lo = koord(std::min(lo.x, k.x), std::min(lo.y, k.y));
			hi = koord(std::max(hi.x, k.x), std::max(hi.y, k.y));
		}
		const koord extent = hi - lo + koord(1, 1);
		const bool whole = (extent == size || extent == koord(size.y, size.x)) &&
		    sint32(own.size()) == size.x * size.y && lo == fab->get_pos().get_2d();
		if (!whole) {
			off.push_back(std::string(fab->get_desc()->get_name()) + " at " + at(fab->get_pos().get_2d()) + " has " +
			    std::to_string(own.size()) + " tiles from " + at(lo) + " to " + at(hi));
		}
	}
	return off;
}

uint32 count_trees(const karte_t &world)
{
	uint32 trees = 0;
	for (sint16 y = 0; y < world.get_size().y; y++) {
		for (sint16 x = 0; x < world.get_size().x; x++) {
			const grund_t *gr = world.lookup_surface(koord(x, y));
			for (uint8 i = 0; i < gr->obj_count(); i++) {
				trees += gr->obj_bei(i)->get_typ() == obj_t::baum;
			}
		}
	}
	return trees;
}

/// The tiles whose trees are not in the order in which they are drawn.
std::vector<std::string> unsorted_trees(const karte_t &world)
{
	std::vector<std::string> unsorted;
	for (sint16 y = 0; y < world.get_size().y; y++) {
		for (sint16 x = 0; x < world.get_size().x; x++) {
			const grund_t *gr = world.lookup_surface(koord(x, y));
			const obj_t *last = nullptr;
			for (uint8 i = 0; i < gr->obj_count(); i++) {
				const obj_t *obj = gr->obj_bei(i);
				if (obj->get_typ() != obj_t::baum) {
					continue;
				}
				if (last && objlist_t::compare_trees(obj, last)) {
					unsorted.push_back(at(koord(x, y)));
					break;
				}
				last = obj;
			}
		}
	}
	return unsorted;
}

/// Every square with its grounds, climate and objects, the factories with their links and fields, and with_grid the
/// grid's heights, which a saved game keeps only where they show.
std::string describe(const karte_t &world, bool with_grid)
{
	std::string out = "rotation " + std::to_string(world.get_settings().rotation) + "\n";
	const koord size = world.get_size();
	for (sint16 y = 0; with_grid && y <= size.y; y++) {
		out += "\ngrid";
		for (sint16 x = 0; x <= size.x; x++) {
			out += " " + std::to_string(world.get_grid_hgt(koord(x, y)));
		}
	}
	for (sint16 y = 0; y < size.y; y++) {
		for (sint16 x = 0; x < size.x; x++) {
			const planquadrat_t *plan = world.access(koord(x, y));
			out += "\n" + at(koord(x, y)) + " c" + std::to_string(shown(plan->get_climate_data()));
			for (uint8 g = 0; g < plan->get_ground_count(); g++) {
				const grund_t *gr = plan->get_ground_at(g);
				out += " | " + std::to_string(gr->get_typ()) + " z" + std::to_string(gr->get_hoehe()) + " s" +
				    std::to_string(gr->get_grund_hang());
				for (uint8 i = 0; i < gr->obj_count(); i++) {
					const obj_t *obj = gr->obj_bei(i);
					// A quarter turn halves a tree's x offset: an odd one comes back a pixel nearer the middle.
					out += " " + std::to_string(obj->get_typ()) + "/" + std::to_string(obj->get_xoff() / 2 * 2) + "," +
					    std::to_string(obj->get_yoff());
					if (const auto *gb = dynamic_cast<const gebaeude_t *>(obj)) {
						out +=
						    " " + at(gb->get_tile()->get_offset()) + "@" + std::to_string(gb->get_tile()->get_layout());
					}
				}
			}
		}
	}
	for (const fabrik_t *fab : world.get_fab_list()) {
		out += std::string("\n") + fab->get_desc()->get_name() + " " + at(fab->get_pos().get_2d()) + " r" +
		    std::to_string(fab->get_rotate()) + " to";
		for (const koord k : fab->get_lieferziele()) {
			out += " " + at(k);
		}
		out += " from";
		for (const koord k : fab->get_suppliers()) {
			out += " " + at(k);
		}
		out += " fields " + std::to_string(fab->get_fields().get_count());
	}
	return out;
}

/// The first differences of two descriptions, each at most a few lines.
std::string differences(const std::string &a, const std::string &b)
{
	return first_differences(a, b, 6);
}

class RotationFactories : public display_test_t, public WithParamInterface<int> {
protected:
	/// The view over the steel mill as the player sees it, its picture under FOLDER/name/.
	static pixels_t view_of_the_mill(karte_t &world, const std::string &name)
	{
		for (const fabrik_t *fab : world.get_fab_list()) {
			if (std::string(fab->get_desc()->get_name()) == "steel_mill") {
				world.get_viewport()->change_world_position(fab->get_pos());
			}
		}
		const pixels_t frame = world_frame(&world, 640, 480);
		const std::string folder = FOLDER + name + "/";
		std::filesystem::remove_all(folder);
		std::filesystem::create_directories(folder + "screenshot");
		const scoped_chdir_t in_folder(folder);
		EXPECT_TRUE(display_snapshot(0, 0, 640, 480));
		// The pictures are numbered on through the program.
		EXPECT_FALSE(std::filesystem::is_empty("screenshot"));
		return frame;
	}
};

TEST_P(RotationFactories, EveryFactoryStandsOnItsBuildingsAndNothingIsLostTurnedSavedAndLoaded)
{
	const int turns = GetParam();
	run_isolated([turns, this] {
		std::filesystem::create_directories(FOLDER);
		std::unique_ptr<karte_t> world = generated_world(128, 1, 8);
		// Past the construction sites of the new buildings, which a loaded game does not show.
		for (int i = 0; i < 10; i++) {
			world->sync_step(1000, true, false);
		}
		std::set<std::string> kinds;
		for (const fabrik_t *fab : world->get_fab_list()) {
			kinds.insert(fab->get_desc()->get_name());
		}
		ASSERT_THAT(kinds,
		    ElementsAre("Coal Power Plant", "coal_mine", "department_store", "goods_factory", "grain_farm", "iron_mine",
		        "steel_mill"))
		    << "every kind of factory of the default pak set";
		ASSERT_THAT(factories_off_their_buildings(*world), IsEmpty());
		// Foundations that map creation lays after its climate pass leave the corners beside them as they were:
		// the turns start from corners that a fresh calculation gives.
		world->recalc_transitions_loop(0, world->get_size().x, 0, world->get_size().y);
		ASSERT_THAT(unsorted_trees(*world), IsEmpty());
		const uint32 trees = count_trees(*world);
		ASSERT_GT(trees, 1000u);
		const std::string before = describe(*world, true);
		player_t *player = world->get_active_player();

		for (int i = 1; i <= turns; i++) {
			world->set_tool(tool_t::simple_tool[16], player);
			ASSERT_EQ(world->get_settings().rotation, i % 4);
			EXPECT_THAT(factories_off_their_buildings(*world), IsEmpty()) << i << " turns";
			EXPECT_THAT(unsorted_trees(*world), IsEmpty()) << i << " turns";
			EXPECT_THAT(stale_climates(*world), IsEmpty()) << i << " turns";
			EXPECT_EQ(count_trees(*world), trees) << i << " turns";
		}
		// The buildings that cannot turn stand across their layouts after an odd number of turns.
		EXPECT_EQ(world->is_unsaveable(), turns % 2 == 1);
		if (turns == 4) {
			const std::string after = describe(*world, true);
			EXPECT_TRUE(after == before) << differences(before, after);
		}

		const std::string path = FOLDER + "turned_" + std::to_string(turns) + ".sve";
		ASSERT_TRUE(world->save(path.c_str(), false, SAVEGAME_VERSION, true));
		EXPECT_EQ(world->get_settings().rotation % 2, 0) << "saved in a rotation in which every building fits";
		EXPECT_FALSE(world->is_unsaveable());
		const std::string saved = describe(*world, false);
		const pixels_t seen = view_of_the_mill(*world, "turned_" + std::to_string(turns) + "_saved");
		ASSERT_TRUE(world->load(path.c_str()));
		// The loaded buildings leave their construction sites in the first steps.
		for (int i = 0; i < 16; i++) {
			world->sync_step(1, true, false);
		}
		const pixels_t seen_loaded = view_of_the_mill(*world, "turned_" + std::to_string(turns) + "_loaded");
		size_t differing = 0;
		for (size_t i = 0; i < seen.size(); i++) {
			differing += seen[i] != seen_loaded[i];
		}
		EXPECT_EQ(differing, 0u) << "the loaded game looks as the saved one did";
		EXPECT_THAT(factories_off_their_buildings(*world), IsEmpty()) << "loaded";
		EXPECT_THAT(unsorted_trees(*world), IsEmpty()) << "loaded";
		EXPECT_THAT(stale_climates(*world), IsEmpty()) << "loaded";
		EXPECT_EQ(count_trees(*world), trees) << "loaded";
		const std::string loaded = describe(*world, false);
		EXPECT_TRUE(loaded == saved) << differences(saved, loaded);
		destroy_all_win(true);
	});
}

INSTANTIATE_TEST_SUITE_P(OneToFour, RotationFactories, Values(1, 2, 3, 4));

namespace {

/// The building tiles that still point to a factory the world no longer has, and the bare foundations, as text.
std::vector<std::string> tiles_of_gone_factories(const karte_t &world)
{
	std::vector<std::string> stale;
	for (sint16 y = 0; y < world.get_size().y; y++) {
		for (sint16 x = 0; x < world.get_size().x; x++) {
			const planquadrat_t *plan = world.access(koord(x, y));
			for (uint8 g = 0; g < plan->get_ground_count(); g++) {
				const grund_t *gr = plan->get_ground_at(g);
				const auto *gb = static_cast<const gebaeude_t *>(gr->suche_obj(obj_t::gebaeude));
				if (gb && gb->get_fabrik() && !world.get_fab_list().is_contained(gb->get_fabrik())) {
					stale.push_back("a building at " + at(koord(x, y)) + " of a removed factory");
				}
				if (gr->get_typ() == grund_t::fundament && gr->obj_count() == 0) {
					stale.push_back("bare foundation at " + at(koord(x, y)));
				}
			}
		}
	}
	return stale;
}

/// The removal tool as the player uses it, `area` from the factory's corner to the opposite one.
const char *remove_with(karte_t &world, player_t *player, uint8 flags, bool area, const fabrik_t *fab)
{
	tool_remover_t tool;
	tool.flags = tool_t::WFL_LOCAL;
	tool.init(player);
	const koord from = fab->get_pos().get_2d(), to = from + fab->get_size() - koord(1, 1);
	bool suspended = false;
	const char *result = nullptr;
	tool.flags = flags;
	if (area) {
		result = world.call_work(&tool, player, world.lookup_kartenboden(from)->get_pos(), suspended);
		tool.flags = flags & ~tool_t::WFL_CTRL;
		if (!result) {
			result = world.call_work(&tool, player, world.lookup_kartenboden(to)->get_pos(), suspended);
		}
	}
	else {
		// A tile inside, away from the corner where the factory stands.
		result = world.call_work(&tool, player, world.lookup_kartenboden(to)->get_pos(), suspended);
	}
	tool.exit(player);
	return result;
}

} // namespace

ISOLATED_TEST(RotationFactories, RemovingAFactoryOnATurnedMapTakesEveryOneOfItsBuildings)
{
	std::filesystem::create_directories(FOLDER);
	const struct {
		const char *form;
		uint8 flags;
		bool area;
	} forms[] = {{"click", 0, false}, {"repeated click", tool_t::WFL_SHIFT, false}, {"area", tool_t::WFL_CTRL, true},
	    {"area of everything", tool_t::WFL_CTRL | tool_t::WFL_SHIFT, true}};
	for (const int turns : {1, 2, 3}) {
		for (const auto &[form, flags, area] : forms) {
			SCOPED_TRACE(std::to_string(turns) + " turns, " + form);
			std::unique_ptr<karte_t> world = generated_world(128, 1, 8);
			player_t *player = world->get_public_player();
			for (int i = 1; i <= turns; i++) {
				world->set_tool(tool_t::simple_tool[16], player);
			}
			std::set<std::string> removed;
			// One factory of each kind at a time, whatever the removal takes beside it.
			for (bool found = true; found;) {
				found = false;
				for (fabrik_t *fab : world->get_fab_list()) {
					const std::string name = fab->get_desc()->get_name();
					if (removed.count(name)) {
						continue;
					}
					removed.insert(name);
					found = true;
					const koord where = fab->get_pos().get_2d();
					const char *refusal = remove_with(*world, player, flags, area, fab);
					const bool gone = !world->get_fab_list().is_contained(fab);
					if (!area) {
						EXPECT_TRUE(gone || refusal) << name << " at " << at(where) << " stays without a word";
					}
					EXPECT_THAT(tiles_of_gone_factories(*world), IsEmpty()) << name << " at " << at(where);
					break;
				}
			}
			EXPECT_EQ(removed.size(), 7u) << "every kind of factory of the default pak set";
			EXPECT_THAT(factories_off_their_buildings(*world), IsEmpty());
		}
	}
}

/// Industry grown with the tool before and after a turn on the world of the fuzz harnesses, in which the fault was
/// found, from states of the generator in which the turn took a grain farm off the map: the factories that the turn
/// moves stand on their buildings, on the map, and the world runs on.
class RotationIndustry : public TestWithParam<uint32> {};

TEST_P(RotationIndustry, IncreasingTheIndustryAroundATurnLeavesEveryFactoryOnItsBuildings)
{
	const uint32 seed = GetParam();
	run_isolated([seed] {
		karte_t &world = fuzz_pakset_world();
		setvelrand(seed, KEEP_SEED);
		player_t *player = world.get_active_player();
		const auto increase = [&](int times) {
			for (int i = 0; i < times; i++) {
				world.set_tool(tool_t::simple_tool[3], player);
			}
		};
		increase(4);
		bool without_turned_layout = false;
		for (const fabrik_t *fab : world.get_fab_list()) {
			const building_desc_t *building = fab->get_desc()->get_building();
			without_turned_layout |= building->layouts == 1 && building->size.x != building->size.y;
		}
		ASSERT_TRUE(without_turned_layout) << "a factory whose building has no turned layout";
		world.set_tool(tool_t::simple_tool[16], player);
		EXPECT_THAT(factories_off_their_buildings(world), IsEmpty()) << "turned";
		increase(2);
		EXPECT_EQ(world.get_settings().rotation, 1);
		EXPECT_THAT(factories_off_their_buildings(world), IsEmpty()) << "grown after the turn";
		// Long enough for every factory to ship what it made.
		run_months(world, 1);
		EXPECT_THAT(factories_off_their_buildings(world), IsEmpty()) << "a month later";
		destroy_all_win(true);
	});
}

INSTANTIATE_TEST_SUITE_P(Seeds, RotationIndustry, Values(3u, 7u, 10u));

} // namespace
