// The removal tool, the way remover and the way-object tools worked through the world's tool calls.
#include <gmock/gmock.h>

#include <memory>
#include <string>

#include "bauer/wegbauer_support.h"
#include "dataobj/powernet.h"
#include "descriptor/building_desc.h"
#include "network/memory_rw.h"
#include "obj/gebaeude.h"
#include "obj/label.h"
#include "obj/leitung.h"
#include "obj/roadsign.h"
#include "obj/transformer.h"
#include "obj/wayobj.h"
#include "obj/zeiger.h"
#include "utils/velstring.h"
#include "veltool_remover.h"
#include "veltool_way.h"

using namespace testing;

namespace {

// Lays short stretches of road, track, power line and bridge on a flat map, works the removal and
// way-object tools on them, and checks what is left and what the company paid. Most tests prepare
// a tool with make_tool and pass it to click, which goes through the world's call_work; the drag
// tests call the tool's move directly. A null result means done, a text is a refusal, and an empty
// text carries no message. A two-click tool remembers its first click, so both clicks of a pair
// must go to the same tool object. Costs are checked as differences of the company's money, so the
// starting balance does not matter.
class RemovalTools : public builder_test_t {
protected:
	RemovalTools()
	{
		// The three prices differ, so the amount booked also shows which thing was paid for.
		road->price = 1000;
		track->price = 2000;
		overhead = descs.way_obj("catenary", track_wt, 200);
		overhead->price = 300;
		descs.add_cursor(overhead, 8);
		// The tests name this descriptor to the tool as "catenary", so it is registered before any
		// such tool is initialised.
		wayobj_t::register_desc(overhead);
		make_world(12, 8);
	}
	~RemovalTools() override
	{
		// The world goes first, since way objects on its tiles still use the registered
		// descriptor. The default is a static pointer that would otherwise outlive this fixture
		// and reach the next test.
		world.reset();
		wayobj_t::reset();
		tool_build_wayobj_t::default_electric = nullptr;
	}

	const char *click(tool_t &tool, koord3d pos, uint8 flags = 0, player_t *by = nullptr)
	{
		// The flags are set anew for every click, so a Ctrl or Shift given once does not stick to
		// the next click. Without a player the company clicks.
		tool.flags = flags;
		bool suspended = false;
		const char *result = world->call_work(&tool, by ? by : company, pos, suspended);
		EXPECT_FALSE(suspended);
		return result;
	}

	std::unique_ptr<tool_t> make_tool(uint16 id, const char *param)
	{
		std::unique_ptr<tool_t> tool(create_tool(id));
		tool->default_param = param;
		// The local flag is set for init only and then cleared; tests that drag set it again
		// themselves.
		tool->flags = tool_t::WFL_LOCAL;
		EXPECT_TRUE(tool->init(company));
		tool->flags = 0;
		return tool;
	}

	/// A straight east-west stretch of the kind from x0 to x1 on row y.
	void stretch(const way_desc_t *d, sint16 x0, sint16 x1, sint16 y, player_t *owner)
	{
		for (sint16 x = x0; x <= x1; x++) {
			// The end tiles lead only inwards: from 3 to 6, tile 3 leads east, 4 and 5 both ways,
			// 6 west. A stretch of one tile has no direction at all.
			const ribi_t::ribi r = ribi_t::ribi((x > x0 ? ribi_t::west : 0) | (x < x1 ? ribi_t::east : 0));
			lay(x, y, d, r, owner);
		}
	}

	way_obj_desc_t *overhead = nullptr;
};

TEST_F(RemovalTools, OneStepRemovesTheFirstThingInTheOrderAndBooksTheWay)
{
	// Without a parameter the label goes first, then the way object, then the way. A parameter
	// narrows this to one kind: "25" passes over the label and takes the way object, and "0" acts
	// like none. A kind that is not on the tile is refused, even if other things could be removed.
	const struct {
		const char *param;
		bool with_label, with_wayobj;
		int removed;         ///< 0 nothing, 1 label, 2 way object, 3 the way
		const char *message; ///< of the refused step, else null
	} cases[] = {
	    {nullptr, true, true, 1, nullptr},
	    {nullptr, false, true, 2, nullptr},
	    {nullptr, false, false, 3, nullptr},
	    {"25", true, true, 2, nullptr},
	    {"27", false, true, 0, "Requested object not found."},
	    {"66", true, true, 0, "Requested object not found."},
	    {"0", false, false, 3, nullptr},
	    {"150", true, false, 0, "Requested object not found."},
	};
	for (const auto &[param, with_label, with_wayobj, removed, message] : cases) {
		SCOPED_TRACE(testing::Message() << (param ? param : "-") << " " << with_label << with_wayobj);
		// Each case needs a fresh map, because the one before has taken something off the tile.
		make_world(12, 8);
		stretch(track, 3, 6, 3, company);
		if (with_wayobj) {
			wayobj_t::extend_wayobj(at(4, 3), company, ribi_t::eastwest, overhead, false);
		}
		if (with_label) {
			surface(4, 3)->obj_add(new label_t(at(4, 3), company, "here"));
		}
		auto tool = make_tool(0x1001, param);
		const sint64 before = money(company);
		const char *result = click(*tool, at(4, 3));
		if (message) {
			EXPECT_STREQ(result, message);
		}
		else {
			EXPECT_EQ(result, nullptr) << result;
		}
		const grund_t *gr = surface(4, 3);
		EXPECT_EQ(gr->suche_obj(obj_t::label) != nullptr, with_label && removed != 1);
		EXPECT_EQ(gr->suche_obj(obj_t::wayobj) != nullptr, with_wayobj && removed != 2 && removed != 3);
		EXPECT_EQ(gr->hat_weg(track_wt), removed != 3);
		// The way is paid for at its price; the label and way object cost what their own removal books.
		if (removed == 3) {
			EXPECT_EQ(money(company), before - track->get_price());
			// Tile 3 led only east, to the removed tile 4, so it is left without any direction.
			EXPECT_EQ(surface(3, 3)->get_weg_ribi_unmasked(track_wt), ribi_t::none) << "the neighbours are cut";
		}
		if (removed == 0) {
			EXPECT_EQ(money(company), before);
		}
	}
}

TEST_F(RemovalTools, RefusalsAndEmptyTilesLeaveEverything)
{
	// Both refusals are asked from the objects themselves, so the tool must hand on the owner's
	// text and not one of its own.
	stretch(road, 2, 4, 2, rival);
	const char *rival_text = surface(3, 2)->get_weg(road_wt)->is_deletable(company);
	ASSERT_NE(rival_text, nullptr);
	auto *label = new label_t(at(8, 5), rival, "theirs");
	surface(8, 5)->obj_add(label);
	const char *label_text = label->is_deletable(company);
	ASSERT_NE(label_text, nullptr);
	const struct {
		koord where;
		const char *message;
	} cases[] = {
	    {{3, 2}, rival_text},
	    {{8, 5}, label_text},
	    {{6, 6}, ""},
	};
	// One tool serves all three clicks, so a refusal must leave it ready for the next. The empty
	// tile at (6, 6) gives an empty text, not null.
	auto tool = make_tool(0x1001, nullptr);
	for (const auto &[where, message] : cases) {
		SCOPED_TRACE(testing::Message() << where.x << "," << where.y);
		const sint64 before = money(company);
		EXPECT_STREQ(click(*tool, at(where.x, where.y)), message);
		EXPECT_EQ(money(company), before);
	}
	EXPECT_TRUE(surface(3, 2)->hat_weg(road_wt));
	EXPECT_NE(surface(8, 5)->suche_obj(obj_t::label), nullptr);
}

TEST_F(RemovalTools, ABuildingThatCannotTurnStaysWhileTheWorldCannotBeSavedInItsRotation)
{
	// Two tiles long with one layout: it has no turned form.
	building_desc_t desc;
	desc.type = building_desc_t::attraction_land;
	desc.size = koord(2, 1);
	desc.layouts = 1;
	building_tile_desc_t tile;
	tile.building = &desc;
	desc.children = {nullptr, nullptr, &tile};
	auto *building = new gebaeude_t(at(5, 3), company, &tile);
	surface(5, 3)->obj_add(building);
	// This is what brings the refusal about; the building is the company's own.
	world->set_unsaveable();
	auto tool = make_tool(0x1001, nullptr);
	const sint64 before = money(company);
	EXPECT_STREQ(click(*tool, at(5, 3)), "Not possible in this rotation!");
	EXPECT_EQ(surface(5, 3)->suche_obj(obj_t::gebaeude), building);
	EXPECT_EQ(money(company), before);
	// The building uses desc and tile, which live on this stack, while the world lasts until the
	// fixture is destroyed. It must therefore leave the map and be deleted here.
	surface(5, 3)->obj_remove(building);
	delete building;
}

TEST_F(RemovalTools, AToolFreshFromTheFactoryRemovesWithItsFirstClick)
{
	// Scripts and network clients use a tool as the factory makes it, without selecting it first.
	for (const uint16 id : {0x1001, 0x1002, 0x1003, 0x1013, 0x1016}) {
		std::unique_ptr<tool_t> made(create_tool(id));
		// The assertion also guards the static_cast in the next check.
		ASSERT_NE(dynamic_cast<two_click_tool_t *>(made.get()), nullptr) << id;
		EXPECT_TRUE(static_cast<two_click_tool_t *>(made.get())->is_one_click()) << id;
	}
	stretch(road, 2, 4, 3, company);
	// Made without make_tool on purpose of this case: init is not called, so the defaults from the
	// constructor have to do.
	std::unique_ptr<tool_t> tool(create_tool(0x1001));
	const sint64 before = money(company);
	EXPECT_EQ(click(*tool, at(3, 3)), nullptr);
	EXPECT_FALSE(surface(3, 3)->hat_weg(road_wt)) << "removed with the first click";
	// A tool that took this as the first of two clicks would have put a marker on the tile and
	// kept the road.
	EXPECT_EQ(surface(3, 3)->suche_obj(obj_t::zeiger), nullptr) << "no start marker left behind";
	EXPECT_EQ(money(company), before - road->get_price());
	EXPECT_TRUE(surface(2, 3)->hat_weg(road_wt));
}

TEST_F(RemovalTools, ShiftRemovesEverythingOfTheTileOneAfterTheOther)
{
	stretch(track, 3, 6, 3, company);
	wayobj_t::extend_wayobj(at(4, 3), company, ribi_t::eastwest, overhead, false);
	surface(4, 3)->obj_add(new label_t(at(4, 3), company, "here"));
	auto tool = make_tool(0x1001, nullptr);
	// One click takes the label, the way object and the track in turn. It goes on until nothing is
	// left, so it ends with the same empty text as a click on bare ground.
	EXPECT_STREQ(click(*tool, at(4, 3), tool_t::WFL_SHIFT), "") << "the ground is empty at the end";
	EXPECT_EQ(surface(4, 3)->get_objlist().get_top(), 0);
	EXPECT_TRUE(surface(3, 3)->hat_weg(track_wt));
}

TEST_F(RemovalTools, ControlClickStartsAnAreaThatTheNextClickRemoves)
{
	for (sint16 y = 1; y <= 6; y++) {
		stretch(road, 1, 9, y, company);
	}
	auto tool = make_tool(0x1001, nullptr);
	const sint64 before = money(company);
	// Only this click carries Ctrl; the second comes without it and still closes the area.
	EXPECT_EQ(click(*tool, at(2, 2), tool_t::WFL_CTRL), nullptr);
	EXPECT_TRUE(surface(2, 2)->hat_weg(road_wt)) << "the first click only starts the area";
	EXPECT_EQ(click(*tool, at(4, 4)), nullptr);
	int gone = 0;
	for (sint16 y = 1; y <= 6; y++) {
		for (sint16 x = 1; x <= 9; x++) {
			// Both corners belong to the area, so (2, 2) to (4, 4) is 3 by 3 tiles, and nine roads
			// at 1000 make 9000.
			const bool inside = x >= 2 && x <= 4 && y >= 2 && y <= 4;
			EXPECT_EQ(surface(x, y)->hat_weg(road_wt), !inside) << x << "," << y;
			gone += inside;
		}
	}
	EXPECT_EQ(money(company), before - gone * road->get_price());
	EXPECT_TRUE(static_cast<two_click_tool_t *>(tool.get())->is_one_click()) << "the next click removes at once";
}

TEST_F(RemovalTools, ADragPreviewsTheRectangleAndRemovesItOnRelease)
{
	for (sint16 y = 1; y <= 6; y++) {
		stretch(road, 1, 9, y, company);
	}
	auto tool = make_tool(0x1001, nullptr);
	auto *remover = static_cast<two_click_tool_t *>(tool.get());
	tool->flags = tool_t::WFL_LOCAL;
	EXPECT_STREQ(tool->move(company, 1, at(5, 1)), "");
	EXPECT_STREQ(tool->move(company, 1, at(7, 2)), "");
	// From (5, 1) to (7, 2) the rectangle is three tiles wide and two high, which gives six
	// markers.
	EXPECT_EQ(remover->get_markers().get_count(), 6u);
	// The release goes straight to the tool's work at the last tile of the drag, and the markers
	// must be gone afterwards.
	EXPECT_EQ(tool->work(company, at(7, 2)), nullptr);
	EXPECT_EQ(remover->get_markers().get_count(), 0u);
	for (sint16 x = 1; x <= 9; x++) {
		EXPECT_EQ(surface(x, 1)->hat_weg(road_wt), x < 5 || x > 7) << x;
		EXPECT_EQ(surface(x, 3)->hat_weg(road_wt), true) << x;
	}
}

TEST_F(RemovalTools, SignsComeOffBeforeTheirWayAndTheWayRecountsThem)
{
	const roadsign_desc_t *one_way = descs.sign("one way", road_wt, roadsign_desc_t::ONE_WAY, 4);
	stretch(road, 2, 6, 3, company);
	auto *sign = new roadsign_t(company, at(4, 3), ribi_t::east, one_way);
	surface(4, 3)->obj_add(sign);
	// The sign was put on the tile by hand, so the road has to be told to count its signs. Without
	// this, has_sign would not show it.
	surface(4, 3)->get_weg(road_wt)->count_sign();
	ASSERT_TRUE(surface(4, 3)->get_weg(road_wt)->has_sign());
	// Both rounds meet the same sign, so the parameter that does not match it comes first.
	for (const auto &[param, message] : {std::pair<const char *, const char *>("7", "Requested object not found."),
	         std::pair<const char *, const char *>("8", nullptr)}) {
		SCOPED_TRACE(param);
		auto tool = make_tool(0x1001, param);
		const char *result = click(*tool, at(4, 3));
		EXPECT_STREQ(result ? result : "(removed)", message ? message : "(removed)");
	}
	EXPECT_EQ(surface(4, 3)->suche_obj(obj_t::roadsign), nullptr);
	EXPECT_FALSE(surface(4, 3)->get_weg(road_wt)->has_sign()) << "the road knows its sign is gone";
	EXPECT_TRUE(surface(4, 3)->hat_weg(road_wt));
}

TEST_F(RemovalTools, PowerLinesGoFirstAndTheWayRemoverKeepsThoseJoinedOutside)
{
	const auto place_line = [this](sint16 x, sint16 y) {
		auto *l = new leitung_t(at(x, y), company);
		surface(x, y)->obj_add(l);
		// The line is finished only after it has been added, when it can be found on its tile.
		l->finish_rd();
	};
	stretch(road, 2, 6, 5, company);
	for (sint16 x = 2; x <= 6; x++) {
		place_line(x, 5);
	}
	auto remover = make_tool(0x1001, nullptr);
	EXPECT_EQ(click(*remover, at(2, 5)), nullptr);
	EXPECT_EQ(surface(2, 5)->get_objlist().get_leitung(), nullptr);
	EXPECT_TRUE(surface(2, 5)->hat_weg(road_wt)) << "one thing per click: the line before the road";

	// With this parameter the way remover works on the lines along the route and leaves the road
	// under them.
	auto lines = make_tool(0x1011, "128");
	EXPECT_STREQ(lines->get_tooltip(company), "remove powerlines");
	click(*lines, at(4, 5));
	EXPECT_EQ(click(*lines, at(6, 5)), nullptr);
	// The line at 4 still leads west out of the route; 5 and 6 lead nowhere else.
	EXPECT_NE(surface(3, 5)->get_objlist().get_leitung(), nullptr);
	// Tile 4 is an end of the route, yet its line stays because tile 3 still holds one; tile 6 is
	// an end with nothing beyond it and is cleared.
	EXPECT_NE(surface(4, 5)->get_objlist().get_leitung(), nullptr);
	EXPECT_EQ(surface(5, 5)->get_objlist().get_leitung(), nullptr);
	EXPECT_EQ(surface(6, 5)->get_objlist().get_leitung(), nullptr);
	for (sint16 x = 2; x <= 6; x++) {
		EXPECT_TRUE(surface(x, 5)->hat_weg(road_wt)) << "power lines only";
	}
	powernet_t::new_world();
	pumpe_t::new_world();
	senke_t::new_world();
}

/// A canal at x = 5 under a road bridge from (4, 2) to (6, 2), the road from x = 2 to x = 9.
class BridgeRemoval : public RemovalTools {
protected:
	BridgeRemoval() { build_river(); }

	void build_river()
	{
		// Replaces the map made by the base class, so calling this again gives each case a whole
		// bridge.
		make_world(12, 6);
		for (sint16 y = 0; y < 6; y++) {
			lay(5, y, canal, ribi_t::northsouth);
		}
		stretch(road, 2, 4, 2, company);
		stretch(road, 6, 9, 2, company);
		surface(4, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::west);
		surface(6, 2)->get_weg(road_wt)->set_ribi_unmasked(ribi_t::east);
		EXPECT_EQ(bridge_builder_t::build(company, at(4, 2), bridge, 1, 0), nullptr);
		EXPECT_TRUE(surface(4, 2)->ist_bruecke());
	}

	bool bridge_stands() const
	{
		// True while any piece is left: either end or the deck one level above the canal. A bridge
		// removed only in part therefore still counts as standing.
		return surface(4, 2)->ist_bruecke() || surface(6, 2)->ist_bruecke() || world->lookup(koord3d(5, 2, 1));
	}
};

TEST_F(BridgeRemoval, TheRemovalToolTakesTheWholeBridgeFromEitherEnd)
{
	// The bridge can be taken from x = 4 and from x = 6. The last case asks for another kind of
	// object and must leave the bridge and the money alone.
	for (const auto &[x, param] : {std::pair(sint16(4), "9"), std::pair(sint16(6), "-1"), std::pair(sint16(6), "10")}) {
		SCOPED_TRACE(testing::Message() << x << " " << param);
		build_river();
		auto tool = make_tool(0x1001, param);
		const sint64 before = money(company);
		const char *result = click(*tool, at(x, 2));
		const bool tunnel = std::string(param) == "10";
		EXPECT_STREQ(result ? result : "(removed)", tunnel ? "Requested object not found." : "(removed)");
		EXPECT_EQ(bridge_stands(), tunnel);
		// Only the direction is checked: money goes down exactly when the bridge is removed,
		// whatever the amount.
		EXPECT_EQ(money(company) < before, !tunnel) << "the bridge builder books the removal";
		EXPECT_TRUE(surface(5, 2)->hat_weg(water_wt)) << "the canal below stays";
	}
}

TEST_F(BridgeRemoval, TheWayRemoverTakesABridgeOnItsRouteWhole)
{
	auto tool = make_tool(0x1011, "1");
	const char *first = click(*tool, at(3, 2));
	// Null and an empty text both mean that the first click was accepted; only a text with words
	// is a refusal.
	EXPECT_TRUE(!first || !*first);
	EXPECT_EQ(click(*tool, at(8, 2)), nullptr);
	EXPECT_FALSE(bridge_stands());
	// The route runs from 3 to 8, with the bridge from 4 to 6 inside it. Tiles 3 and 8 are not
	// checked here, since the ends of a route keep their road towards the outside.
	for (sint16 x = 4; x <= 7; x++) {
		EXPECT_FALSE(surface(x, 2)->hat_weg(road_wt)) << x;
	}
	EXPECT_TRUE(surface(2, 2)->hat_weg(road_wt));
	EXPECT_TRUE(surface(9, 2)->hat_weg(road_wt));
	EXPECT_TRUE(surface(5, 2)->hat_weg(water_wt));
}

// The way remover

TEST_F(RemovalTools, TheWayRemoverTakesTheStretchAndKeepsTheOutsideConnections)
{
	// An end tile keeps its road if it leads on outside the stretch. From 3 to 6 only 4 and 5 are
	// removed whole, and the direction of the clicks makes no difference. A double click on 5
	// takes that tile. From 1 to 9 neither end leads anywhere else, so all nine go.
	const struct {
		sint16 from, to;
		int removed; ///< whole tiles
	} cases[] = {
	    {3, 6, 2},
	    {6, 3, 2},
	    {5, 5, 1},
	    {1, 9, 9},
	};
	for (const auto &[from, to, removed] : cases) {
		SCOPED_TRACE(testing::Message() << from << " to " << to);
		make_world(12, 8);
		stretch(road, 1, 9, 3, company);
		auto tool = make_tool(0x1011, "1");
		const sint64 before = money(company);
		const char *first = click(*tool, at(from, 3));
		EXPECT_TRUE(!first || !*first);
		EXPECT_EQ(click(*tool, at(to, 3)), nullptr);
		int ways = 0;
		for (sint16 x = 1; x <= 9; x++) {
			ways += surface(x, 3)->hat_weg(road_wt);
		}
		EXPECT_EQ(ways, 9 - removed);
		// Only whole tiles are paid for: 2000 for the stretch from 3 to 6, though its two ends
		// lose a direction as well.
		EXPECT_EQ(money(company), before - removed * road->get_price());
		const sint16 lo = std::min(from, to), hi = std::max(from, to);
		// A single tile has no ends to keep, and an end at 1 or 9 has nothing outside to stay
		// joined to.
		if (lo != hi && lo > 1) {
			EXPECT_EQ(surface(lo, 3)->get_weg_ribi_unmasked(road_wt), ribi_t::west) << "the outside stays joined";
		}
		if (lo != hi && hi < 9) {
			EXPECT_EQ(surface(hi, 3)->get_weg_ribi_unmasked(road_wt), ribi_t::east);
		}
	}
}

TEST_F(RemovalTools, TheWayRemoverRefusesWhatItMayNotRemove)
{
	// Row 2 has a gap at x = 5, row 5 belongs to the rival, and row 6 is track.
	stretch(road, 1, 4, 2, company);
	stretch(road, 6, 9, 2, company);
	stretch(road, 1, 5, 5, rival);
	stretch(track, 1, 4, 6, company);
	const struct {
		const char *param;
		koord from, to;
		const char *message; ///< of the first refused click
	} cases[] = {
	    // Not connected.
	    {"1", {2, 2}, {7, 2}, "Ways not connected"},
	    // Another company's road: its owner's refusal.
	    {"1", {3, 5}, {3, 5}, "Der Besitzer erlaubt das Entfernen nicht"},
	    // No track there.
	    {"2", {2, 2}, {3, 2}, "No suitable way on the ground!"},
	    // Tram track is not track of the tram kind.
	    {"7", {2, 6}, {3, 6}, "No suitable way on the ground!"},
	};
	for (const auto &[param, from, to, message] : cases) {
		SCOPED_TRACE(testing::Message() << param << " " << from.x << "," << from.y);
		auto tool = make_tool(0x1011, param);
		const sint64 before = money(company);
		const char *first = click(*tool, at(from.x, from.y));
		// A refusal on the first click ends the case there. The unconnected ways can only show on
		// the second click, when both ends are known.
		const char *result = first && *first ? first : click(*tool, at(to.x, to.y));
		if (first && !*first && from == to) {
			result = first;
		}
		EXPECT_STREQ(result, message);
		EXPECT_EQ(money(company), before);
	}
	for (const sint16 x : {1, 2, 3, 4, 6, 7, 8, 9}) {
		EXPECT_TRUE(surface(x, 2)->hat_weg(road_wt)) << x;
	}
	EXPECT_TRUE(surface(3, 5)->hat_weg(road_wt));
	EXPECT_TRUE(surface(3, 6)->hat_weg(track_wt));
}

TEST_F(RemovalTools, TheWayRemoverMarksTheStretchWhileDragging)
{
	stretch(road, 1, 9, 3, company);
	auto tool = make_tool(0x1011, "1");
	auto *remover = static_cast<two_click_tool_t *>(tool.get());
	tool->flags = tool_t::WFL_LOCAL;
	EXPECT_STREQ(tool->move(company, 1, at(2, 3)), "");
	EXPECT_STREQ(tool->move(company, 1, at(6, 3)), "");
	// Tiles 2 to 6, both ends included.
	EXPECT_EQ(remover->get_markers().get_count(), 5u);
	for (sint16 x = 1; x <= 9; x++) {
		EXPECT_TRUE(surface(x, 3)->hat_weg(road_wt)) << "a preview removes nothing";
	}
	EXPECT_STREQ(tool->get_tooltip(company), "remove roads");
}

// The way-object tools

TEST_F(RemovalTools, WayObjectsGoOnEverySpacingthTileAndComeOffAgain)
{
	// The spacing is counted from the first click: a drag from 2 to 8 with spacing 3 builds on 2,
	// 5 and 8, and the reverse drag starts at 8. Two clicks on one tile build there once.
	const struct {
		uint8 spacing;
		sint16 from, to;
		std::vector<sint16> built;
	} cases[] = {
	    {1, 2, 8, {2, 3, 4, 5, 6, 7, 8}},
	    {3, 2, 8, {2, 5, 8}},
	    {3, 8, 2, {8, 5, 2}},
	    {1, 4, 4, {4}},
	};
	for (const auto &[spacing, from, to, built] : cases) {
		SCOPED_TRACE(testing::Message() << int(spacing) << " " << from << " to " << to);
		make_world(12, 8);
		stretch(track, 1, 9, 3, company);
		auto tool = make_tool(0x1012, "catenary");
		static_cast<tool_build_wayobj_t *>(tool.get())->spacing = spacing;
		const sint64 before = money(company);
		const char *first = click(*tool, at(from, 3));
		EXPECT_TRUE(!first || !*first);
		EXPECT_EQ(click(*tool, at(to, 3)), nullptr);
		int count = 0;
		for (sint16 x = 1; x <= 9; x++) {
			const bool expected = std::find(built.begin(), built.end(), x) != built.end();
			EXPECT_EQ(surface(x, 3)->get_wayobj(track_wt) != nullptr, expected) << x;
			count += expected;
		}
		// The tiles passed over cost nothing, so spacing 3 books three objects at 300, which is
		// 900.
		EXPECT_EQ(money(company), before - count * overhead->get_price());

		auto remover = make_tool(0x1021, "2");
		EXPECT_STREQ(remover->get_tooltip(company), "Remove wayobj track");
		// The route covers the whole track, including tiles that have no way object; those must
		// not stop the removal.
		click(*remover, at(1, 3));
		EXPECT_EQ(click(*remover, at(9, 3)), nullptr);
		for (sint16 x = 1; x <= 9; x++) {
			EXPECT_EQ(surface(x, 3)->get_wayobj(track_wt), nullptr) << x;
			EXPECT_TRUE(surface(x, 3)->hat_weg(track_wt));
		}
	}
}

TEST_F(RemovalTools, TheWayObjectPreviewCountsWhatItWouldBuild)
{
	stretch(track, 1, 9, 3, company);
	wayobj_t::extend_wayobj(at(4, 3), company, ribi_t::eastwest, overhead, false);
	auto tool = make_tool(0x1012, "catenary");
	auto *wayobj = static_cast<tool_build_wayobj_t *>(tool.get());
	tool->flags = tool_t::WFL_LOCAL;
	EXPECT_STREQ(tool->move(company, 1, at(2, 3)), "");
	EXPECT_STREQ(tool->move(company, 1, at(8, 3)), "");
	EXPECT_EQ(wayobj->get_markers().get_count(), 7u);
	// Seven tiles, one of which has the line already.
	char expected[256];
	// Tile 4 is marked but adds no cost, so six objects at 300 make 1800. Money is kept in
	// hundredths, so the text shows 18.
	snprintf(expected, sizeof(expected), "length: 7, Building costs estimates: %s",
	    money_to_string(6 * 300 / 100.0).c_str());
	EXPECT_STREQ(tool_t::toolstr, expected);
	// No click follows the preview, so its markers are cleared by hand.
	wayobj->cleanup(true);
}

TEST_F(RemovalTools, AZeroSpacingFromACommandCountsAsOne)
{
	// Spacings from 1 to 50 are taken as sent. 0 and 51 lie outside that range and both become 1,
	// not the nearest limit.
	for (const auto &[sent, taken] : {std::pair(0, 1), std::pair(7, 7), std::pair(50, 50), std::pair(51, 1)}) {
		// The value under test is the seventh byte; the tool has to read the fields before it in
		// the right order to find it.
		uint8 buffer[8] = {1, 0, 0, 0, 0, 0, uint8(sent), 0};
		tool_build_wayobj_t tool;
		memory_rw_t in(buffer, sizeof(buffer), false);
		tool.rdwr_custom_data(&in);
		EXPECT_EQ(tool.spacing, taken) << sent;
	}
}

TEST_F(RemovalTools, UnconnectedWayObjectClicksSayWaysNotConnected)
{
	stretch(track, 1, 3, 3, company);
	stretch(track, 6, 9, 3, company);
	// The same tool is used for the refused pair and for the bare tile after it, so it must go on
	// checking clicks after a refusal. Nothing may be booked for the pair.
	auto tool = make_tool(0x1012, "catenary");
	const sint64 before = money(company);
	click(*tool, at(2, 3));
	EXPECT_STREQ(click(*tool, at(7, 3)), "Ways not connected");
	EXPECT_EQ(money(company), before);
	// A tile without track refuses the click and says why.
	EXPECT_STREQ(click(*tool, at(4, 3)), "No suitable way on the ground!");
}

} // namespace
