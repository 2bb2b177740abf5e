// Toolbars shown for a player: what the timeline and the metatools put into them.
#include <gmock/gmock.h>

#include <memory>

#include "support/flat_world.h"
#include "bauer/wegbauer.h"
#include "dataobj/environment.h"
#include "dataobj/scenario.h"
#include "gui/components/control_fixture.h"
#include "gui/tool_selector.h"
#include "network/network_cmd_scenario.h"
#include "obj/roadsign.h"
#include "obj/wayobj.h"
#include "support/way_fixture.h"
#include "velmenu.h"
#include "veltool.h"
#include "velworld.h"

using namespace testing;

namespace {

// A second number that is not given reads as 0, as in "ways(3)". An unknown kind yields none and
// drops its number too, so "trees(1)" gives 0 and not 1.
TEST(Metatools, TheirTextNamesAKindAndItsNumbers)
{
	const struct {
		const char *text;
		metatool_t::kind_t kind;
		int first, second;
	} cases[] = {
	    {"ways(1,0)", metatool_t::ways, 1, 0},
	    {"ways(2,7)", metatool_t::ways, 2, 7},
	    {"ways(3)", metatool_t::ways, 3, 0},
	    {"bridges(1)", metatool_t::bridges, 1, 0},
	    {"tunnels(2)", metatool_t::tunnels, 2, 0},
	    {"signs(1)", metatool_t::signs, 1, 0},
	    {"wayobjs(2)", metatool_t::wayobjs, 2, 0},
	    {"buildings(7)", metatool_t::buildings, 7, 0},
	    {"buildings(34,16)", metatool_t::buildings, 34, 16},
	    {"-", metatool_t::separator, 0, 0},
	    {"trees(1)", metatool_t::none, 0, 0},
	    {"", metatool_t::none, 0, 0},
	};
	for (const auto &[text, kind, first, second] : cases) {
		const metatool_t meta = parse_metatool(text);
		EXPECT_EQ(meta.kind, kind) << text;
		EXPECT_EQ(meta.first, first) << text;
		EXPECT_EQ(meta.second, second) << text;
	}
}

/// A world in the timeline's year 1950 on a screen with 32-pixel icons, and way kinds of different ages.
class ToolbarContent : public control_test_t {
protected:
	ToolbarContent() : control_test_t({1024, 768})
	{
		env_t::iconsize = scr_size(32, 32);
		const struct {
			const char *name;
			int intro, retire;
		} ways[] = {{"old_road", 1900, 1940}, {"road", 1900, 2999}, {"new_road", 1960, 2999}};
		for (const auto &[name, intro, retire] : ways) {
			way_desc_t *desc = factory.way(name, road_wt, 50);
			// Dates are counted in months. The world starts at 1950 * 12 = 23400, after old_road
			// retires at 23280 and before new_road appears at 23520. The latest date, 2999 * 12 =
			// 35988, still fits into 16 bits.
			desc->intro_date = uint16(intro * 12);
			desc->retire_date = uint16(retire * 12);
			way_builder_t::register_desc(desc);
		}
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 8;
		sets.use_timeline = 1;
		sets.starting_year = 1950;
		world.init(&sets, flat_grid(sets).data());
		tool_t::init_menu();
	}
	~ToolbarContent() override
	{
		// The window is deleted and the static registries are emptied while world and factory
		// still exist, since members are destroyed only after this body.
		delete bar.get_tool_selector();
		tool_t::exit_menu();
		way_builder_t::reset();
	}

	/// A copy of the way tool for the named kind, with an icon, as the menu file makes it.
	tool_t *way_tool(const char *name)
	{
		// 0x1000 marks a general tool and 0x00E is 14, the number of the way builder.
		tool_t *tool = create_tool(0x100E);
		tool->icon = solid_image({32, 32}, BUTTON[0]);
		tool->default_param = name;
		tool_t::general_tool.append(tool);
		return tool;
	}

	// The default parameters of the tools now in the bar's window, in order. The window is made by
	// bar.update(), so that must have run before, and a later change shows only after another
	// update.
	std::vector<const char *> shown()
	{
		std::vector<const char *> names;
		auto *selector = static_cast<tool_selector_t *>(bar.get_tool_selector());
		for (uint32 i = 0; i < selector->get_tool_count(); i++) {
			const tool_t *tool = selector->get_tool(i);
			// A separator reaches the window as the shared dummy tool and not as the entry that
			// was appended, so it is recognised by its address.
			names.push_back(tool == tool_t::dummy ? "-" : tool->get_default_param(nullptr));
		}
		return names;
	}

	// Declared before world and therefore destroyed after it, so the descriptors outlive the world
	// that uses them.
	desc_factory_t factory;
	karte_t world;
	toolbar_t bar{0x8001, "ROADTOOLS", ""};
};

TEST_F(ToolbarContent, TheTimelineLeavesOutWaysNotYetBuiltOrNoLongerBuilt)
{
	ASSERT_EQ(world.get_current_month(), 1950 * 12);
	for (const char *name : {"old_road", "road", "new_road"}) {
		bar.append(way_tool(name));
	}
	tool_dummy_t separator;
	separator.default_param = "-";
	// This key marks the entry as a metatool, whose text is parsed for a kind instead of being
	// taken as a tool's parameter.
	separator.command_key = tool_t::METATOOL_KEY;
	bar.append(&separator);
	bar.update(world.get_active_player());
	EXPECT_THAT(shown(), ElementsAre(StrEq("road"), StrEq("-")));

	// Without the timeline every kind is offered.
	world.get_settings().use_timeline = 0;
	bar.update(world.get_active_player());
	EXPECT_THAT(shown(), ElementsAre(StrEq("old_road"), StrEq("road"), StrEq("new_road"), StrEq("-")));
}

TEST_F(ToolbarContent, AToolbarWithNothingToShowHasNoButton)
{
	bar.icon = solid_image({32, 32}, BUTTON[1]);
	// The icon depends on the window's contents, not just on the icon field: it stays empty before
	// the first update and while no tool is left to show.
	EXPECT_EQ(bar.get_icon(world.get_active_player()), IMG_EMPTY) << "no window yet";
	bar.append(way_tool("old_road"));
	bar.update(world.get_active_player());
	EXPECT_EQ(bar.get_icon(world.get_active_player()), IMG_EMPTY) << "its only tool has retired";
	bar.append(way_tool("road"));
	bar.update(world.get_active_player());
	EXPECT_EQ(bar.get_icon(world.get_active_player()), bar.icon);
	EXPECT_FALSE(bar.init(world.get_active_player())) << "a toolbar is never the selected tool";
	EXPECT_TRUE(bar.is_selected()) << "its window is open";
	bar.exit(world.get_active_player());
	EXPECT_FALSE(bar.is_selected());
}

/// A network client's scenario: the server's rules, no script.
class client_scenario_t : public scenario_t {
public:
	// The state is set directly, which makes the scenario count as running on a client without
	// loading any script.
	explicit client_scenario_t(karte_t *world) : scenario_t(world) { what_scenario = SCRIPTED_NETWORK; }
};

TEST_F(ToolbarContent, AClientsToolbarFollowsTheServersRulesAtTheNextStep)
{
	// With the timeline off, only the scenario's rule can remove the road tool.
	world.get_settings().use_timeline = 0;
	bar.append(way_tool("road"));
	bar.update(world.get_active_player());
	ASSERT_THAT(shown(), ElementsAre(StrEq("road")));
	// From here the test no longer calls bar.update() itself. Being in the list of toolbars is
	// what lets world.step() refresh the bar.
	tool_t::toolbar_tool.append(&bar);
	world.set_scenario(new client_scenario_t(&world));

	nwc_scenario_rules_t change(world.get_sync_steps() + 1, world.get_map_counter());
	change.rule.player_nr = 15;
	change.rule.toolnr = 0x100E;
	// The command is carried out directly, without a network. The rule takes effect at once, but
	// the toolbar shows it only after the step.
	change.do_command(&world);
	world.step();
	EXPECT_THAT(shown(), IsEmpty()) << "the forbidden tool leaves the toolbar";

	// The same command sent with forbid off lifts the rule again; the first one relied on forbid
	// being on by default.
	change.forbid = false;
	change.do_command(&world);
	world.step();
	EXPECT_THAT(shown(), ElementsAre(StrEq("road")));
	// The bar is a member of the fixture, so it leaves the static list before the destructor ends
	// the menu.
	tool_t::toolbar_tool.remove(&bar);
}

TEST_F(ToolbarContent, ASignOrWayObjectToolbarFollowsTheScenariosRuleForItsTool)
{
	roadsign_desc_t *sign = factory.sign("sign", road_wt, roadsign_desc_t::NONE, 4);
	factory.add_cursor(sign, 3, "sign");
	roadsign_t::register_desc(sign);
	way_obj_desc_t *wire = factory.way_obj("wire", road_wt, 60);
	factory.add_cursor(wire, 8, "wire");
	wayobj_t::register_desc(wire);
	// The table copies the builder pointers as they are now, so it has to come after both kinds
	// are registered.
	const struct {
		const char *metatool;
		uint16 tool;
		tool_t *builder;
	} cases[] = {{"signs(1)", 0x1014, sign->builder}, {"wayobjs(1)", 0x1012, wire->builder}};
	world.set_scenario(new client_scenario_t(&world));
	for (const auto &[metatool, tool, builder] : cases) {
		SCOPED_TRACE(metatool);
		ASSERT_NE(builder, nullptr);
		// Declared before the toolbar that points to it, so it is destroyed later.
		tool_dummy_t meta;
		meta.default_param = metatool;
		meta.command_key = tool_t::METATOOL_KEY;
		toolbar_t own{0x8002, "OWN", ""};
		own.append(&meta);
		// Updates the bar on each call, so unlike the test above this one needs neither a step nor
		// an entry in the list of toolbars. The count is compared first, because an empty window
		// has no tool 0 to ask for.
		const auto offered = [&] {
			own.update(world.get_active_player());
			const auto *selector = static_cast<tool_selector_t *>(own.get_tool_selector());
			return selector->get_tool_count() == 1 && selector->get_tool(0) == builder;
		};
		EXPECT_TRUE(offered());
		nwc_scenario_rules_t change(world.get_sync_steps() + 1, world.get_map_counter());
		change.rule.player_nr = 15;
		change.rule.toolnr = tool;
		// The rule names the way type as well as the tool, matching the road sign and the road way
		// object made above.
		change.rule.waytype = road_wt;
		change.do_command(&world);
		EXPECT_FALSE(offered()) << "the forbidden tool's buttons leave the toolbar";
		change.forbid = false;
		// Lifting the rule also leaves the shared scenario without it for the next case.
		change.do_command(&world);
		EXPECT_TRUE(offered());
		delete own.get_tool_selector();
	}
	// The fixture's destructor resets only the way kinds. Signs and way objects are taken out of
	// their registries here, before factory destroys the descriptors.
	roadsign_t::reset();
	wayobj_t::reset();
}

} // namespace
