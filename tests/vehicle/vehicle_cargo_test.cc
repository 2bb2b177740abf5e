// What a vehicle's goods leave behind when they go: the goods that a factory counts as on their way to it.
#include <gmock/gmock.h>

#include <memory>

#include "obj/gebaeude.h"
#include "vehicle/convoy_support.h"
#include "velfab.h"
#include "velhalt.h"

using namespace testing;

namespace {

class loaded_truck_t : public hand_loaded_vehicle_t {
public:
	using hand_loaded_vehicle_t::hand_loaded_vehicle_t;
	/// Carries the packet as if it had been loaded from a station, counted as on its way to its factory.
	void carry(const ware_t &w)
	{
		hand_loaded_vehicle_t::carry(w);
		fabrik_t::update_transit(w, true);
	}
};

class VehicleCargoTest : public convoy_world_test_t {
protected:
	VehicleCargoTest()
	{
		road_row(2, 12, 5);
		a = stop(3, 5, "A");
		b = stop(10, 5, "B");
		// The goods fixture's own factories outlive the world of this one.
		mill = std::make_unique<fabrik_t>(surface(7, 2)->get_pos(), nullptr, nullptr);
		auto *building = new gebaeude_t(surface(7, 2)->get_pos(), nullptr, nullptr);
		building->set_fab(mill.get());
		surface(7, 2)->obj_add(building);
		mill->get_input().resize(1);
		mill->get_input()[0].type = coal;
		truck = vehicle("Truck", 100, 10000, 80, 40, coal);
	}
	~VehicleCargoTest() override
	{
		surface(7, 2)->obj_loesche_alle(nullptr);
		mill.reset();
	}

	sint64 in_transit() const { return mill->get_input()[0].get_stat(0, GOODS_STAT_TRANSIT); }

	halthandle_t a, b;
	std::unique_ptr<fabrik_t> mill;
	vehicle_desc_t *truck;
};

TEST_F(VehicleCargoTest, GoodsThatAVehicleLosesAreNoLongerOnTheirWayToTheFactory)
{
	const struct {
		const char *how;
		bool target_gone;
		void (*lose)(convoi_t *cnv, loaded_truck_t *v, halthandle_t at);
	} cases[] = {
	    {"the convoy is sold", false, [](convoi_t *cnv, loaded_truck_t *, halthandle_t) { cnv->destroy(); }},
	    {"the schedule no longer reaches the next stop", false,
	        [](convoi_t *cnv, loaded_truck_t *, halthandle_t) {
		        auto *none = new truck_schedule_t();
		        none->finish_editing();
		        cnv->set_schedule(none);
		        cnv->destroy();
	        }},
	    {"the target station is gone when unloading", true,
	        [](convoi_t *cnv, loaded_truck_t *v, halthandle_t at) {
		        v->unload_cargo(at, false);
		        cnv->destroy();
	        }},
	};
	for (const auto &[how, target_gone, lose] : cases) {
		auto *cnv = new convoi_t(player);
		auto *v = new loaded_truck_t(surface(3, 5)->get_pos(), truck, player, nullptr);
		cnv->add_vehikel(v);
		auto *s = new truck_schedule_t();
		s->append(surface(3, 5));
		s->append(surface(10, 5));
		s->finish_editing();
		cnv->set_schedule(s);
		v->carry(packet(coal, 25, target_gone ? halthandle_t() : b, b, koord(7, 2), true));
		ASSERT_EQ(in_transit(), 25) << how;
		lose(cnv, v, a);
		EXPECT_EQ(in_transit(), 0) << how;
	}
}

} // namespace
