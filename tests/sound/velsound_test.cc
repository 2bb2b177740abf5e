#include <SDL_mixer.h>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <utility>

#include "dataobj/environment.h"
#include "music/music.h"
#include "sound/sound.h"
#include "support/test_support.h"
#include "velsound.h"

namespace {

void put16(std::string &out, unsigned value)
{
	out += char(value & 0xFF);
	out += char(value >> 8);
}

void put32(std::string &out, unsigned value)
{
	put16(out, value & 0xFFFF);
	put16(out, value >> 16);
}

/// Mono 16-bit PCM, long enough to be still playing when the test looks.
std::string make_wav(unsigned samples)
{
	std::string data;
	for (unsigned i = 0; i < samples; i++) {
		put16(data, (i / 20) % 2 ? 0x2000 : 0xE000);
	}
	std::string wav = "RIFF";
	put32(wav, 36 + unsigned(data.size()));
	wav += "WAVEfmt ";
	put32(wav, 16);
	put16(wav, 1);
	put16(wav, 1);
	put32(wav, 22050);
	put32(wav, 44100);
	put16(wav, 2);
	put16(wav, 16);
	wav += "data";
	put32(wav, unsigned(data.size()));
	return wav + data;
}

/// One track with one note.
std::string make_midi(unsigned char note)
{
	std::string track = {0, char(0x90), char(note), 0x60, 0x60, char(0x80), char(note), 0, 0, char(0xFF), 0x2F, 0};
	std::string midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 0x60};
	midi += "MTrk";
	midi += {0, 0, 0, char(track.size())};
	return midi + track;
}

class sound_test_t : public ::testing::Test {
protected:
	void SetUp() override
	{
		if (!dr_init_sound()) {
			GTEST_SKIP() << "no audio device";
		}
	}

	scoped_env_t driver{"SDL_AUDIODRIVER", "dummy"};
	temp_dir_t dir;
};

} // namespace

TEST_F(sound_test_t, volume_combines_global_caller_and_type)
{
	const int sample = dr_load_sample(dir.write("beep.wav", make_wav(22050)).c_str());
	ASSERT_EQ(sample, 0);
	EXPECT_EQ(dr_load_sample(dir.path("missing.wav").c_str()), -1);

	struct {
		int global, specific, volume;
		int expected; // on the mixer's scale of 128
	} const cases[] = {
		{127, 255, 255, 126 * MIX_MAX_VOLUME / 255},
		{255, 255, 255, 253 * MIX_MAX_VOLUME / 255},
		{255, 0, 255, 0},
		{64, 128, 200, ((64 * 200 * 128) >> 16) * MIX_MAX_VOLUME / 255},
	};
	for (auto [global, specific, volume, expected] : cases) {
		sound_set_global_volume(global);
		sound_set_specific_volume(specific, CASH_SOUND);
		sound_set_mute(false);
		Mix_HaltChannel(-1);
		sound_play(uint16(sample), uint8(volume), CASH_SOUND);
		ASSERT_EQ(Mix_Playing(-1), 1);
		Mix_Chunk *chunk = nullptr;
		for (int channel = 0; !chunk && channel < Mix_AllocateChannels(-1); channel++) {
			if (Mix_Playing(channel)) {
				chunk = Mix_GetChunk(channel);
			}
		}
		ASSERT_NE(chunk, nullptr);
		EXPECT_EQ(Mix_VolumeChunk(chunk, -1), expected) << global << " " << specific << " " << volume;
	}

	Mix_HaltChannel(-1);
	sound_set_mute(true);
	sound_play(uint16(sample), 255, CASH_SOUND);
	EXPECT_EQ(Mix_Playing(-1), 0);
	sound_set_mute(false);
	sound_play(NO_SOUND_SAMPLE, 255, CASH_SOUND);
	dr_play_sample(7, 255); // unknown: ignored
	EXPECT_EQ(Mix_Playing(-1), 0);
}

TEST_F(sound_test_t, music_tab_is_read_as_pairs)
{
	ASSERT_TRUE(dr_init_midi());
	for (int i = 0; i < 3; i++) {
		dir.write("music/t" + std::to_string(i) + ".mid", make_midi(uint8(60 + i)));
	}
	// A comment, a file line too short (skipped with its title), a file that does not load, a title
	// in UTF-8 with blanks behind it, and a last title without a line break.
	dir.write("music/music.tab",
	    "# tunes\n"
	    "music/t0.mid\nFirst\r\n"
	    "ab\nSkipped\n"
	    "music/none.mid\nMissing\n"
	    "music/t1.mid \nCaf\xC3\xA9 \t\n"
	    "music/t2.mid\nLast");
	ASSERT_TRUE(midi_init(dir.path().c_str()));
	EXPECT_EQ(get_current_midi(), 0);
	EXPECT_STREQ(sound_get_midi_title(0), "First");
	EXPECT_STREQ(sound_get_midi_title(1), "Caf\xC3\xA9");
	EXPECT_STREQ(sound_get_midi_title(2), "Last");
	EXPECT_STREQ(sound_get_midi_title(3), "Invalid MIDI index!");
	EXPECT_STREQ(sound_get_midi_title(-1), "Invalid MIDI index!");

	env_t::mute_midi = true;
	midi_set_mute(false);
	EXPECT_FALSE(midi_get_mute());
	EXPECT_EQ(dr_midi_pos(), 0) << "unmuting plays the current track";

	// In order: after the last track the first; back from the first goes to the last.
	sound_set_shuffle_midi(false);
	const int expected_order[] = {1, 2, 0};
	for (int expected : expected_order) {
		midi_next_track();
		check_midi();
		EXPECT_EQ(get_current_midi(), expected);
	}
	midi_last_track();
	check_midi();
	EXPECT_EQ(get_current_midi(), 2);
	midi_last_track();
	check_midi();
	EXPECT_EQ(get_current_midi(), 1);

	// Shuffled, a track never follows itself.
	sound_set_shuffle_midi(true);
	std::set<int> seen;
	for (int i = 0; i < 60; i++) {
		const int before = get_current_midi();
		midi_next_track();
		check_midi();
		ASSERT_NE(get_current_midi(), before);
		seen.insert(get_current_midi());
	}
	EXPECT_EQ(seen.size(), 3u);

	midi_play(3); // past the list: refused
	midi_play(-1);
	EXPECT_EQ(dr_midi_pos(), 0);
	// The music volume of the sound window reaches the mixer, on its scale of 128.
	for (const auto &[volume, mixer] : {std::pair{64, 64 * MIX_MAX_VOLUME / 255}, std::pair{255, MIX_MAX_VOLUME},
	         std::pair{0, 0}}) {
		sound_set_midi_volume(volume);
		EXPECT_EQ(Mix_VolumeMusic(-1), mixer) << volume;
	}
	sound_set_midi_volume(127);
	midi_set_mute(true);
	EXPECT_TRUE(midi_get_mute());
	EXPECT_EQ(dr_midi_pos(), -1);
	close_midi();
}

TEST_F(sound_test_t, missing_music_leaves_music_off)
{
	ASSERT_TRUE(dr_init_midi());
	EXPECT_FALSE(midi_init(dir.path().c_str()));
	EXPECT_TRUE(midi_get_mute());
	midi_play(0);
	EXPECT_EQ(dr_midi_pos(), -1);
	check_midi();
	EXPECT_STREQ(sound_get_midi_title(0), "Invalid MIDI index!");
}
