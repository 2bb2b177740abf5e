/*
 * Checks the toolbar window: which tools it takes, how it lays them out, pages, draws and answers
 * clicks, and separately which position buttons move the map view. The fixture sets up a flat
 * world and owns the tools it hands out. A bar test builds a bar, fills it, mostly sends events
 * straight to infowin_event, and then reads the outcome from the bar, the world's current tool or
 * screen pixels. Layout limits, icon size and the list of general tools are static, so the fixture
 * sets them anew for each test.
 */
#include <gtest/gtest.h>

#include <memory>

#include "control_fixture.h"
#include "dataobj/environment.h"
#include "display/viewport.h"
#include "gui/components/gui_button.h"
#include "gui/gui_theme.h"
#include "gui/tool_selector.h"
#include "support/flat_world.h"
#include "veltool.h"
#include "velworld.h"

namespace {

/// A tool with an icon that may be selected.
class icon_tool_t : public tool_t {
public:
	icon_tool_t(uint16 id, image_id icon_id) : tool_t(id) { icon = icon_id; }
	bool is_selected() const override { return selected; }
	const char *get_tooltip(const player_t *) const override { return "tip"; }
	// Set by hand in the tests. Making the tool current with world.set_tool leaves it unchanged,
	// so a test that needs a tool both current and selected does both.
	bool selected = false;
};

/// A small flat world on a 1024 x 768 screen with 32-pixel icons.
class Toolbar : public control_test_t {
protected:
	Toolbar() : control_test_t({1024, 768})
	{
		settings_t settings;
		settings.size_x = settings.size_y = 8;
		world.init(&settings, flat_grid(settings).data());
		env_t::iconsize = scr_size(32, 32);
		// Zero sets no limit: ten tools then get ten columns in one row.
		env_t::toolbar_max_width = 0;
		env_t::toolbar_max_height = 0;
		icon = solid_image({32, 32}, BUTTON[0]);
		tool_t::general_tool.clear();
		// As the sole entry, this is the tool that a bar falls back to on a right click or on
		// closing.
		tool_t::general_tool.append(&default_tool);
	}
	// The static list would otherwise keep a pointer to default_tool after the fixture is gone.
	~Toolbar() override { tool_t::general_tool.clear(); }

	// The fixture keeps ownership. The vector holds pointers, so its growth does not move the
	// tools and the result stays valid until the test ends.
	icon_tool_t *make_tool(uint16 id, bool with_icon = true)
	{
		return tools.emplace_back(std::make_unique<icon_tool_t>(id, with_icon ? icon : IMG_EMPTY)).get();
	}

	// The position counts from the window's top left corner, title bar included, so the first icon
	// row starts at y = title.
	void release(tool_selector_t &bar, scr_coord at, uint64 button = BUTTON_LEFT)
	{
		event_t ev = make_event(EVC_RELEASE, button, at, at);
		bar.infowin_event(&ev);
	}

	karte_t world;
	image_id icon = IMG_EMPTY;
	icon_tool_t default_tool{tool_t::GENERAL_TOOL, IMG_EMPTY};
	std::vector<std::unique_ptr<icon_tool_t>> tools;
	const scr_coord_val title = gui_theme_t::gui_titlebar_height;
};

TEST_F(Toolbar, ToolsWithoutIconsLeaveItEmpty)
{
	tool_selector_t bar("Tools", "tools.txt", 1, true);
	bar.add_tool_selector(make_tool(1, false));
	bar.add_tool_selector(make_tool(2, false));
	EXPECT_EQ(bar.get_tool_count(), 0u);
	EXPECT_TRUE(bar.empty(world.get_active_player()));
	EXPECT_EQ(bar.get_windowsize(), scr_size(80, title));
	EXPECT_EQ(bar.get_rdwr_id(), 262356u);
}

TEST_F(Toolbar, WrapsIntoColumns)
{
	struct {
		int tools;
		bool wrap;
		// Limit in icons, not taken literally when small: 2 still gives 3 columns, while 4 gives
		// 4.
		sint8 max_width;
		uint16 columns;
	} const cases[] = {
	    {45, true, 0, 23},
	    {45, false, 0, 45},
	    {10, true, 0, 10},
	    {10, true, 2, 3},
	    {10, true, 4, 4},
	};
	for (const auto &[count, wrap, max_width, columns] : cases) {
		SCOPED_TRACE(testing::Message() << count << " tools, limit " << int(max_width));
		env_t::toolbar_max_width = max_width;
		tool_selector_t bar("Tools", nullptr, 1, wrap);
		for (int i = 0; i < count; i++) {
			bar.add_tool_selector(make_tool(uint16(i)));
		}
		EXPECT_EQ(bar.get_icon_columns(), columns);
		// Division rounded up: 45 tools in 23 columns need 44 / 23 + 1 = 2 rows, 10 tools in 3
		// columns need 9 / 3 + 1 = 4.
		const int rows = (count - 1) / columns + 1;
		EXPECT_EQ(bar.get_windowsize(), scr_size(32 * columns, title + 32 * std::min<int>(rows, bar.get_icon_rows())));
	}
}

TEST_F(Toolbar, PagesThroughTheGadgets)
{
	env_t::toolbar_max_height = 1;
	env_t::toolbar_max_width = 3;
	tool_selector_t bar("Tools", nullptr, 1, true);
	for (int i = 0; i < 7; i++) {
		bar.add_tool_selector(make_tool(uint16(i)));
	}
	ASSERT_EQ(bar.get_icon_columns(), 3);
	EXPECT_TRUE(bar.has_next());
	// Expected before any paging, so a true result does not mean that an earlier page exists.
	EXPECT_TRUE(bar.has_prev());
	struct {
		uint64 code;
		uint16 first;
		// One past the last shown tool: 6 to 7 is the seventh tool alone.
		uint16 end;
	} const steps[] = {
	    {CHOOSE_PREVIOUS, 0, 3},
	    {CHOOSE_NEXT, 3, 6},
	    {CHOOSE_NEXT, 6, 7},
	    {CHOOSE_NEXT, 6, 7},
	    {CHOOSE_PREVIOUS, 3, 6},
	};
	// The steps build on each other, as the bar keeps its page between events. Going back from the
	// first page stays at 0 and going on from the last stays at 6; paging does not wrap round.
	for (const auto &[code, first, end] : steps) {
		event_t ev = make_event(EVC_WINDOW_CHOOSE, code);
		EXPECT_FALSE(bar.infowin_event(&ev));
		EXPECT_EQ(bar.get_first_shown(), first);
		EXPECT_EQ(bar.get_end_shown(), end);
	}
}

TEST_F(Toolbar, ClicksChooseTools)
{
	env_t::toolbar_max_width = 3;
	tool_selector_t bar("Tools", nullptr, 1, true);
	icon_tool_t *first = make_tool(tool_t::GENERAL_TOOL | 1);
	icon_tool_t *second = make_tool(2);
	icon_tool_t *third = make_tool(3);
	icon_tool_t *fourth = make_tool(4);
	for (tool_t *t : {static_cast<tool_t *>(first), static_cast<tool_t *>(second), static_cast<tool_t *>(third),
	         static_cast<tool_t *>(fourth)}) {
		bar.add_tool_selector(t);
	}
	release(bar, {32 + 5, title + 5});
	EXPECT_EQ(world.get_tool(0), second);
	// Row 1, column 2 is index 1 * 3 + 2 = 5, beyond the four tools.
	release(bar, {64 + 5, title + 32 + 5});
	EXPECT_EQ(world.get_tool(0), second) << "an empty cell of the last row does nothing";
	EXPECT_TRUE(bar.is_hit(5, title + 32 + 5));
	EXPECT_FALSE(bar.is_hit(64 + 5, title + 32 + 5));

	release(bar, {5, title + 32 + 5}, BUTTON_RIGHT);
	EXPECT_EQ(world.get_tool(0), second) << "right-clicking an unselected tool does nothing";
	fourth->selected = true;
	release(bar, {5, title + 32 + 5}, BUTTON_RIGHT);
	EXPECT_EQ(world.get_tool(0), &default_tool);

	// The id of this tool includes GENERAL_TOOL, which together with the selection makes closing
	// fall back to the default tool.
	world.set_tool(first, world.get_active_player());
	first->selected = true;
	event_t close = make_event(EVC_WINDOW, WIN_CLOSE);
	EXPECT_FALSE(bar.infowin_event(&close));
	EXPECT_EQ(world.get_tool(0), &default_tool) << "closing returns from a selected map tool";
}

TEST_F(Toolbar, ClosingWithoutSelectedMapToolKeepsTheTool)
{
	tool_selector_t bar("Tools", nullptr, 1, true);
	icon_tool_t *tool = make_tool(5);
	// The plain id 5 comes without GENERAL_TOOL, so being selected is not enough for closing to
	// change the tool.
	tool->selected = true;
	bar.add_tool_selector(tool);
	world.set_tool(tool, world.get_active_player());
	event_t close = make_event(EVC_WINDOW, WIN_CLOSE);
	bar.infowin_event(&close);
	EXPECT_EQ(world.get_tool(0), tool);
}

TEST_F(Toolbar, DrawsIconsAndBackgrounds)
{
	tool_selector_t bar("Tools", nullptr, 1, true);
	bar.add_tool_selector(make_tool(1));
	icon_tool_t *placeholder = make_tool(2, false);
	// A tool without an icon is normally dropped; as the dummy it takes up a cell. The static
	// pointer is needed just while adding.
	tool_t::dummy = placeholder;
	bar.add_tool_selector(placeholder);
	tool_t::dummy = nullptr;
	bar.draw(scr_coord(100, 100), bar.get_windowsize());
	EXPECT_EQ(pixel(110, 100 + title + 10), BUTTON[0]);
	EXPECT_EQ(pixel(100 + 32 + 10, 100 + title + 10), color_idx_to_rgb(231)) << "the placeholder shows the background";

	fill_screen(0);
	tool_selector_t menu("Menu", nullptr, 0, true);
	menu.add_tool_selector(placeholder);
	menu.draw(scr_coord(100, 100), menu.get_windowsize());
	EXPECT_EQ(pixel(110, 100 + title + 10), 0) << "the main menu draws no background";
}

TEST_F(Toolbar, IconsOfNoSize)
{
	env_t::iconsize = scr_size(0, 0);
	tool_selector_t bar("Tools", nullptr, 1, true);
	bar.add_tool_selector(make_tool(1));
	bar.add_tool_selector(make_tool(2));
	bar.draw(scr_coord(0, 0), bar.get_windowsize());
	// Any division by the icon size would fail here, so returning from the drawing and the click
	// is already part of the check.
	release(bar, {5, title + 5});
	EXPECT_FALSE(bar.is_hit(5, title + 5));
	EXPECT_GE(bar.get_icon_rows(), 1);
}

TEST_F(Toolbar, PositionButtonMovesTheView)
{
	struct {
		int type;
		bool moves;
	} const cases[] = {{button_t::posbutton_automatic, true}, {button_t::pos_button, false}};
	for (const auto &[type, moves] : cases) {
		SCOPED_TRACE(type);
		// Both cases start from the same view; otherwise the move of the first would carry over
		// into the second.
		world.get_viewport()->change_world_position(koord3d(koord(1, 1), 0));
		const koord before = world.get_viewport()->get_world_position();
		button_t b;
		b.init(type, nullptr);
		b.set_targetpos(koord(6, 5));
		click(b, {2, 2});
		const koord after = world.get_viewport()->get_world_position();
		EXPECT_EQ(after != before, moves);
	}
}

} // namespace
