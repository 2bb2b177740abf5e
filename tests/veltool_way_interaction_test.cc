// The way and removal tools worked by queued input events, as the running game gives them.
#include <gmock/gmock.h>

#include <memory>

#include "bauer/brueckenbauer.h"
#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "dataobj/environment.h"
#include "display/velcolor.h"
#include "display/viewport.h"
#include "gui/messagebox.h"
#include "gui/velwin.h"
#include "obj/zeiger.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/display_fixture.h"
#include "support/flat_world.h"
#include "support/test_support.h"
#include "support/way_fixture.h"
#include "velevent.h"
#include "velinteraction.h"
#include "velsys.h"
#include "veltool.h"
#include "veltool_bridge.h"
#include "veltool_way.h"
#include "velversion.h"
#include "world/world_support.h"

using namespace testing;

namespace {

/// Reaches the text a message window shows.
struct text_of_t : base_infowin_t {
	using base_infowin_t::info_text;
};
// The using declaration makes the member accessible, but its type still belongs to base_infowin_t.
// The pointer can therefore be applied to a real message window without casting it to text_of_t.
constexpr cbuffer_t base_infowin_t::*shown_text = &text_of_t::info_text;

// Feeds mouse events through the real interaction loop on a map of 16 by 16 tiles. The function
// send() queues one event and has it handled before it returns; click() and drag() build whole
// gestures from it. The tests then read the result from the map, the account and the open windows,
// and tell a preview from a built way by counting markers and roads separately.
class WayInput : public display_test_t {
protected:
	WayInput()
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 16;
		use_temperate_lowland(sets);
		// Level land with a pond in the south-east and a raised corner in the north-east, where no way goes.
		std::vector<sint8> grid = flat_grid(sets);
		// The grid holds corners, one more per row than there are tiles: corner (14, 3) has the
		// index 3 * 17 + 14 = 65.
		const auto corner = [&](int x, int y) -> sint8 & {
			return grid[size_t(y) * size_t(sets.size_x + 1) + size_t(x)];
		};
		// A tile lies between four corners, so the lowered corners 12 to 15 give water tiles from
		// 12 to 14 in each direction.
		for (int y = 12; y <= 15; y++) {
			for (int x = 12; x <= 15; x++) {
				corner(x, y) = sint8(sets.groundwater);
			}
		}
		// Tilts the four tiles that share this corner: (13, 2), (14, 2), (13, 3) and (14, 3).
		corner(14, 3)++;
		world.init(&sets, grid.data());
		win_set_world(&world);
		viewport = world.get_viewport();
		viewport->change_world_position(koord3d(8, 8, 0));
		interaction = std::make_unique<interaction_t>();
		// The general tools have to exist before the first of them is selected at the end of this
		// constructor.
		tool_t::init_menu();
		road = descs.way("road", road_wt, 100);
		road->price = 1000;
		descs.add_cursor(road, 5);
		way_builder_t::register_desc(road);
		strasse_t::default_strasse = road;
		world.set_tool(tool_t::general_tool[0], world.get_active_player());
	}
	~WayInput() override
	{
		// The interaction goes first, while the tools and the world are still there. The way
		// builder and the window code are global and would otherwise keep pointers to a descriptor
		// and a world that end with this fixture.
		interaction.reset();
		tool_t::exit_menu();
		way_builder_t::reset();
		win_set_world(nullptr);
	}

	// A click position of -1 stands for the pointer's own place. Drags and their release pass the
	// pressed point instead, which is how the tool learns where the gesture began.
	void send(event_class_t type, uint64 code, scr_coord at, int buttons = 0, scr_coord click = {-1, -1})
	{
		auto *ev = new event_t;
		ev->event_class = type;
		ev->event_code = code;
		ev->mouse_x = at.x;
		ev->mouse_y = at.y;
		ev->click_x = click.x < 0 ? at.x : click.x;
		ev->click_y = click.y < 0 ? at.y : click.y;
		ev->buttons = buttons;
		// The pointer is also read from this global state, apart from the event, so both must name
		// the same place.
		sys_event.mouse_x = at.x;
		sys_event.mouse_y = at.y;
		queue_event(ev);
		// Handled at once, so a test can look at the map directly after each event, even in the
		// middle of a gesture.
		interaction->check_events();
	}

	scr_coord on_tile(koord k) const
	{
		const grund_t *gr = world.lookup_kartenboden(k);
		const scr_coord top = viewport->get_screen_coord(gr->get_pos());
		// The flat ground fills the lower half of the square tile image, so its centre lies half a
		// width to the right and three quarters down. For a raster of 64 that is 32 and 48 pixels.
		return scr_coord(top.x + tile_raster_width / 2, top.y + tile_raster_width * 3 / 4);
	}

	void click(koord k)
	{
		// The pointer arrives before the button goes down, as with a real mouse.
		send(EVC_MOVE, 0, on_tile(k));
		send(EVC_PRESS, BUTTON_LEFT, on_tile(k), BUTTON_LEFT);
		send(EVC_RELEASE, BUTTON_LEFT, on_tile(k));
	}

	/// Press on the first tile, drag with the button held over the others, release on the last.
	void drag(const std::vector<koord> &tiles)
	{
		const scr_coord from = on_tile(tiles.front());
		send(EVC_MOVE, 0, from);
		send(EVC_PRESS, BUTTON_LEFT, from, BUTTON_LEFT);
		// Starts with the pressed tile itself, so the first drag event does not leave it. A first
		// move onto the next tile has a test of its own.
		for (const koord k : tiles) {
			send(EVC_DRAG, BUTTON_LEFT, on_tile(k), BUTTON_LEFT, from);
		}
		send(EVC_RELEASE, BUTTON_LEFT, on_tile(tiles.back()), 0, from);
	}

	/// The texts of the open message windows, each checked to stand just above the pointer, which it closes.
	static std::vector<std::string> told(scr_coord pointer)
	{
		std::vector<std::string> texts;
		// Ends at the first window of another type and also when none is left, as the cast gives
		// null in both cases. The text is copied before the window is destroyed.
		while (auto *news = dynamic_cast<news_window *>(win_get_top())) {
			texts.emplace_back((news->*shown_text).get_str());
			const scr_coord at = win_get_pos(news);
			const scr_size size = news->get_windowsize();
			// One pixel of play allows for the halving of an odd width. The window's lower edge
			// may touch the pointer but not pass below it.
			EXPECT_TRUE(std::abs(at.x + size.w / 2 - pointer.x) <= 1 && at.y + size.h <= pointer.y)
			    << at.x << "," << at.y << " " << size.w << "x" << size.h << " for " << pointer.x << "," << pointer.y;
			destroy_win(news);
		}
		return texts;
	}

	int roads_on_row(sint16 y) const
	{
		int n = 0;
		for (sint16 x = 0; x < 16; x++) {
			n += world.lookup_kartenboden(koord(x, y))->hat_weg(road_wt);
		}
		return n;
	}

	int markers_on_map() const
	{
		int n = 0;
		for (sint16 y = 0; y < 16; y++) {
			for (sint16 x = 0; x < 16; x++) {
				const grund_t *gr = world.lookup_kartenboden(koord(x, y));
				for (uint8 i = 0; i < gr->get_objlist().get_top(); i++) {
					// The world's own pointer is an object of the same type and may stand on any
					// tile; it is no part of a preview and is left out.
					n += gr->obj_bei(i)->get_typ() == obj_t::zeiger && gr->obj_bei(i) != world.get_zeiger();
				}
			}
		}
		return n;
	}

	void select(tool_t *tool) { world.set_tool(tool, world.get_active_player()); }
	sint64 balance() const { return world.get_active_player()->get_finance()->get_account_balance(); }

	// Declared before the world and so destroyed after it, because the ways on the map point to
	// descriptors made here.
	desc_factory_t descs;
	way_desc_t *road = nullptr;
	karte_t world;
	viewport_t *viewport = nullptr;
	std::unique_ptr<interaction_t> interaction;
};

TEST_F(WayInput, TheRoadToolsButtonBuildsBetweenTwoClicks)
{
	select(road->builder);
	ASSERT_EQ(world.get_tool(world.get_active_player_nr()), road->builder);
	const sint64 before = balance();
	click(koord(5, 8));
	EXPECT_EQ(roads_on_row(8), 0) << "the first click only starts";
	click(koord(10, 8));
	// Both clicked tiles belong to the road: from 5 to 10 makes six.
	EXPECT_EQ(roads_on_row(8), 6);
	EXPECT_EQ(balance() - before, -6 * road->get_price());
	EXPECT_EQ(markers_on_map(), 0);
	EXPECT_EQ(win_get_open_count(), 0);
}

TEST_F(WayInput, ADragPreviewsTheRoadAndTheReleaseBuildsIt)
{
	select(road->builder);
	const sint64 before = balance();
	const scr_coord from = on_tile(koord(4, 6));
	send(EVC_MOVE, 0, from);
	send(EVC_PRESS, BUTTON_LEFT, from, BUTTON_LEFT);
	for (sint16 y = 6; y <= 11; y++) {
		send(EVC_DRAG, BUTTON_LEFT, on_tile(koord(4, y)), BUTTON_LEFT, from);
	}
	// Counted while the button is still down: rows 6 to 11 give six tiles, and the start has a
	// marker of its own on top.
	EXPECT_EQ(markers_on_map(), 6 + 1) << "the route and the start";
	EXPECT_EQ(balance(), before) << "a preview books nothing";
	send(EVC_RELEASE, BUTTON_LEFT, on_tile(koord(4, 11)), 0, from);
	// The whole column is checked, so a road that ran past either end would be noticed.
	for (sint16 y = 0; y < 16; y++) {
		EXPECT_EQ(world.lookup_kartenboden(koord(4, y))->hat_weg(road_wt), y >= 6 && y <= 11) << y;
	}
	EXPECT_EQ(balance() - before, -6 * road->get_price());
	EXPECT_EQ(markers_on_map(), 0);
}

TEST_F(WayInput, ADragWhoseFirstMoveIsOnTheNextTilePreviewsWhatTheReleaseBuilds)
{
	// A real pointer's first drag event comes from the tile after the pressed one.
	select(road->builder);
	const sint64 before = balance();
	const scr_coord from = on_tile(koord(4, 6));
	send(EVC_MOVE, 0, from);
	send(EVC_PRESS, BUTTON_LEFT, from, BUTTON_LEFT);
	// Begins at 7, one tile beyond the press, where drag() would begin on the pressed tile.
	for (sint16 y = 7; y <= 11; y++) {
		send(EVC_DRAG, BUTTON_LEFT, on_tile(koord(4, y)), BUTTON_LEFT, from);
		// The preview reaches from the pressed tile to the pointer's tile.
		EXPECT_EQ(markers_on_map(), (y - 6 + 1) + 1) << "the route to " << y << " and the start";
	}
	send(EVC_RELEASE, BUTTON_LEFT, on_tile(koord(4, 11)), 0, from);
	for (sint16 y = 0; y < 16; y++) {
		EXPECT_EQ(world.lookup_kartenboden(koord(4, y))->hat_weg(road_wt), y >= 6 && y <= 11) << y;
	}
	EXPECT_EQ(balance() - before, -6 * road->get_price());
}

TEST_F(WayInput, ThePreviewMarkersLeaveTheMapWithoutATrace)
{
	select(road->builder);
	// Must exist before the drag, since the messages in question come up while markers are being
	// replaced.
	const log_capture_t log;
	// A drag back and forth replaces the preview at every move; the release takes the last one away.
	drag({koord(3, 9), koord(4, 9), koord(5, 9), koord(4, 9), koord(5, 9), koord(6, 9)});
	EXPECT_EQ(roads_on_row(9), 4);
	EXPECT_EQ(markers_on_map(), 0);
	EXPECT_THAT(log.text(), Not(HasSubstr("couldn't remove"))) << "no marker is deleted twice from its ground";
}

TEST_F(WayInput, DraggingBackToTheStartBuildsNothingAndSaysNothing)
{
	select(road->builder);
	const sint64 before = balance();
	// The preview has already reached three tiles when the pointer turns back, so the longer ones
	// must be taken away again as well.
	drag({koord(6, 5), koord(7, 5), koord(8, 5), koord(7, 5), koord(6, 5)});
	EXPECT_EQ(roads_on_row(5), 0);
	EXPECT_EQ(balance(), before);
	EXPECT_EQ(win_get_open_count(), 0) << "a route of one tile is a silent refusal";
	EXPECT_EQ(markers_on_map(), 0);
	// The tool is ready for the next way.
	drag({koord(6, 5), koord(7, 5), koord(8, 5)});
	EXPECT_EQ(roads_on_row(5), 3);
}

TEST_F(WayInput, ADragThatNoRouteJoinsBuildsNothingAndSaysWhy)
{
	// The player's own track across the map, with no crossing of road and track in the pak set.
	way_desc_t *track = descs.way("track", track_wt, 100);
	// All 16 columns, because a single gap would let the route go round the track.
	for (sint16 x = 0; x < 16; x++) {
		weg_t *rail = weg_t::alloc(track_wt);
		rail->set_desc(track);
		world.lookup_kartenboden(koord(x, 8))->neuen_weg_bauen(rail, ribi_t::eastwest, world.get_active_player());
	}
	select(road->builder);
	// Read after the track is laid, so that only the drag can change it.
	const sint64 before = balance();
	// No event falls on the track's row 8, so the refusal comes from the search for a route and
	// not from a tile under the pointer.
	drag({koord(4, 5), koord(4, 6), koord(4, 7), koord(4, 9), koord(4, 11)});
	for (sint16 y = 0; y < 16; y++) {
		EXPECT_FALSE(world.lookup_kartenboden(koord(4, y))->hat_weg(road_wt)) << y;
	}
	EXPECT_EQ(balance(), before);
	EXPECT_EQ(win_get_open_count(), 1) << "the refusal opens a message";
	EXPECT_EQ(markers_on_map(), 0);
	destroy_all_win(true);
}

TEST_F(WayInput, BetweenTheTwoClicksThePreviewFollowsThePointerWithLengthAndCost)
{
	select(road->builder);
	const sint64 before = balance();
	click(koord(3, 7));
	ASSERT_EQ(markers_on_map(), 1) << "the start";
	// White gives the pixel check below a known colour to look for, so it is set before the window
	// is drawn.
	env_t::tooltip_color = color_idx_to_rgb(COL_WHITE);
	// Going back from 9 to 8 shows that a preview also shrinks. At 9 the route covers seven tiles,
	// which makes eight markers with the start.
	for (const sint16 x : {6, 9, 8}) {
		// The pointer wanders without a button: the route from the start to it is shown, and nothing is built.
		send(EVC_MOVE, 0, on_tile(koord(x, 7)));
		EXPECT_EQ(markers_on_map(), x - 3 + 1 + 1) << x;
		EXPECT_EQ(roads_on_row(7), 0);
	}
	EXPECT_EQ(balance(), before);
	// The estimate beside the pointer: six tiles of road at 10.00 each.
	const scr_coord pointer = on_tile(koord(8, 7));
	sys_event.mouse_x = pointer.x;
	sys_event.mouse_y = pointer.y;
	world_frame(&world, 640, 480);
	win_display_flush(0);
	world_view_screenshot("way_preview_between_clicks", 640, 480);
	EXPECT_EQ(pixel(scr_coord_val(pointer.x + 17), scr_coord_val(pointer.y - 16)), color_idx_to_rgb(COL_WHITE))
	    << "the tooltip with length and cost";
	const auto *tool = dynamic_cast<tool_build_way_t *>(road->builder);
	ASSERT_NE(tool, nullptr);
	EXPECT_STREQ(tooltip_with_price_length("Building costs estimates", -6 * road->get_price(), 6), tool_t::toolstr);
	click(koord(8, 7));
	EXPECT_EQ(roads_on_row(7), 6);
	EXPECT_EQ(markers_on_map(), 0);
	EXPECT_EQ(balance() - before, -6 * road->get_price());
}

TEST_F(WayInput, ARefusedStartOrEndSaysWhyWhereThePlayerClicked)
{
	// Another company's track and road in the south-west, the player's own road in the middle.
	way_desc_t *track = descs.way("track", track_wt, 100);
	descs.add_cursor(track, 5);
	way_builder_t::register_desc(track);
	for (const auto &[desc, tile] : {std::pair{track, koord(2, 12)}, std::pair{road, koord(4, 12)}}) {
		weg_t *way = weg_t::alloc(desc->get_waytype());
		way->set_desc(desc);
		// Built without a player and given to player 3 afterwards, so the active player is neither
		// the owner nor the one who pays.
		world.lookup_kartenboden(tile)->neuen_weg_bauen(way, ribi_t::northsouth, nullptr);
		way->set_owner_nr(3);
	}
	select(road->builder);
	// This road of the player's own gives the way remover a valid start in the last two rows.
	drag({koord(6, 10), koord(7, 10), koord(8, 10), koord(9, 10)});
	ASSERT_EQ(roads_on_row(10), 4);
	tool_t *remover = create_tool(0x1011);
	remover->default_param = "1";
	tool_t::general_tool.append(remover);
	constexpr const char *not_theirs = "Der Besitzer erlaubt das Entfernen nicht";
	// Each tile is refused twice, once as a start and once as the end of a way begun on a valid
	// tile. Tiles (14, 3) and (13, 3) share the raised corner, and (13, 13) lies in the pond.
	const struct {
		tool_t *tool;
		koord tile;
		const char *why;
		koord start; // a valid start for the refused tile as an end
	} cases[] = {
	    {road->builder, koord(14, 3), tool_build_way_t::NO_SLOPE, koord(8, 1)},
	    {road->builder, koord(13, 3), tool_build_way_t::NO_SLOPE, koord(8, 1)},
	    {road->builder, koord(13, 13), tool_build_way_t::NOT_ON_WATER, koord(8, 1)},
	    {track->builder, koord(2, 12), not_theirs, koord(8, 1)},
	    {remover, koord(8, 12), "No suitable way on the ground!", koord(6, 10)},
	    {remover, koord(4, 12), not_theirs, koord(6, 10)},
	};
	for (const auto &[tool, tile, why, from] : cases) {
		select(tool);
		// Made anew for each row after the tool is selected, so the text holds only what the
		// clicks cause.
		const log_capture_t log;
		click(tile);
		EXPECT_THAT(log.text(), HasSubstr("valid=0")) << tile.get_str();
		// Reading the message also closes it, so the next call reports only what came up since.
		EXPECT_EQ(told(on_tile(tile)), std::vector<std::string>{why}) << "as a start: " << tile.get_str();
		// The refused click has begun nothing, so this one counts as a start and not as an end. It
		// must raise no message.
		click(from);
		EXPECT_EQ(told(on_tile(from)), std::vector<std::string>{}) << "the start: " << from.get_str();
		click(tile);
		EXPECT_EQ(told(on_tile(tile)), std::vector<std::string>{why}) << "as an end: " << tile.get_str();
		EXPECT_EQ(roads_on_row(1), 0);
		EXPECT_EQ(roads_on_row(10), 4);
		// A refused end takes the start's marker away too.
		EXPECT_EQ(markers_on_map(), 0);
	}
}

TEST_F(WayInput, TheBridgeToolSaysWhyItRefusesAStartOrAnEndWhereThePlayerClicked)
{
	bridge_desc_t *bridge = descs.bridge("road bridge", road_wt, 100, {0}, {0});
	descs.add_cursor(bridge, 4, "road bridge");
	bridge_builder_t::register_desc(bridge);
	select(road->builder);
	drag({koord(6, 10), koord(7, 10), koord(8, 10), koord(9, 10)});
	ASSERT_EQ(roads_on_row(10), 4);
	using T = tool_build_bridge_t;
	// Tile (7, 10) lies in the middle of the road from 6 to 9, so no way ends there. From (3, 3)
	// to (5, 5) the start is accepted, but the end shares neither its row nor its column.
	const struct {
		koord start, end; // a start alone when the end is the start
		const char *why;
	} cases[] = {
	    {koord(7, 10), koord(7, 10), T::NOT_AT_WAY_END},
	    {koord(14, 3), koord(14, 3), "Bruecke muss an\neinfachem\nHang beginnen!\n"},
	    {koord(3, 3), koord(5, 5), T::NOT_STRAIGHT},
	};
	select(bridge->builder);
	for (const auto &[start, end, why] : cases) {
		SCOPED_TRACE(start.get_str());
		const sint64 before = balance();
		click(start);
		// A start that is refused gets no second click; its message is read directly below.
		if (end != start) {
			ASSERT_EQ(told(on_tile(start)), std::vector<std::string>{}) << "the start";
			click(end);
		}
		EXPECT_EQ(told(on_tile(end)), std::vector<std::string>{why});
		EXPECT_EQ(balance(), before);
		EXPECT_EQ(markers_on_map(), 0);
	}
	destroy_all_win(true);
	// The fixture's destructor resets only the way builder, while this global list points to a
	// descriptor that goes with the test.
	bridge_builder_t::reset();
}

TEST_F(WayInput, TheRemoverAndTheWayRemoverWorkByClicksAndDrags)
{
	select(road->builder);
	// Three parallel roads of six tiles, from 3 to 8: row 4 is for the single click and the way
	// remover, rows 5 and 6 are for the rectangle.
	for (const sint16 y : {4, 5, 6}) {
		drag({koord(3, y), koord(4, y), koord(5, y), koord(6, y), koord(7, y), koord(8, y)});
		ASSERT_EQ(roads_on_row(y), 6) << y;
	}
	// The removal tool: one click, one tile.
	select(tool_t::general_tool[1]);
	// Read after the roads are paid for, so that only the removals count.
	const sint64 before = balance();
	click(koord(3, 4));
	EXPECT_FALSE(world.lookup_kartenboden(koord(3, 4))->hat_weg(road_wt));
	// A drag: the rectangle between its ends.
	drag({koord(5, 5), koord(6, 5), koord(6, 6)});
	for (const sint16 y : {5, 6}) {
		for (sint16 x = 3; x <= 8; x++) {
			EXPECT_EQ(world.lookup_kartenboden(koord(x, y))->hat_weg(road_wt), x < 5 || x > 6) << x << "," << y;
		}
	}
	// Removal costs as much as building here: one tile by the click and four by the drag.
	EXPECT_EQ(balance() - before, -5 * road->get_price());
	// The way remover: the stretch between two clicks.
	tool_t *remover = create_tool(0x1011);
	remover->default_param = "1";
	tool_t::general_tool.append(remover);
	select(remover);
	click(koord(4, 4));
	click(koord(7, 4));
	// The stretch runs from 4 to 7, and the tiles between its ends lose their road altogether. The
	// end at 7 keeps only the direction towards 8, which lies outside.
	for (const sint16 x : {5, 6}) {
		EXPECT_FALSE(world.lookup_kartenboden(koord(x, 4))->hat_weg(road_wt)) << x;
	}
	EXPECT_EQ(world.lookup_kartenboden(koord(7, 4))->get_weg_ribi_unmasked(road_wt), ribi_t::east)
	    << "the end keeps its way out of the stretch";
	EXPECT_TRUE(world.lookup_kartenboden(koord(8, 4))->hat_weg(road_wt));
	EXPECT_EQ(markers_on_map(), 0);
}

} // namespace

TEST_F(WayInput, ASaveOrALoadDuringADragTakesThePreviewAwayAndTheSavedGameHoldsNone)
{
	select(road->builder);
	const temp_dir_t dir;
	const std::string path = dir.path("dragging.sve");
	// Saving has to come first, as the second pass loads the file it writes.
	for (const bool load : {false, true}) {
		SCOPED_TRACE(load ? "load" : "save");
		const scr_coord from = on_tile(koord(3, 9));
		send(EVC_MOVE, 0, from);
		send(EVC_PRESS, BUTTON_LEFT, from, BUTTON_LEFT);
		send(EVC_DRAG, BUTTON_LEFT, on_tile(koord(7, 9)), BUTTON_LEFT, from);
		// Without a preview on the map the checks after the save or load would prove nothing.
		ASSERT_GT(markers_on_map(), 0) << "the drag shows its preview";
		if (load) {
			ASSERT_TRUE(world.load(path.c_str()));
		}
		else {
			ASSERT_TRUE(world.save(path.c_str(), false, SAVEGAME_VERSION, true));
		}
		// After a load this counts the objects of the loaded map, so a marker that had been
		// written to the file would show up here.
		EXPECT_EQ(markers_on_map(), 0);
		// The button is still down during the save or load; its release must not bring the preview
		// back.
		send(EVC_RELEASE, BUTTON_LEFT, on_tile(koord(7, 9)), 0, from);
		EXPECT_EQ(markers_on_map(), 0);
	}
	destroy_all_win(true);
}
