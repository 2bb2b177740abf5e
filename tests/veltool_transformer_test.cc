// The transformer tool worked through the world's tool calls: beside a factory or below it, and its refusals.
#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "bauer/wegbauer_support.h"
#include "boden/tunnelboden.h"
#include "descriptor/factory_desc.h"
#include "obj/gebaeude.h"
#include "obj/transformer.h"
#include "obj/tunnel.h"
#include "velfab.h"
#include "velplan.h"
#include "veltool_transformer.h"

namespace {

// Works one transformer tool against a small flat world with a factory and checks what it builds,
// what it books and the texts with which it refuses. Each click goes through the world's
// call_work, where a null answer means that the transformer was built and a text says why not. The
// table tests make world and factory anew for each row, so that a transformer from one row cannot
// use up the factory's single place in the next. Depth follows the clearance setting: clearance 1
// puts the tunnel tile at height -1, clearance 2 at -2.
constexpr const char *UNDERGROUND = "Cannot built this station/building\nin underground mode here.";
constexpr const char *NOT_BESIDE = "Transformer only next to factory!";

/// A flat map at height 0 whose square (5, 5) holds a factory building; a power tunnel costs 400 a month.
class TransformerTool : public builder_test_t {
protected:
	TransformerTool()
	{
		// Building below ground needs a registered power line tunnel; once
		// tunnel_builder_t::reset() has dropped it, the same click is refused with UNDERGROUND.
		power_tunnel = descs.tunnel("power tunnel", powerline_wt, 0);
		power_tunnel->maintenance = 400;
		tunnel_builder_t::register_desc(power_tunnel);
		make_factory_world(false);
	}
	~TransformerTool() override
	{
		// The world goes while fab still lives, because its building holds a pointer to the
		// factory; left to the destructors, fab would go first, as a derived class's members are
		// destroyed before those of its base.
		world.reset();
		// The mode is static and outlives the fixture; a test that set 1 or 2 would otherwise
		// change the view for the next one.
		grund_t::underground_mode = 0;
	}

	void make_factory_world(bool producer)
	{
		// The same order as in the destructor, so the function can be called again at any time
		// within a test.
		world.reset();
		fab.reset();
		make_world(12, 8);
		// Decides which kind is built: a producer gets a pumpe, a consumer a senke.
		desc.electricity_producer = producer;
		fab = std::make_unique<fabrik_t>(at(5, 5), nullptr, &desc);
		auto *building = new gebaeude_t(at(5, 5), nullptr, nullptr);
		building->set_fab(fab.get());
		surface(5, 5)->obj_add(building);
		// Starting values for each row. A row that needs others must set them after this call, on
		// the new world.
		world->get_settings().allow_underground_transformers = true;
		world->get_settings().way_height_clearance = 1;
	}

	const char *click(koord3d pos)
	{
		// The tool object is shared by all clicks of a test, so flags are cleared before each one.
		tool.flags = 0;
		bool suspended = false;
		return world->call_work(&tool, company, pos, suspended);
	}

	const grund_t *ground(sint16 x, sint16 y, sint8 z) const { return world->lookup(koord3d(x, y, z)); }
	// Accepts null, so a tile that was never created counts as having no transformer.
	static bool has_transformer(const grund_t *gr)
	{
		return gr && (gr->suche_obj(obj_t::senke) || gr->suche_obj(obj_t::pumpe));
	}

	tunnel_desc_t *power_tunnel;
	// Declared before fab and so destroyed after it, since the factory keeps a pointer to it.
	factory_desc_t desc;
	std::unique_ptr<fabrik_t> fab;
	tool_transformer_t tool;
};

TEST_F(TransformerTool, BesideOrBelowTheFactoryItIsBuiltAndBooked)
{
	// The setting holds the cost as a negative amount; negated, it can be compared with the drop
	// in money, before minus after.
	const sint64 price = -world->get_settings().cost_transformer;
	// Filled by the rows without a tunnel and read by those with one, so the surface rows have to
	// come first in the table.
	sint64 surface_monthly = 0;
	const struct {
		const char *what;
		bool producer;
		sint8 clearance;
		koord3d pos;
		obj_t::typ kind;
		bool tunnel;
	} cases[] = {
	    {"a demand transformer beside a factory", false, 1, koord3d(6, 5, 0), obj_t::senke, false},
	    {"a supply transformer beside a power station", true, 1, koord3d(5, 4, 0), obj_t::pumpe, false},
	    {"one level below with clearance 1", false, 1, koord3d(5, 5, -1), obj_t::senke, true},
	    {"two levels below with clearance 2", true, 2, koord3d(5, 5, -2), obj_t::pumpe, true},
	};
	for (const auto &[what, producer, clearance, pos, kind, tunnel] : cases) {
		SCOPED_TRACE(what);
		make_factory_world(producer);
		// Comes after the rebuild, which puts the clearance back to 1.
		world->get_settings().way_height_clearance = clearance;
		const sint64 before = money(company);
		const sint64 maintenance = company->get_finance()->get_maintenance(TT_POWERLINE);
		ASSERT_EQ(click(pos), nullptr);
		const grund_t *gr = world->lookup(pos);
		// An underground tile exists only once it is built, so this stops the test before a null
		// ground is used.
		ASSERT_NE(gr, nullptr);
		EXPECT_NE(gr->suche_obj(kind), nullptr);
		EXPECT_EQ(before - money(company), price);
		EXPECT_EQ(gr->suche_obj(obj_t::tunnel) != nullptr, tunnel);
		EXPECT_EQ(gr->ist_tunnel(), tunnel);
		// The transformer books its own maintenance; the power tunnel below adds its own.
		const sint64 monthly = company->get_finance()->get_maintenance(TT_POWERLINE) - maintenance;
		if (!tunnel) {
			surface_monthly = monthly;
		}
		// In a surface row the comparison below sets monthly against itself; this line is what
		// proves there that something was booked.
		EXPECT_NE(monthly, 0);
		EXPECT_EQ(monthly, surface_monthly + (tunnel ? 400 : 0));
	}
}

TEST_F(TransformerTool, RefusalsChangeNothing)
{
	// A null setup leaves the plain world. Square (6, 6) differs from the factory's (5, 5) on both
	// axes and is refused, while (6, 5) and (4, 5) differ on one and count as beside it.
	const struct {
		const char *what;
		std::function<void()> setup;
		koord3d pos;
		const char *error;
	} cases[] = {
	    {"not beside a factory", nullptr, koord3d(8, 5, 0), NOT_BESIDE},
	    {"diagonal to the factory", nullptr, koord3d(6, 6, 0), NOT_BESIDE},
	    {"a second one", [this] { ASSERT_EQ(click(koord3d(6, 5, 0)), nullptr); }, koord3d(4, 5, 0),
	        "Only one transformer per factory!"},
	    {"a second one below", [this] { ASSERT_EQ(click(koord3d(6, 5, 0)), nullptr); }, koord3d(5, 5, -1),
	        "Only one transformer per factory!"},
	    {"on a road", [this] { lay(6, 5, road, ribi_t::eastwest, company); }, koord3d(6, 5, 0),
	        "Transformer only on flat bare land!"},
	    {"underground not allowed", [this] { world->get_settings().allow_underground_transformers = false; },
	        koord3d(5, 5, -1), UNDERGROUND},
	    {"not at the clearance depth", nullptr, koord3d(5, 5, -2), NOT_BESIDE},
	    {"clearance 2 one level below", [this] { world->get_settings().way_height_clearance = 2; }, koord3d(5, 5, -1),
	        NOT_BESIDE},
	    {"the space below taken",
	        [this] {
		        world->access(koord(5, 5))->boden_hinzufuegen(new tunnelboden_t(koord3d(5, 5, -1), slope_t::flat));
	        },
	        koord3d(5, 5, -1), "Tile not empty."},
	    {"the level between taken with clearance 2",
	        [this] {
		        // The target at -2 is free here; the tile at -1 above it is enough for the
		        // refusal.
		        world->get_settings().way_height_clearance = 2;
		        world->access(koord(5, 5))->boden_hinzufuegen(new tunnelboden_t(koord3d(5, 5, -1), slope_t::flat));
	        },
	        koord3d(5, 5, -2), "Tile not empty."},
	    {"off the map", nullptr, koord3d(40, 5, 0), NOT_BESIDE},
	};
	for (const auto &[what, setup, pos, error] : cases) {
		SCOPED_TRACE(what);
		make_factory_world(false);
		if (setup) {
			// A failed ASSERT in a setup returns from the lambda only, so the row still goes on to
			// its click.
			setup();
		}
		// Read after the setup, since a first transformer built there has been paid for and
		// counted already.
		const sint64 before = money(company);
		const size_t transformers = senke_t::get_list().size();
		const char *result = click(pos);
		ASSERT_NE(result, nullptr);
		EXPECT_STREQ(result, error);
		EXPECT_EQ(money(company), before);
		EXPECT_EQ(senke_t::get_list().size(), transformers);
	}
}

TEST_F(TransformerTool, WithoutAPowerTunnelNoneGoesBelow)
{
	tunnel_builder_t::reset();
	EXPECT_STREQ(click(koord3d(5, 5, -1)), UNDERGROUND);
	EXPECT_EQ(ground(5, 5, -1), nullptr);
}

TEST_F(TransformerTool, TheAllUndergroundViewPlacesItOneClearanceBelowWhateverWasClicked)
{
	grund_t::underground_mode = 1;
	// The clicked height 3 plays no part: the ground lies at 0 and the clearance is 1, so the
	// transformer lands at -1.
	ASSERT_EQ(click(koord3d(5, 5, 3)), nullptr);
	EXPECT_TRUE(has_transformer(ground(5, 5, -1)));
}

TEST_F(TransformerTool, TreesOnTheTileGoWithTheBuild)
{
	// Unlike the road in the refusals table, a tree does not make the tile count as occupied.
	surface(6, 5)->obj_add(new test_obj_t(obj_t::baum));
	ASSERT_EQ(click(koord3d(6, 5, 0)), nullptr);
	EXPECT_EQ(surface(6, 5)->suche_obj(obj_t::baum), nullptr);
	EXPECT_TRUE(has_transformer(surface(6, 5)));
}

TEST_F(TransformerTool, WithoutPowerLinesTheToolIsHiddenAndCannotBeSelected)
{
	tool.icon = 77;
	EXPECT_EQ(tool.get_icon(company), 77);
	EXPECT_TRUE(tool.init(company));
	world->get_settings().use_timeline = 1;
	// With the timeline on, a line that appears twelve months from now is not available yet, and
	// the tool depends on it.
	line->intro_date = uint16(world->get_current_month() + 12);
	EXPECT_EQ(tool.get_icon(company), IMG_EMPTY);
	EXPECT_FALSE(tool.init(company));
	world->get_settings().use_timeline = 0;
}

TEST_F(TransformerTool, TheSlicedViewTakesOnlyTheSurfaceOrTheLevelAboveTheClearance)
{
	grund_t::underground_mode = 2;
	// With clearance 1 the slice at -1 accepts its own level, while the slice at -2 does not. The
	// last row shows that a surface tile beside the factory is accepted whatever the slice.
	const struct {
		sint8 level;
		koord3d pos;
		const char *result;
	} cases[] = {{-1, koord3d(5, 5, -1), nullptr}, {-2, koord3d(5, 5, -2), ""}, {-2, at(6, 5), nullptr}};
	for (const auto &[level, pos, result] : cases) {
		grund_t::underground_level = level;
		EXPECT_STREQ(tool.check_pos(company, pos), result) << int(level) << " " << pos.get_str();
	}
	// The destructor resets the mode but not this static level.
	grund_t::underground_level = 127;
}

} // namespace
