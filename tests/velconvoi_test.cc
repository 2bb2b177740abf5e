/*
 * Covers the convoy as an object: its vehicles and the sums kept over them, its name, its
 * statistics, its waiting times and states, and what it leaves behind when it is removed. Most
 * tests build a convoy by hand from vehicles that stand on no tile; those about starting and the
 * crossing put a bus on a real road. Vehicles still in a convoy go with it on destroy(), while one
 * taken out belongs to the caller.
 */
#include <gmock/gmock.h>

#include "dataobj/crossing_logic.h"
#include "obj/crossing.h"
#include "support/test_support.h"
#include "utils/cbuffer_t.h"
#include "vehicle/convoy_support.h"
#include "velhalt.h"

using namespace testing;

namespace {

class ConvoyTest : public convoy_world_test_t {
protected:
	// Given no valid position and marked as off the map, so it can join a convoy without a road
	// under it.
	road_vehicle_t *parked_vehicle(const vehicle_desc_t *kind)
	{
		auto *v = new road_vehicle_t(koord3d::invalid, kind, player, nullptr);
		v->set_flag(obj_t::not_on_map);
		return v;
	}

	// Lengths count sixteenths of a tile. Length and capacity are both part of the name, so kinds
	// that differ in either get different names; without capacity there are no goods.
	vehicle_desc_t *of_length(uint8 len, uint16 capacity = 0)
	{
		vehicle_desc_t *d = vehicle("Len" + std::to_string(len) + "_" + std::to_string(capacity), 0, 1000, 60, capacity,
		    capacity ? passengers : nullptr);
		d->len = len;
		return d;
	}
};

TEST_F(ConvoyTest, TileLengthCountsTheLastVehicleAsAtLeastHalfATile)
{
	// The last vehicle counts as at least 8, and the sum is rounded up to tiles of 16. So {12, 4}
	// is 12 + 8 = 20 and takes two tiles, although the vehicles together are just 16 long, while
	// {4, 4} is 12 and takes one.
	const struct {
		std::vector<uint8> lengths;
		uint16 tiles;
	} cases[] = {{{4}, 1}, {{8}, 1}, {{16}, 1}, {{17}, 2}, {{8, 8}, 1}, {{8, 8, 8}, 2}, {{16, 4}, 2}, {{12, 4}, 2},
	    {{4, 4}, 1}, {{16, 16, 16}, 3}};
	for (const auto &[lengths, tiles] : cases) {
		auto *cnv = new convoi_t(player);
		uint32 sum = 0;
		for (const uint8 len : lengths) {
			cnv->add_vehikel(parked_vehicle(of_length(len)));
			sum += len;
		}
		EXPECT_EQ(cnv->get_tile_length(), tiles) << lengths.size() << " vehicles, " << sum;
		EXPECT_EQ(cnv->get_length(), sum);
		cnv->destroy();
	}
}

TEST_F(ConvoyTest, VehiclesInFrontAndRemovedKeepTheFlagsAndSums)
{
	auto *cnv = new convoi_t(player);
	road_vehicle_t *first = parked_vehicle(bus), *second = parked_vehicle(of_length(8, 20));
	cnv->add_vehikel(first);
	EXPECT_TRUE(first->is_leading());
	EXPECT_TRUE(first->is_last()) << "one vehicle is both";
	// The flag puts the new vehicle in front, so the old one has to give up leading and remain
	// last.
	cnv->add_vehikel(second, true);
	EXPECT_EQ(cnv->get_vehikel(0), second);
	EXPECT_EQ(cnv->get_vehikel(1), first);
	EXPECT_TRUE(second->is_leading());
	EXPECT_FALSE(first->is_leading());
	EXPECT_TRUE(first->is_last());
	EXPECT_EQ(cnv->get_sum_power(), 100);
	EXPECT_EQ(cnv->get_sum_weight(), 11000);
	EXPECT_EQ(cnv->get_sum_running_costs(), -240);
	EXPECT_EQ(cnv->get_min_top_speed(), 60 * 64 / 5);
	// Both carry passengers, and the shared category is listed once.
	EXPECT_THAT(cnv->get_goods_catg_index(), ElementsAre(0));

	EXPECT_EQ(cnv->remove_vehikel_bei(2), nullptr) << "beyond the count";
	EXPECT_EQ(cnv->remove_vehikel_bei(0), second);
	EXPECT_EQ(cnv->get_min_top_speed(), 80 * 64 / 5) << "the slower one left";
	EXPECT_TRUE(first->is_leading());
	EXPECT_EQ(cnv->remove_vehikel_bei(0), first);
	// An empty convoy reads as full, and its top speed has no bound because no vehicle sets one.
	EXPECT_EQ(cnv->get_loading_level(), 100);
	EXPECT_EQ(cnv->get_min_top_speed(), convoi_t::SPEED_UNLIMITED);
	EXPECT_TRUE(cnv->get_goods_catg_index().empty());
	EXPECT_EQ(cnv->get_sum_weight(), 0);
	// Removing a vehicle hands it over, so destroying the convoy would not free these two.
	delete first;
	delete second;
	cnv->destroy();
}

TEST_F(ConvoyTest, NamesKeepOrGetTheirNumber)
{
	auto *cnv = new convoi_t(player);
	const std::string prefix = "(" + std::to_string(cnv->self_handle().get_id()) + ") ";
	EXPECT_EQ(cnv->get_name(), prefix + "Unnamed");
	EXPECT_EQ(cnv->get_name_offset(), prefix.size());
	// A number in front is skipped by the offset when it is the convoy's own; "(99) " is ordinary
	// text, so its offset is 0. The shown name holds 127 characters with its number: a
	// five-character prefix leaves room for 122 of the 200.
	const struct {
		std::string name;
		bool with_new_id;
		std::string shown;
		size_t offset;
	} cases[] = {
	    {"Night bus", true, prefix + "Night bus", prefix.size()},
	    {prefix + "Kept", false, prefix + "Kept", prefix.size()},
	    {"(99) Other", false, "(99) Other", 0},
	    {"Plain", false, "Plain", 0},
	    {std::string(200, 'x'), true, prefix + std::string(127 - prefix.size(), 'x'), prefix.size()},
	};
	for (const auto &[name, with_new_id, shown, offset] : cases) {
		cnv->set_name(name.c_str(), with_new_id);
		EXPECT_EQ(cnv->get_name(), shown) << name;
		EXPECT_EQ(cnv->get_name_offset(), offset) << name;
	}
	cnv->destroy();
}

TEST_F(ConvoyTest, ManyConvoysKeepTheirOwnNamesAndStatisticsWhileOthersComeAndGo)
{
	// More convoys than one block of memory holds, and again after half of them left and others took their places.
	std::vector<convoi_t *> convoys;
	std::vector<int> tags;
	// The tag goes into the name, two bookings of opposite sign and the wait, so a convoy that
	// shared memory with another would show a foreign value.
	const auto add = [&](int tag) {
		auto *cnv = new convoi_t(player);
		cnv->set_name(("Convoy " + std::to_string(tag)).c_str(), false);
		cnv->book(tag, CONVOI_REVENUE);
		cnv->book(-tag, CONVOI_OPERATIONS);
		cnv->set_wait_lock(tag);
		convoys.push_back(cnv);
		tags.push_back(tag);
	};
	const auto check = [&](const char *when) {
		for (size_t i = 0; i < convoys.size(); i++) {
			const convoi_t *cnv = convoys[i];
			ASSERT_EQ(cnv->get_name(), "Convoy " + std::to_string(tags[i])) << when;
			ASSERT_EQ(cnv->get_financial_history(0, CONVOI_REVENUE), tags[i]) << when;
			ASSERT_EQ(cnv->get_financial_history(0, CONVOI_OPERATIONS), -tags[i]) << when;
			// Nothing was booked for last month, so a value here would be left over from a convoy
			// that used the place before.
			ASSERT_EQ(cnv->get_financial_history(1, CONVOI_REVENUE), 0) << when;
			ASSERT_EQ(cnv->get_wait_lock(), tags[i]) << when;
			ASSERT_EQ(cnv->get_jahresgewinn(), 0) << when;
		}
	};
	for (int tag = 0; tag < 700; tag++) {
		add(tag);
	}
	check("created");
	// Runs from the back, because erasing shifts only the entries already visited. The 350 even
	// places go, and with the 400 added next there are 750 convoys.
	for (size_t i = convoys.size(); i-- > 0;) {
		if (i % 2 == 0) {
			convoys[i]->destroy();
			convoys.erase(convoys.begin() + sint64(i));
			tags.erase(tags.begin() + sint64(i));
		}
	}
	for (int tag = 1000; tag < 1400; tag++) {
		add(tag);
	}
	check("after others left and came");
	EXPECT_EQ(world->convoys().get_count(), convoys.size());
	for (convoi_t *cnv : convoys) {
		cnv->destroy();
	}
	convoys.clear();
	tags.clear();
	// The memory went back with the last convoy; a new one starts afresh.
	add(7);
	check("after all left");
	convoys[0]->destroy();
}

TEST_F(ConvoyTest, TheWaitAfterAWorldStepFollowsTheState)
{
	// A step sets a wait when none is left: 25000 without a route, 2500 while waiting for
	// clearance, none while driving or leaving a depot. A wait still running, such as the 300 in
	// the last row, is kept.
	const struct {
		convoi_t::states state;
		sint32 left, after;
	} cases[] = {
	    {convoi_t::NO_ROUTE, 0, 25000},
	    {convoi_t::WAITING_FOR_CLEARANCE_ONE_MONTH, 0, 2500},
	    {convoi_t::CAN_START_TWO_MONTHS, 0, 2500},
	    {convoi_t::DRIVING, 0, 0},
	    {convoi_t::LEAVING_DEPOT, 0, 0},
	    {convoi_t::DRIVING, 300, 300},
	};
	for (const auto &[state, left, after] : cases) {
		// Off the road, so that a waiting bus cannot go on.
		convoi_t *cnv = bus_at(14, 14, {});
		cnv->set_state(state);
		cnv->set_wait_lock(left);
		cnv->step();
		if (state == convoi_t::NO_ROUTE) {
			EXPECT_EQ(cnv->get_state(), convoi_t::NO_ROUTE) << "an empty schedule finds no route";
		}
		EXPECT_EQ(cnv->get_wait_lock(), after) << convoi_t::state_names[state];
		cnv->destroy();
	}
}

TEST_F(ConvoyTest, StartingOnlyFromADepotState)
{
	road_row(2, 12, 5);
	convoi_t *cnv = bus_at(3, 5, {koord(3, 5), koord(10, 5)});
	cnv->set_state(convoi_t::DRIVING);
	log_capture_t log;
	cnv->start();
	EXPECT_EQ(cnv->get_state(), convoi_t::DRIVING);
	EXPECT_THAT(log.text(), HasSubstr("called with state=DRIVING"));
	// The refused start must not have entered the convoy for frame stepping either.
	EXPECT_FALSE(world->get_sync_list().is_contained(cnv));
	cnv->set_state(convoi_t::INITIAL);
	EXPECT_EQ(cnv->get_pos(), cnv->get_home_depot()) << "in a depot a convoy is where its depot is";
	cnv->start();
	EXPECT_EQ(cnv->get_state(), convoi_t::ROUTING_1);
	// Starting records the tile it stands on as its home.
	EXPECT_EQ(cnv->get_home_depot(), surface(3, 5)->get_pos());
	EXPECT_TRUE(world->get_sync_list().is_contained(cnv));
	EXPECT_TRUE(cnv->front()->get_has_driven());
}

TEST_F(ConvoyTest, ABusRemovedOnACrossingOverTwoTracksLetsTheCrossingGo)
{
	crossing_logic_t::register_desc(descs.crossing("level crossing", road_wt, track_wt, 80, 120));
	const way_desc_t *rails = descs.way("track", track_wt, 120);
	road_column(5, 2, 10);
	// Tracks over rows 5 and 6 cut the road column at (5, 5) and (5, 6), two neighbouring tiles
	// that must share one crossing logic.
	for (const sint16 y : {sint16(5), sint16(6)}) {
		for (sint16 x = 4; x <= 6; x++) {
			weg_t *w = weg_t::alloc(track_wt);
			w->set_desc(rails);
			surface(x, y)->neuen_weg_bauen(w, ribi_t::eastwest, nullptr);
		}
	}
	// Null where no crossing stands, which the first check below relies on.
	const auto logic = [&](sint16 y) {
		const auto *cr = static_cast<const crossing_t *>(surface(5, y)->suche_obj(obj_t::crossing));
		return cr ? cr->get_logic() : nullptr;
	};
	ASSERT_NE(logic(5), nullptr);
	ASSERT_EQ(logic(5), logic(6)) << "one crossing over both tracks";
	stop(5, 2, "North");
	stop(5, 10, "South");
	convoi_t *cnv = bus_at(5, 2, {koord(5, 2), koord(5, 10)});
	cnv->start();
	// On the first track, about to drive over the second one of the same crossing.
	ASSERT_GE(run(cnv, 4000, [&] { return cnv->front()->get_pos() == surface(5, 5)->get_pos(); }), 0);
	// Both counts are added, so it does not matter which of the two ways is the road.
	ASSERT_EQ(logic(5)->get_count_way1() + logic(5)->get_count_way2(), 1);
	// self_destruct alone does not remove the convoy; the step after it does.
	cnv->self_destruct();
	cnv->step();
	EXPECT_EQ(logic(5)->get_count_way1() + logic(5)->get_count_way2(), 0) << "a train may close it again";
	// The crossing description was registered globally and would otherwise reach the tests that
	// follow.
	crossing_logic_t::reset();
}

TEST_F(ConvoyTest, TheFreightTextSumsTheVehiclesAndShowsEachCapacity)
{
	const halthandle_t a = stop(3, 5, "Alpha"), b = stop(9, 5, "Beta");
	// 55 passengers wait for Beta. The bus takes 30 and the coach 20, so both are full and 5 stay
	// behind; there is no mail, so the van stays empty.
	for (const uint32 amount : {25u, 30u}) {
		ware_t w(passengers);
		w.set_amount(amount);
		w.ziel = w.zwischenziel = b;
		w.zielpos = koord(9, 5);
		a->add_ware_to_halt(w);
	}
	auto *cnv = new convoi_t(player);
	const vehicle_desc_t *van = vehicle("Van", 0, 1000, 60, 10, mail), *coach = of_length(8, 20);
	// The cast gives the list one element type, as bus is a pointer to a non-const description.
	for (const vehicle_desc_t *kind : {static_cast<const vehicle_desc_t *>(bus), coach, van}) {
		road_vehicle_t *v = parked_vehicle(kind);
		cnv->add_vehikel(v);
		vector_tpl<halthandle_t> to;
		to.append(b);
		v->load_cargo(a, to);
	}
	cbuffer_t text;
	cnv->get_freight_info(text);
	const std::string shown = text.get_str();
	EXPECT_THAT(shown, HasSubstr("50/50")) << shown;
	EXPECT_THAT(shown, HasSubstr("0/10")) << "the empty mail van: " << shown;
	size_t lines = 0;
	// Counts the lines for Beta; a separate line for each vehicle would make two.
	for (size_t at = shown.find("> Beta"); at != std::string::npos; at = shown.find("> Beta", at + 1)) {
		lines++;
	}
	EXPECT_EQ(lines, 1u) << "the two vehicles' passengers for Beta are one line: " << shown;
	cnv->destroy();
}

} // namespace
