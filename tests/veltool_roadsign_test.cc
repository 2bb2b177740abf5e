// The sign and signal tool worked through the world's tool calls: single signs, turning them, and the signals
// every few tiles of a drag.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bauer/wegbauer_support.h"
#include "dataobj/route.h"
#include "dataobj/scenario_fixture.h"
#include "network/memory_rw.h"
#include "obj/roadsign.h"
#include "obj/signal.h"
#include "veltool_roadsign.h"

namespace {

// Compared character by character with EXPECT_STREQ, so the line breaks count too.
constexpr const char *NO_SIGN_HERE = "Hier kann kein\nSignal aufge-\nstellt werden!\n";
constexpr const char *NOT_YOURS = "Das Feld gehoert\neinem anderen Spieler\n";

/// Signs cost 700. The company's track runs north to south at x = 3 from y = 0 to y = 11 of a flat map.
class RoadsignTool : public builder_test_t {
protected:
	// The last argument is the number of images. "plain" and "light" have the same waytype and
	// flags and differ only there, 4 against 8, which is what makes the second a traffic light in
	// the refusal test.
	RoadsignTool()
	{
		signal = sign("signal", track_wt, roadsign_desc_t::SIGNAL, 16);
		presignal = sign("presignal", track_wt, roadsign_desc_t::SIGNAL | roadsign_desc_t::PRE_SIGNAL, 16);
		one_way = sign("one way", road_wt, roadsign_desc_t::ONE_WAY, 4);
		plain = sign("plain", road_wt, roadsign_desc_t::NONE, 4);
		light = sign("light", road_wt, roadsign_desc_t::NONE, 8);
		tram_signal = sign("tram signal", tram_wt, roadsign_desc_t::SIGNAL, 16);
		make_line();
	}
	~RoadsignTool() override
	{
		// The world goes first because the signs standing in it still point to the registered
		// descriptors.
		world.reset();
		roadsign_t::reset();
	}

	// Registers the kind as well, because the tool is given only its name through default_param.
	roadsign_desc_t *sign(const char *name, waytype_t wt, uint16 flags, uint16 images)
	{
		roadsign_desc_t *d = descs.sign(name, wt, flags, images);
		roadsign_t::register_desc(d);
		return d;
	}

	void make_line(sint16 last = 11)
	{
		// Builds a new world on each call, so a test that loops over cases can call it again and
		// start without old signs. The two end tiles connect to one side only.
		make_world(8, 12);
		for (sint16 y = 0; y <= last; y++) {
			lay(3, y, track, y == 0 ? ribi_t::south : y == last ? ribi_t::north : ribi_t::northsouth, company);
		}
	}

	/// A tool of the kind for the company, its options set as the spacing window sets them.
	std::unique_ptr<tool_build_roadsign_t> tool_for(const roadsign_desc_t *d, uint8 spacing = 2, bool remove = true,
	    bool replace = true, player_t *player = nullptr)
	{
		auto tool = std::make_unique<tool_build_roadsign_t>();
		tool->default_param = d->get_name();
		// The values have to be set before init(), which makes the player's stored options the
		// current ones.
		tool->set_values(player ? player : company, spacing, remove, replace);
		tool->init(player ? player : company);
		return tool;
	}

	const char *click(tool_t *tool, koord3d pos, uint8 flags = 0, player_t *player = nullptr)
	{
		// Flags are overwritten for every click, so the WFL_CTRL of a drag's start does not carry
		// over to its end.
		tool->flags = flags;
		bool suspended = false;
		return world->call_work(tool, player ? player : company, pos, suspended);
	}

	/// A drag as the tool command carries it: the start, then the end.
	const char *drag(tool_build_roadsign_t *tool, koord a, koord b)
	{
		// WFL_CTRL makes this click the start of a drag instead of a single sign. It places
		// nothing yet, and is_first_click() turning false shows that the tool now waits for the
		// end tile.
		EXPECT_EQ(click(tool, at(a.x, a.y), tool_t::WFL_CTRL), nullptr);
		EXPECT_FALSE(tool->is_first_click());
		return click(tool, at(b.x, b.y));
	}

	const roadsign_t *sign_at(sint16 x, sint16 y) const
	{
		const grund_t *gr = surface(x, y);
		// Signals lie on the tile under an object type of their own, so both types are searched.
		// With neither present the result is null.
		if (const obj_t *s = gr->suche_obj(obj_t::signal)) {
			return static_cast<const roadsign_t *>(s);
		}
		return static_cast<const roadsign_t *>(gr->suche_obj(obj_t::roadsign));
	}

	/// The rows of x = 3 with a sign of the kind.
	std::vector<sint16> rows_with(const roadsign_desc_t *d) const
	{
		std::vector<sint16> rows;
		for (sint16 y = 0; y < 12; y++) {
			// Compares descriptors, so a presignal on the line is not counted among the rows of
			// the plain signal.
			if (const roadsign_t *s = sign_at(3, y); s && s->get_desc() == d) {
				rows.push_back(y);
			}
		}
		return rows;
	}

	roadsign_desc_t *signal, *presignal, *one_way, *plain, *light, *tram_signal;
};

TEST_F(RoadsignTool, ADragPlacesASignalEverySpacingTiles)
{
	// The first signal stands on the start tile and the others follow at the spacing while they
	// fit. With spacing 5 from row 1 that gives rows 1 and 6, as row 11 lies beyond the drag's end
	// at 10.
	const struct {
		uint8 spacing;
		std::vector<sint16> rows;
	} cases[] = {{3, {1, 4, 7, 10}}, {2, {1, 3, 5, 7, 9}}, {5, {1, 6}}, {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
	for (const auto &[spacing, rows] : cases) {
		SCOPED_TRACE(int(spacing));
		make_line();
		auto tool = tool_for(signal, spacing);
		// Taken anew for each case, so the difference is the cost of this drag alone: spacing 3
		// places 4 signals for 2800.
		const sint64 before = money(company);
		EXPECT_EQ(drag(tool.get(), koord(3, 1), koord(3, 10)), nullptr);
		EXPECT_EQ(rows_with(signal), rows);
		EXPECT_EQ(before - money(company), sint64(rows.size()) * 700);
		EXPECT_TRUE(tool->get_markers().empty());
	}
}

TEST_F(RoadsignTool, ThroughADiagonalRunSignalsAreTwiceAsManyTilesApart)
{
	make_world(10, 10);
	// A staircase east and south: (0,0) (1,0) (1,1) (2,1) (2,2) ... every inner tile a bend.
	std::vector<koord> stairs;
	// Yields 12 tiles, index 0 at (0, 0) to index 11 at (6, 5), each one step from the one before.
	for (sint16 i = 0; i < 6; i++) {
		stairs.push_back(koord(i, i));
		stairs.push_back(koord(sint16(i + 1), i));
	}
	for (size_t i = 0; i < stairs.size(); i++) {
		ribi_t::ribi r = ribi_t::none;
		// Each tile connects to the tile before and the tile after it. The first and last have
		// only one of these and become dead ends, which is why the drag runs from index 1 to index
		// 10.
		if (i > 0) {
			r |= ribi_type(stairs[i - 1] - stairs[i]);
		}
		if (i + 1 < stairs.size()) {
			r |= ribi_type(stairs[i + 1] - stairs[i]);
		}
		lay(stairs[i].x, stairs[i].y, track, r, company);
	}
	auto tool = tool_for(signal, 3);
	EXPECT_EQ(drag(tool.get(), stairs[1], stairs[stairs.size() - 2]), nullptr);
	// Collects positions along the path rather than rows, since each row of the staircase holds
	// two of its tiles.
	std::vector<size_t> with_signal;
	for (size_t i = 0; i < stairs.size(); i++) {
		if (surface(stairs[i].x, stairs[i].y)->suche_obj(obj_t::signal)) {
			with_signal.push_back(i);
		}
	}
	// Spacing 3 counts double on bends: index 1, then 1 + 6 = 7. The next would be 13, past the
	// end of the path.
	EXPECT_EQ(with_signal, (std::vector<size_t>{1, 7}));
}

TEST_F(RoadsignTool, AJunctionDelaysTheNextSignalToTheFirstTileThatTakesOne)
{
	lay(4, 4, track, ribi_t::west, company);
	// Adds the third direction to the tile directly, which turns (3, 4) into a junction where a
	// signal cannot stand.
	surface(3, 4)->get_weg(track_wt)->set_ribi_unmasked(ribi_t::northsouth | ribi_t::east);
	auto tool = tool_for(signal, 3);
	EXPECT_EQ(drag(tool.get(), koord(3, 1), koord(3, 10)), nullptr);
	// Row 4 was due but is the junction, so the signal moves to row 5. The spacing counts on from
	// there: 8 follows, and 11 is beyond the drag.
	EXPECT_EQ(rows_with(signal), (std::vector<sint16>{1, 5, 8}));
}

TEST_F(RoadsignTool, SignalsBetweenTheNewOnesGoOnlyWhenRemovingIsOn)
{
	for (const bool remove : {true, false}) {
		SCOPED_TRACE(remove);
		make_line();
		auto single = tool_for(signal);
		// Row 2 and row 5 are both off the pattern 1, 4, 7, 10, so the drag meets them only as
		// signals in between.
		for (const sint16 y : {2, 5}) {
			ASSERT_EQ(click(single.get(), at(3, y)), nullptr);
		}
		auto tool = tool_for(signal, 3, remove);
		// Read after the two single signals are paid for, so that their price stays out of the sum
		// below.
		const sint64 before = money(company);
		EXPECT_EQ(drag(tool.get(), koord(3, 1), koord(3, 10)), nullptr);
		const std::vector<sint16> expected =
		    remove ? std::vector<sint16>{1, 4, 7, 10} : std::vector<sint16>{1, 2, 4, 5, 7, 10};
		EXPECT_EQ(rows_with(signal), expected);
		// Taking a signal down costs its price as well.
		EXPECT_EQ(before - money(company), 4 * 700 + (remove ? 2 * 700 : 0));
	}
}

TEST_F(RoadsignTool, ASignalOfAnotherKindIsReplacedOrPassedOver)
{
	for (const bool replace : {true, false}) {
		SCOPED_TRACE(replace);
		make_line();
		// The presignal stands on row 4, exactly where the drag's second signal is due.
		auto other = tool_for(presignal);
		ASSERT_EQ(click(other.get(), at(3, 4)), nullptr);
		// Removal is switched off here, so a presignal that vanishes can only have been replaced.
		auto tool = tool_for(signal, 3, false, replace);
		EXPECT_EQ(drag(tool.get(), koord(3, 1), koord(3, 10)), nullptr);
		// Without replacement the occupied row 4 is treated like a junction: the signal goes to
		// row 5 and the next to row 8.
		EXPECT_EQ(rows_with(signal), replace ? (std::vector<sint16>{1, 4, 7, 10}) : (std::vector<sint16>{1, 5, 8}));
		EXPECT_EQ(rows_with(presignal), replace ? std::vector<sint16>{} : std::vector<sint16>{4});
	}
}

TEST_F(RoadsignTool, ClickingASignalTurnsItNorthThenSouthThenBothWays)
{
	auto tool = tool_for(signal);
	ASSERT_EQ(click(tool.get(), at(3, 5)), nullptr);
	ASSERT_EQ(sign_at(3, 5)->get_dir(), ribi_t::northsouth);
	const sint64 after_build = money(company);
	// A new signal faces both ways, so three clicks run through the whole cycle and end where it
	// began.
	for (const ribi_t::ribi dir : {ribi_t::north, ribi_t::south, ribi_t::northsouth}) {
		ASSERT_EQ(click(tool.get(), at(3, 5)), nullptr);
		ASSERT_NE(sign_at(3, 5), nullptr);
		EXPECT_EQ(sign_at(3, 5)->get_dir(), dir);
	}
	EXPECT_EQ(money(company), after_build) << "turning is free";
}

TEST_F(RoadsignTool, ClickingAOneWaySignReversesItAndAPlainSignStaysAsItIs)
{
	make_world(8, 4);
	// The one-way sign goes on x = 2 and the plain one on x = 4, both inner tiles that connect
	// east and west.
	for (sint16 x = 1; x <= 5; x++) {
		lay(x, 1, road, x == 1 ? ribi_t::east : x == 5 ? ribi_t::west : ribi_t::eastwest, company);
	}
	auto arrow = tool_for(one_way);
	ASSERT_EQ(click(arrow.get(), at(2, 1)), nullptr);
	ASSERT_NE(sign_at(2, 1), nullptr);
	EXPECT_EQ(sign_at(2, 1)->get_dir(), ribi_t::east) << "the first of north, south, east, west";
	const sint64 before = money(company);
	ASSERT_EQ(click(arrow.get(), at(2, 1)), nullptr);
	EXPECT_EQ(sign_at(2, 1)->get_dir(), ribi_t::west);
	EXPECT_EQ(money(company), before);

	auto sign = tool_for(plain);
	ASSERT_EQ(click(sign.get(), at(4, 1)), nullptr);
	// Remembers whatever direction the tool chose, because the test asks only that a second click
	// leaves it alone.
	const ribi_t::ribi dir = sign_at(4, 1)->get_dir();
	const sint64 placed = money(company);
	ASSERT_EQ(click(sign.get(), at(4, 1)), nullptr);
	EXPECT_EQ(sign_at(4, 1)->get_dir(), dir);
	EXPECT_EQ(money(company), placed);
}

TEST_F(RoadsignTool, SingleClicksAreRefusedWithTheirTexts)
{
	const struct {
		const char *what;
		const roadsign_desc_t *kind;
		koord pos;
		const char *error;
	} cases[] = {
	    {"no way", signal, koord(5, 5), NO_SIGN_HERE},
	    {"a signal on a road", signal, koord(6, 2), NO_SIGN_HERE},
	    {"a signal at a junction", signal, koord(3, 7), NO_SIGN_HERE},
	    {"a traffic light on a straight road", light, koord(6, 2), NO_SIGN_HERE},
	    {"a one-way sign on a dead end", one_way, koord(6, 1), NO_SIGN_HERE},
	    {"a signal of another kind there", signal, koord(3, 9), NO_SIGN_HERE},
	    {"another company's signal", presignal, koord(1, 4), NOT_YOURS},
	};
	for (const auto &[what, kind, pos, error] : cases) {
		SCOPED_TRACE(what);
		// Every case gets the full layout again: a road at x = 6, a junction at (3, 7), a
		// presignal at (3, 9) and the rival's signal at (1, 4). The cases therefore do not depend
		// on their order.
		make_line();
		lay(6, 1, road, ribi_t::south, company);
		lay(6, 2, road, ribi_t::northsouth, company);
		lay(6, 3, road, ribi_t::north, company);
		lay(4, 7, track, ribi_t::west, company);
		surface(3, 7)->get_weg(track_wt)->set_ribi_unmasked(ribi_t::northsouth | ribi_t::east);
		auto pre = tool_for(presignal);
		ASSERT_EQ(click(pre.get(), at(3, 9)), nullptr);
		// A public track with the rival's signal.
		lay(1, 3, track, ribi_t::south);
		lay(1, 4, track, ribi_t::northsouth);
		lay(1, 5, track, ribi_t::north);
		// The track has no owner and the sign is of the same kind that the company then tries, so
		// only the ownership of the signal itself can cause the refusal.
		auto rivals = tool_for(presignal, 2, true, true, rival);
		ASSERT_EQ(click(rivals.get(), at(1, 4), 0, rival), nullptr);

		auto tool = tool_for(kind);
		// The company has already paid for its presignal at (3, 9), so the balance is read only
		// now. A refused click must leave it unchanged.
		const sint64 before = money(company);
		const char *result = click(tool.get(), at(pos.x, pos.y));
		ASSERT_NE(result, nullptr);
		EXPECT_STREQ(result, error);
		EXPECT_EQ(money(company), before);
	}
}

TEST_F(RoadsignTool, ATramSignalDragPlacesItsSignalsOnTheTramTrack)
{
	make_world(8, 12);
	for (sint16 y = 0; y <= 11; y++) {
		lay(3, y, tram, y == 0 ? ribi_t::south : y == 11 ? ribi_t::north : ribi_t::northsouth, company);
	}
	auto tool = tool_for(tram_signal, 4);
	EXPECT_EQ(drag(tool.get(), koord(3, 1), koord(3, 10)), nullptr);
	// Spacing 4 from row 1 gives 5 and 9. The next, 13, is past the end.
	EXPECT_EQ(rows_with(tram_signal), (std::vector<sint16>{1, 5, 9}));
}

TEST_F(RoadsignTool, TheOptionsArePerPlayerAndTravelWithTheCommand)
{
	tool_build_roadsign_t tool;
	tool.default_param = signal->get_name();
	tool.set_values(company, 7, false, true);
	// Different values for a second player, set last, would show up in the company's values below
	// if the two shared their storage.
	tool.set_values(rival, 4, true, false);
	uint8 spacing;
	bool remove, replace;
	tool.get_values(company, spacing, remove, replace);
	EXPECT_EQ(std::tuple(int(spacing), remove, replace), std::tuple(7, false, true));
	ASSERT_TRUE(tool.init(company));
	EXPECT_EQ(tool.get_current_options().spacing, 7);

	uint8 data[16];
	memory_rw_t out(data, sizeof(data), true);
	tool.rdwr_custom_data(&out);
	EXPECT_EQ(out.get_position(), 6u + 3u);
	// This tool gets neither set_values() nor init(), so the options it holds afterwards can only
	// come from the data.
	tool_build_roadsign_t received;
	// Offers only the bytes that were written, so the reader has to use the same layout as the
	// writer.
	memory_rw_t in(data, out.get_position(), false);
	received.rdwr_custom_data(&in);
	EXPECT_EQ(received.get_current_options().spacing, 7);
	EXPECT_FALSE(received.get_current_options().remove_intermediate);
	EXPECT_TRUE(received.get_current_options().replace_other);
}

TEST_F(RoadsignTool, ThePreviewMarksEachSignAndEstimatesItsCost)
{
	auto tool = tool_for(signal, 3);
	ASSERT_EQ(click(tool.get(), at(3, 1), tool_t::WFL_CTRL), nullptr);
	// Replaces the flags of the first click: the preview runs as a local action while the drag is
	// still open.
	tool->flags = tool_t::WFL_LOCAL;
	tool->move(company, 1, at(3, 10));
	// Rows 1, 4, 7 and 10, the same tiles that a finished drag with spacing 3 would use.
	EXPECT_EQ(tool->get_markers().get_count(), 4u);
	EXPECT_EQ(tool->get_directions().get_count(), 4u);
	// rfind() with position 0 tests for a prefix only, so the estimated sum after it is left open.
	// The length counts both ends, rows 1 to 10.
	EXPECT_EQ(std::string(tool_t::toolstr).rfind("length: 10, Building costs estimates: ", 0), 0u) << tool_t::toolstr;
	EXPECT_TRUE(rows_with(signal).empty()) << "a preview places nothing";
}

} // namespace

namespace {

TEST_F(RoadsignTool, EachKindWithAnIconGetsItsOwnToolThatALaterNamesakeReplaces)
{
	EXPECT_EQ(signal->builder, nullptr) << "a kind without icon has no tool";
	roadsign_desc_t *shown = descs.sign("shown signal", track_wt, roadsign_desc_t::SIGNAL, 16);
	// The cursor gives the kind its icon and must be there before register_desc(), which creates
	// the tool from it.
	descs.add_cursor(shown, 3, "shown signal");
	roadsign_t::register_desc(shown);
	auto *tool = dynamic_cast<tool_build_roadsign_t *>(shown->builder);
	ASSERT_NE(tool, nullptr);
	EXPECT_EQ(tool->get_id(), tool_t::GENERAL_TOOL | 20);
	EXPECT_STREQ(tool->get_default_param(company), "shown signal");
	EXPECT_EQ(tool->get_waytype(), track_wt);
	// The fixture registers two more signals for this waytype, but they have no icon and so do not
	// appear in the menu.
	EXPECT_EQ(roadsign_t::get_menu_signs(track_wt).get_count(), 1u);
	ASSERT_TRUE(tool->init(company));
	EXPECT_EQ(click(tool, at(3, 5)), nullptr);
	EXPECT_EQ(rows_with(shown), std::vector<sint16>{5});

	roadsign_desc_t *namesake = descs.sign("shown signal", track_wt, roadsign_desc_t::SIGNAL, 16);
	descs.add_cursor(namesake, 3, "shown signal");
	roadsign_t::register_desc(namesake);
	// The older kind gives up its tool when the namesake is registered, so the pointer taken from
	// it above is not used after this point.
	EXPECT_EQ(shown->builder, nullptr);
	EXPECT_NE(namesake->builder, nullptr);
}

} // namespace

namespace {

TEST_F(RoadsignTool, NeighboursJoinedByTheTrackButReachedOnlyByADetourAreRefused)
{
	// A ring of track round x = 2 to 5, y = 2 to 6; a signal at (2, 4) turned to close its way north.
	make_world(8, 8);
	for (sint16 y = 2; y <= 6; y++) {
		for (sint16 x = 2; x <= 5; x++) {
			// Skips the inner tiles, x = 3 to 4 and y = 3 to 5, so only the ring remains.
			if (x != 2 && x != 5 && y != 2 && y != 6) {
				continue;
			}
			ribi_t::ribi r = ribi_t::none;
			// Connects the tile to those neighbours that are on the ring themselves. The corner
			// (2, 2) gets south and east, since (2, 1) and (1, 2) lie outside.
			for (const koord &dir : koord::nsew) {
				const koord n = koord(x, y) + dir;
				const bool on_ring = n.x >= 2 && n.x <= 5 && n.y >= 2 && n.y <= 6 &&
				    (n.x == 2 || n.x == 5 || n.y == 2 || n.y == 6);
				if (on_ring) {
					r |= ribi_type(dir);
				}
			}
			lay(x, y, track, r, company);
		}
	}
	auto tool = tool_for(signal);
	ASSERT_EQ(click(tool.get(), at(2, 4)), nullptr);
	// The first click placed the signal open both ways; this second one turns it north, which
	// leaves the tile with its way south only.
	ASSERT_EQ(click(tool.get(), at(2, 4)), nullptr);
	ASSERT_EQ(surface(2, 4)->get_weg_ribi(track_wt), ribi_t::south) << "the way north is closed";

	route_t route;
	// A route does exist the long way round the ring, yet it is refused because the two tiles are
	// neighbours.
	EXPECT_FALSE(tool->calc_route(route, company, at(2, 4), at(2, 3))) << "only round the ring";
	EXPECT_TRUE(tool->calc_route(route, company, at(2, 4), at(2, 5)));
	EXPECT_EQ(route.get_count(), 2u);
	EXPECT_TRUE(tool->calc_route(route, company, at(2, 4), at(2, 4)));
	// Start and end on the same tile still give a route, one tile long.
	EXPECT_EQ(route.get_count(), 1u);

	const sint64 before = money(company);
	// The drag reports no error although it found no route, so the empty tile and the unchanged
	// balance are what prove the refusal.
	EXPECT_EQ(drag(tool.get(), koord(2, 4), koord(2, 3)), nullptr);
	EXPECT_EQ(surface(2, 3)->suche_obj(obj_t::signal), nullptr);
	EXPECT_EQ(money(company), before);
}

} // namespace

TEST_F(RoadsignTool, ADragUnderAScenarioGoesAroundWhereItForbidsSigns)
{
	// A loop east of the line from (3, 3) to (3, 7) around the rows that the scenario closes.
	surface(3, 3)->weg_erweitern(track_wt, ribi_t::east);
	lay(4, 3, track, ribi_t::eastwest, company);
	lay(5, 3, track, ribi_t::west | ribi_t::south, company);
	for (sint16 y = 4; y <= 6; y++) {
		lay(5, y, track, ribi_t::northsouth, company);
	}
	lay(5, 7, track, ribi_t::north | ribi_t::west, company);
	lay(4, 7, track, ribi_t::eastwest, company);
	surface(3, 7)->weg_erweitern(track_wt, ribi_t::east);
	scenario_folder_t programs;
	// The script returns a text to forbid a tile and null to allow it. It closes (3, 4) to (3, 6),
	// which leaves the loop through x = 5 as the way south.
	ASSERT_EQ(programs.start(world.get(), "closed", R"(
function start() {}
function is_work_allowed_here(pl, tool, pos) { return pos.x == 3 && pos.y >= 4 && pos.y <= 6 ? "Closed for works" : null }
)"),
	    nullptr);
	// With spacing 1 every tile on the route that can take a signal gets one, so the signals trace
	// the way the drag went.
	auto tool = tool_for(signal, 1);
	EXPECT_EQ(drag(tool.get(), koord(3, 1), koord(3, 10)), nullptr);
	// Rows 3 and 7 are open but have become junctions where the loop joins, so they stay empty as
	// well.
	EXPECT_EQ(rows_with(signal), (std::vector<sint16>{1, 2, 8, 9, 10})) << "none in the closed rows";
	for (sint16 y = 4; y <= 6; y++) {
		EXPECT_NE(sign_at(5, y), nullptr) << "the loop takes them, row " << y;
	}
}
