// The map editor's house, factory and chain tools, the factory link tool and the industry tool, used as a player's
// clicks.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "display/viewport.h"
#include "network/memory_rw.h"
#include "obj/gebaeude.h"
#include "support/factory_fixture.h"
#include "utils/velrandom.h"
#include "velcity.h"
#include "velmesg.h"
#include "veltool_command.h"
#include "veltool_factory_place.h"

namespace {

// Clicks the factory tools as a company would, on a world whose kinds form a chain: the mine gives
// coal, the works turns coal into steel, and the long factory yields tools. Each test sends a tool
// through click() and then reads the factory list, the company's balance and the links between
// factories. The constructor seeds the random numbers, so layouts and sites repeat from run to
// run. A test that adds a kind for a tool to build calls factory_builder_t::new_world() again
// before it uses that tool.
class FactoryToolTest : public factory_test_t {
protected:
	FactoryToolTest()
	{
		// Some tests put factories right beside each other, such as the mine at (8, 11) and the
		// long one at (9, 10), so the spacing must be small.
		world->get_settings().min_factory_spacing = 1;
		mine_kind = kind("mine", {}, {coal});
		works_kind = kind("works", {coal}, {steel});
		// The footprint of 1 by 2 covers different tiles once it is turned, which the layout test
		// depends on.
		long_kind = make_factory("long", koord(1, 2), {}, {tools}, factory_desc_t::land, 2);
		factory_builder_t::new_world();
		setvelrand(3, 0);
	}

	// Returns nullptr when the tool worked, a text when it refused, and an empty text when there
	// is no message to show. The tool keeps the param pointer, so the text must outlive the call,
	// as the literals here do.
	const char *click(tool_t &tool, koord k, const char *param, uint8 flags = 0)
	{
		tool.default_param = param;
		tool.flags = flags;
		bool suspended = false;
		const char *result = world->call_work(&tool, company, at(k.x, k.y), suspended);
		EXPECT_FALSE(suspended);
		return result;
	}

	factory_desc_t *mine_kind, *works_kind, *long_kind;
};

TEST_F(FactoryToolTest, TheFactoryToolBuildsOneFactoryWhereItFits)
{
	tool_build_factory_t tool;
	const sint64 before = money(company);
	EXPECT_EQ(click(tool, koord(10, 10), "000,mine"), nullptr);
	const fabrik_t *mine = fabrik_t::get_fab(koord(10, 10));
	ASSERT_NE(mine, nullptr);
	EXPECT_EQ(mine->get_desc(), mine_kind);
	EXPECT_EQ(mine->get_owner(), world->get_public_player());
	// The cost is added, so the setting brings its own sign.
	EXPECT_EQ(money(company), before + world->get_settings().cost_multiply_found_industry);
	EXPECT_EQ(mine->get_base_production(), 0) << "no digits: production 0";

	// The first row hits a tile of the mine at (10, 10), which also covers (11, 11). The other two
	// aim at free land and fail on the parameter: an unknown name, then no name at all.
	const struct {
		koord at;
		const char *param;
		const char *result;
	} refusals[] = {
	    {koord(11, 11), "000,mine", "No suitable ground!"},
	    {koord(20, 20), "000,nothing", ""},
	    {koord(20, 20), "00", ""},
	};
	for (const auto &[k, param, result] : refusals) {
		EXPECT_STREQ(click(tool, k, param), result) << param;
	}
	// Only the mine from the start of the test may be in the list.
	EXPECT_EQ(world->get_fab_list().get_count(), 1u) << "refusals build nothing";
	EXPECT_EQ(money(company), before + world->get_settings().cost_multiply_found_industry);
}

TEST_F(FactoryToolTest, ANonSquareFactoryTurnsOnlyWhenTheParameterLetsIt)
{
	tool_build_factory_t tool;
	// A mine at (8, 11) takes (9, 11), which the upright layout of the long factory at (9, 10) needs.
	EXPECT_EQ(click(tool, koord(8, 11), "000,mine"), nullptr);
	// Upright, the factory would cover (9, 10) and (9, 11). The second character of the parameter
	// sets the layout, and a digit there pins it.
	EXPECT_STREQ(click(tool, koord(9, 10), "00,long"), "No suitable ground!") << "a fixed layout does not turn";
	// Turned, it covers (9, 10) and (10, 10), which are free. The click succeeds whichever layout
	// is drawn first, so the seed does not decide this check.
	EXPECT_EQ(click(tool, koord(9, 10), "0#,long"), nullptr) << "a random layout tries the other one";
	const fabrik_t *fab = fabrik_t::get_fab(koord(9, 10));
	ASSERT_NE(fab, nullptr);
	EXPECT_EQ(fab->get_desc(), long_kind);
}

TEST_F(FactoryToolTest, TheChainToolBuildsTheSuppliersToo)
{
	tool_build_land_chain_t tool;
	const sint64 before = money(company);
	EXPECT_EQ(click(tool, koord(20, 20), "1#100,works"), nullptr);
	const uint32 count = world->get_fab_list().get_count();
	// The works and at least one mine. The builder decides how many mines there are, so the charge
	// below is worked out from the count.
	ASSERT_GE(count, 2u);
	const fabrik_t *works = fabrik_t::get_fab(koord(20, 20));
	ASSERT_NE(works, nullptr);
	EXPECT_FALSE(works->get_suppliers().empty());
	// The company pays for the suppliers as well as for the factory it asked for.
	EXPECT_EQ(money(company), before + sint64(count) * world->get_settings().cost_multiply_found_industry);
	EXPECT_STREQ(click(tool, koord(21, 21), "0#100,works"), "No suitable ground!");
	const uint32 shift = world->get_ticks_per_world_month_shift();
	// The number in the parameter is meant for a month of 2^18 ticks. A shift of 20 turns 100 into
	// 25, and a shift of 16 turns it into 400.
	EXPECT_EQ(
	    tool_factory_base_t::get_production("0#100,works"), shift < 18 ? 100 << (18 - shift) : 100 >> (shift - 18));
	EXPECT_EQ(tool_factory_base_t::get_production(""), -1);
}

TEST_F(FactoryToolTest, TheCityChainToolBuildsBesideTheNearestCityAndShowsWhere)
{
	factory_desc_t *market = kind("market", {steel}, {});
	market->placement = factory_desc_t::city;
	// A single tile fits diagonally beside the one road tile laid below. The descriptor hands out
	// its building as const, hence the cast.
	const_cast<building_desc_t *>(market->get_building())->size = koord(1, 1);
	factory_builder_t::new_world();
	tool_city_chain_t tool;
	EXPECT_STREQ(click(tool, koord(5, 5), "0#100,market"), "No suitable ground!") << "no city";
	EXPECT_TRUE(world->get_fab_list().empty());

	// Far from the click: the only sites of the market lie diagonally off the city's road.
	auto *city = new stadt_t(nullptr, koord(30, 30), 0);
	world->add_city(city);
	lay(30, 30, road, ribi_t::northsouth);
	viewport_t *view = world->get_viewport();
	// Starts the view away from the city, so that the jump to the site can be seen.
	view->change_world_position(koord(0, 0));
	const sint64 before = money(company);
	// The rotation character does not matter to this tool.
	EXPECT_EQ(click(tool, koord(5, 5), "07100,market"), nullptr);
	const fabrik_t *built = nullptr;
	// The list holds the whole chain, so the market is looked up by its kind and not by its
	// position in the list.
	for (const fabrik_t *fab : world->get_fab_list()) {
		if (fab->get_desc() == market) {
			built = fab;
		}
	}
	ASSERT_NE(built, nullptr);
	const koord site = built->get_pos().get_2d();
	// Both distances are 1, as at (29, 31): a site that touches the road tile only at a corner.
	EXPECT_EQ(std::abs(site.x - 30), 1) << site.get_str();
	EXPECT_EQ(std::abs(site.y - 30), 1) << site.get_str();
	EXPECT_EQ(built->get_owner(), world->get_public_player());
	EXPECT_FALSE(built->get_suppliers().empty()) << "with its suppliers";
	const uint32 count = world->get_fab_list().get_count();
	EXPECT_GE(count, 3u) << "the market, works and mines";
	EXPECT_EQ(money(company), before + sint64(count) * world->get_settings().cost_multiply_found_industry);
	// The view shows the site, not the click.
	const koord shown = view->get_world_position();
	// Moves the view to the site by hand and compares, so the test need not know how the view
	// stores a position.
	view->change_world_position(built->get_pos());
	EXPECT_EQ(view->get_world_position(), shown);
	// The counter-check: another target gives another position, so the equality above means
	// something.
	view->change_world_position(at(5, 5));
	EXPECT_NE(view->get_world_position(), shown);
}

TEST_F(FactoryToolTest, TheIndustryToolAddsAChainSilently)
{
	// Only the long factory makes tools and it needs no input, so the chain ends after two
	// factories.
	kind("shop", {tools}, {});
	factory_builder_t::new_world();
	const uint32 messages = world->get_message()->get_list().get_count();
	const sint64 before = money(company);
	std::unique_ptr<tool_t> tool(create_tool(tool_t::SIMPLE_TOOL | 3));
	ASSERT_NE(tool, nullptr);
	// Selecting the tool is enough to run it; no click follows.
	world->set_tool(tool.get(), company);
	uint32 shops = 0, makers = 0;
	for (const fabrik_t *fab : world->get_fab_list()) {
		// Comparing with a std::string compares the letters, not the pointers.
		shops += fab->get_desc()->get_name() == std::string("shop");
		makers += fab->get_desc() == long_kind;
	}
	EXPECT_EQ(shops, 1u);
	EXPECT_EQ(makers, 1u) << "the shop's supplier";
	EXPECT_EQ(world->get_fab_list().get_count(), 2u);
	EXPECT_EQ(world->get_message()->get_list().get_count(), messages) << "the tool posts no news";
	EXPECT_EQ(money(company), before) << "the public service founds the chain";
	EXPECT_NE(world->get_tool(company->get_player_nr()), tool.get()) << "the tool acts once and stays unselected";
}

TEST_F(FactoryToolTest, TheLinkToolConnectsEitherWayAndCtrlUnlinks)
{
	fabrik_t *mine = place(mine_kind, koord(5, 5));
	fabrik_t *works = place(works_kind, koord(20, 5));
	fabrik_t *other = place(kind("other", {tools}, {}), koord(5, 20));
	// Takes a fresh tool for each pair, because the tool remembers its start between the two
	// clicks.
	const auto pair = [&](koord a, koord b, uint8 flags = 0) {
		tool_link_factory_t tool;
		tool.init(company);
		EXPECT_STREQ(click(tool, a, nullptr, flags), "") << "the first click only marks its start";
		EXPECT_FALSE(tool.is_first_click());
		return click(tool, b, nullptr, flags);
	};
	// (21, 6) is not the works' own position (20, 5) but another of its tiles, and it counts as
	// well.
	EXPECT_EQ(pair(koord(21, 6), koord(5, 5)), nullptr) << "consumer first";
	// The link is held at both ends, each under the other factory's position, so both are checked
	// here and after unlinking.
	EXPECT_TRUE(mine->get_lieferziele().is_contained(works->get_pos().get_2d()));
	EXPECT_TRUE(works->get_suppliers().is_contained(mine->get_pos().get_2d()));
	EXPECT_STREQ(pair(koord(5, 5), koord(6, 6)), "") << "one factory twice";
	EXPECT_STREQ(pair(koord(5, 5), koord(5, 20)), "") << "no common goods";
	EXPECT_TRUE(other->get_suppliers().empty());
	EXPECT_EQ(pair(koord(5, 5), koord(20, 5), tool_t::WFL_CTRL), nullptr);
	EXPECT_TRUE(mine->get_lieferziele().empty());
	EXPECT_TRUE(works->get_suppliers().empty());
	EXPECT_EQ(pair(koord(5, 5), koord(20, 5), tool_t::WFL_CTRL), nullptr) << "nothing to unlink is success too";
	EXPECT_EQ(pair(koord(5, 5), koord(20, 5)), nullptr) << "supplier first";
	EXPECT_TRUE(works->get_suppliers().is_contained(mine->get_pos().get_2d()));
	tool_link_factory_t tool;
	EXPECT_STREQ(click(tool, koord(30, 30), nullptr), "") << "no factory there";
}

TEST_F(FactoryToolTest, TheHouseToolPlacesAttractionsOverARectangle)
{
	building_desc_t *ruin = building("ruin", building_desc_t::attraction_land, koord(1, 1));
	ruin->price = 1;
	tool_build_house_t tool;
	tool.init(company);
	// Stands at the centre of the rectangle from (2, 3) to (4, 5) that is clicked below.
	ASSERT_NE(hausbauer_t::build(nullptr, at(3, 4), 0, ruin), nullptr); // the middle square is taken
	const sint64 before = money(company);
	EXPECT_EQ(click(tool, koord(2, 3), "00ruin", tool_t::WFL_CTRL), nullptr) << "Ctrl starts a rectangle";
	// The text reports the taken square, yet the other eight are still built and paid for.
	EXPECT_STREQ(click(tool, koord(4, 5), "00ruin"), "No suitable ground!");
	int built = 0;
	for (sint16 x = 2; x <= 4; x++) {
		for (sint16 y = 3; y <= 5; y++) {
			built += surface(x, y)->suche_obj(obj_t::gebaeude) != nullptr;
		}
	}
	EXPECT_EQ(built, 9) << "eight and the one that stood there";
	const sint64 each = ruin->get_price(world->get_settings());
	EXPECT_EQ(money(company), before - 8 * each);
	const gebaeude_t *gb = static_cast<const gebaeude_t *>(surface(2, 3)->suche_obj(obj_t::gebaeude));
	// The company pays, but the public player owns the house.
	EXPECT_EQ(gb->get_owner(), world->get_public_player());
	EXPECT_STREQ(click(tool, koord(2, 3), "00nothing"), "") << "an unknown name";
}

TEST_F(FactoryToolTest, TheHouseToolsListTravelsByNameAndDropsUnknownOnes)
{
	building_desc_t *ruin = building("ruin", building_desc_t::attraction_land, koord(1, 1));
	building_desc_t *tower = building("tower", building_desc_t::attraction_land, koord(1, 1));
	// Made without being registered like the other two, so the receiver finds no building of that
	// name.
	building_desc_t *ghost = make_building("ghost", building_desc_t::attraction_land, koord(1, 1));
	tool_build_house_t sender;
	vector_tpl<const building_desc_t *> list;
	for (const building_desc_t *desc : {ruin, ghost, tower}) {
		list.append(desc);
	}
	sender.set_buildings(list);
	static char buffer[4096];
	memory_rw_t writer(buffer, sizeof(buffer), true);
	sender.rdwr_custom_data(&writer);
	// Reads the same buffer from its start, as another machine would.
	memory_rw_t reader(buffer, sizeof(buffer), false);
	tool_build_house_t receiver;
	receiver.rdwr_custom_data(&reader);
	// Ruin, ghost, tower arrives as ruin, tower: the gap closes and the order stays.
	ASSERT_EQ(receiver.get_buildings().get_count(), 2u);
	EXPECT_EQ(receiver.get_buildings()[0], ruin);
	EXPECT_EQ(receiver.get_buildings()[1], tower);
}

} // namespace
