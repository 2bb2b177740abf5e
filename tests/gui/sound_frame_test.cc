// The sound settings window driven as a player does, checked against the sound layer's own state.
#include <gtest/gtest.h>

#include "gui/settings_windows_fixture.h"
#include "gui/sound_frame.h"
#include "support/pak_support.h"
#include "velsound.h"
#include "veltool.h"

namespace {

// Opens the sound window the way the game does, through its dialogue tool, and finds it again by
// its magic number.
class sound_window : public settings_windows_test_t {
protected:
	sound_frame_t *open_window()
	{
		// The tool is freed when this function returns, while the window stays open for the test.
		const std::unique_ptr<tool_t> tool(create_tool(tool_t::DIALOGE_TOOL | 8));
		world->set_tool(tool.get(), world->get_active_player());
		auto *frame = dynamic_cast<sound_frame_t *>(win_get_magic(magic_sound_kontroll_t));
		// This check does not stop the test, so the function can return null and its callers have
		// to assert the result.
		EXPECT_NE(frame, nullptr) << "the sound tool opens the window";
		display_all_win();
		return frame;
	}
};

} // namespace

TEST_F(sound_window, volume_bars_run_from_0_to_255_and_set_the_sound_layer)
{
	run_isolated([this] {
		set_up();
		// The volumes are set before the window opens, because its bars take their starting
		// position from the sound layer.
		sound_set_global_volume(100);
		sound_set_midi_volume(100);
		for (int kind = 0; kind < MAX_SOUND_TYPES; kind++) {
			sound_set_specific_volume(100, sound_type_t(kind));
		}
		sound_frame_t *frame = open_window();
		ASSERT_NE(frame, nullptr);
		EXPECT_EQ(frame->get_sound_volume().get_knob_offset(), 100) << "starts at the current volume";
		// Pairs each bar with the function that reads its volume back. The lambda captures
		// nothing, so it can stand in as a plain function pointer.
		struct {
			scrollbar_t &bar;
			int (*volume)();
		} const bars[] = {{frame->get_sound_volume(), sound_get_global_volume},
		    {frame->get_music_volume(), sound_get_midi_volume},
		    {frame->get_kind_volume(CASH_SOUND), [] { return sound_get_specific_volume(CASH_SOUND); }}};
		// The entry is copied, but its member bar is a reference, so the scrolling still moves the
		// window's own bar.
		for (auto [bar, volume] : bars) {
			// Steps far beyond the range stop at its ends: 0, then 255, and from there 55 back
			// gives 200.
			bar.scroll(-1000);
			EXPECT_EQ(volume(), 0);
			bar.scroll(1000);
			EXPECT_EQ(volume(), 255);
			bar.scroll(-55);
			EXPECT_EQ(volume(), 200);
		}
		EXPECT_EQ(sound_get_specific_volume(TOOL_SOUND), 100) << "only its own kind";
	});
}

TEST_F(sound_window, mute_and_range_follow_clicks_and_without_music_the_music_stays_off)
{
	run_isolated([this] {
		set_up();
		sound_set_mute(false);
		// 32 is the upper limit of the input, so a single step up from here has to wrap.
		env_t::sound_distance_scaling = 32;
		sound_frame_t *frame = open_window();
		ASSERT_NE(frame, nullptr);
		const scr_coord at = win_get_pos(frame);
		const scr_size size = frame->get_windowsize();
		// Draws a frame and copies the pixels of the window's rectangle. Position and size are
		// read once above, so two pictures match only if the window stays where it is.
		const auto picture = [&] {
			display_all_win();
			std::vector<PIXVAL> pixels;
			for (scr_coord_val y = at.y; y < at.y + size.h; y++) {
				for (scr_coord_val x = at.x; x < at.x + size.w; x++) {
					pixels.push_back(*pixel_address(x, y));
				}
			}
			return pixels;
		};
		const std::vector<PIXVAL> before = picture();
		click(frame, &frame->get_sound_mute());
		EXPECT_TRUE(sound_get_mute());
		EXPECT_TRUE(frame->get_sound_mute().pressed);
		EXPECT_NE(picture(), before) << "the check box shows the change";
		click(frame, &frame->get_sound_mute());
		EXPECT_FALSE(sound_get_mute());

		// Stepping past the upper limit continues at the lower one.
		gui_numberinput_t &range = frame->get_sound_range();
		const scr_coord p = screen_pos(frame, &range);
		// Aims 3 pixels inside the right edge at half height, where the input's step-up arrow
		// lies.
		click_at(p + scr_coord(range.get_size().w - 3, range.get_size().h / 2));
		EXPECT_EQ(env_t::sound_distance_scaling, 1u);

		// A negative number means no track. The checks that follow depend on this.
		ASSERT_LT(get_current_midi(), 0) << "no music was loaded";
		EXPECT_TRUE(frame->get_music_mute().pressed);
		click(frame, &frame->get_music_mute());
		EXPECT_TRUE(midi_get_mute()) << "unmuting without music changes nothing";
		EXPECT_TRUE(frame->get_music_mute().pressed);
		EXPECT_FALSE(frame->get_previous_track().is_enabled());
		EXPECT_TRUE(frame->get_next_track().is_enabled());
		display_all_win();
		EXPECT_STREQ(frame->get_song_name().get_text_pointer(), "Music playing disabled/not available");
		screenshot("sound");
	});
}
