#include <gmock/gmock.h>

#include "obj/roadsign.h"
#include "vehicle/convoy_support.h"
#include "velhalt.h"

using namespace testing;

namespace {

/// A road from the west that forks behind a choose sign into two bays of one stop:
/// the main bay (10, 5) straight on and the side bay (10, 6) by (8, 6).
class RoadChooseSignTest : public convoy_world_test_t {
protected:
	RoadChooseSignTest()
	{
		road_row(2, 10, 5);
		road_tile(8, 5, ribi_t::south);
		road_row(8, 10, 6);
		road_tile(8, 6, ribi_t::north);
		halt = stop(10, 5, "Bays");
		add_stop_tile(halt, 10, 6);
		choose = descs.sign("choose", road_wt, roadsign_desc_t::CHOOSE_SIGN, 4);
		grund_t *gr = surface(7, 5);
		auto *sign = new roadsign_t(player, gr->get_pos(), ribi_t::east, choose);
		gr->obj_add(sign);
		sign->set_dir(ribi_t::east);
	}

	/// A bus from (x, 5) to the main bay that stays there.
	convoi_t *bus_to_main_bay(sint16 x)
	{
		convoi_t *cnv = bus_at(x, 5, {koord(x, 5), koord(10, 5)});
		cnv->get_schedule()->access_entry(1).minimum_loading = 100;
		cnv->start();
		return cnv;
	}

	void step_all(const std::vector<convoi_t *> &cnvs, int frames)
	{
		for (int frame = 0; frame < frames; frame++) {
			for (convoi_t *c : cnvs) {
				c->sync_step(64);
			}
			world->step();
		}
	}

	halthandle_t halt;
	roadsign_desc_t *choose = nullptr;
};

TEST_F(RoadChooseSignTest, ABusFindsTheFreeBayWhenItsOwnIsTaken)
{
	convoi_t *first = bus_to_main_bay(3);
	step_all({first}, 3000);
	ASSERT_EQ(first->front()->get_pos().get_2d(), koord(10, 5));
	EXPECT_EQ(first->front()->get_target_halt(), halt) << "the sign reserved the bay it drove to";

	convoi_t *second = bus_to_main_bay(3);
	// It stops before the sign and chooses in the waiting state, which the next world step gives it: the frame in
	// which its route first leads to the side bay finds it still before the sign.
	koord chose_at = koord::invalid;
	for (int frame = 0; frame < 4000 && second->front()->get_pos().get_2d() != koord(10, 6); frame++) {
		step_all({first, second}, 1);
		if (chose_at == koord::invalid && second->get_route()->back() == surface(10, 6)->get_pos()) {
			chose_at = second->front()->get_pos().get_2d();
		}
		ASSERT_NE(second->front()->get_pos(), first->front()->get_pos()) << frame;
	}
	EXPECT_EQ(chose_at, koord(6, 5)) << "it chose the free bay at the sign";
	EXPECT_EQ(second->front()->get_pos().get_2d(), koord(10, 6));
	EXPECT_EQ(second->get_route()->back(), surface(10, 6)->get_pos());
	EXPECT_EQ(first->front()->get_pos().get_2d(), koord(10, 5));
}

TEST_F(RoadChooseSignTest, TheChosenBayIsItsFarthestFreeTile)
{
	add_stop_tile(halt, 9, 6);
	convoi_t *first = bus_to_main_bay(3);
	step_all({first}, 3000);
	ASSERT_EQ(first->front()->get_pos().get_2d(), koord(10, 5));
	convoi_t *second = bus_to_main_bay(3);
	step_all({first, second}, 4000);
	EXPECT_EQ(second->get_route()->back(), surface(10, 6)->get_pos()) << "not the near tile (9, 6)";
	EXPECT_EQ(second->front()->get_pos().get_2d(), koord(10, 6));
}

TEST_F(RoadChooseSignTest, WithBothBaysTakenABusWaitsAtTheSign)
{
	convoi_t *first = bus_to_main_bay(3);
	step_all({first}, 3000);
	convoi_t *second = bus_to_main_bay(3);
	step_all({first, second}, 4000);
	ASSERT_EQ(second->front()->get_pos().get_2d(), koord(10, 6));
	convoi_t *third = bus_to_main_bay(2);
	step_all({first, second, third}, 4000);
	EXPECT_EQ(third->front()->get_pos().get_2d(), koord(6, 5));
	EXPECT_EQ(third->get_akt_speed(), 0);
	EXPECT_FALSE(third->front()->get_target_halt().is_bound());
}

TEST_F(RoadChooseSignTest, ASignFacingTheOtherWayIsIgnored)
{
	roadsign_t *sign = static_cast<roadsign_t *>(surface(7, 5)->suche_obj(obj_t::roadsign));
	sign->set_dir(ribi_t::west);
	convoi_t *first = bus_to_main_bay(3);
	step_all({first}, 3000);
	ASSERT_EQ(first->front()->get_pos().get_2d(), koord(10, 5));
	EXPECT_FALSE(first->front()->get_target_halt().is_bound());
}

} // namespace
