/*
 * Checks how a station stores, merges, hands out and takes back goods, and how it queues convoys.
 * The tests put packets into stops along one row, each packet with a final stop, a next stop and a
 * target square, then read back lists, sums and monthly figures. The next stop decides which
 * vehicle takes a packet, while the destination decides which waiting packet it joins. Calls
 * within a test build on the stock left by earlier ones, so their order matters.
 */
#include <gmock/gmock.h>

#include "display/velcolor.h"
#include "support/station_fixture.h"
#include "utils/cbuffer_t.h"

using namespace testing;

namespace {

class HaltGoodsTest : public station_world_test_t {
protected:
	HaltGoodsTest()
	{
		world->get_settings().station_coverage = 0;
		// The target squares given to packets are the squares of these stops: (5,1) is c and (7,1)
		// is d. Both must change together.
		a = stop({{1, 1}}), b = stop({{3, 1}}), c = stop({{5, 1}}), d = stop({{7, 1}});
	}

	/// The amounts in a list of packets, in order.
	static std::vector<uint32> amounts(const slist_tpl<ware_t> &load)
	{
		std::vector<uint32> out;
		for (const ware_t &w : load) {
			out.push_back(w.get_amount());
		}
		return out;
	}

	static vector_tpl<halthandle_t> halts(std::initializer_list<halthandle_t> list)
	{
		vector_tpl<halthandle_t> out;
		for (const halthandle_t &h : list) {
			out.append(h);
		}
		return out;
	}

	uint32 waiting(halthandle_t halt, const goods_desc_t *goods) const { return halt->get_ware_summe(goods); }

	halthandle_t a, b, c, d;
};

TEST_F(HaltGoodsTest, AVehicleGetsWhatItAsksForNearestStopFirst)
{
	a->add_ware_to_halt(packet(coal, 25, c, b, koord(5, 1)));
	a->add_ware_to_halt(packet(coal, 4, c, c, koord(5, 1)));
	slist_tpl<ware_t> load;
	// 25 wait for b and only 10 are asked for, so the packet is split: 10 leave, 15 stay, and the
	// 4 for c are not reached.
	a->fetch_goods(load, coal, 10, halts({b, c}));
	EXPECT_THAT(amounts(load), ElementsAre(10u));
	EXPECT_EQ(a->get_ware_fuer_zwischenziel(coal, b), 15u);
	EXPECT_EQ(a->get_finance_history(0, haltestelle_t::HALT_STAT_DEPARTED), 10);

	// Coal and wood share their category; the next stop comes first, then the one after.
	a->add_ware_to_halt(packet(wood, 6, d, b, koord(7, 1)));
	slist_tpl<ware_t> more;
	// Room for 30 exceeds the stock, so everything goes: 15 coal and 6 wood by way of b, then 4
	// coal for c. Each packet taken goes to the front of the list, so the one for c stands first.
	a->fetch_goods(more, wood, 30, halts({b, c}));
	EXPECT_EQ(more.get_count(), 3u);
	EXPECT_EQ(more.back().zwischenziel, b) << "the first taken ends up last";
	EXPECT_EQ(more.front().zwischenziel, c);
	EXPECT_EQ(more.front().get_amount(), 4u);
	EXPECT_EQ(waiting(a, coal) + waiting(a, wood), 0u);
}

TEST_F(HaltGoodsTest, OvercrowdedTransfersKeepTheirGoodsBehind)
{
	world->get_settings().avoid_overcrowding = true;
	b->add_ware_to_halt(packet(coal, 900, d, d, koord(7, 1)));
	b->recalc_status();
	ASSERT_TRUE(b->is_overcrowded(coal->goods_index));
	a->add_ware_to_halt(packet(coal, 5, d, b, koord(7, 1)));
	a->add_ware_to_halt(packet(coal, 7, b, b, koord(3, 1)));
	slist_tpl<ware_t> load;
	a->fetch_goods(load, coal, 100, halts({b}));
	EXPECT_THAT(amounts(load), ElementsAre(7u)) << "only the goods whose last station it is";
	world->get_settings().avoid_overcrowding = false;
	// The 5 bound for d no longer have to avoid changing at the crowded b. The list still holds
	// the 7 from the first call, behind the new packet.
	a->fetch_goods(load, coal, 100, halts({b}));
	EXPECT_THAT(amounts(load), ElementsAre(5u, 7u));
}

TEST_F(HaltGoodsTest, PacketsMergeByDestinationAndWaitForTheirNextLeg)
{
	EXPECT_EQ(a->starte_mit_route(packet(coal, 3, c, b, koord(5, 1))), 3u);
	// Goods, final stop and target square equal those of the 3 before it, so both become one
	// packet of 7, although their next stops differ.
	EXPECT_EQ(a->starte_mit_route(packet(coal, 4, c, d, koord(5, 1))), 4u);
	// The return value is the amount accepted, even when nothing is stored: these 5 end at a
	// itself and add no entry to the list.
	EXPECT_EQ(a->starte_mit_route(packet(coal, 5, a, b, koord(1, 1))), 5u) << "already where it leaves";
	const vector_tpl<ware_t> *list = a->get_goods(coal->get_catg_index());
	ASSERT_EQ(list->get_count(), 1u);
	EXPECT_EQ((*list)[0].get_amount(), 7u);
	EXPECT_EQ((*list)[0].zwischenziel, d) << "the newcomer's next stop";

	// Unloaded at its target square it ends; a gone station drops it.
	EXPECT_EQ(c->liefere_an(packet(coal, 9, c, c, koord(5, 1))), 9u);
	EXPECT_EQ(c->get_goods(coal->get_catg_index()), nullptr);
	ware_t lost = packet(coal, 2, d, d, koord(7, 1));
	lost.ziel = halthandle_t();
	EXPECT_EQ(b->liefere_an(lost), 2u);
	EXPECT_EQ(waiting(b, coal), 0u);
}

TEST_F(HaltGoodsTest, AFactoryTakesBackFromTheFirstMatchingPacket)
{
	// A packet of amount zero still takes a slot. The next one, of 8, fills it, which leaves two
	// entries instead of three.
	a->add_ware_to_halt(packet(coal, 0, c, c, koord(5, 1)));
	a->add_ware_to_halt(packet(coal, 8, c, c, koord(5, 1)));
	a->add_ware_to_halt(packet(coal, 8, d, d, koord(7, 1)));
	ware_t back = packet(coal, 99, c, c, koord(5, 1));
	// The 99 in the request is overwritten with the 5 taken. The packet for c keeps 3, and with
	// the 8 for d that makes 11 waiting.
	EXPECT_TRUE(a->recall_ware(back, 5));
	EXPECT_EQ(back.get_amount(), 5u);
	EXPECT_EQ(a->get_goods(coal->get_catg_index())->get_count(), 2u) << "the empty slot was taken again";
	EXPECT_EQ(a->get_ware_fuer_zielpos(coal, koord(5, 1)), 3u);
	EXPECT_EQ(waiting(a, coal), 11u);
	EXPECT_EQ(a->get_finance_history(0, haltestelle_t::HALT_STAT_ARRIVED), 5);
	ware_t none = packet(beer, 1, c, c, koord(5, 1));
	EXPECT_FALSE(a->recall_ware(none, 5));
	EXPECT_EQ(none.get_amount(), 0u);
}

TEST_F(HaltGoodsTest, TheStatusColourTellsHowFullTheStationIs)
{
	const struct {
		const goods_desc_t *goods;
		uint32 amount;
		int unhappy, departed;
		uint8 colour;
	} cases[] = {
	    {passengers, 301, 0, 0, 131},
	    {passengers, 200, 0, 0, 155},
	    {passengers, 150, 201, 0, 131},
	    {passengers, 150, 41, 0, 155},
	    {mail, 301, 0, 0, 131},
	    {coal, 133, 0, 0, 131},
	    {coal, 132, 0, 0, 155},
	    {coal, 100, 0, 5, 140},
	    {coal, 0, 0, 0, 171},
	};
	sint16 x = 1;
	for (const auto &[goods, amount, unhappy, departed, colour] : cases) {
		// Each case gets a stop of its own, so that stock and booked figures do not add up from
		// row to row. The column x also names the failing case.
		const halthandle_t halt = stop({{x, 5}});
		if (amount) {
			halt->add_ware_to_halt(packet(goods, amount, d, d, koord(7, 1)));
		}
		halt->book(unhappy, haltestelle_t::HALT_STAT_UNHAPPY);
		halt->book(departed, haltestelle_t::HALT_STAT_DEPARTED);
		halt->recalc_status();
		EXPECT_EQ(halt->get_status_color(), color_idx_to_rgb(colour)) << x;
		EXPECT_EQ(halt->get_finance_history(0, haltestelle_t::HALT_STAT_WAITING), amount) << x;
		EXPECT_EQ(halt->is_overcrowded(goods->goods_index), amount > 100) << x;
		x++;
	}
}

TEST_F(HaltGoodsTest, TheMonthMovesTheFiguresBackAndKeepsTheWaiting)
{
	a->book(12, haltestelle_t::HALT_STAT_ARRIVED);
	a->book(30, haltestelle_t::HALT_STAT_WAITING);
	a->add_pax_happy(3);
	a->new_month();
	EXPECT_EQ(a->get_finance_history(0, haltestelle_t::HALT_STAT_ARRIVED), 0);
	EXPECT_EQ(a->get_finance_history(1, haltestelle_t::HALT_STAT_ARRIVED), 12);
	EXPECT_EQ(a->get_finance_history(1, haltestelle_t::HALT_STAT_HAPPY), 3);
	// Goods still waiting do not end with the month, unlike arrivals. The two months are compared
	// with each other, not with the 30 booked above.
	EXPECT_EQ(a->get_finance_history(0, haltestelle_t::HALT_STAT_WAITING),
	    a->get_finance_history(1, haltestelle_t::HALT_STAT_WAITING));
}

TEST_F(HaltGoodsTest, ConvoysLoadOnceEachInTheOrderTheyCame)
{
	const convoihandle_t first = convoy({{a}, {b}}, coal), second = convoy({{a}, {b}}, coal),
	                     third = convoy({{a}, {b}}, coal);
	for (const convoihandle_t &cnv : {first, second, third}) {
		// Waiting for a full load, a convoy stays at the stop through the world steps that run its stop work.
		cnv->get_schedule()->access_entry(0).minimum_loading = 100;
		// The test calls request_loading itself, so the convoys must be put into the loading state
		// by hand. One that has left this state is dropped from the queue, as second is below.
		const_cast<convoi_t *>(cnv.get_rep())->set_state(convoi_t::LOADING);
	}
	a->request_loading(second);
	a->request_loading(first);
	a->request_loading(second);
	EXPECT_THAT(a->get_loading_queue(), ElementsAre(second, first));

	const_cast<convoi_t *>(second.get_rep())->set_state(convoi_t::INITIAL);
	world->step();
	a->request_loading(third);
	EXPECT_THAT(a->get_loading_queue(), ElementsAre(first, third)) << "a convoy that left loading leaves the queue";
	const_cast<convoi_t *>(first.get_rep())->destroy();
	world->step();
	a->request_loading(third);
	EXPECT_THAT(a->get_loading_queue(), ElementsAre(third));
}

TEST_F(HaltGoodsTest, ADepartureSlotIsGrantedOncePerTime)
{
	const convoihandle_t one = convoy({{a}, {b}}, coal), two = convoy({{a}, {b}}, coal);
	EXPECT_TRUE(a->book_departure(10, 500, 600, one));
	EXPECT_TRUE(a->book_departure(10, 500, 600, one)) << "its own slot again";
	// Departure 500 was granted to this convoy for arrival 10, so asking with arrival 20 is
	// refused. Another convoy gets the same time, and the first one gets 601.
	EXPECT_FALSE(a->book_departure(20, 500, 700, one)) << "the same departure for another arrival";
	EXPECT_TRUE(a->book_departure(20, 500, 700, two)) << "convoys of no line share the time";
	EXPECT_TRUE(a->book_departure(30, 601, 900, one));
}

TEST_F(HaltGoodsTest, ShortInfoNamesWhatWaits)
{
	cbuffer_t empty;
	a->get_short_freight_info(empty);
	EXPECT_STREQ(empty.get_str(), "no goods waiting\n");
	a->add_ware_to_halt(packet(coal, 12, d, d, koord(7, 1)));
	a->add_ware_to_halt(packet(beer, 3, d, d, koord(7, 1)));
	cbuffer_t some;
	a->get_short_freight_info(some);
	// In the registry's order, which keeps the freight sorted by name.
	EXPECT_STREQ(some.get_str(), "3barrels Beer, 12tonnen Coal waiting\n");
}

} // namespace
