// The goods list opened by its dialog tool: revenues at a chosen speed, the bonus text, line types, order and filter.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "bauer/goods_manager.h"
#include "gui/goods_frame_t.h"
#include "gui/station_window_fixture.h"
#include "veltool.h"
#include "velworld.h"

namespace {

class GoodsList : public station_window_test_t {
protected:
	GoodsList()
	{
		goods_frame_t::selected_speed = 1;
		goods_frame_t::average_selection = true;
		goods_frame_t::last_scheduletype = 2;
		goods_frame_t::sortby = 0;
		goods_frame_t::sortreverse = false;
		goods_frame_t::filter_goods = false;
		none->scaled_value = 0;
		coal->speed_bonus = 10;
		wood->speed_bonus = 30;
		beer->speed_bonus = 20;
		gold->speed_bonus = 0;
	}

	goods_frame_t *open_list()
	{
		tool_t *tool = create_tool(tool_t::DIALOGE_TOOL | 17);
		world->set_tool(tool, owner);
		delete tool;
		return dynamic_cast<goods_frame_t *>(win_get_magic(192));
	}

	/// The registry's kinds but None, in the registry's order.
	static std::vector<std::string> registry_order()
	{
		std::vector<std::string> out;
		for (const goods_desc_t *g : goods_manager_t::goods) {
			if (g != goods_manager_t::none) {
				out.push_back(g->get_name());
			}
		}
		return out;
	}

	static std::vector<std::string> names(const goods_frame_t *frame)
	{
		std::vector<std::string> out;
		for (const goods_desc_t *g : frame->get_sorted()) {
			out.push_back(g->get_name());
		}
		return out;
	}
};

TEST_F(GoodsList, RevenueIsTheLargerOfTheBaseAndTheSpeedBonus)
{
	// 100 a unit, the base factor 125: at p % above the average the bonus earns 100 x (bonus x p + 1000).
	const struct {
		const goods_desc_t *goods;
		int p;
		sint32 revenue;
	} cases[] = {
	    {coal, 0, 100 * 1000},
	    {coal, 50, 100 * (10 * 50 + 1000)},
	    {wood, 10, 100 * (30 * 10 + 1000)},
	    {wood, -20, 100 * (30 * -20 + 1000)},
	    {coal, -95, 125 * 100},
	    {gold, 90, 100 * 1000},
	};
	for (const auto &[goods, p, revenue] : cases) {
		EXPECT_EQ(goods_frame_t::revenue(goods, p), revenue) << goods->get_name() << " " << p;
	}
	// A pak set's largest value and bonus at a high speed leave 32 bits: the largest revenue, not a wrapped one.
	gold->scaled_value = 65535;
	gold->speed_bonus = 65535;
	EXPECT_EQ(goods_frame_t::revenue(gold, 1000), INT32_MAX);
	EXPECT_EQ(goods_frame_t::revenue(gold, -1000), 125 * 65535);
}

TEST_F(GoodsList, OpensFromItsDialogToolAndShowsTheBonusOfTheChosenSpeed)
{
	goods_frame_t *frame = open_list();
	ASSERT_NE(frame, nullptr);
	display_all_win();
	// The average of trains is 80 km/h; no vehicle is for sale, so the speed stays where it is.
	EXPECT_EQ(goods_frame_t::selected_speed, 80);
	EXPECT_EQ(std::string(frame->get_info_text()),
	    "Average Speed: 80 km/h\nBonus Multiplier: 0%\nNo vehicles are available for purchase.");
	EXPECT_EQ(names(frame), registry_order()) << "goods of value 0 never appear";
	EXPECT_EQ(frame->get_rows().get_component_count(), 6u * 6u);

	frame->set_linetype(2, 88);
	frame->sort_list();
	EXPECT_EQ(std::string(frame->get_info_text()).substr(0, 49), "Average Speed: 80 km/h\nBonus Multiplier: 100%\nNo ");
	EXPECT_FALSE(goods_frame_t::average_selection);

	// A train at 120 km/h, 1.5 times its average, becomes a truck at 1.5 times 60 km/h.
	frame->set_linetype(2, 120);
	frame->get_linetype_chooser().set_selection(0);
	frame->action_triggered(&frame->get_linetype_chooser(), value_t());
	EXPECT_EQ(goods_frame_t::last_scheduletype, 1);
	EXPECT_EQ(goods_frame_t::selected_speed, 90);
	EXPECT_EQ(frame->get_speed_input().get_value(), 90);
	destroy_win(frame);
}

TEST_F(GoodsList, SortsByEachCriterionAndReversesBothKeys)
{
	goods_frame_t *frame = open_list();
	ASSERT_NE(frame, nullptr);
	display_all_win();
	unfocus(frame, &frame->get_rows());
	const struct {
		button_t &(goods_frame_t::*button)();
		std::vector<std::string> order;
		const char *text;
	} steps[] = {
	    {&goods_frame_t::get_sort_button, {"Beer", "Coal", "Gold", "Passagiere", "Post", "Wood"}, "gl_btn_sort_name"},
	    // At the average speed every kind earns the same: the names decide.
	    {&goods_frame_t::get_sort_button, {"Beer", "Coal", "Gold", "Passagiere", "Post", "Wood"},
	        "gl_btn_sort_revenue"},
	    {&goods_frame_t::get_sort_button, {"Gold", "Passagiere", "Post", "Coal", "Beer", "Wood"}, "gl_btn_sort_bonus"},
	    {&goods_frame_t::get_sort_button, {"Gold", "Passagiere", "Post", "Coal", "Wood", "Beer"}, "gl_btn_sort_catg"},
	    {&goods_frame_t::get_order_button, {"Beer", "Wood", "Coal", "Post", "Passagiere", "Gold"}, "gl_btn_sort_catg"},
	    {&goods_frame_t::get_sort_button, {}, "gl_btn_unsort"},
	};
	std::vector<std::string> backwards = registry_order();
	std::reverse(backwards.begin(), backwards.end());
	for (const auto &[button, order, text] : steps) {
		click(centre_of(frame, &(frame->*button)()));
		EXPECT_EQ(names(frame), order.empty() ? backwards : order) << text;
		EXPECT_STREQ(frame->get_sort_button().get_text(), text);
		display_all_win();
	}
}

TEST_F(GoodsList, ShowOnlyUsedKeepsTheGoodsThatTheWorldHandles)
{
	goods_frame_t *frame = open_list();
	ASSERT_NE(frame, nullptr);
	display_all_win();
	unfocus(frame, &frame->get_rows());
	click(centre_of(frame, &frame->get_filter_button()));
	EXPECT_TRUE(goods_frame_t::filter_goods);
	EXPECT_TRUE(frame->get_filter_button().pressed);
	// No factory here: only passengers and mail are handled.
	EXPECT_EQ(names(frame), (std::vector<std::string>{"Passagiere", "Post"}));
	// No vehicle for any line type: all eight stay in the chooser.
	EXPECT_EQ(frame->get_linetype_chooser().count_elements(), 8);
	click(centre_of(frame, &frame->get_filter_button()));
	EXPECT_EQ(names(frame).size(), 6u);
}

} // namespace
