// The sound settings: effects and their volumes per kind, the music and the track that plays.
#pragma once

#include <memory>

#include "gui/components/gui_action_creator.h"
#include "gui/components/gui_button.h"
#include "gui/components/gui_label.h"
#include "gui/components/gui_numberinput.h"
#include "gui/components/gui_scrollbar.h"
#include "gui/gui_frame.h"
#include "velsound.h"

// The frame listens to its own controls and tells them apart by address, so they must stay in
// place for as long as it lives.
class sound_frame_t : public gui_frame_t, public action_listener_t {
public:
	sound_frame_t();

	const char *get_help_filename() const override { return "sound.txt"; }
	void draw(scr_coord pos, scr_size size) override;
	bool action_triggered(gui_action_creator_t *creator, value_t value) override;

	void update_song_name();

	// For the tests, which drive the controls as a player does.
	scrollbar_t &get_sound_volume() { return sound_volume; }
	scrollbar_t &get_music_volume() { return music_volume; }
	// `kind` must lie between 0 and MAX_SOUND_TYPES - 1, as it is not checked. The constructor has
	// made all the bars by the time this can be called.
	scrollbar_t &get_kind_volume(int kind) { return *kind_volumes[kind]; }
	gui_numberinput_t &get_sound_range() { return sound_range; }
	button_t &get_sound_mute() { return sound_mute; }
	button_t &get_music_mute() { return music_mute; }
	button_t &get_next_track() { return next_track; }
	button_t &get_previous_track() { return previous_track; }
	button_t &get_shuffle() { return shuffle; }
	const gui_label_buf_t &get_song_name() const { return song_name; }

private:
	scrollbar_t sound_volume;
	scrollbar_t music_volume;
	// Indexed by sound type. The bars are owned here, while the frame's table receives only plain
	// pointers to them.
	std::unique_ptr<scrollbar_t> kind_volumes[MAX_SOUND_TYPES];
	gui_numberinput_t sound_range;
	button_t sound_mute;
	button_t music_mute;
	button_t next_track;
	button_t previous_track;
	button_t shuffle;
	gui_label_buf_t song_name;
};
