// Clip rectangles, dirty tiles, the flush, resizing, start-up and screenshots.
#include <filesystem>
#include <thread>

#include "dataobj/environment.h"
#include "support/display_fixture.h"
#include "velsys.h"

namespace {

using rects_t = std::vector<scr_rect>;

/// Three words of tiles per row, the last of them partly used; the last row of tiles is cut.
class screen_test : public display_test_t {
protected:
	// A tile is 16 pixels wide and a word holds 32 of them: 1120 / 16 = 70 = 32 + 32 + 6.
	screen_test() : display_test_t({1120, 200}) {}

	// Flushes one frame only, so its tiles come back in the next call; take_dirty_rects() leaves
	// nothing over for that.
	static rects_t flush()
	{
		rects_t rects;
		flush_dirty_tiles([&](int x, int y, int w, int h) { rects.emplace_back(x, y, w, h); });
		return rects;
	}

	static scr_rect clip_rect(sint8 clip_num = 0)
	{
		const clip_dimension clip = display_get_clip_wh(clip_num);
		EXPECT_EQ(clip.xx, clip.x + clip.w);
		EXPECT_EQ(clip.yy, clip.y + clip.h);
		return {clip.x, clip.y, clip.w, clip.h};
	}
};

TEST_F(screen_test, clip_is_cut_to_the_screen_or_to_the_current_clip)
{
	EXPECT_EQ(clip_rect(), scr_rect(0, 0, 1120, 200));
	EXPECT_EQ(clip_rect(3), scr_rect());
	// From -5 to 20 and from -7 to 20 the screen leaves 20 by 20; the next clip then keeps only
	// what both share, x 10 to 20 and y 15 to 20.
	display_set_clip_wh(-5, -7, 25, 27, 3);
	EXPECT_EQ(clip_rect(3), scr_rect(0, 0, 20, 20));
	display_set_clip_wh(10, 15, 100, 100, 3, true);
	EXPECT_EQ(clip_rect(3), scr_rect(10, 15, 10, 5));
	display_set_clip_wh(50, 15, 10, 5, 3, true);
	EXPECT_LE(clip_rect(3).w, 0);
	display_set_clip_wh(100, 100, scr_size::inf.w, scr_size::inf.h, 3);
	EXPECT_EQ(clip_rect(3), scr_rect(100, 100, 1020, 100));
	EXPECT_EQ(clip_rect(), scr_rect(0, 0, 1120, 200));
}

TEST_F(screen_test, one_clip_can_be_pushed_swapped_and_popped)
{
	const scr_rect outer(10, 10, 20, 20), pushed(0, 0, 100, 15);
	display_set_clip_wh(10, 10, 20, 20);
	display_swap_clip_wh();
	display_pop_clip_wh();
	EXPECT_EQ(clip_rect(), outer);

	display_push_clip_wh(0, -5, 100, 20);
	EXPECT_EQ(clip_rect(), pushed);
	// The death test runs in a child process, so the failed push leaves the clip of this one in
	// place for the swaps below.
	EXPECT_DEATH(display_push_clip_wh(0, 0, 1, 1), "!CR.swap_active");
	display_swap_clip_wh();
	EXPECT_EQ(clip_rect(), outer);
	display_swap_clip_wh();
	EXPECT_EQ(clip_rect(), pushed);
	display_pop_clip_wh();
	display_swap_clip_wh();
	EXPECT_EQ(clip_rect(), outer);
}

TEST_F(screen_test, marked_tiles_are_merged_into_rectangles)
{
	struct corners_t {
		int x1, y1, x2, y2;
	};
	// Corners are inclusive pixels, the results whole tiles: x 500 to 1030 covers tiles 31 to 64,
	// hence 496 and a width of 34 * 16 = 544. The two L cases show that a run in one row grows
	// down only while the row below has all of it marked.
	const struct {
		const char *name;
		std::vector<corners_t> marks;
		rects_t flushed;
	} cases[] = {
	    {"over the corner", {{-5, -5, 3, 3}}, {{0, 0, 16, 16}}},
	    {"outside", {{0, 0, -1, 10}, {1120, 0, 1200, 10}, {0, 200, 10, 300}, {0, -9, 10, -1}}, {}},
	    {"no spare bit", {{1110, 195, 5000, 5000}}, {{1104, 192, 16, 16}}},
	    {"block", {{15, 15, 16, 16}}, {{0, 0, 32, 32}}},
	    {"L", {{0, 0, 0, 31}, {0, 16, 31, 31}}, {{0, 0, 16, 32}, {16, 16, 16, 16}}},
	    {"upturned L", {{0, 0, 31, 0}, {0, 16, 0, 16}}, {{0, 0, 32, 16}, {0, 16, 16, 16}}},
	    {"ends with a word", {{500, 0, 511, 0}}, {{496, 0, 16, 16}}},
	    {"across three words", {{500, 20, 1030, 40}}, {{496, 16, 544, 32}}},
	    {"columns first", {{40, 0, 40, 0}, {0, 40, 0, 40}}, {{0, 32, 16, 16}, {32, 0, 16, 16}}},
	};
	for (const auto &test : cases) {
		for (const corners_t &mark : test.marks) {
			mark_rect_dirty_wc(mark.x1, mark.y1, mark.x2, mark.y2);
		}
		EXPECT_EQ(take_dirty_rects(), test.flushed) << test.name;
	}

	display_set_clip_wh(16, 32, 32, 16, 1);
	mark_rect_dirty_clip(0, 0, 500, 500, 1);
	EXPECT_EQ(take_dirty_rects(), rects_t({{16, 32, 32, 16}}));
	// An empty clip at 20 ends at pixel 19, and both lie in tile 1, so emptiness must be noticed
	// before pixels are divided into tiles.
	display_set_clip_wh(20, 20, 0, 5, 1);
	mark_rect_dirty_clip(0, 0, 500, 500, 1);
	EXPECT_EQ(take_dirty_rects(), rects_t());
}

TEST_F(screen_test, a_tile_is_flushed_in_its_frame_and_the_next)
{
	mark_rect_dirty_wc(0, 0, 0, 0);
	EXPECT_EQ(flush(), rects_t({{0, 0, 16, 16}}));
	mark_rect_dirty_wc(16, 0, 16, 0);
	EXPECT_EQ(flush(), rects_t({{0, 0, 32, 16}}));
	EXPECT_EQ(flush(), rects_t({{16, 0, 16, 16}}));
	EXPECT_EQ(flush(), rects_t());

	// Whole words are marked here, spare bits included: 3 * 32 * 16 = 1536 wide and 13 * 16 = 208
	// high.
	mark_screen_dirty();
	EXPECT_EQ(take_dirty_rects(), rects_t({{0, 0, 1536, 208}}));
	EXPECT_EQ(flush(), rects_t());
}

TEST_F(screen_test, threads_that_share_a_word_lose_no_marks)
{
	velgraph_resize(64, 4096);
	// Resizing marks the whole screen, which would hide a lost mark in the first round.
	take_dirty_rects();
	for (int round = 0; round < 50; round++) {
		std::atomic<int> waiting = 4;
		std::vector<std::thread> threads;
		for (int x = 0; x < 64; x += 16) {
			threads.emplace_back([&, x] {
				// Each thread counts itself in and spins until all four are there, so that their
				// marks on the word they share in a row overlap in time.
				for (waiting--; waiting > 0;) {
					std::this_thread::yield();
				}
				mark_rect_dirty_wc(x, 0, x, 4095);
			});
		}
		for (std::thread &thread : threads) {
			thread.join();
		}
		ASSERT_EQ(take_dirty_rects(), rects_t({{0, 0, 64, 4096}}));
	}
}

TEST_F(screen_test, resizing_redraws_everything_and_leaves_no_clip_outside)
{
	velgraph_resize(1120, 200);
	EXPECT_EQ(take_dirty_rects(), rects_t());

	display_set_clip_wh(0, 0, 1120, 200, 1);
	display_push_clip_wh(8, 8, 1000, 100, 1);
	velgraph_resize(3, 0);
	EXPECT_EQ(scr_size(display_get_width(), display_get_height()), scr_size(16, 64));
	EXPECT_EQ(take_dirty_rects(), rects_t({{0, 0, 512, 64}}));
	// The active clip is cut to 16 - 8 = 8 and 64 - 8 = 56; the one saved by the push must be cut
	// as well, as the pop shows.
	EXPECT_EQ(clip_rect(1), scr_rect(8, 8, 8, 56));
	display_pop_clip_wh(1);
	EXPECT_EQ(clip_rect(1), scr_rect(0, 0, 16, 64));

	velgraph_resize(320, 240);
	EXPECT_EQ(clip_rect(), scr_rect(0, 0, 320, 240));
}

TEST_F(screen_test, screenshots_never_take_the_number_of_another_file)
{
	namespace fs = std::filesystem;
	const scoped_chdir_t here(folder.path());
	folder.write("screenshot/velscr00.bmp", "old");
	fs::permissions("screenshot/velscr00.bmp", fs::perms::owner_read);
	folder.write("screenshot/velscr01.png", "old");
	// The link's target does not exist, so a check that follows links would take number 03 for
	// free and write through it.
	fs::create_symlink("../elsewhere", "screenshot/velscr03.bmp");

	EXPECT_TRUE(display_snapshot(0, 0, 1120, 200));
	EXPECT_TRUE(fs::remove("screenshot/velscr02.bmp"));
	// Number 02 is free again but is not reused, and 03 is the link, so this picture becomes 04.
	EXPECT_TRUE(display_snapshot(0, 0, 1120, 200));
	EXPECT_TRUE(read_file("screenshot/velscr04.bmp").starts_with("BM"));
	EXPECT_EQ(read_file("screenshot/velscr00.bmp"), "old");
	EXPECT_FALSE(fs::exists("elsewhere"));

	fs::remove_all("screenshot");
	const log_capture_t log;
	EXPECT_FALSE(display_snapshot(0, 0, 1120, 200));
	EXPECT_NE(log.text().find("velscr05.bmp"), std::string::npos);
}

TEST_F(screen_test, start_needs_a_font_and_flushes_the_whole_screen)
{
	velgraph_exit();
	EXPECT_FALSE(is_display_init());
	display_set_clip_wh(0, 0, 100, 100);
	display_img_aux(add_image({{1}}), 0, 0, 0, true, true, 0);
	mark_rect_dirty_wc(0, 0, 10, 10);

	// EXPECT_EXIT runs this in a child process, so the changed font name does not reach the start
	// below.
	const auto start_without_font = [&] {
		const scoped_chdir_t here(folder.path());
		env_t::fontname = "missing.bdf";
		velgraph_init(64, 64, false);
	};
	EXPECT_EXIT(start_without_font(), testing::ExitedWithCode(255), "Error: No fonts found!");

	// The width is rounded up to a multiple of 16, from 100 to 112, while the height stays 40.
	velgraph_init(100, 40, false);
	EXPECT_TRUE(is_display_init());
	EXPECT_EQ(clip_rect(), scr_rect(0, 0, 112, 40));
	EXPECT_EQ(flush(), rects_t({{0, 0, 512, 48}}));
}

} // namespace
