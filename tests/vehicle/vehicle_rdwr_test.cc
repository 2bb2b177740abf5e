/*
 * Writes single vehicles with rdwr_from_convoi() and reads them back through the stream
 * constructor of road_vehicle_t, while the world around them stays in place. The result is judged
 * by a text description, by the bytes of a second save, or by the log when a vehicle kind or goods
 * name is unknown. Vehicles made by hand or read back stand on no tile's object list and are
 * flagged not_on_map, and the tests have to free them.
 */
#include <gmock/gmock.h>

#include "support/stream_fixture.h"
#include "support/test_support.h"
#include "vehicle/convoy_support.h"
#include "velhalt.h"

using namespace testing;

namespace {

/// A bus that can be loaded by hand.
class loaded_bus_t : public road_vehicle_t {
public:
	using road_vehicle_t::road_vehicle_t;
	// The sum of the freight is held apart from the cargo list, so both have to change together.
	// There is no check against the capacity, and the packet is not taken from a station.
	void carry(const ware_t &w)
	{
		cargo.append(w);
		total_freight = uint16(total_freight + w.get_amount());
	}
};

/// The convoy world, reachable from a stream test.
class convoy_fixture_t : public convoy_world_test_t {
public:
	// Needed to make the class concrete, since testing::Test leaves it pure virtual.
	void TestBody() override {}
	using convoy_world_test_t::bus;
	using convoy_world_test_t::bus_at;
	using convoy_world_test_t::mail;
	using convoy_world_test_t::packet;
	using convoy_world_test_t::passengers;
	using convoy_world_test_t::player;
	using convoy_world_test_t::road_row;
	using convoy_world_test_t::run;
	using convoy_world_test_t::stop;
	using convoy_world_test_t::surface;
};

class VehicleRecord : public stream_test_t {
protected:
	VehicleRecord() { f = std::make_unique<convoy_fixture_t>(); }
	// The world is destroyed here, before the stream fixture it was used with.
	~VehicleRecord() override { f.reset(); }

	/// Everything of a vehicle that its record keeps.
	static std::string describe(const vehicle_t &v)
	{
		// A vehicle read back with an unknown kind has a null descriptor, which is written as
		// "none" instead of being followed.
		std::string out = std::string(v.get_pos().get_str()) + " next " + v.get_pos_next().get_str() + " steps " +
		    std::to_string(v.get_steps()) + "/" + std::to_string(v.get_last_step()) + " dir " +
		    std::to_string(v.get_direction()) + "/" + std::to_string(v.get_last_direction()) + " index " +
		    std::to_string(v.get_route_index()) + " limit " + std::to_string(v.get_speed_limit()) + " bought " +
		    std::to_string(v.get_purchase_month()) + " stop " + v.get_last_stop_pos().get_str() + " driven " +
		    std::to_string(v.get_has_driven()) + " kind " + (v.get_desc() ? v.get_desc()->get_name() : "none") +
		    " freight " + std::to_string(v.get_total_freight()) + " screen " + std::to_string(v.get_screen_dx()) + "," +
		    std::to_string(v.get_screen_dy()) + " offsets " + std::to_string(v.get_xoff()) + "," +
		    std::to_string(v.get_yoff());
		// Packets are written in list order, so a changed order makes two descriptions differ.
		for (const ware_t &w : v.get_cargo()) {
			out += std::string(" [") + w.get_name() + " " + std::to_string(w.get_amount()) + "]";
		}
		return out;
	}

	std::unique_ptr<convoy_fixture_t> f;
};

TEST_F(VehicleRecord, ComesBackInEveryStreamMode)
{
	f->road_row(2, 12, 5);
	const halthandle_t b = f->stop(10, 5, "B");
	convoi_t *cnv = f->bus_at(3, 5, {koord(3, 5), koord(10, 5)});
	cnv->start();
	// The bus gets 50 frames to leave its stop, so that its position, steps and route index are
	// those of a vehicle on the move.
	f->run(cnv, 50, [] { return false; });
	ASSERT_EQ(cnv->get_state(), convoi_t::DRIVING);
	// The driving bus, with cargo of two kinds.
	auto *carrier = new loaded_bus_t(f->surface(5, 5)->get_pos(), f->bus, f->player, nullptr);
	carrier->set_flag(obj_t::not_on_map);
	// The carrier does not drive, so its direction and last stop are set by hand. Otherwise a
	// record that lost them might still match.
	carrier->calc_set_direction(f->surface(5, 5)->get_pos(), f->surface(5, 6)->get_pos());
	carrier->set_last_stop_pos(f->surface(3, 5)->get_pos());
	carrier->carry(f->packet(f->passengers, 12, b, b, koord(10, 5)));
	carrier->carry(f->packet(f->mail, 3, b, b, koord(10, 5)));
	vehicle_t *driving = cnv->front();
	// The driving bus stands for the movement data, the carrier for the cargo. The cast gives both
	// list elements one type, as the braced list requires.
	for (vehicle_t *v : {driving, static_cast<vehicle_t *>(carrier)}) {
		const std::string expected = describe(*v);
		for (const auto mode : {loadsave_t::binary, loadsave_t::zipped, loadsave_t::bzip2, loadsave_t::zstd,
		         loadsave_t::xml, loadsave_t::xml_zipped, loadsave_t::xml_bzip2, loadsave_t::xml_zstd}) {
			const std::string first = save([&](loadsave_t &file) { v->rdwr_from_convoi(&file); }, mode);
			std::unique_ptr<road_vehicle_t> back;
			// The vehicle is kept outside the lambda, so that it outlives the reading of the file.
			load([&](loadsave_t &file) { back = std::make_unique<road_vehicle_t>(&file, true, true); });
			// Has to be set in every round, because back is destroyed at the end of each one
			// without having been placed on a tile.
			back->set_flag(obj_t::not_on_map);
			const std::string got = describe(*back);
			// The packets come back in their order, so that the loaded game saves to the same bytes.
			if (v == carrier) {
				EXPECT_THAT(got, HasSubstr("[Passagiere 12] [Post 3]")) << mode;
			}
			EXPECT_EQ(got, expected) << mode;
			// Bytes are compared for the driving bus; the carrier is judged by its description and
			// the order of its packets.
			if (v == driving) {
				EXPECT_EQ(save([&](loadsave_t &file) { back->rdwr_from_convoi(&file); }, mode), first) << mode;
			}
		}
	}
	// The carrier belongs to no convoy, so nobody else frees it, whereas the driving bus stays
	// with its convoy.
	delete carrier;
}

TEST_F(VehicleRecord, AnEmptyVehicleKeepsItsGoodsKindThroughAnEmptyPacket)
{
	auto *v = new road_vehicle_t(f->surface(4, 4)->get_pos(), f->bus, f->player, nullptr);
	v->set_flag(obj_t::not_on_map);
	// The returned bytes are not needed, as load() reads what save() left in the file.
	save([&](loadsave_t &file) { v->rdwr_from_convoi(&file); }, loadsave_t::xml);
	std::unique_ptr<road_vehicle_t> back;
	load([&](loadsave_t &file) { back = std::make_unique<road_vehicle_t>(&file, true, true); });
	back->set_flag(obj_t::not_on_map);
	EXPECT_TRUE(back->get_cargo().empty()) << "the empty packet is dropped for a known kind";
	EXPECT_EQ(back->get_desc(), f->bus);
	delete v;
}

TEST_F(VehicleRecord, AnUnknownKindIsReportedAndMissing)
{
	auto *v = new road_vehicle_t(f->surface(4, 4)->get_pos(), f->bus, f->player, nullptr);
	v->set_flag(obj_t::not_on_map);
	const std::string file = save([&](loadsave_t &file) { v->rdwr_from_convoi(&file); });
	// The vehicle refers to its descriptor, so it is deleted before the vehicle kinds are reset.
	delete v;
	vehicle_builder_t::reset();
	// Capturing starts before the load, which is when the message is written.
	log_capture_t log;
	std::unique_ptr<road_vehicle_t> back;
	load([&](loadsave_t &file) { back = std::make_unique<road_vehicle_t>(&file, true, true); });
	back->set_flag(obj_t::not_on_map);
	// An unknown kind does not stop the load: the vehicle exists, but code that uses it has to
	// expect a null descriptor.
	EXPECT_EQ(back->get_desc(), nullptr);
	EXPECT_THAT(log.text(), HasSubstr("no vehicle pak for 'Bus'"));
}

TEST_F(VehicleRecord, APacketOfUnknownGoodsIsReportedAsUnknown)
{
	f->road_row(2, 12, 5);
	const halthandle_t b = f->stop(10, 5, "B");
	auto *v = new loaded_bus_t(f->surface(5, 5)->get_pos(), f->bus, f->player, nullptr);
	v->set_flag(obj_t::not_on_map);
	// For a place off the map, so that the packet is dropped.
	v->carry(f->packet(f->mail, 3, b, b, koord(200, 5)));
	std::string bytes = save([&](loadsave_t &file) { v->rdwr_from_convoi(&file); });
	delete v;
	// The goods' name as a pak set without them would not know it.
	const size_t at = bytes.find("Post");
	// Guards the replacement below: std::string::replace() throws when the position lies past the
	// end. It also shows that the default stream mode leaves names readable in the bytes.
	ASSERT_NE(at, std::string::npos);
	// The new name has the same length, 4 bytes for 4, so whatever follows it in the record keeps
	// its place.
	bytes.replace(at, 4, "Xost");
	// load() reads from path, so the altered bytes have to be written back there.
	write_file(path, bytes);
	log_capture_t log;
	std::unique_ptr<road_vehicle_t> back;
	load([&](loadsave_t &file) { back = std::make_unique<road_vehicle_t>(&file, true, true); });
	back->set_flag(obj_t::not_on_map);
	EXPECT_TRUE(back->get_cargo().empty());
	// Amount and target are still read from the packet, 3 and 200,5; just the goods' name is
	// replaced by "unknown".
	EXPECT_THAT(log.text(), HasSubstr("3 of unknown to 200,5 ignored!"));
}

} // namespace
