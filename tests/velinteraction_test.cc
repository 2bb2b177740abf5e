// The input of a running game, given as queued events: scrolling, zooming, the cursor and the selected tool.
#include <gmock/gmock.h>

#include <memory>

#include "support/flat_world.h"
#include "dataobj/environment.h"
#include "display/viewport.h"
#include "gui/label_info.h"
#include "gui/velwin.h"
#include "obj/zeiger.h"
#include "player/finance.h"
#include "player/velplayer.h"
#include "support/display_fixture.h"
#include "velevent.h"
#include "velinteraction.h"
#include "veltool.h"
#include "world/world_support.h"

using namespace testing;

namespace {

// Runs the input code without a real window: events are queued by hand and handled at once, and
// the tests read the results from the world, the viewport and the open windows. The map is flat
// and the view is centred on (8,8), so the tiles used near it are on the screen.
class Interaction : public display_test_t {
protected:
	Interaction()
	{
		// A copy, so the small map size does not leak into the default settings.
		settings_t sets = env_t::default_settings;
		sets.size_x = sets.size_y = 16;
		use_temperate_lowland(sets);
		world.init(&sets, flat_grid(sets).data());
		win_set_world(&world);
		viewport = world.get_viewport();
		viewport->change_world_position(koord3d(8, 8, 0));
		interaction = std::make_unique<interaction_t>();
		tool_t::init_menu();
		// The raise tool gets its key by hand, both in the tool and in the list that key presses
		// are looked up in, so the tests do not depend on a menu configuration. init_menu has to
		// create the tools first.
		tool_t::general_tool[2]->command_key = 'r';
		tool_t::char_to_tool.append(tool_t::general_tool[2]);
		// The query tool is the starting point, and the scrolling test relies on it.
		world.set_tool(tool_t::general_tool[0], world.get_active_player());
	}
	~Interaction() override
	{
		// Taken down in reverse: the input handler goes before the tools and the world pointer it
		// works with. The world itself is a member and outlives this body.
		interaction.reset();
		tool_t::exit_menu();
		win_set_world(nullptr);
	}

	// Without a click point the event counts as clicked where the mouse is; a drag passes the
	// point where it began. A negative click coordinate means "not given". The event is handled
	// before the call returns, so a test may check its effect on the next line.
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

	void key(uint64 code) { send(EVC_KEY, code, {5, 5}); }

	/// A point inside the drawn diamond of a tile.
	scr_coord on_tile(koord k) const
	{
		// With tiles 64 pixels wide this is 32 to the right and 48 down from the tile's screen
		// position; the corner below takes 32 and 32. Both use the current width and so follow the
		// zoom.
		const grund_t *gr = world.lookup_kartenboden(k);
		const scr_coord top = viewport->get_screen_coord(gr->get_pos());
		return scr_coord(top.x + tile_raster_width / 2, top.y + tile_raster_width * 3 / 4);
	}

	/// The screen point of a grid corner, the north-west corner of its tile.
	scr_coord on_corner(koord k) const
	{
		const grund_t *gr = world.lookup_kartenboden(k);
		const scr_coord top = viewport->get_screen_coord(gr->get_pos());
		return scr_coord(top.x + tile_raster_width / 2, top.y + tile_raster_width / 2);
	}

	tool_t *selected() const { return world.get_tool(world.get_active_player_nr()); }
	sint64 balance() const { return world.get_active_player()->get_finance()->get_account_balance(); }

	karte_t world;
	viewport_t *viewport = nullptr;
	std::unique_ptr<interaction_t> interaction;
};

TEST_F(Interaction, TheCursorFollowsTheGroundUnderTheMouse)
{
	for (const koord k : {koord(8, 8), koord(5, 9), koord(10, 6)}) {
		send(EVC_MOVE, 0, on_tile(k));
		EXPECT_EQ(world.get_zeiger()->get_pos(), world.lookup_kartenboden(k)->get_pos()) << k.x << "," << k.y;
	}
	// Off the map the cursor is hidden.
	send(EVC_MOVE, 0, {5, 60});
	EXPECT_EQ(world.get_zeiger()->get_pos(), koord3d::invalid);
}

TEST_F(Interaction, AKeySelectsItsToolAndAClickWorksItOnTheGround)
{
	key('r');
	ASSERT_EQ(selected(), tool_t::general_tool[2]);
	const sint8 h = world.get_grid_hgt(koord(8, 8));
	const sint64 money = balance();
	const scr_coord at = on_corner(koord(8, 8));
	send(EVC_MOVE, 0, at);
	ASSERT_EQ(world.get_zeiger()->get_pos().get_2d(), koord(8, 8)) << "a grid tool's cursor stands on the corner";
	// The press holds the left button and the release has none held. A rise of exactly one step
	// shows that the pair works the tool once and not twice.
	send(EVC_PRESS, BUTTON_LEFT, at, BUTTON_LEFT);
	send(EVC_RELEASE, BUTTON_LEFT, at);
	EXPECT_EQ(world.get_grid_hgt(koord(8, 8)), h + 1);
	// The cost is signed like a booking, so it equals the new balance minus the old one.
	EXPECT_EQ(balance() - money, world.get_settings().cost_alter_land);

	// The lowest 16 pixels of the screen never call a tool.
	send(EVC_RELEASE, BUTTON_LEFT, {at.x, sint16(display_get_height() - 8)});
	EXPECT_EQ(world.get_grid_hgt(koord(8, 8)), h + 1);
}

TEST_F(Interaction, ARefusalOpensAMessageAndASuccessDoesNot)
{
	world.set_tool(tool_t::general_tool[6], world.get_active_player());
	ASSERT_EQ(selected(), tool_t::general_tool[6]);
	const scr_coord at = on_tile(koord(7, 7));
	send(EVC_MOVE, 0, at);
	send(EVC_RELEASE, BUTTON_LEFT, at);
	const obj_t *label = world.lookup_kartenboden(koord(7, 7))->suche_obj(obj_t::label);
	EXPECT_NE(label, nullptr);
	// A marker placed by hand opens its window for the text; that is no refusal message.
	EXPECT_EQ(win_get_open_count(), 1);
	// The window is registered under the label's address, which serves as its key here.
	EXPECT_NE(dynamic_cast<label_info_t *>(win_get_magic(reinterpret_cast<ptrdiff_t>(label))), nullptr);
	// Closing everything puts the count back to zero, so the next count of 1 is the refusal
	// message alone.
	destroy_all_win(true);
	// A second label on the same tile is refused with the label tool's text.
	send(EVC_RELEASE, BUTTON_LEFT, at);
	EXPECT_EQ(win_get_open_count(), 1);
	destroy_all_win(true);
	// A silent refusal opens nothing: raising beyond the highest allowed height.
	world.set_tool(tool_t::general_tool[2], world.get_active_player());
	// With the limit lowered to the present height, one more step up is already too high.
	world.get_settings().world_maximum_height = world.get_grid_hgt(koord(7, 7));
	send(EVC_MOVE, 0, on_corner(koord(7, 7)));
	send(EVC_RELEASE, BUTTON_LEFT, on_corner(koord(7, 7)));
	EXPECT_EQ(win_get_open_count(), 0);
	EXPECT_EQ(world.get_grid_hgt(koord(7, 7)), world.get_settings().world_maximum_height);
}

TEST_F(Interaction, ADragWorksTheToolAlongTheWay)
{
	key('r');
	const sint8 h = world.get_grid_hgt(koord(6, 8));
	const scr_coord from = on_corner(koord(6, 8));
	send(EVC_MOVE, 0, from);
	send(EVC_PRESS, BUTTON_LEFT, from, BUTTON_LEFT);
	for (sint16 x = 6; x <= 9; x++) {
		// The click point stays at the start while the mouse moves on, as in a real drag.
		send(EVC_DRAG, BUTTON_LEFT, on_corner(koord(x, 8)), BUTTON_LEFT, from);
	}
	send(EVC_RELEASE, BUTTON_LEFT, on_corner(koord(9, 8)), 0, from);
	for (sint16 x = 7; x <= 9; x++) {
		// One step and no more: the release on corner 9, after a drag event at the same place,
		// must not raise it again.
		EXPECT_EQ(world.get_grid_hgt(koord(x, 8)), h + 1) << x;
	}
}

TEST_F(Interaction, TheViewScrollsByDragsAndKeys)
{
	const sint16 x_off = viewport->get_x_off();
	// A right drag moves the map with the mouse.
	send(EVC_PRESS, BUTTON_RIGHT, {300, 200}, BUTTON_RIGHT);
	send(EVC_DRAG, BUTTON_RIGHT, {305, 200}, BUTTON_RIGHT, {300, 200});
	send(EVC_RELEASE, BUTTON_RIGHT, {305, 200}, 0, {300, 200});
	// Five pixels to the right lower the offset by five times the scroll factor; the ten pixels to
	// the left further down raise it by ten times.
	EXPECT_EQ(viewport->get_x_off(), x_off - 5 * env_t::scroll_multi);
	const koord after_drag = viewport->get_world_position();
	// The steps add up, as each key starts from where the last one left the view. These five
	// cancel out, so the view ends where the drag left it.
	const struct {
		uint64 code;
		koord step;
	} keys[] = {{'2', {1, 1}}, {KEY_UP, {-1, -1}}, {'3', {1, 0}}, {KEY_LEFT, {-1, 1}}, {'9', {0, -1}}};
	koord expected = after_drag;
	for (const auto &[code, step] : keys) {
		key(code);
		expected += step;
		EXPECT_EQ(viewport->get_world_position(), expected) << code;
	}

	// With the query tool a left drag scrolls as well and its release queries nothing.
	const sint16 before = viewport->get_x_off();
	send(EVC_PRESS, BUTTON_LEFT, {300, 200}, BUTTON_LEFT);
	send(EVC_DRAG, BUTTON_LEFT, {290, 200}, BUTTON_LEFT, {300, 200});
	send(EVC_RELEASE, BUTTON_LEFT, {290, 200}, 0, {300, 200});
	EXPECT_EQ(viewport->get_x_off(), before + 10 * env_t::scroll_multi);
	// A query on release would have opened a window.
	EXPECT_EQ(win_get_open_count(), 0);
}

TEST_F(Interaction, TheWheelZoomsAroundTheCursor)
{
	const scr_coord at = on_tile(koord(8, 8));
	send(EVC_MOVE, 0, at);
	const koord3d pos = world.get_zeiger()->get_pos();
	const scr_coord before = viewport->get_screen_coord(pos);
	// Copied, because zooming changes the global width.
	const sint16 width = tile_raster_width;
	send(EVC_PRESS, WHEEL_DOWN, at, 0);
	EXPECT_LT(tile_raster_width, width);
	EXPECT_EQ(viewport->get_screen_coord(pos), before) << "the tile under the cursor stays where it was";
	// The tile has kept its screen position, so the same mouse point still lies on it, and one
	// step back restores the width exactly.
	send(EVC_PRESS, WHEEL_UP, at, 0);
	EXPECT_EQ(tile_raster_width, width);
}

} // namespace
