/*
 * Checks how a map square keeps its list of grounds, and what becomes of objects, ways, texts and
 * stations when that list changes. The surface is entry 0 and the other grounds follow by height.
 * A ground on the list belongs to the square, while one that was refused or removed belongs to the
 * caller, who deletes it. Deleting an object must also take it off the ground that holds it, so
 * several tests delete objects or a whole square and look at what remains. The GroundKinds tests
 * need no world and check the kinds, shapes and view modes by themselves.
 */
#include <gmock/gmock.h>

#include "boden/brueckenboden.h"
#include "boden/fundament.h"
#include "boden/monorailboden.h"
#include "boden/tunnelboden.h"
#include "boden/wasser.h"
#include "boden/wege/weg.h"
#include "support/test_support.h"
#include "utils/cbuffer_t.h"
#include "velplan.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class SquareTest : public world_test_t {};

// Gives the heights in stored order with the surface first, so a single ElementsAre checks both
// the number of grounds and their order.
std::vector<int> heights_of(const planquadrat_t &plan)
{
	std::vector<int> heights;
	for (uint8 i = 0; i < plan.get_ground_count(); i++) {
		heights.push_back(plan.get_ground_at(i)->get_hoehe());
	}
	return heights;
}

TEST_F(SquareTest, GroundsStandInAscendingHeightAfterTheSurface)
{
	planquadrat_t *plan = world->access(koord(3, 3));
	const sint8 z = surface(3, 3)->get_hoehe();
	ASSERT_EQ(plan->get_ground_count(), 1);

	auto *same_height = new monorailboden_t(koord3d(3, 3, z), slope_t::flat);
	{
		// The capture has to exist before the call, because the warning is written while the
		// ground is being refused.
		const log_capture_t log(log_t::LEVEL_WARNING);
		plan->boden_hinzufuegen(same_height);
		EXPECT_THAT(log.text(), HasSubstr("addition ground " + std::string(same_height->get_name()) + " at (3,3," +
		                                  std::to_string(z) + ") will be ignored!"));
	}
	EXPECT_EQ(plan->get_ground_count(), 1) << "a second ground at the surface's height is refused";
	// The square did not take the refused ground, so it is still the test's to delete.
	delete same_height;

	// The order 5, 2, 8 covers each place of insertion: 5 goes behind the surface, 2 between the
	// two, and 8 at the end.
	for (const sint8 dz : {5, 2, 8}) {
		plan->boden_hinzufuegen(new monorailboden_t(koord3d(3, 3, z + dz), slope_t::flat));
	}
	EXPECT_THAT(heights_of(*plan), ElementsAre(z, z + 2, z + 5, z + 8));
	// With three or more grounds only the extra ones are compared.
	auto *at_surface = new monorailboden_t(koord3d(3, 3, z), slope_t::flat);
	// Four grounds are stored by now, so the height that was refused above is accepted and lands
	// at index 1, directly behind the surface.
	plan->boden_hinzufuegen(at_surface);
	EXPECT_THAT(heights_of(*plan), ElementsAre(z, z, z + 2, z + 5, z + 8));
	// Two grounds share the height z here, and the lookup has to answer with the surface.
	EXPECT_EQ(plan->get_boden_in_hoehe(z), surface(3, 3));
	EXPECT_EQ(plan->get_boden_in_hoehe(z + 5)->get_hoehe(), z + 5);
	EXPECT_EQ(plan->get_boden_in_hoehe(z + 4), nullptr);
	EXPECT_TRUE(surface(3, 3)->ist_karten_boden());
	EXPECT_FALSE(at_surface->ist_karten_boden());

	for (const sint8 dz : {0, 5, 8}) {
		// The lookup at z would return the surface, so the extra ground at that height can only be
		// reached through its own pointer.
		grund_t *gr = dz == 0 ? at_surface : plan->get_boden_in_hoehe(z + dz);
		// Removal only takes the ground off the list, so each one has to be deleted afterwards.
		EXPECT_TRUE(plan->boden_entfernen(gr));
		delete gr;
	}
	EXPECT_THAT(heights_of(*plan), ElementsAre(z, z + 2));
	grund_t *last = plan->get_ground_at(1);
	// Going from two grounds back to one must leave the surface in place as the map's ground.
	EXPECT_TRUE(plan->boden_entfernen(last));
	delete last;
	EXPECT_EQ(plan->get_ground_count(), 1);
	EXPECT_EQ(plan->get_kartenboden(), surface(3, 3));
}

TEST_F(SquareTest, ReplacingAGroundKeepsTextAndObjectsInOrder)
{
	planquadrat_t *plan = world->access(koord(2, 5));
	grund_t *old = plan->get_kartenboden();
	old->set_text("Hill");
	auto *tree = new test_obj_t(obj_t::baum, 0, 3);
	auto *house = new test_obj_t(obj_t::gebaeude);
	old->obj_add(tree);
	old->obj_add(house);
	auto *replacement = new fundament_t(old->get_pos(), slope_t::flat);
	// From here on the test no longer touches old; its text and objects are expected on the
	// replacement, which now belongs to the square.
	plan->boden_ersetzen(old, replacement);
	EXPECT_EQ(plan->get_kartenboden(), replacement);
	EXPECT_TRUE(replacement->ist_karten_boden());
	EXPECT_STREQ(replacement->get_text(), "Hill");
	ASSERT_EQ(replacement->get_objlist().get_top(), 2);
	// The tree was added first but stands behind the house, so the order comes from the kind of
	// object and not from the time of adding. The move has to keep it.
	EXPECT_EQ(replacement->obj_bei(0), house);
	EXPECT_EQ(replacement->obj_bei(1), tree);
	EXPECT_EQ(plan->get_boden_von_obj(tree), replacement);
}

TEST_F(SquareTest, ReplacingAGroundTakesItsWaysAlong)
{
	for (const bool with_way : {false, true}) {
		// Each round uses a square of its own, (2, 4) without and (3, 4) with a road, so both
		// start from an untouched ground.
		planquadrat_t *plan = world->access(koord(with_way ? 3 : 2, 4));
		grund_t *old = plan->get_kartenboden();
		weg_t *road = with_way ? weg_t::alloc(road_wt) : nullptr;
		if (road) {
			old->neuen_weg_bauen(road, ribi_t::northsouth, nullptr);
		}
		auto *replacement = new brueckenboden_t(old->get_pos(), slope_t::flat, slope_t::flat);
		plan->boden_ersetzen(old, replacement);
		EXPECT_EQ(replacement->hat_wege(), with_way);
		// In the round without a way road is null, so the same line checks both cases. With a way
		// it must be the very same object, not a copy.
		EXPECT_EQ(replacement->get_weg(road_wt), road);
		// Objects other than ways start behind them.
		EXPECT_EQ(replacement->get_first_obj_index(), with_way ? 1 : 0);
	}
}

TEST_F(SquareTest, DeletingAnObjectTakesItOffItsGround)
{
	grund_t *gr = surface(1, 1);
	auto *tree = new test_obj_t(obj_t::baum);
	tree->set_pos(gr->get_pos());
	gr->obj_add(tree);
	// Nothing takes the tree off the ground beforehand; its destructor has to do that by way of
	// the position set above.
	delete tree;
	EXPECT_TRUE(gr->get_objlist().empty());

	// One whose position is off by a height is still found on its square.
	auto *stray = new test_obj_t(obj_t::baum);
	// There is no ground three levels up, so a lookup by exact position fails and the other
	// grounds of the square must be searched.
	stray->set_pos(gr->get_pos() + koord3d(0, 0, 3));
	gr->obj_add(stray);
	delete stray;
	EXPECT_TRUE(gr->get_objlist().empty());

	// Flagged or unplaced objects touch no ground.
	for (const bool flagged : {true, false}) {
		// One round sets the flag on an object with a valid position, the other never sets a
		// position. Either condition alone is enough to leave the list as it is.
		auto *loose = new test_obj_t(obj_t::baum);
		gr->obj_add(loose);
		if (flagged) {
			loose->set_pos(gr->get_pos());
			loose->set_flag(obj_t::not_on_map);
		}
		delete loose;
		EXPECT_EQ(gr->get_objlist().get_top(), 1);
		// The list still holds a pointer to the deleted object. It must go before anything walks
		// the list again.
		gr->get_objlist().remove_last();
	}
}

/// Notes what its square answers for every height while it is being removed.
class asking_obj_t : public test_obj_t {
public:
	asking_obj_t(const planquadrat_t &plan, std::vector<std::vector<int>> &seen) :
	    test_obj_t(obj_t::leitung), plan(plan), seen(seen)
	{
		// The square in the test below is not part of the world, so the base destructor must not
		// go looking for this object on the map.
		set_flag(obj_t::not_on_map);
	}
	// Runs in the middle of clearing and looks up each ground still listed by its own height. The
	// last number is the surface, and -1 marks a lookup that found nothing.
	~asking_obj_t() override
	{
		std::vector<int> found;
		for (uint8 i = 0; i < plan.get_ground_count(); i++) {
			const grund_t *gr = plan.get_boden_in_hoehe(plan.get_ground_at(i)->get_hoehe());
			found.push_back(gr ? gr->get_hoehe() : -1);
		}
		found.push_back(plan.get_kartenboden() ? plan.get_kartenboden()->get_hoehe() : -1);
		seen.push_back(found);
	}

	// Both are references, so the square and the notes must live longer than the object.
	const planquadrat_t &plan;
	std::vector<std::vector<int>> &seen;
};

TEST_F(SquareTest, ClearingRemovesTheUpperGroundsFirstAndTheirObjectsFindTheGroundsLeft)
{
	for (const int extra : {1, 2, 3}) {
		// Declared outside the inner block because the objects write into it from their
		// destructors when plan goes at the end of that block.
		std::vector<std::vector<int>> seen;
		{
			planquadrat_t plan;
			plan.kartenboden_setzen(new boden_t(koord3d(4, 4, 0), slope_t::flat), true);
			for (int i = 1; i <= extra; i++) {
				auto *bridge = new brueckenboden_t(koord3d(4, 4, sint8(2 * i)), slope_t::flat, slope_t::flat);
				plan.boden_hinzufuegen(bridge);
				bridge->obj_add(new asking_obj_t(plan, seen));
			}
			plan.get_kartenboden()->obj_add(new asking_obj_t(plan, seen));
		}
		// The top ground goes first; each object finds every ground still there, the surface last of all.
		std::vector<std::vector<int>> expected;
		// With two extra grounds at 2 and 4 this gives {0, 2, 0} and {0, 0}, and the surface adds
		// another {0, 0}. An upper ground is thus already off the list when its objects go, while
		// the surface still answers for itself.
		for (int left = extra; left >= 1; left--) {
			std::vector<int> found;
			for (int i = 0; i < left; i++) {
				found.push_back(2 * i);
			}
			found.push_back(0);
			expected.push_back(found);
		}
		expected.push_back({0, 0});
		EXPECT_EQ(seen, expected) << extra << " grounds above the surface";
	}
}

TEST_F(SquareTest, StationListGrowsInStepsOfFour)
{
	planquadrat_t *plan = world->access(koord(4, 4));
	for (uint16 i = 1; i <= 5; i++) {
		// The ids are set by hand without creating stations, as the list is only compared by
		// handle here.
		halthandle_t halt;
		halt.set_id(i);
		plan->halt_list_insert_at(halt, plan->get_halt_list_count());
	}
	EXPECT_EQ(plan->get_halt_list_count(), 5);
	halthandle_t third;
	third.set_id(3);
	EXPECT_TRUE(plan->is_connected(third));
	plan->halt_list_remove(third);
	EXPECT_FALSE(plan->is_connected(third));
	EXPECT_EQ(plan->get_halt_list_count(), 4);
	// With 3 gone, id 4 has moved up from index 3 to index 2, so the gap is closed without
	// changing the order.
	EXPECT_EQ(plan->get_halt_list()[2].get_id(), 4);
}

TEST_F(SquareTest, SwapExchangesEverything)
{
	planquadrat_t *a = world->access(koord(0, 0)), *b = world->access(koord(1, 0));
	grund_t *ga = a->get_kartenboden(), *gb = b->get_kartenboden();
	a->set_climate(desert_climate);
	swap(*a, *b);
	EXPECT_EQ(a->get_kartenboden(), gb);
	EXPECT_EQ(b->get_kartenboden(), ga);
	EXPECT_EQ(b->get_climate(), desert_climate);
	// Swapping back puts each ground on the square its position names before the world is taken
	// down.
	swap(*a, *b);
}

TEST_F(SquareTest, LoweringAndRaisingTurnLandIntoWaterAndBack)
{
	const koord k(6, 6);
	planquadrat_t *plan = world->access(k);
	const sint8 water = world->get_water_hgt(k);
	grund_t *land = plan->get_kartenboden();
	// The height is changed first; abgesenkt() then looks at it and exchanges the ground. The
	// pointer land is not used after that.
	land->set_hoehe(water - 1);
	plan->abgesenkt();
	ASSERT_TRUE(plan->get_kartenboden()->is_water());
	// The land was set one below the water level, but the water ground that replaces it lies at
	// the level itself.
	EXPECT_EQ(plan->get_kartenboden()->get_hoehe(), water);

	// Exactly the water level is enough to become land again, whereas the lowering above went to
	// one below it.
	plan->get_kartenboden()->set_hoehe(water);
	plan->angehoben();
	EXPECT_FALSE(plan->get_kartenboden()->is_water());
	EXPECT_EQ(plan->get_kartenboden()->get_typ(), grund_t::boden);
}

TEST(GroundKinds, NamesTypesAndShapes)
{
	struct kind_case {
		grund_t *ground;
		grund_t::typ type;
		const char *name;
	};
	const koord3d pos(2, 2, 4);
	const kind_case cases[] = {
	    {new boden_t(pos, slope_t::flat), grund_t::boden, "Boden"},
	    {new fundament_t(pos, slope_t::flat), grund_t::fundament, "Fundament"},
	    {new tunnelboden_t(pos, slope_t::flat), grund_t::tunnelboden, "Tunnelboden"},
	    {new brueckenboden_t(pos, slope_t::flat, slope_t::flat), grund_t::brueckenboden, "Brueckenboden"},
	};
	for (const auto &[ground, type, name] : cases) {
		EXPECT_EQ(ground->get_typ(), type);
		EXPECT_STREQ(ground->get_name(), name);
		EXPECT_EQ(ground->ist_natur(), type == grund_t::boden || type == grund_t::tunnelboden);
		// No square holds these grounds, so the loop has to delete them itself.
		delete ground;
	}
	// A foundation on a slope stands flat at the slope's highest corner.
	const std::pair<int, int> raised_by[] = {
	    {slope_t::rising_north, 1}, {2 * slope_t::rising_east, 2}, {slope_t::northwest, 1}, {2 * slope_t::southwest, 2}};
	// The factor 2 doubles the height of the slope's corners: 2 * rising_east at height 3 puts the
	// foundation at 3 + 2 = 5, while rising_north alone gives 4.
	for (const auto &[slope, raised] : raised_by) {
		fundament_t foundation(koord3d(0, 0, 3), static_cast<slope_t::type>(slope));
		EXPECT_EQ(foundation.get_hoehe(), 3 + raised);
		EXPECT_EQ(foundation.get_grund_hang(), slope_t::flat);
	}
}

TEST(GroundKinds, UndergroundModes)
{
	// Each case is mode and level, then the mode and level expected. Only mode 2 keeps the level
	// it is given: 10 and -3 stay, while mode 0 always gives 127 and mode 1 gives -128. The
	// unknown mode 7 is treated as 0.
	const std::tuple<uint8, sint8, uint8, sint8> cases[] = {
	    {0, 10, 0, 127}, {1, 10, 1, -128}, {2, 10, 2, 10}, {7, 10, 0, 127}, {2, -3, 2, -3}};
	for (const auto &[mode, level, want_mode, want_level] : cases) {
		grund_t::set_underground_mode(mode, level);
		EXPECT_EQ(grund_t::underground_mode, want_mode);
		EXPECT_EQ(grund_t::underground_level, want_level);
	}
	// The mode is static, so it would otherwise carry over into the tests that follow.
	grund_t::set_underground_mode(0, 0);
}

TEST_F(SquareTest, TileTexts)
{
	grund_t *gr = surface(3, 4);
	// The flag is cleared first so that the next check sees only what set_text() does.
	world->unset_dirty();
	gr->set_text(nullptr);
	EXPECT_FALSE(world->is_dirty()) << "clearing no text changes nothing";
	gr->set_text("A");
	gr->set_text("B");
	EXPECT_STREQ(gr->get_text(), "B");
	EXPECT_TRUE(world->is_dirty());

	const sint8 z = gr->get_hoehe();
	// Two grounds share one square here. A text has to belong to its own height, so neither
	// setting nor clearing one may touch the other.
	auto *deck = new monorailboden_t(koord3d(3, 4, z + 7), slope_t::flat);
	world->access(koord(3, 4))->boden_hinzufuegen(deck);
	deck->set_text("deck");
	EXPECT_STREQ(gr->get_text(), "B");
	EXPECT_STREQ(deck->get_text(), "deck");
	gr->set_text(nullptr);
	EXPECT_EQ(gr->get_text(), nullptr);
	EXPECT_STREQ(deck->get_text(), "deck");
}

TEST_F(SquareTest, WaterConnectsToWaterAndDrawsAlikeOnly)
{
	// Two water tiles next to each other, one with a building.
	for (const sint16 x : {8, 9}) {
		planquadrat_t *plan = world->access(koord(x, 8));
		plan->kartenboden_setzen(new wasser_t(koord3d(x, 8, 0)), true);
	}
	auto *dock = new test_obj_t(obj_t::gebaeude);
	surface(9, 8)->obj_add(dock);
	auto *west = static_cast<wasser_t *>(surface(8, 8));
	// The result depends on the neighbours, so both water tiles and the dock must be in place
	// before this call.
	west->recalc_ribis();
	// The way directions include the neighbour with the building, but the display directions leave
	// it out. The dock on one tile is enough to separate the two in the drawing, so both sides
	// give none.
	EXPECT_EQ(west->get_weg_ribi(water_wt), ribi_t::east);
	EXPECT_EQ(west->get_display_ribi(), ribi_t::none);
	EXPECT_EQ(west->get_weg_ribi(road_wt), ribi_t::none);
	auto *east = static_cast<wasser_t *>(surface(9, 8));
	east->recalc_ribis();
	EXPECT_EQ(east->get_weg_ribi(water_wt), ribi_t::west);
	EXPECT_EQ(east->get_display_ribi(), ribi_t::none);
}

} // namespace

namespace {

TEST_F(SquareTest, InformationTextNamesTheGroundAndItsClimate)
{
	world->access(koord(2, 2))->set_climate(tundra_climate);
	cbuffer_t buf;
	surface(2, 2)->info(buf);
	EXPECT_STREQ(buf.get_str(), "Boden\ntundra");

	test_obj_t owned(obj_t::gebaeude);
	owned.set_owner(world->get_player(0));
	cbuffer_t owner;
	owned.info(owner);
	EXPECT_STREQ(owner.get_str(), "player -1\n\n");
	owned.set_owner_nr(15);
	cbuffer_t none;
	owned.info(none);
	EXPECT_STREQ(none.get_str(), "Kein Besitzer\n\n") << "the trailing line break is trimmed, then two follow";
	// This object is on the stack and was never put on a ground, so its destructor must not search
	// the map for it.
	owned.set_flag(obj_t::not_on_map);
}

} // namespace

TEST_F(SquareTest, ADeletedObjectLeavesTheGroundThatHoldsItWhereverItsPositionPointsTo)
{
	const sint8 z = surface(3, 3)->get_hoehe();
	world->access(koord(3, 3))->boden_hinzufuegen(new monorailboden_t(koord3d(3, 3, z + 2), slope_t::flat));
	// held_by is the ground that really has the object, said is the position the object claims
	// when it is deleted. The last case puts them at opposite ends of the map, so a search has to
	// reach the very last square.
	const struct {
		const char *where;
		koord3d held_by;
		koord3d said;
	} cases[] = {
	    {"on its own ground", koord3d(3, 3, z), koord3d(3, 3, z)},
	    {"on another ground of its square", koord3d(3, 3, z + 2), koord3d(3, 3, z)},
	    {"on another square", koord3d(6, 2, surface(6, 2)->get_hoehe()), koord3d(3, 3, z)},
	    {"on the last square of the map", koord3d(world->get_size().x - 1, world->get_size().y - 1,
	                                          surface(world->get_size().x - 1, world->get_size().y - 1)->get_hoehe()),
	        koord3d(0, 0, surface(0, 0)->get_hoehe())},
	};
	for (const auto &[where, held_by, said] : cases) {
		SCOPED_TRACE(where);
		grund_t *gr = world->lookup(held_by);
		ASSERT_NE(gr, nullptr);
		// Compared with the count before adding, as the ground may already hold other objects.
		const uint8 before = gr->get_objlist().get_top();
		auto *obj = new test_obj_t(obj_t::baum);
		ASSERT_TRUE(gr->obj_add(obj));
		// Set after obj_add(), so that the position no longer has to agree with the ground holding
		// the object.
		obj->set_pos(said);
		delete obj;
		EXPECT_EQ(gr->get_objlist().get_top(), before) << "no ground keeps the deleted object";
	}
}
