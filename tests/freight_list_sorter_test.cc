/*
 * Compares complete freight lists, headings and rows, with their exact text, and checks which of
 * two packets comes first in each sort mode. list() turns plain vectors into the game's containers
 * and returns what sort_freight() wrote. Most expected texts are untranslated; the fixture at the
 * end loads the shipped languages for one test and takes them away again, because translator and
 * program folder are shared by the whole process.
 */
#include <gmock/gmock.h>

#include "freight_list_sorter.h"
#include "dataobj/environment.h"
#include "dataobj/translator.h"
#include "utils/velstring.h"
#include "support/goods_fixture.h"
#include "support/test_support.h"
#include "utils/cbuffer_t.h"

using namespace testing;

namespace {

class FreightListTest : public goods_world_test_t {
protected:
	FreightListTest()
	{
		alpha = station(1, 1, "Alpha");
		bravo = station(2, 1, "Bravo");
		charlie = station(3, 1, "Charlie");
	}

	// Without capacities the sorter gets a null pointer, not an empty list, so headings come from
	// the freight itself.
	std::string list(const std::vector<ware_t> &packets, freight_list_sorter_t::sort_mode_t mode,
	    const std::vector<ware_t> *capacities = nullptr)
	{
		vector_tpl<ware_t> in, caps;
		for (const ware_t &w : packets) {
			in.append(w);
		}
		if (capacities) {
			for (const ware_t &w : *capacities) {
				caps.append(w);
			}
		}
		cbuffer_t buf;
		freight_list_sorter_t::sort_freight(in, buf, mode, capacities ? &caps : nullptr, "waiting");
		return buf.get_str();
	}

	halthandle_t alpha, bravo, charlie;
};

TEST_F(FreightListTest, ByTargetWithHeadingsPerGoodsAndCategory)
{
	// The input is deliberately out of order. The coal packet of amount 0 and the packet of none
	// must leave no row, and a transfer equal to the target, as for the wood, must not be shown as
	// one.
	const std::vector<ware_t> packets = {
	    packet(coal, 20, charlie, bravo),
	    packet(coal, 0, bravo, bravo),
	    packet(none, 5, alpha, alpha),
	    packet(passengers, 3, bravo, alpha),
	    packet(gold, 9, charlie),
	    packet(coal, 10, alpha, alpha),
	    packet(mail, 4, alpha),
	    packet(wood, 7, bravo, bravo),
	    packet(coal, 5, alpha, {}, koord(12, 12), true),
	    packet(beer, 2, alpha),
	};
	// Passengers, mail and each special freight head their own lists; coal and wood share their category's. The
	// registry numbers the special freight's category before the others.
	ASSERT_LT(gold->catg_index, beer->catg_index);
	// The shared heading adds up its category: 10 + 20 + 5 coal and 7 wood give 42. A blank line
	// precedes each heading but the first. Untranslated, the word via has no spaces around it and
	// touches the station name.
	EXPECT_EQ(list(packets, freight_list_sorter_t::sort_by_target),
	    "3 Passagiere waiting\n"
	    "  3 Passagiere > Bravovia Alpha\n"
	    "\n4bags Post waiting\n"
	    "  4bags Post > Alpha\n"
	    "\n9bars Gold waiting\n"
	    "  9bars Gold > Charlie\n"
	    "\n2barrels CATEGORY_02 waiting\n"
	    "  2barrels Beer > Alpha\n"
	    "\n42tonnen CATEGORY_01 waiting\n"
	    "  10tonnen Coal > Alpha\n"
	    "  20tonnen Coal > Charlievia Bravo\n"
	    "  5tonnen Coal > Invalid Factory <12,12>\n"
	    "  7tonnen Wood > Bravo\n");
}

TEST_F(FreightListTest, ViaSumCombinesPacketsToTheSameNextTransfer)
{
	// The first two packets have different targets but the same transfer, so they become one row.
	// The next two end at their transfer and form a separate row of 6 + 2 = 8. The last two have
	// no transfer and stay apart by target.
	const std::vector<ware_t> packets = {
	    packet(passengers, 5000000, alpha, bravo),
	    packet(passengers, 5000000, charlie, bravo),
	    packet(passengers, 6, bravo, bravo),
	    packet(passengers, 2, bravo, bravo),
	    packet(passengers, 1, alpha),
	    packet(passengers, 1, charlie),
	};
	// A row's amount stops at 8388607 and is then marked with >=, while the heading keeps the full
	// sum: 5000000 + 5000000 + 8 + 1 + 1 = 10000010.
	EXPECT_EQ(list(packets, freight_list_sorter_t::sort_by_via_sum),
	    "10000010 Passagiere waiting\n"
	    "  >=8388607 Passagiere > via Bravo\n"
	    "  8 Passagiere > Bravo\n"
	    "  1 Passagiere > Alpha\n"
	    "  1 Passagiere > Charlie\n");
	// A packet with neither target nor transfer still gets its row.
	EXPECT_EQ(list({packet(coal, 3)}, freight_list_sorter_t::sort_by_via_sum),
	    "3tonnen CATEGORY_01 waiting\n  3tonnen Coal > Error in Routing\n");
}

TEST_F(FreightListTest, CapacitiesHeadTheListInTheirOrder)
{
	// The amounts here are capacities. One entry serves its whole category, so the coal entry also
	// counts the wood: 10 + 2 = 12 of 100.
	const std::vector<ware_t> capacities = {packet(passengers, 20), packet(coal, 100), packet(beer, 30)};
	// The headings follow the entries, so beer comes last although its category precedes coal's in
	// a list without capacities. Its heading appears even with nothing to list below it.
	EXPECT_EQ(list({packet(wood, 2, alpha), packet(coal, 10, alpha), packet(passengers, 3, alpha)},
	              freight_list_sorter_t::sort_by_amount, &capacities),
	    "3/20 Passagiere waiting\n"
	    "  3 Passagiere > Alpha\n"
	    "\n12/100tonnen CATEGORY_01 waiting\n"
	    "  10tonnen Coal > Alpha\n"
	    "  2tonnen Wood > Alpha\n"
	    "\n0/30barrels CATEGORY_02 waiting\n");
	const std::vector<ware_t> only_mail = {packet(mail, 5)};
	EXPECT_EQ(list({packet(passengers, 3, alpha)}, freight_list_sorter_t::sort_by_target, &only_mail),
	    "0/5bags Post waiting\n"
	    "  3 Passagiere > Alpha\n")
	    << "goods without an entry get no heading";
	EXPECT_EQ(list({}, freight_list_sorter_t::sort_by_target, &only_mail), "0/5bags Post waiting\n");
}

TEST_F(FreightListTest, TheOrderOfEachMode)
{
	using mode_t = freight_list_sorter_t::sort_mode_t;
	const ware_t big_to_charlie_via_alpha = packet(coal, 50, charlie, alpha);
	const ware_t small_to_alpha_via_bravo = packet(coal, 5, alpha, bravo);
	const ware_t small_to_bravo_direct = packet(coal, 5, bravo);
	const ware_t unrouted = packet(coal, 5);
	const ware_t passengers_packet = packet(passengers, 1, charlie);
	// The cases refer to the packets above without copying them. In the second sort_by_amount case
	// both amounts are 5 and the target Alpha would put b first; a wins because the transfer is
	// compared before the target, and having none sorts first.
	const struct {
		mode_t mode;
		const ware_t &a, &b;
		bool before;
	} cases[] = {
	    {freight_list_sorter_t::sort_by_target, passengers_packet, big_to_charlie_via_alpha, true},
	    {freight_list_sorter_t::sort_by_target, big_to_charlie_via_alpha, passengers_packet, false},
	    {freight_list_sorter_t::sort_by_target, small_to_alpha_via_bravo, big_to_charlie_via_alpha, true},
	    {freight_list_sorter_t::sort_by_target, unrouted, small_to_alpha_via_bravo, true},
	    {freight_list_sorter_t::sort_by_target, small_to_alpha_via_bravo, unrouted, false},
	    {freight_list_sorter_t::sort_by_via, big_to_charlie_via_alpha, small_to_alpha_via_bravo, true},
	    {freight_list_sorter_t::sort_by_via, small_to_bravo_direct, big_to_charlie_via_alpha, true},
	    {freight_list_sorter_t::sort_by_amount, big_to_charlie_via_alpha, small_to_alpha_via_bravo, true},
	    {freight_list_sorter_t::sort_by_amount, small_to_bravo_direct, small_to_alpha_via_bravo, true},
	    {freight_list_sorter_t::sort_by_via_sum, small_to_alpha_via_bravo, big_to_charlie_via_alpha, false},
	    {mode_t(7), big_to_charlie_via_alpha, small_to_alpha_via_bravo, true},
	};
	for (const auto &[mode, a, b, before] : cases) {
		vector_tpl<ware_t> none_listed;
		cbuffer_t buf;
		log_capture_t log;
		// compare_ware() takes no mode and uses the one given to the latest sort_freight(), so
		// sorting an empty list is enough to select it.
		freight_list_sorter_t::sort_freight(none_listed, buf, mode, nullptr, "");
		EXPECT_EQ(freight_list_sorter_t::compare_ware(a, b), before) << mode;
		// An unknown mode such as 7 still yields an order, but must leave a message in the log.
		if (mode > freight_list_sorter_t::sort_by_amount) {
			EXPECT_THAT(log.text(), HasSubstr("illegal sort mode!"));
		}
	}
}

} // namespace

namespace {

/// The shipped languages, loaded as the game loads them.
class FreightListTranslated : public FreightListTest {
protected:
	FreightListTranslated() { tstrncpy(env_t::program_dir, VELU_SOURCE_DIR "/data/", sizeof(env_t::program_dir)); }

	// Without this, later tests in the same process would find translated texts where they expect
	// untranslated ones.
	~FreightListTranslated() override
	{
		translator::load("");
		env_t::program_dir[0] = '\0';
	}

	// As a member it is built before the constructor's body and destroyed after the destructor's,
	// so the working folder is still the source folder when the destructor calls
	// translator::load().
	scoped_chdir_t in_dir{VELU_SOURCE_DIR};
};

} // namespace

TEST_F(FreightListTranslated, ATransferStationIsSetApartFromTheTarget)
{
	ASSERT_TRUE(translator::load("pak/"));
	const struct {
		const char *iso, *by_target, *by_via_sum;
	} cases[] = {
	    {"en", "Bravo via Alpha\n", "> via Bravo\n"},
	    {"de", "Bravo über Alpha\n", "> über Bravo\n"},
	};
	for (const auto &c : cases) {
		translator::set_language(c.iso);
		// Only the end of the row is compared, which keeps the goods' translated name out of the
		// test. The spaces around the word must come with the shipped text.
		EXPECT_THAT(list({packet(passengers, 3, bravo, alpha)}, freight_list_sorter_t::sort_by_target),
		    HasSubstr(c.by_target))
		    << c.iso;
		// Here the word follows the > directly, and exactly one space may stand between them.
		EXPECT_THAT(list({packet(passengers, 3, alpha, bravo)}, freight_list_sorter_t::sort_by_via_sum),
		    HasSubstr(c.by_via_sum))
		    << c.iso;
	}
}
