// The bridge and tunnel tools worked through the world's tool calls: where they start, what they build and book,
// and their previews.
#include <gtest/gtest.h>

#include <string>

#include "bauer/wegbauer.h"
#include "bauer/wegbauer_support.h"
#include "boden/monorailboden.h"
#include "boden/tunnelboden.h"
#include "network/memory_rw.h"
#include "obj/bruecke.h"
#include "obj/tunnel.h"
#include "obj/zeiger.h"
#include "utils/cbuffer_t.h"
#include "utils/velstring.h"
#include "velplan.h"
#include "veltool_bridge.h"

namespace {

/// The world's calls of a tool, as the interaction makes them.
class tool_world_t : public builder_test_t {
protected:
	// Returns null when the tool accepts the click, whether it built something or only stored a
	// start, and otherwise the refusal. The flags stay set on the tool until the next click or
	// drag.
	const char *click(tool_t *tool, koord3d pos, uint8 flags = 0)
	{
		tool->flags = flags;
		bool suspended = false;
		const char *result = world->call_work(tool, company, pos, suspended);
		EXPECT_FALSE(suspended);
		return result;
	}

	/// The preview toward pos, as a drag with the button held shows it.
	void drag_to(tool_t *tool, koord3d pos, uint8 flags = 0)
	{
		tool->flags = uint8(flags | tool_t::WFL_LOCAL);
		tool->move(company, 1, pos);
		tool->flags = 0;
	}

	/// The cost part of a preview's tooltip, in whole currency units as the preview shows them.
	static std::string estimate(sint64 hundredths) { return money_to_string(double(hundredths) / 100.0); }
};

/// Roads cost 1000, the bridge 5000 a tile. A canal runs north to south at x = 5 of a flat map; the company's road
/// comes from the west up to (4, 2), a dead end that points west, and goes on east of the canal from (6, 2).
class BridgeTool : public tool_world_t {
protected:
	BridgeTool()
	{
		road->price = 1000;
		make_river();
		// The tool belongs to the bridge's descriptor, not to the world, so it outlives the worlds
		// that make_river() replaces. Tests therefore call init() again after making a new one.
		tool = dynamic_cast<tool_build_bridge_t *>(bridge->builder);
	}

	// Tests with several cases call this before each one to start from an untouched map. Pointers
	// to grounds of the earlier world must not be used afterwards.
	void make_river()
	{
		make_world(12, 6);
		for (sint16 y = 0; y < 6; y++) {
			lay(5, y, canal, ribi_t::northsouth);
		}
		for (sint16 x = 2; x <= 4; x++) {
			// The last tile connects only to the west. That makes it a dead end, from which a
			// bridge can start eastward.
			lay(x, 2, road, x == 4 ? ribi_t::west : ribi_t::eastwest, company);
		}
		for (sint16 x = 6; x <= 9; x++) {
			lay(x, 2, road, x == 6 ? ribi_t::east : ribi_t::eastwest, company);
		}
	}

	// Tells of the ramps only, which are surface tiles. The deck is a ground of its own one level
	// up, found at (5, y, 1).
	bool bridged(sint16 x, sint16 y) const { return surface(x, y)->ist_bruecke(); }

	tool_build_bridge_t *tool = nullptr;
};

TEST_F(BridgeTool, TheTextOfAGroundNamesItsWayAndOnABridgeTheBridgeAndItsMaker)
{
	// The second child of a descriptor holds its maker's name. Giving the bridge and the road
	// different makers shows which of them a text takes it from.
	static_cast<text_desc_t *>(bridge->children[1])->text = "Bridgewright";
	static_cast<text_desc_t *>(road->children[1])->text = "Roadwright";
	tool->init(company);
	// A single click on the road's end builds the whole bridge: the ramps at x = 4 and x = 6 and
	// the deck between them.
	ASSERT_EQ(click(tool, at(4, 2)), nullptr);
	const auto text_of = [](const grund_t *gr) {
		cbuffer_t buf;
		gr->info(buf);
		return std::string(buf.get_str());
	};
	const struct {
		const char *what;
		const grund_t *gr;
		const char *first_line;
		bool bridge_maker;
	} cases[] = {{"a road", surface(3, 2), "road", false}, {"the west ramp", surface(4, 2), "road bridge", true},
	    {"the deck", world->lookup(koord3d(5, 2, 1)), "road bridge", true},
	    {"the east ramp", surface(6, 2), "road bridge", true}};
	// The way's speed and maker are expected on all four grounds, the bridge's maker only on the
	// three that belong to the bridge.
	for (const auto &[what, gr, first_line, bridge_maker] : cases) {
		SCOPED_TRACE(what);
		ASSERT_NE(gr, nullptr);
		const std::string text = text_of(gr);
		EXPECT_EQ(text.substr(0, text.find('\n')), first_line) << text;
		EXPECT_NE(text.find("Max. speed:"), std::string::npos) << "the way's own text: " << text;
		EXPECT_NE(text.find("Constructed by Roadwright"), std::string::npos) << text;
		EXPECT_EQ(text.find("Constructed by Bridgewright") != std::string::npos, bridge_maker) << text;
		EXPECT_EQ(text.find("road\nroad"), std::string::npos) << "a bridge names the bridge, not the way: " << text;
		EXPECT_NE(text.find(gr->get_name()), std::string::npos) << "and the ground as before: " << text;
	}
}

TEST_F(BridgeTool, TheTextOfAGroundWithTwoWaysNamesBothAndTheCrossingUnlessTheSecondIsATramTrack)
{
	const struct {
		const char *what;
		way_builder_t::bautyp_t kind;
		const way_desc_t *second;
		sint16 x;
		bool crossing;
	} cases[] = {{"a track across the road", way_builder_t::schiene, track, 3, true},
	    {"a tram track along the road", way_builder_t::schiene_tram, tram, 8, false}};
	for (const auto &[what, kind, second, x, crossing] : cases) {
		SCOPED_TRACE(what);
		way_builder_t builder(company);
		builder.init_builder(kind, second);
		// The track runs across the road from (3, 1) to (3, 3), the tram track along it from (7,
		// 2) to (9, 2). Both routes have three tiles, with the tile under test in the middle.
		if (crossing) {
			builder.calc_straight_route(at(x, 1), at(x, 3));
		}
		else {
			builder.calc_straight_route(at(x - 1, 2), at(x + 1, 2));
		}
		ASSERT_EQ(builder.get_count(), 3u);
		builder.build();
		const grund_t *gr = surface(x, 2);
		ASSERT_TRUE(gr->has_two_ways());
		cbuffer_t buf;
		gr->info(buf);
		const std::string text(buf.get_str());
		EXPECT_EQ(text.rfind("road\n", 0), 0u) << text;
		EXPECT_NE(text.find(std::string("\n") + second->get_name() + "\n"), std::string::npos)
		    << "the second way: " << text;
		// The ground of a crossing is itself named "Kreuzung" in the last lines, the crossing's text coming before;
		// a road with a tram track in it is named after its road.
		size_t names = 0;
		for (size_t at = text.find("Kreuzung"); at != std::string::npos; at = text.find("Kreuzung", at + 1)) {
			names++;
		}
		EXPECT_EQ(names, crossing ? 2u : 0u) << text;
	}
}

TEST_F(BridgeTool, TheRegistryMakesTheToolOfEachBridge)
{
	ASSERT_NE(tool, nullptr);
	EXPECT_EQ(tool->get_id(), tool_t::GENERAL_TOOL | 15);
	EXPECT_STREQ(tool->get_default_param(company), "road bridge");
	EXPECT_EQ(tool->get_waytype(), road_wt);
	EXPECT_TRUE(tool->init(company));
}

TEST_F(BridgeTool, FirstClicksBuildAtOnceSetTheStartOrAreRefused)
{
	using T = tool_build_bridge_t;
	// An accepted click returns null whether it built or only stored a start, so built and
	// start_set tell the two apart. The end of the road costs 3 * 5000, for two ramps and one
	// span.
	const struct {
		const char *what;
		sint16 x, y;
		uint8 flags;
		bool built;
		bool start_set;
		sint64 cost;
		const char *refusal;
	} cases[] = {
	    {"the end of a road builds away from it", 4, 2, 0, true, false, 3 * 5000, nullptr},
	    {"with Ctrl the end of a road only starts", 4, 2, tool_t::WFL_CTRL, false, true, 0, nullptr},
	    {"flat land without ways starts", 4, 4, 0, false, true, 0, nullptr},
	    {"a straight road is refused", 3, 2, 0, false, false, 0, T::NOT_AT_WAY_END},
	    {"the canal's own tile is refused", 5, 2, 0, false, false, 0, T::OTHER_WAY},
	    {"another company's road end is refused by its owner", 10, 4, 0, false, false, 0,
	        "Das Feld gehoert\neinem anderen Spieler\n"},
	};
	for (const auto &[what, x, y, flags, built, start_set, cost, refusal] : cases) {
		SCOPED_TRACE(what);
		make_river();
		// Laid anew for each case because make_river() has just replaced the world, and before the
		// balance is read so that it cannot affect the cost.
		lay(10, 4, road, ribi_t::west, rival);
		tool->init(company);
		const sint64 before = money(company);
		const char *result = click(tool, at(x, y), flags);
		EXPECT_EQ(result == nullptr, built || start_set) << (result ? result : "null");
		if (refusal) {
			EXPECT_STREQ(result, refusal) << "every refusal says why";
		}
		EXPECT_EQ(bridged(4, 2), built);
		// Once a start is stored, the tool waits for its second click.
		EXPECT_EQ(!tool->is_first_click(), start_set);
		EXPECT_EQ(before - money(company), cost);
		if (built) {
			EXPECT_TRUE(bridged(6, 2));
			EXPECT_NE(world->lookup(koord3d(5, 2, 1)), nullptr);
		}
	}
}

TEST_F(BridgeTool, SecondClicksMustLieInAnAllowedDirectionWhereTheBuilderEnds)
{
	using T = tool_build_bridge_t;
	const struct {
		const char *what;
		koord first, second;
		bool built;
		const char *refusal;
	} cases[] = {
	    {"straight over the canal from flat land", koord(4, 4), koord(6, 4), true, nullptr},
	    {"diagonal", koord(4, 4), koord(6, 5), false, T::NOT_STRAIGHT},
	    {"back along the road that the start ends", koord(4, 2), koord(2, 2), false, T::WRONG_DIRECTION},
	    {"onto a road that goes on", koord(4, 2), koord(8, 2), false, T::NOT_AT_END_OF_WAY},
	    {"longer than the bridge may be", koord(4, 4), koord(10, 4), false, "Bridge is too long for this type!\n"},
	    {"onto the canal, where no ramp can stand", koord(4, 4), koord(5, 4), false, T::NOT_AT_END_OF_WAY},
	};
	// From x = 4 to x = 10 is a distance of 6, one more than allowed, while the bridges that are
	// to succeed have a distance of 2.
	bridge->max_length = 5;
	for (const auto &[what, first, second, built, refusal] : cases) {
		SCOPED_TRACE(what);
		make_river();
		tool->init(company);
		const sint64 before = money(company);
		// Ctrl makes the first click only store the start. Without it the click on the road's end
		// at (4, 2) would build at once and leave no second click to test.
		ASSERT_EQ(click(tool, at(first.x, first.y), tool_t::WFL_CTRL), nullptr);
		ASSERT_FALSE(tool->is_first_click());
		const char *result = click(tool, at(second.x, second.y));
		if (refusal) {
			EXPECT_STREQ(result, refusal) << "every refusal says why";
		}
		else {
			EXPECT_EQ(result, nullptr) << result;
		}
		// Refused or not, the second click uses up the stored start, so the player has to choose a
		// new one.
		EXPECT_TRUE(tool->is_first_click()) << "the tool starts over";
		EXPECT_EQ(bridged(first.x, first.y), built);
		EXPECT_EQ(before - money(company) > 0, built);
		EXPECT_EQ(world->lookup(koord3d(5, first.y, 1)) != nullptr, built);
	}
}

TEST_F(BridgeTool, ThePreviewMarksRampsAndSpanAndEstimatesWhatTheBuildBooks)
{
	// Between two road ends the estimate is the span and the far ramp, which is what the bridge costs.
	ASSERT_EQ(click(tool, at(4, 2), tool_t::WFL_CTRL), nullptr);
	drag_to(tool, at(6, 2));
	EXPECT_EQ(tool->get_markers().get_count(), 3u) << "start ramp, span, end ramp";
	ASSERT_NE(world->lookup(koord3d(5, 2, 1)), nullptr) << "the span's temporary ground";
	// Copied because toolstr is shared by the tools, and the click below may write to it.
	const std::string preview = tool_t::toolstr;

	const sint64 before = money(company);
	ASSERT_EQ(click(tool, at(6, 2)), nullptr);
	const sint64 spent = before - money(company);
	EXPECT_EQ(spent, 3 * 5000);
	// The length is the distance from x = 4 to x = 6, not the three tiles. The cost is shown as a
	// change of the balance, hence the minus: 15000 hundredths appear as -150 whole units.
	EXPECT_EQ(preview, "length: 2, Building costs estimates: " + estimate(-spent));
	EXPECT_TRUE(tool->get_markers().empty());
	EXPECT_TRUE(bridged(4, 2) && bridged(6, 2));
}

TEST_F(BridgeTool, OnOpenLandTheEstimateIsTheSpanAndTheFarRamp)
{
	ASSERT_EQ(click(tool, at(4, 4), tool_t::WFL_CTRL), nullptr);
	drag_to(tool, at(6, 4));
	EXPECT_EQ(std::string(tool_t::toolstr), "length: 2, Building costs estimates: " + estimate(-3 * 5000));
}

TEST_F(BridgeTool, AnAbandonedPreviewLeavesNoGroundBehind)
{
	ASSERT_EQ(click(tool, at(4, 4), tool_t::WFL_CTRL), nullptr);
	drag_to(tool, at(6, 4));
	// The preview puts a real ground into the world. If init() did not take it away, later lookups
	// would find a bridge that nobody built.
	ASSERT_NE(world->lookup(koord3d(5, 4, 1)), nullptr);
	tool->flags = tool_t::WFL_LOCAL;
	tool->init(company);
	EXPECT_EQ(world->lookup(koord3d(5, 4, 1)), nullptr);
	EXPECT_FALSE(bridged(4, 4));
}

TEST_F(BridgeTool, ASecondGroundAboveTheStartRefusesIt)
{
	const struct {
		sint8 clearance;
		sint8 level;
		bool refused;
	} cases[] = {{1, 1, true}, {1, 2, false}, {2, 2, true}};
	for (const auto &[clearance, level, refused] : cases) {
		SCOPED_TRACE(testing::Message() << "clearance " << int(clearance) << ", ground at " << int(level));
		world->get_settings().way_height_clearance = clearance;
		planquadrat_t *plan = world->access(koord(4, 4));
		auto *above = new tunnelboden_t(koord3d(4, 4, level), slope_t::flat);
		plan->boden_hinzufuegen(above);
		tool->init(company);
		const char *result = click(tool, at(4, 4), tool_t::WFL_CTRL);
		EXPECT_EQ(tool->is_first_click(), refused);
		EXPECT_STREQ(result, refused ? tool_build_bridge_t::NO_ROOM_ABOVE : nullptr);
		// The tool forgets its start before the ground above it goes. boden_entfernen() only takes
		// the ground off the tile, so it is deleted here.
		tool->init(company);
		plan->boden_entfernen(above);
		delete above;
	}
	world->get_settings().way_height_clearance = 1;
}

TEST_F(BridgeTool, ARetiredBridgeCannotBeSelectedButByThePublicService)
{
	world->get_settings().use_timeline = 1;
	bridge->intro_date = 1;
	// A bridge whose retirement falls in the current month already counts as retired. The company
	// is refused only while the timeline is in use, and the public player not even then.
	bridge->retire_date = uint16(world->get_current_month());
	EXPECT_FALSE(tool->init(company));
	EXPECT_TRUE(tool->init(world->get_public_player()));
	world->get_settings().use_timeline = 0;
	EXPECT_TRUE(tool->init(company));
}

TEST_F(BridgeTool, TheTooltipNamesPriceMaintenanceAndSpeed)
{
	bridge->maintenance = 200;
	const std::string tip = tool->get_tooltip(company);
	EXPECT_EQ(tip.rfind("road bridge, ", 0), 0u) << tip;
	// The price of 5000 hundredths appears as 50 whole units.
	EXPECT_NE(tip.find(money_to_string(50.0)), std::string::npos) << tip;
	EXPECT_NE(tip.find(", 100km/h"), std::string::npos) << tip;
}

/// The tunnel costs 7000 a tile. A ridge runs north to south: the west slope rises east at (2, y) from height 0,
/// the top is flat at height 1 on x = 3, the east slope falls at (4, y). The company's road ends at the west foot.
class TunnelTool : public tool_world_t {
protected:
	TunnelTool()
	{
		make_world(10, 6, [](sint16 x, sint16) -> sint8 {
			// Heights of the grid's corners, which number one more than the tiles. Tile 2 lies
			// between corners of 1 and 2, tile 3 between two corners of 2, and tile 4 falls from 2
			// to 1. A tunnel at height 1 thus enters at tile 2, runs below tile 3 and comes out at
			// tile 4.
			static constexpr sint8 grid[] = {0, 0, 1, 2, 2, 1, 0, 0, 0, 0, 0};
			return grid[x];
		});
		lay(1, 2, road, ribi_t::east, company);
		lay(2, 2, road, ribi_t::west, company);
		tool = dynamic_cast<tool_build_tunnel_t *>(tunnel->builder);
	}
	// The view is a static setting, so it would carry over into later tests. Resetting it in the
	// destructor also covers a test that an ASSERT ends early.
	~TunnelTool() override { grund_t::underground_mode = 0; }

	// Height 1 is below the surface at x = 3, but at x = 2 and x = 4 it is the surface itself.
	// There this finds the portals.
	const grund_t *inside(sint16 x, sint16 y) const { return world->lookup(koord3d(x, y, 1)); }

	tool_build_tunnel_t *tool = nullptr;
};

TEST_F(TunnelTool, TheTextOfAPortalNamesTheTunnelAndItsMaker)
{
	static_cast<text_desc_t *>(tunnel->children[1])->text = "Tunnelwright";
	tool->init(company);
	// Digs right through the ridge, so the tile at (2, 2) becomes a portal and remains the surface
	// ground, whose text is read below.
	ASSERT_EQ(click(tool, at(2, 2)), nullptr);
	ASSERT_TRUE(surface(2, 2)->ist_tunnel());
	cbuffer_t buf;
	surface(2, 2)->info(buf);
	const std::string text(buf.get_str());
	EXPECT_EQ(text.substr(0, text.find('\n')), "road tunnel") << text;
	EXPECT_NE(text.find("Max. speed:"), std::string::npos) << text;
	EXPECT_NE(text.find("Constructed by Tunnelwright"), std::string::npos) << text;
	EXPECT_NE(text.find("Tunnelboden"), std::string::npos) << text;
}

TEST_F(TunnelTool, OneClickDigsATunnelOrItsEntranceOrIsRefused)
{
	lay(6, 4, road, ribi_t::eastwest, rival);
	const struct {
		const char *what;
		koord pos;
		uint8 flags;
		const char *result;
		sint64 cost;
		bool far_portal;
	} cases[] = {
	    {"the road's end at the slope", koord(2, 2), 0, nullptr, 3 * 7000, true},
	    {"with Ctrl only the entrance", koord(2, 2), tool_t::WFL_CTRL, nullptr, 7000, false},
	    {"the canal is not the tunnel's way", koord(7, 1), 0, "No suitable ground!", 0, false},
	    {"another company's road", koord(6, 4), 0, "Das Feld gehoert\neinem anderen Spieler\n", 0, false},
	};
	for (const auto &[what, pos, flags, result, cost, far_portal] : cases) {
		SCOPED_TRACE(what);
		// Each case needs a new world, since a tunnel dug by the case before would change what the
		// click does and costs.
		make_world(10, 6, [](sint16 x, sint16) -> sint8 {
			static constexpr sint8 grid[] = {0, 0, 1, 2, 2, 1, 0, 0, 0, 0, 0};
			return grid[x];
		});
		lay(1, 2, road, ribi_t::east, company);
		lay(2, 2, road, ribi_t::west, company);
		lay(7, 1, canal, ribi_t::northsouth);
		lay(6, 4, road, ribi_t::eastwest, rival);
		tool->init(company);
		const sint64 before = money(company);
		const char *got = click(tool, at(pos.x, pos.y), flags);
		if (result) {
			ASSERT_NE(got, nullptr);
			EXPECT_STREQ(got, result);
		}
		else {
			EXPECT_EQ(got, nullptr) << got;
			// Holds for both accepted cases, as the entrance is built with and without Ctrl. Only
			// the far portal tells them apart.
			EXPECT_TRUE(inside(2, 2) && inside(2, 2)->ist_tunnel());
		}
		EXPECT_EQ(before - money(company), cost);
		EXPECT_EQ(inside(4, 2) != nullptr && inside(4, 2)->ist_tunnel(), far_portal);
	}
}

TEST_F(TunnelTool, ADragFromATunnelTileLaysAStraightTunnelWithAPositiveEstimate)
{
	ASSERT_EQ(click(tool, at(2, 2)), nullptr);
	// The first click has left a tunnel tile below the ridge. It is not the surface ground of its
	// square, which is what makes it a place to start a drag from.
	ASSERT_TRUE(inside(3, 2) && !inside(3, 2)->ist_karten_boden());
	grund_t::underground_mode = 1;
	tool->init(company);
	ASSERT_EQ(click(tool, koord3d(3, 2, 1)), nullptr);
	ASSERT_FALSE(tool->is_first_click()) << "a tunnel tile starts a drag";
	drag_to(tool, koord3d(3, 0, 1));
	// The drag goes north from y = 2 to y = 0, which makes three tiles and three markers. Unlike
	// the bridge's preview, this one gives the number of tiles as the length.
	EXPECT_EQ(tool->get_markers().get_count(), 3u);
	ASSERT_NE(inside(3, 1), nullptr) << "the preview's temporary tunnel ground";
	const std::string preview = tool_t::toolstr;
	EXPECT_EQ(preview.rfind("length: 3, Building costs estimates: ", 0), 0u) << preview;
	// No minus may occur anywhere in the text. The bridge's preview, in contrast, shows its cost
	// as a negative amount.
	EXPECT_EQ(preview.find("-"), std::string::npos) << "a positive estimate: " << preview;

	const sint64 before = money(company);
	EXPECT_EQ(click(tool, koord3d(3, 0, 1)), nullptr);
	EXPECT_GT(before - money(company), 0);
	for (sint16 y = 0; y <= 2; y++) {
		ASSERT_NE(inside(3, y), nullptr) << y;
		EXPECT_TRUE(inside(3, y)->ist_tunnel()) << y;
		EXPECT_NE(inside(3, y)->get_weg(road_wt), nullptr) << y;
	}
}

TEST_F(TunnelTool, AClickOnAnEntranceStartsADrag)
{
	ASSERT_EQ(click(tool, at(2, 2), tool_t::WFL_CTRL), nullptr);
	ASSERT_TRUE(surface(2, 2)->ist_tunnel());
	ASSERT_EQ(inside(3, 2), nullptr) << "only the entrance";
	tool->init(company);
	// The same tile that was just dug now serves as the start, because it already is a tunnel. The
	// click needs no Ctrl and builds nothing further.
	EXPECT_EQ(click(tool, at(2, 2)), nullptr);
	EXPECT_FALSE(tool->is_first_click()) << "the entrance is the drag's start";
}

TEST_F(TunnelTool, ThePreviewShowsABendAsTheWayToolsPreviewDoes)
{
	// A tunnel tile under the ridge whose road leads west; the drag leaves it to the north.
	auto *below = new tunnelboden_t(koord3d(3, 4, 1), slope_t::flat);
	// Built by hand because the tool would dig in from a slope. The ground has to be on the map
	// before it is given its road and the tunnel object.
	world->access(koord(3, 4))->boden_hinzufuegen(below);
	weg_t *w = weg_t::alloc(road_wt);
	w->set_desc(road);
	below->neuen_weg_bauen(w, ribi_t::west, company);
	below->obj_add(new tunnel_t(below->get_pos(), company, tunnel));
	grund_t::underground_mode = 1;
	tool->init(company);
	ASSERT_EQ(click(tool, koord3d(3, 4, 1)), nullptr);
	ASSERT_FALSE(tool->is_first_click());
	drag_to(tool, koord3d(3, 3, 1));
	const zeiger_t *bend = nullptr;
	// The start has a marker like the other tiles of the route, and it is the one that must show
	// the bend.
	for (const zeiger_t *marker : tool->get_markers()) {
		if (marker->get_pos() == koord3d(3, 4, 1)) {
			bend = marker;
		}
	}
	ASSERT_NE(bend, nullptr);
	// The road's own direction, west, joined with the drag's, north. The marker must show the
	// diagonal picture for the two together, not a straight piece for the drag alone.
	const ribi_t::ribi dirs = ribi_t::north | ribi_t::west;
	EXPECT_EQ(bend->get_image(), road->get_images(way_images_t::diagonal, false, false).get_image_id(dirs / 3 - 1));
	tool->cleanup(true);
}

TEST_F(TunnelTool, AClickAboveTheLandOrADragThatNoStraightTunnelFollowsSaysWhy)
{
	// A ground one level above the flat land, so that the click hits something that is neither the
	// surface nor below it.
	world->access(koord(8, 4))->boden_hinzufuegen(new monorailboden_t(koord3d(8, 4, 1), slope_t::flat));
	EXPECT_STREQ(click(tool, koord3d(8, 4, 1)), tool_build_tunnel_t::NOT_ON_SURFACE);
	ASSERT_EQ(click(tool, at(2, 2)), nullptr);
	grund_t::underground_mode = 1;
	tool->init(company);
	ASSERT_EQ(click(tool, koord3d(3, 2, 1)), nullptr);
	ASSERT_FALSE(tool->is_first_click());
	// Eastward the tunnel would have to pass its own portal, where the land is no higher than the tunnel.
	const sint64 before = money(company);
	EXPECT_STREQ(click(tool, at(6, 2)), tool_build_tunnel_t::NO_STRAIGHT_ROUTE);
	EXPECT_EQ(money(company), before);
	// A failed route search must take its marks off again, or they would stay visible on the map.
	EXPECT_FALSE(surface(6, 2)->get_flag(grund_t::marked)) << "no mark left";
	// Back on the start is no tunnel and no refusal to tell, as with the way tool.
	ASSERT_EQ(click(tool, koord3d(3, 2, 1)), nullptr);
	EXPECT_STREQ(click(tool, koord3d(3, 2, 1)), "");
}

TEST_F(TunnelTool, TheAllUndergroundViewAcceptsWhatTheNormalViewRefuses)
{
	grund_t::underground_mode = 1;
	// Two places below the ridge where nothing has been dug, and the top of the ridge itself.
	for (const koord3d pos : {koord3d(3, 4, 0), koord3d(3, 4, -3), at(3, 4)}) {
		EXPECT_EQ(tool->check_pos(company, pos), nullptr) << pos.get_str();
	}
}

TEST_F(TunnelTool, ASecondClickFromAnotherMachineNeedsATunnelTileAsItsStart)
{
	const struct {
		koord3d start;
		bool built;
	} cases[] = {{koord3d(6, 2, 0), false}, {koord3d(3, 2, 1), true}};
	for (const auto &[start, built] : cases) {
		SCOPED_TRACE(start.get_str());
		make_world(10, 6, [](sint16 x, sint16) -> sint8 {
			static constexpr sint8 grid[] = {0, 0, 1, 2, 2, 1, 0, 0, 0, 0, 0};
			return grid[x];
		});
		lay(1, 2, road, ribi_t::east, company);
		lay(2, 2, road, ribi_t::west, company);
		ASSERT_EQ(click(tool, at(2, 2)), nullptr);
		// The tool's own data as a command brings it: second click, the start, the road options.
		uint8 data[16];
		// Fields carry no names in this data, so they must be written in the order and size in
		// which rdwr_custom_data() reads them. They take 8 of the 16 bytes, and the reader gets
		// only what was written.
		memory_rw_t out(data, sizeof(data), true);
		uint8 first = 0;
		sint16 x = start.x, y = start.y;
		sint8 z = start.z, mode = 1;
		uint8 street = 0;
		out.rdwr_byte(first);
		out.rdwr_short(x);
		out.rdwr_short(y);
		out.rdwr_byte(z);
		out.rdwr_byte(mode);
		out.rdwr_byte(street);
		memory_rw_t in(data, out.get_position(), false);
		tool->rdwr_custom_data(&in);
		ASSERT_FALSE(tool->is_first_click());
		const sint64 before = money(company);
		// The answer is not compared; what counts is that a start outside a tunnel neither digs
		// anything nor costs money.
		click(tool, koord3d(3, 0, 1));
		EXPECT_EQ(inside(3, 0) != nullptr, built);
		EXPECT_EQ(before != money(company), built);
	}
}

} // namespace
