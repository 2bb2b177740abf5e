// The way and removal tools worked by queued input events, as the running game gives them.
#include <gmock/gmock.h>

#include <memory>

#include "bauer/wegbauer.h"
#include "boden/grund.h"
#include "boden/wege/strasse.h"
#include "dataobj/environment.h"
#include "display/viewport.h"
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
#include "veltool.h"
#include "veltool_way.h"
#include "world/world_support.h"

using namespace testing;

namespace {

class WayInput : public display_test_t {
protected:
	WayInput()
	{
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 16;
		use_temperate_lowland(sets);
		world.init(&sets, flat_grid(sets).data());
		win_set_world(&world);
		viewport = world.get_viewport();
		viewport->change_world_position(koord3d(8, 8, 0));
		interaction = std::make_unique<interaction_t>();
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
		interaction.reset();
		tool_t::exit_menu();
		way_builder_t::reset();
		win_set_world(nullptr);
	}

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
		queue_event(ev);
		interaction->check_events();
	}

	scr_coord on_tile(koord k) const
	{
		const grund_t *gr = world.lookup_kartenboden(k);
		const scr_coord top = viewport->get_screen_coord(gr->get_pos());
		return scr_coord(top.x + tile_raster_width / 2, top.y + tile_raster_width * 3 / 4);
	}

	void click(koord k)
	{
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
		for (const koord k : tiles) {
			send(EVC_DRAG, BUTTON_LEFT, on_tile(k), BUTTON_LEFT, from);
		}
		send(EVC_RELEASE, BUTTON_LEFT, on_tile(tiles.back()), 0, from);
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
					n += gr->obj_bei(i)->get_typ() == obj_t::zeiger && gr->obj_bei(i) != world.get_zeiger();
				}
			}
		}
		return n;
	}

	void select(tool_t *tool) { world.set_tool(tool, world.get_active_player()); }
	sint64 balance() const { return world.get_active_player()->get_finance()->get_account_balance(); }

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
	EXPECT_EQ(markers_on_map(), 6 + 1) << "the route and the start";
	EXPECT_EQ(balance(), before) << "a preview books nothing";
	send(EVC_RELEASE, BUTTON_LEFT, on_tile(koord(4, 11)), 0, from);
	for (sint16 y = 0; y < 16; y++) {
		EXPECT_EQ(world.lookup_kartenboden(koord(4, y))->hat_weg(road_wt), y >= 6 && y <= 11) << y;
	}
	EXPECT_EQ(balance() - before, -6 * road->get_price());
	EXPECT_EQ(markers_on_map(), 0);
}

TEST_F(WayInput, ThePreviewMarkersLeaveTheMapWithoutATrace)
{
	select(road->builder);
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
	for (sint16 x = 0; x < 16; x++) {
		weg_t *rail = weg_t::alloc(track_wt);
		rail->set_desc(track);
		world.lookup_kartenboden(koord(x, 8))->neuen_weg_bauen(rail, ribi_t::eastwest, world.get_active_player());
	}
	select(road->builder);
	const sint64 before = balance();
	drag({koord(4, 5), koord(4, 6), koord(4, 7), koord(4, 9), koord(4, 11)});
	for (sint16 y = 0; y < 16; y++) {
		EXPECT_FALSE(world.lookup_kartenboden(koord(4, y))->hat_weg(road_wt)) << y;
	}
	EXPECT_EQ(balance(), before);
	EXPECT_EQ(win_get_open_count(), 1) << "the refusal opens a message";
	EXPECT_EQ(markers_on_map(), 0);
	destroy_all_win(true);
}

TEST_F(WayInput, TheRemoverAndTheWayRemoverWorkByClicksAndDrags)
{
	select(road->builder);
	for (const sint16 y : {4, 5, 6}) {
		drag({koord(3, y), koord(4, y), koord(5, y), koord(6, y), koord(7, y), koord(8, y)});
		ASSERT_EQ(roads_on_row(y), 6) << y;
	}
	// The removal tool: one click, one tile.
	select(tool_t::general_tool[1]);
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
	EXPECT_EQ(balance() - before, -5 * road->get_price());
	// The way remover: the stretch between two clicks.
	tool_t *remover = create_tool(0x1011);
	remover->default_param = "1";
	tool_t::general_tool.append(remover);
	select(remover);
	click(koord(4, 4));
	click(koord(7, 4));
	for (const sint16 x : {5, 6}) {
		EXPECT_FALSE(world.lookup_kartenboden(koord(x, 4))->hat_weg(road_wt)) << x;
	}
	EXPECT_EQ(world.lookup_kartenboden(koord(7, 4))->get_weg_ribi_unmasked(road_wt), ribi_t::east)
	    << "the end keeps its way out of the stretch";
	EXPECT_TRUE(world.lookup_kartenboden(koord(8, 4))->hat_weg(road_wt));
	EXPECT_EQ(markers_on_map(), 0);
}

} // namespace
