// The station window and the goods list are kept with the windows of a saved game and come back from it.
#include <gtest/gtest.h>

#include <string>

#include "dataobj/environment.h"
#include "dataobj/loadsave.h"
#include "gui/goods_frame_t.h"
#include "gui/halt_info.h"
#include "gui/station_window_fixture.h"
#include "support/test_support.h"
#include "velversion.h"

namespace {

// A record test saves, closes the windows, overwrites the settings in memory and loads, so what it
// then finds can only come from the file.
class StationWindowRecord : public station_window_test_t {
protected:
	// A failed ASSERT leaves just this helper, and the test body runs on after it.
	void save()
	{
		loadsave_t file;
		ASSERT_TRUE(file.wr_open(path.c_str(), loadsave_t::xml, 0, "test/", SAVEGAME_VERSION));
		rdwr_all_win(&file);
		ASSERT_EQ(file.close(), nullptr);
	}
	void load()
	{
		loadsave_t file;
		ASSERT_TRUE(file.rd_open(path.c_str()));
		rdwr_all_win(&file);
		file.close();
	}

	temp_dir_t folder;
	// Initialised from folder, so it has to be declared after it.
	const std::string path = folder.path("windows.sve");
};

TEST_F(StationWindowRecord, AStationWindowFindsItsStationAgainOrCloses)
{
	const halthandle_t kept = stop({koord(3, 3)});
	const halthandle_t gone = stop({koord(8, 8)});
	kept->open_info_window();
	gone->open_info_window();
	// A station's window is registered under 131283 plus the station's id, so the same sum finds
	// it before saving and after loading.
	auto *window = dynamic_cast<halt_info_t *>(win_get_magic(ptrdiff_t(131283 + kept.get_id())));
	ASSERT_NE(window, nullptr);
	window->get_tabs().set_active_tab_index(3);
	window->get_chart_button(2)->pressed = true;
	window->get_chart().show_curve(2);
	env_t::default_sortmode = 2;
	save();
	// The windows close before the station is destroyed. Two windows are therefore in the file,
	// and it is the load that has to cope with the missing station.
	destroy_all_win(true);
	haltestelle_t::destroy(gone);
	env_t::default_sortmode = 0;

	load();
	EXPECT_EQ(win_get_open_count(), 1) << "the window of the removed station closed at once";
	window = dynamic_cast<halt_info_t *>(win_get_magic(ptrdiff_t(131283 + kept.get_id())));
	ASSERT_NE(window, nullptr);
	EXPECT_EQ(window->get_halt(), kept);
	EXPECT_EQ(env_t::default_sortmode, 2);
	EXPECT_EQ(kept->get_sortby(), 2);
	EXPECT_EQ(window->get_tabs().get_active_tab_index(), 3);
	EXPECT_TRUE(window->get_chart().is_curve_shown(2));
	// Curve 0 was never switched on, so this rules out a load that simply shows all curves.
	EXPECT_FALSE(window->get_chart().is_curve_shown(0));
	display_all_win();
	env_t::default_sortmode = 0;
}

// The settings are static members that outlive the window. They are changed after closing it,
// since otherwise the old values would still be there and the load would prove nothing.
TEST_F(StationWindowRecord, TheGoodsListKeepsItsSettings)
{
	goods_frame_t::sortby = 3;
	goods_frame_t::sortreverse = true;
	goods_frame_t::filter_goods = false;
	goods_frame_t::last_scheduletype = 1;
	goods_frame_t::average_selection = false;
	goods_frame_t::selected_speed = 70;
	create_win(new goods_frame_t(), w_info, 192);
	save();
	destroy_all_win(true);
	goods_frame_t::sortby = 0;
	goods_frame_t::sortreverse = false;
	goods_frame_t::last_scheduletype = 2;
	goods_frame_t::selected_speed = 1;

	load();
	auto *frame = dynamic_cast<goods_frame_t *>(win_get_magic(192));
	ASSERT_NE(frame, nullptr);
	EXPECT_EQ(goods_frame_t::sortby, 3);
	EXPECT_TRUE(goods_frame_t::sortreverse);
	EXPECT_EQ(goods_frame_t::last_scheduletype, 1);
	EXPECT_EQ(goods_frame_t::selected_speed, 70);
	// The new window's button has to show the text for the restored sort mode 3, not the one for
	// the 0 set before loading.
	EXPECT_STREQ(frame->get_sort_button().get_text(), "gl_btn_sort_bonus");
	goods_frame_t::sortby = 0;
	goods_frame_t::sortreverse = false;
	goods_frame_t::last_scheduletype = 2;
	goods_frame_t::average_selection = true;
}

} // namespace
