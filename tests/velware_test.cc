/*
 * Checks goods packets: how amounts stop at their limit, which packets merge, how a target follows
 * its factory, what a delivery earns and what comes back from a saved record. WareTest works on
 * packets in a goods world directly. WareRecord derives from the stream fixture and holds a goods
 * world in f, so that packets built with f pass through save() and then load().
 */
#include <gmock/gmock.h>

#include "dataobj/loadsave.h"
#include "support/goods_fixture.h"
#include "support/stream_fixture.h"
#include "support/test_support.h"

using namespace testing;

namespace {

class WareTest : public goods_world_test_t {};

TEST_F(WareTest, AmountsSaturateBothWays)
{
	// left is the amount afterwards, returned the part that found no room or was not there.
	// 8388600 + 10 would be 8388610, so the packet stops at 8388607 and hands back 3; taking 10
	// from 4 leaves 0 and reports 6.
	const struct {
		uint32 amount;
		bool add;
		uint32 n;
		uint32 left, returned;
	} cases[] = {
	    {8388600, true, 10, 8388607, 3},
	    {8388600, true, 7, 8388607, 0},
	    {0, true, 0xFFFFFFFF, 8388607, 0xFFFFFFFF - 8388607},
	    {100, true, 5, 105, 0},
	    {4, false, 10, 0, 6},
	    {10, false, 10, 0, 0},
	    {10, false, 3, 7, 0},
	};
	for (const auto &[amount, add, n, left, returned] : cases) {
		ware_t w(coal);
		w.set_amount(amount);
		EXPECT_EQ(add ? w.add_goods(n) : w.remove_goods(n), returned) << amount << (add ? " + " : " - ") << n;
		EXPECT_EQ(w.get_amount(), left) << amount << (add ? " + " : " - ") << n;
		EXPECT_EQ(w.is_goods_amount_maxed(), left == 8388607);
	}
	ware_t w;
	// Too large an amount is held at the limit and not cut to its low 23 bits, which would give
	// 9000000 - 8388608 = 611392.
	w.set_amount(9000000);
	EXPECT_EQ(w.get_amount(), 8388607u) << "23 bits";
	w.set_to_factory(true);
	w.set_index(255);
	EXPECT_EQ(w.get_amount(), 8388607u) << "the fields of the shared word stay apart";
	EXPECT_TRUE(w.get_to_factory());
	EXPECT_EQ(w.get_index(), 255);
}

TEST_F(WareTest, ANewPacketKnowsNothingOfItsWay)
{
	const ware_t w;
	EXPECT_EQ(w.get_index(), 0);
	EXPECT_EQ(w.get_amount(), 0u);
	EXPECT_FALSE(w.ziel.is_bound());
	EXPECT_EQ(w.zielpos, koord::invalid);
	const ware_t beer_packet(beer);
	EXPECT_EQ(beer_packet.get_desc(), beer);
	EXPECT_EQ(beer_packet.get_index(), beer->goods_index);
	EXPECT_EQ(beer_packet.get_catg(), beer->catg_index);
	EXPECT_EQ(ware_t(none).get_desc(), none) << "the none-good has no table entry";
}

TEST_F(WareTest, StationsMergeByGoodsTargetAndFactory)
{
	const halthandle_t a = station(1, 1, "A"), b = station(2, 1, "B");
	const koord f(5, 5), g(6, 6);
	const ware_t waiting = packet(coal, 10, a, b, f, true);
	// The second row differs in its next transfer and still merges. The later rows change one
	// thing at a time, goods, target station, factory position or factory flag, and that alone
	// keeps the packets apart.
	const struct {
		ware_t arriving;
		bool merges;
	} cases[] = {
	    {packet(coal, 5, a, b, f, true), true},
	    {packet(coal, 5, a, a, f, true), true},
	    {packet(wood, 5, a, b, f, true), false},
	    {packet(coal, 5, b, b, f, true), false},
	    {packet(coal, 5, a, b, g, true), false},
	    {packet(coal, 5, a, b, f, false), false},
	};
	for (const auto &[arriving, merges] : cases) {
		EXPECT_EQ(waiting.same_destination(arriving), merges);
		EXPECT_EQ(arriving.same_destination(waiting), merges);
	}
	EXPECT_TRUE(packet(passengers, 1, a, b, f).same_destination(packet(passengers, 1, a, b, g)))
	    << "packets not bound for a factory merge whatever position they want";

	ware_t merged = waiting;
	// The arriving packet would change at a, but a is where it merges, so the transfer b stays.
	EXPECT_EQ(merged.merge(packet(coal, 5, a, a, f, true), a), 0u);
	EXPECT_EQ(merged.zwischenziel, b) << "the merging station is not a next transfer";
	EXPECT_EQ(merged.get_amount(), 15u);
	// 15 + 8388600 = 8388615 exceeds the limit of 8388607 by 8, which merge() returns. This time
	// the merging station is b, so the transfer a is taken over.
	EXPECT_EQ(merged.merge(packet(coal, 8388600, a, a, f, true), b), 8u);
	EXPECT_EQ(merged.zwischenziel, a);
	EXPECT_TRUE(merged.is_goods_amount_maxed());
}

TEST_F(WareTest, FactoryTargetsFollowTheFactoryAndTheTurn)
{
	factory(9, 9, koord(8, 8));
	factory(10, 4, koord(10, 3));
	// A quarter turn with 15 maps (x, y) to (15 - y, x). (4, 5) becomes (10, 4), where the second
	// factory answers with its own position (10, 3); (9, 9) becomes (6, 9), where none stands.
	// Without the factory flag the target is turned but not moved to the factory's position.
	const struct {
		koord target;
		bool to_factory;
		koord updated, rotated;
	} cases[] = {
	    {{9, 9}, true, {8, 8}, {6, 9}},
	    {{4, 5}, true, {4, 5}, {10, 3}},
	    {{9, 9}, false, {9, 9}, {6, 9}},
	    {koord::invalid, true, koord::invalid, koord::invalid},
	};
	for (const auto &[target, to_factory, updated, rotated] : cases) {
		ware_t w = packet(coal, 1, {}, {}, target, to_factory);
		w.update_factory_target();
		EXPECT_EQ(w.zielpos, updated) << target.x << "," << target.y;
		ware_t turned = packet(coal, 1, {}, {}, target, to_factory);
		turned.rotate90(15);
		EXPECT_EQ(turned.zielpos, rotated) << target.x << "," << target.y;
	}
}

TEST_F(WareTest, RevenueGrowsWithSpeedDownToTheBaseFactor)
{
	beer->speed_bonus = 20;
	const sint32 reference = world->get_average_speed(0);
	const sint32 base = world->get_settings().bonus_basefactor;
	for (const sint32 speed : {0, 10, 50, 100, 200, 1000}) {
		sint64 factor = 1000;
		// At half the reference speed the factor is 1000 + (50 - 100) * 20 = 0, and the base
		// factor takes over if it is larger. Without a reference speed the factor stays 1000.
		if (reference > 0) {
			factor += (sint64(speed) * 100 / reference - 100) * 20;
		}
		EXPECT_EQ(ware_t::calc_revenue(beer, road_wt, speed), std::max<sint64>(factor, base) * 100) << speed;
	}
}

/// The goods world, reachable from a stream test.
class goods_fixture_t : public goods_world_test_t {
public:
	// testing::Test leaves TestBody() pure virtual, so without this empty one the class could not
	// be created as a plain object.
	void TestBody() override {}
	using goods_world_test_t::beer;
	using goods_world_test_t::coal;
	using goods_world_test_t::factory;
	using goods_world_test_t::none;
	using goods_world_test_t::packet;
	using goods_world_test_t::station;
};

class WareRecord : public stream_test_t {
protected:
	WareRecord() { f = std::make_unique<goods_fixture_t>(); }
	~WareRecord() override { f.reset(); }
	std::unique_ptr<goods_fixture_t> f;
};

TEST_F(WareRecord, ComesBackInEveryModeAndVersion)
{
	const halthandle_t a = f->station(3, 3, "A"), b = f->station(5, 3, "B");
	f->factory(9, 9, koord(9, 9));
	const ware_t original = f->packet(f->coal, 123456, a, b, koord(9, 9), true);
	const struct {
		loadsave_t::mode_t mode;
		const char *version;
	} cases[] = {
	    {loadsave_t::binary, "0.121.0.24"},
	    {loadsave_t::xml, "0.121.0.24"},
	    {loadsave_t::zipped, "0.121.0.24"},
	    {loadsave_t::xml_bzip2, "0.121.0.24"},
	    {loadsave_t::zstd, "0.121.0.24"},
	    {loadsave_t::binary, "0.111.0"},
	    {loadsave_t::binary, "0.110.5"},
	    {loadsave_t::binary, "0.110.4"},
	    {loadsave_t::binary, "0.99.7"},
	    {loadsave_t::binary, "0.88.4"},
	};
	for (const auto &[mode, version] : cases) {
		ware_t to_save = original;
		save([&](loadsave_t &file) { to_save.rdwr(&file); }, mode, version);
		std::unique_ptr<ware_t> back;
		load([&](loadsave_t &file) { back = std::make_unique<ware_t>(&file); });
		EXPECT_TRUE(*back == original) << mode << " " << version;
	}

	// The same old version brought the flag back as true above, where a factory stands at (9, 9).
	ware_t to_passengers = f->packet(f->beer, 5, a, b, koord(3, 4), false);
	save([&](loadsave_t &file) { to_passengers.rdwr(&file); }, loadsave_t::binary, "0.110.4");
	std::unique_ptr<ware_t> back;
	load([&](loadsave_t &file) { back = std::make_unique<ware_t>(&file); });
	EXPECT_FALSE(back->get_to_factory()) << "no factory stands at the target";
}

TEST_F(WareRecord, AGoneStationOrGoodsReadsAsNone)
{
	const halthandle_t a = f->station(3, 3, "A"), gone = f->station(5, 3, "B");
	ware_t w = f->packet(f->beer, 77, gone, a, koord(1, 1));
	haltestelle_t::destroy(gone);
	save([&](loadsave_t &file) { w.rdwr(&file); });
	std::unique_ptr<ware_t> back;
	load([&](loadsave_t &file) { back = std::make_unique<ware_t>(&file); });
	EXPECT_FALSE(back->ziel.is_bound());
	EXPECT_EQ(back->zwischenziel, a);

	// A record written by hand in the order in which ware_t reads it: amount, factory flag,
	// category, goods name, both stations and target.
	save([&](loadsave_t &file) {
		uint32 amount = 42;
		uint8 to_factory = 0, category = 0;
		const char *name = "Unobtainium";
		uint16 ziel = 0, via = 0;
		koord target(2, 2);
		file.rdwr(amount, to_factory, category);
		file.rdwr_str(name);
		file.rdwr(ziel, via);
		target.rdwr(&file);
	});
	log_capture_t log;
	load([&](loadsave_t &file) { back = std::make_unique<ware_t>(&file); });
	EXPECT_EQ(back->get_desc(), f->none);
	// The amount stands before the unknown name and the target after it, so both checks together
	// show that reading kept its place in the record.
	EXPECT_EQ(back->get_amount(), 42u);
	EXPECT_EQ(back->zielpos, koord(2, 2));
	EXPECT_THAT(log.text(), HasSubstr("Unobtainium"));
}

} // namespace
