/*
 * Tests the trees: their kinds and weighted choice, growth and death, planting singly, as forests
 * and over the whole map, and their records in saved games. Kinds are registered with tree_kind
 * and take effect through baum_t::successfully_loaded(), which has to follow the last
 * registration. The kinds are static state of baum_t, and a tree's id is its kind's position in
 * the sorted list, so ids are looked up again after a change. Tests that depend on chance seed the
 * generator first, and several compare one further draw at the end, which shows that two ways of
 * planting or choosing used up the same random numbers.
 */
#include <gmock/gmock.h>

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "boden/grund.h"
#include "dataobj/loadsave.h"
#include "dataobj/objlist.h"
#include "support/test_support.h"
#include "velversion.h"
#include "obj/scenery_fixture.h"
#include "utils/velrandom.h"
#include "velplan.h"

using namespace testing;

namespace {

constexpr climate_bits TEMPERATE = 1 << temperate_climate;

// A map that is temperate throughout, with two kinds: oak has four season sets, weight 3 and
// images from 1000; birch has two sets, weight 5, images from 2000 and also grows in the arctic
// climate.
class TreeTest : public scenery_world_t {
protected:
	TreeTest()
	{
		for (sint16 y = 0; y < world->get_size().y; y++) {
			for (sint16 x = 0; x < world->get_size().x; x++) {
				world->set_climate(koord(x, y), temperate_climate, false);
			}
		}
		oak = tree_kind("oak", 4, TEMPERATE, 3, 1000);
		birch = tree_kind("birch", 2, TEMPERATE | (1 << arctic_climate), 5, 2000);
		baum_t::successfully_loaded();
		// Seeded last, so that each test starts from the same generator state whatever the setup
		// has drawn.
		setvelrand(42, 0);
	}

	// Compares pointers, not names. The result holds only until the kinds are registered anew,
	// since sorting can shift the positions. A null description finds the list's null entry, and
	// 255 means that the kind is not listed.
	uint8 id_of(const tree_desc_t *desc) const
	{
		for (uint32 i = 0; i < baum_t::tree_list.get_count(); i++) {
			if (baum_t::tree_list[i] == desc) {
				return static_cast<uint8>(i);
			}
		}
		return 255;
	}

	// Looks at the surface ground of each tile and counts trees only, so labels, pointers and
	// buildings do not matter.
	uint32 trees_on_map() const
	{
		uint32 count = 0;
		for (sint16 y = 0; y < world->get_size().y; y++) {
			for (sint16 x = 0; x < world->get_size().x; x++) {
				const grund_t *gr = surface(x, y);
				for (uint8 i = 0; i < gr->obj_count(); i++) {
					count += gr->obj_bei(i)->get_typ() == obj_t::baum;
				}
			}
		}
		return count;
	}

	// Tests that call baum_t::reset() look their kinds up by name afterwards and no longer use
	// these pointers.
	tree_desc_t *oak, *birch;
};

TEST_F(TreeTest, KindsAreSortedByNameWithANullEntryAndListedPerClimate)
{
	// Oak was registered first but sorts second: birch has id 0, oak id 1, and the null entry
	// stands at 2.
	EXPECT_THAT(baum_t::tree_list, ElementsAre(birch, oak, nullptr));
	EXPECT_EQ(baum_t::get_count(temperate_climate), 2u);
	EXPECT_EQ(baum_t::get_count(arctic_climate), 1u);
	EXPECT_EQ(baum_t::get_count(desert_climate), 0u);
	EXPECT_EQ(baum_t::tree_list_per_climate[temperate_climate].get_sum_weight(), 8u);
	// 0xFFFF tells that no kind grows in the climate.
	EXPECT_EQ(baum_t::random_tree_for_climate_intern(desert_climate), 0xFFFF);
	EXPECT_EQ(baum_t::random_tree_for_climate_intern(arctic_climate), id_of(birch));
	EXPECT_EQ(baum_t::find_tree("oak"), oak);
	EXPECT_EQ(baum_t::find_tree("elm"), nullptr);
}

// Draws 500 kinds from one seed by the function under test and 500 by pick_any_weighted on the
// climate's list, and expects the same sequence from both.
TEST_F(TreeTest, AKindIsDrawnAsTheWeightedListChoosesIt)
{
	// Per climate, the weights of its kinds: a zero weight among others, one kind, a weight of one that draws
	// nothing, none that grows, and more weight than a table of draws holds.
	const struct {
		climate cl;
		std::vector<uint8> weights;
	} climates[] = {{tropic_climate, {0, 4, 1}}, {desert_climate, {7}}, {mediterran_climate, {1}},
	    {rocky_climate, {0}}, {tundra_climate, std::vector<uint8>(17, 255)}};
	int made = 0;
	for (const auto &[cl, weights] : climates) {
		for (const uint8 weight : weights) {
			// The number runs on over all climates, which keeps the names distinct.
			const std::string name = "kind" + std::to_string(made++);
			tree_kind(name.c_str(), 1, climate_bits(1 << cl), weight, 3000);
		}
	}
	baum_t::successfully_loaded();
	for (const auto &[cl, weights] : climates) {
		const weighted_vector_tpl<uint32> &list = baum_t::tree_list_per_climate[cl];
		// A kind of weight zero is listed too, though it adds nothing to the sum.
		ASSERT_EQ(list.get_count(), weights.size());
		std::vector<uint16> drawn[2];
		uint32 after[2];
		for (int run = 0; run < 2; run++) {
			setvelrand(17, 0);
			for (int i = 0; i < 500; i++) {
				// A list whose weights sum to zero has nothing to pick, so the reference gives the
				// "no kind" value itself and makes no draw.
				drawn[run].push_back(run == 0                                      ? baum_t::random_tree_for_climate_intern(cl)
				                     : list.get_sum_weight() == 0 ? uint16(0xFFFF)
				                                                  : uint16(pick_any_weighted(list)));
			}
			// This draw differs between the runs if one of them took more or fewer random numbers
			// than the other.
			after[run] = velrand(1000);
		}
		EXPECT_EQ(drawn[0], drawn[1]) << int(cl);
		EXPECT_EQ(after[0], after[1]) << int(cl);
	}
	// Oak and birch of the temperate climate, by the weights 3 and 5.
	setvelrand(3, 0);
	int oaks = 0;
	for (int i = 0; i < 800; i++) {
		oaks += baum_t::random_tree_for_climate_intern(temperate_climate) == id_of(oak);
	}
	// Oak holds 3 of 8 parts, and 800 * 3 / 8 = 300. The standard deviation is about 14, so 60
	// leaves ample room.
	EXPECT_NEAR(oaks, 300, 60);
}

TEST_F(TreeTest, GrowthStageFollowsTheAge)
{
	// The ages stand on both sides of each limit: a new stage begins at 64, 128, 192 and 576, and
	// the last one has no upper end.
	const std::pair<uint32, uint8> stages[] = {
	    {0, 0}, {63, 0}, {64, 1}, {127, 1}, {128, 2}, {191, 2}, {192, 3}, {575, 3}, {576, 4}, {703, 4}, {5000, 4}};
	for (const auto &[age, stage] : stages) {
		SCOPED_TRACE(age);
		EXPECT_EQ(baum_t::get_age_index(age), stage);
		baum_t tree(surface(3, 3)->get_pos(), id_of(oak), static_cast<sint32>(age), 0);
		// The tree lives on the stack and is never added to the tile, which this flag records.
		tree.set_flag(obj_t::not_on_map);
		EXPECT_EQ(tree.get_age(), age);
		// The season is taken from the tree itself, so the comparison depends on the stage alone
		// and holds at any time of the year.
		EXPECT_EQ(tree.get_image(), baum_t::get_tree_image(id_of(oak), tree.get_season(), stage));
	}
}

TEST_F(TreeTest, SeasonSetsByNumberOfSeasons)
{
	// Wanted season 0 summer, 1 autumn, 2 winter, 3 spring, 4 snow; image = base + 10 * stage + set.
	const uint8 four[] = {0, 1, 2, 3, 2};
	const uint8 two[] = {0, 0, 0, 0, 1};
	for (uint8 k = 0; k < 5; k++) {
		SCOPED_TRACE(int(k));
		EXPECT_EQ(baum_t::get_tree_image(id_of(oak), k, 2), 1000u + 20 + four[k]);
		EXPECT_EQ(baum_t::get_tree_image(id_of(birch), k, 2), 2000u + 20 + two[k]);
	}
}

TEST_F(TreeTest, AtFiveHundredTwelveMonthsATreeSowsOnceAndAtSevenHundredFourItDies)
{
	grund_t *gr = surface(8, 8);
	auto *tree = new baum_t(gr->get_pos(), id_of(oak), 512, 0);
	ASSERT_TRUE(gr->obj_add(tree));
	EXPECT_TRUE(tree->check_season(false));
	// The check itself moves the age from 512 to 516, as no time passes here. That is what keeps
	// the second check from sowing again.
	EXPECT_EQ(tree->get_age(), 516u);
	const uint32 after_sowing = trees_on_map();
	EXPECT_GT(after_sowing, 1u);
	// The tree itself and at most one tile's limit of seedlings.
	EXPECT_LE(after_sowing, 1u + world->get_settings().max_no_of_trees_on_square);
	EXPECT_TRUE(tree->check_season(false));
	EXPECT_EQ(trees_on_map(), after_sowing);

	auto *old = new baum_t(surface(1, 1)->get_pos(), id_of(oak), 704, 0);
	ASSERT_TRUE(surface(1, 1)->obj_add(old));
	// False says that the tree's life is over. 704 is the first age that gives it, and 703 below
	// still gives true.
	EXPECT_FALSE(old->check_season(false));
	auto *younger = new baum_t(surface(2, 1)->get_pos(), id_of(oak), 703, 0);
	ASSERT_TRUE(surface(2, 1)->obj_add(younger));
	EXPECT_TRUE(younger->check_season(false));
}

TEST_F(TreeTest, PlantingNeedsNaturalGroundAndATreeFriendlyFirstObject)
{
	const koord k(4, 4);
	grund_t *gr = surface(k.x, k.y);
	const uint8 limit = world->get_settings().max_no_of_trees_on_square;
	for (uint8 i = 0; i < limit; i++) {
		EXPECT_TRUE(baum_t::plant_tree_on_coordinate(k, oak, true, false)) << int(i);
	}
	// The tile is full, so one more is refused and the object count stays at the limit.
	EXPECT_FALSE(baum_t::plant_tree_on_coordinate(k, oak, true, false));
	EXPECT_EQ(gr->obj_count(), limit);

	grund_t *built = surface(5, 5);
	// A building as the first object bars the tile for both overloads: one answers false, the
	// other a count of 0.
	built->obj_add(new test_obj_t(obj_t::gebaeude));
	EXPECT_FALSE(baum_t::plant_tree_on_coordinate(koord(5, 5), oak, true, false));
	EXPECT_EQ(baum_t::plant_tree_on_coordinate(koord(5, 5), 3, 3), 0);

	world->set_climate(koord(6, 6), desert_climate, false);
	// The third argument asks for the climate check. Oak does not grow in the desert, so it is
	// refused here and accepted in the next call, which skips the check.
	EXPECT_FALSE(baum_t::plant_tree_on_coordinate(koord(6, 6), oak, true, false));
	EXPECT_TRUE(baum_t::plant_tree_on_coordinate(koord(6, 6), oak, false, false));
	// A position off the map is refused even without the climate check.
	EXPECT_FALSE(baum_t::plant_tree_on_coordinate(koord(-1, 6), oak, false, false));
	// On an empty tile the overload that counts plants the smaller of its two numbers.
	EXPECT_EQ(baum_t::plant_tree_on_coordinate(koord(7, 7), 2, 5), 2);
}

TEST_F(TreeTest, ForestsAreTheSameForTheSameSeedAndFillTheirCentre)
{
	std::vector<uint32> planted;
	for (int run = 0; run < 2; run++) {
		// A new map for each run: trees left from the first would fill tiles and change the second
		// result.
		make_world(16, 16);
		for (sint16 y = 0; y < 16; y++) {
			for (sint16 x = 0; x < 16; x++) {
				world->set_climate(koord(x, y), temperate_climate, false);
			}
		}
		setvelrand(7, 0);
		planted.push_back(baum_t::create_forest(koord(8, 8), koord(10, 10)));
		EXPECT_EQ(surface(8, 8)->obj_count(), world->get_settings().max_no_of_trees_on_square);
		// A far corner of the ellipse stays empty.
		EXPECT_EQ(surface(3, 3)->obj_count(), 0);
	}
	EXPECT_GT(planted[0], 0u);
	EXPECT_EQ(planted[0], planted[1]);
	// A forest without width covers no tile.
	EXPECT_EQ(baum_t::create_forest(koord(8, 8), koord(0, 4)), 0u);
}

TEST_F(TreeTest, ForestsPlantWhatTheirFormulaGivesWithEachTreeMadeOnItsOwn)
{
	// Overlapping forests of many shapes, some reaching over the edge, on sloped tiles, some with a label or pointer
	// planted on first: the same objects, in the same order, the trees with the same kinds, ages and offsets, and
	// the same draws as a root for every tile and each tree made where it stands and added alone, and their lists
	// kept in the same form. For several limits of trees on a tile, on sloped and on flat land, with the forests'
	// draws starting at several places of the generator's state.
	const struct {
		uint8 max_trees;
		bool flat;
		uint32 lead;
	} cases[] = {{3, false, 0}, {0, false, 0}, {1, false, 1}, {5, false, 2}, {3, true, 0}, {1, true, 2}, {5, true, 1},
	    {3, false, 1}, {3, true, 2}};
	const struct {
		koord center, size;
	} forests[] = {{koord(8, 8), koord(10, 10)}, {koord(3, 12), koord(7, 3)}, {koord(1, 1), koord(1, 1)},
	    {koord(14, 5), koord(16, 9)}, {koord(8, 8), koord(2, 15)}, {koord(6, 9), koord(5, 6)}};
	// The reference for create_forest. A tile's value q falls with its distance from the centre,
	// and each attempt t adds a tree if its draw + 2 * t + 38 stays below q. For a size of 10 by
	// 10, the tile at dx = 4, dy = 0 has q = 1600 / (40 + 1) = 39: one attempt, won only by a draw
	// of 0. The centre has q = 1600, so all its attempts succeed.
	const auto model = [this](koord center, koord size) {
		const uint8 max_trees = world->get_settings().max_no_of_trees_on_square;
		const sint64 sx = size.x, sy = size.y, area = 8 * (sx * sx + sy * sy);
		for (sint32 i = 0; i < size.x; i++) {
			for (sint32 j = 0; j < size.y; j++) {
				// Integer halves make even sizes lopsided: a size of 10 runs from -5 to 4.
				const sint64 dx = i - size.x / 2, dy = j - size.y / 2;
				const sint64 q = area / (sint64(sqrt_i64(uint64(dy * dy * sx * sx + dx * dx * sy * sy))) + 1);
				uint8 k = 0;
				for (sint64 t = 0; q >= 38 && t < std::min<sint64>((q - 37) / 2, max_trees); t++) {
					k += velrand(10) + 2 * t + 38 < q;
				}
				// Looked up only after the draws, so a tile beyond the edge, where this gives
				// null, uses up its random numbers as well.
				grund_t *gr = world->lookup_surface(koord(sint16(center.x + dx), sint16(center.y + dy)));
				// The limit counts all objects, so a label, a pointer or the trees of an earlier
				// forest leave less room, and the surplus is dropped.
				for (; gr && k > 0 && gr->obj_count() < max_trees; k--) {
					ASSERT_TRUE(gr->obj_add(new baum_t(gr->get_pos())));
				}
			}
		}
	};
	// Lists what stands on the map, tile by tile and in the order of each object list, so
	// comparing two results also compares the order. Each row has the tile, type, storage form and
	// capacity of the list, and for trees also the kind, offsets and age; these stay 0 for other
	// objects.
	const auto tiles = [this] {
		std::vector<std::array<int, 8>> trees;
		for (sint16 y = 0; y < 16; y++) {
			for (sint16 x = 0; x < 16; x++) {
				const grund_t *gr = surface(x, y);
				const objlist_t &list = gr->get_objlist();
				for (uint8 i = 0; i < gr->obj_count(); i++) {
					const obj_t *obj = gr->obj_bei(i);
					std::array<int, 8> seen = {x + 16 * y, obj->get_typ(), list.is_inline(), list.get_capacity()};
					if (const auto *tree = obj->get_typ() == obj_t::baum ? static_cast<const baum_t *>(obj) : nullptr) {
						seen[4] = tree->get_tree_id();
						seen[5] = tree->get_xoff() * 256 + tree->get_yoff();
						seen[6] = tree->get_zoff();
						seen[7] = int(tree->get_age());
					}
					trees.push_back(seen);
				}
			}
		}
		return trees;
	};
	for (const auto &[max_trees, flat, lead] : cases) {
		std::vector<std::array<int, 8>> planted[2];
		uint32 after[2];
		for (int run = 0; run < 2; run++) {
			make_world(16, 16);
			world->get_settings().max_no_of_trees_on_square = max_trees;
			for (sint16 y = 0; y < 16; y++) {
				for (sint16 x = 0; x < 16; x++) {
					world->set_climate(koord(x, y), temperate_climate, false);
					// Set before planting, because a tree's offsets depend on the slope. The
					// formula spreads the slope numbers 0 to 80 over the map.
					surface(x, y)->set_grund_hang(flat ? slope_t::flat : slope_t::type((x * 7 + y * 3) % 81));
					// Trees go behind a label and before a pointer.
					if ((x * 5 + y * 3) % 7 == 0) {
						surface(x, y)->obj_add(new test_obj_t(obj_t::label));
					}
					else if ((x * 5 + y * 3) % 11 == 0) {
						surface(x, y)->obj_add(new test_obj_t(obj_t::zeiger));
					}
				}
			}
			// Seeded once the map is ready, so that both runs plant from the same state.
			setvelrand(5, 0);
			for (uint32 i = 0; i < lead; i++) {
				velrand(10);
			}
			// Run 0 plants with the code under test, run 1 with the model, on land prepared in the
			// same way.
			for (const auto &[center, size] : forests) {
				if (run == 0) {
					baum_t::create_forest(center, size);
				}
				else {
					model(center, size);
				}
			}
			after[run] = velrand(1000);
			planted[run] = tiles();
		}
		const auto trees = std::ranges::count_if(planted[0], [](const auto &seen) { return seen[1] == obj_t::baum; });
		// Guards against a comparison of two nearly empty maps. For a limit of 0 it asks for
		// nothing.
		EXPECT_GE(trees, 60 * max_trees) << int(max_trees);
		EXPECT_EQ(planted[0], planted[1]) << int(max_trees) << flat << lead;
		EXPECT_EQ(after[0], after[1]) << int(max_trees) << flat << lead;
	}
}

TEST_F(TreeTest, TreeClimatesGetATreeOnEveryEmptyTileWithoutDrawingRandomNumbers)
{
	world->get_settings().tree_climates = TEMPERATE;
	world->get_settings().no_tree_climates = 0;
	// Two tiles have to stay without a tree: this one by its climate, which is excluded below, and
	// (2, 0) by its building. That leaves 256 - 2 = 254.
	world->set_climate(koord(0, 0), arctic_climate, false);
	world->get_settings().no_tree_climates = 1 << arctic_climate;
	surface(2, 0)->obj_add(new test_obj_t(obj_t::gebaeude));
	setvelrand(11, 0);
	baum_t::fill_trees(1);
	// Each planted tree draws its kind and its age, and nothing more.
	const uint32 planted = trees_on_map();
	EXPECT_EQ(planted, 16u * 16u - 2);
	const uint32 after_fill = velrand(1000);
	// Replays the draws from the same seed: a kind out of the weight sum 3 + 5 = 8, then an age,
	// which stays below the 704 at which trees die. A draw for choosing the tile would shift the
	// number compared at the end.
	setvelrand(11, 0);
	for (uint32 i = 0; i < planted; i++) {
		velrand(8);
		velrand(703);
	}
	EXPECT_EQ(velrand(1000), after_fill);
	EXPECT_EQ(surface(0, 0)->obj_count(), 0);
}

TEST_F(TreeTest, OffsetsDependOnPositionAndSlopeOnly)
{
	// Two trees alike in position and slope must get the same offsets, which lets positions be
	// worked out without the random generator.
	baum_t a(surface(3, 4)->get_pos(), id_of(oak), 20, 0);
	baum_t b(surface(3, 4)->get_pos(), id_of(oak), 20, 0);
	a.set_flag(obj_t::not_on_map);
	b.set_flag(obj_t::not_on_map);
	EXPECT_EQ(a.get_xoff(), b.get_xoff());
	EXPECT_EQ(a.get_yoff(), b.get_yoff());
	for (const uint8 slope : {0, 1, 4, 40, 80}) {
		baum_t t(surface(5, 5)->get_pos(), id_of(oak), 20, slope);
		t.set_flag(obj_t::not_on_map);
		// A tree is raised by less than one height step. The maximum keeps the bound above zero if
		// the pak's step is 0.
		EXPECT_LT(t.get_zoff(), std::max<int>(env_t::pak_tile_height_step, 1)) << int(slope);
		EXPECT_GE(t.get_xoff(), -32);
		EXPECT_LE(t.get_xoff(), 31);
	}
}

TEST_F(TreeTest, RecordsKeepKindAgeAndOffsetsAndMissingKindsAreReplaced)
{
	temp_dir_t dir;
	const std::string path = dir.path("trees.sve");
	const koord3d pos = surface(3, 3)->get_pos();
	// Never saved itself: offsets follow from position and slope, so this twin has those that the
	// loaded tree should show.
	baum_t tree(pos, id_of(oak), 300, 0);
	tree.set_flag(obj_t::not_on_map);
	// Reads the file into a new list and returns copies of the tree's values, because the list
	// ends with the call. With a non-null argument the kinds are first rebuilt with birch alone,
	// so the oak in the file has no match.
	const auto read_back = [&](const char *remove_kind) {
		if (remove_kind) {
			baum_t::reset();
			tree_kind("birch", 2, TEMPERATE, 5, 2000);
			baum_t::successfully_loaded();
		}
		loadsave_t file;
		EXPECT_TRUE(file.rd_open(path.c_str()));
		objlist_t list;
		list.rdwr(&file, pos);
		EXPECT_FALSE(file.has_error());
		file.close();
		EXPECT_EQ(list.get_top(), 1);
		auto *loaded = static_cast<baum_t *>(list.bei(0));
		return std::tuple(loaded->get_desc(), loaded->get_age(), loaded->get_xoff(), loaded->get_yoff());
	};
	// Written and read through an object list, as the ground does.
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 1, "pak/", SAVEGAME_VERSION));
		objlist_t list;
		list.add(new baum_t(pos, id_of(oak), 300, 0));
		list.rdwr(&file, pos);
		ASSERT_EQ(file.close(), nullptr);
	}
	const auto [desc, age, xoff, yoff] = read_back(nullptr);
	EXPECT_EQ(desc, oak);
	EXPECT_EQ(age, 300u);
	EXPECT_EQ(xoff, tree.get_xoff());
	EXPECT_EQ(yoff, tree.get_yoff());
	// Has to come after the first reading, since it resets the kinds and the oak pointer is
	// compared before that. The lost kind is replaced by the only one left, and the age stays.
	const auto [replaced, replaced_age, x2, y2] = read_back("oak");
	EXPECT_EQ(replaced, baum_t::find_tree("birch"));
	EXPECT_EQ(replaced_age, 300u);
}

TEST_F(TreeTest, ManyTreesOfKindsWithSimilarNamesReadBackEachWithItsOwnKind)
{
	// Names that share their first letters, and one that the pak set read for the loading lacks: each tree takes
	// the kind of its own whole name, however often the names come again.
	baum_t::reset();
	// "oa" begins "oak", which in turn begins "oaken", so a comparison that stops early would mix
	// them up.
	std::vector<std::string> names = {"oak", "oaken", "birch", "oa"};
	for (const std::string &name : names) {
		tree_kind(name.c_str(), 4, TEMPERATE, 3, 1000);
	}
	baum_t::successfully_loaded();
	const std::vector<std::string> kinds = {"oak", "oaken", "birch", "oa", "oak", "oaken", "oa", "birch", "oak"};

	temp_dir_t dir;
	const std::string path = dir.path("kinds.sve");
	const koord3d pos = surface(4, 4)->get_pos();
	// In the order of the list, which sorts its trees for drawing.
	std::vector<std::string> saved;
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::binary, 1, "pak/", SAVEGAME_VERSION));
		objlist_t list;
		for (const std::string &kind : kinds) {
			// The id is looked up by name, because sorting gives the kinds other positions than
			// the order in which they were registered.
			ASSERT_TRUE(list.add(new baum_t(pos, id_of(baum_t::find_tree(kind.c_str())), 10, 0)));
		}
		for (uint8 i = 0; i < list.get_top(); i++) {
			saved.push_back(static_cast<const baum_t *>(list.bei(i))->get_desc()->get_name());
		}
		// The same list is written three times in a row, so that the names come again within one
		// file.
		for (int round = 0; round < 3; round++) {
			list.rdwr(&file, pos);
		}
		ASSERT_EQ(file.close(), nullptr);
	}
	baum_t::reset();
	// "oa" is left out this time, while the file still holds its trees.
	for (const char *name : {"oak", "oaken", "birch"}) {
		tree_kind(name, 4, TEMPERATE, 3, 1000);
	}
	baum_t::successfully_loaded();
	loadsave_t file;
	ASSERT_TRUE(file.rd_open(path.c_str()));
	for (int round = 0; round < 3; round++) {
		// A new list for each round; otherwise the trees of the round before would add to the
		// count.
		objlist_t list;
		list.rdwr(&file, pos);
		ASSERT_FALSE(file.has_error());
		ASSERT_EQ(list.get_top(), saved.size()) << round;
		for (uint8 i = 0; i < list.get_top(); i++) {
			const std::string read = static_cast<const baum_t *>(list.bei(i))->get_desc()->get_name();
			// Which kind takes the place of the missing one is left open, but it must be one that
			// is registered.
			if (saved[i] == "oa") {
				EXPECT_THAT(read, AnyOf("oak", "oaken", "birch")) << round << " " << int(i);
			}
			else {
				EXPECT_EQ(read, saved[i]) << round << " " << int(i);
			}
		}
	}
}

} // namespace
